// Autosave and recovery through the real frame: a program with modified pictures is
// killed, and the next one offers, recovers, discards or keeps its copies; autosave
// follows edits, saves and closes, and stops quietly on a full disk.
//
// The killed program is this test's own executable started with --dying-program N: it
// opens N modified documents, lets autosave copy them and kills itself with SIGKILL.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/SetupDialog.h"
#include "document/Autosave.h"
#include "document/RecoveryDialog.h"
#include "document/TaskWindow.h"
#include "exchange/Clipboard.h"
#include "files/FileCommands.h"
#include "files/ImageFiles.h"
#include "support/FrameTestSupport.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr int DocumentCount = 3;

// Init removes this folder before each test. The child started by KillProgram inherits this
// process's environment through QProcess, so both processes resolve the same home and therefore
// the same paths.
QString PicturesFolder()
{
    return QDir::homePath() + "/pictures";
}

// Document i of the dying program: its file (empty for the untitled one), the picture
// its file holds, and the picture after the edit that was never saved.
QString DocumentPath(int i)
{
    // Document 0 maps to first.png and document 1 to second.png. Document 2 gets an empty path
    // because it is the untitled one, which the recovery dialog later lists as "Never saved".
    return i == 2 ? QString() : PicturesFolder() + (i == 0 ? "/first.png" : "/second.png");
}

ImageBuffer SavedPicture(int i)
{
    // Document 1 is an 8-bit picture with a 256-entry palette. Entry k has all three channels set
    // to k, so each pixel value is a grey level. This is why the recovered window is expected to
    // have KindGreyScale.
    if (i == 1) {
        PaletteTriplets grey{};
        for (int k = 0; k < 256; ++k)
            grey[std::size_t(k) * 3] = grey[std::size_t(k) * 3 + 1] = grey[std::size_t(k) * 3 + 2] = std::uint8_t(k);
        // Each pixel is (5x + y) & 0xFF, so the values vary across the picture; for example, (10,
        // 3) gives 53.
        ImageBuffer p = CreateImageBuffer(48, 32, &grey, 8);
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 48; ++x)
                SetImagePixel(p.Data(), x, y, (x * 5 + y) & 0xFF);
        return p;
    }
    // Documents 0 and 2 are 24-bit white pictures of width 40 + 8i, which is 40 and 56. A copy
    // restored into the wrong window would therefore already fail SamePicture on size.
    ImageBuffer p = CreateImageBuffer(40 + i * 8, 30, nullptr, 24);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40 + i * 8; ++x)
            SetImagePixel(p.Data(), x, y, 0xFFFFFF);
    return p;
}

ImageBuffer EditedPicture(int i)
{
    ImageBuffer p = SavedPicture(i);
    // The edit fills rows 4 to 11 and columns 4 + i to 19. Document 1 gets palette index 200. The
    // others get 0x0000FF plus 0x2000 per index, so document 2 gets 0x0040FF and the three edits
    // differ.
    for (std::int32_t y = 4; y < 12; ++y)
        for (std::int32_t x = 4 + i; x < 20; ++x)
            SetImagePixel(p.Data(), x, y, i == 1 ? 200 : 0x0000FF + std::uint32_t(i) * 0x002000);
    return p;
}

bool SamePicture(const ImageBuffer& a, const ImageBuffer& b)
{
    // Pictures that differ in width, height or depth, or whose info cannot be read, count as
    // different before any pixel is compared.
    std::int32_t wa = 0, ha = 0, wb = 0, hb = 0;
    int da = 0, db = 0;
    if (!GetImageBufferInfo(a, &wa, &ha, &da, nullptr) || !GetImageBufferInfo(b, &wb, &hb, &db, nullptr) ||
        wa != wb || ha != hb || da != db)
        return false;
    // The comparison stops at the first differing pixel, read by position through GetImagePixel.
    for (std::int32_t y = 0; y < ha; ++y)
        for (std::int32_t x = 0; x < wa; ++x)
            if (GetImagePixel(a.Data(), x, y) != GetImagePixel(b.Data(), x, y))
                return false;
    return true;
}

