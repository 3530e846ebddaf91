#pragma once
#include <cstdint>

#include "ai/unit_path.h"

// The computer opponent's answers to the units: the fire choice, the fire
// estimate and the armour profile here, the path search from the base class.
class UnitAiAnswers : public PathSearchHooks {
public:
    bool AcquireTarget(Unit& unit, int32_t mode) override;
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override;
    bool MayTakeCandidate(Unit& unit, Unit& candidate, bool flag) override;
    void ChooseAmmoForTarget(Unit& unit) override;
    float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                             int32_t morale, int32_t shooterView, int32_t targetView) override;
    void ArmourProfileAgainst(Unit& unit, int32_t view, Unit* shooter, int32_t approach, float hitChance,
                              bool hullDown, ArmourProfile* out, float calibre) override;
    bool React(Unit& unit, bool wide, bool skipCurrent) override;
};

// Gives the units the whole computer opponent, the path search included.
void InstallUnitAiHooks();
