// The six texture generators: fractal clouds in one to four layers, craters and
// perturbation. Every random number comes from TextureRandom in a fixed order, so a
// stored record gives the same pixels everywhere; the per-pixel passes are split over
// the cores by rows, which does not change a byte.
#include "fills/Texture.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// The largest value TextureRandom returns, so a draw divided by it lies in 0..1.
constexpr double Arand = 32767.0;
constexpr double Pi = 3.14159265358979323846;

// Runs body(first, last) over the rows [0, rows), on both cores when there is enough
// work to pay for a thread. Rows are independent, so the split cannot change a result.
template <typename Body>
void ForEachRowBand(int rows, std::uint64_t workPerRow, const Body& body)
{
    // hardware_concurrency may report 0, so it is clamped to 1..8. Jobs under 2^18 units run
    // inline; for example, a 200 x 150 cloud preview is 150 rows x 1600 = 240000 and uses one
    // thread.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (cores == 1 || rows < 2 || std::uint64_t(rows) * workPerRow < (1u << 18)) {
        body(0, rows);
        return;
    }
    // Band b covers rows rows*b/bands up to rows*(b+1)/bands; for example, 10 rows in 4 bands give
    // 0-2, 2-5, 5-7 and 7-10. Band 0 runs on the calling thread after the others start.
    const int bands = std::min<int>(int(cores), rows);
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b) {
        const int first = int(std::int64_t(rows) * b / bands);
        const int last = int(std::int64_t(rows) * (b + 1) / bands);
        try {
            // std::thread reports a failed start with std::system_error, which is caught here.
            threads.emplace_back([&body, first, last] { body(first, last); });
        } catch (const std::exception&) {
            body(first, last);  // no thread to be had: do the band here
        }
    }
    body(0, int(std::int64_t(rows) / bands));
    // body is captured by reference, so every thread must be joined before this function returns.
    for (std::thread& t : threads)
        t.join();
}

