/*
 * Checks the in-memory picture block that ImageBuffer holds: a 40-byte info header, an optional
 * palette of 4-byte entries, and pixel rows stored bottom row first and padded to 4 bytes. Buffers
 * come from CreateImageBuffer or CreateImageBufferNoPalette and are filled through SetImagePixel.
 * Most tests read them back through the header accessors, GetImagePixel and GetImagePalette, and
 * compare the results with raw bytes at known offsets. RandomPicture gives seeded pixels for the
 * tests that compare rectangle copies, expansion and QImage conversion with a pixel-by-pixel
 * reference. The last test paints on a drawing surface, which needs a QGuiApplication.
 */
#include "image/ImageBuffer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Reads a 32-bit header word at a byte offset; memcpy allows offsets that are not 4-byte aligned,
// and the value comes back in the host's byte order.
std::uint32_t U32At(const ImageBuffer& b, int offset)
{
    std::uint32_t v;
    std::memcpy(&v, b.Data() + offset, 4);
    return v;
}

// Same as U32At for 16-bit words such as those at offsets 12 and 14.
std::uint16_t U16At(const ImageBuffer& b, int offset)
{
    std::uint16_t v;
    std::memcpy(&v, b.Data() + offset, 2);
    return v;
}

// A picture of the given depth filled with pseudo-random pixels and palette.
ImageBuffer RandomPicture(int width, int height, int depth, unsigned seed)
{
    std::mt19937 rng(seed);
    // 32-bit pictures use the no-palette maker because CreateImageBuffer turns a request for 32
    // into 24, as HeaderAndLayout shows.
    ImageBuffer b = depth == 32 ? CreateImageBufferNoPalette(width, height, 32)
                                : CreateImageBuffer(width, height, nullptr, depth);
    PaletteTriplets t{};
    for (auto& v : t)
        v = std::uint8_t(rng());
    // Only depths up to 8 have a palette to fill. The 768 triplet draws happen at every depth, so
    // the pixel values after them start at the same point in the sequence.
    if (depth <= 8)
        SetImagePalette(b.Data(), t);
    // Keeps each random value within the depth: 4 gives (1 << 4) - 1 = 15, 24 gives 0xFFFFFF and
    // 32 gives 0xFFFFFFFF. The 64-bit type keeps the 32-bit mask positive.
    const std::int64_t mask = depth >= 24 ? (depth == 32 ? 0xFFFFFFFFll : 0xFFFFFFll) : (1ll << depth) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(b.Data(), x, y, std::int64_t(rng()) & mask);
    return b;
}

} // namespace

