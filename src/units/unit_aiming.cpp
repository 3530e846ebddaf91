#include "map/map_changes.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"

int32_t Unit::ChooseAmmunition(Unit* forTarget, bool flag)
{
    // Ammunition choice comes with aiming.
    (void)forTarget, (void)flag;
    return kAmmoNone;
}

void Unit::ResetWeaponStates() {}

void Unit::RecomputeAimTime()
{
    if (IsArtilleryObserver()) {
        Unit* reference = nullptr;
        const bool found = areaFire && GetUnitServices().CurrentMap() != nullptr &&
                           FindArtilleryReferencePoint(areaX, areaY, side == SideByte::kGerman ? 1 : 0, reference);
        const float t = AimTime(!found, false);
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
