// The Grid and Shadows dialogs driven through the real frame offscreen: what OK stores in
// the task window, the history lists and the defaults, and what Cancel leaves alone.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HistoryList.h"
#include "document/TaskWindow.h"
#include "fills/GridShadowDialogs.h"
#include "support/DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The named child is found first, then the line edit inside it, so each field is reached through
// its own widget.
void Type(QWidget* dialog, const char* name, const QString& text)
{
    dialog->findChild<QWidget*>(name)->findChild<QLineEdit*>()->setText(text);
}

// Writes a history file in the form the dialogs read: one entry per line with CRLF endings.
void WriteHistory(const QString& path, const QStringList& lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        f.write(line.toUtf8() + "\r\n");
}

} // namespace

class GridShadowDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. It removes the configuration file and both history files and resets
    // the defaults, so no test sees another test's settings or history.
    void init()
    {
        QFile::remove(ConfigurationFilePath());
        ResetConfigurationToDefaults();
        QFile::remove(GridHistoryPath());
        QFile::remove(ShadowHistoryPath());
        InstallGridAndShadowCommands();
    }

    // Each row pairs typed spacings with the stored ones. Values outside 4 to 128 are clamped to
    // the nearer edge, so 2 becomes 4 and 200 becomes 128.
    void gridOkStoresClampedSpacingsHistoryAndDefaults_data()
    {
        QTest::addColumn<QString>("horizontal");
        QTest::addColumn<QString>("vertical");
        QTest::addColumn<int>("wantHorizontal");
        QTest::addColumn<int>("wantVertical");
        QTest::newRow("inside") << "16" << "32" << 16 << 32;
        QTest::newRow("below and above") << "2" << "200" << 4 << 128;
        QTest::newRow("edges") << "4" << "128" << 4 << 128;
    }
    void gridOkStoresClampedSpacingsHistoryAndDefaults()
    {
        QFETCH(QString, horizontal);
        QFETCH(QString, vertical);
        QFETCH(int, wantHorizontal);
        QFETCH(int, wantVertical);
        // With UpdateDefaults on, OK also writes the dialog's values into the default keys checked
        // at the end.
        Config.UpdateDefaults = 1;
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
        AttachPicture(task->Task(), CreateImageBuffer(64, 48, nullptr, 24));
        frame.UpdateDocumentCommands();
        // The grid starts inactive, so a checked action afterwards can only come from OK.
        QVERIFY(!frame.Action(CmdGridActive)->isChecked());

        bool visibleEnabledWhileInactive = true;
        // OnNextDialog hooks the Grid dialog that the command below opens; the callback fills it
        // in and presses OK.
        OnNextDialog<GridDialog>(&frame, [&](GridDialog* d) {
            auto* active = d->findChild<QCheckBox*>("GridActive");
            auto* visible = d->findChild<QCheckBox*>("GridVisible");
            active->setChecked(false);
            // Read while Active is off, to check that Visible is disabled along with it.
            visibleEnabledWhileInactive = visible->isEnabled();
            active->setChecked(true);
            Type(d, "Horizontal", horizontal);
            Type(d, "Vertical", vertical);
            Press(d, QDialogButtonBox::Ok);
        });
        frame.Command(CmdGridSettings);
        QVERIFY(!visibleEnabledWhileInactive);
        const GridSettings& g = task->Task().grid;
        QCOMPARE(g.horizontal, wantHorizontal);
        QCOMPARE(g.vertical, wantVertical);
        QCOMPARE(g.active, 1);
        QCOMPARE(g.visible, 1);
        QVERIFY(frame.Action(CmdGridActive)->isChecked());
        // A history line holds horizontal, vertical, active and visible, in that order.
        const QString entry = QStringLiteral("%1,%2,1,1").arg(wantHorizontal).arg(wantVertical);
        QCOMPARE(HistoryEntries(GridHistoryPath()), QStringList{entry});
        QCOMPARE(Config.DefaultGridHorizontal, std::uint32_t(wantHorizontal));
        QCOMPARE(Config.DefaultGridVertical, std::uint32_t(wantVertical));
        QCOMPARE(Config.DefaultGridActive, 1u);

        // The same setting again adds no second line; it comes up selected. Cancel changes nothing.
        QString selected;
        // The second run edits a field and clears Active, then cancels.
        OnNextDialog<GridDialog>(&frame, [&](GridDialog* d) {
            selected = d->findChild<QComboBox*>("History")->currentData().toString();
            Type(d, "Horizontal", "50");
            d->findChild<QCheckBox*>("GridActive")->setChecked(false);
            Press(d, QDialogButtonBox::Cancel);
        });
        frame.Command(CmdGridSettings);
        // The existing line comes up selected because it matches the current settings.
        QCOMPARE(selected, entry);
        QCOMPARE(task->Task().grid.horizontal, wantHorizontal);
        QCOMPARE(task->Task().grid.active, 1);
        // Neither reopening nor cancelling adds a history line.
        QCOMPARE(HistoryEntries(GridHistoryPath()).size(), 1);
    }

    void gridHistoryChoosesAndShiftDeletes()
    {
        WriteHistory(GridHistoryPath(), {"16,24,1,1", "8,8,1,0", "32,32,0,1"});
        // The dialog's settings match the second history line.
        GridDialog dialog(GridSettings{1, 0, 8, 8});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* history = dialog.findChild<QComboBox*>("History");
        QCOMPARE(history->count(), 3);
        // Item text shows both spacings, then ACTIVE and VISIBLE for the flags that are set, with
        // blanks for those that are not.
        QCOMPARE(history->itemText(0), QString("Horizontal: 16 - Vertical: 24  ACTIVE VISIBLE"));
        QCOMPARE(history->itemText(1), QString("Horizontal: 8 - Vertical: 8  ACTIVE "));
        QCOMPARE(history->itemText(2), QString("Horizontal: 32 - Vertical: 32   "));
        QCOMPARE(history->currentIndex(), 1);  // the current setting

        // Choosing an entry without Shift loads its values into the dialog.
        emit history->activated(0);
        const GridSettings chosen = dialog.Settings();
        QCOMPARE(chosen.horizontal, 16);
        QCOMPARE(chosen.vertical, 24);
        QCOMPARE(chosen.visible, 1);

        {
            // ShiftHeld keeps Shift down for its scope; activating an entry with Shift deletes it
            // instead of loading it.
            ShiftHeld shift(&dialog);
            emit history->activated(1);
        }
        QCOMPARE(HistoryEntries(GridHistoryPath()), (QStringList{"16,24,1,1", "32,32,0,1"}));
        QCOMPARE(history->count(), 2);
        // After the deletion, the selection moves to the item that took the deleted one's place.
        QCOMPARE(history->currentIndex(), 1);  // moved to the next item
        QCOMPARE(dialog.Settings().horizontal, 16);  // the fields are left alone
        {
            ShiftHeld shift(&dialog);
            // Deleting both remaining entries empties the list, disables the combo and leaves the
            // file with no entries.
            emit history->activated(1);
            emit history->activated(0);
        }
        QCOMPARE(history->count(), 0);
        QVERIFY(!history->isEnabled());
        QVERIFY(HistoryEntries(GridHistoryPath()).isEmpty());
    }

    void shadowsOkStoresTheCopyHistoryAndDefaults()
    {
        Config.UpdateDefaults = 1;
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
        AttachPicture(task->Task(), CreateImageBuffer(64, 48, nullptr, 24));

        QString opacityReadout, softnessReadout;
        OnNextDialog<ShadowsDialog>(&frame, [&](ShadowsDialog* d) {
            // Picks direction 4 and the fill-colour type, then sets opacity 100, softness 50 and
            // an offset of 300.
            d->findChild<QAbstractButton*>("Direction4")->click();
            d->findChild<QAbstractButton*>("FillColour")->click();
            d->findChild<QSlider*>("Opacity")->setValue(100);
            d->findChild<QScrollBar*>("Softness")->setValue(50);
            Type(d, "Offset", "300");
            opacityReadout = d->findChild<QLabel*>("OpacityReadout")->text();
            softnessReadout = d->findChild<QLabel*>("SoftnessReadout")->text();
            Press(d, QDialogButtonBox::Ok);
        });
        frame.Command(CmdShadows);
        // The opacity readout shows the value plus one, 101 for 100; the softness readout shows
        // hundredths, 0.50 for 50.
        QCOMPARE(opacityReadout, QString("101"));
        QCOMPARE(softnessReadout, QString("0.50"));
        const ShadowSettings& s = task->Task().shadow;
        QCOMPARE(s.direction, 4);
        QCOMPARE(s.colourType, 1);
        QCOMPARE(s.opacity, 100);
        QCOMPARE(s.softness, 50);
        // The typed offset of 300 is stored as 256.
        QCOMPARE(s.offset, 256);
        QCOMPARE(s.customColour, 0x333333u);
        // The history line holds colour type, direction, opacity, offset, softness and the custom
        // colour in decimal; 3355443 is 0x333333.
        QCOMPARE(HistoryEntries(ShadowHistoryPath()), QStringList{"1,4,100,256,50,3355443"});
        QCOMPARE(Config.ShadowDirection, 4u);
        QCOMPARE(Config.ShadowType, 1u);
        QCOMPARE(Config.ShadowOpacity, 100u);
        QCOMPARE(Config.ShadowOffset, 256u);
        QCOMPARE(Config.ShadowSoft, 50u);

        // Cancel throws the copy away.
        OnNextDialog<ShadowsDialog>(&frame, [&](ShadowsDialog* d) {
            d->findChild<QAbstractButton*>("Direction0")->click();
            Press(d, QDialogButtonBox::Cancel);
        });
        frame.Command(CmdShadows);
        QCOMPARE(task->Task().shadow.direction, 4);

        // With Shift the command belongs to favourites: no dialog.
        {
            ShiftHeld shift(&frame);
            auto seen = OnNextDialog<ShadowsDialog>(&frame, [](ShadowsDialog* d) { d->reject(); });
            frame.Command(CmdShadows);
            // The 50 ms wait gives a dialog time to open; seen must stay false.
            QTest::qWait(50);
            QVERIFY(!*seen);
            QApplication::processEvents();
        }
        // Shift with the grid toggle opens the Grid dialog instead of toggling.
        {
            auto seen = OnNextDialog<GridDialog>(&frame, [](GridDialog* d) { d->reject(); });
            ShiftHeld shift(&frame);
            frame.Command(CmdGridActive);
            // With Shift held, the toggle opens the Grid dialog; the callback rejects it, so the
            // grid stays inactive.
            QVERIFY(*seen);
        }
        QCOMPARE(task->Task().grid.active, 0);
        // Without Shift, the same command toggles the grid.
        frame.Command(CmdGridActive);
        QCOMPARE(task->Task().grid.active, 1);
    }

    void shadowHistoryChoosesAndShiftDeletes()
    {
        WriteHistory(ShadowHistoryPath(), {"2,3,255,10,15,255", "0,7,127,6,100,3355443"});
        TaskData task;
        QVERIFY(InitTaskData(task, "x.png"));
        AttachPicture(task, CreateImageBuffer(8, 8, nullptr, 24));
        ShadowsDialog dialog(task);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* history = dialog.findChild<QComboBox*>("History");
        QCOMPARE(history->count(), 2);
        // The readouts add one to opacity, so 255 shows as 256 and 127 as 128; softness 15 shows
        // as 0.15 and 100 as 1.00.
        QCOMPARE(history->itemText(0), QString("offset: 10 - opacity: 256 - softness: 0.15"));
        QCOMPARE(history->itemText(1), QString("offset: 6 - opacity: 128 - softness: 1.00"));
        QVERIFY(!history->itemIcon(0).isNull());

        // Loading the first line sets direction 3, the custom colour option, custom colour 0xFF
        // and offset 10.
        emit history->activated(0);
        QCOMPARE(dialog.Settings().customColour, 0xFFu);
        QCOMPARE(dialog.Settings().direction, 3);
        QVERIFY(dialog.findChild<QAbstractButton*>("Direction3")->isChecked());
        QVERIFY(dialog.findChild<QAbstractButton*>("CustomColour")->isChecked());
        QCOMPARE(dialog.findChild<QLineEdit*>()->text(), QString("10"));
        {
            ShiftHeld shift(&dialog);
            // Deleting the loaded line leaves only the second one, the selection at index 0, and
            // the offset of 10 still in the fields.
            emit history->activated(0);
        }
        QCOMPARE(HistoryEntries(ShadowHistoryPath()), QStringList{"0,7,127,6,100,3355443"});
        QCOMPARE(history->currentIndex(), 0);
        QCOMPARE(dialog.Settings().offset, 10);
    }

    // The preview draws the shadow where the direction puts it: red custom shadow, offset 10.
    void shadowPreviewFollowsTheDirection()
    {
        TaskData task;
        QVERIFY(InitTaskData(task, "x.png"));
        AttachPicture(task, CreateImageBuffer(8, 8, nullptr, 24));
        task.paperColour = 0xFFFFFF;
        task.fillColour = 0x00FF00;
        task.tool = 12;  // rectangle
        ShadowSettings s;
        s.customColour = 0x0000FF;
        s.offset = 10;
        s.softness = 5;
        // The box is (40, 25)-(120, 75) in a 160 x 100 preview.
        for (auto [direction, redRight, redLeft] : {std::tuple{3, true, false}, std::tuple{4, false, true}}) {
            s.direction = direction;
            const QImage image = ShadowPreviewImage(task, s, 160, 100);
            QCOMPARE(image.size(), QSize(160, 100));
            // Column 125 is five pixels past the box's right edge at 120, and column 34 is six
            // pixels before its left edge at 40; both lie within the offset of 10. Direction 3
            // must put the red shadow on the right only, and direction 4 on the left only.
            const bool right = image.pixelColor(125, 50) == QColor(255, 0, 0);
            const bool left = image.pixelColor(34, 50) == QColor(255, 0, 0);
            QCOMPARE(right, redRight);
            QCOMPARE(left, redLeft);
        }
    }
};

QTEST_MAIN(GridShadowDialogsTest)
#include "GridShadowDialogsTest.moc"
