/*
 * Drives the main frame and its picture windows through Qt Test: which commands are enabled, where
 * new windows land, how closing asks about unsaved pictures, cascade and tile beside the docked
 * tool box, wheel scrolling and zoom, undo and redo, duplication, the restored frame size and the
 * command line path. Each test builds its own frame and adds windows through NewPictureWindow.
 * Message boxes are answered by MessageAnswer, which queues a click that runs inside the box's own
 * event loop. Configuration is reset before every test, and tests clear the modified flag of their
 * windows before the frame goes away.
 */
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QShortcut>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Answers the next message box with the given button and records its text.
struct MessageAnswer {
    // Texts of the boxes answered so far, in order.
    QStringList texts;
    // Each call answers one box only; the zero timer fires once the modal box's loop is running,
    // and it captures this, so the MessageAnswer must outlive the box.
    void Next(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No modal box is open when the timer fires, so nothing is recorded.
            if (!box)
                return;
            texts << box->text();
            // A box without the asked button is rejected instead, so the test does not hang on it.
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->reject();
        });
    }
};

// Opens a window on a new untitled path and attaches a blank 24-bit picture, 64 by 48 unless
// asked; the last three steps size the window and its scroll bars to the picture and refresh the
// frame's commands, which the tests then check.
TamskPaintTask* NewPictureWindow(TamskPaint& frame, int w = 64, int h = 48)
{
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    AttachPicture(task->Task(), CreateImageBuffer(w, h, nullptr, 24));
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    frame.UpdateDocumentCommands();
    return task;
}

} // namespace

class TaskWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test; StartMaximized is off so frame sizes are the ones the tests set.
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
    }

    void documentCommandsFollowTheTaskWindows()
    {
        TamskPaint frame;
        frame.show();
        // With no picture open, every document command is disabled.
        for (int id : DocumentCommands)
            QVERIFY2(!frame.Action(id)->isEnabled(), qPrintable(QString::number(id)));

        TamskPaintTask* task = NewPictureWindow(frame);
        QCOMPARE(frame.CurrentTask(), task);
        QVERIFY(frame.Action(CmdSaveAs)->isEnabled());
        QVERIFY(frame.Action(CmdDuplicate)->isEnabled());
        QVERIFY(!frame.Action(CmdUndo)->isEnabled());
        // The picture is already true colour, so converting to it is greyed while converting to
        // mono is not.
        QVERIFY(!frame.Action(CmdToTrueColour)->isEnabled());
        QVERIFY(frame.Action(CmdToMono)->isEnabled());
        // The first new document of a fresh frame is named UntitledPicture1.png.
        QVERIFY(task->Task().fileName.endsWith("UntitledPicture1.png"));
        // What is not built yet is greyed and says what it will do; so are the selection's commands.
        for (int id : {CmdAdjust, CmdScrapbookAdd, CmdCut, CmdCopy, CmdClear})
            QVERIFY2(!frame.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        // Adjust and the Darkroom live in the filter library, which this test does not load.
        QVERIFY(!frame.Action(CmdDarkroom)->isEnabled());

        // Cleared so closing asks nothing; the window list empties and Save greys out only after
        // the close is processed, hence QTRY.
        task->Task().modified = false;
        task->SubWindow()->close();
        QTRY_VERIFY(frame.TaskWindows().isEmpty());
        QTRY_VERIFY(!frame.Action(CmdSave)->isEnabled());
    }

    void theEleventhWindowTakesTheFirstCascadeSlot()
    {
        TamskPaint frame;
        frame.resize(1000, 800);
        frame.show();
        QList<QPoint> positions;
        // Eleven small windows: the eleventh returns to where the first stood, while the second
        // sits elsewhere.
        for (int i = 0; i < 11; ++i)
            positions << NewPictureWindow(frame, 8, 8)->SubWindow()->pos();
        QCOMPARE(positions[10], positions[0]);
        QVERIFY(positions[1] != positions[0]);
        for (TamskPaintTask* t : frame.TaskWindows())
            t->Task().modified = false;
    }

    void closingAsksEveryModifiedDocumentAndCancelKeepsOnlyThatOne()
    {
        // Allocated on the heap so it is deleted only after its final close succeeds.
        auto* frame = new TamskPaint;
        frame->show();
        QPointer<TamskPaintTask> first = NewPictureWindow(*frame);
        QPointer<TamskPaintTask> second = NewPictureWindow(*frame);
        first->Task().modified = true;
        second->Task().modified = true;

        MessageAnswer answers;
        // The first box gets Cancel; the answer for the second is queued 50 ms later, once the
        // first box is gone, because each Next answers one box.
        answers.Next(QMessageBox::Cancel);
        QTimer::singleShot(50, [&] { answers.Next(QMessageBox::No); });
        QVERIFY(!frame->close());
        QCOMPARE(answers.texts.size(), 2);  // the second was asked although the first said Cancel
        // The question begins with "The file" and a line break, followed by the name.
        QVERIFY(answers.texts[0].startsWith("The file\n"));
        QVERIFY(answers.texts[0].contains("has not been saved."));
        // Only the window answered No closes; the one answered Cancel and the frame stay.
        QTRY_COMPARE(frame->TaskWindows().size(), 1);
        QCOMPARE(frame->TaskWindows().front(), first.data());
        QVERIFY(frame->isVisible());
        first->Task().modified = false;
        // With nothing unsaved the close goes through.
        QVERIFY(frame->close());
        delete frame;
    }

    void cascadeAndTileUseTheAreaTheToolBoxLeavesFree()
    {
        TamskPaint frame;
        frame.resize(1200, 900);
        frame.show();
        // The tool framework is installed before the tool box is created and docked; processEvents
        // lets the dock take its place before the free area is read.
        InstallToolFramework();
        TamskPaintToolbox* box = CreateToolBox(&frame);
        box->Command(ToolBoxDock);
        QApplication::processEvents();
        const QRect free = frame.FreeWorkspaceArea();
        // The free area starts right of the docked box.
        QVERIFY(free.left() >= box->width());
        QList<TamskPaintTask*> tasks;
        for (int i = 0; i < 3; ++i)
            tasks << NewPictureWindow(frame, 200 + 40 * i, 150);
        // The middle window is shrunk so the layouts must place a window of a different size.
        tasks[1]->SubWindow()->resize(130, 130);
        for (const char* keys : {"Shift+F5", "Shift+F4"}) {
            // Shortcuts are found by object name; Shift+F5 cascades and Shift+F4 tiles, so the
            // windows end tiled.
            auto* shortcut = frame.findChild<QShortcut*>(QStringLiteral("Accelerator %1").arg(keys));
            QVERIFY2(shortcut, keys);
            emit shortcut->activated();
            for (TamskPaintTask* t : tasks) {
                const QRect g = t->SubWindow()->geometry();
                QVERIFY2(free.contains(g), keys);
                if (QString(keys) == "Shift+F5")  // cascade shows the whole picture again
                    QVERIFY(t->viewport()->width() >= ImageWidth(t->Task().picture.Data()));
            }
        }
        // Tiled, the three windows share the free area without overlapping.
        QVERIFY(!tasks[0]->SubWindow()->geometry().intersects(tasks[1]->SubWindow()->geometry()));
        QVERIFY(!tasks[1]->SubWindow()->geometry().intersects(tasks[2]->SubWindow()->geometry()));
        tasks[0]->SubWindow()->resize(20, 20);
        // A 20 by 20 request is clamped to the square minimum window size.
        QCOMPARE(tasks[0]->SubWindow()->size(), QSize(MinimumTaskWindowSize, MinimumTaskWindowSize));
        tasks[0]->SubWindow()->showMaximized();
        // Even maximized, the viewport starts no further left than the free area.
        QTRY_VERIFY(tasks[0]->viewport()->geometry().left() >= free.left());
        for (TamskPaintTask* t : frame.TaskWindows())
            t->Task().modified = false;
    }

    void theWheelScrollsATenthOfTheViewAndCtrlZoomsAroundThePointer()
    {
        TamskPaint frame;
        frame.resize(1000, 800);
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 4000, 3000);
        task->SetZoomIndex(2);  // 25 percent
        QApplication::processEvents();
        // One notch down scrolls a tenth of the view's height in screen pixels, turned into
        // picture pixels at 25 percent: a 600 pixel view scrolls 60 screen pixels, 240 picture
        // pixels.
        const int view = task->viewport()->height();
        QWheelEvent down(QPointF(50, 50), task->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(task->viewport(), &down);
        QCOMPARE(task->Task().view.scrollY, (view / 10) * 100 / 25);
        // With Shift the same notch scrolls sideways by a tenth of the view's width.
        QWheelEvent sideways(QPointF(50, 50), task->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                             QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(task->viewport(), &sideways);
        QCOMPARE(task->Task().view.scrollX, (task->viewport()->width() / 10) * 100 / 25);

        const QPoint pointer(120, 90);
        // The picture point under the pointer before zooming must stay under it afterwards, within
        // two pixels of rounding.
        const ViewPoint under = task->ClientToPicture(pointer);
        QWheelEvent zoom(QPointF(pointer), task->viewport()->mapToGlobal(QPointF(pointer)), QPoint(),
                         QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(task->viewport(), &zoom);
        QApplication::processEvents();
        // One notch up with Ctrl steps the zoom index from 2 to 3.
        QCOMPARE(task->Task().view.zoomIndex, 3);
        const ViewPoint after = task->ClientToPicture(pointer);
        QVERIFY(std::abs(after.x - under.x) <= 2 && std::abs(after.y - under.y) <= 2);
        task->Task().modified = false;
    }

    void zoomFromTheSystemMenuMatchesTheZoomListAndCtrlWheelSteps()
    {
        TamskPaint frame;
        frame.resize(1000, 800);
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 300, 200);
        // The system menu's zoom entries carry their command id as data; the seventh step,
        // CmdZoomStep0 + 6, is 200 percent.
        QAction* step200 = nullptr;
        for (QAction* a : task->SubWindow()->systemMenu()->actions())
            if (a->data().toInt() == CmdZoomStep0 + 6)
                step200 = a;
        QVERIFY(step200);
        QCOMPARE(step200->text(), QString("200 percent"));
        step200->trigger();
        QCOMPARE(task->Task().view.zoomIndex, 6);
        // The zoom list, the combo box named 701, follows the menu choice.
        QCOMPARE(frame.findChild<QComboBox*>("701")->currentIndex(), 6);
        QVERIFY(step200->isChecked());
        // The window grows to show the picture at the new zoom, within the workspace.
        QVERIFY(task->viewport()->width() > 300);

        // Ctrl and a notch up step the zoom by one entry.
        QWheelEvent up(QPointF(5, 5), task->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(task->viewport(), &up);
        QCOMPARE(task->Task().view.zoomIndex, 7);
        // Index 9 is the last entry in the table, so a further step up leaves it there.
        task->SetZoomIndex(9);
        QApplication::sendEvent(task->viewport(), &up);
        QCOMPARE(task->Task().view.zoomIndex, 9);  // nothing beyond the table
    }

    void redoReturnsToTheSamePixelsFlagAndColoursUntilANewChange()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 4, 4);
        TaskData& t = task->Task();
        // Three strokes, each pushing an undo level first, set pixel (1,1) to 1, 2 and 3 and the
        // paint colour to 0x10, 0x20 and 0x30.
        for (std::uint32_t i = 1; i <= 3; ++i) {
            task->PushUndo();
            SetImagePixel(t.picture.Data(), 1, 1, i);
            t.modified = true;
            t.paintColour = i * 0x10;
        }
        QVERIFY(!frame.Action(CmdRedo)->isEnabled());
        // Three undos return to the blank picture and the unmodified state the first push saved.
        for (int i = 0; i < 3; ++i)
            frame.Command(CmdUndo);
        QCOMPARE(GetImagePixel(t.picture.Data(), 1, 1), 0);
        QVERIFY(!t.modified);
        QVERIFY(frame.Action(CmdRedo)->isEnabled());
        auto* ctrlY = frame.findChild<QShortcut*>("Accelerator Ctrl+Y");
        // Ctrl+Y redoes all three, bringing back the last stroke's pixel, modified flag and
        // colour.
        for (int i = 0; i < 3; ++i)
            emit ctrlY->activated();
        QCOMPARE(GetImagePixel(t.picture.Data(), 1, 1), 3);
        QVERIFY(t.modified);
        QCOMPARE(t.paintColour, 0x30u);
        QVERIFY(!frame.Action(CmdRedo)->isEnabled());

        frame.Command(CmdUndo);
        QVERIFY(frame.Action(CmdRedo)->isEnabled());
        // A new push after an undo drops the redo levels.
        task->PushUndo();  // a new stroke
        QVERIFY(!frame.Action(CmdRedo)->isEnabled());
        t.modified = false;
    }

    void undoRestoresTheLevelAndWarnsWhenEmpty()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 4, 4);
        TaskData& t = task->Task();
        // The free PushUndo works on the task data, so UpdateDocumentCommands follows to refresh
        // Undo's enabled state.
        PushUndo(t);
        SetImagePixel(t.picture.Data(), 1, 1, 0x123456);
        t.modified = true;
        t.paintColour = 0x00FF00;
        frame.UpdateDocumentCommands();
        QVERIFY(frame.Action(CmdUndo)->isEnabled());

        // Undo restores the pixel, the modified flag and the paint colour saved by the push.
        frame.Command(CmdUndo);
        QCOMPARE(GetImagePixel(t.picture.Data(), 1, 1), 0);
        QVERIFY(!t.modified);
        QCOMPARE(t.paintColour, 0u);
        QVERIFY(!frame.Action(CmdUndo)->isEnabled());

        MessageAnswer answers;
        // With no level left, Undo shows the internal error string in a message box.
        answers.Next(QMessageBox::Ok);
        task->Undo();
        QCOMPARE(answers.texts, QStringList{LoadString(StrUndoInternalError)});
    }

    void duplicateOpensAModifiedCopy()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 5, 3);
        task->Task().paintColour = 0x123456;  // the copy's colours come from the Default keys
        SetImagePixel(task->Task().picture.Data(), 4, 2, 0xFF);
        frame.Command(CmdDuplicate);
        QCOMPARE(frame.TaskWindows().size(), 2);
        TamskPaintTask* copy = frame.TaskWindows().back();
        // The duplicate is new and unsaved, so it starts modified.
        QVERIFY(copy->Task().modified);
        // The title is the file's name with a mark for unsaved changes; the path is in the tip.
        QVERIFY(copy->SubWindow()->windowTitle().endsWith(".png*"));
        QCOMPARE(copy->SubWindow()->toolTip(), copy->Task().fileName);
        QCOMPARE(GetImagePixel(copy->Task().picture.Data(), 4, 2), 0xFF);
        QVERIFY(copy->Task().fileName.contains("UntitledPicture"));
        // Only the low 24 bits of the configured default are the colour.
        QCOMPARE(copy->Task().paintColour, Config.DefaultPaintColour & 0xFFFFFF);
        for (TamskPaintTask* w : frame.TaskWindows())
            w->Task().modified = false;
    }

    void frameGeometryRestoresAtLeast620By460()
    {
        // A stored 100 by 100 rectangle is smaller than the minimum, so the frame is shown at 620
        // by 460.
        Config.StickyWindowLeft = 10;
        Config.StickyWindowTop = 20;
        Config.StickyWindowRight = 110;
        Config.StickyWindowBottom = 120;
        TamskPaint frame;
        // The frame reads the configuration file at creation; keep the values under test.
        Config.StickyWindowLeft = 10;
        Config.StickyWindowTop = 20;
        Config.StickyWindowRight = 110;
        Config.StickyWindowBottom = 120;
        Config.StartMaximized = 0;
        frame.show();
        QCOMPARE(frame.size(), QSize(620, 460));
    }

    void theCommandLineTakesOnePathWithoutQuotes()
    {
        TamskPaint frame;
        QString opened;
        // Replaces the static open handler so no file is opened; it records the path the frame
        // passes.
        TamskPaint::OpenFileHandler = [&](TamskPaint*, const QString& path, bool) {
            opened = path;
            return nullptr;
        };
        // Surrounding quotes are removed; the open happens later, so QTRY waits for it.
        QVERIFY(frame.QueueCommandLinePath("\"/tmp/some picture.png\""));
        QTRY_COMPARE(opened, QString("/tmp/some picture.png"));
        MessageAnswer answers;
        answers.Next(QMessageBox::Ok);
        // A 261 character path is refused with one message box.
        QVERIFY(!frame.QueueCommandLinePath(QString(261, 'a')));
        QCOMPARE(answers.texts.size(), 1);
        // Cleared so the handler, which refers to locals, does not outlive this test.
        TamskPaint::OpenFileHandler = nullptr;
    }
};

// Creates the application and runs every private slot in turn, calling init before each; the moc
// include follows because the class is declared in this file.
QTEST_MAIN(TaskWindowTest)
#include "TaskWindowTest.moc"
