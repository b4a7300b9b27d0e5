// The selection overlays driven through the real frame: presses on the task
// window, drags and keys on the floating fragment, then the picture's pixels.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "document/VisiblePicture.h"
#include "exchange/Clipboard.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "support/FrameTestSupport.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractButton>
#include <QtTest>

#include <algorithm>

namespace {

// These are the values SetImagePixel writes and GetImagePixel returns for a 24-bit picture, so
// they can be compared directly with At().
constexpr std::uint32_t Red = 0x0000FF, White = 0xFFFFFF;

// Returns true only when both buffers test true, have the same Size() and hold equal data over
// that length. A buffer that tests false never matches anything, not even another one that tests
// false.
bool SamePicture(const ImageBuffer& a, const ImageBuffer& b)
{
    return a && b && a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

// White with a red square at (10, 10)-(20, 20).
ImageBuffer Picture()
{
    // The buffer is 60 by 40 at 24 bits. The red square covers x and y from 10 to 19, so a
    // selection dragged from (10, 10) to (20, 20) lifts exactly that square and nothing else.
    ImageBuffer picture = CreateImageBuffer(60, 40, nullptr, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            SetImagePixel(picture.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? Red : White);
    return picture;
}

} // namespace

// Qt Test runs each private slot as one test and calls init before it and cleanup after it, so
// every test starts on a fresh frame whose single task window holds Picture().
class SelectionToolsTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    // The frame's tool box. OpenFrame sets it, and each tool change in the tests goes through its
    // Command.
    TamskPaintToolbox* box = nullptr;
    // The task window that OpenFrame opens on Picture(). Every pixel check and selection in the
    // tests is made on it.
    TamskPaintTask* task = nullptr;

    // Returns null when the task has no overlay or when the overlay is not a ToolOverlay, because
    // qobject_cast yields null in both cases.
    ToolOverlay* Overlay() const { return qobject_cast<ToolOverlay*>(task->Task().overlay.data()); }
    // Reads the committed picture, not what is shown. While a fragment floats, its old place reads
    // as the paper colour here even though VisiblePicture still shows the square.
    std::int64_t At(int x, int y) const { return GetImagePixel(task->Task().picture.Data(), x, y); }
    // Drags and presses aimed at the picture go to this viewport. Drags that move a fragment go to
    // the overlay instead, with their points mapped against this widget.
    QWidget* Client() const { return task->viewport(); }

private slots:
    void init()
    {
        // Runs before every test, so nothing from one test's selection, undo levels or tool
        // carries over to the next.
        OpenFrame(frame, box, task, Picture());
    }

    void cleanup() { CloseFrame(frame); }

    void aNewWindowStartsOnTheToolBoxsTool()
    {
        // The tool box is set to the pen before the window exists, so the test shows that a new
        // window takes the tool box's current tool.
        box->Command(ToolPen);
        TamskPaintTask* second = frame->CreateTaskWindow(frame->NewDocumentPath());
        AttachPicture(second->Task(), Picture());
        second->SizeTaskWindowToPicture();
        // QTRY_ polls while processing events, because the tool and its overlay may be attached
        // only after CreateTaskWindow returns.
        QTRY_COMPARE(second->Task().tool, int(ToolPen));
        QTRY_VERIFY(second->Task().overlay);
        QCOMPARE(second->Task().overlay->objectName(), QString("TamskPaintPen"));
    }

    void aRectangleSelectionCutsMovesAndCommits()
    {
        box->Command(ToolRectSelect);
        // Copy stays disabled until there is a floating fragment to copy.
        QVERIFY(!frame->Action(CmdCopy)->isEnabled());
        Drag(Client(), Client(), {{10, 10}, {15, 15}, {20, 20}});
        ToolOverlay* overlay = Overlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->objectName(), QString("TamskPaintRectSelect"));
        // A drag from (10, 10) to (20, 20) gives a 10 by 10 box, because the end point is not
        // included.
        QCOMPARE(overlay->geometry(), QRect(10, 10, 10, 10));
        QCOMPARE(At(12, 12), White);  // cut to the paper colour
        QVERIFY(FloatingFragment(task));
        QVERIFY(frame->Action(CmdCopy)->isEnabled());
        QVERIFY(frame->Action(CmdCut)->isEnabled());

        // Drag the fragment 20 pixels right; the status shows the pointer and the box.
        Drag(overlay, Client(), {{15, 15}, {25, 15}, {35, 15}});
        // The drag moves the pointer 35 - 15 = 20 pixels, so the left edge goes from 10 to 30.
        QCOMPARE(overlay->geometry(), QRect(30, 10, 10, 10));
        // The status shows the top-left and the exclusive bottom-right corners, then the width and
        // height in brackets.
        QVERIFY(frame->StatusText(StatusCoordinateField).endsWith("(30,10) - (40,20) [ 10,10 ]"));
        box->Command(ToolPen);  // a tool change commits
        QCOMPARE(At(32, 12), Red);
        QCOMPARE(At(12, 12), White);
        QVERIFY(!frame->Action(CmdCopy)->isEnabled());
        // QTRY_ is used here, unlike the direct check on the picture, because the modified flag
        // may be set by a message handled after the commit.
        QTRY_VERIFY(task->Task().modified);

        frame->Command(CmdUndo);
        QCOMPARE(At(12, 12), Red);
        QCOMPARE(At(32, 12), White);
        // Pending messages are delivered first, so that any late modified message from the undo
        // would show up in the next check.
        QCoreApplication::processEvents();
        QVERIFY(!task->Task().modified);

        // Undo while a moved fragment floats commits it, then takes the level back: the
        // commit's modified message must not mark the restored picture changed again.
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        Drag(Overlay(), Client(), {{15, 15}, {35, 15}});
        frame->Command(CmdUndo);
        // This delivers the commit's queued modified message before the flag is tested. Without
        // it, the check could pass without showing anything.
        QCoreApplication::processEvents();
        QCOMPARE(At(12, 12), Red);
        QVERIFY(!task->Task().modified);
    }

