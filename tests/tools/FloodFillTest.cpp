/*
 * Tests the flood-fill tools with GoogleTest, using picture helpers that build, write, read and
 * count pixels. The first tests cover the building blocks: the tolerance rule of each image kind,
 * colour inversion and the scanline fill that writes a grey mask, including its limited segment
 * stack. The pixel-at-a-time fill below is the yardstick for random pictures at every depth. The
 * last tests run FloodFillAt from end to end, covering the cases that change nothing, antialiased
 * edges, blend modes, palette and mono pictures, and gradient styles, and they check mask
 * smoothing on its own.
 */
#include "tools/FloodFill.h"

#include "tools/Blend.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Colours are packed with red in the low byte and blue in bits 16 to 23, as the cases below and
// the antialias results bear out.
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;

TEST(ColourMatches, FollowsTheRuleOfEachKind)
{
    struct Case {
        int kind;
        ColourTolerance tolerance;
        std::int64_t pixel, reference;
        bool expected;
    };
    // A channel matches only when its difference is strictly below its own tolerance. Grey uses
    // the mean tolerance, so (10 + 20 + 31) / 3 = 20 and 100 against 119 matches while 120 does
    // not. Palette pixels match on equal low bytes whatever the tolerance, and mono pixels match
    // on the low bit: 3 and 1 match, but 2 and 1 do not. A value of -1 never matches.
    const Case cases[] = {
        {KindTrueColour, {16, 16, 16}, 0x101010, 0x1F1F1F, true},
        {KindTrueColour, {16, 16, 16}, 0x101010, 0x202020, false},  // strictly below
        {KindTrueColour, {0, 0, 0}, 0x123456, 0x123456, false},     // 0 matches nothing
        {KindTrueColour, {16, 1, 16}, 0x100010, 0x100010, true},
        {KindTrueColour, {16, 1, 16}, 0x100110, 0x100010, false},   // green checked on its own
        {KindTrueColour, {255, 255, 2}, 0x000000, 0x010000, true},  // blue from the top byte
        {KindTrueColour, {255, 255, 1}, 0x000000, 0x010000, false},
        {KindTrueColour, {16, 16, 16}, 0xFF101010, 0x101010, true},  // alpha plays no part
        {KindGreyScale, {10, 20, 31}, 100, 119, true},               // mean tolerance 20
        {KindGreyScale, {10, 20, 31}, 100, 120, false},
        {KindGreyScale, {0, 0, 2}, 7, 7, false},
        {KindPaletteColour, {0, 0, 0}, 0x105, 0x205, true},          // low bytes only
        {KindPaletteColour, {255, 255, 255}, 5, 6, false},
        {KindMono, {0, 0, 0}, 3, 1, true},
        {KindMono, {255, 255, 255}, 2, 1, false},
        {KindTrueColour, {255, 255, 255}, -1, -1, false},            // outside the picture
        {KindGreyScale, {255, 255, 255}, 0, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourMatches(c.tolerance, c.pixel, c.reference, c.kind), c.expected)
            << "kind " << c.kind << " " << std::hex << c.pixel << " vs " << c.reference;
}

// Each result is the value complemented within the depth's bits, so 0x30 in 8 bits gives 0xCF and
// 3 in 4 bits gives 0xC.
TEST(InvertColour, GivesAValueThatCannotBeTheColour)
{
    EXPECT_EQ(InvertColour(0x123456, KindTrueColour, 24), 0xEDCBA9u);
    EXPECT_EQ(InvertColour(0x30, KindGreyScale, 8), 0xCFu);
    EXPECT_EQ(InvertColour(0x30, KindPaletteColour, 8), 0xCFu);
    EXPECT_EQ(InvertColour(0x3, KindPaletteColour, 4), 0xCu);
    EXPECT_EQ(InvertColour(0x1, KindMono, 1), 0x0u);
}

// An all-zero 8-bit grey buffer, so any pixel the fill reaches shows as the value passed to
// SeedFill.
ImageBuffer GreyMask(int w, int h) { return FilledPicture(w, h, 8, 0, true); }

TEST(SeedFill, FillsTheFourConnectedRegionOnly)
{
    // A white room split by a black wall; the lone white pixel only touches it corner to corner.
    const char* rows[] = {
        "....#.",
        "....#.",
        "#####.",
        ".....#",
        "....#.",
    };
    // The region holding (1,1) is the 4 by 2 block at the top left. The white column at x = 5 and
    // the rows below the wall are cut off from it by black pixels or touch it only diagonally.
    ImageBuffer picture = FilledPicture(6, 5, 24, White);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[y][x] == '#')
                Put(picture, x, y, 0);
    ImageBuffer mask = GreyMask(6, 5);
    // The arguments run as picture, mask, tolerances, kind, seed position, mark colour, seed
    // colour, mask value and stack size.
    ASSERT_TRUE(SeedFill(picture, mask, {16, 16, 16}, KindTrueColour, 1, 1, Red, White, 77, 4096));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(mask, x, y), (y < 2 && x < 4) ? 77 : 0) << x << "," << y;
}

