// New, Open, Save, the close prompt, recent files and Attributes, driven through the
// real frame offscreen.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HistoryList.h"
#include "commands/AttributesDialog.h"
#include "document/TaskWindow.h"
#include "files/FileCommands.h"
#include "files/ImageFiles.h"
#include "files/NewFileDialog.h"
#include "files/OpenSaveDialogs.h"
#include "files/RecentFilesMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QtTest>

#include <functional>
#include <utility>

namespace {

// Runs the action on the next modal dialog of type T that it accepts (returns true for).
template <typename T>
void OnNextDialog(std::function<bool(T*)> action)
{
    // The command that opens a dialog blocks in the dialog's own event loop, so a heap timer with
    // no parent polls the active modal widget every 10 ms. It stops and deletes itself only once
    // the action returns true, so a modal of another type, or one the action refuses, leaves it
    // polling.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && action(dialog)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Overload for actions that return nothing: the wrapper always returns true, so the action runs
// once, on the first dialog of type T.
template <typename T>
void OnNextDialog(std::function<void(T*)> action)
{
    OnNextDialog<T>(std::function<bool(T*)>([action](T* dialog) {
        action(dialog);
        return true;
    }));
}

// Answers the next message box that has the button, recording its text.
void AnswerNextMessage(QMessageBox::StandardButton button, QStringList* texts)
{
    // Returning false for a box without the button keeps this poll alive for a later box. Because
    // of that, handlers queued in a row answer the prompt and then the error box that follows,
    // each by its own button.
    OnNextDialog<QMessageBox>(std::function<bool(QMessageBox*)>([button, texts](QMessageBox* box) {
        if (!box->button(button))
            return false;
        if (texts)
            *texts << box->text();
        box->button(button)->click();
        return true;
    }));
}

// Looks up the named child, then the first line edit inside it, since the named widget may wrap
// the edit. A failed QVERIFY2 ends only this helper, while the failure is still recorded against
// the test.
void SetField(QWidget* dialog, const char* name, const QString& text)
{
    auto* field = dialog->findChild<QWidget*>(name);
    QVERIFY2(field, name);
    auto* edit = field->findChild<QLineEdit*>();
    QVERIFY2(edit, name);
    edit->setText(text);
}

void ClickOk(QDialog* dialog)
{
    // Expects the dialog to have a button box with an Ok button; nothing is checked before the
    // click.
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Recent-file entries are identified by their data, CmdFirstRecentFile plus k; separators are
// skipped.
QAction* RecentAction(TamskPaint& frame, int k)
{
    for (QAction* a : frame.findChild<QMenu*>("FileMenu")->actions())
        if (a->data().toInt() == CmdFirstRecentFile + k && !a->isSeparator())
            return a;
    return nullptr;
}

// Collects, in menu order, the text of every action whose data falls in the 20 ids starting at
// CmdFirstRecentFile.
QStringList RecentMenuTexts(TamskPaint& frame)
{
    QStringList texts;
    for (QAction* a : frame.findChild<QMenu*>("FileMenu")->actions())
        if (a->data().toInt() >= CmdFirstRecentFile && a->data().toInt() < CmdFirstRecentFile + 20)
            texts << a->text();
    return texts;
}

std::int64_t PixelOf(const ImageBuffer& picture, int x, int y)
{
    return GetImagePixel(picture.Data(), x, y);
}

// The colour is written as a raw value, so 0x00204080 puts 0x80 in the low byte. Argb reads that
// byte as red.
ImageBuffer Filled(int w, int h, std::uint32_t colour)
{
    ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(b.Data(), x, y, colour);
    return b;
}

// Presses a key of the frame's accelerators.
void Press(TamskPaint& frame, const char* keys)
{
    // Accelerators are found by the object name "Accelerator " followed by the key text. Emitting
    // activated runs the command as the key would.
    auto* shortcut = frame.findChild<QShortcut*>(QStringLiteral("Accelerator %1").arg(keys));
    QVERIFY2(shortcut, keys);
    emit shortcut->activated();
}

TamskPaintTask* WindowWithPicture(TamskPaint& frame, const QString& path, bool named)
{
    // Sets the named flag after the picture is attached, then refreshes the commands so their
    // enabled states match the new window.
    TamskPaintTask* task = frame.CreateTaskWindow(path);
    AttachPicture(task->Task(), Filled(8, 6, 0x00204080));
    task->Task().named = named;
    frame.UpdateDocumentCommands();
    return task;
}

// Holds Shift down for the program's key-state queries.
struct ShiftHeld {
    // The key press goes to the widget's native window. The destructor releases it so Shift does
    // not stay down into later steps.
    explicit ShiftHeld(QWidget* w) : window(w->windowHandle())
    {
        QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    }
    ~ShiftHeld() { QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier); }
    QWindow* window;
};

} // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before each test slot. The temporary folder is a member, so files written
    // by earlier slots are still there.
    void init()
    {
        QVERIFY(dir.isValid());
        // Frames read the configuration file when they are made; start each test from none.
        QFile::remove(ConfigurationFilePath());
        ResetConfigurationToDefaults();
        Prepare();
        RecentFiles().clear();
        QFile::remove(RecentFileListPath());
        QFile::remove(NewFileHistoryPath());
        // Puts back the Save As path handler that shows the dialog, since several tests swap in
        // lambdas that capture their locals.
        AskSaveAsPathHandler = [](TamskPaintTask* task) {
            return AskSavePicturePath(task, task->Task().fileName);
        };
    }

