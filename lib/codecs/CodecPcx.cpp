// codec_pcx: ZSoft PCX, read and written by us.
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace codec {

namespace {

// Reads and writes ZSoft PCX pictures held in memory. DecodePcx checks the 128-byte header and
// maps its bits per plane and plane count to one of our depths (1, 4, 8, 24 or 32). It then pulls
// each scan line, all planes together, from a RunReader and rearranges it into a picture row.
// EncodePcx picks bits and planes from the picture's depth and writes a version 5 header. It then
// splits each row into planes, codes them one plane at a time with PutRuns, and ends 8-bit
// pictures with the 769-byte palette block. kHeader is where pixel data begins on both sides.
constexpr std::size_t kHeader = 128;

// The run-length coded byte stream; runs may cross scan lines.
struct RunReader {
    const std::uint8_t* data;
    // Limit for pos; the decoder sets it before any trailing palette, so palette bytes are never
    // taken as pixels.
    std::size_t end;
    std::size_t pos;
    // When false, every byte is a literal; this is the case for files whose encoding byte is 0.
    bool coded;
    // Bytes of the current run still owed. They are kept across calls, which is what lets one
    // reader serve the whole image.
    unsigned runLeft = 0;
    std::uint8_t runValue = 0;

    // Yields one decoded byte, or false once the data runs out. A byte with its top two bits set
    // carries a count in its low six bits, and the next byte is repeated that many times: C3 7F
    // gives three 7F bytes. A count of zero yields nothing, and the reader moves on to the
    // following byte.
    bool Next(std::uint8_t& out)
    {
        if (runLeft) {
            --runLeft;
            out = runValue;
            return true;
        }
        if (pos >= end)
            return false;
        const std::uint8_t b = data[pos++];
        if (!coded || (b & 0xC0) != 0xC0) {
            out = b;
            return true;
        }
        // A count byte at the very end has no value to repeat, so the read fails.
        if (pos >= end)
            return false;
        runValue = data[pos++];
        runLeft = b & 0x3Fu;
        if (!runLeft)
            return Next(out);
        --runLeft;
        out = runValue;
        return true;
    }
};

// Codes count bytes as runs of at most 63, the largest six-bit count. A lone byte below C0 goes
// out bare. Anything else takes a count byte first, because a bare byte of C0 or more would be
// read as a count: 05 05 05 C8 becomes C3 05 C1 C8.
void PutRuns(std::vector<std::uint8_t>& out, const std::uint8_t* line, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t value = line[i];
        std::size_t run = 1;
        while (i + run < count && run < 63 && line[i + run] == value)
            ++run;
        if (run > 1 || (value & 0xC0) == 0xC0)
            out.push_back(std::uint8_t(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

} // namespace

ImageBuffer DecodePcx(const std::uint8_t* d, std::size_t size, const CodecOptions&, bool headerOnly)
{
    // Rejects data shorter than a header plus one byte, a first byte other than 0A, or an encoding
    // byte other than 0 (stored) or 1 (run-length).
    if (size < kHeader + 1 || d[0] != 0x0A || d[2] > 1)
        return {};
    const int bits = d[3];
    const int planes = d[65];
    const std::int64_t xmin = Le16(d + 4), ymin = Le16(d + 6), xmax = Le16(d + 8), ymax = Le16(d + 10);
    const std::uint64_t bytesPerLine = Le16(d + 66);
    if (xmax < xmin || ymax < ymin)
        return {};
    // The window is inclusive at both ends: xmin 0 and xmax 639 give a width of 640.
    const std::int64_t width = xmax - xmin + 1;
    const std::int64_t height = ymax - ymin + 1;
    // Two-bit files and multi-plane one-bit files widen to four-bit indices. Single one-bit and
    // eight-bit planes keep their depth. Three or four byte planes become true colour, with alpha
    // when there are four.
    int depth;
    if (bits == 1 && planes == 1)
        depth = 1;
    else if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 2 && planes == 1) || (bits == 4 && planes == 1))
        depth = 4;
    else if (bits == 8 && planes == 1)
        depth = 8;
    else if (bits == 8 && planes == 3)
        depth = 24;
    else if (bits == 8 && planes == 4)
        depth = 32;
    else
        return {};
    // Each plane's line must cover width times bits; for example, 640 pixels at 1 bit need at
    // least 80 bytes.
    if (bytesPerLine * 8 < std::uint64_t(width) * std::uint64_t(bits))
        return {};
    // The 256-colour palette follows the pixels, marked by 12.
    const bool tailPalette = depth == 8 && size >= kHeader + 769 && d[size - 769] == 0x0C;
    // Version 5 always writes that palette; without it the file was cut short.
    if (depth == 8 && d[1] == 5 && !tailPalette)
        return {};
    const std::size_t end = tailPalette ? size - 769 : size;
    const std::uint64_t lineBytes = bytesPerLine * std::uint64_t(planes);
    // Counts every plane byte of every line, padding included: 80 bytes times 4 planes times 480
    // lines is 153600.
    const std::uint64_t total = lineBytes * std::uint64_t(height);
    const bool coded = d[2] == 1;
    // A run codes at most 63 bytes in two.
    if (total / (coded ? 32 : 1) > end - kHeader)
        return {};
    if (!PictureSizeAcceptable(width, height, depth, 0, 0))
        return {};
    // A header-only call returns here, after the same checks a full decode makes but before any
    // allocation.
    if (headerOnly)
        return MakeInfoBlock(std::int32_t(width), std::int32_t(height), depth);

    ImageBuffer out;
    if (depth <= 8) {
        std::uint8_t rgb[768] = {};
        int count = 0;
        if (depth == 8) {
            // Without the tail block, an 8-bit picture gets a grey ramp in which entry k is k, k,
            // k.
            count = 256;
            for (int k = 0; k < 256; ++k) {
                for (int c = 0; c < 3; ++c)
                    rgb[3 * k + c] = tailPalette ? d[size - 768 + 3 * k + c] : std::uint8_t(k);
            }
        } else if (depth == 1) {
            // One bit in one plane is black and white whatever the header's
            // palette holds: writers leave anything there.
            count = 2;
            rgb[3] = rgb[4] = rgb[5] = 255;
        } else {
            count = 16;
            // The 16-entry palette sits in header bytes 16 to 63 as red, green, blue triples.
            std::memcpy(rgb, d + 16, 48);
        }
        // Four-bit rows are put together bit by bit over a cleared row.
        out = NewPalettePicture(std::int32_t(width), std::int32_t(height), depth, rgb, count, depth != 4);
    } else {
        out = NewTrueColourPicture(std::int32_t(width), std::int32_t(height), depth, true);
    }
    if (!out)
        return out;

    RunReader reader{d, end, kHeader, coded};
    // Holds one scan line of every plane back to back, each bytesPerLine long, padding included.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    // Any shortfall in the coded data fails the whole picture instead of leaving rows blank.
    for (std::int32_t y = 0; y < std::int32_t(height); ++y) {
        for (std::uint8_t& b : line)
            if (!reader.Next(b))
                return {};
        std::uint8_t* o = PictureRow(out, y);
        const std::uint8_t* p = line.data();
        // These layouts already match ours: packed pixels, high bits first. Only the bytes that
        // cover the width are copied, so 10 pixels at 1 bit take 2 bytes.
        if (depth == 1 || (depth == 8 && planes == 1) || (depth == 4 && bits == 4)) {
            std::memcpy(o, p, std::size_t((std::uint64_t(width) * std::uint64_t(bits) + 7) / 8));
        } else if (depth == 4) {
            for (std::int64_t x = 0; x < width; ++x) {
                unsigned v = 0;
                if (bits == 2) {
                    // Four two-bit pixels share a byte, the leftmost in the top bits: pixel 5 lies
                    // in byte 1 at shift 4.
                    v = (p[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
                } else {
                    // Plane k supplies bit k of the index. Pixel 10 reads bit 5 of byte 1 in each
                    // plane.
                    for (int plane = 0; plane < planes; ++plane)
                        v |= ((p[std::size_t(plane) * bytesPerLine + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1u) << plane;
                }
                // Two indices go in each output byte, the even pixel in the high nibble, ORed into
                // the cleared row.
                o[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
            }
        } else {
            // File planes run red, green, blue, then alpha, while our pixels run blue, green, red,
            // then alpha, so the first plane goes to byte 2.
            const int outBytes = depth / 8;
            for (std::int64_t x = 0; x < width; ++x) {
                o[outBytes * x + 2] = p[x];
                o[outBytes * x + 1] = p[bytesPerLine + std::size_t(x)];
                o[outBytes * x] = p[2 * bytesPerLine + std::size_t(x)];
                if (outBytes == 4)
                    o[4 * x + 3] = p[3 * bytesPerLine + std::size_t(x)];
            }
        }
    }
    return depth == 32 ? DropOpaqueAlpha(std::move(out)) : std::move(out);
}

bool EncodePcx(const PictureView& v, const CodecOptions&, AtomicFile& file)
{
    // The window stores width minus one in 16 bits, so 65536 is the largest width that fits.
    if (v.width > 0x10000 || v.height > 0x10000) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    // 1 bit: one plane; 4 bits: four bit planes; 8 bits: one byte plane and the
    // trailing palette; true colour: three byte planes (no alpha in PCX).
    const int bits = v.depth <= 4 ? 1 : 8;
    const int planes = v.depth == 4 ? 4 : v.depth > 8 ? 3 : 1;
    std::uint64_t bytesPerLine = (std::uint64_t(v.width) * std::uint64_t(bits) + 7) / 8;
    // Lines are padded to an even byte count: 5 bytes become 6.
    bytesPerLine += bytesPerLine & 1;
    if (bytesPerLine > 0xFFFF) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    // Fields left unset, among them the window's minimum corner, stay zero.
    std::uint8_t h[kHeader] = {};
    h[0] = 0x0A;
    // Version 5 with run-length coding. The decoder demands the tail palette from version 5
    // eight-bit files, and this writer always adds it.
    h[1] = 5;
    h[2] = 1;
    h[3] = std::uint8_t(bits);
    PutLe16(h + 8, std::uint32_t(v.width - 1));
    PutLe16(h + 10, std::uint32_t(v.height - 1));
    // Horizontal and vertical resolution are both set to 72.
    PutLe16(h + 12, 72);
    PutLe16(h + 14, 72);
    if (v.depth <= 4) {
        for (int k = 0; k < v.paletteCount && k < 16; ++k) {
            // Our palette entries are four bytes with blue first; PCX wants red, green, blue.
            h[16 + 3 * k] = v.palette[4 * k + 2];
            h[17 + 3 * k] = v.palette[4 * k + 1];
            h[18 + 3 * k] = v.palette[4 * k];
        }
    }
    h[65] = std::uint8_t(planes);
    PutLe16(h + 66, std::uint32_t(bytesPerLine));
    // The palette-type word is 2 for grey scale and 1 for colour.
    PutLe16(h + 68, v.depth == 8 && v.IsGreyRamp() ? 2 : 1);
    if (!file.Write(h, kHeader))
        return false;

    std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * std::size_t(planes));
    std::vector<std::uint8_t> bgr(v.depth > 8 ? std::size_t(v.width) * 3 : 0);
    std::vector<std::uint8_t> coded;
    // In the worst case every byte needs a count byte, which doubles the size.
    coded.reserve(line.size() * 2);
    for (std::int32_t y = 0; y < v.height; ++y) {
        // Cleared for each row, because four-bit planes are built by ORing bits and the padding
        // must be zero.
        std::fill(line.begin(), line.end(), 0);
        const std::uint8_t* row = v.Row(y);
        if (v.depth == 1 || v.depth == 8) {
            std::memcpy(line.data(), row, std::size_t((std::uint64_t(v.width) * std::uint64_t(v.depth) + 7) / 8));
        } else if (v.depth == 4) {
            for (std::int32_t x = 0; x < v.width; ++x) {
                const unsigned index = IndexAt(row, 4, x);
                // Bit k of the index goes to plane k, the leftmost pixel in the top bit: pixel 10
                // sets 0x20 in byte 1.
                for (int plane = 0; plane < 4; ++plane)
                    if ((index >> plane) & 1u)
                        line[std::size_t(plane) * bytesPerLine + std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
            }
        } else {
            // True colour of either depth is converted to blue, green, red and then spread into
            // red, green and blue planes.
            RowToBGR(v, y, bgr.data());
            for (std::int32_t x = 0; x < v.width; ++x) {
                line[std::size_t(x)] = bgr[3 * std::size_t(x) + 2];
                line[bytesPerLine + std::size_t(x)] = bgr[3 * std::size_t(x) + 1];
                line[2 * bytesPerLine + std::size_t(x)] = bgr[3 * std::size_t(x)];
            }
        }
        coded.clear();
        // Each plane is coded on its own, so no run crosses into the next.
        for (int plane = 0; plane < planes; ++plane)
            PutRuns(coded, line.data() + std::size_t(plane) * bytesPerLine, std::size_t(bytesPerLine));
        if (!file.Write(coded.data(), coded.size()))
            return false;
    }
    // Eight-bit pictures end with the marker 0C and 256 red, green, blue triples, taken from all
    // 256 palette entries.
    if (v.depth == 8) {
        std::uint8_t tail[769];
        tail[0] = 0x0C;
        for (int k = 0; k < 256; ++k) {
            tail[1 + 3 * k] = v.palette[4 * k + 2];
            tail[2 + 3 * k] = v.palette[4 * k + 1];
            tail[3 + 3 * k] = v.palette[4 * k];
        }
        if (!file.Write(tail, sizeof tail))
            return false;
    }
    return true;
}

} // namespace codec

VEXLEY_CODEC_ENTRY_POINTS(PCX, DecodePcx, EncodePcx)
