#include "units/unit.h"

void Unit::Eliminate()
{
    if (!inPlay)
        return;
    inPlay = false;
    target = nullptr;
    areaFire = false;
    waypointCount = 0;
    stateChanged = true;
    shownElsewhere = false;
    hiddenFlag = false;
    elevationGoal = gunElevation;
    if (spotLevel == kSpotContact)
        spotLevel = kSpotNone;
    casualties = FullStrength();
}

Unit* Unit::DismountCrew(bool underFire)
{
    // No crew bails out yet: the unit is only taken out of play.
    (void)underFire;
    Eliminate();
    return nullptr;
}
