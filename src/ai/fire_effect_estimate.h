#pragma once
#include <cstdint>

#include "ai/fuzzy_set.h"

class Unit;
class Vehicle;
struct ArmourProfile;

inline constexpr float kEffectCeiling = 3.4f;

// How the estimate may judge the pair.
struct EstimateOptions {
    bool approach = false;  // the shooter may close in
    bool exposure = false;  // small arms and blast scaled by the target's exposure
    bool morale = false;    // the shooter's morale lowers the result
    int32_t shooterView = 0;  // 0 true weapons, 1 as the enemy has identified them
    int32_t targetView = 0;   // 0 true type, 1 as identified
};

// What a minute of the shooter's fire at the target would achieve, 0..3.4,
// with the shooter's weapon as it stands (a vehicle firing its machine gun
// is judged on that gun).
float FireEffectEstimate(Unit& shooter, Unit& target, int32_t ammoKind, const EstimateOptions& options);

// A vehicle's machine gun and main weapon together; may exceed 3.4.
float VehicleFireEffectEstimate(Vehicle& vehicle, Unit& target, int32_t ammoKind, const EstimateOptions& options);

// The weights of the turret, upper and lower hull rows of a profile: for a
// casemate they follow the hit chance and the share of hull hits on a side.
void ArmourProfileWeights(bool casemate, bool hullDown, bool turretRow, float hitChance, float hullSide,
                          float (&weights)[3]);

// The armour met at each hit location of an armoured vehicle and the share
// of hits there; other kinds fill nothing. Kept by its inputs: asked again
// with the same ones, the kept profile is given.
void ArmourProfileAgainst(Unit& target, int32_t view, Unit& shooter, bool approach, float hitChance, bool hullDown,
                          ArmourProfile& out, float calibre);

// Checking mode for the kept profiles: each one given is also worked out
// plainly and compared; each disagreement is counted.
struct ArmourProfileCheck {
    bool enabled = false;
    uint64_t reused = 0;
    uint64_t mismatches = 0;
};
extern ArmourProfileCheck gArmourProfileCheck;

// Tungsten short of rounds is kept for shots likely to hit.
void ScaleEffectByRangeBand(Unit& shooter, float hitChance, Unit& target, float& effect);

// The typical miss of one round, as if the target were the shooter's and
// ranged in. The shooter is left as it was.
void TrialShot(Unit& shooter, Unit& target, int32_t flightTicks, int32_t weaponClass, bool slowReload,
               int32_t ammoKind, float& dx, float& dy);
float TrialHitChance(Unit& shooter, int32_t ammoKind, int32_t flightTicks, Unit& target, int32_t shooterView);

// Shots a minute of the unit's weapon.
float RoundsPerMinute(Unit& unit);

// The fuzzy inputs built on the estimate.
void FuzzifyEffectValue(FuzzySet& set, float effect);
void FuzzifyExpectedEffect(Unit& shooter, FuzzySet& set, Unit& target, int32_t ammoKind, bool approach,
                           bool exposure, bool morale, float scale);
void FuzzifyTargetValue(Unit& target, FuzzySet& set, bool doubled, bool identificationRequired);
