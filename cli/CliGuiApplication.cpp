#include "CliCommand.h"

#include <QGuiApplication>

QCoreApplication* CreateCliGuiApplication(int& argc, char** argv)
{
    // No display is needed; fonts still work offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}
