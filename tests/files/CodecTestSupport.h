// Pictures with known pixels and ways to compare them, for the codec tests.
#pragma once

#include "image/ImageBuffer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace codectest {

// The test pictures, one per depth the program makes.
enum class Sample { Mono, Palette16, Palette256, Grey, TrueColour, Alpha, FewColours };

// Gives each sample a lowercase tag. The return after the switch is reached only for a value
// outside the seven enumerators.
inline const char* SampleName(Sample s)
{
    switch (s) {
    case Sample::Mono: return "mono";
    case Sample::Palette16: return "palette16";
    case Sample::Palette256: return "palette256";
    case Sample::Grey: return "grey";
    case Sample::TrueColour: return "truecolour";
    case Sample::Alpha: return "alpha";
    case Sample::FewColours: return "fewcolours";
    }
    return "";
}

// Gives the bits per pixel MakeSample builds each sample at. TrueColour and FewColours both fall
// to the default of 24, and Palette256 shares 8 with Grey.
inline int SampleDepth(Sample s)
{
    switch (s) {
    case Sample::Mono: return 1;
    case Sample::Palette16: return 4;
    case Sample::Palette256:
    case Sample::Grey: return 8;
    case Sample::Alpha: return 32;
    default: return 24;
    }
}

// Odd sizes, so row padding is exercised.
inline ImageBuffer MakeSample(Sample s, std::int32_t width = 37, std::int32_t height = 23)
{
    // The palette starts all zero, so any entry a sample leaves unset stays zero. Mono sets only
    // entry 1 (bytes 3 to 5) to 255, which leaves entry 0 at zero.
    PaletteTriplets palette{};
    ImageBuffer picture;
    switch (s) {
    case Sample::Mono:
        palette[3] = palette[4] = palette[5] = 255;
        picture = CreateImageBuffer(width, height, &palette, 1);
        break;
    case Sample::Palette16:
        // Three independent ramps per entry; for example, k = 15 gives 240, 255 - 195 = 60 and
        // 1455 & 255 = 175.
        for (int k = 0; k < 16; ++k) {
            palette[3 * k] = std::uint8_t(k * 16);
            palette[3 * k + 1] = std::uint8_t(255 - k * 13);
            palette[3 * k + 2] = std::uint8_t((k * 97) & 255);
        }
        picture = CreateImageBuffer(width, height, &palette, 4);
        break;
    case Sample::Palette256:
        for (int k = 0; k < 256; ++k) {
            palette[3 * k] = std::uint8_t(k);
            palette[3 * k + 1] = std::uint8_t(255 - k);
            palette[3 * k + 2] = std::uint8_t((k * 7) & 255);
        }
        picture = CreateImageBuffer(width, height, &palette, 8);
        break;
    case Sample::Grey:
        for (int k = 0; k < 256; ++k)
            palette[3 * k] = palette[3 * k + 1] = palette[3 * k + 2] = std::uint8_t(k);
        picture = CreateImageBuffer(width, height, &palette, 8);
        break;
    case Sample::Alpha:
        // Alpha is the one sample made without a palette, at 32 bits.
        picture = CreateImageBufferNoPalette(width, height, 32);
        break;
    default:
        // TrueColour and FewColours both land here: 24 bits and no palette.
        picture = CreateImageBuffer(width, height, nullptr, 24);
        break;
    }
    // Pixels are written straight into the buffer the picture owns, through its Data pointer.
    std::uint8_t* dib = picture.Data();
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // For depths of 8 or less, v is a palette index; otherwise it packs channels with the
            // first one in the low byte, the same packing Argb unpacks.
            std::int64_t v = 0;
            switch (s) {
            // Index 1 or 0. For example, x = 3, y = 0 gives 3 % 3 == 0, so 1; x = 2, y = 0 gives
            // 2, so 0.
            case Sample::Mono: v = ((x * y + x) % 3) == 0; break;
            case Sample::Palette16: v = (x + 2 * y) % 16; break;
            case Sample::Palette256: v = (x * 5 + y * 3) % 256; break;
            case Sample::Grey: v = (x * 7 + y * 11) % 256; break;
            // At the default 37 x 23, the low byte peaks at 36 * 6 = 216 and the next at 22 * 10 =
            // 220, so neither spills into its neighbour. Larger sizes would carry into the next
            // byte.
            case Sample::TrueColour: v = (x * 6) | ((y * 10) << 8) | (((x * y) % 256) << 16); break;
            // Blocks four pixels wide and three tall, with the third byte alternating 200 and 20
            // in a checkerboard. For example, x = 5, y = 4 gives 40, 30 and, since 9 is odd, 200.
            case Sample::FewColours: v = ((x / 4) * 40) | (((y / 3) * 30) << 8) | (((x + y) % 2 ? 200 : 20) << 16); break;
            case Sample::Alpha:
                // The alpha term is widened to 64 bits before the shift by 24, so values of 128
                // and up keep their top bit rather than shifting an int into its sign.
                v = (x * 6) | ((y * 10) << 8) | (((x * y) % 256) << 16) | (std::int64_t((x * 13 + y * 7) % 256) << 24);
                break;
            }
            // SetImagePixel works on the raw buffer pointer, not the ImageBuffer.
            SetImagePixel(dib, x, y, v);
        }
    return picture;
}

