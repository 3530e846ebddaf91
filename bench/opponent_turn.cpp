// The computer opponent's turn on its benchmark battles: 20, 60, 150 and
// 300 units a side (opponent_20, opponent_60, opponent_150, opponent_300) on
// one generated 150 x 150-cell map of woods, fields, hedges, a village and
// roads, the two largest also on 4 and 5 km maps (opponent_150_4km, ...), three
// flags, the Germans (side 0) defending and the Americans (side 1)
// attacking. Reported: the deployment plan of each side, and the orders plan
// of each side in turn 1 with every enemy unit spotted. Loading, the
// deployment before the orders and the other side's plans stay outside the
// timing. The runner has no window, so no progress frame is drawn.
//
// OrdersPhases runs the steps of the orders plan one by one, as OpponentTurn
// does, and reports each one's share (ms per plan) with the sight lines it
// traced: the objective analysis, the group objectives, the cost maps, the
// group orders, the threat check and the area fire. The group orders are
// split further: the units' reactions (their path searches included), the
// path searches alone (count, cells expanded, root distances measured and
// time, the reactions' ones included), and the rest: the unit situation
// evaluations and the choice of move targets. Each plan measures its own
// root distances.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_once.h"
#include "ai/ai_group.h"
#include "ai/area_fire.h"
#include "ai/cost_map.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "ai/path_search.h"
#include "ai/unit_ai.h"
#include "ai/unit_path.h"
#include "battle/battle.h"
#include "battle_runner.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "map/sight_trace_count.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_services.h"

namespace {

constexpr uint32_t kSeed = 1;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// The instructions this thread retires, which a shared machine's load does
// not change as it changes time; not reported where the machine has no
// such counter (a virtual machine often has none).
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd_ >= 0)
            ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~InstructionCounter()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    bool Available() const { return fd_ >= 0; }
    uint64_t Read() const
    {
        uint64_t n = 0;
        if (fd_ < 0 || read(fd_, &n, sizeof n) != static_cast<ssize_t>(sizeof n))
            return 0;
        return n;
    }

private:
    int fd_ = -1;
};

// The battles' sizes; the smallest alone where the suite only runs each
// benchmark once.
std::vector<int64_t> Sizes()
{
    if (BenchOnce())
        return {20};
    return {20, 60, 150, 300};
}

// The battles of 150 and 300 units a side also come on 4 and 5 km maps.
std::string FixtureName(int64_t units, int64_t km)
{
    return "opponent_" + std::to_string(units) + (km != 3 ? "_" + std::to_string(km) + "km" : std::string());
}

std::string FixturePath(int64_t units, int64_t km)
{
    return std::string(GAME_BATTLE_FIXTURES) + "/" + FixtureName(units, km) + ".vhx";
}

// The map sizes a battle comes in (km).
std::vector<int64_t> MapSizes(int64_t units)
{
    if (units < 150 || BenchOnce())
        return {3};
    return {3, 4, 5};
}

// Every unit of the other side shows itself to the planned side, as after a
// turn of reconnaissance.
void SpotEnemies(Battle& battle, int32_t side)
{
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit != nullptr && unit->inPlay && UnitSide(*unit) != side)
            unit->spotLevel = kSpotIdentified;
    }
}

// The fixture loaded and, for an orders plan, deployed by the computer with
// the enemy spotted; false when it does not load.
bool Prepare(BattleRunner& runner, int64_t units, int64_t km, bool orders, int32_t side)
{
    if (!runner.Load(FixturePath(units, km)))
        return false;
    if (!orders)
        return runner.CurrentBattle()->setupPhase;
    runner.PlanPlayerSide(kSeed);
    runner.EndSetupTurn();
    if (runner.CurrentBattle()->setupPhase)
        return false;
    SpotEnemies(*runner.CurrentBattle(), side);
    return true;
}

void Seed(bool orders) { SetRandomSeed(kSeed * 1000u + 500u + (orders ? 1u : 0u)); }

