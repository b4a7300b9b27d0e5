// Filters, Adjust and the Darkroom through the real frame: the whole picture with
// one undo level, a floating selection alone without one, a duplicate leaving the
// source alone, Cancel changing nothing, and the two Filters pop-ups agreeing.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "filters/FilterCommands.h"
#include "filters/FilterLibraryLoader.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolFramework.h"
#include "tools/TestPictures.h"
#include "support/FrameTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <map>

namespace {

// White with a black square at (10, 10)-(20, 20): every blur changes its edges.
ImageBuffer Picture()
{
    // A 24-bit picture with no palette; the square's bounds are half-open, so it covers x and y 10
    // to 19, a 10 by 10 block.
    ImageBuffer picture = CreateImageBuffer(60, 40, nullptr, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            SetImagePixel(picture.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? 0x000000 : 0xFFFFFF);
    return picture;
}

// Every library item of a menu and its sub-menus: command number to enabled.
std::map<int, bool> ItemStates(QMenu* menu)
{
    // Sub-menus are walked depth first, and std::map::merge keeps an entry already present, so
    // when an id appears twice the first state found wins.
    std::map<int, bool> states;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            states.merge(ItemStates(a->menu()));
            continue;
        }
        bool ok = false;
        const int id = a->data().toInt(&ok);
        // Separators and actions without a numeric payload fail the conversion and are skipped, as
        // are numbers below 2048, so only library commands are compared.
        if (ok && id >= 2048)
            states[id] = a->isEnabled();
    }
    return states;
}

// Gives the command number of the first item, depth first, whose text equals the title once any
// "..." is removed, or 0 when none matches; the recursive call treats 0 as "not found here".
int CommandFor(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (const int id = CommandFor(a->menu(), title))
                return id;
        } else if (a->text().remove("...") == title) {
            return a->data().toInt();
        }
    }
    return 0;
}

// Acts on the filter window once it is up: sets values by parameter key, the
// duplicate box, then OK or Cancel; what the window showed is kept.
struct WindowDriver {
    std::map<QString, double> values;
    // 0 unticks the box and 1 ticks it, since the box is set to duplicate == 1.
    int duplicate = -1; // -1 leaves the box as it comes
    bool accept = true;
    bool sawDuplicateChecked = false;
    bool previewMoved = false;
    bool ran = false;
    // An empty name reads nothing; a name with no matching spin box leaves watched at 0.
    QString watch; // a parameter whose value as the window opened is kept
    double watched = 0;

    // Must be called before frame->Command: the zero-delay timer only fires once the modal
    // window's event loop is running, and the lambda then finds that window as the active modal
    // widget.
    void Arm()
    {
        QTimer::singleShot(0, [this] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(window);
            QCOMPARE(window->objectName(), QStringLiteral("VexleyFilterWindow"));
            // Set only after the window and its object name check out, so a test's
            // QVERIFY(driver.ran) fails when no filter window came up.
            ran = true;
            auto* box = window->findChild<QCheckBox*>("applyToDuplicate");
            QVERIFY(box);
            sawDuplicateChecked = box->isChecked();
            if (duplicate >= 0)
                box->setChecked(duplicate == 1);
            auto* preview = window->findChild<QLabel*>("preview");
            // The preview is captured before any value is changed, and the watched value is read
            // before values are applied, so both reflect the window as it opened.
            const QImage before = preview->pixmap().toImage();
            if (!watch.isEmpty())
                if (auto* spin = window->findChild<QDoubleSpinBox*>(watch))
                    watched = spin->value();
            for (const auto& [key, value] : values) {
                auto* spin = window->findChild<QDoubleSpinBox*>(key);
                QVERIFY2(spin, qPrintable(key));
                spin->setValue(value);
            }
            // Lets the preview redraw after the spin box changes before it is compared with the
            // earlier image.
            QApplication::processEvents();
            previewMoved = preview->pixmap().toImage() != before;
            auto* buttons = window->findChild<QDialogButtonBox*>();
            // Clicking either button closes the dialog, which ends its event loop and lets
            // frame->Command return to the test.
            buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    }
};

} // namespace

class FilterCommandsTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;

    // The command number is looked up from the frame's Filters menu each time; init checks that it
    // is above 2048.
    int Blur() const { return CommandFor(FrameFilterMenu(), "Gaussian Blur"); }

