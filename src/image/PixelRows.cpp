#include "image/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <new>

RgbRowReader::RgbRowReader(const std::uint8_t* dib)
    : dib_(dib), width_(ImageWidth(dib)), depth_(ImageDepth(dib))
{
    if (depth_ <= 8) {
        const std::uint8_t* pal = ImagePalette(dib);
        const int count = 1 << depth_;
        for (int i = 0; i < count; ++i) {
            colours_[i][0] = pal[i * 4 + 2];
            colours_[i][1] = pal[i * 4 + 1];
            colours_[i][2] = pal[i * 4 + 0];
        }
    }
}

void RgbRowReader::ReadIndices(std::int32_t y, std::uint8_t* indices) const
{
    const std::uint8_t* s = ImageRowAddress(dib_, y);
    switch (depth_) {
    case 8:
        std::memcpy(indices, s, std::size_t(width_));
        break;
    case 4:
        for (std::int32_t x = 0; x < width_; ++x)
            indices[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
        break;
    case 1:
        for (std::int32_t x = 0; x < width_; ++x)
            indices[x] = (s[x / 8] >> (7 - x % 8)) & 1;
        break;
    default:
        std::memset(indices, 0, std::size_t(width_));
        break;
    }
}

void RgbRowReader::Read(std::int32_t y, std::uint8_t* rgb) const
{
    const std::uint8_t* s = ImageRowAddress(dib_, y);
    switch (depth_) {
    case 24:
        for (std::int32_t x = 0; x < width_; ++x, s += 3, rgb += 3) {
            rgb[0] = s[2];
            rgb[1] = s[1];
            rgb[2] = s[0];
        }
        break;
    case 32:
        for (std::int32_t x = 0; x < width_; ++x, s += 4, rgb += 3) {
            rgb[0] = s[2];
            rgb[1] = s[1];
            rgb[2] = s[0];
        }
        break;
    case 8:
        for (std::int32_t x = 0; x < width_; ++x, rgb += 3)
            std::memcpy(rgb, colours_[s[x]], 3);
        break;
    case 4:
        for (std::int32_t x = 0; x < width_; ++x, rgb += 3)
            std::memcpy(rgb, colours_[(x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4)], 3);
        break;
    case 1:
        for (std::int32_t x = 0; x < width_; ++x, rgb += 3)
            std::memcpy(rgb, colours_[(s[x / 8] >> (7 - x % 8)) & 1], 3);
        break;
    default:
        std::memset(rgb, 0, std::size_t(width_) * 3);
        break;
    }
}

void WriteIndexRow(std::uint8_t* dib, std::int32_t y, const std::uint8_t* indices)
{
    std::uint8_t* d = ImageRowAddress(dib, y);
    const std::int32_t width = ImageWidth(dib);
    switch (ImageDepth(dib)) {
    case 8:
        std::memcpy(d, indices, std::size_t(width));
        break;
    case 4:
        for (std::int32_t x = 0; x + 1 < width; x += 2)
            d[x / 2] = std::uint8_t((indices[x] & 0x0F) << 4 | (indices[x + 1] & 0x0F));
        if (width & 1)
            d[width / 2] = std::uint8_t((d[width / 2] & 0x0F) | (indices[width - 1] & 0x0F) << 4);
        break;
    case 1:
        for (std::int32_t x = 0; x < width; x += 8) {
            std::uint8_t byte = 0;
            const std::int32_t n = std::min(8, width - x);
            for (std::int32_t i = 0; i < n; ++i)
                byte |= std::uint8_t((indices[x + i] & 1) << (7 - i));
            // Bits past the width keep what they were.
            const std::uint8_t mask = std::uint8_t(0xFF00 >> n);
            d[x / 8] = std::uint8_t((d[x / 8] & ~mask) | byte);
        }
        break;
    default:
        break;
    }
}

namespace {

// Smallest and largest weighted square distance from value v to the values lo..hi.
void AxisBounds(int v, int lo, int hi, int weight, int* nearest, int* farthest)
{
    const int inside = v < lo ? lo - v : (v > hi ? v - hi : 0);
    const int outside = std::max(v - lo < 0 ? lo - v : v - lo, hi - v < 0 ? v - hi : hi - v);
    *nearest = weight * inside * inside;
    *farthest = weight * outside * outside;
}

} // namespace

bool PaletteSearch::Build(const PaletteTriplets& palette, int count)
{
    count = std::clamp(count, 1, 256);
    std::memcpy(colours_, palette.data(), sizeof colours_);
    try {
        constexpr int kCells = 32 * 32 * 32;
        start_.assign(kCells + 1, 0);
        candidates_.clear();
        candidates_.reserve(kCells * 8);
        // Per axis and per cell, the nearest and farthest distance of every entry.
        static constexpr int kWeights[3] = {3, 4, 2};
        std::vector<int> nearest(3 * 32 * std::size_t(count)), farthest(3 * 32 * std::size_t(count));
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 32; ++c)
                for (int i = 0; i < count; ++i) {
                    const std::size_t k = (std::size_t(axis) * 32 + std::size_t(c)) * std::size_t(count) + std::size_t(i);
                    AxisBounds(colours_[i * 3 + axis], c * 8, c * 8 + 7, kWeights[axis], &nearest[k], &farthest[k]);
                }
        auto at = [count](int axis, int c, int i) {
            return (std::size_t(axis) * 32 + std::size_t(c)) * std::size_t(count) + std::size_t(i);
        };
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b) {
                    const int cell = r << 10 | g << 5 | b;
                    start_[std::size_t(cell)] = std::uint32_t(candidates_.size());
                    // No colour in the cell is farther than this from its nearest entry.
                    int bound = INT32_MAX;
                    for (int i = 0; i < count; ++i) {
                        const int far = farthest[at(0, r, i)] + farthest[at(1, g, i)] + farthest[at(2, b, i)];
                        bound = std::min(bound, far);
                    }
                    for (int i = 0; i < count; ++i) {
                        const int near = nearest[at(0, r, i)] + nearest[at(1, g, i)] + nearest[at(2, b, i)];
                        if (near <= bound)
                            candidates_.push_back(std::uint16_t(i));
                    }
                }
        start_[kCells] = std::uint32_t(candidates_.size());
    } catch (const std::bad_alloc&) {
        start_.clear();
        candidates_.clear();
        return false;
    }
    return true;
}