template <typename T>
std::unique_ptr<T[]> AllocateArray(std::uint64_t count)
{
    // Zero items or too little memory gives null; the trailing () zero-fills the array, and the
    // bubble field relies on that to accumulate from 0.
    if (count == 0 || !MemoryAvailableFor(count * sizeof(T)))
        return {};
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// Row 0 is filled once in blue, green, red byte order, and the other rows are copied from it. Each
// row is reached through ImageRowAddress.
ImageBuffer FilledImage(int width, int height, std::uint32_t colour)
{
    ImageBuffer image = CreateImageBuffer(width, height, nullptr, 24);
    if (!image)
        return {};
    std::uint8_t* dib = image.Data();
    const std::uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    std::uint8_t* row0 = ImageRowAddress(dib, 0);
    for (int x = 0; x < width; ++x) {
        row0[3 * x] = b;
        row0[3 * x + 1] = g;
        row0[3 * x + 2] = r;
    }
    for (int y = 1; y < height; ++y)
        std::copy(row0, row0 + std::size_t(width) * 3, ImageRowAddress(dib, y));
    return image;
}

// pixel x (255 - a) / 255 + colour x a / 255 per channel; p is blue, green, red.
inline void MixPixel(std::uint8_t* p, std::uint32_t colour, int a)
{
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    p[0] = static_cast<std::uint8_t>(p[0] * (255 - a) / 255 + b * a / 255);
    p[1] = static_cast<std::uint8_t>(p[1] * (255 - a) / 255 + g * a / 255);
    p[2] = static_cast<std::uint8_t>(p[2] * (255 - a) / 255 + r * a / 255);
}

// ---- Clouds --------------------------------------------------------------------------

// FFTW's planner is not re-entrant; plans themselves may run on any thread.
std::mutex& PlannerLock()
{
    // A function-local static is initialised once, even with several threads.
    static std::mutex lock;
    return lock;
}

// Frees the mesh on every return path of CloudBytes, under the planner lock.
struct FftwArray {
    fftwf_complex* data = nullptr;
    ~FftwArray()
    {
        if (data) {
            std::lock_guard<std::mutex> guard(PlannerLock());
            fftwf_free(data);
        }
    }
};

// The layer's height field over the n x n mesh as bytes 0..255, or false when memory
// runs out. Spectral synthesis: a random spectrum with a power-law fall-off, turned
// back into heights by the inverse transform, raised to the power and rescaled.
bool CloudBytes(int n, std::uint32_t seed, float power, float dimension, std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t cells = std::uint64_t(n) * n;
    if (!MemoryAvailableFor(cells * sizeof(fftwf_complex)))
        return false;
    FftwArray mesh;
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        mesh.data = fftwf_alloc_complex(cells);
    }
    if (!mesh.data)
        return false;
    fftwf_complex* a = mesh.data;
    // Zeroes both the real and imaginary parts of every cell.
    std::fill_n(&a[0][0], cells * 2, 0.0f);

    // The random numbers are drawn in their fixed order first; the amplitudes are then
    // worked out on both cores. No two (i, j) write the same cell, so the order of
    // that work does not matter.
    struct Draw {
        int phase;
        int sum;  // of the Gaussian's four draws
    };
    // For example, n = 64 gives half 32, so 33 x 33 outer draws and 31 x 31 inner draws.
    const int half = n / 2;
    std::vector<Draw> outer(std::size_t(half + 1) * (half + 1)), inner(std::size_t(half - 1) * (half - 1));
    TextureRandom random(seed);
    // The (0,0) cell draws only a phase; every other cell draws a phase and four amplitude
    // numbers. This order is what makes a seed reproduce the same pixels.
    auto take = [&](bool amplitude) {
        Draw d{random.Next() & 0x7FFF, 0};
        if (amplitude)
            for (int k = 0; k < 4; ++k)
                d.sum += random.Next() & 0x7FFF;
        return d;
    };
    for (int i = 0; i <= half; ++i)
        for (int j = 0; j <= half; ++j)
            outer[std::size_t(i) * (half + 1) + j] = take(i != 0 || j != 0);
    for (int i = 1; i <= half - 1; ++i)
        for (int j = 1; j <= half - 1; ++j)
            inner[std::size_t(i - 1) * (half - 1) + (j - 1)] = take(true);

    // Four uniform draws sum to 0..4*Arand; gaussFac*sum - gaussAdd maps that to
    // -sqrt(12)..sqrt(12) with mean 0 and variance 1.
    const double gaussAdd = std::sqrt(12.0);
    const double gaussFac = 2 * gaussAdd / (4 * Arand);
    // The amplitude falls as (i*i + j*j)^-(h+1)/2. For example, dimension 2.15 gives h 0.85 and
    // exponent -0.925; a larger dimension flattens the fall-off and keeps more high frequencies.
    const double h = 3.0 - dimension;
    auto cell = [&](int i, int j) -> fftwf_complex& { return a[std::size_t(i) * n + j]; };
    auto value = [&](int i, int j, const Draw& d, double* re, double* im) {
        const double phase = 2 * Pi * (d.phase / Arand);
        double rad = 0;
        if (i != 0 || j != 0)
            rad = std::pow(double(i * i + j * j), -(h + 1) / 2) * (gaussFac * d.sum - gaussAdd);
        *re = rad * std::cos(phase);
        *im = rad * std::sin(phase);
    };
    // Each cell (i, j) also writes its conjugate at (n-i, n-j), with row or column 0 mapping to
    // itself. This gives the conjugate symmetry that makes the transformed field real.
    ForEachRowBand(half + 1, std::uint64_t(half + 1) * 64, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            for (int j = 0; j <= half; ++j) {
                double re, im;
                value(i, j, outer[std::size_t(i) * (half + 1) + j], &re, &im);
                cell(i, j)[0] = float(re);
                cell(i, j)[1] = float(im);
                const int i0 = i == 0 ? 0 : n - i;
                const int j0 = j == 0 ? 0 : n - j;
                cell(i0, j0)[0] = float(re);
                cell(i0, j0)[1] = float(-im);
            }
        }
    });
    // These cells are their own conjugates, so their imaginary parts must be zero.
    cell(half, 0)[1] = 0;
    cell(0, half)[1] = 0;
    cell(half, half)[1] = 0;
    // The bands count rows 1..half-1 from 0, hence the +1 shift. These draws fill the two
    // quadrants (i, n-j) and (n-i, j), which the loop above does not reach.
    ForEachRowBand(half - 1, std::uint64_t(half) * 64, [&](int first, int last) {
        for (int i = first + 1; i < last + 1; ++i) {
            for (int j = 1; j <= half - 1; ++j) {
                double re, im;
                value(i, j, inner[std::size_t(i - 1) * (half - 1) + (j - 1)], &re, &im);
                cell(i, n - j)[0] = float(re);
                cell(i, n - j)[1] = float(im);
                cell(n - i, j)[0] = float(re);
                cell(n - i, j)[1] = float(-im);
            }
        }
    });

    // The unnormalised transform with e^(-2 pi i jk / N).
    fftwf_plan plan;
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        // FFTW_ESTIMATE plans without running trial transforms, so the spectrum already in the
        // array is not overwritten during planning. The transform is done in place.
        plan = fftwf_plan_dft_2d(n, n, a, a, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!plan)
        return false;
    fftwf_execute(plan);
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        fftwf_destroy_plan(plan);
    }

    // Only positive heights are raised; a fractional power of a negative value would give NaN.
    if (power != 1.0f) {
        ForEachRowBand(n, std::uint64_t(n) * 16, [&](int first, int last) {
            for (std::uint64_t k = std::uint64_t(first) * n; k < std::uint64_t(last) * n; ++k)
                if (a[k][0] > 0)
                    a[k][0] = float(std::pow(double(a[k][0]), double(power)));
        });
    }
    // Heights are centred on the midpoint of their range and scaled to -1..1. The highest then
    // becomes 255, the lowest 0 and the midpoint 127.
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (std::uint64_t k = 0; k < cells; ++k) {
        lowest = std::min<double>(lowest, a[k][0]);
        highest = std::max<double>(highest, a[k][0]);
    }
    const double mean = (highest + lowest) / 2;
    const double range = (highest - lowest) / 2;
    bytes.assign(cells, 0);
    for (std::uint64_t k = 0; k < cells; ++k) {
        // A flat field (no range to scale by) sits at the middle.
        const float v = range > 0 ? float((a[k][0] - mean) / range) : 0.0f;
        bytes[k] = static_cast<std::uint8_t>(int((double(v) + 1) * 255 * 0.5));
    }
    return true;
}

