// The undo snapshot of a 6000 x 4000 photograph: DuplicateBlock against a plain
// memcpy of the same bytes into a block that is already there, and into a fresh one.
#include "image/ImageBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

ImageBuffer Photo()
{
    ImageBuffer b = CreateImageBuffer(6000, 4000, nullptr, 24);
    if (b) {
        std::uint8_t* p = b.Data();
        // The first 40 bytes stay as created; the rest get a multiplicative hash of the index, so
        // the bytes vary from one to the next.
        for (std::uint64_t i = 40; i < b.Size(); ++i)
            p[i] = std::uint8_t(i * 2654435761u >> 13);
    }
    return b;
}

void BM_DuplicateBlock(benchmark::State& state)
{
    const ImageBuffer src = Photo();
    for (auto _ : state) {
        // The copy is freed at the end of each round, so every round allocates a fresh block.
        ImageBuffer copy = DuplicateBlock(src);
        benchmark::DoNotOptimize(copy.Data());
    }
    // Throughput is reckoned on the whole buffer size, the same as the two memcpy benchmarks.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.Size()));
}
BENCHMARK(BM_DuplicateBlock)->Unit(benchmark::kMillisecond);

void BM_MemcpyFreshBlock(benchmark::State& state)
{
    const ImageBuffer src = Photo();
    for (auto _ : state) {
        // A new array every round, so the cost of first touching its pages is part of the copy.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[src.Size()]);
        std::memcpy(copy.get(), src.Data(), src.Size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.Size()));
}
BENCHMARK(BM_MemcpyFreshBlock)->Unit(benchmark::kMillisecond);

void BM_MemcpyWarmBlock(benchmark::State& state)
{
    const ImageBuffer src = Photo();
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[src.Size()]);
    // Writing the block once before the loop touches every page, so the loop times the copy alone.
    std::memset(copy.get(), 0, src.Size());
    for (auto _ : state) {
        std::memcpy(copy.get(), src.Data(), src.Size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.Size()));
}
BENCHMARK(BM_MemcpyWarmBlock)->Unit(benchmark::kMillisecond);

} // namespace
