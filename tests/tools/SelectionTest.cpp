/*
 * Tests the selection tool against pixel-at-a-time reference versions of its rules. It covers the
 * transparency test for each depth, fragment masks, pasting and clearing, dashed outlines, polygon
 * coverage, making rectangle, lasso and wand selections, committing them, and exchange with files
 * and the clipboard. Patterned and random-noise pictures of every depth and kind feed the
 * randomised cases. Those results are compared byte for byte with the reference functions, which
 * use only single pixel reads and writes.
 */
#include "tools/Selection.h"

#include "commands/Scaling.h"
#include "document/TaskData.h"
#include "tools/Blend.h"

#include "TestPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t White = 0xFFFFFF;

// A task holding the picture with the built-in settings and the paper colour given
// in the picture's terms.
TaskData TaskWith(ImageBuffer picture, std::uint32_t paper = White)
{
    TaskData task;
    AttachPicture(task, std::move(picture));
    task.paperColour = paper;
    return task;
}

// Each pixel a different colour (or index), so moved pixels are recognised.
ImageBuffer Pattern(int w, int h, int depth = 24, bool grey = false)
{
    ImageBuffer picture = FilledPicture(w, h, depth, 0, grey);
    // The number of distinct values a pixel can hold: 2 at 1 bit, 16 at 4 bits, otherwise 256.
    const std::uint32_t range = depth == 1 ? 2 : depth == 4 ? 16 : 256;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Example: pixel (2,1) gives v = 14 + 13 + 1 = 28. At 24 bits it becomes 0x01021C,
            // because the coordinates fill the upper two bytes. Colours are then distinct on
            // pictures under 256 pixels a side; lower depths keep only v modulo the range.
            const std::uint32_t v = std::uint32_t(x * 7 + y * 13 + 1) % range;
            Put(picture, x, y, depth >= 24 ? (v | std::uint32_t(x) << 8 | std::uint32_t(y) << 16) : v);
        }
    return picture;
}

// An 8-bit grey picture filled with one value.
ImageBuffer Grey(int w, int h, std::uint32_t value = 0) { return FilledPicture(w, h, 8, value, true); }

// True only for buffers of equal size whose every byte matches.
bool SameBytes(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

// Pictures of every depth and kind the program keeps, with noise, runs and
// plain areas, so that every branch of the mixing meets every sort of pixel.
struct Variety {
    int depth;
    bool grey;
};
// The six formats used: 24- and 32-bit true colour, 8-bit grey, 8-bit palette, 4-bit and 1-bit.
const Variety kVarieties[] = {{24, false}, {32, false}, {8, true}, {8, false}, {4, false}, {1, false}};

ImageBuffer Noise(int w, int h, Variety v, std::mt19937& rng)
{
    ImageBuffer picture = FilledPicture(w, h, v.depth, 0, v.grey);
    const std::uint32_t range = v.depth == 1 ? 2 : v.depth == 4 ? 16 : 256;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Diagonal bands of 5 x 3 cells hold the all-ones value, giving runs and plain areas;
            // elsewhere the value is random. The all-ones value drops to range - 1 below 24 bits
            // (255, 15 or 1) and to 0xFFFFFF at 24 bits. At 32 bits it keeps a full alpha byte.
            std::uint32_t value = (x / 5 + y / 3) % 4 == 0 ? 0xFFFFFFFFu : std::uint32_t(rng());
            if (v.depth < 24)
                value %= range;
            else if (v.depth == 24)
                value &= 0xFFFFFF;
            Put(picture, x, y, value);
        }
    return picture;
}

ImageBuffer NoiseMask(int w, int h, std::mt19937& rng)
{
    ImageBuffer mask = Grey(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One draw in four gives 0, one gives 255, and the rest give a random level. This way
            // the fully clear, fully covered and partial branches all occur.
            const int r = int(rng() % 4);
            Put(mask, x, y, r == 0 ? 0 : r == 1 ? 255 : std::uint32_t(rng() % 256));
        }
    return mask;
}

// ---- The pixel-at-a-time reference --------------------------------------------------

std::uint32_t ColourOf(const ImageBuffer& picture, std::int64_t pixel)
{
    int depth = 0;
    PaletteTriplets palette{};
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, &palette);
    if (depth > 8)
        return std::uint32_t(pixel) & 0xFFFFFF;
    const std::size_t i = std::size_t(pixel) * 3;
    return palette[i] | palette[i + 1] << 8 | std::uint32_t(palette[i + 2]) << 16;
}

// Each term is truncated on its own. Example: MixOf(200, 100, 100) = 78 + 60 = 138, the value the
// grey-at-an-opacity case expects.
int MixOf(int f, int p, int v) { return f * v / 255 + p * (255 - v) / 255; }

// Mixes the three low bytes separately; the result's top byte is always zero.
std::uint32_t MixColour(std::uint32_t f, std::uint32_t p, int v)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= std::uint32_t(MixOf(int(f >> shift & 0xFF), int(p >> shift & 0xFF), v)) << shift;
    return out;
}

