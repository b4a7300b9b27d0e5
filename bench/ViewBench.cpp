// Repainting a full-screen view of a huge picture at the zoom extremes, next to a
// plain copy of the same number of screen bytes.
#include "document/ViewRender.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int PictureSide = 20000;
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

const ImageBuffer& HugePicture()
{
    static const ImageBuffer picture = [] {
        ImageBuffer p = CreateImageBuffer(PictureSide, PictureSide, nullptr, 24);
        if (p) {
            // A pattern rather than zeros, so no page stays untouched.
            std::uint8_t* bits = p.Data() + PixelDataOffset(24);
            const std::uint64_t size = p.Size() - PixelDataOffset(24);
            for (std::uint64_t i = 0; i < size; i += 4096)
                bits[i] = static_cast<std::uint8_t>(i >> 12);
        }
        return p;
    }();
    return picture;
}

void BM_RepaintView(benchmark::State& state)
{
    const ImageBuffer& picture = HugePicture();
    if (!picture) {
        state.SkipWithError("not enough memory for a 20000 x 20000 picture");
        return;
    }
    const ViewState view{static_cast<int>(state.range(0)), 5000, 5000};
    const GridSettings grid{};
    for (auto _ : state) {
        QImage screen = RenderView(picture, view, ScreenWidth, ScreenHeight, grid);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.SetLabel(std::to_string(ZoomPercent(view.zoomIndex)) + " percent");
    state.SetBytesProcessed(state.iterations() * ScreenWidth * ScreenHeight * 4);
}
// Zoom indexes 0 (10 percent), 5 (100 percent) and 9 (1600 percent).
BENCHMARK(BM_RepaintView)->Arg(0)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_ScreenMemcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(ScreenWidth * ScreenHeight * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
