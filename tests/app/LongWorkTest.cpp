// Long work on big pictures, driven through the real frame offscreen: saves, opens,
// conversions and canvas changes on a worker, with the progress bar, Cancel and the
// document locked meanwhile.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/LongWork.h"
#include "app/StatusBar.h"
#include "commands/AttributesDialog.h"
#include "commands/ConvertDialogs.h"
#include "commands/Scaling.h"
#include "document/TaskWindow.h"
#include "files/FileCommands.h"
#include "files/ImageFiles.h"
#include "files/SaveDocument.h"
#include "image/ColourConversion.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace {

// Over the threshold, and full of noise so that writing it takes a while.
constexpr int BigWidth = 2400;
constexpr int BigHeight = 2000;

// The fixed seed gives the same noise on every run. Each byte takes the top 8 bits of a 32-bit
// draw, and w*3 bytes of each row are filled for 24-bit depth.
ImageBuffer Noise(int w, int h)
{
    ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = ImageRowAddress(b.Data(), y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = std::uint8_t(random() >> 24);
    }
    return b;
}

// The buffer's raw bytes, Size() of them, for byte-exact comparison.
QByteArray Bytes(const ImageBuffer& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.Data()), qsizetype(b.Size()));
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds the status bar by its object name among the frame's children.
TamskPaintStatusBar* StatusBarOf(TamskPaint& frame)
{
    return frame.findChild<TamskPaintStatusBar*>("TamskPaintStatusBar");
}

// Builds a named, modified document with a large noisy picture and one undo level. This is the
// case where save and the other commands run as long work.
TamskPaintTask* BigWindow(TamskPaint& frame, const QString& path)
{
    TamskPaintTask* task = frame.CreateTaskWindow(path);
    AttachPicture(task->Task(), Noise(BigWidth, BigHeight));
    task->Task().named = true;
    task->Task().modified = true;
    // An undo level, so that Undo has something it could take back.
    task->PushUndo();
    // Refreshes which commands are enabled now that the window holds a modified picture.
    frame.UpdateDocumentCommands();
    return task;
}

