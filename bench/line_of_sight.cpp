// Lines of sight between points a few hundred units apart on a 100 x 100-cell
// map of woods, fields, hedges and villages: the costly call that spotting
// and shooting make most often in the action phase, with and without smoke,
// and the lobbed-shot trace.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "map/smoke_source.h"
#include "mixed_map.h"

namespace {

struct Segment {
    float x1, y1, z1, x2, y2, z2;
};

// Pairs of eye points 100 to 700 units apart, from a fixed seed.
std::vector<Segment> Segments(const BattleMap& map, int count)
{
    SetRandomSeed(7);
    std::vector<Segment> segments;
    while (static_cast<int>(segments.size()) < count) {
        const float x1 = RandomFloat(map.SizeX()), y1 = RandomFloat(map.SizeY());
        const float angle = RandomFloat(6.2831853f), length = 100.0f + RandomFloat(600.0f);
        const float x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        if (x2 < 0.0f || y2 < 0.0f || x2 >= map.SizeX() || y2 >= map.SizeY())
            continue;
        segments.push_back({x1, y1, map.GroundHeightAt(x1, y1) + 0.5f, x2, y2, map.GroundHeightAt(x2, y2) + 0.5f});
    }
    return segments;
}

void RunTraces(benchmark::State& state, BattleMap& map)
{
    const std::vector<Segment> segments = Segments(map, 1024);
    int64_t traces = 0;
    double metres = 0.0;
    size_t k = 0;
    for (auto _ : state) {
        const Segment& s = segments[k];
        k = (k + 1) % segments.size();
        float visibility = 0.0f, distance = 0.0f;
        map.TraceLineOfSight(false, false, false, s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, &visibility, &distance);
        benchmark::DoNotOptimize(visibility);
        ++traces;
        metres += distance;
    }
    state.counters["traces_per_s"] = benchmark::Counter(static_cast<double>(traces), benchmark::Counter::kIsRate);
    state.counters["trace_units_per_s"] = benchmark::Counter(metres, benchmark::Counter::kIsRate);
}

void BM_LineOfSight(benchmark::State& state)
{
    static const std::unique_ptr<BattleMap> map = MixedMap();
    RunTraces(state, *map);
}
BENCHMARK(BM_LineOfSight);

void BM_LineOfSightThroughSmoke(benchmark::State& state)
{
    static const std::unique_ptr<BattleMap> map = [] {
        std::unique_ptr<BattleMap> m = MixedMap();
        SetRandomSeed(11);
        for (int k = 0; k < 40; ++k) {
            auto* source = new SmokeSource;
            source->x = RandomFloat(m->SizeX());
            source->y = RandomFloat(m->SizeY());
            source->smokeSize = 10.0f + RandomFloat(15.0f);
            m->SmokeSources().Append(source);
        }
        m->FireGrid().At(50, 50) = 2;
        return m;
    }();
    RunTraces(state, *map);
}
BENCHMARK(BM_LineOfSightThroughSmoke);

void BM_ArcingShot(benchmark::State& state)
{
    static const std::unique_ptr<BattleMap> map = MixedMap();
    const std::vector<Segment> segments = Segments(*map, 1024);
    int64_t shots = 0;
    size_t k = 0;
    for (auto _ : state) {
        const Segment& s = segments[k];
        k = (k + 1) % segments.size();
        float x = s.x2, y = s.y2, z = s.z2 - 0.5f;
        benchmark::DoNotOptimize(map->TraceArcingShot(30.0f, s.x1, s.y1, s.z1, x, y, z));
        ++shots;
    }
    state.counters["shots_per_s"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArcingShot);

}  // namespace

BENCHMARK_MAIN();
