// Flood fill of a 6000 x 4000 picture whose white region of about 20 megapixels
// winds through gaps in black bands: the whole FloodFillAt with and without soft
// edges, the seed fill alone, and a plain copy of the picture for scale.
#include "tools/FloodFill.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// kWhite is also the value BandedPicture writes outside the bands, so a seed colour of kWhite
// matches the open region.
constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Bands 7 rows high every 40 rows, each with a gap every 500 columns.
ImageBuffer BandedPicture()
{
    ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
    if (!picture)
        return {};
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = ImageRowAddress(picture.Data(), y);
        // Rows 33 to 39 of every 40 are band, 7 rows: y = 35 is band, y = 32 is not.
        const bool band = y % 40 >= 33;
        for (int x = 0; x < kWidth; ++x) {
            // Inside a band, columns with x % 500 below 20 stay white as a 20-pixel gap: x = 510
            // gives 10 and stays white, x = 530 is black.
            const std::uint8_t v = band && x % 500 >= 20 ? 0 : 255;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
        }
    }
    return picture;
}

void FillBack(benchmark::State& state, int antialias)
{
    ImageBuffer picture = BandedPicture();
    if (!picture) {
        state.SkipWithError("Memory error");
        return;
    }
    FillSettings settings;
    settings.antialias = antialias;
    PixelRect changed;
    // The first round fills the white region with red from (10, 10); swapping makes the next round
    // fill that red back to white.
    std::uint32_t colour = kRed, seed = kWhite;
    // Alternating red and white keeps every round the same work.
    for (auto _ : state) {
        // Row 10 gives 10 % 40 = 10, below 33, so the seed is in the open region.
        if (!FloodFillAt(picture, settings, colour, seed, 10, 10, &changed)) {
            state.SkipWithError("Memory error");
            break;
        }
        std::swap(colour, seed);
    }
    // changed holds the box of the last round only.
    state.counters["box_megapixels"] =
        double(std::int64_t(changed.right - changed.left) * (changed.bottom - changed.top)) / 1e6;
    // Items are all pixels of the picture per round, not the filled count.
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

void BM_FloodFillAntialias(benchmark::State& state) { FillBack(state, 1); }
BENCHMARK(BM_FloodFillAntialias)->Unit(benchmark::kMillisecond);

void BM_FloodFillHard(benchmark::State& state) { FillBack(state, 0); }
BENCHMARK(BM_FloodFillHard)->Unit(benchmark::kMillisecond);

void BM_SeedFillOnly(benchmark::State& state)
{
    const ImageBuffer picture = BandedPicture();
    PaletteTriplets ramp{};
    // A grey ramp, entry i being grey i, for the 8-bit mask.
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = std::uint8_t(i);
    ImageBuffer mask = CreateImageBuffer(kWidth, kHeight, &ramp, 8);
    if (!picture || !mask) {
        state.SkipWithError("Memory error");
        return;
    }
    std::int64_t filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Starting at row kHeight - 1 and covering stride times height bytes clears the whole mask
        // in one call, which relies on that row having the lowest address; the clear is paused so
        // only SeedFill is timed.
        std::memset(ImageRowAddress(mask.Data(), kHeight - 1), 0, std::size_t(ImageStride(mask.Data())) * kHeight);
        state.ResumeTiming();
        SeedFill(picture, mask, ColourTolerance{}, KindTrueColour, 10, 10, kRed, kWhite, 255, 4096);
    }
    // Counted after the loop from the last round's mask: every non-zero byte is a filled pixel.
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = ImageRowAddress(mask.Data(), y);
        for (int x = 0; x < kWidth; ++x)
            filled += row[x] != 0;
    }
    state.counters["megapixels_filled"] = double(filled) / 1e6;
}
BENCHMARK(BM_SeedFillOnly)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfThePicture(benchmark::State& state)
{
    const ImageBuffer picture = BandedPicture();
    // The destination is allocated once, so each round times only the copy.
    ImageBuffer copy = ImageBuffer::Allocate(picture.Size());
    for (auto _ : state) {
        std::memcpy(copy.Data(), picture.Data(), picture.Size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(picture.Size()));
}
BENCHMARK(BM_MemcpyOfThePicture)->Unit(benchmark::kMillisecond);

} // namespace
