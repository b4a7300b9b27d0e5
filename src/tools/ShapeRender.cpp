/*
 * Draws lines, rectangles, ellipses, polygon shapes and free polygons onto a picture in two
 * stages. First RenderShapeMask paints the shape with QPainter into an 8-bit grey QImage and
 * copies it into an ImageBuffer, where each byte is that pixel's coverage from 0 to 255. Then
 * CompositeMask mixes the paint colour, fill colour or fill picture into the picture by that
 * coverage, with a blend mode for 24-bit pictures. The public Render* functions first clamp the
 * settings into a ShapeContext through MakeContext. Lines go straight to a mask; figures go
 * through RenderFigure, which builds the shadow, fill and outline masks and lays them down in that
 * order.
 */
#include "tools/ShapeRender.h"

#include "document/TaskData.h"
#include "tools/Blend.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Index 0 is drawn by RenderEllipse as a true ellipse; each other index is the shape number
// EllipseShapeVertices takes, in the same order (1 triangle up to 17 right arrow).
const char* const EllipseShapeNames[EllipseShapeCount] = {
    "Ellipse",     "Triangle",       "Equ-triangle", "Diamond",      "Diamond star", "Pentagon",
    "Pentagon corner", "5-point star", "Happy star", "6-point star", "Hexagon",      "Hexagon corner",
    "8-point star", "Octagon",       "Octagon corner", "House",      "Left arrow",   "Right arrow",
};

