// Lines of sight between points a few hundred units apart on a 100 x 100-cell
// map of woods, fields, hedges and villages: the costly call that spotting
// and shooting make most often in the action phase, with and without smoke,
// and the lobbed-shot trace. Then the time of one trace (the time per
// iteration) by terrain and length: short lines of 50 to 150 units, long
// ones of 1,200 to 1,800 as a vehicle's machine gun draws them, over open
// rolling ground, woods and a village, in clear air or with smoke and fire.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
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

// Pairs of eye points between minLength and maxLength apart, both on the
// map, from a fixed seed.
std::vector<Segment> Segments(const BattleMap& map, int count, float minLength, float maxLength)
{
    SetRandomSeed(7);
    std::vector<Segment> segments;
    while (static_cast<int>(segments.size()) < count) {
        const float x1 = RandomFloat(map.SizeX()), y1 = RandomFloat(map.SizeY());
        const float angle = RandomFloat(6.2831853f), length = minLength + RandomFloat(maxLength - minLength);
        const float x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        if (x2 < 0.0f || y2 < 0.0f || x2 >= map.SizeX() || y2 >= map.SizeY())
            continue;
        segments.push_back({x1, y1, map.GroundHeightAt(x1, y1) + 0.5f, x2, y2, map.GroundHeightAt(x2, y2) + 0.5f});
    }
    return segments;
}

void RunTraces(benchmark::State& state, BattleMap& map, const std::vector<Segment>& segments)
{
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

void RunTraces(benchmark::State& state, BattleMap& map)
{
    RunTraces(state, map, Segments(map, 1024));
}

// 40 smoke sources of 10 to 25 units and a few burning cells.
void AddSmokeAndFire(BattleMap& map)
{
    SetRandomSeed(11);
    for (int k = 0; k < 40; ++k) {
        auto* source = new SmokeSource;
        source->x = RandomFloat(map.SizeX());
        source->y = RandomFloat(map.SizeY());
        source->smokeSize = 10.0f + RandomFloat(15.0f);
        map.SmokeSources().Append(source);
    }
    for (int k = 0; k < 6; ++k)
        map.FireGrid().At(RandomInt(kCells), RandomInt(kCells)) = static_cast<uint8_t>(1 + RandomInt(3));
}

enum class Terrain { kOpen, kWoods, kVillage };

// 100 x 100 cells over rolling ground: open, three fifths woods, or a third
// buildings among roads and fields.
std::unique_ptr<BattleMap> TerrainMap(Terrain terrain, bool smoke)
{
    SetRandomSeed(1945);
    MapPaint paint;
    paint.MakeBlank(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            paint.SetLevel(x, y, 3 + (x / 9 + y / 13) % 4);
            const int r = RandomInt(100);
            int code = 0;
            if (terrain == Terrain::kWoods && r < 60)
                code = 13 + r % 3;
            else if (terrain == Terrain::kVillage && r < 33)
                code = 59 + RandomInt(24);
            else if (terrain == Terrain::kVillage && r < 45)
                code = 16;
            paint.cellCodes[paint.Index(x, y)] = static_cast<uint8_t>(code);
        }
    }
    auto map = std::make_unique<BattleMap>();
    map->LoadPaint(std::move(paint));
    if (smoke)
        AddSmokeAndFire(*map);
    return map;
}

void BM_Trace(benchmark::State& state, Terrain terrain, bool longLines, bool smoke)
{
    // Built once: the benchmark runs this function several times.
    static std::unique_ptr<BattleMap> maps[3][2];
    std::unique_ptr<BattleMap>& map = maps[static_cast<int>(terrain)][smoke ? 1 : 0];
    if (map == nullptr)
        map = TerrainMap(terrain, smoke);
    const std::vector<Segment> segments =
        longLines ? Segments(*map, 1024, 1200.0f, 1800.0f) : Segments(*map, 1024, 50.0f, 150.0f);
    RunTraces(state, *map, segments);
}
BENCHMARK_CAPTURE(BM_Trace, open_short, Terrain::kOpen, false, false);
BENCHMARK_CAPTURE(BM_Trace, open_long, Terrain::kOpen, true, false);
BENCHMARK_CAPTURE(BM_Trace, woods_short, Terrain::kWoods, false, false);
BENCHMARK_CAPTURE(BM_Trace, woods_long, Terrain::kWoods, true, false);
BENCHMARK_CAPTURE(BM_Trace, village_short, Terrain::kVillage, false, false);
BENCHMARK_CAPTURE(BM_Trace, village_long, Terrain::kVillage, true, false);
BENCHMARK_CAPTURE(BM_Trace, open_short_smoke, Terrain::kOpen, false, true);
BENCHMARK_CAPTURE(BM_Trace, open_long_smoke, Terrain::kOpen, true, true);
BENCHMARK_CAPTURE(BM_Trace, woods_short_smoke, Terrain::kWoods, false, true);
BENCHMARK_CAPTURE(BM_Trace, woods_long_smoke, Terrain::kWoods, true, true);
BENCHMARK_CAPTURE(BM_Trace, village_short_smoke, Terrain::kVillage, false, true);
BENCHMARK_CAPTURE(BM_Trace, village_long_smoke, Terrain::kVillage, true, true);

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
