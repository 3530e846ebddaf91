#pragma once
#include <cstdint>
#include <functional>

#include "units/unit_services.h"

// The conditions of the battle in force as a test sets them, installed for
// the test's lifetime.
class ConditionServices : public NullUnitServices {
public:
    ConditionServices() { SetUnitServices(this); }
    ~ConditionServices() override { SetUnitServices(nullptr); }
    ConditionServices(const ConditionServices&) = delete;
    ConditionServices& operator=(const ConditionServices&) = delete;

    int32_t Date() override { return date; }
    int32_t LightCondition() override { return light; }
    bool EditorOpen() override { return editor; }
    int32_t Season() override { return season; }
    int32_t TerrainTypeAt(float x, float y) override
    {
        return terrainAt ? terrainAt(x, y) : UnitServices::TerrainTypeAt(x, y);
    }

    int32_t date = 4406;
    int32_t light = 0;  // 2: night
    bool editor = false;
    int32_t season = 1;
    std::function<int32_t(float, float)> terrainAt;
};
