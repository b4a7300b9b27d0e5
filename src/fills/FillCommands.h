// The fill-type commands: the pop-up of the status bar's fill swatch (2200 and the five
// fill types 2100 to 2104) and the selector dialog that command 502 opens.
#pragma once

class QMenu;
class QWidget;
class TamskPaint;
class TamskPaintTask;

enum FillCommandId : int {
    CmdFillSolid = 2100,
    CmdFillGradient = 2101,
    CmdFillTexture = 2102,
    CmdFillMatrix = 2103,
    CmdFillExternal = 2104,
    CmdFillTypeRightClick = 2200,
};

// Registers the commands with the frame and the pop-up with the status bar.
void InstallFillStyleCommands();

// "&Right click for selector", a separator and the five fill types: the current one
// checked, those the current picture cannot take greyed. Each item runs its command
// in the frame.
QMenu* BuildFillTypeMenu(TamskPaint* frame, QWidget* parent);

// Makes the fill type the task's (and the default's with UpdateDefaults on); with
// FillTypeRightClick on, the type's selector follows. A type the picture cannot
// take is ignored.
void ChooseFillType(TamskPaintTask* task, int fillType);

// Opens the selector of the task's fill type: the Gradient dialog for gradients, the
// fill colour's chooser for solid fills.
void OpenFillSelector(TamskPaintTask* task);
// The Gradient dialog over the task; OK stores the gradient. True on OK.
bool OpenGradientDialog(TamskPaintTask* task);
