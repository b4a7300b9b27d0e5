// Drop shadows under filled shapes and text: a blurred copy of the shape's mask,
// placed by direction and offset, composited before the shape itself.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>

// The shadow record of a task window, seeded from the Shadow* keys.
struct ShadowSettings {
    int colourType = 2;  // 0 paint colour, 1 fill colour, 2 custom colour
    std::uint32_t customColour = 0x333333;
    int direction = 7;  // 0..7, see ShadowDirectionOffset
    int opacity = 255;  // 0..255
    int offset = 6;     // 1..256 pixels
    int softness = 15;  // 5..100; sigma is softness / 10
};

// Room left around the shape's mask for the blur to spread into.
constexpr int ShadowPadding = 50;

// (dx, dy) of a direction 0..7 at distance d; x to the right, y downward.
void ShadowDirectionOffset(int direction, int d, int* dx, int* dy);

// The 'taps' normalised weights of the blur for a kernel length and softness.
// Samples a third of a pixel apart are summed in threes, so the kernel follows the
// Gaussian closely even when sigma is below one pixel.
void ShadowKernel(int taps, int softness, double* weights);

struct ShadowResult {
    ImageBuffer mask;      // the blurred, padded mask; none when memory ran out
    std::uint32_t colour = 0;
    int offsetX = 0;       // where the mask's top-left lies, relative to the
    int offsetY = 0;       // top-left of the shape's mask
};

// Makes the shadow of an 8-bit shape mask (already in the grey of the shadow
// opacity). Colours are in the picture's terms; the custom colour is used as it is.
ShadowResult ApplyShadow(const ImageBuffer& shapeMask, const ShadowSettings& settings, std::uint32_t paintColour,
                         std::uint32_t fillColour);