// PasteFragment as the rules say it, one GetImagePixel and SetImagePixel at a time.
void ReferencePaste(ImageBuffer& picture, const ImageBuffer& fragment, const PixelRect& dest, int opacity,
                    int blendMode, const ImageBuffer* mask)
{
    std::int32_t fw = 0, fh = 0;
    int pd = 0, fd = 0;
    PaletteTriplets pp{}, fp{};
    GetImageBufferInfo(picture, nullptr, nullptr, &pd, &pp);
    GetImageBufferInfo(fragment, &fw, &fh, &fd, &fp);
    ImageBuffer blended;
    // Only 24-bit pictures blend, and only for a mode between 1 and BlendModeCount - 1. A 32-bit
    // picture therefore pastes without its blend mode.
    if (pd == 24 && blendMode > 0 && blendMode < BlendModeCount) {
        // The blend works on true colour, so lower-depth fragments are widened first.
        ImageBuffer colours = fd == 24 ? DuplicateBlock(fragment) : ExpandToTrueColour(fragment);
        if (fd == 1)  // a mono fragment's own palette, as the paste reads it
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x)
                    Put(colours, x, y, ColourOf(fragment, Pixel(fragment, x, y)));
        // The blend's second input is the part of the picture the fragment covers.
        const ImageBuffer under = CopyImageRect(picture, {dest.left, dest.top, dest.left + fw, dest.top + fh});
        blended = BlendImages(colours, under, blendMode);
    }
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            const int px = dest.left + x, py = dest.top + y;
            const std::int64_t p = Pixel(picture, px, py);
            // A negative pixel marks a place off the picture, so fragment parts outside are
            // skipped.
            if (p < 0)
                continue;
            // -1 stands for no mask, kept apart from a mask value of 0.
            const int m = mask ? int(Pixel(*mask, x, y)) : -1;
            if (pd <= 8) {
                std::int64_t f = Pixel(fragment, x, y);
                // The fragment's value is converted only when its depth or palette differs. Its
                // colour is then matched to the nearest entry of the picture's palette, with 1 <<
                // pd entries searched.
                if (fd != pd || fp != pp) {
                    const std::uint32_t c = ColourOf(fragment, f);
                    f = NearestPaletteColour(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, pp, 1 << pd);
                }
                // At these depths any nonzero mask value pastes. The opacity mixes the raw values
                // numerically, whatever they stand for.
                if (m != 0)
                    Put(picture, px, py, std::uint32_t(MixOf(int(f), int(p), opacity)));
                continue;
            }
            const std::uint32_t f = blended ? std::uint32_t(Pixel(blended, x, y)) : ColourOf(fragment, Pixel(fragment, x, y));
            const std::uint32_t pc = std::uint32_t(p) & 0xFFFFFF, alpha = std::uint32_t(p) & 0xFF000000u;
            std::uint32_t out;
            if (m >= 0) {
                // Example: mask 128 at opacity 200 gives a = 100.
                const int a = m * opacity / 255;
                out = MixColour(f, pc, a);
            } else {
                // Without a mask, full opacity copies the colour unmixed.
                out = opacity == 255 ? f : MixColour(f, pc, opacity);
            }
            // The picture's own alpha byte is put back, so pasting never changes alpha.
            Put(picture, px, py, out | alpha);
        }
}

// Clears the rect to the paper, weighted by the mask. The mask is read relative to the rect's
// top-left corner and counts as 255 everywhere when absent.
void ReferenceClear(ImageBuffer& picture, std::uint32_t paper, const PixelRect& rect, const ImageBuffer* mask)
{
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    const int kind = ClassifyImageKind(picture);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const std::int64_t p = Pixel(picture, x, y);
            if (p < 0)
                continue;
            const int m = mask ? int(Pixel(*mask, x - rect.left, y - rect.top)) : 255;
            // True colour mixes paper and pixel by the mask and keeps alpha. Palette and mono
            // pictures take the paper index wherever the mask is nonzero. Grey mixes the values.
            if (depth > 8)
                Put(picture, x, y, MixColour(paper, std::uint32_t(p) & 0xFFFFFF, m) | (std::uint32_t(p) & 0xFF000000u));
            else if (kind == KindPaletteColour || kind == KindMono)
                Put(picture, x, y, m ? paper : std::uint32_t(p));
            else
                Put(picture, x, y, std::uint32_t(MixOf(int(paper), int(p), m)));
        }
}

// The coverage drawn at full size on a drawing surface and averaged down by the
// scaling reductions, as the selection's mask is described.
ImageBuffer ReferencePolygonMask(const std::vector<QPoint>& points)
{
    // The drawing covers only the points' bounding box, so the mask is (maxX - minX) by (maxY -
    // minY) pixels.
    int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPoint& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    DrawingSurface surface;
    // When no drawing surface can be opened, an empty buffer is returned.
    if (!OpenDrawingSurface((maxX - minX) * 4, (maxY - minY) * 4, surface))
        return {};
    QPolygonF polygon;
    for (const QPoint& p : points)
        polygon << QPointF((p.x() - minX) * 4.0, (p.y() - minY) * 4.0);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    surface.painter->fillPath(path, Qt::white);
    const ImageBuffer drawn = CloseDrawingSurface(surface, 1);
    const ImageBuffer reduced = ReduceVertical(ReduceHorizontal(drawn, 25), 25);
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(reduced, &w, &h, nullptr, nullptr);
    ImageBuffer mask = Grey(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Put(mask, x, y, std::uint32_t(Pixel(reduced, x, y)) & 0xFF);
    return mask;
}

// The outline exactly as described: the ring just outside, grown by one, met with
// the selection, then dashed.
ImageBuffer ReferenceOutline(const ImageBuffer& mask)
{
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(mask, &w, &h, nullptr, nullptr);
    std::vector<int> a(std::size_t((w + 2) * (h + 2))), b(a.size());
    const auto at = [&](std::vector<int>& v, int x, int y) -> int& { return v[std::size_t(y * (w + 2) + x)]; };
    // Grid a is padded by one pixel on every side, so the picture's edge counts as unselected. Any
    // nonzero mask value counts as selected, and each one marks its 3 x 3 neighbourhood.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(mask, x, y))
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i)
                        at(a, x + i, y + j) = 1;
    // Removing the selected pixels leaves the ring of unselected pixels touching the selection.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(mask, x, y))
                at(a, x + 1, y + 1) = 0;
    // Grid b is the ring grown by one in all eight directions.
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (x + i >= 0 && y + j >= 0 && x + i < w + 2 && y + j < h + 2 && at(a, x + i, y + j))
                        at(b, x, y) = 1;
    ImageBuffer outline = FilledPicture(w, h, 1, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(mask, x, y) && at(b, x + 1, y + 1))
                Put(outline, x, y, 1);
    // Dashing clears a 2 x 2 block wherever both coordinates are multiples of 4.
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    Put(outline, x + i, y + j, 0);
    return outline;
}

// ---- Transparency -------------------------------------------------------------------

