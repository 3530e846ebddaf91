// The purchase's costs: building the catalogue for one side (catalogue),
// pricing one page of ten formations as the available list draws them
// (formation_page), and the automatic purchase of both sides at 1000 and
// 5000 points of assault (auto_purchase/1000, /5000) on a generated village
// map 1200 x 1600 metres. The database is the built-in one.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_once.h"
#include "battle/battle.h"
#include "battle/battle_services.h"
#include "controller/game_controller.h"
#include "editor/purchase_catalogue.h"
#include "editor/quick_battle.h"
#include "editor/scenario_editor.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "map/battle_map.h"
#include "units/unit_globals.h"

namespace {

// An editor over a fresh battle of the benchmark's map, as the quick battle
// has it once the map is generated.
struct Scene {
    Scene()
    {
        LoadGameDatabase();
        ResetUnitGlobals();
        InstallBattle();
        SetRandomSeed(7);
        // A game without a screen, as the headless runner has one.
        controller = std::make_unique<GameController>(nullptr, nullptr);
        battle = new Battle;
        controller->SetBattle(battle);
        battle->map = new BattleMap;
        battle->map->GenerateRandomMap(1200.0f, 1600.0f, 1, 2, 2);
        editor = new ScenarioEditor(*controller);
        controller->SetEditor(editor);
    }
    ~Scene()
    {
        controller->SetEditor(nullptr);
        controller->SetBattle(nullptr);
        controller.reset();
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }
    std::unique_ptr<GameController> controller;
    Battle* battle = nullptr;
    ScenarioEditor* editor = nullptr;
};

void BM_Catalogue(benchmark::State& state)
{
    Scene scene;
    scene.editor->autoPurchaseSide = 0;
    for (auto _ : state) {
        PurchaseCatalogue catalogue;
        catalogue.Build(*scene.editor, true, false);
        benchmark::DoNotOptimize(catalogue.List(0, 0).Count());
    }
}
BENCHMARK(BM_Catalogue)->Unit(benchmark::kMillisecond);

void BM_FormationPage(benchmark::State& state)
{
    Scene scene;
    PurchaseCatalogue catalogue;
    catalogue.Build(*scene.editor, false, false);
    // The German army's formations, the longest list.
    OrderedHandleList& formations = catalogue.List(0, kPurchaseInfantry);
    const int32_t page = formations.Count() < 10 ? formations.Count() : 10;
    for (auto _ : state) {
        int32_t sum = 0;
        for (int32_t i = 0; i < page; ++i)
            sum += scene.editor->EntryCost(*formations.GetAs<PurchaseEntry>(i), nullptr, false);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = page;
}
BENCHMARK(BM_FormationPage)->Unit(benchmark::kMillisecond);

void BM_AutoPurchase(benchmark::State& state)
{
    const auto points = static_cast<int32_t>(state.range(0));
    Scene scene;
    Battle& battle = *scene.battle;
    int64_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle.units.Clear(true);
        battle.attacker = 1;
        battle.purchasePoints[0] = static_cast<int16_t>(points);
        battle.purchasePoints[1] = static_cast<int16_t>(QuickBattleAttackerPoints(kQuickAssault, points, 4));
        for (int32_t side = 0; side < 2; ++side) {
            battle.autoPurchase[side] = true;
            battle.quality[side] = 1;
            battle.forceType[side] = 0;
            battle.forcesChoice[side] = 0;
        }
        state.ResumeTiming();
        scene.editor->AutoPurchaseForces();
        units = battle.units.Count();
    }
    state.counters["units"] = static_cast<double>(units);
}
BENCHMARK(BM_AutoPurchase)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(5));

}  // namespace

BENCHMARK_MAIN();
