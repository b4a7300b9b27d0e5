#pragma once

// Starts Vexley: the frame, the floating windows and the message loop.
int RunVexley(int argc, char** argv);
