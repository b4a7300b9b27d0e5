// The stamps: small sizes, the soft ramp and its smoothing, the pen's flattening
// and turning, and the spray pool.
#include "tools/Brush.h"
#include "tools/Spray.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Stamps hold one byte per pixel, so the row address indexed by x is the cover value itself.
int At(const ImageBuffer& stamp, int x, int y) { return ImageRowAddress(stamp.Data(), y)[x]; }
int W(const ImageBuffer& image) { return ImageWidth(image.Data()); }
int H(const ImageBuffer& image) { return ImageHeight(image.Data()); }

// Bounds of the non-zero pixels, inclusive. They start inverted (left and top beyond any column,
// right and bottom at -1), so an empty stamp leaves them so, with count 0.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int count = 0;
};

Box CoveredBox(const ImageBuffer& stamp)
{
    Box box;
    for (int y = 0; y < H(stamp); ++y)
        for (int x = 0; x < W(stamp); ++x)
            if (At(stamp, x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}

bool SameStamp(const ImageBuffer& a, const ImageBuffer& b)
{
    // Two stamps are the same only when both sizes match and then every cover byte does.
    if (W(a) != W(b) || H(a) != H(b))
        return false;
    for (int y = 0; y < H(a); ++y)
        for (int x = 0; x < W(a); ++x)
            if (At(a, x, y) != At(b, x, y))
                return false;
    return true;
}

TEST(BrushStamp, SmallSizesAreFilledSquaresWhateverTheShape)
{
    struct Case {
        const char* what;
        ImageBuffer stamp;
        int size;
    };
    std::vector<Case> cases;
    // Eighteen stamps: sizes 1 to 3, both shapes, the soft and hard round types and the pen. Each
    // must be size + 4 on a side, with a two-pixel empty border around a filled square of size + 1
    // at cover 200. Size 1, for example, is a 5 × 5 stamp with columns and rows 2..3 filled.
    for (int size = 1; size <= 3; ++size) {
        for (int shape = 0; shape <= 1; ++shape) {
            for (int type = 0; type <= 1; ++type)
                cases.push_back({"round stamp", BuildRoundStamp(size, 50, shape, type, 200, KindTrueColour), size});
            cases.push_back({"pen", BuildPenStamp(size, shape, 0, 0, 200), size});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " size " << c.size);
        ASSERT_TRUE(c.stamp);
        EXPECT_EQ(W(c.stamp), c.size + 4);
        EXPECT_EQ(H(c.stamp), c.size + 4);
        for (int y = 0; y < H(c.stamp); ++y)
            for (int x = 0; x < W(c.stamp); ++x) {
                const bool inside = x >= 2 && y >= 2 && x < c.size + 3 && y < c.size + 3;
                EXPECT_EQ(At(c.stamp, x, y), inside ? 200 : 0) << x << "," << y;
            }
    }
}

TEST(BrushStamp, HardShapesHoldOnlyTheCoverAndAreSymmetric)
{
    const ImageBuffer round = BuildRoundStamp(16, 50, StampRound, StampHard, 255, KindTrueColour);
    const ImageBuffer square = BuildRoundStamp(16, 50, StampSquare, StampHard, 255, KindTrueColour);
    ASSERT_TRUE(round && square);
    // Size 16 gives a 20-pixel stamp whose cover spans columns and rows 2..18, which is 17 = size
    // + 1 pixels, matching the square's 17 × 17 count.
    const Box box = CoveredBox(round);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 18);
    EXPECT_EQ(box.bottom, 18);
    EXPECT_EQ(At(round, 2, 2), 0);  // the corners of the box lie outside a circle
    const int last = W(round) - 1;
    // The mirror of x about the box's middle is 20 − x. Column 0 maps to 20, past the last column
    // 19, so it is compared with itself. The second check compares each pixel with its transposed
    // one, which makes the circle symmetric about the diagonal too.
    for (int y = 0; y <= last; ++y)
        for (int x = 0; x <= last; ++x) {
            const int v = At(round, x, y);
            EXPECT_TRUE(v == 0 || v == 255);
            // Mirror about the middle of the covered box (2..18).
            EXPECT_EQ(v, At(round, 20 - x < 0 || 20 - x > last ? x : 20 - x, y));
            EXPECT_EQ(v, At(round, y, x));
        }
    EXPECT_EQ(CoveredBox(square).count, 17 * 17);
}

TEST(BrushStamp, SoftRampAndSmoothingOfTheSmallestSoftStamp)
{
    // Size 4: a ring at level 0, the 3 x 3 ring inside it at the ramp's level (two
    // rings at softness 1, one from 50 up), the centre at the cover; then
    // 1 2 1 / 2 2 2 / 1 2 1 over 14 with zeros beyond the edge.
    struct Case {
        int softness, ring, centre, corner;  // the last two worked by hand
    };
    // The centre's neighbours give 2 × 255 + 12 × ring (four side pixels at weight 2, four corners
    // at 1): ring 127 gives 2034, and ring 255 gives 3570, which is 255 after dividing by 14. The
    // corner (3, 3) sees itself, two side neighbours and the centre: 6 × ring + 255, that is 1017
    // or 1785.
    for (const Case c : {Case{1, 127, 2034 / 14, 1017 / 14}, Case{50, 255, 255, 1785 / 14},
                         Case{100, 255, 255, 1785 / 14}}) {
        SCOPED_TRACE(c.softness);
        const ImageBuffer stamp = BuildRoundStamp(4, c.softness, StampRound, StampSoft, 255, KindTrueColour);
        ASSERT_TRUE(stamp);
        ASSERT_EQ(W(stamp), 8);
        // Builds the picture before smoothing by hand, then convolves it with the kernel. Each sum
        // is divided by 14 with truncation, and neighbours past the stamp's edge count as zero.
        std::vector<std::vector<int>> before(8, std::vector<int>(8, 0));
        for (int y = 3; y <= 5; ++y)
            for (int x = 3; x <= 5; ++x)
                before[y][x] = c.ring;
        before[4][4] = 255;
        static const int k[3][3] = {{1, 2, 1}, {2, 2, 2}, {1, 2, 1}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int sum = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        if (y + j >= 0 && y + j < 8 && x + i >= 0 && x + i < 8)
                            sum += k[j + 1][i + 1] * before[y + j][x + i];
                EXPECT_EQ(At(stamp, x, y), sum / 14) << x << "," << y;
            }
        EXPECT_EQ(At(stamp, 4, 4), c.centre);
        EXPECT_EQ(At(stamp, 3, 3), c.corner);
    }
}

TEST(BrushStamp, SoftnessActsAtEverySizeAndBelow20NeverWeakens)
{
    for (int size = 4; size <= 64; ++size) {
        for (int shape : {StampRound, StampSquare}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " shape " << shape);
            const ImageBuffer softest = BuildRoundStamp(size, 1, shape, StampSoft, 255, KindTrueColour);
            const ImageBuffer hardest = BuildRoundStamp(size, 100, shape, StampSoft, 255, KindTrueColour);
            ASSERT_TRUE(softest && hardest);
            EXPECT_FALSE(SameStamp(softest, hardest));
            // From size 20 up, only a difference between softness 1 and 100 is required. The
            // ordering softest ≤ middle ≤ hardest at every pixel is checked for the smaller sizes
            // alone.
            if (size >= 20)
                continue;
            // Below 20 a larger softness never covers a pixel less.
            const ImageBuffer middle = BuildRoundStamp(size, 50, shape, StampSoft, 255, KindTrueColour);
            for (int y = 0; y < H(softest); ++y)
                for (int x = 0; x < W(softest); ++x) {
                    EXPECT_LE(At(softest, x, y), At(middle, x, y)) << x << "," << y;
                    EXPECT_LE(At(middle, x, y), At(hardest, x, y)) << x << "," << y;
                }
        }
    }
}

