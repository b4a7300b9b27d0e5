// vexley-cli: the engine without windows.
//
// The executable carries the commands that need no more than Qt's core library.
// The commands that draw through its GUI library (painter paths, fonts, printing),
// help and unknown words go to the full command set, a module loaded only then:
// loading the GUI library and the dozens of libraries it pulls in would otherwise
// take nearly half the start-up of every command.
#include "CliCommand.h"

#include "foundation/PrivateLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

static int RunFullCommandSet(int argc, char** argv)
{
    const std::string path = FindPrivateLibrary("vexley-cli-full.so", "VEXLEY_CLI_FULL_MODULE");
    // Local binding: the module keeps its own engine rather than this program's.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<int (*)(int, char**)>(dlsym(module, "VexleyCliFullMain")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "vexley-cli: %s\n", dlerror());
        return CliFailed;
    }
    return run(argc, argv);
}

int main(int argc, char** argv)
{
    if (CliCommandExists(CliCommandWord(argc, argv)))
        return CliMain(argc, argv);
    return RunFullCommandSet(argc, argv);
}
