// The Matrix dialog driven offscreen: pictures imported as tiles, the locked primary
// group, groups saved under a new name and deleted, the tile list's menu, and OK
// through the fill selector of the real frame.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "files/ImageFiles.h"
#include "files/OpenSaveDialogs.h"
#include "fills/FillCommands.h"
#include "fills/FillStyle.h"
#include "fills/Matrix.h"
#include "fills/MatrixDialog.h"
#include "support/DialogTestSupport.h"
#include "support/FrameTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Answers the next Open dialog with this path, so the following "+" press imports that file
// without a real file prompt.
void ChooseFile(const QString& path)
{
    AnswerFileDialog<OpenPictureDialog>(path);
}

// Gives the next name prompt a name; Shift is let go first unless keepShift.
void AnswerName(QWidget* owner, const QString& name, bool keepShift = false)
{
    // The window is taken now, before the prompt opens, so the Shift release goes to the dialog's
    // own window. Releasing Shift before accepting gives a writeable group, while keepShift leaves
    // it held through the save, which locks the group.
    QWindow* window = owner->windowHandle();
    OnNextDialog<QInputDialog>([name, keepShift, window](QInputDialog* d) {
        if (!keepShift)
            QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
        d->setTextValue(name);
        d->accept();
    });
}

// Every pixel distinct, so a tile shows where it came from.
ImageBuffer Picture(int width, int height, int depth, std::uint32_t seed = 0)
{
    // A ramp palette gives 8-bit pictures distinct colours, so a grey or palette picture converted
    // to a tile can be compared pixel by pixel.
    PaletteTriplets palette{};
    for (int i = 0; i < 256; ++i) {
        palette[std::size_t(i) * 3] = std::uint8_t(i);
        palette[std::size_t(i) * 3 + 1] = std::uint8_t(255 - i);
        palette[std::size_t(i) * 3 + 2] = std::uint8_t(i / 2);
    }
    // 24-bit pixels come from x * 7 + y * 0x300 + seed, cut to 24 bits; for example (2,1) with
    // seed 0 gives 0x30E. Palette pictures use (x + y) & 0xFF as the index.
    ImageBuffer picture = CreateImageBuffer(width, height, &palette, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(picture.Data(), x, y,
                          depth == 24 ? std::uint32_t(x * 7 + y * 0x0300 + seed) & 0xFFFFFF
                                      : std::uint32_t(x + y) & 0xFF);
    return picture;
}

// An unreadable or missing file gives an empty array. Comparing against a copy taken earlier then
// shows that not a byte changed.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares through GetImagePixel, so row padding and header fields do not matter. A null buffer or
// a size mismatch is never equal.
bool SamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    if (!a || !b || ImageWidth(a.Data()) != ImageWidth(b.Data()) || ImageHeight(a.Data()) != ImageHeight(b.Data()))
        return false;
    for (int y = 0; y < ImageHeight(a.Data()); ++y)
        for (int x = 0; x < ImageWidth(a.Data()); ++x)
            if (GetImagePixel(a.Data(), x, y) != GetImagePixel(b.Data(), x, y))
                return false;
    return true;
}

// The load's result is ignored. A group that fails or is missing yields whatever tiles the loader
// leaves, and the callers compare only the tile count or pixels.
MatrixGroup Load(const QString& name)
{
    MatrixGroup group;
    LoadMatrixFile(DataPath(name), &group);
    return group;
}

// A group of true-colour tiles of those sizes, each with pixels of its own.
void WriteGroup(const QString& name, std::initializer_list<QSize> sizes)
{
    MatrixGroup group;
    for (const QSize size : sizes)
        group.tiles.push_back(Picture(size.width(), size.height(), 24, std::uint32_t(group.tiles.size()) * 0x10));
    QVERIFY(SaveMatrixFile(DataPath(name), group, true, false));
}

QStringList Texts(const QMenu& menu)
{
    // Separators have no text and show up as empty strings.
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    return texts;
}

} // namespace

class MatrixDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        // Every .mtx and .bak file in the data folder is removed, so each test starts with no user
        // groups. The primary group is installed again when it is next needed.
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        const QDir data = QFileInfo(DataPath(MatrixPrimaryName)).absoluteDir();
        for (const QString& name : data.entryList({"*.mtx", "*.bak"}, QDir::Files))
            QFile::remove(data.filePath(name));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup() { DropDialogWatches(); }

    void importRefusesTwoLongSidesAndConvertsTheRest()
    {
        // The user's group file does not exist yet. It is made by the first tile that is accepted.
        Config.MatrixLibrary = "mine.mtx";
        // The cases: 600 x 600 is too large on both sides. 1000 x 100 at 8 bits and 20 x 700 are
        // long on one side only, so they are accepted and converted.
        QVERIFY(WriteImageFile(dir->filePath("square.bmp"), Picture(600, 600, 24)));
        QVERIFY(WriteImageFile(dir->filePath("wide.bmp"), Picture(1000, 100, 8)));
        QVERIFY(WriteImageFile(dir->filePath("tall.png"), Picture(20, 700, 24)));
        QFile bad(dir->filePath("bad.bmp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The file starts like a bitmap but holds no readable picture, so the import fails on
        // reading rather than on size.
        bad.write("BM this is no picture");
        bad.close();

        MatrixDialog dialog(nullptr, 0);
        dialog.show();
        QCOMPARE(dialog.Tiles()->count(), 0);  // the group is not there yet
        QCOMPARE(dialog.Groups()->currentText(), QString("mine.mtx"));

        struct Case {
            const char* file;
            const char* message;  // empty: added
            const char* row;
        };
        int added = 0;
        for (const Case c : {Case{"square.bmp", MatrixTooLargeError, ""}, Case{"bad.bmp", "Error reading file", ""},
                             Case{"wide.bmp", "", "1000 x 100"}, Case{"tall.png", "", "20 x 700"}}) {
            ChooseFile(dir->filePath(c.file));
            // When no message is expected, a fresh empty string is compared instead, so the check
            // is that the message stays empty.
            auto message = *c.message ? AnswerMessage() : std::make_shared<QString>();
            dialog.AddPressed();
            QCOMPARE(*message, QString(c.message));
            if (!*c.message) {
                ++added;
                QCOMPARE(dialog.Tiles()->item(added - 1)->text(), QString(c.row));
                QCOMPARE(dialog.Tiles()->currentRow(), added - 1);  // the new tile is picked
                QCOMPARE(dialog.Index(), added - 1);
            }
            QCOMPARE(dialog.Tiles()->count(), added);
            QCOMPARE(Load("mine.mtx").tiles.size(), std::size_t(added));
            // While every import has been refused, the group file must still not exist.
            if (added == 0)
                QVERIFY(!QFile::exists(DataPath("mine.mtx")));
        }

        // The grey picture became 24 bits with its own colours; the preview lays it.
        const MatrixGroup group = Load("mine.mtx");
        // The grey 8-bit picture is stored as 24 bits, with the colours its palette gave.
        const ImageBuffer& wide = group.tiles[0];
        QCOMPARE(ImageDepth(wide.Data()), 24);
        QVERIFY(SamePixels(wide, ExpandToTrueColour(ReadImageFile(dir->filePath("wide.bmp")))));
        // The tile shown last is the one added last, the 20 x 700 tile.
        QVERIFY(SamePixels(*dialog.Tile(), group.tiles[1]));
        const QImage preview = dialog.PreviewImage();
        const QImage tall = ImageBufferToQImage(group.tiles[1]);
        // The preview repeats the 20-pixel-wide tile across. (25,100) reads column 25 % 20 = 5 of
        // the tile.
        for (const QPoint p : {QPoint(3, 4), QPoint(25, 100)})
            QCOMPARE(preview.pixel(p), tall.pixel(p.x() % 20, p.y()));
    }

    void lockedPrimaryGroupIsRefusedUntilSavedUnderANewName()
    {
        // Backups are switched on so the later "-" press on the copy leaves a .bak file.
        Config.CreateBackups = 1;
        MatrixDialog dialog(nullptr, 0);
        dialog.show();
        const QString primary = DataPath(MatrixPrimaryName);
        const QByteArray before = Bytes(primary);
        const int count = dialog.Tiles()->count();
        // At least three tiles are needed: row 1 is picked here, and the copy is later checked
        // against the primary's second tile.
        QVERIFY(count > 2);
        QVERIFY(!dialog.Group().writeable);

        // "+", "-" and the menu's Delete: the message, no Open dialog, not a byte changed.
        auto opened = OnNextDialog<OpenPictureDialog>([](OpenPictureDialog* d) { d->reject(); });
        dialog.Tiles()->setCurrentRow(1);
        for (const std::function<void()>& press : std::initializer_list<std::function<void()>>{
                 [&] { dialog.AddPressed(); }, [&] { dialog.RemovePressed(); }, [&] { dialog.DeleteTile(0); }}) {
            auto message = AnswerMessage();
            press();
            QCOMPARE(*message, QString(MatrixLockedError));
        }
        QVERIFY(!*opened);
        QCOMPARE(Bytes(primary), before);
        QCOMPARE(dialog.Tiles()->count(), count);

        // Names that cannot be a group's file are refused.
        for (const auto& [name, error] : {std::pair{"a/b", MatrixGroupNameError}, std::pair{"..", MatrixGroupNameError},
                                          std::pair{"vexley", MatrixGroupExistsError}}) {
            ShiftHeld shift(&dialog);
            AnswerName(&dialog, name, true);
            auto message = AnswerMessage();
            dialog.AddPressed();
            QCOMPARE(*message, QString(error));
        }
        // None of the refused names changed the current group.
        QCOMPARE(Config.MatrixLibrary, QString(MatrixPrimaryName));

        // Shift with "+" saves the group under a new name, writeable once Shift is let go.
        {
            // Shift is held for the press but released by AnswerName before the name is accepted.
            ShiftHeld shift(&dialog);
            AnswerName(&dialog, "copy");
            dialog.AddPressed();
        }
        QCOMPARE(Config.MatrixLibrary, QString("copy.mtx"));
        QCOMPARE(dialog.Groups()->currentText(), QString("copy.mtx"));
        QVERIFY(dialog.Group().writeable);
        // The new group starts as a full copy of the primary group's tiles.
        QCOMPARE(Load("copy.mtx").tiles.size(), std::size_t(count));
        QCOMPARE(Bytes(primary), before);

        // Now "-" takes the selected tile out, keeping the old file as a backup.
        const QByteArray full = Bytes(DataPath("copy.mtx"));
        dialog.Tiles()->setCurrentRow(0);
        dialog.RemovePressed();
        const MatrixGroup copy = Load("copy.mtx");
        QCOMPARE(copy.tiles.size(), std::size_t(count - 1));
        // With row 0 gone, the copy's first tile is the primary's second.
        QVERIFY(SamePixels(copy.tiles[0], Load(MatrixPrimaryName).tiles[1]));
        QCOMPARE(dialog.Tiles()->count(), count - 1);
        // The .bak file holds the file as it was before the removal.
        QCOMPARE(Bytes(DataPath("copy.mtx.bak")), full);

        // Shift held through the save locks the new group.
        {
            ShiftHeld shift(&dialog);
            // The name already carries an extension in capitals, and it is kept exactly as given.
            // Shift stays down through the save.
            AnswerName(&dialog, "locked.MTX", true);
            dialog.AddPressed();
        }
        QCOMPARE(Config.MatrixLibrary, QString("locked.MTX"));
        QVERIFY(!Load("locked.MTX").writeable);
        QVERIFY(!dialog.Group().writeable);
    }

    void shiftMinusDeletesAGroupAfterAskingButNeverThePrimary()
    {
        // An empty group is enough here, since only the file's deletion is checked.
        WriteGroup("old.mtx", {});
        Config.MatrixLibrary = "old.mtx";
        MatrixDialog dialog(nullptr, 0);
        dialog.show();
        // "No" first leaves the file in place. "Yes" then deletes it.
        for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
            ShiftHeld shift(&dialog);
            auto question = AnswerMessage(button);
            dialog.RemovePressed();
            QCOMPARE(*question, QString("Do you want to delete the old.mtx matrix group?\n\nClick on Yes to delete "
                                        "this file, or No to abort."));
            QCOMPARE(QFile::exists(DataPath("old.mtx")), button == QMessageBox::No);
        }
        // After its group is deleted, the dialog falls back to the primary group and shows its
        // tiles.
        QCOMPARE(Config.MatrixLibrary, QString(MatrixPrimaryName));
        QCOMPARE(dialog.Groups()->currentText(), QString(MatrixPrimaryName));
        QCOMPARE(dialog.Tiles()->count(), int(Load(MatrixPrimaryName).tiles.size()));

        // Shift with "-" on the primary group is refused outright, and the file stays.
        ShiftHeld shift(&dialog);
        auto message = AnswerMessage();
        dialog.RemovePressed();
        QCOMPARE(*message, QString(MatrixPrimaryDeleteError));
        QVERIFY(QFile::exists(DataPath(MatrixPrimaryName)));
    }

    void groupListShowsTheGroupFilesAndADamagedOneLoadsNothing()
    {
        WriteGroup("b.mtx", {QSize(4, 4), QSize(5, 3)});
        WriteGroup("A.MTX", {QSize(2, 2)});
        QFile damaged(DataPath("damaged.mtx"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // A header-sized run of 'x' fails the group check, so the group is listed but does not
        // load.
        damaged.write(QByteArray(MatrixHeaderSize, 'x'));
        damaged.close();
        QFile notes(DataPath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        MatrixDialog dialog(nullptr, 0);
        dialog.show();
        QStringList names;
        for (int i = 0; i < dialog.Groups()->count(); ++i)
            names << dialog.Groups()->itemText(i);
        // Only .mtx files are listed, whatever the case of the extension. The .txt file is left
        // out.
        QCOMPARE(names, (QStringList{"A.MTX", "b.mtx", "damaged.mtx", "vexley.mtx"}));

        // The signal is emitted as a user's pick of the second entry would emit it.
        emit dialog.Groups()->activated(1);
        QCOMPARE(Config.MatrixLibrary, QString("b.mtx"));
        QCOMPARE(dialog.Tiles()->count(), 2);
        QCOMPARE(dialog.Tiles()->item(1)->text(), QString("5 x 3"));

        auto message = AnswerMessage();
        emit dialog.Groups()->activated(2);
        QCOMPARE(*message, QString(MatrixLoadError));
        QCOMPARE(dialog.Tiles()->count(), 0);
        // A group that did not load is not written over.
        auto locked = AnswerMessage();
        // A group that failed to load counts as locked, so "+" gives the locked message.
        dialog.AddPressed();
        QCOMPARE(*locked, QString(MatrixLockedError));
        QCOMPARE(Bytes(DataPath("damaged.mtx")), QByteArray(MatrixHeaderSize, 'x'));
    }

    void tileMenuExportsEditsAndDeletes()
    {
        TamskPaint* frame = nullptr;
        TamskPaintToolbox* box = nullptr;
        TamskPaintTask* task = nullptr;
        // A real frame is needed because "Edit" opens the tile in a new task window.
        OpenFrame(frame, box, task, Picture(30, 20, 24));
        WriteGroup("menu.mtx", {QSize(6, 5), QSize(7, 3), QSize(2, 9)});
        Config.MatrixLibrary = "menu.mtx";
        const MatrixGroup group = Load("menu.mtx");
        {
            // The dialog starts with index 2 picked, so removing row 0 must shift that pick to 1.
            MatrixDialog dialog(nullptr, 2, frame);
            dialog.show();
            std::unique_ptr<QMenu> menu(dialog.TileMenu(0));
            // The empty text is the separator between Edit and Delete.
            QCOMPARE(Texts(*menu), (QStringList{"&Export", "E&dit", "", "&Delete"}));

            const QString out = dir->filePath("tile.png");
            AnswerFileDialog<SavePictureDialog>(out);
            menu->actions()[0]->trigger();
            QVERIFY(SamePixels(ReadImageFile(out), group.tiles[0]));

            std::unique_ptr<QMenu> second(dialog.TileMenu(1));
            second->actions()[1]->trigger();
            QCOMPARE(frame->TaskWindows().size(), 2);
            // The edited tile is in whichever of the two windows is not the original task.
            TamskPaintTask* edited = frame->TaskWindows().value(frame->TaskWindows().indexOf(task) == 0 ? 1 : 0);
            QVERIFY(SamePixels(edited->Task().picture, group.tiles[1]));

            // Deleting a row above the dialog's pick moves its index with it.
            menu->actions()[3]->trigger();
            const MatrixGroup left = Load("menu.mtx");
            QCOMPARE(left.tiles.size(), std::size_t(2));
            QVERIFY(SamePixels(left.tiles[0], group.tiles[1]));
            QCOMPARE(dialog.Tiles()->count(), 2);
            QCOMPARE(dialog.Index(), 1);
        }
        CloseFrame(frame);
    }

    void fillSelectorOpensItAndOkReplacesTheTasksTile()
    {
        TamskPaint* frame = nullptr;
        TamskPaintToolbox* box = nullptr;
        TamskPaintTask* task = nullptr;
        OpenFrame(frame, box, task, Picture(30, 20, 24));
        // The fill commands are installed so CmdFillMatrix and CmdColourFill reach the matrix
        // fill.
        InstallFillStyleCommands();
        Config.FillTypeRightClick = 0;
        frame->Command(CmdFillMatrix);
        // The task now uses the built-in tile, which belongs to no group.
        QCOMPARE(task->Task().fillType, std::uint32_t(FillMatrix));
        // The built-in tile is in no group: no row is shown for it.
        qsizetype selectedAtFirst = -1;
        // The handler records how many rows start selected, then picks row 2 and presses OK.
        auto seen = OnNextDialog<MatrixDialog>([&selectedAtFirst](MatrixDialog* d) {
            selectedAtFirst = d->Tiles()->selectedItems().size();
            d->Tiles()->setCurrentRow(2);
            d->accept();
        });
        // With the matrix fill active, this command opens the Matrix dialog.
        frame->Command(CmdColourFill);
        QVERIFY(*seen);
        QCOMPARE(selectedAtFirst, 0);
        const MatrixGroup primary = Load(MatrixPrimaryName);  // installed by the dialog
        QVERIFY(primary.tiles.size() > 4);
        const TaskData& t = task->Task();
        QVERIFY(t.matrixTile && SamePixels(*t.matrixTile, primary.tiles[2]));
        QCOMPARE(t.matrixIndex, 2);
        // The swatch shows the tile laid over its area minus a 2-pixel border. Grab pixel (3,2)
        // therefore matches (2,1) of the rendering. QTRY waits for the repaint.
        auto* swatch = frame->statusBar()->findChild<QWidget*>("502");
        const QImage expected = ImageBufferToQImage(
            RenderMatrixFill(*t.matrixTile, PixelRect{0, 0, swatch->width() - 2, swatch->height() - 2}));
        QTRY_COMPARE(swatch->grab().toImage().pixel(3, 2), expected.pixel(2, 1));

        // Cancel drops the dialog's pick; the dialog opens on the task's index.
        const std::shared_ptr<const ImageBuffer> kept = t.matrixTile;
        int shownRow = -1;
        // Records the row shown selected on opening, then picks row 4 and cancels.
        seen = OnNextDialog<MatrixDialog>([&shownRow](MatrixDialog* d) {
            shownRow = d->Tiles()->row(d->Tiles()->selectedItems().value(0));
            d->Tiles()->setCurrentRow(4);
            d->reject();
        });
        frame->Command(CmdColourFill);
        QVERIFY(*seen);
        QCOMPARE(shownRow, 2);
        // Cancel leaves both the task's tile pointer and its index as they were.
        QCOMPARE(t.matrixTile, kept);
        QCOMPARE(t.matrixIndex, 2);
        CloseFrame(frame);
    }
};

QTEST_MAIN(MatrixDialogTest)
#include "MatrixDialogTest.moc"
