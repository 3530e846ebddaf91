#pragma once
#include <cstdint>

class Unit;

// State the unit rules share across units. ResetUnitGlobals puts all of it
// back, as a new program would hold it.
extern bool gUnitStateChanged;
extern Unit* gContactUnit;
extern Unit* gCreditedUnit;
// Where the last speed computation judged the terrain.
extern float gSpeedProbeX;
extern float gSpeedProbeY;
// The ground-condition factor of the last vehicle speed.
extern float gLastGroundFactor;
// The vehicle speed asked for is a movement step's, which looks for
// anti-tank minefields ahead.
extern bool gVehicleMineLookAhead;

void ResetUnitGlobals();
// At battle set-up: designation counters, unit numbers and used surnames of
// the battle in force.
void ResetDesignationCounters();