// Runs the action on the next modal dialog of type T.
template <typename T>
void OnNextDialog(std::function<void(T*)> action)
{
    // Polls every 10 ms, because the dialog appears only inside the later command call, which
    // blocks in its own event loop. The timer stops and deletes itself at the first modal widget
    // of type T.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer stops before the action, so a nested event loop run by the action cannot
            // fire it again.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. It removes the configuration file, resets to defaults, and installs a
    // handler that counts presses reaching a document window, so a dropped press shows as an
    // unchanged count.
    void init()
    {
        QVERIFY(dir.isValid());
        QFile::remove(ConfigurationFilePath());
        ResetConfigurationToDefaults();
        presses = 0;
        TamskPaintTask::PressHandler = [this](TamskPaintTask*, QMouseEvent*) { ++presses; };
    }

    // Clears the static handlers so later tests start without them, and checks that no long work
    // outlives its test.
    void cleanup()
    {
        TamskPaintTask::PressHandler = nullptr;
        TamskPaintTask::CommitOverlayHandler = nullptr;
        QVERIFY(!LongWork::Current());
    }

    // The pixel work gives the same result with a progress as without, reports into
    // it, and gives none once it is cancelled.
    void progressChangesNoResultAndCancelStopsTheLoops()
    {
        const ImageBuffer picture = Noise(61, 47);
        // Each choice is run plain, with a progress, and with an already cancelled progress. The
        // progress must not change the bytes and must end above 900 permille, and the cancelled
        // run must return an empty buffer.
        const ConvertChoice choices[] = {{303}, {304, Palette256Dithered}, {304, PaletteOrthoRemapped},
                                         {304, Palette16Bayer}, {305, MonoErrorDiffused, 25, 25}, {305, MonoBayer}};
        for (const ConvertChoice& choice : choices) {
            const QString name = QStringLiteral("command %1 strategy %2").arg(choice.command).arg(choice.strategy);
            WorkProgress progress;
            const ImageBuffer plain = ConvertPicture(picture, choice);
            const ImageBuffer watched = ConvertPicture(picture, choice, &progress);
            QVERIFY2(plain && Bytes(plain) == Bytes(watched), qPrintable(name));
            QVERIFY2(progress.Permille() > 900, qPrintable(name));
            WorkProgress cancelled;
            cancelled.Cancel();
            QVERIFY2(!ConvertPicture(picture, choice, &cancelled), qPrintable(name));
        }
        WorkProgress progress;
        // ResizeCanvas follows the same rule with and without a progress.
        QCOMPARE(Bytes(ResizeCanvas(picture, 80, 30, 5, -4, 0xFFFFFF, &progress)),
                 Bytes(ResizeCanvas(picture, 80, 30, 5, -4, 0xFFFFFF)));
        progress.Cancel();
        QVERIFY(!ResizeCanvas(picture, 80, 30, 5, -4, 0xFFFFFF, &progress));
    }

    // While work runs the windows paint and the bar moves; the busy document drops
    // presses and commands, the others take them; Cancel ends the work.
    void windowsStayAliveWhileWorkRuns()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        TamskPaintTask* free = frame.CreateTaskWindow(dir.filePath("free.png"));
        AttachPicture(free->Task(), Noise(40, 30));
        TamskPaintTask* busy = BigWindow(frame, dir.filePath("busy.png"));
        TamskPaintStatusBar* bar = StatusBarOf(frame);

        std::atomic<bool> release{false};
        bool ended = false, wasCancelled = false;
        // The work spins until released or until Report says it was cancelled. Reporting 1 of 2 is
        // why the bar settles at 500.
        QVERIFY(LongWork::Start(&frame, busy, "Testing", [&release](WorkProgress& progress) {
            while (!release && !progress.Report(1, 2))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }, [&](bool cancelled) {
            ended = true;
            wasCancelled = cancelled;
        }));
        QVERIFY(busy->Busy());
        QVERIFY(bar->WorkBar()->isVisible() && bar->CancelButton()->isVisible());
        QTRY_COMPARE(bar->WorkBar()->value(), 500);

        // The busy window repaints.
        int paints = 0;
        // Counts paint events on the busy window's client to show it still repaints.
        PaintCounter counter(&paints);
        busy->Client()->installEventFilter(&counter);
        busy->Client()->update();
        QTRY_VERIFY(paints > 0);

        // Its presses and commands are dropped, not kept for later.
        const QByteArray before = Bytes(busy->Task().picture);
        QTest::mouseClick(busy->Client(), Qt::LeftButton, {}, QPoint(10, 10));
        frame.Command(CmdUndo);
        QVERIFY(!frame.Action(CmdUndo)->isEnabled() && !frame.Action(CmdSave)->isEnabled());
        // Closing the busy window is refused while its work runs.
        QVERIFY(!busy->SubWindow()->close());
        // Another window is free.
        frame.Workspace()->setActiveSubWindow(free->SubWindow());
        QVERIFY(frame.Action(CmdSave)->isEnabled());
        QTest::mouseClick(free->Client(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(presses, 1);

        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(ended);
        QVERIFY(wasCancelled);
        QVERIFY(!busy->Busy() && !bar->WorkBar()->isVisible());
        QCOMPARE(Bytes(busy->Task().picture), before);
        QVERIFY(busy->Task().undo.available);
        frame.Workspace()->setActiveSubWindow(busy->SubWindow());
        QTest::mouseClick(busy->Client(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(presses, 2);
        // Cleared so that the frame is torn down without an unsaved document.
        busy->Task().modified = false;
    }

    // Save shows the bar and locks the document; Cancel keeps the old file and its
    // backup as they were; a save left to end writes the picture and the backup.
    void bigSaveOnAWorkerAndItsCancel()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        // Backups are on and an old file exists, so both the kept file and the backup can be
        // checked.
        Config.CreateBackups = 1;
        QVERIFY(QDir(dir.path()).mkpath("save"));
        const QString path = dir.filePath("save/big.png");
        QVERIFY(WriteImageFile(path, Noise(20, 10)));
        const QByteArray old = FileBytes(path);
        TamskPaintTask* task = BigWindow(frame, path);
        TamskPaintStatusBar* bar = StatusBarOf(frame);
        const QByteArray picture = Bytes(task->Task().picture);

        frame.Command(CmdSave);
        QVERIFY(task->Busy());
        QVERIFY(bar->WorkBar()->isVisible());
        QVERIFY(QApplication::overrideCursor());
        // Undo and a press during the save are dropped: no press is counted and the picture is
        // unchanged.
        frame.Command(CmdUndo);
        QTest::mouseClick(task->Client(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(presses, 0);
        QCOMPARE(Bytes(task->Task().picture), picture);
        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!task->Busy());
        // After Cancel the old file is untouched, no backup exists and no other file, hidden or
        // not, remains in the folder.
        QCOMPARE(FileBytes(path), old);
        QVERIFY(!QFile::exists(BackupPathFor(path)));
        QCOMPARE(QDir(dir.filePath("save")).entryList(QDir::Files | QDir::Hidden), QStringList{"big.png"});
        QVERIFY(task->Task().modified);
        QVERIFY(!QApplication::overrideCursor());

        // Left to end, the save copies the old file to the backup, writes the picture, leaves
        // exactly two files and clears modified.
        frame.Command(CmdSave);
        QTRY_VERIFY(!task->Busy());
        QTRY_VERIFY(!task->Task().modified);
        QCOMPARE(FileBytes(BackupPathFor(path)), old);
        QCOMPARE(Bytes(ReadImageFile(path)), picture);
        QCOMPARE(QDir(dir.filePath("save")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The close prompt waits for its save; the file is written before the window goes.
    void closePromptWaitsForTheSave()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        const QString path = dir.filePath("closing.bmp");
        TamskPaintTask* task = BigWindow(frame, path);
        const QByteArray picture = Bytes(task->Task().picture);
        // SaveTaskDocument returns only once the save is done, so the window is no longer busy and
        // the file already holds the picture.
        QVERIFY(SaveTaskDocument(task, false));
        QVERIFY(!task->Busy());
        QCOMPARE(Bytes(ReadImageFile(path)), picture);
    }

    // A cancelled conversion or canvas change changes nothing; one left to end does its work.
    void cancelledConversionAndCanvasChangeNothing()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        TamskPaintTask* task = BigWindow(frame, dir.filePath("convert.png"));
        TamskPaintStatusBar* bar = StatusBarOf(frame);
        const QByteArray picture = Bytes(task->Task().picture);

        // Greyscale of the big picture runs as long work; cancelled, it opens no new window.
        frame.Command(CmdToGreyscale);
        QVERIFY(task->Busy());
        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!task->Busy());
        // qWait(0) lets queued events run, so a window opened after the work's end would be
        // counted.
        QTest::qWait(0);
        QCOMPARE(frame.TaskWindows().size(), 1);

        // Sets the line edit inside the child named 101 to 2600 and presses OK, which makes the
        // command run as long work.
        OnNextDialog<AttributesDialog>([](AttributesDialog* d) {
            d->findChild<QWidget*>("101")->findChild<QLineEdit*>()->setText("2600");
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        const int levels = task->Task().undo.count;
        frame.Command(CmdAttributes);
        QVERIFY(task->Busy());
        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!task->Busy());
        QCOMPARE(Bytes(task->Task().picture), picture);
        // A cancelled canvas change adds no undo level either.
        QCOMPARE(task->Task().undo.count, levels);

        // Left to end, greyscale opens a second window with the converted copy and leaves the
        // source picture as it was.
        frame.Command(CmdToGreyscale);
        QTRY_COMPARE(frame.TaskWindows().size(), 2);
        QCOMPARE(Bytes(frame.TaskWindows().last()->Task().picture), Bytes(ConvertToGrey(task->Task().picture)));
        QCOMPARE(Bytes(task->Task().picture), picture);
        for (TamskPaintTask* t : frame.TaskWindows())
            t->Task().modified = false;
    }

    // A cancelled open opens nothing; one left to end opens the picture.
    void bigOpenOnAWorker()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        const QString path = dir.filePath("open.bmp");
        const ImageBuffer picture = Noise(BigWidth, BigHeight);
        QVERIFY(WriteImageFile(path, picture));

        // The open is handed to a worker, so nothing is open yet and LongWork::Current is set.
        QVERIFY(!OpenPictureFileLater(&frame, path, false));
        QVERIFY(LongWork::Current());
        QTest::mouseClick(StatusBarOf(frame)->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!LongWork::Current());
        QTest::qWait(0);
        QVERIFY(frame.TaskWindows().isEmpty());

        QVERIFY(!OpenPictureFileLater(&frame, path, false));
        QTRY_COMPARE(frame.TaskWindows().size(), 1);
        QCOMPARE(Bytes(frame.TaskWindows().first()->Task().picture), Bytes(picture));
    }

    // A save puts the pen's overlay down; the pen has it back when the save ends, so the
    // first stroke after it paints, for a picture saved at once and one saved on a worker.
    void thePenPaintsAtOnceAfterASave()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        // The tool framework and tool box give the document its pen overlay widget.
        InstallToolFramework();
        TamskPaintToolbox* box = CreateToolBox(&frame);
        // A small picture and a big one, so both a save done at once and a save on a worker are
        // covered.
        for (const QSize size : {QSize(60, 40), QSize(BigWidth, BigHeight)}) {
            TamskPaintTask* task = frame.CreateTaskWindow(dir.filePath(QStringLiteral("pen%1.bmp").arg(size.width())));
            AttachPicture(task->Task(), Noise(size.width(), size.height()));
            task->Task().named = true;
            task->Task().paintColour = 0x0000FF;
            frame.UpdateDocumentCommands();
            box->Command(ToolPen);
            frame.Command(CmdSave);
            QTRY_VERIFY(!task->Busy());
            // Events go straight to the overlay widget to draw a stroke from (5,20) to (30,20).
            auto* pen = qobject_cast<QWidget*>(task->Task().overlay.data());
            QVERIFY(pen);
            for (const auto& [type, at, button, buttons] :
                 {std::tuple{QEvent::MouseButtonPress, QPoint(5, 20), Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                  std::tuple{QEvent::MouseMove, QPoint(30, 20), Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
                  std::tuple{QEvent::MouseButtonRelease, QPoint(30, 20), Qt::LeftButton, Qt::MouseButtons()}}) {
                QMouseEvent e(type, QPointF(at), pen->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
                QApplication::sendEvent(pen, &e);
            }
            // Pixel (18,20) lies on that stroke, so it holds the paint colour only if the first
            // stroke after the save was painted.
            QCOMPARE(GetImagePixel(task->Task().picture.Data(), 18, 20), 0x0000FF);
            task->Task().modified = false;
        }
    }

private:
    // Counts paint events but returns false, so the widget still receives and paints them.
    class PaintCounter : public QObject {
    public:
        explicit PaintCounter(int* count) : count_(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count_;
            return false;
        }

    private:
        int* count_;
    };

    // Windows open unmaximised, and the open folder points at the test's temporary directory.
    void Prepare()
    {
        Config.StartMaximized = 0;
        Config.OpenPath = dir.path() + "/";
    }

    // One temporary directory for the whole test object, removed when the object is destroyed.
    QTemporaryDir dir;
    // Counted by the press handler installed in init.
    int presses = 0;
};

QTEST_MAIN(LongWorkTest)
#include "LongWorkTest.moc"
