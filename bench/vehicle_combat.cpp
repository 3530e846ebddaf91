// Vehicle combat per call: the armour at a hit, a direct hit resolved to its
// penetration test, the machine-gun step of a tank among 200 units, the
// sighting distance and observer scaling, the spotted level among 200 units,
// and the value estimate with its fresh vehicle as the halting rule asks it
// (its thickest-plate searches answered from memory after the first).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "units/battle_records.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kUnits = 200;
constexpr int32_t kPanzerIvH = 145;
constexpr int32_t kShermanV = 73;
constexpr int32_t kForceGerman = 6;
constexpr int32_t kForceBritish = 5;

// A battle of 200 vehicles, two forces facing each other, without a map.
class Battle : public NullUnitServices {
public:
    Battle()
    {
        LoadGameDatabase();
        SetRandomSeed(1944);
        list.Init();
        list.SetNotOwning();
        for (int32_t k = 0; k < kUnits; ++k) {
            const bool german = k < kUnits / 2;
            auto v = std::make_unique<Vehicle>();
            v->InitFromType(german ? kPanzerIvH : kShermanV, german ? kForceGerman : kForceBritish, 2,
                            (german ? 300.0f : 900.0f) + static_cast<float>(RandomInt(400)),
                            200.0f + static_cast<float>(RandomInt(1600)), german ? 0.0f : 180.0f);
            v->inPlay = true;
            v->spotLevel = kSpotIdentified;
            list.Append(v.get());
            units.push_back(std::move(v));
        }
        SetUnitServices(this);
    }
    ~Battle() override { SetUnitServices(nullptr); }

    HandleList* CurrentUnitList() override { return &list; }

    HandleList list;
    std::vector<std::unique_ptr<Vehicle>> units;
};

Battle& TheBattle()
{
    static Battle battle;
    return battle;
}

void BM_EffectiveArmourAtHit(benchmark::State& state)
{
    Vehicle& v = *TheBattle().units[0];
    uint8_t hard = 0;
    int32_t hardness = 0;
    float ratio = 0.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.EffectiveArmourAtHit(v.x + 400.0f, v.y + 150.0f, 0.0f, true, kHitUpperHull,
                                                        kFacingFront, true, 76.2f, kWeaponClassGun, kAmmoAp, 0,
                                                        PlateOutputs{&hard, &hardness, &ratio, nullptr}, false));
}
BENCHMARK(BM_EffectiveArmourAtHit);

void BM_DirectHitPenetration(benchmark::State& state)
{
    Vehicle& v = *TheBattle().units[1];
    ScheduledEffect e;
    e.effectKind = kWeaponClassGun;
    e.weapon = TheBattle().units[kUnits - 1]->Type().mainWeapon;
    e.ammoKind = kAmmoAp;
    e.sourcePoint[0] = v.x + 600.0f;
    e.sourcePoint[1] = v.y;
    e.value = 0.7f;
    for (auto _ : state) {
        bool shattered = false, near = false;
        benchmark::DoNotOptimize(v.TestEventPenetration(&e, kHitUpperHull, kFacingFront, &shattered, &near));
    }
}
BENCHMARK(BM_DirectHitPenetration);

void BM_MachineGunStep(benchmark::State& state)
{
    Vehicle& v = *TheBattle().units[2];
    for (auto _ : state) {
        for (float& timer : v.mgTimer)
            timer = 0.0f;
        v.FireMachineGuns();
    }
}
BENCHMARK(BM_MachineGunStep);

void BM_ObserverScaling(benchmark::State& state)
{
    Battle& battle = TheBattle();
    Vehicle& v = *battle.units[3];
    for (auto _ : state) {
        for (int32_t k = kUnits / 2; k < kUnits; ++k) {
            float sight = 1000.0f, hearing = 100.0f;
            v.AdjustTargeting(battle.units[static_cast<size_t>(k)].get(), sight, hearing);
            benchmark::DoNotOptimize(sight);
        }
    }
}
BENCHMARK(BM_ObserverScaling);

// The signature step: every enemy of the 200 asked as an observer.
void BM_SpottedLevelAmong200(benchmark::State& state)
{
    Vehicle& v = *TheBattle().units[5];
    for (auto _ : state)
        benchmark::DoNotOptimize(v.ComputeSpottedLevel(false, nullptr));
}
BENCHMARK(BM_SpottedLevelAmong200);

void BM_EstimateValueWithFreshVehicle(benchmark::State& state)
{
    Vehicle& v = *TheBattle().units[4];
    for (auto _ : state)
        benchmark::DoNotOptimize(v.EstimateValue(true, nullptr));
}
BENCHMARK(BM_EstimateValueWithFreshVehicle);

}  // namespace

BENCHMARK_MAIN();
