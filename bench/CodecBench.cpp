// Reading and writing a 6000 x 4000 photograph-like picture in each format,
// through the codec table as the program does it.
#include "files/ImageFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

// Smooth gradients with some texture and grain, so that every format has to
// work about as hard as on a photograph.
const ImageBuffer& Photograph()
{
    static const ImageBuffer picture = [] {
        ImageBuffer p = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
        std::uint32_t seed = 12345;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* row = ImageRowAddress(p.Data(), y);
            for (std::int32_t x = 0; x < kWidth; ++x) {
                seed = seed * 214013u + 2531011u;
                const int grain = int((seed >> 16) & 15) - 8;
                const double wave = 60.0 * std::sin(x / 37.0) * std::cos(y / 53.0);
                row[3 * x] = std::uint8_t(std::clamp(128 + int(wave) + grain, 0, 255));
                row[3 * x + 1] = std::uint8_t(std::clamp(y * 255 / kHeight + grain, 0, 255));
                row[3 * x + 2] = std::uint8_t(std::clamp(x * 255 / kWidth + grain, 0, 255));
            }
        }
        return p;
    }();
    return picture;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

struct Format {
    const char* extension;
    const char* options;
};

const Format kFormats[] = {{"jpg", "/Q:75/S:2"}, {"png", ""}, {"webp", "/Q:75"}, {"webp", "/Q:75/L"},
                           {"bmp", ""},          {"gif", ""}, {"pcx", ""},       {"tga", ""}};

QString PathFor(int index)
{
    return Folder().filePath(QString("bench%1.%2").arg(index).arg(kFormats[index].extension));
}

void Write(benchmark::State& state)
{
    const int index = int(state.range(0));
    const ImageBuffer& picture = Photograph();
    state.SetLabel(std::string(kFormats[index].extension) + " " + kFormats[index].options);
    for (auto _ : state) {
        if (!WriteImageFile(PathFor(index), picture, kFormats[index].options))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

// The file of one format, written first when an earlier benchmark has not.
bool HaveFile(benchmark::State& state, int index)
{
    if (QFile::exists(PathFor(index)) || WriteImageFile(PathFor(index), Photograph(), kFormats[index].options))
        return true;
    state.SkipWithError("write failed");
    return false;
}

void Read(benchmark::State& state)
{
    const int index = int(state.range(0));
    state.SetLabel(std::string(kFormats[index].extension) + " " + kFormats[index].options);
    if (!HaveFile(state, index))
        return;
    for (auto _ : state) {
        ImageBuffer picture = ReadImageFile(PathFor(index), "");
        if (!picture)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(picture.Data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

// The header-only entry, which the Open dialog's preview and vexley-cli info use:
// it should cost a few reads whatever the size of the picture.
void Information(benchmark::State& state)
{
    const int index = int(state.range(0));
    state.SetLabel(std::string(kFormats[index].extension) + " " + kFormats[index].options);
    if (!HaveFile(state, index))
        return;
    for (auto _ : state) {
        ImageBuffer information = ReadImageFileInformation(PathFor(index));
        if (!information)
            state.SkipWithError("information failed");
        benchmark::DoNotOptimize(information.Data());
    }
}

} // namespace

BENCHMARK(Write)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Read)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Information)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
