#include <cmath>

#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kDetourSteps = 30;
constexpr float kDetourStep = 0.5f;
constexpr float kBackUpDistance = 5.0f;
constexpr float kInsertDistance = 9.0f;
// The last waypoint of the plotted path, and the same mark not yet confirmed.
constexpr int32_t kMarkLast = 1;
constexpr int32_t kMarkPendingLast = 3;

bool IsInsideMap(const BattleMap* map, float px, float py)
{
    return map != nullptr && px >= 0.0f && px < map->SizeX() && py >= 0.0f && py < map->SizeY();
}

// Moves the unit along a heading in degrees.
void StepAlong(Unit& unit, float headingDegrees, float distance)
{
    const double radians = static_cast<double>(headingDegrees) * kRadiansPerDegree;
    unit.x = static_cast<float>(unit.x + std::cos(radians) * distance);
    unit.y = static_cast<float>(unit.y + std::sin(radians) * distance);
}

// A path exists: two or more waypoints, or one that is not a rotation.
bool HasPath(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// Puts the unit back where a search moved it from.
class SavedPose {
public:
    explicit SavedPose(Unit& unit) : unit_(unit), x_(unit.x), y_(unit.y), heading_(unit.heading) {}
    void Restore()
    {
        unit_.x = x_;
        unit_.y = y_;
        unit_.heading = heading_;
    }
    float X() const { return x_; }
    float Y() const { return y_; }
    float Heading() const { return heading_; }

private:
    Unit& unit_;
    float x_;
    float y_;
    float heading_;
};

// The unit at (px, py) walks 30 half-steps along the heading; false at the
// first point where it cannot stand, off the map or against a vehicle.
bool WalkDetour(Unit& unit, const BattleMap* map, float px, float py, float walkHeading, float step)
{
    unit.x = px;
    unit.y = py;
    unit.heading = walkHeading;
    gContactUnit = nullptr;
    for (int32_t i = 0; i < kDetourSteps; ++i) {
        if (unit.Speed(nullptr) == 0.0f || !IsInsideMap(map, unit.x, unit.y) || gContactUnit != nullptr)
            return false;
        StepAlong(unit, unit.heading, step);
    }
    return true;
}

}  // namespace

// --- Turning and stopping

void Unit::StopTurning()
{
    if (turnRate == 0.0f)
        return;
    turnRate = 0.0f;
    gUnitStateChanged = true;
}

bool Unit::FaceTowardPoint(float px, float py, bool reverse)
{
    const float h = reverse ? NormaliseHeading(heading + 180.0f) : heading;
    const float bearing = AngleOfVector(px - x, py - y);
    const float off = HeadingOffset(h, bearing, true);
    // A hull pointing within the least rate it could turn at snaps to the
    // point whatever its rate is, so the rate is not worked out.
    Vehicle* vehicle = AsVehicle();
    if (vehicle != nullptr) {
        const float floor = vehicle->TurnRateFloor();
        if (off <= floor)
            return TurnToward(bearing, off, reverse, floor);
    }
    return TurnToward(bearing, off, reverse, TurnRate());
}

bool Unit::FaceTowardPoint(float px, float py, bool reverse, float rate)
{
    const float h = reverse ? NormaliseHeading(heading + 180.0f) : heading;
    // One bearing serves the arc test, the snap and the turn.
    const float bearing = AngleOfVector(px - x, py - y);
    return TurnToward(bearing, HeadingOffset(h, bearing, true), reverse, rate);
}

bool Unit::TurnToward(float bearing, float off, bool reverse, float rate)
{
    if (off <= rate) {
        if (off > 0.03f) {
            heading = reverse ? NormaliseHeading(bearing + 180.0f) : bearing;
            gUnitStateChanged = true;
        }
        StopTurning();
        return true;
    }
    const float delta = heading - bearing;
    float t = rate;
    if (delta < -180.0f || (delta > 0.0f && delta <= 180.0f))
        t = -t;
    if (reverse)
        t = -t;
    if (turnRate != t) {
        turnRate = t;
        gUnitStateChanged = true;
    }
    return false;
}

// --- Playback motion

void Unit::AdvanceTo(int32_t tickReached, int32_t clock, int32_t elapsed)
{
    (void)elapsed;  // the moves go by the tick counter instead
    if (inPlay && tickReached == clock) {
        // Tick by tick from the last record: moved a frame's ticks at once,
        // a turning unit would cut its curve differently at each frame pace,
        // and two machines would end the turn with it in different places.
        for (int32_t t = tickCounter; t < clock; ++t) {
            if (speed == 0.0f && turnRate == 0.0f && gunElevation == elevationGoal)
                break;
            const double radians = static_cast<double>(heading) * kRadiansPerDegree;
            x = static_cast<float>(x + std::cos(radians) * speed);
            y = static_cast<float>(y + std::sin(radians) * speed);
            heading = static_cast<float>(heading + static_cast<double>(turnRate));
            if (heading >= 360.0f)
                heading -= 360.0f;
            else if (heading < 0.0f)
                heading += 360.0f;
            constexpr float kStep = 0.15f;
            if (gunElevation < elevationGoal)
                gunElevation = gunElevation + kStep < elevationGoal ? gunElevation + kStep : elevationGoal;
            else if (gunElevation > elevationGoal)
                gunElevation = gunElevation - kStep > elevationGoal ? gunElevation - kStep : elevationGoal;
        }
    }
    if (firingTimer != 0.0f)
        CountDownFiringTimer(clock);
    tickCounter = clock;
}

