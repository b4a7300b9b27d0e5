// Resampling a 6000 x 4000 photograph-like true-colour picture to 50 and 200 percent
// (Lanczos down, Mitchell up), and the quarter-size box reduction the masks use.
// The CPU column counts every thread (the passes split across cores), which on a
// busy machine says more than the wall time.
// bench/compare_scaling.sh times the same work side by side with other programs.
#include "commands/Scaling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const ImageBuffer& Photo()
{
    static const ImageBuffer picture = [] {
        constexpr int w = 6000, h = 4000;
        ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
        std::uint32_t state = 12345;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = ImageRowAddress(b.Data(), y);
            for (int x = 0; x < w; ++x) {
                state = state * 214013u + 2531011u;
                const int grain = int(state >> 16 & 15) - 8;
                const double fx = x / double(w), fy = y / double(h);
                row[x * 3 + 0] = std::uint8_t(std::clamp(int(110 + 80 * std::sin(9 * fx * fy + 1)) + grain, 0, 255));
                row[x * 3 + 1] = std::uint8_t(std::clamp(int(128 + 90 * std::cos(5 * fy - 3 * fx * fy)) + grain, 0, 255));
                row[x * 3 + 2] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(6 * fx + 2 * fy)) + grain, 0, 255));
            }
        }
        return b;
    }();
    return picture;
}

void BM_ResampleHalf(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ResamplePicture(src, 3000, 2000);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ResampleDouble(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ResamplePicture(src, 12000, 8000);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_ResampleDouble)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ScalePercentQuarter(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ScalePicturePercent(src, 25, 25);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_ScalePercentQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeCanvasCentre(benchmark::State& state)
{
    const ImageBuffer& src = Photo();
    for (auto _ : state) {
        ImageBuffer out = ResizeCanvas(src, 6400, 4400, 200, 200, 0xFFFFFF);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_ResizeCanvasCentre)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
