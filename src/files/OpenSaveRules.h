// The rules behind the Open and Save dialogs, apart from the widgets.
#pragma once

#include <QString>
#include <cstdint>

// Decimal with a comma between groups of three digits: 16,777,216.
QString GroupedNumber(std::uint64_t value);
// The colour count of a depth, 2^min(bits, 24), grouped.
QString ColourCountText(int bitsPerPixel);
// The Open dialog's information text for a picture.
QString PreviewInformation(int width, int height, int bitsPerPixel);
// The preview's scale in percent: the picture fitted into the box less a margin of 8.
int PreviewScalePercent(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

// The 1-based position in the file-type list of the type whose extension is the path's,
// ignoring case; 0 when none.
int FileTypeIndexForPath(const QString& path);
// The extension of a file type (1-based), without the dot; empty for "All files".
QString FileTypeExtension(int index);
// The file name with its extension replaced by the type's when they differ; "All files"
// and an empty name change nothing.
QString SwapExtensionForType(const QString& fileName, int typeIndex);
// The folder of a path with its trailing separator.
QString FolderWithSeparator(const QString& path);
// The lower-case extension when it is one of the seven picture formats, else empty.
QString KnownPictureExtension(const QString& path);
