#include "commands/Scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace {

struct PictureShape {
    int width = 0;
    int height = 0;
    int depth = 0;
};

bool ShapeOf(const ImageBuffer& picture, PictureShape& shape)
{
    if (!IsWellFormedImage(picture))
        return false;
    const std::uint8_t* dib = picture.Data();
    shape = {ImageWidth(dib), ImageHeight(dib), ImageDepth(dib)};
    return true;
}

// A zeroed picture of the given size with the source's depth and palette.
ImageBuffer NewLike(const ImageBuffer& source, int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    const int depth = ImageDepth(source.Data());
    // CreateImageBuffer makes 24 bits of anything above 8; keep 32 as it is.
    if (depth == 32)
        return CreateImageBufferNoPalette(width, height, 32);
    PaletteTriplets palette{};
    GetImagePalette(source.Data(), &palette);
    return CreateImageBuffer(width, height, depth <= 8 ? &palette : nullptr, depth);
}

// As NewLike, for 8- and 24-bit results whose rows are then written in full.
ImageBuffer NewUnfilledLike(const ImageBuffer& source, int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    const int depth = ImageDepth(source.Data());
    ImageBuffer out = CreateImageBufferUnfilled(width, height, depth);
    if (out && depth <= 8) {
        // The header and palette as CreateImageBuffer gives them.
        PaletteTriplets palette{};
        GetImagePalette(source.Data(), &palette);
        const std::uint32_t entries = 1u << depth;
        std::memcpy(out.Data() + 32, &entries, 4);
        std::memcpy(out.Data() + 36, &entries, 4);
        SetImagePalette(out.Data(), palette);
    }
    return out;
}

int BytesPerPixel(int depth)
{
    return depth == 8 ? 1 : depth == 24 ? 3 : depth == 32 ? 4 : 0;
}

// How many bands ForEachBand may split work into.
unsigned BandCount()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs body(first, last) over [0, count), split across the cores when the work is
// large enough to pay for the threads. Every item is independent, so the result
// does not depend on the split. False when a band failed.
template <typename Body>
bool ForEachBand(int count, std::uint64_t workPerItem, const Body& body)
{
    const std::uint64_t work = std::uint64_t(count) * workPerItem;
    const unsigned cores = BandCount();
    if (work < (1u << 20) || cores == 1 || count < 2)
        return body(0, count);
    const int bands = std::min<int>(int(cores), count);
    std::vector<std::thread> threads;
    std::vector<char> results(std::size_t(bands), 1);
    for (int b = 1; b < bands; ++b) {
        const int first = int(std::int64_t(count) * b / bands);
        const int last = int(std::int64_t(count) * (b + 1) / bands);
        char& result = results[std::size_t(b)];
        try {
            threads.emplace_back([&body, &result, first, last] { result = body(first, last) ? 1 : 0; });
        } catch (const std::exception&) {
            // No thread to be had: this one does the band itself.
            result = body(first, last) ? 1 : 0;
        }
    }
    results[0] = body(0, int(std::int64_t(count) / bands)) ? 1 : 0;
    for (std::thread& t : threads)
        t.join();
    return std::all_of(results.begin(), results.end(), [](char r) { return r != 0; });
}

// ---- Filtered resampling --------------------------------------------------------------

using FilterFunction = double (*)(double);

struct Filter {
    FilterFunction function;
    double support;
};

// For each output position: the first source position and its normalised weights.
struct WeightTable {
    std::vector<int> start;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<double> weights;
};

// The filter's scale and its reach in source positions for one pass.
struct PassReach {
    double scale;
    double support;
};

PassReach ReachOf(double factor, double blur, const Filter& filter)
{
    PassReach reach{std::max(1.0 / factor, 1.0) * blur, 0.0};
    reach.support = reach.scale * filter.support;
    if (reach.support <= 0.5) {
        reach.support = 0.500001;
        reach.scale = 1.0;
    }
    return reach;
}

// What BuildWeights reserves: a start, a count and an offset per output position,
// and room for 2r + 3 weights each.
std::uint64_t WeightTableBytes(int outputLength, const PassReach& reach)
{
    const std::uint64_t perOutput = 2 * sizeof(int) + sizeof(std::size_t) +
                                    sizeof(double) * std::uint64_t(2 * reach.support + 3);
    return std::uint64_t(outputLength) * perOutput;
}

