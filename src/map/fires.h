#pragma once
#include <cstdint>

// The fire byte of a cell that catches fire, from the terrain type at its
// centre: buildings burn lower than anything else.
uint8_t FireLevelForTerrain(int32_t type);

// The crackling of a burning cell, recorded into the battle's events.
constexpr int16_t kFireSoundNumber = 300;
constexpr int16_t kFireSoundKind = 5;