TEST(BrushStamp, SoftStampPeaksInTheMiddleAndSoftnessHardensTheEdge)
{
    const ImageBuffer soft = BuildRoundStamp(64, 1, StampRound, StampSoft, 255, KindTrueColour);
    const ImageBuffer hard = BuildRoundStamp(64, 100, StampRound, StampSoft, 255, KindTrueColour);
    ASSERT_TRUE(soft && hard);
    // Size 64 gives a 68-pixel stamp, so 34 is its middle row and column. From there rightwards
    // the cover never rises, and both end columns are empty.
    const int mid = 34;
    for (int x = mid; x + 1 < W(soft); ++x)
        EXPECT_GE(At(soft, x, mid), At(soft, x + 1, mid)) << x;
    EXPECT_EQ(At(soft, 0, mid), 0);
    EXPECT_EQ(At(soft, W(soft) - 1, mid), 0);
    // Counts pixels at 200 or above. A hard edge must give more than twice as many as the softest
    // ramp.
    auto strong = [](const ImageBuffer& s) {
        int n = 0;
        for (int y = 0; y < H(s); ++y)
            for (int x = 0; x < W(s); ++x)
                n += At(s, x, y) >= 200;
        return n;
    };
    EXPECT_GT(strong(hard), 2 * strong(soft));

    // Square soft stamps reach further into the corners than round ones.
    const ImageBuffer square = BuildRoundStamp(64, 50, StampSquare, StampSoft, 255, KindTrueColour);
    const ImageBuffer round = BuildRoundStamp(64, 50, StampRound, StampSoft, 255, KindTrueColour);
    // (12, 12) lies near the corner of the 68-pixel stamp, where a square still covers strongly
    // and a circle has fallen off.
    EXPECT_GT(At(square, 12, 12), At(round, 12, 12));
}

