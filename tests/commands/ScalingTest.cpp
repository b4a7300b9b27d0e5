/*
 * These tests check the picture-scaling commands: canvas resizing with anchors, the filtered
 * resampler, nearest-neighbour resizing, whole-percentage reduce and enlarge passes, and the
 * refusal of impossible sizes. Pictures are built from per-pixel callbacks through Picture and
 * read back through Pixel. ReferenceResample reproduces the filtered resampler in doubles: it
 * splits each channel into a plane, runs ReferenceLine over rows and columns in the order the real
 * code should choose, and repacks the result. The real output must then stay within one level of
 * the reference in every byte.
 */
#include "commands/Scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

using PixelFunction = std::function<std::int64_t(int x, int y)>;

// The palette is passed straight to CreateImageBuffer. At palette depths the callback gives each
// pixel's index; at 24 bits it gives a packed colour.
ImageBuffer Picture(int w, int h, int depth, const PixelFunction& pixel, const PaletteTriplets* palette = nullptr)
{
    ImageBuffer b = CreateImageBuffer(w, h, palette, depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(b.Data(), x, y, pixel(x, y));
    return b;
}

std::int64_t Pixel(const ImageBuffer& b, int x, int y)
{
    return GetImagePixel(b.Data(), x, y);
}

int Width(const ImageBuffer& b) { return ImageWidth(b.Data()); }
int Height(const ImageBuffer& b) { return ImageHeight(b.Data()); }

// Varied true-colour content: edges, gradients and noise.
std::int64_t Varied(int x, int y)
{
    const std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    // The red channel is a diagonal ramp and green comes from a multiplicative hash. Blue flips
    // between 240 and 10 every three columns and two rows, giving hard edges.
    const int r = (x * 37 + y * 11) & 255, g = (h >> 8) & 255, b = (x / 3 + y / 2) % 2 ? 240 : 10;
    return r | g << 8 | b << 16;
}

// The filtered resampler straight from its definition, one output value at a time.
std::vector<double> ReferenceLine(const std::vector<double>& in, int outLength, double factor, bool mitchell)
{
    // When shrinking, the filter is widened by 1 / factor: factor 0.5 gives scale 2. It never
    // narrows below 1.
    double scale = std::max(1.0 / factor, 1.0);
    // Mitchell reaches 2 input pixels either side and Lanczos 3, both times scale.
    const double support = scale * (mitchell ? 2.0 : 3.0);
    std::vector<double> out(std::size_t(outLength), 0.0);
    for (int i = 0; i < outLength; ++i) {
        // This is the output pixel's centre in input coordinates. With factor 2, pixel 1 is
        // centred at 0.75.
        const double centre = (i + 0.5) / factor;
        const int start = int(std::max(centre - support + 0.5, 0.0));
        // Adding 0.5 and truncating picks the input pixels whose centres lie within the support,
        // clipped to the line. For centre 0.75 with support 2 over two inputs, start is 0 and stop
        // is 2.
        const int stop = int(std::min(centre + support + 0.5, double(in.size())));
        std::vector<double> w;
        double density = 0;
        for (int j = start; j < stop; ++j) {
            // This is the distance from input pixel j's centre, at j + 0.5, to the output centre,
            // in filter units. For centre 0.75 it is -0.25 for j = 0 and 0.75 for j = 1.
            const double t = (j - centre + 0.5) / scale;
            w.push_back(mitchell ? MitchellFilter(t) : LanczosFilter(t));
            density += w.back();
        }
        // Clipping at the ends leaves weights that no longer sum to 1, so they are rescaled. A
        // zero sum is left alone rather than divided by.
        if (density != 0 && density != 1)
            for (double& v : w)
                v /= density;
        double sum = 0;
        for (int j = start; j < stop; ++j)
            sum += w[std::size_t(j - start)] * in[std::size_t(j)];
        // The result is clamped to 0..255 and rounded half up.
        out[std::size_t(i)] = sum < 0 ? 0 : sum > 255 ? 255 : std::floor(sum + 0.5);
    }
    return out;
}

ImageBuffer ReferenceResample(const ImageBuffer& src, int w2, int h2)
{
    const int w = Width(src), h = Height(src), depth = ImageDepth(src.Data());
    const int channels = depth == 24 ? 3 : 1;
    // The floor keeps factors positive for tiny targets such as 64 x 48 to 1 x 1.
    const double fx = std::max(double(w2) / w, 0.0001), fy = std::max(double(h2) / h, 0.0001);
    // Mitchell is used when the area grows and Lanczos otherwise, for both passes. For 23 x 17 to
    // 61 x 9, 2.65 * 0.53 = 1.40, so Mitchell applies.
    const bool mitchell = fx * fy > 1;
    // The vertical pass goes first when (h + h2) * w2 <= (w + w2) * h2. For 23 x 17 to 61 x 9 that
    // is 26 * 61 = 1586 against 84 * 9 = 756, so the horizontal pass goes first.
    const bool verticalFirst = (std::int64_t(h) + h2) * w2 <= (std::int64_t(w) + w2) * h2;
    // planes[c][y][x]
    std::vector<std::vector<std::vector<double>>> planes{std::size_t(channels)};
    for (int c = 0; c < channels; ++c) {
        planes[std::size_t(c)].assign(std::size_t(h), std::vector<double>(std::size_t(w)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                planes[std::size_t(c)][std::size_t(y)][std::size_t(x)] = double((Pixel(src, x, y) >> (8 * c)) & 255);
    }
    auto horizontal = [&](std::vector<std::vector<double>>& p) {
        for (auto& row : p)
            row = ReferenceLine(row, w2, fx, mitchell);
    };
    auto vertical = [&](std::vector<std::vector<double>>& p) {
        const std::size_t cols = p[0].size();
        std::vector<std::vector<double>> out(std::size_t(h2), std::vector<double>(cols, 0.0));
        for (std::size_t x = 0; x < cols; ++x) {
            std::vector<double> column;
            for (auto& row : p)
                column.push_back(row[x]);
            const auto result = ReferenceLine(column, h2, fy, mitchell);
            for (int y = 0; y < h2; ++y)
                out[std::size_t(y)][x] = result[std::size_t(y)];
        }
        // The plane now has h2 rows of the current width.
        p = out;
    };
    for (auto& p : planes) {
        if (verticalFirst) {
            vertical(p);
            horizontal(p);
        } else {
            horizontal(p);
            vertical(p);
        }
    }
    PaletteTriplets palette{};
    // The source palette goes to the result at 8 bits and below, so the palette checks compare
    // like with like.
    GetImagePalette(src.Data(), &palette);
    return Picture(w2, h2, depth, [&](int x, int y) {
        std::int64_t v = 0;
        for (int c = 0; c < channels; ++c)
            v |= std::int64_t(planes[std::size_t(c)][std::size_t(y)][std::size_t(x)]) << (8 * c);
        return v;
    }, depth <= 8 ? &palette : nullptr);
}

void ExpectSamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    // A failed ASSERT inside a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(Width(a), Width(b));
    ASSERT_EQ(Height(a), Height(b));
    for (int y = 0; y < Height(a); ++y)
        for (int x = 0; x < Width(a); ++x)
            ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << "at " << x << "," << y;
}

// The resampler sums in fixed point: every byte (channel or grey level) within one
// level of the definition's double sums.
void ExpectWithinOneLevel(const ImageBuffer& a, const ImageBuffer& b)
{
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(Width(a), Width(b));
    ASSERT_EQ(Height(a), Height(b));
    for (int y = 0; y < Height(a); ++y)
        for (int x = 0; x < Width(a); ++x)
            for (int c = 0; c < 3; ++c) {
                // Bytes 0 to 2 are compared separately, so an error in one channel cannot be
                // hidden by the others.
                const int va = int(Pixel(a, x, y) >> (8 * c) & 255), vb = int(Pixel(b, x, y) >> (8 * c) & 255);
                ASSERT_LE(std::abs(va - vb), 1) << "at " << x << "," << y << " channel " << c;
            }
}

// The tests use the values of 8-bit pictures with this palette directly as levels and expect the
// palette back unchanged.
PaletteTriplets GreyRamp()
{
    PaletteTriplets p{};
    MakeStandardPalette(&p, 10);
    return p;
}

} // namespace

// ---- Canvas -----------------------------------------------------------------------------

TEST(ResizeCanvas, AnchorsPlaceTheOldPicture)
{
    struct Case {
        int anchor, oldW, oldH, newW, newH, dx, dy;
    };
    // The offsets are newW - oldW for a right anchor and newH - oldH for a lower one, halved for
    // the centre. For example, (14 - 10) / 2 = 2 and (12 - 10) / 2 = 1.
    const Case cases[] = {
        {AnchorUpperLeft, 10, 10, 14, 12, 0, 0},  {AnchorUpperRight, 10, 10, 14, 12, 4, 0},
        {AnchorLowerRight, 10, 10, 4, 4, -6, -6}, {AnchorLowerLeft, 10, 10, 14, 12, 0, 2},
        {AnchorCenter, 10, 10, 14, 12, 2, 1},     {AnchorCenter, 11, 5, 4, 5, -3, 0},  // -7 / 2 truncates to -3
        {999, 10, 10, 14, 12, 2, 1},               // unknown anchors act as the centre
    };
    for (const Case& c : cases) {
        const CanvasOffset o = AnchorOffset(c.anchor, c.oldW, c.oldH, c.newW, c.newH);
        EXPECT_EQ(o.dx, c.dx) << c.anchor << " " << c.newW;
        EXPECT_EQ(o.dy, c.dy) << c.anchor << " " << c.newH;
    }
}

TEST(ResizeCanvas, CropsAndMatsWithThePaperColour)
{
    // Every pixel gets its own value, so any misplaced pixel shows.
    const auto code = [](int x, int y) { return std::int64_t(x + 16 * y + 0x010000); };
    const ImageBuffer src = Picture(10, 10, 24, code);
    const std::uint32_t paper = 0x00332211;

    // Larger with "Center": old picture at (2, 1), paper around it.
    ImageBuffer big = ResizeCanvas(src, 14, 12, 2, 1, paper);
    ASSERT_TRUE(big);
    ASSERT_EQ(Width(big), 14);
    ASSERT_EQ(Height(big), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            const bool inside = x >= 2 && x < 12 && y >= 1 && y < 11;
            ASSERT_EQ(Pixel(big, x, y), inside ? code(x - 2, y - 1) : paper) << x << "," << y;
        }

    // Smaller with "LowerRight": pixels 6..9 remain.
    ImageBuffer small = ResizeCanvas(src, 4, 4, -6, -6, paper);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Pixel(small, x, y), code(x + 6, y + 6));

    // Entirely outside: nothing but paper.
    ImageBuffer away = ResizeCanvas(src, 3, 3, 20, 0, paper);
    EXPECT_EQ(Pixel(away, 1, 1), paper);
}

