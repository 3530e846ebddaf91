#pragma once
#include <algorithm>
#include <vector>

#include "map_test_support.h"

// A unit as the sight cache sees it through the services.
struct FakeSightUnit {
    MapPoint position;
    int32_t lastMovingTick = -1;
};

// The battle's answers for traces and the sight cache.
class SightServices : public FakeMapServices {
public:
    int32_t CurrentTick() override { return tick; }
    bool ActionPhaseRunning() override { return actionPhase; }
    bool LookAheadFlag() override { return lookAhead; }
    float VisibilityStepFactor() override { return stepFactor; }
    int32_t Season() override { return season; }
    void CollectBurningVehiclesInBox(float, float, float, float, std::vector<MapCircle>& out) override
    {
        out.insert(out.end(), burning.begin(), burning.end());
    }
    int32_t UnitCount() override { return static_cast<int32_t>(units.size()); }
    Unit* UnitAt(int32_t index) override
    {
        // The map only compares and passes units on; it never writes them.
        return index >= 0 && index < UnitCount() ? const_cast<Unit*>(AsUnit(units[static_cast<size_t>(index)])) : nullptr;
    }
    int32_t UnitIndex(const Unit* unit) override
    {
        for (size_t k = 0; k < units.size(); ++k)
            if (AsUnit(units[k]) == unit)
                return static_cast<int32_t>(k);
        return -1;
    }
    MapPoint UnitPosition(const Unit* unit) override { return Fake(unit) ? Fake(unit)->position : MapPoint{}; }
    int32_t UnitLastMovingTick(const Unit* unit) override { return Fake(unit) ? Fake(unit)->lastMovingTick : -1; }

    // The map never looks inside a unit: any address stands for one.
    static const Unit* AsUnit(const FakeSightUnit* unit) { return reinterpret_cast<const Unit*>(unit); }
    static const FakeSightUnit* Fake(const Unit* unit) { return reinterpret_cast<const FakeSightUnit*>(unit); }

    int32_t tick = 0;
    bool actionPhase = false;
    bool lookAhead = false;
    float stepFactor = 1.0f;
    int32_t season = 1;
    std::vector<MapCircle> burning;
    std::vector<FakeSightUnit*> units;
};
