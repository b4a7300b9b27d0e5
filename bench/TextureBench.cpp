// Each texture generator filling 2000 x 2000, with a new texture's values and with the
// matrix size at 1024; and the clouds over 6000 x 4000, whose cost should follow the
// mesh rather than the picture.
#include "fills/Texture.h"

#include <benchmark/benchmark.h>

namespace {

void Generate(benchmark::State& state, int width, int height)
{
    TextureRecord record;
    record.type = static_cast<std::uint32_t>(state.range(0));
    record.matrixSize = static_cast<std::uint32_t>(state.range(1));
    record.rect = {0, 0, width, height};
    for (auto _ : state) {
        ImageBuffer image = GenerateTexture(record);
        if (!image)
            state.SkipWithError("no memory for the picture");
        benchmark::DoNotOptimize(image.Data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}

void BM_GenerateTexture(benchmark::State& state)
{
    Generate(state, 2000, 2000);
}
BENCHMARK(BM_GenerateTexture)
    ->ArgNames({"type", "matrix"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {64, 1024}})
    ->Unit(benchmark::kMillisecond);

void BM_CloudsLarge(benchmark::State& state)
{
    Generate(state, 6000, 4000);
}
BENCHMARK(BM_CloudsLarge)
    ->ArgNames({"type", "matrix"})
    ->Args({TextureFractal2, 1024})
    ->Args({TextureFractal5, 1024})
    ->Unit(benchmark::kMillisecond);

} // namespace
