#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Answers the next message box with the given button and records its text.
struct MessageAnswer {
    QStringList texts;
    void Next(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->reject();
        });
    }
};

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
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
    }

    void documentCommandsFollowTheTaskWindows()
    {
        TamskPaint frame;
        frame.show();
        for (int id : DocumentCommands)
            QVERIFY2(!frame.Action(id)->isEnabled(), qPrintable(QString::number(id)));

        TamskPaintTask* task = NewPictureWindow(frame);
        QCOMPARE(frame.CurrentTask(), task);
        QVERIFY(frame.Action(CmdSaveAs)->isEnabled());
        QVERIFY(frame.Action(CmdDuplicate)->isEnabled());
        QVERIFY(!frame.Action(CmdUndo)->isEnabled());
        QVERIFY(!frame.Action(CmdToTrueColour)->isEnabled());
        QVERIFY(frame.Action(CmdToMono)->isEnabled());
        QVERIFY(task->Task().fileName.endsWith("UntitledPicture1.png"));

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
        for (int i = 0; i < 11; ++i)
            positions << NewPictureWindow(frame, 8, 8)->SubWindow()->pos();
        QCOMPARE(positions[10], positions[0]);
        QVERIFY(positions[1] != positions[0]);
        for (TamskPaintTask* t : frame.TaskWindows())
            t->Task().modified = false;
    }

    void closingAsksForEachModifiedDocumentAndCancelStops()
    {
        auto* frame = new TamskPaint;
        frame->show();
        TamskPaintTask* first = NewPictureWindow(*frame);
        QPointer<TamskPaintTask> second = NewPictureWindow(*frame);
        first->Task().modified = true;
        second->Task().modified = true;

        MessageAnswer answers;
        answers.Next(QMessageBox::No);
        QTimer::singleShot(50, [&] { answers.Next(QMessageBox::Cancel); });
        QVERIFY(!frame->close());
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(answers.texts[0].startsWith("The file\n"));
        QVERIFY(answers.texts[0].contains("has not been saved."));
        QTRY_COMPARE(frame->TaskWindows().size(), 1);
        QCOMPARE(frame->TaskWindows().front(), second.data());
        QVERIFY(frame->isVisible());
        second->Task().modified = false;
        QVERIFY(frame->close());
        delete frame;
    }

    void zoomFromTheSystemMenuMatchesTheZoomListAndCtrlWheelSteps()
    {
        TamskPaint frame;
        frame.resize(1000, 800);
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 300, 200);
        QAction* step200 = nullptr;
        for (QAction* a : task->SubWindow()->systemMenu()->actions())
            if (a->data().toInt() == CmdZoomStep0 + 6)
                step200 = a;
        QVERIFY(step200);
        QCOMPARE(step200->text(), QString("200 percent"));
        step200->trigger();
        QCOMPARE(task->Task().view.zoomIndex, 6);
        QCOMPARE(frame.findChild<QComboBox*>("701")->currentIndex(), 6);
        QVERIFY(step200->isChecked());
        // The window grows to show the picture at the new zoom, within the workspace.
        QVERIFY(task->viewport()->width() > 300);

        QWheelEvent up(QPointF(5, 5), task->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(task->viewport(), &up);
        QCOMPARE(task->Task().view.zoomIndex, 7);
        task->SetZoomIndex(9);
        QApplication::sendEvent(task->viewport(), &up);
        QCOMPARE(task->Task().view.zoomIndex, 9);  // nothing beyond the table
    }

    void undoRestoresTheLevelAndWarnsWhenEmpty()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 4, 4);
        TaskData& t = task->Task();
        PushUndo(t);
        SetImagePixel(t.picture.Data(), 1, 1, 0x123456);
        t.modified = true;
        t.paintColour = 0x00FF00;
        frame.UpdateDocumentCommands();
        QVERIFY(frame.Action(CmdUndo)->isEnabled());

        frame.Command(CmdUndo);
        QCOMPARE(GetImagePixel(t.picture.Data(), 1, 1), 0);
        QVERIFY(!t.modified);
        QCOMPARE(t.paintColour, 0u);
        QVERIFY(!frame.Action(CmdUndo)->isEnabled());

        MessageAnswer answers;
        answers.Next(QMessageBox::Ok);
        task->Undo();
        QCOMPARE(answers.texts, QStringList{LoadString(StrUndoInternalError)});
    }

    void duplicateOpensAModifiedCopy()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, 5, 3);
        SetImagePixel(task->Task().picture.Data(), 4, 2, 0xFF);
        frame.Command(CmdDuplicate);
        QCOMPARE(frame.TaskWindows().size(), 2);
        TamskPaintTask* copy = frame.TaskWindows().back();
        QVERIFY(copy->Task().modified);
        QCOMPARE(GetImagePixel(copy->Task().picture.Data(), 4, 2), 0xFF);
        QVERIFY(copy->Task().fileName.contains("UntitledPicture"));
        for (TamskPaintTask* w : frame.TaskWindows())
            w->Task().modified = false;
    }

    void frameGeometryRestoresAtLeast620By460()
    {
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
        TamskPaint::OpenFileHandler = [&](TamskPaint*, const QString& path, bool) {
            opened = path;
            return nullptr;
        };
        QVERIFY(frame.QueueCommandLinePath("\"/tmp/some picture.png\""));
        QTRY_COMPARE(opened, QString("/tmp/some picture.png"));
        MessageAnswer answers;
        answers.Next(QMessageBox::Ok);
        QVERIFY(!frame.QueueCommandLinePath(QString(261, 'a')));
        QCOMPARE(answers.texts.size(), 1);
        TamskPaint::OpenFileHandler = nullptr;
    }
};

QTEST_MAIN(TaskWindowTest)
#include "TaskWindowTest.moc"
