/*
 * Checks the shape rasteriser pixel by pixel. Each test fills a picture with a known colour using
 * FilledPicture, renders a rectangle, ellipse, line, polygon or composited mask through
 * ShapeSettings, and then compares Pixel or CountPixels results with values worked out by hand.
 * Plain() turns antialiasing off and gives outline, fill and paper three distinct colours, so
 * every pixel shows which part of the shape painted it. The vertex tables, the eight-direction
 * segment constraint and the size and content of the standalone masks are checked as plain
 * functions, without any picture.
 */
#include "tools/ShapeRender.h"

#include "tools/Blend.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Four distinct 24-bit values, so a pixel tells at a glance whether it was left alone or painted
// as outline, fill or paper.
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Blue = 0xFF0000;

ShapeSettings Plain()
{
    // Fields not set here keep the defaults of ShapeSettings. Thickness, roundness, fill mode and
    // the rest are set by each test.
    ShapeSettings s;
    s.antialias = 0;
    s.paintColour = Red;
    s.fillColour = Green;
    s.paperColour = Blue;
    return s;
}

// The box is half-open: box {2, 3, 12, 10} covers x 2 to 11 and y 3 to 9.
bool Inside(const PixelRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Every pixel outside the box still white.
bool UntouchedOutside(const ImageBuffer& picture, const PixelRect& box, int width, int height)
{
    // Checks all width × height pixels and stops at the first non-white pixel outside the box.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!Inside(box, x, y) && Pixel(picture, x, y) != White)
                return false;
    return true;
}

TEST(RenderRectangle, OutlineRunsAlongTheBoxAndTheFillInside)
{
    // The outline is drawn inward, t pixels thick. For t = 3, the box {2, 3, 12, 10} leaves the
    // inner fill {5, 6, 9, 7}, a green strip 4 pixels wide and 1 pixel tall.
    for (int t : {1, 3}) {
        ImageBuffer picture = FilledPicture(14, 12, 24, White);
        ShapeSettings s = Plain();
        s.thickness = t;
        const PixelRect box{2, 3, 12, 10};
        // RenderRectangle returns 1 when it draws. Every later test asserts that return value
        // before checking any pixel.
        ASSERT_EQ(RenderRectangle(picture, s, box), 1);
        const PixelRect inner{box.left + t, box.top + t, box.right - t, box.bottom - t};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                // The fill takes the inner rectangle, the outline takes the rest of the box, and
                // everything outside the box stays white.
                const std::int64_t expected = Inside(inner, x, y) ? Green : Inside(box, x, y) ? Red : White;
                ASSERT_EQ(Pixel(picture, x, y), expected) << "t=" << t << " at " << x << "," << y;
            }
    }
}

TEST(RenderRectangle, ThicknessZeroFillsWithoutOutlineAndHollowDrawsNothing)
{
    ImageBuffer picture = FilledPicture(10, 10, 24, White);
    ShapeSettings s = Plain();
    s.thickness = 0;
    s.solidFillMode = 2;  // paper colour
    const PixelRect box{1, 2, 7, 9};
    // With no outline, the paper-colour fill covers the box exactly: 7 - 1 = 6 columns by 9 - 2 =
    // 7 rows, which is 42 blue pixels.
    ASSERT_EQ(RenderRectangle(picture, s, box), 1);
    EXPECT_EQ(CountPixels(picture, Blue), 6 * 7);
    EXPECT_TRUE(UntouchedOutside(picture, box, 10, 10));

    ImageBuffer hollow = FilledPicture(10, 10, 24, White);
    // Fill mode 1 with thickness 0 leaves both the rectangle and the ellipse with nothing to draw,
    // so all 100 pixels stay white.
    s.solidFillMode = 1;
    ASSERT_EQ(RenderRectangle(hollow, s, box), 1);
    EXPECT_EQ(CountPixels(hollow, White), 100);
    ASSERT_EQ(RenderEllipse(hollow, s, box), 1);
    EXPECT_EQ(CountPixels(hollow, White), 100);
}

