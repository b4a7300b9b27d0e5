// What a user waits for on an 8000 x 6000 true-colour picture in a full-HD frame:
// the first mark of a brush stroke after the press (the press and the repaint it
// causes), Undo of a stroke with its repaint, and the memory ten strokes leave.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "image/BlockAllocator.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWidth = 8000, kHeight = 6000;

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A frame with the brush chosen over a freshly made picture whose every page has
// been written, as a decoded photograph's would be.
struct Scene {
    Scene()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
    }

    TamskPaint frame;
    TamskPaintTask* task = nullptr;
    std::uint64_t pictureBytes = 0;

    bool Open()
    {
        OpenFrame();
        return OpenPicture();
    }

    void OpenFrame()
    {
        frame.resize(1920, 1080);
        frame.show();
        InstallToolFramework();
        CreateToolBox(&frame);
        task = frame.CreateTaskWindow(frame.NewDocumentPath());
        task->SubWindow()->showMaximized();
        QApplication::processEvents();
    }

    bool OpenPicture()
    {
        ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
        if (!picture)
            return false;
        std::uint8_t* bits = picture.Data() + PixelDataOffset(24);
        for (std::uint64_t i = 0, n = picture.Size() - PixelDataOffset(24); i < n; ++i)
            bits[i] = std::uint8_t(i * 7 >> 3);
        pictureBytes = picture.Size();
        AttachPicture(task->Task(), std::move(picture));
        task->SubWindow()->showMaximized();
        task->UpdateScrollBars();
        frame.UpdateDocumentCommands();
        task->Task().settings.brushSize = 20;
        ChooseTool(task, ToolBrush);
        QApplication::processEvents();
        return Overlay() != nullptr;
    }

    QWidget* Overlay() const { return qobject_cast<QWidget*>(task->Task().overlay.data()); }

    // One short stroke; returns the milliseconds from the press to its first mark on the screen.
    double Stroke(int n)
    {
        // Undo gives the tool back and with it a new overlay.
        if (!Overlay()) {
            ChooseTool(task, ToolBrush);
            QApplication::processEvents();
        }
        QWidget* overlay = Overlay();
        const QPoint at(100 + (n * 37) % 1500, 100 + (n * 53) % 800);
        const auto begin = std::chrono::steady_clock::now();
        Send(overlay, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
        Send(overlay, QEvent::MouseMove, at + QPoint(60, 20), Qt::NoButton, Qt::LeftButton);
        Send(overlay, QEvent::MouseButtonRelease, at + QPoint(60, 20), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        return took.count();
    }

    ~Scene()
    {
        if (task)
            task->Task().modified = false;
    }
};

// Registered first: the memory a picture and ten strokes take in a fresh process,
// beyond what the frame and its window took before the picture came.
void BM_MemoryAfterTenStrokes(benchmark::State& state)
{
    for (auto _ : state) {
        Scene scene;
        scene.OpenFrame();
        const double before = ResidentMegabytes();
        if (!scene.OpenPicture()) {
            state.SkipWithError("not enough memory for an 8000 x 6000 picture");
            return;
        }
        const double opened = ResidentMegabytes();
        for (int n = 0; n < 10; ++n)
            scene.Stroke(n);
        const double picture = double(scene.pictureBytes) / (1024.0 * 1024.0);
        const double now = ResidentMegabytes();
        // Each stroke should add its undo snapshot (the picture, in whole huge pages) and nothing more.
        state.counters["picture_MB"] = picture;
        state.counters["opening_MB"] = opened - before;
        state.counters["per_stroke_MB"] = (now - opened) / 10;
        state.counters["grown_MB"] = now - before;
        state.counters["eleven_pictures_MB"] = 11 * picture;
        state.counters["kept_for_reuse_MB"] = double(KeptBlockBytes()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_MemoryAfterTenStrokes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstMarkOfStroke(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("not enough memory for an 8000 x 6000 picture");
        return;
    }
    int n = 0;
    double first = -1, worst = 0;
    for (auto _ : state) {
        const double took = scene.Stroke(n++);
        if (first < 0)
            first = took;
        worst = std::max(worst, took);
        state.SetIterationTime(took / 1000.0);
    }
    state.counters["first_stroke_ms"] = first;
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FirstMarkOfStroke)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_UndoOfStroke(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("not enough memory for an 8000 x 6000 picture");
        return;
    }
    int n = 0;
    double worst = 0;
    for (auto _ : state) {
        scene.Stroke(n++);
        const auto begin = std::chrono::steady_clock::now();
        scene.frame.Command(CmdUndo);
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
        worst = std::max(worst, took.count());
        state.SetIterationTime(took.count() / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_UndoOfStroke)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
