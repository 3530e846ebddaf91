#pragma once
// Saving and loading whole games: the controller's game-file operations live
// in game_file.cpp, over the file's reading and writing in gamefile/.
#include <cstdint>

#include "game/game_file_header.h"
#include "game/message_box.h"
#include "gamefile/game_file.h"

// Message boxes of refused files.
constexpr int32_t kMessageBoxOtherFamily = 9;
constexpr int32_t kMessageBoxNewerVersion = 10;
constexpr int32_t kMessageBoxOldMailFile = 11;

constexpr int32_t kStringAutoSaveName = 390;
// Added to the automatic save's name in a network game.
constexpr int32_t kStringNetworkAutoSaveSuffix = 392;
constexpr int32_t kStringQuickBattle = 391;
