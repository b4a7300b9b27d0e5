/*
 * Loads an external filter library and plugs its filters, Adjust and the Darkroom into the
 * program. InstallFilterCommands fetches the library and hangs its menu under the Image menu.
 * RefreshFilterMenu and CreateFilterPopup enable that menu's items for the active document, and
 * ApplyFilterCommand runs the chosen entry. The library pointer, filter count and installed menu
 * are file-level state set by InstallFilterCommands, so until it succeeds the other entry points
 * do nothing or disable commands. ApplyFilterCommand filters a copy of the floating selection or
 * the whole picture, then puts the result back into the selection, into the picture with an undo
 * step, or into a new document.
 */
#include "filters/FilterCommands.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "document/VisiblePicture.h"
#include "files/ImageFiles.h"
#include "files/OpenSaveDialogs.h"
#include "filters/FilterLibraryLoader.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstring>

namespace {

// Null until InstallFilterCommands loads the library; every public function checks it before use.
const FilterLibraryEntries* library = nullptr;
// Count reported by the library; it bounds the identifiers ApplyFilterCommand accepts.
int filterCount = 0;
// A QPointer, so it reads as null once the menu is destroyed rather than dangling.
QPointer<QMenu> frameMenu;

// The Image menu: the menu bar's third pop-up.
QMenu* ImageMenu(TamskPaint* frame)
{
    const QList<QAction*> menus = frame->menuBar()->actions();
    // With fewer than three top-level menus this gives null, and installation stops without a
    // Filters menu.
    return menus.size() > 2 ? menus[2]->menu() : nullptr;
}

void ConnectItems(QMenu* menu, TamskPaint* frame)
{
    // Each item carries its identifier in its data; items without an integer, or below
    // FilterFirstIdentifier, are ignored.
    QObject::connect(menu, &QMenu::triggered, frame, [frame](QAction* action) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        if (ok && id >= FilterFirstIdentifier)
            frame->Command(id);
    });
}

QMenu* MakePopup(QWidget* parent)
{
    // Uses library without checking it, so callers test it first; the flag selects grouped (1) or
    // flat (0) layout.
    auto* menu = static_cast<QMenu*>(library->getMenu(FilterFirstIdentifier, Config.FilterGroupedMenu ? 1 : 0));
    // Passing the current window flags keeps the menu a pop-up while the parent takes ownership.
    if (menu && parent)
        menu->setParent(parent, menu->windowFlags());
    return menu;
}

void EnableFor(QMenu* menu, TamskPaintTask* task)
{
    if (!menu || !library)
        return;
    // Tells the library what there is to filter: the picture (null without a task or picture),
    // whether a floating fragment exists, and whether it has a mask.
    FilterMenuState state{};
    ImageBuffer* picture = task && task->Task().picture ? &task->Task().picture : nullptr;
    state.picture = picture;
    const Fragment* fragment = task ? FloatingFragment(task) : nullptr;
    state.selectionFlag = fragment ? 1 : 0;
    state.maskFlag = fragment && fragment->selectionMask ? 1 : 0;
    library->enableMenu(menu, FilterFirstIdentifier, &state);
}

void CopyText(char* to, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Copies at most size - 1 bytes and always terminates, so size must be at least 1.
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(to, bytes.constData(), n);
    to[n] = 0;
}

// The program's services the library may call: the Open dialog and reading a file.
std::int32_t HostChooseFile(void* owner, char* path)
{
    const QString chosen = AskOpenPicturePath(static_cast<QWidget*>(owner));
    // A path too long for FilterPathSize plus its terminator is refused like a cancel rather than
    // truncated.
    if (chosen.isEmpty() || chosen.toUtf8().size() >= FilterPathSize)
        return 0;
    CopyText(path, FilterPathSize, chosen);
    return 1;
}

ImageBuffer* HostReadFile(const char* path)
{
    ImageBuffer picture = ReadImageFile(QString::fromUtf8(path));
    // An unreadable file gives null; otherwise the library receives a new heap buffer.
    return picture ? new ImageBuffer(std::move(picture)) : nullptr;
}

bool IsSelector(int tool)
{
    // Only these three tools count as selecting; with any other tool the whole picture is
    // filtered.
    return tool == ToolRectSelect || tool == ToolLasso || tool == ToolWand;
}

