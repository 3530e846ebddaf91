/*
 * Checks how tree groups are counted and how planting spreads them over a map. PlaceTrees draws
 * from the global random generator and changes cell codes in place. Each planting test therefore
 * sets the same seed just before the call, then compares the map with its earlier state or with
 * another run.
 */
#include <gtest/gtest.h>

#include "foundation/random.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"
#include "prepared_map.h"

namespace {

constexpr uint32_t kTreeSeed = 9001;

}  // namespace

TEST(Trees, GroupCountsByDensity)
{
    struct Case {
        int32_t total, density;
        TreeGroupCounts expected;
    };
    // The rows fit shares that are cut one by one: 10, 20 and 70 percent of a fifth of the total
    // at density 0; 20, 30 and 50 percent at 1; the same shares of three times the total at 2; 40,
    // 40 and 20 percent of seven times the total at 3. Total 7 at density 1 gives 1.4, 2.1 and
    // 3.5, cut to 1, 2 and 3, so the groups need not add up to the total.
    const Case cases[] = {
        {100, 0, {2, 4, 14}},    // none still plants trees
        {4, 0, {0, 0, 0}},       // a fifth of 4 truncates to nothing
        {9, 0, {0, 0, 0}},
        {10, 0, {0, 0, 1}},
        {100, 1, {20, 30, 50}},
        {3, 1, {0, 0, 1}},       // small maps may get no forest or woods
        {7, 1, {1, 2, 3}},
        {100, 2, {60, 90, 150}},
        {1, 2, {0, 0, 1}},
        {100, 3, {280, 280, 140}},
        {1, 3, {2, 2, 1}},
        {0, 3, {0, 0, 0}},
        {10, 7, {6, 9, 15}},     // unknown densities count as moderate
        {10, -1, {6, 9, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total * 100 + c.density);
        const TreeGroupCounts counts = SplitTreeGroups(c.total, c.density);
        EXPECT_EQ(counts.forest, c.expected.forest);
        EXPECT_EQ(counts.woods, c.expected.woods);
        EXPECT_EQ(counts.trees, c.expected.trees);
    }
}

TEST(Trees, WalksCrossRoadsButNeverReplaceAnotherCode)
{
    // The left half is forest already, the right half has a road in every
    // cell: trees grow along the roads and forest spreads from its own.
    BattleMap map;
    MakeBlankMap(map, 40, 40);
    for (int32_t x = 0; x < 40; ++x) {
        for (int32_t y = 0; y < 40; ++y) {
            if (x < 20)
                map.Cell(x, y).cellCode = kTerrainForest;
            else
                map.Cell(x, y).overlayCode = static_cast<uint8_t>(1 + y % 7);
        }
    }
    map.Cell(25, 25).cellCode = 60;
    RandomMapContext context = ContextFor(map, 0, 1);
    context.n = 2000;
    SetRandomSeed(kTreeSeed);
    PlaceTrees(map, context);
    for (int32_t x = 0; x < 40; ++x) {
        for (int32_t y = 0; y < 40; ++y) {
            const MapCell& cell = map.Cell(x, y);
            if (x < 20) {
                EXPECT_EQ(cell.cellCode, kTerrainForest);
            } else {
                EXPECT_EQ(cell.overlayCode, 1 + y % 7);
            }
        }
    }
    EXPECT_EQ(map.Cell(25, 25).cellCode, 60);
    // The left half was forest from the start, so counting begins at x = 20, where tree codes can
    // come from PlaceTrees alone.
    auto countRight = [&](uint8_t code) {
        int32_t count = 0;
        for (int32_t x = 20; x < 40; ++x)
            for (int32_t y = 0; y < 40; ++y)
                count += map.Cell(x, y).cellCode == code ? 1 : 0;
        return count;
    };
    EXPECT_GT(countRight(kTerrainForest), 0);
    EXPECT_GT(countRight(kTerrainWoods), 0);
    EXPECT_GT(countRight(kTerrainTrees), 0);
}

// Field and water alternate, so no cell is open, and even density 3 with its many groups has to
// leave the map as it was.
TEST(Trees, NoOpenCellNoChange)
{
    BattleMap map;
    MakeBlankMap(map, 20, 20);
    for (int32_t x = 0; x < 20; ++x)
        for (int32_t y = 0; y < 20; ++y)
            map.Cell(x, y).cellCode = static_cast<uint8_t>((x + y) % 2 == 0 ? kTerrainField : kTerrainWater);
    const auto before = Snapshot(map);
    RandomMapContext context = ContextFor(map, 2, 3);
    context.n = 2000;
    SetRandomSeed(kTreeSeed);
    PlaceTrees(map, context);
    EXPECT_TRUE(Snapshot(map) == before);
}

TEST(Trees, DensityAndMapTypeScaleTheWoods)
{
    // Each call starts from a blank map and the same seed, so two results differ through map type
    // and density alone. The count relies on the tree codes lying together from kTerrainTrees to
    // kTerrainForest.
    auto grown = [](int32_t mapType, int32_t density) {
        BattleMap map;
        MakeBlankMap(map, 80, 80);
        RandomMapContext context = ContextFor(map, mapType, density);
        SetRandomSeed(kTreeSeed);
        PlaceTrees(map, context);
        return CountCells(map, [](uint8_t c) { return c >= kTerrainTrees && c <= kTerrainForest; });
    };
    EXPECT_LT(grown(1, 0), grown(1, 1));
    EXPECT_LT(grown(1, 1), grown(1, 3));
    EXPECT_GT(grown(1, 0), 0);
    EXPECT_LT(grown(0, 1), grown(3, 1));
}
