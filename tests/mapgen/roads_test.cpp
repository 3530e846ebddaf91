#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "early_phases_test_support.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "mapgen/early_phases.h"

namespace {

constexpr uint8_t kRoad = kDirtRoadValue;

// A work grid over a w x h map with roads on the given work cells.
void Lay(MapWorkGrid& grid, int32_t w, int32_t h, const std::vector<std::pair<int32_t, int32_t>>& cells)
{
    grid.Allocate(w, h);
    for (const auto& [x, y] : cells)
        grid.At(x, y) = kRoad;
}

// A road from (x, y) toward each of the given directions, one cell long.
void Star(MapWorkGrid& grid, int32_t x, int32_t y, std::initializer_list<int32_t> directions)
{
    Lay(grid, 9, 9, {{x, y}});
    for (int32_t d : directions)
        grid.At(x + kMapGenDirections[d].dx, y + kMapGenDirections[d].dy) = kRoad;
}

}  // namespace

TEST(Roads, ReducedMaskDropsDiagonalsBesideAStraight)
{
    struct Case {
        std::initializer_list<int32_t> directions;
        int32_t full;
        int32_t reduced;
    };
    const Case cases[] = {
        {{1}, 2, 2},  // a lone diagonal counts
        {{0, 1}, 3, 1},  // beside direction 0
        {{1, 2}, 6, 4},  // beside direction 2
        {{7, 0}, 129, 1},  // direction 7 wraps beside 0
        {{1, 5}, 34, 34},  // a diagonal line
        {{0, 3, 6}, 73, 73},  // 3 sits beside 2 and 4, both free
        {{0, 1, 2, 3, 4, 5, 6, 7}, 255, 85},
    };
    for (const Case& c : cases) {
        MapWorkGrid grid;
        Star(grid, 4, 4, c.directions);
        EXPECT_EQ(FullRoadMask(grid, 4, 4, kRoad), c.full);
        EXPECT_EQ(ReducedRoadMask(grid, 4, 4, kRoad), c.reduced);
    }
}

TEST(Roads, NoReducedMaskGivesAPieceThatPairsADiagonalWithAStraight)
{
    std::set<int32_t> reachable;
    for (int32_t full = 0; full < 256; ++full) {
        std::initializer_list<int32_t> none{};
        MapWorkGrid grid;
        Star(grid, 4, 4, none);
        for (int32_t d = 0; d < 8; ++d)
            if ((full & (1 << d)) != 0)
                grid.At(4 + kMapGenDirections[d].dx, 4 + kMapGenDirections[d].dy) = kRoad;
        reachable.insert(kRoadPieceByMask[ReducedRoadMask(grid, 4, 4, kRoad)]);
    }
    for (int32_t p = 13; p <= 24; ++p)
        EXPECT_EQ(reachable.count(p), 0u) << p;
    for (int32_t p = 30; p <= 37; ++p)
        EXPECT_EQ(reachable.count(p), 0u) << p;
    // Every other piece can be drawn.
    EXPECT_EQ(reachable.size(), 50u - 12u - 8u + 1u);  // plus "no piece"
}

TEST(Roads, JointsGainTheStraightNeighbourThatMakesThemDrawable)
{
    struct Case {
        std::initializer_list<int32_t> directions;
        int32_t filled;
    };
    const Case cases[] = {
        {{1, 4, 7}, 0}, {{1, 3, 6}, 2}, {{0, 3, 5}, 4}, {{2, 5, 7}, 6},
        {{0, 3, 6}, 4}, {{0, 2, 5}, 6}, {{2, 4, 7}, 0}, {{1, 4, 6}, 2},
    };
    for (const Case& c : cases) {
        MapWorkGrid grid;
        Star(grid, 4, 4, c.directions);
        const int32_t before = FullRoadMask(grid, 4, 4, kRoad);
        MendRoadJoints(grid, kRoad);
        EXPECT_EQ(grid.At(4 + kMapGenDirections[c.filled].dx, 4 + kMapGenDirections[c.filled].dy), kRoad)
            << "mask " << before;
        EXPECT_NE(kRoadPieceByMask[ReducedRoadMask(grid, 4, 4, kRoad)], 0) << "mask " << before;
    }
    // A drawable three-way junction is left alone.
    MapWorkGrid tee;
    Star(tee, 4, 4, {0, 2, 4});
    MendRoadJoints(tee, kRoad);
    EXPECT_EQ(FullRoadMask(tee, 4, 4, kRoad), 21);
}

TEST(Roads, JointsMayReachTheBorderRing)
{
    // The map's last row (work y = 9 of a 9 x 9 map), roads toward 1, 4
    // and 7: the neighbour filled in direction 0 lies on the ring.
    MapWorkGrid grid;
    Star(grid, 3, 9, {1, 4, 7});
    MendRoadJoints(grid, kRoad);
    EXPECT_EQ(grid.At(3, 10), kRoad);
}

