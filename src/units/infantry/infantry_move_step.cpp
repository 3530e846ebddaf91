/*
 * Moves an infantry team one tick along its waypoints, takes it up or down stairs, and shifts it
 * aside when its path ends too close to a friendly team. MoveStep asks StepSpeed for this tick's
 * speed, then arrives, recovers a blocked path or steps along the heading. StepSpeed also leaves a
 * probe position in two globals and may drop waypoints, so both are looked at straight after the
 * call. After the last waypoint IsCrowdedAt finds the nearest neighbour, and IsCrowdedBy orders
 * one of the two to a spot from FindUncrowdedSpot.
 */
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_list_queries.h"
#include "units/unit_neighbourhood.h"
#include "units/unit_services.h"

namespace {

using namespace infantry_detail;

constexpr float kStairStep = 0.0025f;  // a storey in 400 ticks
constexpr float kStoreyHeight = 6.0f;
// Equals the largest radius CrowdRadius can return, so no neighbour whose circle covers the point
// lies outside the search.
constexpr float kCrowdSearch = 8.0f;
constexpr float kParked = 9000000.0f;

int32_t CellOf(float v)
{
    return TruncateToInt32(v * 0.05f);
}

void RemoveFirstWaypoint(Unit& unit)
{
    for (int32_t i = 1; i < unit.waypointCount; ++i)
        unit.waypoints[i - 1] = unit.waypoints[i];
    if (unit.waypointCount > 0)
        --unit.waypointCount;
}

// The share of its load a crewed weapon team keeps per man lost, by the
// men of its type.
float LoadLossPerMan(int32_t men)
{
    // LeaveAmmunitionBehind subtracts casualties times this value from one, so a team of four with
    // two men lost keeps 1 - 2 * 0.31 = 0.38 of its load.
    if (men <= 2)
        return 0.65f;
    switch (men) {
    case 3:
        return 0.45f;
    case 4:
        return 0.31f;
    case 5:
        return 0.24f;
    case 6:
        return 0.19f;
    default:
        return 0.15f;
    }
}

}  // namespace

float Infantry::CrowdRadius()
{
    // A squad's radius follows its remaining men up to eight. Outside building terrain it is cut
    // by a third, so eight men take 8 units in a building and about 5.3 elsewhere.
    float r = 4.0f;
    if (IsSquad()) {
        const int32_t men = MenRemaining();
        r = static_cast<float>(men >= 8 ? 8 : men);
    }
    if (!IsBuildingTerrain(TerrainTypeHere()))
        r *= 0.6667f;
    return r;
}

float Infantry::Elevation()
{
    if (heightAboveGround < 0.0f)
        return Unit::Elevation();
    BattleMap* map = Context().CurrentMap();
    return (map != nullptr ? GroundHeightHere(*map) : 0.0f) + heightAboveGround * kStoreyHeight;
}

Unit* Infantry::IsCrowdedAt(float px, float py, float height)
{
    if (!inPlay || HasPath(*this) || carrier != nullptr || boardingTarget != nullptr || !CanMove())
        return nullptr;
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return nullptr;
    float best = kCrowdSearch;
    Unit* found = nullptr;
    const float ownRadius = CrowdRadius();
    ForEachUnitNear(*units, px, py, kCrowdSearch, [&](Unit* unit) {
        // Without a neighbourhood every unit of the battle is met: the box,
        // which turns nearly all of them away, is asked before their kind.
        if (unit == nullptr)
            return false;
        const float dx = unit->x - px;
        const float dy = unit->y - py;
        if (dx < -kCrowdSearch || dx > kCrowdSearch || dy < -kCrowdSearch || dy > kCrowdSearch)
            return false;
        auto* u = unit->AsInfantry();
        // Heights are compared exactly. That works for teams at rest because MoveStep clamps the
        // stairs to exactly 0 and 1; a team part way up matches neither storey.
        if (u == nullptr || u == this || !u->inPlay || u->side != side || u->carrier != nullptr ||
            u->boardingTarget != nullptr || HasPath(*u) || u->heightAboveGround != height)
            return false;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (dist < best && (dist < ownRadius || dist < u->CrowdRadius())) {
            best = dist;
            found = u;
        }
        return false;
    });
    return found;
}

