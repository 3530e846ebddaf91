#include "units/vehicle/vehicle.h"

// Simple rules that hold until the vehicle's own fire and damage rules come.

void Vehicle::ToggleButtonedUp()
{
    buttonedUp = !buttonedUp;
}

bool Vehicle::IsHullDownFrom(Unit* observer)
{
    (void)observer;
    return false;
}

float Vehicle::PenetrationKillChance(int32_t weapon, int32_t ammoKind)
{
    (void)weapon, (void)ammoKind;
    return 1.0f;
}
