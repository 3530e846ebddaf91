#include "units/database_records.h"
#include "units/infantry/infantry.h"

int32_t Infantry::GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass)
{
    // Until the weapon rules come: the type's crewed or special weapon, and
    // small-arms fire (kind 1) for a team without one.
    (void)index;
    const InfantryType* type = Type();
    const int32_t weapon = type != nullptr ? type->weapon : kWeaponNone;
    const WeaponType* w = FindWeaponType(weapon);
    if (weaponId != nullptr)
        *weaponId = weapon;
    if (weaponClass != nullptr)
        *weaponClass = w != nullptr ? w->weaponClass : kWeaponClassNone;
    return weapon == kWeaponNone && type != nullptr && type->smallArmsCount > 0 ? 1 : 0;
}