// Creates a 5 x 3 buffer for each requested depth and reads the header: 40 at offset 0, width,
// height, 1 at 12, the depth at 14, 0 at 16, the pixel byte count at 20, and the palette entry
// count at both 32 and 36.
TEST(ImageBuffer, HeaderAndLayout)
{
    struct Case { int asked, depth, entries; std::uint32_t stride; };
    // Requests round up to 1, 4 or 8 bits, with 2, 16 or 256 entries. Anything else, even 0, 16,
    // 32 or a negative, becomes 24 with no palette. The stride is the row in bytes rounded up to
    // 4: 5 pixels at 8 bits take 5 bytes, padded to 8; at 24 bits they take 15, padded to 16.
    const Case cases[] = {
        {1, 1, 2, 4}, {2, 4, 16, 4}, {3, 4, 16, 4}, {4, 4, 16, 4}, {5, 8, 256, 8},
        {8, 8, 256, 8}, {0, 24, 0, 16}, {16, 24, 0, 16}, {24, 24, 0, 16}, {32, 24, 0, 16}, {-3, 24, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ImageBuffer b = CreateImageBuffer(5, 3, nullptr, c.asked);
        ASSERT_TRUE(b);
        EXPECT_EQ(U32At(b, 0), 40u);
        EXPECT_EQ(U32At(b, 4), 5u);
        EXPECT_EQ(U32At(b, 8), 3u);
        EXPECT_EQ(U16At(b, 12), 1);
        EXPECT_EQ(U16At(b, 14), c.depth);
        EXPECT_EQ(U32At(b, 16), 0u);
        EXPECT_EQ(U32At(b, 20), c.stride * 3);
        EXPECT_EQ(U32At(b, 32), std::uint32_t(c.entries));
        EXPECT_EQ(U32At(b, 36), std::uint32_t(c.entries));
        EXPECT_EQ(ImageStride(b.Data()), c.stride);
        // Worked for the 8-bit case: 40 + 4 * 256 + 8 * 3 = 1088 bytes.
        EXPECT_EQ(b.Size(), 40u + 4u * c.entries + c.stride * 3);
        EXPECT_EQ(PixelDataOffset(c.depth), 40u + 4u * c.entries);
        // Row 0 is the top of the picture and the last stored row.
        EXPECT_EQ(ImageRowAddress(b.Data(), 0), b.Data() + PixelDataOffset(c.depth) + c.stride * 2);
        // Row 2, the bottom row, is stored first, straight after the palette.
        EXPECT_EQ(ImageRowAddress(b.Data(), 2), b.Data() + PixelDataOffset(c.depth));
    }
    // 4 bits by 9 pixels is 36 bits, which is 5 bytes, padded to 8; a 1-pixel mono row still takes
    // 4 bytes.
    EXPECT_EQ(StrideFor(1, 1), 4u);
    EXPECT_EQ(StrideFor(24, 5), 16u);
    EXPECT_EQ(StrideFor(4, 9), 8u);
}

// Without a palette, the depth rounds up to 1, 4, 8, 24 or 32: 2 gives 4, 9 gives 24 and 25 gives
// 32. 99 is held at 32, -1 becomes 1, and the entry count at offset 32 stays 0.
TEST(ImageBuffer, NoPaletteRounding)
{
    const int asked[] = {-1, 1, 2, 4, 5, 8, 9, 24, 25, 32, 99};
    const int got[] = {1, 1, 4, 4, 8, 8, 24, 24, 32, 32, 32};
    for (int i = 0; i < 11; ++i) {
        ImageBuffer b = CreateImageBufferNoPalette(3, 2, asked[i]);
        ASSERT_TRUE(b);
        EXPECT_EQ(ImageDepth(b.Data()), got[i]);
        EXPECT_EQ(U32At(b, 32), 0u);
        EXPECT_TRUE(IsWellFormedImage(b));
    }
}

// Zero or negative sizes and pixel data too large for the block fail. Empty buffers give empty or
// zero answers.
TEST(ImageBuffer, RefusesBadSizes)
{
    EXPECT_FALSE(CreateImageBuffer(0, 5, nullptr, 24));
    EXPECT_FALSE(CreateImageBuffer(5, 0, nullptr, 24));
    EXPECT_FALSE(CreateImageBuffer(-5, 5, nullptr, 8));
    // 100000 x 100000 at 24 bits needs 300000 * 100000 = 3e10 pixel bytes, more than the 32-bit
    // size word at offset 20 can hold.
    EXPECT_FALSE(CreateImageBuffer(100000, 100000, nullptr, 24));
    EXPECT_FALSE(CreateImageBuffer(INT32_MAX, INT32_MAX, nullptr, 24));
    EXPECT_FALSE(CreateImageBufferNoPalette(INT32_MAX, INT32_MAX, 32));
    EXPECT_FALSE(CreateImageBufferNoPalette(0, 1, 32));
    EXPECT_FALSE(DuplicateBlock(ImageBuffer{}));
    EXPECT_EQ(ClassifyImageKind(ImageBuffer{}), KindNone);
    // For an empty buffer GetImageBufferInfo returns 0, and it accepts null outputs.
    EXPECT_EQ(GetImageBufferInfo(ImageBuffer{}, nullptr, nullptr, nullptr, nullptr), 0);
}

// Triplets go in as red, green, blue and come back in that order, though each stored entry is
// blue, green, red and a zero byte.
TEST(ImageBuffer, PaletteRoundTrip)
{
    PaletteTriplets t{};
    for (int i = 0; i < 768; ++i)
        t[i] = std::uint8_t(i * 7);
    ImageBuffer b = CreateImageBuffer(2, 2, &t, 4);
    // Stored as blue, green, red, 0.
    const std::uint8_t* pal = ImagePalette(b.Data());
    EXPECT_EQ(pal[0], t[2]);
    EXPECT_EQ(pal[1], t[1]);
    EXPECT_EQ(pal[2], t[0]);
    EXPECT_EQ(pal[3], 0);
    PaletteTriplets back{};
    // Prefilled with 99 so the test can see that entries past the stored 16 are cleared to 0, not
    // left alone.
    back.fill(99);
    EXPECT_EQ(GetImagePalette(b.Data(), &back), 16);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(back[i], t[i]);
    for (int i = 48; i < 768; ++i)
        EXPECT_EQ(back[i], 0);

    std::int32_t w = 0, h = 0;
    int d = 0;
    PaletteTriplets info{};
    // Reports width, height and depth along with the same triplets GetImagePalette gives.
    EXPECT_EQ(GetImageBufferInfo(b, &w, &h, &d, &info), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(info, back);

    ImageBuffer tc = CreateImageBuffer(2, 2, &t, 24);
    // A 24-bit buffer has no entries, so the call returns 0 and clears all 768 bytes, even though
    // triplets were given at creation.
    EXPECT_EQ(GetImagePalette(tc.Data(), &back), 0);
    EXPECT_EQ(back, PaletteTriplets{});
    // Without triplets the palette stays black.
    ImageBuffer plain = CreateImageBuffer(2, 2, nullptr, 8);
    // An 8-bit buffer made without triplets has all 256 entries, each zero.
    EXPECT_EQ(GetImagePalette(plain.Data(), &back), 256);
    EXPECT_EQ(back, PaletteTriplets{});
}

// Pixel values put red in the low byte: 0x00332211 is red 0x11, green 0x22 and blue 0x33, and a
// 24-bit row stores them blue first. Pixel 4 starts at byte 4 * 3 = 12 of its row.
TEST(ImageBuffer, PixelsAtEveryDepth)
{
    ImageBuffer b24 = CreateImageBuffer(5, 2, nullptr, 24);
    SetImagePixel(b24.Data(), 4, 0, 0x00332211);
    EXPECT_EQ(GetImagePixel(b24.Data(), 4, 0), 0x00332211);
    const std::uint8_t* p = ImageRowAddress(b24.Data(), 0) + 12;
    EXPECT_EQ(p[0], 0x33);  // blue
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);  // red
    SetImagePixel(b24.Data(), 0, 1, 0x7F332211);  // the top byte is not stored
    EXPECT_EQ(GetImagePixel(b24.Data(), 0, 1), 0x00332211);

    ImageBuffer b32 = CreateImageBufferNoPalette(2, 2, 32);
    SetImagePixel(b32.Data(), 1, 1, 0x80332211);
    EXPECT_EQ(GetImagePixel(b32.Data(), 1, 1), 0x80332211);
    // In a 32-bit row pixel 1 takes bytes 4 to 7, and byte 7 holds the value's top byte 0x80.
    EXPECT_EQ(ImageRowAddress(b32.Data(), 1)[7], 0x80);

    // At 4 bits, the first pixel of a byte is its high nibble, so pixels 0xA then 0x5 give 0xA5.
    ImageBuffer b4 = CreateImageBuffer(3, 1, nullptr, 4);
    SetImagePixel(b4.Data(), 0, 0, 0xA);
    SetImagePixel(b4.Data(), 1, 0, 0x5);
    EXPECT_EQ(ImageRowAddress(b4.Data(), 0)[0], 0xA5);
    SetImagePixel(b4.Data(), 0, 0, 0x13);  // low nibble only; the other pixel stays
    EXPECT_EQ(ImageRowAddress(b4.Data(), 0)[0], 0x35);
    EXPECT_EQ(GetImagePixel(b4.Data(), 1, 0), 5);

    // At 1 bit, pixel 9 lands in byte 9 / 8 = 1, at bit 9 % 8 = 1 from the top, which is 0x40.
    // Only the lowest bit of a value is stored.
    ImageBuffer b1 = CreateImageBuffer(12, 1, nullptr, 1);
    SetImagePixel(b1.Data(), 9, 0, 1);
    EXPECT_EQ(ImageRowAddress(b1.Data(), 0)[1], 0x40);
    EXPECT_EQ(GetImagePixel(b1.Data(), 9, 0), 1);
    SetImagePixel(b1.Data(), 9, 0, 2);  // lowest bit clears
    EXPECT_EQ(ImageRowAddress(b1.Data(), 0)[1], 0x00);

    ImageBuffer b8 = CreateImageBuffer(3, 3, nullptr, 8);
    // Only the low 8 bits of 0x1FE are kept.
    SetImagePixel(b8.Data(), 2, 2, 0x1FE);
    EXPECT_EQ(GetImagePixel(b8.Data(), 2, 2), 0xFE);

    // At each depth, reading outside the picture returns -1, and writing outside changes no byte,
    // checked against a copy taken first.
    for (ImageBuffer* b : {&b24, &b32, &b4, &b1, &b8}) {
        std::uint8_t* dib = b->Data();
        const std::int32_t w = ImageWidth(dib), h = ImageHeight(dib);
        EXPECT_EQ(GetImagePixel(dib, w, 0), -1);
        EXPECT_EQ(GetImagePixel(dib, 0, h), -1);
        EXPECT_EQ(GetImagePixel(dib, -1, 0), -1);
        ImageBuffer before = DuplicateBlock(*b);
        SetImagePixel(dib, w, 0, 1);
        SetImagePixel(dib, 0, h, 1);
        SetImagePixel(dib, -1, -1, 1);
        EXPECT_EQ(std::memcmp(before.Data(), dib, b->Size()), 0);
    }
}

// The copy has its own storage with the same size and bytes.
TEST(ImageBuffer, DuplicateIsAByteCopy)
{
    ImageBuffer a = RandomPicture(7, 5, 8, 1);
    ImageBuffer b = DuplicateBlock(a);
    ASSERT_EQ(a.Size(), b.Size());
    EXPECT_NE(a.Data(), b.Data());
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), a.Size()), 0);
}

