/*
 * Implements the edit commands that move a floating fragment between the picture, the clipboard
 * and files, and installs them in the frame's command tables. Copy, Cut and Copy to act only while
 * a fragment floats. Paste and Paste from choose the rectangle selector, push an undo step and
 * float the picture through PastePicture. Pictures are read from the clipboard through
 * ClipboardPicture. The two file prompts are replaceable function objects.
 */
#include "exchange/Clipboard.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "files/ImageFiles.h"
#include "files/OpenSaveDialogs.h"
#include "files/OpenSaveRules.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/TextTool.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMimeData>

std::function<QString(TamskPaintTask*)> AskPasteFromPathHandler = [](TamskPaintTask* task) {
    return AskOpenPicturePath(task);
};

std::function<QString(TamskPaintTask*, const QString&)> AskCopyToPathHandler =
    [](TamskPaintTask* task, const QString& startName) { return AskSavePicturePath(task, startName); };

namespace {

constexpr int StrImageFromClipboard = 257;
constexpr int StrClipboardError = 319;

void Copy(TamskPaintTask* task)
{
    if (!FloatingFragment(task))
        return;
    if (!CopySelectionToClipboard(task))
        ShowMessage(task, StrMemoryError);
}

void Cut(TamskPaintTask* task)
{
    if (!FloatingFragment(task))
        return;
    // A failed copy leaves the selection where it is.
    if (!CopySelectionToClipboard(task)) {
        ShowMessage(task, StrMemoryError);
        return;
    }
    // The fragment is discarded only once the clipboard holds its copy.
    DiscardFloatingFragment(task, StartCut);
}

void Clear(TamskPaintTask* task)
{
    // Clear discards the fragment without touching the clipboard.
    DiscardFloatingFragment(task, StartClear);
}

void Paste(TamskPaintTask* task)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const ImageBuffer picture = ClipboardPicture(data);
    // Text alone goes into a text box.
    if (!picture && data && data->hasText() && !data->text().isEmpty()) {
        if (!InsertTextBox(task, data->text()))
            ShowMessage(task, StrBlockAccessError);
        return;
    }
    // Pasting works with the rectangle selector.
    ChooseTool(task, ToolRectSelect);
    if (!picture) {
        ShowMessage(task, StrBlockAccessError);
        return;
    }
    // The undo step comes before floating and is pushed even when PastePicture then fails.
    task->PushUndo();
    if (!PastePicture(task, picture))
        ShowMessage(task, StrBlockAccessError);
}

void PasteFrom(TamskPaintTask* task)
{
    // Pasting works with the rectangle selector.
    ChooseTool(task, ToolRectSelect);
    // A missing handler counts as a cancelled dialog.
    const QString path = AskPasteFromPathHandler ? AskPasteFromPathHandler(task) : QString();
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a path is chosen, even if reading the file then fails.
    Config.OpenPath = FolderWithSeparator(path);
    const ImageBuffer picture = ReadImageFile(path);
    if (!picture) {
        ShowMessage(task, StrErrorReadingFile);
        return;
    }
    task->PushUndo();
    if (!PastePicture(task, picture))
        ShowMessage(task, StrBlockAccessError);
}

void CopyTo(TamskPaintTask* task)
{
    const Fragment* fragment = FloatingFragment(task);
    TamskPaint* frame = task->Frame();
    if (!fragment || !frame)
        return;
    // The dialog starts from the frame's NewDocumentPath.
    const QString path = AskCopyToPathHandler ? AskCopyToPathHandler(task, frame->NewDocumentPath()) : QString();
    if (path.isEmpty())
        return;
    // A path must be shorter than MaximumPathLength, so the message gives the longest allowed
    // length as MaximumPathLength - 1.
    if (path.size() >= MaximumPathLength) {
        ShowMessageText(task, QStringLiteral("The file name is longer than %1 characters.").arg(MaximumPathLength - 1));
        return;
    }
    Config.OpenPath = FolderWithSeparator(path);
    if (Config.RememberFileExtension) {
        const QString extension = KnownPictureExtension(path);
        if (!extension.isEmpty())
            Config.DefaultFileExtension = extension;
    }
    // The dialog may have let the fragment go (a tool change cannot happen, but be sure).
    fragment = FloatingFragment(task);
    if (!fragment)
        return;
    // The task's paper colour goes through TaskColourValue, and FragmentForFile then chooses
    // between alpha and flattening by the path's format.
    const ImageBuffer picture = FragmentForFile(*fragment, path, TaskColourValue(task->Task(), task->Task().paperColour));
    if (!picture) {
        ShowMessage(task, StrMemoryError);
        return;
    }
    // A write that fails (a full disk, no right to the folder) says so.
    if (!WriteImageFile(path, picture))
        ShowMessage(task, StrErrorWritingFile);
}

