// Blend modes: how a painted value combines with the value already in the
// picture, one 8-bit channel at a time, before the opacity and coverage mix.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>

constexpr int BlendModeCount = 23;

enum BlendMode : int {
    BlendNormal = 0,
    BlendLighten,
    BlendDarken,
    BlendMultiply,
    BlendAverage,
    BlendAdd,
    BlendSubtract,
    BlendDifference,
    BlendNegate,
    BlendScreen,
    BlendExclude,
    BlendOverlay,
    BlendSoftLight,
    BlendHardLight,
    BlendLiquidLight,
    BlendVividLight,
    BlendPointLight,
    BlendExtremeMix,
    BlendReflect,
    BlendDodge,
    BlendBurn,
    BlendExtremeDodge,
    BlendExtremeBurn,
};

// The items of the tool bar's blend-mode list (control 702), in mode order.
extern const char* const BlendModeNames[BlendModeCount];
// The same list as one ";"-separated text.
extern const char* const BlendModeList;

// Source s painted over destination d, both 0..255. Unknown modes act as Normal.
int BlendChannel(int mode, int s, int d);

// Each of red, green and blue of two 0x00BBGGRR colours; the top byte is cleared.
std::uint32_t BlendColour(int mode, std::uint32_t source, std::uint32_t destination);

// A new 24-bit picture of the source's size: every source pixel blended over the
// destination pixel at the same place (where the destination has none, the source
// pixel is kept). Both must be true colour; none on failure.
ImageBuffer BlendImages(const ImageBuffer& source, const ImageBuffer& destination, int mode);
