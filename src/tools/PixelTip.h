// The cursor tip of the eyedropper and the flood fill: the red, green and blue of
// the pixel under the pointer, shown beside the cursor while it is over the picture.
#pragma once

#include "document/TaskWindow.h"
#include "tools/ToolFramework.h"

#include <QCursor>
#include <QStyle>
#include <QTimer>

class PixelTip {
public:
    explicit PixelTip(ToolOverlay* overlay) : overlay_(overlay)
    {
        // Moves stop coming once the pointer has left the overlay: look every 100 ms.
        QObject::connect(&timer_, &QTimer::timeout, overlay, [overlay] {
            if (!overlay->rect().contains(overlay->mapFromGlobal(QCursor::pos())))
                ShowCursorTip(overlay->TaskWindow(), QString(), {});
        });
        timer_.start(100);
    }
    ~PixelTip() { ShowCursorTip(overlay_->TaskWindow(), QString(), {}); }
    PixelTip(const PixelTip&) = delete;
    PixelTip& operator=(const PixelTip&) = delete;

    // The pointer moved to an overlay point.
    void Follow(QPoint point)
    {
        std::uint32_t colour = 0;
        if (!overlay_->PickColour(point, &colour)) {
            ShowCursorTip(overlay_->TaskWindow(), QString(), {});
            return;
        }
        // A palette or mono picture gives an index: the tip shows the colour it stands for.
        colour = TaskColourValue(overlay_->Task(), colour);
        const int cursor = overlay_->style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
        const QString text =
            QString::asprintf("R: %d\nG: %d\nB: %d", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        // The point is in device pixels; the cursor's size is logical.
        const qreal ratio = overlay_->devicePixelRatioF();
        ShowCursorTip(overlay_->TaskWindow(), text,
                      point + overlay_->ClientPos() + (QPointF(4 + cursor, -cursor / 2) * ratio).toPoint());
    }

private:
    ToolOverlay* overlay_;
    QTimer timer_;
};