TEST(IsTransparentPixel, FollowsThePasteModeForEachDepth)
{
    struct Case {
        int mode, depth, kind;
        std::uint32_t paper;
        std::int64_t pixel;
        bool expected;
    };
    // In tolerance mode, each channel of a true-colour pixel must differ from the paper by less
    // than its tolerance, with the built-in tolerance at 16. Grey compares its one value against
    // the red tolerance. Palette and mono pictures compare indexes exactly in both modes.
    const Case cases[] = {
        {PasteModeNone, 24, KindTrueColour, 0xFFFFFF, 0xFFFFFF, false},
        {PasteModeExact, 24, KindTrueColour, 0xFFFFFF, 0xFFFFFF, true},
        {PasteModeExact, 24, KindTrueColour, 0xFFFFFF, 0xFFFFFE, false},
        {PasteModeExact, 32, KindTrueColour, 0xFFFFFF, 0x12FFFFFF, true},  // alpha plays no part
        {PasteModeTolerance, 24, KindTrueColour, 0x808080, 0x8F718F, true},  // 15 off each way
        {PasteModeTolerance, 24, KindTrueColour, 0x808080, 0x908080, false},  // 16: strictly within
        {PasteModeExact, 8, KindGreyScale, 200, 200, true},
        {PasteModeTolerance, 8, KindGreyScale, 200, 185, true},  // the red tolerance, 16
        {PasteModeTolerance, 8, KindGreyScale, 200, 184, false},
        {PasteModeTolerance, 8, KindPaletteColour, 200, 199, false},  // palettes compare indexes
        {PasteModeTolerance, 8, KindPaletteColour, 200, 200, true},
        {PasteModeExact, 4, KindPaletteColour, 9, 1, false},  // all four bits count
        {PasteModeTolerance, 4, KindPaletteColour, 9, 9, true},
        {PasteModeExact, 1, KindMono, 1, 1, true},
        {PasteModeTolerance, 1, KindMono, 1, 0, false},
        {PasteModeExact, 24, KindTrueColour, 0xFFFFFF, -1, false},  // outside the picture
    };
    for (const Case& c : cases) {
        TaskData task;
        task.settings.pasteMode = c.mode;
        task.paperColour = c.paper;
        // Every other setting keeps its built-in value.
        EXPECT_EQ(IsTransparentPixel(c.pixel, task, c.depth, c.kind), c.expected)
            << "mode " << c.mode << " depth " << c.depth << " pixel " << std::hex << c.pixel;
    }
}

TEST(BuildFragmentMask, CombinesTheTransparencyWithTheSelectionMask)
{
    // A 3 x 1 fragment: paper, a colour, a colour; selection 255, 100, 0.
    const auto make = [](int depth, bool grey, std::uint32_t paper, std::uint32_t other) {
        Fragment f;
        f.pixels = FilledPicture(3, 1, depth, other, grey);
        Put(f.pixels, 0, 0, paper);
        f.selectionMask = Grey(3, 1);
        Put(f.selectionMask, 0, 0, 255);
        Put(f.selectionMask, 1, 0, 100);
        return f;
    };
    TaskData task = TaskWith(FilledPicture(4, 4, 24, 0));
    task.settings.pasteMode = PasteModeExact;
    Fragment f = make(24, false, White, 0x123456);
    // With the exact mode, the paper pixel becomes 0 and the rest keep their selection coverage.
    ASSERT_TRUE(BuildFragmentMask(f, task));
    EXPECT_EQ(Pixel(f.transparencyMask, 0, 0), 0);    // paper shows through
    EXPECT_EQ(Pixel(f.transparencyMask, 1, 0), 100);  // true colour keeps the coverage
    EXPECT_EQ(Pixel(f.transparencyMask, 2, 0), 0);
    // The wand's override: no paste mode, only the selection.
    ASSERT_TRUE(BuildFragmentMask(f, task, PasteModeNone));
    // With paste mode overridden, the paper pixel keeps its full selection coverage.
    EXPECT_EQ(Pixel(f.transparencyMask, 0, 0), 255);

    TaskData grey = TaskWith(Grey(4, 4), 250);
    grey.settings.pasteMode = PasteModeExact;
    Fragment g = make(8, true, 250, 7);
    ASSERT_TRUE(BuildFragmentMask(g, grey));
    EXPECT_EQ(Pixel(g.transparencyMask, 0, 0), 0);
    EXPECT_EQ(Pixel(g.transparencyMask, 1, 0), 255);  // fewer bits: all or nothing
    EXPECT_EQ(Pixel(g.transparencyMask, 2, 0), 0);

    // No paste mode and no selection: no mask at all.
    Fragment plain;
    plain.pixels = FilledPicture(3, 1, 24, White);
    task.settings.pasteMode = PasteModeNone;
    ASSERT_TRUE(BuildFragmentMask(plain, task));
    // An empty mask converts to false; callers then paste every pixel whole.
    EXPECT_FALSE(plain.transparencyMask);
}

TEST(BuildFragmentMask, GivesTheTestOfEveryPixel)
{
    std::mt19937 rng(5);
    for (const Variety v : kVarieties)
        for (int mode : {PasteModeExact, PasteModeTolerance}) {
            ImageBuffer pixels = Noise(23, 9, v, rng);
            // The paper is copied from a pixel of the picture itself, so at least one pixel must
            // test transparent.
            const std::uint32_t paper = std::uint32_t(Pixel(pixels, 3, 3)) & (v.depth > 8 ? 0xFFFFFF : 0xFF);
            TaskData task = TaskWith(DuplicateBlock(pixels), 0);
            task.paperColour = paper;
            task.settings.pasteMode = mode;
            // Each channel gets its own tolerance, so a channel tested against the wrong tolerance
            // would show.
            task.settings.redTolerance = 90;
            task.settings.greenTolerance = 120;
            task.settings.blueTolerance = 60;
            Fragment f;
            f.pixels = std::move(pixels);
            ASSERT_TRUE(BuildFragmentMask(f, task));
            const int kind = ClassifyImageKind(f.pixels);
            int transparent = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 23; ++x) {
                    const bool expected = IsTransparentPixel(Pixel(f.pixels, x, y), task, v.depth, kind);
                    transparent += expected;
                    // With no selection mask, each pixel is 0 when transparent and 255 otherwise.
                    ASSERT_EQ(Pixel(f.transparencyMask, x, y), expected ? 0 : 255)
                        << "depth " << v.depth << " mode " << mode << " at " << x << "," << y;
                }
            EXPECT_GT(transparent, 0);
        }
}

// ---- Pasting and clearing -----------------------------------------------------------