// The result as a new untitled document in the open folder.
void OpenDuplicate(TamskPaintTask* task, ImageBuffer result)
{
    TamskPaint* frame = task->Frame();
    TamskPaintTask* copy = frame->CreateTaskWindow(frame->NewDocumentPath());
    if (!copy)
        return;
    // The window already exists, so an empty result closes it again after the error message.
    if (!result) {
        ShowMessage(frame, StrBlockAccessError);
        copy->SubWindow()->close();
        return;
    }
    // The picture is attached before sizing and scroll bars, since both depend on its dimensions.
    AttachPicture(copy->Task(), std::move(result));
    copy->Task().madeHere = true;
    copy->SizeTaskWindowToPicture();
    copy->UpdateScrollBars();
    copy->NotifyStateChanged();
    frame->UpdateDocumentCommands();
}

} // namespace

void InstallFilterCommands(TamskPaint* frame)
{
    if (!frame)
        return;
    QString error;
    // On failure error holds the reason, which is shown once below.
    library = FilterLibrary(&error);
    if (!library) {
        // Said once; the program works on without a Filters menu.
        static bool said = false;
        if (!said) {
            said = true;
            ShowMessageText(frame, error + "\nThe filters, Adjust and Photography Darkroom are not available.");
        }
        return;
    }
    // Optional hook; it is called only when the library provides it.
    if (library->setSettingsFile)
        library->setSettingsFile(DataPath("Filters.ini").toUtf8().constData());
    filterCount = library->getCount();
    QMenu* image = ImageMenu(frame);
    if (!image)
        return;
    // The Image menu becomes the pop-up's parent, and the pop-up is appended as its submenu.
    frameMenu = MakePopup(image);
    if (!frameMenu)
        return;
    image->addMenu(frameMenu);
    ConnectItems(frameMenu, frame);
    frame->menuBar()->update();
    // Adjust and the Darkroom are forwarded to the active document's own Command handler.
    TamskPaint::TaskCommandHandlers[CmdAdjust] = [](TamskPaintTask* task) { task->Command(CmdAdjust); };
    TamskPaint::TaskCommandHandlers[CmdDarkroom] = [](TamskPaintTask* task) { task->Command(CmdDarkroom); };
    frame->UpdateDocumentCommands();
}

bool FiltersAvailable()
{
    return library != nullptr;
}

QMenu* FrameFilterMenu()
{
    return frameMenu;
}

void RefreshFilterMenu(TamskPaint* frame, TamskPaintTask* task)
{
    if (!library) {
        // Adjust and the Darkroom live in the library too.
        for (int id : {int(CmdAdjust), int(CmdDarkroom)})
            if (QAction* a = frame ? frame->Action(id) : nullptr)
                a->setEnabled(false);
        return;
    }
    if (!frameMenu)
        return;
    // Without a document the pop-up itself is greyed; its items wait for one.
    frameMenu->menuAction()->setEnabled(task != nullptr);
    // Item states depend on the document's picture and selection, so they are only computed when a
    // task exists.
    if (task)
        EnableFor(frameMenu, task);
}

QMenu* CreateFilterPopup(TamskPaintTask* task, QWidget* parent)
{
    if (!library)
        return nullptr;
    QMenu* menu = MakePopup(parent);
    if (!menu)
        return nullptr;
    EnableFor(menu, task);
    return menu;
}

