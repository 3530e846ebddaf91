#pragma once
// The benchmarks' 100 x 100-cell map of woods, fields, hedges and villages
// over rolling ground, from a fixed seed.
#include <memory>
#include <utility>

#include "foundation/random.h"
#include "map/battle_map.h"

inline constexpr int kCells = 100;

inline std::unique_ptr<BattleMap> MixedMap()
{
    SetRandomSeed(1944);
    MapPaint paint;
    paint.MakeBlank(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            paint.SetLevel(x, y, 3 + (x / 9 + y / 13) % 4);
            const int r = RandomInt(100);
            int code = 0;
            if (r < 15)
                code = 13 + r % 3;  // trees, woods, forest
            else if (r < 22)
                code = 16;  // fields
            else if (r < 25)
                code = 131 + r % 10;  // hedges
            else if (r < 26)
                code = 162 + r % 10;  // bocage
            else if (r < 28)
                code = 59 + RandomInt(24);  // buildings
            paint.cellCodes[paint.Index(x, y)] = static_cast<uint8_t>(code);
        }
    }
    auto map = std::make_unique<BattleMap>();
    map->LoadPaint(std::move(paint));
    return map;
}