namespace {

constexpr double Pi = 3.14159265358979323846;

// Palette for the masks: index i holds the grey (i, i, i), so a mask byte reads as its own grey
// level.
PaletteTriplets GreyRamp()
{
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

// Copies row by row, because a QImage scanline and a buffer row may be padded to different
// strides; an empty buffer comes back when allocation fails.
ImageBuffer MaskFromImage(const QImage& image)
{
    const PaletteTriplets ramp = GreyRamp();
    ImageBuffer mask = CreateImageBuffer(image.width(), image.height(), &ramp, 8);
    if (!mask)
        return {};
    std::uint8_t* dib = mask.Data();
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(ImageRowAddress(dib, y), image.constScanLine(y), static_cast<std::size_t>(image.width()));
    return mask;
}

// Coverage levels outside 0..255 are clamped rather than wrapped.
QColor Grey(int level)
{
    const int g = std::clamp(level, 0, 255);
    return QColor(g, g, g);
}

// Adds a cap to the outline being traced: the outline stands at end + side * h
// and leaves it at end - side * h, going round the end on the 'out' side. Flat
// ends and the anchors (laid over the end separately) add nothing here.
void TraceCap(QPainterPath& path, int code, QPointF end, QPointF out, QPointF side, qreal h)
{
    // Every branch ends at the common lineTo below, so a flat cap (or an unknown code) is just the
    // straight edge across the end.
    switch (code) {
    case CapSquare:
        path.lineTo(end + side * h + out * h);
        path.lineTo(end - side * h + out * h);
        break;
    case CapRound: {
        // Half a turn about the end, through the point straight out from it.
        const qreal from = std::atan2(-side.y(), side.x()) * 180 / Pi;
        // The sign of the cross product of out and side chooses the sweep direction, so the half
        // turn passes through end + out * h and not round the inside of the line.
        const qreal sweep = out.x() * side.y() - out.y() * side.x() > 0 ? 180 : -180;
        path.arcTo(QRectF(end.x() - h, end.y() - h, 2 * h, 2 * h), from, sweep);
        break;
    }
    // A triangle cap is one point h beyond the end; the two straight edges to it and back form the
    // triangle.
    case CapTriangle:
        path.lineTo(end + out * h);
        break;
    default:
        break;
    }
    path.lineTo(end - side * h);
}

// The anchor caps are larger than the pen so that they stand out of thin lines;
// they are laid over the line's end, turning the same way as the line's outline.
QPolygonF AnchorCap(int code, QPointF end, QPointF out, qreal width)
{
    // n is out turned a quarter turn, the across direction of the anchor.
    const QPointF n(-out.y(), out.x());
    // Example: a 3-pixel pen gives r = 5, so a diamond reaches 5 pixels along and across the line
    // from its end.
    const qreal r = width + 2;
    QPolygonF polygon;
    if (code == CapDiamondAnchor)
        polygon = QPolygonF({end + out * r, end + n * r, end - out * r, end - n * r});
    else if (code == CapArrowAnchor)
        polygon = QPolygonF({end + out * r, end - out * r + n * r, end - out * r - n * r});
    // Shoelace sum: its sign gives the polygon's turning direction, and a negative one is reversed
    // so every anchor turns the same way as the line's outline.
    qreal twiceArea = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    if (twiceArea < 0)
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

Qt::PenCapStyle PenCap(int code)
{
    return code == CapSquare ? Qt::SquareCap : code == CapRound ? Qt::RoundCap : Qt::FlatCap;
}

void DrawLine(QPainter& painter, const ShapeMaskRequest& r, QPointF p1, QPointF p2, const QColor& grey)
{
    int startCap = r.startCap, endCap = r.endCap;
    // uniformCap -1 keeps the two per-end caps; any other value overrides both, nonzero giving
    // flat and 0 giving round.
    if (r.uniformCap != -1)
        startCap = endCap = r.uniformCap != 0 ? CapFlat : CapRound;
    const auto native = [](int code) { return code == CapFlat || code == CapSquare || code == CapRound; };
    // Only when both ends match and QPen supports the cap does the pen stroke the line itself.
    if (startCap == endCap && native(startCap)) {
        painter.setPen(QPen(grey, r.thickness, Qt::SolidLine, PenCap(startCap), Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(p1, p2);
        return;
    }
    // Two different caps, or caps the pen cannot draw: the stroke and its caps are
    // traced as one outline and filled once. Filled as pieces side by side, the
    // smoothed edges where they meet would each cover half a pixel and leave a seam.
    const qreal width = std::max(r.thickness, 1);
    // A zero thickness still traces a one-pixel-wide outline here.
    const qreal h = width / 2;
    QPointF dir = p2 - p1;
    const qreal length = std::hypot(dir.x(), dir.y());
    // A zero-length line gets the direction (1, 0), so its caps still have a direction to point
    // in.
    dir = length > 0 ? dir / length : QPointF(1, 0);
    const QPointF n(-dir.y(), dir.x());
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    // Trace: from p1 + n*h round the start cap to p1 - n*h, along to p2 - n*h, round the end cap
    // (side -n) to p2 + n*h, then closed back along the other edge.
    outline.moveTo(p1 + n * h);
    TraceCap(outline, startCap, p1, -dir, n, h);
    outline.lineTo(p2 - n * h);
    TraceCap(outline, endCap, p2, dir, -n, h);
    outline.closeSubpath();
    // The outline turns clockwise on the screen; the anchors are made to turn the same
    // way, so that under the winding rule their overlap with the line stays covered.
    if (startCap == CapDiamondAnchor || startCap == CapArrowAnchor)
        outline.addPolygon(AnchorCap(startCap, p1, -dir, width));
    if (endCap == CapDiamondAnchor || endCap == CapArrowAnchor)
        outline.addPolygon(AnchorCap(endCap, p2, dir, width));
    // The stroke, its caps and any anchors are filled in one call, with no seam between them.
    painter.fillPath(outline, grey);
}

QPainterPath FigurePath(const ShapeMaskRequest& r)
{
    // The geometry is in mask coordinates; RenderFigure puts the box at (4, 4).
    QPainterPath path;
    const int t = r.thickness;
    const int w = r.box.right - r.box.left;
    const int h = r.box.bottom - r.box.top;
    // Polygon points come ready in mask coordinates; odd-even filling leaves self-crossing parts
    // hollow.
    if (r.operation == ShapePolygon) {
        QPolygonF polygon;
        for (int i = 0; i < r.pointCount; ++i)
            polygon << QPointF(r.points[i]);
        path.addPolygon(polygon);
        path.closeSubpath();
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }
    // A pen wider than the box yields an empty path, and RenderShapeMask then leaves the mask
    // blank.
    if (w - t < 0 || h - t < 0)
        return path;
    // The figure is inset by t / 2 (integer division) so the stroke centred on it stays in the
    // box: t = 4 on the box (4,4)-(24,14) gives the figure (6,6) 16 by 6.
    const qreal a = t / 2;
    const QRectF figure(r.box.left + a, r.box.top + a, w - t, h - t);
    if (r.operation == ShapeEllipse) {
        path.addEllipse(figure);
        return path;
    }
    // The corner diameter takes the figure's inset twice, as it always has.
    const int inset = t / 2 + 4;
    // Example: w = 100, h = 60, t = 4 gives inset 6, min(90, 50) = 50, and roundness 50 makes d =
    // 25.
    const int d = std::min(w - t - inset, h - t - inset) * r.roundness / 100;
    if (r.roundness <= 0 || d <= 0) {
        path.addRect(figure);
        return path;
    }
    // Arcs clockwise on screen from the top-right corner, as negative angles here.
    const qreal x = figure.left(), y = figure.top(), right = figure.right(), bottom = figure.bottom();
    // -270 is the top of the top-right corner's circle; each -90 sweep turns clockwise on the
    // screen, and each arcTo first draws the straight side to its arc's start.
    path.arcMoveTo(QRectF(right - d, y, d, d), -270);
    path.arcTo(QRectF(right - d, y, d, d), -270, -90);
    path.arcTo(QRectF(right - d, bottom - d, d, d), 0, -90);
    path.arcTo(QRectF(x, bottom - d, d, d), -90, -90);
    path.arcTo(QRectF(x, y, d, d), -180, -90);
    path.closeSubpath();
    return path;
}

// Turns p about (cx, cy); with y pointing down a positive angle turns clockwise on screen, so (cx,
// 0) turned 90 degrees about (cx, cy) lands at (cx + cy, cy). Offsets are truncated toward zero.
QPoint Turn(int cx, int cy, QPoint p, double degrees)
{
    const double t = degrees * Pi / 180.0;
    const double dx = p.x() - cx, dy = p.y() - cy;
    return {cx + static_cast<int>(std::trunc(dx * std::cos(t) - dy * std::sin(t))),
            cy + static_cast<int>(std::trunc(dx * std::sin(t) + dy * std::cos(t)))};
}

// Calls mix once per picture row where the mask, placed at (left, top), overlaps both the picture
// and clip, with the half-open span [x0, x1) and the mask byte under x0.
template <typename Mix>
void ForEachCoveredPixel(ImageBuffer& picture, const ImageBuffer& mask, int left, int top, const PixelRect& clip,
                         Mix mix)
{
    std::int32_t pw = 0, ph = 0, mw = 0, mh = 0;
    int maskDepth = 0;
    // Only 8-bit masks are mixed; anything else, or an unreadable buffer, does nothing.
    if (!GetImageBufferInfo(picture, &pw, &ph, nullptr, nullptr) ||
        !GetImageBufferInfo(mask, &mw, &mh, &maskDepth, nullptr) || maskDepth != 8)
        return;
    // 64-bit bounds, because clip may be the whole int32 range and left + mw may pass INT32_MAX.
    const std::int64_t x0 = std::max<std::int64_t>({0, left, clip.left});
    const std::int64_t x1 = std::min<std::int64_t>({pw, std::int64_t(left) + mw, clip.right});
    const std::int64_t y0 = std::max<std::int64_t>({0, top, clip.top});
    const std::int64_t y1 = std::min<std::int64_t>({ph, std::int64_t(top) + mh, clip.bottom});
    // An empty column range returns at once; an empty row range just runs the loop zero times.
    if (x0 >= x1)
        return;
    const std::uint8_t* m = mask.Data();
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = ImageRowAddress(m, static_cast<std::int32_t>(y - top));
        mix(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1),
            row + (x0 - left));
    }
}

// Coverage-weighted mix, each term truncated: k = 200, p = 100, v = 128 gives 100 + 49 = 149.
inline int Mix(int k, int p, int v) { return k * v / 255 + p * (255 - v) / 255; }

} // namespace

// Setting 0, and any index beyond 5, gives a flat cap.
int CapCodeFromSetting(int index)
{
    switch (index) {
    case 1: return CapSquare;
    case 2: return CapRound;
    case 3: return CapTriangle;
    case 4: return CapDiamondAnchor;
    case 5: return CapArrowAnchor;
    default: return CapFlat;
    }
}

ImageBuffer RenderShapeMask(const ShapeMaskRequest& r)
{
    // Only 8-bit masks and non-negative thicknesses are rendered; any other request returns an
    // empty buffer.
    if (r.maskDepth != 8 || r.thickness < 0)
        return {};
    const int t = r.thickness;
    const std::int64_t w = std::int64_t(r.box.right) - r.box.left;
    const std::int64_t h = std::int64_t(r.box.bottom) - r.box.top;
    if (w < 0 || h < 0)
        return {};
    std::int64_t maskWidth, maskHeight;
    if (r.operation == ShapeLine) {
        // A line's mask leaves t + t/2 + 4 pixels round the box on each side for caps and anchors:
        // t = 4 adds 20 to each dimension.
        const int m = (t / 2 + t) * 2 + 8;
        maskWidth = w + m;
        maskHeight = h + m;
    } else if (r.operation == ShapeEllipse || r.operation == ShapeRectangle || r.operation == ShapePolygon) {
        // Figures sit at (4, 4) in the mask, so right + 4 leaves the same 4-pixel margin on the
        // far side.
        maskWidth = std::int64_t(r.box.right) + 4;
        maskHeight = std::int64_t(r.box.bottom) + 4;
    } else {
        return {};
    }
    // Two bytes per mask pixel are asked for, one for the QImage and one for the buffer it is
    // copied into.
    if (maskWidth < 1 || maskHeight < 1 || maskWidth > 0x7FFFFFFF / 4 || maskHeight > 0x7FFFFFFF / 4 ||
        !MemoryAvailableFor(static_cast<std::uint64_t>(maskWidth) * static_cast<std::uint64_t>(maskHeight) * 2))
        return {};
    QImage image(static_cast<int>(maskWidth), static_cast<int>(maskHeight), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // 0 means uncovered; anything not painted below stays out of the shape.
    image.fill(0);
    {
        // The painter lives in its own block so it has finished with the image before
        // MaskFromImage reads it.
        QPainter painter(&image);
        if (!painter.isActive())
            return {};
        painter.setRenderHint(QPainter::Antialiasing, r.antialias != 0);
        // Geometry puts pixel centres on whole coordinates. Without smoothing, a
        // pixel whose centre lies on a left or top edge is inside and one on a right
        // or bottom edge outside; the rasteriser decides such ties the other way
        // round, so the shape is nudged by a fraction of a pixel towards the origin.
        const qreal centre = r.antialias ? 0.5 : 0.5 - 1.0 / 32;
        painter.translate(centre, centre);
        if (r.operation == ShapeLine) {
            if (r.penGrey >= 0) {
                // The line is drawn at base pixels from the smaller coordinate, the same margin
                // RenderLine subtracts when it places the mask.
                const int base = t + 4 + t / 2;
                const int minX = std::min(r.x1, r.x2), minY = std::min(r.y1, r.y2);
                const QPointF p1(base + r.x1 - minX, base + r.y1 - minY);
                const QPointF p2(base + r.x2 - minX, base + r.y2 - minY);
                DrawLine(painter, r, p1, p2, Grey(r.penGrey));
            }
        } else {
            const QPainterPath path = FigurePath(r);
            if (!path.isEmpty()) {
                // A negative grey leaves that part out; the fill is painted before the stroke, so
                // the outline covers its inner edge.
                if (r.fillGrey >= 0)
                    painter.fillPath(path, Grey(r.fillGrey));
                if (r.penGrey >= 0) {
                    // Polygons get round caps and joins; rectangles and ellipses get flat caps and
                    // mitred joins.
                    const bool polygon = r.operation == ShapePolygon;
                    painter.strokePath(path, QPen(Grey(r.penGrey), t, Qt::SolidLine,
                                                  polygon ? Qt::RoundCap : Qt::FlatCap,
                                                  polygon ? Qt::RoundJoin : Qt::MiterJoin));
                }
            }
        }
    }
    return MaskFromImage(image);
}

void CompositeMask(ImageBuffer& picture, const ImageBuffer& mask, int left, int top, std::uint32_t colour,
                   int blendMode, const ImageBuffer* fill, int fillLeft, int fillTop)
{
    // Unbounded clip: only the picture's and the mask's extents limit the area.
    const PixelRect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    CompositeMaskRect(picture, mask, left, top, all, colour, blendMode, fill, fillLeft, fillTop);
}

void CompositeMaskRect(ImageBuffer& picture, const ImageBuffer& mask, int left, int top, const PixelRect& clip,
                       std::uint32_t colour, int blendMode, const ImageBuffer* fill, int fillLeft, int fillTop)
{
    int depth = 0;
    if (!GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr))
        return;
    // Blend modes apply only to 24-bit pictures, and only for modes 1 up to BlendModeCount - 1.
    const bool blend = depth == 24 && blendMode > 0 && blendMode < BlendModeCount;
    std::int32_t fw = 0, fh = 0;
    int fillDepth = 0;
    const std::uint8_t* fillDib = nullptr;
    // Without a readable fill picture, every covered pixel takes the plain colour.
    if (fill && GetImageBufferInfo(*fill, &fw, &fh, &fillDepth, nullptr))
        fillDib = fill->Data();
    std::uint8_t* dib = picture.Data();
    // k for the pixel (x, y): the fill picture's pixel where it covers it.
    const auto source = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        if (fillDib) {
            const std::int64_t fx = std::int64_t(x) - fillLeft, fy = std::int64_t(y) - fillTop;
            if (fx >= 0 && fy >= 0 && fx < fw && fy < fh)
                return static_cast<std::uint32_t>(
                    GetImagePixel(fillDib, static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy)));
        }
        return colour;
    };

