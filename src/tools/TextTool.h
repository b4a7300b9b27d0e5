// What the rest of the program asks of the text tool's box.
#pragma once

#include <QString>

class TamskPaintTask;

// Text pasted into a task window: any overlay there commits and goes, and a text
// box holding the text (line feeds as line breaks) opens at the client area's
// top-left with the caret at its end, the text tool made current. False when the
// window has no picture.
bool InsertTextBox(TamskPaintTask* task, const QString& text);
