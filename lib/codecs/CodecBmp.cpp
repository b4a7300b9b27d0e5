// codec_bmp: Windows and OS/2 bitmaps, read and written by us.
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <cstring>
#include <vector>

namespace codec {

namespace {

// Compression numbers as stored in the info header; 3 and 6 carry channel masks.
enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// One colour channel taken out of a 16- or 32-bit pixel through its mask.
struct Channel {
    // Bits of the pixel that hold this channel; zero means the channel is absent.
    std::uint32_t mask = 0;
    // Position of the mask's lowest set bit.
    int shift = 0;
    // The mask shifted down to bit 0, which is the channel's full-scale value.
    std::uint32_t max = 0;
    // Width of the channel, counted up to its highest set bit.
    int bits = 0;

    // Example: mask 0x03E0 gives shift 5, max 0x1F and bits 5.
    void Set(std::uint32_t m)
    {
        mask = m;
        shift = 0;
        max = 0;
        bits = 0;
        if (!m)
            return;
        // Cannot loop forever, because a zero mask has already returned above.
        while (!((m >> shift) & 1u))
            ++shift;
        max = m >> shift;
        // The bits < 32 guard stops a mask of 0xFFFFFFFF from shifting by 32, which is undefined.
        while (bits < 32 && (max >> bits))
            ++bits;
    }
    // Narrow channels repeat their bits downwards (5 bits abcde give abcdeabc),
    // so that full scale is 255 and the steps are as even as they can be.
    std::uint8_t Take(std::uint32_t pixel, std::uint8_t absent) const
    {
        // An absent channel yields the caller's default: 0 for colour, 255 (opaque) for alpha.
        if (!max)
            return absent;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits; a 10-bit channel drops its low 2.
        if (bits >= 8)
            return std::uint8_t(v >> (bits - 8));
        unsigned out = 0;
        // For 5 bits and v = 16: 16 << 3 gives 128, then 16 >> 2 gives 4, so out is 132; for v =
        // 31 the result is 248 | 7 = 255.
        for (int s = 8 - bits; s > -bits; s -= bits)
            out |= s >= 0 ? v << s : v >> -s;
        return std::uint8_t(out);
    }
};

// Layout of one bitmap as ParseHeader finds it; both offsets count bytes from the start of the
// file.
struct BmpHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive; topDown says which way the rows go
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = BiRgb;
    std::uint64_t paletteAt = 0;
    // 3 for the 12-byte OS/2 header, 4 otherwise.
    int paletteEntrySize = 4;
    // Entries actually held, which may be fewer than the header asks for.
    std::uint64_t paletteCount = 0;
    std::uint64_t pixelsAt = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Set only when a bitfields header gives a non-zero alpha mask.
    bool hasAlphaMask = false;
    // Depth of the picture built: 1, 4, 8, 24 or 32.
    int outDepth = 0;
};

// Refuses anything it cannot read; on success pixelsAt lies inside size and the palette lies
// before it.
bool ParseHeader(const std::uint8_t* d, std::size_t size, BmpHeader& h)
{
    // 26 bytes is the 14-byte file header plus the smallest, 12-byte, info header.
    if (size < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    const std::uint32_t offBits = Le32(d + 10);
    const std::uint32_t infoSize = Le32(d + 14);
    // The 64-bit sum keeps a huge infoSize from wrapping past the size check.
    if (infoSize < 12 || 14ull + infoSize > size)
        return false;
    const std::uint8_t* i = d + 14;
    std::int64_t height;
    // The 12-byte header holds 16-bit width, height and depth at offsets 4, 6 and 10.
    if (infoSize == 12) {
        h.width = Le16(i + 4);
        height = Le16(i + 6);
        h.bits = Le16(i + 10);
        h.paletteEntrySize = 3;
    } else {
        // Sizes 13 to 15 are refused, because depth sits at offsets 14 and 15.
        if (infoSize < 16)
            return false;
        h.width = std::int32_t(Le32(i + 4));
        height = std::int32_t(Le32(i + 8));
        h.bits = Le16(i + 14);
        // Headers shorter than 20 bytes have no compression field and count as uncompressed.
        h.compression = infoSize >= 20 ? Le32(i + 16) : BiRgb;
    }
    // A negative height marks top-down rows; height is held in 64 bits, so negating INT32_MIN
    // gives 2^31 without overflow.
    if (height < 0) {
        h.topDown = true;
        height = -height;
    }
    h.height = height;
    std::uint64_t afterHeader = 14ull + infoSize;
    // OS/2 2.x headers (16 to 64 bytes, other than Windows' 40, 52, 56) use
    // compression numbers 3 and 4 for Huffman and RLE24, which we do not read.
    const bool windows = infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
    // Headers other than the Windows sizes and the 12-byte one may not use compression 3 or above.
    if (!windows && infoSize != 12 && h.compression > BiRle4)
        return false;
    if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        if (h.bits != 16 && h.bits != 32)
            return false;
        // Example: a 40-byte header with bitfields (count 3) is shorter than 52, so the masks are
        // read from the 12 bytes after it and afterHeader moves past them.
        const int count = h.compression == BiAlphaBitfields ? 4 : 3;
        if (infoSize >= 40 + 4u * count) {
            for (int k = 0; k < count; ++k)
                h.masks[k] = Le32(i + 40 + 4 * k);
        } else {
            if (afterHeader + 4u * count > size)
                return false;
            for (int k = 0; k < count; ++k)
                h.masks[k] = Le32(d + afterHeader + 4 * k);
            afterHeader += 4u * count;
        }
        // A header of 56 bytes or more holds an alpha mask at offset 52, whatever the compression.
        if (infoSize >= 56)
            h.masks[3] = Le32(i + 52);
        h.hasAlphaMask = h.masks[3] != 0;
    } else if (h.compression == BiRgb) {
        // Uncompressed 16-bit is 5-5-5 and 32-bit is 8-8-8 with no alpha mask; DecodeBmp looks at
        // the fourth byte separately.
        if (h.bits == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        } else if (h.bits == 32) {
            h.masks[0] = 0x00FF0000;
            h.masks[1] = 0x0000FF00;
            h.masks[2] = 0x000000FF;
        }
    } else if (h.compression == BiRle8) {
        // RLE is read only bottom-up and only at its own depth.
        if (h.bits != 8 || h.topDown)
            return false;
    } else if (h.compression == BiRle4) {
        if (h.bits != 4 || h.topDown)
            return false;
    } else {
        return false;
    }
    // 2-bit pixels are widened into a 4-bit picture; 16-bit becomes 32 only with an alpha mask,
    // and any other depth is refused.
    switch (h.bits) {
    case 1: h.outDepth = 1; break;
    case 2:
    case 4: h.outDepth = 4; break;
    case 8: h.outDepth = 8; break;
    case 16: h.outDepth = h.hasAlphaMask ? 32 : 24; break;
    case 24: h.outDepth = 24; break;
    case 32: h.outDepth = 32; break;
    default: return false;
    }
    if (h.bits <= 8) {
        // The colours-used count sits at offset 32 when the header reaches 36 bytes; zero or more
        // than 2^bits means a full table, so 8 bits with 0 gives 256.
        std::uint64_t used = infoSize >= 36 ? Le32(i + 32) : 0;
        const std::uint64_t full = 1ull << h.bits;
        if (used == 0 || used > full)
            used = full;
        h.paletteAt = afterHeader;
        // A palette cut short by the pixel offset keeps the entries that fit.
        std::uint64_t room = (offBits > afterHeader ? offBits : size) - afterHeader;
        if (offBits <= afterHeader || offBits > size)
            room = size - afterHeader;
        // Example: an 8-bit file with a 40-byte header and offBits 566 leaves 512 bytes, which is
        // 128 four-byte entries even if 256 are declared.
        h.paletteCount = std::min<std::uint64_t>(used, room / std::uint64_t(h.paletteEntrySize));
        afterHeader += h.paletteCount * std::uint64_t(h.paletteEntrySize);
    }
    // An offset that points into the headers or past the file is ignored, and the pixels are taken
    // to follow the palette directly.
    h.pixelsAt = (offBits >= afterHeader && offBits < size) ? offBits : afterHeader;
    if (h.pixelsAt >= size)
        return false;
    return true;
}

// Runs of the RLE8 and RLE4 codings into a palette picture, bottom row first.
bool DecodeRle(const std::uint8_t* d, std::size_t size, const BmpHeader& h, ImageBuffer& out)
{
    // Each RLE4 code byte holds two pixels, high nibble first.
    const bool four = h.compression == BiRle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    std::int64_t x = 0;
    std::int64_t row = 0;  // counted from the bottom
    std::size_t pos = std::size_t(h.pixelsAt);
    // Pixels outside the picture are dropped, but x still advances, so later pixels keep their
    // places.
    auto put = [&](unsigned value) {
        if (x < width && row < height) {
            std::uint8_t* line = PictureRow(out, std::int32_t(height - 1 - row));
            if (four) {
                std::uint8_t& b = line[x >> 1];
                b = (x & 1) ? std::uint8_t((b & 0xF0) | (value & 0x0F)) : std::uint8_t((b & 0x0F) | (value << 4));
            } else {
                line[x] = std::uint8_t(value);
            }
        }
        ++x;
    };
    // Ends when the rows run out even without an end-of-bitmap code, and returns false only when
    // the data is cut short.
    while (row < height) {
        if (pos + 2 > size)
            return false;
        const unsigned n = d[pos];
        const unsigned c = d[pos + 1];
        pos += 2;
        // Encoded run: n pixels of c; in RLE4, n = 5 with c = 0x12 gives 1,2,1,2,1.
        if (n > 0) {
            if (x >= width)
                continue;
            for (unsigned k = 0; k < n && x < width; ++k)
                put(four ? ((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
            continue;
        }
        // After a 0 byte, 0 ends the line, 1 ends the bitmap, 2 is a delta, and 3 or more starts
        // an absolute run of that many pixels.
        if (c == 0) {
            x = 0;
            ++row;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            if (pos + 2 > size)
                return false;
            x += d[pos];
            // A delta may move the row past the height, which ends the loop.
            row += d[pos + 1];
            pos += 2;
        } else {
            // RLE4 packs two pixels per byte, so c = 5 takes 3 bytes.
            const std::size_t bytes = four ? (c + 1) / 2 : c;
            if (pos + bytes > size)
                return false;
            for (unsigned k = 0; k < c; ++k) {
                const std::uint8_t b = d[pos + (four ? k / 2 : k)];
                // Pixels past the width are cut off, but pos still moves over the whole run.
                if (x >= width)
                    break;
                put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Absolute runs are padded to an even byte count: 3 bytes plus 1 pad gives 4.
            pos += bytes + (bytes & 1);
        }
    }
    return true;
}

// Rows stored as we store them: every byte of each row is copied over.
bool CopiesRows(const BmpHeader& h)
{
    // Also chooses the last argument of the picture constructors in DecodeBmp.
    return h.compression == BiRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24);
}

// Palette entries as red, green, blue triplets.
void PaletteTripletsOf(const std::uint8_t* d, const BmpHeader& h, std::uint8_t* rgb)
{
    // Entries are stored blue, green, red, with a fourth reserved byte in 4-byte entries;
    // paletteCount is at most 256, which fits the callers' 768-byte buffers.
    for (std::uint64_t k = 0; k < h.paletteCount; ++k) {
        const std::uint8_t* e = d + h.paletteAt + k * std::uint64_t(h.paletteEntrySize);
        rgb[3 * k] = e[2];
        rgb[3 * k + 1] = e[1];
        rgb[3 * k + 2] = e[0];
    }
}

// Uncompressed rows of 1, 4, 8 or 24 bits are our rows byte for byte: they are
// read from the file straight into the picture.
bool PlaceBmp(InputFile& file, const CodecOptions&, ImageBuffer& out)
{
    // Only the first kilobytes are looked at: the headers, masks and palette of
    // a header no longer than this all lie within them.
    constexpr std::uint64_t kHead = 4096;
    // Returning false hands the file to DecodeBmp, so small files go that way.
    if (file.Size() < (1u << 20))
        return false;
    std::uint8_t head[kHead];
    // The file is at least 1 MiB, so all 4096 head bytes exist.
    if (!file.ReadAt(0, head, kHead))
        return false;
    // With the info header at most 1024 bytes, header, masks and palette end by 14 + 1024 + 16 +
    // 1024 = 2078 bytes, inside the head.
    if (Le32(head + 14) > 1024)
        return false;
    BmpHeader h;
    // The file's full size stands in for the bytes we hold: ParseHeader reads
    // nothing past the palette, which the head holds.
    if (!ParseHeader(head, std::size_t(file.Size()), h) || !CopiesRows(h))
        return false;
    // Rows are padded to 4 bytes: 24 bits by 3 pixels is 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes.
    const std::uint64_t stride = ((std::uint64_t(h.bits) * std::uint64_t(h.width) + 31) / 32) * 4;
    // Total pixel bytes, checked below against what follows pixelsAt.
    const std::uint64_t rows = stride * std::uint64_t(h.height);
    // Anything doubtful goes the long way, which refuses it as before.
    if (h.width > INT32_MAX || rows > file.Size() - h.pixelsAt || !PictureSizeAcceptable(h.width, h.height, h.outDepth, 0, 0))
        return false;
    const std::int32_t width = std::int32_t(h.width), height = std::int32_t(h.height);
    if (h.outDepth <= 8) {
        std::uint8_t rgb[768] = {};
        PaletteTripletsOf(head, h, rgb);
        out = NewPalettePicture(width, height, h.outDepth, rgb, int(h.paletteCount), true);
    } else {
        out = NewTrueColourPicture(width, height, h.outDepth, true);
    }
    // A failed allocation returns true with no picture, so it does not go the long way.
    if (!out)
        return true;
    // Our rows lie bottom-up one after the other, as a bitmap's do.
    std::uint8_t* bottom = PictureRow(out, height - 1);
    // One read fills every row starting at the bottom one, which needs the picture's stride to
    // equal the file's; on a mismatch or short read the picture is dropped.
    if (PictureStride(out) != stride || !file.ReadAt(h.pixelsAt, bottom, std::size_t(rows))) {
        out.Reset();
        return true;
    }
    // Top-down rows land upside down, so rows are swapped in pairs from both ends; with height 5,
    // rows 0 and 4 and rows 1 and 3 trade, and row 2 stays.
    if (h.topDown) {
        std::vector<std::uint8_t> swap(stride);
        for (std::int32_t a = 0, b = height - 1; a < b; ++a, --b) {
            std::memcpy(swap.data(), PictureRow(out, a), stride);
            std::memcpy(PictureRow(out, a), PictureRow(out, b), stride);
            std::memcpy(PictureRow(out, b), swap.data(), stride);
        }
    }
    return true;
}

} // namespace

// Parses and size-checks the header, then returns an info block or decodes by compression and
// depth.
ImageBuffer DecodeBmp(const std::uint8_t* d, std::size_t size, const CodecOptions&, bool headerOnly)
{
    BmpHeader h;
    if (!ParseHeader(d, size, h))
        return {};
    const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
    const std::uint64_t srcStride = ((std::uint64_t(h.bits) * std::uint64_t(h.width) + 31) / 32) * 4;
    // Cannot wrap, because ParseHeader keeps pixelsAt below size.
    const std::uint64_t available = size - h.pixelsAt;
    // Uncompressed data must hold every row, and the width must fit the int32 picture width.
    if (!rle && (h.width > INT32_MAX || srcStride * std::uint64_t(h.height) > available))
        return {};
    // An end-of-line costs two bytes, a delta four bytes for up to 255 rows.
    if (rle && (std::uint64_t(h.height) > available * 64 + 1 ||
                !PictureSizeAcceptable(h.width, h.height, h.outDepth, available, 255 * 255)))
        return {};
    if (!PictureSizeAcceptable(h.width, h.height, h.outDepth, 0, 0))
        return {};
    // The info block comes after the same size checks as a full read.
    if (headerOnly)
        return MakeInfoBlock(std::int32_t(h.width), std::int32_t(h.height), h.outDepth);

    const std::int32_t width = std::int32_t(h.width);
    const std::int32_t height = std::int32_t(h.height);
    ImageBuffer out;
    if (h.outDepth <= 8) {
        std::uint8_t rgb[768] = {};
        PaletteTripletsOf(d, h, rgb);
        out = NewPalettePicture(width, height, h.outDepth, rgb, int(h.paletteCount), CopiesRows(h));
    } else {
        out = NewTrueColourPicture(width, height, h.outDepth, CopiesRows(h));
    }
    // Allocation failure returns the empty picture.
    if (!out)
        return out;
    // Truncated RLE data discards the whole picture.
    if (rle)
        return DecodeRle(d, size, h, out) ? std::move(out) : ImageBuffer{};

    const std::uint8_t* pixels = d + h.pixelsAt;
    // Bottom-up files store the last row first: with height 10, y = 0 reads stored row 9.
    auto sourceRow = [&](std::int32_t y) {  // y counted from the top
        const std::uint64_t stored = h.topDown ? std::uint64_t(y) : std::uint64_t(height - 1 - y);
        return pixels + stored * srcStride;
    };
    const std::uint32_t outRowBytes = PictureStride(out);
    if (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24) {
        // Copies at most the shorter of the two strides, so neither row is overrun.
        const std::size_t bytes = std::size_t(std::min<std::uint64_t>(srcStride, outRowBytes));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(PictureRow(out, y), sourceRow(y), bytes);
        return out;
    }
    // Each 2-bit pixel goes into a nibble of the 4-bit row: x = 5 reads bits 4 and 5 of source
    // byte 1 and ORs them into the low nibble of output byte 2.
    if (h.bits == 2) {
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* s = sourceRow(y);
            std::uint8_t* o = PictureRow(out, y);
            for (std::int32_t x = 0; x < width; ++x) {
                const unsigned v = (s[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
                o[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
            }
        }
        return out;
    }
    // 16 and 32 bits through the masks.
    Channel red, green, blue, alpha;
    red.Set(h.masks[0]);
    green.Set(h.masks[1]);
    blue.Set(h.masks[2]);
    alpha.Set(h.masks[3]);
    // Only uncompressed 32-bit data keeps alpha in the reserved byte; bitfields data takes it from
    // the mask.
    const bool plain32 = h.bits == 32 && h.compression == BiRgb;
    const int outBytes = h.outDepth / 8;
    bool anyAlpha = false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = sourceRow(y);
        std::uint8_t* o = PictureRow(out, y);
        for (std::int32_t x = 0; x < width; ++x) {
            // Pixels are little-endian, 2 or 4 bytes each.
            const std::uint32_t p = h.bits == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
            // Output bytes run blue, green, red, then alpha.
            o[0] = blue.Take(p, 0);
            o[1] = green.Take(p, 0);
            o[2] = red.Take(p, 0);
            if (outBytes == 4) {
                if (plain32) {
                    // The fourth byte of a plain 32-bit bitmap is reserved; many
                    // writers leave it zero, some store alpha there.
                    o[3] = s[4 * x + 3];
                    anyAlpha |= o[3] != 0;
                } else {
                    o[3] = alpha.Take(p, 255);
                }
            }
            o += outBytes;
        }
    }
    // If every reserved byte was zero, the picture is made opaque rather than left fully
    // transparent.
    if (plain32 && !anyAlpha) {
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* o = PictureRow(out, y);
            for (std::int32_t x = 0; x < width; ++x)
                o[4 * x + 3] = 255;
        }
    }
    return DropOpaqueAlpha(std::move(out));
}

// Writes a 14-byte file header, then a 40-byte info header, or a 124-byte one with masks for
// 32-bit pictures, then any palette, then the rows.
bool EncodeBmp(const PictureView& v, const CodecOptions&, AtomicFile& file)
{
    const bool alpha = v.depth == 32;
    const std::uint32_t infoSize = alpha ? 124 : 40;
    // Four bytes per palette entry.
    const std::uint32_t paletteBytes = 4u * std::uint32_t(v.paletteCount);
    const std::uint64_t imageBytes = std::uint64_t(v.stride) * std::uint64_t(v.height);
    const std::uint64_t offBits = 14ull + infoSize + paletteBytes;
    const std::uint64_t fileSize = offBits + imageBytes;
    std::uint8_t head[14 + 124] = {};
    head[0] = 'B';
    head[1] = 'M';
    // Sizes past 32 bits are written as 0.
    PutLe32(head + 2, fileSize > UINT32_MAX ? 0 : std::uint32_t(fileSize));
    PutLe32(head + 10, std::uint32_t(offBits));
    std::uint8_t* i = head + 14;
    PutLe32(i, infoSize);
    PutLe32(i + 4, std::uint32_t(v.width));
    // A positive height marks the rows as bottom-up.
    PutLe32(i + 8, std::uint32_t(v.height));
    // One colour plane.
    PutLe16(i + 12, 1);
    PutLe16(i + 14, std::uint32_t(v.depth));
    // For 32-bit, DecodeBmp finds the three masks inside this 124-byte header and the alpha mask
    // at offset 52, so alpha is read back.
    PutLe32(i + 16, alpha ? BiBitfields : BiRgb);
    PutLe32(i + 20, imageBytes > UINT32_MAX ? 0 : std::uint32_t(imageBytes));
    PutLe32(i + 24, 2835);  // 72 pixels per inch
    PutLe32(i + 28, 2835);
    // The palette count is written as both colours used and colours important.
    PutLe32(i + 32, std::uint32_t(v.paletteCount));
    PutLe32(i + 36, std::uint32_t(v.paletteCount));
    if (alpha) {
        PutLe32(i + 40, 0x00FF0000);
        PutLe32(i + 44, 0x0000FF00);
        PutLe32(i + 48, 0x000000FF);
        PutLe32(i + 52, 0xFF000000);
        PutLe32(i + 56, 0x73524742);  // 'sRGB'
        PutLe32(i + 108, 4);          // rendering intent: pictures
    }
    // Writes 54 bytes, or 138 for 32-bit pictures.
    if (!file.Write(head, 14 + infoSize))
        return false;
    if (paletteBytes) {
        // 1024 bytes holds 256 entries of 4 bytes each.
        std::uint8_t palette[1024];
        std::memcpy(palette, v.palette, paletteBytes);
        // The fourth byte of each copied entry is zeroed as the reserved byte.
        for (int k = 0; k < v.paletteCount; ++k)
            palette[4 * k + 3] = 0;
        if (!file.Write(palette, paletteBytes))
            return false;
    }
    // Our rows are already the bitmap's rows: bottom-up, padded to 4 bytes.
    return file.Write(v.pixels, std::size_t(imageBytes));
}

// Takes the head read from the file's start and returns an info block when it suffices, or asks
// for the whole file through wholeFileNeeded.
ImageBuffer BmpInformationFromHead(const std::uint8_t* head, std::size_t held, std::uint64_t fileSize,
                                   const CodecOptions& options, bool* wholeFileNeeded)
{
    // The header, masks and palette of a header no longer than a kilobyte lie in
    // the first kilobytes, and the header-only reader looks at nothing else.
    *wholeFileNeeded = false;
    // More bytes held than the file's size gives nothing; a partial head is enough only at full
    // head length with an info header of at most 1024 bytes.
    if (held > fileSize || (held < fileSize && (held < kBmpInformationHead || Le32(head + 14) > 1024))) {
        *wholeFileNeeded = held < fileSize;
        return {};
    }
    // The true file size stands in for the held length, so size checks measure the real file while
    // header-only parsing reads only bytes within the head.
    return DecodeBmp(head, std::size_t(fileSize), options, true);
}

} // namespace codec

// Reads only the file's head, and decodes the whole file header-only when the head is not enough.
ImageBuffer BMPGetImageInfo(const char* path, const char* options)
{
    std::uint8_t head[codec::kBmpInformationHead];
    std::size_t held = 0;
    std::uint64_t size = 0;
    // A failed read gives an empty result.
    if (!codec::ReadFileHead(path, head, sizeof head, held, size))
        return {};
    bool wholeFileNeeded = false;
    ImageBuffer info =
        codec::BmpInformationFromHead(head, held, size, codec::ParseCodecOptions(options), &wholeFileNeeded);
    return wholeFileNeeded ? codec::DecodeFile(path, options, codec::DecodeBmp, true) : std::move(info);
}

// PlaceBmp is offered the file first and declines any it cannot read straight into the picture;
// DecodeBmp reads the rest.
ImageBuffer BMPReadImage(const char* path, const char* options)
{
    return codec::DecodeFileInPlace(path, options, codec::PlaceBmp, codec::DecodeBmp, false);
}

// Returns the status from EncodeFile, which writes through EncodeBmp.
std::uint16_t BMPWriteImage(const char* path, const char* options, const ImageBuffer& picture)
{
    return codec::EncodeFile(path, options, picture, codec::EncodeBmp);
}
