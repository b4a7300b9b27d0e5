// The Texture dialog: opened from the texture fill type, fields shown by type, OK making
// the texture the task's; the locked primary group, a group saved under a new name with
// Shift and "+", textures added, renamed and removed there, the group deleted again,
// and a damaged group.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "fills/FillCommands.h"
#include "fills/FillStyle.h"
#include "fills/TextureDialog.h"
#include "support/DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Registers a one-shot handler for the next QInputDialog that enters the given text and accepts
// it. It must be called before the action that asks for a name, because the handler only answers a
// dialog opened after it is set.
void AnswerText(const QString& text)
{
    OnNextDialog<QInputDialog>([text](QInputDialog* d) {
        d->setTextValue(text);
        d->accept();
    });
}

// Reads the whole file. It gives an empty array when the file can't be opened, so a missing file
// compares equal to an empty one.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the item texts in row order, so they can be compared with a group's texture names by
// position.
QStringList Names(QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. It calls init before each test
// and cleanup after each one.
class TextureDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Resetting the configuration puts Config.DefaultTextureFileName back to its default. Each
        // test then starts from the primary group even after the previous one switched to
        // mine.fft.
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        // Removing the backup along with the groups matters, because a later check expects
        // mine.fft.bak to appear only from this run's saves.
        for (const char* name : {"vexley.fft", "mine.fft", "mine.fft.bak", "bad.fft"})
            QFile::remove(DataPath(name));
        // The fill commands are installed before each test; the first test sends CmdFillTexture
        // through the frame.
        InstallFillStyleCommands();
    }

    // Dropping watches stops a handler that one test left unused from answering a dialog in the
    // next test.
    void cleanup() { DropDialogWatches(); }

    void textureFillTypeOpensTheDialogAndOkPaintsWithIt()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
        // The new task gets a 60 by 40 picture at 24 bits before UpdateDocumentCommands runs.
        AttachPicture(task->Task(), CreateImageBuffer(60, 40, nullptr, 24));
        frame.UpdateDocumentCommands();

        TextureGroup primary;
        // The primary group is read straight from the file, as the reference for what the dialog
        // lists.
        QVERIFY(LoadTextureGroup(CurrentTextureFilePath(), &primary));
        QStringList shown;
        QString groupShown;
        QMap<QString, bool> visible;
        TextureRecord chosen;
        // This runs when the dialog opens inside frame.Command. The dialog is modal, so every
        // check happens here and the values are carried out through the captured variables.
        auto opened = OnNextDialog<TextureDialog>([&](TextureDialog* d) {
            shown = Names(d->Textures());
            groupShown = d->Groups()->currentText();
            d->Textures()->setCurrentRow(6);
            // The number prefix on each label keeps the answers from the three stages apart in one
            // map.
            for (const char* label : {"Craters #1:", "Depth #1:", "Seed #1:", "Seed #2:", "Matrix:", "Bubbles:"})
                visible[QString("6 ") + label] = d->FieldShown(label);
            auto* type = d->findChild<QComboBox*>("type");
            type->setCurrentIndex(TextureFractal5);
            // setCurrentIndex alone does not emit activated, which Qt sends only for user choices.
            // Emitting it makes the dialog rearrange its fields as if the type had been picked.
            emit type->activated(TextureFractal5);
            for (const char* label : {"Foreground #4:", "Foreground #5:", "Density #4:", "Power #5:", "Craters #1:",
                                      "Bubble shape:", "Matrix:"})
                visible[QString("3 ") + label] = d->FieldShown(label);
            type->setCurrentIndex(TexturePerturbation);
            emit type->activated(TexturePerturbation);
            for (const char* label : {"Bubble shape:", "Perturbation:", "Seed #1:", "Background:", "Power #1:"})
                visible[QString("5 ") + label] = d->FieldShown(label);
            // The record is read after both type changes. So it holds the seventh texture with its
            // type changed to perturbation, which the OK click then commits.
            chosen = d->Record();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        frame.Command(CmdFillTexture);
        // The flag is only true if the handler ran, which proves the command really opened a
        // TextureDialog.
        QVERIFY(*opened);
        QCOMPARE(task->Task().fillType, std::uint32_t(FillTexture));
        QCOMPARE(groupShown, QString("vexley.fft"));
        QCOMPARE(shown.size(), qsizetype(primary.textures.size()));
        QCOMPARE(shown.front(), primary.textures.front().name);

        const QMap<QString, bool> expected{
            {"6 Craters #1:", true},     {"6 Depth #1:", true},      {"6 Seed #1:", true},
            {"6 Seed #2:", false},       {"6 Matrix:", false},       {"6 Bubbles:", false},
            {"3 Foreground #4:", true},  {"3 Foreground #5:", false}, {"3 Density #4:", true},
            {"3 Power #5:", false},      {"3 Craters #1:", false},   {"3 Bubble shape:", false},
            {"3 Matrix:", true},         {"5 Bubble shape:", true},  {"5 Perturbation:", true},
            {"5 Seed #1:", true},        {"5 Background:", false},   {"5 Power #1:", false}};
        // Comparing whole maps checks all eighteen visibility answers at once and reports every
        // mismatch.
        QCOMPARE(visible, expected);

        // The chosen texture (the seventh, made a perturbation) is the task's, and fills paint it.
        TextureRecord moon = primary.textures[6].record;
        moon.type = TexturePerturbation;
        QCOMPARE(chosen, moon);
        QVERIFY(task->Task().texture);
        QCOMPARE(*task->Task().texture, moon);
        // Painting a 30 by 20 area through the task's fill style must match GenerateTexture for
        // the same record and rectangle, byte for byte.
        const ImageBuffer painted = RenderFillStyle(TaskFillStyle(task->Task()), {0, 0, 30, 20});
        moon.rect = {0, 0, 30, 20};
        const ImageBuffer expectedImage = GenerateTexture(moon);
        QVERIFY(painted && expectedImage && painted.Size() == expectedImage.Size());
        QVERIFY(std::memcmp(painted.Data(), expectedImage.Data(), painted.Size()) == 0);
        // Clearing the modified flag leaves the task with no unsaved change when the frame is
        // destroyed.
        task->Task().modified = false;
    }

    void groupsAreLockedCopiedEditedAndDeleted()
    {
        TextureDialog dialog(TextureRecord{});
        const QString primaryPath = DataPath("vexley.fft");
        const QByteArray primaryBytes = FileBytes(primaryPath);
        const int primaryCount = dialog.Textures()->count();
        // The primary group ships with at least twelve textures; the group file test checks the
        // same bound.
        QVERIFY(primaryCount >= 12);

        // The primary group refuses every change.
        const QString locked = TextureLockedError;
        // AnswerMessage captures the text of the next message box and closes it. A fresh one is
        // armed before each action that should be refused.
        auto message = AnswerMessage();
        dialog.AddPressed(false);
        QCOMPARE(*message, locked);
        dialog.Textures()->setCurrentRow(0);
        message = AnswerMessage();
        dialog.RemovePressed(false);
        QCOMPARE(*message, locked);
        message = AnswerMessage();
        dialog.RenameTexture(0);
        QCOMPARE(*message, locked);
        message = AnswerMessage();
        dialog.RemovePressed(true);
        // Shift with "-" on the primary group gives its own delete error, not the locked-group
        // message.
        QCOMPARE(*message, QString(TexturePrimaryDeleteError));
        // Unchanged bytes show that none of the refused actions wrote the primary file.
        QCOMPARE(FileBytes(primaryPath), primaryBytes);
        QCOMPARE(dialog.Textures()->count(), primaryCount);

        // Shift and "+": the group under a new name, writeable and current.
        AnswerText("mine");
        // The typed name "mine" gains the .fft extension. The copy becomes the dialog's current
        // group and the configured default, while the primary stays in the group list.
        dialog.AddPressed(true);
        QVERIFY(QFileInfo::exists(DataPath("mine.fft")));
        QCOMPARE(dialog.Groups()->currentText(), QString("mine.fft"));
        QCOMPARE(Config.DefaultTextureFileName, QString("mine.fft"));
        QVERIFY(dialog.Groups()->findText("vexley.fft") >= 0);
        QVERIFY(dialog.Group().writeable);
        QCOMPARE(dialog.Textures()->count(), primaryCount);

        // "+" adds the texture being edited, double-click names it, "-" removes.
        dialog.AddPressed(false);
        QCOMPARE(dialog.Textures()->count(), primaryCount + 1);
        QCOMPARE(dialog.Textures()->item(primaryCount)->text(), QString("Untitled (double-click to edit)"));
        AnswerText("Pebbles");
        // Renaming writes the group at once, as reloading the file shows. Later rows were not
        // touched, so the new texture is still last.
        dialog.RenameTexture(primaryCount);
        TextureGroup saved;
        QVERIFY(LoadTextureGroup(DataPath("mine.fft"), &saved));
        QCOMPARE(int(saved.textures.size()), primaryCount + 1);
        QCOMPARE(saved.textures.back().name, QString("Pebbles"));
        QCOMPARE(saved.textures.back().record, TextureRecord{});
        dialog.Textures()->setCurrentRow(0);
        const QString second = dialog.Textures()->item(1)->text();
        // Removing row 0 moves every later item up one row. The removal is also saved, and a .bak
        // file exists after these saves.
        dialog.RemovePressed(false);
        QCOMPARE(dialog.Textures()->item(0)->text(), second);
        QVERIFY(LoadTextureGroup(DataPath("mine.fft"), &saved));
        QCOMPARE(int(saved.textures.size()), primaryCount);
        QVERIFY(QFileInfo::exists(DataPath("mine.fft.bak")));

        // Names: one taken, one with a folder.
        AnswerText("mine.fft");
        message = AnswerMessage();
        dialog.AddPressed(true);
        QCOMPARE(*message, QString(TextureGroupExistsError));
        AnswerText("sub/other");
        message = AnswerMessage();
        dialog.AddPressed(true);
        QCOMPARE(*message, QString(TextureGroupNameError));

        // Shift and "-": No keeps the group, Yes deletes it and the primary is current again.
        message = AnswerMessage(QMessageBox::No);
        dialog.RemovePressed(true);
        QCOMPARE(*message, QString("Do you want to delete the mine.fft texture group?\n\nClick on Yes to delete this "
                                   "file, or No to abort."));
        QVERIFY(QFileInfo::exists(DataPath("mine.fft")));
        message = AnswerMessage(QMessageBox::Yes);
        dialog.RemovePressed(true);
        QVERIFY(!QFileInfo::exists(DataPath("mine.fft")));
        // After the deletion, the dialog and the configured default both fall back to the primary
        // group.
        QCOMPARE(dialog.Groups()->currentText(), QString("vexley.fft"));
        QCOMPARE(Config.DefaultTextureFileName, QString("vexley.fft"));
        QCOMPARE(dialog.Textures()->count(), primaryCount);
    }

    void damagedGroupShowsTheImportMessageAndIsNotWritten()
    {
        TextureDialog dialog(TextureRecord{});
        // The header line differs from "TAMSK VEXLEY TEXTURE FILE", so the loader rejects the file
        // even though its item is well formed.
        const QByteArray bad = "TAMSK TEXTURE\r\n:BEGINITEM\r\n:ENDITEM\r\n";
        {
            QFile f(DataPath("bad.fft"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bad);
        }
        auto message = AnswerMessage();
        // Choosing the damaged group shows the import error and an empty list. The group then
        // refuses additions as if locked, and the last check shows its bytes were never rewritten.
        dialog.ChooseGroup("bad.fft");
        QCOMPARE(*message, QString(TextureImportError));
        QCOMPARE(dialog.Textures()->count(), 0);
        message = AnswerMessage();
        dialog.AddPressed(false);
        QCOMPARE(*message, QString(TextureLockedError));
        QCOMPARE(FileBytes(DataPath("bad.fft")), bad);
    }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TextureDialogTest)
#include "TextureDialogTest.moc"
