/*
 * Holds the mutable state the unit rules share and puts it back to its starting values. The reset
 * also reaches through GetUnitServices() to the naming and the vehicle counters, which are kept
 * there and not in these globals.
 */
#include "units/unit_globals.h"

#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

bool gUnitStateChanged = false;
Unit* gContactUnit = nullptr;
Unit* gCreditedUnit = nullptr;
float gSpeedProbeX = 0.0f;
float gSpeedProbeY = 0.0f;
float gLastGroundFactor = 1.0f;
bool gVehicleMineLookAhead = false;
VehicleThreatScan gThreatScan;
bool gRandomPerception = true;

void ResetDesignationCounters()
{
    // Called where the battle sets up its forces, with no unit at hand.
    GetUnitServices().Naming().Reset();
}

void ResetUnitGlobals()
{
    ResetDesignationCounters();
    gUnitStateChanged = false;
    // The unit pointers are only dropped here; nothing is deleted.
    gContactUnit = nullptr;
    gCreditedUnit = nullptr;
    gSpeedProbeX = 0.0f;
    gSpeedProbeY = 0.0f;
    gLastGroundFactor = 1.0f;
    gVehicleMineLookAhead = false;
    GetUnitServices().VehicleCounts() = VehicleCounters();
    gThreatScan = VehicleThreatScan();
    gRandomPerception = true;
}
