// The fire AI per call: one rule combination, the fire effect estimate, a
// target rating, the situation evaluation of a unit and a forced target scan
// of every unit, on 100 + 100 mixed units over the benchmarks' mixed map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/fire_decision.h"
#include "ai/fire_effect_estimate.h"
#include "ai/fuzzy_set.h"
#include "ai/target_rating.h"
#include "ai/unit_ai.h"
#include "ai/unit_situation.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "game/database_layout.h"
#include "game/game_database.h"
#include "mixed_map.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kUnitsPerSide = 100;
constexpr int32_t kForceUsArmy = 0;
constexpr int32_t kForceGerman = 6;
// Tanks, a squad, machine guns, bazooka, mortar, AT gun; then the German side.
constexpr int32_t kAlliedVehicles[] = {10, 10, 13};
constexpr int32_t kAlliedInfantry[] = {3, 3, 3, 11, 13, 16, 18};
constexpr int32_t kGermanVehicles[] = {145, 145, 167};
constexpr int32_t kGermanInfantry[] = {135, 135, 135, 179, 177, 156};

// Stands in for the running game: the units under test ask it for the unit list and the map, and
// the other services keep what NullUnitServices gives.
class Battle : public NullUnitServices {
public:
    Battle()
    {
        LoadGameDatabase();
        map = MixedMap();
        // Seeded after the map is made, so the units' positions do not depend on anything drawn
        // while making it, and each run places them alike.
        SetRandomSeed(1944);
        list.Init();
        // The units vector owns the units; this list only refers to them, so it must not delete
        // them as well.
        list.SetNotOwning();
        for (int32_t k = 0; k < 2 * kUnitsPerSide; ++k) {
            // Slots 0 to 99 are the US side and 100 to 199 the German one; EveryPair relies on
            // this order.
            const bool german = k >= kUnitsPerSide;
            const int32_t i = k % kUnitsPerSide;
            // The sides stand in two bands, from x 500 and from x 1100, each spread over 400, and
            // their headings are opposite.
            const float x = (german ? 1100.0f : 500.0f) + static_cast<float>(RandomInt(400));
            const float y = 100.0f + static_cast<float>(RandomInt(1800));
            const float heading = german ? 180.0f : 0.0f;
            std::unique_ptr<Unit> unit;
            // Every fourth slot is a vehicle, giving 25 vehicles and 75 infantry units a side.
            if (i % 4 == 0) {
                auto v = std::make_unique<Vehicle>();
                const auto& types = german ? kGermanVehicles : kAlliedVehicles;
                // Steps through the three types by vehicle, not by slot: i = 8 gives 8 / 4 % 3 =
                // 2, type 13 or 167. The 3 must match the length of both vehicle tables.
                v->InitFromType(types[(i / 4) % 3], german ? kForceGerman : kForceUsArmy, 2, x, y, heading);
                unit = std::move(v);
            } else {
                auto t = std::make_unique<Infantry>();
                // The lengths of kGermanInfantry and kAlliedInfantry, to be changed with them.
                const int32_t n = german ? 6 : 7;
                const int32_t type = german ? kGermanInfantry[i % n] : kAlliedInfantry[i % n];
                t->InitFromType(type, german ? kForceGerman : kForceUsArmy, 2, x, y, heading);
                unit = std::move(t);
            }
            // Set by hand, as no setup or spotting phase runs here.
            unit->inPlay = true;
            unit->spotLevel = kSpotIdentified;
            list.Append(unit.get());
            units.push_back(std::move(unit));
        }
        // Installed once the list and the map are filled, as these are what it hands out.
        SetUnitServices(this);
        InstallUnitAiHooks();
    }
    // Takes both global pointers back before the members they lead to are destroyed.
    ~Battle() override
    {
        SetUnitAiHooks(nullptr);
        SetUnitServices(nullptr);
    }

    HandleList* CurrentUnitList() override { return &list; }
    BattleMap* CurrentMap() override { return map.get(); }