    void newSaveAsCloseReopenResizeTheCanvasAndSave()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();

        // New: 40 x 30 true colour on the default white.
        OnNextDialog<NewFileDialog>([](NewFileDialog* d) {
            SetField(d, "102", "40");
            SetField(d, "103", "30");
            ClickOk(d);
        });
        frame.Command(CmdNew);
        TamskPaintTask* task = frame.CurrentTask();
        QVERIFY(task);
        // Untitled names are numbered from 1 inside OpenPath, which Prepare points at the
        // temporary folder.
        QCOMPARE(task->Task().fileName, dir.filePath("UntitledPicture1.png"));
        QCOMPARE(task->windowTitle(), QFileInfo(task->Task().fileName).fileName());
        QVERIFY(!task->Task().named);
        QVERIFY(!task->Task().modified);
        QCOMPARE(ImageWidth(task->Task().picture.Data()), 40);
        QCOMPARE(ImageHeight(task->Task().picture.Data()), 30);
        QCOMPARE(PixelOf(task->Task().picture, 39, 29), 0xFFFFFF);
        // A history record reads width,height,type,background; 16777215 is 0xFFFFFF, the white
        // checked just above.
        QCOMPARE(HistoryEntries(NewFileHistoryPath()).value(0), QString("40,30,0,16777215"));
        QVERIFY(frame.Action(CmdSave)->isEnabled());

