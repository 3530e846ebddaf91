#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "mapgen/random_map.h"

// Maps prepared by hand for the phases after the buildings.

// A blank map of w x h cells.
inline void MakeBlankMap(BattleMap& map, int32_t w, int32_t h)
{
    ASSERT_TRUE(map.Resize(static_cast<float>(20 * w), static_cast<float>(20 * h), nullptr));
}

// The context the frame would give such a map, centre in the middle.
inline RandomMapContext ContextFor(const BattleMap& map, int32_t mapType, int32_t treeDensity = 1)
{
    RandomMapContext context;
    context.mapType = mapType;
    context.treeDensity = treeDensity;
    context.n = static_cast<int32_t>(std::sqrt(static_cast<double>(map.SizeX()) * map.SizeY()));
    context.centreX = map.Width() / 2;
    context.centreY = map.Height() / 2;
    return context;
}

// What an earlier phase leaves: a road along a row and one down a column,
// a block of buildings and a paved square.
inline void FillEarlierPhases(BattleMap& map)
{
    for (int32_t x = 0; x < map.Width(); ++x)
        map.Cell(x, map.Height() / 3).overlayCode = 1;
    for (int32_t y = 0; y < map.Height(); ++y)
        map.Cell(map.Width() / 4, y).overlayCode = 2;
    for (int32_t x = map.Width() / 2; x < map.Width() / 2 + 4 && x < map.Width(); ++x)
        for (int32_t y = map.Height() / 2; y < map.Height() / 2 + 3 && y < map.Height(); ++y)
            map.Cell(x, y).cellCode = static_cast<uint8_t>(59 + (x + y) % 32);
    for (int32_t x = 2; x < 6 && x < map.Width(); ++x)
        map.Cell(x, map.Height() - 1).cellCode = 47;
}

// Rolling ground, so that levelling has something to level.
inline void ShapeGround(BattleMap& map)
{
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y)
            map.SetCellElevation(x, y, static_cast<float>(10 + (x * 7 + y * 13) % 23) * 1.25f);
}

struct CellState {
    uint8_t cellCode;
    uint8_t overlayCode;
    float elevation;
    bool operator==(const CellState&) const = default;
};

inline std::vector<CellState> Snapshot(const BattleMap& map)
{
    std::vector<CellState> cells;
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y)
            cells.push_back({map.Cell(x, y).cellCode, map.Cell(x, y).overlayCode, map.CellElevation(x, y)});
    return cells;
}

inline int32_t CountCells(const BattleMap& map, const std::function<bool(uint8_t code)>& match)
{
    int32_t count = 0;
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y)
            count += match(map.Cell(x, y).cellCode) ? 1 : 0;
    return count;
}

inline int32_t CountCode(const BattleMap& map, uint8_t code)
{
    return CountCells(map, [code](uint8_t c) { return c == code; });
}

// The number of draws (RandomInt, RandomFloat or RandomFraction) since the
// generator was seeded with `seed`; -1 past `limit`.
inline int64_t DrawsSince(uint32_t seed, int64_t limit = 10'000'000)
{
    const uint32_t now = GetRandomSeed();
    SetRandomSeed(seed);
    for (int64_t raw = 0; raw <= 2 * limit; ++raw) {
        if (GetRandomSeed() == now) {
            SetRandomSeed(now);
            return raw / 2;
        }
        RawRandom();
    }
    SetRandomSeed(now);
    return -1;
}