ImageBuffer GenerateClouds(const TextureRecord& record, int width, int height, int layers)
{
    ImageBuffer image = FilledImage(width, height, record.backColour);
    if (!image)
        return {};
    const int n = CloudMeshSize(record.matrixSize);
    const int s = std::clamp(n, 32, 1024);
    // The grid spans a square of the longer side; a tall picture uses part of it across.
    const int across = ((std::max(width, height) + 1) / 2) * 2;
    const int columns = std::min(width, across);
    const auto count = static_cast<std::size_t>(columns);
    std::vector<int> left(count), right(count);
    std::vector<double> fractionX(count);
    for (int x = 0; x < columns; ++x) {
        const double gx = double(x) / (across - 1) * (s - 1);
        left[std::size_t(x)] = int(gx);
        right[std::size_t(x)] = std::min(int(gx) + 1, s - 1);
        fractionX[std::size_t(x)] = gx - int(gx);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t* dib = image.Data();
    // Layers are drawn in order, each blended over the result of the previous ones; the byte
    // buffer is reused for each layer.
    for (int k = 0; k < layers; ++k) {
        if (!CloudBytes(n, record.seeds[std::size_t(k)], record.powers[std::size_t(k)],
                        record.dimensions[std::size_t(k)], bytes))
            return {};
        const std::uint32_t colour = record.foreColours[std::size_t(k)];
        ForEachRowBand(height, std::uint64_t(columns) * 8, [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                // A single row has no span to spread over: it takes the grid's first row.
                const double gy = height > 1 ? double(y) / (height - 1) * (s - 1) : 0.0;
                const int top = int(gy);
                const int bottom = std::min(top + 1, s - 1);
                const double fy = gy - top;
                const std::uint8_t* rowTop = bytes.data() + std::size_t(top) * s;
                const std::uint8_t* rowBottom = bytes.data() + std::size_t(bottom) * s;
                std::uint8_t* p = ImageRowAddress(dib, y);
                for (int x = 0; x < columns; ++x, p += 3) {
                    const double fx = fractionX[std::size_t(x)];
                    const int x0 = left[std::size_t(x)], x1 = right[std::size_t(x)];
                    const double upper = rowTop[x0] + (rowTop[x1] - rowTop[x0]) * fx;
                    const double lower = rowBottom[x0] + (rowBottom[x1] - rowBottom[x0]) * fx;
                    const double c = upper + (lower - upper) * fy;
                    // Only heights above the middle show. 127..255 maps to alpha 0..255; for
                    // example, c = 191 gives (64/128)*255 = 127.
                    const int a = c > 127 ? int((c - 127) / 128 * 255) : 0;
                    if (a > 0)
                        MixPixel(p, colour, a);
                }
            }
        });
    }
    return image;
}