std::string Label(int64_t units, int64_t km, bool orders)
{
    return FixtureName(units, km) + (orders ? " orders" : " deployment");
}

// The cells the route searches of a plan expand.
struct ExpandedCells {
    static inline int64_t cells = 0;
    static void Observe(bool starting)
    {
        if (!starting)
            cells += SharedPathSearcher().Expansions();
    }
};

// A plan timed as BM_OpponentTurn says, its route searches estimating from
// at most treesPerSearch trees each.
void TimeOpponentTurn(benchmark::State& state, int64_t units, int32_t side, bool orders, bool warm, int64_t km,
                      int32_t treesPerSearch)
{
    BattleRunner runner(true);
    uint64_t traces = 0;
    uint64_t instructions = 0;
    int64_t trees = 0;
    int64_t cells = 0;
    int64_t plans = 0;
    const InstructionCounter counter;
    PathSearcher& searcher = SharedPathSearcher();
    searcher.SetTreesPerSearch(treesPerSearch);
    for (auto _ : state) {
        state.PauseTiming();
        searcher.ForgetTrees();
        if (warm) {
            if (!Prepare(runner, units, km, orders, side)) {
                state.SkipWithError("the fixture does not load or ends early");
                break;
            }
            Seed(orders);
            OpponentTurn(*runner.CurrentBattle(), side);
        }
        if (!Prepare(runner, units, km, orders, side)) {
            state.SkipWithError("the fixture does not load or ends early");
            break;
        }
        Seed(orders);
        const uint64_t tracesBefore = gSightTraceCount;
        const uint64_t instructionsBefore = counter.Read();
        const int64_t treesBefore = searcher.TreesMeasured();
        ExpandedCells::cells = 0;
        SetPathSearchObserver(&ExpandedCells::Observe);
        state.ResumeTiming();
        OpponentTurn(*runner.CurrentBattle(), side);
        state.PauseTiming();
        SetPathSearchObserver(nullptr);
        instructions += counter.Read() - instructionsBefore;
        traces += gSightTraceCount - tracesBefore;
        trees += searcher.TreesMeasured() - treesBefore;
        cells += ExpandedCells::cells;
        ++plans;
        state.ResumeTiming();
    }
    searcher.SetTreesPerSearch(1);
    if (plans > 0) {
        const auto n = static_cast<double>(plans);
        state.counters["traces"] = static_cast<double>(traces) / n;
        if (counter.Available())
            state.counters["instructions"] = static_cast<double>(instructions) / n;
        state.counters["path_trees"] = static_cast<double>(trees) / n;
        state.counters["path_cells"] = static_cast<double>(cells) / n;
        state.counters["path_mb"] = static_cast<double>(searcher.MemoryBytes()) / 1e6;
        state.counters["tree_mb"] = static_cast<double>(searcher.TreeBytes()) / 1e6;
    }
    state.SetLabel(Label(units, km, orders) + (warm ? " warm" : "") + (treesPerSearch > 1 ? " two trees" : ""));
}

// Args: units a side, side, plan (0 deployment, 1 orders), warm (1: the
// route search keeps the root distances of the same plan made before, untimed,
// as a later turn over unchanged ground does; 0: every timed plan measures
// its own), the map's size in km. Reported beside the time: the root
// distances measured per plan, the cells the route searches expanded, what
// the route search holds after it and what of that are kept distances (MB).
void BM_OpponentTurn(benchmark::State& state)
{
    TimeOpponentTurn(state, state.range(0), static_cast<int32_t>(state.range(1)), state.range(2) != 0, state.range(3) != 0,
                     state.range(4), 1);
}
// A warm deployment plan is left out: it searches no route worth keeping;
// on the larger maps only the orders plans are timed.
void OpponentTurnArgs(benchmark::internal::Benchmark* b)
{
    for (const int64_t units : Sizes())
        for (const int64_t km : MapSizes(units))
            for (const int64_t side : {0, 1})
                for (const int64_t orders : {0, 1})
                    for (const int64_t warm : {0, 1})
                        if ((orders != 0 || warm == 0) && (km == 3 || orders != 0))
                            b->Args({units, side, orders, warm, km});
}
BENCHMARK(BM_OpponentTurn)
    ->ArgNames({"units", "side", "orders", "warm", "km"})
    ->Apply(OpponentTurnArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchIterations(3));

