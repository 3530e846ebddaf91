/*
 * Moves vehicles by one tick at a time. MoveStep follows the waypoint list, whose first entry is
 * the current goal: it turns the hull, asks Speed how fast it may go, and then arrives, deals with
 * a blockage or shifts the position. AdvanceMotion uses no waypoints and lets the hull coast to a
 * halt. Both clear gContactUnit first and read it after Speed to find a vehicle in the way. The
 * ground factor and probe position also travel through globals, so they must be read before
 * another speed query can replace them.
 */
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/speed_memos.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr int32_t kTypeClassTracked = 4;
constexpr float kCoastDeceleration = 0.000375f;
constexpr float kCornerReach = 6.0f;
// Below this half interior angle a hairpin takes the rule's limit instead of
// dividing by nothing.
constexpr double kSmallestCornerHalfAngle = 1e-4;
constexpr float kWaitSeconds = 4.0f;
constexpr float kMakeRoomDistance = 5.0f;
constexpr float kMakeRoomOffset = 40.0f;
constexpr int32_t kPointRoleLast = 1;

// A single facing point only turns the hull, so it does not count; two or more points count
// whatever their kind.
bool IsUnderWay(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// Exactly 0 and exactly 1 do not count, only heights strictly between them.
bool IsOnStairs(const Unit& unit) { return unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f; }

// Degrees between two directions, 0..180.
float Fold(float difference)
{
    float d = std::fabs(difference);
    // Takes off whole turns first, then mirrors the far half: 350 against 10 differs by 340 and
    // comes out as 20.
    while (d >= 360.0f)
        d -= 360.0f;
    return d > 180.0f ? 360.0f - d : d;
}

// The upper bounds are exclusive. A null map counts as outside, which lets callers use the map
// once this has passed.
bool InsideMap(const BattleMap* map, float px, float py)
{
    return map != nullptr && px >= 0.0f && px < map->SizeX() && py >= 0.0f && py < map->SizeY();
}

// From the vehicle to its first waypoint, in double.
double DistanceToCorner(const Unit& unit)
{
    const double dx = unit.waypoints[0].x - unit.x;
    const double dy = unit.waypoints[0].y - unit.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Shifts the rest down in order, so a reference to waypoints[0] names the next point afterwards.
// An empty list stays as it is.
void RemoveFirstWaypoint(Unit& unit)
{
    for (int32_t i = 1; i < unit.waypointCount; ++i)
        unit.waypoints[i - 1] = unit.waypoints[i];
    if (unit.waypointCount > 0)
        --unit.waypointCount;
}

}  // namespace

// Soft ground against the vehicle's weight: nothing from G 0.444 up.
double BogChancePerTick(float speed, float groundFactor)
{
    // At 0.444 the bracket is 0.04 / 0.444 - 0.09, about zero. At 0.2 it is 0.11, which gives
    // about 0.0017 per unit of speed. On firmer ground the result is negative and needs no clamp,
    // because a draw that is never negative cannot fall below it.
    return std::fabs(speed) * 37.03703703703704 * ((0.04 / groundFactor - 0.09) / 60.0 * 0.025);
}

// The hull's heading stays where it faces, so in reverse the travel direction is opposite: heading
// 30 travels toward 210.
float Vehicle::TravelHeading(bool reverse) const { return reverse ? NormaliseHeading(heading + 180.0f) : heading; }

void Vehicle::MoveStep()
{
    gContactUnit = nullptr;
    if (waypointCount <= 0)
        return;
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    bool arrived = false;
    bool cut = false;
    float dx = 0.0f;
    float dy = 0.0f;
    float ground = 1.0f;

    if (waypoints[0].moveKind == kMoveFace) {
        StopMoving();
        {
            // The turning rate reads the ground the rate's floor has read.
            GroundReadingScope reading;
            FaceTowardPoint(waypoints[0].x, waypoints[0].y, false);
        }
        if (turnRate != 0.0f)
            return;
        // Arrival below sets the position from this waypoint, so it is moved onto the vehicle to
        // finish the turn without a shift.
        waypoints[0].x = x;
        waypoints[0].y = y;
        arrived = true;
    } else {
        services.AddActivity(SideIndexOf(side) == SideIndex::kGerman ? SideIndex::kAllied : SideIndex::kGerman);
        hasMoved = true;
        float height = 0.0f;
        float a = 0.0f;
        {
            // The turning rate's speed and this step's read the same place
            // unless the hull turned between them.
            GroundReadingScope reading;
            std::optional<float> rate;
            // May remove the first waypoint, so waypoints[0] must be read afresh afterwards.
            cut = CutCorner(&rate);
            // Uncut, the vehicle is as the corner rule found it: its turning
            // rate is the one just asked (the speed rule drops no mined
            // waypoints here, where the look-ahead is off).
            const bool reverse = waypoints[0].moveKind == kMoveReverse;
            if (!cut && rate.has_value() && !gVehicleMineLookAhead)
                FaceTowardPoint(waypoints[0].x, waypoints[0].y, reverse, *rate);
            else
                FaceTowardPoint(waypoints[0].x, waypoints[0].y, reverse);
            // On every 40th tick, and only from outside a minefield. Each way out below clears the
            // flag again, so it never outlasts this step.
            gVehicleMineLookAhead = tickCounter % 40 == 0 && !services.IsMinefieldAt(x, y, true);
            height = heightAboveGround;
            a = Speed(&height);
        }
        ground = gLastGroundFactor;
        // Copied at once, as later calls may query speed and move the probe.
        const float probeX = gSpeedProbeX;
        const float probeY = gSpeedProbeY;
        if (a != 0.0f && waypointCount > 0) {
            const Waypoint& p = waypoints[0];
            const float ex = p.x - x;
            const float ey = p.y - y;
            // Slows for a close point that lies well off the travel direction: 20 away and 90
            // degrees off turns 0.2 into 0.15.
            if (ex * ex + ey * ey < 30.0f * 30.0f &&
                Fold(TravelHeading(p.moveKind == kMoveReverse) - AngleOfVector(ex, ey)) >= 85.0f)
                a *= 0.75f;
        }
        // The speed rule can drop waypoints; with none left there is no goal to measure against.
        if (waypointCount == 0) {
            gVehicleMineLookAhead = false;
            return;
        }
        if (height != heightAboveGround) {
            heightAboveGround = height;
            SetPosition(probeX, probeY);
            gUnitStateChanged = true;
        }
        const Waypoint& p = waypoints[0];
        // From here the sign carries the direction: negative speed drives backwards along the
        // heading.
        if (p.moveKind == kMoveReverse)
            a = -a;
        if (speed != a) {
            speed = a;
            gUnitStateChanged = true;
        }
        dx = p.x - x;
        dy = p.y - y;
        // Squared on both sides, so a step of about 95 percent of the distance counts as arrival:
        // with 1.0 to go, 0.95 is enough. SetPosition then covers the rest.
        arrived = speed * speed >= 0.9f * (dx * dx + dy * dy);
        if (!arrived && a == 0.0f && map != nullptr && map->FireLevelAt(p.x, p.y, nullptr)) {
            // A burning point that cannot be reached is given up.
            waypoints[0].x = x;
            waypoints[0].y = y;
            arrived = true;
        }
        // No speed and no turn means this tick cannot bring the point closer, so the blockage is
        // handled instead of moving.
        if (!arrived && a == 0.0f && turnRate == 0.0f) {
            ResolveBlockedStep();
            gVehicleMineLookAhead = false;
            CheckPathAhead();
            return;
        }
    }

    if (arrived) {
        gVehicleMineLookAhead = false;
        // This and the role test below need the old first waypoint, so both come before its
        // removal.
        const bool wasReverse = waypoints[0].moveKind == kMoveReverse;
        if (waypoints[0].secondKind == kPointRoleLast && waypointCount > 1)
            ApplyCommandDelay(true);
        SetPosition(waypoints[0].x, waypoints[0].y);
        RemoveFirstWaypoint(*this);
        // A vehicle stops before it changes between forward and reverse.
        if (waypointCount > 0 && (waypoints[0].moveKind == kMoveReverse) != wasReverse)
            speed = 0.0f;
        gUnitStateChanged = true;
        CheckPathAhead();
        return;
    }

    // A contact that does not return 1 gets a detour, but detourTried allows just one attempt
    // here, so the path is not searched again each tick.
    if (auto* other = static_cast<Vehicle*>(gContactUnit)) {
        if (other->CheckVehicleContact(*this) == 1) {
            PushVehicle(*other);
        } else if (!detourTried) {
            detourTried = true;
            if (RecoverBlockedPath(true, true, true)) {
                gVehicleMineLookAhead = false;
                return;
            }
        }
    }
    gVehicleMineLookAhead = false;
    // With the turn finished, the hull snaps to the exact bearing so no small error builds up.
    // After a cut it does not, as the goal has just changed and the hull would jump.
    if (turnRate == 0.0f && !cut) {
        const float bearing = AngleOfVector(dx, dy);
        heading = waypointCount > 0 && waypoints[0].moveKind == kMoveReverse ? NormaliseHeading(bearing + 180.0f)
                                                                              : bearing;
    }
    const HeadingDirection h = DirectionOfHeading(heading);
    SetPosition(static_cast<float>(x + speed * h.cos), static_cast<float>(y + speed * h.sin));

    if (ground < 1.0f) {
        const double chance = BogChancePerTick(speed, ground);
        if (RandomFraction() < chance) {
            bogged = true;
            JoltTurnRate();
            RecordSoundEvent(17);
            gUnitStateChanged = true;
        }
    }
    CheckPathAhead();
}

// Chooses between waiting and a new path. It waits for a friend that is moving, turning or between
// levels, for one about to leave roughly the same way, or for an idle one that agrees to move.
// Otherwise it looks for a path round.
void Vehicle::ResolveBlockedStep()
{
    auto* other = static_cast<Vehicle*>(gContactUnit);
    const bool friendReady = other != nullptr && other->inPlay && other->side == side && other->CanMove();
    bool wait = false;
    if (friendReady) {
        const float travel = TravelHeading(IsReversing());
        if (other->speed != 0.0f || IsOnStairs(*other) || other->turnRate != 0.0f) {
            wait = true;
        } else if (IsUnderWay(*other) && CheckVehicleContact(*other) == 0 && other->commandDelay != 0.0f) {
            const float leg = AngleOfVector(other->waypoints[0].x - other->x, other->waypoints[0].y - other->y);
            // The difference may cross north: 350 against 10 gives 340, really 20 degrees, hence
            // the second test above 260.
            const float d = std::fabs(leg - travel);
            wait = d < 100.0f || d > 260.0f;
        }
        if (!wait && !IsUnderWay(*other) && other->target == nullptr && !other->areaFire)
            wait = AskToMakeRoom(*other, travel);
    }
    if (wait)
        commandDelay += kWaitSeconds;
    else
        RecoverBlockedPath(other != nullptr, false, true);
}

// Gives an idle friend one waypoint 5 units away, off to the side of this vehicle's route. False
// means that spot is outside the map or impassable, and the friend is left unchanged.
bool Vehicle::AskToMakeRoom(Vehicle& other, float travel)
{
    float r = AngleOfVector(other.x - x, other.y - y) - travel;
    // Brings the relative bearing into -180 to 180, so its sign tells on which side the other
    // stands.
    while (r > 180.0f)
        r -= 360.0f;
    while (r <= -180.0f)
        r += 360.0f;
    // Out of the band around straight ahead.
    if (r > 0.0f && r < kMakeRoomOffset)
        r = kMakeRoomOffset;
    else if (r > -kMakeRoomOffset && r <= 0.0f)
        r = -kMakeRoomOffset;
    // With travel 90 and the other at bearing 100, the offset of 10 has become 40, so it is sent
    // toward 130.
    const double a = (static_cast<double>(travel) + r) * kRadiansPerDegree;
    const auto sx = static_cast<float>(other.x + kMakeRoomDistance * std::cos(a));
    const auto sy = static_cast<float>(other.y + kMakeRoomDistance * std::sin(a));
    BattleMap* map = Context().CurrentMap();
    if (!InsideMap(map, sx, sy) || !other.IsPassableAt(sx, sy, true))
        return false;
    // Judged by the kind still in the other's first slot.
    const int32_t kind = CheckVehicleContact(other) == 0 ? kMoveFast : kMoveReverse;
    // Replaces the whole list. The caller has made sure the other is not under way, so at most a
    // facing point is lost.
    Waypoint& w = other.waypoints[0];
    w = Waypoint{};
    w.x = sx;
    w.y = sy;
    w.groundHeight = map->GroundHeightAt(sx, sy);
    w.moveKind = kind;
    w.secondKind = kPointRoleLast;
    other.waypointCount = 1;
    return true;
}

// Treats the corner as an arc the hull can drive. On true the first waypoint is gone and speed is
// lowered to suit; on false the list and speed are untouched, though the turning rate may have
// been handed back.
bool Vehicle::CutCorner(std::optional<float>* turnRateAsked)
{
    if (waypointCount < 2 || waypoints[1].moveKind == kMoveFace ||
        (waypoints[1].moveKind == kMoveReverse) != IsReversing())
        return false;
    // Out of reach of the corner the answer is no whatever the turning rate,
    // which is then left unasked. (With the mine look-ahead on, the rate's
    // speed rule may drop waypoints, so it is asked first as always.)
    if (!gVehicleMineLookAhead && DistanceToCorner(*this) > kCornerReach)
        return false;
    const float rate = TurnRate();
    if (turnRateAsked != nullptr)
        *turnRateAsked = rate;
    const double turning = rate;
    // A hull that cannot turn cuts no corner.
    if (!(turning > 0.0))
        return false;
    const Waypoint& first = waypoints[0];
    const Waypoint& second = waypoints[1];
    const float a1 = AngleOfVector(second.x - first.x, second.y - first.y);
    const float a0 = AngleOfVector(first.x - x, first.y - y);
    double t = Fold(a1 - a0);
    if (t == 0.0)
        t = 1e-4;
    // Half the interior angle: a turn of 90 degrees gives 45. A straight run has t raised to 1e-4,
    // which keeps k just short of 90 and the divisor in vMax above zero.
    const double k = std::max((180.0 - t) / 2.0 * kRadiansPerDegree, kSmallestCornerHalfAngle);

    const double d = DistanceToCorner(*this);
    if (d > kCornerReach)
        return false;
    double e = Fold(TravelHeading(IsReversing()) - a0);
    if (e == 0.0)
        e = 1e-4;
    const double v = std::fabs(static_cast<double>(speed));
    // Takes off the way covered while the hull lines up with the first leg: 10 degrees off at 2
    // per tick is 5 ticks, or 0.5 units at speed 0.1.
    const double run = std::max(0.0, d - e / turning * v);

    const double cotK = std::cos(k) / std::sin(k);
    const double vMax = kPi * turning / (1.0 / std::sin(k) - 1.0);
    const double perSecond = std::min(40.0 * v, vMax);
    // Speed over turning rate in radians, at 40 ticks a second. Speed 0.1 and 2 degrees a tick
    // give 4 * 57.3 / 80, a radius of about 2.87.
    const double radius = perSecond * 57.29577951471995 / (40.0 * turning);
    // The arc leaves the first leg radius * cotK before the corner, 2.87 for a right angle, so a
    // longer run means it is still too early.
    if (radius * cotK < run)
        return false;
    // The speed whose arc starts exactly here: a run of 2 at 2 degrees a tick and a right angle
    // gives about 0.070, of which 90 percent is used.
    const double fitting = run * turning * (kPi / 180.0) / cotK;
    if (v < fitting)
        return false;
    const float cornering = static_cast<float>(fitting) * 0.9f;
    speed = speed < 0.0f ? -cornering : cornering;
    if (first.secondKind == kPointRoleLast)
        ApplyCommandDelay(true);
    RemoveFirstWaypoint(*this);
    gUnitStateChanged = true;
    return true;
}

// Loses a fixed amount of speed each tick, capped by what Speed allows. Once speed would fall
// below zero, both it and the turn stop.
void Vehicle::AdvanceMotion()
{
    gContactUnit = nullptr;
    const float allowed = Speed(nullptr);
    // Tracks brake harder, at 0.000525 a tick.
    const float deceleration = kCoastDeceleration * (Type().typeClass == kTypeClassTracked ? 1.4f : 1.0f);
    float v = std::fabs(speed) - deceleration;
    if (v < 0.0f) {
        v = 0.0f;
        if (turnRate != 0.0f) {
            turnRate = 0.0f;
            gUnitStateChanged = true;
        }
    }
    v = std::min(v, allowed);
    const float next = speed < 0.0f ? -v : v;
    if (next != speed) {
        speed = next;
        gUnitStateChanged = true;
    }
    // The turn fades without a target angle: after 40 ticks about 62 percent is left.
    if (turnRate != 0.0f)
        turnRate *= 0.988f;
    if (auto* other = static_cast<Vehicle*>(gContactUnit); other != nullptr && speed != 0.0f)
        if (other->CheckVehicleContact(*this) == 1)
            PushVehicle(*other);
    const HeadingDirection h = DirectionOfHeading(heading);
    SetPosition(static_cast<float>(x + speed * h.cos), static_cast<float>(y + speed * h.sin));
    // Turned last, so this tick's step still follows the old heading.
    heading = NormaliseHeading(heading + turnRate);
}