// A picture block of the given size, computed in 64 bits.
std::uint64_t PictureBytes(std::int64_t width, std::int64_t height, int depth)
{
    const std::uint64_t stride = (std::uint64_t(depth) * std::uint64_t(width) + 31) / 32 * 4;
    return stride * std::uint64_t(height) + 40 + (depth <= 8 ? 4u << depth : 0);
}

bool BuildWeights(int sourceLength, int outputLength, double factor, double blur, const Filter& filter,
                  WeightTable& table)
{
    const PassReach reach = ReachOf(factor, blur, filter);
    const double scale = reach.scale, support = reach.support;
    try {
        table.start.resize(std::size_t(outputLength));
        table.count.resize(std::size_t(outputLength));
        table.offset.resize(std::size_t(outputLength));
        table.weights.reserve(std::size_t(outputLength) * std::size_t(2 * support + 3));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < outputLength; ++i) {
        const double centre = (i + 0.5) / factor;
        const int start = int(std::max(centre - support + 0.5, 0.0));
        const int stop = int(std::min(centre + support + 0.5, double(sourceLength)));
        const std::size_t offset = table.weights.size();
        double density = 0.0;
        for (int j = start; j < stop; ++j) {
            const double w = filter.function((j - centre + 0.5) / scale);
            table.weights.push_back(w);
            density += w;
        }
        if (density != 0.0 && density != 1.0)
            for (std::size_t k = offset; k < table.weights.size(); ++k)
                table.weights[k] /= density;
        table.start[std::size_t(i)] = start;
        table.count[std::size_t(i)] = std::max(stop - start, 0);
        table.offset[std::size_t(i)] = offset;
    }
    return true;
}

inline std::uint8_t ClampToByte(double sum)
{
    if (sum < 0.0)
        return 0;
    if (sum > 255.0)
        return 255;
    return std::uint8_t(sum + 0.5);
}

// ---- Fixed point ----
// The weights as 16-bit integers scaled by 2^14, summed in 32 bits: exact integer
// arithmetic the compiler can vectorise. Each weight is off by at most half a step,
// so with few taps an output lands within one level of the double sum; pictures
// reduced so far that an output gathers more taps than that keep the doubles.

constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
constexpr int kMaxFixedTaps = 24;

// For each output: its first source position; every output has the same number of
// taps (short windows padded with zero weights), so the inner loops have one length.
struct FixedTable {
    std::vector<int> start;
    int taps = 0;
    std::vector<std::int16_t> weights;  // taps per output
};

