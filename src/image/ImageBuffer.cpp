/*
 * Keeps pictures as single memory blocks: a 40-byte little-endian header (width, height, depth,
 * image size, colour counts), then for depths up to 8 a palette of 2^depth four-byte entries
 * stored blue, green, red, zero, then rows padded to whole 32-bit words and stored bottom row
 * first. The creation functions round a requested depth to a stored one and build the header
 * through NewImage. IsWellFormedImage checks that a block holds everything its header claims
 * before the copy, expansion and classification functions read it. The header readers and row
 * accessors do not check the block's size, so they rely on that check. Pixel values travel as
 * 64-bit numbers: a palette index, or red in the low byte, then green, blue and, for 32 bits,
 * alpha, with -1 meaning outside.
 */
#include "image/ImageBuffer.h"

#include "image/BlockAllocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Requests below this size (64 MiB) are always allowed by MemoryAvailableFor, without reading the
// system's figure.
constexpr std::uint64_t kLargeBlock = 64ull << 20;

// MemAvailable from /proc/meminfo in bytes, or 0 when it cannot be read.
std::uint64_t MemAvailableBytes()
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long v = 0;
        // sscanf returns 1 only when the label matches and a number follows, so every other line
        // is skipped; a missing file or missing line leaves kib at 0, which callers read as
        // unknown.
        if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
            kib = v;
            break;
        }
    }
    std::fclose(f);
    // The file reports kibibytes, so 2048 kB becomes 2097152 bytes.
    return kib * 1024;
}

} // namespace

// True when bytes is under kLargeBlock, when the available figure cannot be read, or when bytes
// does not exceed it; e.g. a 100 MiB request with 80 MiB available is refused.
bool MemoryAvailableFor(std::uint64_t bytes)
{
    if (bytes < kLargeBlock)
        return true;
    const std::uint64_t available = MemAvailableBytes();
    // Without /proc/meminfo we cannot tell; let the allocator decide.
    return available == 0 || bytes <= available;
}

// Size holds the request only when AllocateBlock gave memory, so a failed block reports 0 bytes;
// the only difference from AllocateUnfilled is the flag passed to AllocateBlock.
ImageBuffer ImageBuffer::Allocate(std::uint64_t bytes)
{
    ImageBuffer block;
    block.bytes_ = AllocateBlock(bytes, true);
    block.size_ = block.bytes_ ? bytes : 0;
    return block;
}

ImageBuffer ImageBuffer::AllocateUnfilled(std::uint64_t bytes)
{
    ImageBuffer block;
    block.bytes_ = AllocateBlock(bytes, false);
    block.size_ = block.bytes_ ? bytes : 0;
    return block;
}

// A null source gives an empty block, and the copy is made only when the allocation succeeded.
ImageBuffer ImageBuffer::CopyOf(const std::uint8_t* bytes, std::uint64_t size)
{
    if (!bytes)
        return {};
    // Every byte is written by the copy, so the block is not zeroed first: an undo
    // snapshot then costs one pass over the picture instead of two.
    ImageBuffer block = AllocateUnfilled(size);
    if (block)
        std::memcpy(block.Data(), bytes, size);
    return block;
}

// Gives the block back with the size it was allocated with, then leaves the buffer empty with null
// data and size 0.
void ImageBuffer::Reset()
{
    FreeBlock(bytes_, size_);
    bytes_ = nullptr;
    size_ = 0;
}