TEST(RenderRectangle, RoundnessCutsTheCorners)
{
    ShapeSettings s = Plain();
    s.thickness = 0;
    const PixelRect box{0, 0, 40, 40};
    ImageBuffer sharp = FilledPicture(40, 40, 24, White);
    ASSERT_EQ(RenderRectangle(sharp, s, box), 1);
    EXPECT_EQ(Pixel(sharp, 0, 0), Green);

    // At roundness 99, a 40-pixel box loses its corners: (0, 0), (2, 2) and (39, 39) stay white,
    // while the edge midpoints and the centre are filled.
    s.roundness = 99;
    ImageBuffer round = FilledPicture(40, 40, 24, White);
    ASSERT_EQ(RenderRectangle(round, s, box), 1);
    EXPECT_EQ(Pixel(round, 0, 0), White);
    EXPECT_EQ(Pixel(round, 2, 2), White);
    EXPECT_EQ(Pixel(round, 20, 0), Green);
    EXPECT_EQ(Pixel(round, 0, 20), Green);
    EXPECT_EQ(Pixel(round, 39, 39), White);
    EXPECT_EQ(Pixel(round, 20, 20), Green);
}

TEST(RenderShapes, ThickAntialiasedOutlinesStayInsideTheBox)
{
    const PixelRect box{10, 12, 50, 52};
    // Each ellipse shape index is drawn with a 9-pixel outline at the default settings. None may
    // paint outside the box, and each paints the box centre ((10 + 50) / 2, (12 + 52) / 2) = (30,
    // 32).
    for (int shape = 0; shape < EllipseShapeCount; ++shape) {
        ImageBuffer picture = FilledPicture(60, 64, 24, White);
        ShapeSettings s;
        s.thickness = 9;
        s.shape = shape;
        ASSERT_EQ(RenderEllipse(picture, s, box), 1);
        EXPECT_TRUE(UntouchedOutside(picture, box, 60, 64)) << EllipseShapeNames[shape];
        EXPECT_NE(Pixel(picture, 30, 32), White) << EllipseShapeNames[shape];
    }
    ImageBuffer picture = FilledPicture(60, 64, 24, White);
    ShapeSettings s;
    s.thickness = 9;
    s.roundness = 30;
    ASSERT_EQ(RenderRectangle(picture, s, box), 1);
    EXPECT_TRUE(UntouchedOutside(picture, box, 60, 64));
}

TEST(RenderShapes, OpacityMixesAndBlendAppliesOnlyOnTrueColour)
{
    ShapeSettings s = Plain();
    s.thickness = 0;
    s.fillColour = 0x000000;
    s.opacity = 128;
    const PixelRect box{0, 0, 4, 4};
    ImageBuffer picture = FilledPicture(4, 4, 24, White);
    // With opacity 128, each channel becomes fill × 128 / 255 + picture × 127 / 255, using integer
    // division. Black over white gives 127 = 0x7F.
    ASSERT_EQ(RenderRectangle(picture, s, box), 1);
    // 0 * 128 / 255 + 255 * 127 / 255
    EXPECT_EQ(Pixel(picture, 1, 1), 0x7F7F7F);

    s.opacity = 255;
    s.fillColour = 0x808080;
    s.blendMode = BlendMultiply;
    ImageBuffer colour = FilledPicture(4, 4, 24, 0xC8C8C8);
    ASSERT_EQ(RenderRectangle(colour, s, box), 1);
    EXPECT_EQ(Pixel(colour, 2, 2), 0x646464);  // 128 * 200 / 255 = 100

    // This is an 8-bit grey picture. The multiply mode is not applied, so the fill value 128
    // replaces 200 instead of giving 100.
    ImageBuffer grey = FilledPicture(4, 4, 8, 200, true);
    s.fillColour = 128;
    ASSERT_EQ(RenderRectangle(grey, s, box), 1);
    EXPECT_EQ(Pixel(grey, 2, 2), 128);
}

