// The texture generators: the random sequence they are defined by, repeatable pixels,
// the cloud mesh, the layers, the crater field, the perturbation ramp and noise tables,
// and pictures too thin for the arithmetic.
#include "fills/FillStyle.h"
#include "fills/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TextureRecord Record(std::uint32_t type, int width, int height)
{
    TextureRecord record;
    record.type = type;
    record.rect = {0, 0, width, height};
    return record;
}

bool SameBlock(const ImageBuffer& a, const ImageBuffer& b)
{
    return a && b && a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

// True when every pixel has the colour.
bool Uniform(const ImageBuffer& image, std::uint32_t colour)
{
    const std::uint8_t* dib = image.Data();
    for (int y = 0; y < ImageHeight(dib); ++y)
        for (int x = 0; x < ImageWidth(dib); ++x)
            if (GetImagePixel(dib, x, y) != colour)
                return false;
    return true;
}

std::uint32_t Pixel(const ImageBuffer& image, int x, int y)
{
    return std::uint32_t(GetImagePixel(image.Data(), x, y));
}

TEST(TextureRandom, FollowsTheFifteenBitSequence)
{
    TextureRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
    random.Seed(10000);
    TextureRandom again(10000);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(random.Next(), again.Next());
}

// A record always gives the same bytes, also after other textures were made in the
// same run (the noise tables belong to each generation).
TEST(GenerateTexture, SameRecordGivesSamePixels)
{
    for (std::uint32_t type = 0; type < TextureTypeCount; ++type) {
        SCOPED_TRACE(type);
        TextureRecord record = Record(type, 97, 61);
        record.craterCount = 50;
        const ImageBuffer first = GenerateTexture(record);
        ASSERT_TRUE(first);
        EXPECT_EQ(ImageWidth(first.Data()), 97);
        EXPECT_EQ(ImageHeight(first.Data()), 61);
        EXPECT_EQ(ImageDepth(first.Data()), 24);

        TextureRecord other = record;
        other.seeds = {7, 8, 9, 10, 11};
        const ImageBuffer between = GenerateTexture(other);
        EXPECT_FALSE(SameBlock(first, between)) << "the seeds must matter";
        EXPECT_TRUE(SameBlock(first, GenerateTexture(record)));
    }
}

TEST(GenerateTexture, MatrixSizeRoundsUpToAPowerOfTwoMesh)
{
    EXPECT_EQ(CloudMeshSize(100), 128);
    EXPECT_EQ(CloudMeshSize(64), 64);
    EXPECT_EQ(CloudMeshSize(5), 32);
    EXPECT_EQ(CloudMeshSize(5000), 1024);

    TextureRecord record = Record(TextureFractal2, 80, 80);
    record.matrixSize = 100;
    const ImageBuffer hundred = GenerateTexture(record);
    record.matrixSize = 128;
    EXPECT_TRUE(SameBlock(hundred, GenerateTexture(record)));
    record.matrixSize = 64;
    EXPECT_FALSE(SameBlock(hundred, GenerateTexture(record)));
    // Out of range sizes are brought to 32..1024, never divided by.
    record.matrixSize = 0;
    const ImageBuffer zero = GenerateTexture(record);
    record.matrixSize = 32;
    EXPECT_TRUE(SameBlock(zero, GenerateTexture(record)));
}

TEST(GenerateTexture, FiveColourFractalPaintsFourLayers)
{
    TextureRecord record = Record(TextureFractal5, 64, 48);
    // Channels of 0 and 255 survive a mix with themselves exactly.
    const std::uint32_t back = 0xFF00FF;
    record.backColour = back;
    record.foreColours = {back, back, back, back, 0x00FF00};
    // The fifth colour belongs to no layer.
    EXPECT_TRUE(Uniform(GenerateTexture(record), back));
    for (int layer = 0; layer < 4; ++layer) {
        SCOPED_TRACE(layer);
        TextureRecord one = record;
        one.foreColours[std::size_t(layer)] = 0xFFFFFF;
        EXPECT_FALSE(Uniform(GenerateTexture(one), back));
    }
    // Fewer layers for the smaller types: the 4-colour fractal ignores colour 4.
    TextureRecord three = record;
    three.type = TextureFractal4;
    three.foreColours[3] = 0xFFFFFF;
    EXPECT_TRUE(Uniform(GenerateTexture(three), back));
}

TEST(GenerateTexture, CloudsCoverOnlyWhereTheFieldIsHigh)
{
    // The layer paints only where the interpolated height passes the middle, so a
    // default picture shows both the background and the foreground.
    const ImageBuffer image = GenerateTexture(Record(TextureFractal2, 120, 90));
    int background = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            background += Pixel(image, x, y) == 0xFF0000;
    EXPECT_GT(background, 120 * 90 / 10);
    EXPECT_LT(background, 120 * 90);
}

TEST(GenerateTexture, CraterRightmostColumnKeepsTheBackground)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {57, 33}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        TextureRecord record = Record(TextureCraters, size.width, size.height);
        record.backColour = 0x123456;
        record.craterCount = 30;
        const ImageBuffer image = GenerateTexture(record);
        ASSERT_TRUE(image);
        for (int y = 0; y < size.height; ++y)
            EXPECT_EQ(Pixel(image, size.width - 1, y), 0x123456u);
    }
}

