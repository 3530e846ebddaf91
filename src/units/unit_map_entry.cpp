/*
 * Puts a unit on the battle map, shifts it into a given area, or takes it off. Entry from outside
 * and the area move both search for a spot, accept it only if IsPassableAt agrees, and then bring
 * carried units along; a unit that is itself riding is left alone. Leaving sets offMapState, after
 * which entry returns true at once without moving the unit.
 */
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kWalkSteps = 1000;
constexpr int32_t kWalkCandidates = 100;

bool Inside(const BattleMap& map, float x, float y)
{
    return x >= 0.0f && x < map.SizeX() && y >= 0.0f && y < map.SizeY();
}

// A draw of 20 turns a negative v into 30, and a v at or past size into size - 30; a v already in
// range is kept.
float IntoRange(float v, float size)
{
    if (v < 0.0f) {
        const float draw = RandomFloat(50.0f);
        return draw + 10.0f;
    }
    if (v >= size) {
        const float draw = RandomFloat(50.0f);
        return size - (draw + 10.0f);
    }
    return v;
}

}  // namespace

bool Unit::EnterMap()
{
    if (offMapState != 0 || IsRiding(false))
        return true;
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    if (map == nullptr)
        return false;
    // Once the battle counter passes 1, a mobile unit already on the map is placed again around
    // its own position.
    if (inPlay && CanMove() && services.OperationBattleCounter() > 1 && Inside(*map, x, y))
        PlaceNear(x, y, true, false, false);
    if (Inside(*map, x, y))
        return true;
    if (!inPlay || !CanMove())
        return false;
    x = IntoRange(x, map->SizeX());
    y = IntoRange(y, map->SizeY());
    // Random walk of at most 20 per axis and step, ending at the first passable point; it may also
    // run out of steps, hence the second test below.
    for (int32_t step = 0; step < kWalkSteps && !IsPassableAt(x, y, true); ++step) {
        bool moved = false;
        for (int32_t i = 0; i < kWalkCandidates && !moved; ++i) {
            const float nx = x + RandomFloat(40.0f) - 20.0f;
            const float ny = y + RandomFloat(40.0f) - 20.0f;
            if (Inside(*map, nx, ny)) {
                x = nx;
                y = ny;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    if (!Inside(*map, x, y) || !IsPassableAt(x, y, true))
        return false;
    MoveCarriedUnits();
    if (heightAboveGround > 0.0f)
        heightAboveGround = 0.0f;
    return true;
}

void Unit::MoveIntoArea(float left, float top, float right, float bottom)
{
    if (IsRiding(false))
        return;
    if (left <= x && x <= right && bottom <= y && y <= top)
        return;
    setupZone = side == SideByte::kGerman ? 4 : 1;
    UnitServices& services = Context();
    // Undone on the last line, so no return may come in between.
    services.HideBattle(true);
    const float startX = x;
    const float startY = y;
    const float midX = static_cast<float>(TruncateToInt32((left + right) / 2.0f));
    const float midY = static_cast<float>(TruncateToInt32((bottom + top) / 2.0f));
    float m = RandomFloat(80.0f);
    bool placed = false;
    // Each try aims 20 deeper into the area, but never past its middle: with left 100, right 300,
    // startX 50 and a draw of 30, gx is 150, 170, 190, then 200. An axis already within bounds
    // keeps its start value.
    for (int32_t attempt = 0; attempt < 4 && !placed; ++attempt) {
        m += 20.0f;
        float gx = startX;
        if (startX < left)
            gx = midX < left + m ? midX : left + m;
        else if (startX > right)
            gx = midX > right - m ? midX : right - m;
        float gy = startY;
        if (startY < bottom)
            gy = midY < bottom + m ? midY : bottom + m;
        else if (startY > top)
            gy = midY > top - m ? midY : top - m;
        PlaceNear(gx, gy, attempt < 2, false, false);
        BattleMap* map = services.OperationMap();
        placed = IsPassableAt(x, y, true) && map != nullptr && Inside(*map, x, y);
    }
    if (placed) {
        MoveCarriedUnits();
        heightAboveGround = 0.0f;
    } else {
        x = startX;
        y = startY;
    }
    services.HideBattle(false);
}

void Unit::LeaveMap()
{
    UnitServices& services = Context();
    offMapState = 1;
    // A surrendered unit never gets state 2 here, whichever edge it stands on.
    if (HasSurrendered()) {
        auto* infantry = dynamic_cast<Infantry*>(this);
        if (infantry != nullptr && !services.IsOnFriendlyEdge(*this)) {
            infantry->surrendered = false;
            infantry->released = true;
        }
    } else if (countsForScore && services.IsOnExitEdge(*this)) {
        offMapState = 2;
    }
    if (services.SelectedUnit() == this)
        services.SelectUnit(nullptr);
    speed = 0.0f;
    waypointCount = 0;
    // Leaving costs no men.
    const int32_t saved = casualties;
    Eliminate();
    casualties = saved;
    stateChanged = false;
    spotLevel = kSpotNone;
    gUnitStateChanged = true;
    ReleaseAsTarget(false, true, false);
}
