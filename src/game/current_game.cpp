/*
 * Defines the two game pointers, null until something assigns them.
 */
#include "game/current_game.h"

Battle* gBattle = nullptr;
Operation* gOperation = nullptr;