// Standard palette 10 is a grey ramp, so an 8-bit picture with it counts as grey scale. Zeroing
// one byte of entry 200 makes it palette colour.
TEST(ImageBuffer, Classify)
{
    PaletteTriplets grey{};
    MakeStandardPalette(&grey, 10);
    EXPECT_EQ(ClassifyImageKind(CreateImageBuffer(2, 2, &grey, 8)), KindGreyScale);
    PaletteTriplets almost = grey;
    almost[3 * 200 + 1] = 0;
    EXPECT_EQ(ClassifyImageKind(CreateImageBuffer(2, 2, &almost, 8)), KindPaletteColour);
    // The same grey triplets give palette colour at 4 bits and mono at 1 bit.
    EXPECT_EQ(ClassifyImageKind(CreateImageBuffer(2, 2, &grey, 4)), KindPaletteColour);
    EXPECT_EQ(ClassifyImageKind(CreateImageBuffer(2, 2, &grey, 1)), KindMono);
    EXPECT_EQ(ClassifyImageKind(CreateImageBuffer(2, 2, nullptr, 24)), KindTrueColour);
    EXPECT_EQ(ClassifyImageKind(CreateImageBufferNoPalette(2, 2, 32)), KindTrueColour);
    // A block too short for what its header promises is no picture.
    ImageBuffer shortBlock = ImageBuffer::Allocate(60);
    std::memcpy(shortBlock.Data(), CreateImageBuffer(9, 9, nullptr, 24).Data(), 40);
    EXPECT_EQ(ClassifyImageKind(shortBlock), KindNone);
}