// Puts the edited picture into the window as a stroke would, and says so.
void Edit(TamskPaintTask* task, ImageBuffer picture)
{
    // Pushing undo before attaching is what lets a later Undo return to the previous picture. The
    // copiesFollowEdits test relies on this to get back to the file's state and clear the modified
    // flag.
    task->PushUndo();
    AttachPicture(task->Task(), std::move(picture));
    SendWindowMessage(task, MsgModified);
}

TamskPaintTask* OpenDocument(TamskPaint& frame, int i)
{
    // The untitled document gets a fresh name from the frame and the saved picture. It is not
    // modified until Edit is called on it.
    if (i == 2) {
        TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
        AttachPicture(task->Task(), SavedPicture(i));
        return task;
    }
    // Init removed the folder, so it is recreated here. A failed write returns null, which the
    // dying program turns into exit code 1.
    QDir().mkpath(PicturesFolder());
    if (!WriteImageFile(DocumentPath(i), SavedPicture(i)))
        return nullptr;
    return OpenPictureFile(&frame, DocumentPath(i), false);
}

// This runs as a child process with its own QApplication. It prints how many copies its autosave
// folder holds, then dies without any cleanup, leaving that folder for the next program to find.
int RunDyingProgram(int argc, char** argv, int documents)
{
    QApplication app(argc, argv);
    ResetConfigurationToDefaults();
    Config.StartMaximized = 0;
    TamskPaint frame;
    InstallFileCommands(&frame);
    // The service is a child of the frame. Because SIGKILL prevents destruction, its folder under
    // the recovery root survives as the one OtherFolders finds.
    auto* service = new AutosaveService(&frame);
    for (int i = 0; i < documents; ++i) {
        TamskPaintTask* task = OpenDocument(frame, i);
        if (!task)
            return 1;
        Edit(task, EditedPicture(i));
        // Colours in the picture's terms, as the window keeps them.
        task->Task().paintColour = std::uint32_t(i == 1 ? 90 : 0x00102030 + i);
        // The caption is what the recovery dialog shows for the untitled document, in the line
        // "Pasted picture\nNever saved".
        if (i == 2)
            task->SetCaption("Pasted picture");
    }
    // Due copies are written without waiting for the quiet delay. The count is taken after Flush,
    // just as CopyCount does in the parent.
    service->WriteDueCopies();
    service->Flush();
    // KillProgram compares this exact line with the expected count. The explicit fflush is needed
    // because SIGKILL gives stdio no chance to empty its buffer.
    std::printf("copies written: %d\n", int(ListRecoveryCopies(service->Folder()).size()));
    std::fflush(stdout);
    // SIGKILL cannot be caught, so no destructor runs and the parent sees QProcess::CrashExit. The
    // return is reached only if raise returns.
    std::raise(SIGKILL);
    return 1;
}

// What the dying program of the floating work does before it dies.
enum class Floating { Unmoved, Moved, UnmovedOverEdits, PastedAsNew, TypedText };

QString SelectionPath()
{
    return PicturesFolder() + "/selection.png";
}

// White, with a blue square at (10, 10)-(20, 20).
ImageBuffer SelectionPicture()
{
    ImageBuffer p = CreateImageBuffer(48, 32, nullptr, 24);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 48; ++x)
            SetImagePixel(p.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? 0xFF0000 : 0xFFFFFF);
    return p;
}

// The square moved from x 10 to x 25; the paper where it was.
ImageBuffer MovedPicture()
{
    ImageBuffer p = CreateImageBuffer(48, 32, nullptr, 24);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 48; ++x)
            SetImagePixel(p.Data(), x, y, x >= 25 && x < 35 && y >= 10 && y < 20 ? 0xFF0000 : 0xFFFFFF);
    return p;
}

// The selection picture with a red line along its top, the edit made before selecting.
ImageBuffer EditedSelectionPicture()
{
    ImageBuffer p = SelectionPicture();
    for (std::int32_t x = 0; x < 48; ++x)
        SetImagePixel(p.Data(), x, 0, 0x0000FF);
    return p;
}

