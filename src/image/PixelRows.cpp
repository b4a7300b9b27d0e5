/*
 * Converts picture rows between the buffer's packed layout and flat per-pixel arrays, and finds
 * the nearest palette entry for a colour. RgbRowReader copies the palette as red, green, blue at
 * construction, then unpacks any row into indices or RGB triplets, and WriteIndexRow packs indices
 * back. PaletteSearch::Build gives each 32-step box of colour space the entries that could be
 * nearest in it. FillCell narrows a box's list to one 8-step cell and settles its 512 colours,
 * keeping either one shared answer or a 512-byte slice of the table, so it needs a Build that
 * returned true.
 */
#include "image/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <new>

RgbRowReader::RgbRowReader(const std::uint8_t* dib)
    : dib_(dib), width_(ImageWidth(dib)), depth_(ImageDepth(dib))
{
    // Only depths of 8 or fewer have a palette; 24 and 32 bits leave colours_ unused.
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

// Writes width bytes; depths other than 1, 4 and 8 give all zeros.
void RgbRowReader::ReadIndices(std::int32_t y, std::uint8_t* indices) const
{
    const std::uint8_t* s = ImageRowAddress(dib_, y);
    switch (depth_) {
    case 8:
        std::memcpy(indices, s, std::size_t(width_));
        break;
    case 4:
        // The high nibble is the even pixel: byte 0xA3 gives 10 at x = 0 and 3 at x = 1.
        for (std::int32_t x = 0; x < width_; ++x)
            indices[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
        break;
    case 1:
        // Bits are most significant first: x = 9 is bit 6 of byte 1.
        for (std::int32_t x = 0; x < width_; ++x)
            indices[x] = (s[x / 8] >> (7 - x % 8)) & 1;
        break;
    default:
        std::memset(indices, 0, std::size_t(width_));
        break;
    }
}

// Writes 3 × width bytes as red, green, blue, reversing the buffer's blue, green, red; 32-bit rows
// drop their alpha byte.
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

// Indices are masked to the depth; 24 and 32 bits write nothing.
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
        // An odd last pixel fills only the high nibble. With width 5 the loop writes bytes 0 and
        // 1, then index 4 goes into the top of byte 2 and its padding nibble is kept.
        if (width & 1)
            d[width / 2] = std::uint8_t((d[width / 2] & 0x0F) | (indices[width - 1] & 0x0F) << 4);
        break;
    case 1:
        for (std::int32_t x = 0; x < width; x += 8) {
            std::uint8_t byte = 0;
            // With width 11 the second byte has n = 3, and the mask 0xFF00 >> 3 gives 0xE0 once
            // narrowed to a byte, so the five low bits survive.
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
    // Zero when v lies in the range. For v = 40 and 0..31, inside is 9 and outside is 40, the
    // distance to the far end.
    const int inside = v < lo ? lo - v : (v > hi ? v - hi : 0);
    const int outside = std::max(v - lo < 0 ? lo - v : v - lo, hi - v < 0 ? v - hi : hi - v);
    *nearest = weight * inside * inside;
    *farthest = weight * outside * outside;
}

} // namespace

void PaletteSearch::Keep(const Candidate* from, const Candidate* to, const int lo[3], const int hi[3],
                         std::vector<Candidate>& out) const
{
    // Red, green and blue weights; they must match the distance FillCell uses, or pruning would
    // drop true winners.
    static constexpr int kWeights[3] = {3, 4, 2};
    // An entry can be nearest somewhere in a box only if its nearest distance to
    // the box is within the smallest farthest distance of any entry.
    int bound = INT32_MAX;
    // Entries already in out are left alone; only the ones appended here are pruned.
    const std::size_t first = out.size();
    for (const Candidate* it = from; it != to; ++it) {
        int near = 0, far = 0;
        for (int axis = 0; axis < 3; ++axis) {
            int a, b;
            AxisBounds(colours_[it->index * 3 + axis], lo[axis], hi[axis], kWeights[axis], &a, &b);
            near += a;
            far += b;
        }
        bound = std::min(bound, far);
        out.push_back(Candidate{near, it->index});
    }
    // remove_if keeps the order of what survives, so candidates stay in index order.
    const auto kept = std::remove_if(out.begin() + std::ptrdiff_t(first), out.end(),
                                     [bound](const Candidate& c) { return c.nearest > bound; });
    out.erase(kept, out.end());
}

bool PaletteSearch::Build(const PaletteTriplets& palette, int count)
{
    // Entries past count are never candidates.
    count = std::clamp(count, 1, 256);
    std::memcpy(colours_, palette.data(), sizeof colours_);
    // Only the cells that are asked for are ever written, so most of the table
    // is never touched and never becomes real memory.
    table_.reset(new (std::nothrow) std::uint8_t[std::size_t(1) << 24]);
    // One slot per 8×8×8 cell (5 bits per channel); the table has one byte per 24-bit colour, 512
    // per cell.
    cellAnswer_.reset(new (std::nothrow) std::uint16_t[32 * 32 * 32]);
    if (!table_ || !cellAnswer_) {
        table_.reset();
        cellAnswer_.reset();
        return false;
    }
    // kUnfilled marks cells that FillCell has not settled yet.
    std::fill(cellAnswer_.get(), cellAnswer_.get() + 32 * 32 * 32, kUnfilled);
    try {
        std::vector<Candidate> all;
        for (int i = 0; i < count; ++i)
            all.push_back(Candidate{0, i});
        boxStart_.assign(8 * 8 * 8 + 1, 0);
        boxCandidates_.clear();
        for (int box = 0; box < 8 * 8 * 8; ++box) {
            boxStart_[std::size_t(box)] = std::uint32_t(boxCandidates_.size());
            // Red takes the top 3 box bits, green the middle and blue the low: box 0b101010011
            // starts at {160, 64, 96}.
            const int lo[3] = {(box >> 6) * 32, (box >> 3 & 7) * 32, (box & 7) * 32};
            const int hi[3] = {lo[0] + 31, lo[1] + 31, lo[2] + 31};
            Keep(all.data(), all.data() + all.size(), lo, hi, boxCandidates_);
        }
        // The closing entry lets the last box read boxStart_[box + 1].
        boxStart_[8 * 8 * 8] = std::uint32_t(boxCandidates_.size());
        scratch_.reserve(256);
    } catch (const std::bad_alloc&) {
        table_.reset();
        cellAnswer_.reset();
        return false;
    }
    return true;
}

std::uint16_t PaletteSearch::FillCell(std::uint32_t cell)
{
    // Cell 1057 is 1 << 10 | 1 << 5 | 1, so its corner is (8, 8, 8), which lies in box 0.
    const int r0 = int(cell >> 10) * 8, g0 = int(cell >> 5 & 31) * 8, b0 = int(cell & 31) * 8;
    const std::uint32_t box = std::uint32_t(r0 >> 5) << 6 | std::uint32_t(g0 >> 5) << 3 | std::uint32_t(b0 >> 5);
    const int lo[3] = {r0, g0, b0};
    const int hi[3] = {r0 + 7, g0 + 7, b0 + 7};
    // The scratch list never grows past the 256 entries reserved in Build.
    scratch_.clear();
    Keep(boxCandidates_.data() + boxStart_[box], boxCandidates_.data() + boxStart_[box + 1], lo, hi, scratch_);

    // k holds the red offset in its top 3 bits, then green, then blue, as in the table slice.
    int best[512];
    int bestIndex[512];
    std::fill(best, best + 512, INT32_MAX);
    std::fill(bestIndex, bestIndex + 512, 0);
    // The candidates come in index order, so a strictly smaller distance is the
    // only reason to move on: equal ones keep the lower index.
    for (const Candidate& c : scratch_) {
        const int pr = colours_[c.index * 3], pg = colours_[c.index * 3 + 1], pb = colours_[c.index * 3 + 2];
        for (int k = 0; k < 512; ++k) {
            const int dr = r0 + (k >> 6) - pr, dg = g0 + (k >> 3 & 7) - pg, db = b0 + (k & 7) - pb;
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            const bool better = d < best[k];
            best[k] = better ? d : best[k];
            bestIndex[k] = better ? c.index : bestIndex[k];
        }
    }
    // A cell with one winner everywhere stores it in cellAnswer_ and never touches its table
    // slice.
    if (std::all_of(bestIndex, bestIndex + 512, [&](int i) { return i == bestIndex[0]; })) {
        cellAnswer_[cell] = std::uint16_t(bestIndex[0]);
    } else {
        std::uint8_t* out = table_.get() + (std::size_t(cell) << 9);
        for (int k = 0; k < 512; ++k)
            out[k] = std::uint8_t(bestIndex[k]);
        // kMixed sends the lookup to the 512 bytes written just above.
        cellAnswer_[cell] = kMixed;
    }
    return cellAnswer_[cell];
}
