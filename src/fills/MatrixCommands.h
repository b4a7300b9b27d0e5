// The matrix-tile commands of a task window: "Create matrix tile" (111) and "Add matrix
// tile" (112) from the rectangle selection's context menu.
#pragma once

#include "image/ImageBuffer.h"

class TamskPaintTask;
struct Fragment;

// Whether a fragment may become a tile: true colour, 1 to 512 pixels on each side.
bool FragmentCanBeMatrixTile(const ImageBuffer& fragment);

// The task's tile becomes a copy of the fragment and its fill type the matrix; the
// fill swatch is redrawn. False (nothing changed) for a fragment that cannot be a tile.
bool CreateMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment);
// The floating rectangle fragment of a true-colour picture that can become a tile, or
// null: what decides whether the selection's menu offers the two commands.
const Fragment* MatrixTileFragment(const TamskPaintTask* task);

// CreateMatrixTile, then appends the tile to the current group; a failure shows the
// message and leaves the group as it was.
bool AddMatrixTile(TamskPaintTask* task, const ImageBuffer& fragment);

// Registers commands 111 and 112 with the frame; both act on MatrixTileFragment.
void InstallMatrixCommands();