namespace {

// Size of the header, and so also the offset of the palette that ImagePalette returns.
constexpr std::uint32_t kHeaderSize = 40;

// Header fields are little-endian whatever the host's byte order; these helpers read and write
// them a byte at a time, which also needs no alignment.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t ReadU16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

void WriteU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void WriteU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Only these depths pass IsWellFormedImage; the creation functions round every request to one of
// them.
bool IsStoredDepth(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
}

// Stride in 64 bits, so that no width can wrap it.
std::uint64_t Stride64(int bitsPerPixel, std::int64_t width)
{
    // Bits per row rounded up to a whole 32-bit word, in bytes: depth 4 and width 5 is 20 bits,
    // (20 + 31) / 32 = 1 word, 4 bytes; depth 24 and width 3 is 72 bits, 3 words, 12 bytes.
    return ((std::uint64_t(bitsPerPixel) * std::uint64_t(width) + 31) / 32) * 4;
}

// Header, room for the full palette of small depths and the rows. The image-size
// field of the header is 32 bits, so a picture whose rows cannot be described by
// it is refused as too large.
ImageBuffer NewImage(std::int32_t width, std::int32_t height, int depth, std::uint32_t coloursUsed,
                     bool unfilled = false)
{
    // Non-positive sizes are refused here, so a header written below never holds a zero or
    // negative width or height.
    if (width < 1 || height < 1)
        return {};
    const std::uint64_t stride = Stride64(depth, width);
    const std::uint64_t imageSize = stride * std::uint64_t(height);
    if (imageSize > 0xFFFFFFFFull)
        return {};
    const std::uint64_t total = PixelDataOffset(depth) + imageSize;
    // On the unfilled path, only the header, the palette and the row tails are zeroed below; every
    // other pixel byte is left for the caller to write.
    ImageBuffer block = unfilled ? ImageBuffer::AllocateUnfilled(total) : ImageBuffer::Allocate(total);
    if (!block)
        return block;
    std::uint8_t* h = block.Data();
    if (unfilled) {
        std::memset(h, 0, PixelDataOffset(depth));
        // From the byte holding the last pixel's bits on: some writers (libpng among
        // them) keep the bits past the last pixel as they find them.
        const std::uint64_t used = std::uint64_t(depth) * std::uint64_t(width) / 8;
        if (used < stride)
            for (std::int32_t y = 0; y < height; ++y)
                std::memset(h + PixelDataOffset(depth) + stride * std::uint64_t(y) + used, 0, stride - used);
    }
    // Fields by offset: 0 header size, 4 width, 8 height, 12 planes (1), 14 depth, 16 compression
    // (0), 20 image size, 24 and 28 resolution (0), 32 and 36 both the colour count. The height is
    // written positive, which matches the bottom-up rows of ImageRowAddress.
    WriteU32(h + 0, kHeaderSize);
    WriteU32(h + 4, std::uint32_t(width));
    WriteU32(h + 8, std::uint32_t(height));
    WriteU16(h + 12, 1);
    WriteU16(h + 14, std::uint16_t(depth));
    WriteU32(h + 16, 0);
    WriteU32(h + 20, std::uint32_t(imageSize));
    WriteU32(h + 24, 0);
    WriteU32(h + 28, 0);
    WriteU32(h + 32, coloursUsed);
    WriteU32(h + 36, coloursUsed);
    return block;
}

// The value that GetImagePixel gives for pixels outside a picture, as stored.
std::int64_t OutsideValue()
{
    // SetImagePixel stores -1 as all bits set: white in 24 and 32 bits (alpha 255 too), index 255
    // in 8 bits, 15 in 4 bits and 1 in 1 bit.
    return -1;
}

} // namespace

// E.g. depth 8, width 10, height 3 needs 1064 bytes of header and palette plus 3 rows of 12, so
// 1100 bytes in all. Widths above INT32_MAX read back negative and fail the size test.
bool IsWellFormedImage(const ImageBuffer& image)
{
    if (image.Size() < kHeaderSize)
        return false;
    const std::uint8_t* dib = image.Data();
    const std::int32_t width = ImageWidth(dib);
    const std::int32_t height = ImageHeight(dib);
    const int depth = ImageDepth(dib);
    if (width < 1 || height < 1 || !IsStoredDepth(depth))
        return false;
    const std::uint64_t stride = Stride64(depth, width);
    // Keeps StrideFor's 32-bit result exact for every image that passes.
    if (stride > 0xFFFFFFFFull)
        return false;
    const std::uint64_t need = PixelDataOffset(depth) + stride * std::uint64_t(height);
    return need <= image.Size();
}

// The header readers trust dib to hold at least the 40 header bytes and make no checks of their
// own.
std::int32_t ImageWidth(const std::uint8_t* dib)
{
    return std::int32_t(ReadU32(dib + 4));
}

std::int32_t ImageHeight(const std::uint8_t* dib)
{
    return std::int32_t(ReadU32(dib + 8));
}

