/*
 * Builds the floating tool box as a grid of checkable buttons, one per tool, each of whose clicks
 * goes through Command into SelectTool, which switches the current task window's tool and re-marks
 * the buttons through Refresh. Command also takes the caption menu's single, double and dock
 * choices; single and double rewrite Config.ToolBoxMode, which LayOut reads together with the
 * screen height to place the buttons. The event filter catches the help click on a button, and
 * event handles tool-selection and frame-move window messages. CreateToolBox and ChooseTool are
 * the entry points used elsewhere.
 */
#include "tools/ToolBox.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "document/TaskWindow.h"
#include "tools/ToolFramework.h"
#include "tools/ToolIcons.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr int CellSize = 30;  // button cell width and height
}

// The loop index ties each button's icon, tooltip, object name and click command together; LayOut
// and Refresh run last because both walk the filled buttons_ array.
TamskPaintToolbox::TamskPaintToolbox(TamskPaint* frame) : FloatingWindow(frame, "Tools"), frame_(frame)
{
    setObjectName("TamskPaintToolbox");
    auto* grid = new QGridLayout(Body());
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    for (int i = 0; i < ToolCount; ++i) {
        auto* button = new QToolButton(Body());
        button->setObjectName(QString::number(i));
        button->setIcon(ToolIcon(i));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(CellSize, CellSize);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(ToolName(i));
        // The box filters its own buttons' events so that eventFilter sees their mouse releases
        // first and can swallow the help click.
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, i] {
            Command(i);
        });
        // buttons_ holds 18 slots and ToolCount is 18, so every index fits.
        buttons_[static_cast<std::size_t>(i)] = button;
    }
    LayOut();
    Refresh();
}

void TamskPaintToolbox::LayOut()
{
    // The static_cast relies on Body's layout being the grid made in the constructor.
    auto* grid = static_cast<QGridLayout*>(Body()->layout());
    // Only a stored mode of 1 gives two columns; any other value gives one. With 18 cells one
    // column needs 18 * 30 + 2 = 542 pixels plus the caption, and a shorter available height
    // forces two.
    int columns = Config.ToolBoxMode == 1 ? 2 : 1;
    // A large scale factor can leave a short screen: a single column that would run off
    // its bottom is laid out in two instead (the stored mode stays).
    if (const QScreen* shown = screen(); columns == 1 && shown &&
        ToolCount * CellSize + 2 + CaptionHeight() > shown->availableGeometry().height())
        columns = 2;
    // Every button leaves the grid before being re-added, so each one occupies only its new cell.
    for (QToolButton* b : buttons_)
        grid->removeWidget(b);
    // The row is i / columns and the column is i % columns, so with two columns tool 5 lands at
    // row 2, column 1.
    for (int i = 0; i < ToolCount; ++i)
        grid->addWidget(buttons_[static_cast<std::size_t>(i)], i / columns, i % columns);
    // ToolCount is even, so 18 / 2 = 9 rows hold every button; the extra 2 pixels cover the
    // 1-pixel margins on both sides.
    const int rows = ToolCount / columns;
    Body()->setFixedSize(columns * CellSize + 2, rows * CellSize + 2);
    SetTitle(columns == 2 ? "Tools" : "Tool");
    adjustSize();
    // Fixing the window at its new natural size keeps it from being resized by hand.
    setFixedSize(sizeHint());
}

void TamskPaintToolbox::Refresh()
{
    // With no frame or no current task every button is disabled, but the check mark still follows
    // currentTool_.
    const bool task = frame_ && frame_->CurrentTask();
    for (int i = 0; i < ToolCount; ++i) {
        QToolButton* b = buttons_[static_cast<std::size_t>(i)];
        b->setEnabled(task);
        b->setChecked(i == currentTool_);
    }
}

void TamskPaintToolbox::SelectTool(int tool)
{
    if (frame_) {
        // The task's sub-window is activated first so that the switch applies to the window in
        // front; with no task, SwitchTool(nullptr) only announces the tool.
        if (TamskPaintTask* task = frame_->CurrentTask()) {
            if (auto* sub = task->SubWindow())
                frame_->Workspace()->setActiveSubWindow(sub);
            SwitchTool(task, tool);
        } else {
            SwitchTool(nullptr, tool);
        }
    }
    // currentTool_ is set even without a frame, so the button still shows the choice.
    currentTool_ = tool;
    Refresh();
}

void TamskPaintToolbox::Command(int id)
{
    // Tool numbers 0 to 17 select a tool, and the box commands sit at 1200 to 1202, so the two
    // ranges never collide.
    if (id >= 0 && id < ToolCount) {
        SelectTool(id);
        return;
    }
    if (id == ToolBoxSingle || id == ToolBoxDouble) {
        // Double stores 1 and single stores 0; LayOut applies the new mode at once.
        Config.ToolBoxMode = id == ToolBoxDouble ? 1 : 0;
        LayOut();
    } else if (id == ToolBoxDock) {
        Dock();
    }
}

