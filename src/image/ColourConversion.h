// Conversions between picture kinds: grey scale, palettes computed from the
// picture or fixed, error diffusion, ordered dithers and nearest-colour remaps.
// Every function makes a new picture and leaves its source as it was; none
// means the memory could not be had (or, for error diffusion, a mono source).
// Where a progress is given, the loops report into it and stop with none (a
// count of 0) once it is cancelled; the results are otherwise the same.
#pragma once

#include "image/ImageBuffer.h"
#include "image/WorkProgress.h"

#include <array>
#include <cstdint>

// Luminance 0 to 255: 77 R / 255 + 150 G / 255 + 28 B / 255, each product
// divided on its own.
int Luminance(int red, int green, int blue);

// An 8-bit picture with the grey-ramp palette; each index is the luminance.
ImageBuffer ConvertToGrey(const ImageBuffer& picture, WorkProgress* progress = nullptr);

// A palette of at most count (1 to 256) colours for the picture: its own
// colours in order of first appearance when it has no more than count of them,
// else the colour octree's. Entries past the returned count are zero. The
// palette is not sorted; callers that want it sorted call SortPaletteByLuminance.
// Returns the number of colours, or 0 when memory ran out.
int QuantizePalette(const ImageBuffer& picture, int count, PaletteTriplets* palette,
                    WorkProgress* progress = nullptr);

// Orders the first count entries by ascending luminance; equal luminances keep
// their order.
void SortPaletteByLuminance(PaletteTriplets& palette, int count);

// Floyd-Steinberg error diffusion onto the palette (all 2^depth entries are
// candidates), giving a picture of depth 4 or 8 that carries the palette. Mono
// sources and other depths give none.
ImageBuffer ErrorDiffuse(const ImageBuffer& picture, const PaletteTriplets& palette, int depth,
                         WorkProgress* progress = nullptr);

// The grey transfer table of the mono error diffusion, from brightness and
// contrast (1 to 128 each); contrast 128 makes it a step.
std::array<std::uint8_t, 256> MonoTransferTable(int brightness, int contrast);

// 1-bit pictures with the palette black, white.
ImageBuffer ErrorDiffuseMono(const ImageBuffer& picture, int brightness, int contrast,
                             WorkProgress* progress = nullptr);
ImageBuffer BayerDitherMono(const ImageBuffer& picture, WorkProgress* progress = nullptr);

// Ordered 8 x 8 dithers: onto the eight primaries (4 bits, entries 8 to 15
// black) and onto the 8 x 8 x 4 colour cube (8 bits).
ImageBuffer BayerDitherPrimaries(const ImageBuffer& picture, WorkProgress* progress = nullptr);
ImageBuffer BayerDitherColourCube(const ImageBuffer& picture, WorkProgress* progress = nullptr);

// Each pixel takes the nearest of the 2^depth entries (depth 1, 4 or 8); a
// 1-bit target takes white for a luminance of 129 or more.
ImageBuffer RemapToPalette(const ImageBuffer& picture, const PaletteTriplets& palette, int depth,
                           WorkProgress* progress = nullptr);

// The 8 x 8 Bayer matrix; thresholds are four times its values.
extern const std::uint8_t kBayerMatrix[8][8];

// Strategies as stored in ToMonoType and ToPaletteType.
enum MonoStrategy : int {
    MonoErrorDiffused = 101,
    MonoBayer = 102,
    MonoRemapped = 103,
};

enum PaletteStrategy : int {
    Palette256Dithered = 101,
    Palette240FixedDithered = 102,
    Palette256Remapped = 103,
    Palette240FixedRemapped = 104,
    PaletteOrthoDithered = 105,
    PaletteOrthoRemapped = 106,
    PaletteCubeBayer = 107,
    Palette16Bayer = 108,
    Palette16Windows = 109,
};

// Any value outside the table acts as the first strategy.
int NormalisedMonoStrategy(int strategy);
int NormalisedPaletteStrategy(int strategy);

// The conversions behind the Convert commands, by strategy.
ImageBuffer ConvertToMono(const ImageBuffer& picture, int strategy, int brightness, int contrast,
                          WorkProgress* progress = nullptr);
ImageBuffer ConvertToPaletted(const ImageBuffer& picture, int strategy, WorkProgress* progress = nullptr);

// The palette a paletted strategy maps onto (for the dialog and the tests):
// returns the number of meaningful entries, or 0 when memory ran out.
int StrategyPalette(const ImageBuffer& picture, int strategy, PaletteTriplets* palette,
                    WorkProgress* progress = nullptr);
