// The freehand overlays: pen, soft brush, airbrush, spray can, eraser and the
// selective undo. The stroke engine does the pixels; the overlay feeds it the mouse
// and repaints only the patches that changed.
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "tools/Brush.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QMouseEvent>
#include <QTimer>

namespace {

QRect ToQRect(const PixelRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class FreehandOverlay : public ToolOverlay {
public:
    FreehandOverlay(TamskPaintTask* task, int tool) : ToolOverlay(task, tool)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Start(std::uint32_t flags) override
    {
        ToolOverlay::Start(flags);
        // The stamp must be buildable at all; a failure falls back to tool 0.
        if (State().tool != ToolSpraycan && !BuildToolStamp(Task().settings, State().tool, Task().imageKind))
            Fail(StrMemoryError);
    }

protected:
    int RightPickSlot() const override { return FreehandColourSlot(State().tool); }

    void OnBrushChanged() override
    {
        if (State().tool != ToolSpraycan && !BuildToolStamp(Task().settings, State().tool, Task().imageKind))
            Fail(StrMemoryError);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            ToolOverlay::mousePressEvent(e);
            return;
        }
        TaskData& t = Task();
        if (!t.picture || stroke_)
            return;
        const int tool = State().tool;
        // The undo level is the picture at the press; the stroke hands it over at
        // the release, so the press does not wait for a copy of a huge picture.
        const ImageBuffer* undoImage = tool == ToolLocalUndo ? NewestUndoImage(t.undo) : nullptr;
        pressState_ = CurrentUndoState(t);
        const std::uint32_t colour = FreehandColourSlot(tool) == SlotPaper ? t.paperColour : t.paintColour;
        StrokeOptions options;
        options.view = StrokeView{ZoomPercent(t.view.zoomIndex), t.view.scrollX, t.view.scrollY};
        StrokeStatus status = StrokeStatus::Started;
        PixelRect changed{};
        pointer_ = ClientPoint(e);
        stroke_ = BeginStroke(t.picture, t.settings, tool, colour, pointer_, options,
                              undoImage, &status, &changed);
        if (!stroke_) {
            if (status == StrokeStatus::NoUndoImage)
                Fail(322);
            else
                ShowMessage(TaskWindow(), StrMemoryError);
            return;
        }
        grabMouse();
        Repaint(changed);
        if (stroke_->timerActive && stroke_->timerInterval > 0)
            timer_.start(stroke_->timerInterval);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(DevicePoint(e));
        if (!stroke_)
            return;
        const QPoint point = ClientPoint(e);
        if (point == pointer_)
            return;
        pointer_ = point;
        const ImageBuffer* undoImage = State().tool == ToolLocalUndo ? NewestUndoImage(Task().undo) : nullptr;
        Repaint(StrokeTo(*stroke_, Task().picture, point, undoImage));
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !stroke_)
            return;
        EndStrokeHere();
    }

    void Commit() override
    {
        if (stroke_)
            EndStrokeHere();
    }

private:
    void Tick()
    {
        if (!stroke_) {
            timer_.stop();
            return;
        }
        // The timer uses the last position the overlay received.
        Repaint(StrokeTick(*stroke_, Task().picture, Task().settings, pointer_));
        if (!stroke_->timerActive)
            timer_.stop();
    }

    void EndStrokeHere()
    {
        timer_.stop();
        if (State().tool != ToolLocalUndo)
            TaskWindow()->PushUndoSnapshot(PictureAtPress(*stroke_, Task().picture), pressState_);
        EndStroke(stroke_);
        releaseMouse();
        PostWindowMessage(TaskWindow(), MsgModified);
    }

    void Repaint(const PixelRect& changed)
    {
        if (!IsEmptyRect(changed))
            TaskWindow()->PictureChanged(ToQRect(changed));
    }

    // Shows the message, removes the overlay and returns the tool box to tool 0.
    void Fail(int message)
    {
        ShowMessage(TaskWindow(), message);
        Destroy();
        if (TamskPaint* frame = TheFrame())
            if (QWidget* box = frame->findChild<QWidget*>("TamskPaintToolbox"))
                PostWindowMessage(box, MsgSelectTool, ToolRectSelect);
    }

    std::unique_ptr<StrokeContext> stroke_;
    UndoState pressState_;
    QPoint pointer_;
    QTimer timer_;
};

ToolOverlay* MakeFreehand(TamskPaintTask* task, int tool)
{
    return new FreehandOverlay(task, tool);
}

} // namespace

void RegisterBrushTools()
{
    for (int tool : {ToolEraser, ToolPen, ToolBrush, ToolSpraycan, ToolAirbrush, ToolLocalUndo})
        RegisterOverlayFactory(tool, MakeFreehand);
}
