#include "fills/Shadow.h"

#include "../tools/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ShadowDirectionOffset, FollowsTheDirectionTable)
{
    const int expected[8][2] = {{-6, -6}, {0, -6}, {6, -6}, {6, 0}, {-6, 0}, {-6, 6}, {0, 6}, {6, 6}};
    for (int d = 0; d < 8; ++d) {
        int dx = 0, dy = 0;
        ShadowDirectionOffset(d, 6, &dx, &dy);
        EXPECT_EQ(dx, expected[d][0]) << d;
        EXPECT_EQ(dy, expected[d][1]) << d;
    }
}

TEST(ShadowKernel, SoftnessSetsSigmaInTenthsOfAPixel)
{
    double hard[21], soft[21];
    ShadowKernel(21, 5, hard);
    ShadowKernel(21, 100, soft);
    double hardTotal = 0, softTotal = 0;
    for (int t = 0; t < 21; ++t) {
        hardTotal += hard[t];
        softTotal += soft[t];
        EXPECT_DOUBLE_EQ(hard[t], hard[20 - t]);
    }
    EXPECT_NEAR(hardTotal, 1.0, 1e-12);
    EXPECT_NEAR(softTotal, 1.0, 1e-12);
    // sigma 0.5: the centre tap sums exp(0) and twice exp(-1 / 4.5) out of about 3.76.
    const double centre = 1 + 2 * std::exp(-1 / 4.5);
    EXPECT_NEAR(hard[10], centre / 3.7598, 1e-3);
    EXPECT_LT(hard[7], 1e-6);
    // sigma 10 spreads over all 21 taps: the outermost still holds over half the centre's weight.
    EXPECT_GT(soft[0], 0.5 * soft[10]);
    EXPECT_LT(soft[0], soft[10]);
}

TEST(ApplyShadow, PadsBlursAndPlacesTheMask)
{
    ImageBuffer mask = FilledPicture(10, 10, 8, 255, true);
    ShadowSettings s;
    s.direction = 4;
    s.offset = 6;
    s.softness = 5;
    s.colourType = 1;
    const ShadowResult r = ApplyShadow(mask, s, 0x111111, 0x222222);
    ASSERT_TRUE(r.mask);
    EXPECT_EQ(r.colour, 0x222222u);
    EXPECT_EQ(r.offsetX, -6 - 50);  // 6 to the left, level with the shape
    EXPECT_EQ(r.offsetY, -50);
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(r.mask, &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, 110);
    EXPECT_EQ(h, 110);
    EXPECT_EQ(ClassifyImageKind(r.mask), KindGreyScale);
    EXPECT_EQ(Pixel(r.mask, 55, 55), 255);
    EXPECT_EQ(Pixel(r.mask, 45, 55), 0);
    // The blur moves coverage about without losing it.
    long total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            total += Pixel(r.mask, x, y);
    EXPECT_NEAR(total, 100 * 255, 100 * 255 / 100);

    s.softness = 100;
    s.colourType = 2;
    s.customColour = 0x333333;
    const ShadowResult wide = ApplyShadow(mask, s, 0, 0);
    EXPECT_EQ(wide.colour, 0x333333u);
    EXPECT_GT(Pixel(wide.mask, 45, 55), 0);
    EXPECT_LT(Pixel(wide.mask, 55, 55), 255);
    EXPECT_EQ(Pixel(wide.mask, 30, 55), 0);  // ten taps each way at most
}

} // namespace
