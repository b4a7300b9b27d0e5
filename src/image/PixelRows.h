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

// The palette split into cells of 8 x 8 x 8 values. Each cell lists the entries
// that can be nearest to some colour in it, by their smallest possible distance
// to the cell; a search stops at the first entry that cannot come closer than
// the best so far, and takes the lower index on equal distances, which gives
// exactly NearestPaletteColour's answer.
class PaletteSearch {
public:
    // Returns false when memory ran out.
    bool Build(const PaletteTriplets& palette, int count);
    int Nearest(int red, int green, int blue) const
    {
        const std::uint32_t cell = std::uint32_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        const Candidate* it = candidates_.data() + start_[cell];
        const Candidate* end = candidates_.data() + start_[cell + 1];
        int best = it->index;
        int bestDistance = Distance(best, red, green, blue);
        for (++it; it != end && it->nearest <= bestDistance; ++it) {
            const int d = Distance(it->index, red, green, blue);
            if (d < bestDistance || (d == bestDistance && it->index < best)) {
                bestDistance = d;
                best = it->index;
            }
        }
        return best;
    }

    // Answers for whole cells at a time, kept for every colour once asked:
    // pictures ask for the same neighbourhoods over and over. A cell whose
    // colours all have one answer keeps just that, in a table small enough to
    // stay in the cache. EnableTable returns false when memory ran out.
    bool EnableTable();
    int Lookup(int red, int green, int blue)
    {
        const std::uint32_t cell = std::uint32_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        std::uint16_t answer = cellAnswer_[cell];
        if (answer == kUnfilled)
            answer = FillCell(cell);
        if (answer != kMixed)
            return answer;
        return table_[cell << 9 | std::uint32_t((red & 7) << 6 | (green & 7) << 3 | (blue & 7))];
    }

    // A hint that a colour near this one will be asked for soon.
    void Prefetch(int red, int green, int blue) const
    {
        red = red < 0 ? 0 : (red > 255 ? 255 : red);
        green = green < 0 ? 0 : (green > 255 ? 255 : green);
        blue = blue < 0 ? 0 : (blue > 255 ? 255 : blue);
        const std::uint32_t cell = std::uint32_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        __builtin_prefetch(table_.get() + (cell << 9 | std::uint32_t((red & 7) << 6 | (green & 7) << 3 | (blue & 7))));
    }

private:
    static constexpr std::uint16_t kUnfilled = 0xFFFF;
    static constexpr std::uint16_t kMixed = 0xFFFE;
    std::uint16_t FillCell(std::uint32_t cell);

    struct Candidate {
        std::int32_t nearest;  // smallest distance from the entry to any colour of the cell
        std::int32_t index;
    };

    int Distance(int i, int red, int green, int blue) const
    {
        const int dr = red - colours_[i * 3];
        const int dg = green - colours_[i * 3 + 1];
        const int db = blue - colours_[i * 3 + 2];
        return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    }

    std::uint8_t colours_[768] = {};
    std::vector<std::uint32_t> start_;
    std::vector<Candidate> candidates_;
    std::unique_ptr<std::uint8_t[]> table_;   // cell-major: 512 answers per cell
    std::unique_ptr<std::uint16_t[]> cellAnswer_;  // the one answer, kMixed or kUnfilled
};
