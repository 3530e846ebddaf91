#pragma once
#include <cstdint>
#include <span>

#include "ai/fuzzy_set.h"
#include "foundation/handle_list.h"
#include "units/unit.h"
#include "units/unit_services.h"

// State the target scan and the rating share between calls. The best
// candidate of a scan and its rating are the units' own pair
// (UnitAiHooks::bestUnit and bestScore), which the vehicles' machine-gun
// choice reads too.
struct FireScanContext {
    Unit* decidingUnit = nullptr;
    bool launcherInBuilding = false;
    // A rating for a vehicle's machine gun is under way.
    bool machineGunRating = false;
    // Scans under way: a scan never starts inside another.
    int32_t depth = 0;
    // Counts the scans begun: what is kept for one scan is known by it.
    uint64_t serial = 0;
};
extern FireScanContext gFireScan;

// Within one decision about one candidate the unit rates it for each round
// it carries and for its machine gun, and each rating asks again what the
// candidate threatens and how much fire it already draws. While a scope is
// open those two answers are kept from the first rating that worked them out
// without a draw, keyed on the pair and on what the decision changes between
// ratings (the weapon in use). Scopes nest; the outermost forgets them.
class SharedRatingScope {
public:
    SharedRatingScope();
    ~SharedRatingScope();
    SharedRatingScope(const SharedRatingScope&) = delete;
    SharedRatingScope& operator=(const SharedRatingScope&) = delete;
};
// Checking mode for the kept answers: each one taken is also worked out
// plainly and compared; each disagreement is counted. It also checks the
// units a scan finds aiming at each candidate against a plain walk.
struct SharedRatingCheck {
    bool enabled = false;
    uint64_t reused = 0;
    uint64_t mismatches = 0;
};
extern SharedRatingCheck gSharedRatingCheck;

// How much firing at the target with the kind (4: smoke, as area fire) is
// worth to the unit, 0..1.
float RateTarget(Unit& unit, Unit& target, int32_t ammoKind);
// Rates the target with the kind and keeps it when strictly better.
void KeepBestTarget(Unit& unit, float& best, Unit& target, int32_t& bestKind, int32_t ammoKind);
// Rates the target with each kind of round the unit carries for it (HE,
// AP, tungsten, HEAT); the best rating, its kind in the output (HE when none
// rates above 0).
float RateAmmunitionKinds(Unit& unit, Unit& target, int32_t& kind);
// The unit's chosen ammunition kind for its current target.
void ChooseAmmoForTarget(Unit& unit);

// The inputs of a rating.
void FuzzifyTargetWorth(Unit& target, FuzzySet& out, Unit& unit, bool area);
void FuzzifyAmmunitionLeft(Unit& unit, int32_t ammoKind, Unit& target, FuzzySet& out);
void FuzzifyTargetSaturation(Unit& unit, Unit& target, const FuzzySet& value, const FuzzySet& level, FuzzySet& out);
// Seconds until the unit can fire at the target.
float TimeToBearOnTarget(Unit& unit, Unit& target);
void FuzzifyWeaponEffect(Unit& unit, Unit& target, int32_t ammoKind, const FuzzySet& ammunition, FuzzySet& out);
float DefuzzifyTargetRating(Unit& unit, const FuzzySet& level, const FuzzySet& weapon, Unit& target);