int ApplyFilterCommand(TamskPaintTask* task, int id)
{
    if (!library || !task)
        return 0;
    // Accepts CmdAdjust, CmdDarkroom, or FilterFirstIdentifier through FilterFirstIdentifier +
    // filterCount inclusive. With 3 filters, four identifiers pass, and the base one maps to index
    // -1 below.
    if (id != CmdAdjust && id != CmdDarkroom && (id < FilterFirstIdentifier || id > FilterFirstIdentifier + filterCount))
        return 0;
    TaskData& t = task->Task();
    if (!t.picture)
        return 0;

    // A floating selection is worked on by itself; a selector without one gives
    // way to the rectangle selector.
    ImageBuffer source, mask, result;
    // Becomes true only when the fragment's pixels were duplicated successfully.
    bool selection = false;
    if (IsSelector(t.tool)) {
        if (const Fragment* fragment = FloatingFragment(task)) {
            source = DuplicateBlock(fragment->pixels);
            if (fragment->selectionMask)
                mask = DuplicateBlock(fragment->selectionMask);
            selection = static_cast<bool>(source);
        } else if (TamskPaintToolbox* box = task->Frame()->findChild<TamskPaintToolbox*>("TamskPaintToolbox")) {
            // After switching tools, the whole picture is filtered.
            SendWindowMessage(box, MsgSelectTool, ToolRectSelect);
        }
    }
    if (!selection) {
        // Typed text goes into the picture first, so the filter works on what is shown.
        if (const UncommittedWork* work = PendingWork(t); work && work->UncommittedChanges(t) &&
                                                          TamskPaintTask::CommitOverlayHandler)
            TamskPaintTask::CommitOverlayHandler(task);
        // The filter works on a copy, so the document stays unchanged until a result is accepted.
        source = DuplicateBlock(t.picture);
        if (!source)
            return 0;
    }

    // Held in a local so the pointer given to the library stays valid for the whole call.
    const QByteArray browserPath = Config.DocumentBrowserPath.toUtf8();
    bool duplicate = false;
    int applied = 0;
    if (id == CmdAdjust || id == CmdDarkroom) {
        // Both block types share these fields. Zeroing first leaves every other field at zero, and
        // size lets the library check the layout.
        auto fill = [&](auto& block) {
            std::memset(&block, 0, sizeof block);
            block.size = sizeof block;
            block.flags = FilterBlockFlagsIn | (Config.FilterWindowApplyToDuplicate ? FilterBlockDuplicate : 0);
            block.taskWindow = task;
            block.source = &source;
            block.mask = &mask;
            block.result = &result;
            CopyText(block.documentPath, sizeof block.documentPath, t.fileName);
            block.softButtons = Config.SoftButtons;
            block.windowDeco = Config.FilterWindowDeco;
            block.browserPath = browserPath.constData();
            block.browserFlags = Config.DocumentBrowserFlags;
        };
        if (id == CmdAdjust) {
            AdjustBlock block;
            fill(block);
            block.taskData = &t;
            applied = library->doAdjust(&block);
            // The library may change the duplicate flag in the block, so it is read back
            // afterwards.
            duplicate = block.flags & FilterBlockDuplicate;
        } else {
            DarkroomBlock block;
            fill(block);
            block.paperColour = TaskColourValue(t, t.paperColour);
            block.undoLevelMaximum = Config.UndoLevelMaximum;
            block.taskData = &t;
            applied = library->doDarkroom(&block);
            duplicate = block.flags & FilterBlockDuplicate;
        }
    } else {
        // The filter index is id minus FilterFirstIdentifier, so FilterFirstIdentifier + 2 is
        // filter 2 and the base identifier gives -1.
        FilterCallState state{TaskColourValue(t, t.paperColour), id > FilterFirstIdentifier ? id - FilterFirstIdentifier : -1,
                              Config.FilterWindowApplyToDuplicate ? 1u : 0u};
        FilterHostBlock host{};
        host.size = sizeof host;
        host.chooseFile = HostChooseFile;
        host.readFile = HostReadFile;
        // Adds a trailing slash when one is missing, so "/pics" becomes "/pics/".
        CopyText(host.openPath, sizeof host.openPath, Config.OpenPath.endsWith('/') ? Config.OpenPath : Config.OpenPath + '/');
        CopyText(host.defaultExtension, sizeof host.defaultExtension, "png");
        PictureHandle picture = &source;
        PictureHandle maskHandle = &mask;
        const std::uint32_t flags = FilterWindowFlags | (Config.FilterWindowOptimizeSize ? FilterWindowFlagOptimizeSize : 0);
        applied = library->doImageFilter(task, &picture, nullptr, &maskHandle, Config.SoftButtons, Config.FilterWindowDeco,
                                         flags, &state, browserPath.constData(), Config.DocumentBrowserFlags, 0x808080,
                                         &host);
        duplicate = state.applyToDuplicate != 0;
        // The plain filter works in place on source, so the filtered source becomes the result.
        if (applied)
            result = std::move(source);
    }
    // A cancel or an empty result leaves the document untouched.
    if (!applied || !result)
        return 0;

    // The duplicate choice is stored in the configuration and becomes the default for the next
    // call.
    Config.FilterWindowApplyToDuplicate = duplicate ? 1 : 0;
    if (duplicate) {
        OpenDuplicate(task, std::move(result));
    } else if (selection) {
        // The filtered pixels replace the floating fragment, keeping its copied mask.
        ReplaceFloatingFragment(task, std::move(result), std::move(mask));
    } else {
        // The undo step is pushed before the picture is replaced, so undo restores the unfiltered
        // picture; the kind is reclassified from the new pixels.
        task->PushUndo();
        t.picture = std::move(result);
        t.imageKind = ClassifyImageKind(t.picture);
        task->PictureChanged();
        task->FitTaskWindow();
        SendWindowMessage(task, MsgModified);
    }
    // The picture or selection may have changed, so item states are recomputed.
    RefreshFilterMenu(task->Frame(), task);
    return applied;
}
