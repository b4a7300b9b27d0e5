#include "files/FileCommands.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/LongWork.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "commands/AttributesDialog.h"
#include "commands/ConvertDialogs.h"
#include "document/TaskWindow.h"
#include "files/ImageFiles.h"
#include "files/NewFileDialog.h"
#include "files/NewFilePicture.h"
#include "files/OpenSaveDialogs.h"
#include "files/OpenSaveRules.h"
#include "files/RecentFilesMenu.h"
#include "files/SaveDocument.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

std::function<QString(TamskPaintTask*)> AskSaveAsPathHandler = [](TamskPaintTask* task) {
    return AskSavePicturePath(task, task->Task().fileName);
};

namespace {

constexpr int StrBackupFailed = 320;

void ShowPathTooLong(QWidget* owner)
{
    ShowMessageText(owner, QStringLiteral("The file name is longer than %1 characters and cannot be used.")
                               .arg(MaximumPathLength - 1));
}

// The new window holds its picture now: run the activation path again so the commands,
// zoom box, tool box, overlay and blend-mode box see it.
void Activated(TamskPaint* frame, TamskPaintTask* task)
{
    if (QMdiSubWindow* sub = task->SubWindow())
        emit frame->Workspace()->subWindowActivated(sub);
    frame->SelectZoom(task->Task().view.zoomIndex);
    frame->UpdateDocumentCommands();
    frame->RefreshStatusBar();
}

void CloseNewWindow(TamskPaintTask* task)
{
    task->Task().modified = false;
    if (QMdiSubWindow* sub = task->SubWindow())
        sub->close();
}

// What a save does once its write has ended, here or on a worker.
struct SaveFollowUp {
    bool saveAs = false;
    QString oldName;  // Save As: the name a failed or cancelled write goes back to
    bool wasNamed = false;
    CodecSettings settings;  // what the writer was given
};

// The writer's settings for a save: the configuration's, except that Save over the
// JPEG the picture came from keeps that file's own quality and subsampling.
CodecSettings SaveSettingsFor(const TaskData& t, bool saveAs)
{
    CodecSettings settings = CodecSettingsFromConfig();
    if (saveAs || t.source.path.isEmpty() || t.source.path != t.fileName)
        return settings;
    if (t.source.jpegQuality > 0)
        settings.jpegQuality = std::uint32_t(t.source.jpegQuality);
    if (t.source.jpegSubsample >= 0)
        settings.jpegSubsample = std::uint32_t(t.source.jpegSubsample);
    return settings;
}

// The file now holds what was saved: a later Save over it keeps the quality it was
// written with, and it has no transparency left to lose.
void RecordSavedFile(TamskPaintTask* task, const CodecSettings& settings)
{
    TaskData& t = task->Task();
    t.source = PictureFileFacts{};
    t.source.path = t.fileName;
    if (CodecForPath(t.fileName) != CodecJpg)
        return;
    t.source.jpegQuality = int(settings.jpegQuality);
    t.source.jpegSubsample = int(settings.jpegSubsample);
    if (TamskPaint* frame = task->Frame()) {
        QString text = QStringLiteral("Saved at JPEG quality %1").arg(settings.jpegQuality);
        if (t.imageKind != KindGreyScale)
            text += ", " + JpegSubsampleText(settings.jpegSubsample);
        frame->SetStatusText(StatusCoordinateField, text);
    }
}

enum class TransparencyAnswer { Save, SaveAs, Cancel };

// Save over a file that had transparent areas asks once before they go for good.
TransparencyAnswer AskBeforeLosingTransparency(TamskPaintTask* task)
{
    const TaskData& t = task->Task();
    if (!t.source.transparency || t.source.path != t.fileName || !FormatKeepsTransparency(t.fileName))
        return TransparencyAnswer::Save;
    QMessageBox box(QMessageBox::Warning, "Message",
                    "This picture had transparent areas. Saving replaces them with the paper colour.",
                    QMessageBox::Save | QMessageBox::Cancel, task);
    const QPushButton* saveAs = box.addButton("Save As...", QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Save);
    box.exec();
    if (box.clickedButton() == saveAs)
        return TransparencyAnswer::SaveAs;
    return box.clickedButton() == box.button(QMessageBox::Save) ? TransparencyAnswer::Save : TransparencyAnswer::Cancel;
}

// A big picture is written on a worker: in the background for the Save commands, waited
// for where the caller needs the result (the close prompt).
enum class SaveMode { Background, Wait };

bool FinishSave(TamskPaintTask* task, SaveOutcome outcome, const QString& message, const SaveFollowUp& f)
{
    ReturnToolOverlay(task);
    TaskData& t = task->Task();
    if (outcome == SaveOutcome::Saved) {
        if (f.saveAs) {
            task->UpdateTitle();
            AddRecentFile(t.fileName, -1);
        }
        RecordSavedFile(task, f.settings);
        PostWindowMessage(task, MsgClearModified);
        return true;
    }
    // A write that fails or is cancelled leaves the document under its old name, path and named flag.
    if (f.saveAs) {
        t.fileName = f.oldName;
        t.named = f.wasNamed;
    }
    if (outcome != SaveOutcome::Cancelled)
        ShowMessageText(task, message);
    return false;
}

bool AskToProceedWithoutBackup(QWidget* owner)
{
    QMessageBox box(QMessageBox::Warning, "Message", LoadString(StrBackupFailed).replace("\r\n", "\n"),
                    QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

// A big picture is written on a worker: to a new file that replaces the old one only when
// the save was not cancelled, so Cancel leaves every file as it was.
bool SaveOnWorker(TamskPaintTask* task, const SaveFollowUp& f, SaveMode mode, bool backups)
{
    TaskData& t = task->Task();
    const QString path = t.fileName;
    const QString options = WriteOptionsFor(path, f.settings);
    struct Result {
        SaveOutcome outcome = SaveOutcome::Failed;
        QString message;
    };
    auto result = std::make_shared<Result>();
    // The document takes no edits and does not close until the job has ended.
    const ImageBuffer* picture = &t.picture;
    LongWork::Job job = [result, path, options, picture, backups](WorkProgress& progress) {
        result->outcome = SaveDocumentFileCancellable(path, *picture, options, backups, &progress);
        // Why a write failed is known on the thread that wrote.
        if (result->outcome == SaveOutcome::Failed)
            result->message = WriteErrorMessage();
    };
    QPointer<TamskPaintTask> guard(task);
    const auto finish = [guard, result, f, mode]() -> bool {
        if (!guard)
            return false;
        if (TamskPaint* frame = guard->Frame())
            frame->SetStatusText(StatusCoordinateField, QString());
        if (result->outcome == SaveOutcome::BackupFailed) {
            if (AskToProceedWithoutBackup(guard))
                return SaveOnWorker(guard, f, mode, false);
            return FinishSave(guard, SaveOutcome::Failed, LoadString(StrErrorWritingFile), f);
        }
        return FinishSave(guard, result->outcome, result->message, f);
    };
    const QString text = QStringLiteral("Saving %1").arg(QFileInfo(path).fileName());
    if (mode == SaveMode::Wait) {
        if (!LongWork::RunAndWait(task->Frame(), task, text, job) && result->outcome != SaveOutcome::Saved)
            result->outcome = SaveOutcome::Cancelled;
        return finish();
    }
    if (!LongWork::Start(task->Frame(), task, text, job, [finish](bool) { finish(); }))
        return FinishSave(task, SaveOutcome::Cancelled, QString(), f);
    // Started: the result comes later.
    return true;
}

// Writes the document to its file: at once for a small picture, otherwise on a worker.
bool WriteDocument(TamskPaintTask* task, SaveFollowUp f, SaveMode mode)
{
    f.settings = SaveSettingsFor(task->Task(), f.saveAs);
    if (!IsLongWork(task->Task().picture)) {
        const bool saved = SaveDocument(task, f.settings) == 1;
        return FinishSave(task, saved ? SaveOutcome::Saved : SaveOutcome::Failed, saved ? QString() : WriteErrorMessage(),
                          f);
    }
    return SaveOnWorker(task, f, mode, Config.CreateBackups != 0);
}

bool SaveAs(TamskPaintTask* task, SaveMode mode)
{
    const QString path = AskSaveAsPathHandler ? AskSaveAsPathHandler(task) : QString();
    if (path.isEmpty())
        return false;
    if (path.size() >= MaximumPathLength) {
        ShowPathTooLong(task);
        return false;
    }
    Config.OpenPath = FolderWithSeparator(path);
    if (Config.RememberFileExtension) {
        const QString extension = KnownPictureExtension(path);
        if (!extension.isEmpty())
            Config.DefaultFileExtension = extension;
    }
    TaskData& t = task->Task();
    const SaveFollowUp f{true, t.fileName, t.named, {}};
    t.fileName = path;
    t.named = true;
    // The chosen name is written even when it looks untitled; the next Save asks again.
    return WriteDocument(task, f, mode);
}

bool SaveTask(TamskPaintTask* task, bool askName, SaveMode mode)
{
    if (!task || task->Busy())
        return false;
    // The close prompt comes here without the Save command's overlay commit.
    if (TamskPaintTask::CommitOverlayHandler)
        TamskPaintTask::CommitOverlayHandler(task);
    TaskData& t = task->Task();
    if (!t.picture)
        return false;
    if (!askName && t.named && !IsUntitledName(t.fileName)) {
        switch (AskBeforeLosingTransparency(task)) {
        case TransparencyAnswer::Save: return WriteDocument(task, SaveFollowUp{}, mode);
        case TransparencyAnswer::SaveAs: break;
        case TransparencyAnswer::Cancel: return false;
        }
    }
    return SaveAs(task, mode);
}

// The tail of an open, once the picture is read: its window.
TamskPaintTask* ShowOpenedPicture(TamskPaint* frame, const QString& path, ImageBuffer picture,
                                  const PictureFileFacts& facts, bool addToRecent)
{
    TamskPaintTask* task = frame->CreateTaskWindow(path);
    if (!task)
        return nullptr;
    TaskData& t = task->Task();
    AttachPicture(t, std::move(picture));
    t.named = true;
    t.modified = false;
    // A picture too large for the room at its zoom opens whole when the user asks for it.
    if (Config.FitLargePicturesOnOpen)
        t.view.zoomIndex = task->FittingZoomIndex(t.view.zoomIndex);
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    task->UpdateTitle();
    if (addToRecent)
        AddRecentFile(path, -1);
    Activated(frame, task);
    task->PictureChanged();
    t.source = facts;
    if (facts.transparency)
        frame->SetStatusText(StatusCoordinateField, QStringLiteral("Transparent areas shown in paper colour"));
    return task;
}

void ShowReadError(TamskPaint* frame, const QString& path, bool memoryError)
{
    // The message names the file, so a failure among several opened at once is clear.
    ShowMessageText(frame, LoadString(memoryError ? StrMemoryError : StrErrorReadingFile) + "\n" + path);
}

} // namespace

int SaveDocument(TamskPaintTask* task, const CodecSettings& settings)
{
    TaskData& t = task->Task();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto askToProceed = [task] {
        QApplication::restoreOverrideCursor();
        const bool proceed = AskToProceedWithoutBackup(task);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return proceed;
    };
    const int result = SaveDocumentFile(t.fileName, t.picture, WriteOptionsFor(t.fileName, settings),
                                        Config.CreateBackups != 0, askToProceed);
    QApplication::restoreOverrideCursor();
    if (TamskPaint* frame = task->Frame())
        frame->SetStatusText(StatusCoordinateField, QString());
    return result;
}

bool SaveTaskDocument(TamskPaintTask* task, bool askName)
{
    return SaveTask(task, askName, SaveMode::Wait);
}

bool SaveTaskDocumentLater(TamskPaintTask* task, bool askName)
{
    return SaveTask(task, askName, SaveMode::Background);
}

TamskPaintTask* OpenPictureFile(TamskPaint* frame, const QString& rawPath, bool addToRecent)
{
    if (!frame || rawPath.isEmpty())
        return nullptr;
    const QString path = QFileInfo(rawPath).absoluteFilePath();
    if (path.size() >= MaximumPathLength) {
        ShowPathTooLong(frame);
        return nullptr;
    }
    // Editing works on 24 bits at most: transparent parts show the paper colour,
    // and a GIF keeps its palette with the paper in its transparent entry.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool memoryError = false;
    PictureFileFacts facts;
    ImageBuffer picture = ReadImageFileForEditing(path, Config.DefaultPaperColour, &memoryError, &facts);
    QApplication::restoreOverrideCursor();
    if (!picture) {
        ShowReadError(frame, path, memoryError);
        return nullptr;
    }
    return ShowOpenedPicture(frame, path, std::move(picture), facts, addToRecent);
}

TamskPaintTask* OpenPictureFileLater(TamskPaint* frame, const QString& rawPath, bool addToRecent)
{
    if (!frame || rawPath.isEmpty())
        return nullptr;
    const QString path = QFileInfo(rawPath).absoluteFilePath();
    std::int32_t width = 0, height = 0;
    const ImageBuffer information = path.size() < MaximumPathLength ? ReadImageFileInformation(path) : ImageBuffer();
    if (!information || !GetImageBufferInfo(information, &width, &height, nullptr, nullptr) ||
        !IsLongWork(width, height))
        return OpenPictureFile(frame, rawPath, addToRecent);
    struct Result {
        ImageBuffer picture;
        bool memoryError = false;
        PictureFileFacts facts;
    };
    auto result = std::make_shared<Result>();
    const std::uint32_t paper = Config.DefaultPaperColour;
    const CodecSettings settings = CodecSettingsFromConfig();
    // Editing works on 24 bits at most, as for a small picture.
    LongWork::Job job = [result, path, paper, settings](WorkProgress&) {
        result->picture = ReadImageFileForEditing(path, paper, settings, &result->memoryError, &result->facts);
    };
    QPointer<TamskPaint> guard(frame);
    LongWork::Start(frame, nullptr, QStringLiteral("Opening %1").arg(QFileInfo(path).fileName()), job,
                    [guard, result, path, addToRecent](bool cancelled) {
                        // A cancelled open opens nothing.
                        if (cancelled || !guard)
                            return;
                        if (!result->picture)
                            ShowReadError(guard, path, result->memoryError);
                        else
                            ShowOpenedPicture(guard, path, std::move(result->picture), result->facts, addToRecent);
                    });
    return nullptr;
}

TamskPaintTask* NewFileCommand(TamskPaint* frame)
{
    if (!frame)
        return nullptr;
    NewFileDialog dialog(DefaultNewFileRecord(), frame);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    const NewFileRecord record = dialog.Record();

    QString folder = Config.OpenPath;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    TamskPaintTask* task = frame->CreateTaskWindow(folder);
    if (!task)
        return nullptr;
    // The first new picture is number 1: making the window draws no number here.
    TaskData& t = task->Task();
    const QString path = folder + frame->UntitledName();
    if (path.size() >= MaximumPathLength) {
        ShowPathTooLong(frame);
        CloseNewWindow(task);
        return nullptr;
    }
    t.fileName = path;

    ImageBuffer picture = CreateNewFilePicture(record);
    if (!picture) {
        ShowMessage(frame, StrMemoryError);
        CloseNewWindow(task);
        return nullptr;
    }
    AttachPicture(t, std::move(picture));
    // The paper is the background the picture was made with.
    t.paperColour = NewFileBackgroundPixel(record.type, record.background);
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    task->UpdateTitle();
    Activated(frame, task);
    task->PictureChanged();
    return task;
}

void InstallFileCommands(TamskPaint* frame)
{
    TamskPaint::NewFileHandler = [](TamskPaint* f) { NewFileCommand(f); };
    TamskPaint::OpenFileHandler = OpenPictureFileLater;
    TamskPaint::AskOpenPathHandler = [](TamskPaint* f) { return AskOpenPicturePath(f); };
    TamskPaint::RecentFileHandler = SelectRecentFile;
    TamskPaintTask::SaveHandler = SaveTaskDocument;
    TamskPaint::TaskCommandHandlers[CmdAttributes] = RunAttributesCommand;
    // The commands save big pictures on a worker; the close prompt waits for its save.
    TamskPaint::TaskCommandHandlers[CmdSave] = [](TamskPaintTask* task) { SaveTaskDocumentLater(task, false); };
    TamskPaint::TaskCommandHandlers[CmdSaveAs] = [](TamskPaintTask* task) { SaveTaskDocumentLater(task, true); };
    for (int id : {CmdToTrueColour, CmdToGreyscale, CmdToPaletted, CmdToMono})
        TamskPaint::TaskCommandHandlers[id] = [id](TamskPaintTask* task) { RunConvertToNewWindow(task, id); };
    if (!frame)
        return;
    LoadRecentFiles(frame);
    // The list is written when the frame goes.
    QObject::connect(frame, &QObject::destroyed, [] { SaveRecentFiles(); });
}
