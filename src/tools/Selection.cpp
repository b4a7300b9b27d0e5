/*
 * Takes parts of a picture out as fragments and puts them back. The rectangle, lasso and wand each
 * copy pixels into a Fragment, and with cut they clear the area to the paper colour. Masks are
 * 8-bit grey pictures of the fragment's size: selectionMask holds the shape, possibly with soft
 * edges; transparencyMask combines it with the paste mode's test against the paper colour; outline
 * is a dashed 1-bit border. CommitFragment scales a fragment to its destination and hands it to
 * PasteFragment, which converts it to the picture's indexes or to true colour and mixes it by mask
 * and opacity. The remaining functions compare a commit with the picture, turn a whole picture
 * into a fragment, and prepare fragments for the clipboard or for flattening.
 */
#include "tools/Selection.h"

#include "commands/Scaling.h"
#include "document/TaskData.h"
#include "image/PixelRows.h"
#include "tools/Blend.h"
#include "tools/FloodFill.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Width, height and depth as read from a well-formed image. Every public function here gets one
// through ShapeOf before touching pixel data.
struct Shape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int depth = 0;
};

bool ShapeOf(const ImageBuffer& image, Shape& shape)
{
    // A malformed buffer gives false and leaves shape as it was.
    if (!IsWellFormedImage(image))
        return false;
    const std::uint8_t* dib = image.Data();
    shape = {ImageWidth(dib), ImageHeight(dib), ImageDepth(dib)};
    return true;
}

// A mask must exist, be 8-bit and have exactly the given size. The sizes are 64-bit so that
// ClearUnderMask can pass right - left without overflow.
bool IsGreyMaskOf(const ImageBuffer* mask, std::int64_t width, std::int64_t height)
{
    Shape s;
    return mask && ShapeOf(*mask, s) && s.depth == 8 && s.width == width && s.height == height;
}

// Index i holds (i, i, i), so a mask byte reads directly as its grey level.
PaletteTriplets GreyRamp()
{
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

ImageBuffer NewGreyMask(std::int32_t width, std::int32_t height)
{
    const PaletteTriplets ramp = GreyRamp();
    return CreateImageBuffer(width, height, &ramp, 8);
}

// Modes outside the known range become PasteModeNone, under which no pixel counts as transparent.
int ClampPasteMode(int mode)
{
    return mode >= PasteModeNone && mode <= PasteModeTolerance ? mode : PasteModeNone;
}

// Any index outside the list acts as Normal.
bool IsNormalBlend(int mode)
{
    // BlendNormal, anything below it, and anything at or beyond BlendModeCount all count as
    // Normal.
    return mode <= BlendNormal || mode >= BlendModeCount;
}

// Per product, each divided separately.
inline int Mix(int k, int p, int v)
{
    // Example: k 255, p 0, v 128 gives 128 + 0 = 128.
    return k * v / 255 + p * (255 - v) / 255;
}

// The paste mode, the paper colour in the tested picture's terms, and the three channel tolerances
// used by IsTransparent.
struct TransparencyTest {
    int mode = PasteModeNone;
    std::uint32_t paper = 0;
    int red = 0, green = 0, blue = 0;  // tolerances
};

bool IsTransparent(std::int64_t pixel, const TransparencyTest& t, int depth, int kind)
{
    // Pixels outside a picture (negative values) are never transparent.
    if (t.mode == PasteModeNone || pixel < 0)
        return false;
    const std::uint64_t v = static_cast<std::uint64_t>(pixel);
    // True colour: the exact mode compares the 24 colour bits. The tolerance mode needs every
    // channel's difference to be strictly below its tolerance, so a tolerance of 0 makes nothing
    // transparent.
    if (depth > 8) {
        if (t.mode == PasteModeExact)
            return (v & 0xFFFFFF) == (t.paper & 0xFFFFFF);
        const auto near = [&](int shift, int tolerance) {
            return std::abs(static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((t.paper >> shift) & 0xFF)) <
                   tolerance;
        };
        return near(0, t.red) && near(8, t.green) && near(16, t.blue);
    }
    // At 5 to 8 bits, only greyscale pictures in tolerance mode use a tolerance, the red one.
    // Palette indexes always compare exactly.
    if (depth >= 5) {
        if (t.mode == PasteModeTolerance && kind == KindGreyScale)
            return std::abs(static_cast<int>(v & 0xFF) - static_cast<int>(t.paper & 0xFF)) < t.red;
        return (v & 0xFF) == (t.paper & 0xFF);
    }
    // Mono compares bit 0, and 2 to 4 bits compare the low four bits.
    if (depth == 1)
        return (v & 1) == (t.paper & 1);
    return (v & 0x0F) == (t.paper & 0x0F);
}

// True only when every triplet that GetImagePalette returns for the two pictures is equal.
bool SamePalette(const std::uint8_t* a, const std::uint8_t* b)
{
    PaletteTriplets pa{}, pb{};
    GetImagePalette(a, &pa);
    GetImagePalette(b, &pb);
    return pa == pb;
}

// The task's paper colour in the terms of the fragment, which normally has the
// picture's depth and palette; a pasted file may not.
std::uint32_t PaperForFragment(const ImageBuffer& pixels, const TaskData& task)
{
    Shape fs, ps;
    // The task colour is already in the fragment's terms when both are true colour, or both have
    // the same depth and palette.
    if (!ShapeOf(pixels, fs))
        return task.paperColour;
    if (ShapeOf(task.picture, ps) && (ps.depth > 8) == (fs.depth > 8) &&
        (fs.depth > 8 || (fs.depth == ps.depth && SamePalette(pixels.Data(), task.picture.Data()))))
        return task.paperColour;
    // Otherwise the colour is turned into red, green and blue (red in the low byte). True colour
    // uses that value directly; indexed fragments use the nearest of their own 1 << depth palette
    // entries.
    const std::uint32_t value = TaskColourValue(task, task.paperColour);
    if (fs.depth > 8)
        return value;
    PaletteTriplets palette{};
    GetImagePalette(pixels.Data(), &palette);
    return static_cast<std::uint32_t>(
        NearestPaletteColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, palette, 1 << fs.depth));
}

