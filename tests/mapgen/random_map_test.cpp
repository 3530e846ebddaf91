/*
 * Runs the phases that follow the buildings on small maps prepared by hand, and checks what they
 * may write, what they must leave alone and that the same seed gives the same result. A test
 * builds the map, derives a context from it, sets the seed and then runs either one phase or all
 * five. Snapshots taken before and after expose every changed cell, while the golden test turns
 * the finished map into text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"
#include "prepared_map.h"
#include "text_golden.h"

namespace {

// The order is part of the result: a phase meets the cells that earlier ones filled, and all draw
// from the same random state, so swapping two calls would change the golden maps.
void RunLaterPhases(BattleMap& map, const RandomMapContext& context)
{
    PlaceFields(map, context);
    PlaceWallsAndHedges(map, context);
    PlaceWaterAndMarsh(map, context);
    PlaceBrushAndRough(map, context);
    PlaceTrees(map, context);
}

// Walls and hedges are two separate closed ranges, so a code lying between them is not accepted.
bool IsWallOrHedge(uint8_t code)
{
    return (code >= kFirstWallPiece && code <= kLastWallPiece) || (code >= kFirstHedgePiece && code <= kLastHedgePiece);
}

// Codes, then elevations to the last bit of a float.
std::string Describe(const BattleMap& map)
{
    std::ostringstream out;
    out << map.Width() << " x " << map.Height() << "\n";
    // Rows go from the highest y down, so y grows upwards in the text.
    for (int32_t y = map.Height() - 1; y >= 0; --y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            char text[8];
            std::snprintf(text, sizeof text, "%4d", map.Cell(x, y).cellCode);
            out << text;
        }
        out << "\n";
    }
    for (int32_t y = map.Height() - 1; y >= 0; --y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            char text[24];
            // Nine significant digits are enough to tell any two different floats apart.
            std::snprintf(text, sizeof text, " %.9g", static_cast<double>(map.CellElevation(x, y)));
            out << text;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace

TEST(RandomMap, LaterPhasesKeepTheMapsSize)
{
    // The frame has always resized the map before these phases.
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        BattleMap map;
        // The sides differ, so a swapped width and height would be noticed.
        MakeBlankMap(map, 37, 23);
        RandomMapContext context = ContextFor(map, mapType, 3);
        SetRandomSeed(8);
        RunLaterPhases(map, context);
        EXPECT_EQ(map.Width(), 37);
        EXPECT_EQ(map.Height(), 23);
    }
}

TEST(RandomMap, EachPhaseWritesOnlyItsOwnCodesWhereItMay)
{
    struct Phase {
        const char* name;
        void (*run)(BattleMap&, const RandomMapContext&);
        bool (*writes)(uint8_t code);
        bool overRoads;  // cells with a road piece and no code are open to it
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers in the
    // struct.
    const Phase phases[] = {
        {"fields", PlaceFields, [](uint8_t c) { return c == kTerrainField; }, false},
        {"walls", PlaceWallsAndHedges, IsWallOrHedge, false},
        {"water", PlaceWaterAndMarsh, [](uint8_t c) { return c == kTerrainWater || c == kTerrainMarsh; }, false},
        {"brush", PlaceBrushAndRough, [](uint8_t c) { return c == kTerrainBrush || c == kTerrainRough; }, false},
        {"trees", PlaceTrees, [](uint8_t c) { return c >= kTerrainTrees && c <= kTerrainForest; }, true},
    };
    for (const Phase& phase : phases) {
        for (int32_t mapType = 0; mapType < 4; ++mapType) {
            SCOPED_TRACE(std::string(phase.name) + " " + std::to_string(mapType));
            BattleMap map;
            MakeBlankMap(map, 70, 50);
            // Uneven ground is needed for the elevation check below, since levelling flat ground
            // would change nothing.
            ShapeGround(map);
            FillEarlierPhases(map);
            RandomMapContext context = ContextFor(map, mapType, 2);
            // A map of 70 by 50 cells measures 1,183 by itself.
            context.n = 4000;  // plenty of everything on a small map
            const auto before = Snapshot(map);
            SetRandomSeed(555);
            phase.run(map, context);
            const auto after = Snapshot(map);
            int32_t written = 0;
            // Both snapshots list cells in the same order, so one index means the same cell in
            // each.
            for (size_t i = 0; i < after.size(); ++i) {
                const CellState& was = before[i];
                const CellState& now = after[i];
                EXPECT_EQ(now.overlayCode, was.overlayCode);
                // Ground may only sink, and only in cells that end up as water or marsh.
                if (now.elevation != was.elevation) {
                    EXPECT_TRUE(now.cellCode == kTerrainWater || now.cellCode == kTerrainMarsh);
                    EXPECT_LT(now.elevation, was.elevation);
                }
                // Skips untouched cells, and also those where a phase laid the code that was
                // already there.
                if (now.cellCode == was.cellCode)
                    continue;
                ++written;
                EXPECT_TRUE(phase.writes(now.cellCode)) << int{now.cellCode};
                EXPECT_EQ(was.cellCode, 0);
                EXPECT_TRUE(was.overlayCode == 0 || phase.overRoads);
            }
            // Without this, a phase that wrote nothing would pass all the checks above.
            EXPECT_GT(written, 0);
        }
    }
}

TEST(RandomMap, UnknownMapTypesLeaveTheMapAndTheGeneratorAlone)
{
    // -1 and 4 lie directly on either side of the valid types 0 to 3.
    for (int32_t mapType : {-1, 4, 99}) {
        BattleMap map;
        MakeBlankMap(map, 30, 30);
        RandomMapContext context = ContextFor(map, mapType);
        const auto before = Snapshot(map);
        SetRandomSeed(31);
        RunLaterPhases(map, context);
        // Not even a count may be drawn for an unknown type.
        EXPECT_EQ(GetRandomSeed(), 31u);
        EXPECT_TRUE(Snapshot(map) == before);
    }
}

// The five phases on a prepared map of each type, against checked-in text
// (GAME_UPDATE_GOLDEN=1 rewrites it).
TEST(RandomMap, LaterPhasesMatchTheirGoldenMaps)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        SCOPED_TRACE(mapType);
        std::string described[2];
        // Each pass rebuilds the map and sets the seed anew, so a difference between the two texts
        // points to state carried over between runs rather than to changed output.
        for (std::string& text : described) {
            BattleMap map;
            MakeBlankMap(map, 40, 32);
            ShapeGround(map);
            FillEarlierPhases(map);
            // The tree density follows the type, so the four golden maps cover densities 0 to 3.
            RandomMapContext context = ContextFor(map, mapType, mapType % 4);
            context.n = 2500;
            // Moves the centre off the middle, which would be (20, 16) here.
            context.centreX = 22;
            context.centreY = 14;
            SetRandomSeed(1944u + static_cast<uint32_t>(mapType));
            RunLaterPhases(map, context);
            text = Describe(map);
        }
        EXPECT_EQ(described[0], described[1]);  // the same seed, the same map

        ExpectMatchesTextGolden("mapgen", "later_phases_" + std::to_string(mapType) + ".txt", described[0]);
    }
}