// The attacker's orders plan with two trees a route search (the searcher's
// SetTreesPerSearch), beside BM_OpponentTurn's one. Args: units a side,
// warm, the map's size in km.
void BM_OpponentTurnTwoTrees(benchmark::State& state)
{
    TimeOpponentTurn(state, state.range(0), 1, true, state.range(1) != 0, state.range(2), 2);
}
void OpponentTurnTwoTreesArgs(benchmark::internal::Benchmark* b)
{
    for (const int64_t units : Sizes())
        for (const int64_t km : MapSizes(units))
            for (const int64_t warm : {0, 1})
                b->Args({units, warm, km});
}
BENCHMARK(BM_OpponentTurnTwoTrees)
    ->ArgNames({"units", "warm", "km"})
    ->Apply(OpponentTurnTwoTreesArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchIterations(3));

// The opponent's own answers, with the time and sight lines of the units'
// reactions noted; plans are the same as without.
class TimedAnswers : public UnitAiAnswers {
public:
    bool React(Unit& unit, bool wide, bool skipCurrent) override
    {
        ++depth;
        const Clock::time_point start = Clock::now();
        const uint64_t tracesBefore = gSightTraceCount;
        const bool moved = UnitAiAnswers::React(unit, wide, skipCurrent);
        react += Clock::now() - start;
        reactTraces += gSightTraceCount - tracesBefore;
        --depth;
        return moved;
    }

    Clock::duration react{};
    uint64_t reactTraces = 0;
    static inline int32_t depth = 0;
};

// Every path search of the opponent, the units' reactions' own included.
struct SearchTimes {
    static inline Clock::time_point start{};
    static inline Clock::duration all{};
    static inline Clock::duration outsideReact{};
    static inline int64_t searches = 0;
    static inline int64_t expansions = 0;

    static void Observe(bool starting)
    {
        if (starting) {
            start = Clock::now();
            return;
        }
        const Clock::duration took = Clock::now() - start;
        all += took;
        if (TimedAnswers::depth == 0)
            outsideReact += took;
        ++searches;
        expansions += SharedPathSearcher().Expansions();
    }
    static void Reset()
    {
        all = outsideReact = Clock::duration{};
        searches = expansions = 0;
    }
};