    if (depth == 24) {
        ForEachCoveredPixel(picture, mask, left, top, clip,
                            [&](std::int32_t y, std::int32_t x0, std::int32_t x1, const std::uint8_t* m) {
            std::uint8_t* p = ImageRowAddress(dib, y) + std::size_t(x0) * 3;
            for (std::int32_t x = x0; x < x1; ++x, ++m, p += 3) {
                const int v = *m;
                if (!v)
                    continue;
                const std::uint32_t k = source(x, y);
                // The colour holds red in its low byte, while a 24-bit pixel stores blue, green,
                // red in that order, hence p[2] for red.
                int kr = k & 0xFF, kg = (k >> 8) & 0xFF, kb = (k >> 16) & 0xFF;
                if (blend) {
                    kr = BlendChannel(blendMode, kr, p[2]);
                    kg = BlendChannel(blendMode, kg, p[1]);
                    kb = BlendChannel(blendMode, kb, p[0]);
                }
                if (v == 255) {
                    // Full cover leaves nothing of the picture: the common case inside a shape.
                    p[0] = static_cast<std::uint8_t>(kb);
                    p[1] = static_cast<std::uint8_t>(kg);
                    p[2] = static_cast<std::uint8_t>(kr);
                    continue;
                }
                p[0] = static_cast<std::uint8_t>(Mix(kb, p[0], v));
                p[1] = static_cast<std::uint8_t>(Mix(kg, p[1], v));
                p[2] = static_cast<std::uint8_t>(Mix(kr, p[2], v));
            }
        });
    } else if (depth == 8) {
        ForEachCoveredPixel(picture, mask, left, top, clip,
                            [&](std::int32_t y, std::int32_t x0, std::int32_t x1, const std::uint8_t* m) {
            std::uint8_t* p = ImageRowAddress(dib, y) + x0;
            for (std::int32_t x = x0; x < x1; ++x, ++m, ++p) {
                // 8-bit pictures mix the source's low byte with the stored byte by coverage.
                if (*m)
                    *p = static_cast<std::uint8_t>(Mix(source(x, y) & 0xFF, *p, *m));
            }
        });
    } else {
        // 32-bit pictures keep their alpha; 1- and 4-bit pictures mix their indexes.
        ForEachCoveredPixel(picture, mask, left, top, clip,
                            [&](std::int32_t y, std::int32_t x0, std::int32_t x1, const std::uint8_t* m) {
            for (std::int32_t x = x0; x < x1; ++x, ++m) {
                const int v = *m;
                if (!v)
                    continue;
                const std::int64_t value = GetImagePixel(dib, x, y);
                // Pixels GetImagePixel cannot read (a negative value) are left as they are.
                if (value < 0)
                    continue;
                const std::uint32_t p = static_cast<std::uint32_t>(value);
                const std::uint32_t k = source(x, y);
                std::uint32_t out;
                if (depth == 32) {
                    // Only the three colour channels are mixed; the pixel's top byte is kept.
                    out = p & 0xFF000000u;
                    for (int shift = 0; shift <= 16; shift += 8)
                        out |= static_cast<std::uint32_t>(Mix((k >> shift) & 0xFF, (p >> shift) & 0xFF, v)) << shift;
                } else {
                    // For 1- and 4-bit pictures the source's low byte and the stored index are
                    // mixed as plain numbers.
                    out = static_cast<std::uint32_t>(Mix(static_cast<int>(k & 0xFF), static_cast<int>(p), v));
                }
                SetImagePixel(dib, x, y, out);
            }
        });
    }
}

