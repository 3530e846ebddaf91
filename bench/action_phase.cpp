// One action phase of the 200-unit village battle: 2,401 ticks of 100 units
// a side in sight of each other. Loading stays outside the timing. Reports
// ticks per second and the multiple of real time (the phase is 60 s).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_once.h"
#include "battle/battle.h"
#include "battle_runner.h"
#include "map/sight_trace_count.h"

namespace {

constexpr double kPhaseSeconds = 60.0;
constexpr double kPhaseTicks = 2401.0;

void BM_ActionPhase200Units(benchmark::State& state)
{
    BattleRunner runner;
    const std::string path = std::string(GAME_BATTLE_FIXTURES) + "/village_200.vhx";
    double seconds = 0.0;
    int64_t phases = 0;
    uint64_t traces = 0;
    std::string digest;
    for (auto _ : state) {
        state.PauseTiming();
        if (!runner.Load(path)) {
            state.SkipWithError("the village fixture does not load");
            return;
        }
        runner.EndSetupTurn();
        const uint64_t tracesBefore = gSightTraceCount;
        state.ResumeTiming();
        BattleRunner::TurnResult result = runner.RunTurn(1);
        benchmark::DoNotOptimize(result.events);
        traces += gSightTraceCount - tracesBefore;
        // What the phase computed, so that a change of speed that changes
        // the battle shows.
        digest = result.digest.substr(0, 16);
        seconds += result.milliseconds / 1000.0;
        ++phases;
    }
    if (phases > 0 && seconds > 0.0) {
        const double perPhase = seconds / static_cast<double>(phases);
        state.counters["ticks_per_s"] = kPhaseTicks / perPhase;
        state.counters["x_real_time"] = kPhaseSeconds / perPhase;
        state.counters["traces_per_tick"] = static_cast<double>(traces) / (kPhaseTicks * static_cast<double>(phases));
    }
    state.SetLabel("digest " + digest);
}
BENCHMARK(BM_ActionPhase200Units)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));

}  // namespace

BENCHMARK_MAIN();
