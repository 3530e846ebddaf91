// What the end of a turn removes from the battle: split teams that joined up
// again and ambush markers nobody aims at any more.
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"

namespace {

// Exclusive limit: teams exactly this far apart stay split.
constexpr float kRejoinDistance = 10.0f;

// No orders beyond a single waypoint of kind 9.
bool IsStill(const Unit& unit)
{
    return unit.waypointCount == 0 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind == 9);
}

// Asked of both halves, so one that is moving, panicked, surrendered, captured or riding keeps the
// pair split.
bool CanRejoin(Infantry& unit)
{
    return IsStill(unit) && unit.MoraleLevel() < kMoralePanicked && !unit.HasSurrendered() && !unit.IsCaptured() &&
           !unit.IsRiding(false);
}

}  // namespace

// Clears the selection, queued sounds, view and opponent's groups of a unit about to go; the unit
// must still be alive here.
void Battle::ForgetUnit(Unit& unit)
{
    if (selectedUnit == &unit)
        SelectUnit(nullptr);
    playback.DropQueuedSounds(&unit);
    GetBattleView().ForgetUnit(*this, unit);
    GetBattleOpponentHooks().ForgetGroupMember(*this, unit);
}

void Battle::DeleteUnits(OrderedHandleList& doomed)
{
    for (int32_t i = 0; i < doomed.Count(); ++i) {
        Unit* unit = UnitOf(doomed, i);
        if (unit == nullptr)
            continue;
        // Taken off the battle's list without being deleted, because ForgetUnit still needs the
        // object; the doomed list is cleared last.
        units.Remove(unit, false);
        ForgetUnit(*unit);
    }
    doomed.Clear(true);
}

// The half met first in the list takes in its partner. Partners are collected and deleted after
// the loop, since removing them inside it would shift the indices.
void Battle::RejoinSplitTeams()
{
    OrderedHandleList absorbed;
    absorbed.Init();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<Infantry*>(units.Get(i));
        if (unit == nullptr || !unit->inPlay)
            continue;
        Infantry* partner = unit->splitPartner;
        // Both halves must name each other as partner and be in play.
        if (partner == nullptr || !partner->inPlay || partner->splitPartner != unit || absorbed.Contains(partner))
            continue;
        if (!CanRejoin(*unit) || !CanRejoin(*partner) || unit->DistanceToUnit(partner) >= kRejoinDistance)
            continue;
        unit->RejoinSplitTeam();
        absorbed.Append(partner);
    }
    DeleteUnits(absorbed);
}

// During the battle a marker stays as long as one unit targets it; once the battle is over they
// all go.
void Battle::RemoveStaleAmbushMarkers()
{
    OrderedHandleList stale;
    stale.Init();
    const bool over = IsOver();
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* marker = UnitOf(units, i);
        if (!IsAmbushMarker(marker))
            continue;
        bool aimedAt = false;
        // Stops at the first unit that aims at the marker, and is skipped altogether when the
        // battle is over.
        for (int32_t j = 0; j < units.Count() && !over && !aimedAt; ++j) {
            Unit* other = UnitOf(units, j);
            aimedAt = other != nullptr && other->target == marker;
        }
        // Units may still be aiming at this marker, so it is released as a target before it is
        // deleted.
        if (over)
            marker->ReleaseAsTarget(false, true, false);
        if (over || !aimedAt)
            stale.Append(marker);
    }
    DeleteUnits(stale);
}