// The fragment in the picture's depth and palette, for pictures of 8 bits or fewer.
ImageBuffer ToPictureIndexes(const ImageBuffer& fragment, const ImageBuffer& picture)
{
    // Each row of the fragment is read as RGB triplets, mapped to the nearest palette index, and
    // written as an index row in the picture's depth.
    Shape fs, ps;
    if (!ShapeOf(fragment, fs) || !ShapeOf(picture, ps))
        return {};
    PaletteTriplets palette{};
    GetImagePalette(picture.Data(), &palette);
    ImageBuffer out = CreateImageBuffer(fs.width, fs.height, &palette, ps.depth);
    if (!out)
        return {};
    PaletteSearch search;
    std::vector<std::uint8_t> rgb, indexes;
    // Building the search and the row buffers inside the try turns a failed allocation into an
    // empty result instead of an exception.
    try {
        if (!search.Build(palette, 1 << ps.depth))
            return {};
        rgb.resize(std::size_t(fs.width) * 3);
        indexes.resize(std::size_t(fs.width));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const RgbRowReader reader(fragment.Data());
    for (std::int32_t y = 0; y < fs.height; ++y) {
        reader.Read(y, rgb.data());
        for (std::int32_t x = 0; x < fs.width; ++x) {
            const std::uint8_t* c = rgb.data() + std::size_t(x) * 3;
            indexes[std::size_t(x)] = static_cast<std::uint8_t>(search.Lookup(c[0], c[1], c[2]));
        }
        WriteIndexRow(out.Data(), y, indexes.data());
    }
    return out;
}

// A fragment of 8 bits or fewer as 24-bit colours of its palette.
ImageBuffer ToTrueColour(const ImageBuffer& fragment)
{
    Shape fs;
    if (!ShapeOf(fragment, fs))
        return {};
    ImageBuffer out = CreateImageBuffer(fs.width, fs.height, nullptr, 24);
    if (!out)
        return {};
    std::vector<std::uint8_t> rgb;
    try {
        rgb.resize(std::size_t(fs.width) * 3);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const RgbRowReader reader(fragment.Data());
    for (std::int32_t y = 0; y < fs.height; ++y) {
        reader.Read(y, rgb.data());
        std::uint8_t* d = ImageRowAddress(out.Data(), y);
        // The 24-bit rows store blue, green, red, so each triplet is written in reverse order.
        for (std::int32_t x = 0; x < fs.width; ++x, d += 3) {
            d[0] = rgb[std::size_t(x) * 3 + 2];
            d[1] = rgb[std::size_t(x) * 3 + 1];
            d[2] = rgb[std::size_t(x) * 3 + 0];
        }
    }
    return out;
}

// A picture of at least 24 bits whose colours are those of the fragment, and the
// alpha (the selection mask, or the smaller of it and a 32-bit fragment's own).
ImageBuffer WithMaskAsAlpha(const ImageBuffer& pixels, const ImageBuffer& mask)
{
    Shape fs;
    // The mask must match the fragment's size, or nothing is built.
    if (!ShapeOf(pixels, fs) || !IsGreyMaskOf(&mask, fs.width, fs.height))
        return {};
    ImageBuffer colours;
    const ImageBuffer* source = &pixels;
    // Indexed fragments get their colours from their palette through ToTrueColour before the alpha
    // is added.
    if (fs.depth < 24) {
        colours = ToTrueColour(pixels);
        if (!colours)
            return {};
        source = &colours;
    }
    const int step = fs.depth == 32 ? 4 : 3;
    ImageBuffer out = CreateImageBufferNoPalette(fs.width, fs.height, 32);
    if (!out)
        return {};
    for (std::int32_t y = 0; y < fs.height; ++y) {
        const std::uint8_t* s = ImageRowAddress(source->Data(), y);
        const std::uint8_t* m = ImageRowAddress(mask.Data(), y);
        std::uint8_t* d = ImageRowAddress(out.Data(), y);
        for (std::int32_t x = 0; x < fs.width; ++x, s += step, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // A 32-bit fragment keeps the smaller alpha: its own 200 under a mask value of 128
            // gives 128.
            d[3] = step == 4 ? std::min(s[3], m[x]) : m[x];
        }
    }
    return out;
}

} // namespace

int Fragment::Width() const
{
    // Starts at 0, which is returned if the query leaves it unset.
    std::int32_t width = 0;
    GetImageBufferInfo(pixels, &width, nullptr, nullptr, nullptr);
    return width;
}

int Fragment::Height() const
{
    std::int32_t height = 0;
    GetImageBufferInfo(pixels, nullptr, &height, nullptr, nullptr);
    return height;
}

// The same test BuildFragmentMask makes, but with the task's paper colour as it stands and the
// task's clamped paste mode. The caller gives the depth and kind of the picture the pixel comes
// from.
bool IsTransparentPixel(std::int64_t pixel, const TaskData& task, int depth, int kind)
{
    TransparencyTest t;
    t.mode = ClampPasteMode(task.settings.pasteMode);
    t.paper = task.paperColour;
    t.red = task.settings.redTolerance;
    t.green = task.settings.greenTolerance;
    t.blue = task.settings.blueTolerance;
    return IsTransparent(pixel, t, depth, kind);
}

int BuildFragmentMask(Fragment& fragment, const TaskData& task, int pasteMode)
{
    // The old transparency mask is dropped first, so on failure the fragment has none.
    fragment.transparencyMask.Reset();
    // An explicit mode in range overrides the task's mode; any other value falls back to the
    // task's clamped mode.
    const int mode = pasteMode >= PasteModeNone && pasteMode <= PasteModeTolerance
                         ? pasteMode
                         : ClampPasteMode(task.settings.pasteMode);
    const ImageBuffer* selection = fragment.selectionMask ? &fragment.selectionMask : nullptr;
    // Without a paste mode or a selection every pixel is opaque, so no mask is kept and
    // CommitFragment pastes unmasked.
    if (mode == PasteModeNone && !selection)
        return 1;
    Shape fs;
    if (!ShapeOf(fragment.pixels, fs))
        return 0;
    // A selection mask of the wrong size fails the whole build.
    if (selection && !IsGreyMaskOf(selection, fs.width, fs.height))
        return 0;
    ImageBuffer mask = NewGreyMask(fs.width, fs.height);
    if (!mask)
        return 0;

    TransparencyTest t;
    t.mode = mode;
    t.paper = PaperForFragment(fragment.pixels, task);
    t.red = task.settings.redTolerance;
    t.green = task.settings.greenTolerance;
    t.blue = task.settings.blueTolerance;
    const int kind = ClassifyImageKind(fragment.pixels);
    // The test answered once per channel value (true colour) or per index.
    std::array<std::uint8_t, 256> red{}, green{}, blue{}, index{};
    if (fs.depth > 8) {
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t p = t.paper & 0xFFFFFF;
            red[v] = IsTransparent(std::int64_t(v) | (p & 0xFFFF00), t, fs.depth, kind);
            green[v] = IsTransparent(std::int64_t(v) << 8 | (p & 0xFF00FF), t, fs.depth, kind);
            blue[v] = IsTransparent(std::int64_t(v) << 16 | (p & 0x00FFFF), t, fs.depth, kind);
        }
    } else {
        // With 8 bits or fewer, the 256 entries cover every possible index or grey value.
        for (int v = 0; v < 256; ++v)
            index[v] = IsTransparent(v, t, fs.depth, kind);
    }

    const std::uint8_t* src = fragment.pixels.Data();
    const int step = fs.depth / 8;
    const bool trueColour = fs.depth >= 24;
    for (std::int32_t y = 0; y < fs.height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y);
        const std::uint8_t* sel = selection ? ImageRowAddress(selection->Data(), y) : nullptr;
        std::uint8_t* m = ImageRowAddress(mask.Data(), y);
        for (std::int32_t x = 0; x < fs.width; ++x) {
            bool clear;
            if (trueColour) {
                const std::uint8_t* p = s + std::size_t(x) * std::size_t(step);
                // Bytes are stored blue, green, red, so p[2] is looked up in the red table.
                clear = red[p[2]] & green[p[1]] & blue[p[0]];
            } else if (fs.depth == 8) {
                clear = index[s[x]];
            } else {
                // Below 8 bits, packed values are read one pixel at a time.
                clear = index[static_cast<std::size_t>(GetImagePixel(src, x, y))];
            }
            int value = clear ? 0 : 255;
            if (sel)
                value = trueColour ? std::min(value, int(sel[x])) : (value && sel[x] ? 255 : 0);
            m[x] = static_cast<std::uint8_t>(value);
        }
    }
    fragment.transparencyMask = std::move(mask);
    return 1;
}