ImageBuffer Clouds1(const TextureRecord& r, int w, int h) { return GenerateClouds(r, w, h, 1); }
ImageBuffer Clouds2(const TextureRecord& r, int w, int h) { return GenerateClouds(r, w, h, 2); }
ImageBuffer Clouds3(const TextureRecord& r, int w, int h) { return GenerateClouds(r, w, h, 3); }
ImageBuffer Clouds4(const TextureRecord& r, int w, int h) { return GenerateClouds(r, w, h, 4); }

// ---- Craters -------------------------------------------------------------------------

bool CraterMap(const TextureRecord& record, int width, int height, std::uint16_t* elevation)
{
    // Every cell starts at the middle of the 16-bit range.
    std::fill_n(elevation, std::size_t(width) * height, std::uint16_t(32767));
    auto at = [&](int x, int y) -> std::uint16_t& { return elevation[std::size_t(y) * width + x]; };
    // The mean of the square cx +- r, cy +- r clipped to the map.
    auto mean = [&](int cx, int cy, int r) {
        std::uint64_t sum = 0, count = 0;
        for (int y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x) {
                sum += at(x, y);
                ++count;
            }
        // count is never zero, because the centre always lies inside the map.
        return static_cast<std::int64_t>(sum / count);
    };
    TextureRandom random(record.seeds[0]);
    // The count is stored in tens: 5000 gives 50000 craters.
    const std::uint64_t craters = std::uint64_t(std::min(record.craterCount, TextureCraterMaximum)) * 10;
    const double depth = record.craterDepth;
    for (std::uint64_t k = 0; k < craters; ++k) {
        const int cx = int((width - 1) * ((random.Next() & 32767) / Arand));
        const int cy = int((height - 1) * ((random.Next() & 32767) / Arand));
        // Tracing the formula, a draw of 0 gives g of about 0.56 and a draw near Arand gives about
        // 56. Only draws above roughly 0.965 of the range give g >= 3, so most craters take the
        // small branch.
        const double g = std::sqrt(1 / (Pi * (1 - 0.9999 * ((random.Next() & 32767) / Arand))));
        // A small crater sets its centre to the mean of its 3 x 3 square. When g >= 1, it adds
        // -1..2 and so consumes one more random number, which is part of the fixed draw order.
        if (g < 3) {
            std::int64_t av = mean(cx, cy, 1);
            if (g >= 1)
                av += ((random.Next() >> 8) & 3) - 1;
            at(cx, cy) = static_cast<std::uint16_t>(std::clamp<std::int64_t>(av, 0, 65535));
            continue;
        }
        const int r1 = int(std::max(2.0, g / 3));
        const double av = double(mean(cx, cy, r1));
        const int r = int(std::max(2.0, g));
        // For example, r = 10 and depth 1.5 give a scale of about 31.6.
        const double scale = std::pow(double(r), depth);
        for (int y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y) {
            for (int x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x) {
                const double dx = double(cx - x) / r;
                const double dy = double(cy - y) / r;
                const double d2 = dx * dx + dy * dy;
                // Tracing e: it is negative where 2.25*d2 < 0.5 (the bowl), positive where 2.25*d2
                // lies between 0.5 and 1.5 (the rim), and clamped to 0 outside that. At the centre
                // it is sqrt(0.5) - 1, about -0.29.
                double e = std::sqrt(0.5) - std::sqrt(std::fabs(1 - 2.25 * d2));
                e = 2.25 * d2 > 1 ? std::max(e, 0.0) : std::max(e, -10.0);
                e *= scale;
                // Ensures that even a shallow crater moves its centre cell by at least 1.
                if (x == cx && y == cy && int(e) == 0)
                    e = e < 0 ? -1.0 : 1.0;
                // t is 0 at the centre and 1 once d2 reaches 0.9. The middle of the crater is
                // therefore rebuilt from the local mean, and its outer part keeps the old terrain,
                // each with the profile added.
                const double t = (1 / (1 - std::min(d2, 0.9)) / 10 - 0.1) / 0.9;
                const double old = at(x, y);
                const double value = (av + e) * (1 - t) + (old + e) * t;
                // Elevations stay within 1000..64000.
                at(x, y) = static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t(value), 1000, 64000));
            }
        }
    }
    return true;
}