// A crater count of 1 means ten craters: every changed elevation lies within reach of
// one of the first ten impacts drawn from the first seed, and the tenth is reached.
TEST(GenerateTexture, CraterCountIsInTens)
{
    TextureRecord record = Record(TextureCraters, 200, 150);
    record.craterCount = 1;
    const std::vector<std::uint16_t> map = CraterElevationMap(record, 200, 150);
    ASSERT_EQ(map.size(), 200u * 150u);

    struct Impact {
        int cx, cy, reach;
    };
    std::vector<Impact> impacts;
    TextureRandom random(record.seeds[0]);
    for (int k = 0; k < 12; ++k) {
        const int cx = int(199 * ((random.Next() & 32767) / 32767.0));
        const int cy = int(149 * ((random.Next() & 32767) / 32767.0));
        const double g = std::sqrt(1 / (3.14159265358979323846 * (1 - 0.9999 * ((random.Next() & 32767) / 32767.0))));
        if (g < 3 && g >= 1)
            random.Next();
        impacts.push_back({cx, cy, g < 3 ? 0 : int(std::max(2.0, g))});
    }
    auto reached = [&](int x, int y, int count) {
        for (int k = 0; k < count; ++k)
            if (std::abs(x - impacts[std::size_t(k)].cx) <= impacts[std::size_t(k)].reach &&
                std::abs(y - impacts[std::size_t(k)].cy) <= impacts[std::size_t(k)].reach)
                return true;
        return false;
    };
    int changed = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            if (map[std::size_t(y) * 200 + x] != 32767) {
                ++changed;
                EXPECT_TRUE(reached(x, y, 10)) << x << "," << y;
            }
    EXPECT_GT(changed, 0);

    // Two tens of craters change more of the map than one.
    record.craterCount = 2;
    const std::vector<std::uint16_t> more = CraterElevationMap(record, 200, 150);
    EXPECT_NE(map, more);
}