void BM_OrdersPhases(benchmark::State& state)
{
    BattleRunner runner(true);
    const int64_t units = state.range(0);
    const auto side = static_cast<int32_t>(state.range(1));
    const int64_t km = state.range(2);
    enum { kAnalysis, kGroups, kCostMaps, kOrders, kThreats, kAreaFire, kPhases };
    static const char* const kNames[kPhases] = {"analysis", "groups", "cost_maps", "orders", "threats", "area_fire"};
    double sums[kPhases] = {};
    double traceSums[kPhases] = {};
    double instructionSums[kPhases] = {};
    const InstructionCounter counter;
    double react = 0.0, search = 0.0, evaluations = 0.0, reactTraces = 0.0, searches = 0.0, expansions = 0.0, trees = 0.0;
    int64_t plans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!Prepare(runner, units, km, true, side)) {
            state.SkipWithError("the fixture does not load or ends early");
            return;
        }
        Battle& battle = *runner.CurrentBattle();
        SharedPathSearcher().ForgetTrees();
        const int64_t treesBefore = SharedPathSearcher().TreesMeasured();
        Seed(true);
        UnitAiHooks& installed = GetUnitAiHooks();
        TimedAnswers timed;
        SetUnitAiHooks(&timed);
        SetPathSearchObserver(&SearchTimes::Observe);
        battle.map->SetLosCacheEnabled(false);
        gOpponentProgress = new OpponentProgress(&battle);
        state.ResumeTiming();
        Clock::time_point marks[kPhases + 1];
        uint64_t traces[kPhases + 1];
        uint64_t instructions[kPhases + 1];
        marks[0] = Clock::now();
        traces[0] = gSightTraceCount;
        instructions[0] = counter.Read();
        SetPlannedSide(side, battle.attacker != side && battle.attacker != 2);
        PruneAiGroups(battle);
        AnalyseObjectives(battle);
        battle.UpdateObjectiveHolders(battle.turn > 1);
        marks[1] = Clock::now();
        traces[1] = gSightTraceCount;
        instructions[1] = counter.Read();
        GatherUngroupedUnits(battle);
        AssignGroupObjectives(battle);
        marks[2] = Clock::now();
        traces[2] = gSightTraceCount;
        instructions[2] = counter.Read();
        BuildCostMaps(*battle.map, side, kAllMovementClasses);
        marks[3] = Clock::now();
        traces[3] = gSightTraceCount;
        instructions[3] = counter.Read();
        SearchTimes::Reset();
        UnhideDefenders(battle, side);
        OrderedHandleList* groups = battle.aiGroups[side];
        for (int32_t g = 0; groups != nullptr && g < groups->Count(); ++g)
            PlanGroupOrders(battle, *GroupAt(*groups, g));
        marks[4] = Clock::now();
        const Clock::duration orderSearches = SearchTimes::all, orderSearchesOutsideReact = SearchTimes::outsideReact;
        const int64_t orderSearchCount = SearchTimes::searches, orderExpansions = SearchTimes::expansions;
        traces[4] = gSightTraceCount;
        instructions[4] = counter.Read();
        CheckInfantryThreats(battle);
        marks[5] = Clock::now();
        traces[5] = gSightTraceCount;
        instructions[5] = counter.Read();
        PlanAreaFire(battle);
        marks[6] = Clock::now();
        traces[6] = gSightTraceCount;
        instructions[6] = counter.Read();
        ReleaseCostMaps(*battle.map);
        state.PauseTiming();
        SetUnitAiHooks(&installed);
        SetPathSearchObserver(nullptr);
        DeleteAndNull(gOpponentProgress);
        battle.map->SetLosCacheEnabled(true);
        for (int32_t p = 0; p < kPhases; ++p) {
            sums[p] += Milliseconds(marks[p + 1] - marks[p]);
            traceSums[p] += static_cast<double>(traces[p + 1] - traces[p]);
            instructionSums[p] += static_cast<double>(instructions[p + 1] - instructions[p]);
        }
        react += Milliseconds(timed.react);
        search += Milliseconds(orderSearches);
        evaluations += Milliseconds(marks[4] - marks[3] - timed.react - orderSearchesOutsideReact);
        reactTraces += static_cast<double>(timed.reactTraces);
        searches += static_cast<double>(orderSearchCount);
        expansions += static_cast<double>(orderExpansions);
        trees += static_cast<double>(SharedPathSearcher().TreesMeasured() - treesBefore);
        ++plans;
        state.ResumeTiming();
    }
    if (plans == 0)
        return;
    const auto n = static_cast<double>(plans);
    for (int32_t p = 0; p < kPhases; ++p) {
        state.counters[std::string(kNames[p]) + "_ms"] = sums[p] / n;
        state.counters[std::string(kNames[p]) + "_traces"] = traceSums[p] / n;
        if (counter.Available())
            state.counters[std::string(kNames[p]) + "_instructions"] = instructionSums[p] / n;
    }
    state.counters["react_ms"] = react / n;
    state.counters["react_traces"] = reactTraces / n;
    state.counters["path_ms"] = search / n;
    state.counters["path_searches"] = searches / n;
    state.counters["path_expansions"] = expansions / n;
    state.counters["path_trees"] = trees / n;
    state.counters["evaluations_ms"] = evaluations / n;
    state.SetLabel(Label(units, km, true));
}
void OrdersPhasesArgs(benchmark::internal::Benchmark* b)
{
    for (const int64_t units : Sizes())
        for (const int64_t km : MapSizes(units))
            for (const int64_t side : {0, 1})
                b->Args({units, side, km});
}
BENCHMARK(BM_OrdersPhases)
    ->ArgNames({"units", "side", "km"})
    ->Apply(OrdersPhasesArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchIterations(3));

