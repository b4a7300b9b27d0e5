// The scrapbook and favourites through the real frame: the Edit and Image menu commands,
// the Scrapbook and Favorites windows and the gallery management dialog.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "collections/CollectionWindows.h"
#include "collections/Favorites.h"
#include "collections/Scrapbook.h"
#include "document/TaskWindow.h"
#include "files/FileCommands.h"
#include "files/ImageFiles.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "support/FrameTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Colours keep red in the low byte and blue in the third, which is why Red is 0x0000FF and Blue
// 0xFF0000.
constexpr std::uint32_t Red = 0x0000FF, White = 0xFFFFFF, Blue = 0xFF0000;

// White with a red square at (10, 10)-(20, 20).
ImageBuffer Picture(int width = 60, int height = 40)
{
    // A 24-bit buffer with no palette; every pixel is then set explicitly, so nothing depends on
    // the buffer's starting contents.
    ImageBuffer picture = CreateImageBuffer(width, height, nullptr, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(picture.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? Red : White);
    return picture;
}

// Answers the message boxes that come up, in order (Yes when nothing is queued), and keeps
// their texts. It also runs a step once a given dialog is the modal one.
class Answers : public QObject {
public:
    // The timer polls every 10 ms because the message boxes open inside modal loops run by the
    // code under test, where the test itself cannot act. When the queued reply has no button on a
    // box, Ok is clicked instead; for example, with nothing queued a box that only offers Ok gets
    // Yes looked up, finds none, and falls back to Ok.
    Answers()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                const QMessageBox::StandardButton answer = replies.isEmpty() ? QMessageBox::Yes : replies.takeFirst();
                QAbstractButton* button = box->button(answer);
                if (!button)
                    button = box->button(QMessageBox::Ok);
                button->click();
            } else if (modal && step && modal->objectName() == stepWindow) {
                // The step is moved out and cleared before it runs, so it runs only once even if
                // another tick arrives while it is still inside a nested loop; tests check that
                // step is empty to prove the window really appeared.
                auto run = std::move(step);
                step = nullptr;
                run(modal);
            }
        });
        // Polling starts in the constructor, so an Answers object must exist before the call that
        // opens a dialog.
        timer_.start(10);
    }
    QStringList texts;
    QList<QMessageBox::StandardButton> replies;
    QString stepWindow;
    std::function<void(QWidget*)> step;

private:
    // The timer is a member, so polling stops when the Answers object goes out of scope at the end
    // of its block.
    QTimer timer_;
};

} // namespace

class CollectionWindowsTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;
    QTemporaryDir home;
    QString scrapbook;
    QString galleries;

    // Returns the raw pixel value of the task's current picture, for comparing with the colour
    // constants.
    std::int64_t At(TamskPaintTask* t, int x, int y) const { return GetImagePixel(t->Task().picture.Data(), x, y); }

    // A picture file opened as a named document.
    TamskPaintTask* OpenNamed(const QString& name, ImageBuffer picture)
    {
        // The picture is written to the temporary home first so the document has a real file
        // behind it; callers check for the null that a failed write returns.
        const QString path = home.path() + "/" + name;
        if (!WriteImageFile(path, picture))
            return nullptr;
        TamskPaintTask* t = frame->CreateTaskWindow(path);
        // The buffer already in hand is attached instead of reading the file back; marking it
        // named lets commands that need a file name, such as scrap titles and pinning, treat it as
        // saved.
        AttachPicture(t->Task(), std::move(picture));
        t->Task().named = true;
        t->SizeTaskWindowToPicture();
        // Refreshes command enablement so the menus reflect the newly current document.
        frame->UpdateDocumentCommands();
        return t;
    }

