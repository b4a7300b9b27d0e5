// The text box through the real frame: a drag on the task window, keys typed
// into the box, the Tool Settings window, zoom and commit; then the picture's
// pixels against the engine rendering the same text at the same place.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "document/VisiblePicture.h"
#include "tools/Text.h"
#include "tools/TextTool.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "tools/ToolSettingsWindow.h"
#include "support/FrameTestSupport.h"

#include "TestPictures.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

// Characters the test keyboard has no keys for, as an input method hands them over.
void TypeComposed(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

constexpr int PictureWidth = 240, PictureHeight = 120;

} // namespace

class TextToolTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;

    QWidget* Overlay() const { return qobject_cast<QWidget*>(task->Task().overlay.data()); }
    QWidget* Client() const { return task->viewport(); }

    // A drag on the task window from one client point to another; returns the box.
    QWidget* DragBox(QPoint from, QPoint to)
    {
        Send(Client(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QWidget* overlay = Overlay();
        if (!overlay)
            return nullptr;
        Send(overlay, QEvent::MouseMove, overlay->mapFrom(Client(), to), Qt::NoButton, Qt::LeftButton);
        Send(overlay, QEvent::MouseButtonRelease, overlay->mapFrom(Client(), to), Qt::LeftButton, Qt::NoButton);
        return overlay;
    }

    // What the engine draws for the text with its box at a picture point, fitted to
    // the room up to the picture's right edge.
    ImageBuffer Expected(const ImageBuffer& before, const QString& text, QPoint at) const
    {
        const TextSettings s = TextSettingsFromTask(task->Task());
        const TextFont font(s);
        const QSize size = FitBoxToText(text, PictureWidth - at.x(), font, s);
        ImageBuffer picture = DuplicateBlock(before);
        RenderText(picture, s, text, PixelRect{at.x(), at.y(), at.x() + size.width(), at.y() + size.height()});
        return picture;
    }

private slots:
    void init()
    {
        OpenFrame(frame, box, task, FilledPicture(PictureWidth, PictureHeight, 24, 0xFFFFFF));
        box->Command(ToolText);
    }

    void cleanup() { CloseFrame(frame); }

    void typedTextIsRenderedWhereTheBoxStandsWhenTheToolChanges()
    {
        const ImageBuffer before = DuplicateBlock(task->Task().picture);
        QWidget* text = DragBox({20, 10}, {60, 40});
        QVERIFY(text);
        QCOMPARE(text->objectName(), QString("TamskPaintText"));
        QCOMPARE(Overlay(), text);  // it stays after the release
        // Typing, a mistake taken back, Enter, an accented capital, Home and End.
        QTest::keyClicks(text, "Hellp");
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClicks(text, "o");
        QTest::keyClick(text, Qt::Key_Return);
        TypeComposed(text, QString::fromUtf8("Ét"));
        QTest::sendKeyEvent(QTest::Click, text, Qt::Key_Egrave, QString::fromUtf8("è"), Qt::NoModifier);
        QTest::keyClick(text, Qt::Key_Home);
        QTest::keyClicks(text, ">");
        QTest::keyClick(text, Qt::Key_End);
        QTest::keyClick(text, Qt::Key_Left);
        QTest::keyClicks(text, "-");
        QVERIFY(SamePixels(task->Task().picture, before));  // nothing is written while typing
        const int levels = task->Task().undo.count;
        // But the document shows it: it is modified, and the picture as seen holds the text.
        QVERIFY(DocumentModified(task->Task()));
        QVERIFY(task->windowTitle().endsWith('*'));
        const ImageBuffer shown = VisiblePicture(task->Task());

        box->Command(ToolPen);
        QTRY_VERIFY(!task->Client()->findChild<QWidget*>("TamskPaintText"));
        QVERIFY(SamePixels(task->Task().picture, Expected(before, QString::fromUtf8(">Hello\rÉt-è"), {20, 10})));
        QVERIFY(!SamePixels(task->Task().picture, before));
        QVERIFY(SamePixels(task->Task().picture, shown));
        QTRY_VERIFY(task->Task().modified);
        QCOMPARE(task->Task().undo.count, levels);
        task->Undo();
        QVERIFY(SamePixels(task->Task().picture, before));
    }

    void anEmptyBoxLeavesNoTrace()
    {
        const int levels = task->Task().undo.count;
        QVERIFY(DragBox({20, 10}, {60, 40}));
        QTest::keyClicks(Overlay(), "  ");
        QVERIFY(!DocumentModified(task->Task()));
        const ImageBuffer before = DuplicateBlock(task->Task().picture);
        box->Command(ToolPen);
        QVERIFY(SamePixels(task->Task().picture, before));
        QCOMPARE(task->Task().undo.count, levels);
        QVERIFY(!task->Task().modified);
    }

    void ctrlRightAtFourHundredPercentMovesOnePicturePixel()
    {
        task->SetZoomIndex(7);  // 400 percent
        QApplication::processEvents();
        const ImageBuffer before = DuplicateBlock(task->Task().picture);
        QWidget* text = DragBox({40, 40}, {80, 80});  // picture (10, 10)
        QVERIFY(text);
        QTest::keyClicks(text, "ab");
        const QPoint at = text->pos();
        QTest::keyClick(text, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(text->pos(), at + QPoint(4, 0));
        QTest::keyClick(text, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(text->pos(), at + QPoint(4, 4));
        QTest::keyClick(text, Qt::Key_Left, Qt::ControlModifier);  // and back
        QTest::keyClick(text, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClicks(text, "c");  // the caret stayed at the end
        // The box keeps its picture pixels through a zoom change.
        task->SetZoomIndex(5);
        QApplication::processEvents();
        box->Command(ToolPen);
        QVERIFY(SamePixels(task->Task().picture, Expected(before, "abc", {11, 11})));
    }

    void settingsChangeTheBoxAtOnce()
    {
        TamskPaintSettings* settings = CreateToolSettingsWindow(frame);
        QApplication::processEvents();
        box->Command(ToolPen);
        box->Command(ToolText);  // the settings window shows the text page
        QTRY_COMPARE(settings->Tool(), int(ToolText));
        const ImageBuffer before = DuplicateBlock(task->Task().picture);
        QWidget* text = DragBox({20, 10}, {60, 40});
        QTest::keyClicks(text, "Ab");
        const QSize small = text->size();

        auto* size = settings->findChild<QSpinBox*>("FontSize");
        QVERIFY(size);
        size->setValue(48);  // as the spin arrows do: the box follows at once
        QVERIFY(text->height() > small.height() && text->width() > small.width());
        const int large = text->width();
        settings->findChild<QSpinBox*>("CharSpace")->setValue(200);
        QVERIFY(text->width() > large);
        settings->findChild<QToolButton*>("Bold")->click();
        QCOMPARE(task->Task().settings.textBold, 1);
        QTest::keyClicks(text, "c");
        box->Command(ToolPen);
        QVERIFY(SamePixels(task->Task().picture, Expected(before, "Abc", {20, 10})));
    }

    void pastedTextOpensABoxWithTheTextToolCurrent()
    {
        box->Command(ToolPen);
        const ImageBuffer before = DuplicateBlock(task->Task().picture);
        const int levels = task->Task().undo.count;
        QVERIFY(InsertTextBox(task, "one\ntwo"));
        QWidget* text = Overlay();
        QVERIFY(text);
        QCOMPARE(text->objectName(), QString("TamskPaintText"));
        QCOMPARE(task->Task().tool, int(ToolText));
        QCOMPARE(task->Task().undo.count, levels + 1);
        QTest::keyClicks(text, "!");  // the caret is at the end
        // A press beside the box commits it and makes no new one.
        Send(Client(), QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton);
        QTRY_VERIFY(!Overlay());
        QVERIFY(SamePixels(task->Task().picture, Expected(before, "one\rtwo!", {0, 0})));
    }
};

QTEST_MAIN(TextToolTest)
#include "TextToolTest.moc"
