#include "units/infantry/infantry.h"

// Simple rules that hold until the infantry's own loss and placement rules
// come: no draws.

void Infantry::TakeCasualties(int32_t n, float chance, bool count)
{
    (void)count;
    if (chance < 1.0f || n <= 0)
        return;
    casualties += n;
}

void Infantry::MoveToRandomNearbySpot() {}

void Infantry::ApplyBackblast() {}
