#include "units/infantry/infantry.h"

bool Infantry::ApproachVehicleToBoard()
{
    // Interim: boarding comes with riding; nobody waits for a carrier.
    return false;
}