TEST(SeedFill, LeavesARegionThatAlreadyHasTheColour)
{
    ImageBuffer picture = FilledPicture(4, 4, 24, 0x808080);
    ImageBuffer mask = GreyMask(4, 4);
    // The mark is within the tolerances of the seed: nothing to do.
    ASSERT_TRUE(SeedFill(picture, mask, {16, 16, 16}, KindTrueColour, 0, 0, 0x858585, 0x808080, 255, 4096));
    // The mark 0x858585 lies within 16 of every channel of the seed, so the fill returns success
    // and leaves the mask empty.
    EXPECT_EQ(CountPixels(mask, 0), 16);
    // A fill that only marks the region has no colour to compare.
    ASSERT_TRUE(SeedFill(picture, mask, {16, 16, 16}, KindTrueColour, 0, 0, -1, 0x808080, 255, 4096));
    EXPECT_EQ(CountPixels(mask, 255), 16);
}

// Teeth hanging from a bar: the row under the bar pushes one segment per tooth.
int FilledTeeth(int stackSize)
{
    // Row 0 is a zero bar, and below it the even columns stay zero while the odd columns are set
    // to 255. The seed region is therefore the bar plus 1001 teeth, each four pixels high.
    const int w = 2001, h = 5;
    ImageBuffer picture = FilledPicture(w, h, 8, 0, true);
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; x += 2)
            Put(picture, x, y, 255);
    ImageBuffer mask = GreyMask(w, h);
    // Seed colour 0, mark 255 and mask value 1, so the count of non-zero mask pixels is the size
    // of the filled area.
    EXPECT_TRUE(SeedFill(picture, mask, {16, 16, 16}, KindGreyScale, 0, 0, 255, 0, 1, stackSize));
    // Gives the number of pixels the fill reached.
    return w * h - CountPixels(mask, 0);
}

TEST(SeedFill, DropsPushesWhenTheStackIsFullAndClampsItsSize)
{
    // The bar is 2001 pixels and each of the 1001 teeth is 4.
    const int everything = 2001 + 1001 * 4;
    EXPECT_EQ(FilledTeeth(16384), everything);
    const int small = FilledTeeth(512);
    EXPECT_LT(small, everything);
    // Even with dropped pushes, more than the bar and one row of teeth gets filled.
    EXPECT_GT(small, 2001 + 1001);
    // A size of 1 gives exactly the result of 512, and a size of 1 << 30 still fills everything.
    EXPECT_EQ(FilledTeeth(1), small);
    EXPECT_EQ(FilledTeeth(1 << 30), everything);
}

