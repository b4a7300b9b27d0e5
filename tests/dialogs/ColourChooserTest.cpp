/*
 * Drives the colour, grey-level and palette-index choosers through their modal dialogs the way a
 * user would, and checks what each returns and what reaches the colour table files. Each modal
 * call blocks in its own event loop, so the answer is queued beforehand with WhenModal. Its
 * polling timer fires inside that loop, finds the expected window and acts on it. init gives every
 * test a fresh temporary data folder holding a two-entry own table, and cleanup resets the
 * configuration so that a table choice made by one test does not carry into the next.
 */
#include "app/Configuration.h"
#include "app/Folders.h"
#include "dialogs/ColourChooser.h"
#include "dialogs/GreyLevelChooser.h"
#include "dialogs/PaletteChooser.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Packs the channels with red in the lowest byte: Rgb(135, 206, 235) is 0xEBCE87, while its hex
// text reads #87CEEB with red first.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | g << 8 | b << 16;
}

// The own table every test starts from: two named colours in CR LF lines, Leaf at row 0 and Sky at
// row 1 of the dialog's list.
const QByteArray OwnTable = "Leaf=34,139,34\r\nSky=135,206,235\r\n";

// Creates any missing folders first, so a file can be written into a data folder that does not
// exist yet; QVERIFY returns from this helper only.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file reads as an empty array, so it compares unequal to any non-empty
// expectation.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs act on the next modal window of that object name or class once it is up, as a user would
// answer it.
void WhenModal(const char* name, std::function<void(QWidget*)> act)
{
    // The timer has no parent and frees itself with deleteLater once it has matched; until then it
    // polls every 10 ms. It must be started before the call that opens the dialog, because that
    // call does not return until the dialog closes.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // name is captured as a raw pointer, so it must stay valid until a window matches; string
    // literals do.
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Matches either the window's object name or a class it inherits, so "QMessageBox" catches
        // any message box, while a dialog name picks out one form.
        if (!modal || (modal->objectName() != name && !modal->inherits(name)))
            return;
        // Stopping the timer before act means act runs at most once, even if it spins the event
        // loop while another timeout is due.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// The box text is copied before the click because the click closes the box.
void AnswerQuestion(QMessageBox::StandardButton answer, QString* text = nullptr)
{
    WhenModal("QMessageBox", [answer, text](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        if (text)
            *text = box->text();
        box->button(answer)->click();
    });
}

// The spin box the colour dialog labels with that text.
QSpinBox* ChannelField(QWidget* dialog, const QString& label)
{
    // Labels keep their mnemonic ampersand, so callers pass "&Red:" and not "Red:"; nullptr comes
    // back if no label matches or its buddy is not a spin box.
    for (QLabel* candidate : dialog->findChildren<QLabel*>()) {
        if (candidate->text() == label)
            return qobject_cast<QSpinBox*>(candidate->buddy());
    }
    return nullptr;
}

} // namespace

class ColourChooserTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's temporary folder.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        // Set before the configuration reset and before the own table is written, so the table
        // path resolves inside the temporary folder.
        qputenv("XDG_DATA_HOME", (home->path() + "/data").toUtf8());
        ResetConfigurationToDefaults();
        WriteBytes(OwnColourTablePath(), OwnTable);
    }
    void cleanup() { ResetConfigurationToDefaults(); }

    void choosingANamedColourReturnsIt()
    {
        // A colour missing from the table, so the returned value can only come from the list
        // choice.
        std::uint32_t colour = Rgb(1, 2, 3);
        QString hex;
        // Enter and Escape in the colour fields answer this dialog, not the embedded one.
        WhenModal("COMMONColourSelectBox", [&hex](QWidget* modal) {
            // Row 1 is Sky; its hex text is read while the dialog is still open.
            modal->findChild<QListWidget*>("namedColourList")->setCurrentRow(1);
            hex = modal->findChild<QLineEdit*>("hexField")->text();
            // Return in a channel field must accept the chooser itself; if it does not, the reject
            // below makes ChooseColour return false, so the check fails instead of waiting
            // forever.
            QTest::keyClick(ChannelField(modal, "&Red:"), Qt::Key_Return);
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->reject();  // fail rather than hang
        });
        QVERIFY(ChooseColour(nullptr, &colour));
        QCOMPARE(colour, Rgb(135, 206, 235));
        QCOMPARE(hex, QString("#87CEEB"));

        WhenModal("COMMONColourSelectBox", [](QWidget* modal) {
            modal->findChild<QListWidget*>("namedColourList")->setCurrentRow(0);
            // Escape must cancel; the fallback accept turns a missed cancel into a failed check
            // rather than a hang.
            QTest::keyClick(ChannelField(modal, "&Green:"), Qt::Key_Escape);
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->accept();
        });
        // Cancelling keeps the caller's colour at the earlier choice and does not rewrite the own
        // table.
        QVERIFY(!ChooseColour(nullptr, &colour));
        QCOMPARE(colour, Rgb(135, 206, 235));
        QCOMPARE(ReadBytes(OwnColourTablePath()), OwnTable);
    }

    void typingRedGreenBlueShowsTheNameAfterADelay()
    {
        // 1,2,3 has no name in the table, so the name field starts empty.
        ColourChooserDialog dialog(Rgb(1, 2, 3));
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>("nameField");
        QCOMPARE(name->text(), QString());
        const std::pair<const char*, const char*> typed[] = {{"&Red:", "34"}, {"&Green:", "139"}, {"Bl&ue:", "34"}};
        for (const auto& [label, value] : typed) {
            QSpinBox* field = ChannelField(&dialog, label);
            QVERIFY2(field, label);
            // Selecting first makes the typed digits replace the value instead of adding to it.
            field->selectAll();
            QTest::keyClicks(field, value);
        }
        // The colour follows the fields at once; only the name lookup waits for a timer.
        QCOMPARE(dialog.Colour(), Rgb(34, 139, 34));
        QCOMPARE(name->text(), QString());  // not before the timer has run
        // QTRY_COMPARE keeps processing events and retries until the name appears or its timeout
        // passes.
        QTRY_COMPARE(name->text(), QString("Leaf"));

        // One step off Leaf in blue, so no entry matches and the name clears; 34, 139 and 35 are
        // 22, 8B and 23 in hex.
        dialog.SetColour(Rgb(34, 139, 35));
        QTRY_COMPARE(name->text(), QString());
        QCOMPARE(dialog.findChild<QLineEdit*>("hexField")->text(), QString("#228B23"));
    }

    void addAndDeleteSaveTheDatabase()
    {
        const QString path = OwnColourTablePath();
        // Leaf's colour, so adding it raises the duplicate question.
        ColourChooserDialog dialog(Rgb(34, 139, 34));
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>("namedColourList");

        QString question;
        bool nameWithEqualsRefused = false;
        // Both watchers are armed before the click: the question comes first and the add dialog
        // second, and each timer acts only on its own window.
        AnswerQuestion(QMessageBox::Yes, &question);
        WhenModal("COMMONAddColourBox", [&nameWithEqualsRefused](QWidget* modal) {
            auto* field = modal->findChild<QLineEdit*>("newNameField");
            QPushButton* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // '=' separates the name from the values in a table line, so a name containing it
            // keeps OK disabled.
            QTest::keyClicks(field, "a=b");
            nameWithEqualsRefused = !ok->isEnabled();
            field->clear();
            QTest::keyClicks(field, "Forest");
            ok->click();
        });
        dialog.findChild<QPushButton*>("addButton")->click();
        QCOMPARE(question, QString("This color already exists in the current color database as Leaf. "
                                   "Do you wish to add it anyway?"));
        QVERIFY(nameWithEqualsRefused);
        // The new entry is appended after the existing lines, and the file as it was before the
        // save goes to the .bak copy.
        QCOMPARE(ReadBytes(path), OwnTable + "Forest=34,139,34\r\n");
        QCOMPARE(ReadBytes(path + ".bak"), OwnTable);
        QCOMPARE(list->count(), 3);
        // The added colour sits at row 2 and becomes the current row.
        QCOMPARE(list->currentRow(), 2);
        // Of two names for the colour, the chosen one shows.
        QTRY_COMPARE(dialog.findChild<QLineEdit*>("nameField")->text(), QString("Forest"));

        // Answering No to the delete question leaves both the list and the file as they are.
        AnswerQuestion(QMessageBox::No);
        dialog.findChild<QPushButton*>("deleteButton")->click();
        QCOMPARE(list->count(), 3);
        AnswerQuestion(QMessageBox::Yes, &question);
        dialog.findChild<QPushButton*>("deleteButton")->click();
        QCOMPARE(question, QString("Do you really want to delete this color from the current color database?"));
        // Deleting Forest gives back the starting bytes exactly.
        QCOMPARE(ReadBytes(path), OwnTable);
        QCOMPARE(list->count(), 2);
    }

    void withAGlobalDatabaseTheOwnTableIsLeftAlone()
    {
        const QString own = OwnColourTablePath();
        const QString global = GlobalColourDatabasePath();
        // A global database present before the dialog opens takes over: the list shows its one
        // entry, Open is disabled and the global box starts checked.
        WriteBytes(global, "Global=1,1,1\r\n");
        ColourChooserDialog dialog(Rgb(9, 9, 9));
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>("namedColourList");
        auto* open = dialog.findChild<QPushButton*>("openButton");
        auto* globalBox = dialog.findChild<QCheckBox*>("globalBox");
        QCOMPARE(list->count(), 1);
        QVERIFY(!open->isEnabled());
        QVERIFY(globalBox->isChecked());

        // No duplicate question comes up here because 9,9,9 has no name yet.
        WhenModal("COMMONAddColourBox", [](QWidget* modal) {
            QTest::keyClicks(modal->findChild<QLineEdit*>("newNameField"), "Nine");
            static_cast<QDialog*>(modal)->accept();
        });
        dialog.findChild<QPushButton*>("addButton")->click();
        // While the global file is in use, additions go to it and the own table is left untouched.
        QCOMPARE(ReadBytes(global), QByteArray("Global=1,1,1\r\nNine=9,9,9\r\n"));
        QCOMPARE(ReadBytes(own), OwnTable);

        QString question;
        AnswerQuestion(QMessageBox::Yes, &question);
        // Unchecking with Yes deletes the global file, and the list falls back to the own table's
        // two entries.
        globalBox->click();
        QCOMPARE(question, QString("Do you want to remove the current global color database for all your Tamsk "
                                   "software?"));
        QVERIFY(!QFile::exists(global));
        QCOMPARE(list->count(), 2);
        QVERIFY(open->isEnabled());
        QVERIFY(!globalBox->isChecked());

        // Checking again but answering No creates no global file and leaves the box unchecked.
        AnswerQuestion(QMessageBox::No);
        globalBox->click();
        QVERIFY(!QFile::exists(global));
        QVERIFY(!globalBox->isChecked());

        // Yes copies the own table byte for byte to the global path, which becomes the database in
        // use and disables Open again.
        AnswerQuestion(QMessageBox::Yes, &question);
        globalBox->click();
        QCOMPARE(question, QString("Do you want to make your current color database the global database for all "
                                   "your Tamsk software?"));
        QCOMPARE(ReadBytes(global), OwnTable);
        QCOMPARE(dialog.DatabasePath(), global);
        QVERIFY(!open->isEnabled());
    }

    void openSwitchesTheOwnTable()
    {
        // Written next to the own table from init, in the folder whose tables the Open dialog
        // offers.
        WriteBytes(DataPath("other.ccl"), "Other=5,6,7\r\n");
        ColourChooserDialog dialog(0);
        dialog.show();
        // The offered names are collected before choosing, to check which table files appear and
        // in what order.
        QStringList offered;
        WhenModal("ColorTable", [&offered](QWidget* modal) {
            auto* tables = modal->findChild<QListWidget*>("tableList");
            for (int i = 0; i < tables->count(); ++i)
                offered << tables->item(i)->text();
            tables->setCurrentRow(offered.indexOf("other.ccl"));
            static_cast<QDialog*>(modal)->accept();
        });
        dialog.findChild<QPushButton*>("openButton")->click();
        QCOMPARE(offered, QStringList({"other.ccl", "vexley.ccl"}));
        // Choosing a table stores its file name in the configuration and reloads the list from it:
        // one entry, 5,6,7.
        QCOMPARE(Config.ColorTableFile, QString("other.ccl"));
        QCOMPARE(dialog.NamedColours().size(), std::size_t(1));
        QCOMPARE(dialog.NamedColours()[0].colour, Rgb(5, 6, 7));
    }

    void quickListPicksTheClickedEntry()
    {
        NamedColourList list;
        // The quick list is built from the own table loaded directly, without the chooser dialog.
        LoadColourDatabase(list, OwnColourTablePath());
        std::uint32_t colour = 0;
        {
            QuickColourList quick(list);
            // Pick blocks in its own loop, so the click is queued with a zero-delay timer that
            // runs inside that loop; passing quick as the context drops the call if quick is
            // already gone.
            QTimer::singleShot(0, &quick, [&quick] {
                QListWidget* entries = quick.List();
                // Clicks the centre of row 1, Sky, in viewport coordinates, where item rectangles
                // are measured.
                QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                                  entries->visualItemRect(entries->item(1)).center());
            });
            QVERIFY(quick.Pick(QPoint(40, 40), &colour));
            QCOMPARE(colour, Rgb(135, 206, 235));
        }
        {
            QuickColourList quick(list);
            // Escape closes the list with nothing picked: Pick returns false and leaves colour at
            // the 0 set just before.
            QTimer::singleShot(0, &quick, [&quick] { QTest::keyClick(quick.List(), Qt::Key_Escape); });
            colour = 0;
            QVERIFY(!quick.Pick(QPoint(40, 40), &colour));
            QCOMPARE(colour, 0u);
        }
    }

    void greyLevelAndPaletteIndexChoosers()
    {
        int level = 100;
        WhenModal("GreyLevel", [](QWidget* modal) {
            auto* selector = modal->findChild<TamskPaintGreyLevelSelector*>();
            // Each Right arrow steps the level by one, so 100 becomes 102.
            QTest::keyClick(selector, Qt::Key_Right);
            QTest::keyClick(selector, Qt::Key_Right);
            static_cast<QDialog*>(modal)->accept();
        });
        QVERIFY(ChooseGreyLevel(nullptr, &level));
        QCOMPARE(level, 102);
        WhenModal("GreyLevel", [](QWidget* modal) {
            // End is pressed but the dialog is rejected, so the level stays at 102.
            QTest::keyClick(modal->findChild<TamskPaintGreyLevelSelector*>(), Qt::Key_End);
            static_cast<QDialog*>(modal)->reject();
        });
        QVERIFY(!ChooseGreyLevel(nullptr, &level));
        QCOMPARE(level, 102);

        PaletteTriplets palette{};
        int index = 3;
        QString decimal;
        QString hexadecimal;
        WhenModal("COMMONSelectColourBox256", [&decimal, &hexadecimal](QWidget* modal) {
            auto* hex = modal->findChild<QLineEdit*>("hexField");
            auto* dec = modal->findChild<QLineEdit*>("decField");
            // Typing 1F in the hex field makes the decimal field show 31; typing 7 in the decimal
            // field then shows 07 in hex, padded to two digits.
            hex->selectAll();
            QTest::keyClicks(hex, "1F");
            decimal = dec->text();
            dec->selectAll();
            QTest::keyClicks(dec, "7");
            hexadecimal = hex->text();
            static_cast<QDialog*>(modal)->accept();
        });
        QVERIFY(ChoosePaletteIndex(nullptr, palette, 32, &index));
        QCOMPARE(decimal, QString("31"));
        QCOMPARE(hexadecimal, QString("07"));
        // The chosen index comes from the last edit, the decimal 7.
        QCOMPARE(index, 7);

        // A starting index past a two-colour palette never comes back.
        index = 200;
        // Accepting at once with a start of 200 and only 2 entries returns 1, the last valid
        // index.
        WhenModal("COMMONSelectColourBox256", [](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
        QVERIFY(ChoosePaletteIndex(nullptr, palette, 2, &index));
        QCOMPARE(index, 1);
    }

private:
    // Owns the per-test temporary folder, which is removed when init replaces it.
    std::unique_ptr<QTemporaryDir> home;
};

QTEST_MAIN(ColourChooserTest)
#include "ColourChooserTest.moc"
