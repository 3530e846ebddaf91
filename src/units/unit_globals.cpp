#include "units/unit_globals.h"

#include <cstring>

bool gUnitStateChanged = false;
bool gUnspottedArtilleryFire = false;
Unit* gContactUnit = nullptr;
Unit* gCreditedUnit = nullptr;
bool gSurnameUsed[kSurnameNations][kSurnameSlots] = {};
int32_t gNextUnitNumber = 0;
DesignationCounters gDesignationCounters;
bool gOpponentIsAttacker = false;

void ResetDesignationCounters()
{
    gDesignationCounters = DesignationCounters();
    gNextUnitNumber = 0;
    std::memset(gSurnameUsed, 0, sizeof gSurnameUsed);
}

void ResetUnitGlobals()
{
    ResetDesignationCounters();
    gUnitStateChanged = false;
    gUnspottedArtilleryFire = false;
    gContactUnit = nullptr;
    gCreditedUnit = nullptr;
    gOpponentIsAttacker = false;
}