// One root distance table of the route search's estimate on a fixture's
// map as the attacker's cost maps have it, round the map's middle:
// part 0 the whole table (distances and their 2 x 2 groups, as a search
// keeps them), part 1 the distances alone, from the passable cell nearest
// the middle. Args: the map's size in km, the
// movement class, the part.
void BM_RootDistances(benchmark::State& state)
{
    const int64_t km = state.range(0);
    const auto movementClass = static_cast<int32_t>(state.range(1));
    const bool whole = state.range(2) == 0;
    BattleRunner runner(true);
    if (!runner.Load(FixturePath(150, km))) {
        state.SkipWithError("the fixture does not load");
        return;
    }
    BattleMap& map = *runner.CurrentBattle()->map;
    BuildCostMaps(map, 1, movementClass);
    MapGrid<uint8_t>* costMap = map.PathCostMaps().Map(movementClass);
    if (costMap == nullptr) {
        state.SkipWithError("no cost map");
        return;
    }
    // The passable cell nearest the middle, looked round in rings.
    PathCell middle{costMap->SizeX() / 2, costMap->SizeY() / 2};
    auto passable = [&](PathCell c) {
        const uint8_t k = costMap->At(c.x, c.y);
        return k < kCostAvoid && k != kCostCollapsed;
    };
    for (int32_t r = 1; r < costMap->SizeX() / 4 && !passable(middle); ++r)
        for (int32_t dx = -r; dx <= r && !passable(middle); ++dx)
            for (int32_t dy = -r; dy <= r; ++dy)
                if (passable({middle.x + dx, middle.y + dy})) {
                    middle = {middle.x + dx, middle.y + dy};
                    break;
                }
    PathSearcher searcher;
    searcher.SetTreeThresholds(0, 0, 0);
    // A one-cell route: the search measures the table and does little else.
    PathRequest request;
    request.sizeX = map.SizeX();
    request.sizeY = map.SizeY();
    request.startX = 2.0f * static_cast<float>(middle.x);
    request.startY = 2.0f * static_cast<float>(middle.y);
    request.goalX = request.startX + 2.0f;
    request.goalY = request.startY;
    std::vector<int32_t> distances;
    DistanceBuckets queue;
    int64_t reached = 0;
    for (auto _ : state) {
        if (whole) {
            searcher.ForgetTrees();
            PathPoints out;
            benchmark::DoNotOptimize(searcher.Search(*costMap, request, out));
        } else {
            DistancesToCell(*costMap, middle, distances, queue);
            benchmark::DoNotOptimize(distances.data());
        }
    }
    if (!whole) {
        for (const int32_t d : distances)
            reached += d != kNoDistance ? 1 : 0;
        state.counters["reached"] = static_cast<double>(reached);
    } else {
        state.counters["path_trees"] = static_cast<double>(searcher.TreesMeasured()) / static_cast<double>(state.iterations());
    }
    state.counters["cells"] = static_cast<double>(costMap->Count());
    state.SetLabel(FixtureName(150, km) + " class " + std::to_string(movementClass) + (whole ? " table" : " distances"));
}
void RootDistancesArgs(benchmark::internal::Benchmark* b)
{
    for (const int64_t km : MapSizes(150))
        for (const int64_t movementClass : {0, 2})
            for (const int64_t part : {0, 1})
                b->Args({km, movementClass, part});
}
BENCHMARK(BM_RootDistances)
    ->ArgNames({"km", "class", "part"})
    ->Apply(RootDistancesArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchIterations(5));

}  // namespace

BENCHMARK_MAIN();
