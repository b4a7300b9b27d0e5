#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The engine needs no display; fonts still work offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "version") == 0) {
        std::printf("Vexley %s\n", VEXLEY_VERSION);
        return 0;
    }
    std::fprintf(stderr, "usage: vexley-cli [--set Key=Value]... COMMAND ARGS...\n");
    return 2;
}