private slots:
    // HOME and the XDG folders point into the temporary directory, so the scrapbook, galleries,
    // configuration and Trash all land there; this is set once, before any frame opens.
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    }

    void init()
    {
        // Each test gets a fresh frame whose current task holds the 60x40 picture, and the
        // favourites loaded in memory are forgotten so no gallery state carries over between
        // tests.
        OpenFrame(frame, box, task, Picture());
        ForgetFavorites();
        InstallFileCommands(frame);
        InstallCollectionCommands(frame);
        scrapbook = ScrapbookFolder();
        galleries = FavoritesFolder();
        // Both folders are joined to file names below with no separator added, so the tests rely
        // on each one ending in a separator.
        QVERIFY(!scrapbook.isEmpty() && !galleries.isEmpty());
    }

    void cleanup()
    {
        CloseFrame(frame);
        // The scrapbook folder is removed whole, while only the files in the gallery folder are
        // deleted.
        QDir(scrapbook).removeRecursively();
        for (const QString& file : QDir(galleries).entryList(QDir::Files))
            QFile::remove(galleries + file);
    }

    // Add is disabled until there is a selection; two adds from the same untitled picture give
    // "Untitled" and then "Untitled [1]", each with a thumbnail of exactly ThumbnailFileSize
    // bytes.
    void addingNeedsASelectionAndNumbersTheSecondScrap()
    {
        QVERIFY(!frame->Action(CmdScrapbookAdd)->isEnabled());
        QCOMPARE(frame->Action(CmdScrapbookAdd)->text(), QString("A&dd to scrapbook"));
        frame->Command(CmdSelectAll);
        QVERIFY(frame->Action(CmdScrapbookAdd)->isEnabled());
        frame->Command(CmdScrapbookAdd);
        frame->Command(CmdScrapbookAdd);
        QCOMPARE(ScrapNames(scrapbook, ".png"), (QStringList{"Untitled", "Untitled [1]"}));
        QCOMPARE(QFileInfo(scrapbook + "Untitled [1].THN").size(), qint64(ThumbnailFileSize));
        const ImageBuffer saved = ReadImageFile(scrapbook + "Untitled.png");
        QVERIFY(saved);
        QCOMPARE(ImageWidth(saved.Data()), 60);
        // The value is masked to 24 bits because the saved file may carry alpha in its top byte.
        QCOMPARE(GetImagePixel(saved.Data(), 15, 15) & 0xFFFFFF, Red);

        // A named picture's scraps take its file title.
        TamskPaintTask* named = OpenNamed("Logo.bmp", Picture(30, 30));
        QVERIFY(named);
        frame->Command(CmdSelectAll);
        frame->Command(CmdScrapbookAdd);
        // The scrap takes the document's title, Logo, with the scrapbook's extension in place of
        // .bmp.
        QVERIFY(QFileInfo::exists(scrapbook + "Logo.png"));
    }

    // A lasso keeps its outline as alpha where the scrapbook's format stores alpha, and is
    // put on the paper colour elsewhere, on true-colour and grey pictures alike.
    void lassoScrapsKeepTheirOutline_data()
    {
        // Each row pairs a picture depth with a scrapbook format, covering all four combinations.
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QString>("extension");
        QTest::newRow("true colour, png") << false << ".png";
        QTest::newRow("true colour, jpg") << false << ".jpg";
        QTest::newRow("grey, png") << true << ".png";
        QTest::newRow("grey, jpg") << true << ".jpg";
    }

    void lassoScrapsKeepTheirOutline()
    {
        QFETCH(bool, grey);
        QFETCH(QString, extension);
        if (grey) {
            // A grey ramp where palette index i is grey level i, so index 0 draws the dark square
            // and 255 the white paper.
            PaletteTriplets ramp{};
            for (int i = 0; i < 256; ++i)
                ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = std::uint8_t(i);
            ImageBuffer picture = CreateImageBuffer(60, 40, &ramp, 8);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    SetImagePixel(picture.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? 0 : 255);
            AttachPicture(task->Task(), std::move(picture));
        }
        // The scrapbook extension set here selects the format that AddToScrapbook saves in.
        Config.ScrapbookExtension = extension;
        // A triangle whose right angle lies on the dark square's top-left corner.
        box->Command(ToolLasso);
        // The lasso tool works through the task's overlay widget, which receives the synthetic
        // mouse events.
        auto* lasso = qobject_cast<QWidget*>(task->Task().overlay.data());
        QVERIFY(lasso);
        const QList<QPoint> path = {{6, 6}, {24, 6}, {6, 24}};
        Send(lasso, QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& p : path.mid(1))
            Send(lasso, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        Send(lasso, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
        // The selection must be floating before it can be added to the scrapbook.
        QVERIFY(FloatingFragment(task));
        // The paper colour is index 128 on the grey ramp and mid-grey 0x808080 on true colour,
        // which is the 0x80 level the JPEG check compares against.
        task->Task().paperColour = grey ? 128 : 0x808080;
        QVERIFY(AddToScrapbook(task));
        const ImageBuffer saved = ReadImageFile(scrapbook + "Untitled" + extension);
        QVERIFY(saved);
        // The scrap's box starts at the lasso's corner (6, 6), so saved (6, 6) is picture (12,
        // 12): inside the dark square and inside the triangle, since 12 + 12 = 24 is below the
        // hypotenuse's 30. Saved (17, 17) is picture (23, 23), whose sum of 46 puts it outside the
        // triangle.
        const std::int64_t inside = GetImagePixel(saved.Data(), 6, 6);
        const std::int64_t outside = GetImagePixel(saved.Data(), 17, 17);
        const std::uint32_t dark = grey ? 0 : Red;
        if (extension == ".png") {
            // A PNG scrap is 32-bit: opaque with the dark colour inside the outline, and zero
            // alpha outside it.
            QCOMPARE(ImageDepth(saved.Data()), 32);
            QCOMPARE(inside, std::int64_t(0xFF000000u | dark));
            QCOMPARE(outside >> 24, 0);
        } else {
            // JPEG is near enough: the paper's grey outside, the square's colour inside.
            QCOMPARE(ImageDepth(saved.Data()), 24);
            // JPEG is lossy, so each channel outside only has to be within 12 of 0x80, and only
            // the low byte inside is checked, within 24.
            for (int shift : {0, 8, 16})
                QVERIFY(std::abs(int((outside >> shift) & 0xFF) - 0x80) < 12);
            QVERIFY(std::abs(int(inside & 0xFF) - int(dark & 0xFF)) < 24);
        }
    }

    void aScrapPastesIntoAnotherPicture()
    {
        frame->Command(CmdSelectAll);
        frame->Command(CmdScrapbookAdd);
        // The other document is an 80x80 blue picture, larger than the 60x40 scrap, so some of it
        // lies beyond the pasted area.
        TamskPaintTask* other = OpenNamed("other.bmp", [] {
            ImageBuffer blue = CreateImageBuffer(80, 80, nullptr, 24);
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x)
                    SetImagePixel(blue.Data(), x, y, Blue);
            return blue;
        }());
        QVERIFY(other);
        QCOMPARE(frame->CurrentTask(), other);
        Answers answers;
        answers.stepWindow = "ScrapbookBox";
        // The step runs once the Scrapbook window is modal: it checks that the single scrap is
        // preselected and accepts the window.
        answers.step = [](QWidget* window) {
            auto* scrapbookWindow = static_cast<ScrapbookWindow*>(window);
            QCOMPARE(scrapbookWindow->List()->count(), 1);
            QCOMPARE(scrapbookWindow->Chosen(), QString("Untitled"));
            scrapbookWindow->accept();
        };
        frame->Command(CmdScrapbookPaste);
        // An empty step proves that the Scrapbook window opened and was accepted.
        QVERIFY(!answers.step);
        // Accepting the window stores the chosen scrap name in Config.
        QCOMPARE(Config.ScrapbookSelection, QString("Untitled"));
        QCOMPARE(other->Task().tool, int(ToolRectSelect));
        const Fragment* pasted = FloatingFragment(other);
        QVERIFY(pasted);
        QCOMPARE(pasted->Width(), 60);
        // Choosing another tool drops the floating scrap at the top-left, so (15, 15) takes the
        // scrap's red, (0, 0) its white, and (70, 70), beyond the 60x40 scrap, stays blue.
        box->Command(ToolPen);  // the fragment goes down at the top-left
        QCOMPARE(At(other, 15, 15), Red);
        QCOMPARE(At(other, 0, 0), White);
        QCOMPARE(At(other, 70, 70), Blue);
        // One undo removes the whole paste.
        frame->Command(CmdUndo);
        QCOMPARE(At(other, 15, 15), Blue);
    }

    void theScrapbookWindowRebuildsDeletesAndRenames()
    {
        for (const char* name : {"one", "two", "three"})
            QVERIFY(!SaveScrap(scrapbook, name, ".png", Picture(), 0x606060).isEmpty());
        // two's thumbnail is overwritten with too few bytes, so it can no longer be read as a
        // thumbnail.
        QFile damaged(scrapbook + "two.THN");
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("THNL but far too short");
        damaged.close();
        // Shift at opening makes every thumbnail again: on a new matt they show it.
        Config.ScrapbookThumbnailMatt = 0x123456;
        ImageBuffer thumbnail;
        {
            // With false, only the damaged thumbnail is made again: two's reads back afterwards,
            // while one's still has its old 0x606060 matt.
            ScrapbookWindow window(frame, false);
            QCOMPARE(window.List()->count(), 3);
            QVERIFY(ReadThumbnail(scrapbook + "two.png", &thumbnail));
            QVERIFY(ReadThumbnail(scrapbook + "one.png", &thumbnail));
            QCOMPARE(GetImagePixel(thumbnail.Data(), 0, 0), 0x606060);  // kept as it was
        }
        // With true, every thumbnail is made again, so one's now shows the new matt.
        ScrapbookWindow window(frame, true);
        QVERIFY(ReadThumbnail(scrapbook + "one.png", &thumbnail));
        QCOMPARE(GetImagePixel(thumbnail.Data(), 0, 0), 0x123456);

        QListWidget* list = window.List();
        // Items are sorted by name, so item 2 is two, after one and three.
        QCOMPARE(list->item(0)->text(), QString("one"));
        QCOMPARE(list->item(2)->text(), QString("two"));
        Answers answers;
        // The first delete is answered No and the file stays; the second is answered Yes and both
        // the picture and its .THN go.
        answers.replies = {QMessageBox::No, QMessageBox::Yes};
        window.DeleteScrapItem(list->item(2));
        // QTRY_COMPARE allows for the box being answered on a later timer tick.
        QTRY_COMPARE(answers.texts.size(), 1);
        QCOMPARE(answers.texts.front(), QString("Do you really want to delete two?"));
        QVERIFY(QFileInfo::exists(scrapbook + "two.png"));
        window.DeleteScrapItem(list->item(2));
        QVERIFY(!QFileInfo::exists(scrapbook + "two.png"));
        QVERIFY(!QFileInfo::exists(scrapbook + "two.THN"));
        QCOMPARE(list->count(), 2);
        // After deleting the last item, the item before it becomes current.
        QCOMPARE(list->currentItem()->text(), QString("three"));  // the one before

        // Renaming in place: names that exist or cannot be file names are refused.
        list->item(0)->setText("three");
        list->item(0)->setText("../out");
        list->item(0)->setText("  ");
        // mid(2) skips the two delete confirmations recorded earlier.
        QCOMPARE(answers.texts.mid(2), (QStringList{"The new file name you have selected already exists.",
                                                    CheckUserFileName("../out"), CheckUserFileName("  ")}));
        QCOMPARE(list->item(0)->text(), QString("one"));
        // An acceptable name renames both the picture and its thumbnail file.
        list->item(0)->setText("first");
        QVERIFY(QFileInfo::exists(scrapbook + "first.png"));
        QVERIFY(QFileInfo::exists(scrapbook + "first.THN"));
        QVERIFY(!QFileInfo::exists(scrapbook + "one.png"));
        list->setCurrentItem(list->item(0));
        // Accepting records the current item as the chosen scrap, both in the window and in
        // Config.
        window.accept();
        QCOMPARE(window.Chosen(), QString("first"));
        QCOMPARE(Config.ScrapbookSelection, QString("first"));
    }

    void pinAndUnpinFollowTheGallery()
    {
        // An unsaved picture has no file to pin.
        QVERIFY(!frame->Action(CmdPin)->isEnabled());
        QVERIFY(!frame->Action(CmdUnpin)->isEnabled());
        TamskPaintTask* named = OpenNamed("pinned.bmp", Picture());
        QVERIFY(named);
        QVERIFY(frame->Action(CmdPin)->isEnabled());
        QVERIFY(!frame->Action(CmdUnpin)->isEnabled());
        // The default pin of 4 is given to the new entry and written as the second field of its
        // line.
        Config.FavoritesDefaultPin = 4;
        frame->Command(CmdPin);
        QVERIFY(!frame->Action(CmdPin)->isEnabled());
        QVERIFY(frame->Action(CmdUnpin)->isEnabled());
        // Vexley.vxlyfav is the default gallery's file in the gallery folder.
        QFile file(galleries + "Vexley.vxlyfav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An entry is stored as the quoted path, a comma, the pin and CRLF.
        const QByteArray line = "\"" + named->Task().fileName.toUtf8() + "\",4\r\n";
        QCOMPARE(file.readAll(), line);
        file.close();
        // Pinning again changes nothing.
        TamskPaint::TaskCommandHandlers[CmdPin](named);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), line);
        file.close();

        // Unpinning the only entry leaves the gallery file empty.
        frame->Command(CmdUnpin);
        QVERIFY(frame->Action(CmdPin)->isEnabled());
        QVERIFY(!frame->Action(CmdUnpin)->isEnabled());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray());
    }

    void favouriteThumbnailsArriveForPicturesOfAnySize()
    {
        // Larger than any preview limit: read on a worker, a JPEG at a reduced scale.
        const QString path = home.path() + "/large.jpg";
        ImageBuffer large = CreateImageBuffer(3000, 2000, nullptr, 24);
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 3000; ++x)
                SetImagePixel(large.Data(), x, y, 0x00FF0000);
        QVERIFY(WriteImageFile(path, large));
        // Added with pin 1; no FavSave here, so only the in-memory store holds the entry.
        QVERIFY(FavoritesOperation(Favorites(), path, FavAdd, 1));
        FavoritesWindow window(frame, Favorites());
        QCOMPARE(window.List()->count(), 1);
        const auto centre = [&window] {
            return window.List()->item(0)->icon().pixmap(ThumbnailSide, ThumbnailSide).toImage().pixelColor(48, 60);
        };
        // QTRY polls until the worker's thumbnail arrives, with the centre colour's name as the
        // failure message.
        QTRY_VERIFY2(centre().blue() > 200 && centre().red() < 40, qPrintable(centre().name()));
        // A pin of another colour keeps the picture without reading it again.
        window.PinColourCommand(703, window.List()->item(0), Qt::NoModifier);
        QVERIFY(centre().blue() > 200);
    }

    void theFavoritesWindowPinsSavesAndOpens()
    {
        QStringList paths;
        for (const char* name : {"a.bmp", "b.bmp"}) {
            paths << home.path() + "/" + name;
            QVERIFY(WriteImageFile(paths.back(), Picture()));
            QVERIFY(FavoritesOperation(Favorites(), paths.back(), FavAdd, 1));
        }
        // Saving here gives CloseWithoutSaving a saved state to go back to.
        QVERIFY(FavoritesOperation(Favorites(), {}, FavSave));
        {
            FavoritesWindow window(frame, Favorites());
            QCOMPARE(window.List()->count(), 2);
            QCOMPARE(window.findChild<QPushButton*>("OpenButton")->toolTip(), QString("Opens all the selected documents."));
            // With Shift the pin becomes the default for new entries and the item keeps its own.
            window.PinColourCommand(705, window.List()->item(0), Qt::ShiftModifier);
            QCOMPARE(Config.FavoritesDefaultPin, 5u);
            QCOMPARE(Favorites().entries[0].pin, 1);
            // Without Shift, only the item's pin changes, here to 6.
            window.PinColourCommand(706, window.List()->item(0), Qt::NoModifier);
            QCOMPARE(Favorites().entries[0].pin, 6);
            // Close without saving asks, and No keeps the window's changes.
            Answers answers;
            answers.replies = {QMessageBox::No, QMessageBox::Yes};
            // The first call is answered No, so the window stays open and pin 6 remains; the
            // second is answered Yes and the entries return to their saved pin 1.
            window.CloseWithoutSaving();
            QCOMPARE(answers.texts, QStringList{
                "Are you sure you want to lose any changes you've made during this Favorites session?"});
            QCOMPARE(Favorites().entries[0].pin, 6);
            window.CloseWithoutSaving();
            QCOMPARE(Favorites().entries[0].pin, 1);
        }
        {
            FavoritesWindow window(frame, Favorites());
            window.PinColourCommand(703, window.List()->item(1), Qt::NoModifier);
            // CloseSaving writes the change, and ForgetFavorites drops the in-memory store, so
            // Favorites() reads it back from disk and shows pin 3.
            window.CloseSaving();
        }
        ForgetFavorites();
        QCOMPARE(Favorites().entries[1].pin, 3);

        // Open picks the selected pictures; they open once the window has gone.
        const int before = frame->TaskWindows().size();
        Answers answers;
        answers.stepWindow = "FavoritesBox";
        // The step selects both entries and opens them; the documents open only after the window
        // has closed, and the last one, b.bmp, becomes current.
        answers.step = [](QWidget* window) {
            auto* favorites = static_cast<FavoritesWindow*>(window);
            favorites->List()->selectAll();
            favorites->OpenSelected();
        };
        frame->Command(CmdFavorites);
        QVERIFY(!answers.step);
        QCOMPARE(frame->TaskWindows().size(), before + 2);
        QCOMPARE(frame->CurrentTask()->Task().fileName, paths[1]);
    }

    void galleriesAreSwitchedCreatedAndDeleted()
    {
        const QString picture = home.path() + "/gallery.bmp";
        QVERIFY(WriteImageFile(picture, Picture()));
        FavoritesStore& store = Favorites();
        // Flags combine: the entry is added and the gallery saved in one call.
        QVERIFY(FavoritesOperation(store, picture, FavAdd | FavSave));
        QVERIFY(CreateGallery(galleries, "Holiday"));
        FavoritesWindow window(frame, store);
        // The default Vexley gallery and the new Holiday gallery.
        QCOMPARE(window.Galleries()->count(), 2);
        window.SwitchTo("Holiday");
        QCOMPARE(Config.FavoritesGalleryCurrent, QString("Holiday"));
        QCOMPARE(window.List()->count(), 0);
        window.SwitchTo("Vexley");
        QCOMPARE(window.List()->count(), 1);

        GalleryDialog dialog(&window, store);
        Answers answers;
        // Ok answers the three refusals, and No declines overwriting Holiday.
        answers.replies = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::No};
        QVERIFY(!dialog.CreateNamed("Vexley"));
        QVERIFY(!dialog.CreateNamed("../Trip"));
        QVERIFY(dialog.CreateNamed("Trip"));
        // Trip is refused the second time because the first create made it the current gallery.
        QVERIFY(!dialog.CreateNamed("Trip"));
        QVERIFY(!dialog.CreateNamed("Holiday"));  // answered No
        QCOMPARE(answers.texts, (QStringList{
            "Vexley is the current favorites gallery.\n\nPlease choose another name for your new favorites gallery.",
            CheckUserFileName("../Trip"),
            "Trip is the current favorites gallery.\n\nPlease choose another name for your new favorites gallery.",
            "The favorites gallery Holiday exists.\n\nDo you wish to overwrite it and remove all its existing favotites?"}));
        // A successful create makes the new gallery current in both the store and Config.
        QCOMPARE(store.gallery, QString("Trip"));
        QCOMPARE(Config.FavoritesGalleryCurrent, QString("Trip"));
        answers.texts.clear();
        answers.replies = {QMessageBox::Ok};
        // The default gallery's name is refused here even in lower case.
        QVERIFY(!dialog.CreateNamed("vexley"));
        QVERIFY(!dialog.DeleteNamed("Vexley"));
        QCOMPARE(answers.texts, (QStringList{
            "vexley is the default favorites gallery - it cannot be overwritten.\n\nPlease choose another name for "
            "your new favorites gallery.",
            "The Vexley favorites gallery cannot be deleted."}));

        // A deleted gallery goes to the trash and the default gallery becomes current.
        answers.texts.clear();
        QVERIFY(dialog.DeleteNamed("Holiday"));
        QCOMPARE(answers.texts, QStringList{"Do you really want to remove the Holiday Favorites gallery?"});
        QVERIFY(!QFileInfo::exists(galleries + "Holiday.vxlyfav"));
        // The trash lives under the data location, which initTestCase pointed into the temporary
        // directory.
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
        QVERIFY(QFileInfo::exists(trash + "Holiday.vxlyfav"));
        QCOMPARE(store.gallery, QString("Vexley"));
        QCOMPARE(FavoritePaths(store), QStringList{picture});
        // With recycling off, a deleted gallery is removed outright and never appears in the
        // trash.
        Config.FavoritesRecycleGalleries = 0;
        QVERIFY(dialog.DeleteNamed("Trip"));
        QVERIFY(!QFileInfo::exists(galleries + "Trip.vxlyfav"));
        QVERIFY(!QFileInfo::exists(trash + "Trip.vxlyfav"));
    }
};

QTEST_MAIN(CollectionWindowsTest)
#include "CollectionWindowsTest.moc"
