/*
 * The colour replacer's dabs all follow one path. ReplaceSquare and ReplaceLine first check,
 * through Prepare, that the picture's kind is known and that picture and reference agree in size
 * and depth; otherwise they do nothing. Replace then tests each pixel of the reference in the
 * square against the paper colour and writes the mixed paint into the picture. ReplaceLine calls
 * Replace once for each point of a Bresenham line. ReplacerSettingsFromTask gathers the values
 * from a task without clamping them; Replace clamps size and opacity itself.
 */
#include "tools/Replacer.h"

#include "document/TaskData.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each product is divided on its own, so truncation can lose up to 2: paint 100, pixel 200 and
// opacity 128 give 50 + 99 = 149.
int Mix(int paint, int pixel, int opacity) { return paint * opacity / 255 + pixel * (255 - opacity) / 255; }

void Replace(ImageBuffer& picture, const ImageBuffer& reference, const ReplacerSettings& s, int kind, int depth,
             std::int32_t x, std::int32_t y, ImageBuffer* scratch)
{
    // A size of 5 puts the square's corner at x - 2, so it covers x - 2 to x + 2. Even sizes place
    // one more column and row before the centre than after it.
    const int size = std::clamp(s.size, 4, 64);
    const int opacity = std::clamp(s.opacity, 0, 255);
    const std::int32_t left = x - size / 2, top = y - size / 2;
    std::uint8_t* dib = picture.Data();
    const std::uint8_t* ref = reference.Data();
    std::uint8_t* scratchDib = scratch && *scratch ? scratch->Data() : nullptr;
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            // Positions outside the picture give -1 and are skipped, which clips squares at the
            // picture's edges.
            const std::int64_t pixel = GetImagePixel(ref, left + i, top + j);
            if (pixel < 0)
                continue;
            // Because the mix starts from the reference value, squares of one line that overlap
            // write the same results again instead of compounding.
            if (ColourMatches(s.tolerance, pixel, s.paperColour, kind)) {
                const std::uint32_t p = static_cast<std::uint32_t>(pixel);
                std::uint32_t out;
                // True colour keeps the alpha byte and mixes only the three low channel bytes.
                // Other depths mix the low byte of paintColour with the pixel value as a single
                // number.
                if (depth >= 24) {
                    out = p & 0xFF000000u;
                    for (int shift = 0; shift <= 16; shift += 8)
                        out |= static_cast<std::uint32_t>(
                                   Mix((s.paintColour >> shift) & 0xFF, (p >> shift) & 0xFF, opacity))
                               << shift;
                } else {
                    out = static_cast<std::uint32_t>(Mix(static_cast<int>(s.paintColour & 0xFF), static_cast<int>(p), opacity));
                }
                SetImagePixel(dib, left + i, top + j, out);
            }
            // The scratch picture receives, at (i, j) relative to the square's corner, the
            // picture's value whether it was replaced or not. Positions outside the picture leave
            // scratch untouched.
            if (scratchDib)
                SetImagePixel(scratchDib, i, j, GetImagePixel(dib, left + i, top + j));
        }
    }
}

// Returns the picture's kind and depth through the pointers, for Replace.
bool Prepare(const ImageBuffer& picture, const ImageBuffer& reference, int* kind, int* depth)
{
    std::int32_t w = 0, h = 0, rw = 0, rh = 0;
    int referenceDepth = 0;
    *kind = ClassifyImageKind(picture);
    return *kind != KindNone && GetImageBufferInfo(picture, &w, &h, depth, nullptr) &&
           GetImageBufferInfo(reference, &rw, &rh, &referenceDepth, nullptr) && w == rw && h == rh &&
           *depth == referenceDepth;
}

} // namespace

void ReplaceSquare(ImageBuffer& picture, const ImageBuffer& reference, const ReplacerSettings& settings,
                   std::int32_t x, std::int32_t y, ImageBuffer* scratch)
{
    int kind = 0, depth = 0;
    if (Prepare(picture, reference, &kind, &depth))
        Replace(picture, reference, settings, kind, depth, x, y, scratch);
}

void ReplaceLine(ImageBuffer& picture, const ImageBuffer& reference, const ReplacerSettings& settings,
                 std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    int kind = 0, depth = 0;
    if (!Prepare(picture, reference, &kind, &depth))
        return;
    // Bresenham's line with dy negative and the error starting at dx + dy. Example (0, 0) to (3,
    // 1): dx 3, dy -1, error 2, visiting (0, 0), (1, 0), (2, 1) and (3, 1).
    const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const std::int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int32_t error = dx + dy;
    for (;;) {
        Replace(picture, reference, settings, kind, depth, x0, y0, nullptr);
        if (x0 == x1 && y0 == y1)
            break;
        const std::int32_t e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// Tolerances and colours are copied as they are; only Replace limits size to 4..64 and opacity to
// 0..255.
ReplacerSettings ReplacerSettingsFromTask(const TaskData& task)
{
    ReplacerSettings s;
    s.tolerance = {task.settings.redTolerance, task.settings.greenTolerance, task.settings.blueTolerance};
    s.opacity = task.settings.opacity;
    s.size = task.settings.replacerSize;
    s.paintColour = task.paintColour;
    s.paperColour = task.paperColour;
    return s;
}
