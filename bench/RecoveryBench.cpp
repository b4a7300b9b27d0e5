// Autosave of a 6000 x 4000 photograph. The window's pause is the snapshot (a duplicate
// of the picture); it should stay within 1.2 x a plain copy into fresh pages. The
// worker's write is timed in both formats a copy can take, for the large photograph and
// for a picture of the size most people paint on, which is what the BMP threshold
// is chosen from.
#include "document/Recovery.h"
#include "document/TaskData.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Smooth gradients with some texture and grain, so PNG works about as hard as on a photograph.
ImageBuffer Photograph(std::int32_t width, std::int32_t height)
{
    ImageBuffer p = CreateImageBuffer(width, height, nullptr, 24);
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = ImageRowAddress(p.Data(), y);
        for (std::int32_t x = 0; x < width; ++x) {
            seed = seed * 214013u + 2531011u;
            const int grain = int((seed >> 16) & 15) - 8;
            const double wave = 60.0 * std::sin(x / 37.0) * std::cos(y / 53.0);
            row[3 * x] = std::uint8_t(std::clamp(128 + int(wave) + grain, 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp(y * 255 / height + grain, 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(x * 255 / width + grain, 0, 255));
        }
    }
    return p;
}

TaskData& LargeTask()
{
    static TaskData task = [] {
        TaskData t;
        t.fileName = "/pictures/large.png";
        t.named = true;
        t.modified = true;
        t.picture = Photograph(6000, 4000);
        return t;
    }();
    return task;
}

void BM_AutosaveSnapshot(benchmark::State& state)
{
    const TaskData& task = LargeTask();
    for (auto _ : state) {
        RecoverySnapshot snapshot = TakeRecoverySnapshot(task, 1);
        benchmark::DoNotOptimize(snapshot.picture.Data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(task.picture.Size()));
}
BENCHMARK(BM_AutosaveSnapshot)->Unit(benchmark::kMillisecond);

// The yardstick: the same bytes copied into a block that was never touched.
void BM_FreshPageCopy(benchmark::State& state)
{
    const ImageBuffer& picture = LargeTask().picture;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[picture.Size()]);
        std::memcpy(copy.get(), picture.Data(), picture.Size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(picture.Size()));
}
BENCHMARK(BM_FreshPageCopy)->Unit(benchmark::kMillisecond);

// The worker: picture, sidecar (with its hash and thumbnail), each by a safe write.
void WorkerWrite(benchmark::State& state, std::int32_t width, std::int32_t height)
{
    QTemporaryDir folder;
    RecoverySnapshot snapshot;
    snapshot.picture = Photograph(width, height);
    snapshot.format = state.range(0) == 0 ? "png" : "bmp";
    snapshot.info.path = "/pictures/photo.png";
    snapshot.info.modified = QDateTime::currentDateTimeUtc();
    state.SetLabel(snapshot.format.toStdString());
    for (auto _ : state) {
        ++snapshot.generation;
        if (!WriteRecoveryCopy(folder.path(), "doc1", snapshot).isEmpty())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(snapshot.picture.Size()));
}

void BM_WorkerWriteLarge(benchmark::State& state)
{
    WorkerWrite(state, 6000, 4000);
}
BENCHMARK(BM_WorkerWriteLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkerWriteScreenSize(benchmark::State& state)
{
    WorkerWrite(state, 1920, 1080);
}
BENCHMARK(BM_WorkerWriteScreenSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