TEST(Roads, CleanUpRemovesLoneCellsAndDeadEndsAheadOfTheScan)
{
    // A 2 x 2 block of road at work (5..6, 5..6) with a tail of two cells
    // toward +x and one of two toward -x. The scan runs from high x down:
    // the +x tail goes end first and is gone; on the -x side the far cell
    // goes after its neighbour was judged, which is left a dead end that
    // keeps its road value but gets no piece.
    MapWorkGrid grid;
    Lay(grid, 10, 10, {{5, 5}, {6, 5}, {5, 6}, {6, 6}, {7, 5}, {8, 5}, {4, 5}, {3, 5}, {2, 9}});
    ClearRoadEnds(grid, kRoad);
    EXPECT_EQ(grid.At(8, 5), 0);
    EXPECT_EQ(grid.At(7, 5), 0);
    EXPECT_EQ(grid.At(3, 5), 0);
    EXPECT_EQ(grid.At(2, 9), 0);  // lone
    EXPECT_EQ(grid.At(4, 5), kRoad);
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{5, 5}, {6, 5}, {5, 6}, {6, 6}})
        EXPECT_EQ(grid.At(x, y), kRoad);

    BattleMap map;
    MakeBlankMap(map, 10, 10);
    WriteRoadPieces(map, grid, kRoad);
    EXPECT_EQ(map.Cell(3, 4).overlayCode, 0);  // the stranded end
    EXPECT_EQ(map.Cell(4, 4).overlayCode, 45 + 27 - 1);  // +y, +x, -x: piece 27
}

TEST(Roads, PiecesArePavedOnlyForTowns)
{
    MapWorkGrid grid;
    Lay(grid, 6, 6, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}});
    BattleMap dirt;
    MakeBlankMap(dirt, 6, 6);
    WriteRoadPieces(dirt, grid, kDirtRoadValue);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(dirt.Cell(i, 2).overlayCode, 45 + 2 - 1) << i;  // piece 2: east-west

    for (int32_t x = 0; x <= 7; ++x)
        grid.At(x, 3) = kPavedRoadValue;
    BattleMap paved;
    MakeBlankMap(paved, 6, 6);
    WriteRoadPieces(paved, grid, kPavedRoadValue);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(paved.Cell(i, 2).overlayCode, 96 + 2 - 1) << i;
    EXPECT_EQ(paved.Cell(0, 0).overlayCode, 0);
}

TEST(Roads, RuralMapsWithoutRadialRoadsAreEmptyUnlessWide)
{
    // n = 857 or less: no edge road either, so a map whose first draw is not
    // 0 has no road at all.
    int32_t empty = 0;
    int32_t withRoads = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SetRandomSeed(seed);
        const bool radials = RandomInt(3) == 0;
        BattleMap map;
        MakeBlankMap(map, 42, 42);
        MapWorkGrid grid;
        grid.Allocate(42, 42);
        RandomMapContext context;
        context.mapType = 3;
        context.n = 857;
        context.centreX = 21;
        context.centreY = 22;
        SetRandomSeed(seed);
        GenerateRoads(map, context, grid);
        int32_t roads = 0;
        for (int32_t i = 0; i < 42; ++i)
            for (int32_t j = 0; j < 42; ++j)
                roads += map.Cell(i, j).overlayCode != 0;
        if (radials) {
            EXPECT_GT(roads, 0) << seed;
            ++withRoads;
        } else {
            EXPECT_EQ(roads, 0) << seed;
            ++empty;
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(withRoads, 0);
}

TEST(Roads, GeneratedNetworksAreDrawableAndLeaveTheMap)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "type " << mapType << " seed " << seed);
            BattleMap map;
            MakeBlankMap(map, 60, 45);
            map.Cell(10, 10).cellCode = 33;
            MapWorkGrid grid;
            grid.Allocate(60, 45);
            RandomMapContext context;
            context.mapType = mapType;
            context.n = RandomMapSizeMeasure(1200.0f, 900.0f);
            SetRandomSeed(seed);
            PickCentrePoint(1200.0f, 900.0f, context);
            const float before = map.CellElevation(5, 5);
            GenerateRoads(map, context, grid);
            EXPECT_EQ(map.Cell(10, 10).cellCode, 33);
            EXPECT_EQ(map.CellElevation(5, 5), before);
            const uint8_t value = mapType == 0 ? kPavedRoadValue : kDirtRoadValue;
            int32_t pieces = 0;
            for (int32_t x = 1; x <= 60; ++x) {
                for (int32_t y = 1; y <= 45; ++y) {
                    const uint8_t code = map.Cell(x - 1, y - 1).overlayCode;
                    ASSERT_TRUE(grid.At(x, y) == 0 || grid.At(x, y) == value);
                    if (code == 0)
                        continue;
                    ++pieces;
                    const int32_t piece = code - (value == kPavedRoadValue ? 96 : 45) + 1;
                    ASSERT_GE(piece, 1);
                    ASSERT_LE(piece, 50);
                    ASSERT_FALSE((piece >= 13 && piece <= 24) || (piece >= 30 && piece <= 37)) << piece;
                    // The piece is the one the surviving neighbours call for.
                    ASSERT_EQ(piece, kRoadPieceByMask[ReducedRoadMask(grid, x, y, value)]);
                }
            }
            if (mapType != 3) {
                EXPECT_GT(pieces, 0);
            }
        }
    }
}
