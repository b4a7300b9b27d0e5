// Conversions of a 6000 x 4000 photograph-like picture, whole process as the
// Convert commands run them: palette to 256 colours with error diffusion
// (strategy 101, also in its two steps), mono by diffusion and by Bayer, grey.
#include "image/ColourConversion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Smooth shading with fine grain, so the octree sees the many colours of a photograph.
const ImageBuffer& Photo()
{
    // A function-local static, built on the first call and shared by every benchmark in the file,
    // so building it happens before any timed loop.
    static const ImageBuffer picture = [] {
        constexpr int w = 6000, h = 4000;
        ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
        // A fixed seed gives the same picture on every run.
        std::uint32_t state = 12345;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = ImageRowAddress(b.Data(), y);
            for (int x = 0; x < w; ++x) {
                state = state * 214013u + 2531011u;
                // Grain from bits 16 to 19 of the state, shifted to -8 through 7.
                const int grain = int(state >> 16 & 15) - 8;
                // fx and fy run from 0 toward 1; each channel is a sine or cosine of a different
                // mix of them, so colours shift smoothly across the picture and the grain
                // multiplies the distinct values.
                const double fx = x / double(w), fy = y / double(h);
                const int r = int(128 + 100 * std::sin(6 * fx + 2 * fy)) + grain;
                const int g = int(128 + 90 * std::cos(5 * fy - 3 * fx * fy)) + grain;
                const int bl = int(110 + 80 * std::sin(9 * fx * fy + 1)) + grain;
                // Bytes go blue, green, red: r is computed last but stored at offset 2.
                row[x * 3 + 0] = std::uint8_t(std::clamp(bl, 0, 255));
                row[x * 3 + 1] = std::uint8_t(std::clamp(g, 0, 255));
                row[x * 3 + 2] = std::uint8_t(std::clamp(r, 0, 255));
            }
        }
        return b;
    }();
    return picture;
}

void BM_Palette256Dithered(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        // The whole conversion in one call, as the Convert command runs it.
        ImageBuffer out = ConvertToPaletted(src, Palette256Dithered);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_Palette256Dithered)->Unit(benchmark::kMillisecond);

void BM_QuantizePalette256(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        // The palette is reset every round so each quantization starts from zeros.
        PaletteTriplets palette{};
        benchmark::DoNotOptimize(QuantizePalette(src, 256, &palette));
    }
}
BENCHMARK(BM_QuantizePalette256)->Unit(benchmark::kMillisecond);

void BM_ErrorDiffuse256(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    PaletteTriplets palette{};
    // The palette and QuantizePalette's return value are prepared once, outside the loop, so only
    // ErrorDiffuse is timed.
    SortPaletteByLuminance(palette, QuantizePalette(src, 256, &palette));
    for (auto _ : state) {
        ImageBuffer out = ErrorDiffuse(src, palette, 8);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_ErrorDiffuse256)->Unit(benchmark::kMillisecond);

void BM_MonoErrorDiffused(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ConvertToMono(src, MonoErrorDiffused, 25, 25);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_MonoErrorDiffused)->Unit(benchmark::kMillisecond);

void BM_MonoBayer(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        // The same two arguments as the diffusion benchmark, so only the method differs between
        // the two figures.
        ImageBuffer out = ConvertToMono(src, MonoBayer, 25, 25);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_MonoBayer)->Unit(benchmark::kMillisecond);

void BM_Grey(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ConvertToGrey(src);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_Grey)->Unit(benchmark::kMillisecond);

} // namespace