ImageBuffer Craters(const TextureRecord& record, int width, int height)
{
    ImageBuffer image = FilledImage(width, height, record.backColour);
    if (!image)
        return {};
    auto elevation = AllocateArray<std::uint16_t>(std::uint64_t(width) * height);
    if (!elevation)
        return {};
    CraterMap(record, width, height, elevation.get());
    // Maps a slope of -52..52 to an alpha: -52 gives 1, 0 gives 128 and +52 gives 255.
    std::array<int, 105> shade{};
    for (int s = -52; s <= 52; ++s)
        shade[std::size_t(s + 52)] = s <= 0 ? int(128 - 127 * std::sqrt(std::sin(std::abs(s) * Pi / 104)))
                                            : int(127 * std::sqrt(std::sin(s * Pi / 104)) + 128);
    std::uint8_t* dib = image.Data();
    const std::uint32_t colour = record.foreColours[0];
    // The last column has no neighbour to slope to and keeps the background.
    ForEachRowBand(height, std::uint64_t(width) * 4, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint16_t* e = elevation.get() + std::size_t(y) * width;
            std::uint8_t* p = ImageRowAddress(dib, y);
            for (int x = 0; x < width - 1; ++x, p += 3) {
                // The slope is the difference to the right-hand neighbour, clamped to the table.
                const int slope = std::clamp(int(e[x + 1]) - int(e[x]), -52, 52);
                MixPixel(p, colour, shade[std::size_t(slope + 52)]);
            }
        }
    });
    return image;
}

// ---- Perturbation --------------------------------------------------------------------

ImageBuffer Perturbation(const TextureRecord& record, int width, int height)
{
    // Not pre-filled, because the loop below writes every pixel.
    ImageBuffer image = CreateImageBuffer(width, height, nullptr, 24);
    if (!image)
        return {};
    const std::array<std::uint32_t, 256> ramp = PerturbationRamp(record);

    const bool bubbles = record.bubbleCount >= 1;
    std::unique_ptr<float[]> field;
    if (bubbles) {
        field = AllocateArray<float>(std::uint64_t(width) * height);
        if (!field)
            return {};
        const int count = int(std::min(record.bubbleCount, TextureBubbleMaximum));
        const int size = int(std::clamp(record.bubbleSize, 1u, TextureBubbleSizeMaximum));
        // The radius is limited to half of each side; for example, 200 x 150 with size 4 gives 4,
        // and a width of 1 gives 0.
        const int radius = std::min({height / 2, width / 2, size});
        // A picture one pixel across has no room for a bubble (and no radius to divide by).
        if (radius >= 1) {
            TextureRandom random(record.seeds[0]);
            const float r2 = float(radius * radius);
            for (int k = 0; k < count; ++k) {
                // Centres are taken modulo the size. The double modulo below wraps negative
                // offsets too, so a bubble crossing an edge continues on the opposite side.
                const int cx = random.Next() % width;
                const int cy = random.Next() % height;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int y = ((cy + dy) % height + height) % height;
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const int d2 = dx * dx + dy * dy;
                        if (d2 > radius * radius)
                            continue;
                        const int x = ((cx + dx) % width + width) % width;
                        float& v = field[std::size_t(y) * width + x];
                        // Ellipse adds 1 across the disc. Fuzzy adds 1 at the centre, falling to
                        // 1/3 at the edge. Luminous adds 10 at the centre, falling to about 0.06.
                        // Sphere moves the value toward 1 in proportion to d2/r2: the centre is
                        // unchanged and the edge becomes 1.
                        switch (record.bubbleShape) {
                        case BubbleFuzzy:
                            v += 1.0f / (2.0f * float(d2) / r2 + 1.0f);
                            break;
                        case BubbleLuminous:
                            v += 1.0f / (16.0f * float(d2) / r2 + 0.1f);
                            break;
                        case BubbleSphere:
                            v = v + (1.0f - v) * float(d2) / r2;
                            break;
                        default:
                            v += 1.0f;
                            break;
                        }
                    }
                }
            }
        }
    }

    const NoiseTables tables = BuildNoiseTables(record.seeds[0]);
    // The matrix size maps linearly to 0..8 octaves: 32 gives 0, 528 gives 4 and 1024 gives 8. The
    // default 64 gives about 0.26, so whole is 0 and only a fractional first octave is added.
    const float octaves =
        std::clamp((float(std::clamp(record.matrixSize, TextureMatrixMinimum, TextureMatrixMaximum)) - 32) / 992 * 8,
                   0.0f, 8.0f);
    const int whole = int(octaves);
    const float fraction = octaves - float(whole);
    std::array<float, 9> amplitude{};
    // Each octave has 1/sqrt(2) of the previous amplitude: 1, 0.707, 0.5 and so on.
    for (int k = 0; k <= 8; ++k)
        amplitude[std::size_t(k)] = float(std::pow(2.0, -k / 2.0));
    const float perturbation = record.perturbationPower;
    const bool bubbleTerm = record.bubblePower > 0 && bubbles;
    const float bubblePower = record.bubblePower;

    std::uint8_t* dib = image.Data();
    ForEachRowBand(height, std::uint64_t(width) * (whole + 2) * 8, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* p = ImageRowAddress(dib, y);
            // Sixteen noise units span each side whatever its length, so the pattern stretches
            // with the picture.
            const float v0 = 16.0f * float(y) / float(height);
            for (int x = 0; x < width; ++x, p += 3) {
                float noise = 0;
                if (perturbation != 0) {
                    float u = 16.0f * float(x) / float(width), v = v0;
                    for (int k = 0; k < whole; ++k) {
                        noise += GradientNoise(tables, u, v) * amplitude[std::size_t(k)];
                        u *= 2;
                        v *= 2;
                    }
                    if (fraction > 0)
                        noise += GradientNoise(tables, u, v) * amplitude[std::size_t(whole)] * fraction;
                    noise *= perturbation;
                }
                // A zero field gives -1, pulling f toward the start of the ramp. With no noise and
                // no bubble term, f is 0.5, which selects ramp[127].
                const float b = bubbleTerm ? 2 * bubblePower * field[std::size_t(y) * width + x] - 1 : 0.0f;
                const float f = std::clamp((noise + b + 1) / 2, 0.0f, 1.0f);
                // The ramp colour is 0x00BBGGRR; the pixel is stored blue, green, red.
                const std::uint32_t c = ramp[std::size_t(int(f * 255))];
                p[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
                p[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
                p[2] = static_cast<std::uint8_t>(c & 0xFF);
            }
        }
    });
    return image;
}

} // namespace

