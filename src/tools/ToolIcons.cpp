/*
 * Draws the tool glyphs with QPainter on a 24 by 24 design grid and scales them to any square
 * size. DrawGlyph holds one vector drawing per tool number. ToolPixmap renders one glyph into a
 * transparent pixmap and fades it for the disabled look. ToolIcon wraps a QIconEngine that calls
 * ToolPixmap again at the device-pixel size each time Qt asks, so a stored image is never
 * stretched. A tool number with no drawing gives an empty transparent image.
 */
#include "tools/ToolIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

// Each glyph is drawn on a 24 x 24 grid and scaled.
void DrawGlyph(QPainter& p, int tool)
{
    const QColor ink(30, 30, 30);
    const QColor accent(40, 110, 200);
    // Every glyph starts from this pen. Its width is in grid units, so at size 48 the 1.6 stroke
    // becomes 3.2 pixels. Round caps and joins keep the thin strokes smooth after scaling.
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Numbers with no case fall to default and draw nothing, which leaves the pixmap fully
    // transparent.
    switch (tool) {
    case 0: {  // rectangle selector: dashed box
        QPen dash = pen;
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.drawRect(QRectF(4, 5, 16, 14));
        break;
    }
    case 1: {  // irregular selector: lasso loop
        QPen dash = pen;
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        QPainterPath path(QPointF(6, 16));
        path.cubicTo(0, 6, 20, 0, 20, 10);
        path.cubicTo(20, 18, 10, 18, 8, 15);
        p.drawPath(path);
        // The solid pen comes back after the dashed loop, so only the lasso's tail line is drawn
        // solid.
        p.setPen(pen);
        p.drawLine(QPointF(8, 15), QPointF(6, 22));
        break;
    }
    case 2:  // magic wand: stick with a star
        p.drawLine(QPointF(4, 21), QPointF(14, 11));
        p.setPen(QPen(accent, 1.6));
        // Four lines through the centre (17, 7), at 0, 45, 90 and 135 degrees, make an
        // eight-pointed star. For example, i = 2 gives a = π/2, which draws from (17, 3) to (17,
        // 11).
        for (int i = 0; i < 4; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(17 - 4 * std::cos(a), 7 - 4 * std::sin(a)), QPointF(17 + 4 * std::cos(a), 7 + 4 * std::sin(a)));
        }
        break;
    case 3:  // colour replacer: two swatches and an arrow
        p.setBrush(QColor(220, 60, 60));
        p.drawRect(QRectF(3, 4, 8, 8));
        p.setBrush(accent);
        p.drawRect(QRectF(13, 12, 8, 8));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(8, 17), QPointF(11, 17));
        p.drawLine(QPointF(16, 7), QPointF(16, 10));
        break;
    case 4: {  // eraser: slanted block
        QPolygonF block({QPointF(4, 16), QPointF(13, 7), QPointF(20, 14), QPointF(11, 23)});
        p.setBrush(QColor(240, 170, 180));
        p.drawPolygon(block);
        p.drawLine(QPointF(8, 12), QPointF(15, 19));
        break;
    }
    case 5: {  // eyedropper
        p.drawLine(QPointF(4, 20), QPointF(14, 10));
        p.setBrush(ink);
        p.drawEllipse(QPointF(17, 7), 3.5, 3.5);
        // The wider accent pen turns the single point at the dropper's tip into a visible dot.
        p.setPen(QPen(accent, 2));
        p.drawPoint(QPointF(4, 20));
        break;
    }
    case 6:  // zoom: magnifier
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case 7: {  // pen: nib
        QPolygonF nib({QPointF(4, 20), QPointF(7, 13), QPointF(17, 3), QPointF(21, 7), QPointF(11, 17)});
        p.setBrush(QColor(250, 210, 90));
        p.drawPolygon(nib);
        break;
    }
    case 8: {  // soft brush: handle and soft tip
        p.drawLine(QPointF(20, 4), QPointF(12, 12));
        // The gradient fades from solid accent at the centre to fully transparent at radius 6.
        // NoPen keeps an outline from giving the soft tip a hard edge.
        QRadialGradient g(QPointF(8, 16), 6);
        g.setColorAt(0, accent);
        g.setColorAt(1, QColor(40, 110, 200, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(8, 16), 6, 6);
        break;
    }
    case 9:  // spray paint: can and dots
        p.drawRect(QRectF(12, 8, 8, 13));
        p.drawLine(QPointF(14, 8), QPointF(14, 5));
        p.setPen(QPen(accent, 1.5));
        for (QPointF d : {QPointF(4, 4), QPointF(7, 7), QPointF(4, 9), QPointF(8, 3), QPointF(6, 11)})
            p.drawPoint(d);
        break;
    case 10:  // airbrush: nozzle and cloud
        p.drawLine(QPointF(21, 12), QPointF(12, 12));
        p.drawRect(QRectF(14, 12, 5, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200, 120));
        p.drawEllipse(QPointF(7, 10), 5, 4);
        break;
    case 11:  // line
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case 12:  // rectangle
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
    case 13:  // ellipse
        p.drawEllipse(QRectF(3, 6, 18, 12));
        break;
    case 14:  // polygon
        p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(8, 5), QPointF(19, 8), QPointF(20, 19), QPointF(12, 14)}));
        break;
    case 15: {  // flood fill: tipped bucket and drop
        QPolygonF bucket({QPointF(5, 10), QPointF(12, 3), QPointF(19, 10), QPointF(12, 17)});
        p.drawPolygon(bucket);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(19, 17), 2.5, 3.5);
        break;
    }
    case 16: {  // text: a serif T
        QFont f("Liberation Serif");
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        // The pixel size and the rectangle are in grid units, so the letter scales with the
        // painter and stays centred in the whole cell.
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "T");
        break;
    }
    case 17:  // selective undo: curved back arrow
        // Qt arc angles are in sixteenths of a degree, so 200 * 16 sweeps 200 degrees
        // counter-clockwise from the three o'clock position.
        p.drawArc(QRectF(5, 6, 14, 12), 0, 200 * 16);
        p.drawLine(QPointF(5, 12), QPointF(3, 8));
        p.drawLine(QPointF(5, 12), QPointF(9, 10));
        break;
    default:
        break;
    }
}

} // namespace