// The fragment is placed with its top-left at the destination's left and top. Its own size sets
// the extent, and the part outside the picture is clipped. A fragment wholly outside the picture
// returns 1 without changing anything.
int PasteFragment(ImageBuffer& picture, const ImageBuffer& fragment, const PixelRect& destination, int opacity,
                  const TaskData& task, const ImageBuffer* mask)
{
    Shape ps, fs;
    if (!ShapeOf(picture, ps) || !ShapeOf(fragment, fs))
        return 0;
    if (mask && !IsGreyMaskOf(mask, fs.width, fs.height))
        return 0;
    opacity = std::clamp(opacity, 0, 255);
    const std::int64_t left = destination.left, top = destination.top;
    const std::int64_t x0 = std::max<std::int64_t>(0, left), x1 = std::min<std::int64_t>(ps.width, left + fs.width);
    const std::int64_t y0 = std::max<std::int64_t>(0, top), y1 = std::min<std::int64_t>(ps.height, top + fs.height);
    if (x0 >= x1 || y0 >= y1)
        return 1;

    ImageBuffer converted;
    const ImageBuffer* source = &fragment;
    // An indexed picture takes the fragment converted to its own indexes, unless depth and palette
    // already agree. A true-colour picture expands an indexed fragment to 24 bits and takes 24-
    // and 32-bit fragments as they are.
    if (ps.depth <= 8) {
        if (fs.depth != ps.depth || !SamePalette(fragment.Data(), picture.Data())) {
            converted = ToPictureIndexes(fragment, picture);
            if (!converted)
                return 0;
            source = &converted;
        }
    } else if (fs.depth < 24) {
        converted = ToTrueColour(fragment);
        if (!converted)
            return 0;
        source = &converted;
    }
    const std::uint8_t* src = source->Data();
    std::uint8_t* dib = picture.Data();
    const std::uint8_t* maskDib = mask ? mask->Data() : nullptr;
    const std::int32_t fx0 = static_cast<std::int32_t>(x0 - left);
    const std::int32_t count = static_cast<std::int32_t>(x1 - x0);

    if (ps.depth <= 8) {
        for (std::int64_t y = y0; y < y1; ++y) {
            const std::int32_t fy = static_cast<std::int32_t>(y - top);
            const std::uint8_t* m = maskDib ? ImageRowAddress(maskDib, fy) + fx0 : nullptr;
            if (ps.depth == 8) {
                const std::uint8_t* f = ImageRowAddress(src, fy) + fx0;
                std::uint8_t* p = ImageRowAddress(dib, static_cast<std::int32_t>(y)) + x0;
                // Unmasked rows at full opacity are copied whole.
                if (!m && opacity == 255) {
                    std::memcpy(p, f, std::size_t(count));
                    continue;
                }
                for (std::int32_t i = 0; i < count; ++i) {
                    // On 8-bit and lower pictures any non-zero mask value counts as fully
                    // selected; the mask gates pixels but does not scale them.
                    if (m && !m[i])
                        continue;
                    // The two values are mixed as plain numbers by opacity.
                    p[i] = static_cast<std::uint8_t>(Mix(f[i], p[i], opacity));
                }
                continue;
            }
            // Below 8 bits, each pixel goes through GetImagePixel and SetImagePixel.
            for (std::int32_t i = 0; i < count; ++i) {
                if (m && !m[i])
                    continue;
                const std::int32_t px = static_cast<std::int32_t>(x0) + i;
                const int f = static_cast<int>(GetImagePixel(src, fx0 + i, fy));
                const int p = static_cast<int>(GetImagePixel(dib, px, static_cast<std::int32_t>(y)));
                SetImagePixel(dib, px, static_cast<std::int32_t>(y), Mix(f, p, opacity));
            }
        }
        return 1;
    }

    // True colour: 32-bit pictures mix their colour bytes and keep their alpha.
    const int blendMode = ps.depth == 24 && !IsNormalBlend(task.blendMode) ? task.blendMode : BlendNormal;
    std::unique_ptr<std::uint8_t[]> blend;
    if (blendMode != BlendNormal) {
        // The blend of every source value over every picture value, looked up.
        blend.reset(new (std::nothrow) std::uint8_t[256 * 256]);
        if (!blend)
            return 0;
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                blend[std::size_t(s) << 8 | std::size_t(d)] = static_cast<std::uint8_t>(BlendChannel(blendMode, s, d));
    }
    // The source's step is 3 or 4 bytes and so is the picture's; the alpha byte p[3] of a 32-bit
    // picture is never written.
    const int fstep = ImageDepth(src) / 8;
    const int pstep = ps.depth / 8;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::int32_t fy = static_cast<std::int32_t>(y - top);
        const std::uint8_t* f = ImageRowAddress(src, fy) + std::size_t(fx0) * std::size_t(fstep);
        std::uint8_t* p = ImageRowAddress(dib, static_cast<std::int32_t>(y)) + std::size_t(x0) * std::size_t(pstep);
        const std::uint8_t* m = maskDib ? ImageRowAddress(maskDib, fy) + fx0 : nullptr;
        // Whole rows are copied only from 24 bits to 24 bits with no mask, blend or reduced
        // opacity.
        if (!m && !blend && opacity == 255 && fstep == 3 && pstep == 3) {
            std::memcpy(p, f, std::size_t(count) * 3);
            continue;
        }
        for (std::int32_t i = 0; i < count; ++i, f += fstep, p += pstep) {
            // Mask and opacity combine: 128 and 255 give 128, 255 and 128 give 128, and 128 and
            // 128 give 64.
            const int a = m ? m[i] * opacity / 255 : opacity;
            if (a == 0)
                continue;
            int b = f[0], g = f[1], r = f[2];
            if (blend) {
                // The blended value replaces the source value and is then mixed by alpha with the
                // original picture value.
                b = blend[std::size_t(b) << 8 | p[0]];
                g = blend[std::size_t(g) << 8 | p[1]];
                r = blend[std::size_t(r) << 8 | p[2]];
            }
            if (a == 255) {
                p[0] = static_cast<std::uint8_t>(b);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(r);
                continue;
            }
            p[0] = static_cast<std::uint8_t>(Mix(b, p[0], a));
            p[1] = static_cast<std::uint8_t>(Mix(g, p[1], a));
            p[2] = static_cast<std::uint8_t>(Mix(r, p[2], a));
        }
    }
    return 1;
}

