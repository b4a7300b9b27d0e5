/*
 * Builds and runs the main window: a multi-document workspace of picture windows, with menus,
 * accelerator keys, a tool bar and a status bar around it. Each menu item, key and window-menu
 * entry ends in Command(id), which runs a built-in frame action, a handler registered in
 * FrameCommandHandlers or TaskCommandHandlers, or the current task window's own Command. After
 * each command, and when windows are activated or destroyed, UpdateDocumentCommands enables and
 * checks the actions to match the current window's picture, tool, image kind, undo state and
 * selection. The frame also lays out its task windows, opens dropped and command-line files, and
 * saves and restores its own geometry through Config.
 */
#include "app/Frame.h"
#include "app/HelpWindow.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "app/StatusBar.h"
#include "app/ToolBar.h"
#include "app/WorkspaceBackground.h"
#include "document/TaskWindow.h"
#include "filters/FilterCommands.h"
#include "image/BlockAllocator.h"
#include "image/ImageBuffer.h"
#include "tools/ToolBox.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {

// The one frame that TheFrame() hands out; set by the constructor and cleared by the destructor
// only when it still points at that frame.
TamskPaint* theFrame = nullptr;

// Marks a stored frame edge that RestoreFrameGeometry must not use; if any of the four edges
// equals it, the restore is skipped.
constexpr std::uint32_t Unset = 2147483647;

// One entry of a menu list for BuildMenus; the text's tab part is the key shown beside the item.
struct MenuItem {
    int id;            // 0: separator
    const char* text;
};

// Menu items whose work arrives in a later version: greyed, with a tip that says
// what they will do, until a handler for them is registered.
const std::map<int, const char*>& PlannedCommands()
{
    // Function-local static, so the map is built once on first use and shared by CommandAvailable
    // and GreyPlannedCommands.
    static const std::map<int, const char*> planned = {
    };
    return planned;
}

} // namespace

// Returns null before any frame is constructed and after the frame is destroyed.
TamskPaint* TheFrame()
{
    return theFrame;
}

void ShowMessageText(QWidget* owner, const QString& text)
{
    // Modal: exec() returns only once the user dismisses the box.
    QMessageBox box(QMessageBox::NoIcon, "Message", text, QMessageBox::Ok, owner);
    box.exec();
}

void ShowMessage(QWidget* owner, int stringId)
{
    ShowMessageText(owner, LoadString(stringId));
}

// The order matters: the configuration is read before any widget is built, and the workspace
// exists before the menus, tool bar and status bar, since UpdateDocumentCommands reaches the
// workspace through CurrentTask.
TamskPaint::TamskPaint(bool resetRequested)
{
    // Set first, so TheFrame() already returns this frame during the rest of the constructor.
    theFrame = this;
    setObjectName("TamskPaint");
    setWindowTitle(LoadString(StrAppName));
    // With a reset requested every setting keeps its built-in default.
    ReadConfiguration(resetRequested);

    workspace_ = new QMdiArea(this);
    workspace_->setObjectName("MDICLIENT");
    workspace_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    workspace_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both the area and its viewport must accept drops; the viewport's events are then handled in
    // eventFilter.
    workspace_->setAcceptDrops(true);
    workspace_->viewport()->setAcceptDrops(true);
    workspace_->viewport()->installEventFilter(this);
    setCentralWidget(workspace_);
    connect(workspace_, &QMdiArea::subWindowActivated, this, &TamskPaint::OnSubWindowActivated);
    InstallWorkspaceBackground(workspace_);
    // Setup runs through the frame handler table, so Command's default branch reaches it without a
    // task window.
    FrameCommandHandlers[CmdSetup] = RunSetupCommand;

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();

    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TamskPaint::UpdatePasteCommands);
    // Ending the desktop session offers the unsaved documents, as Exit does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // Without interaction the desktop session ends without asking about unsaved documents.
        if (manager.allowsInteraction()) {
            const bool closed = CloseAllTaskWindows();
            // Interaction is released before the result is known; if any window refused to close,
            // the whole session shutdown is cancelled.
            manager.release();
            if (!closed)
                manager.cancel();
        }
    });

    UpdateDocumentCommands();
    UpdatePasteCommands();

    // Blocks freed by closed pictures and dropped undo levels are kept for reuse a
    // while, then given back while the program rests.
    auto* releaseKept = new QTimer(this);
    // The timer fires every 5 seconds and frees blocks kept over 10 seconds, so a freed block is
    // returned between 10 and 15 seconds after it was last given back.
    connect(releaseKept, &QTimer::timeout, this, [] { ReleaseBlocksKeptLongerThan(std::chrono::seconds(10)); });
    releaseKept->start(5000);

    // The frame starts at the scroll-bar margins, sized to the screen less twice those.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const int mx = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // For example, an available area of 1920 by 1040 with a 16-pixel scroll-bar extent gives a
        // frame of 1888 by 1008 placed at (16, 16).
        setGeometry(available.adjusted(mx, mx, -mx, -mx));
    }
}

