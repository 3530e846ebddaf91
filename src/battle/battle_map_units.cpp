/*
 * Carries changes of the map over to the units and tells the map whether a hidden foxhole is seen.
 * A foxhole question comes in through BattleFoxholeWatch, which adds the battle's map, units and
 * light, and the search ends at the first unit that passes CanRevealFoxhole. A collapse runs in a
 * fixed order: units are hit, area fire into the feature ends depending on who was caught there,
 * and waypoints on its upper level are lowered. Retreats are only chosen here; the battle's unit
 * hooks carry them out.
 */
#include "battle/battle_map_units.h"

#include <cmath>

#include "battle/battle_context.h"
#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"

namespace {

constexpr float kBridgeWreckPosition = 19998.0f;
constexpr int32_t kRubble = 19;

bool StandsAboveGround(const Unit& unit)
{
    return unit.heightAboveGround > 0.0f;
}

int32_t SideSlot(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

// Goes by the terrain type under each unit, not by the cells of a feature, so it must run while
// the map still gives the bridge cells type 43 or 44.
void KnockOutBridgeUnits(HandleList& units, const BattleMap& map)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units.Get(i));
        if (unit == nullptr)
            continue;
        const int32_t type = map.TerrainTypeAt(unit->x, unit->y);
        if (type != 43 && type != 44)
            continue;
        unit->knockedOut = true;
        unit->Eliminate();
        // Moved only after Eliminate, which therefore still finds the unit at its place on the
        // bridge.
        unit->x = kBridgeWreckPosition;
        unit->y = kBridgeWreckPosition;
    }
}

// The units inside a falling building; caught[s] is set when a spotted unit
// of side s was among them.
void HitUnitsInBuilding(HandleList& units, const BattleMap& map, const MapFeature& feature, bool caught[2])
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units.Get(i));
        if (unit == nullptr)
            continue;
        const bool above = StandsAboveGround(*unit);
        if (!feature.Contains(map, unit->x, unit->y, above)) {
            // A raised unit outside the feature but over type 19 comes down and is eliminated too;
            // a unit on the ground there is left alone.
            if (above && map.TerrainTypeAt(unit->x, unit->y) == kRubble) {
                unit->heightAboveGround = 0.0f;
                unit->Eliminate();
            }
            continue;
        }
        unit->stateChanged = true;
        if (unit->HasGun(true))
            unit->knockedOut = true;
        // Raised units are lost outright. They skip the casualty step and never set caught, even
        // when spotted.
        if (above) {
            unit->heightAboveGround = 0.0f;
            unit->Eliminate();
            continue;
        }
        if (auto* infantry = dynamic_cast<Infantry*>(unit)) {
            infantry->TakeCasualties(infantry->MenRemaining(), 0.5f, true);
            // The casualties can take the infantry out of play, so this is read again before it
            // may count as caught.
            if (!infantry->inPlay)
                continue;
            if (infantry->HasGun(true))
                infantry->DismountCrew(false);
            else if (infantry->IsSpotted())
                caught[SideSlot(*unit)] = true;
        } else if (unit->IsSpotted()) {
            caught[SideSlot(*unit)] = true;
        }
    }
}

}  // namespace

bool CanRevealFoxhole(Unit& unit, const GroundObject& object, float radius)
{
    if (static_cast<uint8_t>(unit.side) == object.sideByte || !unit.inPlay || unit.MoraleLevel() >= kMoralePanicked ||
        unit.HasSurrendered())
        return false;
    if (unit.kind != kUnitKindInfantry && unit.kind != kUnitKindVehicle)
        return false;
    const float dx = unit.x - object.x;
    const float dy = unit.y - object.y;
    // The square test spares most distant units the root. The radius itself is outside: with
    // radius 50, dx 30 and dy 40 give exactly 50 and the unit sees nothing. The sight trace comes
    // last, for units that passed everything else.
    if (std::fabs(dx) > radius || std::fabs(dy) > radius || !(std::sqrt(dx * dx + dy * dy) < radius))
        return false;
    return unit.TraceSightToPoint(object.x, object.y);
}