TEST(ResizeCanvas, PaletteAndMonoPicturesKeepTheirPaletteAndTakeThePaperIndex)
{
    PaletteTriplets palette{};
    MakeStandardPalette(&palette, 3);
    const ImageBuffer eight = Picture(3, 3, 8, [](int x, int y) { return std::int64_t(x + 3 * y); }, &palette);
    // At palette depths, the paper is a palette index, here 12.
    ImageBuffer out = ResizeCanvas(eight, 5, 5, 1, 1, 12);
    ASSERT_TRUE(out);
    EXPECT_EQ(ImageDepth(out.Data()), 8);
    PaletteTriplets after{};
    GetImagePalette(out.Data(), &after);
    EXPECT_EQ(after, palette);
    EXPECT_EQ(Pixel(out, 0, 0), 12);
    EXPECT_EQ(Pixel(out, 4, 4), 12);
    // Output (3, 3) is source (2, 2), whose value is 2 + 3 * 2 = 8.
    EXPECT_EQ(Pixel(out, 3, 3), 8);

    const ImageBuffer mono = Picture(9, 2, 1, [](int x, int) { return std::int64_t(x % 2); });
    ImageBuffer monoOut = ResizeCanvas(mono, 12, 2, 3, 0, 1);
    ASSERT_TRUE(monoOut);
    EXPECT_EQ(ImageDepth(monoOut.Data()), 1);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(Pixel(monoOut, x, 1), x < 3 ? 1 : (x - 3) % 2) << x;
}

