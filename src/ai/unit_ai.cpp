/*
 * Passes the units' AI questions on to free functions: integer switches become bools, and checked
 * pointers become references. A null candidate, target, shooter or output record ends the call
 * early, and the estimate is then 0. A vehicle gets its own fire estimate, and its reaction also
 * lets the units it carries react.
 */
#include "ai/unit_ai.h"

#include "ai/fire_decision.h"
#include "ai/fire_effect_estimate.h"
#include "ai/target_rating.h"
#include "ai/unit_reaction.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

// The leading :: is essential: a plain AcquireTarget would find this member again, since bool
// converts to int32_t, and the call would recurse without end.
bool UnitAiAnswers::AcquireTarget(Unit& unit, int32_t mode) { return ::AcquireTarget(unit, mode != 0); }

void UnitAiAnswers::FireDecision(Unit& unit, Unit* candidate, bool flag)
{
    if (candidate != nullptr)
        ::FireDecision(unit, *candidate, flag);
}

bool UnitAiAnswers::MayTakeCandidate(Unit& unit, Unit& candidate, bool flag)
{
    return ::MayTakeCandidate(unit, candidate, flag);
}

void UnitAiAnswers::ChooseAmmoForTarget(Unit& unit) { ::ChooseAmmoForTarget(unit); }

float UnitAiAnswers::FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach,
                                        int32_t exposure, int32_t morale, int32_t shooterView, int32_t targetView)
{
    if (target == nullptr)
        return 0.0f;
    EstimateOptions options;
    options.approach = approach != 0;
    options.exposure = exposure != 0;
    options.morale = morale != 0;
    options.shooterView = shooterView;
    options.targetView = targetView;
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit))
        return VehicleFireEffectEstimate(*vehicle, *target, ammoKind, options);
    return ::FireEffectEstimate(unit, *target, ammoKind, options);
}

void UnitAiAnswers::ArmourProfileAgainst(Unit& unit, int32_t view, Unit* shooter, int32_t approach,
                                         float hitChance, bool hullDown, ArmourProfile* out, float calibre)
{
    if (shooter != nullptr && out != nullptr)
        ::ArmourProfileAgainst(unit, view, *shooter, approach != 0, hitChance, hullDown, *out, calibre);
}

bool UnitAiAnswers::React(Unit& unit, bool wide, bool skipCurrent)
{
    const bool moved = ReactUnit(unit, wide, skipCurrent);
    // Runs after the vehicle's own reaction, whatever that returned; the result reports the
    // vehicle alone.
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit))
        ReactCarriedUnits(*vehicle);
    return moved;
}

void InstallUnitAiHooks()
{
    static UnitAiAnswers hooks;
    SetUnitAiHooks(&hooks);
}