void Unit::ResetPlaybackCounters()
{
    // The turn's first records start from before tick 0.
    tickCounter = -1;
    firingTimer = 0.0f;
    firingTimerCounted = 0.0f;
}

void Unit::SettleAfterPlayback()
{
    // The playback ends on whatever frame finds it over, later on a slower
    // machine: a timer still running would be left at a different value on
    // each machine of a network game, and a gun frozen in its recoil.
    firingTimer = 0.0f;
    firingTimerCounted = 0.0f;
    UpdateAnimation();
}

void Unit::CountDownFiringTimer(int32_t tick)
{
    // Counting down frame by frame would sum a different run of float
    // steps at each frame pace; two machines would then store different
    // timers after the same turn.
    if (firingTimer != firingTimerCounted) {
        firingTimerSet = firingTimer;
        firingTimerSetTick = tickCounter;
    }
    const auto t = static_cast<float>(firingTimerSet - (tick - firingTimerSetTick) * 0.025);
    firingTimer = t > 0.0f ? t : 0.0f;
    firingTimerCounted = firingTimer;
}

// --- Waypoints

void Unit::RemoveLastWaypoint()
{
    if (waypointCount > 1) {
        Waypoint& last = waypoints[waypointCount - 2];
        if (last.secondKind == 0)
            last.secondKind = kMarkLast;
        else if (last.secondKind == 2)
            last.secondKind = kMarkPendingLast;
        --waypointCount;
    } else if (waypointCount == 1) {
        ClearWaypoints();
    }
    UnitServices& services = Context();
    if (services.SelectedWaypoint() > waypointCount - 1)
        services.SetSelectedWaypoint(waypointCount - 1);
}

void Unit::ReplaceFirstWaypointWithPath(const UnitPath& path, int32_t moveKind)
{
    Waypoint rest[kMaxWaypoints];
    int32_t restCount = waypointCount - 1;
    if (restCount < 0)
        restCount = 0;
    else if (restCount > kMaxWaypoints)
        restCount = kMaxWaypoints;
    for (int32_t i = 0; i < restCount; ++i)
        rest[i] = waypoints[i + 1];
    BattleMap* map = Context().CurrentMap();
    int32_t stored = 0;
    const int32_t pathCount = path.count < 0 ? 0 : (path.count > kMaxWaypoints ? kMaxWaypoints : path.count);
    for (int32_t i = 0; i < pathCount; ++i) {
        Waypoint& w = waypoints[stored++];
        w = Waypoint{};
        w.x = path.x[i];
        w.y = path.y[i];
        w.groundHeight = map != nullptr ? map->GroundHeightAt(w.x, w.y) : 0.0f;
        w.moveKind = moveKind;
    }
    for (int32_t i = 0; i < restCount && stored < kMaxWaypoints; ++i)
        waypoints[stored++] = rest[i];
    if (stored > 0)
        waypoints[stored - 1].secondKind = kMarkLast;
    waypointCount = stored;
}

// --- Blocked paths