// ---- Filtered resampling -----------------------------------------------------------------

TEST(ResamplePicture, FiltersHaveTheirShape)
{
    EXPECT_NEAR(MitchellFilter(0), 8.0 / 9.0, 1e-12);
    EXPECT_NEAR(MitchellFilter(1), 1.0 / 18.0, 1e-12);
    EXPECT_NEAR(MitchellFilter(-1), 1.0 / 18.0, 1e-12);
    EXPECT_EQ(MitchellFilter(2), 0.0);
    EXPECT_EQ(LanczosFilter(0), 1.0);
    EXPECT_NEAR(LanczosFilter(1), 0.0, 1e-12);
    EXPECT_NEAR(LanczosFilter(1.5), -(1 / (1.5 * M_PI)) * (1 / (0.5 * M_PI)), 1e-12);
    EXPECT_EQ(LanczosFilter(3), 0.0);
}

TEST(ResamplePicture, EnlargingARowUsesNormalisedMitchellWeights)
{
    // Worked by hand: weights at 0.25 and 1.25 (and 0.75, -0.25) normalised.
    const PaletteTriplets grey = GreyRamp();
    const ImageBuffer row = Picture(2, 1, 8, [](int x, int) { return x ? 255 : 0; }, &grey);
    // Doubling two pixels gives output centres at 0.25, 0.75, 1.25 and 1.75 in source units.
    const ImageBuffer out = ResamplePicture(row, 4, 1);
    ASSERT_TRUE(out);
    const std::int64_t expected[] = {0, 63, 192, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(out, x, 0), expected[x]) << x;
}