TamskPaint::~TamskPaint()
{
    // The task windows go first, while the frame they report to still exists.
    disconnect(workspace_, nullptr, this, nullptr);
    // The workspace and its task windows are deleted here, before QMainWindow deletes the
    // remaining children; signals from the workspace were cut first so OnSubWindowActivated is not
    // called during the teardown.
    delete workspace_;
    // A null workspace tells TaskWindowDestroyed that the frame is going, so it queues no more
    // work.
    workspace_ = nullptr;
    if (theFrame == this)
        theFrame = nullptr;
}

// Records the action under its id in actions_, where Action, the accelerators and
// UpdateDocumentCommands find it; a second action with the same id replaces the first in the map,
// though both stay in their menus.
QAction* TamskPaint::AddCommand(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    // The action's triggered signal runs Command(id), the same path taken by the accelerator keys.
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
    actions_[id] = action;
    return action;
}

// Null for an id that no menu item registered.
QAction* TamskPaint::Action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void TamskPaint::BuildMenus()
{
    // A MenuItem with id 0 adds a separator; any other id adds an action through AddCommand.
    auto fill = [this](QMenu* menu, std::initializer_list<MenuItem> items) {
        for (const MenuItem& item : items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                AddCommand(menu, item.id, QString::fromUtf8(item.text));
        }
    };

    QMenu* file = menuBar()->addMenu("&File");
    file->setToolTipsVisible(true);
    file->setObjectName("FileMenu");
    fill(file, {{CmdNew, "&New\tCtrl+N"}, {CmdOpen, "&Open\tCtrl+O"}, {CmdClose, "&Close"}, {CmdSave, "&Save\tCtrl+S"},
                {CmdSaveAs, "Save &as..."}, {0, nullptr}, {CmdFavorites, "Fa&vorites"}, {CmdPrint, "&Print"},
                {0, nullptr}, {CmdSetup, "Set&up"}, {CmdExit, "E&xit"}});

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setToolTipsVisible(true);
    fill(edit, {{CmdUndo, "&Undo\tCtrl+Z (Alt+Backspace)"}, {CmdRedo, "&Redo\tCtrl+Y"}, {0, nullptr}, {CmdCut, "Cu&t\tCtrl+X"},
                {CmdCopy, "&Copy\tCtrl+C"}, {CmdPaste, "&Paste\tCtrl+V"}, {CmdPasteAsNew, "Paste as &new document"},
                {CmdClear, "C&lear\tDel"}, {CmdSelectAll, "&Select All"}, {0, nullptr}});
    QMenu* hide = edit->addMenu("&Hide");
    fill(hide, {{CmdHideToolBox, "Hide &tool box"}, {CmdHideSettings, "Hide &settings"}});
    // The Hide items are checkable; Command flips their check together with the window's
    // visibility.
    actions_[CmdHideToolBox]->setCheckable(true);
    actions_[CmdHideSettings]->setCheckable(true);
    fill(edit, {{0, nullptr}, {CmdCopyTo, "Copy t&o"}, {CmdPasteFrom, "P&aste from..."},
                {CmdScrapbookAdd, "A&dd to scrapbook"}, {CmdScrapbookPaste, "Paste from scrapboo&k"},
                {CmdGridActive, "&Grid active"}, {CmdGridSettings, "G&rid settings"}, {CmdShadows, "Shado&ws"}});
    actions_[CmdGridActive]->setCheckable(true);

    QMenu* image = menuBar()->addMenu("&Image");
    image->setToolTipsVisible(true);
    fill(image, {{CmdAttributes, "&Attributes"}});
    QMenu* convert = image->addMenu("&Convert to");
    fill(convert, {{CmdToTrueColour, "&True color"}, {CmdToGreyscale, "&Greyscale"}, {CmdToPaletted, "&Paletted"},
                   {CmdToMono, "&Mono"}});
    fill(image, {{CmdAdjust, "Ad&just"}, {CmdDarkroom, "Photography &Darkroom"}});
    QMenu* pin = image->addMenu("&Pin");
    pin->setToolTipsVisible(true);
    fill(pin, {{CmdPin, "&Pin to favourites"}, {CmdUnpin, "&Unpin from favourites"}});

    windowMenu_ = menuBar()->addMenu("&Window");
    fill(windowMenu_, {{CmdCascade, "&Cascade\tShift+F5"}, {CmdTile, "&Tile\tShift+F4"},
                       {CmdArrangeIcons, "&Arrange Icons"}, {0, nullptr}, {CmdDuplicate, "&Duplicate\tCtrl+D"}});
    // The list of open windows is rebuilt each time the Window menu is about to show.
    connect(windowMenu_, &QMenu::aboutToShow, this, &TamskPaint::FillWindowMenu);

    QMenu* help = menuBar()->addMenu("&Help");
    fill(help, {{CmdContents, "&Contents"}, {CmdManual, "&Manual"}, {CmdTipOfTheDay, "&Tip of the day"},
                {0, nullptr}, {CmdSystemInformation, "&System information"}, {CmdAbout, "&About"}});

    // The accelerator table: these keys work wherever the focus is. A key whose
    // menu item is greyed does nothing, as with the menu.
    const std::pair<const char*, int> accelerators[] = {
        {"Ctrl+C", CmdCopy}, {"Ctrl+Insert", CmdCopy}, {"Ctrl+V", CmdPaste}, {"Shift+Insert", CmdPaste},
        {"Ctrl+X", CmdCut}, {"Shift+Delete", CmdCut}, {"Ctrl+N", CmdNew}, {"Ctrl+O", CmdOpen},
        {"Ctrl+S", CmdSave}, {"Ctrl+Z", CmdUndo}, {"Alt+Backspace", CmdUndo}, {"Delete", CmdDelete},
        {"Shift+F5", CmdCascade}, {"Shift+F4", CmdTile}, {"Ctrl+D", CmdDuplicate},
        {"Ctrl+Y", CmdRedo}, {"Ctrl+Shift+Z", CmdRedo},
    };
    // Application-wide shortcuts, so the keys also work while a floating tool window or settings
    // window has the focus.
    for (const auto& [keys, id] : accelerators) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setObjectName(QStringLiteral("Accelerator %1").arg(keys));
        // The id is copied into the lambda because a structured binding cannot be captured
        // directly.
        connect(shortcut, &QShortcut::activated, this, [this, id = id] {
            QAction* action = Action(id);
            // An id with no registered action always runs, since no menu item can grey it out.
            if (!action || action->isEnabled())
                Command(id);
        });
    }

    // Zoom keys for the current task window: the whole picture (never above 100
    // percent), 100 percent, one step in and one out.
    using ZoomRule = int (*)(const TamskPaintTask*);
    // Zoom indices run from 0 to 9, one per ZoomTable step; stepping in stops at 9 and stepping
    // out at 0.
    const ZoomRule stepIn = [](const TamskPaintTask* t) { return std::min(t->Task().view.zoomIndex + 1, 9); };
    const std::pair<const char*, ZoomRule> zoomKeys[] = {
        {"Ctrl+0", [](const TamskPaintTask* t) { return t->FittingZoomIndex(ZoomIndex100); }},
        {"Ctrl+1", [](const TamskPaintTask*) { return ZoomIndex100; }},
        {"Ctrl++", stepIn},
        {"Ctrl+=", stepIn},
        {"Ctrl+-", [](const TamskPaintTask* t) { return std::max(t->Task().view.zoomIndex - 1, 0); }},
    };
    for (const auto& [keys, rule] : zoomKeys) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setObjectName(QStringLiteral("Accelerator %1").arg(keys));
        connect(shortcut, &QShortcut::activated, this, [this, rule = rule] {
            // Zoom keys do nothing without a current window that holds a picture.
            if (TamskPaintTask* task = CurrentTask(); task && task->Task().picture)
                task->SetZoomIndex(rule(task));
        });
    }
}