// The rect gives both the area in the picture and the mask's size, right - left by bottom - top.
// Mask rows are addressed relative to the rect's top-left, and the area is clipped to the picture.
void ClearUnderMask(ImageBuffer& picture, std::uint32_t paper, const PixelRect& rect, const ImageBuffer* mask)
{
    Shape ps;
    if (!ShapeOf(picture, ps))
        return;
    const std::int64_t left = rect.left, top = rect.top;
    if (mask && !IsGreyMaskOf(mask, std::int64_t(rect.right) - left, std::int64_t(rect.bottom) - top))
        return;
    const std::int64_t x0 = std::max<std::int64_t>(0, left), x1 = std::min<std::int64_t>(ps.width, rect.right);
    const std::int64_t y0 = std::max<std::int64_t>(0, top), y1 = std::min<std::int64_t>(ps.height, rect.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const ImageKind kind = ClassifyImageKind(picture);
    // Palette and mono pictures never get partial mixes: any non-zero mask value sets the paper
    // index.
    const bool indexes = kind == KindPaletteColour || kind == KindMono;
    std::uint8_t* dib = picture.Data();
    const std::uint8_t* maskDib = mask ? mask->Data() : nullptr;
    const std::int32_t count = static_cast<std::int32_t>(x1 - x0);
    const std::int32_t mx0 = static_cast<std::int32_t>(x0 - left);

    if (ps.depth >= 24) {
        const int step = ps.depth / 8;
        // The paper value has red in its low byte, and the 24-bit bytes run blue, green, red, so k
        // lists the byte at shift 16 first.
        const int k[3] = {int((paper >> 16) & 0xFF), int((paper >> 8) & 0xFF), int(paper & 0xFF)};
        for (std::int64_t y = y0; y < y1; ++y) {
            std::uint8_t* p = ImageRowAddress(dib, static_cast<std::int32_t>(y)) + std::size_t(x0) * std::size_t(step);
            const std::uint8_t* m = maskDib ? ImageRowAddress(maskDib, static_cast<std::int32_t>(y - top)) + mx0 : nullptr;
            // Without a mask on a 24-bit picture, the first row is filled pixel by pixel and the
            // later rows are copied from it.
            if (!m && step == 3 && y > y0) {
                // Every row of a plain fill is the first one again.
                std::memcpy(p, ImageRowAddress(dib, static_cast<std::int32_t>(y0)) + std::size_t(x0) * 3,
                            std::size_t(count) * 3);
                continue;
            }
            for (std::int32_t i = 0; i < count; ++i, p += step) {
                const int v = m ? m[i] : 255;
                if (v == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(v == 255 ? k[c] : Mix(k[c], p[c], v));
            }
        }
        return;
    }
    // Below 24 bits the paper's low byte is written as it is, whether it is an index or a grey
    // level.
    const int value = static_cast<int>(paper & 0xFF);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::int32_t py = static_cast<std::int32_t>(y);
        const std::uint8_t* m = maskDib ? ImageRowAddress(maskDib, static_cast<std::int32_t>(y - top)) + mx0 : nullptr;
        if (ps.depth == 8) {
            std::uint8_t* p = ImageRowAddress(dib, py) + x0;
            if (!m) {
                std::memset(p, value, std::size_t(count));
                continue;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                if (m[i])
                    p[i] = static_cast<std::uint8_t>(indexes || m[i] == 255 ? value : Mix(value, p[i], m[i]));
            }
            continue;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const int v = m ? m[i] : 255;
            if (!v)
                continue;
            const std::int32_t px = static_cast<std::int32_t>(x0) + i;
            const int p = static_cast<int>(GetImagePixel(dib, px, py));
            SetImagePixel(dib, px, py, indexes || v == 255 ? value : Mix(value, p, v));
        }
    }
}

// Marks, in a 1-bit picture of the mask's size, the dashed border of the selection. Any non-zero
// mask value counts as selected, and bits are packed with the leftmost pixel in the byte's highest
// bit.
ImageBuffer BuildOutline(const ImageBuffer& selectionMask)
{
    Shape ms;
    if (!ShapeOf(selectionMask, ms) || ms.depth != 8)
        return {};
    PaletteTriplets blackWhite{};
    MakeStandardPalette(&blackWhite, 0);
    ImageBuffer outline = CreateImageBuffer(ms.width, ms.height, &blackWhite, 1);
    if (!outline)
        return {};
    // The ring just outside the selection, grown by a pixel, meets the selection
    // exactly in its pixels that have an unselected (or outside) neighbour among
    // the eight around them.
    const std::uint8_t* src = selectionMask.Data();
    const std::int32_t w = ms.width, h = ms.height;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* above = y > 0 ? ImageRowAddress(src, y - 1) : nullptr;
        const std::uint8_t* row = ImageRowAddress(src, y);
        const std::uint8_t* below = y + 1 < h ? ImageRowAddress(src, y + 1) : nullptr;
        std::uint8_t* out = ImageRowAddress(outline.Data(), y);
        // Pixels whose row and column both have a remainder of 0 or 1 modulo 4 are skipped: (1, 0)
        // is skipped, while (2, 0) and (1, 2) are drawn.
        const bool dashRow = (y & 3) < 2;
        for (std::int32_t x = 0; x < w; ++x) {
            if (!row[x])
                continue;
            // The dashes: a 2 x 2 gap at every fourth column and row.
            if (dashRow && (x & 3) < 2)
                continue;
            // Pixels on the mask's own edges are always border, as their missing neighbours count
            // as unselected.
            bool border = !above || !below || x == 0 || x == w - 1;
            if (!border) {
                border = !above[x - 1] || !above[x] || !above[x + 1] || !row[x - 1] || !row[x + 1] ||
                         !below[x - 1] || !below[x] || !below[x + 1];
            }
            if (border)
                out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return outline;
}

ImageBuffer PolygonMask(const std::vector<QPoint>& points)
{
    // The mask spans from the smallest to the largest coordinate with width max - min, so points
    // on one line give no area and an empty result.
    if (points.empty())
        return {};
    std::int64_t minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPoint& p : points) {
        minX = std::min<std::int64_t>(minX, p.x());
        maxX = std::max<std::int64_t>(maxX, p.x());
        minY = std::min<std::int64_t>(minY, p.y());
        maxY = std::max<std::int64_t>(maxY, p.y());
    }
    const std::int64_t width = maxX - minX, height = maxY - minY;
    // Four times the width must make a drawable row.
    constexpr std::int64_t kLargestSide = 1 << 24;
    // 4 * (1 << 24) = 67108864, which still fits the int that QImage takes for its width.
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return {};
    ImageBuffer mask = NewGreyMask(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!mask)
        return {};

    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const QPoint& p : points)
        polygon << QPointF(double(p.x() - minX) * 4.0, double(p.y() - minY) * 4.0);
    QPainterPath path;
    // With the winding rule, areas that a self-crossing lasso encloses twice stay filled instead
    // of alternating.
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(polygon);
    path.closeSubpath();

    // The polygon is drawn four times the size and averaged down, 4 x 4 samples a
    // pixel: first across (truncated), then down (truncated). A band of rows at a
    // time keeps the large drawing out of memory; whole-pixel offsets of the path
    // give the drawing's own pixels.
    constexpr int kBandRows = 64;
    const std::int64_t wide = width * 4;
    // The band is wide pixels by 256 rows of one byte each, the same as wide * 64 * 4.
    if (!MemoryAvailableFor(std::uint64_t(wide) * kBandRows * 4))
        return {};
    QImage band(static_cast<int>(wide), kBandRows * 4, QImage::Format_Grayscale8);
    std::vector<unsigned> sums;
    try {
        sums.resize(std::size_t(width));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (band.isNull())
        return {};
    for (std::int64_t first = 0; first < height; first += kBandRows) {
        // The last band may hold fewer than 64 mask rows.
        const int rows = static_cast<int>(std::min<std::int64_t>(kBandRows, height - first));
        band.fill(0);
        {
            QPainter painter(&band);
            if (!painter.isActive())
                return {};
            // The path is moved up by 4 * first so that band row 0 is the first sample row of mask
            // row 'first'; anything beyond the band is clipped. The painter's scope ends before
            // the scan lines are read.
            painter.fillPath(path.translated(0.0, -4.0 * double(first)), Qt::white);
        }
        for (int i = 0; i < rows; ++i) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int r = 0; r < 4; ++r) {
                const std::uint8_t* s = band.constScanLine(i * 4 + r);
                for (std::int64_t x = 0; x < width; ++x, s += 4)
                    sums[std::size_t(x)] += (unsigned(s[0]) + s[1] + s[2] + s[3]) / 4;
            }
            std::uint8_t* out = ImageRowAddress(mask.Data(), static_cast<std::int32_t>(first + i));
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(sums[std::size_t(x)] / 4);
        }
    }
    return mask;
}