        // Save on an untitled document asks for a name; the PNG type is chosen.
        const QString path = dir.filePath("first.png");
        task->Task().modified = true;
        OnNextDialog<SavePictureDialog>([path](SavePictureDialog* d) {
            // Filter 5 is PNG. The stored open index ends up one above it, at 6.
            d->selectNameFilter(FileDialogFilters()[5]);
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
        frame.Command(CmdSave);
        // Waits, up to QtTest's default timeout, for the save to clear the modified flag.
        QTRY_VERIFY(!task->Task().modified);
        QVERIFY(task->Task().named);
        QCOMPARE(task->Task().fileName, path);
        QCOMPARE(task->windowTitle(), QString("first.png"));  // the path is in the tip
        QCOMPARE(task->SubWindow()->toolTip(), path);
        QCOMPARE(Config.ImageFileOpenIndex, 6u);
        {
            const ImageBuffer written = ReadImageFile(path);
            QVERIFY(written);
            QCOMPARE(ImageWidth(written.Data()), 40);
            QCOMPARE(PixelOf(written, 0, 0), 0xFFFFFF);
        }
        // A successful save puts the path at the top of the recent-files menu.
        QCOMPARE(RecentMenuTexts(frame), QStringList{path});

        // Close, then reopen from the recent-files menu.
        task->SubWindow()->close();
        // The document is unmodified, so closing raises no prompt; the wait covers the window
        // being removed.
        QTRY_VERIFY(frame.TaskWindows().isEmpty());
        RecentAction(frame, 0)->trigger();
        QCOMPARE(frame.TaskWindows().size(), 1);
        task = frame.CurrentTask();
        QCOMPARE(task->Task().fileName, path);
        QVERIFY(task->Task().named);

        // A larger canvas with "Center", matted in the paper colour.
        task->Task().paperColour = 0x0000FF;
        OnNextDialog<AttributesDialog>([](AttributesDialog* d) {
            SetField(d, "101", "60");
            SetField(d, "102", "50");
            // Button 204 is the centre anchor.
            d->findChild<QPushButton*>("204")->click();
            ClickOk(d);
        });
        frame.Command(CmdAttributes);
        const ImageBuffer& picture = task->Task().picture;
        QCOMPARE(ImageWidth(picture.Data()), 60);
        QCOMPARE(ImageHeight(picture.Data()), 50);
        // The 40 x 30 picture centred in 60 x 50 gets offsets (60 - 40) / 2 = 10 and (50 - 30) / 2
        // = 10. The old pixels therefore span x 10 to 49 and y 10 to 39, while x 9 and x 50 fall
        // in the matte.
        QCOMPARE(PixelOf(picture, 9, 10), 0x0000FF);
        QCOMPARE(PixelOf(picture, 10, 10), 0xFFFFFF);
        QCOMPARE(PixelOf(picture, 49, 39), 0xFFFFFF);
        QCOMPARE(PixelOf(picture, 50, 39), 0x0000FF);
        QVERIFY(task->Task().undo.available);
        QVERIFY(task->Task().modified);
        QVERIFY(frame.Action(CmdUndo)->isEnabled());

        // Save writes straight to the named file and keeps the previous one as its backup.
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        frame.Command(CmdSave);
        QTRY_VERIFY(!task->Task().modified);
        {
            // The backup sits in the same folder under "Backup of " plus the file name.
            QFile backup(dir.filePath("Backup of first.png"));
            QVERIFY(backup.open(QIODevice::ReadOnly));
            QCOMPARE(backup.readAll(), before);
            const ImageBuffer written = ReadImageFile(path);
            QCOMPARE(ImageWidth(written.Data()), 60);
            QCOMPARE(PixelOf(written, 0, 0), 0x0000FF);
        }

        // The next New takes the next number.
        OnNextDialog<NewFileDialog>([](NewFileDialog* d) { ClickOk(d); });
        frame.Command(CmdNew);
        // The counter keeps rising even though UntitledPicture1 was saved under another name.
        QCOMPARE(frame.CurrentTask()->Task().fileName, dir.filePath("UntitledPicture2.png"));
    }

    void saveAsksForANameWhileTheNameLooksUntitled()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        int asked = 0;
        QString answer = dir.filePath("UntitledPicture6.png");
        // Replaces the Save As dialog. Capturing answer by reference lets later assignments change
        // the reply.
        AskSaveAsPathHandler = [&](TamskPaintTask*) {
            ++asked;
            return answer;
        };

        // NewDocumentPath gives an untitled-looking name, and the window is marked unnamed.
        TamskPaintTask* task = WindowWithPicture(frame, frame.NewDocumentPath(), false);
        task->Task().modified = true;
        frame.Command(CmdSave);
        QCOMPARE(asked, 1);
        // Saved under the untitled-looking name, and the next Save asks again.
        QVERIFY(QFile::exists(answer));
        QTRY_VERIFY(!task->Task().modified);
        QVERIFY(task->Task().named);
        // The named flag is now set, but the name still looks untitled, so the handler is called
        // again.
        frame.Command(CmdSave);
        QCOMPARE(asked, 2);

        // A proper name: Save writes without asking.
        answer = dir.filePath("Proper.bmp");
        frame.Command(CmdSaveAs);
        QCOMPARE(asked, 3);
        // Removing the file makes the next write visible, showing that Save wrote without asking.
        QVERIFY(QFile::remove(answer));
        frame.Command(CmdSave);
        QCOMPARE(asked, 3);
        QVERIFY(QFile::exists(answer));

        // Cancel leaves the name as it was.
        answer.clear();
        frame.Command(CmdSaveAs);
        QCOMPARE(task->Task().fileName, dir.filePath("Proper.bmp"));
    }

    void aFailedOrCancelledSaveAfterYesKeepsTheWindowAndStopsTheShutDown()
    {
        // The frame is made on the heap because the test closes it itself and deletes it at the
        // end.
        auto* frame = new TamskPaint;
        Prepare();
        InstallFileCommands(frame);
        frame->show();
        AskSaveAsPathHandler = [](TamskPaintTask*) { return QString(); };

        // Named in a folder that does not exist: the write fails.
        TamskPaintTask* broken = WindowWithPicture(*frame, dir.filePath("no such folder/x.png"), true);
        broken->Task().modified = true;
        QStringList texts;
        // The Yes handler answers the close prompt. The Ok handler skips any box without an Ok
        // button and so answers the error that follows.
        AnswerNextMessage(QMessageBox::Yes, &texts);
        AnswerNextMessage(QMessageBox::Ok, &texts);
        // The failed save stops the close, so close reports false.
        QVERIFY(!frame->close());
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts[0].contains("has not been saved"));
        QCOMPARE(texts[1], QString("Error writing file: No such file or directory"));
        QCOMPARE(frame->TaskWindows().size(), 1);
        QVERIFY(broken->Task().modified);

