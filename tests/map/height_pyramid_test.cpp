/*
 * Checks the height data that a map derives from its cell levels when it loads: corner heights,
 * the pyramid of flat heights, the lowest and highest value per block, and the low-detail surface.
 * Each test paints a small relief, loads it and compares the derived grids with values worked out
 * from cell elevations or corner heights.
 */
#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"

TEST(CornerHeights, TopsAndHollowsStaySharp)
{
    FakeMapServices services;
    // The same layout is tried raised (level 4) and sunken (level 0) in ground of level 2, so the
    // rule must hold in both directions.
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        PaintBuilder b(4, 4);
        b.AllLevels(2).Level(1, 1, 2 + 2 * sign).Level(2, 1, 2 + 2 * sign);  // a ridge, or a trench
        auto map = LoadMap(b.Take());
        const float ridge = map->CellElevation(1, 1);
        const float ground = map->CellElevation(0, 0);
        // Corners between the two ridge cells take the ridge's height.
        EXPECT_EQ(map->CornerHeight(2, 1), ridge);
        // Corner (2, 2) touches ridge cells (1, 1) and (2, 1) and two ground cells. A plain mean
        // would lie halfway and blunt the ridge.
        EXPECT_EQ(map->CornerHeight(2, 2), ridge);
        // A corner with one ridge cell averages.
        EXPECT_FLOAT_EQ(map->CornerHeight(1, 1), (3 * ground + ridge) * 0.25f);
        EXPECT_FLOAT_EQ(map->CornerHeight(3, 2), (3 * ground + ridge) * 0.25f);
        EXPECT_EQ(map->CornerHeight(0, 0), ground);
        EXPECT_EQ(map->CornerHeight(4, 4), ground);
    }
}

TEST(CornerHeights, SlopesAverage)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            b.Level(x, y, x + y);
    auto map = LoadMap(b.Take());
    // The cells around corner (1, 1) have levels 0, 1, 1 and 2. On such an even slope the mean of
    // all four equals the mean of the lowest and highest, which lie on one diagonal.
    for (int x = 1; x < 4; ++x)
        for (int y = 1; y < 4; ++y)
            EXPECT_FLOAT_EQ(map->CornerHeight(x, y), (map->CellElevation(x - 1, y - 1) + map->CellElevation(x, y)) * 0.5f) << x << "," << y;
    // Edge corners: the mean of the two cells along the edge.
    EXPECT_FLOAT_EQ(map->CornerHeight(2, 0), (map->CellElevation(1, 0) + map->CellElevation(2, 0)) * 0.5f);
    EXPECT_FLOAT_EQ(map->CornerHeight(4, 3), (map->CellElevation(3, 2) + map->CellElevation(3, 3)) * 0.5f);
    // A corner of the map touches a single cell and takes its height exactly.
    EXPECT_EQ(map->CornerHeight(4, 0), map->CellElevation(3, 0));
}

TEST(HeightPyramid, FlatMap)
{
    FakeMapServices services;
    PaintBuilder b(8, 8);
    b.AllLevels(5);
    auto map = LoadMap(b.Take());
    const float h = map->CellElevation(0, 0);
    // The small addition keeps a height just under a whole number, such as 11.995, from being cut
    // down to 11.
    const int16_t whole = static_cast<int16_t>(h + 0.01f);
    for (int level = 0; level < 3; ++level) {
        const MapGrid<int16_t>& grid = map->Pyramid(level);
        // Each level halves the grid: 8, 4, then 2 cells a side.
        EXPECT_EQ(grid.SizeX(), 8 >> level);
        for (int x = 0; x < grid.SizeX(); ++x)
            for (int y = 0; y < grid.SizeY(); ++y)
                EXPECT_EQ(grid.At(x, y), whole);
    }
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(map->BlockMinHeights().At(x, y), whole);
            // The upper bound lies 18 above the ground even on a flat map.
            EXPECT_EQ(map->BlockMaxHeights().At(x, y), whole + 18.0f);
        }
    }
    for (int x = 0; x <= 8; ++x)
        for (int y = 0; y <= 8; ++y)
            EXPECT_EQ(map->CornerHeight(x, y), h);
    EXPECT_EQ(map->BlockViewGrid().SizeX(), 2);
}