// The frame is shown and the tools and clipboard commands are installed because this program
// drives the selection and text tools with real mouse drags and key clicks on the viewport. A 10
// ms quiet delay lets the edits qualify for copying during the 100 ms wait.
int RunDyingProgramWithFloatingWork(int argc, char** argv, Floating what)
{
    QApplication app(argc, argv);
    ResetConfigurationToDefaults();
    Config.StartMaximized = 0;
    TamskPaint frame;
    frame.resize(900, 700);
    frame.show();
    InstallFileCommands(&frame);
    InstallToolFramework();
    InstallClipboardCommands(&frame);
    TamskPaintToolbox* box = CreateToolBox(&frame);
    auto* service = new AutosaveService(&frame);
    service->SetQuietDelay(10);
    // The picture is pasted from the clipboard as a new document, which must open unmodified. The
    // parent still expects one copy for it, so an unsaved pasted document is copied even without
    // edits.
    if (what == Floating::PastedAsNew) {
        QGuiApplication::clipboard()->setImage(ImageBufferToQImage(SelectionPicture()));
        frame.Command(CmdPasteAsNew);
        if (frame.TaskWindows().size() != 1 || frame.TaskWindows().front()->Task().modified)
            return 1;
    } else {
        QDir().mkpath(PicturesFolder());
        if (!WriteImageFile(SelectionPath(), SelectionPicture()))
            return 1;
        TamskPaintTask* task = OpenPictureFile(&frame, SelectionPath(), false);
        if (!task)
            return 1;
        // Pending events are processed so the newly opened window is laid out before the drags
        // land on its viewport.
        QApplication::processEvents();
        // Only this case edits the picture before selecting. The recovered result must then show
        // the edit with no hole under the floating selection.
        if (what == Floating::UnmovedOverEdits)
            Edit(task, EditedSelectionPicture());
        QWidget* client = task->viewport();
        // A text box is dragged from (2, 20) to (30, 30) and "Hi" is typed into the overlay. The
        // parent later accepts changed pixels only at y of 19 or more and x of 1 or more.
        if (what == Floating::TypedText) {
            box->Command(ToolText);
            Drag(client, client, {{2, 20}, {30, 30}});
            QTest::keyClicks(qobject_cast<QWidget*>(task->Task().overlay.data()), "Hi");
        } else {
            // The selection drag covers the square at (10, 10)-(20, 20). In the Moved case the
            // overlay is then dragged 15 pixels right, from x 15 to 30, which matches
            // MovedPicture's square at x 25.
            box->Command(ToolRectSelect);
            Drag(client, client, {{10, 10}, {20, 20}});
            if (what == Floating::Moved)
                Drag(qobject_cast<QWidget*>(task->Task().overlay.data()), client, {{15, 15}, {30, 15}});
        }
    }
    // The edits rest a moment; the copies are taken, and the program dies.
    QTest::qWait(100);
    // This follows the same copy, flush, print and kill sequence as RunDyingProgram.
    service->WriteDueCopies();
    service->Flush();
    std::printf("copies written: %d\n", int(ListRecoveryCopies(service->Folder()).size()));
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 1;
}

void KillProgram(const QStringList& arguments, int copies)
{
    // This test's own executable is run with the given arguments. It may take up to 60 s, must end
    // by crashing (its SIGKILL), and must print exactly the expected copy count.
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("copies written: ") + QByteArray::number(copies));
}

// The number of documents doubles as the expected copy count, since every document the dying
// program opens is edited.
void KillProgramWithCopies(int documents)
{
    KillProgram({"--dying-program", QString::number(documents)}, documents);
}


QString RecoveryRoot()
{
    // Init removes the whole root, so each test sees only the folders of programs it started
    // itself.
    return TemporaryFolder() + "recovery";
}

