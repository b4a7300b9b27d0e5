// The program's side of the filter library: the "&Filters" pop-ups, their item
// states, and running a filter, Adjust or the Darkroom on a task window.
#pragma once

class QMenu;
class QWidget;
class TamskPaint;
class TamskPaintTask;

// Loads the library (a missing or broken one is said once, and the program goes on
// without filters), appends "&Filters" to the Image menu and installs Adjust and
// the Darkroom.
void InstallFilterCommands(TamskPaint* frame);
// False until a library has been bound.
bool FiltersAvailable();
// Greys or enables the library's items for the task (null: no document).
void RefreshFilterMenu(TamskPaint* frame, TamskPaintTask* task);
// A "&Filters" pop-up like the Image menu's, in the same state, owned by parent;
// null without a library. Its items carry their command numbers: the caller runs
// the chosen one through the frame.
QMenu* CreateFilterPopup(TamskPaintTask* task, QWidget* parent);
// Runs command 308, 309 or 2048 up to 2048 + the filter count on the task: on the
// floating selection when a selector has one, else on the whole picture with an
// undo level, or into a new document when the user asks for a duplicate. Returns
// non-zero when the library applied something; 0 for other commands.
int ApplyFilterCommand(TamskPaintTask* task, int id);
// The Image menu's pop-up, for tests.
QMenu* FrameFilterMenu();
