/*
 * Decides whether a unit can be given a certain order at this moment. The public query gathers the
 * unit, its class pointers and a few state flags into one context, then passes it to the
 * deployment rules or the orders-phase rules, depending on the phase. Both sets end in a shared
 * rule for hiding, ambushes, hatches and splitting, and an order that no rule knows is refused.
 * The rules write no field of the unit; they only answer yes or no.
 */
#include <iterator>

#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// The set-up zone of units that may not be moved in deployment.
constexpr int32_t kFixedSetupZone = 7;
// Fortification subtypes from this one on are markers the editor keeps.
constexpr int32_t kFirstMarkerSubtype = 7;
// An observer whose weapon answers with this fire class cannot be directed.
constexpr int32_t kUndirectedFireClass = 3;

// What every rule asks of the unit, gathered once.
struct OrderContext {
    UnitServices& services;
    Unit& unit;
    // Null unless the unit is of that class, so the rules test these pointers before they read
    // through them.
    Infantry* infantry;
    Vehicle* vehicle;
    bool waypointSelected;
    // The constructor works this out from infantry, and members are initialised in the order they
    // are declared, so infantry has to stay above it.
    bool boarding;
    bool riding;
    bool surrendered;

    OrderContext(UnitServices& s, Unit& u)
        : services(s),
          unit(u),
          infantry(dynamic_cast<Infantry*>(&u)),
          vehicle(dynamic_cast<Vehicle*>(&u)),
          waypointSelected(s.SelectedWaypoint() >= 0),
          boarding(infantry != nullptr && infantry->boardingTarget != nullptr),
          riding(u.IsRiding(false)),
          surrendered(u.HasSurrendered())
    {
    }

    bool IsFortification() const { return unit.kind == kUnitKindFortification; }

    // Two or more waypoints, or one that is not a rotation.
    bool HasRealPath() const
    {
        // The count is tested first, so waypoints[0] is read only when there is one. A path of a
        // single rotation gives false.
        return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
    }

};

// Shared by both phases through CommonRule. The refusals come first, then the order is offered
// when hiding is possible or has to be undone.
bool CanHideNow(OrderContext& c)
{
    if (c.waypointSelected || c.boarding)
        return false;
    // A carried unit has no place of its own to hide in, but with a real path it can be told to
    // hide at the end of it.
    if (c.riding && !c.HasRealPath())
        return false;
    // Units other than infantry hide only where they stand. A lone rotation does not count as a
    // path here, so it does not block the order.
    if (!c.unit.IsInfantry() && c.HasRealPath())
        return false;
    // A unit already hiding keeps the order so that the toggle can undo it.
    return c.unit.CanHide() || c.unit.IsHidingOrOrderedToHide();
}

// The rules both phases share for the orders their tables leave open.
bool CommonRule(OrderContext& c, int32_t order)
{
    switch (order) {
    case kOrderHide:
        return CanHideNow(c);
    case kOrderAmbush:
        return c.unit.CanOrderAmbush() && !c.services.EditorOpen() && !c.waypointSelected;
    case kOrderHatches:
        return !c.waypointSelected && c.unit.HasHatches(nullptr);
    case kOrderSplit:
        return !c.waypointSelected && c.unit.CanSplit();
    default:
        return false;
    }
}

// An open editor lifts the limits on moving, placing and facing. Outside it these orders need a
// movable unit, and moving or placing also refuses the fixed set-up zone.
bool DeploymentRule(OrderContext& c, int32_t order)
{
    Unit& u = c.unit;
    const bool editor = c.services.EditorOpen();
    switch (order) {
    case kOrderLineOfSight:
        return !c.IsFortification() || editor;
    case kOrderSetupMove:
        return editor || (u.IsMovable() && u.setupZone != kFixedSetupZone && u.HasOrientation());
    case kOrderSetupPlace:
        return editor || (u.IsMovable() && u.setupZone != kFixedSetupZone);
    case kOrderSetupFace:
        return editor || (u.IsMovable() && !c.riding && u.HasOrientation());
    case kOrderDigIn: {
        // Armoured guns of the defender dig in; the defending side is a side
        // index, 2 when neither side defends.
        const int32_t defender = c.services.DefenderSide();
        // A unit that is not a Vehicle passes the casemate test. The test for 0 or 1 keeps a
        // defender value of 2 from being compared with the unit's side.
        return u.IsArmoured(false) && u.HasGun(false) && (c.vehicle == nullptr || !c.vehicle->IsCasemate()) &&
               c.services.DeploymentOrderFlag(kOrderDigIn) && (defender == 0 || defender == 1) &&
               defender == static_cast<int32_t>(SideIndexOf(u.side));
    }
    case kOrderSetupConceal:
        // With the first marker subtype at 7, a fortification of subtype 6 can take this order and
        // one of subtype 7 cannot.
        return editor && !(c.IsFortification() && u.typeIndex >= kFirstMarkerSubtype);
    case kOrderSetupObjective:
        // The point count is tested before point 0 is asked about. When neither side defends, the
        // last comparison holds for both side 0 and side 1.
        return !editor && c.services.RandomObjectivesSetting() == 0 && c.services.ObjectivePointCount() > 0 &&
               c.services.ObjectiveIsRandom(0) &&
               c.services.DefenderSide() != static_cast<int32_t>(SideIndexOf(u.side));
    default:
        // Orders in this id range without a case above stop here and do not reach CommonRule.
        if (order >= kOrderNone && order <= kOrderUpperFloor)
            return false;
        return CommonRule(c, order);
    }
}

