/*
 * Wires the five fill types into the frame's command tables and the status bar's fill swatch.
 * InstallFillStyleCommands registers a task handler per type at CmdFillSolid + type, a frame
 * handler that toggles FillTypeRightClick, OpenFillSelector for CmdColourFill and ShowFillTypeMenu
 * for the swatch. It also hooks FillStyleFailed so that failed renders on any thread end in one
 * queued message. A menu pick reaches ChooseFillType, which sets only a type the picture accepts
 * and, with right-click mode on, runs CmdColourFill at once to open that type's selector.
 */
#include "fills/FillCommands.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StatusBar.h"
#include "document/TaskWindow.h"
#include "fills/ExternalTexture.h"
#include "fills/FillStyle.h"
#include "fills/GradientDialog.h"
#include "fills/MatrixCommands.h"
#include "fills/MatrixDialog.h"
#include "fills/TextureDialog.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <atomic>

namespace {

// Indexed by fill type, so the order must match FillSolid to FillExternal; the ampersand marks
// each item's keyboard accelerator.
constexpr const char* FillTypeTexts[FillTypeCount] = {"&Solid", "&Gradient", "&Texture", "&Matrix", "&CGI"};

void ShowFillTypeMenu(TamskPaint* frame, QPoint globalPos)
{
    // A new menu is built for each pop-up so its checked and greyed items follow the current task;
    // deleteLater frees it once control is back in the event loop.
    QMenu* menu = BuildFillTypeMenu(frame, frame);
    menu->exec(globalPos);
    menu->deleteLater();
}

} // namespace

QMenu* BuildFillTypeMenu(TamskPaint* frame, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("FillTypeMenu");
    // The actions' slots test this guarded pointer, so a command is not sent to a frame that no
    // longer exists.
    QPointer<TamskPaint> owner(frame);
    auto add = [&](int id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setCheckable(true);
        // The menu is the connection's context, so the slot goes with the menu; id is captured by
        // value for each item.
        QObject::connect(action, &QAction::triggered, menu, [owner, id] {
            if (owner)
                owner->Command(id);
        });
        return action;
    };
    add(CmdFillTypeRightClick, "&Right click for selector")->setChecked(Config.FillTypeRightClick != 0);
    menu->addSeparator();
    const TamskPaintTask* task = frame ? frame->CurrentTask() : nullptr;
    // With no task or no picture, every fill item is greyed and none is checked.
    const bool picture = task && task->Task().picture;
    for (int type = 0; type < FillTypeCount; ++type) {
        QAction* action = add(CmdFillSolid + type, FillTypeTexts[type]);
        // Greys what the picture's kind cannot take, e.g. the external texture on a grey-scale
        // picture or when its library did not load.
        action->setEnabled(picture && FillTypeAvailable(type, task->Task().imageKind));
        action->setChecked(picture && static_cast<int>(task->Task().fillType) == type);
    }
    return menu;
}

void ChooseFillType(TamskPaintTask* task, int fillType)
{
    TaskData& t = task->Task();
    // Unusable requests are dropped without a message, so a stale menu item cannot set a type the
    // picture cannot take.
    if (!t.picture || !FillTypeAvailable(fillType, t.imageKind))
        return;
    t.fillType = static_cast<std::uint32_t>(fillType);
    // The choice becomes the default for new tasks only with UpdateDefaults on.
    if (Config.UpdateDefaults)
        Config.DefaultFillType = t.fillType;
    TamskPaint* frame = task->Frame();
    if (!frame)
        return;
    frame->RefreshStatusBar();
    // In right-click mode the type's selector opens straight away, through the frame's
    // CmdColourFill.
    if (Config.FillTypeRightClick)
        frame->Command(CmdColourFill);
}

bool OpenGradientDialog(TamskPaintTask* window)
{
    // Guarded because exec runs a nested event loop in which the window may close; it is tested
    // again before the task is touched.
    QPointer<TamskPaintTask> task(window);
    GradientDialog dialog(task->Task().gradient, task->window());
    if (dialog.exec() != QDialog::Accepted || !task)
        return false;
    TaskData& t = task->Task();
    // The dialog's settings replace the whole gradient block, but the image kind recorded in it is
    // kept from the task.
    const std::int32_t kind = t.gradient.imageKind;
    t.gradient = dialog.Settings();
    t.gradient.imageKind = kind;
    if (Config.UpdateDefaults)
        StoreGradientDefaults(t.gradient);
    if (task->Frame())
        task->Frame()->RefreshStatusBar();
    return true;
}

void OpenFillSelector(TamskPaintTask* task)
{
    switch (task->Task().fillType) {
    case FillGradient:
        if (task->Task().picture)
            OpenGradientDialog(task);
        break;
    case FillExternal:
        // The status bar is refreshed only when the library's selector reports a kept choice.
        if (task->Task().picture && OpenExternalTextureSelector(task->window()) && task->Frame())
            task->Frame()->RefreshStatusBar();
        break;
    case FillMatrix:
        if (task->Task().picture)
            OpenMatrixDialog(task);
        break;
    case FillTexture:
        if (task->Task().picture)
            OpenTextureDialog(task);
        break;
    default:
        task->Command(CmdColourFill);
        break;
    }
}

void InstallFillStyleCommands()
{
    for (int type = 0; type < FillTypeCount; ++type)
        TamskPaint::TaskCommandHandlers[CmdFillSolid + type] = [type](TamskPaintTask* task) {
            ChooseFillType(task, type);
        };
    TamskPaint::FrameCommandHandlers[CmdFillTypeRightClick] = [](TamskPaint*) {
        // Toggles between 0 and 1; BuildFillTypeMenu reads it to check its first item.
        Config.FillTypeRightClick = Config.FillTypeRightClick ? 0 : 1;
    };
    TamskPaint::TaskCommandHandlers[CmdColourFill] = OpenFillSelector;
    TamskPaintStatusBar::FillTypeMenuHandler = ShowFillTypeMenu;
    InstallMatrixCommands();
    // Fills may be rendered on a worker; the message waits for the window thread, once per burst.
    FillStyleFailed = [] {
        // The first failure sets pending and only the queued call clears it, so any failures
        // before the event loop turns give one message; exchange keeps this true across threads.
        static std::atomic_bool pending = false;
        if (pending.exchange(true))
            return;
        // Queued on the application object, so ShowMessage runs on its thread whichever thread
        // rendered.
        QMetaObject::invokeMethod(qApp, [] {
            pending = false;
            ShowMessage(TheFrame(), 6);
        }, Qt::QueuedConnection);
    };
}