        // Save As to a name that cannot be written keeps the old name and title.
        const QString oldName = broken->Task().fileName;
        // Captures this to reach the temporary folder.
        AskSaveAsPathHandler = [this](TamskPaintTask*) { return dir.filePath("no such folder/y.png"); };
        AnswerNextMessage(QMessageBox::Ok, &texts);
        frame->Command(CmdSaveAs);
        QVERIFY(texts.last().startsWith("Error writing file"));
        QCOMPARE(broken->Task().fileName, oldName);
        QVERIFY(broken->Task().named);
        // The trailing asterisk in the title shows the document is still modified.
        QCOMPARE(broken->windowTitle(), QString("x.png*"));
        AskSaveAsPathHandler = [](TamskPaintTask*) { return QString(); };

        // Yes, then Cancel in the Save As dialog: the window stays too.
        broken->Task().named = false;
        AnswerNextMessage(QMessageBox::Yes, nullptr);
        QVERIFY(!broken->SubWindow()->close());
        QCOMPARE(frame->TaskWindows().size(), 1);

        // No closes it, and the frame can go.
        AnswerNextMessage(QMessageBox::No, nullptr);
        // No discards the changes, so both the window and the frame close.
        QVERIFY(frame->close());
        delete frame;
    }

    void openingFlattensAlphaOverThePaperAndRefusesUnreadableFiles()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();

        // Every pixel has alpha 0x80, which is 128.
        ImageBuffer deep = CreateImageBufferNoPalette(4, 3, 32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                SetImagePixel(deep.Data(), x, y, 0x80102030);
        const QString path = dir.filePath("deep.png");
        QVERIFY(WriteImageFile(path, deep));
        TamskPaintTask* task = OpenPictureFile(&frame, path, true);
        QVERIFY(task);
        QCOMPARE(ImageDepth(task->Task().picture.Data()), 24);
        // Half transparent over the white paper: each channel c * 128 / 255 + 127.
        QCOMPARE(PixelOf(task->Task().picture, 3, 2), 0x878F97);
        QCOMPARE(task->Task().imageKind, KindTrueColour);
        QVERIFY(task->Task().named);
        QCOMPARE(RecentFiles().size(), std::size_t(1));

        const QString junk = dir.filePath("junk.png");
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        QStringList texts;
        AnswerNextMessage(QMessageBox::Ok, &texts);
        QVERIFY(!OpenPictureFile(&frame, junk, true));
        QCOMPARE(texts, QStringList{"Error reading file\n" + junk});  // the first line, then the file
        QCOMPARE(frame.TaskWindows().size(), 1);

        // A path from the command line opens the same way.
        QVERIFY(frame.QueueCommandLinePath("\"" + path + "\""));
        QTRY_COMPARE(frame.TaskWindows().size(), 2);
        QCOMPARE(frame.CurrentTask()->Task().fileName, path);
    }

    void saveOverAJpegKeepsItsQualityAndSubsampling()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        // What Save As offers and new files get differs from the file's own.
        Config.JPEGQualityFactor = 75;
        Config.JPEGSubsample = 2;
        const QString path = dir.filePath("photo.jpg");
        // The option string sets quality 92 and subsampling 3. The estimate helper reads both back
        // from the written file as "quality subsample".
        QVERIFY(WriteImageFile(path, Filled(40, 24, 0x00336699), "/Q:92/S:3"));
        const auto estimate = [](const QString& file) {
            int quality = 0, subsample = -1;
            return ReadJpegWriterEstimate(file, &quality, &subsample) ? QString("%1 %2").arg(quality).arg(subsample)
                                                                       : QString();
        };

        TamskPaintTask* task = OpenPictureFile(&frame, path, false);
        QVERIFY(task);
        task->Task().modified = true;
        Press(frame, "Ctrl+S");
        QTRY_VERIFY(!task->Task().modified);
        QCOMPARE(estimate(path), QString("92 3"));
        // The status text names subsampling 3 as 4:2:0 and 2 as 4:1:1.
        QCOMPARE(frame.StatusText(StatusCoordinateField), QString("Saved at JPEG quality 92, 4:2:0"));

        // Save As writes with what it offers; a later Save over that file keeps it.
        const QString other = dir.filePath("other.jpg");
        AskSaveAsPathHandler = [other](TamskPaintTask*) { return other; };
        frame.Command(CmdSaveAs);
        QCOMPARE(estimate(other), QString("75 2"));
        QCOMPARE(frame.StatusText(StatusCoordinateField), QString("Saved at JPEG quality 75, 4:1:1"));
        // Raising the setting after Save As shows that Save keeps the 75 the file was written
        // with.
        Config.JPEGQualityFactor = 40;
        QVERIFY(QFile::remove(other));
        Press(frame, "Ctrl+S");
        QTRY_VERIFY(QFile::exists(other));
        QCOMPARE(estimate(other), QString("75 2"));
        // Save As over that same file uses what Save As offers.
        frame.Command(CmdSaveAs);
        QCOMPARE(estimate(other), QString("40 2"));
    }

    void saveOverAFileThatHadTransparencyAsksTheFirstTime()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        // Only pixel (0, 0) is fully clear; the rest are opaque.
        ImageBuffer clear = CreateImageBufferNoPalette(6, 4, 32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                SetImagePixel(clear.Data(), x, y, x == 0 && y == 0 ? 0x00000000 : 0xFF204080);
        const QString path = dir.filePath("clear.png");
        QVERIFY(WriteImageFile(path, clear));
        const auto bytes = [path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Kept so that the cancelled attempts can be shown to have written nothing.
        const QByteArray original = bytes();

        TamskPaintTask* task = OpenPictureFile(&frame, path, false);
        QVERIFY(task);
        QCOMPARE(frame.StatusText(StatusCoordinateField), QString("Transparent areas shown in paper colour"));
        task->Task().modified = true;
        int namesAsked = 0;
        AskSaveAsPathHandler = [&namesAsked](TamskPaintTask*) {
            ++namesAsked;
            return QString();
        };
        const QString prompt = "This picture had transparent areas. Saving replaces them with the paper colour.";

        // Cancel: nothing is written and nothing else is asked.
        QStringList texts;
        AnswerNextMessage(QMessageBox::Cancel, &texts);
        Press(frame, "Ctrl+S");
        QCOMPARE(texts, QStringList{prompt});
        QCOMPARE(bytes(), original);
        QVERIFY(task->Task().modified);
        QCOMPARE(namesAsked, 0);

        // Save As...: the Save As dialog (cancelled here).
        OnNextDialog<QMessageBox>([](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Save As...")
                    button->click();
        });
        Press(frame, "Ctrl+S");
        QCOMPARE(namesAsked, 1);
        QCOMPARE(bytes(), original);

        // Save: the clear pixel is written in the paper colour.
        AnswerNextMessage(QMessageBox::Save, &texts);
        Press(frame, "Ctrl+S");
        QTRY_VERIFY(!task->Task().modified);
        QCOMPARE(texts.size(), 2);
        const ImageBuffer written = ReadImageFile(path);
        QVERIFY(written);
        // The top byte is masked off because the written file may carry alpha.
        QCOMPARE(PixelOf(written, 0, 0) & 0xFFFFFF, 0xFFFFFF);
        QCOMPARE(PixelOf(written, 1, 0) & 0xFFFFFF, 0x204080);

        // Only the first save asks.
        QObject watch;
        QStringList late;
        auto* timer = new QTimer(&watch);
        connect(timer, &QTimer::timeout, [&late] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                late << box->text();
                box->reject();
            }
        });
        timer->start(10);
        task->Task().modified = true;
        Press(frame, "Ctrl+S");
        QTRY_VERIFY(!task->Task().modified);
        QVERIFY(late.isEmpty());
        QCOMPARE(namesAsked, 1);
    }

    void recentFilesMenuKeepsTheNewestAndShiftForgets()
    {
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << dir.filePath(QStringLiteral("r%1.bmp").arg(i));
            QVERIFY(WriteImageFile(paths.back(), Filled(20 + i, 10, 0x00FF0000)));
        }
        auto* frame = new TamskPaint;
        Prepare();
        // Set before the commands are installed; with four files added, only the three newest stay
        // in the menu.
        Config.RememberFileHistoryCount = 3;
        InstallFileCommands(frame);
        frame->show();
        for (int i = 0; i < 4; ++i)
            AddRecentFile(paths[i], 1000 + i);
        QCOMPARE(RecentMenuTexts(*frame), (QStringList{paths[3], paths[2], paths[1]}));

        // Thumbnails are made on a worker as the menu opens.
        QMenu* menu = frame->findChild<QMenu*>("FileMenu");
        emit menu->aboutToShow();
        QTRY_VERIFY(!RecentAction(*frame, 0)->icon().isNull());
        const QImage thumbnail = RecentFileThumbnail(paths[3], 32, 0xFFFFFF);
        QCOMPARE(thumbnail.size(), QSize(32, 32));
        QCOMPARE(thumbnail.pixelColor(16, 16), QColor(0, 0, 255));  // 0x00FF0000 is blue

        {
            // Triggering with Shift held removes the entry instead of opening it.
            ShiftHeld shift(frame);
            RecentAction(*frame, 1)->trigger();
        }
        QVERIFY(frame->TaskWindows().isEmpty());
        QCOMPARE(RecentMenuTexts(*frame), (QStringList{paths[3], paths[1]}));

        // Written when the frame goes, one "path,time" line each.
        delete frame;
        QFile list(RecentFileListPath());
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), (paths[3] + ",1003\r\n" + paths[1] + ",1001\r\n").toUtf8());
        // The list is shared by all tests, so it is emptied here as well as in init.
        RecentFiles().clear();
    }

    void recentFilesShowPicturesOfAnySize()
    {
        // Past the preview limit in both formats: a JPEG read at a reduced scale, a PNG whole.
        const QString jpeg = dir.filePath("large.jpg"), png = dir.filePath("large.png");
        QVERIFY(WriteImageFile(jpeg, Filled(2400, 1200, 0x00FF0000)));
        QVERIFY(WriteImageFile(png, Filled(1000, 1600, 0x000000FF)));
        // Each expected colour is how the raw fill value reads: 0x00FF0000 as blue and 0x000000FF
        // as red.
        for (const auto& [path, colour] : {std::pair{jpeg, QColor(0, 0, 255)}, std::pair{png, QColor(255, 0, 0)}}) {
            const QImage thumbnail = RecentFileThumbnail(path, 32, 0xFFFFFF);
            QCOMPARE(thumbnail.size(), QSize(32, 32));
            const QColor centre = thumbnail.pixelColor(16, 16);
            // A tolerance of 16 allows for JPEG loss and scaling.
            QVERIFY2(std::abs(centre.red() - colour.red()) < 16 && std::abs(centre.blue() - colour.blue()) < 16,
                     qPrintable(path + " " + centre.name()));
        }

        auto* frame = new TamskPaint;
        Prepare();
        InstallFileCommands(frame);
        frame->show();
        AddRecentFile(jpeg, 1000);
        QMenu* menu = frame->findChild<QMenu*>("FileMenu");
        emit menu->aboutToShow();
        QTRY_VERIFY(!RecentAction(*frame, 0)->icon().isNull());
        const QImage shown = RecentAction(*frame, 0)->icon().pixmap(32, 32).toImage();
        QVERIFY2(shown.pixelColor(16, 16).blue() > 200, qPrintable(shown.pixelColor(16, 16).name()));
        delete frame;
        RecentFiles().clear();
    }

    void saveDialogSwapsTheExtensionAndEnablesTheTypesOptions()
    {
        Config.ImageFileOpenIndex = 3;
        SavePictureDialog dialog(dir.filePath("a.jpg"));
        // The .jpg name selects type 1 over the stored 3 and writes 1 back to the setting.
        QCOMPARE(dialog.TypeIndex(), 1);
        QCOMPARE(Config.ImageFileOpenIndex, 1u);
        const auto enabled = [&](const char* name) { return dialog.findChild<QWidget*>(name)->isEnabled(); };
        // 1513 and 1514 belong to JPEG (1514 sets the subsampling below), and 1510 and 1511 to
        // WebP (1511 sets its quality).
        QVERIFY(enabled("1513") && enabled("1514"));
        QVERIFY(!enabled("1510") && !enabled("1511"));

        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText("holiday.jpg");
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(types);
        // A choice in the drop-down, with the signals the dialog listens to.
        types->setCurrentIndex(5);
        emit types->activated(5);
        emit types->textActivated(types->itemText(5));
        QCOMPARE(name->text(), QString("holiday.png"));
        QVERIFY(!enabled("1513") && !enabled("1511"));
        // Type 8 leaves the extension as it was, while type 7 changes it to .webp.
        dialog.TypeChosen(8);
        QCOMPARE(name->text(), QString("holiday.png"));
        dialog.TypeChosen(7);
        QCOMPARE(name->text(), QString("holiday.webp"));
        QVERIFY(enabled("1510") && enabled("1511") && !enabled("1513"));

        // Every change is the setting at once.
        dialog.findChild<QSpinBox*>("1511")->setValue(42);
        QCOMPARE(Config.WebPQualityFactor, 42u);
        dialog.findChild<QComboBox*>("1514")->setCurrentIndex(0);
        QCOMPARE(Config.JPEGSubsample, 0u);
    }

    void openDialogPreviewsTheSelectedFile()
    {
        const QString path = dir.filePath("small.bmp");
        QVERIFY(WriteImageFile(path, Filled(3, 2, 0x00FFFFFF)));
        OpenPictureDialog dialog;
        dialog.resize(900, 500);
        dialog.show();
        QCOMPARE(dialog.selectedNameFilter(), FileDialogFilters().last());  // every picture file
        dialog.ShowPreview(path);
        // Width 3 and height 2, the latter under Depth; 16,777,216 is 2 to the 24th, the colour
        // count of a 24-bit picture.
        QCOMPARE(dialog.Information()->text(), QString("Width: 3\nDepth: 2\nColors: 16,777,216\nAlpha:  NO"));
        QVERIFY(!dialog.PreviewBox()->Shown().isNull());
        QVERIFY(dialog.PreviewBox()->Shown().width() > 3);  // enlarged to fit the box

        dialog.findChild<QCheckBox*>("1501")->setChecked(false);
        QCOMPARE(Config.ShowFileOpenPreview, 0u);
        // Turning the preview off clears the picture but keeps the information text.
        QVERIFY(dialog.PreviewBox()->Shown().isNull());
        QVERIFY(!dialog.Information()->text().isEmpty());

        dialog.ShowPreview(dir.filePath("missing.png"));
        QVERIFY(dialog.Information()->text().isEmpty());
    }

    void newFileDialogClampsSizesAndKeepsItsHistory()
    {
        // With UpdateDefaults set, Ok also stores the chosen record as the new defaults.
        Config.UpdateDefaults = 1;
        // The latest entry comes first in the list; type 2 shows as 8-bit palette colour.
        AddHistoryEntry(NewFileHistoryPath(), "100,200,1,128");
        AddHistoryEntry(NewFileHistoryPath(), "300,400,2,7");
        NewFileDialog dialog(DefaultNewFileRecord());
        dialog.show();
        auto* history = dialog.findChild<QComboBox*>("12");
        QVERIFY(history);
        QCOMPARE(history->count(), 2);
        QCOMPARE(history->itemText(0), QString("300 x 400 pixels, 8-bit palette color"));

        // Picking an entry loads all four of its fields into the record.
        emit history->activated(1);
        NewFileRecord r = dialog.Record();
        QCOMPARE(r.width, 100u);
        QCOMPARE(r.depth, 200u);
        QCOMPARE(r.type, 1u);
        QCOMPARE(r.background, 128u);

        {
            // Activating an entry with Shift held deletes it from the list and from the file,
            // leaving the other entry selected.
            ShiftHeld shift(&dialog);
            emit history->activated(0);
        }
        QCOMPARE(history->count(), 1);
        QCOMPARE(HistoryEntries(NewFileHistoryPath()), QStringList{"100,200,1,128"});
        QCOMPARE(dialog.Record().width, 100u);

        auto* type = dialog.findChild<QComboBox*>("101");
        // Choosing type 3 resets the background to 0.
        type->setCurrentIndex(3);
        emit type->activated(3);
        QCOMPARE(dialog.Record().type, 3u);
        QCOMPARE(dialog.Record().background, 0u);

        SetField(&dialog, "102", "5");
        SetField(&dialog, "103", "30000");
        // Out-of-range sizes are clamped: 5 rises to 16 and 30000 falls to 20000.
        QCOMPARE(dialog.Record().width, 16u);
        QCOMPARE(dialog.Record().depth, 20000u);

        ClickOk(&dialog);
        QCOMPARE(Config.DefaultWidth, 16u);
        QCOMPARE(Config.DefaultDepth, 20000u);
        QCOMPARE(Config.DefaultNewType, 3u);
        QCOMPARE(HistoryEntries(NewFileHistoryPath()).value(0), QString("16,20000,3,0"));
    }

    void attributesClampsTheSizesAndOkAlwaysRecordsAnUndoLevel()
    {
        // An anchor of 999 matches no button.
        AttributesDialog dialog(10, 10, 24, 999);
        QCOMPARE(dialog.findChild<QLabel*>("108")->text(), QString("16,777,216"));
        QCOMPARE(dialog.Anchor(), 204);  // an unknown stored anchor acts as the centre
        QVERIFY(dialog.findChild<QPushButton*>("204")->isChecked());
        // Both "0" and an empty field give 1, and 40000 is capped at 32760.
        const std::pair<const char*, int> sizes[] = {{"0", 1}, {"", 1}, {"40000", 32760}, {"17", 17}};
        for (const auto& [text, size] : sizes) {
            SetField(&dialog, "101", text);
            QCOMPARE(dialog.NewWidth(), size);
        }

        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        frame.show();
        Config.UpdateDefaults = 1;
        TamskPaintTask* task = WindowWithPicture(frame, frame.NewDocumentPath(), false);
        const QByteArray before(reinterpret_cast<const char*>(task->Task().picture.Data()),
                                qsizetype(task->Task().picture.Size()));

        // Cancelling records no undo level.
        OnNextDialog<AttributesDialog>([](AttributesDialog* d) { d->reject(); });
        frame.Command(CmdAttributes);
        QVERIFY(!task->Task().undo.available);

        OnNextDialog<AttributesDialog>([](AttributesDialog* d) {
            // Same size, only a different anchor (202), yet Ok still records an undo level, leaves
            // the pixels alone and stores the anchor.
            d->findChild<QPushButton*>("202")->click();
            ClickOk(d);
        });
        frame.Command(CmdAttributes);
        QVERIFY(task->Task().undo.available);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(task->Task().picture.Data()),
                            qsizetype(task->Task().picture.Size())),
                 before);
        QCOMPARE(Config.ImageAttributesDirection, 202u);
        // Cleared so that destroying the frame raises no save prompt.
        task->Task().modified = false;
    }

    void zoomKeysAndTheSwitchThatOpensLargePicturesWhole()
    {
        TamskPaint frame;
        Prepare();
        InstallFileCommands(&frame);
        // A fixed size keeps the fitted zoom predictable.
        frame.resize(1400, 1000);
        frame.show();
        const QString large = dir.filePath("large.png"), small = dir.filePath("small.png");
        QVERIFY(WriteImageFile(large, Filled(3000, 2000, 0x00336699)));
        QVERIFY(WriteImageFile(small, Filled(60, 40, 0x00336699)));
        const auto press = [&frame](const char* keys) {
            auto* shortcut = frame.findChild<QShortcut*>(QStringLiteral("Accelerator %1").arg(keys));
            QVERIFY2(shortcut, keys);
            emit shortcut->activated();
        };
        // zoomIndex indexes ZoomTable, which holds percentages.
        const auto zoom = [&frame] { return ZoomTable[std::size_t(frame.CurrentTask()->Task().view.zoomIndex)]; };

        // Off (the default): the picture opens at the default view mode.
        QVERIFY(OpenPictureFile(&frame, large, false));
        QCOMPARE(zoom(), 100);
        // Ctrl+0: the largest step that shows it whole, and the window grows to show it.
        press("Ctrl+0");
        const int fitted = zoom();
        QVERIFY(fitted < 100);
        QMdiSubWindow* sub = frame.CurrentTask()->SubWindow();
        // The room is the viewport less the sub-window's offset within it.
        const QSize room = frame.Workspace()->viewport()->size() - QSize(sub->x(), sub->y());
        QVERIFY(3000 * fitted / 100 <= room.width() && 2000 * fitted / 100 <= room.height());
        // The next step up must no longer fit, which proves fitted is the largest step that does.
        const int larger = ZoomTable[std::size_t(frame.CurrentTask()->Task().view.zoomIndex + 1)];
        QVERIFY(3000 * larger / 100 > room.width() || 2000 * larger / 100 > room.height());
        QVERIFY(frame.CurrentTask()->Client()->width() >= 3000 * fitted / 100);
        // Ctrl+plus and Ctrl+minus step, Ctrl+1 returns to 100 percent.
        press("Ctrl++");
        QCOMPARE(zoom(), larger);
        press("Ctrl+-");
        press("Ctrl+-");
        QVERIFY(zoom() < fitted);
        press("Ctrl+1");
        QCOMPARE(zoom(), 100);
        auto* list = frame.findChild<QComboBox*>(QString::number(CmdZoomList));
        QVERIFY(list);
        QCOMPARE(list->currentIndex(), ZoomIndex100);
        for (int i = 0; i < 6; ++i)
            press("Ctrl++");
        QCOMPARE(zoom(), 1600);
        // A small picture is never fitted above 100 percent.
        QVERIFY(OpenPictureFile(&frame, small, false));
        // The small picture opened at 100, so one step up gives 200.
        press("Ctrl++");
        QCOMPARE(zoom(), 200);
        press("Ctrl+0");
        QCOMPARE(zoom(), 100);

        // On: a large picture opens whole, a small one at the default view mode.
        Config.FitLargePicturesOnOpen = 1;
        QVERIFY(OpenPictureFile(&frame, large, false));
        QCOMPARE(zoom(), fitted);
        // View mode 6 opens the small picture at 200 percent.
        Config.DefaultViewMode = 6;
        QVERIFY(OpenPictureFile(&frame, small, false));
        QCOMPARE(zoom(), 200);
    }

private:
    // The settings every test works with, applied again after a frame has read its file.
    void Prepare()
    {
        Config.StartMaximized = 0;
        Config.OpenPath = dir.path() + "/";
    }

    // One temporary folder for the whole test object, shared by every slot and removed with the
    // object.
    QTemporaryDir dir;
};

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