void TamskPaint::BuildToolBar()
{
    auto* bar = new TamskPaintBar(this);
    addToolBar(bar);
    // The tool bar's zoom and blend lists are kept, so the frame can set them when the current
    // window changes.
    zoomList_ = bar->ZoomList();
    blendList_ = bar->BlendList();
}

void TamskPaint::BuildStatusBar()
{
    auto* bar = new TamskPaintStatusBar(this);
    setStatusBar(bar);
    coordinateField_ = bar->CoordinateField();
}

void TamskPaint::SetStatusText(int field, const QString& text)
{
    // Only the coordinate field is supported; any other field number is ignored, and StatusText
    // returns an empty text for it.
    if (field == StatusCoordinateField && coordinateField_)
        coordinateField_->setText(text);
}

QString TamskPaint::StatusText(int field) const
{
    return field == StatusCoordinateField && coordinateField_ ? coordinateField_->text() : QString();
}

void TamskPaint::RefreshStatusBar()
{
    // Posted, not sent: the status bar handles MsgStart later, and update() repaints what it shows
    // now.
    PostWindowMessage(statusBar(), MsgStart);
    statusBar()->update();
}

void TamskPaint::SelectZoom(int zoomIndex)
{
    // The signal blocker stops the list from reporting the change, so showing a window's zoom does
    // not set that zoom again; indices outside 0 to 9 are clamped.
    const QSignalBlocker block(zoomList_);
    zoomList_->setCurrentIndex(std::clamp(zoomIndex, 0, 9));
}

int TamskPaint::ToolBoxWidth() const
{
    // Zero when the tool box cannot be found.
    const QWidget* box = findChild<QWidget*>("TamskPaintToolbox");
    return box ? box->frameGeometry().width() : 0;
}

QString TamskPaint::UntitledName()
{
    QString name = LoadString(StrUntitledName);
    // The counter is post-incremented, so each call gives a new number; the first name uses the
    // counter's starting value.
    name.replace("%u", QString::number(untitledCounter_++));
    name.replace("%s", Config.DefaultFileExtension);
    return name;
}

QString TamskPaint::NewDocumentPath()
{
    QString folder = Config.OpenPath;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder + UntitledName();
}

