/*
 * Builds 8-bit cover stamps for the pen, brush, airbrush, eraser and selective undo, where each
 * pixel value 0..255 says how strongly to paint. It also rotates stamps by quarter turns plus
 * three shears, and lays stamps or spray dabs onto a picture during a stroke. BeginStroke sets up
 * a StrokeContext, reserves a start copy of the picture and lays the first stamp. StrokeTo stamps
 * along the path from the last point, and StrokeTick repeats stamps while the pointer rests, for
 * the airbrush and spray. Picture rows are copied into the start copy only when a stamp first
 * touches them. The per-pixel coverage keeps the highest cover seen, so overlapping stamps in one
 * stroke mix from the start copy and never compound. PictureAtPress moves the completed start copy
 * out, and EndStroke frees the context.
 */
#include "tools/Brush.h"

#include "app/Configuration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace {

// Largest stamp diameter. Stamp buffers are this plus 4, which leaves an empty border around the
// shape.
constexpr int MaximumStampSize = 255;

// An 8-bit buffer whose pixel values are cover levels, not colours.
ImageBuffer NewGreyBuffer(std::int32_t width, std::int32_t height)
{
    PaletteTriplets ramp{};
    MakeStandardPalette(&ramp, 10);
    return CreateImageBuffer(width, height, &ramp, 8);
}

std::int32_t Width(const ImageBuffer& image) { return ImageWidth(image.Data()); }
std::int32_t Height(const ImageBuffer& image) { return ImageHeight(image.Data()); }

// Clips a box to the picture; false when nothing is left.
bool ClipBox(const ImageBuffer& image, int& left, int& top, int& right, int& bottom)
{
    // The box is half-open: right and bottom are excluded, and they are clamped to the picture's
    // width and height.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width(image));
    bottom = std::min(bottom, Height(image));
    return left < right && top < bottom;
}

// Inside the ellipse inscribed in [left, right) x [top, bottom), tested at the pixel
// centre in doubled coordinates so that every value is an exact integer and the
// shape comes out symmetric.
bool InsideEllipse(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t x,
                   std::int64_t y)
{
    // An empty box contains nothing.
    const std::int64_t a = right - left, b = bottom - top;
    if (a <= 0 || b <= 0)
        return false;
    // For the box [2, 7) x [2, 7), a = b = 5. Pixel (2, 4) gives dx = 5 - 9 = -4 and dy = 9 - 9 =
    // 0. Then 16 * 25 = 400 <= 625, so the pixel is inside. The 64-bit types keep these
    // fourth-power products from overflowing.
    const std::int64_t dx = 2 * x + 1 - (left + right);
    const std::int64_t dy = 2 * y + 1 - (top + bottom);
    return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
}

// The mix of a painted value k over the start value by cover m, each product
// divided separately.
inline int Mix(int start, int k, int m) { return start * (255 - m) / 255 + k * m / 255; }

