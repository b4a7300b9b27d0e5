#include "fills/MatrixCommands.h"

#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "fills/FillStyle.h"
#include "fills/Matrix.h"

#include <memory>

bool FragmentCanBeMatrixTile(const ImageBuffer& fragment)
{
    if (!IsWellFormedImage(fragment))
        return false;
    const std::uint8_t* dib = fragment.Data();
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
    if (!AppendMatrixTile(CurrentMatrixFilePath(), *task->Task().matrixTile)) {
        ShowMessageText(task, MatrixAppendError);
        return false;
    }
    return true;
}