private slots:
    void init()
    {
        // Every test starts from a fresh frame holding Picture(), so each one can compare against
        // Picture() directly.
        OpenFrame(frame, box, task, Picture());
        // Values kept by an earlier run would make the sliders start where the tests move them.
        QFile::remove(DataPath("Filters.ini"));
        InstallFilterCommands(frame);
        QVERIFY(FiltersAvailable());
        QVERIFY(FrameFilterMenu());
        QVERIFY(Blur() > 2048);
        // The duplicate box starts unticked in every test;
        // duplicateLeavesTheSourceAndIsOfferedAgain relies on this when it expects the first
        // window to show it clear.
        Config.FilterWindowApplyToDuplicate = 0;
    }

    void cleanup() { CloseFrame(frame); }

    void wholePictureTakesOneUndoLevel()
    {
        const int levels = task->Task().undo.count;
        WindowDriver driver;
        driver.values = {{"sigma", 3.0}};
        driver.Arm();
        frame->Command(Blur());
        QVERIFY(driver.ran);
        QVERIFY(driver.previewMoved);
        QCOMPARE(task->Task().undo.count, levels + 1);
        QVERIFY(task->Task().modified);
        // With sigma 3, white bleeds into the square's corner pixel, while (55, 35) lies well over
        // 30 pixels from the square and stays pure white.
        QVERIFY(Pixel(task->Task().picture, 10, 10) != 0);
        QCOMPARE(Pixel(task->Task().picture, 55, 35), 0xFFFFFF);
        // Undo brings the square back exactly.
        frame->Command(CmdUndo);
        QVERIFY(SamePixels(task->Task().picture, Picture()));
    }

    void cancelChangesNothing()
    {
        const int levels = task->Task().undo.count;
        for (int id : {Blur(), int(CmdAdjust), int(CmdDarkroom)}) {
            WindowDriver driver;
            driver.accept = false;
            // Each command has its own parameter key: brightness for Adjust, exposure for the
            // Darkroom, sigma for the blur.
            driver.values = {{id == CmdAdjust ? "brightness" : id == CmdDarkroom ? "exposure" : "sigma", 2.0}};
            driver.Arm();
            frame->Command(id);
            QVERIFY(driver.ran);
        }
        QCOMPARE(task->Task().undo.count, levels);
        QVERIFY(!task->Task().modified);
        QVERIFY(SamePixels(task->Task().picture, Picture()));
    }

    void adjustAndDarkroomChangeThePicture()
    {
        const int levels = task->Task().undo.count;
        WindowDriver adjust;
        adjust.values = {{"brightness", -40.0}};
        adjust.Arm();
        frame->Command(CmdAdjust);
        QVERIFY(adjust.previewMoved);
        // A brightness of -40 must darken the white pixel at (50, 5); equal red and green bytes
        // show that the change acts the same on both channels.
        const auto white = std::uint32_t(Pixel(task->Task().picture, 50, 5));
        QVERIFY(white < 0xFFFFFF);
        QCOMPARE(white & 0xFF, (white >> 8) & 0xFF);  // grey stays neutral

        WindowDriver darkroom;
        darkroom.values = {{"exposure", 1.0}, {"toning", 1.0}};
        darkroom.Arm();
        frame->Command(CmdDarkroom);
        QVERIFY(darkroom.previewMoved);
        // Each accepted command adds exactly one undo level, so two commands add two.
        QCOMPARE(task->Task().undo.count, levels + 2);
    }

    void selectionChangesOnlyTheFragment_data()
    {
        QTest::addColumn<bool>("lasso");
        QTest::newRow("rectangle") << false;
        QTest::newRow("lasso") << true;
    }

    void selectionChangesOnlyTheFragment()
    {
        QFETCH(bool, lasso);
        Fragment fragment;
        if (lasso)
            QVERIFY(SelectLasso(task->Task(), {{5, 5}, {25, 5}, {5, 25}}, true, fragment));
        else
            QVERIFY(SelectRectangle(task->Task(), PixelRect{5, 5, 25, 25}, true, fragment));
        // The fragment is moved into the task; the mask copy below is taken before the filter
        // runs, so it can be compared afterwards.
        QVERIFY(FloatFragment(task, std::move(fragment)));
        // For a rectangle the mask is empty and the copy is empty too; only the lasso gives a mask
        // to compare.
        const ImageBuffer outline = DuplicateBlock(FloatingFragment(task)->selectionMask);
        QVERIFY(FloatingFragment(task));
        const ImageBuffer beneath = DuplicateBlock(task->Task().picture);
        const ImageBuffer before = DuplicateBlock(FloatingFragment(task)->pixels);
        const int levels = task->Task().undo.count;
        const bool modified = task->Task().modified;

        WindowDriver driver;
        driver.Arm();
        frame->Command(Blur());
        QVERIFY(driver.ran);
        QVERIFY(FloatingFragment(task));
        QVERIFY(!SamePixels(FloatingFragment(task)->pixels, before));
        QVERIFY(SamePixels(task->Task().picture, beneath));
        // Filtering a floating selection adds no undo level and leaves the modified flag as it
        // was.
        QCOMPARE(task->Task().undo.count, levels);
        QCOMPARE(task->Task().modified, modified);
        // The lasso keeps its outline.
        QCOMPARE(bool(FloatingFragment(task)->selectionMask), lasso);
        if (lasso) {
            const ImageBuffer& mask = FloatingFragment(task)->selectionMask;
            QCOMPARE(mask.Size(), outline.Size());
            QVERIFY(std::memcmp(mask.Data(), outline.Data(), outline.Size()) == 0);
        }
    }

    void typedTextGoesIntoThePictureBeforeTheFilter()
    {
        box->Command(ToolText);
        // The drag opens a text box from (30, 2) to (58, 38), well away from the square, and the
        // overlay widget then takes the typed key.
        Drag(task->viewport(), task->viewport(), {{30, 2}, {58, 38}});
        auto* text = qobject_cast<QWidget*>(task->Task().overlay.data());
        QVERIFY(text);
        QTest::keyClicks(text, "W");
        WindowDriver driver;
        driver.Arm();
        frame->Command(Blur());
        QVERIFY(driver.ran);
        // The box went down first: its own level, then the filter's.
        QVERIFY(!task->Task().overlay);
        frame->Command(CmdUndo);
        // The first undo removes only the filter, so the typed text is still in the picture; the
        // second undo removes the text.
        QVERIFY(!SamePixels(task->Task().picture, Picture()));
        frame->Command(CmdUndo);
        QVERIFY(SamePixels(task->Task().picture, Picture()));
    }

    void duplicateLeavesTheSourceAndIsOfferedAgain()
    {
        WindowDriver driver;
        driver.duplicate = 1;
        driver.Arm();
        frame->Command(Blur());
        // The box came up unticked because init set the setting to 0; ticking it is then stored
        // back into Config.
        QVERIFY(!driver.sawDuplicateChecked);
        QCOMPARE(frame->TaskWindows().size(), 2);
        QVERIFY(SamePixels(task->Task().picture, Picture()));
        QVERIFY(!task->Task().modified);
        // Whichever of the two windows is not the original holds the filtered copy.
        TamskPaintTask* copy = frame->TaskWindows().front() == task ? frame->TaskWindows().back()
                                                                     : frame->TaskWindows().front();
        QVERIFY(!copy->Task().named);
        QVERIFY(!SamePixels(copy->Task().picture, Picture()));
        QCOMPARE(Config.FilterWindowApplyToDuplicate, 1u);

        // The next window starts with the box ticked.
        frame->Workspace()->setActiveSubWindow(task->SubWindow());
        WindowDriver again;
        again.accept = false;
        again.Arm();
        frame->Command(CmdAdjust);
        QVERIFY(again.sawDuplicateChecked);
    }

    void lastValuesAreKeptInTheSettingsFile()
    {
        const QString path = DataPath("Filters.ini");
        QFile::remove(path);
        {
            QSettings file(path, QSettings::IniFormat);
            // Stored values live under "Values/<filter name>"; the unknown filter's key is there
            // to show that a stray entry does not stop loading.
            file.setValue("Values/gaussian-blur", "7.5");
            file.setValue("Values/no-such-filter", "1");
        }
        FilterLibrary()->setSettingsFile(path.toUtf8().constData());
        WindowDriver first;
        first.watch = "sigma";
        first.values = {{"sigma", 3.0}};
        first.Arm();
        frame->Command(Blur());
        // The window opened with the stored 7.5, not the default of 2, and pressing OK wrote back
        // the value last used.
        QCOMPARE(first.watched, 7.5);
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("Values/gaussian-blur").toString(), QStringLiteral("3"));
    }

    void bothPopupsShowTheSameItems()
    {
        // A grey picture: the colour-only filters are greyed.
        ImageBuffer grey = FilledPicture(40, 30, 8, 128, true);
        // An 8-bit grey picture replaces the test picture, so filters that only work on colour
        // must be disabled.
        AttachPicture(task->Task(), std::move(grey));
        Fragment fragment;
        QVERIFY(SelectRectangle(task->Task(), PixelRect{0, 0, 10, 10}, false, fragment));
        QVERIFY(FloatFragment(task, std::move(fragment)));
        // Enabled states are refreshed before the menu is read, so both menus are compared in the
        // same state.
        frame->UpdateDocumentCommands();
        const std::map<int, bool> image = ItemStates(FrameFilterMenu());
        QMenu* context = CreateFilterPopup(task, frame);
        QVERIFY(context);
        QCOMPARE(ItemStates(context), image);
        QVERIFY(!image.at(CommandFor(FrameFilterMenu(), "Sepia")));
        QVERIFY(image.at(Blur()));
        // The popup is returned to the caller, who deletes it here.
        delete context;
    }
};

// Q_OBJECT is declared in this .cpp file, so the moc output included below is needed for the slots
// to register.
QTEST_MAIN(FilterCommandsTest)
#include "FilterCommandsTest.moc"
