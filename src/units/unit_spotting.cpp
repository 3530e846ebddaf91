#include "units/unit.h"

void Unit::UpdateSpotting()
{
    // Spotting by the enemy is not computed yet.
}

void Unit::AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange)
{
    (void)observed, (void)sightRange, (void)hearingRange;
}
