// The eyedropper and the zoom tool: they act on a single click.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/PixelTip.h"
#include "tools/ToolBox.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QMouseEvent>
#include <QPointer>

namespace {

// The eyedropper overlay: a press stores the colour under the pointer in one of the task's colour
// slots, and moves update the coordinate display and the pixel tip beside the cursor.
class TamskPaintEyedropper : public ToolOverlay {
public:
    TamskPaintEyedropper(TamskPaintTask* task, int tool) : ToolOverlay(task, tool), tip_(this) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        std::uint32_t colour = 0;
        // When PickColour reports no colour, the press changes nothing, and the tool stays
        // selected.
        if (!PickColour(DevicePoint(e), &colour))
            return;
        // Left sets the paint colour and right the fill colour. Middle, or any other button held
        // with Shift, sets the paper colour. Right is tested first, so Shift with right still sets
        // the fill colour.
        int slot = SlotPaint;
        if (e->button() == Qt::RightButton)
            slot = SlotFill;
        else if (e->button() == Qt::MiddleButton || (e->modifiers() & Qt::ShiftModifier))
            slot = SlotPaper;
        SetTaskColour(slot, colour);
        const int previous = Task().settings.previousTool;
        // The colour is stored before the switch is asked for. The switch happens only when the
        // configuration asks for it, and only to a valid tool index other than the eyedropper
        // itself.
        if (Config.RevertAfterEyedropper && previous >= 0 && previous < ToolCount && previous != ToolEyedropper)
            ReturnToTool(previous);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCoordinates(DevicePoint(e));
        tip_.Follow(DevicePoint(e));
    }

private:
    // A real tool switch through the tool box's command for the tool: this overlay
    // goes and the previous tool's comes, as if its button had been clicked. Queued,
    // so that the switch does not run inside this overlay's own press.
    void ReturnToTool(int tool)
    {
        // The QPointer empties if the task window is destroyed before the queued call runs, and
        // the lambda then returns without switching.
        QPointer<TamskPaintTask> task = TaskWindow();
        QMetaObject::invokeMethod(task, [task, tool] {
            if (!task)
                return;
            // The tool box's command is preferred so that its buttons follow the switch. Without a
            // frame or tool box, SwitchTool is called directly.
            if (auto* box = task->Frame() ? task->Frame()->findChild<TamskPaintToolbox*>() : nullptr)
                box->Command(tool);
            else
                SwitchTool(task, tool);
        }, Qt::QueuedConnection);
    }

    PixelTip tip_;
};

// The zoom overlay steps through zoom indexes 0 to 9: left steps in, right steps out, and middle
// or Shift with left jumps to index 5.
class TamskPaintZoom : public ToolOverlay {
public:
    using ToolOverlay::ToolOverlay;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const int index = Task().view.zoomIndex;
        int next = index;
        if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier)))
            next = 5;
        else if (e->button() == Qt::LeftButton && index + 1 < 10)
            next = index + 1;
        else if (e->button() == Qt::RightButton && index > 0)
            next = index - 1;
        // Left at index 9, right at index 0, or a jump to 5 while already at 5 leaves the view
        // untouched.
        if (next == index)
            return;
        // The clicked picture point comes to the middle of the window.
        TamskPaintTask* task = TaskWindow();
        const QPoint click = ClientPoint(e);
        const ViewState before = Task().view;
        const int oldZoom = ZoomPercent(before.zoomIndex);
        const int newZoom = ZoomPercent(next);
        // Example: a click at client x 200 at 200% with scrollX 50 lies on picture x 200 * 100 /
        // 200 + 50 = 150.
        const int px = click.x() * 100 / oldZoom + before.scrollX;
        const int py = click.y() * 100 / oldZoom + before.scrollY;
        task->SetZoomIndex(next);
        const QSize client = task->ClientSize();
        // Continuing the example at 400% in an 800-pixel-wide client: the scroll becomes 150 - 400
        // * 100 / 400 = 50, so picture x 150 is at client x 400.
        task->UpdateScrollBars(px - (client.width() / 2) * 100 / newZoom, py - (client.height() / 2) * 100 / newZoom);
        FitToPictureArea();
    }

    void mouseMoveEvent(QMouseEvent* e) override { ShowCoordinates(DevicePoint(e)); }
};

// Builds the overlay for a tool id; RegisterPickTools stores one instantiation for each tool.
template <typename Overlay>
ToolOverlay* Make(TamskPaintTask* task, int tool)
{
    return new Overlay(task, tool);
}

} // namespace

// Binds each of the two tool ids to the factory that builds its overlay.
void RegisterPickTools()
{
    RegisterOverlayFactory(ToolEyedropper, Make<TamskPaintEyedropper>);
    RegisterOverlayFactory(ToolZoom, Make<TamskPaintZoom>);
}