// Vertices in box coordinates (0..W, 0..H), the first one repeated at the end to close the
// outline; unknown shape numbers give an empty list.
std::vector<QPoint> EllipseShapeVertices(int shape, int width, int height)
{
    const int W = width, H = height, cx = W / 2, cy = H / 2;
    const QPoint top(cx, 0);
    std::vector<QPoint> v;
    const auto turned = [&](QPoint p, double degrees) { return Turn(cx, cy, p, degrees); };
    switch (shape) {
    case 1:
        v = {top, {W, H}, {0, H}};
        break;
    case 2: {
        // Height of an equilateral triangle on the base W, from the half base cx: W = 100 gives h
        // = 86. H is not used.
        const int h = static_cast<int>(std::trunc(cx / std::tan(30.0 * Pi / 180.0)));
        v = {top, {W, h}, {0, h}};
        break;
    }
    case 3:
        v = {top, {W, cy}, {cx, H}, {0, cy}};
        break;
    case 4:
        // Alternates the four points of the box's edges with four inner points at H/3 from the
        // centre line, each turned 45 degrees further.
        for (int k = 0; k < 4; ++k) {
            v.push_back(turned(top, 90.0 * k));
            v.push_back(turned(QPoint(cx, H / 3), 45.0 + 90.0 * k));
        }
        break;
    case 5:
    case 6:
        for (int k = 0; k < 5; ++k)
            v.push_back(turned(shape == 5 ? top : QPoint(cx, H), 72.0 * k));
        break;
    case 7: {
        // The inner point sits on the row of the second outer vertex: W = H = 100 gives y1 = 35
        // and the inner point (61, 35).
        const int y1 = turned(top, 72.0).y();
        const QPoint inner(cx + static_cast<int>(std::trunc(y1 * std::tan(18.0 * Pi / 180.0))), y1);
        for (int k = 0; k < 5; ++k) {
            v.push_back(turned(top, 72.0 * k));
            v.push_back(turned(inner, 72.0 * k));
        }
        break;
    }
    case 8: {
        // Example: cy = 50 gives ri = 30.
        const int ri = cy * 1400 / 2280;
        for (int k = 0; k < 5; ++k) {
            v.push_back(turned(top, 72.0 * k));
            // The inner point starts at the bottom (180 degrees) and goes to 36 + 72k.
            v.push_back(turned(QPoint(cx, cy + ri), std::fmod(216.0 + 72.0 * k, 360.0)));
        }
        break;
    }
    case 9: {
        QPoint outer[6];
        for (int k = 0; k < 6; ++k)
            outer[k] = turned(top, 60.0 * k);
        const int y60 = outer[1].y(), y120 = outer[2].y();
        // d is the across offset of the inner hexagon's points, worked out from the row of the
        // 60-degree outer vertex.
        const int d = static_cast<int>(std::trunc(y60 / std::tan(60.0 * Pi / 180.0)));
        const QPoint inner[6] = {{cx + d, y60}, {cx + 2 * d, cy}, {cx + d, y120},
                                 {cx - d, y120}, {cx - 2 * d, cy}, {cx - d, y60}};
        for (int k = 0; k < 6; ++k) {
            v.push_back(outer[k]);
            v.push_back(inner[k]);
        }
        break;
    }
    case 10:
    case 11:
        for (int k = 0; k < 6; ++k)
            v.push_back(turned(shape == 10 ? QPoint(W, cy) : top, 60.0 * k));
        break;
    case 12: {
        const double c45 = std::cos(45.0 * Pi / 180.0);
        // Example: cy = 50 gives a = 15 and b = 21.
        const int a = cy - static_cast<int>(std::trunc(cy * c45));
        const int b = static_cast<int>(std::trunc(a / c45));
        v = {{cx, 0},
             {cx + a, cy - b - a},
             {cx + b + a, cy - b - a},
             {cx + b + a, cy - a},
             {W, cy},
             {cx + b + a, cy + a},
             {cx + b + a, cy + b + a},
             {cx + a, cy + b + a},
             {cx, H},
             {cx - a, cy + b + a},
             {cx - b - a, cy + b + a},
             {cx - b - a, cy + a},
             {0, cy},
             {cx - b - a, cy - a},
             {cx - b - a, cy - b - a},
             {cx - a, cy - b - a}};
        break;
    }
    case 13: {
        // Example: H = 100 gives e = 20, the half length of each flat side.
        const int e = static_cast<int>(std::trunc(H / 4.828));
        v = {{cx - e, 0}, {cx + e, 0}, {W, cy - e}, {W, cy + e}, {cx + e, H}, {cx - e, H}, {0, cy + e}, {0, cy - e}};
        break;
    }
    case 14:
        for (int k = 0; k < 8; ++k)
            v.push_back(turned(top, 45.0 * k));
        break;
    case 15:
        v = {top, {W, cy}, {W, H}, {0, H}, {0, cy}};
        break;
    case 16:
    case 17: {
        const double golden = 1.0 + std::sqrt(5.0);
        // Arrow head depth a and shaft inset b: W = 100 gives a = 30.
        const int a = static_cast<int>(std::trunc(W / golden));
        const int b = static_cast<int>(std::trunc(H / golden));
        if (shape == 16)
            v = {{0, cy}, {a, 0}, {a, b}, {W, b}, {W, H - b}, {a, H - b}, {a, H}};
        else
            v = {{W, cy}, {W - a, 0}, {W - a, b}, {0, b}, {0, H - b}, {W - a, H - b}, {W - a, H}};
        break;
    }
    default:
        return {};
    }
    v.push_back(v.front());
    return v;
}

