/*
 * Weighs moving against shooting and settles whether the hull should swing towards the target.
 * MoveIntent and FireIntent each boil the situation down to a small number, and
 * ChooseMoveFireState joins the two into a state. FireIntent takes the move intent as input, so
 * that has to be found first. ShouldTurnHullToTarget then acts on states 3 and 5 alone.
 */
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kFlameIdFirst = 29;
constexpr float kSquadHaltNearest = 40.0f;
constexpr float kSquadHaltFarthest = 125.0f;

// The vehicle's speed taken as 0 for the length of an estimate.
class HaltedForEstimate {
public:
    explicit HaltedForEstimate(Unit& unit) : unit_(unit), speed_(unit.speed) { unit.speed = 0.0f; }
    ~HaltedForEstimate() { unit_.speed = speed_; }
    // A copy would write the speed back a second time, possibly after it had changed, so copying
    // is ruled out.
    HaltedForEstimate(const HaltedForEstimate&) = delete;
    HaltedForEstimate& operator=(const HaltedForEstimate&) = delete;

private:
    Unit& unit_;
    float speed_;
};

// A null target is fine, since the cast then yields null. The squad must be in play, not panicked
// or surrendered, more than 40 and at most 125 away, and in the arc about the heading.
bool IsSquadWorthHalting(Vehicle& v, Unit* target)
{
    auto* team = dynamic_cast<Infantry*>(target);
    if (team == nullptr || team->Type() == nullptr || team->Type()->squadFlag == 0 || !team->inPlay ||
        team->MoraleLevel() >= kMoralePanicked || team->HasSurrendered())
        return false;
    const float d = v.DistanceToUnit(team);
    return d > kSquadHaltNearest && d <= kSquadHaltFarthest && v.IsPointInArc(v.heading, 30.0f, team->x, team->y);
}

}  // namespace

float Vehicle::EstimateFireEffectHalted(Unit* other, int32_t ammoKind, int32_t approach, int32_t exposure,
                                        int32_t morale, int32_t shooterView, int32_t targetView)
{
    HaltedForEstimate halted(*this);
    return FireEffectEstimate(other, ammoKind, approach, exposure, morale, shooterView, targetView);
}

// Returns 0 when unable to move, 1 for staying put, 2 for a hunt and 3 for other moves. It is not
// a pure question: a hunt with the gun destroyed deletes the waypoints and zeroes
// decisionCountdown.
int32_t Vehicle::MoveIntent()
{
    if (!CanMove() || driverShock != 0.0f)
        return 0;
    if (waypointCount == 0 || commandDelay > 0.0f)
        return 1;
    // A lone facing order counts as done once the gun already bears on the target.
    if (waypointCount == 1 && waypoints[0].moveKind == kMoveFace && target != nullptr &&
        GunBearsOnPoint(target->x, target->y))
        return 1;
    if (waypoints[0].moveKind == kMoveHunt) {
        if (gunDestroyed) {
            waypointCount = 0;
            decisionCountdown = 0;
            return 1;
        }
        return 2;
    }
    return 3;
}

// Returns 0 for no fire, 1 for fire that is no reason to halt, and 2 when a halt is worth it. Area
// fire is answered before the null test, so it needs no target.
int32_t Vehicle::FireIntent(int32_t moveIntent)
{
    if (gunDestroyed)
        return 0;
    if (areaFire)
        return 1;
    if (target == nullptr)
        return 0;
    const bool worthHalting =
        (gunCrewShock == 0.0f && moveIntent == 1 && HasGun(false) && target->HasAntiArmourWeapon()) ||
        (moveIntent == 2 && (target->HasAntiArmourWeapon() || target->IsArmoured(1)));
    if (!worthHalting)
        return 1;
    const int32_t ammo = ChooseAmmunition(target, false);
    if (ammo == kAmmoNone)
        return 1;
    // A turretless vehicle halts for valuable armour without an estimate; other cases need an
    // estimated effect of at least 0.15 when standing.
    if (!HasTurret() && target->IsArmoured(1) && target->EstimateValue(true, nullptr) > 50.0f)
        return 2;
    return EstimateFireEffectHalted(target, ammo, 0, 1, 0, 0, 1) >= 0.15f ? 2 : 1;
}

// For example, fire intent 2 during a hunt gives 5, while fire intent 1 during the same hunt gives
// 4, or 2 if a squad is worth stopping for.
int32_t Vehicle::ChooseMoveFireState(int32_t fireIntent, int32_t moveIntent)
{
    if (fireIntent <= 0)
        return moveIntent == 2 || moveIntent == 3 ? 1 : 0;
    if (fireIntent == 1) {
        switch (moveIntent) {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
        case 3:
            // A machine-gun carrier stops to sweep a squad in front of it.
            if (waypointCount > 0 && waypoints[0].moveKind == kMoveMove && Type().mainWeapon == kWeaponNone &&
                HasUsableMachineGun(false) && IsSquadWorthHalting(*this, target))
                return 2;
            return 4;
        default:
            return 2;
        }
    }
    switch (moveIntent) {
    case 1:
    case 2:
        return 5;
    case 3:
        return 4;
    default:
        return 2;
    }
}

bool Vehicle::WantsToFaceTarget()
{
    const VehicleType& t = Type();
    const int16_t front = t.plateThickness[kFacingFront][kHitLowerHull];
    const int16_t rear = t.plateThickness[kFacingRear][kHitLowerHull];
    return CanFireHullMachineGun() != 0 || HasTurret() || (front > 14 && rear < 11.5f) ||
           (t.mainWeapon != kWeaponNone && useMainGun) || UsableCoaxialMachineGuns(true) != 0 ||
           (target != nullptr && target->HasAntiArmourWeapon() && front > 20);
}

bool Vehicle::ShouldTurnHullToTarget(int32_t state)
{
    float px = 0.0f;
    float py = 0.0f;
    if (state != 3 && state != 5)
        return false;
    // The questions only ask: the cheapest first.
    if (firingTimer > 0.0f || (waypointCount > 0 && commandDelay > 0.0f) || !CanMove())
        return false;
    if (!TargetPosition(&px, &py, nullptr) || !WantsToFaceTarget())
        return false;
    if (GunBearsOnPoint(px, py))
        return false;
    // A hull already turning gets wider distances and a narrower arc. It starts when the target is
    // outside 16.5 but continues until inside 12.5, which prevents stop-and-go at the limit.
    const bool turning = turnRate != 0.0f;
    if (!MountArcCovers(px, py, turning))
        return true;
    const float d = DistanceToPoint(px, py);
    const bool aircraft = target != nullptr && target->kind == kUnitKindAircraft;
    if (target != nullptr && !aircraft) {
        const bool threat =
            d < (turning ? 160.0f : 140.0f) ||
            ((target->HasGun(false) || target->SpotLevelForViewer(false) >= kSpotClassKnown) &&
             target->HasAntiArmourWeapon() && target->IsInWeaponRange(d, false, 1.25f)) ||
            (!target->IsArmoured(1) && d < (turning ? 260.0f : 240.0f) && CanFireHullMachineGun() != 0);
        if (threat && !IsPointInArc(heading, turning ? 12.5f : 16.5f, px, py))
            return true;
    }
    // Reached also without a target unit, for a bare position: a hull weapon with an id from 29 up
    // still turns the hull within 150.
    const int32_t hull = Type().hullMgId;
    return hull >= kFlameIdFirst && hull != kSmallArmsNone && CanFireHullMachineGun() != 0 && !aircraft && d < 150.0f;
}
