// Text: 2000 characters of 24-pixel text with an outline, antialiased, rendered
// into a 6000 x 4000 picture (and the layout alone); and typing into a text box
// that holds 2000 characters: one keystroke's relayout and the repaint it causes.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/Text.h"
#include "tools/TextTool.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Repeats the sentence until it reaches count characters and cuts it there. Characters(2000)
// therefore holds exactly 2000 UTF-16 units, including the accented é.
QString Characters(int count)
{
    const QString words = QString::fromUtf8("Lorem ipsum dolor sit amet, consectetur adipiscing élit, sed do eiusmod "
                                            "tempor incididunt ut labore et dolore magna aliqua. ");
    QString text;
    while (text.size() < count)
        text += words;
    text.truncate(count);
    return text;
}

// 24-pixel antialiased text with a 2-pixel outline, the settings both text benchmarks use.
TextSettings Settings()
{
    TextSettings s;
    s.size = 24;
    s.outlineUse = 1;
    s.outlineSize = 2;
    s.antialias = 1;
    s.paintColour = 0x2040C0;
    s.fillColour = 0x40C020;
    return s;
}

void BM_LayoutText2000(benchmark::State& state)
{
    const QString text = Characters(2000);
    const TextSettings s = Settings();
    // The font is built once, outside timing, so only laying the text out within 1900 pixels is
    // measured.
    const TextFont font(s);
    for (auto _ : state) {
        const TextLayout layout = LayoutText(text, 1900, font, s);
        benchmark::DoNotOptimize(layout.height);
    }
}
BENCHMARK(BM_LayoutText2000)->Unit(benchmark::kMillisecond);

void BM_RenderText2000(benchmark::State& state)
{
    ImageBuffer picture = CreateImageBuffer(kWidth, kHeight, nullptr, 24);
    if (!picture) {
        state.SkipWithError("not enough memory for a 6000 x 4000 picture");
        return;
    }
    // Fills the pixel bytes past the header with 0xC0 and leaves the header that CreateImageBuffer
    // wrote.
    std::memset(picture.Data() + PixelDataOffset(24), 0xC0, picture.Size() - PixelDataOffset(24));
    const QString text = Characters(2000);
    // A 5800 x 3800 box, 100 pixels in from each edge.
    const PixelRect box{100, 100, kWidth - 100, kHeight - 100};
    for (auto _ : state) {
        // The text is drawn again over the same picture each pass.
        if (!RenderText(picture, Settings(), text, box)) {
            state.SkipWithError("Memory error");
            break;
        }
    }
}
BENCHMARK(BM_RenderText2000)->Unit(benchmark::kMillisecond);

// Press and release are delivered synchronously to w, so each is handled before Key returns.
void Key(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// A character typed and taken back again, each followed by the repaint it asks for:
// at the end of the text (argument 0), and at its start (1), where every line reflows.
void BM_TypeIntoBoxOf2000(benchmark::State& state)
{
    // Sets up a shown 1920 x 1080 window with default settings, not maximised. It gets a task
    // holding a white 1800 x 1000 picture, whose view is shown maximised with its scroll bars
    // updated.
    ResetConfigurationToDefaults();
    Config.StartMaximized = 0;
    TamskPaint frame;
    frame.resize(1920, 1080);
    frame.show();
    InstallToolFramework();
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    ImageBuffer picture = CreateImageBuffer(1800, 1000, nullptr, 24);
    std::memset(picture.Data() + PixelDataOffset(24), 0xFF, picture.Size() - PixelDataOffset(24));
    AttachPicture(task->Task(), std::move(picture));
    task->SubWindow()->showMaximized();
    task->UpdateScrollBars();
    // Pending show and layout events are handled before the text box goes in.
    QApplication::processEvents();
    if (!InsertTextBox(task, Characters(2000))) {
        state.SkipWithError("no text box");
        return;
    }
    // The text box is the task's overlay widget, which receives the keystrokes.
    auto* box = qobject_cast<QWidget*>(task->Task().overlay.data());
    if (state.range(0) == 1)
        Key(box, Qt::Key_Home, QString());
    // The effect of Home and any pending repaint are handled before timing starts.
    QApplication::processEvents();
    for (auto _ : state) {
        // Typing x and then deleting it brings the text back to 2000 characters, so every pass
        // starts alike.
        Key(box, Qt::Key_X, "x");
        QApplication::processEvents();  // the repaint the keystroke asked for
        Key(box, Qt::Key_Backspace, QString());
        QApplication::processEvents();
    }
    state.SetLabel(QStringLiteral("2 keystrokes at the %1, box %2 x %3")
                       .arg(state.range(0) == 1 ? "start" : "end")
                       .arg(box->width())
                       .arg(box->height())
                       .toStdString());
    // The typing marked the document modified; the flag is cleared before the frame and the task
    // go out of scope.
    task->Task().modified = false;
}
BENCHMARK(BM_TypeIntoBoxOf2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