// Movement orders 20..27 in the orders phase.
bool MovementRule(OrderContext& c, int32_t order)
{
    Unit& u = c.unit;
    // Vehicles answer from their own table. Sneak, crawl, run and withdraw have no case in it and
    // are refused.
    if (c.unit.IsVehicle()) {
        const bool boat = c.vehicle != nullptr && c.vehicle->IsBoat();
        switch (order) {
        case kOrderMoveFast:
        case kOrderReverse:
            return u.CanMoveIgnoringBog() && !boat;
        case kOrderMove:
            return u.CanMoveIgnoringBog();
        case kOrderHunt: {
            // A gun mounted toward the rear hunts only when it is a mortar.
            bool turns = true;
            if (c.vehicle != nullptr && c.vehicle->Type().mountDirection < 0) {
                const WeaponType* weapon = FindWeaponType(c.vehicle->Type().mainWeapon);
                // A rear mount whose weapon type is not found also counts as unable to hunt.
                turns = weapon != nullptr && weapon->weaponClass == kWeaponClassMortar;
            }
            return u.CanMoveIgnoringBog() && u.HasWeapon(0) && u.HasAmmunition() && turns;
        }
        default:
            return false;
        }
    }
    switch (order) {
    case kOrderMoveFast:
        return u.CanMove() && !c.boarding;
    // Sneaking and running both need mobility class 4 but differ in fatigue: at level 3 a unit can
    // still sneak but no longer run.
    case kOrderSneak:
        return !c.surrendered && u.MobilityClass() == 4 && u.fatigueLevel <= 3 && !c.boarding;
    case kOrderCrawl:
        return !c.surrendered && u.MobilityClass() >= 2 && !c.boarding;
    case kOrderRun:
        return !c.surrendered && u.MobilityClass() == 4 && u.fatigueLevel <= 2 && !c.boarding;
    case kOrderWithdraw:
        return !c.waypointSelected && u.MobilityClass() >= 2 && !c.riding && !c.surrendered && !c.boarding;
    default:
        return false;
    }
}

// The common gate for aiming orders, used for target, next target and smoke.
bool CanTarget(OrderContext& c)
{
    Unit& u = c.unit;
    if (c.surrendered || u.IsCaptured() || c.waypointSelected || c.riding)
        return false;
    if (c.vehicle != nullptr && c.vehicle->gunCrewShock != 0.0f)
        return false;
    // An observer needs ammunition but no aim time, since others do the firing; any other unit is
    // refused while its aimTime is kCannotFire.
    return u.HasAmmunition() && (u.IsArtilleryObserver() || u.aimTime != kCannotFire);
}

bool CanFireSmoke(OrderContext& c)
{
    Unit& u = c.unit;
    if (!CanTarget(c))
        return false;
    if (u.IsArtilleryObserver()) {
        // An observer's smoke comes out of the high-explosive count, so the order needs such
        // rounds and an ammunition mix with a smoke share above zero. The index is checked against
        // the array before mixes is read.
        const WeaponType* weapon = FindWeaponType(u.MainWeaponId());
        const int32_t mix = u.AmmunitionMixIndex();
        return u.ammunition[kAmmoHe] > 0 && weapon != nullptr && mix >= 0 && mix < static_cast<int32_t>(std::size(weapon->mixes)) &&
               weapon->mixes[mix].smokePercent > 0;
    }
    const bool gunDestroyed = c.vehicle != nullptr && c.vehicle->gunDestroyed;
    return u.ammunition[kAmmoSmoke] > 0 && (c.unit.IsInfantry() || !gunDestroyed);
}

bool OrdersPhaseRule(OrderContext& c, int32_t order)
{
    Unit& u = c.unit;
    // This comes before all other rules: a boat that carries and tows nothing can only be asked
    // for a line of sight.
    if (c.vehicle != nullptr && c.vehicle->IsBoat() && c.vehicle->passenger == nullptr &&
        c.vehicle->towedUnit == nullptr && order != kOrderLineOfSight)
        return false;
    if (order >= kOrderMoveFast && order <= kOrderWithdraw)
        return MovementRule(c, order);
    switch (order) {
    case kOrderClearPath:
        return !c.waypointSelected && (u.waypointCount > 0 || u.pauseCount != 0 || c.boarding);
    case kOrderPause:
        return u.CanMove() && !c.waypointSelected && !c.riding && !c.boarding;
    // Infantry that cannot move may still turn, which matches the exception in Unit::GiveOrder. A
    // carried unit can only face at the end of a real path.
    case kOrderFace:
        return (c.unit.IsInfantry() || u.CanMoveIgnoringBog()) && !c.waypointSelected && (!c.riding || c.HasRealPath());
    case kOrderTarget:
        return CanTarget(c);
    case kOrderNextTarget:
        return !u.IsArtilleryObserver() && CanTarget(c);
    case kOrderObserverTarget: {
        if (!u.IsArtilleryObserver())
            return false;
        const WeaponType* weapon = FindWeaponType(u.MainWeaponId());
        // These are the conditions of CanTarget without the gun crew shock test, plus the fire
        // class.
        return weapon != nullptr && weapon->fireClass != kUndirectedFireClass && !c.surrendered &&
               !u.IsCaptured() && !c.waypointSelected && u.HasAmmunition() && !c.riding;
    }
    case kOrderCancelTarget:
        return !c.waypointSelected && (u.target != nullptr || u.areaFire || c.services.TargetingMode());
    case kOrderSmoke:
        return CanFireSmoke(c);
    case kOrderLineOfSight:
        return !c.surrendered && !c.waypointSelected && !c.riding;
    default:
        return CommonRule(c, order);
    }
}

}  // namespace

// The context is built anew for each query, because selection, phase and unit state can change
// between two calls.
bool Unit::CanTakeOrder(int32_t order)
{
    UnitServices& services = Context();
    OrderContext c(services, *this);
    if (services.InSetupPhase())
        return DeploymentRule(c, order);
    return OrdersPhaseRule(c, order);
}