bool BuildFixedWeights(const WeightTable& table, int sourceLength, FixedTable& fixed)
{
    int taps = 0;
    for (int n : table.count)
        taps = std::max(taps, n);
    if (taps < 1 || taps > kMaxFixedTaps)
        return false;
    // Lines shorter than the taps rounded up to four keep the double sums; which
    // pictures take fixed point does not depend on how the passes lay out the taps.
    if (((taps + 3) & ~3) > sourceLength)
        return false;
    const std::size_t outputs = table.start.size();
    try {
        fixed.start.resize(outputs);
        fixed.weights.assign(outputs * std::size_t(taps), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    fixed.taps = taps;
    for (std::size_t i = 0; i < outputs; ++i) {
        const int n = table.count[i];
        // The window slides left at the far edge so that all its taps are inside.
        const int first = std::min(table.start[i], sourceLength - taps);
        const int shift = table.start[i] - first;
        const double* w = table.weights.data() + table.offset[i];
        std::int16_t* q = fixed.weights.data() + i * std::size_t(taps) + shift;
        double exact = 0.0;
        std::int32_t sum = 0;
        int largest = 0;
        for (int k = 0; k < n; ++k) {
            const double v = std::nearbyint(w[k] * kWeightOne);
            if (v < -32768.0 || v > 32767.0)
                return false;
            q[k] = std::int16_t(v);
            exact += w[k];
            sum += q[k];
            if (std::abs(q[k]) > std::abs(q[largest]))
                largest = k;
        }
        // The rounding errors go to the largest weight, so a flat area stays flat.
        if (n > 0) {
            const std::int32_t fixedLargest = q[largest] + std::int32_t(std::lround(exact * kWeightOne)) - sum;
            if (fixedLargest < -32768 || fixedLargest > 32767)
                return false;
            q[largest] = std::int16_t(fixedLargest);
        }
        fixed.start[i] = first;
    }
    return true;
}

inline std::uint8_t FixedToByte(std::int32_t sum)
{
    const std::int32_t v = (sum + (kWeightOne >> 1)) >> kWeightBits;
    return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// acc[x] += w * s[x] over a strip: the loop the compiler turns into vector code.
// A build for newer processors is picked at run time where the toolchain can.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void AccumulateRow(std::int32_t* __restrict acc, const std::uint8_t* __restrict s, std::int32_t w, std::size_t n)
{
    for (std::size_t x = 0; x < n; ++x)
        acc[x] += w * std::int32_t(s[x]);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void StoreRow(std::uint8_t* __restrict d, const std::int32_t* __restrict acc, std::size_t n)
{
    for (std::size_t x = 0; x < n; ++x) {
        std::int32_t v = (acc[x] + (kWeightOne >> 1)) >> kWeightBits;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        d[x] = std::uint8_t(v);
    }
}

// The horizontal pass works on blocks of rows laid side by side: pixel x of every
// row of the block in turn, so that one tap of one output is a run of contiguous
// bytes and its sums are contiguous 32-bit lanes, the shape the vertical pass has.
constexpr int kBgrBlockRows = 16;
constexpr int kGreyBlockRows = 32;
constexpr int kMaxBlockLanes = 48;
static_assert(3 * kBgrBlockRows <= kMaxBlockLanes && kGreyBlockRows <= kMaxBlockLanes && kBgrBlockRows <= kGreyBlockRows);

// Moves one pixel. A three-byte pixel goes as a four-byte word when the byte after
// it may be written now and overwritten later (by the next pixel along); wide says so.
template <int Channels>
inline void MovePixel(std::uint8_t* to, const std::uint8_t* from, bool wide)
{
    if (Channels == 3 && wide)
        std::memcpy(to, from, 4);
    else
        std::memcpy(to, from, Channels);
}

template <int Channels, int Rows>
inline void InterleaveRows(const std::uint8_t* const* rows, int width, std::uint8_t* __restrict block)
{
    constexpr int lanes = Channels * Rows;
    // The last pixel of a row moves alone: the byte after it may lie past the picture.
    for (int x = 0; x < width; ++x) {
        std::uint8_t* b = block + std::size_t(x) * lanes;
        const bool wide = x + 1 < width;
        for (int r = 0; r < Rows; ++r)
            MovePixel<Channels>(b + r * Channels, rows[r] + std::size_t(x) * Channels, wide);
    }
}

template <int Channels, int Rows>
inline void HorizontalBlock(const std::uint8_t* const* rows, std::uint8_t* const* out, int width, int outWidth,
                            const FixedTable& table, std::uint8_t* __restrict block)
{
    constexpr int lanes = Channels * Rows;
    InterleaveRows<Channels, Rows>(rows, width, block);
    const int taps = table.taps;
    const std::int16_t* __restrict w = table.weights.data();
    const int* __restrict start = table.start.data();
    for (int i = 0; i < outWidth; ++i, w += taps) {
        const std::uint8_t* __restrict p = block + std::size_t(start[i]) * lanes;
        std::int32_t acc[lanes] = {};
        for (int k = 0; k < taps; ++k, p += lanes) {
            const std::int32_t wk = w[k];
            for (int l = 0; l < lanes; ++l)
                acc[l] += wk * std::int32_t(p[l]);
        }
        std::uint8_t bytes[lanes + 1];
        bytes[lanes] = 0;
        for (int l = 0; l < lanes; ++l)
            bytes[l] = FixedToByte(acc[l]);
        const bool wide = i + 1 < outWidth;
        for (int r = 0; r < Rows; ++r)
            MovePixel<Channels>(out[r] + std::size_t(i) * Channels, bytes + r * Channels, wide);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void HorizontalBlockBgr(const std::uint8_t* const* rows, std::uint8_t* const* out, int width, int outWidth,
                        const FixedTable& table, std::uint8_t* block)
{
    HorizontalBlock<3, kBgrBlockRows>(rows, out, width, outWidth, table, block);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void HorizontalBlockGrey(const std::uint8_t* const* rows, std::uint8_t* const* out, int width, int outWidth,
                         const FixedTable& table, std::uint8_t* block)
{
    HorizontalBlock<1, kGreyBlockRows>(rows, out, width, outWidth, table, block);
}

bool HorizontalPassFixed(const ImageBuffer& source, ImageBuffer& output, const FixedTable& table, int bytesPerPixel)
{
    const std::uint8_t* src = source.Data();
    std::uint8_t* dst = output.Data();
    const int width = ImageWidth(src);
    const int height = ImageHeight(dst);
    const int outWidth = ImageWidth(dst);
    const int blockRows = bytesPerPixel == 3 ? kBgrBlockRows : kGreyBlockRows;
    return ForEachBand(height, std::uint64_t(outWidth) * 16, [&](int first, int last) {
        std::vector<std::uint8_t> block, spare;
        try {
            block.resize(std::size_t(width) * kMaxBlockLanes);
            spare.resize(std::size_t(outWidth) * std::size_t(bytesPerPixel));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::uint8_t* rows[kGreyBlockRows];
        std::uint8_t* out[kGreyBlockRows];
        for (int y = first; y < last; y += blockRows) {
            // A short last block repeats its last row into a spare output row.
            for (int r = 0; r < blockRows; ++r) {
                const bool inside = y + r < last;
                rows[r] = ImageRowAddress(src, inside ? y + r : last - 1);
                out[r] = inside ? ImageRowAddress(dst, y + r) : spare.data();
            }
            if (bytesPerPixel == 3)
                HorizontalBlockBgr(rows, out, width, outWidth, table, block.data());
            else
                HorizontalBlockGrey(rows, out, width, outWidth, table, block.data());
        }
        return true;
    });
}

// Each output row from its source rows, a strip at a time so that the sums stay
// in the first-level cache.
bool VerticalPassFixed(const ImageBuffer& source, ImageBuffer& output, const FixedTable& table, int bytesPerPixel)
{
    constexpr std::size_t kStrip = 2048;
    const std::uint8_t* src = source.Data();
    std::uint8_t* dst = output.Data();
    const int outHeight = ImageHeight(dst);
    const std::size_t rowBytes = std::size_t(ImageWidth(dst)) * std::size_t(bytesPerPixel);
    return ForEachBand(outHeight, rowBytes * 4, [&](int first, int last) {
        alignas(64) std::int32_t acc[kStrip];
        for (int i = first; i < last; ++i) {
            const std::int16_t* w = table.weights.data() + std::size_t(i) * std::size_t(table.taps);
            const int start = table.start[std::size_t(i)];
            std::uint8_t* d = ImageRowAddress(dst, i);
            for (std::size_t x0 = 0; x0 < rowBytes; x0 += kStrip) {
                const std::size_t n = std::min(kStrip, rowBytes - x0);
                std::fill(acc, acc + n, 0);
                for (int k = 0; k < table.taps; ++k)
                    if (w[k])
                        AccumulateRow(acc, ImageRowAddress(src, start + k) + x0, w[k], n);
                StoreRow(d + x0, acc, n);
            }
        }
        return true;
    });
}

// Source W x H to W' x H: each output column a weighted sum of source columns.
bool HorizontalPass(const ImageBuffer& source, ImageBuffer& output, const WeightTable& table, int bytesPerPixel)
{
    const std::uint8_t* src = source.Data();
    std::uint8_t* dst = output.Data();
    const int height = ImageHeight(dst);
    const int outWidth = ImageWidth(dst);
    return ForEachBand(height, std::uint64_t(outWidth) * 16, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint8_t* s = ImageRowAddress(src, y);
            std::uint8_t* d = ImageRowAddress(dst, y);
            for (int i = 0; i < outWidth; ++i) {
                const double* w = table.weights.data() + table.offset[std::size_t(i)];
                const int n = table.count[std::size_t(i)];
                const std::uint8_t* p = s + std::size_t(table.start[std::size_t(i)]) * std::size_t(bytesPerPixel);
                if (bytesPerPixel == 3) {
                    double b = 0.0, g = 0.0, r = 0.0;
                    for (int k = 0; k < n; ++k, p += 3) {
                        b += w[k] * p[0];
                        g += w[k] * p[1];
                        r += w[k] * p[2];
                    }
                    d[i * 3 + 0] = ClampToByte(b);
                    d[i * 3 + 1] = ClampToByte(g);
                    d[i * 3 + 2] = ClampToByte(r);
                } else {
                    double v = 0.0;
                    for (int k = 0; k < n; ++k)
                        v += w[k] * p[k];
                    d[i] = ClampToByte(v);
                }
            }
        }
        return true;
    });
}

// Source W x H to W x H': each output row a weighted sum of source rows, worked a
// whole row at a time so the source is read in order.
bool VerticalPass(const ImageBuffer& source, ImageBuffer& output, const WeightTable& table, int bytesPerPixel)
{
    const std::uint8_t* src = source.Data();
    std::uint8_t* dst = output.Data();
    const int outHeight = ImageHeight(dst);
    const std::size_t rowBytes = std::size_t(ImageWidth(dst)) * std::size_t(bytesPerPixel);
    return ForEachBand(outHeight, rowBytes * 8, [&](int first, int last) {
        std::vector<double> sums;
        try {
            sums.resize(rowBytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        double* acc = sums.data();
        for (int i = first; i < last; ++i) {
            const double* w = table.weights.data() + table.offset[std::size_t(i)];
            const int n = table.count[std::size_t(i)];
            const int start = table.start[std::size_t(i)];
            std::fill(sums.begin(), sums.end(), 0.0);
            for (int k = 0; k < n; ++k) {
                const std::uint8_t* s = ImageRowAddress(src, start + k);
                const double weight = w[k];
                for (std::size_t x = 0; x < rowBytes; ++x)
                    acc[x] += weight * s[x];
            }
            std::uint8_t* d = ImageRowAddress(dst, i);
            for (std::size_t x = 0; x < rowBytes; ++x)
                d[x] = ClampToByte(acc[x]);
        }
        return true;
    });
}

} // namespace

double MitchellFilter(double t)
{
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    const double x = std::fabs(t);
    if (x < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * x * x * x + (-18.0 + 12.0 * B + 6.0 * C) * x * x + (6.0 - 2.0 * B)) /
               6.0;
    if (x < 2.0)
        return ((-B - 6.0 * C) * x * x * x + (6.0 * B + 30.0 * C) * x * x + (-12.0 * B - 48.0 * C) * x +
                (8.0 * B + 24.0 * C)) /
               6.0;
    return 0.0;
}

double LanczosFilter(double t)
{
    const double x = std::fabs(t);
    if (x >= 3.0)
        return 0.0;
    if (x == 0.0)
        return 1.0;
    const double a = M_PI * x;
    const double b = a / 3.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

CanvasOffset AnchorOffset(int anchor, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    const int dw = newWidth - oldWidth, dh = newHeight - oldHeight;
    switch (anchor) {
    case AnchorUpperLeft: return {0, 0};
    case AnchorUpperRight: return {dw, 0};
    case AnchorLowerRight: return {dw, dh};
    case AnchorLowerLeft: return {0, dh};
    default: return {dw / 2, dh / 2};  // C++ division truncates toward zero, as the offsets must
    }
}

ImageBuffer ResizeCanvas(const ImageBuffer& picture, int width, int height, int dx, int dy, std::uint32_t paper,
                         WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, shape))
        return {};
    ImageBuffer canvas = NewLike(picture, width, height);
    if (!canvas)
        return {};
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = canvas.Data();
    const int bpp = BytesPerPixel(shape.depth);
    // A 32-bit border is opaque paper.
    const std::int64_t paperValue = shape.depth == 32 ? std::int64_t(paper & 0xFFFFFF) | 0xFF000000LL : paper;

    // Paper everywhere: the first row by pixels, the others as copies of it.
    for (int x = 0; x < width; ++x)
        SetImagePixel(dst, x, 0, paperValue);
    const std::size_t rowBytes = ImageStride(dst);
    for (int y = 1; y < height; ++y)
        std::memcpy(ImageRowAddress(dst, y), ImageRowAddress(dst, 0), rowBytes);

    // The part of the old picture that lands inside.
    const int left = std::max(0, -dx), right = std::min(shape.width, width - dx);
    const int top = std::max(0, -dy), bottom = std::min(shape.height, height - dy);
    if (left >= right || top >= bottom)
        return canvas;
    for (int y = top; y < bottom; ++y) {
        if (WorkStopped(progress, y - top, bottom - top))
            return {};
        if (bpp) {
            std::memcpy(ImageRowAddress(dst, y + dy) + std::size_t(left + dx) * std::size_t(bpp),
                        ImageRowAddress(src, y) + std::size_t(left) * std::size_t(bpp),
                        std::size_t(right - left) * std::size_t(bpp));
        } else {
            for (int x = left; x < right; ++x)
                SetImagePixel(dst, x + dx, y + dy, GetImagePixel(src, x, y));
        }
    }
    return canvas;
}

ImageBuffer ResamplePicture(const ImageBuffer& picture, int width, int height, double blur)
{
    PictureShape shape;
    if (!ShapeOf(picture, shape) || width < 1 || height < 1)
        return {};
    if (width == shape.width && height == shape.height && blur == 1.0)
        return DuplicateBlock(picture);

    const double xFactor = std::max(double(width) / double(shape.width), 0.0001);
    const double yFactor = std::max(double(height) / double(shape.height), 0.0001);
    const Filter filter = xFactor * yFactor > 1.0 ? Filter{MitchellFilter, 2.0} : Filter{LanczosFilter, 3.0};

    const int bpp = shape.depth == 8 ? 1 : shape.depth == 24 ? 3 : 0;
    if (!bpp)
        return NewLike(picture, width, height);

    // The pass that makes the smaller intermediate picture goes first.
    const bool verticalFirst = (std::int64_t(shape.height) + height) * width <= (std::int64_t(shape.width) + width) * height;

    // Everything the two passes hold at once must fit before any of it is made:
    // a size far beyond the picture's would otherwise grow the tables until the
    // system kills the program.
    const int verticalWidth = verticalFirst ? shape.width : width;
    const std::uint64_t needed =
        WeightTableBytes(width, ReachOf(xFactor, blur, filter)) + WeightTableBytes(height, ReachOf(yFactor, blur, filter)) +
        (verticalFirst ? PictureBytes(shape.width, height, shape.depth) : PictureBytes(width, shape.height, shape.depth)) +
        PictureBytes(width, height, shape.depth) +
        std::uint64_t(verticalWidth) * std::uint64_t(bpp) * sizeof(double) * BandCount() +
        std::uint64_t(shape.width) * kMaxBlockLanes * BandCount();
    if (!MemoryAvailableFor(needed))
        return {};

    WeightTable horizontal, vertical;
    if (!BuildWeights(shape.width, width, xFactor, blur, filter, horizontal) ||
        !BuildWeights(shape.height, height, yFactor, blur, filter, vertical))
        return {};
    FixedTable horizontalFixed, verticalFixed;
    const bool fixedAcross = BuildFixedWeights(horizontal, shape.width, horizontalFixed);
    const bool fixedDown = BuildFixedWeights(vertical, shape.height, verticalFixed);
    const auto across = [&](const ImageBuffer& in, ImageBuffer& out) {
        return fixedAcross ? HorizontalPassFixed(in, out, horizontalFixed, bpp) : HorizontalPass(in, out, horizontal, bpp);
    };
    const auto down = [&](const ImageBuffer& in, ImageBuffer& out) {
        return fixedDown ? VerticalPassFixed(in, out, verticalFixed, bpp) : VerticalPass(in, out, vertical, bpp);
    };
    // Both passes write every byte of their rows.
    ImageBuffer between = verticalFirst ? NewUnfilledLike(picture, shape.width, height)
                                        : NewUnfilledLike(picture, width, shape.height);
    ImageBuffer result = NewUnfilledLike(picture, width, height);
    if (!between || !result)
        return {};
    if (verticalFirst ? !down(picture, between) || !across(between, result)
                      : !across(picture, between) || !down(between, result))
        return {};
    return result;
}

ImageBuffer ScalePictureFiltered(const ImageBuffer& picture, double horizontalPercent, double verticalPercent)
{
    PictureShape shape;
    if (!ShapeOf(picture, shape))
        return {};
    const int width = int(shape.width * horizontalPercent / 100.0 + 0.5);
    const int height = int(shape.height * verticalPercent / 100.0 + 0.5);
    return ResamplePicture(picture, width, height, 1.0);
}

ImageBuffer ResizePictureNearest(const ImageBuffer& picture, int width, int height)
{
    PictureShape shape;
    if (!ShapeOf(picture, shape) || width < 1 || height < 1)
        return {};
    // The column table beside the result: a mono row of two billion pixels takes
    // a quarter of a gigabyte, its table eight.
    if (!MemoryAvailableFor(PictureBytes(width, height, shape.depth) + std::uint64_t(width) * sizeof(int)))
        return {};
    ImageBuffer result = NewLike(picture, width, height);
    if (!result)
        return {};
    const double xRatio = double(shape.width) / double(width);
    const double yRatio = double(shape.height) / double(height);
    std::vector<int> columns;
    try {
        columns.resize(std::size_t(width));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int x = 0; x < width; ++x)
        columns[std::size_t(x)] = std::min(int(std::floor(x * xRatio)), shape.width - 1);
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = result.Data();
    const int bpp = BytesPerPixel(shape.depth);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(int(std::floor(y * yRatio)), shape.height - 1);
        if (bpp) {
            const std::uint8_t* s = ImageRowAddress(src, sy);
            std::uint8_t* d = ImageRowAddress(dst, y);
            for (int x = 0; x < width; ++x)
                std::memcpy(d + std::size_t(x) * std::size_t(bpp), s + std::size_t(columns[std::size_t(x)]) * std::size_t(bpp),
                            std::size_t(bpp));
        } else {
            for (int x = 0; x < width; ++x)
                SetImagePixel(dst, x, y, GetImagePixel(src, columns[std::size_t(x)], sy));
        }
    }
    return result;
}

// ---- Whole-percent scaling ------------------------------------------------------------

namespace {

// A picture the percent passes can work on: 8 or 24 bits.
bool PercentShape(const ImageBuffer& picture, PictureShape& shape, int& bytesPerPixel)
{
    if (!ShapeOf(picture, shape))
        return false;
    bytesPerPixel = shape.depth == 8 ? 1 : shape.depth == 24 ? 3 : 0;
    return bytesPerPixel != 0;
}

// The reduced length; at least 1, since a picture has no empty side.
int ReducedLength(int length, int percent)
{
    return std::max(int(std::int64_t(length) * percent / 100), 1);
}

int EnlargedLength(int length, int percent)
{
    const std::int64_t n = std::int64_t(length) * percent / 100;
    return n > 0x7FFFFFFF ? 0 : int(n);
}

int EnlargeStep(int percent)
{
    return percent + (percent % 100 == 0 ? percent / 100 : percent / 100 + 1);
}

// One line of values: src has length n, dst length m, each with its own element step.
void EnlargeLine(const std::uint8_t* src, std::ptrdiff_t srcStep, int n, std::uint8_t* dst, std::ptrdiff_t dstStep,
                 int m, int step)
{
    dst[0] = src[0];
    std::int64_t prev = 0;
    for (int k = 1; k < n; ++k) {
        const std::int64_t pos = std::int64_t(k) * step / 100;
        const std::int64_t gap = pos - prev;
        const int a = src[(k - 1) * srcStep], b = src[k * srcStep];
        for (std::int64_t j = 1; j < gap && prev + j < m; ++j)
            dst[(prev + j) * dstStep] = std::uint8_t(((gap - j) * a) / gap + (j * b) / gap);
        if (pos < m)
            dst[pos * dstStep] = std::uint8_t(b);
        prev = pos;
    }
    // Past the last landing place the last source pixel holds; the rule alone would
    // leave those pixels unset.
    const std::uint8_t last = src[std::ptrdiff_t(n - 1) * srcStep];
    for (std::int64_t i = prev + 1; i < m; ++i)
        dst[i * dstStep] = last;
}

} // namespace

ImageBuffer ReduceHorizontal(const ImageBuffer& picture, int percent)
{
    PictureShape shape;
    int bpp = 0;
    if (!PercentShape(picture, shape, bpp) || percent < 1 || percent > 99)
        return {};
    const int width = ReducedLength(shape.width, percent);
    ImageBuffer result = NewLike(picture, width, shape.height);
    if (!result)
        return {};
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = result.Data();
    for (int y = 0; y < shape.height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y);
        std::uint8_t* d = ImageRowAddress(dst, y);
        for (int i = 0; i < width; ++i) {
            const int from = std::min(int(100LL * i / percent), shape.width);
            const int to = std::min(int(100LL * (i + 1) / percent), shape.width);
            for (int c = 0; c < bpp; ++c) {
                unsigned sum = 0;
                for (int x = from; x < to; ++x)
                    sum += s[x * bpp + c];
                d[i * bpp + c] = std::uint8_t(to > from ? sum / unsigned(to - from) : 0);
            }
        }
    }
    return result;
}

ImageBuffer ReduceVertical(const ImageBuffer& picture, int percent)
{
    PictureShape shape;
    int bpp = 0;
    if (!PercentShape(picture, shape, bpp) || percent < 1 || percent > 99)
        return {};
    const int height = ReducedLength(shape.height, percent);
    ImageBuffer result = NewLike(picture, shape.width, height);
    if (!result)
        return {};
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = result.Data();
    const std::size_t rowBytes = std::size_t(shape.width) * std::size_t(bpp);
    std::vector<unsigned> sums;
    if (!MemoryAvailableFor(std::uint64_t(rowBytes) * sizeof(unsigned)))
        return {};
    try {
        sums.resize(rowBytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int i = 0; i < height; ++i) {
        const int from = std::min(int(100LL * i / percent), shape.height);
        const int to = std::min(int(100LL * (i + 1) / percent), shape.height);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = from; y < to; ++y) {
            const std::uint8_t* s = ImageRowAddress(src, y);
            for (std::size_t x = 0; x < rowBytes; ++x)
                sums[x] += s[x];
        }
        std::uint8_t* d = ImageRowAddress(dst, i);
        for (std::size_t x = 0; x < rowBytes; ++x)
            d[x] = std::uint8_t(to > from ? sums[x] / unsigned(to - from) : 0);
    }
    return result;
}

ImageBuffer EnlargeHorizontal(const ImageBuffer& picture, int percent)
{
    PictureShape shape;
    int bpp = 0;
    if (!PercentShape(picture, shape, bpp) || percent <= 100)
        return {};
    const int width = EnlargedLength(shape.width, percent);
    ImageBuffer result = NewLike(picture, width, shape.height);
    if (!result)
        return {};
    const int step = EnlargeStep(percent);
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = result.Data();
    for (int y = 0; y < shape.height; ++y)
        for (int c = 0; c < bpp; ++c)
            EnlargeLine(ImageRowAddress(src, y) + c, bpp, shape.width, ImageRowAddress(dst, y) + c, bpp, width, step);
    return result;
}

ImageBuffer EnlargeVertical(const ImageBuffer& picture, int percent)
{
    PictureShape shape;
    int bpp = 0;
    if (!PercentShape(picture, shape, bpp) || percent <= 100)
        return {};
    const int height = EnlargedLength(shape.height, percent);
    ImageBuffer result = NewLike(picture, shape.width, height);
    if (!result)
        return {};
    const int step = EnlargeStep(percent);
    const std::uint8_t* src = picture.Data();
    std::uint8_t* dst = result.Data();
    // Rows are stored bottom-up: the next picture row is one stride lower in memory.
    const std::ptrdiff_t srcStep = -std::ptrdiff_t(ImageStride(src));
    const std::ptrdiff_t dstStep = -std::ptrdiff_t(ImageStride(dst));
    const std::size_t rowBytes = std::size_t(shape.width) * std::size_t(bpp);
    for (std::size_t x = 0; x < rowBytes; ++x)
        EnlargeLine(ImageRowAddress(src, 0) + x, srcStep, shape.height, ImageRowAddress(dst, 0) + x, dstStep, height,
                    step);
    return result;
}

ImageBuffer ScalePicturePercent(const ImageBuffer& picture, int horizontalPercent, int verticalPercent)
{
    if (!IsWellFormedImage(picture) || horizontalPercent < 1 || verticalPercent < 1)
        return {};
    const auto pass = [](const ImageBuffer& in, int percent, bool horizontal) -> ImageBuffer {
        if (percent < 100)
            return horizontal ? ReduceHorizontal(in, percent) : ReduceVertical(in, percent);
        if (percent > 100)
            return horizontal ? EnlargeHorizontal(in, percent) : EnlargeVertical(in, percent);
        return DuplicateBlock(in);
    };
    ImageBuffer between = pass(picture, horizontalPercent, true);
    if (!between)
        return {};
    return pass(between, verticalPercent, false);
}
