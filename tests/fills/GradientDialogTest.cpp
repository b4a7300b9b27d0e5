// The fill-type pop-up, the Gradient dialog with its marker bar and the Gradient Library
// dialog, driven through the real frame offscreen.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StatusBar.h"
#include "dialogs/ColourChooser.h"
#include "document/TaskWindow.h"
#include "fills/FillCommands.h"
#include "fills/FillStyle.h"
#include "fills/GradientDialog.h"
#include "fills/GradientLibrary.h"
#include "support/DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// In these colour words red sits in the low byte and blue in the high byte.
constexpr std::uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// The colour chooser picks this colour.
void ChooseNext(std::uint32_t colour)
{
    // OnNextDialog hooks the next colour chooser that opens. It sets the colour and accepts, so
    // the caller must call this before the action that opens the chooser.
    OnNextDialog<ColourChooserDialog>([colour](ColourChooserDialog* d) {
        d->SetColour(colour);
        d->accept();
    });
}

void Type(QWidget* dialog, const char* name, const QString& text)
{
    // Text is typed into the spin box's line edit instead of calling setValue, so it passes
    // through the spin box's own parsing and range. EdgePad typed as 90 ends at 45 in the gradient
    // test below.
    dialog->findChild<QSpinBox*>(name)->findChild<QLineEdit*>()->setText(text);
}

int Value(QWidget* dialog, const char* name)
{
    return dialog->findChild<QSpinBox*>(name)->value();
}

// UpdateDocumentCommands refreshes the frame's commands for the new picture, and the fill-type
// menu's enabled entries depend on that.
TamskPaintTask* NewPictureWindow(TamskPaint& frame, ImageBuffer picture)
{
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    AttachPicture(task->Task(), std::move(picture));
    frame.UpdateDocumentCommands();
    return task;
}

ImageBuffer GreyPicture()
{
    // The palette is a 256-entry grey ramp, so the 8-bit picture counts as grey scale. That is
    // what disables the texture, matrix and external fills below.
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = std::uint8_t(i);
    return CreateImageBuffer(16, 16, &ramp, 8);
}

// The marker array is zeroed before the markers are copied in, so records built with the same
// arguments compare equal whole.
FountainRecord Entry(std::uint32_t first, std::uint32_t last, std::initializer_list<std::uint32_t> markers)
{
    FountainRecord f;
    f.firstColour = first;
    f.lastColour = last;
    f.markerCount = static_cast<std::uint32_t>(markers.size());
    f.markers.fill(0);
    std::copy(markers.begin(), markers.end(), f.markers.begin());
    return f;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The x of a position on the bar's strip.
int StripX(FountainMarkerBar* bar, int position)
{
    // The strip's columns are scanned left to right, and the first x whose position matches is
    // returned. The result is -1 when no column maps to that position.
    const QRect strip = bar->StripRect();
    for (int x = strip.left(); x <= strip.right(); ++x)
        if (bar->PositionAt(x) == position)
            return x;
    return -1;
}

// Points 6 pixels below the strip are on the marker track, where clicks add markers and presses
// grab them.
QPoint TrackPoint(FountainMarkerBar* bar, int x)
{
    return QPoint(x, bar->StripRect().bottom() + 6);
}

} // namespace

class GradientDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test starts from default configuration with no gradient library file.
        // StartMaximized is off so the frame opens in a normal window.
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        QFile::remove(FountainLibraryPath());
        InstallFillStyleCommands();
    }

    // Dialog and message hooks that were never used are dropped, so they cannot answer a dialog in
    // the next test.
    void cleanup() { DropDialogWatches(); }

    void fillTypePopUpChecksGreysAndChooses()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* colour = NewPictureWindow(frame, CreateImageBuffer(32, 32, nullptr, 24));
        std::unique_ptr<QMenu> menu(BuildFillTypeMenu(&frame, nullptr));
        QStringList texts;
        QList<int> ids;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            ids << a->data().toInt();
        }
        // The separator has empty text and id 0, and the five fill types take ids 2100 to 2104.
        QCOMPARE(texts, (QStringList{"&Right click for selector", "", "&Solid", "&Gradient", "&Texture", "&Matrix",
                                     "&CGI"}));
        QCOMPARE(ids, (QList<int>{2200, 0, 2100, 2101, 2102, 2103, 2104}));
        const QList<QAction*> items = menu->actions();
        // The selector toggle starts checked, and Solid is checked because the new true-colour
        // window's fill type is 0.
        QVERIFY(items[0]->isChecked());
        QVERIFY(items[2]->isChecked() && !items[3]->isChecked());
        for (int i = 2; i < 7; ++i)
            QVERIFY(items[i]->isEnabled());

        // A grey picture takes solid and gradient fills only, and loses a texture fill.
        Config.DefaultFillType = FillTexture;
        // The default is the texture fill, but the grey window is created with fill type 0 because
        // a texture fill is not available to grey pictures.
        TamskPaintTask* grey = NewPictureWindow(frame, GreyPicture());
        QCOMPARE(grey->Task().fillType, 0u);
        menu.reset(BuildFillTypeMenu(&frame, nullptr));
        QList<bool> enabled;
        for (QAction* a : menu->actions().mid(2))
            enabled << a->isEnabled();
        // In order these are solid, gradient, texture, matrix and external, and only the first two
        // stay enabled for grey.
        QCOMPARE(enabled, (QList<bool>{true, true, false, false, false}));

        // Choosing: greyed types are refused; UpdateDefaults carries the choice over.
        Config.FillTypeRightClick = 0;
        // With the selector toggle off, a fill-type command only sets the type, and a greyed type
        // leaves it unchanged.
        frame.Command(CmdFillTexture);
        QCOMPARE(grey->Task().fillType, 0u);
        frame.Command(CmdFillGradient);
        QCOMPARE(grey->Task().fillType, 1u);
        // With UpdateDefaults off, the chosen gradient type does not replace the configured
        // default.
        QCOMPARE(Config.DefaultFillType, std::uint32_t(FillTexture));
        Config.UpdateDefaults = 1;
        frame.Command(CmdFillSolid);
        QCOMPARE(grey->Task().fillType, 0u);
        QCOMPARE(Config.DefaultFillType, 0u);

        // The swatch shows the rendered gradient instead of the fill colour.
        frame.Workspace()->setActiveSubWindow(colour->SubWindow());
        // The colour window is made active, so the commands that follow act on it.
        colour->Task().fillColour = Red;
        frame.Command(CmdFillGradient);
        QCOMPARE(colour->Task().fillType, 1u);
        auto* swatch = frame.statusBar()->findChild<QWidget*>("502");
        const QImage expected =
            ImageBufferToQImage(RenderGradient(swatch->width() - 2, swatch->height() - 2, colour->Task().gradient));
        // QTRY_COMPARE keeps retrying because the swatch repaints through the event loop.
        QTRY_COMPARE(swatch->grab().toImage().pixel(3, 2), expected.pixel(2, 1));
        QCOMPARE(swatch->grab().toImage().pixel(5, swatch->height() - 3), expected.pixel(4, swatch->height() - 4));

        // 2200 toggles the selector; with it on, a choice opens the type's selector.
        std::unique_ptr<QMenu> again(BuildFillTypeMenu(&frame, nullptr));
        // Triggering entry 0 switches FillTypeRightClick from 0 to 1.
        again->actions()[0]->trigger();
        QCOMPARE(Config.FillTypeRightClick, 1u);
        // With the toggle on, the gradient command opens the Gradient dialog and the solid command
        // opens the colour chooser. Each handle is true once its hook has run.
        auto gradient = OnNextDialog<GradientDialog>([](GradientDialog* d) { d->reject(); });
        frame.Command(CmdFillGradient);
        QVERIFY(*gradient);
        auto chooser = OnNextDialog<ColourChooserDialog>([](ColourChooserDialog* d) { d->reject(); });
        frame.Command(CmdFillSolid);
        QVERIFY(*chooser);
        // Every window's modified flag is cleared before the frame goes out of scope.
        for (TamskPaintTask* each : frame.TaskWindows())
            each->Task().modified = false;
    }

    void gradientDialogWorksOnACopyThatOkStores()
    {
        // UpdateDefaults makes Ok copy the gradient into the configuration. With the selector
        // toggle off, the gradient command only sets the fill type, so the dialog opens only
        // through CmdColourFill.
        Config.UpdateDefaults = 1;
        Config.FillTypeRightClick = 0;
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = NewPictureWindow(frame, CreateImageBuffer(32, 32, nullptr, 24));
        frame.Command(CmdFillGradient);

        bool previewFollows = false, sliderFollows = false;
        OnNextDialog<GradientDialog>([&](GradientDialog* d) {
            const QImage before = d->PreviewImage();
            // Type2 is the elliptical type, and the preview image must change as soon as it is
            // clicked.
            d->findChild<QAbstractButton*>("Type2")->click();
            previewFollows = d->PreviewImage() != before;
            Type(d, "EdgePad", "90");
            Type(d, "Rotation", "-500");
            Type(d, "CenterX", "-7");
            // The midpoint slider and its spin box are linked, so moving the slider to 30 updates
            // the spin box.
            d->findChild<QSlider*>("MidpointSlider")->setValue(30);
            sliderFollows = Value(d, "Midpoint") == 30;
            // The chooser hook is set before Start is clicked, because Start opens the colour
            // chooser.
            ChooseNext(Red);
            d->findChild<QPushButton*>("Start")->click();
            Press(d, QDialogButtonBox::Ok);
        });
        frame.Command(CmdColourFill);
        QVERIFY(previewFollows);
        QVERIFY(sliderFollows);
        const GradientSettings& g = task->Task().gradient;
        QCOMPARE(g.type, int(GradientElliptical));
        // The typed values were clamped: EdgePad 90 became 45 and Rotation -500 became -360, while
        // CenterX -7 was within range and kept.
        QCOMPARE(g.edgePad, 45);
        QCOMPARE(g.angle, -360);
        QCOMPARE(g.centerX, -7);
        QCOMPARE(g.midpoint, 30);
        QCOMPARE(g.startColour, Red);
        QCOMPARE(g.imageKind, int(KindTrueColour));
        QCOMPARE(Config.GradientType, 2u);
        QCOMPARE(Config.GradientEdgePad, 45u);
        // The configuration keeps the angle as an unsigned word holding the bit pattern of -360.
        QCOMPARE(Config.GradientAngle, std::uint32_t(-360));
        QCOMPARE(Config.GradientStartColour, Red);

        // The gradient is copied first, so Cancel can be shown to leave it exactly as it was,
        // despite the type and CenterY changes made in the dialog.
        const GradientSettings kept = g;
        OnNextDialog<GradientDialog>([](GradientDialog* d) {
            d->findChild<QAbstractButton*>("Type1")->click();
            Type(d, "CenterY", "50");
            Press(d, QDialogButtonBox::Cancel);
        });
        frame.Command(CmdColourFill);
        QVERIFY(task->Task().gradient == kept);
        task->Task().modified = false;
    }

    void markerBarAddsDragsMovesAndDeletes()
    {
        GradientDialog dialog(GradientSettings{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* bar = dialog.findChild<FountainMarkerBar*>("MarkerBar");
        // Default settings give the bar one marker.
        QCOMPARE(bar->Record().markerCount, 1u);

        // A click on a free spot asks for the colour and adds the marker there.
        const int x64 = StripX(bar, 64);
        // The check requires that some column of the strip maps to position 64.
        QVERIFY(x64 >= 0);
        ChooseNext(Red);
        QTest::mouseClick(bar, Qt::LeftButton, {}, TrackPoint(bar, x64));
        QCOMPARE(bar->Record().markerCount, 2u);
        // Markers stay sorted by position, so the new red marker at 64 becomes index 0, ahead of
        // the default grey marker.
        QCOMPARE(bar->Record().markers[0], MarkerWord(64, Red));
        // Adding a marker switches the dialog to multi-colour, and its settings carry the same
        // record as the bar.
        QVERIFY(dialog.findChild<QRadioButton*>("MultiColor")->isChecked());
        QCOMPARE(dialog.Settings().twoColour, 0);
        QVERIFY(dialog.Settings().fountain == bar->Record());

        // Dragged onto a taken position, a marker stops at the nearest free one.
        QTest::mousePress(bar, Qt::LeftButton, {}, TrackPoint(bar, bar->MarkerX(1)));
        // The grey marker is dragged through 100 and released on 64, where red already sits. It
        // stops at 63 and so sorts ahead of red.
        QTest::mouseMove(bar, TrackPoint(bar, StripX(bar, 100)));
        QTest::mouseMove(bar, TrackPoint(bar, x64));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, TrackPoint(bar, x64));
        QCOMPARE(bar->Record().markers[0], MarkerWord(63, 0x808080));
        QCOMPARE(bar->Record().markers[1], MarkerWord(64, Red));

        // The marker's pop-up: Adjust position (1 to 255, starting at 64) sorts again.
        std::unique_ptr<QMenu> menu(bar->MarkerMenu(0));
        // The pop-up offers delete, change colour and adjust position, in that order.
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Delete marker", "Change color", "Adjust position"}));
        int shown = 0;
        OnNextDialog<MarkerPositionDialog>([&shown](MarkerPositionDialog* d) {
            shown = Value(d, "Position");
            Type(d, "Position", "300");
            Press(d, QDialogButtonBox::Ok);
        });
        // The typed 300 is clamped to the top of the range, 255. Re-sorting moves that marker to
        // index 1, which leaves red at index 0.
        menu->actions()[2]->trigger();
        QCOMPARE(shown, 64);
        QCOMPARE(bar->Record().markers[0], MarkerWord(64, Red));
        QCOMPARE(bar->Record().markers[1], MarkerWord(255, 0x808080));
        ChooseNext(Blue);
        menu->actions()[1]->trigger();  // marker 0 is red at 64 now
        QCOMPARE(bar->Record().markers[0], MarkerWord(64, Blue));

        // Deleting: down to none, then the messages.
        menu->actions()[0]->trigger();
        // The menu was built for index 0, so its delete removed blue first. This second delete
        // removes the grey marker and leaves none.
        bar->DeleteMarker(0);
        QCOMPARE(bar->Record().markerCount, 0u);
        // AnswerMessage captures the text of the next message box.
        auto message = AnswerMessage();
        bar->DeleteMarker(0);
        QCOMPARE(*message, QString("That marker cannot be deleted"));
        bar->SetRecord(Entry(0, 0xFFFFFF, {MarkerWord(9, Red)}));
        message = AnswerMessage();
        // Index 5 lies beyond the single marker, so the bar reports an internal error and leaves
        // the record unchanged.
        bar->DeleteMarker(5);
        QCOMPARE(*message, QString("Internal error"));
        QCOMPARE(bar->Record().markerCount, 1u);

        // 64 markers: no chooser, the message instead.
        FountainRecord full;
        // The count is set to 0 first, then 64 green markers are added at positions 0, 4, 8 and so
        // on up to 252, which fills every slot.
        full.markerCount = 0;
        for (int i = 0; i < 64; ++i)
            AddFountainMarker(full, i * 4, Green);
        bar->SetRecord(full);
        message = AnswerMessage();
        auto chooser = OnNextDialog<ColourChooserDialog>([](ColourChooserDialog* d) { d->reject(); });
        // Position 2 is free, but with no slot left the click shows the message and never opens
        // the chooser, so the chooser hook stays unused.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(StripX(bar, 2), bar->StripRect().top() + 4));
        QCOMPARE(*message, QString("No more marker space is available. Delete an existing marker."));
        QCOMPARE(bar->Record().markerCount, 64u);
        QVERIFY(!*chooser);
        QApplication::processEvents();

        // The check below requires the looped flag to be set on the record once the bar is given
        // this title.
        bar->setWindowTitle("Gradient FountainButtonLooped");
        QVERIFY(bar->Record().flags & FountainFlagLooped);
    }

    void libraryKeepsReordersAndHandsBackAnEntry()
    {
        // Record a has three markers, b has none, and c has one, so each entry can be told apart
        // after the library is reordered.
        const FountainRecord a = Entry(0, 0xFFFFFF, {MarkerWord(60, Red), MarkerWord(120, Green), MarkerWord(200, Blue)});
        const FountainRecord b = Entry(Red, Blue, {});
        const FountainRecord c = Entry(Green, Green, {MarkerWord(10, 0)});
        GradientDialog dialog(GradientSettings{});
        dialog.show();
        auto* bar = dialog.findChild<FountainMarkerBar*>("MarkerBar");
        // Each record is placed on the bar and appended through the strip menu's first entry,
        // which gives a library of a, b and c.
        for (const FountainRecord& r : {a, b, c}) {
            bar->SetRecord(r);
            std::unique_ptr<QMenu> strip(bar->StripMenu());
            QCOMPARE(strip->actions()[0]->text(), QString("Add to library"));
            strip->actions()[0]->trigger();
        }
        std::vector<FountainRecord> entries;
        QCOMPARE(LoadFountainLibrary(FountainLibraryPath(), &entries), LibraryLoad::Loaded);
        QCOMPARE(entries.size(), std::size_t(3));

        int listed = 0;
        OnNextDialog<GradientLibraryDialog>([&listed](GradientLibraryDialog* d) {
            QListWidget* list = d->List();
            listed = list->count();
            // Moving the row changes only the list shown. The file changes when Ok saves the list
            // in its shown order.
            list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0);  // c, a, b
            list->setCurrentRow(2);
            d->findChild<QPushButton*>("Delete")->click();  // c, a
            list->setCurrentRow(1);
            Press(d, QDialogButtonBox::Ok);
        });
        // The strip menu's second entry opens the library dialog.
        std::unique_ptr<QMenu> strip(bar->StripMenu());
        strip->actions()[1]->trigger();
        QCOMPARE(listed, 3);
        QCOMPARE(LoadFountainLibrary(FountainLibraryPath(), &entries), LibraryLoad::Loaded);
        // After Ok the file holds c then a, and the selected row, a, is handed back to the dialog.
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[0].firstColour, c.firstColour);
        QCOMPARE(entries[0].markers, c.markers);
        QCOMPARE(entries[1].markers, a.markers);
        // The selection is the dialog's multi-colour gradient now.
        QCOMPARE(dialog.Settings().twoColour, 0);
        QCOMPARE(dialog.Settings().fountain.markers, a.markers);
        QCOMPARE(dialog.Settings().fountain.markerCount, 3u);
        // The handed-back record has flags 0, even though loaded library entries carry
        // FountainFlagLibrary.
        QCOMPARE(dialog.Settings().fountain.flags, 0u);
        QVERIFY(dialog.findChild<QRadioButton*>("MultiColor")->isChecked());
    }

    void damagedLibraryIsReportedAndLeftAlone()
    {
        // A valid one-entry library is written first, then the first byte of its header magic is
        // overwritten to damage it.
        QVERIFY(AppendFountainLibrary(FountainLibraryPath(), Entry(1, 2, {})));
        QByteArray bytes = FileBytes(FountainLibraryPath());
        bytes[0] = 'X';
        {
            QFile f(FountainLibraryPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        FountainMarkerBar bar;
        auto message = AnswerMessage();
        // Appending to a damaged library is refused with a message.
        bar.AddToLibrary();
        QCOMPARE(*message, QString("There has been an error adding this library entry."));

        message = AnswerMessage();
        int listed = -1;
        // The message comes first, then the dialog.
        OnNextDialog<GradientLibraryDialog>([&listed](GradientLibraryDialog* d) {
            listed = d->List()->count();
            Press(d, QDialogButtonBox::Ok);
        });
        // The damaged library gives an error message and an empty list. The file bytes stay
        // untouched even after Ok.
        bar.ManageLibrary();
        QCOMPARE(*message, QString("There has been an error loading the fountain library."));
        QCOMPARE(listed, 0);
        QCOMPARE(FileBytes(FountainLibraryPath()), bytes);
    }
};

QTEST_MAIN(GradientDialogTest)
#include "GradientDialogTest.moc"
