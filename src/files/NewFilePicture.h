// New documents: the dialog's record, its history entries and the blank picture.
#pragma once

#include "image/ImageBuffer.h"

#include <QString>
#include <cstdint>
#include <optional>

// The New File dialog's record.
struct NewFileRecord {
    std::uint32_t width = 800;
    std::uint32_t depth = 600;       // the height
    std::uint32_t type = 0;          // 0 true colour, 1 grey scale, 2 palette colour, 3 mono
    std::uint32_t background = 0xFFFFFF;  // colour value for type 0, else a palette index
};

constexpr int NewFileMinimumSize = 16;
constexpr int NewFileMaximumSize = 20000;
constexpr int NewFileTypeCount = 4;

// The record as the defaults set it.
NewFileRecord DefaultNewFileRecord();
// "24-bit true color" and the other three type names.
QString NewFileTypeName(std::uint32_t type);
// Sizes brought into the range of the dialog's spin controls.
std::uint32_t ClampNewFileSize(std::int64_t size);

// The palette of a type: 256 greys, the 3-3-2 colour cube, or black and white;
// none for true colour. Returns the number of entries.
int NewFilePalette(std::uint32_t type, PaletteTriplets* palette);
// The background as a pixel value of the type's picture (and the paper colour in its terms).
std::uint32_t NewFileBackgroundPixel(std::uint32_t type, std::uint32_t background);
// The colour value (0x00BBGGRR) a background value stands for in a type.
std::uint32_t NewFileBackgroundColour(std::uint32_t type, std::uint32_t background);
// The blank picture of the record's size and type, every pixel the background; none
// when it cannot be had.
ImageBuffer CreateNewFilePicture(const NewFileRecord& record);

// History entries: "%ld,%ld,%ld,%ld" of width, depth, type and background.
QString NewFileHistoryEntry(const NewFileRecord& record);
std::optional<NewFileRecord> ParseNewFileHistoryEntry(const QString& entry);
