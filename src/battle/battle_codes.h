#pragma once
// The codes the battle and the game that runs it exchange: a side's end
// state and the commands the battle screen's buttons give.
#include <cstdint>

#include "game/command_numbers.h"

// A side's end state, as EndState and SetEndState hold it.
constexpr int32_t kEndStateNone = 0;
constexpr int32_t kEndStateCeaseFire = 1;  // a cease-fire proposed
constexpr int32_t kEndStateSurrendered = 2;