TEST(PasteFragment, MixesByTheRulesOfEachDepth)
{
    struct Case {
        const char* what;
        int depth;
        bool grey;
        std::uint32_t f, p;
        // f is the fragment's value, p the picture's, and opacity is 0 to 255.
        int m;  // -1: no mask
        int opacity, blend;
        std::int64_t expected;
    };
    // Worked for the first case: the low byte gives 200 * 100 / 255 + 100 * 155 / 255 = 78 + 60 =
    // 138 (0x8A), and the middle byte gives 50 + 155 = 205 (0xCD). The top byte gives 18 + 58 = 76
    // (0x4C).
    const Case cases[] = {
        {"24-bit through a mask", 24, false, 0x3080C8, 0x60FF64, 128, 200, 0, 0x4CCD8A},  // a = 100
        {"24-bit without a mask, partly", 24, false, 0x3080C8, 0x60FF64, -1, 100, 0, 0x4CCD8A},
        {"24-bit without a mask, opaque", 24, false, 0x3080C8, 0x60FF64, -1, 255, 0, 0x3080C8},
        {"mask 0 keeps the picture", 24, false, 0x3080C8, 0x60FF64, 0, 255, 0, 0x60FF64},
        {"screen of two mid-greys", 24, false, 0x808080, 0x808080, -1, 255, BlendScreen, 0xC0C0C0},
        {"multiply, then the mask", 24, false, 0x808080, 0x404040, 255, 255, BlendMultiply, 0x202020},
        {"32-bit keeps alpha, no blend", 32, false, 0x0000C8, 0x7F000064, -1, 255, BlendMultiply, 0x7F0000C8},
        {"grey, mask 0 skipped", 8, true, 200, 100, 0, 255, 0, 100},
        {"grey, any mask value pastes whole", 8, true, 200, 100, 1, 255, 0, 200},
        {"grey at an opacity", 8, true, 200, 100, 255, 100, 0, 138},
        {"grey ignores the blend", 8, true, 128, 128, -1, 255, BlendScreen, 128},
        {"mono", 1, false, 1, 0, -1, 255, 0, 1},
    };
    for (const Case& c : cases) {
        ImageBuffer picture = FilledPicture(3, 3, c.depth, c.p, c.grey);
        // For the 32-bit case the fragment is 24-bit, so the picture's alpha byte must survive.
        const ImageBuffer fragment = FilledPicture(1, 1, c.depth == 32 ? 24 : c.depth, c.f, c.grey);
        // When c.m is negative the mask is built but never passed.
        ImageBuffer mask = Grey(1, 1, c.m < 0 ? 0 : std::uint32_t(c.m));
        TaskData task;
        task.blendMode = c.blend;
        // The destination is the single pixel at (1,1) of the 3 x 3 picture.
        ASSERT_TRUE(PasteFragment(picture, fragment, {1, 1, 2, 2}, c.opacity, task, c.m < 0 ? nullptr : &mask))
            << c.what;
        EXPECT_EQ(Pixel(picture, 1, 1), c.expected) << c.what;
        EXPECT_EQ(Pixel(picture, 0, 0), c.p) << c.what;  // nothing outside the destination
    }
}

TEST(PasteFragment, ConvertsTheFragmentToThePicturesPalette)
{
    ImageBuffer picture = FilledPicture(2, 1, 8, 0);  // the 256-colour standard palette
    PaletteTriplets palette{};
    GetImageBufferInfo(picture, nullptr, nullptr, nullptr, &palette);
    const ImageBuffer fragment = FilledPicture(2, 1, 24, 0x00FF00);  // pure green
    TaskData task;
    ASSERT_TRUE(PasteFragment(picture, fragment, {0, 0, 2, 1}, 255, task, nullptr));
    // The pasted value is the nearest index for pure green.
    EXPECT_EQ(Pixel(picture, 1, 0), NearestPaletteColour(0, 255, 0, palette, 256));
    // That nearest index holds green exactly, so the colour survives the conversion.
    EXPECT_EQ(ColourOf(picture, Pixel(picture, 1, 0)), 0x00FF00u);
}

TEST(PasteFragment, GivesThePixelAtATimeResultOnVariedPictures)
{
    std::mt19937 rng(29);
    // Only left and top are used. Fragments 19 to 27 wide then land inside, partly off the
    // top-left, partly off the right and bottom, or wholly off the left.
    const PixelRect places[] = {{3, 2, 0, 0}, {-7, -4, 0, 0}, {20, 9, 0, 0}, {-40, 0, 0, 0}};
    for (const Variety v : kVarieties)
        for (int round = 0; round < 8; ++round) {
            ImageBuffer picture = Noise(37, 21, v, rng);
            // Mostly the picture's own format; now and then a fragment of another.
            const Variety fv = round % 4 == 3 ? kVarieties[rng() % 6] : v;
            const ImageBuffer fragment = Noise(19 + int(rng() % 9), 11 + int(rng() % 5), fv, rng);
            std::int32_t fw = 0, fh = 0;
            GetImageBufferInfo(fragment, &fw, &fh, nullptr, nullptr);
            const ImageBuffer mask = NoiseMask(fw, fh, rng);
            const PixelRect at = places[round % 4];
            const PixelRect dest{at.left, at.top, at.left + fw, at.top + fh};
            // Every third round pastes at full opacity; the rest at a random one.
            const int opacity = round % 3 == 0 ? 255 : int(rng() % 256);
            TaskData task;
            // Odd rounds draw a random blend mode, 0 included.
            task.blendMode = round % 2 ? int(rng() % BlendModeCount) : 0;
            // Every fourth round, starting with the first, has no mask.
            const bool masked = round % 4 != 0;
            ImageBuffer expected = DuplicateBlock(picture);
            ReferencePaste(expected, fragment, dest, opacity, task.blendMode, masked ? &mask : nullptr);
            ASSERT_TRUE(PasteFragment(picture, fragment, dest, opacity, task, masked ? &mask : nullptr));
            // Bytes are compared, so even unused bits in packed rows must match.
            ASSERT_TRUE(SameBytes(picture, expected))
                << "depth " << v.depth << " fragment " << fv.depth << " round " << round;
        }
}

