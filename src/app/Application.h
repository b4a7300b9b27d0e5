#pragma once

#include <QSize>

class QScreen;

// The screen's size in device pixels: its logical size times its scale factor.
QSize ScreenDeviceSize(const QScreen* screen);
// Vexley needs a true-colour screen of at least 800 by 600 device pixels.
bool ScreenIsSuitable(QSize deviceSize, int colourDepth);

// Starts Vexley: the frame, the floating windows and the message loop.
int RunVexley(int argc, char** argv);