// Each case gives a palette code, how many entries it makes, and one entry to check. Code 7 reads
// as a 6 x 6 x 6 cube in steps of 51: index 36 * 2 + 6 * 3 + 4 holds 102, 153, 204. Code 9 has red
// and green in steps of 36 and blue in steps of 85: index 32 * 3 + 4 * 5 + 2 holds 108, 180, 170.
TEST(ImageBuffer, StandardPalettes)
{
    struct Case { int code, count; int index; std::uint8_t r, g, b; };
    const Case cases[] = {
        {0, 2, 1, 255, 255, 255}, {2, 8, 3, 255, 255, 0}, {2, 8, 4, 0, 0, 255},
        {3, 16, 7, 128, 128, 128}, {3, 16, 8, 192, 192, 192}, {3, 16, 15, 255, 255, 255},
        {4, 32, 1, 0, 0, 255}, {4, 32, 31, 255, 255, 255}, {4, 32, 2, 0, 85, 0},
        {5, 64, 5, 0, 85, 85}, {6, 128, 4, 0, 36, 0}, {7, 216, 36 * 2 + 6 * 3 + 4, 102, 153, 204},
        {9, 256, 32 * 3 + 4 * 5 + 2, 108, 180, 170}, {10, 256, 77, 77, 77, 77},
        {1, 256, 255, 255, 255, 255}, {8, 256, 4, 0, 36, 0}, {11, 256, 32, 36, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A null destination only reports the count.
        EXPECT_EQ(MakeStandardPalette(nullptr, c.code), c.count);
        PaletteTriplets t;
        // Prefilled with 7 so the loop below proves that entries past the count are zeroed.
        t.fill(7);
        EXPECT_EQ(MakeStandardPalette(&t, c.code), c.count);
        EXPECT_EQ(t[c.index * 3], c.r);
        EXPECT_EQ(t[c.index * 3 + 1], c.g);
        EXPECT_EQ(t[c.index * 3 + 2], c.b);
        for (int i = c.count * 3; i < 768; ++i)
            ASSERT_EQ(t[i], 0);
    }
}

TEST(ImageBuffer, NearestPaletteColour)
{
    PaletteTriplets bw{};
    MakeStandardPalette(&bw, 0);
    // Pure red differs from black in one channel and from white in two, so black, index 0, is
    // nearer.
    EXPECT_EQ(NearestPaletteColour(255, 0, 0, bw, 2), 0);
    EXPECT_EQ(NearestPaletteColour(200, 200, 200, bw, 2), 1);
    // A count of 0 gives index 0.
    EXPECT_EQ(NearestPaletteColour(1, 2, 3, bw, 0), 0);
    PaletteTriplets twice{};
    twice[3] = 10; twice[4] = 20; twice[5] = 30;
    twice[6] = 10; twice[7] = 20; twice[8] = 30;
    // Entries 1 and 2 both match exactly, and the first of them, 1, is chosen over entry 0
    // (black).
    EXPECT_EQ(NearestPaletteColour(10, 20, 30, twice, 3), 1);
    // Equal distances keep the lower index.
    PaletteTriplets tie{};
    tie[0] = 10; tie[3] = 30;
    EXPECT_EQ(NearestPaletteColour(20, 0, 0, tie, 2), 0);
}

// The rectangle is left, top, right, bottom with right and bottom excluded, so {4, 2, 8, 5} gives
// a 4 x 3 copy. Pixels beyond the 6 x 4 source come out with every stored bit set, which is
// 0xFFFFFF at 24 bits.
TEST(ImageBuffer, CopyRectWithOutsidePixels)
{
    ImageBuffer src = RandomPicture(6, 4, 24, 3);
    ImageBuffer c = CopyImageRect(src, PixelRect{4, 2, 8, 5});
    ASSERT_TRUE(c);
    EXPECT_EQ(ImageWidth(c.Data()), 4);
    EXPECT_EQ(ImageHeight(c.Data()), 3);
    EXPECT_EQ(GetImagePixel(c.Data(), 0, 0), GetImagePixel(src.Data(), 4, 2));
    EXPECT_EQ(GetImagePixel(c.Data(), 1, 1), GetImagePixel(src.Data(), 5, 3));
    EXPECT_EQ(GetImagePixel(c.Data(), 2, 0), 0xFFFFFF);
    EXPECT_EQ(GetImagePixel(c.Data(), 0, 2), 0xFFFFFF);

    ImageBuffer p = RandomPicture(5, 5, 8, 4);
    // At 8 bits the outside fill is index 255, and the palette is copied unchanged.
    ImageBuffer pc = CopyImageRect(p, PixelRect{-1, -1, 2, 2});
    EXPECT_EQ(GetImagePixel(pc.Data(), 0, 0), 255);
    EXPECT_EQ(GetImagePixel(pc.Data(), 1, 1), GetImagePixel(p.Data(), 0, 0));
    PaletteTriplets a, b;
    GetImagePalette(p.Data(), &a);
    GetImagePalette(pc.Data(), &b);
    EXPECT_EQ(a, b);

    ImageBuffer m = CreateImageBuffer(3, 3, nullptr, 1);
    // The fill is likewise 1 at 1 bit, 15 at 4 bits and 0xFFFFFFFF at 32 bits, where the copy
    // keeps depth 32.
    EXPECT_EQ(GetImagePixel(CopyImageRect(m, PixelRect{2, 0, 4, 1}).Data(), 1, 0), 1);
    ImageBuffer f = CreateImageBuffer(3, 3, nullptr, 4);
    EXPECT_EQ(GetImagePixel(CopyImageRect(f, PixelRect{2, 0, 4, 1}).Data(), 1, 0), 15);
    ImageBuffer q = CreateImageBufferNoPalette(3, 3, 32);
    ImageBuffer qc = CopyImageRect(q, PixelRect{2, 0, 4, 1});
    EXPECT_EQ(ImageDepth(qc.Data()), 32);
    EXPECT_EQ(GetImagePixel(qc.Data(), 1, 0), 0xFFFFFFFF);

    // A zero-width rectangle fails, as does one whose width, INT32_MAX - INT32_MIN, does not fit
    // in 32 bits.
    EXPECT_FALSE(CopyImageRect(src, PixelRect{3, 3, 3, 5}));
    EXPECT_FALSE(CopyImageRect(src, PixelRect{INT32_MIN, 0, INT32_MAX, 1}));
}

// The row copies must give the bytes of the pixel-by-pixel reference.
TEST(ImageBuffer, CopyRectMatchesReference)
{
    // Each depth is tried with five rectangles: the whole picture, three that hang over its edges,
    // and one wholly outside.
    for (int depth : {1, 4, 8, 24, 32}) {
        ImageBuffer src = RandomPicture(13, 9, depth, unsigned(depth));
        for (const PixelRect& r : {PixelRect{0, 0, 13, 9}, PixelRect{-3, -2, 5, 4}, PixelRect{7, 5, 20, 12},
                                   PixelRect{-4, 3, 17, 4}, PixelRect{20, 20, 22, 23}}) {
            ImageBuffer got = CopyImageRect(src, r);
            // The reference keeps the copy's header and palette but zeroes every pixel and padding
            // byte, so row padding is compared too. 32-bit pictures have no palette and are made
            // fresh.
            ImageBuffer want = depth == 32 ? CreateImageBufferNoPalette(r.right - r.left, r.bottom - r.top, 32)
                                           : DuplicateBlock(got);
            if (depth != 32)
                std::memset(want.Data() + PixelDataOffset(depth), 0, want.Size() - PixelDataOffset(depth));
            for (int y = 0; y < r.bottom - r.top; ++y)
                for (int x = 0; x < r.right - r.left; ++x)
                    SetImagePixel(want.Data(), x, y, GetImagePixel(src.Data(), r.left + x, r.top + y));
            ASSERT_EQ(got.Size(), want.Size());
            EXPECT_EQ(std::memcmp(got.Data(), want.Data(), got.Size()), 0) << depth;
        }
    }
}

TEST(ImageBuffer, ExpandToTrueColour)
{
    PaletteTriplets wb{};
    wb[0] = wb[1] = wb[2] = 255;  // entry 0 white, entry 1 black
    ImageBuffer m = CreateImageBuffer(3, 1, &wb, 1);
    SetImagePixel(m.Data(), 1, 0, 1);
    ImageBuffer t = ExpandToTrueColour(m);
    EXPECT_EQ(ImageDepth(t.Data()), 24);
    EXPECT_EQ(GetImagePixel(t.Data(), 0, 0), 0x000000);
    EXPECT_EQ(GetImagePixel(t.Data(), 1, 0), 0xFFFFFF);

    PaletteTriplets grey{};
    MakeStandardPalette(&grey, 10);
    ImageBuffer g = CreateImageBuffer(256, 1, &grey, 8);
    for (int x = 0; x < 256; ++x)
        SetImagePixel(g.Data(), x, 0, x);
    // An 8-bit grey ramp expands to the same value in all three channels: index 77 becomes
    // 0x4D4D4D.
    ImageBuffer gt = ExpandToTrueColour(g);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(GetImagePixel(gt.Data(), x, 0), x | x << 8 | x << 16);

    // Palette pictures expand through their triplets. 24- and 32-bit ones keep their low 24 bits,
    // so at 32 bits the top byte is dropped.
    for (int depth : {4, 8, 24, 32}) {
        ImageBuffer src = RandomPicture(11, 6, depth, 40u + depth);
        ImageBuffer e = ExpandToTrueColour(src);
        PaletteTriplets pal{};
        GetImagePalette(src.Data(), &pal);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                const std::int64_t v = GetImagePixel(src.Data(), x, y);
                const std::int64_t want =
                    depth >= 24 ? (v & 0xFFFFFF) : pal[v * 3] | pal[v * 3 + 1] << 8 | pal[v * 3 + 2] << 16;
                ASSERT_EQ(GetImagePixel(e.Data(), x, y), want) << depth;
            }
    }
}