TEST(ClearUnderMask, MixesThePaperByTheMask)
{
    std::mt19937 rng(3);
    for (const Variety v : kVarieties)
        for (int round = 0; round < 4; ++round) {
            ImageBuffer picture = Noise(30, 17, v, rng);
            // Round 1 runs off the top-left. Rounds 2 and 3 run past the right and bottom edges of
            // the 30 x 17 picture.
            const PixelRect rect = round == 1 ? PixelRect{-5, -3, 12, 9} : PixelRect{4, 6, 29 + round * 3, 15 + round};
            const ImageBuffer mask = NoiseMask(rect.right - rect.left, rect.bottom - rect.top, rng);
            // The paper is given in each depth's terms: a colour above 8 bits, otherwise an index
            // or grey value that fits the depth.
            const std::uint32_t paper = v.depth > 8 ? 0xF0E0D0u : v.depth == 1 ? 1u : v.depth == 4 ? 11u : 201u;
            // Round 2 has no mask, so the whole rect is cleared.
            const ImageBuffer* m = round == 2 ? nullptr : &mask;
            ImageBuffer expected = DuplicateBlock(picture);
            ReferenceClear(expected, paper, rect, m);
            ClearUnderMask(picture, paper, rect, m);
            ASSERT_TRUE(SameBytes(picture, expected)) << "depth " << v.depth << " round " << round;
        }
    // The formula on one pixel: 0 * 155 / 255 + 255 * 100 / 255.
    ImageBuffer black = FilledPicture(1, 1, 24, 0);
    const ImageBuffer hundred = Grey(1, 1, 100);
    ClearUnderMask(black, White, {0, 0, 1, 1}, &hundred);
    // 0x64 is 100 in each byte.
    EXPECT_EQ(Pixel(black, 0, 0), 0x646464);
}

// ---- Masks and outlines -------------------------------------------------------------

ImageBuffer MaskFromRows(const std::vector<const char*>& rows)
{
    // Each string is one row, read '#' as full coverage and anything else as none; every row must
    // be as long as the first.
    const int w = int(std::strlen(rows[0])), h = int(rows.size());
    ImageBuffer mask = Grey(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Put(mask, x, y, rows[std::size_t(y)][x] == '#' ? 255 : 0);
    return mask;
}

TEST(BuildOutline, MarksTheBorderPixelsDashed)
{
    // A block with a hole: the ring and the hole's neighbours are border pixels;
    // the 2 x 2 gaps fall at columns and rows 0, 1, 4, 5.
    const ImageBuffer mask = MaskFromRows({
        "........",
        ".######.",
        ".######.",
        ".##.###.",
        ".######.",
        ".######.",
        "........",
    });
    const std::vector<const char*> expected = {
        "........",
        "..##..#.",
        ".####.#.",
        ".##.#.#.",
        "..##..#.",
        "..##..#.",
        "........",
    };
    const ImageBuffer outline = BuildOutline(mask);
    int depth = 0;
    ASSERT_TRUE(GetImageBufferInfo(outline, nullptr, nullptr, &depth, nullptr));
    EXPECT_EQ(depth, 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(outline, x, y), expected[std::size_t(y)][x] == '#' ? 1 : 0) << x << "," << y;

    std::mt19937 rng(17);
    for (int round = 0; round < 5; ++round) {
        const int w = 9 + int(rng() % 30), h = 5 + int(rng() % 20);
        ImageBuffer blobs = Grey(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(blobs, x, y, (x / 3 + y / 2 + int(rng() % 3)) % 4 ? std::uint32_t(1 + rng() % 255) : 0);
        EXPECT_TRUE(SamePixels(BuildOutline(blobs), ReferenceOutline(blobs))) << "round " << round;
    }
}

TEST(PolygonMask, CoversTheInsideWithPartialEdges)
{
    // The mask spans only the points' bounding box: 6 - 2 by 7 - 3.
    const ImageBuffer square = PolygonMask({{2, 3}, {6, 3}, {6, 7}, {2, 7}});
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(GetImageBufferInfo(square, &w, &h, nullptr, nullptr));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(CountPixels(square, 255), 16);

    const ImageBuffer triangle = PolygonMask({{0, 0}, {8, 0}, {0, 8}});
    // The hypotenuse is x + y = 8. Pixel (3,3) reaches only a sum of 8 at its far corner, so it is
    // fully inside. Pixels (5,4) and (7,7) start at sums of 9 and 14, so they are wholly outside.
    EXPECT_EQ(Pixel(triangle, 0, 0), 255);
    EXPECT_EQ(Pixel(triangle, 3, 3), 255);
    EXPECT_EQ(Pixel(triangle, 7, 7), 0);
    EXPECT_EQ(Pixel(triangle, 5, 4), 0);
    for (int x = 0; x < 8; ++x) {  // the hypotenuse crosses these pixels
        const std::int64_t edge = Pixel(triangle, x, 7 - x);
        EXPECT_GT(edge, 0) << x;
        EXPECT_LT(edge, 255) << x;
    }
    // Two points enclose no area, so the returned buffer is empty.
    EXPECT_FALSE(PolygonMask({{1, 1}, {5, 1}}));  // no height

    // Against the full-size drawing: a pentagram (the winding rule fills its
    // centre), a shape taller than a band, and a ragged lasso.
    std::vector<QPoint> ragged;
    std::mt19937 rng(23);
    for (int i = 0; i < 60; ++i)
        ragged.emplace_back(int(rng() % 90), int(rng() % 150));
    // The second shape is 200 pixels tall, and the ragged one has 60 random points within 90 x
    // 150.
    const std::vector<std::vector<QPoint>> shapes = {
        {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}},
        {{0, 0}, {13, 200}, {3, 97}},
        ragged,
    };
    for (const auto& points : shapes)
        EXPECT_TRUE(SameBytes(PolygonMask(points), ReferencePolygonMask(points))) << points.size();
    const ImageBuffer star = PolygonMask(shapes[0]);
    // (20,20) lies in the star's central pentagon.
    EXPECT_EQ(Pixel(star, 20, 20), 255);
}

// ---- Making, moving and committing selections -----------------------------------------

TEST(SelectRectangle, CutClearsAndAltKeepsTheArea)
{
    const ImageBuffer original = Pattern(20, 12);
    // The area is 6 x 4, the same size as the moved rect, so committing does not resize.
    const PixelRect area{2, 3, 8, 7};
    const PixelRect moved{10, 4, 16, 8};
    struct Case {
        const char* what;
        bool cut;
        int blend;
    };
    for (const Case c : {Case{"cut", true, 0}, Case{"alt", false, 0}, Case{"multiply", true, BlendMultiply}}) {
        TaskData task = TaskWith(DuplicateBlock(original));
        task.blendMode = c.blend;
        Fragment f;
        ASSERT_TRUE(SelectRectangle(task, area, c.cut, f)) << c.what;
        EXPECT_EQ(f.kind, SelectionRectangle);
        EXPECT_FALSE(f.transparencyMask);
        // Only a cut with the Normal mode clears the area.
        const bool cleared = c.cut && c.blend == 0;
        // (3,4) lies inside the taken area.
        EXPECT_EQ(Pixel(task.picture, 3, 4), cleared ? White : Pixel(original, 3, 4)) << c.what;
        ASSERT_TRUE(CommitFragment(task, f, moved, true)) << c.what;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const auto f0 = static_cast<std::uint32_t>(Pixel(original, 2 + x, 3 + y));
                const auto p0 = static_cast<std::uint32_t>(Pixel(original, 10 + x, 4 + y));
                // The moved rect does not overlap the area. The destination still holds original
                // pixels, and the blend mixes the fragment with them.
                const std::uint32_t want = c.blend ? BlendColour(c.blend, f0, p0) : f0;
                ASSERT_EQ(Pixel(task.picture, 10 + x, 4 + y), want) << c.what << " " << x << "," << y;
            }
        // The area left behind, where the fragment no longer lies over it.
        EXPECT_EQ(Pixel(task.picture, 2, 3), cleared ? White : Pixel(original, 2, 3)) << c.what;
    }
}

