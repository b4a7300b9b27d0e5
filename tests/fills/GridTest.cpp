#include "fills/Grid.h"

#include <gtest/gtest.h>

namespace {

TEST(SnapToGrid, SnapsToTheNearestLineWithTiesGoingUp)
{
    const GridSettings grid{1, 1, 8, 6};
    struct Case {
        int x, y, zoom, scrollX, scrollY, ex, ey;
    };
    const Case cases[] = {
        {12, 3, 100, 0, 0, 16, 6},   // both ties go to the later line
        {11, 2, 100, 0, 0, 8, 0},
        {13, 4, 100, 0, 0, 16, 6},
        {12, 3, 100, 3, 0, 13, 6},   // scrolled: the lattice stays on picture pixels
        {10, 3, 200, 3, 0, 10, 0},   // 200 %: steps of 16 and 12 screen pixels, offset 6
        {14, 7, 200, 3, 0, 10, 12},
        {19, 7, 200, 3, 0, 26, 12},
        {-3, -5, 100, 0, 0, 0, 0},   // the remainder keeps the sign: -5 goes to 0, not -6
        {12, 3, 50, 0, 0, 12, 3},    // below 100 % nothing snaps
    };
    for (const Case& c : cases) {
        const GridPoint p = SnapToGrid({c.x, c.y}, grid, c.zoom, c.scrollX, c.scrollY);
        EXPECT_EQ(p.x, c.ex) << c.x << "," << c.y << " at " << c.zoom;
        EXPECT_EQ(p.y, c.ey) << c.x << "," << c.y << " at " << c.zoom;
    }
    const GridPoint off = SnapToGrid({11, 2}, GridSettings{0, 1, 8, 6}, 100, 0, 0);
    EXPECT_EQ(off.x, 11);
    EXPECT_EQ(off.y, 2);
}

} // namespace