TEST(HeightPyramid, SlopesAreNotFlat)
{
    FakeMapServices services;
    PaintBuilder b(8, 8);
    b.AllLevels(0).Level(5, 6, 8);
    auto map = LoadMap(b.Take());
    // The raised cell shares each of its corners with three low cells, so the corners rise only
    // part of the way and the cell is not level.
    EXPECT_EQ(map->Pyramid(0).At(5, 6), BattleMap::kNoFlatHeight);
    EXPECT_EQ(map->Pyramid(0).At(4, 6), BattleMap::kNoFlatHeight);  // its corners moved
    EXPECT_EQ(map->Pyramid(0).At(0, 0), 0);
    EXPECT_EQ(map->Pyramid(1).At(2, 3), BattleMap::kNoFlatHeight);
    EXPECT_EQ(map->Pyramid(1).At(0, 0), 0);
    // One uneven cell spoils each larger square above it: (5, 6) lies in (2, 3) at level 1 and in
    // (1, 1) at level 2.
    EXPECT_EQ(map->Pyramid(2).At(1, 1), BattleMap::kNoFlatHeight);
    // Covers cells 0 to 3, whose outermost corners touch cell 4 at most, so the rise at column 5
    // does not reach it.
    EXPECT_EQ(map->Pyramid(2).At(0, 0), 0);
    // The block holds the raised cell: its highest point bounds the block.
    EXPECT_EQ(map->BlockMaxHeights().At(1, 1), static_cast<int>(map->CellElevation(5, 6) + 0.01f) + 18.0f);
    EXPECT_EQ(map->BlockMinHeights().At(1, 1), 0.0f);
}

TEST(HeightPyramid, RandomTableAndLowDetail)
{
    FakeMapServices services;
    SetRandomSeed(5);
    PaintBuilder b(8, 4);
    // Neighbouring levels jump about, as in 0, 7, 5 along the first row, so interpolated heights
    // can be told from the real corner heights.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y)
            b.Level(x, y, (x * 7 + y * 3) % 9);
    auto map = LoadMap(b.Take());
    for (const auto& row : map->RandomTable())
        for (uint8_t v : row) {
            EXPECT_GE(v, 3);
            EXPECT_LE(v, 7);
        }
    const MapGrid<float>& low = map->LowDetailCorners();
    // Block corners and centres are the corner heights; the rest lies on the
    // block's eight triangles.
    for (int bx = 0; bx < 8; bx += 4) {
        EXPECT_EQ(low.At(bx, 0), map->CornerHeight(bx, 0));
        EXPECT_EQ(low.At(bx + 2, 2), map->CornerHeight(bx + 2, 2));
        EXPECT_FLOAT_EQ(low.At(bx + 2, 0), (map->CornerHeight(bx, 0) + map->CornerHeight(bx + 4, 0)) * 0.5f);
        // Halfway along the line from the block's corner to its centre.
        EXPECT_FLOAT_EQ(low.At(bx + 1, 1), (map->CornerHeight(bx + 2, 2) + map->CornerHeight(bx, 0)) * 0.5f);
    }
    EXPECT_FLOAT_EQ(map->LowDetailCentres().At(0, 0), (low.At(0, 0) + low.At(1, 1)) * 0.5f);
    // The middle of cell (1, 0) lies halfway between corners (2, 0) and (1, 1), which belong to
    // the same triangle.
    EXPECT_FLOAT_EQ(map->LowDetailCentres().At(1, 0), (low.At(2, 0) + low.At(1, 1)) * 0.5f);
}