// A seed outside the picture or a picture of unknown kind gives an empty result without
// outOfMemory, so callers can tell it from a failure.
WandSelection WandMask(const TaskData& task, int x, int y)
{
    WandSelection result;
    Shape ps;
    if (!ShapeOf(task.picture, ps))
        return result;
    const int kind = ClassifyImageKind(task.picture);
    const std::int64_t seed = GetImagePixel(task.picture.Data(), x, y);
    if (seed < 0 || kind == KindNone)
        return result;
    ImageBuffer mask = NewGreyMask(ps.width, ps.height);
    if (!mask) {
        result.outOfMemory = true;
        return result;
    }
    const FillSettings fill = FillSettingsFromTask(task);
    const bool soft = kind == KindTrueColour || kind == KindGreyScale;
    // Grey and true-colour masks take the opacity as their value, so a wand at 128 selects
    // half-strength. Palette and mono masks stay at 255.
    const auto value = static_cast<std::uint8_t>(soft ? std::clamp(task.settings.opacity, 0, 255) : 255);
    // The seed's inverse as a marker could lie within the tolerances of a mid-tone
    // seed and stop the wand before it starts; the mask keeps track instead.
    if (!SeedFill(task.picture, mask, fill.tolerance, kind, x, y, -1, seed, value, fill.stackSize)) {
        result.outOfMemory = true;
        return result;
    }
    // An empty region gives an empty result that is not out of memory. Otherwise the mask is cut
    // to the region's bounds, and rect keeps those bounds in picture coordinates.
    const PixelRect bounds = MaskBounds(mask, PixelRect{0, 0, ps.width, ps.height});
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return result;
    result.mask = CopyImageRect(mask, bounds);
    if (!result.mask) {
        result.outOfMemory = true;
        return result;
    }
    result.rect = bounds;
    return result;
}