QList<TamskPaintTask*> TamskPaint::TaskWindows() const
{
    QList<TamskPaintTask*> tasks;
    // In creation order, so numbering in the Window menu and the order of cascading and tiling
    // follow the order the windows were opened.
    for (QMdiSubWindow* sub : workspace_->subWindowList(QMdiArea::CreationOrder))
        if (auto* task = qobject_cast<TamskPaintTask*>(sub->widget()))
            tasks << task;
    return tasks;
}

TamskPaintTask* TamskPaint::CurrentTask() const
{
    // currentSubWindow, not activeSubWindow: the latter is null while a floating
    // window or a dialog has the focus.
    QMdiSubWindow* sub = workspace_->currentSubWindow();
    return sub ? qobject_cast<TamskPaintTask*>(sub->widget()) : nullptr;
}

TamskPaintTask* TamskPaint::CreateTaskWindow(const QString& path)
{
    auto* task = new TamskPaintTask(this);
    // A task whose data cannot be set up is deleted before it enters the workspace, and the user
    // sees the memory message.
    if (!InitTaskData(task->Task(), path)) {
        delete task;
        ShowMessage(this, StrMemoryError);
        return nullptr;
    }
    // A new window starts on the tool the tool box shows.
    if (auto* box = findChild<TamskPaintToolbox*>("TamskPaintToolbox"))
        task->Task().tool = box->CurrentTool();
    // Counted before the new window is added, so the first window gets slot 0.
    const int existing = static_cast<int>(TaskWindows().size());
    QMdiSubWindow* sub = workspace_->addSubWindow(task);
    if (!sub) {
        delete task;
        ShowMessage(this, StrTaskWindowError);
        return nullptr;
    }
    // Closing the sub-window deletes it together with the task widget it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName("TaskSubWindow");
    // A window's state change refreshes the commands only while it is the current window; the
    // others change nothing shown.
    connect(task, &TamskPaintTask::StateChanged, this, [this, task] {
        if (task == CurrentTask())
            UpdateDocumentCommands();
    });
    task->UpdateTitle();
    sub->resize(180, 180);

    // Zoom steps in the window's own menu; Size has no use there.
    QMenu* system = sub->systemMenu();
    // The text is compared with its '&' markers removed, so "&Size" and "Size" are both found.
    for (QAction* a : system->actions())
        if (a->text().remove('&').startsWith("Size"))
            system->removeAction(a);
    system->addSeparator();
    // Ten zoom entries, one per ZoomTable step; each carries CmdZoomStep0 plus its index as data,
    // and the step the window starts on is the one checked.
    for (int i = 0; i < 10; ++i) {
        QAction* a = system->addAction(QStringLiteral("%1 percent").arg(ZoomTable[static_cast<std::size_t>(i)]));
        a->setData(CmdZoomStep0 + i);
        a->setCheckable(true);
        a->setChecked(i == task->Task().view.zoomIndex);
        connect(a, &QAction::triggered, task, [this, task, i] {
            // The same path as choosing the step in the tool bar's zoom list.
            SelectZoom(i);
            task->SetZoomIndex(i);
        });
    }

    // Cascade slot in the free part of the workspace: the eleventh window lands where the first did.
    const int k = existing % 10;
    const int step = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) +
                     style()->pixelMetric(QStyle::PM_TitleBarHeight);
    sub->setMinimumSize(MinimumTaskWindowSize, MinimumTaskWindowSize);
    sub->move(FreeWorkspaceArea().topLeft() + QPoint(k * step, k * step));
    // The task recomputes its viewport margins whenever its sub-window is minimised, maximised or
    // restored.
    connect(sub, &QMdiSubWindow::windowStateChanged, task, [task] { task->UpdateViewportMargins(); });
    sub->show();
    workspace_->setActiveSubWindow(sub);
    // Posted to the task, so it updates its commands after the window is shown and active.
    PostWindowMessage(task, MsgUpdateCommands);
    if (QAction* grid = Action(CmdGridActive))
        grid->setChecked(task->Task().grid.active);
    return task;
}

void TamskPaint::TaskWindowDestroyed(TamskPaintTask*)
{
    // No work is queued once the destructor has started.
    if (!workspace_)
        return;
    // The window is still in the workspace's list while it goes; recompute once it has.
    QMetaObject::invokeMethod(this, [this] {
        UpdateDocumentCommands();
        if (!CurrentTask())
            blendList_->setEnabled(false);
        SetStatusText(StatusCoordinateField, QString());
    }, Qt::QueuedConnection);
}

