// The magnetic grid: points of the drag tools and the polygon snap to a lattice
// of picture pixels.
#pragma once

// The grid record of a task window, seeded from the DefaultGrid* keys.
struct GridSettings {
    int active = 0;
    int visible = 1;
    int horizontal = 8;  // spacing in picture pixels, 4..128
    int vertical = 8;
};

struct GridPoint {
    int x = 0, y = 0;
};

// Snaps a point in task-window client coordinates to the nearest grid line in each
// direction (a tie goes to the later line). Nothing moves unless the grid is active
// and the zoom is at least 100 percent. Scroll positions are in picture pixels.
GridPoint SnapToGrid(GridPoint client, const GridSettings& grid, int zoom, int scrollX, int scrollY);