// The folders under the recovery root other than the given one.
QStringList OtherFolders(const QString& own = QString())
{
    QStringList folders;
    // Only directories are listed. A folder's lock, checked elsewhere as the folder path plus
    // ".lock", is a file and so never counted.
    for (const QFileInfo& f : QDir(RecoveryRoot()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (f.absoluteFilePath() != own)
            folders << f.absoluteFilePath();
    return folders;
}

int CopyCount(AutosaveService* service)
{
    // Flushing first means pending writes and removals are reflected in the count. QTRY_COMPARE
    // re-evaluates this whole call until it matches.
    service->Flush();
    return int(ListRecoveryCopies(service->Folder()).size());
}

// Runs the action on the next modal dialog of type T.
template <typename T>
void OnNextDialog(std::function<void(T*)> action)
{
    // The dialog is modal and the call that opens it blocks, so the handler must be armed
    // beforehand and polls every 10 ms. The timer has no parent and deletes itself once it has
    // found its dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped before the action runs so the action fires once. This also lets
            // the action arm a further OnNextDialog, as the memory test does, without a second
            // match here.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

TamskPaintTask* TaskNamed(TamskPaint& frame, const QString& suffix)
{
    // The first window whose file name ends with the suffix is returned, or null if none does.
    for (TamskPaintTask* task : frame.TaskWindows())
        if (task->Task().fileName.endsWith(suffix))
            return task;
    return nullptr;
}

TamskPaintTask* UntitledTask(TamskPaint& frame)
{
    // The first window whose task is not named is returned. Document 2 is the only such window in
    // these tests.
    for (TamskPaintTask* task : frame.TaskWindows())
        if (!task->Task().named)
            return task;
    return nullptr;
}

bool MessageBoxShown()
{
    // Only message boxes that are both top-level and visible count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return true;
    return false;
}

// Starts a program that recovers whatever the dead one left; returns its windows.
QList<TamskPaintTask*> RecoverAll(TamskPaint& frame, int expected)
{
    InstallFileCommands(&frame);
    // The Recover click is armed before InstallAutosave, which is the call that offers the dialog
    // for the dead program's copies.
    OnNextDialog<RecoveryDialog>([](RecoveryDialog* dialog) { dialog->Button(RecoveryDialog::Recover)->click(); });
    InstallAutosave(&frame);
    // QTRY_COMPARE returns from its enclosing function on failure, so it is wrapped in a void
    // lambda inside this value-returning function.
    [&] { QTRY_COMPARE(frame.TaskWindows().size(), expected); }();
    return frame.TaskWindows();
}

} // namespace

class RecoveryFlowTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with default settings and without the recovery root and pictures folder, so
    // earlier tests' programs leave nothing behind.
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        QDir(RecoveryRoot()).removeRecursively();
        QDir(PicturesFolder()).removeRecursively();
    }

    void killedProgramsPicturesAreRecoveredAndSaveWritesTheOriginal()
    {
        KillProgramWithCopies(DocumentCount);
        // One killed program leaves exactly one folder behind.
        QCOMPARE(OtherFolders().size(), 1);

        TamskPaint frame;
        InstallFileCommands(&frame);
        QStringList lines;
        bool recoverIsDefault = false;
        // The dialog's title, lines and default button are captured inside the handler, because
        // the dialog is gone by the time the checks run.
        OnNextDialog<RecoveryDialog>([&](RecoveryDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Recover unsaved pictures"));
            for (int i = 0; i < dialog->List()->count(); ++i)
                lines << dialog->List()->item(i)->text();
            recoverIsDefault = dialog->Button(RecoveryDialog::Recover)->isDefault();
            dialog->Button(RecoveryDialog::Recover)->click();
        });
        AutosaveService* service = InstallAutosave(&frame);
        QTRY_COMPARE(frame.TaskWindows().size(), DocumentCount);
        QVERIFY(recoverIsDefault);
        QCOMPARE(lines.size(), DocumentCount);
        QVERIFY(lines.join('\n').contains(DocumentPath(0)));
        QVERIFY(lines.join('\n').contains(DocumentPath(1)));
        QVERIFY(lines.join('\n').contains("Never saved"));
        // Each line carries "Copy of " followed by today's date in yyyy-MM-dd form, once per
        // document.
        QCOMPARE(lines.join('\n').count("Copy of " + QDate::currentDate().toString("yyyy-MM-dd")), DocumentCount);

        // Each opens modified, named after its original, with the pixels and colours of the copy.
        for (int i = 0; i < DocumentCount; ++i) {
            // Document 2 is found because it is unnamed; the others are found by their path
            // suffix.
            TamskPaintTask* task = i == 2 ? UntitledTask(frame) : TaskNamed(frame, DocumentPath(i));
            QVERIFY2(task, qPrintable(QString::number(i)));
            const TaskData& t = task->Task();
            QVERIFY(t.modified);
            QCOMPARE(t.named, i != 2);
            QVERIFY(SamePicture(t.picture, EditedPicture(i)));
            // The kind follows the picture's depth: document 1 is 8-bit grey, and the others are
            // 24-bit.
            QCOMPARE(t.imageKind, i == 1 ? KindGreyScale : KindTrueColour);
            QCOMPARE(t.paintColour, std::uint32_t(i == 1 ? 90 : 0x00102030 + i));
        }
        TamskPaintTask* untitled = UntitledTask(frame);
        // The untitled document keeps an "UntitledPicture" file name, while its window title comes
        // from the caption saved with the copy.
        QVERIFY(QFileInfo(untitled->Task().fileName).fileName().startsWith("UntitledPicture"));
        QVERIFY(untitled->windowTitle().startsWith("Pasted picture"));
        QVERIFY(lines.join('\n').contains("Pasted picture\nNever saved"));
        // A new untitled name never repeats the recovered one.
        QVERIFY(frame.NewDocumentPath() != untitled->Task().fileName);

        // The dead program's folder is gone; its copies now belong to this program.
        QVERIFY(OtherFolders(service->Folder()).isEmpty());
        // Recovering moves the copies into this program's folder: the dead folder is gone, yet all
        // three copies still exist.
        QCOMPARE(CopyCount(service), DocumentCount);

        // Save writes to the original path, and that document's copy goes.
        TamskPaintTask* first = TaskNamed(frame, DocumentPath(0));
        frame.Workspace()->setActiveSubWindow(first->SubWindow());
        QVERIFY(SaveTaskDocument(first, false));
        QVERIFY(SamePicture(ReadImageFile(DocumentPath(0), QString()), EditedPicture(0)));
        // QTRY is used because the copy of the saved document is removed after the save, not by
        // the save call itself.
        QTRY_COMPARE(CopyCount(service), DocumentCount - 1);
        QVERIFY(!first->Task().modified);
    }

    void laterKeepsTheCopiesAndDiscardRemovesThem()
    {
        KillProgramWithCopies(1);
        // Later runs first, and the second frame sees the folder that Later kept. Discard then
        // removes it, so the order of the two choices matters.
        for (RecoveryDialog::Choice choice : {RecoveryDialog::Later, RecoveryDialog::Discard}) {
            TamskPaint frame;
            int offered = 0;
            OnNextDialog<RecoveryDialog>([&](RecoveryDialog* dialog) {
                offered = dialog->List()->count();
                dialog->Button(choice)->click();
            });
            AutosaveService* service = InstallAutosave(&frame);
            QTRY_COMPARE(offered, 1);
            // Events are processed so the clicked choice has taken effect before the windows and
            // folders are counted.
            QCoreApplication::processEvents();
            QCOMPARE(frame.TaskWindows().size(), 0);
            // Later leaves one other folder and Discard leaves none. The frame's own folder is
            // excluded in both cases.
            QCOMPARE(OtherFolders(service->Folder()).size(), choice == RecoveryDialog::Later ? 1 : 0);
        }
        // Both programs ended normally: nothing of theirs is left either.
        QVERIFY(QDir(RecoveryRoot()).isEmpty());
    }

    void damagedCopyIsListedAsDamagedAndOnlyDiscarded()
    {
        KillProgramWithCopies(2);
        // The dead program's only folder is taken; value returns an empty string if there is none.
        const QString dead = OtherFolders().value(0);
        for (const RecoveryCopy& copy : ListRecoveryCopies(dead))
            if (copy.info.path == DocumentPath(0)) {
                QFile picture(copy.PicturePath());
                QVERIFY(picture.open(QIODevice::ReadWrite));
                // Cutting 10 bytes off document 0's picture file is what makes its copy list as
                // "Damaged".
                picture.resize(picture.size() - 10);
            }

        TamskPaint frame;
        QStringList lines;
        OnNextDialog<RecoveryDialog>([&](RecoveryDialog* dialog) {
            for (int i = 0; i < dialog->List()->count(); ++i)
                lines << dialog->List()->item(i)->text();
            dialog->Button(RecoveryDialog::Recover)->click();
        });
        AutosaveService* service = InstallAutosave(&frame);
        // Only document 1 is recovered. The dead folder is still removed, damaged copy included.
        QTRY_COMPARE(frame.TaskWindows().size(), 1);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.filter("Damaged").size(), 1);
        QVERIFY(TaskNamed(frame, DocumentPath(1)));
        QVERIFY(OtherFolders(service->Folder()).isEmpty());
    }

    void onlyDamagedCopiesCannotBeRecovered()
    {
        KillProgramWithCopies(1);
        const QList<RecoveryCopy> copies = ListRecoveryCopies(OtherFolders().value(0));
        QCOMPARE(copies.size(), 1);
        // With its picture file removed, the only copy is damaged. This leaves Recover disabled
        // and makes Later the default.
        QFile::remove(copies[0].PicturePath());
        RecoveryDialog dialog(ListRecoveryCopies(OtherFolders().value(0)));
        QVERIFY(!dialog.Button(RecoveryDialog::Recover)->isEnabled());
        QVERIFY(dialog.Button(RecoveryDialog::Later)->isDefault());
        QVERIFY(dialog.List()->item(0)->text().contains("Damaged"));
    }

    void copyTooLargeForMemoryIsRefusedAndKept()
    {
        KillProgramWithCopies(1);
        const QString dead = OtherFolders().value(0);
        RecoveryCopy copy = ListRecoveryCopies(dead).value(0);
        // The sidecar is rewritten to claim 200000 x 200000 pixels, which is 4e10 pixels, so
        // recovery must refuse the copy with "Memory error".
        copy.info.width = copy.info.height = 200000;
        QFile sidecar(copy.SidecarPath());
        QVERIFY(sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sidecar.write(RecoverySidecarText(copy.info));
        sidecar.close();
        {
            TamskPaint frame;
            QString message;
            OnNextDialog<RecoveryDialog>([&](RecoveryDialog* dialog) {
                // The message box opens modally over the recovery dialog once Recover is clicked,
                // so its handler is armed from inside the first one, before the click.
                OnNextDialog<QMessageBox>([&](QMessageBox* box) {
                    message = box->text();
                    box->button(QMessageBox::Ok)->click();
                });
                dialog->Button(RecoveryDialog::Recover)->click();
            });
            InstallAutosave(&frame);
            QTRY_COMPARE(message, QString("Memory error"));
            QCOMPARE(frame.TaskWindows().size(), 0);
        }
        // The frame has been destroyed by now, and the refused copy is still in the dead folder
        // for a later attempt.
        QCOMPARE(ListRecoveryCopies(dead).size(), 1);
    }

    void copiesFollowEditsSavesUndoAndCloses()
    {
        TamskPaint frame;
        InstallFileCommands(&frame);
        auto* service = new AutosaveService(&frame);
        // A 20 ms quiet delay lets each burst of edits settle into one copy within QTRY's timeout.
        service->SetQuietDelay(20);
        TamskPaintTask* task = OpenDocument(frame, 0);
        QVERIFY(task);
        QCOMPARE(CopyCount(service), 0);

        // A burst of edits ends: one copy, of the newest state.
        Edit(task, EditedPicture(0));
        // Two edits are made back to back, and one copy results, holding the second edit's
        // picture.
        Edit(task, EditedPicture(1));
        QTRY_COMPARE(CopyCount(service), 1);
        QVERIFY(SamePicture(ReadRecoveryPicture(ListRecoveryCopies(service->Folder()).value(0)), EditedPicture(1)));

        // Saved: nothing left to lose.
        QVERIFY(SaveTaskDocument(task, false));
        // After the save nothing is unsaved, so the copy goes.
        QTRY_COMPARE(CopyCount(service), 0);

        // Undone back to what the file holds: the copy goes too.
        Edit(task, EditedPicture(0));
        QTRY_COMPARE(CopyCount(service), 1);
        // Undo returns to the state Edit pushed, which is what the file holds. That clears the
        // modified flag and, with it, the copy.
        task->Undo();
        QVERIFY(!task->Task().modified);
        QTRY_COMPARE(CopyCount(service), 0);

        // Closed without saving.
        Edit(task, EditedPicture(0));
        QTRY_COMPARE(CopyCount(service), 1);
        // Answering No to the close prompt discards the edit, and the copy goes with the window.
        OnNextDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        task->SubWindow()->close();
        QTRY_COMPARE(frame.TaskWindows().size(), 0);
        QTRY_COMPARE(CopyCount(service), 0);
        const QString folder = service->Folder();
        QVERIFY(QFileInfo::exists(folder));
        // Deleting the service, as a normal end does, removes its folder and its lock file.
        delete service;
        // A normal end takes the folder and its lock.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(folder + ".lock"));
    }

    void intervalCopiesWithoutAPauseAndZeroSwitchesItOff()
    {
        TamskPaint frame;
        auto* service = new AutosaveService(&frame);
        TamskPaintTask* task = OpenDocument(frame, 2);
        // The quiet delay never comes: only the interval copies.
        service->SetQuietDelay(600000);
        Config.AutosaveSeconds = 1;
        Edit(task, EditedPicture(2));
        QTRY_COMPARE_WITH_TIMEOUT(CopyCount(service), 1, 4000);

        // An interval of zero turns autosave off entirely. The final edit, with its 10 ms quiet
        // delay and a 1.5 s wait, still produces no copy.
        Config.AutosaveSeconds = 0;
        service->SetQuietDelay(10);
        task->Undo();
        QTRY_COMPARE(CopyCount(service), 0);
        Edit(task, EditedPicture(0));
        QTest::qWait(1500);
        QCOMPARE(CopyCount(service), 0);
    }

    void fullDiskStopsAutosaveWithOneQuietMessage()
    {
        TamskPaint frame;
        auto* service = new AutosaveService(&frame);
        service->SetQuietDelay(10);
        TamskPaintTask* a = OpenDocument(frame, 0);
        TamskPaintTask* b = OpenDocument(frame, 1);
        {
            // Every write past 100 bytes fails, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit tight = saved;
            tight.rlim_cur = 100;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
            Edit(a, EditedPicture(0));
            Edit(b, EditedPicture(1));
            service->WriteDueCopies();
            QTRY_VERIFY(service->Message().startsWith("Autosave stopped: "));
            // No further tries while it is stopped, and never a dialog.
            Edit(a, EditedPicture(2));
            QTest::qWait(100);
            service->WriteDueCopies();
            QCOMPARE(CopyCount(service), 0);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        QVERIFY(!MessageBoxShown());
        QVERIFY(service->Message().contains("File too large"));
        // The stop message appears in the frame's label named "AutosaveMessage" instead of in a
        // dialog.
        auto* label = frame.findChild<QLabel*>("AutosaveMessage");
        QVERIFY(label);
        QCOMPARE(label->text(), service->Message());

        // A new interval in Setup starts it again.
        Config.AutosaveSeconds = 30;
        Edit(a, EditedPicture(0));
        QTRY_COMPARE(CopyCount(service), 2);
        QVERIFY(service->Message().isEmpty());
    }

    void unwritableFolderTurnsAutosaveOffWithAMessage()
    {
        // Because blocked is an ordinary file, no folder can be created beneath it. The service is
        // inactive from construction and says why.
        const QString blocked = QDir::homePath() + "/blocked";
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TamskPaint frame;
        auto* service = new AutosaveService(&frame, blocked + "/recovery");
        service->SetQuietDelay(10);
        QVERIFY(!service->Active());
        QVERIFY(service->Message().startsWith("Autosave is off: "));
        TamskPaintTask* task = OpenDocument(frame, 2);
        Edit(task, EditedPicture(2));
        service->WriteDueCopies();
        QTest::qWait(50);
        QVERIFY(!MessageBoxShown());
        QFile::remove(blocked);
    }

    void floatingWorkIsCopiedAsTheWindowShowsIt_data()
    {
        // Each row gives the dying program's action and the number of copies it must leave. Only
        // an untouched selection is expected to leave none.
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("copies");
        QTest::newRow("a selection alone changes nothing") << int(Floating::Unmoved) << 0;
        QTest::newRow("a moved selection") << int(Floating::Moved) << 1;
        QTest::newRow("a selection over unsaved edits") << int(Floating::UnmovedOverEdits) << 1;
        QTest::newRow("a picture pasted as a new document") << int(Floating::PastedAsNew) << 1;
        QTest::newRow("typed text") << int(Floating::TypedText) << 1;
    }

    void floatingWorkIsCopiedAsTheWindowShowsIt()
    {
        QFETCH(int, what);
        QFETCH(int, copies);
        // This kills the floating-work program for the row's action and checks its printed copy
        // count.
        KillProgram({"--dying-floating", QString::number(what)}, copies);
        TamskPaint frame;
        // With no copies, no dialog is offered, no window opens, the dead folder is removed, and
        // the file still holds the unchanged picture.
        if (copies == 0) {
            // Nothing to offer: the file holds all there is.
            AutosaveService* service = InstallAutosave(&frame);
            QTest::qWait(50);
            QCOMPARE(frame.TaskWindows().size(), 0);
            QVERIFY(OtherFolders(service->Folder()).isEmpty());
            QVERIFY(SamePicture(ReadImageFile(SelectionPath(), QString()), SelectionPicture()));
            return;
        }
        // RecoverAll clicks Recover and waits for the one window.
        const QList<TamskPaintTask*> tasks = RecoverAll(frame, 1);
        QCOMPARE(tasks.size(), 1);
        TamskPaintTask* task = tasks.front();
        QVERIFY(task->Task().modified);
        const ImageBuffer& recovered = task->Task().picture;
        switch (Floating(what)) {
        case Floating::Moved:
            QVERIFY(SamePicture(recovered, MovedPicture()));
            break;
        case Floating::UnmovedOverEdits:
            // No hole where the selection floated.
            QVERIFY(SamePicture(recovered, EditedSelectionPicture()));
            break;
        // The pasted document has no file, so the save check below does not apply and the case
        // returns early.
        case Floating::PastedAsNew:
            QVERIFY(!task->Task().named);
            QVERIFY(SamePicture(recovered, SelectionPicture()));
            return;
        case Floating::TypedText:
        {
            // The text went in below the square; the rest is as it was.
            const ImageBuffer plain = SelectionPicture();
            // Every pixel that differs from the plain picture must lie at y of 19 or more and x of
            // 1 or more. More than 10 such pixels must exist for the text to count as drawn.
            int ink = 0;
            for (std::int32_t y = 0; y < 32; ++y)
                for (std::int32_t x = 0; x < 48; ++x)
                    if (GetImagePixel(recovered.Data(), x, y) != GetImagePixel(plain.Data(), x, y)) {
                        QVERIFY2(y >= 19 && x >= 1, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                        ++ink;
                    }
            QVERIFY(ink > 10);
            return;
        }
        // Unmoved reaches this default, because its row expects no copy and returned earlier.
        default:
            QFAIL("no copy was expected");
        }
        // Saved, the file holds what the window showed when the program died.
        QCOMPARE(task->Task().fileName, SelectionPath());
        frame.Workspace()->setActiveSubWindow(task->SubWindow());
        QVERIFY(SaveTaskDocument(task, false));
        QVERIFY(SamePicture(ReadImageFile(SelectionPath(), QString()), what == int(Floating::Moved) ? MovedPicture()
                                                                                                  : EditedSelectionPicture()));
    }

    void setupEditsTheInterval()
    {
        Config.AutosaveSeconds = 60;
        SetupDialog sheet;
        // The interval spin box is fetched by its control number and must allow values from 0 to
        // 3600.
        auto* spin = qobject_cast<QSpinBox*>(sheet.Control(151));
        QVERIFY(spin);
        QCOMPARE(spin->value(), 60);
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 3600);
        spin->setValue(0);
        // Apply is what writes the value into Config, here turning the interval off.
        sheet.Apply();
        QCOMPARE(Config.AutosaveSeconds, 0u);
    }
};

int main(int argc, char** argv)
{
    // The first argument chooses the process's role. The two dying modes build their own
    // QApplication and never return normally; any other arguments run the test slots.
    if (argc >= 3 && std::strcmp(argv[1], "--dying-program") == 0)
        return RunDyingProgram(argc, argv, std::atoi(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "--dying-floating") == 0)
        return RunDyingProgramWithFloatingWork(argc, argv, Floating(std::atoi(argv[2])));
    QApplication app(argc, argv);
    RecoveryFlowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecoveryFlowTest.moc"