int ImageDepth(const std::uint8_t* dib)
{
    return ReadU16(dib + 14);
}

// Narrows the 64-bit stride; the result is exact whenever the stride fits in 32 bits, as both
// IsWellFormedImage and NewImage's image-size limit ensure.
std::uint32_t StrideFor(int bitsPerPixel, std::int32_t width)
{
    return std::uint32_t(Stride64(bitsPerPixel, width));
}

std::uint32_t ImageStride(const std::uint8_t* dib)
{
    return StrideFor(ImageDepth(dib), ImageWidth(dib));
}

// Pixel rows start after a full palette for depths up to 8: 48 bytes for depth 1, 104 for depth 4
// and 1064 for depth 8. Deeper pictures start right after the header, and a negative depth counts
// as 0, giving 44.
std::uint32_t PixelDataOffset(int bitsPerPixel)
{
    if (bitsPerPixel <= 8)
        return kHeaderSize + 4u * (1u << (bitsPerPixel < 0 ? 0 : bitsPerPixel));
    return kHeaderSize;
}

std::uint8_t* ImagePalette(std::uint8_t* dib)
{
    return dib + kHeaderSize;
}

const std::uint8_t* ImagePalette(const std::uint8_t* dib)
{
    return dib + kHeaderSize;
}

// Row y counts from the top, but rows are stored bottom first: in a picture of height 10, y 0 is
// stored row 9 and y 9 is stored row 0. No range check is made on y.
std::uint8_t* ImageRowAddress(std::uint8_t* dib, std::int32_t y)
{
    const std::uint64_t row = std::uint64_t(std::int64_t(ImageHeight(dib)) - 1 - y);
    return dib + PixelDataOffset(ImageDepth(dib)) + std::uint64_t(ImageStride(dib)) * row;
}

// The const form shares the arithmetic of the mutable one; nothing is written through the cast.
const std::uint8_t* ImageRowAddress(const std::uint8_t* dib, std::int32_t y)
{
    return ImageRowAddress(const_cast<std::uint8_t*>(dib), y);
}

// Requests 2 to 4 become 4 and 5 to 8 become 8, while every other value, 0, negatives and 32
// included, becomes 24. Depths up to 8 get a colour count of 2^depth and, when triplets is given,
// its first 2^depth colours; otherwise the palette is left as allocated.
ImageBuffer CreateImageBuffer(std::int32_t width, std::int32_t height, const PaletteTriplets* triplets, int depth)
{
    if (depth == 1)
        depth = 1;
    else if (depth >= 2 && depth <= 4)
        depth = 4;
    else if (depth >= 5 && depth <= 8)
        depth = 8;
    else
        depth = 24;
    const std::uint32_t entries = depth <= 8 ? 1u << depth : 0;
    ImageBuffer block = NewImage(width, height, depth, entries);
    if (block && triplets && entries)
        SetImagePalette(block.Data(), *triplets);
    return block;
}

ImageBuffer CreateImageBufferNoPalette(std::int32_t width, std::int32_t height, int depth)
{
    // Unlike CreateImageBuffer, values at or below 1 become 1 and values above 24 become 32, so
    // 32-bit pictures are made here.
    if (depth <= 1)
        depth = 1;
    else if (depth <= 4)
        depth = 4;
    else if (depth <= 8)
        depth = 8;
    else if (depth <= 24)
        depth = 24;
    else
        depth = 32;
    // The pixel rows of a small depth always start after a full palette, so the
    // room for it is kept (all black) even here; only the colour count says none.
    return NewImage(width, height, depth, 0);
}

// Same depth rounding as CreateImageBufferNoPalette, but pixel bytes other than the row tails are
// not zeroed, so callers must write every pixel before reading any.
ImageBuffer CreateImageBufferUnfilled(std::int32_t width, std::int32_t height, int depth)
{
    if (depth <= 1)
        depth = 1;
    else if (depth <= 4)
        depth = 4;
    else if (depth <= 8)
        depth = 8;
    else if (depth <= 24)
        depth = 24;
    else
        depth = 32;
    return NewImage(width, height, depth, 0, true);
}

