// The matrix-tile commands of a task window: "Create matrix tile" (111) and "Add matrix
// tile" (112) from the rectangle selection's context menu.
#pragma once

#include "image/ImageBuffer.h"

class TamskPaintTask;

// Whether a fragment may become a tile: true colour, 1 to 512 pixels on each side.
bool FragmentCanBeMatrixTile(const ImageBuffer& fragment);

// The task's tile becomes a copy of the fragment and its fill type the matrix; the
// fill swatch is redrawn. False (nothing changed) for a fragment that cannot be a tile.
bool CreateMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment);
// CreateMatrixTile, then appends the tile to the current group; a failure shows the
// message and leaves the group as it was.
bool AddMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment);