TEST(ResamplePicture, SameSizeIsAnExactCopy)
{
    const ImageBuffer src = Picture(7, 5, 24, Varied);
    const ImageBuffer out = ResamplePicture(src, 7, 5);
    ASSERT_TRUE(out);
    ASSERT_EQ(out.Size(), src.Size());
    // Same size returns a byte-for-byte copy, header included.
    EXPECT_TRUE(std::equal(src.Data(), src.Data() + src.Size(), out.Data()));
}

TEST(ResamplePicture, StaysWithinOneLevelOfTheDefinitionInBothDirectionsAndPassOrders)
{
    const PaletteTriplets grey = GreyRamp();
    struct Case {
        int w, h, w2, h2, depth;
    };
    // The cases cover both filters, both pass orders, 8-bit grey, and windows clipped at either
    // end.
    const Case cases[] = {
        {2, 2, 4, 4, 24},     // Mitchell
        {4, 4, 2, 2, 24},     // Lanczos
        {23, 17, 61, 9, 24},  // mixed: grows in area, horizontal pass first
        {40, 30, 13, 29, 24}, // shrinks in area
        {9, 31, 9, 70, 8},    // height only, grey
        {50, 8, 17, 3, 8},
        {1, 1, 5, 3, 24},
        {64, 48, 1, 1, 24},   // too many taps for fixed point: doubles
        {100, 9, 26, 9, 24},  // about the most taps fixed point takes
        {101, 7, 99, 7, 8},   // the window at the far edge slides inside
    };
    for (const Case& c : cases) {
        const ImageBuffer src = c.depth == 8 ? Picture(c.w, c.h, 8, [](int x, int y) { return Varied(x, y) & 255; }, &grey)
                                             : Picture(c.w, c.h, 24, Varied);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.w2 << "x" << c.h2);
        const ImageBuffer out = ResamplePicture(src, c.w2, c.h2);
        ExpectWithinOneLevel(out, ReferenceResample(src, c.w2, c.h2));
        if (c.depth == 8) {
            PaletteTriplets after{};
            GetImagePalette(out.Data(), &after);
            EXPECT_EQ(after, grey);
        }
    }
}

TEST(ResamplePicture, AUniformPictureStaysUniform)
{
    // The weights are normalised to sum to 1, so a constant picture stays exactly constant
    // whatever the sizes.
    const ImageBuffer src = Picture(37, 23, 24, [](int, int) { return 0x00806040; });
    for (auto [w, h] : {std::pair{100, 7}, std::pair{5, 60}, std::pair{12, 9}, std::pair{74, 46}}) {
        const ImageBuffer out = ResamplePicture(src, w, h);
        ASSERT_TRUE(out);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Pixel(out, x, y), 0x00806040) << w << "x" << h << " at " << x << "," << y;
    }
}

TEST(ResamplePicture, PicturesLargeEnoughToSplitAcrossCoresStayWithinOneLevelOfTheDefinition)
{
    const ImageBuffer src = Picture(300, 200, 24, Varied);
    ExpectWithinOneLevel(ResamplePicture(src, 400, 120), ReferenceResample(src, 400, 120));
}