bool EllipseShapeIsRegular(int shape)
{
    // True for shape 2 and 4 through 14; false for 0, 1, 3 and 15 through 17.
    return shape == 2 || (shape >= 4 && shape <= 14);
}

// Snaps p to the horizontal, vertical or 45-degree diagonal through s. The angle a comes from 90 *
// dy² / d² and its quadrant, counting counter-clockwise on screen from the right.
QPoint ConstrainSegment(QPoint s, QPoint p)
{
    if (p.x() == s.x() || p.y() == s.y())
        return p;
    const std::int64_t dx = s.x() - p.x(), dy = s.y() - p.y();
    const std::int64_t d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (d == 0)
        return {p.x(), s.y()};
    // Example: s = (0, 0), p = (10, -3) gives d = 10 and a = 8, under 30, so the result is (10,
    // 0).
    std::int64_t a = (90 * dy * dy) / (d * d);
    if (p.x() >= s.x()) {
        if (p.y() >= s.y())
            a = 360 - a;
    } else {
        a = p.y() < s.y() ? 180 - a : a + 180;
    }
    // Diagonal results take the larger of the two distances on both axes.
    const int m = static_cast<int>(std::max(std::abs(dx), std::abs(dy)));
    if (a < 30 || (a >= 150 && a < 210) || a >= 330)
        return {p.x(), s.y()};
    if ((a >= 60 && a < 120) || (a >= 240 && a < 300))
        return {s.x(), p.y()};
    if (a < 60)
        return {s.x() + m, s.y() - m};
    if (a < 150)
        return {s.x() - m, s.y() - m};
    if (a < 240)
        return {s.x() - m, s.y() + m};
    return {s.x() + m, s.y() + m};
}