// An empty block gives an empty one; otherwise the whole block is copied, header, palette and any
// bytes past the rows.
ImageBuffer DuplicateBlock(const ImageBuffer& block)
{
    if (block.Size() < 1)
        return {};
    return ImageBuffer::CopyOf(block.Data(), block.Size());
}

// Returns 0 only when the block cannot hold a header, and any output pointer may be null. Width,
// height and depth are read even from a malformed block, but the palette is read only from a
// well-formed one and otherwise comes back all zero.
int GetImageBufferInfo(const ImageBuffer& image, std::int32_t* width, std::int32_t* height, int* depth,
                       PaletteTriplets* triplets)
{
    if (image.Size() < kHeaderSize)
        return 0;
    const std::uint8_t* dib = image.Data();
    if (width)
        *width = ImageWidth(dib);
    if (height)
        *height = ImageHeight(dib);
    if (depth)
        *depth = ImageDepth(dib);
    if (triplets) {
        if (IsWellFormedImage(image))
            GetImagePalette(dib, triplets);
        else
            triplets->fill(0);
    }
    return 1;
}

// Stored entries run blue, green, red, reserved, and triplets come out red, green, blue. Returns
// the count the depth implies (2 for depth 1, 16 for 4, 256 for 8) or 0 above 8, having cleared
// any given triplets first.
int GetImagePalette(const std::uint8_t* dib, PaletteTriplets* triplets)
{
    if (triplets)
        triplets->fill(0);
    const int depth = ImageDepth(dib);
    if (depth > 8)
        return 0;
    const int count = std::min(1 << depth, 256);
    if (triplets) {
        const std::uint8_t* entry = ImagePalette(dib);
        for (int i = 0; i < count; ++i, entry += 4) {
            (*triplets)[i * 3 + 0] = entry[2];
            (*triplets)[i * 3 + 1] = entry[1];
            (*triplets)[i * 3 + 2] = entry[0];
        }
    }
    return count;
}

// The reverse of GetImagePalette: the first 2^depth triplets are written as blue, green, red with
// the reserved byte 0, and pictures deeper than 8 bits are left alone.
void SetImagePalette(std::uint8_t* dib, const PaletteTriplets& triplets)
{
    const int depth = ImageDepth(dib);
    if (depth > 8)
        return;
    const int count = std::min(1 << depth, 256);
    std::uint8_t* entry = ImagePalette(dib);
    for (int i = 0; i < count; ++i, entry += 4) {
        entry[0] = triplets[i * 3 + 2];
        entry[1] = triplets[i * 3 + 1];
        entry[2] = triplets[i * 3 + 0];
        entry[3] = 0;
    }
}

// True colour comes back as red in bits 0 to 7, green in 8 to 15, blue in 16 to 23 and, for 32
// bits, alpha in 24 to 31, so stored bytes 10, 20, 30 give 0x1E140A. Small depths pack the
// leftmost pixel highest: even x is the high nibble at 4 bits, and x 0 is bit 7 at 1 bit.
std::int64_t GetImagePixel(const std::uint8_t* dib, std::int32_t x, std::int32_t y)
{
    if (x < 0 || y < 0 || x >= ImageWidth(dib) || y >= ImageHeight(dib))
        return -1;
    const std::uint8_t* row = ImageRowAddress(dib, y);
    switch (ImageDepth(dib)) {
    case 24: {
        const std::uint8_t* p = row + std::size_t(x) * 3;
        return std::int64_t(p[2]) | std::int64_t(p[1]) << 8 | std::int64_t(p[0]) << 16;
    }
    case 32: {
        const std::uint8_t* p = row + std::size_t(x) * 4;
        return std::int64_t(p[2]) | std::int64_t(p[1]) << 8 | std::int64_t(p[0]) << 16 | std::int64_t(p[3]) << 24;
    }
    case 8:
        return row[x];
    case 4: {
        const std::uint8_t b = row[x / 2];
        return (x & 1) ? (b & 0x0F) : (b >> 4);
    }
    case 1:
        return (row[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
    default:
        return -1;
    }
}

// Takes values in GetImagePixel's layout and keeps only the bits the depth holds (just bit 0 at 1
// bit), preserving neighbours that share the byte. Coordinates outside the picture are ignored.
void SetImagePixel(std::uint8_t* dib, std::int32_t x, std::int32_t y, std::int64_t value)
{
    if (x < 0 || y < 0 || x >= ImageWidth(dib) || y >= ImageHeight(dib))
        return;
    std::uint8_t* row = ImageRowAddress(dib, y);
    const std::uint64_t v = std::uint64_t(value);
    switch (ImageDepth(dib)) {
    case 24: {
        std::uint8_t* p = row + std::size_t(x) * 3;
        p[0] = std::uint8_t(v >> 16);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v);
        break;
    }
    case 32: {
        std::uint8_t* p = row + std::size_t(x) * 4;
        p[0] = std::uint8_t(v >> 16);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v);
        p[3] = std::uint8_t(v >> 24);
        break;
    }
    case 8:
        row[x] = std::uint8_t(v);
        break;
    case 4: {
        std::uint8_t& b = row[x / 2];
        if (x & 1)
            b = std::uint8_t((b & 0xF0) | (v & 0x0F));
        else
            b = std::uint8_t((b & 0x0F) | (v & 0x0F) << 4);
        break;
    }
    case 1: {
        const std::uint8_t mask = std::uint8_t(0x80 >> (x % 8));
        if (v & 1)
            row[x / 8] |= mask;
        else
            row[x / 8] &= std::uint8_t(~mask);
        break;
    }
    default:
        break;
    }
}

