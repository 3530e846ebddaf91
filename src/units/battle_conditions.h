#pragma once
#include <cstdint>

// What the unit rules read of the battle in force: the current battle, else
// the current operation, else nothing (the editor builds its lists then).
// The battle code keeps these values current; the units library cannot see
// the battle itself.
struct BattleConditions {
    int32_t date = 4406;     // YYMM
    int32_t season = 1;      // 3: December to February
    int32_t timeOfDay = 0;   // 2: night
    bool editorOpen = false;
    // The terrain type at a map point, from the battle map; null: open ground.
    int32_t (*terrainTypeAt)(float x, float y) = nullptr;
};

extern BattleConditions gBattleConditions;