TEST(BrushStamp, PaletteAndMonoPicturesForceTheHardType)
{
    // Palette and mono kinds yield exactly the hard true-colour stamp even when soft is asked for.
    // The grey kind keeps the soft ramp, as the check below shows.
    for (ImageKind kind : {KindPaletteColour, KindMono}) {
        EXPECT_TRUE(SameStamp(BuildRoundStamp(20, 30, StampRound, StampSoft, 255, kind),
                              BuildRoundStamp(20, 30, StampRound, StampHard, 255, KindTrueColour)));
    }
    EXPECT_FALSE(SameStamp(BuildRoundStamp(20, 30, StampRound, StampSoft, 255, KindGreyScale),
                           BuildRoundStamp(20, 30, StampRound, StampHard, 255, KindTrueColour)));
}

TEST(BrushStamp, OpacityZeroGivesAnEmptyStamp)
{
    ToolSettings settings;
    settings.opacity = 0;
    // Each of the five tools still returns a stamp at opacity 0, but one with no pixel covered.
    for (int tool : {FreehandPen, FreehandBrush, FreehandAirbrush, FreehandEraser, FreehandSelectiveUndo}) {
        const ImageBuffer stamp = BuildToolStamp(settings, tool, KindTrueColour);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(CoveredBox(stamp).count, 0) << tool;
    }
}

TEST(BrushStamp, PenIsFlattenedThenTurnedCounterClockwise)
{
    const ImageBuffer flat = BuildPenStamp(16, StampRound, 0, 60, 255);
    const ImageBuffer upright = BuildPenStamp(16, StampRound, 90, 60, 255);
    const ImageBuffer full = BuildPenStamp(16, StampRound, 360, 60, 255);
    const ImageBuffer diagonal = BuildPenStamp(16, StampRound, 45, 60, 255);
    ASSERT_TRUE(flat && upright && full && diagonal);

    // At angle 0 and flatness 60 the long axis is horizontal and keeps the 17-pixel width of size
    // 16, while the height is squeezed below 9. An angle of 360 gives the same bytes as 0.
    const Box f = CoveredBox(flat);
    EXPECT_EQ(f.right - f.left + 1, 17);
    EXPECT_LT(f.bottom - f.top + 1, 9);
    EXPECT_TRUE(SameStamp(flat, full));

    // A 90-degree turn swaps the two extents exactly and keeps the pixel count, so a quarter turn
    // loses no pixel.
    const Box u = CoveredBox(upright);
    EXPECT_EQ(u.bottom - u.top, f.right - f.left);
    EXPECT_EQ(u.right - u.left, f.bottom - f.top);
    EXPECT_EQ(u.count, f.count);

    // At 45 degrees the long axis runs from lower left to upper right.
    const Box d = CoveredBox(diagonal);
    // An off-axis turn may gain or lose pixels through rounding, so the count may differ by up to
    // an eighth. Rows grow downward, so (cx + 5, cy − 5) is up and right. Cover there and
    // down-left, with none on the other diagonal, means a counter-clockwise turn on screen. The
    // box must still start at least two pixels in.
    EXPECT_NEAR(d.count, f.count, f.count / 8);
    const int cx = W(diagonal) / 2, cy = H(diagonal) / 2;
    EXPECT_GT(At(diagonal, cx + 5, cy - 5), 0);
    EXPECT_GT(At(diagonal, cx - 5, cy + 5), 0);
    EXPECT_EQ(At(diagonal, cx + 5, cy + 5), 0);
    EXPECT_EQ(At(diagonal, cx - 5, cy - 5), 0);
    EXPECT_GE(d.left, 2);
    EXPECT_GE(d.top, 2);

    // A round pen without flattening needs no turning.
    EXPECT_TRUE(SameStamp(BuildPenStamp(16, StampRound, 33, 0, 255), BuildPenStamp(16, StampRound, 0, 0, 255)));
}