// The seed fill pixel at a time: marks a copy of the picture with the mark colour
// and tests pixels through GetImagePixel, exactly as the fill is described.
void ReferenceSeedFill(ImageBuffer& copy, ImageBuffer& mask, const ColourTolerance& t, int kind, int x, int y,
                       std::int64_t mark, std::int64_t seed, int value, int capacity)
{
    // Each stack entry is a span xl..xr on row y, and dy is the direction of the next row to scan.
    // A pixel counts as done only because the copy now holds the mark colour.
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(copy, &w, &h, nullptr, nullptr);
    const auto inside = [&](int px, int py) { return ColourMatches(t, Pixel(copy, px, py), seed, kind); };
    const auto paint = [&](int px, int py) {
        Put(copy, px, py, static_cast<std::uint32_t>(mark));
        Put(mask, px, py, static_cast<std::uint32_t>(value));
    };
    // Like SeedFill, stop at once when the start pixel already matches the mark.
    if (ColourMatches(t, Pixel(copy, x, y), mark, kind))
        return;
    struct S {
        int y, xl, xr, dy;
    };
    std::vector<S> stack;
    const auto push = [&](int py, int xl, int xr, int dy) {
        // Pushes are dropped when the stack is full or when the row to scan lies outside the
        // picture.
        if (int(stack.size()) < capacity && py + dy >= 0 && py + dy < h)
            stack.push_back({py, xl, xr, dy});
    };
    // The second push scans the seed row itself, and it is popped first.
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        const S s = stack.back();
        stack.pop_back();
        const int dy = s.dy, x1 = s.xl, x2 = s.xr;
        y = s.y + dy;
        int l;
        // Walks left from the span's start, painting as long as pixels match the seed.
        for (x = x1; x >= 0 && inside(x, y); --x)
            paint(x, y);
        // When x1 itself is outside the region, nothing was painted, so jump to the search for the
        // next inside pixel.
        if (x >= x1)
            goto skip;
        l = x + 1;
        // The run leaked left past the parent span, so that part is rescanned in the reverse
        // direction.
        if (l < x1)
            push(y, l, x1 - 1, -dy);
        x = x1 + 1;
        do {
            for (; x < w && inside(x, y); ++x)
                paint(x, y);
            // Each finished run is pushed so the next row in the same direction gets scanned.
            push(y, l, x - 1, dy);
            // A run that reaches past x2 + 1 also leaks to the right and is pushed back the other
            // way.
            if (x > x2 + 1)
                push(y, x2 + 1, x - 1, -dy);
        skip:
            // Skips pixels outside the region up to x2. l becomes the start of the next run, if
            // there is one.
            for (++x; x <= x2 && !inside(x, y); ++x) {
            }
            l = x;
        } while (x <= x2);
    }
}

TEST(SeedFill, GivesTheMaskOfThePixelAtATimeFill)
{
    // A fixed seed keeps every random picture the same from run to run.
    std::mt19937 rng(11);
    struct Kind {
        int depth;
        bool grey;
    };
    for (const Kind k : {Kind{24, false}, Kind{32, false}, Kind{8, true}, Kind{8, false}, Kind{4, false},
                         Kind{1, false}}) {
        for (int round = 0; round < 6; ++round) {
            const int w = 20 + int(rng() % 60), h = 10 + int(rng() % 40);
            // Blobs of a few values, so regions have ragged edges and holes.
            ImageBuffer picture = FilledPicture(w, h, k.depth, 0, k.grey);
            // Value ranges for 1-bit, 4-bit and other pictures. The light values sit near the top
            // of the range, and range / 16 is raised to 1 so depth 1 gives 1.
            const std::uint32_t range = k.depth == 1 ? 2 : k.depth == 4 ? 16 : 256;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool dark = ((x / 3 + y / 2) ^ int(rng() % 5)) % 3 == 0;
                    std::uint32_t v = dark ? rng() % range : range - 1 - rng() % std::max(1u, range / 16);
                    if (k.depth >= 24)
                        v = v | (v << 8) | ((rng() % 8) << 16) | (k.depth == 32 ? (rng() & 0xFF) << 24 : 0);
                    Put(picture, x, y, v);
                }
            const int kind = ClassifyImageKind(picture);
            // The three tolerances are drawn from 0–39, 1–40 and 8–47.
            const ColourTolerance t{int(rng() % 40), int(rng() % 40) + 1, int(rng() % 40) + 8};
            const int sx = int(rng() % w), sy = int(rng() % h);
            const std::int64_t seed = Pixel(picture, sx, sy);
            const std::int64_t mark = InvertColour(static_cast<std::uint32_t>(seed), kind, k.depth);
            // Only marks that cannot match the seed: then both fills agree, stack drops included.
            if (ColourMatches(t, mark, seed, kind))
                continue;
            ImageBuffer fast = GreyMask(w, h);
            // Both fills use a stack of 512, so they drop the same pushes.
            ASSERT_TRUE(SeedFill(picture, fast, t, kind, sx, sy, mark, seed, 200, 512));
            // The reference paints its own picture, so it works on a duplicate.
            ImageBuffer copy = DuplicateBlock(picture);
            ImageBuffer slow = GreyMask(w, h);
            ReferenceSeedFill(copy, slow, t, kind, sx, sy, mark, seed, 200, 512);
            ASSERT_TRUE(SamePixels(fast, slow)) << "depth " << k.depth << " round " << round;
        }
    }
}