int SelectRectangle(TaskData& task, const PixelRect& rect, bool cut, Fragment& fragment, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    Shape ps;
    if (!ShapeOf(task.picture, ps))
        return 0;
    // Corners may come in either order and are clipped to the picture: {50, 40, 10, 10} in a 30 by
    // 30 picture becomes {10, 10, 30, 30}.
    PixelRect r{std::max(0, std::min(rect.left, rect.right)), std::max(0, std::min(rect.top, rect.bottom)),
                std::min(ps.width, std::max(rect.left, rect.right)), std::min(ps.height, std::max(rect.top, rect.bottom))};
    if (r.right <= r.left || r.bottom <= r.top)
        return 0;
    Fragment f;
    f.kind = SelectionRectangle;
    f.rect = r;
    f.pixels = CopyImageRect(task.picture, r);
    // A failed copy or mask build is reported as out of memory.
    if (!f.pixels || !BuildFragmentMask(f, task)) {
        if (outOfMemory)
            *outOfMemory = true;
        return 0;
    }
    // The area is cleared only after the fragment holds its copy, and only under a Normal blend
    // mode; other modes leave the picture's pixels in place.
    if (cut && IsNormalBlend(task.blendMode))
        ClearUnderMask(task.picture, task.paperColour, r, nullptr);
    // The caller's fragment is replaced only on success.
    fragment = std::move(f);
    return 1;
}

