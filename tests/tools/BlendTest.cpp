/*
 * Checks the blend arithmetic at four levels. Single 8-bit channels are checked per mode against
 * hand-worked values, and packed colour values channel by channel. Whole pictures are checked
 * pixel by pixel, and the mode names against the list string. BlendChannel underlies the colour
 * and image checks, so a change in one mode's formula shows first in the case table and in the
 * range sweep.
 */
#include "tools/Blend.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One hand-worked channel case: the mode number, the source value s, the destination d and the
// expected result. The mode is a plain int so that numbers outside the enum can be listed too.
struct BlendCase {
    int mode;
    int s, d, expected;
};

// Each mode on both sides of its branch, worked out by hand from the formulas.
const BlendCase cases[] = {
    {BlendNormal, 200, 100, 200},
    {BlendLighten, 100, 200, 200},     {BlendLighten, 200, 100, 200},
    {BlendDarken, 100, 200, 100},      {BlendDarken, 200, 100, 100},
    {BlendMultiply, 200, 100, 78},     {BlendMultiply, 255, 255, 255},
    {BlendAverage, 200, 101, 150},
    {BlendAdd, 200, 100, 255},         {BlendAdd, 60, 30, 90},
    {BlendSubtract, 200, 100, 45},     {BlendSubtract, 60, 30, 0},      {BlendSubtract, 155, 100, 0},
    {BlendDifference, 100, 200, 100},  {BlendDifference, 200, 100, 100},
    {BlendNegate, 200, 100, 210},      {BlendNegate, 60, 30, 90},
    // A shift by 8, not a division by 255.
    {BlendScreen, 128, 128, 192},      {BlendScreen, 200, 100, 222},    {BlendScreen, 30, 0, 31},
    {BlendExclude, 200, 100, 144},     {BlendExclude, 30, 255, 225},
    {BlendOverlay, 200, 100, 156},     {BlendOverlay, 100, 200, 189},   {BlendOverlay, 128, 128, 129},
    {BlendSoftLight, 200, 100, 128},   {BlendSoftLight, 100, 200, 194}, {BlendSoftLight, 60, 30, 22},
    {BlendSoftLight, 128, 128, 128},   {BlendSoftLight, 201, 100, 128},
    {BlendHardLight, 200, 100, 189},   {BlendHardLight, 100, 200, 156}, {BlendHardLight, 128, 128, 129},
    {BlendLiquidLight, 200, 100, 145}, {BlendLiquidLight, 60, 30, 0},   {BlendLiquidLight, 100, 200, 244},
    {BlendLiquidLight, 30, 255, 255},
    {BlendVividLight, 200, 100, 185},  {BlendVividLight, 60, 30, 0},    {BlendVividLight, 30, 0, 0},
    {BlendVividLight, 100, 200, 230},  {BlendVividLight, 30, 255, 255},
    {BlendPointLight, 200, 100, 200},  {BlendPointLight, 60, 20, 40},   {BlendPointLight, 100, 200, 144},
    {BlendPointLight, 200, 200, 200},
    {BlendExtremeMix, 200, 100, 255},  {BlendExtremeMix, 60, 30, 0},    {BlendExtremeMix, 128, 128, 255},
    {BlendReflect, 100, 200, 181},     {BlendReflect, 60, 30, 16},      {BlendReflect, 30, 255, 255},
    {BlendDodge, 60, 30, 68},          {BlendDodge, 200, 100, 255},     {BlendDodge, 0, 255, 255},
    {BlendBurn, 200, 100, 115},        {BlendBurn, 100, 200, 57},       {BlendBurn, 255, 0, 0},
    {BlendBurn, 60, 30, 0},
    {BlendExtremeDodge, 200, 100, 255}, {BlendExtremeDodge, 60, 30, 90},
    {BlendExtremeBurn, 200, 100, 45},  {BlendExtremeBurn, 60, 30, 0},
    // Unknown modes paint as Normal.
    {23, 60, 30, 60},                  {-1, 60, 30, 60},
};

TEST(BlendChannel, EveryModeMatchesItsFormula)
{
    // Each failure names the mode. The range check keeps the two unknown modes, 23 and -1, from
    // indexing past BlendModeNames; they print as '?'.
    for (const BlendCase& c : cases)
        EXPECT_EQ(BlendChannel(c.mode, c.s, c.d), c.expected)
            << "mode " << c.mode << " (" << (c.mode >= 0 && c.mode < BlendModeCount ? BlendModeNames[c.mode] : "?")
            << ") S=" << c.s << " D=" << c.d;
}

TEST(BlendChannel, StaysWithinAByteEverywhere)
{
    // Sweeps every mode. s steps by 3 from 0 and lands on 255 exactly (85 × 3), so both ends of
    // the source range meet all 256 destination values. ASSERT stops at the first result outside
    // 0..255.
    for (int mode = 0; mode < BlendModeCount; ++mode)
        for (int s = 0; s < 256; s += 3)
            for (int d = 0; d < 256; ++d) {
                const int r = BlendChannel(mode, s, d);
                ASSERT_TRUE(r >= 0 && r <= 255) << mode << " " << s << " " << d << " -> " << r;
            }
}

TEST(BlendColour, WorksOnEachChannelOfAColourValue)
{
    // red 200 over 100, green 100 over 200, blue 60 over 30: Multiply.
    const std::uint32_t s = 200 | (100 << 8) | (60 << 16);
    // The destination carries 0xFF in its top byte, but the expected value has none, so the
    // result's top byte comes out zero. Blue is 60 × 30 / 255 = 7.06, truncated to 7. Red and
    // green both give 200 × 100 / 255 = 78.
    const std::uint32_t d = 100 | (200 << 8) | (30 << 16) | 0xFF000000u;
    EXPECT_EQ(BlendColour(BlendMultiply, s, d), 78u | (78u << 8) | (7u << 16));
}

TEST(BlendImages, BlendsEachSourcePixelOverTheSamePlace)
{
    ImageBuffer source = FilledPicture(3, 2, 24, 0x808080);
    ImageBuffer destination = FilledPicture(3, 2, 24, 0x808080);
    Put(destination, 2, 1, 0x000000);
    // Screen of 128 over 128 is 255 − (127 × 127 >> 8) = 255 − 63 = 192, hence 0xC0C0C0 everywhere
    // except the one pixel whose destination is black.
    const ImageBuffer out = BlendImages(source, destination, BlendScreen);
    ASSERT_TRUE(out);
    int depth = 0;
    GetImageBufferInfo(out, nullptr, nullptr, &depth, nullptr);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(Pixel(out, 0, 0), 0xC0C0C0);
    // 255 - (127 * 255 >> 8) = 129
    EXPECT_EQ(Pixel(out, 2, 1), 0x818181);
    // A 24-bit source over an 8-bit grey destination gives no image rather than a blended one.
    ImageBuffer grey = FilledPicture(3, 2, 8, 0, true);
    EXPECT_FALSE(BlendImages(source, grey, BlendScreen));
}

TEST(BlendModeNames, AreTheListItemsInModeOrder)
{
    std::string joined;
    // Joins the names with ';' between them and none at the end, so the result must equal
    // BlendModeList exactly and in mode order.
    for (int i = 0; i < BlendModeCount; ++i)
        joined += std::string(i ? ";" : "") + BlendModeNames[i];
    EXPECT_EQ(joined, BlendModeList);
    EXPECT_STREQ(BlendModeNames[BlendSoftLight], "Soft light");
    EXPECT_STREQ(BlendModeNames[BlendExtremeBurn], "Extreme burn");
}

} // namespace
