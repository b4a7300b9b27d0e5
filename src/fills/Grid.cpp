/*
 * Snaps a point by shifting it into scroll-anchored coordinates, rounding each axis to a multiple
 * of the zoom-scaled spacing, and shifting back.
 */
#include "fills/Grid.h"

#include <cstdlib>

namespace {

int SnapAxis(int p, int step)
{
    const int r = p % step;  // keeps the sign of p, as the lattice is anchored at 0
    const int lower = p - r;
    const int upper = lower + step;
    // With step 8, p = 13 gives r = 5, and the distances are 5 and 3, so the point goes to 16.
    // With p = 12 the two distances are equal, and the comparison is strict, so the point goes to
    // the later line, 16.
    return std::abs(r) < std::abs(upper - p) ? lower : upper;
}

} // namespace

GridPoint SnapToGrid(GridPoint client, const GridSettings& grid, int zoom, int scrollX, int scrollY)
{
    if (!grid.active || zoom < 100)
        return client;
    int ox = scrollX, oy = scrollY, gh = grid.horizontal, gv = grid.vertical;
    if (zoom != 100) {
        ox = scrollX * zoom / 100;
        oy = scrollY * zoom / 100;
        gh = grid.horizontal * zoom / 100;
        gv = grid.vertical * zoom / 100;
    }
    // This test catches unclamped grid records whose spacing is zero or negative, which would make
    // SnapAxis divide by zero.
    if (gh <= 0 || gv <= 0)
        return client;
    return {SnapAxis(client.x + ox, gh) - ox, SnapAxis(client.y + oy, gv) - oy};
}
