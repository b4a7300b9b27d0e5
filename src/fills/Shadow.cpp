/*
 * Makes a drop shadow by blurring an 8-bit shape mask into a grey-palette image that has
 * ShadowPadding pixels of margin on every side. ApplyShadow sets the colour and placement, then
 * takes weights from ShadowKernel. It blurs along the rows into a float buffer and then down the
 * columns into the 8-bit result.
 */
#include "fills/Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The padded mask adds 100 pixels each way, so any mask of non-negative size gives a taps value
// equal to this cap.
constexpr int MaximumTaps = 21;

PaletteTriplets GreyRamp()
{
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

} // namespace

void ShadowDirectionOffset(int direction, int d, int* dx, int* dy)
{
    // A direction outside 0..7 is clamped, so 12 acts as 7, the down-right step (1, 1).
    static const int table[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const int i = std::clamp(direction, 0, 7);
    *dx = table[i][0] * d;
    *dy = table[i][1] * d;
}

void ShadowKernel(int taps, int softness, double* weights)
{
    // j counts thirds of a pixel, so exp(-j*j / (18 sigma^2)) equals exp(-x^2 / (2 sigma^2)) at x
    // = j / 3.
    const double sigma = softness / 10.0;
    // With 21 taps, half is 31: tap 0 sums j = -31..-29, tap 10 sums -1..1 and is the centre, and
    // tap 20 sums 29..31.
    const int half = 3 * taps / 2;
    double total = 0;
    for (int t = 0; t < taps; ++t) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            const int j = -half + 3 * t + k;
            sum += std::exp(-static_cast<double>(j) * j / (18.0 * sigma * sigma));
        }
        weights[t] = sum;
        total += sum;
    }
    // Normalising the weights to a sum of 1 keeps a solid 255 area at 255 after both passes.
    for (int t = 0; t < taps; ++t)
        weights[t] /= total;
}

ShadowResult ApplyShadow(const ImageBuffer& shapeMask, const ShadowSettings& settings, std::uint32_t paintColour,
                         std::uint32_t fillColour)
{
    ShadowResult result;
    result.colour = settings.colourType == 0 ? paintColour
                    : settings.colourType == 1 ? fillColour
                                               : settings.customColour;
    int dx = 0, dy = 0;
    ShadowDirectionOffset(settings.direction, settings.offset, &dx, &dy);
    // The padded mask starts ShadowPadding further up-left than the shape: an offset of 6 in
    // direction 7 gives offsetX = 6 - 50 = -44.
    result.offsetX = dx - ShadowPadding;
    result.offsetY = dy - ShadowPadding;

    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!GetImageBufferInfo(shapeMask, &width, &height, &depth, nullptr) || depth != 8)
        return result;
    const std::int32_t w = width + 2 * ShadowPadding;
    const std::int32_t h = height + 2 * ShadowPadding;

    int taps = std::min({w, h, MaximumTaps});
    if (taps < 1)
        taps = 3;
    double weights[MaximumTaps];
    ShadowKernel(taps, std::clamp(settings.softness, 5, 100), weights);
    float kernel[MaximumTaps];
    for (int t = 0; t < taps; ++t)
        kernel[t] = static_cast<float>(weights[t]);
    const int centre = taps / 2;

    const PaletteTriplets ramp = GreyRamp();
    ImageBuffer out = CreateImageBuffer(w, h, &ramp, 8);
    ImageBuffer rows = ImageBuffer::Allocate(static_cast<std::uint64_t>(w) * h * sizeof(float));
    if (!out || !rows)
        return result;
    // The column pass reads only rows marked in rowUsed, so the other rows of tmp are never read.
    float* tmp = reinterpret_cast<float*>(rows.Data());
    // Rows that stay empty after the row pass are skipped by the column pass.
    std::vector<char> rowUsed;
    rowUsed.assign(static_cast<std::size_t>(h), 0);

    // Along the rows: the padding is zero, so only the shape's own rows can become
    // non-zero. Each row is laid into a zeroed line with room for the kernel on
    // both sides, so the taps need no bounds checks.
    const std::uint8_t* src = shapeMask.Data();
    std::vector<float> line(static_cast<std::size_t>(w + taps), 0.0f);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = ImageRowAddress(src, y);
        bool any = false;
        for (std::int32_t x = 0; x < width; ++x) {
            // Only these slots are ever written, so the margins stay zero and each row fully
            // overwrites the previous one.
            line[static_cast<std::size_t>(centre + ShadowPadding + x)] = row[x];
            any |= row[x] != 0;
        }
        if (!any)
            continue;
        float* dst = tmp + static_cast<std::size_t>(y + ShadowPadding) * w;
        // line[x + t] holds shape pixel x + t - centre - ShadowPadding, which centres the kernel
        // on padded column x; the column pass uses the same centring.
        for (int t = 0; t < taps; ++t) {
            const float k = kernel[t];
            const float* s = line.data() + t;
            for (std::int32_t x = 0; x < w; ++x)
                dst[x] += k * s[x];
        }
        rowUsed[static_cast<std::size_t>(y + ShadowPadding)] = 1;
    }

    // Along the columns, a whole row at a time.
    std::vector<float> acc(static_cast<std::size_t>(w));
    std::uint8_t* dib = out.Data();
    for (std::int32_t y = 0; y < h; ++y) {
        bool any = false;
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int t = 0; t < taps; ++t) {
            const std::int32_t sy = y + t - centre;
            if (sy < 0 || sy >= h || !rowUsed[static_cast<std::size_t>(sy)])
                continue;
            any = true;
            const float k = kernel[t];
            const float* s = tmp + static_cast<std::size_t>(sy) * w;
            for (std::int32_t x = 0; x < w; ++x)
                acc[static_cast<std::size_t>(x)] += k * s[x];
        }
        // A row that is out of reach of every shape row is left as CreateImageBuffer made it.
        if (!any)
            continue;
        std::uint8_t* dst = ImageRowAddress(dib, y);
        for (std::int32_t x = 0; x < w; ++x) {
            // Adding 0.5 before truncating rounds to the nearest value: 127.6 gives 128, and
            // anything at or above 255 is held at 255.
            const float v = acc[static_cast<std::size_t>(x)] + 0.5f;
            dst[x] = static_cast<std::uint8_t>(v >= 255.0f ? 255 : v <= 0.0f ? 0 : static_cast<int>(v));
        }
    }
    result.mask = std::move(out);
    return result;
}
