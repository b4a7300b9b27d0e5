/*
 * Turns a floating rectangle selection into the task's matrix fill tile, and can also store that
 * tile in the current group file. MatrixTileFragment picks a fragment that qualifies.
 * CreateMatrixTile converts it through MakeMatrixTile and installs it on the task. AddMatrixTile
 * then appends the task's new tile to the file named by CurrentMatrixFilePath.
 */
#include "fills/MatrixCommands.h"

#include "app/Commands.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "fills/FillStyle.h"
#include "fills/Matrix.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"

#include <memory>

bool FragmentCanBeMatrixTile(const ImageBuffer& fragment)
{
    if (!IsWellFormedImage(fragment))
        return false;
    const std::uint8_t* dib = fragment.Data();
    // A 32-bit fragment passes this test as well; MakeMatrixTile turns any depth other than 24
    // into a 24-bit block.
    const int depth = ImageDepth(dib);
    return (depth == 24 || depth == 32) && ImageWidth(dib) <= MatrixTileMaximum &&
           ImageHeight(dib) <= MatrixTileMaximum;
}

bool CreateMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment)
{
    if (!task || !FragmentCanBeMatrixTile(fragment))
        return false;
    ImageBuffer tile;
    if (MakeMatrixTile(fragment, &tile) != MatrixImport::Ready)
        return false;
    TaskData& t = task->Task();
    // matrixIndex is left as it was, so the Matrix dialog selects that row only if its bytes
    // happen to equal this new tile.
    t.matrixTile = std::make_shared<const ImageBuffer>(std::move(tile));
    t.fillType = FillMatrix;
    if (TamskPaint* frame = task->Frame())
        frame->RefreshStatusBar();
    return true;
}

bool AddMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment)
{
    if (!CreateMatrixTile(task, fragment))
        return false;
    // The tile appended is the one the task now holds, so after a failed append the task keeps the
    // new tile while the group does not. A missing group file counts as success with nothing
    // written.
    if (!AppendMatrixTile(CurrentMatrixFilePath(), *task->Task().matrixTile)) {
        ShowMessageText(task, MatrixAppendError);
        return false;
    }
    return true;
}

const Fragment* MatrixTileFragment(const TamskPaintTask* task)
{
    if (!task || task->Task().imageKind != KindTrueColour)
        return nullptr;
    const Fragment* fragment = FloatingFragment(task);
    if (!fragment || fragment->kind != SelectionRectangle || !FragmentCanBeMatrixTile(fragment->pixels))
        return nullptr;
    return fragment;
}

void InstallMatrixCommands()
{
    TamskPaint::TaskCommandHandlers[CmdMatrixElement] = [](TamskPaintTask* task) {
        if (const Fragment* fragment = MatrixTileFragment(task))
            CreateMatrixTile(task, fragment->pixels);
    };
    TamskPaint::TaskCommandHandlers[CmdMatrixElementClear] = [](TamskPaintTask* task) {
        if (const Fragment* fragment = MatrixTileFragment(task))
            AddMatrixTile(task, fragment->pixels);
    };
}
