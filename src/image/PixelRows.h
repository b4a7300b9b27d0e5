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

// NearestPaletteColour's answers for a whole palette, found a cell of 8 x 8 x 8
// colours at a time when a colour of the cell is first asked for, and kept:
// pictures ask for the same neighbourhoods over and over. Only the entries that
// can be nearest somewhere in a cell are measured for it, and equal distances
// keep the lower index, so every answer is exactly the rule's.
class PaletteSearch {
public:
    // Returns false when memory ran out.
    bool Build(const PaletteTriplets& palette, int count);

    int Lookup(int red, int green, int blue)
    {
        const std::uint32_t cell = CellOf(red, green, blue);
        std::uint16_t answer = cellAnswer_[cell];
        if (answer == kUnfilled)
            answer = FillCell(cell);
        if (answer != kMixed)
            return answer;
        return table_[cell << 9 | std::uint32_t((red & 7) << 6 | (green & 7) << 3 | (blue & 7))];
    }

    // A hint that a colour near this one (channels may be out of range) will be
    // asked for soon.
    void Prefetch(int red, int green, int blue) const
    {
        red = red < 0 ? 0 : (red > 255 ? 255 : red);
        green = green < 0 ? 0 : (green > 255 ? 255 : green);
        blue = blue < 0 ? 0 : (blue > 255 ? 255 : blue);
        const std::uint32_t cell = CellOf(red, green, blue);
        __builtin_prefetch(table_.get() + (cell << 9 | std::uint32_t((red & 7) << 6 | (green & 7) << 3 | (blue & 7))));
    }

private:
    static constexpr std::uint16_t kUnfilled = 0xFFFF;
    static constexpr std::uint16_t kMixed = 0xFFFE;

    struct Candidate {
        std::int32_t nearest;  // smallest distance from the entry to any colour of the box
        std::int32_t index;
    };

    static std::uint32_t CellOf(int red, int green, int blue)
    {
        return std::uint32_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
    }
    // The entries of [from, to) that can be nearest somewhere in the box lo..hi.
    void Keep(const Candidate* from, const Candidate* to, const int lo[3], const int hi[3],
              std::vector<Candidate>& out) const;
    std::uint16_t FillCell(std::uint32_t cell);

    std::uint8_t colours_[768] = {};
    // Boxes of 32 x 32 x 32 colours with their candidates, from which the cells'
    // own candidates are picked.
    std::vector<std::uint32_t> boxStart_;
    std::vector<Candidate> boxCandidates_;
    std::vector<Candidate> scratch_;
    std::unique_ptr<std::uint8_t[]> table_;        // cell-major: 512 answers per cell
    std::unique_ptr<std::uint16_t[]> cellAnswer_;  // the one answer, kMixed or kUnfilled
};