    std::unique_ptr<BattleMap> map;
    HandleList list;
    // Declared after the list and the map, so the units are destroyed before either of them.
    std::vector<std::unique_ptr<Unit>> units;
};

Battle& TheBattle()
{
    // Built on the first call and shared by the benchmarks that follow, so whatever one leaves
    // changed on a unit the next one meets.
    static Battle battle;
    return battle;
}

void BM_CombineByRule(benchmark::State& state)
{
    // Read as five rows of six, the first row and first column are zero and values rise towards
    // the last corner, 8.
    static constexpr uint8_t kTable[5 * 6] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 1, 2, 3,
                                              4, 5, 0, 2, 3, 5, 6, 7, 0, 3, 5, 6, 7, 8};
    const FuzzyRule rule{kTable, 5, 6};
    FuzzySet a, b, out;
    // Three entries in each set give the rule nine pairs to combine, all within its 5 by 6 table.
    a.Accumulate(1, 0.3f, false), a.Accumulate(2, 0.7f, false), a.Accumulate(3, 0.2f, false);
    b.Accumulate(2, 0.5f, false), b.Accumulate(3, 0.5f, false), b.Accumulate(4, 0.1f, false);
    for (auto _ : state) {
        a.CombineByRule(rule, b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CombineByRule);

// Each unit of one side against the unit across from it.
template <class F>
void EveryPair(benchmark::State& state, F&& call)
{
    // Fetched before the timed loop, which keeps loading the database and placing the units out of
    // the measurement.
    Battle& battle = TheBattle();
    int64_t calls = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kUnitsPerSide; ++i) {
            Unit& shooter = *battle.units[i];
            // As 7 and 100 share no factor, each target is used once a pass: i = 1 meets unit 107,
            // i = 15 unit 105. A multiple of 4 stays one, so vehicles meet vehicles (i = 4, unit
            // 128) and infantry meets infantry.
            Unit& target = *battle.units[kUnitsPerSide + (i * 7) % kUnitsPerSide];
            benchmark::DoNotOptimize(call(shooter, target));
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
}

void BM_FireEffectEstimate(benchmark::State& state)
{
    EstimateOptions options;
    options.exposure = true;
    options.targetView = 1;
    // The choice of ammunition is made inside the call, so its cost is part of the time reported;
    // BM_RateTarget does the same.
    EveryPair(state, [&](Unit& s, Unit& t) { return FireEffectEstimate(s, t, s.ChooseAmmunition(&t, false), options); });
}
BENCHMARK(BM_FireEffectEstimate);

void BM_RateTarget(benchmark::State& state)
{
    EveryPair(state, [](Unit& s, Unit& t) { return RateTarget(s, t, s.ChooseAmmunition(&t, false)); });
}
BENCHMARK(BM_RateTarget);

// Every unit as it stands, without a target: the evaluation makes the trial
// copy that looks for one. The target it gives is taken back.
void BM_EvaluateUnitSituation(benchmark::State& state)
{
    Battle& battle = TheBattle();
    int64_t calls = 0;
    for (auto _ : state) {
        for (auto& unit : battle.units) {
            // Kept so that each pass starts from the same target.
            Unit* target = unit->target;
            float fire = 0.0f;
            float move = 0.0f;
            EvaluateUnitSituation(*unit, 500.0f, &fire, &move);
            benchmark::DoNotOptimize(fire);
            benchmark::DoNotOptimize(move);
            unit->target = target;
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
}
// The time shown is for a pass over all 200 units; the items rate is per unit.
BENCHMARK(BM_EvaluateUnitSituation)->Unit(benchmark::kMicrosecond);

// A forced scan of every unit of the battle, units a second.
void BM_ForcedScanOfEveryUnit(benchmark::State& state)
{
    Battle& battle = TheBattle();
    int64_t scans = 0;
    for (auto _ : state) {
        for (auto& unit : battle.units) {
            benchmark::DoNotOptimize(AcquireTarget(*unit, true));
            ++scans;
        }
    }
    state.SetItemsProcessed(scans);
}
BENCHMARK(BM_ForcedScanOfEveryUnit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
