// The sight cache's InvalidateLosNear on a battle of 200 units whose every
// pair has a live entry: a shell burst far from every sight line (nothing
// forgotten, the cache stays full) and one in the thick of the battle (the
// cache filled again between bursts, outside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "map/map_services.h"

namespace {

constexpr int32_t kUnits = 200;

struct FakeUnit {
    MapPoint position;
    int32_t lastMovingTick = -1;
};

// Two forces facing each other across a 2,000 x 2,000 map; the map never
// looks inside a unit, so any address stands for one.
class FacingForces : public NullMapServices {
public:
    FacingForces()
    {
        SetRandomSeed(1944);
        units_.resize(kUnits);
        for (int32_t k = 0; k < kUnits; ++k) {
            const float band = k < kUnits / 2 ? 300.0f : 1300.0f;
            units_[static_cast<size_t>(k)].position = {band + static_cast<float>(RandomInt(400)),
                                                       200.0f + static_cast<float>(RandomInt(1600))};
            units_[static_cast<size_t>(k)].lastMovingTick = RandomInt(50);
        }
        SetMapServices(this);
    }
    ~FacingForces() override { SetMapServices(nullptr); }

    int32_t CurrentTick() override { return 100; }
    int32_t UnitCount() override { return kUnits; }
    Unit* UnitAt(int32_t index) override { return reinterpret_cast<Unit*>(&units_[static_cast<size_t>(index)]); }
    int32_t UnitIndex(const Unit* unit) override
    {
        return static_cast<int32_t>(reinterpret_cast<const FakeUnit*>(unit) - units_.data());
    }
    MapPoint UnitPosition(const Unit* unit) override { return reinterpret_cast<const FakeUnit*>(unit)->position; }
    int32_t UnitLastMovingTick(const Unit* unit) override { return reinterpret_cast<const FakeUnit*>(unit)->lastMovingTick; }

private:
    std::vector<FakeUnit> units_;
};

void FillCache(BattleMap& map, FacingForces& services)
{
    for (int32_t i = 0; i < kUnits; ++i)
        for (int32_t j = i + 1; j < kUnits; ++j)
            map.StoreLos(services.UnitAt(i), services.UnitAt(j), true, 0.5f, false, false, false);
}

void BM_InvalidateLosNear(benchmark::State& state)
{
    const bool inBattle = state.range(0) != 0;
    FacingForces services;
    BattleMap map;
    FillCache(map, services);
    const float x = inBattle ? 1000.0f : 1990.0f;
    const float y = inBattle ? 1000.0f : 10.0f;
    int64_t pairs = 0;
    for (auto _ : state) {
        map.InvalidateLosNear(x, y, 14.142f);
        pairs += kUnits * (kUnits - 1) / 2;
        if (inBattle) {
            state.PauseTiming();
            FillCache(map, services);
            state.ResumeTiming();
        }
    }
    state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InvalidateLosNear)->ArgName("in_battle")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