const std::array<TextureGenerator, TextureTypeCount> TextureGenerators = {{
    {"2-color fractal", Clouds1},
    {"3-color fractal", Clouds2},
    {"4-color fractal", Clouds3},
    {"5-color fractal", Clouds4},
    {"Craters", Craters},
    {"Perturbation", Perturbation},
}};

const std::array<const char*, BubbleShapeCount> BubbleShapeNames = {"Ellipse", "Fuzzy", "Luminous", "Sphere"};

// Rounds up to a power of two: 100 gives 128, and 64 stays 64.
int CloudMeshSize(std::uint32_t matrixSize)
{
    const std::uint32_t size = std::clamp(matrixSize, TextureMatrixMinimum, TextureMatrixMaximum);
    int n = 1;
    while (std::uint32_t(n) < size)
        n *= 2;
    return n;
}

ImageBuffer GenerateTexture(const TextureRecord& record)
{
    // The differences are taken in 64 bits, so extreme rectangle edges cannot overflow before the
    // range check.
    const std::int64_t width = std::int64_t(record.rect.right) - record.rect.left;
    const std::int64_t height = std::int64_t(record.rect.bottom) - record.rect.top;
    if (record.type >= TextureGenerators.size() || width <= 0 || height <= 0 || width > INT32_MAX ||
        height > INT32_MAX)
        return {};
    // Generators receive a clamped copy, so they can assume the documented ranges.
    return TextureGenerators[record.type].generate(ClampTextureRecord(record), int(width), int(height));
}

std::vector<std::uint16_t> CraterElevationMap(const TextureRecord& record, int width, int height)
{
    std::vector<std::uint16_t> map;
    if (width <= 0 || height <= 0)
        return map;
    map.resize(std::size_t(width) * height);
    CraterMap(ClampTextureRecord(record), width, height, map.data());
    return map;
}