TEST(CommitFragment, UnmovedRectangleRestoresThePictureAtAnyOpacity)
{
    for (const Variety v : kVarieties) {
        const ImageBuffer original = Pattern(16, 9, v.depth, v.grey);
        TaskData task = TaskWith(DuplicateBlock(original));
        // The opacity is set but applies only when the commit is told it does; this commit passes
        // false.
        task.settings.opacity = 90;
        Fragment f;
        ASSERT_TRUE(SelectRectangle(task, {1, 1, 12, 8}, true, f));
        // The cut cleared the area, so the picture must differ before the commit.
        EXPECT_FALSE(SameBytes(task.picture, original));
        ASSERT_TRUE(CommitFragment(task, f, f.rect, false));
        EXPECT_TRUE(SameBytes(task.picture, original)) << "depth " << v.depth;
    }
}

TEST(CommitRestoresPicture, AgreesWithWhatTheCommitLeaves)
{
    // Each case makes a selection, asks, then commits (or drops) and looks: the answer
    // must be whether the picture came back exactly.
    struct Case {
        const char* what;
        Variety variety;
        bool lasso, cut;
        int blend, pasteMode, opacity;
        bool opacityApplies;
        int dx;  // where the fragment goes, relative to where it was taken
        bool discard;
        bool restores;
    };
    const Case cases[] = {
        {"unmoved rectangle", {24, false}, false, true, 0, PasteModeNone, 255, false, 0, false, true},
        {"unmoved at a partial opacity not yet applied", {24, false}, false, true, 0, PasteModeNone, 90, false, 0, false, true},
        {"dragged back to its place at a partial opacity", {24, false}, false, true, 0, PasteModeNone, 90, true, 0, false, false},
        {"unmoved grey", {8, true}, false, true, 0, PasteModeNone, 255, false, 0, false, true},
        {"unmoved palette", {8, false}, false, true, 0, PasteModeNone, 255, false, 0, false, true},
        {"unmoved mono", {1, false}, false, true, 0, PasteModeNone, 255, false, 0, false, true},
        {"unmoved 32-bit", {32, false}, false, true, 0, PasteModeNone, 255, false, 0, false, true},
        {"Alt copy unmoved", {24, false}, false, false, 0, PasteModeNone, 255, false, 0, false, true},
        {"moved", {24, false}, false, true, 0, PasteModeNone, 255, false, 3, false, false},
        {"multiply over itself", {24, false}, false, true, 3, PasteModeNone, 255, false, 0, false, false},
        {"lasso's soft edge", {24, false}, true, true, 0, PasteModeNone, 255, false, 0, false, false},
        {"dropped: the hole stays", {24, false}, false, true, 0, PasteModeNone, 255, false, 0, true, false},
        {"Alt copy dropped", {24, false}, false, false, 0, PasteModeNone, 255, false, 0, true, true},
    };
    for (const Case& c : cases) {
        const ImageBuffer original = Pattern(20, 12, c.variety.depth, c.variety.grey);
        TaskData task = TaskWith(DuplicateBlock(original));
        task.blendMode = c.blend;
        task.settings.pasteMode = c.pasteMode;
        task.settings.opacity = c.opacity;
        Fragment f;
        ASSERT_TRUE(c.lasso ? SelectLasso(task, {{2, 1}, {12, 2}, {9, 10}}, c.cut, f)
                            : SelectRectangle(task, {2, 1, 12, 9}, c.cut, f))
            << c.what;
        // Only the horizontal offset dx moves the destination.
        const PixelRect dest{f.rect.left + c.dx, f.rect.top, f.rect.right + c.dx, f.rect.bottom};
        // The answer is taken before committing, while task.picture still shows the cut.
        const bool restores = CommitRestoresPicture(task.picture, task, f, dest, c.opacityApplies, c.discard);
        EXPECT_EQ(restores, c.restores) << c.what;
        if (!c.discard)
            ASSERT_TRUE(CommitFragment(task, f, dest, c.opacityApplies)) << c.what;
        // Compared by pixel value, so the answer must match what the commit actually leaves.
        EXPECT_EQ(SamePixels(task.picture, original), restores) << c.what;
    }
}