int SelectLasso(TaskData& task, std::vector<QPoint> points, bool cut, Fragment& fragment, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    Shape ps;
    if (!ShapeOf(task.picture, ps) || points.empty())
        return 0;
    // The polygon is closed and its points are clamped onto the picture, edges included.
    if (points.back() != points.front())
        points.push_back(points.front());
    for (QPoint& p : points)
        p = QPoint(std::clamp(p.x(), 0, ps.width), std::clamp(p.y(), 0, ps.height));
    PixelRect r{points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPoint& p : points) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    // A lasso with no area fails without setting outOfMemory.
    if (r.right <= r.left || r.bottom <= r.top)
        return 0;
    // Shifting by the box's minimum makes PolygonMask's own bounds start at 0, so its mask has
    // exactly the size of the pixels copied from r.
    for (QPoint& p : points)
        p -= QPoint(r.left, r.top);
    Fragment f;
    f.kind = SelectionLasso;
    f.rect = r;
    f.selectionMask = PolygonMask(points);
    // Each step runs only after the one before succeeded. A failure anywhere leaves pixels empty
    // and is reported as out of memory.
    if (f.selectionMask)
        f.outline = BuildOutline(f.selectionMask);
    if (f.outline)
        f.pixels = CopyImageRect(task.picture, r);
    if (!f.pixels || !BuildFragmentMask(f, task)) {
        if (outOfMemory)
            *outOfMemory = true;
        return 0;
    }
    if (cut && IsNormalBlend(task.blendMode))
        ClearUnderMask(task.picture, task.paperColour, r, &f.selectionMask);
    fragment = std::move(f);
    return 1;
}

int SelectWand(TaskData& task, int x, int y, bool cut, Fragment& fragment, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    WandSelection wand = WandMask(task, x, y);
    if (!wand.mask) {
        // Only the wand's own flag marks a failure; an empty region reports false.
        if (outOfMemory)
            *outOfMemory = wand.outOfMemory;
        return 0;
    }
    Fragment f;
    f.kind = SelectionWand;
    f.rect = wand.rect;
    f.selectionMask = std::move(wand.mask);
    f.outline = BuildOutline(f.selectionMask);
    if (f.outline)
        f.pixels = CopyImageRect(task.picture, f.rect);
    // PasteModeNone skips the test against the paper colour, so the transparency mask is the
    // wand's selection alone.
    if (!f.pixels || !BuildFragmentMask(f, task, PasteModeNone)) {
        if (outOfMemory)
            *outOfMemory = true;
        return 0;
    }
    if (cut && IsNormalBlend(task.blendMode))
        ClearUnderMask(task.picture, task.paperColour, f.rect, &f.selectionMask);
    fragment = std::move(f);
    return 1;
}

int CommitFragment(TaskData& task, const Fragment& fragment, const PixelRect& destination, bool opacityApplies)
{
    // Commits into the task's own picture.
    return CommitFragment(task.picture, task, fragment, destination, opacityApplies);
}

// A destination of another size scales the fragment first: true colour is resampled, while indexed
// fragments use the nearest pixel so that their values stay valid indexes. The transparency mask
// is scaled the same way, keeping soft edges only for true colour.
int CommitFragment(ImageBuffer& picture, const TaskData& task, const Fragment& fragment, const PixelRect& destination,
                   bool opacityApplies)
{
    Shape fs;
    if (!ShapeOf(fragment.pixels, fs) || !picture)
        return 0;
    const std::int64_t width = std::int64_t(destination.right) - destination.left;
    const std::int64_t height = std::int64_t(destination.bottom) - destination.top;
    // Sizes must fit a 32-bit int, both for scaling and for the target rect.
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return 0;
    const ImageBuffer* pixels = &fragment.pixels;
    const ImageBuffer* mask = fragment.transparencyMask ? &fragment.transparencyMask : nullptr;
    ImageBuffer scaled, scaledMask;
    if (width != fs.width || height != fs.height) {
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        const bool trueColour = fs.depth >= 24;
        if (trueColour) {
            // The filter works on 24-bit colours; a 32-bit picture keeps its own alpha anyway.
            ImageBuffer colours;
            if (fs.depth == 32) {
                colours = ExpandToTrueColour(fragment.pixels);
                if (!colours)
                    return 0;
            }
            // colours stays empty for 24-bit fragments, which are then resampled directly.
            scaled = ResamplePicture(colours ? colours : fragment.pixels, w, h);
        } else {
            scaled = ResizePictureNearest(fragment.pixels, w, h);
        }
        if (!scaled)
            return 0;
        pixels = &scaled;
        if (mask) {
            scaledMask = trueColour ? ResamplePicture(*mask, w, h) : ResizePictureNearest(*mask, w, h);
            if (!scaledMask)
                return 0;
            mask = &scaledMask;
        }
    }
    // Without opacityApplies the paste is at full strength.
    const int opacity = opacityApplies ? std::clamp(task.settings.opacity, 0, 255) : 255;
    const PixelRect target{destination.left, destination.top, static_cast<std::int32_t>(destination.left + width),
                           static_cast<std::int32_t>(destination.top + height)};
    return PasteFragment(picture, *pixels, target, opacity, task, mask);
}

