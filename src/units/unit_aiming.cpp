/*
 * Keeps a unit's aiming cycle going: which round to use, how long aiming still takes and how high
 * the gun must point. RecomputeAimTime sets aimTime, and ElevateGun counts it down tick by tick,
 * laying the gun once on the way. ElevateGun turns to ChooseAmmunition when the current
 * ammunitionKind has no rounds left. SpendAmmunition takes rounds away and zeroes aimTime and
 * reloadCountdown once nothing remains. Changes that matter elsewhere are signalled through
 * gUnitStateChanged.
 */
#include <cmath>

#include "map/map_changes.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

int32_t Unit::ChooseAmmunition(Unit* forTarget, bool flag)
{
    (void)flag;  // the root choice is the same either way
    // A casemate vehicle is treated like a soft target, while an armoured unit that is not a
    // Vehicle counts as armour. With no anti-armour round left, the choice falls through to the
    // general order below.
    bool againstArmour = false;
    if (forTarget != nullptr && forTarget->IsArmoured(0)) {
        const auto* vehicle = dynamic_cast<const Vehicle*>(forTarget);
        againstArmour = vehicle == nullptr || !vehicle->IsCasemate();
    }
    if (againstArmour) {
        for (int32_t kind : {kAmmoTungsten, kAmmoAp, kAmmoHeat})
            if (ammunition[kind] > 0)
                return kind;
    }
    if (ammunition[kAmmoHe] > 0)
        return kAmmoHe;
    if (ammunition[kAmmoHeat] > 0)
        return kAmmoHeat;
    if (ammunition[kAmmoAp] > 0 && !areaFire)
        return kAmmoAp;
    return kAmmoNone;
}

void Unit::ResetWeaponStates()
{
    // Only the activity is set here, from an exact zero test on speed; weaponStates is not
    // written.
    SetActivity(speed == 0.0f ? 3 : 4);
}

void Unit::RecomputeAimTime()
{
    if (IsArtilleryObserver()) {
        Unit* reference = nullptr;
        const bool found = areaFire && Context().CurrentMap() != nullptr &&
                           FindArtilleryReferencePoint(areaX, areaY, side, reference);
        const float t = AimTime(!found, false);
        // With a reference point an observer needs a quarter of the time, so 8.0 becomes 2.0.
        // Without one the time can only go up, so repeated calls never shorten aiming under way.
        if (found) {
            aimTime = t * 0.25f;
            if (auto* infantry = dynamic_cast<Infantry*>(this); infantry != nullptr && reference != nullptr) {
                infantry->firePointX = reference->x;
                infantry->firePointY = reference->y;
            }
        } else if (t > aimTime) {
            aimTime = t;
        }
    } else if (aimTime != kCannotFire) {
        if (target != nullptr && target->kind == kUnitKindAircraft)
            aimTime = 0.5f;
        else if (reloadCountdown == 0.0f)
            aimTime = AimTime(true, false);
    }
    movedWhileAiming = false;
}

int32_t Unit::MainWeaponId()
{
    // The preset is the answer if GetWeapon writes nothing.
    int32_t id = kWeaponNone;
    GetWeapon(0, &id, nullptr);
    return id;
}

int32_t Unit::MainWeaponClass()
{
    int32_t weaponClass = kWeaponClassNone;
    GetWeapon(0, nullptr, &weaponClass);
    return weaponClass;
}

void Unit::SpendAmmunition(int32_t ammoKind)
{
    if (ammoKind < 0 || ammoKind >= kAmmoKinds)
        return;
    if (ammunition[ammoKind] > 0) {
        --ammunition[ammoKind];
        // An observer drops its fire mission as soon as this kind runs out, even if other kinds
        // remain.
        if (ammunition[ammoKind] == 0 && IsArtilleryObserver()) {
            target = nullptr;
            areaFire = false;
            gUnitStateChanged = true;
        }
    }
    const int16_t he = ammunition[kAmmoHe];
    // The second argument grows as high explosive dwindles: 10 left gives 10, none left gives 20.
    if (he <= 10 && !HasWeapon(0) && !IsArtilleryObserver())
        MaybeShout(6, 20 - he, 0.5f, 5.0f);
    if (!HasAmmunition()) {
        reloadCountdown = 0.0f;
        aimTime = 0.0f;
        gUnitStateChanged = true;
    }
}

void Unit::ElevateGun()
{
    const bool againstAircraft = target != nullptr && target->kind == kUnitKindAircraft;
    const float laying = againstAircraft ? 0.5f : 1.5f;
    // The one tick in which the aim time passes the laying time; the gun
    // question only then, as it is asked every tick of every unit aiming.
    if (aimTime >= laying && aimTime < laying + 0.025f && HasGun(false)) {
        float tx = 0.0f, ty = 0.0f, tz = 0.0f;
        if (TargetPosition(&tx, &ty, &tz)) {
            if (target != nullptr && target->IsVehicle())
                tz = tz + 1.5f;
            int32_t weapon = kWeaponNone;
            int32_t fireKind = kWeaponClassNone;
            GetWeapon(0, &weapon, &fireKind);
            if (ammunitionKind < 0 || ammunitionKind >= kAmmoKinds || ammunition[ammunitionKind] <= 0)
                ammunitionKind = ChooseAmmunition(target, true);
            // Without a usable round the old elevationGoal stays.
            if (ammunitionKind >= 0 && ammunitionKind < kAmmoKinds) {
                float D = 0.0f;
                const int32_t n = ShotFlightTicks(weapon, fireKind, ammunitionKind, nullptr, tx, ty, tz, &D);
                const float q = 2.0f / D;
                const float nf = static_cast<float>(n);
                // The bracket equals q * (1 - q), which makes h the height of the arc at fraction
                // q of the way, 2 units from the gun. Half the rise there is the slope. For D =
                // 200, n = 40 and a target level with the gun, h is about 0.048 and the angle
                // about 1.4 degrees.
                const float h = 0.00305f * nf * nf * (0.25f - (0.5f - q) * (0.5f - q));
                const double rise = 0.5 * static_cast<double>((tz - Elevation() - 2.0f) * q + h);
                float angle = static_cast<float>(std::atan(rise) * (180.0 / 3.14159265358979323846));
                angle = angle + TiltAtTurret();
                // The limits apply after the turret tilt is added, so they bound the sum.
                const float highest = againstAircraft ? 50.0f : 20.0f;
                if (angle > highest)
                    angle = highest;
                if (angle < -12.0f)
                    angle = -12.0f;
                if (angle != elevationGoal) {
                    elevationGoal = angle;
                    gUnitStateChanged = true;
                }
            }
        }
    }
    aimTime = aimTime - 0.025f;
    if (aimTime < 0.0f)
        aimTime = 0.0f;
}
