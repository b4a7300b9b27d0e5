// codec_tga: Truevision TGA, read and written by us.
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace codec {

namespace {

// Reads and writes Truevision TGA. DecodeTga parses a whole file in memory. It validates the
// header and colour map and picks our depth. It then walks the pixels, raw or run-length packed,
// in any vertical or horizontal order, into a palette or true-colour picture. PlaceTga reads rows
// of large plain files straight from an InputFile into the picture, and TGAReadImage hands it to
// DecodeFileInPlace together with DecodeTga. TGAGetImageInfo reads only the file's head and runs
// DecodeTga in header-only mode. EncodeTga writes grey, colour-mapped or true-colour files bottom
// row first, followed by a 26-byte footer.
constexpr std::size_t kHeader = 18;

// 15- and 16-bit pixels: 5 bits a channel, the top bit an attribute.
void Expand16(const std::uint8_t* p, std::uint8_t* bgra)
{
    // Bits run blue low, red high. Each five-bit channel is widened by repeating its top bits
    // below it: 31 gives 255, 16 gives 132, 0 gives 0. The top bit becomes alpha 255 or 0.
    const unsigned v = Le16(p);
    const unsigned b = v & 31u, g = (v >> 5) & 31u, r = (v >> 10) & 31u;
    bgra[0] = std::uint8_t((b << 3) | (b >> 2));
    bgra[1] = std::uint8_t((g << 3) | (g >> 2));
    bgra[2] = std::uint8_t((r << 3) | (r >> 2));
    bgra[3] = (v & 0x8000u) ? 255 : 0;
}

// Uncompressed 24-bit true colour and 8-bit grey without a colour map, left to
// right: the file's rows are our rows less the padding, read straight into the
// picture. Everything else goes to the memory reader.
bool PlaceTga(InputFile& file, const CodecOptions&, ImageBuffer& out)
{
    std::uint8_t h[kHeader];
    // Files under 1 MiB are declined as well.
    if (file.Size() < (1u << 20) || !file.ReadAt(0, h, kHeader))
        return false;
    const unsigned type = h[2], bits = h[16], descriptor = h[17];
    const bool trueColour = type == 2 && bits == 24, grey = type == 3 && bits == 8;
    // A colour map or right-to-left order also declines this path.
    if (h[1] != 0 || !(trueColour || grey) || (descriptor & 0x10u))
        return false;
    const std::int32_t width = Le16(h + 12), height = Le16(h + 14);
    // Pixels start after the header and the identification field of h[0] bytes.
    const std::uint64_t pixelsAt = kHeader + h[0];
    const std::size_t rowBytes = std::size_t(width) * (grey ? 1 : 3);
    // Declines when the file holds fewer bytes than all rows need.
    if (width < 1 || height < 1 || std::uint64_t(rowBytes) * std::uint64_t(height) > file.Size() - pixelsAt ||
        !PictureSizeAcceptable(width, height, grey ? 8 : 24, 0, 0))
        return false;
    out = grey ? NewGreyPicture(width, height, true) : NewTrueColourPicture(width, height, 24, true);
    // From here the path has taken the file: it returns true, with out empty when allocation or a
    // read fails.
    if (!out)
        return true;
    const std::size_t stride = PictureStride(out);
    bool ok = true;
    if (descriptor & 0x20u) {
        // Top row first: each lands in its own place.
        for (std::int32_t y = 0; ok && y < height; ++y)
            ok = file.ReadAt(pixelsAt + std::uint64_t(y) * rowBytes, PictureRow(out, y), rowBytes);
    } else {
        // Bottom row first, as ours: all at once, then spread out to the padded
        // stride from the last row down so that no row overwrites one not yet moved.
        std::uint8_t* bottom = PictureRow(out, height - 1);
        ok = file.ReadAt(pixelsAt, bottom, rowBytes * std::size_t(height));
        // With rowBytes 5 and a stride of 8, row i moves from offset 5i to 8i; row 0 is already in
        // place.
        if (ok && stride != rowBytes)
            for (std::int32_t i = height - 1; i > 0; --i)
                std::memmove(bottom + std::size_t(i) * stride, bottom + std::size_t(i) * rowBytes, rowBytes);
        // Padding past each row is zeroed only after the moves, once packed data no longer lies
        // there.
        if (ok && stride != rowBytes)
            for (std::int32_t i = 0; i < height; ++i)
                std::memset(bottom + std::size_t(i) * stride + rowBytes, 0, stride - rowBytes);
    }
    if (!ok)
        out.Reset();
    return true;
}

} // namespace

ImageBuffer DecodeTga(const std::uint8_t* d, std::size_t size, const CodecOptions&, bool headerOnly)
{
    if (size < kHeader)
        return {};
    const unsigned idLength = d[0];
    const unsigned mapType = d[1];
    const unsigned type = d[2];
    const unsigned mapFirst = Le16(d + 3);
    const unsigned mapLength = Le16(d + 5);
    const unsigned mapEntryBits = d[7];
    const std::int64_t width = Le16(d + 12);
    const std::int64_t height = Le16(d + 14);
    const unsigned bits = d[16];
    const unsigned descriptor = d[17];
    // The low four descriptor bits give the number of alpha bits per pixel.
    const unsigned alphaBits = descriptor & 15u;
    const bool topDown = (descriptor & 0x20u) != 0;
    const bool rightToLeft = (descriptor & 0x10u) != 0;
    // Types 9 to 11 are the run-length forms of 1 to 3.
    const bool rle = type >= 9;
    const unsigned kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true colour, 3 grey
    // Types 0, 4 to 8 and above 11 are refused, as is a zero width or height.
    if (mapType > 1 || (kind != 1 && kind != 2 && kind != 3) || (type > 3 && !rle) || type > 11 || width < 1 || height < 1)
        return {};
    // Colour-mapped pixels must be single bytes that index a map that is present.
    if (kind == 1 && (mapType != 1 || bits != 8))
        return {};
    if (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return {};
    if (kind == 3 && bits != 8 && bits != 16)
        return {};
    // Entry sizes round up to whole bytes, so 15 bits take 2.
    const unsigned mapEntryBytes = (mapEntryBits + 7) / 8;
    if (mapType == 1 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
        return {};
    const std::uint64_t mapAt = kHeader + idLength;
    const std::uint64_t mapBytes = mapType == 1 ? std::uint64_t(mapLength) * mapEntryBytes : 0;
    const std::uint64_t pixelsAt = mapAt + mapBytes;
    // The identification field and the colour map must fit inside the data.
    if (pixelsAt > size)
        return {};
    const unsigned pixelBytes = (bits + 7) / 8;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // Raw pixels must all fit. Run-length data needs at least one byte per 128 pixels, so 1000 by
    // 1000 needs 7812 bytes.
    const std::uint64_t available = size - pixelsAt;
    // A run packet codes at most 128 pixels.
    if ((!rle && pixels * pixelBytes > available) || (rle && pixels / 128 > available))
        return {};

    // Colour-map entries as blue, green, red, alpha by pixel value.
    std::uint8_t map[256][4] = {};
    // Set only when 32-bit entries, with alpha declared, hold alpha that is neither all 0 nor all
    // 255. Otherwise the map is taken as opaque and the picture stays 8-bit.
    bool mapAlpha = false;
    if (kind == 1) {
        // Each entry is stored at its pixel value mapFirst + k. Values past 255 cannot be indexed
        // by an 8-bit pixel, so the loop stops there.
        for (unsigned k = 0; k < mapLength; ++k) {
            const unsigned value = mapFirst + k;
            if (value > 255)
                break;
            const std::uint8_t* e = d + mapAt + std::uint64_t(k) * mapEntryBytes;
            if (mapEntryBytes == 2) {
                Expand16(e, map[value]);
                // The attribute bit of 16-bit map entries is ignored and the entry made opaque.
                map[value][3] = 255;
            } else {
                map[value][0] = e[0];
                map[value][1] = e[1];
                map[value][2] = e[2];
                map[value][3] = mapEntryBytes == 4 ? e[3] : 255;
            }
        }
        if (mapEntryBytes == 4 && alphaBits) {
            bool anyClear = false, anySet = false;
            for (unsigned k = 0; k < mapLength && mapFirst + k <= 255; ++k) {
                anyClear |= map[mapFirst + k][3] != 255;
                anySet |= map[mapFirst + k][3] != 0;
            }
            mapAlpha = anyClear && anySet;
        }
    }
    // 16-bit grey is a grey byte plus an alpha byte, hence 32. 16-bit true colour gets alpha only
    // when the descriptor declares one alpha bit.
    int depth;
    if (kind == 1)
        depth = mapAlpha ? 32 : 8;
    else if (kind == 3)
        depth = bits == 16 ? 32 : 8;
    else
        depth = (bits == 32 || (bits == 16 && alphaBits == 1)) ? 32 : 24;
    if (!PictureSizeAcceptable(width, height, depth, 0, 0))
        return {};
    if (headerOnly)
        return MakeInfoBlock(std::int32_t(width), std::int32_t(height), depth);

    ImageBuffer out;
    if (depth == 8) {
        // Grey files get a straight ramp. Mapped files get the map's colours, with unset values
        // left black.
        std::uint8_t rgb[768];
        for (int k = 0; k < 256; ++k) {
            rgb[3 * k] = kind == 3 ? std::uint8_t(k) : map[k][2];
            rgb[3 * k + 1] = kind == 3 ? std::uint8_t(k) : map[k][1];
            rgb[3 * k + 2] = kind == 3 ? std::uint8_t(k) : map[k][0];
        }
        out = NewPalettePicture(std::int32_t(width), std::int32_t(height), 8, rgb, 256);
    } else {
        out = NewTrueColourPicture(std::int32_t(width), std::int32_t(height), depth);
    }
    if (!out)
        return out;

    const int outBytes = depth / 8;
    const std::uint8_t* p = d + pixelsAt;
    const std::uint8_t* end = d + size;
    // Run state lives outside the row loops, so a packet may span rows.
    unsigned runLeft = 0;
    bool repeat = false;
    const std::uint8_t* value = nullptr;
    bool anyAlpha = false;
    for (std::int64_t i = 0; i < std::int64_t(height); ++i) {
        // Rows come bottom first unless the origin is the top.
        const std::int32_t y = std::int32_t(topDown ? i : height - 1 - i);
        std::uint8_t* o = PictureRow(out, y);
        for (std::int64_t j = 0; j < width; ++j) {
            if (rle) {
                if (runLeft == 0) {
                    if (p >= end)
                        return {};
                    // Packet header: the low seven bits plus one give 1 to 128 pixels. The high
                    // bit marks one value repeated; otherwise that many raw values follow.
                    const unsigned h = *p++;
                    runLeft = (h & 0x7Fu) + 1;
                    repeat = (h & 0x80u) != 0;
                    if (repeat) {
                        if (std::size_t(end - p) < pixelBytes)
                            return {};
                        value = p;
                        p += pixelBytes;
                    }
                }
                // Raw packets take a fresh value for every pixel, each checked against the end.
                if (!repeat) {
                    if (std::size_t(end - p) < pixelBytes)
                        return {};
                    value = p;
                    p += pixelBytes;
                }
                --runLeft;
            } else {
                // Unpacked data takes no per-pixel check; its full length was compared with
                // available above.
                value = p;
                p += pixelBytes;
            }
            // Right-to-left files fill each row from its last pixel.
            const std::int64_t x = rightToLeft ? width - 1 - j : j;
            std::uint8_t* q = o + x * outBytes;
            if (depth == 8) {
                *q = value[0];
            } else if (kind == 1) {
                // Mapped pixels in a 32-bit picture copy the whole blue, green, red, alpha entry.
                std::memcpy(q, map[value[0]], 4);
            } else if (kind == 3) {
                q[0] = q[1] = q[2] = value[0];
                // The second byte of a 16-bit grey pixel is its alpha.
                q[3] = value[1];
                anyAlpha |= value[1] != 0;
            } else if (pixelBytes == 2) {
                std::uint8_t bgra[4];
                Expand16(value, bgra);
                // With outBytes 3 only blue, green and red are copied, dropping the attribute bit.
                std::memcpy(q, bgra, std::size_t(outBytes));
                anyAlpha |= bgra[3] != 0;
            } else {
                q[0] = value[0];
                q[1] = value[1];
                q[2] = value[2];
                if (outBytes == 4) {
                    q[3] = value[3];
                    anyAlpha |= value[3] != 0;
                }
            }
        }
    }
    // Many writers leave the attribute bits at zero: such a picture is opaque.
    if (depth == 32 && kind != 1 && !anyAlpha) {
        // Every alpha byte becomes 255. Colour-mapped pictures are left out because their map
        // alpha was already found to be mixed.
        for (std::int32_t y = 0; y < std::int32_t(height); ++y) {
            std::uint8_t* o = PictureRow(out, y);
            for (std::int64_t x = 0; x < width; ++x)
                o[4 * x + 3] = 255;
        }
    }
    return depth == 32 ? DropOpaqueAlpha(std::move(out)) : std::move(out);
}

bool EncodeTga(const PictureView& v, const CodecOptions&, AtomicFile& file)
{
    // Width and height are 16-bit fields.
    if (v.width > 0xFFFF || v.height > 0xFFFF) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    // Grey scale as grey, other palettes as an 8-bit colour map, true colour as
    // it is with alpha for 32 bits; rows bottom first, as ours are.
    const bool grey = v.depth == 8 && v.IsGreyRamp();
    const bool mapped = v.depth <= 8 && !grey;
    std::uint8_t h[kHeader] = {};
    // Colour map type 1 when mapped; image type 1 for mapped, 3 for grey, 2 for true colour.
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : grey ? 3 : 2;
    // Map length, with 24-bit entries; the first-entry index stays 0.
    PutLe16(h + 5, mapped ? std::uint32_t(v.paletteCount) : 0);
    h[7] = mapped ? 24 : 0;
    PutLe16(h + 12, std::uint32_t(v.width));
    PutLe16(h + 14, std::uint32_t(v.height));
    // Pixel size is 8 for any palette or grey picture, otherwise 24 or 32.
    h[16] = std::uint8_t(v.depth <= 8 ? 8 : v.depth);
    // Descriptor 8 declares eight alpha bits. The origin bits stay clear, meaning bottom row first
    // and left to right.
    h[17] = v.depth == 32 ? 8 : 0;
    if (!file.Write(h, kHeader))
        return false;
    if (mapped) {
        std::uint8_t map[768];
        // The first three bytes of each palette entry are blue, green, red, which is TGA's order,
        // so they go out unchanged.
        for (int k = 0; k < v.paletteCount; ++k)
            std::memcpy(map + 3 * k, v.palette + 4 * k, 3);
        if (!file.Write(map, std::size_t(v.paletteCount) * 3))
            return false;
    }
    const std::size_t rowBytes = std::size_t(v.width) * std::size_t(v.depth <= 8 ? 1 : v.depth / 8);
    // Depths below 8 are unpacked to one index byte per pixel, since the mapped type written here
    // uses 8-bit pixels.
    std::vector<std::uint8_t> line(v.depth < 8 ? rowBytes : 0);
    // y counts from the top, so starting at height - 1 writes the bottom row first, as the clear
    // origin bit promises.
    for (std::int32_t y = v.height - 1; y >= 0; --y) {
        const std::uint8_t* row = v.Row(y);
        if (v.depth < 8) {
            for (std::int32_t x = 0; x < v.width; ++x)
                line[std::size_t(x)] = std::uint8_t(IndexAt(row, v.depth, x));
            row = line.data();
        }
        if (!file.Write(row, rowBytes))
            return false;
    }
    // The TGA 2.0 footer: zero extension and developer-area offsets, then the signature with its
    // full stop and a closing zero.
    static const std::uint8_t footer[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S',
                                            'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
    return file.Write(footer, sizeof footer);
}

ImageBuffer TgaInformationFromHead(const std::uint8_t* head, std::size_t held, std::uint64_t fileSize,
                                   const CodecOptions& options)
{
    // The header-only reader looks at the header, the identification and the
    // colour-map entries of values up to 255: at most 18 + 255 + 256 * 4 bytes.
    if (held > fileSize || (held < fileSize && held < kTgaInformationHead))
        return {};
    // Passing the file's full size lets the size checks judge the whole file, while the
    // header-only decode reads nothing beyond the head.
    return DecodeTga(head, std::size_t(fileSize), options, true);
}

} // namespace codec

ImageBuffer TGAGetImageInfo(const char* path, const char* options)
{
    // Holds up to kTgaInformationHead bytes; held reports how many were read and size gives the
    // file's length.
    std::uint8_t head[codec::kTgaInformationHead];
    std::size_t held = 0;
    std::uint64_t size = 0;
    if (!codec::ReadFileHead(path, head, sizeof head, held, size))
        return {};
    return codec::TgaInformationFromHead(head, held, size, codec::ParseCodecOptions(options));
}

ImageBuffer TGAReadImage(const char* path, const char* options)
{
    // Hands both the direct row reader and the in-memory decoder to DecodeFileInPlace.
    return codec::DecodeFileInPlace(path, options, codec::PlaceTga, codec::DecodeTga, false);
}

std::uint16_t TGAWriteImage(const char* path, const char* options, const ImageBuffer& picture)
{
    return codec::EncodeFile(path, options, picture, codec::EncodeTga);
}