// Antialias off keeps the fill hard-edged, so exact pixel counts hold.
FillSettings Hard()
{
    FillSettings s;
    s.antialias = 0;
    return s;
}

TEST(FloodFillAt, NothingChangesWhenNothingCanMatch)
{
    ImageBuffer picture = FilledPicture(5, 4, 24, 0x808080);
    PixelRect changed{1, 1, 2, 2};
    // The colour already matches the seed within the tolerances.
    ASSERT_EQ(FloodFillAt(picture, Hard(), 0x858585, 0x808080, 2, 2, &changed), 1);
    EXPECT_EQ(CountPixels(picture, 0x808080), 20);
    // A fill that changes nothing leaves an empty changed rectangle.
    EXPECT_EQ(changed.right, changed.left);
    // All tolerances at 0.
    FillSettings zero = Hard();
    zero.tolerance = {0, 0, 0};
    ASSERT_EQ(FloodFillAt(picture, zero, Red, 0x808080, 2, 2), 1);
    EXPECT_EQ(CountPixels(picture, 0x808080), 20);
    // Outside the picture, and at opacity 0.
    ASSERT_EQ(FloodFillAt(picture, Hard(), Red, -1, 5, 0), 1);
    FillSettings clear = Hard();
    clear.opacity = 0;
    ASSERT_EQ(FloodFillAt(picture, clear, Red, 0x808080, 2, 2), 1);
    EXPECT_EQ(CountPixels(picture, 0x808080), 20);
}

TEST(FloodFillAt, AntialiasSoftensTheEdgesLeavingOutsideNeighboursOut)
{
    // An isolated pixel keeps 15/27 of the opacity; its neighbours get 2/27 and 1/27.
    ImageBuffer picture = FilledPicture(5, 5, 24, White);
    Put(picture, 2, 2, 0x000000);
    // The changed rectangle takes an exclusive right and bottom, so 1..4 covers the pixels from 1
    // to 3.
    PixelRect changed;
    ASSERT_EQ(FloodFillAt(picture, FillSettings{}, Red, 0, 2, 2, &changed), 1);
    EXPECT_EQ(Pixel(picture, 2, 2), 141);       // 255 * 15 / 27
    EXPECT_EQ(Pixel(picture, 3, 2), 0xEDEDFF);  // m = 18: 18 + 237 red, 237 green and blue
    EXPECT_EQ(Pixel(picture, 1, 1), 0xF6F6FF);  // m = 9
    EXPECT_EQ(Pixel(picture, 0, 0), White);
    EXPECT_EQ(changed.left, 1);
    EXPECT_EQ(changed.top, 1);
    EXPECT_EQ(changed.right, 4);
    EXPECT_EQ(changed.bottom, 4);

    // In a corner the missing neighbours leave the divisor: 15 + 2 + 2 + 1 = 20.
    ImageBuffer corner = FilledPicture(3, 3, 24, White);
    Put(corner, 0, 0, 0x000000);
    ASSERT_EQ(FloodFillAt(corner, FillSettings{}, Red, 0, 0, 0), 1);
    EXPECT_EQ(Pixel(corner, 0, 0), 191);        // 255 * 15 / 20
    EXPECT_EQ(Pixel(corner, 1, 0), 0xE9E9FF);   // 255 * 2 / 23 = 22: 233 green and blue
}