// The colour of a pixel as 0xAARRGGBB; alpha 255 for pictures without it.
inline std::uint32_t Argb(const ImageBuffer& picture, std::int32_t x, std::int32_t y)
{
    // Unpacks one pixel, whatever the depth, into a single 0xAARRGGBB word, so pictures of
    // different depths can be compared channel by channel.
    const std::uint8_t* dib = picture.Data();
    const std::int64_t v = GetImagePixel(dib, x, y);
    const int depth = ImageDepth(dib);
    if (depth <= 8) {
        // Palette entries are read as four bytes each, with v choosing the entry. Bytes 2, 1 and 0
        // go to bits 16, 8 and 0 of the result.
        const std::uint8_t* e = ImagePalette(dib) + 4 * v;
        return 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
    // The low byte of a packed value becomes bits 16 to 23 of the result and byte 2 becomes the
    // bottom byte. This mirrors the packing MakeSample and Filled use.
    const std::uint32_t r = std::uint32_t(v) & 255, g = (std::uint32_t(v) >> 8) & 255, b = (std::uint32_t(v) >> 16) & 255;
    // Only 32-bit pictures carry alpha; a 24-bit one reads as fully opaque.
    const std::uint32_t a = depth == 32 ? (std::uint32_t(v) >> 24) & 255 : 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Largest channel difference over the picture (alpha compared when both keep it);
// -1 when the sizes differ. With skipClear, pixels clear in the expected picture
// compare only their alpha.
inline int MaxDifference(const ImageBuffer& expected, const ImageBuffer& actual, bool compareAlpha, double* mean = nullptr,
                         bool skipClear = false)
{
    // An empty picture on either side also gives -1, through the buffer's bool test.
    if (!expected || !actual || ImageWidth(expected.Data()) != ImageWidth(actual.Data()) ||
        ImageHeight(expected.Data()) != ImageHeight(actual.Data()))
        return -1;
    int worst = 0;
    double total = 0;
    const std::int32_t w = ImageWidth(expected.Data()), h = ImageHeight(expected.Data());
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t a = Argb(expected, x, y), b = Argb(actual, x, y);
            // A pixel counts as clear only when skipClear is set and the expected alpha is exactly
            // 0. Its alpha is still compared when compareAlpha is set.
            const bool clear = skipClear && (a >> 24) == 0;
            // Shifts 0, 8 and 16 are the colour channels and 24 is alpha.
            for (int shift = 0; shift < 32; shift += 8) {
                if (shift == 24 && !compareAlpha)
                    continue;
                if (shift < 24 && clear)
                    continue;
                // For example, 0xFF102030 against 0xFF12202F differs by 1, 0 and 2, so worst
                // becomes 2 and total grows by 3.
                const int d = std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
                worst = std::max(worst, d);
                total += d;
            }
        }
    if (mean)
        *mean = total / (double(w) * h * (compareAlpha ? 4 : 3));
    return worst;
}

// A file that cannot be opened and an empty file both give an empty array.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace codectest