TEST(ResamplePicture, OtherDepthsGetABlankPictureOfTheNewSize)
{
    const ImageBuffer mono = Picture(8, 8, 1, [](int x, int y) { return (x + y) & 1; });
    const ImageBuffer out = ResamplePicture(mono, 4, 3);
    ASSERT_TRUE(out);
    EXPECT_EQ(Width(out), 4);
    EXPECT_EQ(Height(out), 3);
    EXPECT_EQ(ImageDepth(out.Data()), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(out, x, y), 0);
    // A zero dimension gives no picture at all.
    EXPECT_FALSE(ResamplePicture(mono, 0, 3));
}

TEST(ScalePictureFiltered, RoundsThePercentSizes)
{
    const ImageBuffer src = Picture(10, 7, 24, Varied);
    // 10 * 25 / 100 = 2.5 becomes 3, and 7 * 50 / 100 = 3.5 becomes 4, so halves round up.
    const ImageBuffer out = ScalePictureFiltered(src, 25, 50);  // 2.5 -> 3, 3.5 -> 4
    ASSERT_TRUE(out);
    EXPECT_EQ(Width(out), 3);
    EXPECT_EQ(Height(out), 4);
    ExpectSamePixels(out, ResamplePicture(src, 3, 4));
}

// ---- Nearest ------------------------------------------------------------------------------

TEST(ResizePictureNearest, CopiesTheNearestValueAtEveryDepth)
{
    PaletteTriplets palette{};
    MakeStandardPalette(&palette, 3);
    // The same picture is built at each depth; values are kept within 2^depth at palette depths.
    for (int depth : {1, 4, 8, 24}) {
        const auto value = [depth](int x, int y) -> std::int64_t {
            const std::int64_t v = x * 5 + y;
            return depth == 24 ? Varied(x, y) : v % (1 << depth);
        };
        const ImageBuffer src = Picture(3, 4, depth, value, &palette);
        const ImageBuffer out = ResizePictureNearest(src, 5, 2);
        ASSERT_TRUE(out) << depth;
        EXPECT_EQ(ImageDepth(out.Data()), depth);
        // x: floor(x * 3/5) = 0 0 1 1 2; y: floor(y * 4/2) = 0 2
        const int sx[] = {0, 0, 1, 1, 2}, sy[] = {0, 2};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(Pixel(out, x, y), value(sx[x], sy[y])) << depth << " " << x << "," << y;
        if (depth <= 8) {
            PaletteTriplets after{};
            GetImagePalette(out.Data(), &after);
            // Only the first 2^depth entries, 3 bytes each, are compared.
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + 3 * (1 << depth), palette.begin()));
        }
    }
}

// ---- Whole percentages -----------------------------------------------------------------------

TEST(ScalePicturePercent, ReduceAveragesWholeBoxes)
{
    const PaletteTriplets grey = GreyRamp();
    // Row values 0, 10, ..., 90: at 25 percent, columns 0-3 and 4-7; 8 and 9 are left out.
    const ImageBuffer row = Picture(10, 1, 8, [](int x, int) { return x * 10; }, &grey);
    // At 25 percent, each output averages a box of 100 / 25 = 4 inputs. Inputs past the last full
    // box are dropped.
    const ImageBuffer out = ReduceHorizontal(row, 25);
    ASSERT_TRUE(out);
    EXPECT_EQ(Width(out), 2);
    EXPECT_EQ(Pixel(out, 0, 0), 15);  // (0+10+20+30)/4
    EXPECT_EQ(Pixel(out, 1, 0), 55);

    // 24 bits, per channel, and the same along columns; 33 percent: boxes of 3 (100i/33).
    const auto colour = [](int, int y) { return std::int64_t(y * 7) | std::int64_t(200 - y) << 8 | 0x10 << 16; };
    const ImageBuffer column = Picture(1, 7, 24, colour);
    const ImageBuffer down = ReduceVertical(column, 33);
    ASSERT_TRUE(down);
    EXPECT_EQ(Height(down), 2);
    // Rows 0 to 2 average 0, 7 and 14 to 7 and 200, 199 and 198 to 199. The constant blue byte
    // stays 0x10. Row 6 completes no box and is dropped.
    EXPECT_EQ(Pixel(down, 0, 0), 7 | (199 << 8) | (0x10 << 16));   // rows 0-2: 0,7,14 -> 7; 200,199,198 -> 199
    EXPECT_EQ(Pixel(down, 0, 1), 28 | (196 << 8) | (0x10 << 16));  // rows 3-5 (100*2/33 = 6)
}