// True when committing, or discarding, would leave the fragment's original area with exactly the
// fragment's pixels. A commit counts only when the destination is the original rect; a discard
// compares the picture's area as it stands.
bool CommitRestoresPicture(const ImageBuffer& picture, const TaskData& task, const Fragment& fragment,
                           const PixelRect& destination, bool opacityApplies, bool discard)
{
    const PixelRect& r = fragment.rect;
    if (!discard && (destination.left != r.left || destination.top != r.top || destination.right != r.right ||
                     destination.bottom != r.bottom))
        return false;
    Shape fs, as;
    // What lies where the fragment was taken, and what the commit leaves there.
    ImageBuffer area = CopyImageRect(picture, r);
    if (!ShapeOf(fragment.pixels, fs) || !ShapeOf(area, as) || fs.width != as.width || fs.height != as.height ||
        fs.depth != as.depth)
        return false;
    // The commit runs on a copy of the area placed at 0, 0, so the picture itself is never
    // changed.
    if (!discard && !CommitFragment(area, task, fragment, PixelRect{0, 0, as.width, as.height}, opacityApplies))
        return false;
    // At 8 bits and above, only each row's pixel bytes are compared, alpha included for 32 bits.
    // Packed rows are compared pixel by pixel, so only pixel bits count.
    if (fs.depth >= 8) {
        const std::size_t bytes = std::size_t(fs.width) * std::size_t(fs.depth / 8);
        for (std::int32_t y = 0; y < fs.height; ++y)
            if (std::memcmp(ImageRowAddress(area.Data(), y), ImageRowAddress(fragment.pixels.Data(), y), bytes) != 0)
                return false;
        return true;
    }
    for (std::int32_t y = 0; y < fs.height; ++y)
        for (std::int32_t x = 0; x < fs.width; ++x)
            if (GetImagePixel(area.Data(), x, y) != GetImagePixel(fragment.pixels.Data(), x, y))
                return false;
    return true;
}

int FragmentFromPicture(const ImageBuffer& picture, const TaskData& task, Fragment& fragment)
{
    Shape ps;
    if (!ShapeOf(picture, ps))
        return 0;
    Fragment f;
    f.rect = {0, 0, ps.width, ps.height};
    // A 32-bit picture becomes a wand-style fragment with its alpha copied into the selection
    // mask, so the outline and the masked paste follow its shape. Other depths become a plain
    // rectangle copy.
    if (ps.depth == 32) {
        f.kind = SelectionWand;
        f.pixels = ExpandToTrueColour(picture);
        f.selectionMask = NewGreyMask(ps.width, ps.height);
        if (!f.pixels || !f.selectionMask)
            return 0;
        for (std::int32_t y = 0; y < ps.height; ++y) {
            const std::uint8_t* s = ImageRowAddress(picture.Data(), y);
            std::uint8_t* m = ImageRowAddress(f.selectionMask.Data(), y);
            for (std::int32_t x = 0; x < ps.width; ++x)
                m[x] = s[std::size_t(x) * 4 + 3];
        }
        f.outline = BuildOutline(f.selectionMask);
        if (!f.outline)
            return 0;
    } else {
        f.kind = SelectionRectangle;
        f.pixels = DuplicateBlock(picture);
        if (!f.pixels)
            return 0;
    }
    // The task's own paste mode decides the transparency mask.
    if (!BuildFragmentMask(f, task))
        return 0;
    fragment = std::move(f);
    return 1;
}

ImageBuffer FragmentForClipboard(const Fragment& fragment)
{
    Shape fs;
    if (!ShapeOf(fragment.pixels, fs))
        return {};
    // True-colour fragments with a selection carry it as alpha. Every other fragment is copied as
    // it is, so an indexed lasso or wand loses its shape on the clipboard.
    if (fragment.selectionMask && fs.depth >= 24)
        return WithMaskAsAlpha(fragment.pixels, fragment.selectionMask);
    return DuplicateBlock(fragment.pixels);
}

ImageBuffer FlattenFragment(const Fragment& fragment, std::uint32_t paperColour)
{
    // Without a selection the pixels are copied as they are.
    if (!fragment.selectionMask)
        return DuplicateBlock(fragment.pixels);
    // With a selection the mask becomes alpha, including for indexed fragments, and the result is
    // flattened onto the paper colour. A failure gives an empty buffer.
    const ImageBuffer withAlpha = WithMaskAsAlpha(fragment.pixels, fragment.selectionMask);
    return withAlpha ? FlattenAlpha(withAlpha, paperColour) : ImageBuffer{};
}