bool FindUncrowdedSpot(Infantry& unit, Unit& other, int32_t terrain, float minDistance, float* outX, float* outY)
{
    static constexpr float kBearings[8] = {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f};
    UnitServices& services = unit.Context();
    // Rings grow one unit at a time and each starts dead ahead, so the first spot accepted lies on
    // the nearest ring that has one. When all 192 candidates fail, outX and outY stay untouched.
    for (int32_t r = 1; r <= 24; ++r) {
        const float R = static_cast<float>(r);
        for (float bearing : kBearings) {
            const float a = (unit.heading + bearing) * kRadiansPerDegreeF;
            const float px = unit.x + R * std::cos(a);
            const float py = unit.y + R * std::sin(a);
            const float ox = other.x - px;
            const float oy = other.y - py;
            if (!(std::sqrt(ox * ox + oy * oy) > minDistance))
                continue;
            if (terrain == -1 ? !unit.IsPassableAt(px, py, true) : services.TerrainTypeAt(px, py) != terrain)
                continue;
            bool crowded;
            {
                // The distance to other was tested above against minDistance. Parking it far off
                // keeps the crowd query from finding it again at its present place.
                PositionGuard parked(other);
                other.x = kParked;
                other.y = kParked;
                crowded = unit.IsCrowdedAt(px, py, unit.heightAboveGround) != nullptr;
            }
            if (!crowded) {
                *outX = px;
                *outY = py;
                return true;
            }
        }
    }
    return false;
}

bool Infantry::IsCrowdedBy(bool tryOtherFirst, Unit* other)
{
    auto* neighbour = InfantryOf(other);
    if (neighbour == nullptr)
        return false;
    const float own = CrowdRadius();
    const float theirs = neighbour->CrowdRadius();
    const float r = own > theirs ? own : theirs;
    const int32_t t = TerrainTypeHere();
    float px = 0.0f, py = 0.0f;
    // Own terrain is tried first, then the neighbour is asked to make room, then any passable
    // ground. The neighbour is called with false, so it can't call back and the recursion ends
    // after one level.
    bool ok = FindUncrowdedSpot(*this, *neighbour, t, r, &px, &py);
    if (!ok) {
        if (tryOtherFirst) {
            if (neighbour->IsCrowdedBy(false, this))
                return true;
            ok = FindUncrowdedSpot(*this, *neighbour, -1, r, &px, &py);
        } else {
            ok = FindUncrowdedSpot(*this, *neighbour, t, DistanceToUnit(neighbour) + 1.0f, &px, &py);
        }
        if (!ok)
            return false;
    }
    if (waypointCount > 0)
        ClearWaypoints();
    int32_t order = kOrderMoveFast;
    if (hiding && MobilityClass() == 4)
        order = kOrderSneak;
    else if (stress >= 50.0f)
        order = kOrderCrawl;
    GiveOrder(px, py, order, nullptr, true, false, false, false);
    const int32_t there = Context().TerrainTypeAt(px, py);
    if (heightAboveGround == 1.0f && (there == 33 || there == 34) && waypointCount > 0)
        waypoints[0].upperLevel = true;
    return true;
}

void Infantry::RaiseHeightOrder(bool upper)
{
    if (!upper)
        return;
    if (Context().InSetupPhase()) {
        heightAboveGround = 1.0f;
        return;
    }
    if (waypointCount <= 0)
        return;
    Waypoint& last = waypoints[waypointCount - 1];
    last.groundHeight += kStoreyHeight;
    last.upperLevel = true;
}

