// Tiny pictures for the tool and fill tests.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>

// Entry i gets all three components equal to i, so on a grey picture an index and its grey level
// are the same number.
inline PaletteTriplets GreyRampTriplets()
{
    PaletteTriplets t{};
    for (int i = 0; i < 256; ++i)
        t[i * 3] = t[i * 3 + 1] = t[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return t;
}

// A picture of the depth with every pixel set to value; 8-bit pictures get the grey
// ramp when grey is true, else the 256-colour standard palette.
inline ImageBuffer FilledPicture(int width, int height, int depth, std::uint32_t value, bool grey = false)
{
    // Left zeroed unless filled below; a 24-bit picture is still built through CreateImageBuffer
    // with this all-zero palette.
    PaletteTriplets palette{};
    if (grey)
        palette = GreyRampTriplets();
    else if (depth <= 8)
        MakeStandardPalette(&palette, depth == 1 ? 0 : depth == 4 ? 3 : 9);
    // Only 32-bit pictures are made without a palette.
    ImageBuffer b = depth == 32 ? CreateImageBufferNoPalette(width, height, 32)
                                : CreateImageBuffer(width, height, &palette, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(b.Data(), x, y, value);
    return b;
}

// Returns a 64-bit signed value, so callers compare it with std::int64_t constants or cast it, as
// Colours does.
inline std::int64_t Pixel(const ImageBuffer& b, int x, int y) { return GetImagePixel(b.Data(), x, y); }
inline void Put(ImageBuffer& b, int x, int y, std::uint32_t v) { SetImagePixel(b.Data(), x, y, v); }

// Checks that the sizes match and then compares pixel values one by one; depth and palette are
// never compared.
inline bool SamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    std::int32_t w = 0, h = 0, w2 = 0, h2 = 0;
    GetImageBufferInfo(a, &w, &h, nullptr, nullptr);
    GetImageBufferInfo(b, &w2, &h2, nullptr, nullptr);
    if (w != w2 || h != h2)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y))
                return false;
    return true;
}

inline int CountPixels(const ImageBuffer& b, std::int64_t value)
{
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(b, &w, &h, nullptr, nullptr);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += Pixel(b, x, y) == value;
    return n;
}
