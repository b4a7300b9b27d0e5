// Entry of the full command set, which the executable loads for the commands it
// does not carry itself.
#include "CliCommand.h"

extern "C" __attribute__((visibility("default"))) int VexleyCliFullMain(int argc, char** argv)
{
    return CliMain(argc, argv);
}
