// Strokes: the coverage maximum, the palette rule, clipping, the airbrush build-up,
// the spray can and the selective undo.
#include "tools/Brush.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int W(const ImageBuffer& image) { return ImageWidth(image.Data()); }
int H(const ImageBuffer& image) { return ImageHeight(image.Data()); }
int Depth(const ImageBuffer& image) { return ImageDepth(image.Data()); }
std::int64_t Pixel(const ImageBuffer& image, int x, int y) { return GetImagePixel(image.Data(), x, y); }
// The expected mix of a start value toward k at cover m, with each term truncated on its own.
// Mix(200, 20, 100) = 200 × 155 / 255 + 20 × 100 / 255 = 121 + 7 = 128. At m = 255 the result is k
// exactly, and at m = 0 it is the start.
int Mix(int start, int k, int m) { return start * (255 - m) / 255 + k * m / 255; }

bool SameBytes(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

// 32-bit pictures are made without a palette. Other depths take the standard palette for
// paletteCode, or none when the code is negative, as for 24 bits. Every pixel is then set to
// value.
ImageBuffer Filled(int w, int h, int depth, std::int64_t value, int paletteCode = -1)
{
    PaletteTriplets triplets{};
    ImageBuffer image;
    if (depth == 32) {
        image = CreateImageBufferNoPalette(w, h, 32);
    } else {
        if (paletteCode >= 0)
            MakeStandardPalette(&triplets, paletteCode);
        image = CreateImageBuffer(w, h, paletteCode >= 0 ? &triplets : nullptr, depth);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(image.Data(), x, y, value);
    return image;
}

ImageBuffer Noise(int w, int h, int depth, std::uint32_t seed, int paletteCode = -1)
{
    ImageBuffer image = Filled(w, h, depth, 0, paletteCode);
    PaintRandom random;
    random.Seed(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mixes three generator outputs into one value. It then keeps the low 32 bits for
            // depths of 24 and up, otherwise the low depth bits.
            const std::int64_t v = std::int64_t(random.Next()) << 17 ^ random.Next() << 2 ^ random.Next();
            SetImagePixel(image.Data(), x, y, depth >= 24 ? (v & 0xFFFFFFFF) : (v & ((1 << depth) - 1)));
        }
    return image;
}

struct Picture {
    const char* name;
    int depth;
    int paletteCode;  // 10 grey ramp, 3 sixteen colours, 0 black and white
    ImageKind kind;
};

// Each row pairs a depth and palette code with the image kind it is meant to classify as. The rule
// tests loop over all six.
const Picture kPictures[] = {
    {"24-bit", 24, -1, KindTrueColour}, {"32-bit", 32, -1, KindTrueColour},
    {"grey", 8, 10, KindGreyScale},     {"8-bit palette", 8, 3, KindPaletteColour},
    {"4-bit palette", 4, 3, KindPaletteColour}, {"mono", 1, 0, KindMono},
};

// Settings shared by the stroke tests: full opacity, every tool at size 16 (a 20-pixel stamp), the
// soft type for brush, eraser and undo, and a spray 32 wide at flow 5.
ToolSettings Settings()
{
    ToolSettings s;
    s.opacity = 255;
    s.brushSize = s.airbrushSize = s.eraserSize = s.undoSize = s.penSize = 16;
    s.brushType = s.eraserType = s.undoType = StampSoft;
    s.airbrushFlow = 50;
    s.spraySize = 32;
    s.sprayFlow = 5;
    return s;
}

// One stroke as the overlay drives it: press at the first point, hold for some
// timer ticks there, then move through the rest.
struct StrokeRun {
    std::unique_ptr<StrokeContext> context;
    StrokeStatus status = StrokeStatus::Started;
};

// Returns early when BeginStroke refuses the stroke, leaving the context null and the reason in
// run.status. Hold ticks run only while the stroke keeps its timer, then each further point is
// drawn with StrokeTo.
StrokeRun Paint(ImageBuffer& picture, ToolSettings& settings, int tool, std::uint32_t colour,
                const std::vector<QPoint>& points, int holdTicks = 0, const ImageBuffer* undo = nullptr,
                std::uint32_t seed = 1)
{
    StrokeRun run;
    StrokeOptions options;
    options.seed = seed;
    run.context = BeginStroke(picture, settings, tool, colour, points.front(), options, undo, &run.status);
    if (!run.context)
        return run;
    for (int i = 0; i < holdTicks && run.context->timerActive; ++i)
        StrokeTick(*run.context, picture, settings, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        StrokeTo(*run.context, picture, points[i], undo);
    return run;
}

TEST(StrokeUndoLevel, IsThePictureAtThePressByteForByte)
{
    // Stamps reach some rows only, at the picture's edges too; the level must hold
    // every row as it was, header and palette included.
    struct Case {
        int depth;
        int paletteCode;
        int tool;
    };
    // Each case varies depth, palette and tool. The points start off the picture and reach the far
    // corner (149, 299), so stamps are clipped at both edges and only some rows are touched.
    for (const Case c : {Case{24, -1, FreehandBrush}, Case{32, -1, FreehandPen}, Case{8, 3, FreehandEraser},
                         Case{4, 3, FreehandBrush}, Case{1, 0, FreehandSpray}}) {
        ToolSettings s = Settings();
        ImageBuffer picture = Noise(150, 300, c.depth, 3, c.paletteCode);
        const ImageBuffer before = DuplicateBlock(picture);
        StrokeRun run = Paint(picture, s, c.tool, 1, {{-3, 2}, {40, 120}, {149, 299}, {60, 200}});
        ASSERT_TRUE(run.context) << c.depth;
        EXPECT_FALSE(SameBytes(picture, before)) << c.depth;
        // PictureAtPress gives back the picture as it was at the press, which must match the copy
        // taken before painting byte for byte.
        const ImageBuffer level = PictureAtPress(*run.context, picture);
        EXPECT_TRUE(SameBytes(level, before)) << c.depth;
        // The stroke is over: nothing more is painted.
        const ImageBuffer painted = DuplicateBlock(picture);
        // Once PictureAtPress has been called the stroke is finished: StrokeTo returns an empty
        // rectangle and leaves the picture alone.
        EXPECT_TRUE(IsEmptyRect(StrokeTo(*run.context, picture, {10, 280})));
        EXPECT_TRUE(SameBytes(picture, painted)) << c.depth;
    }
    // A picture that changed its size meanwhile gives no level, and no pixels are read past it.
    ToolSettings s = Settings();
    ImageBuffer picture = Filled(40, 40, 24, 0xFFFFFF);
    StrokeRun run = Paint(picture, s, FreehandBrush, 0, {{10, 10}});
    ASSERT_TRUE(run.context);
    ImageBuffer smaller = Filled(20, 20, 24, 0xFFFFFF);
    // The stroke began on a 40 × 40 picture. Given a 20 × 20 one, it paints nothing and
    // PictureAtPress returns an empty buffer.
    EXPECT_TRUE(IsEmptyRect(StrokeTo(*run.context, smaller, {12, 12})));
    EXPECT_FALSE(PictureAtPress(*run.context, smaller));
}

TEST(StampLine, VisitsEveryStepFromTheSmallerEndWithBothEnds)
{
    struct Case {
        QPoint from, to;
        std::vector<QPoint> expected;
    };
    // Each expected list fixes the order of the visits as well as the points, with both ends
    // included; a zero-length line visits its one point once. (4, 1) to (0, 0) is walked from (0,
    // 0), so the walk does not always begin at the first argument.
    const Case cases[] = {
        {{2, 2}, {2, 2}, {{2, 2}}},
        {{0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {{3, 0}, {0, 0}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {{4, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {{1, 5}, {3, 0}, {{3, 0}, {3, 1}, {3, 2}, {2, 3}, {2, 4}, {1, 5}}},
        {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<QPoint> visited;
        StampLine(c.from, c.to, [&](int x, int y) { visited.emplace_back(x, y); });
        EXPECT_EQ(visited, c.expected) << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
    }
}

TEST(StrokeRules, CrossingAndRetracingNeverDarken)
{
    ToolSettings s = Settings();
    ImageBuffer once = Filled(80, 80, 24, 0xFFFFFF);
    // The same line drawn once and retraced three times must give identical bytes, because cover
    // is the maximum per pixel, not a sum.
    Paint(once, s, FreehandBrush, 0, {{10, 40}, {70, 40}});
    ImageBuffer thrice = Filled(80, 80, 24, 0xFFFFFF);
    Paint(thrice, s, FreehandBrush, 0, {{10, 40}, {70, 40}, {10, 40}, {70, 40}});
    EXPECT_TRUE(SameBytes(once, thrice));

    // A loop crossing itself: every pixel is the start mixed by the strongest cover.
    ImageBuffer loop = Filled(80, 80, 24, 0xFFFFFF);
    StrokeRun run = Paint(loop, s, FreehandBrush, 0, {{10, 40}, {70, 40}, {40, 10}, {40, 70}, {10, 40}});
    ASSERT_TRUE(run.context);
    // The strongest value in the brush stamp sets the darkest grey any pixel can reach: black
    // mixed over white at that cover.
    int strongest = 0;
    const ImageBuffer stamp = BuildToolStamp(s, FreehandBrush, KindTrueColour);
    for (int y = 0; y < H(stamp); ++y)
        for (int x = 0; x < W(stamp); ++x)
            strongest = std::max<int>(strongest, GetImagePixel(stamp.Data(), x, y));
    const int darkest = Mix(255, 0, strongest);
    int atDarkest = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            // The context's coverage row holds, for each pixel, the strongest cover the stroke has
            // laid there. Each pixel must be the white start mixed toward black by exactly that
            // amount, in all three channels.
            const int m = int(run.context->coverage.Row(y)[x]);
            const int grey = Mix(255, 0, m);
            ASSERT_EQ(Pixel(loop, x, y), grey | grey << 8 | grey << 16) << x << "," << y;
            atDarkest += grey == darkest;
        }
    EXPECT_GT(atDarkest, 0);
    // (40, 40) is where the horizontal and vertical passes of the loop cross.
    EXPECT_EQ(Pixel(loop, 40, 40), darkest | darkest << 8 | darkest << 16);
}

TEST(StrokeRules, GreyPicturesMixTheLevel)
{
    ToolSettings s = Settings();
    s.brushType = StampHard;
    s.opacity = 100;
    ImageBuffer picture = Filled(40, 40, 8, 200, 10);
    Paint(picture, s, FreehandBrush, 20, {{20, 20}, {22, 20}});
    // A hard stamp at opacity 100 covers with 100, so grey level 200 mixed toward 20 gives 121 + 7
    // = 128 under it. (0, 0) lies outside every stamp of the stroke and keeps 200.
    EXPECT_EQ(Pixel(picture, 20, 20), Mix(200, 20, 100));
    EXPECT_EQ(Pixel(picture, 0, 0), 200);
}

TEST(StrokeRules, PalettePicturesTakeTheIndexWhereTheStampExceeds127)
{
    struct Case {
        int opacity;
        bool paints;
    };
    // 128 is the lowest of these opacities whose hard stamp exceeds 127 and so sets the index; at
    // 127 the picture keeps index 1 everywhere.
    const Case cases[] = {{255, true}, {128, true}, {127, false}};
    for (const Picture& kind : kPictures) {
        if (kind.kind != KindPaletteColour && kind.kind != KindMono)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << " opacity " << c.opacity);
            ToolSettings s = Settings();
            s.opacity = c.opacity;
            s.brushSoftness = 1;  // soft settings are ignored: the stamp is hard
            ImageBuffer picture = Filled(40, 40, kind.depth, 1, kind.paletteCode);
            ASSERT_EQ(ClassifyImageKind(picture), kind.kind);
            // Mono pictures paint index 0 and palette pictures paint index 5, both over the
            // background index 1.
            const std::uint32_t index = kind.depth == 1 ? 0 : 5;
            StrokeRun run = Paint(picture, s, FreehandBrush, index, {{20, 20}});
            ASSERT_TRUE(run.context);
            // The expected pattern is the hard size-16 stamp with its 20-pixel box at 10..29, that
            // is, the press point 20 minus half the width.
            const ImageBuffer hard = BuildRoundStamp(16, 1, StampRound, StampHard, 255, KindTrueColour);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool covered = GetImagePixel(hard.Data(), x, y) > 0;
                    EXPECT_EQ(Pixel(picture, 10 + x, 10 + y), (covered && c.paints) ? index : 1) << x << "," << y;
                }
        }
    }
}

// The per-pixel reading of the blend rules, for holding the row loops against.
void ReferenceStamp(ImageBuffer& picture, const ImageBuffer& start, std::vector<int>& coverage,
                    const ImageBuffer& stamp, int x, int y, std::uint32_t k, bool threshold,
                    const ImageBuffer* undo)
{
    // The stamp's centre lands on (x, y): its left edge is x − width / 2, so a 5-wide stamp at x =
    // 3 starts at column 1. Pixels off the picture are skipped one by one.
    const int left = x - W(stamp) / 2, top = y - H(stamp) / 2;
    for (int j = 0; j < H(stamp); ++j)
        for (int i = 0; i < W(stamp); ++i) {
            const int px = left + i, py = top + j;
            if (px < 0 || py < 0 || px >= W(picture) || py >= H(picture))
                continue;
            const int m = int(GetImagePixel(stamp.Data(), i, j));
            // Threshold mode writes the index wherever the cover exceeds 127, and it neither reads
            // nor updates coverage.
            if (threshold) {
                if (m > 127)
                    SetImagePixel(picture.Data(), px, py, k);
                continue;
            }
            int& c = coverage[std::size_t(py) * W(picture) + px];
            // A pixel changes only when this cover beats the strongest so far. The new value is
            // then mixed from the start image rather than the current pixel, so overlapping stamps
            // never compound.
            if (m <= c)
                continue;
            c = m;
            const std::uint32_t s = std::uint32_t(Pixel(start, px, py));
            // The selective undo mixes toward the undo image's pixel; every other tool mixes
            // toward the colour k.
            const std::uint32_t source = undo ? std::uint32_t(Pixel(*undo, px, py)) : k;
            std::uint32_t out = 0;
            if (Depth(picture) >= 24) {
                for (int shift = 0; shift < 24; shift += 8)
                    out |= std::uint32_t(Mix((s >> shift) & 0xFF, (source >> shift) & 0xFF, m)) << shift;
                // On 24- and 32-bit pictures the three low bytes mix per channel. The top byte
                // mixes too when undoing and otherwise keeps the start's. Below 24 bits the stored
                // level or index is mixed as a single number.
                out |= undo ? std::uint32_t(Mix(s >> 24, source >> 24, m)) << 24 : (s & 0xFF000000u);
            } else {
                out = std::uint32_t(Mix(int(s), int(source), m));
            }
            SetImagePixel(picture.Data(), px, py, out);
        }
}

TEST(StrokeRules, RowLoopsMatchThePixelReading)
{
    for (const Picture& kind : kPictures) {
        for (int tool : {FreehandBrush, FreehandSpray, FreehandSelectiveUndo}) {
            SCOPED_TRACE(testing::Message() << kind.name << " tool " << tool);
            ImageBuffer picture = Noise(37, 29, kind.depth, 11, kind.paletteCode);
            const ImageBuffer undo = Noise(37, 29, kind.depth, 12, kind.paletteCode);
            ImageBuffer expected = DuplicateBlock(picture);
            const ImageBuffer start = DuplicateBlock(picture);
            std::vector<int> coverage(37 * 29, 0);
            ToolSettings s = Settings();
            const std::uint32_t colour = kind.depth >= 24 ? 0x123456 : (kind.depth == 1 ? 1 : 6);
            // The press at (-100, -100) lays nothing on the picture, so every change comes from
            // the StampAt calls below.
            StrokeRun run = Paint(picture, s, tool, colour, {{-100, -100}}, 0, &undo);
            ASSERT_TRUE(run.context);
            // Only the brush on palette and mono pictures uses the index threshold. Spray and undo
            // mix the stored values as numbers there too.
            const bool threshold =
                tool == FreehandBrush && (kind.kind == KindPaletteColour || kind.kind == KindMono);
            PaintRandom random;
            random.Seed(5);
            for (int n = 0; n < 40; ++n) {
                // Stamps of varied strength at varied places, edges included.
                ImageBuffer stamp = Filled(5 + n % 7, 4 + n % 5, 8, 0, 10);
                for (int y = 0; y < H(stamp); ++y)
                    for (int x = 0; x < W(stamp); ++x)
                        SetImagePixel(stamp.Data(), x, y, random.Next() & 0xFF);
                // Places run from -4 to 40 across and from -4 to 32 down, so stamps stick out past
                // every edge of the 37 × 29 picture.
                const int x = random.Next() % 45 - 4, y = random.Next() % 37 - 4;
                StampAt(*run.context, picture, stamp, x, y, &undo);
                ReferenceStamp(expected, start, coverage, stamp, x, y, colour, threshold,
                               tool == FreehandSelectiveUndo ? &undo : nullptr);
                // The comparison runs after each stamp, so a failure names the first stamp where
                // the row loops leave the pixel reading.
                ASSERT_TRUE(SameBytes(picture, expected)) << "stamp " << n;
            }
        }
    }
}

TEST(StrokeRules, OpacityZeroChangesNothing)
{
    for (const Picture& kind : kPictures) {
        for (int tool : {FreehandPen, FreehandBrush, FreehandAirbrush, FreehandEraser, FreehandSpray,
                         FreehandSelectiveUndo}) {
            SCOPED_TRACE(testing::Message() << kind.name << " tool " << tool);
            ToolSettings s = Settings();
            s.opacity = 0;
            ImageBuffer picture = Noise(30, 30, kind.depth, 3, kind.paletteCode);
            const ImageBuffer before = DuplicateBlock(picture);
            const ImageBuffer undo = Noise(30, 30, kind.depth, 4, kind.paletteCode);
            // Every tool and kind must leave the picture byte-identical at opacity 0. This holds
            // with 30 hold ticks for the timed tools and an undo image for the undo tool.
            StrokeRun run = Paint(picture, s, tool, 1, {{15, 15}, {25, 3}, {0, 29}}, 30, &undo);
            ASSERT_TRUE(run.context);
            EXPECT_TRUE(SameBytes(picture, before));
        }
    }
}

TEST(StrokeRules, StampsAtTheEdgeAreClippedPerPixel)
{
    // The same stroke on a small picture and, moved by 15, on a large one: the small
    // picture holds exactly the part of the large result that falls on it.
    for (int tool : {FreehandPen, FreehandBrush, FreehandSpray}) {
        SCOPED_TRACE(tool);
        ToolSettings s = Settings();
        s.penFlatness = 40;
        s.penAngle = 30;
        ImageBuffer small = Filled(10, 10, 24, 0xFFFFFF);
        ImageBuffer large = Filled(40, 40, 24, 0xFFFFFF);
        // The points wander off the small picture on every side; shifted by 15, they fall on the
        // large one.
        const std::vector<QPoint> points = {{1, 1}, {8, 9}, {14, -3}, {-6, 4}};
        std::vector<QPoint> moved;
        for (const QPoint& p : points)
            moved.push_back(p + QPoint(15, 15));
        Paint(small, s, tool, 0x0000FF, points);
        Paint(large, s, tool, 0x0000FF, moved);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(Pixel(small, x, y), Pixel(large, x + 15, y + 15)) << x << "," << y;
    }

    ToolSettings s = Settings();
    ImageBuffer picture = Filled(10, 10, 24, 0xFFFFFF);
    PixelRect changed;
    auto context = BeginStroke(picture, s, FreehandBrush, 0, {0, 0}, {}, nullptr, nullptr, &changed);
    ASSERT_TRUE(context);
    // A brush press at (0, 0) spans -10..9 with its 20-pixel stamp. The changed rectangle is
    // clipped to the picture with exclusive right and bottom, so it reads 0, 0, 10, 10.
    EXPECT_EQ(changed.left, 0);
    EXPECT_EQ(changed.top, 0);
    EXPECT_EQ(changed.right, 10);
    EXPECT_EQ(changed.bottom, 10);
    // StrokeTo stamps all along the line, so the path from (0, 0) to (-40, 60) still touches the
    // picture. A lone stamp at -30 spans -40..-21 and changes nothing.
    const PixelRect outside = StrokeTo(*context, picture, {-40, 60});
    EXPECT_TRUE(IsEmptyRect(StampAt(*context, picture, context->stamp, -30, 5)));
    EXPECT_FALSE(IsEmptyRect(outside));  // the line passes over the picture on its way
}

TEST(StrokeRules, ZoomAndScrollPlaceTheStamp)
{
    ToolSettings s = Settings();
    s.penSize = 1;  // a 2 x 2 square, two pixels in from the 5 x 5 stamp's corner
    ImageBuffer picture = Filled(40, 40, 24, 0xFFFFFF);
    StrokeOptions options;
    // The zoom is given in percent, followed by the scroll in picture pixels: client 21 halves to
    // 10, and scrolling adds 10 across and 5 down.
    options.view = StrokeView{200, 10, 5};
    PixelRect changed;
    auto context =
        BeginStroke(picture, s, FreehandPen, 0, {21, 21}, options, nullptr, nullptr, &changed);
    ASSERT_TRUE(context);
    // Client (21, 21) at 200 % is view pixel (10, 10), picture pixel (20, 15).
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool painted = (x == 20 || x == 21) && (y == 15 || y == 16);
            EXPECT_EQ(Pixel(picture, x, y), painted ? 0 : 0xFFFFFF) << x << "," << y;
        }
    // The changed rectangle is the whole 5 × 5 stamp box, 18..23 across and 13..18 down with
    // exclusive ends, not only the 2 × 2 painted part.
    EXPECT_EQ(changed.left, 18);
    EXPECT_EQ(changed.top, 13);
    EXPECT_EQ(changed.right, 23);
    EXPECT_EQ(changed.bottom, 18);
}

TEST(Airbrush, BuildsUpWhileStillAndStopsBeyondTheMotionLimit)
{
    struct Case {
        int size, offset;
        bool builds;
    };
    // At size 16, a pointer up to 4 pixels from the press keeps the build-up going and 5 stops it.
    // Sizes 4 and 40 held still both build.
    for (const Case c : {Case{16, 0, true}, Case{16, 4, true}, Case{16, -4, true}, Case{16, 5, false},
                         Case{16, -5, false}, Case{4, 0, true}, Case{40, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset);
        ToolSettings s = Settings();
        s.airbrushSize = c.size;
        s.airbrushSoftness = 77;
        ImageBuffer picture = Filled(100, 100, 24, 0xFFFFFF);
        auto context = BeginStroke(picture, s, FreehandAirbrush, 0, {50, 50});
        ASSERT_TRUE(context);
        // BeginStroke resets the airbrush softness to 1 in the caller's settings and starts a
        // timer with interval 50; the ticks then raise the softness.
        EXPECT_EQ(s.airbrushSoftness, 1);
        EXPECT_TRUE(context->timerActive);
        EXPECT_EQ(context->timerInterval, 50);
        const ImageBuffer afterPress = DuplicateBlock(picture);
        const QPoint pointer(50 + c.offset, 50);
        for (int tick = 0; tick < 30; ++tick)
            StrokeTick(*context, picture, s, pointer);
        EXPECT_EQ(context->timerActive, c.builds);
        if (c.builds) {
            // Thirty ticks of +5 would pass 100, so the softness stops at 100.
            EXPECT_EQ(s.airbrushSoftness, 100);
            // The spot fills in: some pixels darken and none lightens.
            bool darker = false;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) {
                    const std::int64_t before = Pixel(afterPress, x, y) & 0xFF, after = Pixel(picture, x, y) & 0xFF;
                    EXPECT_LE(after, before) << x << "," << y;
                    darker = darker || after < before;
                }
            EXPECT_TRUE(darker);
            // Below 20 pixels the held spot reaches the full cover.
            if (c.size < 20) {
                // Held still, the spot's centre at the pointer reaches full cover and turns black.
                EXPECT_EQ(Pixel(picture, pointer.x(), 50), 0);
            }
        } else {
            EXPECT_EQ(s.airbrushSoftness, 1);
            EXPECT_TRUE(SameBytes(picture, afterPress));
            // Back at the press point the build-up stays off; moving still paints.
            StrokeTick(*context, picture, s, {50, 50});
            EXPECT_TRUE(SameBytes(picture, afterPress));
            StrokeTo(*context, picture, {80, 50});
            EXPECT_FALSE(SameBytes(picture, afterPress));
        }
    }

    // The softness grows by 5 a tick: it reads the value the last tick used.
    ToolSettings s = Settings();
    ImageBuffer picture = Filled(60, 60, 24, 0xFFFFFF);
    auto context = BeginStroke(picture, s, FreehandAirbrush, 0, {30, 30});
    for (int tick = 0; tick < 3; ++tick)
        StrokeTick(*context, picture, s, {30, 30});
    // Three ticks leave 11, that is 1 + 2 × 5, not 16.
    EXPECT_EQ(s.airbrushSoftness, 11);
}

TEST(Spray, HoldingStillFillsTheDiscAfterAbout100OverFlowTicks)
{
    for (int flow : {1, 5, 15}) {
        SCOPED_TRACE(flow);
        ToolSettings s = Settings();
        s.sprayFlow = flow;
        ImageBuffer picture = Filled(64, 64, 24, 0xFFFFFF);
        auto context = BeginStroke(picture, s, FreehandSpray, 0, {32, 32});
        ASSERT_TRUE(context);
        EXPECT_EQ(context->timerInterval, 100);
        const int total = int(context->sprayPool->total);
        const int perDab = total * flow / 100;
        const int dabs = (total + perDab - 1) / perDab;
        // The spray's timer interval is 100. The dabs needed to empty the disc are the ceiling of
        // total over total × flow / 100, which is near 100 / flow: for flow 5, 20 within 3.
        EXPECT_NEAR(dabs, 100 / flow, 100 / flow / 10 + 1);
        auto painted = [&] {
            int n = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (Pixel(picture, x, y) != 0xFFFFFF) {
                        EXPECT_EQ(Pixel(picture, x, y), 0);
                        // Painted pixels may only be black and must lie inside the disc, the
                        // ellipse in the box 16..48 around the press point (32, 32).
                        EXPECT_TRUE(EllipseBoxContains(16, 16, 48, 48, x, y)) << x << "," << y;
                        ++n;
                    }
            return n;
        };
        // Counting the dab laid at the press, dabs − 2 ticks leave the pool short of full, and one
        // more tick paints its last pixels.
        for (int tick = 0; tick < dabs - 2; ++tick)
            StrokeTick(*context, picture, s, {32, 32});
        EXPECT_LT(painted(), total);
        StrokeTick(*context, picture, s, {32, 32});
        EXPECT_EQ(painted(), total);
        const ImageBuffer full = DuplicateBlock(picture);
        // With the pool empty, a one-pixel move keeps the timer running and paints nothing, while
        // a move of 5 rows stops it.
        StrokeTick(*context, picture, s, {33, 31});
        EXPECT_TRUE(context->timerActive);
        EXPECT_TRUE(SameBytes(picture, full));
        StrokeTick(*context, picture, s, {32, 37});
        EXPECT_FALSE(context->timerActive);
    }
}

TEST(Spray, TheSeedRepeatsAStroke)
{
    ToolSettings s = Settings();
    const std::vector<QPoint> points = {{10, 10}, {50, 40}};
    ImageBuffer a = Filled(64, 64, 24, 0xFFFFFF), b = Filled(64, 64, 24, 0xFFFFFF), c = Filled(64, 64, 24, 0xFFFFFF);
    // The same seed, points and hold ticks give identical bytes; seed 43 gives different ones.
    Paint(a, s, FreehandSpray, 0, points, 3, nullptr, 42);
    Paint(b, s, FreehandSpray, 0, points, 3, nullptr, 42);
    Paint(c, s, FreehandSpray, 0, points, 3, nullptr, 43);
    EXPECT_TRUE(SameBytes(a, b));
    EXPECT_FALSE(SameBytes(a, c));
}

TEST(SelectiveUndo, KeepsTheStrongestCoverAndRestoresExactlyUnderAFullCore)
{
    const ImageBuffer undo = Noise(60, 60, 24, 9);
    ToolSettings s = Settings();

    // Soft stamp, over the same pixels twice: the strongest cover, never doubled.
    ImageBuffer picture = Filled(60, 60, 24, 0);
    StrokeRun run = Paint(picture, s, FreehandSelectiveUndo, 0, {{10, 30}, {50, 30}, {10, 30}}, 0, &undo);
    ASSERT_TRUE(run.context);
    ImageBuffer once = Filled(60, 60, 24, 0);
    Paint(once, s, FreehandSelectiveUndo, 0, {{10, 30}, {50, 30}}, 0, &undo);
    // Going back over the same path must give the bytes of a single pass.
    EXPECT_TRUE(SameBytes(picture, once));
    int partial = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const int m = int(run.context->coverage.Row(y)[x]);
            const std::uint32_t u = std::uint32_t(Pixel(undo, x, y));
            // Over a black start, each channel is the undo image's channel scaled by the pixel's
            // strongest cover.
            const std::uint32_t expected = std::uint32_t(Mix(0, u & 0xFF, m)) |
                                           std::uint32_t(Mix(0, (u >> 8) & 0xFF, m)) << 8 |
                                           std::uint32_t(Mix(0, (u >> 16) & 0xFF, m)) << 16;
            ASSERT_EQ(Pixel(picture, x, y), expected) << x << "," << y;
            partial += m > 0 && m < 255;
        }
    // Some pixels must be only partly covered, so the soft edge is really exercised.
    EXPECT_GT(partial, 0);

    // Hard stamp at full opacity: the undo image comes back exactly under it.
    s.undoType = StampHard;
    ImageBuffer restored = Filled(60, 60, 24, 0);
    Paint(restored, s, FreehandSelectiveUndo, 0, {{20, 20}, {40, 25}}, 0, &undo);
    // At full cover Mix(0, u, 255) is u exactly, so along row 22, within reach of the line from
    // (20, 20) to (40, 25), the undo image comes back unchanged. (5, 50) is far from the line and
    // stays black.
    for (int x = 20; x <= 40; ++x)
        EXPECT_EQ(Pixel(restored, x, 22), Pixel(undo, x, 22)) << x;
    EXPECT_EQ(Pixel(restored, 5, 50), 0);
}

TEST(SelectiveUndo, NeedsAnUndoImageOfThePicturesSizeAndDepth)
{
    ToolSettings s = Settings();
    ImageBuffer picture = Filled(20, 20, 24, 0);
    const ImageBuffer before = DuplicateBlock(picture);
    const ImageBuffer smaller = Filled(19, 20, 24, 0xFFFFFF);
    const ImageBuffer grey = Filled(20, 20, 8, 255, 10);
    // No undo image, one a column narrower, and one of another depth are each refused with
    // NoUndoImage before anything is painted.
    for (const ImageBuffer* undo : {static_cast<const ImageBuffer*>(nullptr), &smaller, &grey}) {
        StrokeStatus status = StrokeStatus::Started;
        EXPECT_FALSE(BeginStroke(picture, s, FreehandSelectiveUndo, 0, {10, 10}, {}, undo, &status));
        EXPECT_EQ(status, StrokeStatus::NoUndoImage);
    }
    EXPECT_TRUE(SameBytes(picture, before));
    StrokeStatus status = StrokeStatus::Started;
    // Tool number 13 is refused with NotFreehand.
    EXPECT_FALSE(BeginStroke(picture, s, 13, 0, {10, 10}, {}, nullptr, &status));
    EXPECT_EQ(status, StrokeStatus::NotFreehand);
}

} // namespace
