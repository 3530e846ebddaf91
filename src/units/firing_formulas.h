#pragma once
#include <cstdint>
#include <memory>

#include "units/database_records.h"

// The free formulas that turn database records into numbers for fire and its
// effects. Single-precision throughout, each product and sum rounded to float.
// A type number outside its table gives 0 (no firepower, no penetration).

inline constexpr int32_t kForceUsVehicle = 2;
inline constexpr int32_t kForceGermanVehicle = 9;

float KillProbabilityCurve(float x, float y);
float ProximityFactor(float distance);

// Per-minute firepower of one man with small arm n at a range; moveState 0
// halted, 1 moving, 2 running.
float SmallArmsFirepowerAtRange(int32_t n, float range, int32_t moveState);

// Seconds per round of a crewed weapon; experience 0..5.
float ReloadTime(int32_t weapon, int32_t weaponClass, float shellWeight, int32_t experience);

// Caps what a shell of fire kind 2, 3 or 8 meets: high explosive (ammoKind
// 0) at most 80 mm, a hollow charge (3) at most 300 mm.
void ClampEffectiveArmour(int32_t fireKind, int32_t ammoKind, float* armour);

float FragmentationValue(int32_t weapon, int32_t ammoKind);
float HeBlastValue(int32_t weapon, int32_t ammoKind);

// Time of flight in seconds over a range in metres; the striking velocity in
// m/s goes to outVelocity when given.
float ProjectileFlight(int32_t weapon, int32_t ammoKind, float range, float* outVelocity);

// Millimetres of armour penetrated. `hardness` is the plate's hardness (the
// armour quality of the armour-at-hit service), `ratio` its thickness over the
// calibre. With `random` the spread and the chance shatter draw numbers.
float ResolvePenetration(bool random, float range, int32_t weapon, int32_t ammoKind, uint8_t hardFaced,
                         int32_t hardness, float ratio, uint8_t* outShattered);

// Item 0 none, 1 and 2 the two infantry anti-tank items; at least 0.1 mm.
float AntiTankItemPenetration(int32_t item, float range, uint8_t hardFaced, int32_t hardness, float ratio);

// What the armour-at-hit service of the vehicle code answers for a round that
// strikes the upper front plate of a vehicle of the given type straight on
// (deterministic mode): the effective thickness and what the penetration
// rule needs to know of the plate.
struct FrontArmour {
    float armour = 0;
    uint8_t hardFaced = 0;
    int32_t hardness = 0;
    float ratio = 0;
};
using FrontArmourService = FrontArmour (*)(const VehicleType& type, int32_t forceCode, float range, float calibre,
                                           int32_t ammoKind);

// The target the search below asks: a temporary vehicle of the reference
// type, with its own copy of the type record, which the search changes.
class ArmourProbe {
public:
    virtual ~ArmourProbe() = default;
    virtual VehicleType& Record() = 0;
    virtual FrontArmour FrontArmourAt(float range, float calibre, int32_t ammoKind) = 0;
};
// Makes the probe; what making it draws from the generator counts.
using ArmourProbeMaker = std::unique_ptr<ArmourProbe> (*)(int32_t typeIndex, int32_t forceCode);

// The vehicle code installs its probe here. A bare rule on a record copy
// (no vehicle, nothing drawn) may stand in for it. With neither the search
// below has nothing to search and answers 0. Each replaces the other.
void SetArmourProbeMaker(ArmourProbeMaker maker);
void SetFrontArmourService(FrontArmourService service);

// The thickest front plate (mm) at `slope` degrees that the weapon's round of
// kind k penetrates at a range, searched on the reference target. Every call
// takes the generator steps of making its probe; an answer found before with
// the same question, database, date and probe is given from memory, without
// a probe.
float MaxPenetratedArmour(bool germanTarget, float range, float slope, float calibre, int32_t ammoKind,
                          int32_t weapon);
// Forgets the searches made so far.
void ForgetPenetratedArmourSearches();

int32_t TungstenAvailability(int32_t code, bool german, int32_t nationality);

// Blast rating of a weapon (nearest integer, halves up).
int32_t WeaponFirepower(int32_t weapon, bool artillery);

// The weapon part of a unit's point value.
float WeaponEffectivenessAtRange(int32_t weapon, float roundsPerMinute, int32_t load, int32_t mix, bool german,
                                 int32_t nationality);

int32_t CyclePhase(int32_t a, int32_t b, int32_t c);
float CommandRadius(int32_t leadership, int32_t experience);

// 0 rifle calibre, 1 heavy, 2 flame (and 33, none).
int32_t MachineGunClass(int32_t id);

float FlankExposureFactor(float angle);

// The share of a unit seen from the air on a terrain type in a season.
float AirConcealmentOfTerrain(int32_t terrainType, int32_t season);
float AirConcealmentFactor(float x, float y);
