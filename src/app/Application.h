#pragma once

#include <QSize>
#include <QStringList>

class QScreen;

// The screen's size in device pixels: its logical size times its scale factor.
QSize ScreenDeviceSize(const QScreen* screen);
// Vexley needs a true-colour screen of at least 800 by 600 device pixels.
bool ScreenIsSuitable(QSize deviceSize, int colourDepth);

// The pictures named on the program's command line (after the program's name), each
// file:// address as its local path.
QStringList CommandLinePictures(const QStringList& arguments);

// Starts Vexley: the frame, the floating windows and the message loop.
int RunVexley(int argc, char** argv);
