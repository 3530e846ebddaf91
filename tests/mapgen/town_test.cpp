/*
 * Checks the two steps that put buildings on a random map: the town core, worked out on a
 * MapWorkGrid and then written to the map with its paving, and the scattered buildings, which go
 * straight onto the map. Grid indices run one ahead of map cells, so grid (5, 5) is map cell (4,
 * 4). The random generator is global, so tests that draw set a seed first. Two of them replay
 * draws of the phase, which ties them to the order and number of its draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "early_phases_test_support.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "mapgen/early_phases.h"

namespace {

// Both ends count. The range takes in 83 to 86, the codes of a town core, so this test alone can't
// tell a core building from a scattered one.
bool IsBuilding(uint8_t code)
{
    return code >= 59 && code <= 90;
}

// Any non-zero overlay in the 3 x 3 block counts, the cell itself included. The block isn't
// clipped, so the caller must pass a cell off the border.
bool HasRoadBeside(const BattleMap& map, int32_t x, int32_t y)
{
    for (int32_t a = x - 1; a <= x + 1; ++a)
        for (int32_t b = y - 1; b <= y + 1; ++b)
            if (map.Cell(a, b).overlayCode != 0)
                return true;
    return false;
}

RandomMapContext ContextFor(int32_t mapType, int32_t n, int32_t cx, int32_t cy)
{
    RandomMapContext context;
    context.mapType = mapType;
    context.n = n;
    context.centreX = cx;
    context.centreY = cy;
    return context;
}

}  // namespace

// The ring has 47 on the two x sides, 48 on the two y sides and a different code at each corner,
// 49 to 52.
TEST(TownCore, PavingRingsABuildingWithJoiningPieces)
{
    struct Case {
        int32_t dx;
        int32_t dy;
        uint8_t code;
    };
    const Case cases[] = {
        {-1, -1, 52}, {0, -1, 48}, {1, -1, 51}, {-1, 0, 47}, {1, 0, 47}, {-1, 1, 49}, {0, 1, 48}, {1, 1, 50},
    };
    BattleMap map;
    MakeBlankMap(map, 10, 10);
    map.Cell(4, 4).overlayCode = 100;  // a road under the building goes
    map.Cell(5, 3).overlayCode = 47;
    MapWorkGrid grid;
    grid.Allocate(10, 10);
    grid.At(5, 5) = 84;
    PaveTownCore(map, grid);
    EXPECT_EQ(map.Cell(4, 4).cellCode, 84);
    EXPECT_EQ(map.Cell(4, 4).overlayCode, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(map.Cell(4 + c.dx, 4 + c.dy).cellCode, c.code) << c.dx << "," << c.dy;
        EXPECT_EQ(map.Cell(4 + c.dx, 4 + c.dy).overlayCode, 0) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(map.Cell(2, 4).cellCode, 0);
    EXPECT_EQ(map.Cell(6, 4).cellCode, 0);
}

TEST(TownCore, PavingJoinsPavedRoadsOnly)
{
    struct Case {
        uint8_t overlay;  // on the map cell left of the ring's west side
        uint8_t code;
    };
    const Case cases[] = {
        {0, 47}, {45, 47}, {94, 47}, {96, 55}, {145, 55}, {255, 55},
    };
    for (const Case& c : cases) {
        BattleMap map;
        MakeBlankMap(map, 10, 10);
        // Cell (2, 4) is two cells from the building at (4, 4), just outside its ring, so the road
        // shapes the paving but must not be cleared.
        map.Cell(2, 4).overlayCode = c.overlay;
        MapWorkGrid grid;
        grid.Allocate(10, 10);
        grid.At(5, 5) = 83;
        PaveTownCore(map, grid);
        EXPECT_EQ(map.Cell(3, 4).cellCode, c.code) << int(c.overlay);
        EXPECT_EQ(map.Cell(2, 4).overlayCode, c.overlay);  // the road itself stays
    }
}

TEST(TownCore, FirstRowAndColumnReceiveNothingLastOnesDo)
{
    BattleMap map;
    MakeBlankMap(map, 8, 6);
    MapWorkGrid grid;
    grid.Allocate(8, 6);
    grid.At(2, 2) = 85;  // map cell (1, 1): its ring touches i = 0 and j = 0
    grid.At(1, 5) = 86;  // map cell (0, 4) itself
    grid.At(8, 6) = 83;  // map cell (7, 5), the far corner
    PaveTownCore(map, grid);
    // Row j = 0 and column i = 0 stay empty even where a building itself falls there, as the one
    // at (0, 4) does.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(map.Cell(i, 0).cellCode, 0) << i;
    for (int32_t j = 0; j < 6; ++j)
        EXPECT_EQ(map.Cell(0, j).cellCode, 0) << j;
    EXPECT_EQ(map.Cell(1, 1).cellCode, 85);
    EXPECT_EQ(map.Cell(7, 5).cellCode, 83);
    // Seen from the building at (7, 5) this is the (-1, -1) corner, hence 52. Cell (2, 2) is the
    // (1, 1) corner of the building at (1, 1), hence 50.
    EXPECT_EQ(map.Cell(6, 4).cellCode, 52);  // +y and +x paving
    EXPECT_EQ(map.Cell(2, 2).cellCode, 50);
}

TEST(TownCore, BuildingsLieWithinTheScatterRadius)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        // The draw adds 0 up to 0.6, so the count runs from 0.7 * 1000 / 22 = 31.8, cut to 31, to
        // 1.3 * 1000 / 22 = 59.1, cut to 59.
        const int32_t count = TruncateToInt32((0.7 + RandomFloat(0.6f)) * 1000 / 22.0);
        ASSERT_GE(count, 31);
        ASSERT_LE(count, 59);
        // 31 buildings give 1 + 5.57, cut to 6, and 59 give 1 + 7.68, cut to 8.
        const int32_t radius = TruncateToInt32(1.0 + std::sqrt(static_cast<double>(count)));

        MapWorkGrid grid;
        grid.Allocate(50, 50);
        // A value left at (10, 10) would fail the position check below, as x can't be less than 26
        // - 8 = 18.
        grid.At(10, 10) = kPavedRoadValue;  // the roads' values are cleared first
        // The same seed again makes the phase's first draw yield the count worked out above.
        SetRandomSeed(seed);
        PlaceTownCoreBuildings(ContextFor(0, 1000, 26, 24), grid);
        int32_t buildings = 0;
        for (int32_t x = 0; x <= 51; ++x) {
            for (int32_t y = 0; y <= 51; ++y) {
                const uint8_t v = grid.At(x, y);
                if (v == 0)
                    continue;
                ASSERT_GE(v, 83);
                ASSERT_LE(v, 86);
                // The centre is compared with grid indices without the shift by one. The upper end
                // is open: radius 6 allows x from 20 to 31.
                ASSERT_GE(x, 26 - radius);
                ASSERT_LT(x, 26 + radius);
                ASSERT_GE(y, 24 - radius);
                ASSERT_LT(y, 24 + radius);
                ++buildings;
            }
        }
        EXPECT_GT(buildings, 0);
        EXPECT_LE(buildings, count);  // some share a cell
    }
}

TEST(TownCore, BuildingsOffTheGridTakeNoTypeDraw)
{
    // A centre far outside the grid drops every building: two float draws
    // each and no type draw.
    SetRandomSeed(8);
    const float share = RandomFloat(0.6f);
    const int32_t count = TruncateToInt32((0.7 + share) * 1000 / 22.0);
    for (int32_t b = 0; b < count; ++b) {
        RandomFloat(360.0f);
        RandomFloat(1.0f);
    }
    // The seed stands for the number of draws made so far, so a type draw for even one building
    // would leave a different one.
    const uint32_t expected = GetRandomSeed();

    MapWorkGrid grid;
    grid.Allocate(20, 20);
    SetRandomSeed(8);
    PlaceTownCoreBuildings(ContextFor(0, 1000, 500, 500), grid);
    EXPECT_EQ(GetRandomSeed(), expected);
}

TEST(ScatteredBuildings, TownGetsItsCountBesideRoadsAndOffTheBorder)
{
    // 1,000 m: N = 76.
    BattleMap map;
    MakeBlankMap(map, 50, 50);
    for (int32_t i = 0; i < 50; ++i) {
        map.Cell(i, 25).overlayCode = 97;
        map.Cell(20, i).overlayCode = 96;
    }
    for (int32_t i = 22; i < 30; ++i)
        map.Cell(i, 27).cellCode = 84;  // a town core in the way
    SetRandomSeed(42);
    PlaceScatteredBuildings(map, ContextFor(0, 1000, 25, 25));

    int32_t buildings = 0, besideRoad = 0, largeLight = 0;
    for (int32_t i = 0; i < 50; ++i) {
        for (int32_t j = 0; j < 50; ++j) {
            const MapCell& cell = map.Cell(i, j);
            // Code 84 passes IsBuilding too, so counting these eight cells would turn 76 into 84.
            // The check also shows that no scattered building overwrote the core.
            if (j == 27 && i >= 22 && i < 30) {
                ASSERT_EQ(cell.cellCode, 84);
                continue;
            }
            if (cell.cellCode == 0)
                continue;
            ASSERT_TRUE(IsBuilding(cell.cellCode)) << int(cell.cellCode);
            ASSERT_EQ(cell.overlayCode, 0);
            // This has to come before HasRoadBeside, which reads the cells all round.
            ASSERT_TRUE(i > 0 && j > 0 && i < 49 && j < 49) << i << "," << j;
            ++buildings;
            besideRoad += HasRoadBeside(map, i, j);
            largeLight += cell.cellCode >= 67 && cell.cellCode <= 74;
        }
    }
    EXPECT_EQ(buildings, 76);
    // One road-side cell in eight; most tries insist on a road beside.
    EXPECT_GE(besideRoad * 2, buildings);
    EXPECT_GT(largeLight, 0);  // a town keeps every large light building
}

TEST(ScatteredBuildings, BuildingKindsFollowTheMapType)
{
    struct Case {
        int32_t mapType;
        bool largeLightAllowed;
        bool largeHeavyAllowed;
    };
    const Case cases[] = {{1, true, true}, {2, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        int32_t buildings = 0, largeLight = 0, largeHeavy = 0, churches = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            BattleMap map;
            MakeBlankMap(map, 120, 120);
            for (int32_t i = 0; i < 120; ++i)
                map.Cell(i, 60).overlayCode = 50;
            SetRandomSeed(seed);
            // Rural counts are drawn: a large n gives enough buildings.
            PlaceScatteredBuildings(map, ContextFor(c.mapType, c.mapType == 3 ? 20000 : 2400, 60, 60));
            for (int32_t i = 0; i < 120; ++i) {
                for (int32_t j = 0; j < 120; ++j) {
                    const uint8_t code = map.Cell(i, j).cellCode;
                    if (code == 0)
                        continue;
                    ASSERT_TRUE(IsBuilding(code));
                    ++buildings;
                    largeLight += code >= 67 && code <= 74;
                    largeHeavy += code >= 83 && code <= 86;
                    churches += code >= 87;
                }
            }
        }
        SCOPED_TRACE(c.mapType);
        // More than 300 buildings over twelve maps give the zero counts below some weight; with
        // few of them a forbidden kind could be missing by chance.
        EXPECT_GT(buildings, 300);
        EXPECT_GT(churches, 0);
        if (!c.largeLightAllowed) {
            EXPECT_EQ(largeLight, 0);
        }
        if (c.largeHeavyAllowed) {
            EXPECT_GT(largeHeavy, 0);
        } else {
            EXPECT_EQ(largeHeavy, 0);
        }
    }
}

TEST(ScatteredBuildings, PhaseEndsWhenNoSiteIsLeft)
{
    // 3 x 3 cells: one free inner cell with roads all round. The first
    // building takes it; the second finds nothing in 1000 tries, and the
    // phase ends without trying the other three.
    BattleMap map;
    MakeBlankMap(map, 3, 3);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            if (i != 1 || j != 1)
                map.Cell(i, j).overlayCode = 60;
    SetRandomSeed(17);
    PlaceScatteredBuildings(map, ContextFor(0, 65, 1, 1));  // N = 5
    EXPECT_TRUE(IsBuilding(map.Cell(1, 1).cellCode));
    int32_t codes = 0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            codes += map.Cell(i, j).cellCode != 0;
    EXPECT_EQ(codes, 1);
}

TEST(ScatteredBuildings, MapsTooNarrowGetNoneAndDrawNothing)
{
    for (int32_t w : {1, 2}) {
        BattleMap map;
        MakeBlankMap(map, w, 40);
        SetRandomSeed(23);
        PlaceScatteredBuildings(map, ContextFor(3, 4000, 1, 20));
        // Rural maps draw their building count, so an unchanged seed shows that the width is
        // checked before that draw. A width of 1 or 2 leaves no cell off the border.
        EXPECT_EQ(GetRandomSeed(), 23u);
        for (int32_t i = 0; i < w; ++i)
            for (int32_t j = 0; j < 40; ++j)
                ASSERT_EQ(map.Cell(i, j).cellCode, 0);
    }
}