// An 8-bit picture counts as grey scale only when its palette equals the 256-step ramp of code 10;
// any other palette picture is palette colour even if all its colours are grey.
ImageKind ClassifyImageKind(const ImageBuffer& image)
{
    if (!IsWellFormedImage(image))
        return KindNone;
    const int depth = ImageDepth(image.Data());
    if (depth == 1)
        return KindMono;
    if (depth >= 2 && depth <= 8) {
        PaletteTriplets ramp{};
        MakeStandardPalette(&ramp, 10);
        PaletteTriplets own{};
        GetImagePalette(image.Data(), &own);
        return (depth == 8 && ramp == own) ? KindGreyScale : KindPaletteColour;
    }
    return KindTrueColour;
}

// With null triplets only the count is returned. Codes 0, 2 to 7 and 10 have their own palettes,
// any other code, 1 included, gives the 8 x 8 x 4 cube, and entries past the count are zero.
int MakeStandardPalette(PaletteTriplets* triplets, int code)
{
    static const std::uint8_t four[] = {0, 85, 170, 255};
    static const std::uint8_t six[] = {0, 51, 102, 153, 204, 255};
    static const std::uint8_t eight[] = {0, 36, 72, 108, 144, 180, 216, 255};
    static const std::uint8_t two[] = {0, 255};
    static const std::uint8_t sixteen[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},  {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    static const std::uint8_t eightPrimaries[8][3] = {
        {0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };

    int count;
    // Code 10 takes the default count of 256, which its 256 greys fill exactly.
    switch (code) {
    case 0: count = 2; break;
    case 2: count = 8; break;
    case 3: count = 16; break;
    case 4: count = 32; break;
    case 5: count = 64; break;
    case 6: count = 128; break;
    case 7: count = 216; break;
    default: count = 256; break;
    }
    if (!triplets)
        return count;
    PaletteTriplets& t = *triplets;
    t.fill(0);
    int i = 0;
    auto put = [&](int r, int g, int b) {
        t[i * 3 + 0] = std::uint8_t(r);
        t[i * 3 + 1] = std::uint8_t(g);
        t[i * 3 + 2] = std::uint8_t(b);
        ++i;
    };
    // The last named component varies fastest in every cube.
    auto cube = [&](const std::uint8_t* rl, int rn, const std::uint8_t* gl, int gn, const std::uint8_t* bl, int bn) {
        // Index = (r * gn + g) * bn + b: for code 4, index 9 is r 1, g 0, b 1, the colour 85, 0,
        // 255.
        for (int r = 0; r < rn; ++r)
            for (int g = 0; g < gn; ++g)
                for (int b = 0; b < bn; ++b)
                    put(rl[r], gl[g], bl[b]);
    };
    switch (code) {
    case 0:
        put(0, 0, 0);
        put(255, 255, 255);
        break;
    case 2:
        for (const auto& c : eightPrimaries)
            put(c[0], c[1], c[2]);
        break;
    case 3:
        for (const auto& c : sixteen)
            put(c[0], c[1], c[2]);
        break;
    case 4: cube(four, 4, four, 4, two, 2); break;
    case 5: cube(four, 4, four, 4, four, 4); break;
    case 6: cube(four, 4, eight, 8, four, 4); break;
    case 7: cube(six, 6, six, 6, six, 6); break;
    case 10:
        for (int g = 0; g < 256; ++g)
            put(g, g, g);
        break;
    default: cube(eight, 8, eight, 8, four, 4); break;
    }
    return count;
}

// Returns 0 for a count below 1 and looks at no more than 256 entries. The first loop returns the
// lowest exact match, the same index the distance pass would pick, without the multiplications.
int NearestPaletteColour(int red, int green, int blue, const PaletteTriplets& triplets, int count)
{
    if (count < 1)
        return 0;
    if (count > 256)
        count = 256;
    for (int i = 0; i < count; ++i) {
        if (triplets[i * 3] == red && triplets[i * 3 + 1] == green && triplets[i * 3 + 2] == blue)
            return i;
    }
    // The largest possible distance, 9 x 65025 = 585225, is under this start value, so entry 0 is
    // always taken first and ties keep the lower index. E.g. 200, 0, 0 scores 3 x 55 x 55 = 9075
    // against 255, 0, 0 and 15552 against 128, 0, 0, so the first wins.
    std::int64_t best = 1000000;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t dr = red - triplets[i * 3];
        const std::int64_t dg = green - triplets[i * 3 + 1];
        const std::int64_t db = blue - triplets[i * 3 + 2];
        const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best) {
            best = d;
            bestIndex = i;
            if (d == 0)
                break;
        }
    }
    return bestIndex;
}