TEST(CommitFragment, PastedPaperShowsThroughByThePasteMode)
{
    struct Case {
        const char* what;
        int depth;
        bool grey;
        int mode;
        std::uint32_t paper, nearPaper, background;
    };
    // nearPaper is within the built-in tolerance of the paper, differing by 7 per channel or by 5
    // grey levels. The palette case differs by one index, which still counts as different because
    // indexes compare exactly.
    const Case cases[] = {
        {"24-bit exact", 24, false, PasteModeExact, White, 0xF8F8F8, 0x102030},
        {"24-bit tolerance", 24, false, PasteModeTolerance, White, 0xF8F8F8, 0x102030},
        {"grey exact", 8, true, PasteModeExact, 255, 250, 40},
        {"grey tolerance", 8, true, PasteModeTolerance, 255, 250, 40},
        {"palette tolerance is exact", 8, false, PasteModeTolerance, 255, 254, 40},
    };
    for (const Case& c : cases) {
        // A fragment of paper, a near-paper pixel and ink, taken with Alt and moved
        // over the background.
        ImageBuffer picture = FilledPicture(12, 4, c.depth, c.background, c.grey);
        Put(picture, 0, 0, c.paper);
        Put(picture, 1, 0, c.nearPaper);
        Put(picture, 2, 0, 0);
        TaskData task = TaskWith(std::move(picture), c.paper);
        task.paperColour = c.paper;
        task.settings.pasteMode = c.mode;
        Fragment f;
        // Taken with Alt, so the source is not cleared.
        ASSERT_TRUE(SelectRectangle(task, {0, 0, 3, 1}, false, f)) << c.what;
        ASSERT_TRUE(CommitFragment(task, f, {6, 2, 9, 3}, false)) << c.what;
        // The paper pixel is transparent, so the background shows.
        EXPECT_EQ(Pixel(task.picture, 6, 2), c.background) << c.what;
        const bool nearShows = c.mode == PasteModeTolerance && (c.depth > 8 || c.grey);
        EXPECT_EQ(Pixel(task.picture, 7, 2), nearShows ? c.background : c.nearPaper) << c.what;
        // The ink pixel is never transparent.
        EXPECT_EQ(Pixel(task.picture, 8, 2), 0) << c.what;
    }
}

TEST(CommitFragment, ResizedAndOutsideThePictureDropsWhatFallsOutside)
{
    const ImageBuffer original = Pattern(10, 8);
    struct Case {
        PixelRect dest;
        int changedX, changedY;  // a pixel that must take the fragment, or -1
    };
    const Case cases[] = {
        {{4, 4, 5, 5}, 4, 4},          // 1 x 1
        {{-3, -2, 3, 2}, 0, 0},        // partly outside, top-left
        {{7, 6, 15, 12}, 9, 7},        // partly outside, bottom-right, resized
        {{20, 20, 26, 24}, -1, -1},    // wholly outside
        {{-30, 2, -24, 6}, -1, -1},
    };
    for (const bool grey : {false, true}) {
        for (const Case& c : cases) {
            const ImageBuffer source = grey ? Pattern(10, 8, 8, true) : DuplicateBlock(original);
            TaskData task = TaskWith(DuplicateBlock(source));
            Fragment f;
            // The square lasso from (1,1) to (7,5) gives a 6 x 4 fragment, matching the fill loops
            // below.
            ASSERT_TRUE(SelectLasso(task, {{1, 1}, {7, 1}, {7, 5}, {1, 5}}, false, f));
            // Fill the fragment with one value so any landed pixel is recognised.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    Put(f.pixels, x, y, grey ? 3 : 0x010203);
            ASSERT_TRUE(CommitFragment(task, f, c.dest, true));
            if (c.changedX < 0)
                EXPECT_TRUE(SameBytes(task.picture, source));
            else
                EXPECT_EQ(Pixel(task.picture, c.changedX, c.changedY), grey ? 3 : 0x010203);
        }
    }
    TaskData task = TaskWith(DuplicateBlock(original));
    Fragment f;
    ASSERT_TRUE(SelectRectangle(task, {0, 0, 4, 4}, false, f));
    // A destination of zero width is refused.
    EXPECT_FALSE(CommitFragment(task, f, {3, 3, 3, 5}, false));  // no width
    EXPECT_TRUE(SameBytes(task.picture, original));
}

TEST(SelectLasso, ClosesClampsAndCutsTheShape)
{
    const ImageBuffer original = Pattern(12, 10);
    TaskData task = TaskWith(DuplicateBlock(original));
    Fragment f;
    // Runs off the picture's left and top; the closing point is added.
    ASSERT_TRUE(SelectLasso(task, {{-5, -5}, {6, -5}, {6, 6}, {-5, 6}}, true, f));
    EXPECT_EQ(f.kind, SelectionLasso);
    EXPECT_EQ(f.rect.left, 0);
    EXPECT_EQ(f.rect.top, 0);
    EXPECT_EQ(f.rect.right, 6);
    EXPECT_EQ(f.rect.bottom, 6);
    // 6 x 6 = 36 pixels are fully covered.
    EXPECT_EQ(CountPixels(f.selectionMask, 255), 36);
    EXPECT_EQ(Pixel(f.pixels, 2, 3), Pixel(original, 2, 3));
    // The cut clears the area to the white paper; column 6 lies outside it.
    EXPECT_EQ(Pixel(task.picture, 2, 3), White);
    EXPECT_EQ(Pixel(task.picture, 6, 3), Pixel(original, 6, 3));
    EXPECT_EQ(Pixel(f.outline, 0, 2), 1);  // the left border, below the first dash
    EXPECT_EQ(Pixel(f.outline, 2, 2), 0);  // inside

    // A triangle cut from a grey picture: partial edge pixels keep some grey.
    TaskData grey = TaskWith(Grey(12, 12, 0), 255);
    Fragment t;
    ASSERT_TRUE(SelectLasso(grey, {{0, 0}, {8, 0}, {0, 8}}, true, t));
    EXPECT_EQ(Pixel(grey.picture, 1, 1), 255);
    // (3,4) spans sums of x + y from 7 to 9, so the edge at 8 crosses it.
    const std::int64_t edge = Pixel(grey.picture, 3, 4);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    EXPECT_EQ(Pixel(grey.picture, 6, 6), 0);

    // Two points have no area: the lasso is refused.
    EXPECT_FALSE(SelectLasso(task, {{3, 3}, {9, 3}}, true, f));  // no area: no selection
}

