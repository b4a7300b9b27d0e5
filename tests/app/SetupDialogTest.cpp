/*
 * Tests the setup sheet against the shared Config object and ConfigTable. Each test writes Config
 * values, builds a SetupDialog and checks that its controls show them, that Apply writes edited
 * controls back, and that restart and page state are tracked. init and cleanup reset Config to
 * defaults around every test. Controls are fetched by the numeric id a table row names and cast to
 * the widget type the test expects. The last test drives the modal RunSetup through zero-delay
 * timers that fire once the dialog's own event loop is running.
 */
#include "app/Configuration.h"
#include "app/SetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class SetupDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetConfigurationToDefaults(); }
    void cleanup()
    {
        ResetConfigurationToDefaults();
        // ChooseColourHandler is static and outlives any dialog, so clearing it keeps one test's
        // colour stub out of the next test.
        SetupDialog::ChooseColourHandler = nullptr;
    }

    // Every table row that names a control must have a widget on the sheet; the row's key is the
    // failure message, so a missing control is named in the output.
    void everyBoundRowHasItsControlShowingTheValue()
    {
        Config.UndoLevelMaximum = 20;
        Config.CreateBackups = 0;
        Config.DefaultFileExtension = "webp";
        Config.MDIClientBackground = 7;
        Config.MDIClientImage = "/pictures/back.png";
        SetupDialog sheet;
        int bound = 0;
        for (const ConfigEntry& entry : ConfigTable) {
            if (!entry.control)
                continue;
            ++bound;
            QVERIFY2(sheet.Control(entry.control), entry.key);
        }
        QCOMPARE(bound, 37);
        QCOMPARE(static_cast<QSpinBox*>(sheet.Control(124))->value(), 20);
        // The undo spin tops out at 32, which the next test relies on when it types 200.
        QCOMPARE(static_cast<QSpinBox*>(sheet.Control(124))->maximum(), 32);
        QVERIFY(!static_cast<QCheckBox*>(sheet.Control(119))->isChecked());
        QCOMPARE(static_cast<QComboBox*>(sheet.Control(131))->currentText(), QString("webp"));
        QCOMPARE(static_cast<QComboBox*>(sheet.Control(127))->currentText(), QString("Picture (tiled)"));
        // Control 103 is left at its default here.
        QCOMPARE(static_cast<QComboBox*>(sheet.Control(103))->currentText(), QString("100 percent"));
        QCOMPARE(static_cast<QComboBox*>(sheet.Control(126))->count(), 4);
        QCOMPARE(static_cast<QLineEdit*>(sheet.Control(129))->text(), QString("/pictures/back.png"));
    }

    // Typing into the spin's inner line edit, rather than calling setValue, goes through the
    // spin's own range check, so 200 reaches Config as the maximum 32.
    void applyStoresTheControlsClampingSpins()
    {
        SetupDialog sheet;
        auto* undo = static_cast<QSpinBox*>(sheet.Control(124));
        auto* typing = undo->findChild<QLineEdit*>();
        typing->selectAll();
        QTest::keyClicks(typing, "200");
        static_cast<QCheckBox*>(sheet.Control(119))->setChecked(false);
        static_cast<QComboBox*>(sheet.Control(138))->setCurrentIndex(0);
        static_cast<QComboBox*>(sheet.Control(131))->setCurrentText("gif");
        static_cast<QComboBox*>(sheet.Control(103))->setCurrentIndex(9);
        static_cast<QLineEdit*>(sheet.Control(129))->setText("/tmp/x.bmp");
        // Nothing selected leaves the row as it was.
        static_cast<QComboBox*>(sheet.Control(137))->setCurrentIndex(-1);
        // Set after the combo was cleared, so the check below shows that Apply left this row alone
        // instead of writing something for an empty choice.
        Config.ToolBoxHelpMode = 1;
        // Until Apply runs, Config keeps its earlier values; the colour test below shows the same.
        sheet.Apply();
        QCOMPARE(Config.UndoLevelMaximum, 32u);
        QCOMPARE(Config.CreateBackups, 0u);
        QCOMPARE(Config.JPEGSubsample, 0u);
        QCOMPARE(Config.DefaultFileExtension, QString("gif"));
        QCOMPARE(Config.DefaultViewMode, 9u);
        QCOMPARE(Config.MDIClientImage, QString("/tmp/x.bmp"));
        QCOMPARE(Config.ToolBoxHelpMode, 1u);
    }

    // The second check uses a fresh sheet, so the earlier restart click cannot be what sets the
    // flag there.
    void restartFlagFollowsRestartControlsOnly()
    {
        {
            SetupDialog sheet;
            QTest::mouseClick(sheet.Control(119), Qt::LeftButton);  // "Create backups": no restart
            QVERIFY(!sheet.RestartNeeded());
            QTest::mouseClick(sheet.Control(123), Qt::LeftButton);  // "Hierarchical filter menu*"
            QVERIFY(sheet.RestartNeeded());
        }
        SetupDialog sheet;
        static_cast<QSpinBox*>(sheet.Control(140))->stepUp();  // "File menu size*:"
        QVERIFY(sheet.RestartNeeded());
    }

    // Clicking the colour button changes only the dialog's copy of the colour; Config sees the
    // chooser's result only after Apply.
    void colourButtonUsesTheChooser()
    {
        Config.MDIClientColor = 0x112233;
        // The stub refuses any colour other than the stored one, so the final compare fails unless
        // the button hands the chooser the current value.
        SetupDialog::ChooseColourHandler = [](QWidget*, std::uint32_t& colour) {
            if (colour != 0x112233)
                return false;
            colour = 0x0000FF;
            return true;
        };
        SetupDialog sheet;
        QTest::mouseClick(sheet.Control(128), Qt::LeftButton);
        QCOMPARE(Config.MDIClientColor, 0x112233u);
        sheet.Apply();
        QCOMPARE(Config.MDIClientColor, 0x0000FFu);
    }

    // The sheet opens on the stored page, and changing the tab writes the new index to Config at
    // once, without Apply.
    void startPageAndRunSetup()
    {
        Config.SetupPageIndex = 1;
        {
            SetupDialog sheet;
            QCOMPARE(sheet.Pages()->currentIndex(), 1);
            sheet.Pages()->setCurrentIndex(0);
            QCOMPARE(Config.SetupPageIndex, 0u);
        }
        // OK from the running sheet stores the values and asks for the background again.
        QTimer::singleShot(0, [] {
            // The zero-delay timer fires inside RunSetup's modal loop, so the sheet is the active
            // modal widget by then.
            auto* sheet = qobject_cast<SetupDialog*>(QApplication::activeModalWidget());
            QVERIFY(sheet);
            static_cast<QCheckBox*>(sheet->Control(113))->setChecked(false);
            sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        bool restart = true;
        // restart goes in as true, so the false result shows that RunSetup writes the flag rather
        // than leaving it.
        QVERIFY(RunSetup(nullptr, &restart));
        QVERIFY(!restart);
        QCOMPARE(Config.AutoAdjustTaskWindow, 0u);

        // Closing the window instead of pressing OK makes RunSetup return false.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QVERIFY(!RunSetup(nullptr, &restart));
    }
};

QTEST_MAIN(SetupDialogTest)
#include "SetupDialogTest.moc"