void TamskPaintToolbox::Dock()
{
    if (!frame_)
        return;
    // Docking puts the box's top-left on the workspace's global top-left.
    move(frame_->Workspace()->mapToGlobal(QPoint(0, 0)));
}

void TamskPaintToolbox::Moved()
{
    if (!frame_)
        return;
    // The position is kept relative to the workspace, as CreateToolBox maps it back; it is clamped
    // at 0 for the unsigned fields, so a box 10 pixels left of the workspace saves left 0.
    const QPoint relative = pos() - frame_->Workspace()->mapToGlobal(QPoint(0, 0));
    Config.ToolBoxLeft = static_cast<std::uint32_t>(std::max(relative.x(), 0));
    Config.ToolBoxTop = static_cast<std::uint32_t>(std::max(relative.y(), 0));
}

void TamskPaintToolbox::CaptionMenu(QPoint globalPos)
{
    QMenu menu(this);
    QAction* dock = menu.addAction("&Dock");
    QAction* single = menu.addAction("&Single");
    QAction* twin = menu.addAction("&Double");
    single->setCheckable(true);
    twin->setCheckable(true);
    // Single is checked for any mode other than 1, the same reading LayOut uses.
    single->setChecked(Config.ToolBoxMode != 1);
    twin->setChecked(Config.ToolBoxMode == 1);
    // exec returns null when the menu is dismissed, and null matches none of the three actions.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == dock)
        Command(ToolBoxDock);
    else if (chosen == single)
        Command(ToolBoxSingle);
    else if (chosen == twin)
        Command(ToolBoxDouble);
}

bool TamskPaintToolbox::eventFilter(QObject* watched, QEvent* e)
{
    // The help click: right or middle release by ToolBoxHelpMode.
    if (e->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // A ToolBoxHelpMode of 1 means the middle button; any other value means the right.
        const Qt::MouseButton help = Config.ToolBoxHelpMode == 1 ? Qt::MiddleButton : Qt::RightButton;
        if (mouse->button() == help) {
            for (int i = 0; i < ToolCount; ++i)
                if (watched == buttons_[static_cast<std::size_t>(i)])
                    PostWindowMessage(frame_, MsgStart, 0, i);
            // The help release is consumed so the button never acts on it; the frame receives the
            // tool number as the last argument.
            return true;
        }
    }
    return FloatingWindow::eventFilter(watched, e);
}

bool TamskPaintToolbox::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case MsgSelectTool: {
        // Out-of-range tool numbers are consumed without any effect.
        const int tool = static_cast<int>(static_cast<WindowMessage*>(e)->wParam);
        if (tool < 0 || tool >= ToolCount)
            return true;
        if (frame_)
            if (TamskPaintTask* task = frame_->CurrentTask()) {
                // When an overlay already exists, it only gets the focus; a resident tool with no
                // overlay is rebuilt through SwitchTool, which passes its same-tool check in
                // exactly that case.
                SetTaskTool(task, tool);
                if (QWidget* overlay = qobject_cast<QWidget*>(task->Task().overlay.data()))
                    overlay->setFocus();
                else if (IsResidentTool(tool))
                    SwitchTool(task, tool);  // a resident tool needs its overlay back
            }
        // The current tool and the button marks update even when there is no task window.
        currentTool_ = tool;
        Refresh();
        if (frame_)
            if (QWidget* settings = frame_->findChild<QWidget*>("TamskPaintSettings"))
                PostWindowMessage(settings, MsgStart, 0, tool);
        return true;
    }
    case MsgFrameMoved: {
        // The packed value carries two signed 16-bit offsets, x in the low half and y in the high
        // half, so 0xFFFE0005 moves the box 5 right and 2 up.
        const auto packed = static_cast<std::uint32_t>(static_cast<WindowMessage*>(e)->lParam);
        move(pos() + QPoint(static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)));
        return true;
    }
    default:
        return FloatingWindow::event(e);
    }
}

TamskPaintToolbox* CreateToolBox(TamskPaint* frame)
{
    auto* box = new TamskPaintToolbox(frame);
    // The remembered place is dropped when RememberToolWindowPos is off or Shift is held at
    // start-up.
    const bool keepPlace = Config.RememberToolWindowPos && !(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    box->move(frame->Workspace()->mapToGlobal(QPoint(static_cast<int>(Config.ToolBoxLeft), static_cast<int>(Config.ToolBoxTop))));
    box->show();
    if (!keepPlace)
        box->Command(ToolBoxDock);
    return box;
}

void ChooseTool(TamskPaintTask* task, int tool)
{
    TamskPaint* frame = task->Frame();
    // Routing the choice through the tool box keeps its button marks and the settings announcement
    // in step with the task.
    if (auto* box = frame ? frame->findChild<TamskPaintToolbox*>("TamskPaintToolbox") : nullptr)
        box->Command(tool);
    else
        SwitchTool(task, tool);
}
