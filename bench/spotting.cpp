// The spotting updates of a 200-unit battle, 100 a side, on the mixed map:
// every unit runs its spotting step once a tick, as the action phase does,
// and a unit's sighting distance toward an observer comes from the real
// line of sight. Reported: ticks per second and the seconds one action
// phase (2,401 ticks) spends on spotting.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "mixed_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kUnitsPerSide = 100;
constexpr int32_t kPhaseTicks = 2401;

// Infantry-like: heard within 50 m, seen as far as 600 m times what the line
// of sight lets through.
class SpottingUnit final : public Unit {
public:
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override
    {
        (void)strength, (void)closeRange, (void)effect;
    }
    void GetDisplayName(PString& out, bool flag) override { (void)out, (void)flag; }
    void Draw(bool clip, float size) override { (void)clip, (void)size; }
    int32_t ComputeSpottedLevel(bool atLastKnown, Unit* observer) override
    {
        if (!atLastKnown)
            return SpreadFiringSignature(50.0f, 1.0f, observer);
        const float savedX = x;
        const float savedY = y;
        x = falseX;
        y = falseY;
        const int32_t level = SpreadFiringSignature(50.0f, 1.0f, observer);
        x = savedX;
        y = savedY;
        return level;
    }
    float ThreatTo(Unit* observer) override
    {
        float visibility = 0.0f;
        if (!observer->TraceSightToUnit(this, &visibility))
            return 0.0f;
        return 600.0f * visibility;
    }
};

class BenchServices final : public NullUnitServices {
public:
    BenchServices() { SetUnitServices(this); }
    ~BenchServices() override { SetUnitServices(nullptr); }
    BenchServices(const BenchServices&) = delete;
    BenchServices& operator=(const BenchServices&) = delete;

    HandleList* CurrentUnitList() override { return list; }
    BattleMap* CurrentMap() override { return map; }
    bool BattleExists() override { return true; }
    int32_t Option(int32_t which) override { return which == kOptionUncertainty ? 2 : 0; }
    int32_t CurrentTick() override { return tick; }
    bool ActionPhaseRunning() override { return true; }

    HandleList* list = nullptr;
    BattleMap* map = nullptr;
    int32_t tick = 0;
};

struct Battle {
    BenchServices services;
    std::unique_ptr<BattleMap> map = MixedMap();
    HandleList list;
    std::vector<std::unique_ptr<SpottingUnit>> units;

    Battle()
    {
        list.Init();
        list.SetNotOwning();
        services.list = &list;
        services.map = map.get();
        // The Germans hold the west of the map, the Allies the east; the
        // middle fifth is contested.
        SetRandomSeed(44);
        const float w = map->SizeX();
        const float h = map->SizeY();
        for (int32_t k = 0; k < 2 * kUnitsPerSide; ++k) {
            auto unit = std::make_unique<SpottingUnit>();
            const bool german = k % 2 == 0;
            unit->side = german ? SideByte::kGerman : SideByte::kAllied;
            unit->x = (german ? 0.0f : 0.4f * w) + RandomFloat(0.6f * w);
            unit->y = RandomFloat(h);
            unit->inPlay = true;
            unit->experience = RandomInt(5);
            unit->lastMovingTick = -1;
            unit->spottingCountdown = 1 + RandomInt(160);
            list.Append(unit.get());
            units.push_back(std::move(unit));
        }
    }

    // One tick: a quarter of the units creep forward, then every unit's
    // spotting step.
    void Tick(bool moving)
    {
        ++services.tick;
        if (moving) {
            for (size_t k = 0; k < units.size(); k += 4) {
                SpottingUnit& u = *units[k];
                u.x += u.IsGerman() ? 0.05f : -0.05f;
                u.lastMovingTick = services.tick;
            }
        }
        for (auto& u : units)
            u->UpdateSpotting();
    }
};

void Report(benchmark::State& state, int64_t ticks)
{
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["phase_s"] = benchmark::Counter(static_cast<double>(ticks) / kPhaseTicks,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunSpotting(benchmark::State& state, bool moving)
{
    Battle battle;
    int64_t ticks = 0;
    for (auto _ : state) {
        battle.Tick(moving);
        ++ticks;
    }
    Report(state, ticks);
}

void BM_SpottingStanding(benchmark::State& state) { RunSpotting(state, false); }
BENCHMARK(BM_SpottingStanding);

void BM_SpottingQuarterMoving(benchmark::State& state) { RunSpotting(state, true); }
BENCHMARK(BM_SpottingQuarterMoving);

// A whole phase from a fresh battle, the first passes filling the sight
// cache.
void BM_SpottingPhase(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto battle = std::make_unique<Battle>();
        state.ResumeTiming();
        for (int32_t t = 0; t < kPhaseTicks; ++t)
            battle->Tick(true);
        state.PauseTiming();
        battle.reset();
        state.ResumeTiming();
    }
    Report(state, state.iterations() * kPhaseTicks);
}
BENCHMARK(BM_SpottingPhase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
