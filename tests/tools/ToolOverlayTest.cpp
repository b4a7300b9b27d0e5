/*
 * Qt Test cases that drive each tool through synthetic mouse and key events on its overlay widget,
 * then check the picture's pixels, the undo count, the status readout and which overlay is
 * current. Before every test a frame opens with one task window holding a fresh 60 by 40 white
 * picture, and the frame is closed afterwards, so no test sees another's strokes. Resident tools
 * keep an overlay while they are selected. Drag tools such as the rectangle and line get an
 * overlay only after a press on the viewport and lose it on release.
 */
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "support/FrameTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QShortcut>
#include <QtTest>

namespace {

// Builds a 24-bit picture and sets every pixel byte after the header offset to 0xFF, leaving the
// header alone, so each pixel reads as 0xFFFFFF.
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

    // Null when the task has no overlay or it is not a ToolOverlay, which the tests use to see
    // that a drag tool holds none.
    ToolOverlay* Overlay() const { return qobject_cast<ToolOverlay*>(task->Task().overlay.data()); }

private slots:
    // Qt Test calls this before every test function, so each one starts on its own frame, tool box
    // and task window; the 60 by 40 size fixes the corners used below, such as (59, 39).
    void init()
    {
        OpenFrame(frame, box, task, White(60, 40));
    }

    // Runs after each test function, data rows included, so frames never pile up between cases.
    void cleanup() { CloseFrame(frame); }

    void residentOverlaysFollowTheToolAndReselectingDoesNothing()
    {
        box->Command(ToolBrush);
        ToolOverlay* brush = Overlay();
        QVERIFY(brush);
        QCOMPARE(brush->objectName(), QString("TamskPaintBrush"));
        // The overlay covers the picture's client rectangle, which is why later tests send picture
        // coordinates straight to overlays.
        QCOMPARE(brush->geometry(), task->PictureClientRect());
        box->Command(ToolBrush);
        // Reselecting must not rebuild the overlay: the pointer itself, not just the object name,
        // has to match.
        QCOMPARE(Overlay(), brush);
        auto* blend = frame->findChild<QWidget*>("702");
        QVERIFY(!blend->isEnabled());  // the brush does not blend
        box->Command(ToolEllipse);  // a drag tool has no overlay until a press
        QVERIFY(!Overlay());
        QCOMPARE(task->Task().tool, int(ToolEllipse));
        QVERIFY(blend->isEnabled());
    }