PixelRect LineBox(QPoint start, QPoint end)
{
    // Right and bottom reach two past the larger coordinate.
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::max(start.x(), end.x()) + 2,
            std::max(start.y(), end.y()) + 2};
}

namespace {

// What every shape shares: kind rules, clamps and colours.
struct ShapeContext {
    // Settings already clamped and checked against the picture, worked out once per shape by
    // MakeContext.
    ImageKind kind = KindNone;
    int depth = 0;
    int thickness = 0;
    int opacity = 0;
    int antialias = 0;
    int blendMode = 0;
};

// Fails when the picture's kind is none or its info cannot be read; otherwise clamps thickness to
// 0..64 and opacity to 0..255.
bool MakeContext(const ImageBuffer& picture, const ShapeSettings& s, ShapeContext* c)
{
    c->kind = ClassifyImageKind(picture);
    if (c->kind == KindNone || !GetImageBufferInfo(picture, nullptr, nullptr, &c->depth, nullptr))
        return false;
    c->thickness = std::clamp(s.thickness, 0, 64);
    c->opacity = std::clamp(s.opacity, 0, 255);
    // Palette and mono pictures take stored indexes: no edge coverage there.
    c->antialias = s.antialias && c->kind != KindPaletteColour && c->kind != KindMono ? 1 : 0;
    // Any blend mode outside 1 up to BlendModeCount - 1, or on a picture that is not 24-bit,
    // becomes 0.
    c->blendMode = c->depth == 24 && s.blendMode > 0 && s.blendMode < BlendModeCount ? s.blendMode : 0;
    return true;
}

// Rectangle, ellipse and polygon: the box in picture coordinates; the shape's
// geometry is in mask coordinates, where the box lies at (4, 4).
int RenderFigure(ImageBuffer& picture, const ShapeSettings& s, const ShapeContext& c, const PixelRect& box,
                 int operation, const std::vector<QPoint>& points)
{
    // Returns 1 when drawn or when there is nothing to draw (an empty box, or hollow with no pen),
    // and 0 when a mask or the shadow cannot be made.
    const int w = box.right - box.left, h = box.bottom - box.top;
    const bool hollow = s.solidFillMode == 1;
    if (w <= 0 || h <= 0 || (hollow && c.thickness == 0))
        return 1;
    ShapeMaskRequest request;
    request.box = {4, 4, 4 + w, 4 + h};
    request.operation = operation;
    request.opacity = c.opacity;
    request.antialias = c.antialias;
    request.thickness = c.thickness;
    request.roundness = std::clamp(s.roundness, 0, 99);
    request.points = points.data();
    request.pointCount = static_cast<int>(points.size());

    ShadowResult shadow;
    // The shadow needs a true-colour or grey picture, full opacity, a filled shape and the normal
    // blend.
    const bool wantShadow = (c.kind == KindTrueColour || c.kind == KindGreyScale) && c.opacity == 255 && s.shadow &&
                            !hollow && s.blendMode == 0;
    if (wantShadow) {
        const int grey = std::clamp(s.shadowSettings.opacity, 0, 255);
        ShapeMaskRequest shadowRequest = request;
        // The shadow mask covers the whole shape, fill and pen together, at the shadow's opacity.
        shadowRequest.penGrey = c.thickness > 0 ? grey : -1;
        shadowRequest.fillGrey = grey;
        const ImageBuffer shapeMask = RenderShapeMask(shadowRequest);
        if (!shapeMask)
            return 0;
        shadow = ApplyShadow(shapeMask, s.shadowSettings, s.paintColour, s.fillColour);
        if (!shadow.mask)
            return 0;
        // The custom colour is a colour value; a grey picture stores grey levels.
        if (c.kind == KindGreyScale && s.shadowSettings.colourType == 2) {
            PaletteTriplets ramp{};
            GetImageBufferInfo(picture, nullptr, nullptr, nullptr, &ramp);
            const std::uint32_t v = shadow.colour;
            shadow.colour = static_cast<std::uint32_t>(
                NearestPaletteColour(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, ramp, 256));
        }
    }
    ImageBuffer outline, fillMask, fillImage;
    if (c.thickness > 0) {
        ShapeMaskRequest outlineRequest = request;
        outlineRequest.penGrey = c.opacity;
        outline = RenderShapeMask(outlineRequest);
        if (!outline)
            return 0;
    }
    if (!hollow) {
        ShapeMaskRequest fillRequest = request;
        fillRequest.fillGrey = c.opacity;
        fillMask = RenderShapeMask(fillRequest);
        if (!fillMask)
            return 0;
        if (s.fillStyle.fillType != FillSolid)
            fillImage = RenderFillStyle(s.fillStyle, box);
    }

    // The mask's (4, 4) maps back to the box's top-left corner.
    const int left = box.left - 4, top = box.top - 4;
    // The order sets the layering: the shadow lies underneath, then the fill, then the outline on
    // top.
    if (shadow.mask)
        CompositeMask(picture, shadow.mask, left + shadow.offsetX, top + shadow.offsetY, shadow.colour, BlendNormal);
    if (fillMask) {
        // Fill mode 2 fills with the paper colour instead of the fill colour; the fill picture is
        // placed at the box's corner.
        const std::uint32_t colour = s.solidFillMode == 2 ? s.paperColour : s.fillColour;
        CompositeMask(picture, fillMask, left, top, colour, c.blendMode, fillImage ? &fillImage : nullptr, box.left,
                      box.top);
    }
    if (outline)
        CompositeMask(picture, outline, left, top, s.paintColour, c.blendMode);
    return 1;
}

} // namespace