void TamskPaint::UpdateDocumentCommands()
{
    // Guarded against a missing workspace, so this can be called while the frame is being torn
    // down.
    TamskPaintTask* task = workspace_ ? CurrentTask() : nullptr;
    // A window that is busy counts as having no picture, so its commands stay greyed until its
    // work ends.
    const bool picture = task && task->Task().picture && !task->Busy();
    if (auto* box = findChild<TamskPaintToolbox*>("TamskPaintToolbox"))
        box->Refresh();
    for (int id : DocumentCommands)
        if (QAction* a = Action(id))
            a->setEnabled(picture);
    RefreshFilterMenu(this, picture ? task : nullptr);
    // With no usable picture, selection commands and blending are greyed and the update stops
    // here; the undo, convert and grid states are left as they were.
    if (!picture) {
        for (int id : SelectionCommands)
            if (QAction* a = Action(id))
                a->setEnabled(false);
        if (blendList_)
            blendList_->setEnabled(false);
        GreyPlannedCommands();
        return;
    }
    const TaskData& t = task->Task();
    Action(CmdUndo)->setEnabled(t.undo.available);
    Action(CmdRedo)->setEnabled(t.undo.redoCount > 0);
    // Blending is for true colour and the tools that paint areas.
    static constexpr int blendTools[] = {0, 1, 2, 11, 12, 13, 14, 15, 16};
    // Blending needs both a true-colour (24-bit) picture and one of the listed tool numbers;
    // otherwise the list is greyed, but it still shows the window's mode.
    const bool blendTool = std::find(std::begin(blendTools), std::end(blendTools), t.tool) != std::end(blendTools);
    blendList_->setEnabled(ImageDepth(t.picture.Data()) == 24 && blendTool);
    const QSignalBlocker block(blendList_);
    // Signals are blocked so showing the stored mode does not set it again; modes outside 0 to 22
    // are shown clamped.
    blendList_->setCurrentIndex(std::clamp(t.blendMode, 0, 22));
    const int kind = t.imageKind;
    // The conversion to the image's current kind is greyed; the other three stay available.
    Action(CmdToTrueColour)->setEnabled(kind != KindTrueColour);
    Action(CmdToGreyscale)->setEnabled(kind != KindGreyScale);
    Action(CmdToPaletted)->setEnabled(kind != KindPaletteColour);
    Action(CmdToMono)->setEnabled(kind != KindMono);
    Action(CmdGridActive)->setChecked(t.grid.active);
    // The edit commands that act on a selection wait for one.
    const bool selection = TamskPaintTask::HasSelectionHandler && TamskPaintTask::HasSelectionHandler(task);
    for (int id : SelectionCommands)
        if (QAction* a = Action(id))
            a->setEnabled(selection);
    // Listeners are told before the planned commands are greyed, so any they enable are greyed
    // again unless a handler exists for them.
    emit DocumentCommandsUpdated(task);
    GreyPlannedCommands();
}

bool TamskPaint::CommandAvailable(int id) const
{
    // An id not on the planned list is always available; a planned id becomes available once a
    // frame or task handler is registered for it.
    return !PlannedCommands().contains(id) || FrameCommandHandlers.contains(id) || TaskCommandHandlers.contains(id);
}

void TamskPaint::GreyPlannedCommands()
{
    for (const auto& [id, tip] : PlannedCommands()) {
        QAction* a = Action(id);
        // Skips ids with no action and planned ids that now have a handler, leaving their state
        // and tip as they are.
        if (!a || CommandAvailable(id))
            continue;
        a->setEnabled(false);
        a->setToolTip(QString::fromUtf8(tip) + " Not in this version yet.");
    }
}

void TamskPaint::UpdatePasteCommands()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Other programs offer pictures as PNG or BMP.
    const bool image = data && (data->hasImage() || data->hasFormat("image/png") || data->hasFormat("image/bmp"));
    const bool text = data && data->hasText();
    if (QAction* a = Action(CmdPaste))
        a->setEnabled(image || text);
    if (QAction* a = Action(CmdPasteAsNew))
        a->setEnabled(image);
}

void TamskPaint::OnSubWindowActivated(QMdiSubWindow* sub)
{
    // Called with null when the workspace has no current sub-window; then only the status bar is
    // refreshed.
    auto* task = sub ? qobject_cast<TamskPaintTask*>(sub->widget()) : nullptr;
    RefreshStatusBar();
    if (!task)
        return;
    const TaskData& t = task->Task();
    UpdateDocumentCommands();
    SelectZoom(t.view.zoomIndex);
    if (QWidget* box = findChild<QWidget*>("TamskPaintToolbox"))
        PostWindowMessage(box, MsgSelectTool, t.tool);
    // The overlay, when it is a widget, takes the keyboard focus so keys reach the window's
    // current tool.
    if (auto* overlay = qobject_cast<QWidget*>(t.overlay.data()))
        overlay->setFocus();
}

void TamskPaint::FillWindowMenu()
{
    // Removes the entries a previous showing added: actions whose data is at or above
    // CmdFirstTaskWindow and the named separator; deleteLater keeps them alive until the menu is
    // done with them.
    for (QAction* a : windowMenu_->actions())
        if (a->data().toInt() >= CmdFirstTaskWindow || a->objectName() == "TaskListSeparator")
            windowMenu_->removeAction(a), a->deleteLater();
    const QList<TamskPaintTask*> tasks = TaskWindows();
    if (tasks.isEmpty())
        return;
    windowMenu_->addSeparator()->setObjectName("TaskListSeparator");
    int id = CmdFirstTaskWindow;
    int number = 1;
    for (TamskPaintTask* task : tasks) {
        // The number after '&' gives each of the first nine entries a mnemonic key, "&1" to "&9".
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(number++).arg(task->Task().fileName));
        a->setData(id++);
        a->setCheckable(true);
        a->setChecked(task == CurrentTask());
        // A guarded pointer, so choosing an entry for a window closed in the meantime does
        // nothing.
        QPointer<QMdiSubWindow> sub = task->SubWindow();
        connect(a, &QAction::triggered, this, [this, sub] {
            if (!sub)
                return;
            if (sub->isMinimized())
                sub->showNormal();
            workspace_->setActiveSubWindow(sub);
        });
    }
}

