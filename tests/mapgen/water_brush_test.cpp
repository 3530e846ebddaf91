/*
 * Checks water and marsh, their levelling, and the brush and rough patches. Paint builds a small
 * map from text, and Stretches finds connected areas so that their heights can be compared. Most
 * tests take a snapshot, run a phase and compare with it; a snapshot is a flat list in which cell
 * (x, y) is at x * height + y. Where no cell is free, the tests count draws from a known seed, so
 * a change in the number of draws breaks them even if the map looks right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"
#include "prepared_map.h"

namespace {

constexpr uint32_t kWaterSeed = 4242;

// Rows from y = 0 up: W water, M marsh, # building, . open.
void Paint(BattleMap& map, const std::vector<std::string>& rows)
{
    // The width comes from the first row, so the rows must be equally long; a shorter one would be
    // read past its end.
    MakeBlankMap(map, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < map.Height(); ++y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            map.Cell(x, y).cellCode = c == 'W' ? kTerrainWater : c == 'M' ? kTerrainMarsh : c == '#' ? 60 : 0;
            // A step in x adds 1 and a step in y adds 3, so no two neighbours start level and a
            // cell that levelling missed shows up.
            map.SetCellElevation(x, y, static_cast<float>(40 + x + 3 * y));
        }
    }
}

// The four-connected stretches of one code, as lists of cells.
std::vector<std::vector<CellPosition>> Stretches(const BattleMap& map, uint8_t code)
{
    std::vector<std::vector<CellPosition>> stretches;
    std::vector<bool> seen(static_cast<size_t>(map.Width() * map.Height()), false);
    auto index = [&](int32_t x, int32_t y) { return static_cast<size_t>(x * map.Height() + y); };
    for (int32_t x = 0; x < map.Width(); ++x) {
        for (int32_t y = 0; y < map.Height(); ++y) {
            if (map.Cell(x, y).cellCode != code || seen[index(x, y)])
                continue;
            std::vector<CellPosition> stretch = {{x, y}};
            seen[index(x, y)] = true;
            // The list grows while it is walked, which makes it the queue of a flood fill. The
            // loop needs an index and a copy of the cell, since push_back may move the elements.
            for (size_t i = 0; i < stretch.size(); ++i) {
                const CellPosition at = stretch[i];
                const CellPosition next[4] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
                for (const CellPosition& n : next) {
                    // The bounds test comes first because the next one reads the cell. Marking a
                    // cell when it is queued keeps it from entering the list twice.
                    if (IsInsideMap(map, n.x, n.y) && map.Cell(n.x, n.y).cellCode == code && !seen[index(n.x, n.y)]) {
                        seen[index(n.x, n.y)] = true;
                        stretch.push_back(n);
                    }
                }
            }
            stretches.push_back(stretch);
        }
    }
    return stretches;
}

}  // namespace

TEST(WaterAndMarsh, LevellingPullsAStretchDownToItsLowestCellWhereverItLies)
{
    const std::vector<std::string> rows = {
        "WWWWWWW.",
        "......WM",
        ".WWWWWWM",
        ".W....MM",
        ".WWWWW..",
        "......W.",
    };
    // The winding water is one stretch from (0, 0) to (5, 4). The low cell is tried at both ends
    // and at three places between, so levelling can't pass by following one scan direction.
    const CellPosition lowCells[] = {{0, 0}, {5, 4}, {6, 1}, {3, 2}, {1, 3}};
    for (const CellPosition low : lowCells) {
        SCOPED_TRACE(low.x * 10 + low.y);
        BattleMap map;
        Paint(map, rows);
        // The other cells start at 40 or more, so 5 is the lowest wherever it is put. It has to be
        // set before the snapshot, which supplies the expected heights.
        map.SetCellElevation(low.x, low.y, 5.0f);
        const auto original = Snapshot(map);
        LevelWaterAndMarsh(map);
        for (int32_t x = 0; x < map.Width(); ++x) {
            for (int32_t y = 0; y < map.Height(); ++y) {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                const float was = original[static_cast<size_t>(x * map.Height() + y)].elevation;
                // It touches (5, 4) only at a corner, and corners don't join a stretch. Its height
                // stays at 40 + 6 + 15 = 61.
                const bool isolated = x == 6 && y == 5;
                if (c == 'W' && !isolated) {
                    EXPECT_EQ(map.CellElevation(x, y), 5.0f) << x << "," << y;
                } else if (c == 'M') {  // beside lower water, levelled on its own to (7, 1)
                    EXPECT_EQ(map.CellElevation(x, y), 50.0f) << x << "," << y;
                } else {
                    EXPECT_EQ(map.CellElevation(x, y), was) << x << "," << y;
                }
            }
        }
    }
}

TEST(WaterAndMarsh, EveryStretchEndsAtItsLowestElevationAndNoGroundRises)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        SCOPED_TRACE(mapType);
        BattleMap map;
        MakeBlankMap(map, 60, 50);
        ShapeGround(map);
        FillEarlierPhases(map);
        const auto before = Snapshot(map);
        RandomMapContext context = ContextFor(map, mapType);
        context.n = 3000;
        SetRandomSeed(kWaterSeed);
        PlaceWaterAndMarsh(map, context);
        int32_t levelled = 0;
        for (uint8_t code : {uint8_t{kTerrainWater}, uint8_t{kTerrainMarsh}}) {
            for (const auto& stretch : Stretches(map, code)) {
                // The lowest height is taken from the snapshot, but over the stretch as it stands
                // after the phase, so areas that grew together must share one level.
                float lowest = 1e9f;
                for (const CellPosition at : stretch)
                    lowest = std::min(lowest, before[static_cast<size_t>(at.x * 50 + at.y)].elevation);
                for (const CellPosition at : stretch)
                    EXPECT_EQ(map.CellElevation(at.x, at.y), lowest);
                levelled += static_cast<int32_t>(stretch.size());
            }
        }
        // Without any water or marsh the loops above would check nothing.
        EXPECT_GT(levelled, 0);
        for (int32_t x = 0; x < 60; ++x) {
            for (int32_t y = 0; y < 50; ++y) {
                const uint8_t code = map.Cell(x, y).cellCode;
                if (code != kTerrainWater && code != kTerrainMarsh) {
                    EXPECT_EQ(map.CellElevation(x, y), before[static_cast<size_t>(x * 50 + y)].elevation);
                }
            }
        }
    }
}

TEST(WaterAndMarsh, BlobsOnTakenCellsWriteNothingAndAnEdgeWalkerStays)
{
    // A town of 2,000 m: base trunc(trunc(50) x 0.7) = 35 blobs at p = 1.
    RandomMapContext context;
    context.mapType = 0;
    context.n = 2000;
    SetRandomSeed(kWaterSeed);
    const float p = RandomFraction();
    // Squaring favours small counts: p = 0.5 gives 0.25 * 35 = 8.75, cut to 8. The count must
    // exceed 1 so that the one-cell map also sees blobs that come too late.
    const int32_t count = TruncateToInt32(static_cast<double>(p) * p * 35);
    ASSERT_GT(count, 1);

    // Nowhere free: three draws per blob and nothing written.
    BattleMap full;
    MakeBlankMap(full, 20, 20);
    for (int32_t x = 0; x < 20; ++x)
        for (int32_t y = 0; y < 20; ++y)
            full.Cell(x, y).cellCode = static_cast<uint8_t>(x % 2 == 0 ? kTerrainField : 100 + y);
    const auto before = Snapshot(full);
    SetRandomSeed(kWaterSeed);
    PlaceWaterAndMarsh(full, context);
    EXPECT_EQ(DrawsSince(kWaterSeed), 1 + 3 * count);
    EXPECT_TRUE(Snapshot(full) == before);

    // One cell: the first blob fills it, cannot move off it and meets it
    // again at its next step if its walk goes on; the other blobs find it
    // taken.
    BattleMap single;
    MakeBlankMap(single, 1, 1);
    SetRandomSeed(kWaterSeed);
    PlaceWaterAndMarsh(single, context);
    // The two extra draws are made by the blob that found the cell free; the others again cost
    // three each.
    EXPECT_EQ(DrawsSince(kWaterSeed), 1 + 3 * count + 2);
    const uint8_t code = single.Cell(0, 0).cellCode;
    EXPECT_TRUE(code == kTerrainWater || code == kTerrainMarsh) << int{code};
}

TEST(BrushAndRough, PatchesFillOnlyFreeCellsOfTheirTwoKinds)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        SCOPED_TRACE(mapType);
        BattleMap map;
        MakeBlankMap(map, 60, 60);
        FillEarlierPhases(map);
        const auto before = Snapshot(map);
        RandomMapContext context = ContextFor(map, mapType);
        context.n = 4000;
        SetRandomSeed(kWaterSeed + static_cast<uint32_t>(mapType));
        PlaceBrushAndRough(map, context);
        const int32_t brush = CountCode(map, kTerrainBrush);
        const int32_t rough = CountCode(map, kTerrainRough);
        EXPECT_GT(brush, 0);
        EXPECT_GT(rough, 0);
        // Codes 47 and 59 to 90 are set aside as the work of earlier phases; whatever else is on
        // the map must be brush or rough.
        EXPECT_EQ(brush + rough, CountCells(map, [](uint8_t c) { return c != 0; }) -
                                     CountCells(map, [](uint8_t c) { return c == 47 || (c >= 59 && c <= 90); }));
        // Jumps of up to two cells leave loose patches: some cell has no
        // patch cell of its kind among its eight neighbours.
        int32_t lonely = 0;
        for (int32_t x = 1; x < 59; ++x) {
            for (int32_t y = 1; y < 59; ++y) {
                const uint8_t code = map.Cell(x, y).cellCode;
                if ((code != kTerrainBrush && code != kTerrainRough) ||
                    before[static_cast<size_t>(x * 60 + y)].cellCode != 0)
                    continue;
                bool alone = true;
                for (const MapGenDirection& step : kMapGenDirections)
                    alone = alone && map.Cell(x + step.dx, y + step.dy).cellCode != code;
                lonely += alone ? 1 : 0;
            }
        }
        EXPECT_GT(lonely, 0);
    }
}

TEST(BrushAndRough, NowhereFreeEachPatchDrawsOnlyItsStart)
{
    const uint32_t seeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    int32_t scaled = 0;
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        BattleMap map;
        MakeBlankMap(map, 8, 8);
        // An overlay alone is enough to make a cell unavailable, even with cell code 0.
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 0; y < 8; ++y)
                map.Cell(x, y).overlayCode = 1;
        RandomMapContext context;
        context.mapType = 3;
        context.n = 2000;  // base trunc(76.9) = 76
        SetRandomSeed(seed);
        // The result isn't needed, but the draw is: without it the later ones would be out of step
        // with the phase.
        RandomInt(4);
        int32_t base = 76;
        // Three draws come before the patches: RandomInt(4), RandomInt(8) and the fraction for the
        // count. A scaled base takes a fourth.
        int64_t setup = 3;
        if (RandomInt(8) == 0) {
            base = TruncateToInt32(static_cast<double>(RandomFloat(8.0f)) * base);
            ++setup;
            ++scaled;
        }
        // With base 76 a fraction of 0.25 gives 38 patches, and the count stays below 152.
        const int32_t count = TruncateToInt32(static_cast<double>(RandomFraction()) * 2.0 * base);
        SetRandomSeed(seed);
        PlaceBrushAndRough(map, context);
        EXPECT_EQ(DrawsSince(seed), setup + 3 * count);
    }
    EXPECT_GT(scaled, 0);  // the table covers a scaled base
}
