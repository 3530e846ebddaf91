// The computer opponent's turn on the fixtures of its battle against itself
// (opponent_40: 7 units a side on 40 x 40 cells; opponent_80: 20 units a side
// on 80 x 80 cells; generated maps, flags, one side attacking): the
// deployment plan of each side, and the orders plan of each side in turn 1
// and in turn 3, after two turns of fighting. Loading, the turns before and
// the other side's plans stay outside the timing. The runner has no window,
// so no progress frame is drawn.
//
// OrdersPhases runs the steps of the orders plan one by one, as OpponentTurn
// does, and reports each one's share (ms per plan): the objective analysis,
// the group objectives, the cost maps, the group orders (unit evaluations,
// reactions and their path searches), the threat check and the area fire.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "ai/ai_group.h"
#include "ai/area_fire.h"
#include "ai/cost_map.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "ai/unit_path.h"
#include "battle/battle.h"
#include "battle_runner.h"
#include "foundation/random.h"
#include "map/battle_map.h"

namespace {

constexpr uint32_t kSeed = 1;

std::string FixturePath(const char* name) { return std::string(GAME_BATTLE_FIXTURES) + "/" + name + ".vhx"; }

// The fixture loaded and, past its set-up, deployed by the computer and
// played up to the turn; false when it does not load.
bool Prepare(BattleRunner& runner, const char* fixture, int32_t turn)
{
    if (!runner.Load(FixturePath(fixture)))
        return false;
    if (turn == 0)
        return runner.CurrentBattle()->setupPhase;
    runner.PlanPlayerSide(kSeed);
    runner.EndSetupTurn();
    while (runner.CurrentTurn() < turn) {
        runner.PlanPlayerSide(kSeed);
        if (runner.RunTurn(kSeed).over)
            return false;
    }
    return true;
}

// Args: fixture (0: opponent_40, 1: opponent_80), side, turn (0: the
// deployment).
const char* FixtureOf(int64_t index) { return index == 0 ? "opponent_40" : "opponent_80"; }

void BM_OpponentTurn(benchmark::State& state)
{
    BattleRunner runner(true);
    const char* fixture = FixtureOf(state.range(0));
    const auto side = static_cast<int32_t>(state.range(1));
    const auto turn = static_cast<int32_t>(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        if (!Prepare(runner, fixture, turn)) {
            state.SkipWithError("the fixture does not load or ends early");
            return;
        }
        SetRandomSeed(kSeed * 1000u + 500u + static_cast<uint32_t>(turn));
        state.ResumeTiming();
        OpponentTurn(*runner.CurrentBattle(), side);
    }
    state.SetLabel(std::string(fixture) + (turn == 0 ? " deployment" : " orders"));
}
BENCHMARK(BM_OpponentTurn)
    ->ArgNames({"fixture", "side", "turn"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_OrdersPhases(benchmark::State& state)
{
    BattleRunner runner(true);
    const char* fixture = FixtureOf(state.range(0));
    const auto side = static_cast<int32_t>(state.range(1));
    const auto turn = static_cast<int32_t>(state.range(2));
    enum { kAnalysis, kGroups, kCostMaps, kOrders, kThreats, kAreaFire, kPhases };
    static const char* const kNames[kPhases] = {"analysis", "groups", "cost_maps", "orders", "threats", "area_fire"};
    double sums[kPhases] = {};
    int64_t plans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!Prepare(runner, fixture, turn)) {
            state.SkipWithError("the fixture does not load or ends early");
            return;
        }
        Battle& battle = *runner.CurrentBattle();
        SetRandomSeed(kSeed * 1000u + 500u + static_cast<uint32_t>(turn));
        battle.map->SetLosCacheEnabled(false);
        gOpponentProgress = new OpponentProgressWindow;
        state.ResumeTiming();
        Clock::time_point marks[kPhases + 1];
        marks[0] = Clock::now();
        SetPlannedSide(side, battle.attacker != side && battle.attacker != 2);
        PruneAiGroups(battle);
        AnalyseObjectives(battle);
        battle.UpdateObjectiveHolders(battle.turn > 1);
        marks[1] = Clock::now();
        GatherUngroupedUnits(battle);
        AssignGroupObjectives(battle);
        marks[2] = Clock::now();
        BuildCostMaps(*battle.map, side, kAllMovementClasses);
        marks[3] = Clock::now();
        OrderedHandleList* groups = battle.aiGroups[side];
        for (int32_t g = 0; groups != nullptr && g < groups->Count(); ++g)
            PlanGroupOrders(battle, *GroupAt(*groups, g));
        marks[4] = Clock::now();
        CheckInfantryThreats(battle);
        marks[5] = Clock::now();
        PlanAreaFire(battle);
        marks[6] = Clock::now();
        ReleaseCostMaps(*battle.map);
        state.PauseTiming();
        DeleteAndNull(gOpponentProgress);
        battle.map->SetLosCacheEnabled(true);
        for (int32_t p = 0; p < kPhases; ++p)
            sums[p] += Milliseconds(marks[p], marks[p + 1]);
        ++plans;
        state.ResumeTiming();
    }
    for (int32_t p = 0; p < kPhases && plans > 0; ++p)
        state.counters[std::string(kNames[p]) + "_ms"] = sums[p] / static_cast<double>(plans);
    state.SetLabel(fixture);
}
BENCHMARK(BM_OrdersPhases)
    ->ArgNames({"fixture", "side", "turn"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