TEST(ScalePicturePercent, EnlargeKeepsSourcePixelsAndStepsBetweenThem)
{
    const PaletteTriplets grey = GreyRamp();
    struct Case {
        std::vector<int> in;
        int percent;
        std::vector<int> out;
    };
    const Case cases[] = {
        {{0, 100}, 200, {0, 50, 100, 100}},  // step 202: the second pixel lands at 2
        {{0, 90, 30}, 150, {0, 90, 60, 30}}, // step 152: landings 0, 1, 3
        {{40, 80}, 300, {40, 52, 66, 80, 80, 80}}, // step 303: past the last landing the last pixel holds
        {{7}, 250, {7, 7}},
    };
    for (const Case& c : cases) {
        const int n = int(c.in.size());
        const ImageBuffer row = Picture(n, 1, 8, [&](int x, int) { return c.in[std::size_t(x)]; }, &grey);
        // The output is percent / 100 times as long, rounded up where the fraction remains: 2 at
        // 150 percent gives 3 -> 4? No, 2 * 200 / 100 = 4 and 3 * 150 / 100 = 4.5 gives 4.
        const ImageBuffer wide = EnlargeHorizontal(row, c.percent);
        ASSERT_TRUE(wide);
        ASSERT_EQ(Width(wide), int(c.out.size()));
        for (int x = 0; x < Width(wide); ++x)
            EXPECT_EQ(Pixel(wide, x, 0), c.out[std::size_t(x)]) << c.percent << " at " << x;

        // Columns follow the same rule.
        const ImageBuffer column = Picture(1, n, 8, [&](int, int y) { return c.in[std::size_t(y)]; }, &grey);
        const ImageBuffer tall = EnlargeVertical(column, c.percent);
        ASSERT_TRUE(tall);
        ASSERT_EQ(Height(tall), int(c.out.size()));
        for (int y = 0; y < Height(tall); ++y)
            EXPECT_EQ(Pixel(tall, 0, y), c.out[std::size_t(y)]) << c.percent << " at " << y;
    }
}

TEST(ScalePicturePercent, RunsTheHorizontalPassThenTheVertical)
{
    const ImageBuffer src = Picture(8, 8, 24, Varied);
    const ImageBuffer quarter = ScalePicturePercent(src, 25, 25);
    ASSERT_TRUE(quarter);
    // A scaling of 25 by 25 equals the horizontal reduction followed by the vertical one.
    ExpectSamePixels(quarter, ReduceVertical(ReduceHorizontal(src, 25), 25));

    const ImageBuffer mixed = ScalePicturePercent(src, 100, 250);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(Width(mixed), 8);
    EXPECT_EQ(Height(mixed), 20);
    // At 100 percent the horizontal pass changes nothing, so the result equals the vertical
    // enlargement alone.
    ExpectSamePixels(mixed, EnlargeVertical(src, 250));

    // Only 8- and 24-bit pictures scale.
    const ImageBuffer mono = Picture(8, 8, 1, [](int, int) { return 1; });
    // A 1-bit picture is refused: no picture comes back.
    EXPECT_FALSE(ScalePicturePercent(mono, 25, 25));
}

// Sizes far beyond the memory are refused before the tables and pictures are made:
// the process does not grow on the way to "Memory error".
TEST(Scaling, HugeSizesAreRefusedBeforeAnythingIsAllocated)
{
    const auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // On Linux, ru_maxrss is the peak resident size in kilobytes.
        return usage.ru_maxrss;
    };
    const ImageBuffer colour = Picture(1, 1, 24, Varied);
    const long before = peakKb();
    EXPECT_FALSE(ResamplePicture(colour, 0x7FFFFFFF, 1));
    EXPECT_FALSE(ResamplePicture(colour, 1, 0x7FFFFFFF));
    EXPECT_FALSE(ResamplePicture(colour, 0x7FFFFFFF, 0x7FFFFFFF));
    // Three refused calls must raise the peak by less than 64 MB, far below what any of those
    // pictures would need.
    EXPECT_LT(peakKb() - before, 64 * 1024);
}
