#pragma once
// The codes the battle and the game that runs it exchange: a side's end
// state and the commands the battle screen's buttons give.
#include <cstdint>

// A side's end state, as EndState and SetEndState hold it.
constexpr int32_t kEndStateNone = 0;
constexpr int32_t kEndStateCeaseFire = 1;  // a cease-fire proposed
constexpr int32_t kEndStateSurrendered = 2;
// The battle's GO: the orders of the phase are given.
constexpr int32_t kBattleCommandGo = 9;
constexpr int32_t kBattleCommandEndTurn = 10;
// The playback's buttons.
constexpr int32_t kBattleCommandRewind = 11;
constexpr int32_t kBattleCommandStepBack = 12;
constexpr int32_t kBattleCommandPause = 13;
constexpr int32_t kBattleCommandPlay = 14;
constexpr int32_t kBattleCommandStepForward = 15;