std::array<std::uint32_t, 256> PerturbationRamp(const TextureRecord& record)
{
    // Catmull-Rom through the four knots, with the end points mirrored beyond them.
    auto channel = [](const std::array<float, 4>& knots, double t) {
        std::array<double, 6> p{};
        for (int k = 0; k < 4; ++k)
            p[std::size_t(k + 1)] = std::clamp(double(knots[std::size_t(k)]), 0.0, 1.0);
        // The end knots are mirrored, for example p0 = 2*p1 - p2, so the curve has a neighbour at
        // each end.
        p[0] = 2 * p[1] - p[2];
        p[5] = 2 * p[4] - p[3];
        // t = 0..1 maps to segments 0..2. At t = 1, i is capped at 2 with f = 1, which yields the
        // last knot; t = 0 yields the first.
        const double u = 3 * t;
        const int i = std::min(int(u), 2);
        const double f = u - i;
        const double p0 = p[std::size_t(i)], p1 = p[std::size_t(i + 1)], p2 = p[std::size_t(i + 2)],
                     p3 = p[std::size_t(i + 3)];
        const double value = 0.5 * (2 * p1 + (-p0 + p2) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                                    (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f);
        // The value is clamped to 0..255, then truncated to an integer.
        return std::uint32_t(std::clamp(value * 255, 0.0, 255.0));
    };
    std::array<std::uint32_t, 256> ramp{};
    for (int k = 0; k < 256; ++k) {
        const double t = k / 255.0;
        ramp[std::size_t(k)] =
            channel(record.red, t) | (channel(record.green, t) << 8) | (channel(record.blue, t) << 16);
    }
    return ramp;
}

NoiseTables BuildNoiseTables(std::uint32_t seed)
{
    NoiseTables t;
    TextureRandom random(seed);
    // The sixteen angles are drawn first, then the shuffle swaps below. This order is part of what
    // a seed reproduces.
    for (int k = 0; k < 16; ++k) {
        const float a = float(random.Next() * 6.2831854820251465 / 32767);
        t.gs[std::size_t(k)] = float(std::sin(double(a)));
        t.gc[std::size_t(k)] = float(std::cos(double(a)));
    }
    for (int k = 0; k < 16; ++k)
        t.p[std::size_t(k)] = k;
    t.p[16] = 0;
    // Swaps even slots 16, 14, ..., 2 with a random slot 0..15.
    for (int i = 16; i >= 2; i -= 2)
        std::swap(t.p[std::size_t(i)], t.p[std::size_t(random.Next() & 15)]);
    // Copied upward in place: P[16] is overwritten before it is read, so the value
    // swapped into it is lost.
    for (int k = 0; k <= 17; ++k) {
        t.p[std::size_t(16 + k)] = t.p[std::size_t(k)];
        t.gs[std::size_t(16 + k)] = t.gs[std::size_t(k)];
        t.gc[std::size_t(16 + k)] = t.gc[std::size_t(k)];
    }
    return t;
}

float GradientNoise(const NoiseTables& t, float u, float v)
{
    // The offset keeps coordinates above -10000 positive, so int() truncation acts as floor. The &
    // 15 masks make the lattice repeat every 16 units.
    const float uu = u + 10000.0f, vv = v + 10000.0f;
    const int bigX = int(uu), bigY = int(vv);
    const float fx = uu - float(bigX), fy = vv - float(bigY);
    const int i = bigX & 15, j = bigY & 15, i1 = (bigX + 1) & 15, j1 = (bigY + 1) & 15;
    // p[i] + j is at most 15 + 15 = 30, inside the 34-entry tables.
    const auto g00 = std::size_t(t.p[std::size_t(t.p[std::size_t(i)] + j)]);
    const auto g10 = std::size_t(t.p[std::size_t(t.p[std::size_t(i1)] + j)]);
    const auto g01 = std::size_t(t.p[std::size_t(t.p[std::size_t(i)] + j1)]);
    const auto g11 = std::size_t(t.p[std::size_t(t.p[std::size_t(i1)] + j1)]);
    const float e00 = fx * t.gs[g00] + fy * t.gc[g00];
    const float e01 = fx * t.gs[g01] + (fy - 1) * t.gc[g01];
    // The corners at X + 1 take the cosine for both terms.
    const float e10 = (fx - 1) * t.gc[g10] + fy * t.gc[g10];
    const float e11 = (fx - 1) * t.gc[g11] + (fy - 1) * t.gc[g11];
    // The smoothstep 3f^2 - 2f^3 eases the blend between the corners.
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float top = e00 + (e10 - e00) * sx;
    const float bottom = e01 + (e11 - e01) * sx;
    return (top + (bottom - top) * sy) * 1.5f;
}