// Only minimised windows move; normal and maximised windows stay where they are.
void TamskPaint::ArrangeIcons()
{
    // Minimised windows in a row along the bottom of the workspace, left to right.
    const QSize area = workspace_->viewport()->size();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* sub : workspace_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A new row starts above the previous one once the next icon would pass the right edge; an
        // icon already at x 0 is never wrapped.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        // For example, in an 800 by 600 area with 160 by 30 icons, the first five sit at y 570
        // with x 0 to 640, and the sixth wraps to (0, 540).
        if (x == 0 && y == area.height())
            y -= size.height();
        sub->move(x, y);
        x += size.width();
    }
}

void TamskPaint::Open()
{
    // A path queued from the command line is used once and cleared; otherwise the user is asked
    // for one.
    QString path = pendingOpenPath_;
    pendingOpenPath_.clear();
    if (path.isEmpty() && AskOpenPathHandler)
        path = AskOpenPathHandler(this);
    // A cancelled choice gives an empty path, and nothing is opened.
    if (!path.isEmpty() && OpenFileHandler)
        OpenFileHandler(this, path, true);
}

void TamskPaint::OpenPictureAsDocument(const ImageBuffer& picture)
{
    TamskPaintTask* task = CreateTaskWindow(NewDocumentPath());
    if (!task)
        return;
    // The window gets its own copy of the block, so the caller keeps its picture.
    ImageBuffer copy = DuplicateBlock(picture);
    if (!copy) {
        ShowMessage(this, StrMemoryError);
        // When the copy fails, the already created empty window is closed again.
        task->SubWindow()->close();
        return;
    }
    TaskData& t = task->Task();
    t.paperColour = 0xFFFFFF;
    AttachPicture(t, std::move(copy));
    t.madeHere = true;
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    task->NotifyStateChanged();
    UpdateDocumentCommands();
}

bool TamskPaint::QueueCommandLinePath(const QString& argument)
{
    QString path = argument;
    // Quotes are removed wherever they stand in the argument, not only at its ends.
    path.remove('"');
    if (path.isEmpty())
        return false;
    // Longer paths are refused with a message, matching the limit FolderPathMaximum sets for the
    // program's own paths.
    if (path.size() > 260) {
        ShowMessageText(this, QStringLiteral("The path named on the command line is longer than 260 characters "
                                             "and was not opened."));
        return false;
    }
    // Each path waits for its own turn, so several named at once each open.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            pendingOpenPath_ = path;
            Command(CmdOpen);
        },
        Qt::QueuedConnection);
    return true;
}

bool TamskPaint::CloseAllTaskWindows()
{
    // Every window is asked; one whose user cancelled stays, and so does the program.
    bool all = true;
    // Every window is asked even after one refuses, so all the others still close.
    for (QMdiSubWindow* sub : workspace_->subWindowList(QMdiArea::CreationOrder))
        if (!sub->close())
            all = false;
    return all;
}

QRect TamskPaint::FreeWorkspaceArea() const
{
    const QWidget* area = workspace_->viewport();
    QRect free = area->rect();
    // Visible tool box and settings windows that overlap the workspace are cut off its free
    // rectangle.
    for (const char* name : {"TamskPaintToolbox", "TamskPaintSettings"}) {
        const QWidget* w = findChild<QWidget*>(name);
        if (!w || !w->isVisible())
            continue;
        const QRect r(area->mapFromGlobal(w->frameGeometry().topLeft()), w->frameGeometry().size());
        if (!r.intersects(free))
            continue;
        // A window nearer the left edge takes the left side; otherwise the right.
        if (r.center().x() < free.center().x())
            free.setLeft(std::max(free.left(), r.right() + 1));
        else
            free.setRight(std::min(free.right(), r.left() - 1));
    }
    // When the floating windows leave too little, the whole workspace is used.
    if (free.width() < 2 * MinimumTaskWindowSize)
        return area->rect();
    return free;
}

