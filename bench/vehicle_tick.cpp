// A whole action phase of vehicles through the scenario harness: 200
// vehicles, half of them driving columns through a village and a wood
// (corners, friends in the way, enemies ahead), the rest halted and
// engaging, turretless assault guns among them. Reports the time per
// unit-tick and how often the costly rules ran per tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench_once.h"
#include "foundation/random.h"
#include "map/sight_trace_count.h"
#include "scenario/scenario_harness.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kShermanV = 73;
constexpr int32_t kPanzerIvH = 145;
constexpr int32_t kStugIiiG = 155;
constexpr int32_t kUsForce = 0;
constexpr int32_t kGermanForce = 6;

constexpr int32_t kOpen = 0;
constexpr int32_t kPavedRoad = 9;
constexpr int32_t kTrees = 13;
constexpr int32_t kBuilding = 31;

constexpr int32_t kUnits = 200;
constexpr int32_t kTicks = kScenarioLastTick + 1;

// 1,200 x 800 m: a village of 60 m blocks with 20 m streets in the middle,
// a wood to its north, open ground around.
int32_t TerrainAt(float px, float py)
{
    if (px >= 400.0f && px < 800.0f && py >= 200.0f && py < 500.0f) {
        const int32_t bx = static_cast<int32_t>(px - 400.0f) % 80;
        const int32_t by = static_cast<int32_t>(py - 200.0f) % 80;
        return bx < 20 || by < 20 ? kPavedRoad : kBuilding;
    }
    if (px >= 350.0f && px < 850.0f && py >= 520.0f && py < 700.0f)
        return kTrees;
    return kOpen;
}

std::unique_ptr<Scenario> MakeStreetBattle()
{
    auto scenario = std::make_unique<Scenario>(1944);
    PaintBuilder map(60, 40);
    map.AllLevels(2);
    scenario->UseMap(map);
    scenario->services.terrainFunction = TerrainAt;
    // The German guns outrange the Shermans, which look for cover from them.
    scenario->ai.estimateBySide = [](const Unit& shooter, const Unit*) {
        return shooter.side == SideByte::kGerman ? 0.9f : 0.15f;
    };
    // Columns of each side drive along the streets and through the wood
    // toward the other side, turning at the crossings.
    const float streets[5] = {210.0f, 290.0f, 370.0f, 450.0f, 600.0f};
    for (int32_t k = 0; k < kUnits / 4; ++k) {
        const float y = streets[k % 5];
        const float lag = 14.0f * static_cast<float>(k / 5);
        const float turnTo = streets[(k + 2) % 5];
        Vehicle* us = scenario->AddVehicle(kShermanV, kUsForce, 380.0f - lag, y, 0.0f);
        Scenario::SetPath(*us, {{490.0f, y}, {490.0f, turnTo}, {700.0f, turnTo}, {1000.0f, y}}, kMoveFast);
        Vehicle* them = scenario->AddVehicle(kPanzerIvH, kGermanForce, 820.0f + lag, y + 10.0f, 180.0f);
        Scenario::SetPath(*them, {{730.0f, y + 10.0f}, {730.0f, turnTo + 10.0f}, {500.0f, turnTo}, {150.0f, y}},
                          k % 3 == 0 ? kMoveHunt : kMoveFast);
    }
    // The rest wait on the open ground either side and engage what comes.
    for (int32_t k = 0; k < kUnits / 4; ++k) {
        const float y = 60.0f + 14.0f * static_cast<float>(k);
        scenario->AddVehicle(kShermanV, kUsForce, 150.0f + 5.0f * static_cast<float>(k % 4), y, 0.0f);
        scenario->AddVehicle(k % 3 == 0 ? kStugIiiG : kPanzerIvH, kGermanForce,
                             1050.0f - 5.0f * static_cast<float>(k % 4), y, 180.0f);
    }
    for (int32_t i = 0; i < scenario->services.units.Count(); ++i)
        scenario->services.units.GetAs<Unit>(i)->spotLevel = kSpotIdentified;
    scenario->sampleEvery = 0;
    scenario->describeEvents = false;
    return scenario;
}

void BM_VehicleActionPhase(benchmark::State& state)
{
    ScenarioEnvironment environment;
    if (!environment.Loaded()) {
        state.SkipWithError("the game database did not load");
        return;
    }
    uint64_t phases = 0;
    VehicleCounters counted;
    uint64_t traces = 0;
    uint64_t outcome = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scenario> scenario = MakeStreetBattle();
        GetUnitServices().VehicleCounts() = VehicleCounters();
        const uint64_t tracesBefore = gSightTraceCount;
        scenario->hashingEvents = [&state](bool begins) {
            if (begins)
                state.PauseTiming();
            else
                state.ResumeTiming();
        };
        state.ResumeTiming();
        scenario->RunTurn();
        state.PauseTiming();
        // What the phase computed, so that a change of speed that changes
        // the battle shows.
        outcome = scenario->EventHash();
        draws = scenario->Draws();
        counted.speedCalls += GetUnitServices().VehicleCounts().speedCalls;
        counted.contactChecks += GetUnitServices().VehicleCounts().contactChecks;
        counted.routeSearches += GetUnitServices().VehicleCounts().routeSearches;
        traces += gSightTraceCount - tracesBefore;
        ++phases;
        scenario.reset();
        state.ResumeTiming();
    }
    const double ticks = static_cast<double>(phases) * kTicks;
    state.counters["unit_ticks"] = benchmark::Counter(ticks * kUnits, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["speed_per_tick"] = static_cast<double>(counted.speedCalls) / ticks;
    state.counters["contacts_per_tick"] = static_cast<double>(counted.contactChecks) / ticks;
    state.counters["searches_per_tick"] = static_cast<double>(counted.routeSearches) / ticks;
    state.counters["traces_per_tick"] = static_cast<double>(traces) / ticks;
    char label[64];
    std::snprintf(label, sizeof label, "events %016llx draws %llu", static_cast<unsigned long long>(outcome),
                  static_cast<unsigned long long>(draws));
    state.SetLabel(label);
}
BENCHMARK(BM_VehicleActionPhase)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));

}  // namespace

BENCHMARK_MAIN();
