#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ai/cost_map.h"
#include "map/cost_maps.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/terrain_type.h"

namespace {

// A fine grid painted from a terrain type per cell.
MapGrid<uint16_t> FineGrid(int32_t w, int32_t h, const std::function<int32_t(int32_t, int32_t)>& type)
{
    MapGrid<uint16_t> fine;
    fine.Allocate(w, h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            fine.At(x, y) = static_cast<uint16_t>(type(x, y) << 10);
    return fine;
}

// Open ground and fields in a checkerboard: no block is ever uniform.
int32_t Checkerboard(int32_t x, int32_t y)
{
    return (x + y) % 2 == 0 ? kTerrainOpen : kTerrainField;
}

MapGrid<uint8_t> Compute(const MapGrid<uint16_t>& fine, int32_t movementClass, CostMapInputs inputs = {})
{
    inputs.fine = &fine;
    MapGrid<uint8_t> map;
    map.Allocate(fine.SizeX(), fine.SizeY());
    ComputeCostMap(map, movementClass, inputs);
    return map;
}

// One row of a map as numbers, for readable failures.
std::string Row(const MapGrid<uint8_t>& map, int32_t y)
{
    std::string s;
    for (int32_t x = 0; x < map.SizeX(); ++x)
        s += (x ? " " : "") + std::to_string(map.At(x, y));
    return s;
}

TEST(CostMapTerrain, BocageOpensToAlliedClassTwoFromJuly1944)
{
    struct Case {
        int32_t movementClass;
        int32_t ownSide;
        int32_t date;
        int32_t ground;
        uint8_t expected;
    };
    const Case cases[] = {
        {2, 1, 4407, 0, 80},  {2, 1, 4501, 5, 80},  // no ground adjustment on bocage
        {2, 1, 4406, 0, 255}, {2, 0, 4407, 0, 255}, {3, 1, 4407, 0, 255},
        {4, 1, 4407, 0, 255}, {0, 1, 4407, 0, 220}, {1, 1, 4407, 0, 255},
    };
    const MapGrid<uint16_t> fine = FineGrid(5, 5, [](int32_t, int32_t) { return kTerrainBocage; });
    for (const Case& c : cases) {
        CostMapInputs in;
        in.ownSide = c.ownSide;
        in.date = c.date;
        in.groundCondition = c.ground;
        EXPECT_EQ(Compute(fine, c.movementClass, in).At(2, 2), c.expected)
            << "class " << c.movementClass << " own " << c.ownSide << " date " << c.date;
    }
}

// Bands of terrain across x, the same on every row: open, a road, open.
TEST(CostMapTerrain, GroundConditionAndTheTwoRoadEdgeRings)
{
    struct Case {
        const char* what;
        std::vector<int32_t> bands;  // a terrain type per column
        int32_t movementClass;
        int32_t ground;
        const char* expected;  // the middle row
    };
    const std::vector<int32_t> wide = {0, 0, 0, 8, 8, 8, 8, 8, 8, 9, 9, 11, 40, 0, 0};
    const std::vector<int32_t> narrow = {0, 0, 9, 9, 9, 9, 0, 0};
    const Case cases[] = {
        {"dry", wide, 2, 0, "12 12 12 18 18 10 10 10 10 10 10 18 18 12 12"},
        {"wet: open ground one step", wide, 3, 3, "18 18 18 18 18 10 10 10 10 10 10 18 18 18 18"},
        {"very muddy: threshold 12", wide, 2, 5, "28 28 28 18 18 12 12 12 12 10 10 18 18 28 28"},
        {"very muddy, wheeled", wide, 4, 5, "28 28 28 18 18 12 12 12 12 10 10 18 18 28 28"},
        {"infantry keeps the table", wide, 0, 5, "80 80 80 80 80 80 80 80 80 80 80 80 80 80 80"},
        {"a road of four keeps no cheap cell", narrow, 2, 0, "12 12 18 18 18 18 12 12"},
    };
    for (const Case& c : cases) {
        const int32_t w = static_cast<int32_t>(c.bands.size());
        const MapGrid<uint16_t> fine = FineGrid(w, 5, [&](int32_t x, int32_t) { return c.bands[x]; });
        CostMapInputs in;
        in.groundCondition = c.ground;
        EXPECT_EQ(Row(Compute(fine, c.movementClass, in), 2), c.expected) << c.what;
    }
}

TEST(CostMapTerrain, SoftGroundPricesPerClass)
{
    struct Case {
        int32_t type;
        int32_t ground;
        uint8_t expected[5];  // per class
    };
    const Case cases[] = {
        {kTerrainTrees, 3, {18, 18, 110, 110, 140}},     {kTerrainTrees, 8, {18, 18, 140, 140, 220}},
        {kTerrainField, 4, {28, 28, 28, 28, 45}},        {kTerrainHoleOpen, 5, {28, 28, 45, 45, 80}},
        {kTerrainWireTrees, 6, {220, 255, 140, 255, 255}}, {kTerrainWireTrees, 5, {220, 255, 220, 255, 255}},
        {kTerrainDirtRoad, 7, {80, 80, 10, 10, 10}},     {kTerrainRails, 5, {110, 110, 110, 110, 110}},
    };
    for (const Case& c : cases) {
        // A 3 x 3 patch in a wide field of its own type keeps road edges away.
        const MapGrid<uint16_t> fine = FineGrid(9, 9, [&](int32_t, int32_t) { return c.type; });
        for (int32_t cls = 0; cls < kMovementClassCount; ++cls) {
            CostMapInputs in;
            in.groundCondition = c.ground;
            const uint8_t cost = Compute(fine, cls, in).At(4, 4);
            // A class that finds the type impassable sees a field of 255.
            EXPECT_EQ(cost, c.expected[cls]) << "type " << c.type << " ground " << c.ground << " class " << cls;
        }
    }
}

// A deck across a river along x: only cells with bridge all round stay open.
TEST(CostMapTerrain, BridgeDeckKeepsItsInnerCellsOnly)
{
    const MapGrid<uint16_t> fine = FineGrid(9, 7, [](int32_t x, int32_t y) -> int32_t {
        if (y == 0 || y == 6)
            return kTerrainWater;
        if (x == 0 || x == 8)
            return kTerrainBridgeApproach + x % 3;  // approaches count as bridge
        return kTerrainBridge + x % 4;
    });
    const MapGrid<uint8_t> infantry = Compute(fine, 0);
    EXPECT_EQ(Row(infantry, 6), "255 255 255 255 255 255 255 255 255");
    // The deck's edge closes; the approaches beside it are corners then.
    EXPECT_EQ(Row(infantry, 5), "255 255 255 255 255 255 255 255 255");
    EXPECT_EQ(Row(infantry, 4), "220 220 220 220 220 220 220 220 220");
    EXPECT_EQ(Row(infantry, 3), "80 80 80 80 80 80 80 80 80");
    // Vehicles: the one cheap row becomes road edge.
    EXPECT_EQ(Row(Compute(fine, 2), 3), "18 18 18 18 18 18 18 18 18");
}

TEST(CostMapPasses, CornersCloseAndMarginsSurroundImpassableCells)
{
    // A diagonal line of water cells on open ground.
    const MapGrid<uint16_t> fine = FineGrid(7, 7, [](int32_t x, int32_t y) {
        return x + y == 6 && x >= 2 && x <= 4 ? kTerrainWater : kTerrainOpen;
    });
    const MapGrid<uint8_t> map = Compute(fine, 0);
    // The four cells beside the line close its diagonal gaps; (2, 2) would
    // close too if marks counted as walls during the pass.
    EXPECT_EQ(Row(map, 6), "80 80 80 80 80 80 80");
    EXPECT_EQ(Row(map, 5), "80 220 220 220 220 80 80");
    EXPECT_EQ(Row(map, 4), "80 220 255 255 220 220 80");
    EXPECT_EQ(Row(map, 3), "80 220 255 255 255 220 80");
    EXPECT_EQ(Row(map, 2), "80 220 220 255 255 220 80");
    EXPECT_EQ(Row(map, 1), "80 80 220 220 220 220 80");
    EXPECT_EQ(Row(map, 0), "80 80 80 80 80 80 80");
}

// Fire of coarse cell (2, 0) on a map three cells wide and two high.
TEST(CostMapPasses, FireCoversElevenByElevenCellsOfItsCoarseCell)
{
    const MapGrid<uint16_t> fine = FineGrid(30, 20, [](int32_t x, int32_t y) {
        return x == 25 && y == 5 ? kTerrainWater : Checkerboard(x, y);
    });
    MapGrid<uint8_t> fire;
    fire.Allocate(3, 2);
    fire.At(2, 0) = 1;
    CostMapInputs in;
    in.fire = &fire;
    const MapGrid<uint8_t> plain = Compute(fine, 0);
    const MapGrid<uint8_t> burning = Compute(fine, 0, in);
    for (int32_t x = 0; x < 30; ++x) {
        for (int32_t y = 0; y < 20; ++y) {
            const bool inside = x >= 20 && y <= 10;
            const uint8_t expected = inside ? std::max<uint8_t>(plain.At(x, y), 254) : plain.At(x, y);
            ASSERT_EQ(burning.At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(burning.At(25, 5), 255);
}

TEST(CostMapPasses, KnownMinefieldsMarkTheClassesTheirMinesStop)
{
    struct Case {
        const char* what;
        MinefieldRecord field;
        int32_t ownSide;
        bool marked[5];  // per class
        int32_t originX;
        int32_t originY;
    };
    const Case cases[] = {
        {"enemy anti-tank, spotted 1", {5, 1, 1, 30.0f, 20.0f}, 1, {}, 0, 0},
        {"enemy anti-tank, spotted 2", {5, 1, 2, 30.0f, 20.0f}, 1, {false, false, true, true, true}, 10, 5},
        {"own chain of anti-tank mines", {6, 1, 0, 30.0f, 20.0f}, 0, {false, false, true, true, true}, 10, 5},
        {"own anti-personnel", {4, 0, 0, 30.0f, 20.0f}, 1, {true, true, false, false, false}, 10, 5},
        {"enemy anti-personnel unseen", {4, 0, 0, 30.0f, 20.0f}, 0, {}, 0, 0},
        {"not a minefield", {3, 0, 3, 30.0f, 20.0f}, 1, {}, 0, 0},
        // The origin truncates toward zero: x 9 gives cell 0, not -1.
        {"near the edge", {4, 0, 0, 9.0f, 41.0f}, 1, {true, true, false, false, false}, 0, 15},
    };
    const MapGrid<uint16_t> fine = FineGrid(40, 30, Checkerboard);
    for (const Case& c : cases) {
        for (int32_t cls = 0; cls < kMovementClassCount; ++cls) {
            CostMapInputs in;
            in.ownSide = c.ownSide;
            in.minefields = std::span<const MinefieldRecord>(&c.field, 1);
            const MapGrid<uint8_t> map = Compute(fine, cls, in);
            const MapGrid<uint8_t> plain = Compute(fine, cls);
            for (int32_t x = 0; x < 40; ++x) {
                for (int32_t y = 0; y < 30; ++y) {
                    const bool inside = c.marked[cls] && x >= c.originX && x < c.originX + 11 && y >= c.originY &&
                                        y < c.originY + 11;
                    ASSERT_EQ(map.At(x, y), inside ? 254 : plain.At(x, y)) << c.what << " class " << cls << " at " << x
                                                                            << "," << y;
                }
            }
        }
    }
}

TEST(CostMapPasses, OnlyUniformCheapBlocksCollapse)
{
    struct Case {
        const char* what;
        std::function<int32_t(int32_t, int32_t)> type;
        bool collapses;
    };
    const Case cases[] = {
        {"uniform 80", [](int32_t, int32_t) { return kTerrainOpen; }, true},
        {"uniform 220", [](int32_t, int32_t) { return kTerrainWire; }, false},
        {"uniform 255", [](int32_t, int32_t) { return kTerrainWater; }, false},
        {"one odd cell", [](int32_t x, int32_t y) { return x == 9 && y == 0 ? kTerrainField : kTerrainOpen; }, false},
    };
    for (const Case& c : cases) {
        const MapGrid<uint16_t> fine = FineGrid(10, 10, c.type);
        const MapGrid<uint8_t> map = Compute(fine, 0);
        const MapGrid<uint8_t> expected = [&] {
            MapGrid<uint8_t> m;
            m.Allocate(10, 10);
            for (int32_t x = 0; x < 10; ++x)
                for (int32_t y = 0; y < 10; ++y) {
                    const bool kept = (x == 2 || x == 7) && (y == 2 || y == 7);
                    m.At(x, y) = c.collapses && !kept ? 5 : TerrainCost(c.type(x, y), 0);
                }
            return m;
        }();
        for (int32_t y = 0; y < 10; ++y)
            EXPECT_EQ(Row(map, y), Row(expected, y)) << c.what << " row " << y;
    }
}

// The battle's conditions, as the build reads them from the services.
class CostMapBuild : public ::testing::Test {
protected:
    class Services : public NullMapServices {
    public:
        int32_t WeatherCode() override { return weather; }
        int32_t weather = 0;
    };

    void SetUp() override
    {
        SetMapServices(&services_);
        ASSERT_TRUE(map_.LoadBlank());
    }
    void TearDown() override
    {
        SetMapServices(nullptr);
    }

    Services services_;
    BattleMap map_;
};

TEST_F(CostMapBuild, ComputedMapIsKeptUntilRenewedOrReleased)
{
    CostMaps& maps = map_.PathCostMaps();
    ASSERT_EQ(maps.Map(2), nullptr);
    BuildCostMaps(map_, 1, 2, 4406, {});
    ASSERT_NE(maps.Map(2), nullptr);
    EXPECT_TRUE(maps.IsComputed(2));
    EXPECT_EQ(maps.Map(3), nullptr);  // one class only
    ASSERT_EQ(maps.Map(2)->SizeX(), map_.FineWidth());
    ASSERT_EQ(maps.Map(2)->SizeY(), map_.FineHeight());

    // Open ground in the dry: 12 for vehicles, collapsed.
    EXPECT_EQ(maps.Map(2)->At(2, 2), 12);
    EXPECT_EQ(maps.Map(2)->At(3, 3), kCostCollapsed);

    // A second build, even for the other side and in mud, changes nothing.
    maps.Map(2)->At(3, 3) = 77;
    services_.weather = 5;
    BuildCostMaps(map_, 0, 2, 4407, {});
    EXPECT_EQ(maps.Map(2)->At(3, 3), 77);

    // Renewed for all classes: computed again on the next build, in mud now.
    BuildCostMaps(map_, 0, kAllMovementClasses, 4406, {});
    for (int32_t c = 0; c < kMovementClassCount; ++c) {
        ASSERT_NE(maps.Map(c), nullptr);
        EXPECT_FALSE(maps.IsComputed(c));
    }
    BuildCostMaps(map_, 0, 2, 4407, {});
    EXPECT_EQ(maps.Map(2)->At(2, 2), 28);
    EXPECT_EQ(maps.Map(2)->At(3, 3), kCostCollapsed);

    ReleaseCostMaps(map_);
    for (int32_t c = 0; c < kMovementClassCount; ++c)
        EXPECT_EQ(maps.Map(c), nullptr);
    BuildCostMaps(map_, 0, 7, 4406, {});  // no such class
    EXPECT_EQ(maps.Map(0), nullptr);
}

// The route search's key of a class's bytes lasts while they do: a build
// that changes nothing leaves it, a renewal, a computation or a release
// clears it.
TEST_F(CostMapBuild, KeySlotIsClearedWheneverTheBytesMayChange)
{
    CostMaps& maps = map_.PathCostMaps();
    EXPECT_EQ(maps.KeySlot(kMovementClassCount), nullptr);
    EXPECT_EQ(maps.KeySlot(-1), nullptr);
    auto keyed = [&] {
        *maps.KeySlot(2) = CostMapKey(*maps.Map(2));
        return *maps.KeySlot(2);
    };
    BuildCostMaps(map_, 1, 2, 4406, {});
    EXPECT_EQ(*maps.KeySlot(2), 0u);
    const uint64_t key = keyed();
    BuildCostMaps(map_, 0, 2, 4407, {});  // computed already
    EXPECT_EQ(*maps.KeySlot(2), key);
    BuildCostMaps(map_, 0, kAllMovementClasses, 4406, {});
    EXPECT_EQ(*maps.KeySlot(2), 0u);
    BuildCostMaps(map_, 1, 2, 4406, {});
    EXPECT_EQ(keyed(), key);  // the same bytes again
    maps.SetComputed(2, true);
    EXPECT_EQ(*maps.KeySlot(2), 0u);
    keyed();
    ReleaseCostMaps(map_);
    EXPECT_EQ(*maps.KeySlot(2), 0u);
    BuildCostMaps(map_, 1, 2, 4406, {});
    keyed();
    maps.Create(2, map_.FineWidth(), map_.FineHeight());
    EXPECT_EQ(*maps.KeySlot(2), 0u);
}

// Keys of maps: equal bytes and size give equal keys; any one byte changed,
// in the body or the tail, or the same bytes in another shape, another key.
TEST(CostMapKeys, EveryByteAndTheShapeCount)
{
    for (const auto& [w, h] : {std::pair{40, 37}, std::pair{3, 5}, std::pair{16, 1}}) {
        MapGrid<uint8_t> map;
        map.Allocate(w, h);
        for (size_t i = 0; i < map.Count(); ++i)
            map.Data()[i] = static_cast<uint8_t>(i * 7 % 251);
        const uint64_t key = CostMapKey(map);
        EXPECT_NE(key, 0u);
        MapGrid<uint8_t> same = map;
        EXPECT_EQ(CostMapKey(same), key);
        for (size_t i = 0; i < map.Count(); ++i) {
            same.Data()[i] ^= 0x10;
            ASSERT_NE(CostMapKey(same), key) << w << "x" << h << " byte " << i;
            same.Data()[i] ^= 0x10;
        }
        MapGrid<uint8_t> turned;
        turned.Allocate(h, w);
        std::copy(map.Data(), map.Data() + map.Count(), turned.Data());
        if (w != h) {
            EXPECT_NE(CostMapKey(turned), key) << w << "x" << h;
        }
    }
}

// The builder's map against one computed afresh from the same inputs.
MapGrid<uint8_t> Fresh(const BattleMap& map, int32_t movementClass, int32_t ownSide, int32_t date,
                       std::span<const MinefieldRecord> minefields)
{
    const CostMapInputs in = CostMapInputsOf(map, ownSide, date, minefields);
    MapGrid<uint8_t> fresh;
    fresh.Allocate(map.FineWidth(), map.FineHeight());
    ComputeCostMap(fresh, movementClass, in);
    return fresh;
}

bool SameBytes(const MapGrid<uint8_t>& a, const MapGrid<uint8_t>& b)
{
    return a.SizeX() == b.SizeX() && a.SizeY() == b.SizeY() &&
           std::equal(a.Data(), a.Data() + a.Count(), b.Data());
}

// Bocage, a road, water with a bridge: every class and both sides see
// something of their own.
void PaintCountryside(BattleMap& map)
{
    for (int32_t y = 0; y < 8; ++y) {
        map.FillFineCell(4, y, kTerrainBocage, 0.0f);
        map.FillFineCell(9, y, kTerrainPavedRoad, 0.0f);
    }
    for (int32_t x = 0; x < 20; ++x)
        map.FillFineCell(x, 12, x == 9 ? kTerrainBridge : kTerrainWater, 0.0f);
}

// A map is released after every re-planning; the next build may take what
// it kept, so after each change a battle can make between two builds the
// map must still be the one the passes give.
TEST_F(CostMapBuild, EveryRebuildGivesTheMapOfTheInputsOfItsMoment)
{
    PaintCountryside(map_);
    std::vector<MinefieldRecord> fields = {{5, 1, 1, 150.0f, 150.0f}, {4, 0, 1, 90.0f, 210.0f}};
    int32_t date = 4406;
    BattleMap second;
    ASSERT_TRUE(second.LoadBlank());
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"as painted", [] {}},
        {"the same again", [] {}},
        {"a crater on the road", [&] { map_.SetFineCellType(95, 40, kTerrainHoleOpen, kTerrainHoleOpen << 10, 0); }},
        {"a fire", [&] { map_.FireGrid().At(9, 3) = 1; }},
        {"a minefield spotted", [&] { fields[0].spottedLevel = 2; fields[1].spottedLevel = 2; }},
        {"wet ground", [&] { services_.weather = 4; }},
        {"very muddy ground", [&] { services_.weather = 8; }},
        {"July 1944", [&] { date = 4407; }},
        {"the fire out", [&] { map_.FireGrid().At(9, 3) = 0; }},
        {"the bridge gone", [&] { map_.FillFineCell(9, 12, kTerrainDestroyedBridge, 0.0f); }},
    };
    for (const Step& step : steps) {
        step.change();
        for (int32_t c = 0; c < kMovementClassCount; ++c) {
            for (int32_t side = 0; side < 2; ++side) {
                ReleaseCostMaps(map_);
                BuildCostMaps(map_, side, c, date, fields);
                ASSERT_TRUE(SameBytes(*map_.PathCostMaps().Map(c), Fresh(map_, c, side, date, fields)))
                    << step.what << ": class " << c << " side " << side;
            }
        }
    }
    // Another battle's map keeps its own.
    PaintCountryside(second);
    second.FillFineCell(3, 3, kTerrainWoods, 0.0f);
    for (int32_t c = 0; c < kMovementClassCount; ++c) {
        BuildCostMaps(second, 1, c, date, fields);
        EXPECT_TRUE(SameBytes(*second.PathCostMaps().Map(c), Fresh(second, c, 1, date, fields))) << "class " << c;
    }
}

// A kept map is what a rebuild starts from while nothing it came from
// changed, and is dropped by any write of the terrain.
TEST_F(CostMapBuild, KeptGroundCostsServeUntilTheTerrainChanges)
{
    PaintCountryside(map_);
    BuildCostMaps(map_, 1, 0, 4406, {});
    const uint8_t painted = map_.PathCostMaps().Map(0)->At(0, 0);
    CostMaps::Kept& kept = *map_.PathCostMaps().KeptFor(0);
    ASSERT_EQ(kept.bytes.At(0, 0), painted);
    kept.bytes.At(0, 0) = 99;  // a mark only a reuse can show
    ReleaseCostMaps(map_);
    BuildCostMaps(map_, 0, 0, 4501, {});  // side and date do not count for infantry
    EXPECT_EQ(map_.PathCostMaps().Map(0)->At(0, 0), 99);

    // Even a write of the value a cell already holds.
    map_.SetFineCellType(300, 300, kTerrainOpen, 0, 0);
    ReleaseCostMaps(map_);
    BuildCostMaps(map_, 0, 0, 4501, {});
    EXPECT_EQ(map_.PathCostMaps().Map(0)->At(0, 0), painted);

    kept.bytes.At(0, 0) = 99;
    ForgetKeptCostMaps(map_);
    ReleaseCostMaps(map_);
    BuildCostMaps(map_, 0, 0, 4501, {});
    EXPECT_EQ(map_.PathCostMaps().Map(0)->At(0, 0), painted);
}

}  // namespace
