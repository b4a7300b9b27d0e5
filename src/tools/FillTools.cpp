// The flood fill and the colour replacer overlays.
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "tools/FloodFill.h"
#include "tools/PixelTip.h"
#include "tools/Replacer.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QRect ToQRect(const PixelRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class TamskPaintBucket : public ToolOverlay {
public:
    TamskPaintBucket(TamskPaintTask* task, int tool) : ToolOverlay(task, tool), tip_(this) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        TaskData& t = Task();
        const ViewPoint p = ToPicture(DevicePoint(e));
        if (!t.picture)
            return;
        const std::int64_t seed = GetImagePixel(t.picture.Data(), p.x, p.y);
        if (seed < 0)
            return;
        std::uint32_t colour = t.paintColour;
        if (e->button() == Qt::RightButton)
            colour = t.fillColour;
        else if (e->button() == Qt::MiddleButton || (e->modifiers() & Qt::ShiftModifier))
            colour = t.paperColour;
        else if (e->button() != Qt::LeftButton)
            return;
        TaskWindow()->PushUndo();
        PixelRect changed{};
        if (!FloodFillAt(t.picture, FillSettingsFromTask(t), colour, seed, p.x, p.y, &changed)) {
            ShowMessage(TaskWindow(), StrMemoryError);
            return;
        }
        PictureModified(ToQRect(changed));
        if (TamskPaint* frame = TheFrame())
            frame->RefreshStatusBar();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(DevicePoint(e));
        tip_.Follow(DevicePoint(e));
    }

private:
    PixelTip tip_;
};

class TamskPaintReplacer : public ToolOverlay {
public:
    using ToolOverlay::ToolOverlay;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        TaskData& t = Task();
        if (!t.picture)
            return;
        if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton ||
            (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier))) {
            std::uint32_t colour = 0;
            if (PickColour(DevicePoint(e), &colour))
                SetTaskColour(e->button() == Qt::RightButton ? SlotPaint : SlotPaper, colour);
            return;
        }
        if (e->button() != Qt::LeftButton || active_)
            return;
        TaskWindow()->PushUndo();
        // The new undo level is the picture at the press, which is what the squares
        // read; only when it could not be made does the drag need a copy of its own.
        if (!NewestUndoImage(t.undo)) {
            ownReference_ = DuplicateBlock(t.picture);
            if (!ownReference_) {
                ShowMessage(TaskWindow(), StrMemoryError);
                return;
            }
        }
        active_ = true;
        grabMouse();
        last_ = ToPicture(Snapped(DevicePoint(e)));
        ReplaceSquare(t.picture, Reference(), ReplacerSettingsFromTask(t), last_.x, last_.y);
        RepaintSquare(last_, last_);
        outline_ = DevicePoint(e);
        update();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(DevicePoint(e));
        outline_ = DevicePoint(e);
        update();
        if (!active_)
            return;
        const ViewPoint p = ToPicture(Snapped(DevicePoint(e)));
        if (p == last_)
            return;
        ReplaceLine(Task().picture, Reference(), ReplacerSettingsFromTask(Task()), last_.x, last_.y, p.x, p.y);
        RepaintSquare(last_, p);
        last_ = p;
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && active_)
            EndStroke();
    }

    void leaveEvent(QEvent*) override
    {
        outline_ = QPoint(-10000, -10000);
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        // The square's outline, inverted over the picture.
        const int side = ScaleToScreen(Task().view, Task().settings.replacerSize);
        QPainter p(this);
        DevicePainting(p);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(QRect(outline_.x() - side / 2, outline_.y() - side / 2, side, side));
    }

    void Commit() override
    {
        if (active_)
            EndStroke();
    }

private:
    // The picture at the press: the newest undo level, since Undo, Redo and a change
    // of tool or overlay end the drag before anything else is pushed.
    const ImageBuffer& Reference() const
    {
        const ImageBuffer* level = NewestUndoImage(Task().undo);
        return ownReference_ || !level ? ownReference_ : *level;
    }

    // Above 100 percent the point is kept on the picture-pixel grid.
    QPoint Snapped(QPoint point) const
    {
        const int z = ZoomPercent(Task().view.zoomIndex);
        if (z <= 100)
            return point;
        return QPoint(point.x() * 100 / z * z / 100, point.y() * 100 / z * z / 100);
    }

    void RepaintSquare(ViewPoint a, ViewPoint b)
    {
        const int size = Task().settings.replacerSize;
        const QRect r = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y)))
                            .adjusted(-size / 2 - 1, -size / 2 - 1, size / 2 + 1, size / 2 + 1);
        TaskWindow()->PictureChanged(r);
    }

    void EndStroke()
    {
        active_ = false;
        ownReference_.Reset();
        releaseMouse();
        PostWindowMessage(TaskWindow(), MsgModified);
    }

    ImageBuffer ownReference_;
    bool active_ = false;
    ViewPoint last_;
    QPoint outline_{-10000, -10000};
};

template <typename Overlay>
ToolOverlay* Make(TamskPaintTask* task, int tool)
{
    return new Overlay(task, tool);
}

} // namespace

void RegisterFillTools()
{
    RegisterOverlayFactory(ToolBucket, Make<TamskPaintBucket>);
    RegisterOverlayFactory(ToolReplacer, Make<TamskPaintReplacer>);
}
