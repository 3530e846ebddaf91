// The random map generator at its smallest map (one cell), a middle one
// (125 cells a side) and its largest (250 cells a side), at every relief
// that has hills, each as a town with heavy woods: the relief, the roads,
// the town, fields, hedges, water and trees.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "foundation/random.h"
#include "map/battle_map.h"

namespace {

void BM_RandomMap(benchmark::State& state)
{
    const float metres = static_cast<float>(state.range(0));
    const int32_t relief = static_cast<int32_t>(state.range(1));
    int64_t cells = 0;
    for (auto _ : state) {
        SetRandomSeed(1944);
        auto map = std::make_unique<BattleMap>();
        map->GenerateRandomMap(metres, metres, 0, 3, relief);
        cells += static_cast<int64_t>(map->Width()) * map->Height();
        benchmark::DoNotOptimize(map.get());
    }
    state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomMap)
    ->ArgNames({"metres", "relief"})
    ->ArgsProduct({{20, 2500, 5000}, {1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
