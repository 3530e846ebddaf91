#pragma once
#include <cstdint>
#include <memory>

#include "ai/fuzzy_set.h"

class Unit;

// The side index the computer plans (0 German), and whether that side
// defends against the other (false when it attacks or the battle has no
// attacker); the opponent's turn sets them before it plans.
extern int32_t gOpponentSide;
extern bool gOpponentDefends;

// How a unit stands, as fuzzy sets.
struct UnitSituationInputs {
    FuzzySet stress;    // 0..4, calm to heavily stressed
    FuzzySet distance;  // 0..3, near to far from the objective
    FuzzySet standoff;  // 0..3, the distance less the unit's standoff
    FuzzySet threat;    // 0..3, what the enemies aiming at it achieve
    FuzzySet exposure;  // 0 most exposed .. 3 least
    FuzzySet effect;    // 0..3, what it achieves on its target
    bool armouredDuel = false;
};

// The working values of one evaluation.
struct EvaluationContext {
    float threatSum = 0.0f;
    Unit* lastAttacker = nullptr;
    float bestEffect = 0.0f;
    // Evaluations under way: one never starts inside another.
    int32_t depth = 0;
};
extern EvaluationContext gEvaluation;

// The fire and movement values of the unit on the 0..6 scale (3 neutral),
// d its distance to its group's objective; both 0 in an armoured duel. The
// unit may be given a target.
void EvaluateUnitSituation(Unit& unit, float d, float* firepower, float* movement);
void FuzzifyUnitInputs(Unit& unit, UnitSituationInputs& inputs, float d);
float InferFirepowerValue(Unit& unit, const UnitSituationInputs& inputs);
float InferMovementValue(Unit& unit, const UnitSituationInputs& inputs);

// A copy of an infantry unit or a vehicle with every field of its class; it
// owns nothing of the original. Null for other kinds.
std::unique_ptr<Unit> MakeTrialCopy(Unit& unit);