bool Unit::RecoverBlockedPath(bool detour, bool narrow, bool insert)
{
    if (!inPlay) {
        ClearWaypoints();
        return true;
    }
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();

    if (detour) {
        SavedPose pose(*this);
        float px = x;
        float py = y;
        const float step = waypointCount > 0 && waypoints[0].moveKind == kMoveReverse ? -kDetourStep : kDetourStep;
        bool backedUp = false;
        if (kind == kUnitKindVehicle && !IsReversing()) {
            StepAlong(*this, heading + 180.0f, kBackUpDistance);
            if (Speed(nullptr) != 0.0f && IsInsideMap(map, x, y)) {
                px = x;
                py = y;
                backedUp = true;
            } else {
                pose.Restore();
            }
        }
        const float limit = narrow ? 91.0f : 180.0f;
        for (float offset = 15.0f; offset < limit; offset = offset > 0.0f ? -offset : 7.5f - offset) {
            if (!WalkDetour(*this, map, px, py, pose.Heading() + offset, step))
                continue;
            if (waypointCount == 1) {
                waypoints[1] = waypoints[0];
                waypointCount = 2;
            }
            Waypoint& first = waypoints[0];
            first.x = x;
            first.y = y;
            first.upperLevel = false;
            first.hideAtEnd = false;
            first.secondKind = 0;
            if (kind == kUnitKindVehicle && std::fabs(offset) > 90.0f)
                first.moveKind = first.moveKind == kMoveReverse ? kMoveFast : kMoveReverse;
            if (waypointCount > kMaxWaypoints)
                waypointCount = kMaxWaypoints;
            if (backedUp) {
                for (int32_t i = (waypointCount < kMaxWaypoints ? waypointCount : kMaxWaypoints - 1); i > 0; --i)
                    waypoints[i] = waypoints[i - 1];
                if (waypointCount < kMaxWaypoints)
                    ++waypointCount;
                Waypoint& back = waypoints[0];
                back.x = px;
                back.y = py;
                back.upperLevel = false;
                back.hideAtEnd = false;
                back.secondKind = 0;
                back.moveKind = kMoveReverse;
            }
            pose.Restore();
            return true;
        }
        pose.Restore();
        return false;
    }

    UnitAiHooks& hooks = GetUnitAiHooks();
    for (;;) {
        if (pathFlag <= 0) {
            ClearWaypoints();
            return true;
        }
        float qx = x;
        float qy = y;
        bool insertMode = insert && kind == kUnitKindVehicle && pathFlag == 5;
        if (insertMode) {
            // The new route starts behind the vehicle (ahead when it
            // reverses).
            const float back = IsReversing() ? heading : heading + 180.0f;
            const double radians = static_cast<double>(back) * kRadiansPerDegree;
            const auto bx = static_cast<float>(x + std::cos(radians) * kInsertDistance);
            const auto by = static_cast<float>(y + std::sin(radians) * kInsertDistance);
            if (IsInsideMap(map, bx, by)) {
                qx = bx;
                qy = by;
            } else {
                insertMode = false;
            }
        }
        --pathFlag;
        const int32_t now = services.CurrentTick();
        if (pathFlag == 0 || now - turnStartValue < 5)
            return RecoverBlockedPath(true, false, insert);

        turnStartValue = now;
        const int32_t moveKind = waypointCount > 0 ? waypoints[0].moveKind : kMoveNone;
        hooks.BuildCostMaps(side == SideByte::kAllied ? 1 : 0, MovementClass());
        UnitPath path;
        if (waypointCount > 0 && IsPassableAt(waypoints[0].x, waypoints[0].y, true) &&
            hooks.PathSearch(*this, qx, qy, waypoints[0].x, waypoints[0].y, path)) {
            hooks.ReleaseCostMaps();
            ReplaceFirstWaypointWithPath(path, moveKind);
            if (insert)
                InsertWaypoint(nullptr, moveKind, insertMode, qx, qy);
            return true;
        }
        if (waypointCount > 1) {
            int32_t goal = waypointCount - 1;
            if (waypoints[goal].moveKind == kMoveFace)
                goal = waypointCount > 2 ? goal - 1 : -1;
            if (goal >= 0) {
                if (hooks.PathSearch(*this, qx, qy, waypoints[goal].x, waypoints[goal].y, path)) {
                    hooks.ReleaseCostMaps();
                    hooks.StoreWaypoints(*this, path, moveKind);
                    InsertWaypoint(nullptr, moveKind, insertMode, qx, qy);
                    return true;
                }
                if (pathFlag > 1)
                    pathFlag = 1;
            }
        }
        // Every build of the cost maps is released before anything else.
        hooks.ReleaseCostMaps();
        if (!(insertMode && pathFlag > 0)) {
            ClearWaypoints();
            return true;
        }
    }
}

void Unit::CheckPathAhead()
{
    if (speed == 0.0f || !HasPath(*this) || pathFlag <= 0)
        return;
    const float reach = kind == kUnitKindVehicle ? 25.0f : 20.0f;
    const float dx = waypoints[0].x - x;
    const float dy = waypoints[0].y - y;
    const auto distance = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    const float share = distance > 2.0f * reach ? reach / distance : 0.5f;
    const float px = x + dx * share;
    const float py = y + dy * share;
    Vehicle* vehicle = AsVehicle();
    if (vehicle != nullptr)
        vehicle->probingPathAhead = true;
    if (!IsPassableAt(px, py, true))
        RecoverBlockedPath(false, false, false);
    if (vehicle != nullptr)
        vehicle->probingPathAhead = false;
}

void Unit::SetActivity(int32_t code)
{
    // A team that has just thrown or fired at close range keeps that pose
    // while its cooldown runs.
    bool keepPose = false;
    if (weaponStates[0] == 8 || weaponStates[0] == 9) {
        const Infantry* team = AsInfantry();
        keepPose = team != nullptr && team->assaultCooldown > 0.0f;
    }
    for (int32_t i = keepPose ? 1 : 0; i < kUnitWeapons; ++i) {
        if (weaponStates[i] != code) {
            weaponStates[i] = code;
            gUnitStateChanged = true;
        }
    }
}

float Unit::DistanceToPoint(float px, float py)
{
    BattleMap* map = Context().CurrentMap();
    const float dx = px - x;
    const float dy = py - y;
    const float dz = (map != nullptr ? map->GroundHeightAt(px, py) : 0.0f) - Elevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Unit::DistanceToUnit(Unit* other)
{
    const float dx = other->x - x;
    const float dy = other->y - y;
    const float dz = other->Elevation() - Elevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