// Blurs the stamp in place with a 3x3 kernel. Every pixel is first copied to source, so each
// output reads only unblurred neighbours. Missing neighbours add nothing, so pixels on the
// buffer's edge come out darker. Returns false only when that copy cannot be allocated.
bool SmoothStamp(ImageBuffer& stamp)
try {
    // 1 2 1 / 2 2 2 / 1 2 1 over 14; pixels beyond the edge count as 0.
    static const int weights[3][3] = {{1, 2, 1}, {2, 2, 2}, {1, 2, 1}};
    const std::int32_t w = Width(stamp), h = Height(stamp);
    std::vector<std::uint8_t> source(std::size_t(w) * std::size_t(h));
    std::uint8_t* dib = stamp.Data();
    for (std::int32_t y = 0; y < h; ++y)
        std::copy_n(ImageRowAddress(dib, y), w, source.begin() + std::ptrdiff_t(y) * w);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = ImageRowAddress(dib, y);
        for (std::int32_t x = 0; x < w; ++x) {
            int sum = 0;
            for (int j = -1; j <= 1; ++j) {
                const std::int32_t sy = y + j;
                if (sy < 0 || sy >= h)
                    continue;
                for (int i = -1; i <= 1; ++i) {
                    const std::int32_t sx = x + i;
                    if (sx >= 0 && sx < w)
                        sum += weights[j + 1][i + 1] * source[std::size_t(sy) * std::size_t(w) + std::size_t(sx)];
                }
            }
            row[x] = static_cast<std::uint8_t>(std::min(sum / 14, 255));
        }
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

// A plain 8-bit plane for the rotation, top-down.
struct Plane {
    // Unlike the picture rows, pixels here are stored top-down with no row padding: row y starts
    // at y * width.
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Plane NewPlane(int width, int height)
{
    Plane plane;
    plane.width = width;
    plane.height = height;
    plane.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return plane;
}

// Width and height swap. Output pixel (x, y) reads input column y, counted from the bottom row
// upwards.
Plane QuarterTurn(const Plane& in)
{
    // Clockwise on the screen: the top-left corner goes to the top-right.
    Plane out = NewPlane(in.height, in.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = in.At(y, in.height - 1 - x);
    return out;
}

// Rounds half up: an offset of -0.5 gives 0 and 0.5 gives 1.
int ShearOffset(double factor, double distance) { return static_cast<int>(std::floor(factor * distance + 0.5)); }

// Each row moves sideways by factor * its distance from the middle row.
Plane ShearRows(const Plane& in, double factor)
{
    // For height 5 the middle is row 2. low and high start at 0, so the output never gets narrower
    // than the input.
    const double middle = (in.height - 1) / 2.0;
    int low = 0, high = 0;
    for (int y = 0; y < in.height; ++y) {
        low = std::min(low, ShearOffset(factor, y - middle));
        high = std::max(high, ShearOffset(factor, y - middle));
    }
    Plane out = NewPlane(in.width + high - low, in.height);
    for (int y = 0; y < in.height; ++y) {
        // Subtracting low lands the leftmost shifted row at column 0. With factor 0.5 and height 5
        // the offsets are -1, 0, 0, 1, 1, so the plane grows by 2 and row 0 starts at column 0.
        const int shift = ShearOffset(factor, y - middle) - low;
        for (int x = 0; x < in.width; ++x)
            out.At(x + shift, y) = in.At(x, y);
    }
    return out;
}

// Each column moves up or down by factor * its distance from the middle column.
Plane ShearColumns(const Plane& in, double factor)
{
    // Columns are the mirror of ShearRows: the plane grows in height by high - low.
    const double middle = (in.width - 1) / 2.0;
    int low = 0, high = 0;
    for (int x = 0; x < in.width; ++x) {
        low = std::min(low, ShearOffset(factor, x - middle));
        high = std::max(high, ShearOffset(factor, x - middle));
    }
    Plane out = NewPlane(in.width, in.height + high - low);
    for (int x = 0; x < in.width; ++x) {
        const int shift = ShearOffset(factor, x - middle) - low;
        for (int y = 0; y < in.height; ++y)
            out.At(x, y + shift) = in.At(x, y);
    }
    return out;
}

// Drops empty rows and columns evenly from opposite sides, keeping a 2-pixel empty
// margin as the unturned stamps have, so the middle stays the middle.
Plane TrimEvenly(const Plane& in)
{
    // The start values are the opposite extremes, so right stays -1 when no pixel is set.
    int left = in.width, right = -1, top = in.height, bottom = -1;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            if (in.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A blank plane is returned unchanged.
    if (right < 0)
        return in;
    // Only the smaller of the two opposite margins, less 2, is removed from each side. For width
    // 30 with ink in columns 6..20, the margins are 6 and 9, so 4 columns go from each side and
    // the width becomes 22.
    const int trimX = std::max(std::min(left, in.width - 1 - right) - 2, 0);
    const int trimY = std::max(std::min(top, in.height - 1 - bottom) - 2, 0);
    Plane out = NewPlane(in.width - 2 * trimX, in.height - 2 * trimY);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = in.At(x + trimX, y + trimY);
    return out;
}

int Clamped(int value, int low, int high) { return std::min(std::max(value, low), high); }

QPoint ToView(const StrokeView& view, QPoint client)
{
    // A zoom of 100, or one that is not positive, leaves client points unchanged. Otherwise the
    // point is scaled by 100 / zoom: at zoom 200, (50, 40) becomes (25, 20).
    if (view.zoom == 100 || view.zoom <= 0)
        return client;
    return QPoint(client.x() * 100 / view.zoom, client.y() * 100 / view.zoom);
}

// Coverage mixes the colour in by stamp cover. Threshold sets the colour wherever the stamp value
// is above 127. Undo mixes toward the undo image by cover.
enum class StampRule { Coverage, Threshold, Undo };

StampRule RuleFor(const StrokeContext& context)
{
    // The undo test comes first, so selective undo always uses the Undo rule whatever the picture
    // kind.
    if (context.tool == FreehandSelectiveUndo)
        return StampRule::Undo;
    // Dabs blend by cover on every kind of picture.
    if (context.tool == FreehandSpray)
        return StampRule::Coverage;
    if (context.kind == KindPaletteColour || context.kind == KindMono)
        return StampRule::Threshold;
    return StampRule::Coverage;
}

// Both pictures must be non-empty and share width, height and bit depth.
bool SameLayout(const ImageBuffer& a, const ImageBuffer& b)
{
    return a && b && Width(a) == Width(b) && Height(a) == Height(b) && ImageDepth(a.Data()) == ImageDepth(b.Data());
}

PixelRect SprayAt(StrokeContext& context, ImageBuffer& picture, QPoint view, bool refresh, bool* made)
{
    // The dab is made from the working pool before any refresh. With refresh, the working pool is
    // then assigned from the spray pool for the next dab. made tells the caller whether a dab
    // could be built; without one, nothing is painted.
    ImageBuffer dab = MakeSprayDab(*context.workingPool, context.cover, context.sprayPercent, context.random);
    if (refresh)
        *context.workingPool = *context.sprayPool;
    if (made)
        *made = bool(dab);
    if (!dab)
        return {};
    return StampAt(context, picture, dab, view.x(), view.y());
}

} // namespace

bool IsFreehandTool(int tool)
{
    switch (tool) {
    case FreehandEraser:
    case FreehandPen:
    case FreehandBrush:
    case FreehandSpray:
    case FreehandAirbrush:
    case FreehandSelectiveUndo:
        return true;
    default:
        return false;
    }
}

int FreehandColourSlot(int tool)
{
    return (tool == FreehandEraser || tool == FreehandSelectiveUndo) ? 4 : 1;
}

// Widens the int box to the 64-bit test.
bool EllipseBoxContains(int left, int top, int right, int bottom, int x, int y)
{
    return InsideEllipse(left, top, right, bottom, x, y);
}

void FillStampRectangle(ImageBuffer& stamp, int left, int top, int right, int bottom, int value)
{
    // Clips the half-open box to the stamp. The value is stored truncated to a byte.
    if (!ClipBox(stamp, left, top, right, bottom))
        return;
    std::uint8_t* dib = stamp.Data();
    for (int y = top; y < bottom; ++y)
        std::fill(ImageRowAddress(dib, y) + left, ImageRowAddress(dib, y) + right, std::uint8_t(value));
}

void FillStampEllipse(ImageBuffer& stamp, int left, int top, int right, int bottom, int value)
{
    // Only the copies are clipped, so the ellipse is still tested against the full box and stays
    // whole where it is partly off the stamp.
    int l = left, t = top, r = right, b = bottom;
    if (!ClipBox(stamp, l, t, r, b))
        return;
    std::uint8_t* dib = stamp.Data();
    for (int y = t; y < b; ++y) {
        std::uint8_t* row = ImageRowAddress(dib, y);
        for (int x = l; x < r; ++x)
            if (InsideEllipse(left, top, right, bottom, x, y))
                row[x] = std::uint8_t(value);
    }
}

void FillStampRoundRect(ImageBuffer& stamp, int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight, int value)
{
    // Corner ellipses are capped at the box size. A corner as large as the box makes the shape an
    // ellipse.
    const int ew = std::min(cornerWidth, right - left), eh = std::min(cornerHeight, bottom - top);
    int l = left, t = top, r = right, b = bottom;
    if (!ClipBox(stamp, l, t, r, b))
        return;
    std::uint8_t* dib = stamp.Data();
    for (int y = t; y < b; ++y) {
        std::uint8_t* row = ImageRowAddress(dib, y);
        // Which corner ellipse, if any, the row passes through (tested at pixel centres).
        const bool upper = 2 * y + 1 < 2 * top + eh;
        const bool lower = 2 * y + 1 > 2 * bottom - eh;
        for (int x = l; x < r; ++x) {
            const bool leftSide = 2 * x + 1 < 2 * left + ew;
            const bool rightSide = 2 * x + 1 > 2 * right - ew;
            if ((upper || lower) && (leftSide || rightSide)) {
                const int cl = leftSide ? left : right - ew;
                const int ct = upper ? top : bottom - eh;
                if (!InsideEllipse(cl, ct, cl + ew, ct + eh, x, y))
                    continue;
            }
            row[x] = std::uint8_t(value);
        }
    }
}

// Size, softness and cover are clamped first. The stamp fills [2, w - 1) each way, which leaves
// two empty pixels at the top and left and one at the right and bottom.
ImageBuffer BuildRoundStamp(int size, int softness, int shape, int type, int cover, ImageKind kind)
{
    const int s = Clamped(size, 1, MaximumStampSize);
    const int f = Clamped(softness, 1, 100);
    const int c = Clamped(cover, 0, 255);
    // Palette and mono pictures use the Threshold rule, which only asks whether a value is above
    // 127, so a soft ramp would be wasted there.
    if (kind == KindPaletteColour || kind == KindMono)
        type = StampHard;
    const int w = s + 4, h = s + 4;
    ImageBuffer stamp = NewGreyBuffer(w, h);
    if (!stamp)
        return {};
    // Below 4 pixels every shape and type becomes a filled square.
    if (s < 4) {
        FillStampRectangle(stamp, 2, 2, w - 1, h - 1, c);
    } else if (type == StampHard) {
        if (shape == StampSquare)
            FillStampRectangle(stamp, 2, 2, w - 1, h - 1, c);
        else
            FillStampEllipse(stamp, 2, 2, w - 1, h - 1, c);
    } else {
        // Rings from the edge inwards, ring i at level i * c / n. From 20 pixels up, n
        // rings (at least eight) are drawn and the middle keeps the last ring's level.
        // Below 20, eight rings span about the whole radius whatever the softness;
        // there the softness sets the ramp's share of the radius instead: n goes from
        // half the size down to 1 as the softness grows, and ring n fills the middle
        // with the full cover, so a harder stamp covers every pixel at least as much
        // (the airbrush builds up by raising the softness).
        const int half = s / 2;
        int n = 0, rings = 0;
        if (s >= 20) {
            // With s = 40 and softness 50: half = 20, k = 10, n = max(10, 8) = 10, and ten rings
            // are drawn.
            const int k = Clamped(half * f / 100, 1, half - 1);
            n = std::max(half - k, std::min(s, 8));
            rings = n;
        } else {
            // With s = 10 and softness 50: n = 5 - 2 = 3 and rings = 4, so ring 3 fills the middle
            // at full cover.
            n = half - std::min(half * f / 100, half - 1);
            rings = n + 1;
        }
        // The step is kept in thousandths so the fraction survives. With c = 255 and n = 10, step
        // = 25500, so ring 3 gets 76 and ring 9 gets 229.
        const int step = c * 1000 / n;
        for (int i = 0; i < rings; ++i) {
            const int level = i == n ? c : i * step / 1000;
            if (shape == StampSquare)
                FillStampRoundRect(stamp, i + 2, i + 2, w - i - 1, h - i - 1, i + 1, i + 1, level);
            else
                FillStampEllipse(stamp, i + 2, i + 2, w - i - 1, h - i - 1, level);
        }
        // The centre pixel is set to full cover before smoothing, even when the last ring's level
        // is lower.
        ImageRowAddress(stamp.Data(), h / 2)[w / 2] = std::uint8_t(c);
        if (!SmoothStamp(stamp))
            return {};
    }
    return stamp;
}

ImageBuffer RotateStamp(const ImageBuffer& stamp, int degrees)
{
    if (!stamp || ImageDepth(stamp.Data()) != 8)
        return {};
    // Folds any angle into 0..359, so -30 becomes 330.
    const int d = ((degrees % 360) + 360) % 360;
    // Rounds to the nearest quarter turn. For 330, quarters = 4 and rest = -30, so no quarter turn
    // is done and the shears rotate by -30 degrees.
    const int quarters = (d + 45) / 90;
    const int rest = d - 90 * quarters;  // -45..44
    try {
        Plane plane = NewPlane(Width(stamp), Height(stamp));
        for (int y = 0; y < plane.height; ++y)
            std::copy_n(ImageRowAddress(stamp.Data(), y), plane.width,
                        plane.pixels.begin() + std::ptrdiff_t(y) * plane.width);
        for (int q = 0; q < quarters % 4; ++q)
            plane = QuarterTurn(plane);
        if (rest != 0) {
            const double theta = rest * std::numbers::pi / 180.0;
            const double alpha = -std::tan(theta / 2.0), beta = std::sin(theta);
            // A row shear, a column shear and a row shear together make a rotation. Each pixel
            // moves whole, with no resampling, so cover values are never blended; the result is
            // then trimmed evenly.
            plane = TrimEvenly(ShearRows(ShearColumns(ShearRows(plane, alpha), beta), alpha));
        }
        PaletteTriplets triplets{};
        // The rotated stamp keeps the original stamp's palette.
        GetImagePalette(stamp.Data(), &triplets);
        ImageBuffer out = CreateImageBuffer(plane.width, plane.height, &triplets, 8);
        if (!out)
            return {};
        for (int y = 0; y < plane.height; ++y)
            std::copy_n(plane.pixels.begin() + std::ptrdiff_t(y) * plane.width, plane.width,
                        ImageRowAddress(out.Data(), y));
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

ImageBuffer BuildPenStamp(int size, int shape, int angle, int flatness, int cover)
{
    const int s = Clamped(size, 1, MaximumStampSize);
    const int t = Clamped(flatness, 0, 60);
    const int c = Clamped(cover, 0, 255);
    const int w = s + 4, h = s + 4;
    ImageBuffer stamp = NewGreyBuffer(w, h);
    if (!stamp)
        return {};
    // Flatness removes up to 60% of the height. With s = 20 and flatness 50: h = 24, e = 11, o =
    // 6, and the filled rows are 8..16.
    const int e = std::max((h - 1) * (100 - t) / 100, 1);
    const int o = (h - e - 1) / 2;
    // The flattened box would be empty for thin pens at high flatness: keep one row.
    const int bottom = std::max(o + e, o + 3);
    // Below 4 pixels an ellipse loses its corners; a small pen is a square.
    if (shape == StampSquare || s < 4)
        FillStampRectangle(stamp, 2, o + 2, w - 1, bottom, c);
    else
        FillStampEllipse(stamp, 2, o + 2, w - 1, bottom, c);
    // Tiny pens and unflattened round pens look the same at any angle, so they are not rotated.
    if (s < 3 || (shape == StampRound && t == 0))
        return stamp;
    // The angle is reversed: 90 becomes 270, which is three clockwise quarter turns.
    return RotateStamp(stamp, 360 - Clamped(angle, 0, 360));
}

ImageBuffer BuildToolStamp(const ToolSettings& s, int tool, ImageKind kind)
{
    // Every stamp takes its cover from the opacity setting. The airbrush is always soft. Spray and
    // unknown tools get an empty buffer.
    switch (tool) {
    case FreehandPen:
        return BuildPenStamp(s.penSize, s.penShape, s.penAngle, s.penFlatness, s.opacity);
    case FreehandBrush:
        return BuildRoundStamp(s.brushSize, s.brushSoftness, s.brushShape, s.brushType, s.opacity, kind);
    case FreehandAirbrush:
        return BuildRoundStamp(s.airbrushSize, s.airbrushSoftness, s.airbrushShape, StampSoft, s.opacity, kind);
    case FreehandEraser:
        return BuildRoundStamp(s.eraserSize, s.eraserSoftness, s.eraserShape, s.eraserType, s.opacity, kind);
    case FreehandSelectiveUndo:
        return BuildRoundStamp(s.undoSize, s.undoSoftness, s.undoShape, s.undoType, s.opacity, kind);
    default:
        return {};
    }
}

bool IsEmptyRect(const PixelRect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// An empty rectangle acts as the identity, so a union can start from a default PixelRect.
PixelRect UniteRects(const PixelRect& a, const PixelRect& b)
{
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

// Bands come from calloc, so they are released with free.
void CoverRows::Free::operator()(std::uint8_t* p) const { std::free(p); }

void CoverRows::Reset(std::int32_t width, std::int32_t height)
{
    // Clearing the bands frees every allocated band. The band count rounds up: a height of
    // kBandRows + 1 needs two bands. Negative sizes count as 0.
    width_ = std::max(width, 0);
    bands_.clear();
    bands_.resize(std::size_t(std::max(height, 0) + kBandRows - 1) / kBandRows);
}

// y must lie in [0, height). A band is allocated the first time any of its rows is asked for, and
// it starts at cover 0. Returns nullptr when that allocation fails.
std::uint8_t* CoverRows::Row(std::int32_t y)
{
    auto& band = bands_[std::size_t(y / kBandRows)];
    if (!band) {
        // calloc hands large bands over as fresh zero pages, so untouched rows cost nothing.
        band.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(kBandRows) * std::size_t(width_), 1)));
        if (!band)
            return nullptr;
    }
    return band.get() + std::size_t(y % kBandRows) * std::size_t(width_);
}

namespace {

// Makes the start copy of rows [top, bottom) from the picture, which no stamp has
// touched there yet, and their cover. False when memory is short.
bool TakeRows(StrokeContext& context, const ImageBuffer& picture, int top, int bottom)
{
    const std::uint32_t stride = ImageStride(picture.Data());
    for (int y = top; y < bottom; ++y) {
        // A row is copied only once per stroke, before the first stamp that changes it.
        if (context.rowTaken[std::size_t(y)])
            continue;
        // The cover row is allocated before the copy. On failure the row stays untaken and the
        // stamp stops before painting anything.
        if (!context.coverage.Row(y))
            return false;
        std::memcpy(ImageRowAddress(context.startCopy.Data(), y), ImageRowAddress(picture.Data(), y), stride);
        context.rowTaken[std::size_t(y)] = true;
    }
    return true;
}

} // namespace

// Rows no stamp has reached are still unchanged in the picture, so they are copied from it now to
// complete the start copy.
ImageBuffer PictureAtPress(StrokeContext& context, const ImageBuffer& picture)
{
    // A picture whose layout or size has changed since the press gets no copy, and the start copy
    // is dropped.
    if (!SameLayout(context.startCopy, picture) || context.startCopy.Size() != picture.Size()) {
        context.startCopy.Reset();
        return {};
    }
    const int height = Height(picture);
    const std::uint32_t stride = ImageStride(picture.Data());
    // Runs of untaken rows are contiguous in memory: copy each run at once.
    for (int y = 0; y < height;) {
        if (context.rowTaken[std::size_t(y)]) {
            ++y;
            continue;
        }
        int end = y;
        while (end < height && !context.rowTaken[std::size_t(end)])
            ++end;
        // Rows are stored bottom-up: row end - 1 has the lowest address of the run.
        std::memcpy(ImageRowAddress(context.startCopy.Data(), end - 1), ImageRowAddress(picture.Data(), end - 1),
                    std::size_t(stride) * std::size_t(end - y));
        y = end;
    }
    // Moves the copy out, leaving the context without one. Later StampAt calls then fail the
    // SameLayout check and paint nothing.
    return std::move(context.startCopy);
}

PixelRect StampAt(StrokeContext& context, ImageBuffer& picture, const ImageBuffer& stamp, int x, int y,
                  const ImageBuffer* undoImage)
{
    // Paints only while the start copy matches the picture, which is until PictureAtPress takes
    // it.
    if (!picture || !stamp || !SameLayout(context.startCopy, picture))
        return {};
    const StampRule rule = RuleFor(context);
    if (rule == StampRule::Undo && !(undoImage && SameLayout(*undoImage, picture)))
        return {};
    const std::int32_t sw = Width(stamp), sh = Height(stamp);
    // The stamp is centred on the view point plus the scroll. A 24-wide stamp at x = 100 with
    // scrollX = 10 starts at column 98.
    const std::int32_t left = context.view.scrollX + x - sw / 2;
    const std::int32_t top = context.view.scrollY + y - sh / 2;
    int l = left, t = top, r = left + sw, b = top + sh;
    if (!ClipBox(picture, l, t, r, b))
        return {};
    if (!TakeRows(context, picture, t, b))
        return {};

    std::uint8_t* dib = picture.Data();
    const std::uint8_t* start = context.startCopy.Data();
    const std::uint8_t* undo = rule == StampRule::Undo ? undoImage->Data() : nullptr;
    const std::uint8_t* stampDib = stamp.Data();
    const int depth = ImageDepth(dib);
    const std::uint32_t k = context.colour;
    const int kr = k & 0xFF, kg = (k >> 8) & 0xFF, kb = (k >> 16) & 0xFF;

    for (int py = t; py < b; ++py) {
        // Skips the stamp columns that were clipped off on the left.
        const std::uint8_t* m = ImageRowAddress(stampDib, py - top) + (l - left);
        std::uint8_t* p = ImageRowAddress(dib, py);
        const std::uint8_t* s = ImageRowAddress(start, py);
        std::uint8_t* c = context.coverage.Row(py);
        const std::uint8_t* u = undo ? ImageRowAddress(undo, py) : nullptr;
        // Threshold paints the colour straight in and ignores both coverage and the start copy.
        if (rule == StampRule::Threshold) {
            for (int px = l; px < r; ++px, ++m)
                if (*m > 127) {
                    if (depth == 8)
                        p[px] = std::uint8_t(k);
                    else
                        SetImagePixel(dib, px, py, k);
                }
            continue;
        }
        for (int px = l; px < r; ++px, ++m) {
            const int v = *m;
            // Only a stronger cover repaints. If a pixel already got 100 from a stamp, a later 80
            // is skipped; a later 150 remixes from the start value at 150, so overlaps never
            // darken past the strongest stamp.
            if (v <= c[px])
                continue;
            c[px] = std::uint8_t(v);
            switch (depth) {
            case 24: {
                const std::size_t i = std::size_t(px) * 3;
                if (u) {
                    p[i] = std::uint8_t(Mix(s[i], u[i], v));
                    p[i + 1] = std::uint8_t(Mix(s[i + 1], u[i + 1], v));
                    p[i + 2] = std::uint8_t(Mix(s[i + 2], u[i + 2], v));
                } else {
                    // The colour is 0x00BBGGRR, while 24- and 32-bit pixels store blue, green and
                    // red in that byte order.
                    p[i] = std::uint8_t(Mix(s[i], kb, v));
                    p[i + 1] = std::uint8_t(Mix(s[i + 1], kg, v));
                    p[i + 2] = std::uint8_t(Mix(s[i + 2], kr, v));
                }
                break;
            }
            case 32: {
                // Paint keeps the picture's alpha; the undo brings the old alpha back too.
                const std::size_t i = std::size_t(px) * 4;
                if (u) {
                    for (int n = 0; n < 4; ++n)
                        p[i + n] = std::uint8_t(Mix(s[i + n], u[i + n], v));
                } else {
                    p[i] = std::uint8_t(Mix(s[i], kb, v));
                    p[i + 1] = std::uint8_t(Mix(s[i + 1], kg, v));
                    p[i + 2] = std::uint8_t(Mix(s[i + 2], kr, v));
                }
                break;
            }
            case 8:
                // 8-bit pictures mix the low byte of the colour as a plain value.
                p[px] = std::uint8_t(Mix(s[px], u ? u[px] : int(k & 0xFF), v));
                break;
            default: {
                // 1 and 4 bits mix their indexes, which stay in range.
                const int before = int(GetImagePixel(start, px, py));
                const int source = u ? int(GetImagePixel(undo, px, py)) : int(k & 0xFF);
                SetImagePixel(dib, px, py, Mix(before, source, v));
                break;
            }
            }
        }
    }
    return PixelRect{l, t, r, b};
}

std::unique_ptr<StrokeContext> BeginStroke(ImageBuffer& picture, ToolSettings& settings, int tool,
                                           std::uint32_t colour, QPoint point, const StrokeOptions& options,
                                           const ImageBuffer* undoImage, StrokeStatus* status, PixelRect* changed)
{
    // status and changed are optional, and the dummies stand in when they are null.
    StrokeStatus dummyStatus;
    PixelRect dummyRect;
    StrokeStatus& why = status ? *status : dummyStatus;
    PixelRect& rect = changed ? *changed : dummyRect;
    rect = {};
    if (!IsFreehandTool(tool)) {
        why = StrokeStatus::NotFreehand;
        return nullptr;
    }
    if (tool == FreehandSelectiveUndo && !(undoImage && SameLayout(*undoImage, picture))) {
        why = StrokeStatus::NoUndoImage;
        return nullptr;
    }
    // Every failure from here on reports MemoryError.
    why = StrokeStatus::MemoryError;
    if (!picture)
        return nullptr;
    std::unique_ptr<StrokeContext> context(new (std::nothrow) StrokeContext);
    if (!context)
        return nullptr;
    StrokeContext& ctx = *context;
    ctx.tool = tool;
    ctx.kind = ClassifyImageKind(picture);
    ctx.colour = colour;
    ctx.view = options.view;
    ctx.lastPoint = point;
    ctx.restPoint = point;
    ctx.cover = Clamped(settings.opacity, 0, 255);
    // The start copy is reserved whole now, so the undo level cannot fail later;
    // only its header is written here, its rows as the stamps reach them.
    ctx.startCopy = ImageBuffer::AllocateUnfilled(picture.Size());
    if (!ctx.startCopy)
        return nullptr;
    // Rows are stored bottom-up, so the last row has the lowest address. Everything before the
    // pixel rows, and anything after them, is copied now; the rows themselves are left for
    // TakeRows and PictureAtPress.
    const std::uint64_t pixels = std::uint64_t(ImageRowAddress(picture.Data(), Height(picture) - 1) - picture.Data());
    const std::uint64_t pixelEnd = pixels + std::uint64_t(ImageStride(picture.Data())) * std::uint64_t(Height(picture));
    std::memcpy(ctx.startCopy.Data(), picture.Data(), pixels);
    if (pixelEnd < picture.Size())
        std::memcpy(ctx.startCopy.Data() + pixelEnd, picture.Data() + pixelEnd, picture.Size() - pixelEnd);
    try {
        ctx.rowTaken.assign(std::size_t(Height(picture)), false);
        ctx.coverage.Reset(Width(picture), Height(picture));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }

    try {
        if (tool == FreehandSpray) {
            // A seed given in the options makes the spray repeatable; without one, the clock seeds
            // it.
            ctx.random.Seed(options.seed ? *options.seed : ClockSeed());
            ctx.sprayPool = BuildSprayPool(Clamped(settings.spraySize, 1, 256));
            if (!ctx.sprayPool)
                return nullptr;
            ctx.workingPool = ctx.sprayPool;
            ctx.sprayPercent = Clamped(settings.sprayFlow, 1, 100);
            // The configured motion allowance is capped at 2^20 pixels.
            ctx.motion = int(std::min<std::uint32_t>(Config.SpraycanMotion, 1u << 20));
            ctx.timerInterval = 100;
        } else {
            if (tool == FreehandAirbrush) {
                // The airbrush starts at softness 1 and writes that value into the caller's
                // settings, which StrokeTick keeps changing.
                ctx.growValue = 1;
                settings.airbrushSoftness = 1;
                ctx.motion = int(std::min<std::uint32_t>(Config.AirbrushMotion, 1u << 20));
                ctx.timerInterval = Clamped(settings.airbrushFlow, 1, 100);
            }
            ctx.stamp = BuildToolStamp(settings, tool, ctx.kind);
            if (!ctx.stamp)
                return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ctx.timerActive = ctx.timerInterval > 0;

    const QPoint view = ToView(ctx.view, point);
    if (tool == FreehandSpray) {
        bool made = false;
        // A spray press that yields no dab fails the whole stroke.
        rect = SprayAt(ctx, picture, view, false, &made);
        if (!made)
            return nullptr;
    } else {
        // The stroke starts even when the first stamp lies wholly outside the picture and changes
        // nothing.
        rect = StampAt(ctx, picture, ctx.stamp, view.x(), view.y(), undoImage);
    }
    why = StrokeStatus::Started;
    return context;
}

PixelRect StrokeTo(StrokeContext& context, ImageBuffer& picture, QPoint point, const ImageBuffer* undoImage)
{
    // lastPoint is kept in client coordinates and converted on each call, so a repeated point
    // paints nothing.
    if (point == context.lastPoint)
        return {};
    PixelRect changed;
    const QPoint from = ToView(context.view, context.lastPoint);
    const QPoint to = ToView(context.view, point);
    if (context.tool == FreehandSpray) {
        StampLine(from, to, [&](int x, int y) {
            // Each spray dab along the path refreshes the working pool.
            changed = UniteRects(changed, SprayAt(context, picture, QPoint(x, y), true, nullptr));
        });
    } else {
        StampLine(from, to, [&](int x, int y) {
            changed = UniteRects(changed, StampAt(context, picture, context.stamp, x, y, undoImage));
        });
    }
    context.lastPoint = point;
    return changed;
}

// Returns an empty rectangle once the timer has been switched off, and it is never switched back
// on for the same stroke.
PixelRect StrokeTick(StrokeContext& context, ImageBuffer& picture, ToolSettings& settings, QPoint pointer)
{
    if (!context.timerActive)
        return {};
    if (context.tool == FreehandAirbrush) {
        // Holding still builds the spot up; once the pointer wanders off the press
        // point the rest of the stroke paints only along the path.
        if (std::abs(pointer.x() - context.restPoint.x()) > context.motion ||
            std::abs(pointer.y() - context.restPoint.y()) > context.motion) {
            context.timerActive = false;
            return {};
        }
        settings.airbrushSoftness = context.growValue;
        ImageBuffer stamp = BuildToolStamp(settings, FreehandAirbrush, context.kind);
        if (!stamp) {
            context.timerActive = false;
            return {};
        }
        context.stamp = std::move(stamp);
        const QPoint view = ToView(context.view, pointer);
        const PixelRect changed = StampAt(context, picture, context.stamp, view.x(), view.y());
        // Softness goes 1, 6, 11, …, 96, 100 over successive ticks, and each tick rebuilds the
        // stamp at the new value.
        context.growValue = std::min(context.growValue + 5, 100);
        return changed;
    }
    if (context.tool == FreehandSpray) {
        // Spray measures from the last stroked point, not the press point, so it can restart its
        // build-up after a move.
        if (std::abs(pointer.x() - context.lastPoint.x()) > context.motion ||
            std::abs(pointer.y() - context.lastPoint.y()) > context.motion) {
            context.timerActive = false;
            return {};
        }
        // The working pool is not refreshed here, so holding still fills the disc.
        bool made = false;
        const PixelRect changed = SprayAt(context, picture, ToView(context.view, context.lastPoint), false, &made);
        if (!made)
            context.timerActive = false;
        return changed;
    }
    context.timerActive = false;
    return {};
}

void EndStroke(std::unique_ptr<StrokeContext>& context)
{
    // A start copy not yet taken by PictureAtPress is freed with the context.
    context.reset();
}
