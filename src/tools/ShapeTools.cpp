// The line, rectangle, ellipse and polygon overlays: rubber bands on the screen,
// shapes rendered into the picture when they commit.
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/ShapeRender.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

// Renders under the wait cursor; a failed mask leaves the picture as it was.
template <typename Render>
void RenderShape(ToolOverlay* overlay, Render&& render)
{
    TaskData& t = overlay->Task();
    if (!t.picture)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int ok = render(t.picture, ShapeSettingsFromTask(t));
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowMessage(overlay->TaskWindow(), 6);
    overlay->PictureModified();
}

void InvertingPen(QPainter& p)
{
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
}

class TamskPaintLine : public DragOverlay {
public:
    using DragOverlay::DragOverlay;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_) {
            ShowCoordinates(e->position().toPoint());
            return;
        }
        QPoint pointer = SnapClientPoint(TaskWindow(), mapTo(TaskWindow()->Client(), e->position().toPoint()));
        if (e->modifiers() & Qt::ControlModifier)
            pointer = ConstrainSegment(press_, pointer);
        if (pointer == last_)
            return;
        last_ = pointer;
        // The box grows to the right and bottom so the line's far end stays inside.
        const int grow = 2 * std::max(ZoomPercent(Task().view.zoomIndex) / 100, 1);
        const QRect box = QRect(press_, last_).normalized().adjusted(0, 0, grow - 1, grow - 1);
        setGeometry(box);
        const ViewPoint a = TaskWindow()->ClientToPicture(press_);
        const ViewPoint b = TaskWindow()->ClientToPicture(last_);
        if (TamskPaint* frame = TheFrame())
            frame->SetStatusText(504, QString::asprintf("(%d,%d) - (%d,%d) [ %d,%d ]", a.x, a.y, b.x, b.y,
                                                        std::abs(b.x - a.x), std::abs(b.y - a.y)));
        update();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!dragging_ || e->button() != Qt::LeftButton)
            return;
        dragging_ = false;
        releaseMouse();
        Released();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        InvertingPen(p);
        p.drawLine(press_ - pos(), last_ - pos());
    }

    void Commit() override
    {
        const ViewPoint a = TaskWindow()->ClientToPicture(press_);
        const ViewPoint b = TaskWindow()->ClientToPicture(last_);
        RenderShape(this, [&](ImageBuffer& picture, const ShapeSettings& s) {
            const PixelRect box = LineBox(QPoint(a.x, a.y), QPoint(b.x, b.y));
            return RenderLine(picture, s, box, a.x - box.left, a.y - box.top, b.x - box.left, b.y - box.top);
        });
    }
};

class TamskPaintRectangle : public DragOverlay {
public:
    using DragOverlay::DragOverlay;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        InvertingPen(p);
        const int r = Task().settings.rectangleRoundness;
        const QRect box = rect().adjusted(0, 0, -1, -1);
        if (r > 0)
            p.drawRoundedRect(box, r / 2.0, r / 2.0, Qt::RelativeSize);
        else
            p.drawRect(box);
    }

    void Commit() override
    {
        const QRect r = PictureRect();
        RenderShape(this, [&](ImageBuffer& picture, const ShapeSettings& s) {
            return RenderRectangle(picture, s, PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        });
    }
};

class TamskPaintEllipse : public DragOverlay {
public:
    using DragOverlay::DragOverlay;

protected:
    bool WantsSquare(Qt::KeyboardModifiers modifiers) const override
    {
        return (modifiers & Qt::ControlModifier) || EllipseShapeIsRegular(Task().settings.ellipseShape);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        InvertingPen(p);
        const int shape = Task().settings.ellipseShape;
        if (shape == 0) {
            p.drawEllipse(rect().adjusted(0, 0, -1, -1));
            return;
        }
        const std::vector<QPoint> vertices = EllipseShapeVertices(shape, width(), height());
        if (!vertices.empty())
            p.drawPolyline(vertices.data(), static_cast<int>(vertices.size()));
    }

    void Commit() override
    {
        const QRect r = PictureRect();
        RenderShape(this, [&](ImageBuffer& picture, const ShapeSettings& s) {
            return RenderEllipse(picture, s, PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        });
    }
};

class TamskPaintPolygon : public ToolOverlay {
public:
    using ToolOverlay::ToolOverlay;

protected:
    int RightPickSlot() const override { return SlotPaint; }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            ToolOverlay::mousePressEvent(e);
            return;
        }
        QPoint point = Snap(e->position().toPoint());
        if ((e->modifiers() & Qt::ControlModifier) && !vertices_.empty())
            point = pointer_;
        if (vertices_.empty()) {
            PushUndo(Task());
            grabMouse();
        }
        vertices_.push_back(point);
        pointer_ = point;
        update();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(e->position().toPoint());
        if (vertices_.empty())
            return;
        QPoint point = Snap(e->position().toPoint());
        if (e->modifiers() & Qt::ControlModifier)
            point = ConstrainSegment(vertices_.back(), point);
        if (point != pointer_) {
            pointer_ = point;
            update();
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || vertices_.empty())
            return;
        const QPoint point = Snap(e->position().toPoint());
        if (point != vertices_.back())
            vertices_.push_back(point);
        std::vector<QPoint> picture;
        for (const QPoint& v : vertices_) {
            const ViewPoint p = ToPicture(v);
            picture.emplace_back(p.x, p.y);
        }
        vertices_.clear();
        releaseMouse();
        RenderShape(this, [&](ImageBuffer& image, const ShapeSettings& s) {
            return RenderPolygon(image, s, picture.data(), static_cast<int>(picture.size()));
        });
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (vertices_.empty())
            return;
        QPainter p(this);
        InvertingPen(p);
        if (vertices_.size() > 1)
            p.drawPolyline(vertices_.data(), static_cast<int>(vertices_.size()));
        p.drawLine(vertices_.back(), pointer_);
    }

    void Commit() override { vertices_.clear(); }

private:
    QPoint Snap(QPoint overlayPoint) const
    {
        return SnapClientPoint(TaskWindow(), overlayPoint + pos()) - pos();
    }

    std::vector<QPoint> vertices_;
    QPoint pointer_;
};

template <typename Overlay>
ToolOverlay* Make(TamskPaintTask* task, int tool)
{
    return new Overlay(task, tool);
}

} // namespace

void RegisterShapeTools()
{
    RegisterOverlayFactory(ToolLine, Make<TamskPaintLine>);
    RegisterOverlayFactory(ToolRectangle, Make<TamskPaintRectangle>);
    RegisterOverlayFactory(ToolEllipse, Make<TamskPaintEllipse>);
    RegisterOverlayFactory(ToolPolygon, Make<TamskPaintPolygon>);
}
