#include "FuzzFile.h"
#include "fills/Matrix.h"

VEXLEY_FILE_FUZZER({
    MatrixGroup group;
    // What loads is laid as a fill, as the dialog's preview does.
    if (ParseMatrixGroup(bytes, &group) && !group.tiles.empty())
        RenderMatrixFill(group.tiles.front(), PixelRect{0, 0, 16, 16});
})
