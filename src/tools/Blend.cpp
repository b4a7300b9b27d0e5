/*
 * Holds the per-channel formulas for all 23 blend modes and applies them at three levels.
 * BlendChannel works on one 8-bit value. BlendColour runs it over the red, green and blue bytes of
 * a packed colour. BlendImages runs BlendColour over every pixel of two true-colour pictures into
 * a new 24-bit picture. The name array and the ";"-separated list give the mode names in enum
 * order, so a mode value doubles as an index into either.
 */
#include "tools/Blend.h"

#include <algorithm>
#include <cstdlib>

// Indexed by BlendMode value, so the order here must stay the enum's order; BlendModeList repeats
// the same names in the same order.
const char* const BlendModeNames[BlendModeCount] = {
    "Normal",      "Lighten",     "Darken",       "Multiply",     "Average",      "Add",
    "Subtract",    "Difference",  "Negate",       "Screen",       "Exclude",      "Overlay",
    "Soft light",  "Hard light",  "Liquid light", "Vivid light",  "Point light",  "Extreme mix",
    "Reflect",     "Dodge",       "Burn",         "Extreme dodge", "Extreme burn",
};

const char* const BlendModeList =
    "Normal;Lighten;Darken;Multiply;Average;Add;Subtract;Difference;Negate;Screen;Exclude;Overlay;Soft light;"
    "Hard light;Liquid light;Vivid light;Point light;Extreme mix;Reflect;Dodge;Burn;Extreme dodge;Extreme burn";

namespace {

// Burns for a dark destination and dodges for a light one. With s = 200 and d = 64 the result is
// 255 - 55 * 256 / 128 = 145.
int VividLight(int s, int d)
{
    if (d < 128) {
        // d = 0 would divide by zero below; it is black whatever the source.
        if (d == 0)
            return 0;
        return std::max(0, 255 - (255 - s) * 256 / (2 * d));
    }
    // The divisor is never below 1 here because d is at most 255. With s = 100 and d = 200 the
    // divisor is 111, so 25600 / 111 = 230. At d = 255 the divisor is 1, so any nonzero source
    // clamps to 255.
    return std::min(255, s * 256 / (511 - 2 * d));
}

int SoftLight(int s, int d)
{
    // Single precision on purpose: the results are pinned to it.
    const int h = s / 2;
    float r;
    // h = s / 2 drops the low bit, so odd sources act like the even value below them. With s = 100
    // and d = 64: 228 * (64 / 255) = 57.2, which truncates to 57.
    if (d < 128)
        r = static_cast<float>(2 * h + 128) * (static_cast<float>(d) / 255.0f);
    else
        r = 255.0f - static_cast<float>(382 - 2 * h) * static_cast<float>(255 - d) / 255.0f;
    // The conversion truncates toward zero and never rounds up.
    return static_cast<int>(r);
}

int Add(int s, int d) { return std::min(s + d, 255); }
// Linear burn: the sum minus 255, floored at 0. With s = 100 and d = 100 it gives 0; with 200 and
// 200 it gives 145.
int Subtract(int s, int d) { return s + d < 255 ? 0 : s + d - 255; }

} // namespace

int BlendChannel(int mode, int s, int d)
{
    switch (mode) {
    case BlendLighten: return std::max(s, d);
    case BlendDarken: return std::min(s, d);
    // Integer division truncates, but 255 * 255 / 255 still gives exactly 255, so white stays
    // white.
    case BlendMultiply: return s * d / 255;
    case BlendAverage: return (s + d) / 2;
    case BlendAdd:
    case BlendExtremeDodge: return Add(s, d);
    case BlendSubtract:
    case BlendExtremeBurn: return Subtract(s, d);
    case BlendDifference: return std::abs(s - d);
    case BlendNegate: return 255 - std::abs(255 - s - d);
    // The shift divides by 256 rather than 255.
    case BlendScreen: return 255 - (((255 - s) * (255 - d)) >> 8);
    case BlendExclude: return s + d - (2 * s * d / 255);
    case BlendOverlay:
        // Overlay picks its half by the destination value; Hard light below is the same formula
        // with the test on the source.
        return d < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
    case BlendSoftLight: return SoftLight(s, d);
    case BlendHardLight:
        return s < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
    case BlendLiquidLight:
        if (d < 128)
            return s + 2 * d < 255 ? 0 : s + 2 * d - 255;
        return std::min(s + 2 * d - 256, 255);
    case BlendVividLight: return VividLight(s, d);
    case BlendPointLight:
        return d < 128 ? std::min(s, 2 * d) : std::max(s, 2 * d - 256);
    // Pushes the Vivid light result to pure black or white at the 128 threshold.
    case BlendExtremeMix: return VividLight(s, d) < 128 ? 0 : 255;
    case BlendReflect:
        // d = 255 is caught first because 255 - d would divide by zero. Reflect squares the
        // source: with s = 128 and d = 191 the result is 16384 / 64 = 256, clamped to 255.
        return d == 255 ? 255 : std::min(255, s * s / (255 - d));
    case BlendDodge:
        return d == 255 ? 255 : std::min(255, s * 256 / (255 - d));
    case BlendBurn:
        return d == 0 ? 0 : std::max(0, 255 - (255 - s) * 256 / d);
    default: return s;
    }
}

// Shifts 0, 8 and 16 cover the three colour bytes. Since out starts at 0 and each result is masked
// to a byte, the top byte is always 0.
std::uint32_t BlendColour(int mode, std::uint32_t source, std::uint32_t destination)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int s = static_cast<int>((source >> shift) & 0xFF);
        const int d = static_cast<int>((destination >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(BlendChannel(mode, s, d) & 0xFF) << shift;
    }
    return out;
}

// The output takes the source's width and height. Destination pixels are read at the same
// coordinates, and a negative read means there is no pixel there, so the source colour is kept.
ImageBuffer BlendImages(const ImageBuffer& source, const ImageBuffer& destination, int mode)
{
    std::int32_t width = 0, height = 0;
    int depth = 0, destinationDepth = 0;
    if (!GetImageBufferInfo(source, &width, &height, &depth, nullptr) ||
        !GetImageBufferInfo(destination, nullptr, nullptr, &destinationDepth, nullptr) || depth < 24 ||
        destinationDepth < 24)
        return {};
    // The output is always 24-bit, even when both inputs are 32-bit, so alpha is not carried over.
    ImageBuffer out = CreateImageBuffer(width, height, nullptr, 24);
    if (!out)
        return {};
    const std::uint8_t* s = source.Data();
    const std::uint8_t* d = destination.Data();
    std::uint8_t* o = out.Data();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t sp = GetImagePixel(s, x, y);
            const std::int64_t dp = GetImagePixel(d, x, y);
            const std::uint32_t sc = static_cast<std::uint32_t>(sp) & 0xFFFFFF;
            const std::uint32_t value =
                dp < 0 ? sc : BlendColour(mode, sc, static_cast<std::uint32_t>(dp) & 0xFFFFFF);
            SetImagePixel(o, x, y, value);
        }
    }
    return out;
}
