/*
 * Checks the replacer brush. ReplaceSquare turns paper-coloured pixels inside a square around a
 * point into the paint colour, and ReplaceLine sweeps that square along a line. Both take an
 * unchanged reference copy of the picture, so pixels passed over more than once are mixed only
 * once. The cases also cover the optional scratch square, the picture's edge, the minimum size,
 * zero tolerances and palette indexes.
 */
#include "tools/Replacer.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
// Colours are packed with red in the low byte, as the mix worked out on the line-from-(3,5) case
// shows.
constexpr std::uint32_t Red = 0x0000FF;

// Paints red over white paper; the tolerances stay at their built-in values.
ReplacerSettings Settings(int size, int opacity)
{
    ReplacerSettings s;
    s.size = size;
    s.opacity = opacity;
    s.paintColour = Red;
    s.paperColour = White;
    return s;
}

// White with a black left half.
ImageBuffer HalfBlack(int w, int h)
{
    ImageBuffer picture = FilledPicture(w, h, 24, White);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            Put(picture, x, y, 0);
    return picture;
}

TEST(ReplaceSquare, ReplacesOnlyPaperColouredPixelsInTheSquare)
{
    ImageBuffer picture = HalfBlack(10, 10);
    const ImageBuffer reference = DuplicateBlock(picture);
    ImageBuffer scratch = FilledPicture(4, 4, 24, 0x123456);
    // A size of 4 at (5,5) spans columns and rows 3 to 6. The black half is not paper, so only x =
    // 5 and 6 turn red.
    ReplaceSquare(picture, reference, Settings(4, 255), 5, 5, &scratch);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool square = x >= 3 && x < 7 && y >= 3 && y < 7;
            const std::int64_t expected = x < 5 ? 0 : square ? Red : White;
            ASSERT_EQ(Pixel(picture, x, y), expected) << x << "," << y;
        }
    // The scratch square shows what now stands in the picture under it.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(scratch, x, y), Pixel(picture, x + 3, y + 3));

    // At the edge only the part inside the picture is touched.
    ImageBuffer edge = FilledPicture(3, 3, 24, White);
    const ImageBuffer edgeReference = DuplicateBlock(edge);
    ImageBuffer edgeScratch = FilledPicture(4, 4, 24, 0x123456);
    // At (0,0) the square spans -2 to 1, so only the 2 x 2 part inside the picture turns red.
    // Scratch (2,2) lies over picture (0,0); scratch (0,0) lies off the picture and keeps its
    // fill.
    ReplaceSquare(edge, edgeReference, Settings(4, 255), 0, 0, &edgeScratch);
    EXPECT_EQ(CountPixels(edge, Red), 4);
    EXPECT_EQ(Pixel(edgeScratch, 0, 0), 0x123456);
    EXPECT_EQ(Pixel(edgeScratch, 2, 2), Red);
}

TEST(ReplaceLine, PassesOverPixelsWithoutCompoundingAndSizesAreClamped)
{
    ImageBuffer picture = FilledPicture(30, 12, 24, White);
    const ImageBuffer reference = DuplicateBlock(picture);
    // Mixes at opacity 128 against the reference, so overlapping squares give one value and never
    // darken further.
    ReplaceLine(picture, reference, Settings(4, 128), 3, 5, 20, 7);
    // 255 * 128 / 255 + 255 * 127 / 255 red; 0 + 127 green and blue, however often passed.
    const int replaced = CountPixels(picture, 0x7F7FFF);
    EXPECT_EQ(replaced + CountPixels(picture, White), 30 * 12);
    // The square at (3,5) covers columns 1 to 4 and rows 3 to 6.
    EXPECT_EQ(Pixel(picture, 1, 3), 0x7F7FFF);   // square at the start
    // The square at (20,7) covers columns 18 to 21 and rows 5 to 8, so column 22 stays white.
    EXPECT_EQ(Pixel(picture, 21, 8), 0x7F7FFF);  // and at the end
    EXPECT_EQ(Pixel(picture, 22, 8), White);

    ImageBuffer small = FilledPicture(12, 12, 24, White);
    const ImageBuffer smallReference = DuplicateBlock(small);
    ReplaceSquare(small, smallReference, Settings(1, 255), 6, 6);
    EXPECT_EQ(CountPixels(small, Red), 16);  // raised to 4 x 4

    ReplacerSettings none = Settings(4, 255);
    // With every tolerance zero, not even pixels exactly equal to the paper are replaced.
    none.tolerance = {0, 0, 0};
    ImageBuffer untouched = FilledPicture(8, 8, 24, White);
    const ImageBuffer untouchedReference = DuplicateBlock(untouched);
    ReplaceLine(untouched, untouchedReference, none, 0, 0, 7, 7);
    EXPECT_EQ(CountPixels(untouched, White), 64);
}

TEST(ReplaceSquare, WorksOnPaletteIndexes)
{
    ImageBuffer picture = FilledPicture(6, 6, 8, 3);
    Put(picture, 2, 2, 9);
    const ImageBuffer reference = DuplicateBlock(picture);
    ReplacerSettings s = Settings(6, 255);
    s.paintColour = 12;
    s.paperColour = 3;
    // A size of 6 at (3,3) covers the whole 6 x 6 picture. That is 36 pixels, less the one holding
    // index 9, which is not the paper index.
    ReplaceSquare(picture, reference, s, 3, 3);
    EXPECT_EQ(CountPixels(picture, 12), 35);
    EXPECT_EQ(Pixel(picture, 2, 2), 9);
}

} // namespace
