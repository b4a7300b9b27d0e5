// Row-at-a-time helpers for the conversions: reading any picture as red, green,
// blue bytes, writing palette indices, and a nearest-colour search that gives
// exactly NearestPaletteColour's answer without scanning the whole palette.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// Reads rows of a picture of depth 1, 4, 8, 24 or 32 as red, green, blue bytes;
// palette pictures give their palette colours.
class RgbRowReader {
public:
    explicit RgbRowReader(const std::uint8_t* dib);
    // Writes width x 3 bytes for picture row y (0 is the top).
    void Read(std::int32_t y, std::uint8_t* rgb) const;
    // The palette index of every pixel of a row of a 1-, 4- or 8-bit picture.
    void ReadIndices(std::int32_t y, std::uint8_t* indices) const;

private:
    const std::uint8_t* dib_;
    std::int32_t width_;
    int depth_;
    std::uint8_t colours_[256][3] = {};
};

// Stores one row of palette indices into a 1-, 4- or 8-bit picture.
void WriteIndexRow(std::uint8_t* dib, std::int32_t y, const std::uint8_t* indices);

// The palette split into cells of 8 x 8 x 8 values, each listing in index order
// the entries that can be nearest to some colour in the cell. Searching a cell's
// list with NearestPaletteColour's distance and tie rule gives its answer.
class PaletteSearch {
public:
    // Returns false when memory ran out.
    bool Build(const PaletteTriplets& palette, int count);
    int Nearest(int red, int green, int blue) const
    {
        const std::uint32_t cell = std::uint32_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        const std::uint16_t* it = candidates_.data() + start_[cell];
        const std::uint16_t* end = candidates_.data() + start_[cell + 1];
        int best = *it;
        int bestDistance = Distance(best, red, green, blue);
        for (++it; it != end && bestDistance != 0; ++it) {
            const int d = Distance(*it, red, green, blue);
            if (d < bestDistance) {
                bestDistance = d;
                best = *it;
            }
        }
        return best;
    }

private:
    int Distance(int i, int red, int green, int blue) const
    {
        const int dr = red - colours_[i * 3];
        const int dg = green - colours_[i * 3 + 1];
        const int db = blue - colours_[i * 3 + 2];
        return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    }

    std::uint8_t colours_[768] = {};
    std::vector<std::uint32_t> start_;
    std::vector<std::uint16_t> candidates_;
};