void PasteAsNewDocument(TamskPaint* frame)
{
    // The clipboard is read before the window exists. On failure, the new window is closed again
    // so no empty document remains.
    const ImageBuffer clip = ClipboardPicture(QGuiApplication::clipboard()->mimeData());
    TamskPaintTask* task = frame->CreateTaskWindow(frame->NewDocumentPath());
    if (!task)
        return;
    if (!clip) {
        ShowMessage(frame, StrClipboardError);
        task->SubWindow()->close();
        return;
    }
    TaskData& t = task->Task();
    // A picture with transparency shows over the paper colour rather than over the
    // colour bytes that happen to lie under its transparent pixels.
    ImageBuffer picture = ImageDepth(clip.Data()) > 24 ? FlattenAlpha(clip, Config.DefaultPaperColour & 0xFFFFFF)
                                                       : DuplicateBlock(clip);
    if (!picture) {
        ShowMessage(frame, StrMemoryError);
        task->SubWindow()->close();
        return;
    }
    AttachPicture(t, std::move(picture));
    // Not modified, but the picture exists nowhere else: the autosave keeps a copy.
    t.madeHere = true;
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    task->SetCaption(LoadString(StrImageFromClipboard));
    task->NotifyStateChanged();
    frame->UpdateDocumentCommands();
    frame->RefreshStatusBar();
}

} // namespace

bool CopySelectionToClipboard(TamskPaintTask* task)
{
    const Fragment* fragment = FloatingFragment(task);
    if (!fragment)
        return false;
    // A conversion that fails gives a null QImage, reported as false; Copy and Cut then show the
    // memory error.
    const ImageBuffer picture = FragmentForClipboard(*fragment);
    const QImage image = ImageBufferToQImage(picture);
    if (image.isNull())
        return false;
    // Allocated only after the image is valid; setMimeData hands ownership to the clipboard.
    auto* data = new QMimeData;
    // PNG keeps the alpha across programs; Qt's own image serves the rest.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // If PNG encoding fails, only that format is left out and Qt's image is still set.
    if (image.save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

ImageBuffer ClipboardPicture(const QMimeData* data)
{
    if (!data)
        return {};
    // A format that is present but will not decode falls through to the next one.
    for (const char* format : {"image/png", "image/bmp"}) {
        if (!data->hasFormat(QString::fromLatin1(format)))
            continue;
        const QImage image = QImage::fromData(data->data(QString::fromLatin1(format)));
        if (!image.isNull())
            return ImageFromQImage(image);
    }
    if (data->hasImage())
        return ImageFromQImage(qvariant_cast<QImage>(data->imageData()));
    return {};
}

bool PastePicture(TamskPaintTask* task, const ImageBuffer& picture)
{
    Fragment fragment;
    // A fragment that cannot be built returns false before anything floats.
    if (!FragmentFromPicture(picture, task->Task(), fragment))
        return false;
    return FloatFragment(task, std::move(fragment));
}

ImageBuffer FragmentForFile(const Fragment& fragment, const QString& path, std::uint32_t paperColour)
{
    return FormatKeepsAlpha(path) ? FragmentForClipboard(fragment) : FlattenFragment(fragment, paperColour);
}

void InstallClipboardCommands(TamskPaint* frame)
{
    // Handlers are keyed by command id. Paste as new document is a frame command because it makes
    // its own window.
    TamskPaint::TaskCommandHandlers[CmdCopy] = Copy;
    TamskPaint::TaskCommandHandlers[CmdCut] = Cut;
    TamskPaint::TaskCommandHandlers[CmdClear] = Clear;
    TamskPaint::TaskCommandHandlers[CmdSelectAll] = SelectWholePicture;
    TamskPaint::TaskCommandHandlers[CmdPaste] = Paste;
    TamskPaint::TaskCommandHandlers[CmdPasteFrom] = PasteFrom;
    TamskPaint::TaskCommandHandlers[CmdCopyTo] = CopyTo;
    TamskPaint::FrameCommandHandlers[CmdPasteAsNew] = PasteAsNewDocument;
    frame->UpdateDocumentCommands();
}
