/*
 * Defines the shared conditions, which start at their declared defaults.
 */
#include "units/battle_conditions.h"

BattleConditions gBattleConditions;
