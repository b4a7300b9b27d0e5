#include "tools/FloodFill.h"

#include "app/Configuration.h"
#include "document/TaskData.h"
#include "tools/Blend.h"
#include "tools/ShapeRender.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

PaletteTriplets GreyRamp()
{
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

struct Segment {
    std::int32_t y, xl, xr, dy;
};

// The scan-line seed fill over one row accessor. 'inside' is asked only for
// columns within the picture, on the row last given to 'row'.
template <typename Row, typename Inside>
void ScanFill(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, Segment* stack,
              int capacity, Row row, Inside inside, std::uint8_t maskValue, PixelRect& bounds)
{
    int sp = 0;
    const auto push = [&](std::int32_t py, std::int32_t xl, std::int32_t xr, std::int32_t dy) {
        if (sp < capacity && py + dy >= 0 && py + dy < height)
            stack[sp++] = Segment{py, xl, xr, dy};
    };
    std::uint8_t* maskRow = nullptr;
    const auto paint = [&](std::int32_t px) { maskRow[px] = maskValue; };

    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (sp > 0) {
        const Segment s = stack[--sp];
        const std::int32_t dy = s.dy, x1 = s.xl, x2 = s.xr;
        y = s.y + dy;
        maskRow = row(y);
        std::int32_t l = x1;
        for (x = x1; x >= 0 && inside(x); --x)
            paint(x);
        // Nothing inside at x1: go straight to looking for the next run.
        bool skip = x >= x1;
        if (!skip) {
            l = x + 1;
            if (l < x1)
                push(y, l, x1 - 1, -dy);  // a leak to the left
            x = x1 + 1;
        }
        do {
            if (!skip) {
                for (; x < width && inside(x); ++x)
                    paint(x);
                bounds.left = std::min(bounds.left, l);
                bounds.right = std::max(bounds.right, x);
                bounds.top = std::min(bounds.top, y);
                bounds.bottom = std::max(bounds.bottom, y + 1);
                push(y, l, x - 1, dy);
                if (x > x2 + 1)
                    push(y, x2 + 1, x - 1, -dy);  // a leak to the right
            }
            skip = false;
            for (++x; x <= x2 && !inside(x); ++x) {
            }
            l = x;
        } while (x <= x2);
    }
}

} // namespace

bool ColourMatches(const ColourTolerance& tolerance, std::int64_t pixel, std::int64_t reference, int kind)
{
    if (pixel < 0 || reference < 0)
        return false;
    switch (kind) {
    case KindGreyScale:
        return std::llabs(pixel - reference) < (tolerance.red + tolerance.green + tolerance.blue) / 3;
    case KindPaletteColour:
        return (pixel & 0xFF) == (reference & 0xFF);
    case KindMono:
        return (pixel & 1) == (reference & 1);
    default: {
        const auto near = [&](int shift, int limit) {
            return std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((reference >> shift) & 0xFF)) <
                   limit;
        };
        return near(0, tolerance.red) && near(8, tolerance.green) && near(16, tolerance.blue);
    }
    }
}

std::uint32_t InvertColour(std::uint32_t colour, int kind, int depth)
{
    switch (kind) {
    case KindGreyScale: return colour ^ 255u;
    case KindPaletteColour: return colour ^ (depth == 1 ? 1u : depth == 4 ? 15u : 255u);
    case KindMono: return colour ^ 1u;
    default: return colour ^ 0xFFFFFFu;
    }
}

static bool SeedFillBounded(const ImageBuffer& picture, ImageBuffer& mask, const ColourTolerance& tolerance, int kind,
                     std::int32_t x, std::int32_t y, std::int64_t markColour, std::int64_t seedColour,
                     std::uint8_t maskValue, int stackSize, PixelRect* filled);

bool SeedFill(const ImageBuffer& picture, ImageBuffer& mask, const ColourTolerance& tolerance, int kind,
              std::int32_t x, std::int32_t y, std::int64_t markColour, std::int64_t seedColour,
              std::uint8_t maskValue, int stackSize)
{
    return SeedFillBounded(picture, mask, tolerance, kind, x, y, markColour, seedColour, maskValue, stackSize,
                           nullptr);
}

