// A 2000 x 2000 filled, outlined, antialiased ellipse with a drop shadow on a
// 6000 x 4000 picture: each stage (masks, shadow blur, composite) and the whole
// render, next to a copy of the box's rows for scale.
#include "tools/ShapeRender.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kSide = 2000;
// The ellipse's 2000 x 2000 box, from (2000, 1000) to (4000, 3000) of the picture.
const PixelRect kBox{2000, 1000, 2000 + kSide, 1000 + kSide};

ImageBuffer Picture()
{
    ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
    // The fill starts at the address of the last row and runs stride times height bytes, so it
    // covers every row only when the bottom row lies first in memory. Every pixel byte becomes
    // 0xC0.
    if (picture)
        std::memset(ImageRowAddress(picture.Data(), kHeight - 1), 0xC0,
                    std::size_t(ImageStride(picture.Data())) * kHeight);
    return picture;
}

ShapeSettings Settings()
{
    ShapeSettings s;
    s.thickness = 8;
    s.shadow = 1;
    s.paintColour = 0x2040C0;
    s.fillColour = 0x40C020;
    return s;
}

// The fill and outline of the ellipse in one mask, as the shadow takes it.
ShapeMaskRequest EllipseRequest()
{
    ShapeMaskRequest r;
    r.operation = ShapeEllipse;
    // The mask's box sits 4 pixels in from its origin. BM_CompositeMask places the mask at kBox
    // minus 4, and BM_MemcpyOfTheBox copies kSide + 8 pixels, so both line up with kBox plus that
    // margin.
    r.box = {4, 4, 4 + kSide, 4 + kSide};
    r.thickness = 8;
    r.penGrey = 255;
    r.fillGrey = 255;
    return r;
}

void BM_EllipseMask(benchmark::State& state)
{
    const ShapeMaskRequest request = EllipseRequest();
    for (auto _ : state) {
        ImageBuffer mask = RenderShapeMask(request);
        if (!mask) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::DoNotOptimize(mask.Data());
    }
}
BENCHMARK(BM_EllipseMask)->Unit(benchmark::kMillisecond);

void BM_ShadowBlur(benchmark::State& state)
{
    // The mask is rendered once, before timing, so each pass times only the shadow.
    const ImageBuffer mask = RenderShapeMask(EllipseRequest());
    const ShapeSettings s = Settings();
    for (auto _ : state) {
        ShadowResult shadow = ApplyShadow(mask, s.shadowSettings, s.paintColour, s.fillColour);
        if (!shadow.mask) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::DoNotOptimize(shadow.mask.Data());
    }
}
BENCHMARK(BM_ShadowBlur)->Unit(benchmark::kMillisecond);

void BM_CompositeMask(benchmark::State& state)
{
    ImageBuffer picture = Picture();
    const ImageBuffer mask = RenderShapeMask(EllipseRequest());
    for (auto _ : state) {
        // Composites onto the same picture every pass, with the mask's origin at (1996, 996) so
        // that its box lands on kBox.
        CompositeMask(picture, mask, kBox.left - 4, kBox.top - 4, 0x40C020, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompositeMask)->Unit(benchmark::kMillisecond);

void BM_RenderEllipseWithShadow(benchmark::State& state)
{
    ImageBuffer picture = Picture();
    const ShapeSettings s = Settings();
    for (auto _ : state) {
        // The whole render, masks, shadow and composite, is drawn again over the same picture each
        // pass.
        if (!RenderEllipse(picture, s, kBox)) {
            state.SkipWithError("Memory error");
            break;
        }
    }
}
BENCHMARK(BM_RenderEllipseWithShadow)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheBox(benchmark::State& state)
{
    const ImageBuffer picture = Picture();
    ImageBuffer copy = ImageBuffer::Allocate(std::uint64_t(kSide + 8) * (kSide + 8) * 3);
    // 2008 rows of 6024 bytes each: the area the mask covers when placed, as a floor for the cost
    // of compositing it.
    const std::size_t rowBytes = std::size_t(kSide + 8) * 3;
    for (auto _ : state) {
        for (int y = 0; y < kSide + 8; ++y)
            std::memcpy(copy.Data() + rowBytes * y, ImageRowAddress(picture.Data(), kBox.top - 4 + y) + (kBox.left - 4) * 3,
                        rowBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfTheBox)->Unit(benchmark::kMillisecond);

} // namespace