int RenderLine(ImageBuffer& picture, const ShapeSettings& s, const PixelRect& box, int x1, int y1, int x2, int y2)
{
    ShapeContext c;
    if (!MakeContext(picture, s, &c))
        return 0;
    ShapeMaskRequest request;
    request.box = box;
    request.operation = ShapeLine;
    request.opacity = c.opacity;
    request.antialias = c.antialias;
    request.x1 = x1;
    request.y1 = y1;
    request.x2 = x2;
    request.y2 = y2;
    request.thickness = c.thickness;
    request.penGrey = c.opacity;
    request.startCap = CapCodeFromSetting(s.startCap);
    request.endCap = CapCodeFromSetting(s.endCap);
    const ImageBuffer mask = RenderShapeMask(request);
    if (!mask)
        return 0;
    const int t = c.thickness;
    // The mask's origin lies t + t/2 + 4 pixels above and to the left of the box: t = 4 places it
    // 10 pixels up and left of the box's corner.
    CompositeMask(picture, mask, box.left - t / 2 - t - 4, box.top - t / 2 - t - 4, s.paintColour, c.blendMode);
    return 1;
}

int RenderRectangle(ImageBuffer& picture, const ShapeSettings& s, const PixelRect& box)
{
    ShapeContext c;
    if (!MakeContext(picture, s, &c))
        return 0;
    return RenderFigure(picture, s, c, box, ShapeRectangle, {});
}