// SeedFill that also reports the rectangle of the filled pixels.
static bool SeedFillBounded(const ImageBuffer& picture, ImageBuffer& mask, const ColourTolerance& tolerance, int kind,
                     std::int32_t x, std::int32_t y, std::int64_t markColour, std::int64_t seedColour,
                     std::uint8_t maskValue, int stackSize, PixelRect* filled)
{
    PixelRect bounds{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    if (filled)
        *filled = {};
    std::int32_t width = 0, height = 0, maskWidth = 0, maskHeight = 0;
    int depth = 0, maskDepth = 0;
    if (!GetImageBufferInfo(picture, &width, &height, &depth, nullptr) ||
        !GetImageBufferInfo(mask, &maskWidth, &maskHeight, &maskDepth, nullptr) || maskWidth != width ||
        maskHeight != height || maskDepth != 8)
        return true;
    const std::uint8_t* dib = picture.Data();
    // The region already has the colour it would get.
    if (ColourMatches(tolerance, GetImagePixel(dib, x, y), markColour, kind))
        return true;
    // Filled pixels are told apart by their mask value, so a zero value marks nothing
    // (and would paint nothing).
    if (maskValue == 0 || x < 0 || y < 0 || x >= width || y >= height)
        return true;
    const int capacity = std::clamp(stackSize, SeedFillStackMinimum, SeedFillStackMaximum);
    ImageBuffer stackBlock = ImageBuffer::Allocate(static_cast<std::uint64_t>(capacity) * sizeof(Segment));
    if (!stackBlock)
        return false;
    Segment* stack = reinterpret_cast<Segment*>(stackBlock.Data());
    std::uint8_t* maskDib = mask.Data();

    const std::uint8_t* pictureRow = nullptr;
    const std::uint8_t* markRow = nullptr;
    std::int32_t rowY = 0;
    const auto row = [&](std::int32_t py) {
        rowY = py;
        pictureRow = ImageRowAddress(dib, py);
        std::uint8_t* m = ImageRowAddress(maskDib, py);
        markRow = m;
        return m;
    };

    if (depth == 24 || depth == 32) {
        // One table per channel: is this byte within the tolerance of the seed's?
        std::array<std::uint8_t, 256> red{}, green{}, blue{};
        for (int v = 0; v < 256; ++v) {
            red[v] = std::abs(v - static_cast<int>(seedColour & 0xFF)) < tolerance.red;
            green[v] = std::abs(v - static_cast<int>((seedColour >> 8) & 0xFF)) < tolerance.green;
            blue[v] = std::abs(v - static_cast<int>((seedColour >> 16) & 0xFF)) < tolerance.blue;
        }
        const int step = depth / 8;
        ScanFill(width, height, x, y, stack, capacity, row,
                 [&](std::int32_t px) {
                     const std::uint8_t* p = pictureRow + std::size_t(px) * step;
                     return !markRow[px] && (blue[p[0]] & green[p[1]] & red[p[2]]);
                 },
                 maskValue, bounds);
    } else {
        std::array<std::uint8_t, 256> match{};
        for (int v = 0; v < 256; ++v)
            match[v] = ColourMatches(tolerance, v, seedColour, kind);
        if (depth == 8) {
            ScanFill(width, height, x, y, stack, capacity, row,
                     [&](std::int32_t px) { return !markRow[px] && match[pictureRow[px]]; }, maskValue, bounds);
        } else {
            ScanFill(width, height, x, y, stack, capacity, row,
                     [&](std::int32_t px) {
                         if (markRow[px])
                             return false;
                         const std::int64_t v = GetImagePixel(dib, px, rowY);
                         return v >= 0 && match[static_cast<std::size_t>(v & 0xFF)] != 0;
                     },
                     maskValue, bounds);
        }
    }
    if (filled && bounds.right > bounds.left)
        *filled = bounds;
    return true;
}

ImageBuffer SmoothFillMask(const ImageBuffer& mask, const PixelRect& area)
{
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!GetImageBufferInfo(mask, &width, &height, &depth, nullptr) || depth != 8)
        return {};
    const PaletteTriplets ramp = GreyRamp();
    ImageBuffer out = CreateImageBuffer(width, height, &ramp, 8);
    if (!out)
        return {};
    const std::int32_t x0 = std::max(0, area.left), x1 = std::min(width, area.right);
    const std::int32_t y0 = std::max(0, area.top), y1 = std::min(height, area.bottom);
    if (x0 >= x1)
        return out;
    const std::uint8_t* in = mask.Data();
    std::uint8_t* dib = out.Data();
    static constexpr int weights[3][3] = {{1, 2, 1}, {2, 15, 2}, {1, 2, 1}};
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* rows[3] = {y > 0 ? ImageRowAddress(in, y - 1) : nullptr, ImageRowAddress(in, y),
                                       y + 1 < height ? ImageRowAddress(in, y + 1) : nullptr};
        std::uint8_t* o = ImageRowAddress(dib, y);
        // Neighbours outside the picture count in neither the sum nor the divisor.
        const auto edge = [&](std::int32_t x) {
            int sum = 0, divisor = 0;
            for (int j = 0; j < 3; ++j) {
                if (!rows[j])
                    continue;
                for (int i = 0; i < 3; ++i) {
                    const std::int32_t nx = x + i - 1;
                    if (nx < 0 || nx >= width)
                        continue;
                    sum += weights[j][i] * rows[j][nx];
                    divisor += weights[j][i];
                }
            }
            o[x] = static_cast<std::uint8_t>(std::min(255, sum / divisor));
        };
        if (!rows[0] || !rows[2]) {
            for (std::int32_t x = x0; x < x1; ++x)
                edge(x);
            continue;
        }
        const std::int32_t from = std::max(x0, 1), to = std::min(x1, width - 1);
        if (x0 < from)
            edge(x0);
        const std::uint8_t* a = rows[0];
        const std::uint8_t* b = rows[1];
        const std::uint8_t* c = rows[2];
        for (std::int32_t x = from; x < to; ++x) {
            const unsigned sum = a[x - 1] + 2u * a[x] + a[x + 1] + 2u * b[x - 1] + 15u * b[x] + 2u * b[x + 1] +
                                 c[x - 1] + 2u * c[x] + c[x + 1];
            o[x] = static_cast<std::uint8_t>(sum / 27u);  // at most 255
        }
        if (to < x1)
            edge(to);
    }
    return out;
}