QPixmap ToolPixmap(int tool, int size, bool disabled)
{
    // The size is in device pixels. The transparent fill makes any part the glyph does not cover
    // show the background.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // This maps the 24-unit grid onto the pixmap. At size 32 the factor is 1.333, so grid point 12
    // lands on pixel 16.
    p.scale(size / 24.0, size / 24.0);
    // Opacity applies to everything drawn afterwards, so the whole glyph, accents included, fades
    // for the disabled state.
    if (disabled)
        p.setOpacity(0.35);
    DrawGlyph(p, tool);
    return pixmap;
}

namespace {

// Draws the glyph at whatever size is asked for, in device pixels, so the tool
// buttons stay crisp at every scale factor instead of stretching a stored pixmap.
class ToolIconEngine : public QIconEngine {
public:
    explicit ToolIconEngine(int tool) : tool_(tool) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter with no device falls back to a ratio of 1.0.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        // The pixmap is requested in physical pixels. A 16 by 16 rect at ratio 2 asks for 32 by
        // 32, and setting the ratio on the result makes drawPixmap show it at 16 logical pixels.
        QPixmap glyph = pixmap(QSize(side, side) * ratio, mode, state);
        glyph.setDevicePixelRatio(ratio);
        // The square is centred in a rect that is not square. For a 20 by 16 rect, side is 16 and
        // the x offset is (20 - 16) / 2 = 2.
        painter->drawPixmap(rect.topLeft() + QPoint((rect.width() - side) / 2, (rect.height() - side) / 2), glyph);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The shorter side is used, and never less than 1, so a 32 by 24 request gives 24 and an
        // empty size still gives a one-pixel image. Only the Disabled mode changes the drawing;
        // the state is ignored.
        return ToolPixmap(tool_, std::max(std::min(size.width(), size.height()), 1), mode == QIcon::Disabled);
    }

    // The answer is always square, matching what pixmap() produces for the same request.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // A clone needs only the tool number, because every image is redrawn on demand.
    QIconEngine* clone() const override { return new ToolIconEngine(tool_); }
    QString key() const override { return QStringLiteral("VexleyToolIcon"); }

private:
    // This is the tool number handed to ToolPixmap on every draw.
    int tool_;
};

} // namespace

QIcon ToolIcon(int tool)
{
    // QIcon takes ownership of the engine, so the engine is not deleted here.
    return QIcon(new ToolIconEngine(tool));
}