    void aSelectionChangesTheDocumentOnlyWhenItsCommitWould()
    {
        const ImageBuffer original = Picture();
        box->Command(ToolRectSelect);
        // Selected, not moved: the picture has a hole under the fragment, but what the
        // user sees, and what a commit gives, is the picture as it was.
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        QCOMPARE(At(12, 12), White);
        QCoreApplication::processEvents();
        // DocumentModified reports whether committing would change the picture. An unmoved
        // fragment would go back exactly where it came from, so the answer is no.
        QVERIFY(!DocumentModified(task->Task()));
        QVERIFY(!task->windowTitle().endsWith('*'));
        // VisiblePicture composes the floating fragment onto the picture with its hole. Here the
        // result is byte-for-byte equal to the untouched picture.
        QVERIFY(SamePicture(VisiblePicture(task->Task()), original));
        box->Command(ToolPen);
        QCoreApplication::processEvents();
        QVERIFY(!task->Task().modified);
        QVERIFY(SamePicture(task->Task().picture, original));

        // Moved: modified at once, and the visible picture is the commit's.
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        Drag(Overlay(), Client(), {{15, 15}, {35, 15}});
        QVERIFY(DocumentModified(task->Task()));
        QVERIFY(task->windowTitle().endsWith('*'));
        // The stored flag stays clear while the fragment floats, even though DocumentModified and
        // the title already report a change.
        QVERIFY(!task->Task().modified);
        const ImageBuffer shown = VisiblePicture(task->Task());
        QCOMPARE(GetImagePixel(shown.Data(), 32, 12), std::int64_t(Red));
        QCOMPARE(GetImagePixel(shown.Data(), 12, 12), std::int64_t(White));
        box->Command(ToolPen);
        QVERIFY(task->Task().modified);
        // Committing gives exactly the picture that VisiblePicture showed before the tool change.
        QVERIFY(SamePicture(task->Task().picture, shown));
    }

    void duplicateCopiesThePictureAsShownAndLeavesTheSelectionFloating()
    {
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        Drag(Overlay(), Client(), {{15, 15}, {35, 15}});
        const ImageBuffer shown = VisiblePicture(task->Task());
        frame->Command(CmdDuplicate);
        QCOMPARE(frame->TaskWindows().size(), 2);
        // The test does not rely on the order of TaskWindows, so it takes whichever window is not
        // the original.
        TamskPaintTask* copy = frame->TaskWindows().front() == task ? frame->TaskWindows().back()
                                                                     : frame->TaskWindows().front();
        // The copy is made from the visible picture, with the square moved to x 30. It is not made
        // from the committed picture with its hole.
        QVERIFY(SamePicture(copy->Task().picture, shown));
        QCOMPARE(GetImagePixel(copy->Task().picture.Data(), 32, 12), std::int64_t(Red));
        QVERIFY(FloatingFragment(task));
    }