void TamskPaint::CascadeTaskWindows()
{
    // Only windows that are not minimised are cascaded; maximised ones are restored first.
    const QRect free = FreeWorkspaceArea();
    const int step = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) +
                     style()->pixelMetric(QStyle::PM_TitleBarHeight);
    int k = 0;
    for (TamskPaintTask* task : TaskWindows()) {
        QMdiSubWindow* sub = task->SubWindow();
        if (!sub || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        const QPoint at = free.topLeft() + QPoint(k * step, k * step);
        // Each keeps the size that shows its picture, as far as the free area allows.
        const QSize room(free.right() + 1 - at.x(), free.bottom() + 1 - at.y());
        // The size that shows the picture, cut to the room left from this slot, but never below
        // MinimumTaskWindowSize on either side.
        const QSize size = task->PictureWindowSize().boundedTo(room).expandedTo(
            QSize(MinimumTaskWindowSize, MinimumTaskWindowSize));
        sub->setGeometry(QRect(at, size));
        sub->raise();
        // Start again at the top once a window would have less than half the room.
        if (++k * step > free.height() / 2 || k * step > free.width() / 2)
            k = 0;
    }
    // The current window is raised last, so it stays on top of the cascade.
    if (TamskPaintTask* current = CurrentTask())
        if (QMdiSubWindow* sub = current->SubWindow())
            sub->raise();
}

void TamskPaint::TileTaskWindows()
{
    QList<QMdiSubWindow*> subs;
    for (TamskPaintTask* task : TaskWindows())
        if (QMdiSubWindow* sub = task->SubWindow(); sub && !sub->isMinimized())
            subs << sub;
    if (subs.isEmpty())
        return;
    const QRect free = FreeWorkspaceArea();
    const int n = static_cast<int>(subs.size());
    // The smallest column count whose square holds all windows: five windows give three columns
    // and two rows.
    int columns = 1;
    while (columns * columns < n)
        ++columns;
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns, column = i % columns;
        // The last row shares its width among the windows it holds.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        // Edges come from integer division of the free area, so neighbouring windows meet without
        // gaps or overlaps.
        const int x0 = free.left() + free.width() * column / inRow;
        const int x1 = free.left() + free.width() * (column + 1) / inRow;
        const int y0 = free.top() + free.height() * row / rows;
        const int y1 = free.top() + free.height() * (row + 1) / rows;
        if (subs[i]->isMaximized())
            subs[i]->showNormal();
        subs[i]->setGeometry(x0, y0, x1 - x0, y1 - y0);
    }
}

void TamskPaint::ShowAbout()
{
    QMessageBox::about(this, "About Vexley",
                       QStringLiteral("Vexley %1\nA paint program for raster pictures.").arg(VEXLEY_VERSION));
}

void TamskPaint::Command(int id)
{
    // At most 20 recent files: 181 to 200; Cut is 201.
    if (id >= CmdFirstRecentFile && id < CmdFirstRecentFile + 20 && RecentFileHandler) {
        RecentFileHandler(this, id - CmdFirstRecentFile);
        UpdateDocumentCommands();
        return;
    }
    // Looked up before the switch; frame handlers only take effect for ids the switch does not
    // handle itself.
    const auto frameHandler = FrameCommandHandlers.find(id);
    switch (id) {
    case CmdNew:
        if (NewFileHandler)
            NewFileHandler(this);
        break;
    case CmdOpen:
        Open();
        break;
    case CmdExit:
        // With Shift held, Exit only writes the configuration and the frame stays open; without
        // it, the frame is closed through closeEvent.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
            WriteConfiguration();
        else
            close();
        break;
    case CmdQuit:
        close();
        break;
    case CmdHideToolBox:
    case CmdHideSettings: {
        QWidget* w = findChild<QWidget*>(id == CmdHideToolBox ? "TamskPaintToolbox" : "TamskPaintSettings");
        if (w) {
            // Flips the window's visibility; the check mark shows the new hidden state.
            const bool hide = w->isVisible();
            w->setVisible(!hide);
            Action(id)->setChecked(hide);
        }
        break;
    }
    case CmdCascade:
        CascadeTaskWindows();
        break;
    case CmdTile:
        TileTaskWindows();
        break;
    case CmdArrangeIcons:
        ArrangeIcons();
        break;
    case CmdContents:
        ShowHelpTopic(this, "contents");
        break;
    case CmdManual:
        ShowHelpTopic(this, "manual");
        break;
    case CmdAbout:
    // System information and Tip of the day show the About box.
    case CmdSystemInformation:
    case CmdTipOfTheDay:
        ShowAbout();
        break;
    default:
        // A frame handler runs without a task window; a task command runs only on a current window
        // that is not busy, and otherwise the id is dropped.
        if (frameHandler != FrameCommandHandlers.end()) {
            frameHandler->second(this);
        } else if (TamskPaintTask* task = CurrentTask(); task && !task->Busy()) {
            // A handler another layer registered comes before the window's own command.
            const auto taskHandler = TaskCommandHandlers.find(id);
            if (taskHandler != TaskCommandHandlers.end())
                taskHandler->second(task);
            else
                task->Command(id);
        }
        break;
    }
    // Runs after every command except recent files, which update on their own branch, so the menus
    // always reflect what the command changed.
    UpdateDocumentCommands();
}

