#pragma once
// What the battle view's last frame shows of the player's own units: how
// many are in the picture above the strip, and how many at a size a player
// reads.
#include <cstdint>

#include "battle/battle.h"
#include "platform/headless_backend.h"
#include "render/renderer.h"
#include "units/unit.h"

namespace e2e {

struct OwnUnitsSeen {
    int32_t own = 0;
    int32_t seen = 0;
    int32_t readable = 0;
};

// A man's height, two units, must stand this many pixels tall to be read.
constexpr float kReadablePixels = 16.0f;

inline OwnUnitsSeen CountOwnUnitsSeen(Battle& battle, int32_t side, platform::Size screen, int32_t stripHeight)
{
    OwnUnitsSeen count;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || static_cast<int32_t>(SideIndexOf(unit->side)) != side)
            continue;
        ++count.own;
        float x = unit->x, y = unit->y;
        if (!gRenderer->ProjectToScreen(x, y, unit->Elevation() + 1.0f, false) || x < 0.0f ||
            x >= static_cast<float>(screen.width) || y < 0.0f || y >= static_cast<float>(screen.height - stripHeight))
            continue;
        ++count.seen;
        float topX = unit->x, topY = unit->y;
        gRenderer->ProjectToScreen(topX, topY, unit->Elevation() + 3.0f, false);
        count.readable += y - topY >= kReadablePixels ? 1 : 0;
    }
    return count;
}

}  // namespace e2e
