// One action phase of the 200-unit village battle: 2,401 ticks of 100 units
// a side in sight of each other. Loading stays outside the timing. Reports
// ticks per second and the multiple of real time (the phase is 60 s).
//
// ActionPhaseTurns computes the first three turns of a battle and reports
// the processor time of each turn's action phase (turn1_ms .. turn3_ms) and
// the slowest (most_ms): the village battles of 200 and 400 units (the
// second on a map of twice the area, as densely set) and the computer's
// 600-unit battle, with no orders given. The suite's single run takes only
// the 200-unit village's first turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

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

void ActionPhaseTurns(benchmark::State& state, const std::string& fixture, int turns)
{
    BattleRunner runner;
    const std::string path = std::string(GAME_BATTLE_FIXTURES) + "/" + fixture + ".vhx";
    std::vector<double> sums(static_cast<size_t>(turns), 0.0);
    int64_t runs = 0;
    uint64_t traces = 0;
    std::string digests;
    for (auto _ : state) {
        state.PauseTiming();
        if (!runner.Load(path)) {
            state.SkipWithError("the fixture does not load");
            return;
        }
        runner.EndSetupTurn();
        state.ResumeTiming();
        digests.clear();
        for (int t = 0; t < turns; ++t) {
            const uint64_t tracesBefore = gSightTraceCount;
            BattleRunner::TurnResult result = runner.RunTurn(1);
            traces += gSightTraceCount - tracesBefore;
            sums[static_cast<size_t>(t)] += result.cpuMilliseconds;
            digests += (digests.empty() ? "" : " ") + result.digest.substr(0, 8);
            if (result.over)
                break;
        }
        ++runs;
    }
    if (runs == 0)
        return;
    double most = 0.0;
    for (int t = 0; t < turns; ++t) {
        const double ms = sums[static_cast<size_t>(t)] / static_cast<double>(runs);
        state.counters["turn" + std::to_string(t + 1) + "_ms"] = ms;
        most = std::max(most, ms);
    }
    state.counters["most_ms"] = most;
    state.counters["traces_per_turn"] = static_cast<double>(traces) / static_cast<double>(runs * turns);
    state.SetLabel("digests " + digests);
}

}  // namespace

int main(int argc, char** argv)
{
    struct Battle {
        const char* fixture;
        int turns;
    };
    const bool once = BenchOnce();
    const Battle all[] = {{"village_200", 3}, {"village_400", 3}, {"opponent_300", 3}};
    for (const Battle& battle : all) {
        if (once && std::string(battle.fixture) != "village_200")
            continue;
        const int turns = once ? 1 : battle.turns;
        const std::string fixture = battle.fixture;
        benchmark::RegisterBenchmark(("BM_ActionPhaseTurns/" + fixture).c_str(),
                                     [fixture, turns](benchmark::State& state) { ActionPhaseTurns(state, fixture, turns); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
