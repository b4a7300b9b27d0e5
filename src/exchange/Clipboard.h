// The edit commands that move a selection to and from the clipboard or a file:
// Cut, Copy, Paste, Clear, Select All, Copy to, Paste from, and the frame's
// Paste as new document.
#pragma once

#include "image/ImageBuffer.h"

#include <QString>
#include <functional>

class QMimeData;
class TamskPaint;
class TamskPaintTask;
struct Fragment;

// Registers the commands with the frame and follows the clipboard for the greying
// of Paste and Paste as new document.
void InstallClipboardCommands(TamskPaint* frame);

// Copy (202): the floating fragment onto the clipboard, a masked 24-bit one as 32
// bits with the mask as alpha. False when nothing floats or memory ran out.
bool CopySelectionToClipboard(TamskPaintTask* task);
// The clipboard's picture ("image/png", then "image/bmp", then Qt's image), or none.
ImageBuffer ClipboardPicture(const QMimeData* data);
// Floats a picture as a fragment over the task window (Paste, Paste from): false
// when it could not be made.
bool PastePicture(TamskPaintTask* task, const ImageBuffer& picture);
// What Copy to writes for a fragment at a path: the mask as alpha where the format
// keeps it, else the fragment flattened over the paper colour (a colour value).
ImageBuffer FragmentForFile(const Fragment& fragment, const QString& path, std::uint32_t paperColour);

// The Open dialog of Paste from and the Save dialog of Copy to; replaceable for tests.
extern std::function<QString(TamskPaintTask*)> AskPasteFromPathHandler;
extern std::function<QString(TamskPaintTask*, const QString& startName)> AskCopyToPathHandler;