// The sides are taken in 64 bits so that extreme coordinates cannot overflow, and an empty rect or
// a side above INT32_MAX gives an empty buffer. The rect may reach outside the source, and pixels
// there take OutsideValue. The copy keeps the source's depth and palette, except that 32-bit
// copies get no palette.
ImageBuffer CopyImageRect(const ImageBuffer& image, const PixelRect& rect)
{
    if (!IsWellFormedImage(image))
        return {};
    const std::int64_t w64 = std::int64_t(rect.right) - rect.left;
    const std::int64_t h64 = std::int64_t(rect.bottom) - rect.top;
    if (w64 < 1 || h64 < 1 || w64 > INT32_MAX || h64 > INT32_MAX)
        return {};
    const std::int32_t width = std::int32_t(w64);
    const std::int32_t height = std::int32_t(h64);
    const std::uint8_t* src = image.Data();
    const int depth = ImageDepth(src);
    ImageBuffer copy;
    if (depth == 32) {
        copy = CreateImageBufferNoPalette(width, height, 32);
    } else {
        PaletteTriplets triplets{};
        GetImagePalette(src, &triplets);
        copy = CreateImageBuffer(width, height, &triplets, depth);
    }
    if (!copy)
        return copy;
    std::uint8_t* dst = copy.Data();
    const std::int32_t srcWidth = ImageWidth(src);
    const std::int32_t srcHeight = ImageHeight(src);
    // Columns of the copy that fall inside the source; the rest get the outside value.
    const std::int64_t inFrom = std::clamp<std::int64_t>(-std::int64_t(rect.left), 0, width);
    const std::int64_t inTo = std::clamp<std::int64_t>(std::int64_t(srcWidth) - rect.left, inFrom, width);
    const bool byteAligned = depth >= 8;
    const int bytesPerPixel = depth / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int64_t sy = std::int64_t(rect.top) + y;
        const bool rowInside = sy >= 0 && sy < srcHeight;
        // Only depths of 8 or more take this path, because at 1 and 4 bits a run of pixels may
        // start partway through a byte.
        if (rowInside && byteAligned && inTo > inFrom) {
            // Whole runs of bytes give the same bytes as the pixel-by-pixel copy.
            std::memcpy(ImageRowAddress(dst, y) + inFrom * bytesPerPixel,
                        ImageRowAddress(src, std::int32_t(sy)) + (rect.left + inFrom) * bytesPerPixel,
                        std::size_t((inTo - inFrom) * bytesPerPixel));
            for (std::int64_t x = 0; x < inFrom; ++x)
                SetImagePixel(dst, std::int32_t(x), y, OutsideValue());
            for (std::int64_t x = inTo; x < width; ++x)
                SetImagePixel(dst, std::int32_t(x), y, OutsideValue());
            continue;
        }
        // Rows above or below the source, and every row of a small depth, go pixel by pixel; v
        // stays -1 for each position outside.
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t sx = std::int64_t(rect.left) + x;
            std::int64_t v = -1;
            if (rowInside && sx >= 0 && sx < srcWidth)
                v = GetImagePixel(src, std::int32_t(sx), std::int32_t(sy));
            SetImagePixel(dst, x, y, v);
        }
    }
    return copy;
}