    // A horizontal pen stroke along y = 20 from x = 5 to 30 must colour (18, 20), which lies on
    // it, and leave (18, 2) white; a single undo must then restore the pixel.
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
        // QTRY_VERIFY retries while events are processed, so the modified flag may be set after
        // the release returns.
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
        // The press goes to the viewport, not an overlay, because the rectangle tool creates its
        // DragOverlay only on this press; the press alone already records one undo step.
        Send(task->viewport(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        auto* drag = qobject_cast<DragOverlay*>(Overlay());
        QVERIFY(drag);
        QCOMPARE(task->Task().undo.count, 1);
        // Moves are mapped from viewport to overlay coordinates because the overlay sits at the
        // box's origin rather than the viewport's.
        Send(drag, QEvent::MouseMove, drag->mapFrom(task->viewport(), QPoint(30, 25)), Qt::NoButton, Qt::LeftButton);
        // The overlay spans the dragged box: from (10, 10) to (30, 25) gives width 30 - 10 = 20
        // and height 25 - 10 = 15.
        QCOMPARE(drag->geometry(), QRect(10, 10, 20, 15));
        QVERIFY(frame->StatusText(StatusCoordinateField).startsWith("(10,10) - (30,25) [ 20,15 ]"));
        Send(drag, QEvent::MouseButtonRelease, drag->mapFrom(task->viewport(), QPoint(30, 25)), Qt::LeftButton,
             Qt::NoButton);
        // The overlay goes away once the shape is committed, so polling for null waits for the
        // commit.
        QTRY_VERIFY(!Overlay());
        const std::uint8_t* dib = task->Task().picture.Data();
        QCOMPARE(GetImagePixel(dib, 10, 15), 0);   // left edge
        QCOMPARE(GetImagePixel(dib, 20, 17), 0xFFFFFF);  // hollow inside
    }

    void replacerPassesNeverCompoundAndUndoTakesTheDragBack()
    {
        // Back and forth over the same pixels gives what one pass gives: every square
        // reads the picture as it was at the press.
        task->Task().paintColour = 0x0000FF;
        task->Task().paperColour = 0xFFFFFF;
        task->Task().settings.opacity = 128;
        // Every colour counts as paper, so a square reading the painted pixels would paint again.
        task->Task().settings.redTolerance = task->Task().settings.greenTolerance =
            task->Task().settings.blueTolerance = 255;
        box->Command(ToolReplacer);
        ToolOverlay* replacer = Overlay();
        QVERIFY(replacer);
        // The press at (20, 30) and three moves sweep x from 20 to 60 and back twice; with full
        // tolerance and opacity 128, only squares that read the press-time picture leave (40, 30)
        // and (25, 30) at the single-pass colour.
        Send(replacer, QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton, Qt::LeftButton);
        for (QPoint at : {QPoint(60, 30), QPoint(20, 30), QPoint(60, 30)})
            Send(replacer, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        Send(replacer, QEvent::MouseButtonRelease, {60, 30}, Qt::LeftButton, Qt::NoButton);
        // Half of red over white: 255 * 128 / 255 + 255 * 127 / 255 for red, 127 for the others.
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 40, 30), 0x7F7FFF);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 25, 30), 0x7F7FFF);
        // One undo removes the whole drag, moves included, so the press and its moves form one
        // step.
        frame->Command(CmdUndo);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 40, 30), 0xFFFFFF);
    }

    void eyedropperPicksAndReturnsToThePreviousTool()
    {
        // The colour to pick is placed at (7, 8) first, and the brush is selected before the
        // eyedropper so it becomes the tool to return to.
        SetImagePixel(task->Task().picture.Data(), 7, 8, 0x123456);
        box->Command(ToolBrush);
        box->Command(ToolEyedropper);
        QCOMPARE(Overlay()->objectName(), QString("TamskPaintEyedropper"));
        // A right press picks into the fill colour rather than the paint colour.
        Send(Overlay(), QEvent::MouseButtonPress, {7, 8}, Qt::RightButton, Qt::RightButton);
        QCOMPARE(task->Task().fillColour, 0x123456u);
        // A real switch: the eyedropper's overlay goes and the brush's comes.
        QTRY_VERIFY(Overlay() && Overlay()->objectName() == "TamskPaintBrush");
        // The eyedropper's overlay may be deleted later than the switch itself, so its
        // disappearance is polled as well.
        QTRY_VERIFY(!task->Client()->findChild<QWidget*>("TamskPaintEyedropper"));
        QCOMPARE(task->Task().tool, int(ToolBrush));
        QCOMPARE(box->CurrentTool(), int(ToolBrush));
        QCOMPARE(task->Task().settings.previousTool, int(ToolBrush));

        // A left pick takes the paint colour, and the brush then paints with it.
        box->Command(ToolEyedropper);
        Send(Overlay(), QEvent::MouseButtonPress, {7, 8}, Qt::LeftButton, Qt::LeftButton);
        QTRY_VERIFY(Overlay() && Overlay()->objectName() == "TamskPaintBrush");
        QCOMPARE(task->Task().paintColour, 0x123456u);
        // A press and release on one spot are enough for the brush to set the pixel under it.
        Send(Overlay(), QEvent::MouseButtonPress, {40, 20}, Qt::LeftButton, Qt::LeftButton);
        Send(Overlay(), QEvent::MouseButtonRelease, {40, 20}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 40, 20), 0x123456);
    }

    // Each row runs the tip test once with that tool id selected.
    void cursorTipShowsTheColourBesideThePointer_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("eyedropper") << int(ToolEyedropper);
        QTest::newRow("flood fill") << int(ToolBucket);
    }

    void cursorTipShowsTheColourBesideThePointer()
    {
        // A palette picture: the tip shows the colour of the index, not the index.
        QFETCH(int, tool);
        // Index 2's triplet starts at 2 * 3 = 6, so entries 6 to 8 hold its red, green and blue,
        // 0x12, 0x34 and 0x56, which the tip shows as 18, 52 and 86.
        PaletteTriplets palette{};
        palette[6] = 0x12;
        palette[7] = 0x34;
        palette[8] = 0x56;
        ImageBuffer picture = CreateImageBuffer(60, 40, &palette, 8);
        SetImagePixel(picture.Data(), 7, 8, 2);
        // After the 8-bit picture replaces the white one, the task must report a palette image
        // before the tool reads pixels.
        AttachPicture(task->Task(), std::move(picture));
        QCOMPARE(task->Task().imageKind, KindPaletteColour);
        box->Command(tool);
        ToolOverlay* overlay = Overlay();
        Send(overlay, QEvent::MouseMove, {7, 8}, Qt::NoButton, Qt::NoButton);
        auto* tip = task->findChild<QLabel*>("TamskPaintCursorTip");
        QVERIFY(tip && tip->isVisible());
        QCOMPARE(tip->text(), QString("R: 18\nG: 52\nB: 86"));
        // Right of the cursor, level with the pointer, placed once.
        const int cursor = overlay->style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
        // For example, with a small icon size of 16 the cursor is 32, so the tip sits 36 pixels
        // right of and 16 above the pointer's global position.
        QCOMPARE(tip->pos(), overlay->mapToGlobal(QPoint(7, 8)) + QPoint(4 + cursor, -cursor / 2));
    }

    void lineReadoutGivesTheDraggedBoxAndItsSize()
    {
        box->Command(ToolLine);
        // The drag runs backwards, from (30, 25) up to (10, 10), yet the readout must list the
        // smaller corner first and a positive size of 20 by 15, the same text as the rectangle's
        // forward drag.
        Send(task->viewport(), QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton, Qt::LeftButton);
        auto* drag = qobject_cast<DragOverlay*>(Overlay());
        QVERIFY(drag);
        Send(drag, QEvent::MouseMove, drag->mapFrom(task->viewport(), QPoint(10, 10)), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(frame->StatusText(StatusCoordinateField), QString("(10,10) - (30,25) [ 20,15 ]"));
        Send(drag, QEvent::MouseButtonRelease, drag->mapFrom(task->viewport(), QPoint(10, 10)), Qt::LeftButton,
             Qt::NoButton);
        QTRY_VERIFY(!Overlay());
    }

    void ctrlZAfterAPolygonTakesItBack()
    {
        box->Command(ToolPolygon);
        ToolOverlay* polygon = Overlay();
        for (const QPoint p : {QPoint(10, 10), QPoint(40, 10), QPoint(40, 30)}) {
            Send(polygon, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            Send(polygon, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        }
        // Three clicks place the vertices and the double click on the last one ends the polygon,
        // drawing the top edge through (25, 10).
        Send(polygon, QEvent::MouseButtonDblClick, {40, 30}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 25, 10), 0);
        // The accelerator does nothing while its menu item is greyed.
        QVERIFY(frame->Action(CmdUndo)->isEnabled());
        auto* ctrlZ = frame->findChild<QShortcut*>("Accelerator Ctrl+Z");
        QVERIFY(ctrlZ);
        // Emitting activated runs what the key press would run, without a real keyboard event.
        emit ctrlZ->activated();
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 25, 10), 0xFFFFFF);
        // With its only step undone, Undo greys out.
        QVERIFY(!frame->Action(CmdUndo)->isEnabled());
    }

    // One row per way of ending the open polygon; the test body branches on the row's text.
    void anOpenPolygonEndsEveryWayAndEscDropsIt_data()
    {
        QTest::addColumn<QString>("end");
        for (const char* end : {"Esc", "Enter", "double click", "tool change", "menu"})
            QTest::newRow(end) << QString(end);
    }

    void anOpenPolygonEndsEveryWayAndEscDropsIt()
    {
        QFETCH(QString, end);
        TaskData& t = task->Task();
        t.paintColour = 0;
        t.settings.solidFillMode = 1;  // hollow
        t.settings.antialias = 0;
        t.settings.lineThickness = 1;
        box->Command(ToolPolygon);
        ToolOverlay* polygon = Overlay();
        // Kept so that after Esc the picture can be compared byte for byte with memcmp over this
        // buffer's size.
        const ImageBuffer before = DuplicateBlock(t.picture);
        const int undoBefore = t.undo.count;
        for (const QPoint p : {QPoint(10, 10), QPoint(40, 10), QPoint(40, 30)}) {
            Send(polygon, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            Send(polygon, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        }
        // Placing the vertices already adds one undo step, yet (25, 10) stays white: nothing is
        // drawn while the polygon is open.
        QCOMPARE(t.undo.count, undoBefore + 1);
        // Nothing holds the mouse: the tool box and the menus take their clicks.
        QVERIFY(!QWidget::mouseGrabber());
        QCOMPARE(GetImagePixel(t.picture.Data(), 25, 10), 0xFFFFFF);

        if (end == "Esc") {
            QTest::keyClick(polygon, Qt::Key_Escape);
        } else if (end == "Enter") {
            QTest::keyClick(polygon, Qt::Key_Return);
        } else if (end == "double click") {
            Send(polygon, QEvent::MouseButtonDblClick, {40, 30}, Qt::LeftButton, Qt::LeftButton);
        } else if (end == "tool change") {
            box->Command(ToolBrush);
        } else {
            // The second menu-bar entry is opened and hidden again; this interruption must end the
            // polygon like the other ways.
            QMenu* edit = frame->menuBar()->actions().at(1)->menu();
            edit->popup(frame->mapToGlobal(QPoint(0, 0)));
            edit->hide();
        }
        const std::uint8_t* dib = t.picture.Data();
        // Esc alone drops the polygon: the undo step it opened is removed and every byte of the
        // picture matches the earlier buffer.
        if (end == "Esc") {
            QCOMPARE(t.undo.count, undoBefore);
            QVERIFY(std::memcmp(t.picture.Data(), before.Data(), before.Size()) == 0);
            return;
        }
        QCOMPARE(t.undo.count, undoBefore + 1);
        QCOMPARE(GetImagePixel(dib, 25, 10), 0);  // the first edge
        QCOMPARE(GetImagePixel(dib, 40, 20), 0);  // the second
        // The closing edge runs from (40, 30) back to (10, 10); at x = 25 it lies at y = 10 + 15 *
        // 20 / 30 = 20.
        QCOMPARE(GetImagePixel(dib, 25, 20), 0);  // and the closing one
        // Finished, the polygon is no longer open to Esc.
        if (ToolOverlay* overlay = Overlay()) {
            QTest::keyClick(overlay, Qt::Key_Escape);
            QCOMPARE(t.undo.count, undoBefore + 1);
        }
    }

    void clicksBesideThePictureAddNoVertex()
    {
        task->Task().paintColour = 0;
        task->Task().settings.solidFillMode = 1;
        task->Task().settings.antialias = 0;
        // Enlarging the sub-window makes the viewport wider than the 60 by 40 picture, so (150,
        // 30) is on the viewport but outside the picture.
        task->SubWindow()->resize(400, 300);
        QApplication::processEvents();
        box->Command(ToolPolygon);
        ToolOverlay* polygon = Overlay();
        for (const QPoint p : {QPoint(10, 10), QPoint(40, 10)}) {
            Send(polygon, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            Send(polygon, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        }
        // A real click through the window, right of the picture.
        const QPoint beside = task->viewport()->mapTo(frame, QPoint(150, 30));
        QVERIFY(!task->PictureClientRect().contains(QPoint(150, 30)));
        // The click goes through the window handle rather than to the overlay, so it passes
        // through the real widget routing.
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, beside);
        // Return ends the polygon with the vertices it has.
        QTest::keyClick(polygon, Qt::Key_Return);
        // Only the two vertices: a line along y = 10, nothing towards the click.
        const std::uint8_t* dib = task->Task().picture.Data();
        QCOMPARE(GetImagePixel(dib, 25, 10), 0);
        // No column right of the second vertex at x = 40 may change; an edge towards the outside
        // click would mark some of them.
        for (int x = 41; x < 60; ++x)
            for (int y = 0; y < 40; ++y)
                QCOMPARE(GetImagePixel(dib, x, y), 0xFFFFFF);
    }

    void floodFillAndZoomActOnAClick()
    {
        task->Task().paintColour = 0x00FF00;
        box->Command(ToolBucket);
        // The whole picture is one white region, so a fill from (3, 3) must reach the far corner
        // (59, 39), in a single undo step.
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 59, 39), 0x00FF00);
        QCOMPARE(task->Task().undo.count, 1);

        box->Command(ToolZoom);
        // A left click steps the zoom index up to 6 and a middle click steps it back down to 5.
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(task->Task().view.zoomIndex, 6);
        Send(Overlay(), QEvent::MouseButtonPress, {3, 3}, Qt::MiddleButton, Qt::MiddleButton);
        QCOMPARE(task->Task().view.zoomIndex, 5);
    }

    void theZoomToolBringsTheClickedPointToTheMiddle()
    {
        // A 2000 by 1500 picture is larger than the window, so the view can scroll to centre the
        // clicked point.
        AttachPicture(task->Task(), White(2000, 1500));
        task->SizeTaskWindowToPicture();
        task->UpdateScrollBars();
        box->Command(ToolZoom);
        const QPoint click(300, 200);
        // The picture point under the click is taken before zooming, to compare with what the
        // middle of the viewport shows afterwards.
        const ViewPoint clicked = task->ClientToPicture(Overlay()->mapTo(task->viewport(), click));
        Send(Overlay(), QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
        // Lets queued scroll and resize work finish before the viewport is measured.
        QApplication::processEvents();
        QCOMPARE(task->Task().view.zoomIndex, 6);
        const QPoint middle(task->viewport()->width() / 2, task->viewport()->height() / 2);
        const ViewPoint shown = task->ClientToPicture(middle);
        // One pixel of slack allows for rounding when the client point maps back to the picture.
        QVERIFY2(std::abs(shown.x - clicked.x) <= 1 && std::abs(shown.y - clicked.y) <= 1,
                 qPrintable(QString("%1,%2 vs %3,%4").arg(shown.x).arg(shown.y).arg(clicked.x).arg(clicked.y)));
    }

    void withoutATaskWindowTheButtonsAreDisabled()
    {
        // With the only task window closed the tool buttons turn off, yet Command still records
        // the chosen tool in the box.
        task->SubWindow()->close();
        QTRY_VERIFY(frame->TaskWindows().isEmpty());
        QTRY_VERIFY(!box->findChild<QWidget*>("8")->isEnabled());
        box->Command(ToolLine);
        QCOMPARE(box->CurrentTool(), int(ToolLine));
    }
};

// Generates a main that creates the application object and runs every private slot of the class as
// a test.
QTEST_MAIN(ToolOverlayTest)
#include "ToolOverlayTest.moc"
