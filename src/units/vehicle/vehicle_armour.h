#pragma once
// The armour rule apart from the vehicle that carries it, so that a bare
// type record can be asked too.
#include <cstdint>

#include "units/vehicle/vehicle.h"

struct VehicleType;

// What the armour rule needs to know of the vehicle and the shot's line.
struct PlateHit {
    const VehicleType* applicable = nullptr;  // as the asking side knows it
    const VehicleType* own = nullptr;         // spaced plates and the turret test
    int32_t ownTypeIndex = 0;
    bool sideByteZero = false;
    bool casemate = false;
    bool hasTurret = false;
    float bearing = 0.0f;  // of the shooter off the plate's row, 0..180
    bool useElevation = false;
    float elevation = 0.0f;
};

// A multiplier of at least 1 on a plate's thickness met at the angle
// (degrees off its normal, at most 90).
float ArmourObliquityFactor(float calibre, float angle, float ratio, bool losOnly, int32_t ammoKind);

// The effective thickness of a plate (location 0..4) in mm.
float ArmourBehindPlate(const PlateHit& hit, int32_t location, int32_t facing, bool applySlope, float calibre,
                        int32_t fireKind, int32_t ammoKind, const PlateOutputs& out, bool deterministic);

// Makes the thickest-plate search ask this rule.
void InstallReferenceArmourRule();