int RenderEllipse(ImageBuffer& picture, const ShapeSettings& s, const PixelRect& box)
{
    ShapeContext c;
    if (!MakeContext(picture, s, &c))
        return 0;
    // Shape numbers outside the table are clamped to its ends.
    const int shape = std::clamp(s.shape, 0, EllipseShapeCount - 1);
    if (shape == 0)
        return RenderFigure(picture, s, c, box, ShapeEllipse, {});
    const int w = box.right - box.left, h = box.bottom - box.top;
    std::vector<QPoint> points = EllipseShapeVertices(shape, w, h);
    // Pull each vertex half a pen inward so the outline stays inside the box.
    const int pull = (c.thickness + 1) / 2;
    const int cx = w / 2, cy = h / 2;
    for (QPoint& p : points) {
        const int x = p.x() < cx ? p.x() + pull : p.x() > cx ? p.x() - pull : p.x();
        const int y = p.y() < cy ? p.y() + pull : p.y() > cy ? p.y() - pull : p.y();
        p = QPoint(x + 4, y + 4);
    }
    return RenderFigure(picture, s, c, box, ShapePolygon, points);
}

int RenderPolygon(ImageBuffer& picture, const ShapeSettings& s, const QPoint* points, int count)
{
    ShapeContext c;
    if (!MakeContext(picture, s, &c))
        return 0;
    // Fewer than two points is a success with nothing drawn.
    if (!points || count < 2)
        return 1;
    int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x());
        maxX = std::max(maxX, points[i].x());
        minY = std::min(minY, points[i].y());
        maxY = std::max(maxY, points[i].y());
    }
    // The box holds the outline as well as the vertices, so a thick pen is not cut
    // off at the mask's edge.
    const int grow = (c.thickness + 1) / 2;
    // Example: a pen of 6 grows the box by 3, so the points (10,10) and (30,20) give the box
    // (7,7)-(34,24), and the first becomes (7, 7) in mask coordinates.
    const PixelRect box{minX - grow, minY - grow, maxX + 1 + grow, maxY + 1 + grow};
    std::vector<QPoint> local;
    local.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        local.emplace_back(points[i].x() - box.left + 4, points[i].y() - box.top + 4);
    return RenderFigure(picture, s, c, box, ShapePolygon, local);
}

ShapeSettings ShapeSettingsFromTask(const TaskData& task)
{
    // Gathers the task's current drawing settings, colours, shadow and fill style for the Render*
    // functions.
    ShapeSettings s;
    s.thickness = task.settings.lineThickness;
    s.antialias = task.settings.antialias;
    s.startCap = task.settings.lineStartCap;
    s.endCap = task.settings.lineEndCap;
    s.roundness = task.settings.rectangleRoundness;
    s.shape = task.settings.ellipseShape;
    s.solidFillMode = task.settings.solidFillMode;
    s.shadow = task.settings.shadow;
    s.opacity = task.settings.opacity;
    s.blendMode = task.blendMode;
    s.paintColour = task.paintColour;
    s.fillColour = task.fillColour;
    s.paperColour = task.paperColour;
    s.shadowSettings = task.shadow;
    s.fillStyle = TaskFillStyle(task);
    return s;
}