void Infantry::MoveStep()
{
    UnitServices& services = Context();
    if (waypointCount <= 0)
        return;
    const InfantryType* record = Type();
    // speed still holds the last tick's value here. While the team moves, the countdown is held at
    // 45, 25 or 15 or more, by speed class; a negative countdown is left alone.
    if (speed != 0.0f && HasStandardWeapon(false) && reloadCountdown >= 0.0f) {
        const int32_t speedClass = record != nullptr ? record->speedClass : 0;
        const float L = speedClass == 1 ? 45.0f : (speedClass == 2 ? 25.0f : 15.0f);
        if (reloadCountdown < L)
            reloadCountdown = L;
    }
    bool reached = false;
    float d = 0.0f;
    if (waypoints[0].moveKind == kMoveFace) {
        waypoints[0].x = x;
        waypoints[0].y = y;
        reached = true;
    } else {
        services.AddActivity(side == SideByte::kGerman ? SideIndexOf(SideByte::kAllied)
                                                       : SideIndexOf(SideByte::kGerman));
        hasMoved = true;
        const Waypoint& next = waypoints[0];
        // Stairs come before ground: a team bound for the lower level or another 20-unit cell
        // descends first, standing still for up to 400 ticks. An upper waypoint in its own cell
        // skips this, which lets the climb below go on from tick to tick.
        if (heightAboveGround > 0.0f &&
            (!next.upperLevel || CellOf(next.x) != CellOf(x) || CellOf(next.y) != CellOf(y))) {
            heightAboveGround -= kStairStep;
            if (heightAboveGround <= 0.0f)
                heightAboveGround = 0.0f;
            gUnitStateChanged = true;
            return;
        }
        // Asked every 40 ticks while StepSpeed looks 60 ticks ahead, so successive looks overlap.
        // A team already in a minefield isn't halted by this look.
        const bool mineLookAhead =
            moveMode != kMoveSneak && tickCounter % 40 == 0 && !services.IsMinefieldAt(x, y, false);
        float h = heightAboveGround;
        d = StepSpeed(&h, mineLookAhead);
        if (waypointCount <= 0)
            return;
        // Only a change into or out of negative heights is taken over here, together with the
        // probed position; storeys are left to the stair steps.
        if (h != heightAboveGround && (h < 0.0f || heightAboveGround < 0.0f)) {
            heightAboveGround = h;
            x = gSpeedProbeX;
            y = gSpeedProbeY;
            gUnitStateChanged = true;
        }
        if (speed != d) {
            hiding = false;
            speed = d;
            gUnitStateChanged = true;
        }
        const float dx = waypoints[0].x - x;
        const float dy = waypoints[0].y - y;
        // Arrival counts from about 1.05 steps away: at 0.039 a tick the team snaps to the point
        // from 0.041. Standing exactly on the point counts too, even at zero speed.
        reached = speed * speed >= 0.9f * (dx * dx + dy * dy);
        if (!reached && d == 0.0f) {
            BattleMap* map = services.CurrentMap();
            if (map != nullptr && map->FireLevelAt(waypoints[0].x, waypoints[0].y, nullptr)) {
                // A halted team gives up a burning destination: the waypoint moves to where it
                // stands, and below the upper storey it also loses the upper mark, which would
                // start a climb here.
                waypoints[0].x = x;
                waypoints[0].y = y;
                reached = true;
                if (heightAboveGround < 1.0f)
                    waypoints[0].upperLevel = false;
            }
        }
    }
    if (reached) {
        Waypoint& w = waypoints[0];
        if (heightAboveGround < 1.0f && w.upperLevel && TerrainTypeHere() != 19) {
            heightAboveGround += kStairStep;
            if (heightAboveGround > 1.0f)
                heightAboveGround = 1.0f;
            gUnitStateChanged = true;
            return;
        }
        if (w.secondKind == 1 && waypointCount > 1)
            ApplyCommandDelay(true);
        if (w.hideAtEnd)
            hiding = true;
        // w refers to slot 0, which RemoveFirstWaypoint overwrites with the next waypoint, so the
        // target is copied first.
        const float wx = w.x;
        const float wy = w.y;
        RemoveFirstWaypoint(*this);
        x = wx;
        y = wy;
        if (waypointCount == 0) {
            if (Unit* neighbour = IsCrowdedAt(x, y, heightAboveGround))
                IsCrowdedBy(true, neighbour);
        }
        gUnitStateChanged = true;
    } else if (d == 0.0f && turnRate == 0.0f) {
        RecoverBlockedPath(false, false, true);
    } else {
        if (turnRate == 0.0f) {
            const float dx = waypoints[0].x - x;
            const float dy = waypoints[0].y - y;
            heading = AngleOfVector(dx, dy);
            if (waypoints[0].moveKind == kMoveReverse)
                heading = NormaliseHeading(heading + 180.0f);
        }
        const float a = heading * kRadiansPerDegreeF;
        x += std::cos(a) * speed;
        y += std::sin(a) * speed;
        LeaveAmmunitionBehind();
    }
    CheckPathAhead();
}

void Infantry::LeaveAmmunitionBehind()
{
    bool portable = false;
    if (casualties < 1 || !CrewedWeaponTraits(&portable, nullptr) || !portable)
        return;
    const InfantryType* record = Type();
    const float k = LoadLossPerMan(record->men);
    int32_t cap = TruncateToInt32(static_cast<float>(record->ammunitionLoad) *
                                      (1.0f - static_cast<float>(casualties) * k) +
                                  0.5f);
    // A team that lost more than its load allows carries nothing, never a
    // negative count.
    if (cap < 0)
        cap = 0;
    int32_t sum = 0;
    for (int16_t count : ammunition)
        sum += count;
    if (sum <= cap)
        return;
    // Each kind shrinks in proportion: 60 and 40 rounds under a cap of 52 become 31 and 21. sum is
    // above cap here and so can't be zero. Once the total fits, later calls return above without
    // touching the counts.
    for (int16_t& count : ammunition)
        count = static_cast<int16_t>(
            TruncateToInt32(static_cast<float>(count) * static_cast<float>(cap) / static_cast<float>(sum) + 0.5f));
}
