// What a picture file said of itself when it was read, kept with the document so that
// saving over that same file keeps what the user did not ask to change.
#pragma once

#include <QString>

struct PictureFileFacts {
    QString path;             // the file they describe; empty for none
    int jpegQuality = 0;      // 1..100 as estimated from its tables; 0 unknown
    int jpegSubsample = -1;   // as the "/S:" option: 0 4:4:4, 1 4:2:2, 2 4:1:1, 3 4:2:0; -1 unknown
    bool transparency = false;  // it had transparent pixels, opened over the paper colour
};