// Returns a 24-bit copy, or an empty buffer for a malformed picture or failed allocation. Palette
// pictures go through lut, 24-bit rows are copied whole, and 32-bit pixels lose their alpha byte.
ImageBuffer ExpandToTrueColour(const ImageBuffer& image)
{
    if (!IsWellFormedImage(image))
        return {};
    const std::uint8_t* src = image.Data();
    const std::int32_t width = ImageWidth(src);
    const std::int32_t height = ImageHeight(src);
    const int depth = ImageDepth(src);
    ImageBuffer result = CreateImageBuffer(width, height, nullptr, 24);
    if (!result)
        return result;
    std::uint8_t* dst = result.Data();

    // Colour of each palette index as stored bytes blue, green, red; a mono
    // picture is black and white whatever its palette says.
    std::uint8_t lut[256][3] = {};
    if (depth <= 8) {
        const std::uint8_t* pal = ImagePalette(src);
        const int count = 1 << depth;
        for (int i = 0; i < count; ++i) {
            lut[i][0] = pal[i * 4 + 0];
            lut[i][1] = pal[i * 4 + 1];
            lut[i][2] = pal[i * 4 + 2];
        }
        if (depth == 1) {
            std::memset(lut[0], 0, 3);
            std::memset(lut[1], 255, 3);
        }
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y);
        std::uint8_t* d = ImageRowAddress(dst, y);
        switch (depth) {
        case 24:
            std::memcpy(d, s, std::size_t(width) * 3);
            break;
        case 32:
            for (std::int32_t x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            break;
        case 8:
            for (std::int32_t x = 0; x < width; ++x, d += 3)
                std::memcpy(d, lut[s[x]], 3);
            break;
        case 4:
            for (std::int32_t x = 0; x < width; ++x, d += 3) {
                // Same packing as GetImagePixel: the high nibble for even x here, and bit 7 for x
                // 0 in the mono case below.
                const int v = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
                std::memcpy(d, lut[v], 3);
            }
            break;
        case 1:
            for (std::int32_t x = 0; x < width; ++x, d += 3) {
                const int v = (s[x / 8] >> (7 - x % 8)) & 1;
                std::memcpy(d, lut[v], 3);
            }
            break;
        default:
            break;
        }
    }
    return result;
}

// Only 32-bit pictures are accepted. Each colour byte becomes s * a / 255 + bg * (255 - a) / 255,
// each part rounded down: s 200, a 128, bg 255 gives 100 + 127 = 227, while alpha 255 gives s
// exactly and alpha 0 gives bg.
ImageBuffer FlattenAlpha(const ImageBuffer& image, std::uint32_t background)
{
    if (!IsWellFormedImage(image) || ImageDepth(image.Data()) != 32)
        return {};
    const std::uint8_t* src = image.Data();
    const std::int32_t width = ImageWidth(src);
    const std::int32_t height = ImageHeight(src);
    ImageBuffer result = CreateImageBuffer(width, height, nullptr, 24);
    if (!result)
        return result;
    std::uint8_t* dst = result.Data();
    // Stored order blue, green, red; the background value is 0x00BBGGRR.
    const unsigned bg[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y);
        std::uint8_t* d = ImageRowAddress(dst, y);
        for (std::int32_t x = 0; x < width; ++x, s += 4, d += 3) {
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t(s[c] * a / 255 + bg[c] * (255 - a) / 255);
        }
    }
    return result;
}