TEST(PerturbationRamp, PassesThroughItsKnots)
{
    TextureRecord record;
    record.red = {0.2f, 0.9f, 0.1f, 0.6f};
    record.green = {0.5f, 0.5f, 0.5f, 0.5f};
    record.blue = {-3.0f, 2.0f, 0.0f, 1.0f};  // knots are clamped to 0..1
    const std::array<std::uint32_t, 256> ramp = PerturbationRamp(record);
    const struct {
        int entry;
        int red, blue;
    } cases[] = {{0, 51, 0}, {85, 229, 255}, {170, 25, 0}, {255, 153, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::uint32_t colour = ramp[std::size_t(c.entry)];
        EXPECT_NEAR(int(colour & 0xFF), c.red, 1);
        EXPECT_EQ(int((colour >> 8) & 0xFF), 127);
        EXPECT_NEAR(int((colour >> 16) & 0xFF), c.blue, 1);
    }
    // Between knots the curve overshoots and is clamped, never wrapped.
    for (std::uint32_t colour : ramp)
        EXPECT_LE(colour, 0xFFFFFFu);
}

TEST(NoiseTables, KeepTheirQuirks)
{
    const NoiseTables t = BuildNoiseTables(1);
    // The swaps after the sixteen angles lose the value 3 and let a second 0 in.
    const int expected[16] = {0, 1, 9, 0, 6, 5, 10, 8, 7, 2, 11, 12, 14, 13, 4, 15};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(t.p[std::size_t(k)], expected[k]) << k;
    for (int k = 0; k <= 17; ++k) {
        EXPECT_EQ(t.p[std::size_t(16 + k)], t.p[std::size_t(k)]);
        EXPECT_EQ(t.gs[std::size_t(16 + k)], t.gs[std::size_t(k)]);
    }
    const float angle = float(41 * 6.2831854820251465 / 32767);
    EXPECT_EQ(t.gs[0], float(std::sin(double(angle))));
    EXPECT_EQ(t.gc[0], float(std::cos(double(angle))));
    // Gradient noise vanishes on the lattice and is not flat between.
    EXPECT_EQ(GradientNoise(t, 3.0f, 5.0f), 0.0f);
    EXPECT_NE(GradientNoise(t, 3.4f, 5.7f), 0.0f);
}

TEST(GenerateTexture, PerturbationBubblesShowAndPowerZeroDropsTheNoise)
{
    TextureRecord record = Record(TexturePerturbation, 64, 64);
    record.bubbleCount = 0;
    record.perturbationPower = 0;
    // No noise and no bubbles: f = 1/2 everywhere, the middle of the ramp.
    const ImageBuffer flat = GenerateTexture(record);
    const std::uint32_t middle = PerturbationRamp(record)[127];
    EXPECT_TRUE(Uniform(flat, middle));

    for (std::uint32_t shape = 0; shape < BubbleShapeCount; ++shape) {
        SCOPED_TRACE(shape);
        record.bubbleCount = 8;
        record.bubbleSize = 6;
        record.bubblePower = 1.0f;
        record.bubbleShape = shape;
        const ImageBuffer bubbles = GenerateTexture(record);
        ASSERT_TRUE(bubbles);
        EXPECT_FALSE(Uniform(bubbles, Pixel(bubbles, 0, 0)));
    }
}

// Sizes that leave no span or no radius to divide by still give a picture.
TEST(GenerateTexture, ThinPicturesNeverDivideByZero)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 40}, {40, 1}, {2, 1}};
    for (std::uint32_t type = 0; type < TextureTypeCount; ++type)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << type << " " << size.width << "x" << size.height);
            TextureRecord record = Record(type, size.width, size.height);
            record.bubbleSize = 0;
            const ImageBuffer image = GenerateTexture(record);
            ASSERT_TRUE(image);
            EXPECT_EQ(ImageWidth(image.Data()), size.width);
            EXPECT_EQ(ImageHeight(image.Data()), size.height);
        }
}

TEST(GenerateTexture, NoPictureForUnknownTypesEmptyRectanglesOrNoMemory)
{
    EXPECT_FALSE(GenerateTexture(Record(6, 10, 10)));
    // 120 GB of pixels: refused before anything is touched.
    for (std::uint32_t type = 0; type < TextureTypeCount; ++type)
        EXPECT_FALSE(GenerateTexture(Record(type, 200000, 200000))) << type;
    EXPECT_FALSE(GenerateTexture(Record(0, 0, 10)));
    TextureRecord inverted = Record(0, 10, 10);
    inverted.rect = {10, 10, 5, 20};
    EXPECT_FALSE(GenerateTexture(inverted));
}

TEST(RenderFillStyle, TextureTypeRendersTheStyleTexture)
{
    FillStyle style;
    style.fillType = FillTexture;
    TextureRecord record = Record(TexturePerturbation, 0, 0);
    record.seeds[0] = 77;
    style.texture = std::make_shared<const TextureRecord>(record);
    const PixelRect rect{30, 40, 30 + 50, 40 + 20};
    const ImageBuffer image = RenderFillStyle(style, rect);
    record.rect = {0, 0, 50, 20};
    EXPECT_TRUE(SameBlock(image, GenerateTexture(record)));
}

} // namespace

namespace {

TEST(RenderFillStyle, AFillThatGivesNoPictureIsReportedOnce)
{
    int reports = 0;
    FillStyleFailed = [&reports] { ++reports; };
    FillStyle style;
    style.fillType = FillTexture;
    style.texture = std::make_shared<const TextureRecord>(Record(TextureFractal2, 0, 0));
    EXPECT_FALSE(RenderFillStyle(style, PixelRect{0, 0, 200000, 200000}));
    EXPECT_EQ(reports, 1);
    // The plain colour is no failure: the caller paints it.
    style.fillType = FillSolid;
    EXPECT_FALSE(RenderFillStyle(style, PixelRect{0, 0, 10, 10}));
    EXPECT_EQ(reports, 1);
    FillStyleFailed = nullptr;
}

} // namespace
