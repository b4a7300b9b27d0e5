// A 64-pixel soft brush across a 6000 x 4000 photograph: the press (start copy and
// coverage buffer) next to a plain copy of the picture, and a 2000-point stroke
// with its stamps per second and its slowest mouse move.
#include "tools/Brush.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The picture size and the number of mouse positions in the stroke; StrokePath and the stamp count
// in BM_SoftBrushStroke both follow kPoints.
constexpr int kWidth = 6000, kHeight = 4000, kPoints = 2000;

ImageBuffer Photograph()
{
    ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
    // A failed allocation gives back an empty buffer instead of filling through a null address,
    // and the benchmarks then skip with an error.
    if (!picture)
        return {};
    // A fixed seed makes every run paint the same picture.
    std::uint32_t state = 1;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = ImageRowAddress(picture.Data(), y);
        // x walks bytes, three per pixel, so x / 3 is the column; each byte is a diagonal ramp
        // that steps once per 40 pixels of column plus row, plus 0 to 31 of grain from the state's
        // high bits, wrapping past 255 in the cast.
        for (int x = 0; x < kWidth * 3; ++x) {
            state = state * 214013u + 2531011u;
            row[x] = std::uint8_t((x / 3 + y) / 40 + ((state >> 16) & 0x1F));
        }
    }
    return picture;
}

ToolSettings BrushSettings()
{
    // A 64-pixel soft stamp at half softness and full opacity.
    ToolSettings settings;
    settings.brushSize = 64;
    settings.brushType = StampSoft;
    settings.brushSoftness = 50;
    settings.opacity = 255;
    return settings;
}

// A wave from the left edge to the right one, a few pixels per mouse move.
std::vector<QPoint> StrokePath()
{
    std::vector<QPoint> points;
    for (int i = 0; i < kPoints; ++i) {
        // t runs from 0 to 1, so x goes from 40 to kWidth - 40, about 3 pixels per move, while y
        // swings 1500 rows around the middle over three sine periods; i = 0 gives (40, 2000).
        const double t = double(i) / (kPoints - 1);
        points.emplace_back(int(40 + t * (kWidth - 80)), int(kHeight / 2 + 1500 * std::sin(t * 6 * 3.14159265)));
    }
    return points;
}

// The press: the stamp and the rows under it, nothing picture-sized.
void BM_PressOnTheWholePicture(benchmark::State& state)
{
    ImageBuffer picture = Photograph();
    ToolSettings settings = BrushSettings();
    for (auto _ : state) {
        // Only the press at the centre of the picture is timed.
        auto context = BeginStroke(picture, settings, FreehandBrush, 0x2040C0, {kWidth / 2, kHeight / 2});
        if (!context) {
            state.SkipWithError("Memory error");
            break;
        }
        // Using the start copy keeps the press from being optimised away.
        benchmark::DoNotOptimize(context->startCopy.Data());
        // Ending the stroke with the timer paused keeps its cost out of the press figure.
        state.PauseTiming();
        EndStroke(context);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PressOnTheWholePicture)->Unit(benchmark::kMillisecond);

// The release: the rows no stamp reached complete the undo level.
void BM_ReleaseMakesTheUndoLevel(benchmark::State& state)
{
    ImageBuffer picture = Photograph();
    ToolSettings settings = BrushSettings();
    for (auto _ : state) {
        state.PauseTiming();
        // The press is made with the timer paused, so each round times only PictureAtPress, called
        // right after the press with no moves in between.
        auto context = BeginStroke(picture, settings, FreehandBrush, 0x2040C0, {kWidth / 2, kHeight / 2});
        if (!context) {
            state.SkipWithError("Memory error");
            break;
        }
        state.ResumeTiming();
        ImageBuffer level = PictureAtPress(*context, picture);
        benchmark::DoNotOptimize(level.Data());
        state.PauseTiming();
        EndStroke(context);
        // Freeing the level is paused too, so it does not count against the release.
        level.Reset();
        state.ResumeTiming();
    }
    // Throughput is reckoned on the whole buffer, so it reads directly against
    // BM_MemcpyOfThePicture.
    state.SetBytesProcessed(state.iterations() * std::int64_t(picture.Size()));
}
BENCHMARK(BM_ReleaseMakesTheUndoLevel)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfThePicture(benchmark::State& state)
{
    ImageBuffer picture = Photograph();
    // The destination is allocated once, outside the loop, so each round times only the copy.
    ImageBuffer copy = ImageBuffer::Allocate(picture.Size());
    for (auto _ : state) {
        std::memcpy(copy.Data(), picture.Data(), picture.Size());
        // Makes the copied bytes count as observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(picture.Size()));
}
BENCHMARK(BM_MemcpyOfThePicture)->Unit(benchmark::kMillisecond);

void BM_SoftBrushStroke(benchmark::State& state)
{
    ImageBuffer picture = Photograph();
    ToolSettings settings = BrushSettings();
    const std::vector<QPoint> path = StrokePath();
    std::int64_t stamps = 0;
    // Each move counts as its larger axis distance plus one, e.g. 3 across and 2 down counts 4;
    // this is the benchmark's own reckoning, not a figure read back from the brush.
    for (std::size_t i = 1; i < path.size(); ++i)
        stamps += std::max(std::abs(path[i].x() - path[i - 1].x()), std::abs(path[i].y() - path[i - 1].y())) + 1;
    // Slowest single StrokeTo in milliseconds, kept across all iterations and never reset between
    // them.
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = BeginStroke(picture, settings, FreehandBrush, 0x2040C0, path.front());
        if (!context) {
            state.SkipWithError("Memory error");
            break;
        }
        state.ResumeTiming();
        for (std::size_t i = 1; i < path.size(); ++i) {
            // Each move is also timed on its own with steady_clock, inside the benchmark's timed
            // region, to find the slowest one.
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(StrokeTo(*context, picture, path[i]));
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
            worst = std::max(worst, took.count());
        }
        state.PauseTiming();
        EndStroke(context);
        state.ResumeTiming();
    }
    state.counters["stamps_per_second"] =
        benchmark::Counter(double(stamps) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stamps_per_stroke"] = double(stamps);
    state.counters["worst_move_ms"] = worst;
}
BENCHMARK(BM_SoftBrushStroke)->Unit(benchmark::kMillisecond);

} // namespace
