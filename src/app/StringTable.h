// The program's numbered texts: messages, labels and names.
#pragma once

#include <QString>

// The text of a string number, or the damaged-table message when it is missing.
QString LoadString(int id);
// True when the table holds the number.
bool HasString(int id);

// Numbers used across the program.
enum StringId : int {
    StrErrorReadingFile = 3,
    StrMemoryError = 6,
    StrErrorWritingFile = 11,
    StrBlockAccessError = 120,
    StrUntitledName = 122,
    StrClosePrompt = 148,
    StrErrorRegisteringClass = 223,
    StrAppName = 224,
    StrTaskWindowError = 226,
    StrUndoInternalError = 255,
    StrNoUndoImage = 322,
};
