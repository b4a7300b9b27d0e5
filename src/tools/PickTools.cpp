// The eyedropper and the zoom tool: they act on a single click.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "document/TaskWindow.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QCursor>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace {

class TamskPaintEyedropper : public ToolOverlay {
public:
    TamskPaintEyedropper(TamskPaintTask* task, int tool) : ToolOverlay(task, tool)
    {
        // Hides the tip once the pointer has left the picture.
        connect(&tipTimer_, &QTimer::timeout, this, [this] {
            if (!rect().contains(mapFromGlobal(QCursor::pos())))
                ShowCursorTip(TaskWindow(), QString(), {});
        });
        tipTimer_.start(100);
    }
    ~TamskPaintEyedropper() override { ShowCursorTip(TaskWindow(), QString(), {}); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        std::uint32_t colour = 0;
        if (!PickColour(e->position().toPoint(), &colour))
            return;
        int slot = SlotPaint;
        if (e->button() == Qt::RightButton)
            slot = SlotFill;
        else if (e->button() == Qt::MiddleButton || (e->modifiers() & Qt::ShiftModifier))
            slot = SlotPaper;
        SetTaskColour(slot, colour);
        const int previous = Task().settings.previousTool;
        if (Config.RevertAfterEyedropper && previous >= 0 && previous < ToolCount && previous != ToolEyedropper)
            if (TamskPaint* frame = TheFrame())
                if (QWidget* box = frame->findChild<QWidget*>("TamskPaintToolbox"))
                    QMetaObject::invokeMethod(box, [box, previous] {
                        SendWindowMessage(box, MsgSelectTool, previous);
                    }, Qt::QueuedConnection);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        ShowCoordinates(p);
        std::uint32_t colour = 0;
        if (!PickColour(p, &colour)) {
            ShowCursorTip(TaskWindow(), QString(), {});
            return;
        }
        const int cursor = style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
        ShowCursorTip(TaskWindow(),
                      QString::asprintf("R: %d\nG: %d\nB: %d", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF),
                      mapTo(TaskWindow()->Client(), p) + QPoint(4 + cursor, -cursor / 2));
    }

private:
    QTimer tipTimer_;
};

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
        if (next == index)
            return;
        // The clicked picture point comes to the middle of the window.
        TamskPaintTask* task = TaskWindow();
        const QPoint click = mapTo(task->Client(), e->position().toPoint());
        const ViewState before = Task().view;
        const int oldZoom = ZoomPercent(before.zoomIndex);
        const int newZoom = ZoomPercent(next);
        const int px = click.x() * 100 / oldZoom + before.scrollX;
        const int py = click.y() * 100 / oldZoom + before.scrollY;
        task->SetZoomIndex(next);
        const QSize client = task->Client()->size();
        task->UpdateScrollBars(px - (client.width() / 2) * 100 / newZoom, py - (client.height() / 2) * 100 / newZoom);
        FitToPictureArea();
    }

    void mouseMoveEvent(QMouseEvent* e) override { ShowCoordinates(e->position().toPoint()); }
};

template <typename Overlay>
ToolOverlay* Make(TamskPaintTask* task, int tool)
{
    return new Overlay(task, tool);
}

} // namespace

void RegisterPickTools()
{
    RegisterOverlayFactory(ToolEyedropper, Make<TamskPaintEyedropper>);
    RegisterOverlayFactory(ToolZoom, Make<TamskPaintZoom>);
}
