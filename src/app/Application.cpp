#include "app/Application.h"

#include <QApplication>
#include <QMainWindow>

int RunVexley(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("Vexley");
    frame.show();
    return app.exec();
}