bool FoxholeSeenByEnemy(HandleList& units, const BattleMap& map, const GroundObject& object, bool tacticalUncertainty,
                        int32_t lightCondition)
{
    if (!tacticalUncertainty)
        return true;
    const float radius = FoxholeRevealRadius(map.TerrainTypeAt(object.x, object.y), lightCondition);
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units.Get(i));
        if (unit != nullptr && CanRevealFoxhole(*unit, object, radius))
            return true;
    }
    return false;
}

BattleFoxholeWatch::BattleFoxholeWatch(BattleContext& battle) : battle_(battle)
{
    SetFoxholeWatch(this);
}

BattleFoxholeWatch::~BattleFoxholeWatch()
{
    // A watch made later has taken this one's place and must stay installed when this one goes.
    if (&GetFoxholeWatch() == this)
        SetFoxholeWatch(nullptr);
}

bool BattleFoxholeWatch::FoxholeSeen(const GroundObject& object)
{
    BattleMap* map = battle_.Map();
    if (map == nullptr)
        return false;
    return FoxholeSeenByEnemy(battle_.Units(), *map, object, battle_.TacticalUncertainty(), battle_.TimeOfDay());
}

bool BattleFoxholeWatch::UnitSpottedByEnemy(const Unit& unit)
{
    return unit.IsSpotted();
}

void CollapseFeatureOnUnits(HandleList& units, const BattleMap& map, const MapFeature& feature, bool hitUnits)
{
    if (hitUnits) {
        bool caught[2] = {false, false};
        // Bridges leave both caught flags false, so the pass below ends area fire into a bridge
        // for both sides, observers excepted.
        if (feature.IsBridge()) {
            KnockOutBridgeUnits(units, map);
        } else {
            HitUnitsInBuilding(units, map, feature, caught);
        }
        // Fire at the ruin goes on only while someone seen may be in it.
        if (!(caught[0] && caught[1])) {
            for (int32_t i = 0; i < units.Count(); ++i) {
                auto* unit = dynamic_cast<Unit*>(units.Get(i));
                if (unit == nullptr || !unit->areaFire || unit->IsArtilleryObserver())
                    continue;
                if (!feature.Contains(map, unit->areaX, unit->areaY, true))
                    continue;
                // The flag of the other side counts: side 0 keeps firing only if a spotted unit of
                // side 1 was caught. With both flags set no fire would end, which is why the whole
                // pass is skipped then.
                if (!caught[1 - SideSlot(*unit)])
                    unit->areaFire = false;
            }
        }
    }
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units.Get(i));
        if (unit == nullptr)
            continue;
        // The slot limit keeps a count larger than the array from reading past its end.
        for (int32_t w = 0; w < unit->waypointCount && w < kWaypointSlots; ++w) {
            Waypoint& point = unit->waypoints[w];
            if (!point.upperLevel)
                continue;
            // Cells are 20 units wide, so x = 47 gives 2.35 and column 2. Only a waypoint in the
            // feature's own cell is lowered, and its height is then read from the map again.
            const int32_t col = TruncateToInt32(static_cast<double>(point.x) / 20.0);
            const int32_t row = TruncateToInt32(static_cast<double>(point.y) / 20.0);
            if (col != feature.col || row != feature.row)
                continue;
            point.upperLevel = false;
            point.groundHeight = map.GroundHeightAt(point.x, point.y);
        }
    }
}

void RetreatUnitsFromFeature(HandleList& units, const BattleMap& map, const MapFeature& feature)
{
    BattleUnitHooks& hooks = GetBattleUnitHooks();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units.Get(i));
        if (unit == nullptr || unit->kind != kUnitKindInfantry || !unit->inPlay || !unit->CanMove())
            continue;
        // Both tests must hold: a terrain type above 30 under the unit, and a place inside this
        // feature at the unit's own level.
        if (map.TerrainTypeAt(unit->x, unit->y) <= 30)
            continue;
        if (feature.Contains(map, unit->x, unit->y, StandsAboveGround(*unit)))
            hooks.Retreat(*unit);
    }
}