TEST(BrushStamp, ThinPenAtFullFlatnessStillPaints)
{
    // Sizes 1 to 6 at flatness 60 in both shapes: flattening must never squeeze a thin pen down to
    // no pixels.
    for (int size = 1; size <= 6; ++size)
        for (int shape = 0; shape <= 1; ++shape)
            EXPECT_GT(CoveredBox(BuildPenStamp(size, shape, 0, 60, 255)).count, 0) << size << " " << shape;
}

TEST(SprayPool, ListsTheDiscRowByRowAndDabsNeverRepeat)
{
    auto pool = BuildSprayPool(32);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->width, 32u);
    EXPECT_EQ(pool->total, pool->entries.size());
    EXPECT_EQ(pool->remaining, pool->total);
    // A disc 32 wide should list about π × 16² ≈ 804 pixels; the margin of 30 allows for rounding
    // at the edge.
    EXPECT_NEAR(double(pool->total), 3.14159 * 16 * 16, 30.0);
    // Entries are (y << 8) | x, so strictly rising values mean row by row, left to right, with no
    // duplicate. The first entry lies on row 0 and the last on row 31.
    for (std::size_t i = 1; i < pool->entries.size(); ++i)
        EXPECT_LT(pool->entries[i - 1], pool->entries[i]);
    EXPECT_EQ(pool->entries.front() >> 8, 0);
    EXPECT_EQ(pool->entries.back() >> 8, 31);
    const std::set<std::uint16_t> disc(pool->entries.begin(), pool->entries.end());

    PaintRandom random;
    random.Seed(7);
    std::set<std::uint16_t> seen;
    int dabs = 0;
    // Dabs are drawn until the pool is empty. Each dab must paint only disc pixels, at the level
    // 200, none of them painted before. It must paint exactly min(remaining, total × 5 / 100) of
    // them, where 5 is the flow as a percentage of the disc.
    while (pool->remaining > 0) {
        const std::uint32_t before = pool->remaining;
        const ImageBuffer dab = MakeSprayDab(*pool, 200, 5, random);
        ASSERT_TRUE(dab);
        ++dabs;
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (At(dab, x, y)) {
                    EXPECT_EQ(At(dab, x, y), 200);
                    const std::uint16_t entry = std::uint16_t((y << 8) | x);
                    EXPECT_TRUE(disc.count(entry));
                    EXPECT_TRUE(seen.insert(entry).second) << "repeated " << x << "," << y;
                    ++drawn;
                }
        EXPECT_EQ(std::uint32_t(drawn), std::min(before, pool->total * 5 / 100));
    }
    EXPECT_EQ(seen, disc);
    // The dab count is the ceiling of total over the amount per dab. For example, a total of 804
    // gives 40 per dab and 21 dabs, the last with 4 pixels.
    EXPECT_EQ(dabs, int((pool->total + pool->total * 5 / 100 - 1) / (pool->total * 5 / 100)));
    // An empty pool gives empty dabs.
    EXPECT_EQ(CoveredBox(MakeSprayDab(*pool, 200, 5, random)).count, 0);
}

TEST(SprayPool, GeneratorFollowsTheStoredSequence)
{
    // Fixed first outputs for seed 1 pin the generator, so a change to it shows here before it
    // alters seeded spray strokes.
    PaintRandom random;
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
    EXPECT_EQ(random.Next(), 18467);
    EXPECT_EQ(random.Next(), 6334);
}

} // namespace