TEST(SelectWand, SelectsTheRegionWithTheOpacityInItsMask)
{
    // A dark picture with one white pixel, a mid-grey blob and a reddish block.
    ImageBuffer picture = FilledPicture(12, 8, 24, 0x000000);
    Put(picture, 9, 6, White);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            Put(picture, x, y, 0x808080);
    const ImageBuffer original = DuplicateBlock(picture);

    // The paper is given as 0x0000FF, red in the low byte.
    TaskData task = TaskWith(DuplicateBlock(original), 0x0000FF);
    Fragment f;
    // The lone white pixel is its own region, 1 x 1 at (9,6).
    ASSERT_TRUE(SelectWand(task, 9, 6, false, f));
    EXPECT_EQ(f.kind, SelectionWand);
    EXPECT_EQ(f.Width(), 1);
    EXPECT_EQ(f.Height(), 1);
    EXPECT_EQ(f.rect.left, 9);
    EXPECT_EQ(f.rect.top, 6);

    // A mid-tone whose inverse lies within the tolerances is selected all the same.
    task.settings.opacity = 100;
    ASSERT_TRUE(SelectWand(task, 2, 2, true, f));
    EXPECT_EQ(f.Width(), 4);
    EXPECT_EQ(f.Height(), 3);
    // The 4 x 3 blob holds the opacity, 100, in each selected pixel's mask.
    EXPECT_EQ(CountPixels(f.selectionMask, 100), 12);
    EXPECT_EQ(Pixel(f.transparencyMask, 0, 0), 100);
    // Cleared by the opacity: red paper mixed in at 100.
    const std::uint32_t cleared = MixColour(0x0000FF, 0x808080, 100);
    EXPECT_EQ(Pixel(task.picture, 2, 2), cleared);
    // Dragged away and committed: a = 100 * 100 / 255 = 39.
    ASSERT_TRUE(CommitFragment(task, f, {6, 4, 10, 7}, true));
    // The destination 4 x 3 rect lies over black.
    EXPECT_EQ(Pixel(task.picture, 6, 4), MixColour(0x808080, 0x000000, 39));
    // The cleared area stays as the cut left it, since the fragment landed elsewhere.
    EXPECT_EQ(Pixel(task.picture, 2, 2), cleared);

    // Palette pictures get the whole value; a click outside selects nothing.
    TaskData palette = TaskWith(FilledPicture(6, 6, 8, 40));
    palette.settings.opacity = 100;
    ASSERT_TRUE(SelectWand(palette, 3, 3, false, f));
    // The uniform 6 x 6 palette picture is one region and gets coverage 255, not the opacity.
    EXPECT_EQ(CountPixels(f.selectionMask, 255), 36);
    bool outOfMemory = true;
    TaskData untouched = TaskWith(DuplicateBlock(original));
    // x = 12 is one past the last column. The call fails and resets the out-of-memory flag, so the
    // failure is not one of memory.
    EXPECT_FALSE(SelectWand(untouched, 12, 3, true, f, &outOfMemory));
    EXPECT_FALSE(outOfMemory);
    EXPECT_TRUE(SameBytes(untouched.picture, original));
}

// ---- Exchange with files and the clipboard ----------------------------------------------

TEST(FragmentFromPicture, MakesAWandFragmentOfAlphaAndBackAgain)
{
    // The top byte is alpha: full, half and none.
    ImageBuffer argb = CreateImageBufferNoPalette(3, 2, 32);
    Put(argb, 0, 0, 0xFF0000FF);
    Put(argb, 1, 0, 0x80FF0000);
    Put(argb, 2, 0, 0x0000FF00);
    TaskData task = TaskWith(FilledPicture(5, 5, 24, 0));
    Fragment f;
    ASSERT_TRUE(FragmentFromPicture(argb, task, f));
    EXPECT_EQ(f.kind, SelectionWand);
    // The fragment's pixels drop the alpha byte.
    EXPECT_EQ(Pixel(f.pixels, 1, 0), 0xFF0000);
    // The selection mask holds the alpha.
    EXPECT_EQ(Pixel(f.selectionMask, 1, 0), 0x80);
    // Alpha 0 means fully transparent.
    EXPECT_EQ(Pixel(f.transparencyMask, 2, 0), 0);
    ASSERT_TRUE(f.outline);

    const ImageBuffer copy = FragmentForClipboard(f);
    // The clipboard copy puts the mask back as alpha, giving the original pixels.
    EXPECT_TRUE(SamePixels(copy, argb));
    // Flattened over white: F * m / 255 + paper * (255 - m) / 255.
    const ImageBuffer flat = FlattenFragment(f, White);
    int depth = 0;
    GetImageBufferInfo(flat, nullptr, nullptr, &depth, nullptr);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(Pixel(flat, 1, 0), MixColour(0xFF0000, White, 0x80));
    // Alpha 0 leaves only paper.
    EXPECT_EQ(Pixel(flat, 2, 0), White);

    // Other depths float as a rectangle of their own pixels.
    Fragment grey;
    ASSERT_TRUE(FragmentFromPicture(Grey(4, 3, 9), task, grey));
    // Pictures without alpha float as a rectangle, and their clipboard copy is byte-identical.
    EXPECT_EQ(grey.kind, SelectionRectangle);
    EXPECT_TRUE(SameBytes(FragmentForClipboard(grey), Grey(4, 3, 9)));
}

TEST(FragmentFromPicture, TestsTransparencyAgainstThePaperInItsOwnTerms)
{
    // A 24-bit file pasted into a palette picture whose paper is an index.
    TaskData task = TaskWith(FilledPicture(6, 6, 8, 0), 255);  // white in the standard palette
    task.settings.pasteMode = PasteModeExact;
    ImageBuffer file = FilledPicture(2, 1, 24, White);
    Put(file, 1, 0, 0x0000FF);
    Fragment f;
    ASSERT_TRUE(FragmentFromPicture(file, task, f));
    // The white pixel tests as paper even though the task's paper is a palette index.
    EXPECT_EQ(Pixel(f.transparencyMask, 0, 0), 0);
    EXPECT_EQ(Pixel(f.transparencyMask, 1, 0), 255);
    ASSERT_TRUE(CommitFragment(task, f, {2, 2, 4, 3}, false));
    // The paper pixel is transparent, so index 0 stays.
    EXPECT_EQ(Pixel(task.picture, 2, 2), 0);
    // The red pixel becomes the palette index whose colour is exactly red.
    EXPECT_EQ(ColourOf(task.picture, Pixel(task.picture, 3, 2)), 0x0000FFu);
}

} // namespace