TEST(RenderShapes, PalettePicturesGetNoEdgeCoverage)
{
    // An 8-bit picture without the grey flag. Antialiasing is requested, yet the sum check shows
    // that every pixel ends up exactly 200, 100 or 0.
    ImageBuffer picture = FilledPicture(30, 30, 8, 0);
    ShapeSettings s;
    s.antialias = 1;
    s.thickness = 3;
    s.paintColour = 200;
    s.fillColour = 100;
    ASSERT_EQ(RenderEllipse(picture, s, PixelRect{2, 2, 28, 27}), 1);
    const int painted = CountPixels(picture, 200), filled = CountPixels(picture, 100);
    EXPECT_GT(painted, 0);
    EXPECT_GT(filled, 0);
    EXPECT_EQ(painted + filled + CountPixels(picture, 0), 30 * 30);
}

TEST(RenderShapes, ShadowLiesInItsDirectionUnderTheShape)
{
    ShapeSettings s = Plain();
    s.thickness = 0;
    s.shadow = 1;
    s.shadowSettings.colourType = 2;
    s.shadowSettings.customColour = 0x000000;
    s.shadowSettings.direction = 4;  // left
    s.shadowSettings.offset = 6;
    s.shadowSettings.softness = 5;
    // The shape covers 20 to 29. A shadow moved 6 pixels to the left reaches (16, 25). It has no
    // vertical offset, so (25, 17) and (25, 33) stay white, and (11, 25) is beyond it.
    const PixelRect box{20, 20, 30, 30};
    ImageBuffer picture = FilledPicture(60, 60, 24, White);
    ASSERT_EQ(RenderRectangle(picture, s, box), 1);
    EXPECT_EQ(Pixel(picture, 25, 25), Green);
    EXPECT_EQ(Pixel(picture, 16, 25), 0x000000);  // 6 to the left, level with the shape
    EXPECT_EQ(Pixel(picture, 25, 33), White);
    EXPECT_EQ(Pixel(picture, 25, 17), White);
    EXPECT_EQ(Pixel(picture, 11, 25), White);

    // On a grey picture the custom colour becomes the nearest grey level.
    ImageBuffer grey = FilledPicture(60, 60, 8, 255, true);
    ShapeSettings g = s;
    g.fillColour = 200;
    g.shadowSettings.customColour = 0x0000FF;  // pure red: nearest grey 85
    ASSERT_EQ(RenderRectangle(grey, g, box), 1);
    EXPECT_EQ(Pixel(grey, 25, 25), 200);
    EXPECT_EQ(Pixel(grey, 16, 25), 85);

    // No shadow below full opacity, for hollow shapes or through a blend mode.
    for (int variant = 0; variant < 3; ++variant) {
        ShapeSettings v = s;
        if (variant == 0)
            v.opacity = 254;
        if (variant == 1) {
            v.solidFillMode = 1;
            v.thickness = 1;
        }
        if (variant == 2)
            v.blendMode = BlendDarken;
        ImageBuffer other = FilledPicture(60, 60, 24, White);
        ASSERT_EQ(RenderRectangle(other, v, box), 1);
        EXPECT_EQ(Pixel(other, 16, 25), White) << variant;
    }
}

