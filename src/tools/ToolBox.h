// The floating tool box: eighteen tool buttons in one or two columns.
#pragma once

#include "tools/FloatingWindow.h"

#include <array>

class QMainWindow;
class QToolButton;
class TamskPaint;
class TamskPaintTask;

enum ToolBoxCommand : int { ToolBoxSingle = 1200, ToolBoxDouble = 1201, ToolBoxDock = 1202 };

class TamskPaintToolbox : public FloatingWindow {
    Q_OBJECT
public:
    explicit TamskPaintToolbox(TamskPaint* frame);

    int CurrentTool() const { return currentTool_; }
    // WM_COMMAND to the tool box: a tool number, or single, double, dock.
    void Command(int id);
    // Enables the buttons when a task window is there, and marks the current tool.
    void Refresh();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void CaptionMenu(QPoint globalPos) override;
    void Dock() override;
    void Moved() override;

private:
    void LayOut();
    void SelectTool(int tool);

    TamskPaint* frame_;
    std::array<QToolButton*, 18> buttons_{};
    int currentTool_ = 0;
};

// Creates the tool box at start-up: shown, laid out by ToolBoxMode, docked unless
// its remembered place is kept.
TamskPaintToolbox* CreateToolBox(TamskPaint* frame);

// Makes the tool current in the task window as a press of its tool box button does
// (the button follows); without a tool box the task window alone switches.
void ChooseTool(TamskPaintTask* task, int tool);
