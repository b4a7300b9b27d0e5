// Dragging a 4000 x 3000 floating fragment over a 6000 x 4000 picture in a full-HD
// window: one pointer move and the repaint it causes, at 100 percent.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is mapped from the widget, and sendEvent delivers the event before
    // returning.
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BM_MoveFloatingFragment(benchmark::State& state)
{
    // Settings are reset to the defaults before the frame is built.
    ResetConfigurationToDefaults();
    Config.StartMaximized = 0;
    TamskPaint frame;
    frame.resize(1920, 1080);
    frame.show();
    InstallToolFramework();
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    ImageBuffer picture = CreateImageBuffer(6000, 4000, nullptr, 24);
    if (!picture) {
        state.SkipWithError("not enough memory for a 6000 x 4000 picture");
        return;
    }
    // Every pixel byte past the header is written with 0x80, leaving the header as
    // CreateImageBuffer made it.
    std::memset(picture.Data() + PixelDataOffset(24), 0x80, picture.Size() - PixelDataOffset(24));
    AttachPicture(task->Task(), std::move(picture));
    task->SubWindow()->showMaximized();
    task->UpdateScrollBars();
    QApplication::processEvents();

    Fragment fragment;
    // A 4000 x 3000 rectangle from the top-left corner is selected and floated; if either step
    // fails the benchmark is skipped.
    if (!SelectRectangle(task->Task(), PixelRect{0, 0, 4000, 3000}, true, fragment) ||
        !FloatFragment(task, std::move(fragment))) {
        state.SkipWithError("the selection could not be made");
        return;
    }
    auto* overlay = qobject_cast<QWidget*>(task->Task().overlay.data());
    QApplication::processEvents();
    const QPoint start(200, 200);
    // One press before the loop; every round is then a move with the left button held.
    Send(overlay, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // step cycles 1 to 199 and back to 0, so every round moves the fragment; step 150 puts the
        // pointer at (350, 275) in viewport coordinates.
        step = (step + 1) % 200;
        Send(overlay, QEvent::MouseMove, overlay->mapFrom(task->viewport(), start + QPoint(step, step / 2)),
             Qt::NoButton, Qt::LeftButton);
        // Processing events inside the timed region makes the repaint part of each round.
        QApplication::processEvents();
    }
    Send(overlay, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    state.SetLabel(QStringLiteral("%1 x %2 view").arg(task->viewport()->width()).arg(task->viewport()->height())
                       .toStdString());
    // The modified flag is cleared before the frame goes out of scope.
    task->Task().modified = false;
}
BENCHMARK(BM_MoveFloatingFragment)->Unit(benchmark::kMillisecond);

} // namespace