bool TamskPaint::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case MsgOpenPicture: {
        const auto* m = static_cast<WindowMessage*>(e);
        // The message's lParam carries the address of the picture; a null address is consumed
        // without opening anything.
        if (const auto* picture = reinterpret_cast<const ImageBuffer*>(m->lParam))
            OpenPictureAsDocument(*picture);
        return true;
    }
    case MsgStart: {
        const auto* m = static_cast<WindowMessage*>(e);
        // wParam 1 opens the file whose path lParam points to; wParam 0 shows the help topic of
        // the tool number in lParam; any other value is consumed without effect.
        if (m->wParam == 1 && m->lParam && OpenFileHandler)
            OpenFileHandler(this, *reinterpret_cast<const QString*>(m->lParam), false);
        else if (m->wParam == 0)
            ShowHelpTopic(this, ToolHelpTopic(static_cast<int>(m->lParam)));  // a tool's help topic
        return true;
    }
    case MsgFocusControl:
        // Handed to the current task window, if there is one; the message counts as handled either
        // way.
        if (TamskPaintTask* task = CurrentTask())
            task->setFocus();
        return true;
    default:
        return QMainWindow::event(e);
    }
}

bool TamskPaint::eventFilter(QObject* watched, QEvent* e)
{
    // Files dropped on the workspace open as documents.
    if (watched == workspace_->viewport()) {
        if (e->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(e);
            // Only drags that carry URLs are accepted, so the cursor shows a drop is possible just
            // for those.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(e);
            // Each local file is opened in turn; other URLs are skipped, and the drop is accepted
            // either way.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile() && OpenFileHandler)
                    OpenFileHandler(this, url.toLocalFile(), true);
            drop->acceptProposedAction();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TamskPaint::SaveFrameGeometry()
{
    // A maximised or minimised frame keeps the normal-size edges saved earlier; only the maximised
    // flag changes.
    Config.StartMaximized = isMaximized() ? 1 : 0;
    if (isMaximized() || isMinimized())
        return;
    const QRect r = frameGeometry();
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
    // Edges are clamped to the primary screen: left and top to at least 0, right and bottom (one
    // past the last pixel) to at most its width and height.
    Config.StickyWindowLeft = static_cast<std::uint32_t>(std::max(r.left(), 0));
    Config.StickyWindowTop = static_cast<std::uint32_t>(std::max(r.top(), 0));
    Config.StickyWindowRight = static_cast<std::uint32_t>(std::min(r.right() + 1, screen.width()));
    Config.StickyWindowBottom = static_cast<std::uint32_t>(std::min(r.bottom() + 1, screen.height()));
}

void TamskPaint::RestoreFrameGeometry()
{
    const std::uint32_t l = Config.StickyWindowLeft, t = Config.StickyWindowTop;
    const std::uint32_t r = Config.StickyWindowRight, b = Config.StickyWindowBottom;
    // Nothing is restored while any edge still holds Unset; the frame keeps the size the
    // constructor gave it.
    if (l == Unset || t == Unset || r == Unset || b == Unset)
        return;
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
    const int left = static_cast<int>(l), top = static_cast<int>(t);
    // The frame is at least 620 by 460 and is moved so that size fits on the primary screen,
    // falling back to 1920 by 1080 when there is none.
    const int width = std::max(std::min(static_cast<int>(r) - left, screen.width() - left), 620);
    const int height = std::max(std::min(static_cast<int>(b) - top, screen.height() - top), 460);
    // For example, on a 1920-wide screen with saved left 1500 and right 2400, the width 900 is cut
    // to 420, raised to 620, and x is pulled back to 1300.
    const int x = std::max(std::min(left, screen.width() - 620), 0);
    const int y = std::max(std::min(top, screen.height() - 460), 0);
    resize(width, height);
    move(x, y);
}

void TamskPaint::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Restored only on the first show, after the window exists, so a later show keeps where the
    // user put it.
    if (!geometryRestored_) {
        geometryRestored_ = true;
        RestoreFrameGeometry();
        // The starting point from which moveEvent measures how far the frame moved.
        lastPosition_ = pos();
    }
}

void TamskPaint::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    // The floating windows follow the frame.
    const QPoint delta = pos() - lastPosition_;
    lastPosition_ = pos();
    if (delta.isNull())
        return;
    // Each offset is cut to 16 bits, x in the low half and y in the high half; a move of (-3, 5)
    // packs as 65533 plus 5 times 65536, giving 393213.
    const std::intptr_t packed = (static_cast<std::uint16_t>(delta.y()) << 16) | static_cast<std::uint16_t>(delta.x());
    // Sent, not posted, so the tool and settings windows move with the frame at once.
    for (const char* name : {"TamskPaintSettings", "TamskPaintToolbox"})
        if (QWidget* w = findChild<QWidget*>(name))
            SendWindowMessage(w, MsgFrameMoved, 0, packed);
}

void TamskPaint::closeEvent(QCloseEvent* e)
{
    // Geometry and configuration are written before any window is asked, so they are saved even
    // when a user cancels and the frame stays open.
    SaveFrameGeometry();
    WriteConfiguration();
    if (!CloseAllTaskWindows()) {
        // Ignoring the event keeps the frame open while any task window refused to close.
        e->ignore();
        return;
    }
    e->accept();
}
