#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QtTest>

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

ImageBuffer White(int w, int h)
{
    ImageBuffer picture = CreateImageBuffer(w, h, nullptr, 24);
    std::memset(picture.Data() + PixelDataOffset(24), 0xFF, picture.Size() - PixelDataOffset(24));
    return picture;
}

} // namespace

class ToolOverlayTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;

    ToolOverlay* Overlay() const { return qobject_cast<ToolOverlay*>(task->Task().overlay.data()); }

private slots:
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        frame = new TamskPaint;
        frame->resize(900, 700);
        frame->show();
        InstallToolFramework();
        box = CreateToolBox(frame);
        task = frame->CreateTaskWindow(frame->NewDocumentPath());
        AttachPicture(task->Task(), White(60, 40));
        task->SizeTaskWindowToPicture();
        task->UpdateScrollBars();
        frame->UpdateDocumentCommands();
        QApplication::processEvents();
    }

    void cleanup()
    {
        for (TamskPaintTask* t : frame->TaskWindows())
            t->Task().modified = false;
        delete frame;
    }

    void residentOverlaysFollowTheToolAndReselectingDoesNothing()
    {
        box->Command(ToolBrush);
        ToolOverlay* brush = Overlay();
        QVERIFY(brush);
        QCOMPARE(brush->objectName(), QString("TamskPaintBrush"));
        QCOMPARE(brush->geometry(), task->PictureClientRect());
        box->Command(ToolBrush);
        QCOMPARE(Overlay(), brush);
        auto* blend = frame->findChild<QWidget*>("702");
        QVERIFY(!blend->isEnabled());  // the brush does not blend
        box->Command(ToolEllipse);  // a drag tool has no overlay until a press
        QVERIFY(!Overlay());
        QCOMPARE(task->Task().tool, int(ToolEllipse));
        QVERIFY(blend->isEnabled());
    }

    void aBrushStrokePaintsAndUndoTakesItBack()
    {
        task->Task().paintColour = 0x0000FF;
        box->Command(ToolPen);
        ToolOverlay* pen = Overlay();
        Send(pen, QEvent::MouseButtonPress, {5, 20}, Qt::LeftButton, Qt::LeftButton);
        Send(pen, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::LeftButton);
        Send(pen, QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 18, 20), 0x0000FF);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 18, 2), 0xFFFFFF);
        QTRY_VERIFY(task->Task().modified);
        QVERIFY(frame->Action(CmdUndo)->isEnabled());
        frame->Command(CmdUndo);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 18, 20), 0xFFFFFF);
    }

    void aDraggedRectangleCommitsOnRelease()
    {
        task->Task().paintColour = 0;
        task->Task().settings.solidFillMode = 1;  // hollow
        task->Task().settings.antialias = 0;
        box->Command(ToolRectangle);
        Send(task->viewport(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        auto* drag = qobject_cast<DragOverlay*>(Overlay());
        QVERIFY(drag);
        QCOMPARE(task->Task().undo.count, 1);
        Send(drag, QEvent::MouseMove, drag->mapFrom(task->viewport(), QPoint(30, 25)), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(drag->geometry(), QRect(10, 10, 20, 15));
        QVERIFY(frame->StatusText(StatusCoordinateField).startsWith("(10,10) - (30,25) [ 20,15 ]"));
        Send(drag, QEvent::MouseButtonRelease, drag->mapFrom(task->viewport(), QPoint(30, 25)), Qt::LeftButton,
             Qt::NoButton);
        QTRY_VERIFY(!Overlay());
        const std::uint8_t* dib = task->Task().picture.Data();
        QCOMPARE(GetImagePixel(dib, 10, 15), 0);   // left edge
        QCOMPARE(GetImagePixel(dib, 20, 17), 0xFFFFFF);  // hollow inside
    }

    void eyedropperPicksAndReturnsToThePreviousTool()
    {
        SetImagePixel(task->Task().picture.Data(), 7, 8, 0x123456);
        box->Command(ToolBrush);
        box->Command(ToolEyedropper);
        Send(Overlay(), QEvent::MouseButtonPress, {7, 8}, Qt::RightButton, Qt::RightButton);
        QCOMPARE(task->Task().fillColour, 0x123456u);
        QTRY_COMPARE(task->Task().tool, int(ToolBrush));
        QCOMPARE(task->Task().settings.previousTool, int(ToolBrush));
    }

    void floodFillAndZoomActOnAClick()
    {
        task->Task().paintColour = 0x00FF00;
        box->Command(ToolBucket);
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 59, 39), 0x00FF00);
        QCOMPARE(task->Task().undo.count, 1);

        box->Command(ToolZoom);
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(task->Task().view.zoomIndex, 6);
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::MiddleButton, Qt::MiddleButton);
        QCOMPARE(task->Task().view.zoomIndex, 5);
    }

    void withoutATaskWindowTheButtonsAreDisabled()
    {
        task->SubWindow()->close();
        QTRY_VERIFY(frame->TaskWindows().isEmpty());
        QTRY_VERIFY(!box->findChild<QWidget*>("8")->isEnabled());
        box->Command(ToolLine);
        QCOMPARE(box->CurrentTool(), int(ToolLine));
    }
};

QTEST_MAIN(ToolOverlayTest)
#include "ToolOverlayTest.moc"
