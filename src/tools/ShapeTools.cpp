// The line, rectangle, ellipse and polygon overlays: rubber bands on the screen,
// shapes rendered into the picture when they commit.
#include "app/Commands.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "document/TaskWindow.h"
#include "tools/ShapeRender.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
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
            ShowCoordinates(DevicePoint(e));
            return;
        }
        QPoint pointer = SnapClientPoint(TaskWindow(), ClientPoint(e));
        if (e->modifiers() & Qt::ControlModifier)
            pointer = ConstrainSegment(press_, pointer);
        if (pointer == last_)
            return;
        last_ = pointer;
        // The box grows to the right and bottom so the line's far end stays inside.
        const int grow = 2 * std::max(ZoomPercent(Task().view.zoomIndex) / 100, 1);
        const QRect box = QRect(press_, last_).normalized().adjusted(0, 0, grow - 1, grow - 1);
        SetClientGeometry(box);
        // The readout of every drag: left, top, right, bottom and the size.
        const ViewPoint a = TaskWindow()->ClientToPicture(press_);
        const ViewPoint b = TaskWindow()->ClientToPicture(last_);
        const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        const int right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
        if (TamskPaint* frame = TaskWindow()->Frame())
            frame->SetStatusText(StatusCoordinateField,
                                 QString::asprintf("(%d,%d) - (%d,%d) [ %d,%d ]", left, top, right, bottom,
                                                   right - left, bottom - top));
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
        DevicePainting(p);
        InvertingPen(p);
        p.drawLine(press_ - ClientPos(), last_ - ClientPos());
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
        DevicePainting(p);
        InvertingPen(p);
        const int r = Task().settings.rectangleRoundness;
        const QRect box = DeviceRect().adjusted(0, 0, -1, -1);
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
        DevicePainting(p);
        InvertingPen(p);
        const int shape = Task().settings.ellipseShape;
        if (shape == 0) {
            p.drawEllipse(DeviceRect().adjusted(0, 0, -1, -1));
            return;
        }
        const std::vector<QPoint> vertices = EllipseShapeVertices(shape, ClientWidth(), ClientHeight());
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

// The polygon collects vertices until a double click or Enter; Esc drops it. While it
// is open the rest of the program stays usable: the mouse is not captured, so a click
// beside the picture adds nothing, and a tool change or a menu commits the polygon.
class TamskPaintPolygon : public ToolOverlay {
public:
    TamskPaintPolygon(TamskPaintTask* task, int tool) : ToolOverlay(task, tool)
    {
        // Opening a menu of the frame finishes the polygon before any command runs. The
        // other overlays are left alone: a floating selection stays over Copy and Cut.
        if (TamskPaint* frame = task->Frame())
            for (QAction* item : frame->menuBar()->actions())
                if (QMenu* menu = item->menu())
                    connect(menu, &QMenu::aboutToShow, this, [this] { Finish(); });
    }

protected:
    int RightPickSlot() const override { return SlotPaint; }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            ToolOverlay::mousePressEvent(e);
            return;
        }
        setFocus();  // Enter and Esc come here
        QPoint point = Snap(DevicePoint(e));
        if ((e->modifiers() & Qt::ControlModifier) && !vertices_.empty())
            point = pointer_;
        if (vertices_.empty()) {
            TaskWindow()->PushUndo();
            undoCount_ = Task().undo.count;
        }
        AddVertex(point);
        pointer_ = point;
        update();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(DevicePoint(e));
        if (vertices_.empty())
            return;
        QPoint point = Snap(DevicePoint(e));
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
        const QPoint point = Snap(DevicePoint(e));
        if (point != vertices_.back())
            AddVertex(point);
        Finish();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (vertices_.empty()) {
            ToolOverlay::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Escape:
            Cancel();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Finish();
            break;
        default:
            ToolOverlay::keyPressEvent(e);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        if (vertices_.empty())
            return;
        QPainter p(this);
        DevicePainting(p);
        InvertingPen(p);
        if (vertices_.size() > 1)
            p.drawPolyline(vertices_.data(), static_cast<int>(vertices_.size()));
        p.drawLine(vertices_.back(), pointer_);
    }

    void OnZoomChanged() override
    {
        // The vertices stay on their picture points when the view zooms or scrolls.
        FitToPictureArea();
        for (std::size_t i = 0; i < vertices_.size(); ++i)
            vertices_[i] = TaskWindow()->PictureToClient(picture_[i].x(), picture_[i].y()) - ClientPos();
        update();
    }

    // A tool change, Save or Undo: the open polygon is drawn as it stands.
    void Commit() override { Finish(); }

private:
    QPoint Snap(QPoint overlayPoint) const
    {
        return SnapClientPoint(TaskWindow(), overlayPoint + ClientPos()) - ClientPos();
    }

    void AddVertex(QPoint overlayPoint)
    {
        const ViewPoint p = ToPicture(overlayPoint);
        vertices_.push_back(overlayPoint);
        picture_.emplace_back(p.x, p.y);
    }

    void Finish()
    {
        if (picture_.empty())
            return;
        const std::vector<QPoint> points = std::move(picture_);
        picture_.clear();
        vertices_.clear();
        RenderShape(this, [&](ImageBuffer& image, const ShapeSettings& s) {
            return RenderPolygon(image, s, points.data(), static_cast<int>(points.size()));
        });
        update();
    }

    // Nothing was painted yet: dropping the vertices and the undo step the first one
    // pushed leaves the picture and the undo levels as they were.
    void Cancel()
    {
        picture_.clear();
        vertices_.clear();
        TaskData& t = Task();
        if (t.undo.count == undoCount_) {
            UndoState discarded;
            PopUndo(t.undo, t.picture, discarded);
            TaskWindow()->NotifyStateChanged();
        }
        update();
    }

    std::vector<QPoint> vertices_;  // overlay coordinates, for the rubber band
    std::vector<QPoint> picture_;   // the same vertices in picture coordinates
    QPoint pointer_;
    int undoCount_ = 0;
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