TEST(SmoothFillMask, WeighsTheNeighbourhoodThatExists)
{
    std::mt19937 rng(3);
    // These sizes include single rows and columns, where most neighbours are missing.
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1, 4}, std::pair{5, 1}, std::pair{2, 2}}) {
        ImageBuffer mask = GreyMask(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(mask, x, y, rng() % 4 ? rng() & 255 : 255);
        // The area asked for reaches one pixel past every edge, and it must be clipped.
        const ImageBuffer smooth = SmoothFillMask(mask, PixelRect{-1, -1, w + 1, h + 1});
        ASSERT_TRUE(smooth);
        // The centre weighs 15, the edges 2 and the corners 1, giving 27 in total when all
        // neighbours exist.
        const int weights[3][3] = {{1, 2, 1}, {2, 15, 2}, {1, 2, 1}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, divisor = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        if (x + i >= 0 && x + i < w && y + j >= 0 && y + j < h) {
                            sum += weights[j + 1][i + 1] * int(Pixel(mask, x + i, y + j));
                            divisor += weights[j + 1][i + 1];
                        }
                ASSERT_EQ(Pixel(smooth, x, y), std::min(255, sum / divisor)) << w << "x" << h << " " << x << "," << y;
            }
        // Outside the area asked for, nothing is worked.
        const ImageBuffer part = SmoothFillMask(mask, PixelRect{0, 0, 1, 1});
        // Only pixel (0,0) is worked, so every other pixel stays 0.
        EXPECT_EQ(CountPixels(part, 0), w * h - (Pixel(smooth, 0, 0) != 0));
    }
}

TEST(FloodFillAt, BlendsOnTrueColourOnlyAndPaletteTakesTheIndex)
{
    FillSettings s = Hard();
    s.blendMode = BlendMultiply;
    ImageBuffer colour = FilledPicture(3, 3, 24, 0xC8C8C8);
    ASSERT_EQ(FloodFillAt(colour, s, 0x808080, 0xC8C8C8, 1, 1), 1);
    // Multiply gives 128 * 200 / 255 = 100 in each channel.
    EXPECT_EQ(CountPixels(colour, 0x646464), 9);  // 128 * 200 / 255 = 100

    // Opacity 128 leaves 255 - 128 = 127 for the existing pixel.
    s.opacity = 128;
    ImageBuffer grey = FilledPicture(3, 3, 8, 200, true);
    ASSERT_EQ(FloodFillAt(grey, s, 0, 200, 1, 1), 1);
    EXPECT_EQ(CountPixels(grey, 99), 9);  // 0 + 200 * 127 / 255, no blend

    s.antialias = 1;
    ImageBuffer palette = FilledPicture(3, 3, 8, 40);
    Put(palette, 2, 2, 41);
    ASSERT_EQ(FloodFillAt(palette, s, 7, 40, 0, 0), 1);
    // The palette picture takes index 7 outright, with no mixing even with antialias on. Index 41
    // differs from the seed, so it is untouched.
    EXPECT_EQ(CountPixels(palette, 7), 8);
    EXPECT_EQ(Pixel(palette, 2, 2), 41);

    ImageBuffer mono = FilledPicture(4, 2, 1, 0);
    ASSERT_EQ(FloodFillAt(mono, s, 1, 0, 0, 0), 1);
    // All 8 mono pixels take the index 1.
    EXPECT_EQ(CountPixels(mono, 1), 8);
}

TEST(FloodFillAt, FillStyleFillsAMidToneRegionThatMatchesItsOwnInverse)
{
    // Once, a fill style marked the region with the inverse of the seed; 0x7F7F7F
    // is within 16 of 0x808080, so the fill stopped before it began.
    ASSERT_TRUE(ColourMatches({16, 16, 16}, InvertColour(0x808080, KindTrueColour, 24), 0x808080, KindTrueColour));
    // The black column at x = 3 bounds the region to 3 by 4 = 12 pixels.
    ImageBuffer picture = FilledPicture(6, 4, 24, 0x808080);
    for (int y = 0; y < 4; ++y)
        Put(picture, 3, y, 0x000000);
    ImageBuffer solid = DuplicateBlock(picture);
    FillSettings styled = Hard();
    styled.fillStyle.fillType = FillGradient;
    // A gradient of one colour, so the styled fill can be held against the solid one.
    styled.fillStyle.gradient.startColour = styled.fillStyle.gradient.endColour = Red;
    PixelRect changed;
    ASSERT_EQ(FloodFillAt(picture, styled, Red, 0x808080, 1, 1, &changed), 1);
    EXPECT_EQ(CountPixels(picture, Red), 12);
    // With an exclusive right edge, 3 means the change stopped before the black column.
    EXPECT_EQ(changed.right, 3);
    // Every other result is the one the solid fill gives.
    ASSERT_EQ(FloodFillAt(solid, Hard(), Red, 0x808080, 1, 1), 1);
    EXPECT_TRUE(SamePixels(picture, solid));
}

} // namespace