TEST(ImageBuffer, FlattenAlpha)
{
    // The top byte of a 32-bit value is the alpha: 0xFF keeps the pixel and 0 gives the background
    // 0x102030.
    ImageBuffer b = CreateImageBufferNoPalette(3, 1, 32);
    SetImagePixel(b.Data(), 0, 0, 0xFF123456);
    SetImagePixel(b.Data(), 1, 0, 0x00123456);
    SetImagePixel(b.Data(), 2, 0, 0x80FF0000 | 200);
    ImageBuffer f = FlattenAlpha(b, 0x00102030);
    ASSERT_TRUE(f);
    EXPECT_EQ(ImageDepth(f.Data()), 24);
    EXPECT_EQ(GetImagePixel(f.Data(), 0, 0), 0x123456);
    EXPECT_EQ(GetImagePixel(f.Data(), 1, 0), 0x102030);
    // Each product is divided on its own: 200*128/255 + 0x30*127/255 = 100 + 23.
    const int red = 200 * 128 / 255 + 0x30 * 127 / 255;
    const int green = 0 * 128 / 255 + 0x20 * 127 / 255;
    // Worked: green is 0 + 32 * 127 / 255 = 15, and blue is 128 + 16 * 127 / 255 = 135.
    const int blue = 255 * 128 / 255 + 0x10 * 127 / 255;
    EXPECT_EQ(GetImagePixel(f.Data(), 2, 0), red | green << 8 | blue << 16);
    // A 24-bit picture has no alpha, and FlattenAlpha gives an empty result for it.
    EXPECT_FALSE(FlattenAlpha(CreateImageBuffer(2, 2, nullptr, 24), 0));
}

