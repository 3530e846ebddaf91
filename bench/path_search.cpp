// Cost maps and the path search: searches on a 200 x 200-cell generated map
// per movement class, a failing search and the fixed overhead on a
// 250 x 250-cell map, the build of each class's map there with fires and
// minefields (in full, and again with the terrain unchanged), and the
// memory all of it holds.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_once.h"
#include "ai/cost_map.h"
#include "ai/path_search.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "mapgen/loaded_random_map.h"

namespace {

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A generated village map (roads, buildings, fields, hedges and bocage,
// woods, water) loaded the way a saved map is.
BattleMap* Map200()
{
    static std::unique_ptr<BattleMap> map = LoadedRandomMap(200, 1944);
    return map.get();
}

// The 250 x 250-cell map with about one coarse cell in a hundred burning
// and sixty known minefields.
struct BigMap {
    std::unique_ptr<BattleMap> map;
    std::vector<MinefieldRecord> minefields;
};

BigMap& Map250()
{
    static BigMap big = [] {
        BigMap b;
        b.map = LoadedRandomMap(250, 1945);
        SetRandomSeed(45);
        MapGrid<uint8_t>& fire = b.map->FireGrid();
        for (int32_t n = 0; n < 625; ++n) {
            const int32_t x = RandomInt(fire.SizeX());
            const int32_t y = RandomInt(fire.SizeY());
            fire.At(x, y) = 1;
        }
        for (int32_t n = 0; n < 60; ++n) {
            MinefieldRecord field;
            field.subtype = 4 + n % 3;
            field.sideByte = n % 2;
            field.spottedLevel = 2;
            field.x = RandomFloat(b.map->SizeX());
            field.y = RandomFloat(b.map->SizeY());
            b.minefields.push_back(field);
        }
        return b;
    }();
    return big;
}

// A map that collapses little: every cell its own cheap cost.
MapGrid<uint8_t>& RoughCostMap(int32_t fine)
{
    static MapGrid<uint8_t> map;
    if (map.SizeX() != fine) {
        static constexpr uint8_t kCosts[] = {10, 12, 18, 28};
        SetRandomSeed(250);
        map.Allocate(fine, fine);
        for (int32_t x = 0; x < fine; ++x)
            for (int32_t y = 0; y < fine; ++y)
                map.At(x, y) = kCosts[RandomInt(4)];
    }
    return map;
}

PathRequest WorldRequest(const MapGrid<uint8_t>& map, float sx, float sy, float gx, float gy)
{
    PathRequest r;
    r.sizeX = 2.0f * static_cast<float>(map.SizeX());
    r.sizeY = 2.0f * static_cast<float>(map.SizeY());
    r.startX = sx;
    r.startY = sy;
    r.goalX = gx;
    r.goalY = gy;
    return r;
}

// The cells joined to the map's largest open area through cells the class
// can enter (255 walls off; 254 is left out too).
std::vector<int32_t> LargestArea(const MapGrid<uint8_t>& map)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    std::vector<int32_t> label(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    std::vector<int32_t> best;
    std::vector<int32_t> area;
    std::vector<int32_t> stack;
    for (int32_t start = 0; start < w * h; ++start) {
        if (label[static_cast<size_t>(start)] >= 0 || map.Data()[start] >= kCostAvoid)
            continue;
        area.clear();
        stack.push_back(start);
        label[static_cast<size_t>(start)] = start;
        while (!stack.empty()) {
            const int32_t i = stack.back();
            stack.pop_back();
            area.push_back(i);
            const int32_t x = i / h;
            const int32_t y = i % h;
            for (int32_t dx = -1; dx <= 1; ++dx)
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    const int32_t cx = x + dx;
                    const int32_t cy = y + dy;
                    if (cx < 1 || cy < 1 || cx >= w - 1 || cy >= h - 1)
                        continue;
                    const int32_t j = cx * h + cy;
                    if (label[static_cast<size_t>(j)] >= 0 || map.Data()[j] >= kCostAvoid)
                        continue;
                    label[static_cast<size_t>(j)] = start;
                    stack.push_back(j);
                }
        }
        if (area.size() > best.size())
            best = area;
    }
    return best;
}

// Start and goal pairs drawn from a fixed seed inside the largest open
// area; a few of them have no route after all.
std::vector<PathRequest> CandidatePairs(const MapGrid<uint8_t>& map, int32_t movementClass, int32_t count)
{
    const std::vector<int32_t> area = LargestArea(map);
    std::vector<PathRequest> pairs;
    if (area.empty())
        return pairs;
    SetRandomSeed(static_cast<uint32_t>(100 + movementClass));
    const int32_t h = map.SizeY();
    const int32_t n = static_cast<int32_t>(area.size());
    for (int32_t k = 0; k < count; ++k) {
        const int32_t s = area[static_cast<size_t>(RandomInt(n))];
        const int32_t g = area[static_cast<size_t>(RandomInt(n))];
        pairs.push_back(WorldRequest(map, 2.0f * static_cast<float>(s / h), 2.0f * static_cast<float>(s % h),
                                     2.0f * static_cast<float>(g / h), 2.0f * static_cast<float>(g % h)));
    }
    return pairs;
}

// The first 1,000 pairs that have a route count; the others are skipped.
void BM_Search200(benchmark::State& state)
{
    const int32_t movementClass = static_cast<int32_t>(state.range(0));
    BattleMap* map = Map200();
    if (map == nullptr) {
        state.SkipWithError("the map was not built");
        return;
    }
    ReleaseCostMaps(*map);
    BuildCostMaps(*map, 1, movementClass, 4407, {});
    MapGrid<uint8_t>& cost = *map->PathCostMaps().Map(movementClass);
    const std::vector<PathRequest> pairs = CandidatePairs(cost, movementClass, 1200);
    if (pairs.empty()) {
        state.SkipWithError("no open area");
        return;
    }
    PathSearcher searcher;
    std::vector<double> times;
    int64_t expansions = 0;
    int64_t nodes = 0;
    int32_t maxNodes = 0;
    double seconds = 0.0;
    // Every route's points and costs: a change of the search that keeps the
    // routes keeps this figure.
    uint64_t routes = 14695981039346656037ull;
    auto mix = [&routes](int64_t v) { routes = (routes ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
    const int32_t wanted = BenchOnce() ? 3 : 1000;
    for (auto _ : state) {
        int32_t found = 0;
        for (const PathRequest& r : pairs) {
            if (found == wanted)
                break;
            PathPoints out;
            const auto t0 = std::chrono::steady_clock::now();
            const PathSearchResult result = searcher.Search(cost, r, out);
            const auto t1 = std::chrono::steady_clock::now();
            if (result != kPathFound)
                continue;
            ++found;
            mix(searcher.GoalCost());
            mix(searcher.Expansions());
            mix(searcher.NodesUsed());
            for (int32_t i = 0; i < out.count; ++i) {
                mix(static_cast<int64_t>(out.x[i] * 8.0f));
                mix(static_cast<int64_t>(out.y[i] * 8.0f));
            }
            const double t = std::chrono::duration<double>(t1 - t0).count();
            times.push_back(t);
            seconds += t;
            expansions += searcher.Expansions();
            nodes += searcher.NodesUsed();
            maxNodes = std::max(maxNodes, searcher.NodesUsed());
        }
    }
    std::sort(times.begin(), times.end());
    const double n = static_cast<double>(times.size());
    state.counters["routes"] = n;
    state.counters["expansions_per_s"] = static_cast<double>(expansions) / seconds;
    state.counters["searches_per_s"] = n / seconds;
    state.counters["p50_us"] = times[times.size() / 2] * 1e6;
    state.counters["p99_us"] = times[static_cast<size_t>(n * 0.99)] * 1e6;
    state.counters["nodes_mean"] = static_cast<double>(nodes) / n;
    state.counters["nodes_max"] = maxNodes;
    state.counters["route_digest"] = static_cast<double>(routes & 0xFFFFFFFFFFFFull);
}
BENCHMARK(BM_Search200)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// The goal walled in: the search spends its whole node pool.
void BM_FailingSearch250(benchmark::State& state)
{
    const int32_t fine = 2500;
    MapGrid<uint8_t>& map = RoughCostMap(fine);
    const int32_t gx = 1800;
    const int32_t gy = 1700;
    for (int32_t x = gx - 3; x <= gx + 3; ++x)
        for (int32_t y = gy - 3; y <= gy + 3; ++y)
            if (std::max(std::abs(x - gx), std::abs(y - gy)) == 3)
                map.At(x, y) = kCostImpassable;
    PathSearcher searcher;
    const PathRequest r = WorldRequest(map, 200.0f, 300.0f, 2.0f * gx, 2.0f * gy);
    PathPoints warm;
    PathSearchResult result = searcher.Search(map, r, warm);  // sizes the searcher's grids once
    for (auto _ : state) {
        PathPoints out;
        result = searcher.Search(map, r, out);
        benchmark::DoNotOptimize(result);
    }
    state.counters["result"] = result;
    state.counters["expansions"] = static_cast<double>(searcher.Expansions());
    state.counters["nodes_used"] = searcher.NodesUsed();
}
BENCHMARK(BM_FailingSearch250)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(10));

// A search of one step, on a small and on the largest map: the same cost.
void BM_OneStepSearch(benchmark::State& state)
{
    const int32_t fine = static_cast<int32_t>(state.range(0));
    MapGrid<uint8_t>& map = RoughCostMap(fine);
    PathSearcher searcher;
    const PathRequest r = WorldRequest(map, 1000.0f, 1000.0f, 1002.0f, 1002.0f);
    PathPoints out;
    searcher.Search(map, r, out);  // sizes the searcher's grids once
    for (auto _ : state) {
        const PathSearchResult result = searcher.Search(map, r, out);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_OneStepSearch)->Arg(800)->Arg(2500)->Unit(benchmark::kMicrosecond);

void BM_BuildCostMap250(benchmark::State& state)
{
    const int32_t movementClass = static_cast<int32_t>(state.range(0));
    BigMap& big = Map250();
    if (big.map == nullptr) {
        state.SkipWithError("the map was not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BuildCostMaps(*big.map, 1, kAllMovementClasses, 4407, {});
        ForgetKeptCostMaps(*big.map);
        state.ResumeTiming();
        BuildCostMaps(*big.map, 1, movementClass, 4407, big.minefields);
    }
    const MapGrid<uint8_t>& cost = *big.map->PathCostMaps().Map(movementClass);
    int64_t collapsed = 0;
    for (size_t i = 0; i < cost.Count(); ++i)
        collapsed += cost.Data()[i] == kCostCollapsed ? 1 : 0;
    state.counters["collapsed_pct"] = 100.0 * static_cast<double>(collapsed) / static_cast<double>(cost.Count());
}
BENCHMARK(BM_BuildCostMap250)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The same build again after a release, the terrain and the conditions
// unchanged: the ground costs are taken as kept, fires and minefields
// marked anew.
void BM_RebuildCostMap250(benchmark::State& state)
{
    const int32_t movementClass = static_cast<int32_t>(state.range(0));
    BigMap& big = Map250();
    if (big.map == nullptr) {
        state.SkipWithError("the map was not built");
        return;
    }
    ReleaseCostMaps(*big.map);
    BuildCostMaps(*big.map, 1, movementClass, 4407, big.minefields);
    for (auto _ : state) {
        ReleaseCostMaps(*big.map);
        BuildCostMaps(*big.map, 1, movementClass, 4407, big.minefields);
    }
}
BENCHMARK(BM_RebuildCostMap250)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// All five maps and the searcher after a failing search, on the largest map.
void BM_PeakMemory250(benchmark::State& state)
{
    BigMap& big = Map250();
    if (big.map == nullptr) {
        state.SkipWithError("the map was not built");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        ReleaseCostMaps(*big.map);
        for (int32_t c = 0; c < kMovementClassCount; ++c)
            BuildCostMaps(*big.map, 1, c, 4407, big.minefields);
        MapGrid<uint8_t>& cost = *big.map->PathCostMaps().Map(0);
        PathSearcher& searcher = SharedPathSearcher();
        PathPoints out;
        searcher.Search(cost, WorldRequest(cost, 10.0f, 10.0f, 4990.0f, 4990.0f), out);
        bytes = searcher.MemoryBytes() + kMovementClassCount * cost.Count();
    }
    state.counters["cost_maps_and_searcher_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_PeakMemory250)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