TEST(RenderLine, ThinLineCoversItsPixelsEndToEnd)
{
    // Flat caps end the pen at the end point, whose pixel centre then lies on the
    // edge and stays out; square caps reach half a pen further and take it in.
    struct Case {
        int thickness, cap, last;
    };
    // Each case holds the thickness, the cap and the last x that must be red. The line starts at x
    // 3, so it has last - 3 + 1 = last - 2 red pixels, for example 9 pixels when the line ends at
    // 11.
    for (const Case c : {Case{0, 0, 11}, Case{1, 0, 11}, Case{1, 1, 12}, Case{0, 2, 12}}) {
        ImageBuffer picture = FilledPicture(20, 10, 24, White);
        ShapeSettings s = Plain();
        s.thickness = c.thickness;
        s.startCap = s.endCap = c.cap;
        const QPoint a(3, 5), b(12, 5);
        const PixelRect box = LineBox(a, b);
        // RenderLine takes the end points relative to the top-left of the box, so they are shifted
        // by box.left and box.top.
        ASSERT_EQ(RenderLine(picture, s, box, a.x() - box.left, a.y() - box.top, b.x() - box.left,
                             b.y() - box.top),
                  1);
        EXPECT_EQ(CountPixels(picture, Red), c.last - 2) << c.thickness << " " << c.cap;
        for (int x = 3; x <= c.last; ++x)
            EXPECT_EQ(Pixel(picture, x, 5), Red) << x;
    }
}

TEST(RenderLine, ArrowStartCapShowsOnlyAtThePressPoint)
{
    ImageBuffer picture = FilledPicture(40, 30, 24, White);
    ShapeSettings s = Plain();
    s.thickness = 3;
    s.startCap = 5;  // Arrow
    s.endCap = 0;    // Flat
    const QPoint start(10, 15), end(30, 15);
    const PixelRect box = LineBox(start, end);
    ASSERT_EQ(RenderLine(picture, s, box, start.x() - box.left, 0, end.x() - box.left, 0), 1);
    // The 3-pixel pen runs along y 14 to 16. The arrow reaches three pixels before the start and
    // three rows below the axis, but only near the start: (20, 18) and (28, 18) stay white.
    EXPECT_EQ(Pixel(picture, 7, 15), Red);   // the arrow's tip reaches past the start
    EXPECT_EQ(Pixel(picture, 12, 18), Red);  // and is wider than the line
    EXPECT_EQ(Pixel(picture, 20, 15), Red);
    EXPECT_EQ(Pixel(picture, 20, 18), White);
    EXPECT_EQ(Pixel(picture, 28, 18), White);
    for (int x = 31; x < 40; ++x)
        EXPECT_EQ(Pixel(picture, x, 15), White) << x;
}

TEST(RenderLine, EachCapHasItsShapeAtEitherEnd)
{
    // A 6-pixel pen from (10, 15) to (30, 15). Probes beyond and beside an end,
    // as (distance out along the line, distance off it), mirrored for the end cap.
    struct Probe {
        int along, off;
    };
    // The last probe uses a negative distance, so it lies back over the line, 5 pixels off it.
    // That is outside the pen's half-width of 3, so only the arrow's barbs reach it. For example,
    // at the start it is x = 10 - (-4) = 14.
    const Probe probes[] = {{2, 0}, {2, 2}, {2, 4}, {-4, 5}};
    const bool painted[6][4] = {
        {false, false, false, false},  // flat: nothing past the end
        {true, true, false, false},    // square: half a pen further
        {true, true, false, false},    // round: radius 3
        {true, false, false, false},   // triangle: narrows to a point half a pen out
        {true, true, true, false},     // diamond: an anchor wider than the pen
        {true, true, false, true},     // arrow: tip out, barbs back along the line
    };
    for (int cap = 0; cap < 6; ++cap) {
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            ImageBuffer picture = FilledPicture(40, 30, 24, White);
            ShapeSettings s = Plain();
            s.thickness = 6;
            (atEnd ? s.endCap : s.startCap) = cap;
            const PixelRect box = LineBox({10, 15}, {30, 15});
            ASSERT_EQ(RenderLine(picture, s, box, 0, 0, 20, 0), 1);
            for (int i = 0; i < 4; ++i) {
                const int x = atEnd ? 30 + probes[i].along : 10 - probes[i].along;
                // Each probe is checked above the axis and mirrored below it, so every cap must be
                // symmetric about the line.
                EXPECT_EQ(Pixel(picture, x, 15 - probes[i].off) == Red, painted[cap][i])
                    << "cap " << cap << (atEnd ? " at the end" : " at the start") << ", probe " << i;
                EXPECT_EQ(Pixel(picture, x, 15 + probes[i].off) == Red, painted[cap][i]) << "mirror";
            }
            // The other end stays flat.
            EXPECT_EQ(Pixel(picture, atEnd ? 8 : 32, 15), White) << cap;
        }
    }
}