TEST(ImageBuffer, ToQImageMatchesPixels)
{
    // Each QImage pixel must equal the buffer's colour: the palette triplet up to 8 bits, the
    // channels with red in the low byte at 24 bits, and the same plus alpha from the top byte at
    // 32 bits.
    for (int depth : {1, 4, 8, 24, 32}) {
        ImageBuffer src = RandomPicture(19, 7, depth, 70u + depth);
        const QImage img = ImageBufferToQImage(src);
        ASSERT_FALSE(img.isNull());
        PaletteTriplets pal{};
        GetImagePalette(src.Data(), &pal);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x) {
                const std::int64_t v = GetImagePixel(src.Data(), x, y);
                QRgb want;
                if (depth == 32)
                    want = qRgba(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
                else if (depth == 24)
                    want = qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
                else
                    want = qRgb(pal[v * 3], pal[v * 3 + 1], pal[v * 3 + 2]);
                ASSERT_EQ(img.pixel(x, y), want) << depth << " " << x << "," << y;
            }
    }
    // An empty buffer gives a null QImage.
    EXPECT_TRUE(ImageBufferToQImage(ImageBuffer{}).isNull());
}

TEST(ImageBuffer, DrawingSurface)
{
    // Painting through QPainter needs an application object; with argc 0 no arguments are read.
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    DrawingSurface s;
    // Opening returns 1 and a rectangle of the requested size.
    ASSERT_EQ(OpenDrawingSurface(10, 6, s), 1);
    EXPECT_EQ(s.rect.right, 10);
    EXPECT_EQ(s.rect.bottom, 6);
    // QRect(2, 1, 3, 2) covers x 2 to 4 and y 1 to 2. The checks probe two corners inside it and
    // the first pixel past it on two sides, which is still black.
    s.painter->fillRect(QRect(2, 1, 3, 2), QColor(10, 20, 30));
    // Closing with 1 yields a 24-bit buffer of what was drawn and clears the painter and image.
    ImageBuffer b = CloseDrawingSurface(s, 1);
    ASSERT_TRUE(b);
    EXPECT_FALSE(s.painter);
    EXPECT_FALSE(s.image);
    EXPECT_EQ(ImageDepth(b.Data()), 24);
    EXPECT_EQ(GetImagePixel(b.Data(), 2, 1), 10 | 20 << 8 | 30 << 16);
    EXPECT_EQ(GetImagePixel(b.Data(), 4, 2), 10 | 20 << 8 | 30 << 16);
    EXPECT_EQ(GetImagePixel(b.Data(), 5, 2), 0);
    EXPECT_EQ(GetImagePixel(b.Data(), 2, 3), 0);

    ASSERT_EQ(OpenDrawingSurface(4, 4, s), 1);
    // Closing with 0 gives no buffer. Opening with zero width returns 0 and leaves no buffer.
    EXPECT_FALSE(CloseDrawingSurface(s, 0));
    EXPECT_EQ(OpenDrawingSurface(0, 4, s), 0);
    EXPECT_FALSE(s.buffer);

    // Drawing a buffer through QPainter gives its colours.
    ImageBuffer src = RandomPicture(5, 4, 8, 9);
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        // Source pixel (1, 2) lands at (2 + 1, 3 + 2) = (3, 5); pixels outside the source keep the
        // white fill.
        DrawImageBuffer(p, 2, 3, src);
    }
    PaletteTriplets pal{};
    GetImagePalette(src.Data(), &pal);
    const std::int64_t v = GetImagePixel(src.Data(), 1, 2);
    EXPECT_EQ(target.pixel(3, 5), qRgb(pal[v * 3], pal[v * 3 + 1], pal[v * 3 + 2]));
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));

    const int depth = ScreenColourDepth();
    // The reported depth is 24 or one of 1 to 8.
    EXPECT_TRUE(depth == 24 || (depth >= 1 && depth <= 8));
}
