// Selections on a 6000 x 4000 picture: a 4000 x 3000 rectangle made (cut), moved
// (committed 500 pixels away) and committed where it was, and a 2000-point lasso
// of about the same size made and committed.
#include "document/TaskData.h"
#include "tools/Selection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// Left, top, right, bottom, as Moved reads them: a 4000 x 3000 rectangle inside the 6000 x 4000
// picture.
const PixelRect kArea{1000, 500, 5000, 3500};

// Builds the task every benchmark starts from, outside its timed loop, so only selecting or
// committing is measured.
TaskData Task()
{
    ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
    if (picture) {
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = ImageRowAddress(picture.Data(), y);
            // The loop runs over bytes, not pixels, so the three channels of a pixel differ.
            // Values wrap at 256: x = 37 on row 0 gives 259, stored as 3.
            for (int x = 0; x < kWidth * 3; ++x)
                row[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
        }
    }
    TaskData task;
    task.paperColour = 0xFFFFFF;
    AttachPicture(task, std::move(picture));
    return task;
}

// A wobbly ellipse filling about 4000 x 3000 pixels.
std::vector<QPoint> Lasso()
{
    // Centred on (3000, 2000) with radii 1950 and 1450, scaled by a wobble of 0.96 to 1.04 in 13
    // lobes. Every point therefore lies within x 972 to 5028 and y 492 to 3508, close to kArea.
    std::vector<QPoint> points;
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        const double t = 2.0 * M_PI * i / kCount;
        const double wobble = 1.0 + 0.04 * std::sin(13.0 * t);
        points.emplace_back(3000 + int(1950.0 * wobble * std::cos(t)), 2000 + int(1450.0 * wobble * std::sin(t)));
    }
    return points;
}

// Shifts both corners by the same amount, so the size is kept.
PixelRect Moved(const PixelRect& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void BM_RectangleMake(benchmark::State& state)
{
    TaskData task = Task();
    for (auto _ : state) {
        // A fresh Fragment each pass, so every iteration makes the whole selection again.
        Fragment fragment;
        if (!SelectRectangle(task, kArea, true, fragment)) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::DoNotOptimize(fragment.pixels.Data());
    }
}
BENCHMARK(BM_RectangleMake)->Unit(benchmark::kMillisecond);

// The selection is made once, before timing, and each pass commits that same fragment again. The
// last argument is true only for a nonzero offset, so the (0, 0) case commits with false.
void RectangleCommit(benchmark::State& state, int dx, int dy)
{
    TaskData task = Task();
    Fragment fragment;
    if (!SelectRectangle(task, kArea, true, fragment)) {
        state.SkipWithError("Memory error");
        return;
    }
    // Offsets the rectangle the selection reported, not kArea.
    const PixelRect destination = Moved(fragment.rect, dx, dy);
    for (auto _ : state) {
        if (!CommitFragment(task, fragment, destination, dx != 0 || dy != 0)) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// Moved by 500 x 300, the rectangle ends at (5500, 3800), still inside the picture.
void BM_RectangleMove(benchmark::State& state) { RectangleCommit(state, 500, 300); }
BENCHMARK(BM_RectangleMove)->Unit(benchmark::kMillisecond);

void BM_RectangleCommit(benchmark::State& state) { RectangleCommit(state, 0, 0); }
BENCHMARK(BM_RectangleCommit)->Unit(benchmark::kMillisecond);

void BM_LassoMake(benchmark::State& state)
{
    TaskData task = Task();
    const std::vector<QPoint> points = Lasso();
    for (auto _ : state) {
        Fragment fragment;
        if (!SelectLasso(task, points, true, fragment)) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::DoNotOptimize(fragment.pixels.Data());
    }
}
BENCHMARK(BM_LassoMake)->Unit(benchmark::kMillisecond);

// Rasterises the lasso alone, with no task or picture, which separates the mask's cost from the
// rest of BM_LassoMake.
void BM_LassoMask(benchmark::State& state)
{
    std::vector<QPoint> points = Lasso();
    for (auto _ : state) {
        ImageBuffer mask = PolygonMask(points);
        if (!mask) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::DoNotOptimize(mask.Data());
    }
}
BENCHMARK(BM_LassoMask)->Unit(benchmark::kMillisecond);

void BM_LassoCommit(benchmark::State& state)
{
    TaskData task = Task();
    Fragment fragment;
    if (!SelectLasso(task, Lasso(), true, fragment)) {
        state.SkipWithError("Memory error");
        return;
    }
    const PixelRect destination = Moved(fragment.rect, 400, 200);
    for (auto _ : state) {
        if (!CommitFragment(task, fragment, destination, true)) {
            state.SkipWithError("Memory error");
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LassoCommit)->Unit(benchmark::kMillisecond);

} // namespace
