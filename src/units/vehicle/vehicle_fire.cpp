#include "units/vehicle/vehicle.h"

// Simple rules that hold until the vehicle's own fire rules come.

void Vehicle::ToggleButtonedUp()
{
    buttonedUp = !buttonedUp;
}
