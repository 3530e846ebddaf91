// Infantry per tick: 200 teams, 100 a side, advancing, crawling and firing
// across a 40 x 40-cell map of woods, fields, hedges and a village through
// the scenario harness. The whole phase of 2,401 ticks, then its parts: the
// movement step and the fighting step alone, a spotting pass of the 200
// units through the sighting distance and the signature, and the sight
// traces the teams ask for per tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench_once.h"
#include "map/battle_map.h"
#include "map/sight_trace_count.h"
#include "scenario/scenario_harness.h"
#include "units/infantry/infantry.h"

namespace {

constexpr int32_t kCells = 40;
constexpr int32_t kTeamsASide = 100;
constexpr int32_t kUsForce = 0;
constexpr int32_t kGermanForce = 6;
constexpr int32_t kRifleSquad = 3;
constexpr int32_t kMachineGunTeam = 11;
constexpr int32_t kGermanSquad = 185;
constexpr int32_t kGermanMachineGun = 179;

// Woods in blocks, fields between hedgerows, a village in the middle.
void PaintCountry(PaintBuilder& b)
{
    b.AllLevels(2);
    for (int32_t x = 0; x < kCells; ++x) {
        for (int32_t y = 0; y < kCells; ++y) {
            if ((x / 5 + y / 7) % 4 == 0)
                b.Code(x, y, 14);  // woods
            else if ((x + 2 * y) % 9 == 0)
                b.Code(x, y, 16);  // fields
            if (y % 8 == 4 && x % 6 != 0)
                b.Code(x, y, 133);  // a hedgerow with gaps
        }
    }
    for (int32_t x = 17; x < 23; ++x)
        for (int32_t y = 17; y < 23; ++y)
            b.Code(x, y, (x + y) % 3 == 0 ? 83 : ((x + y) % 3 == 1 ? 59 : 0));
}

// The battle: Americans advancing east, Germans holding the east half.
struct Battle {
    explicit Battle(uint32_t seed) : scenario(seed), builder(kCells, kCells)
    {
        PaintCountry(builder);
        scenario.UseMap(builder);
        scenario.sampleEvery = 0;
        scenario.areaEffects = true;
        for (int32_t k = 0; k < 2 * kTeamsASide; ++k) {
            const bool german = k % 2 == 0;
            const int32_t n = k / 2;
            const float y = 20.0f + 7.6f * static_cast<float>(n);
            const float x = german ? 420.0f + static_cast<float>((n * 37) % 140)
                                   : 180.0f + static_cast<float>((n * 53) % 100);
            const int32_t type = german ? (n % 4 == 0 ? kGermanMachineGun : kGermanSquad)
                                        : (n % 5 == 0 ? kMachineGunTeam : kRifleSquad);
            Infantry* team = scenario.AddInfantry(type, german ? kGermanForce : kUsForce, x, y, german ? 180.0f : 0.0f);
            team->spotLevel = kSpotSeen;
            if (!german)
                Scenario::SetPath(*team, {{x + 150.0f, y}, {x + 300.0f, y}}, n % 3 == 0 ? kMoveCrawl : kMoveFast);
        }
    }

    Scenario scenario;
    PaintBuilder builder;
};

bool Loaded(const ScenarioEnvironment& environment, benchmark::State& state)
{
    if (!environment.Loaded())
        state.SkipWithError("the game database did not load");
    return environment.Loaded();
}

// Events and effects of steps taken outside a phase are dropped now and
// then, so that a long run does not grow without end.
void DropRecords(Scenario& scenario, benchmark::State& state)
{
    state.PauseTiming();
    scenario.services.events.clear();
    scenario.services.effects.clear();
    state.ResumeTiming();
}

// The whole action phase, per unit-tick, with the sight lines traced.
void BM_InfantryActionPhase(benchmark::State& state)
{
    ScenarioEnvironment environment;
    if (!Loaded(environment, state))
        return;
    uint64_t traces = 0;
    uint64_t phases = 0;
    uint64_t outcome = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto battle = std::make_unique<Battle>(1944);
        const uint64_t tracesBefore = gSightTraceCount;
        state.ResumeTiming();
        battle->scenario.RunTurn();
        state.PauseTiming();
        // What the phase computed, so that a change of speed that changes
        // the battle shows.
        outcome = battle->scenario.EventHash();
        draws = battle->scenario.Draws();
        traces += gSightTraceCount - tracesBefore;
        ++phases;
        battle.reset();
        state.ResumeTiming();
    }
    const double ticks = static_cast<double>(phases) * (kScenarioLastTick + 1);
    state.counters["unit_ticks"] =
        benchmark::Counter(ticks * 2.0 * kTeamsASide, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["traces_per_tick"] = static_cast<double>(traces) / ticks;
    char label[64];
    std::snprintf(label, sizeof label, "events %016llx draws %llu", static_cast<unsigned long long>(outcome),
                  static_cast<unsigned long long>(draws));
    state.SetLabel(label);
}
BENCHMARK(BM_InfantryActionPhase)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));

// One movement step of each team in turn; a team that arrives is sent back.
void BM_InfantryMoveStep(benchmark::State& state)
{
    ScenarioEnvironment environment;
    if (!Loaded(environment, state))
        return;
    Battle battle(7);
    battle.scenario.BeginTurn();
    HandleList& units = battle.scenario.services.units;
    int32_t i = 0;
    for (auto _ : state) {
        auto* team = units.GetAs<Infantry>(i);
        if (team->waypointCount == 0)
            Scenario::SetPath(*team, {{team->x < 400.0f ? team->x + 200.0f : team->x - 200.0f, team->y}}, kMoveFast);
        team->moveMode = kMoveFast;
        team->MoveStep();
        i = (i + 1) % units.Count();
        if (i == 0)
            DropRecords(battle.scenario, state);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfantryMoveStep);

// The fighting step of each team in turn, every team with an enemy target.
void BM_InfantryFightStep(benchmark::State& state)
{
    ScenarioEnvironment environment;
    if (!Loaded(environment, state))
        return;
    Battle battle(11);
    battle.scenario.BeginTurn();
    HandleList& units = battle.scenario.services.units;
    for (int32_t k = 0; k + 1 < units.Count(); k += 2) {
        auto* a = units.GetAs<Infantry>(k);
        auto* b = units.GetAs<Infantry>(k + 1);
        a->target = b;
        b->target = a;
    }
    int32_t i = 0;
    for (auto _ : state) {
        auto* team = units.GetAs<Infantry>(i);
        team->reloadCountdown = 0.0f;
        team->FightStep();
        i = (i + 1) % units.Count();
        if (i == 0)
            DropRecords(battle.scenario, state);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfantryFightStep);

// One spotting pass: each team's signature, and its sighting distance to
// every enemy observer.
void BM_InfantrySpottingPass(benchmark::State& state)
{
    ScenarioEnvironment environment;
    if (!Loaded(environment, state))
        return;
    Battle battle(13);
    battle.scenario.BeginTurn();
    HandleList& units = battle.scenario.services.units;
    uint64_t calls = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < units.Count(); ++i) {
            auto* team = units.GetAs<Infantry>(i);
            sum += static_cast<float>(team->ComputeSpottedLevel(false, nullptr));
            for (int32_t j = i % 2 == 0 ? 1 : 0; j < units.Count(); j += 2) {
                sum += team->ThreatTo(units.GetAs<Unit>(j));
                ++calls;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["distances_per_pass"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InfantrySpottingPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