PixelRect MaskBounds(const ImageBuffer& mask, const PixelRect& area)
{
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!GetImageBufferInfo(mask, &width, &height, &depth, nullptr) || depth != 8)
        return {};
    const std::int32_t x0 = std::max(0, area.left), x1 = std::min(width, area.right);
    const std::int32_t y0 = std::max(0, area.top), y1 = std::min(height, area.bottom);
    PixelRect bounds{x1, y1, x0, y0};
    const std::uint8_t* dib = mask.Data();
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = ImageRowAddress(dib, y);
        std::int32_t first = x0;
        while (first < x1 && !row[first])
            ++first;
        if (first == x1)
            continue;
        std::int32_t last = x1 - 1;
        while (!row[last])
            --last;
        bounds.left = std::min(bounds.left, first);
        bounds.right = std::max(bounds.right, last + 1);
        bounds.top = std::min(bounds.top, y);
        bounds.bottom = y + 1;
    }
    if (bounds.right <= bounds.left)
        return {};
    return bounds;
}

int FloodFillAt(ImageBuffer& picture, const FillSettings& settings, std::uint32_t colour, std::int64_t seedColour,
                std::int32_t x, std::int32_t y, PixelRect* changed)
{
    if (changed)
        *changed = {};
    std::int32_t width = 0, height = 0;
    int depth = 0;
    const ImageKind kind = ClassifyImageKind(picture);
    if (kind == KindNone || !GetImageBufferInfo(picture, &width, &height, &depth, nullptr))
        return 1;
    if (seedColour < 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 1;
    const int blendMode = depth == 24 ? settings.blendMode : BlendNormal;
    const PaletteTriplets ramp = GreyRamp();
    ImageBuffer mask = CreateImageBuffer(width, height, &ramp, 8);
    if (!mask)
        return 0;
    const bool solid = settings.fillStyle.fillType == FillSolid;
    // With a fill style the region was once marked with the seed's inverse colour,
    // which a mid-tone seed can still match within the tolerances, and the fill
    // stopped before it began. Filled pixels are tracked in the mask instead, so a
    // fill style needs no marker colour at all.
    const std::int64_t mark = solid ? static_cast<std::int64_t>(colour) : -1;
    const bool soft = kind == KindTrueColour || kind == KindGreyScale;
    const std::uint8_t maskValue = static_cast<std::uint8_t>(soft ? std::clamp(settings.opacity, 0, 255) : 255);
    PixelRect bounds;
    if (!SeedFillBounded(picture, mask, settings.tolerance, kind, x, y, mark, seedColour, maskValue,
                         settings.stackSize, &bounds))
        return 0;
    if (bounds.right <= bounds.left)
        return 1;
    if (settings.antialias && soft) {
        const PixelRect area{bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1};
        ImageBuffer smooth = SmoothFillMask(mask, area);
        if (!smooth)
            return 0;
        mask = std::move(smooth);
        bounds = MaskBounds(mask, area);
        if (bounds.right <= bounds.left)
            return 1;
    }
    ImageBuffer fillImage;
    if (!solid)
        fillImage = RenderFillStyle(settings.fillStyle, bounds);
    CompositeMaskRect(picture, mask, 0, 0, bounds, colour, blendMode, fillImage ? &fillImage : nullptr, bounds.left,
                      bounds.top);
    if (changed)
        *changed = bounds;
    return 1;
}

FillSettings FillSettingsFromTask(const TaskData& task)
{
    FillSettings s;
    s.tolerance = {task.settings.redTolerance, task.settings.greenTolerance, task.settings.blueTolerance};
    s.opacity = task.settings.opacity;
    s.antialias = task.settings.antialias;
    s.blendMode = task.blendMode;
    s.fillStyle = TaskFillStyle(task);
    s.stackSize = static_cast<int>(std::min<std::uint32_t>(Config.FloodFillStackSize, SeedFillStackMaximum));
    return s;
}
