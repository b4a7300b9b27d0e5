// Gradients filling 6000 x 4000: each of the four types, black to white, with the
// centre moved off the middle so the rings and the cone are not symmetric.
#include "fills/Gradient.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

void BM_RenderGradient(benchmark::State& state)
{
    GradientSettings g;
    g.type = static_cast<int>(state.range(0));
    g.angle = 30;
    g.centerX = 10;
    g.centerY = -10;
    for (auto _ : state) {
        ImageBuffer image = RenderGradient(kWidth, kHeight, g);
        if (!image)
            state.SkipWithError("no memory for the picture");
        benchmark::DoNotOptimize(image.Data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_RenderGradient)
    ->ArgName("type")
    ->Arg(GradientLinear)
    ->Arg(GradientConical)
    ->Arg(GradientElliptical)
    ->Arg(GradientRectangular)
    ->Unit(benchmark::kMillisecond);

// The colour table of the rings (3606 entries) through a fountain of many markers.
void BM_FountainTable(benchmark::State& state)
{
    GradientSettings g;
    g.twoColour = 0;
    g.fountain.markerCount = 64;
    for (int i = 0; i < 64; ++i)
        g.fountain.markers[static_cast<std::size_t>(i)] = MarkerWord(i * 4, static_cast<std::uint32_t>(i * 0x030507));
    for (auto _ : state)
        benchmark::DoNotOptimize(GradientColourTable(g, 3606));
}
BENCHMARK(BM_FountainTable)->Unit(benchmark::kMicrosecond);

} // namespace
