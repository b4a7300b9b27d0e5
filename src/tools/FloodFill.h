// Colour matching and the scan-line seed fill shared by the flood fill, the colour
// replacer and the magic wand, and the flood fill operation itself.
#pragma once

#include "fills/FillStyle.h"
#include "image/ImageBuffer.h"

#include <cstdint>

struct TaskData;

// Per-channel tolerances, 0..255; a difference must be strictly below them.
struct ColourTolerance {
    int red = 16;
    int green = 16;
    int blue = 16;
};

// Pixel values as GetImagePixel gives them (-1 outside). Grey pictures compare one
// value against the mean tolerance, palette pictures their indexes, mono pictures
// bit 0, true colour each channel. A tolerance of 0 matches nothing.
bool ColourMatches(const ColourTolerance& tolerance, std::int64_t pixel, std::int64_t reference, int kind);

// A value that cannot equal the colour in a picture of this kind and depth.
std::uint32_t InvertColour(std::uint32_t colour, int kind, int depth);

// Bounds of the seed fill's segment stack, in entries.
constexpr int SeedFillStackMinimum = 512;
constexpr int SeedFillStackMaximum = 16384;

// Fills, in the mask, the 4-connected region around (x, y) of pixels that match
// seedColour, writing maskValue for each. markColour is the colour the region gets:
// a region that already matches it is left alone; pass -1 when the fill only marks
// the region. Filled pixels are tracked in the mask, which must be all zero and of
// the picture's size. The segment stack holds stackSize entries (clamped); pushes
// beyond it are dropped, leaving the fill incomplete. Returns false when the stack
// cannot be had.
bool SeedFill(const ImageBuffer& picture, ImageBuffer& mask, const ColourTolerance& tolerance, int kind,
              std::int32_t x, std::int32_t y, std::int64_t markColour, std::int64_t seedColour,
              std::uint8_t maskValue, int stackSize);

// The settings of a task that the flood fill reads. Colours are in the picture's terms.
struct FillSettings {
    ColourTolerance tolerance;
    int opacity = 255;
    int antialias = 1;
    int blendMode = 0;
    FillStyle fillStyle;
    int stackSize = 4096;  // FloodFillStackSize
};

// The flood fill settings of a task window, with the stack size of the configuration.
FillSettings FillSettingsFromTask(const TaskData& task);

// Fills the region around (x, y) that matches seedColour with colour (or the fill
// style), through the blend mode on 24-bit pictures and with soft edges when
// antialias is on. Returns 1, or 0 when memory ran out (the picture is unchanged).
// 'changed', when given, receives the rectangle that may have changed (empty when none).
int FloodFillAt(ImageBuffer& picture, const FillSettings& settings, std::uint32_t colour, std::int64_t seedColour,
                std::int32_t x, std::int32_t y, PixelRect* changed = nullptr);

// The antialias smoothing of a fill mask: weights 1 2 1 / 2 15 2 / 1 2 1, neighbours
// outside the picture left out of sum and divisor. Only the rectangle 'area' (which
// must hold every non-zero pixel, grown by one) is worked; the rest stays zero.
ImageBuffer SmoothFillMask(const ImageBuffer& mask, const PixelRect& area);

// The smallest rectangle holding every non-zero pixel of an 8-bit mask within
// 'area'; empty when there is none.
PixelRect MaskBounds(const ImageBuffer& mask, const PixelRect& area);