    void clearingAnUnmovedSelectionModifiesTheDocument()
    {
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        QVERIFY(!DocumentModified(task->Task()));
        frame->Command(CmdDelete);
        QVERIFY(!FloatingFragment(task));
        // Deleting discards the lifted pixels and leaves the hole, so the flag is set at once,
        // with no event processing needed.
        QVERIFY(task->Task().modified);
        QCOMPARE(At(12, 12), White);
        QVERIFY(task->windowTitle().endsWith('*'));
    }

    void altKeepsThePictureAndMovingDuplicates()
    {
        box->Command(ToolRectSelect);
        // With Alt held, the selection copies the pixels instead of cutting them, so the square
        // stays in the picture at (12, 12).
        Drag(Client(), Client(), {{10, 10}, {20, 20}}, Qt::AltModifier);
        ToolOverlay* overlay = Overlay();
        QVERIFY(overlay);
        QCOMPARE(At(12, 12), Red);
        Drag(overlay, Client(), {{15, 15}, {45, 15}});
        box->Command(ToolBrush);
        QCOMPARE(At(12, 12), Red);
        // After the 30-pixel move and the commit, two squares remain: the original one and the
        // copy at x 40.
        QCOMPARE(At(42, 12), Red);
    }

    void closingAWindowWithAFloatingCopyAsksFirst()
    {
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}}, Qt::AltModifier);
        Drag(Overlay(), Client(), {{15, 15}, {45, 15}});
        QVERIFY(!task->Task().modified);  // nothing is in the picture yet
        QStringList asked;
        // The zero-delay timer fires inside the message box's own modal event loop during close().
        // It records the question and cancels, which is why close() returns false.
        QTimer::singleShot(0, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                box->button(QMessageBox::Cancel)->click();
            }
        });
        QVERIFY(!task->SubWindow()->close());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(At(42, 12), Red);  // the copy went down before the question
    }

    void handlesResizeNoSmallerThanSevenPixelsAndArrowsNudge()
    {
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        ToolOverlay* overlay = Overlay();
        // Dragging the bottom-right handle to (0, 0) would make the box negative. It stops at 7 by
        // 7 and keeps its top-left at (10, 10).
        Drag(overlay, Client(), {{19, 19}, {0, 0}});  // the bottom-right handle
        QCOMPARE(overlay->geometry(), QRect(10, 10, 7, 7));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(overlay, Qt::Key_Right);
        QTest::keyClick(overlay, Qt::Key_Down);
        // Three steps right and one step down move the box one pixel each, from (10, 10) to (13,
        // 11).
        QCOMPARE(overlay->geometry(), QRect(13, 11, 7, 7));
        // A nudge that would put the fragment wholly outside is ignored.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(overlay, Qt::Key_Left);
        // QRect::right() is left + width - 1, so a right() of 0 puts the left edge at -6. Only one
        // column of the seven stays over the picture, and the remaining steps to the left are
        // refused.
        QCOMPARE(overlay->geometry().right(), 0);
        box->Command(ToolPen);  // commits the shrunk fragment partly outside the picture
        QCOMPARE(At(0, 15), Red);
        QCOMPARE(At(12, 12), White);
    }

    void theLassoSelectsItsPathAndAPressBesideItCommits()
    {
        box->Command(ToolLasso);
        ToolOverlay* lasso = Overlay();
        QCOMPARE(lasso->objectName(), QString("TamskPaintLasso"));
        // The lasso path spans 8 to 22 on both axes, giving the bounding box QRect(8, 8, 14, 14).
        Drag(lasso, Client(), {{8, 8}, {22, 8}, {22, 22}, {8, 22}});
        QCOMPARE(Overlay(), lasso);
        QCOMPARE(lasso->geometry(), QRect(8, 8, 14, 14));
        QCOMPARE(At(15, 15), White);
        QVERIFY(FloatingFragment(task));
        QCOMPARE(FloatingFragment(task)->kind, int(SelectionLasso));

        // The press at (50, 35) lies outside the fragment, so it commits. The fragment was never
        // moved, so the square returns whole.
        Send(Client(), QEvent::MouseButtonPress, {50, 35}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!FloatingFragment(task));
        QCOMPARE(Overlay(), lasso);  // the lasso waits for the next selection
        // After the commit, the same lasso overlay spreads back over the whole picture, ready for
        // the next path.
        QCOMPARE(lasso->geometry(), task->PictureClientRect());
        QCOMPARE(At(15, 15), Red);
    }

    void undoBringsBackTheToolOfItsLevelInTheToolBoxToo()
    {
        box->Command(ToolLasso);
        Drag(Overlay(), Client(), {{8, 8}, {22, 8}, {22, 22}, {8, 22}});
        // Switching to the wand commits the floating lasso fragment, which creates the undo level
        // that the next command takes back.
        box->Command(ToolWand);  // commits the lasso
        QCOMPARE(Overlay()->objectName(), QString("TamskPaintWand"));
        frame->Command(CmdUndo);
        // Undo restores the tool recorded with the level, both in the task and in the tool box,
        // and rebuilds the lasso overlay with the fragment's pixels back in place.
        QCOMPARE(task->Task().tool, int(ToolLasso));
        QCOMPARE(box->CurrentTool(), int(ToolLasso));
        QVERIFY(Overlay());
        QCOMPARE(Overlay()->objectName(), QString("TamskPaintLasso"));
        QCOMPARE(At(15, 15), Red);
    }

    void theWandSelectsTheRegionUnderAClick()
    {
        box->Command(ToolWand);
        ToolOverlay* wand = Overlay();
        // A click at (12, 12) inside the square selects exactly the 10 by 10 square, and lifts it
        // from the picture.
        Send(wand, QEvent::MouseButtonPress, {12, 12}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(wand->geometry(), QRect(10, 10, 10, 10));
        QCOMPARE(At(12, 12), White);
        QVERIFY(frame->Action(CmdClear)->isEnabled());
        // An empty click on the fragment's own window moves nothing and commits nothing.
        frame->Command(CmdClear);
        QVERIFY(!FloatingFragment(task));
        // Clear drops the lifted pixels, so the hole stays white. The wand overlay stays in place
        // for the next click.
        QCOMPARE(At(12, 12), White);
        QCOMPARE(Overlay(), wand);
    }

    void selectAllThenDeleteClearsThePicture()
    {
        box->Command(ToolPen);
        // Select All switches a pen window to rectangle selection, in both the task and the tool
        // box, and lifts the whole 60 by 40 picture.
        frame->Command(CmdSelectAll);
        QCOMPARE(task->Task().tool, int(ToolRectSelect));
        QCOMPARE(box->CurrentTool(), int(ToolRectSelect));
        const Fragment* fragment = FloatingFragment(task);
        QVERIFY(fragment);
        QCOMPARE(QSize(fragment->Width(), fragment->Height()), QSize(60, 40));
        frame->Command(CmdDelete);
        // The overlay may go away only after event processing, so the test waits for it. Both a
        // pixel inside the square and the far corner (59, 39) then read white.
        QTRY_VERIFY(!Overlay());
        QCOMPARE(At(12, 12), White);
        QCOMPARE(At(59, 39), White);
    }

    void theFragmentFollowsTheZoom()
    {
        box->Command(ToolRectSelect);
        Drag(Client(), Client(), {{10, 10}, {20, 20}});
        ToolOverlay* overlay = Overlay();
        task->SetZoomIndex(6);  // 200 percent
        // At 200 percent, the overlay's client geometry doubles from (10, 10, 10, 10) to (20, 20,
        // 20, 20). The test waits because the new geometry may arrive after SetZoomIndex returns.
        QTRY_COMPARE(overlay->geometry(), QRect(20, 20, 20, 20));
        box->Command(ToolPen);
        QCOMPARE(At(12, 12), Red);  // back where it was, unscaled
        // The commit puts the fragment back in picture pixels at 10 to 19, so x 21 is still white:
        // the fragment was not placed at its zoomed position.
        QCOMPARE(At(21, 12), White);
    }
};

// QTEST_MAIN supplies main() and the QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(SelectionToolsTest)
#include "SelectionToolsTest.moc"