TEST(RenderLine, SmoothedCapsJoinTheStrokeWithoutASeam)
{
    // A 9-pixel pen from (20, 15) to (50, 15) with a cap at one end, the other flat: the
    // column of the capped end point lies where stroke and cap meet and is fully covered.
    for (int cap = 1; cap < 6; ++cap) {
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            ImageBuffer picture = FilledPicture(70, 30, 24, White);
            ShapeSettings s = Plain();
            s.antialias = 1;
            s.thickness = 9;
            (atEnd ? s.endCap : s.startCap) = cap;
            const PixelRect box = LineBox({20, 15}, {50, 15});
            ASSERT_EQ(RenderLine(picture, s, box, 0, 0, 30, 0), 1);
            const int x = atEnd ? 50 : 20;
            for (int y = 12; y <= 18; ++y)
                EXPECT_EQ(Pixel(picture, x, y), Red)
                    << "cap " << cap << (atEnd ? " at the end" : " at the start") << ", row " << y;
        }
    }
}

TEST(CompositeMask, MixesEachChannelByTheMaskAndBlendsFirst)
{
    // A fixed seed makes the random pictures and masks the same on every run.
    std::mt19937 rng(7);
    const int w = 9, h = 7;
    for (int depth : {4, 8, 24, 32}) {
        for (int mode : {BlendNormal, BlendScreen}) {
            ImageBuffer picture = FilledPicture(w, h, depth, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    Put(picture, x, y, depth == 4 ? rng() & 15 : depth == 8 ? rng() & 255 : rng() & 0xFFFFFFFF);
            ImageBuffer before = DuplicateBlock(picture);
            ImageBuffer mask = FilledPicture(6, 5, 8, 0, true);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                    Put(mask, x, y, rng() & 255);
            ImageBuffer fill = FilledPicture(2, 2, 24, 0x102030);
            const std::uint32_t colour = depth == 4 ? 9 : depth == 8 ? 77 : 0x4080C0;
            // As the expected values below show, the mask is placed at (4, -1) and the 2 by 2 fill
            // at (5, 2). At depth 4 no fill is passed, so the flat colour is used everywhere.
            CompositeMask(picture, mask, 4, -1, colour, mode, depth == 4 ? nullptr : &fill, 5, 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = static_cast<std::uint32_t>(Pixel(before, x, y));
                    // The 6 by 5 mask at (4, -1) covers x 4 to 9 and y 0 to 3. Mask row 0 lies
                    // above the picture, so picture row y reads mask row y + 1.
                    const bool covered = x >= 4 && y >= 0 && x < 10 && y < 4;
                    const int m = covered ? static_cast<int>(Pixel(mask, x - 4, y + 1)) : 0;
                    const bool inFill = depth != 4 && x >= 5 && x < 7 && y >= 2 && y < 4;
                    const std::uint32_t k = inFill ? 0x102030 : colour;
                    std::uint32_t expected;
                    if (depth <= 8) {
                        // At 4 and 8 bits, the single value is mixed using only the low byte of
                        // the source colour, and the blend mode is never applied.
                        const int kk = static_cast<int>(k & 0xFF);
                        expected = static_cast<std::uint32_t>(kk * m / 255 + int(p) * (255 - m) / 255);
                    } else {
                        // The top byte of the old pixel passes through unchanged. Only the three
                        // lower bytes are mixed.
                        expected = p & 0xFF000000u;
                        for (int shift = 0; shift <= 16; shift += 8) {
                            const int pc = (p >> shift) & 0xFF;
                            int kc = (k >> shift) & 0xFF;
                            if (depth == 24)
                                kc = BlendChannel(mode, kc, pc);
                            expected |= static_cast<std::uint32_t>(kc * m / 255 + pc * (255 - m) / 255) << shift;
                        }
                    }
                    ASSERT_EQ(Pixel(picture, x, y), expected)
                        << "depth " << depth << " mode " << mode << " at " << x << "," << y;
                }
        }
    }
}

TEST(EllipseShapeVertices, FollowTheTablesWithTruncationTowardZero)
{
    using V = std::vector<QPoint>;
    // Every vertex list closes by repeating its first point, so a 3-vertex shape gives four
    // points.
    EXPECT_EQ(EllipseShapeVertices(1, 10, 8), (V{{5, 0}, {10, 8}, {0, 8}, {5, 0}}));
    EXPECT_EQ(EllipseShapeVertices(2, 100, 100), (V{{50, 0}, {100, 86}, {0, 86}, {50, 0}}));
    // 216 degrees lands at 50 - 29.39: truncated to 21, not floored to 20.
    EXPECT_EQ(EllipseShapeVertices(5, 100, 100), (V{{50, 0}, {97, 35}, {79, 90}, {21, 90}, {3, 35}, {50, 0}}));
    EXPECT_EQ(EllipseShapeVertices(13, 100, 100),
              (V{{30, 0}, {70, 0}, {100, 30}, {100, 70}, {70, 100}, {30, 100}, {0, 70}, {0, 30}, {30, 0}}));
    EXPECT_EQ(EllipseShapeVertices(16, 100, 100),
              (V{{0, 50}, {30, 0}, {30, 30}, {100, 30}, {100, 70}, {30, 70}, {30, 100}, {0, 50}}));
    EXPECT_EQ(EllipseShapeVertices(17, 100, 100),
              (V{{100, 50}, {70, 0}, {70, 30}, {0, 30}, {0, 70}, {70, 70}, {70, 100}, {100, 50}}));
    const V happy = EllipseShapeVertices(8, 100, 100);
    ASSERT_EQ(happy.size(), 11u);
    EXPECT_EQ(happy[1], QPoint(67, 26));  // inner radius 50 * 1400 / 2280 = 30, at 36 degrees
    const V eight = EllipseShapeVertices(12, 100, 100);
    ASSERT_EQ(eight.size(), 17u);
    EXPECT_EQ(eight[1], QPoint(65, 14));  // a = 15, b = 21
    EXPECT_EQ(eight[2], QPoint(86, 14));

    // The expected number of distinct vertices for each shape index. The list size is that count
    // plus one for the closing point, and a count of 0 means an empty list.
    const int counts[EllipseShapeCount] = {0, 3, 3, 4, 8, 5, 5, 10, 10, 12, 6, 6, 16, 8, 8, 5, 7, 7};
    for (int shape = 0; shape < EllipseShapeCount; ++shape) {
        const V v = EllipseShapeVertices(shape, 60, 40);
        EXPECT_EQ(v.size(), counts[shape] ? counts[shape] + 1u : 0u) << shape;
        if (!v.empty()) {
            EXPECT_EQ(v.front(), v.back());
        }
    }
    EXPECT_TRUE(EllipseShapeIsRegular(2));
    EXPECT_TRUE(EllipseShapeIsRegular(14));
    EXPECT_FALSE(EllipseShapeIsRegular(3));
    EXPECT_FALSE(EllipseShapeIsRegular(15));
}

TEST(ConstrainSegment, SnapsToTheNearestOfEightDirections)
{
    const QPoint s(0, 0);
    // 40 degrees above the horizontal becomes the exact diagonal of max(|dx|, |dy|).
    EXPECT_EQ(ConstrainSegment(s, {100, -84}), QPoint(100, -100));
    EXPECT_EQ(ConstrainSegment(s, {-100, -84}), QPoint(-100, -100));
    EXPECT_EQ(ConstrainSegment(s, {-100, 84}), QPoint(-100, 100));
    EXPECT_EQ(ConstrainSegment(s, {100, 84}), QPoint(100, 100));
    // A slope of 10 in 100 is closer to horizontal than to diagonal, so y drops to 0 and x keeps
    // its full 100.
    EXPECT_EQ(ConstrainSegment(s, {100, 10}), QPoint(100, 0));
    EXPECT_EQ(ConstrainSegment(s, {-100, 30}), QPoint(-100, 0));
    EXPECT_EQ(ConstrainSegment(s, {10, 100}), QPoint(0, 100));
    EXPECT_EQ(ConstrainSegment(s, {-10, -100}), QPoint(0, -100));
    // The snap is measured from the given start point, not from the origin. A segment that is
    // already vertical comes back unchanged.
    EXPECT_EQ(ConstrainSegment(QPoint(5, 5), {5, 40}), QPoint(5, 40));  // already vertical
}

TEST(RenderShapeMask, GeometryOfTheMasks)
{
    ShapeMaskRequest line;
    line.box = {0, 0, 10, 4};
    line.thickness = 4;
    line.penGrey = 255;
    line.x2 = 10;
    // A line mask with a 4-pixel pen across a 10 by 4 box. The mask is padded by 20 pixels on each
    // axis and is an 8-bit grey image.
    const ImageBuffer lineMask = RenderShapeMask(line);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(GetImageBufferInfo(lineMask, &w, &h, nullptr, nullptr));
    EXPECT_EQ(w, 10 + 20);  // (4 / 2 + 4) * 2 + 8
    EXPECT_EQ(h, 4 + 20);
    EXPECT_EQ(ClassifyImageKind(lineMask), KindGreyScale);

    ShapeMaskRequest ellipse;
    ellipse.operation = ShapeEllipse;
    ellipse.box = {4, 4, 24, 14};
    ellipse.fillGrey = 90;
    ellipse.antialias = 0;
    const ImageBuffer ellipseMask = RenderShapeMask(ellipse);
    ASSERT_TRUE(GetImageBufferInfo(ellipseMask, &w, &h, nullptr, nullptr));
    // The mask is 28 by 18, four more than the box's right and bottom edges. The centre of the box
    // holds fillGrey, and the box corner (4, 4) lies outside the ellipse.
    EXPECT_EQ(w, 28);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(Pixel(ellipseMask, 14, 9), 90);
    EXPECT_EQ(Pixel(ellipseMask, 4, 4), 0);

    ShapeMaskRequest bad = ellipse;
    bad.operation = 9;
    // An unknown operation number yields a mask that tests false, rather than an image.
    EXPECT_FALSE(RenderShapeMask(bad));
}

TEST(RenderPolygon, EvenOddFillLeavesTheOverlapEmpty)
{
    // Two overlapping squares drawn as one closed path: the shared part is outside.
    const QPoint points[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}, {7, 7}, {17, 7}, {17, 17}, {7, 17}, {7, 7}};
    ImageBuffer picture = FilledPicture(20, 20, 24, White);
    ShapeSettings s = Plain();
    s.thickness = 0;
    // Thickness 0 draws only the fill, so green marks inside, while white marks the overlap and
    // the area beyond both squares.
    ASSERT_EQ(RenderPolygon(picture, s, points, 10), 1);
    EXPECT_EQ(Pixel(picture, 4, 4), Green);
    EXPECT_EQ(Pixel(picture, 9, 9), White);
    EXPECT_EQ(Pixel(picture, 15, 15), Green);
    EXPECT_EQ(Pixel(picture, 18, 18), White);
}

} // namespace
