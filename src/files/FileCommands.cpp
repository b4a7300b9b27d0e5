#include "files/FileCommands.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "commands/AttributesDialog.h"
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

bool SaveAs(TamskPaintTask* task)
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
    // A write that fails leaves the document under its old name, path and named flag.
    const QString oldName = t.fileName;
    const bool wasNamed = t.named;
    t.fileName = path;
    t.named = true;
    // The chosen name is written even when it looks untitled; the next Save asks again.
    const bool saved = SaveDocument(task) == 1;
    if (saved) {
        task->UpdateTitle();
        PostWindowMessage(task, MsgClearModified);
        AddRecentFile(path, -1);
    } else {
        const QString message = WriteErrorMessage();
        t.fileName = oldName;
        t.named = wasNamed;
        ShowMessageText(task, message);
    }
    return saved;
}

} // namespace

int SaveDocument(TamskPaintTask* task)
{
    TaskData& t = task->Task();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto askToProceed = [task] {
        QApplication::restoreOverrideCursor();
        QMessageBox box(QMessageBox::Warning, "Message", LoadString(StrBackupFailed).replace("\r\n", "\n"),
                        QMessageBox::Yes | QMessageBox::No, task);
        const bool proceed = box.exec() == QMessageBox::Yes;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return proceed;
    };
    const int result = SaveDocumentFile(t.fileName, t.picture, Config.CreateBackups != 0, askToProceed);
    QApplication::restoreOverrideCursor();
    if (TamskPaint* frame = task->Frame())
        frame->SetStatusText(StatusCoordinateField, QString());
    return result;
}

bool SaveTaskDocument(TamskPaintTask* task, bool askName)
{
    if (!task)
        return false;
    // The close prompt comes here without the Save command's overlay commit.
    if (TamskPaintTask::CommitOverlayHandler)
        TamskPaintTask::CommitOverlayHandler(task);
    TaskData& t = task->Task();
    if (!t.picture)
        return false;
    if (!askName && t.named && !IsUntitledName(t.fileName)) {
        if (SaveDocument(task) == 1) {
            PostWindowMessage(task, MsgClearModified);
            return true;
        }
        ShowMessageText(task, WriteErrorMessage());
        return false;
    }
    return SaveAs(task);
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
    ImageBuffer picture = ReadImageFileForEditing(path, Config.DefaultPaperColour, &memoryError);
    QApplication::restoreOverrideCursor();
    if (!picture) {
        // The message names the file, so a failure among several opened at once is clear.
        ShowMessageText(frame, LoadString(memoryError ? StrMemoryError : StrErrorReadingFile) + "\n" + path);
        return nullptr;
    }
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
    return task;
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
    TamskPaint::OpenFileHandler = OpenPictureFile;
    TamskPaint::AskOpenPathHandler = [](TamskPaint* f) { return AskOpenPicturePath(f); };
    TamskPaint::RecentFileHandler = SelectRecentFile;
    TamskPaintTask::SaveHandler = SaveTaskDocument;
    TamskPaint::TaskCommandHandlers[CmdAttributes] = RunAttributesCommand;
    if (!frame)
        return;
    LoadRecentFiles(frame);
    // The list is written when the frame goes.
    QObject::connect(frame, &QObject::destroyed, [] { SaveRecentFiles(); });
}
