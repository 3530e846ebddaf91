// The scenario harness itself: its tick loop through the battle's action
// phase, the battle's resolution of effects, its draw count and its log; the
// scenarios of the unit kinds sit in their own tests.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "scenario/scenario_harness.h"
#include "text_golden.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kPanzerIvH = 145;
constexpr int32_t kShermanV = 73;
constexpr int32_t kGermanForce = 6;
constexpr int32_t kUsForce = 0;

// A unit that counts what the action phase calls on it.
class CountingUnit : public TestUnit {
public:
    void BeginTurn() override
    {
        TestUnit::BeginTurn();
        ++begun;
    }
    void Behave() override { ticks.push_back(GetUnitServices().CurrentTick()); }
    void AfterTurnTick(bool onlyIfChanged) override
    {
        TestUnit::AfterTurnTick(onlyIfChanged);
        ++afterTicks;
    }
    void EndTurn() override { ++ended; }

    int32_t begun = 0;
    int32_t afterTicks = 0;
    int32_t ended = 0;
    std::vector<int32_t> ticks;
};

}  // namespace

class ScenarioHarnessTest : public UnitFixture {};

// Turn start once, ticks 0..2400 in list order, the ticks after the phase
// only while an effect is in flight (the first of them, 2401, resolves
// none, as in the battle), then the turn end.
TEST_F(ScenarioHarnessTest, ATurnRunsEveryTickOnceAndDrainsEffectsAfterTheLast)
{
    Scenario scenario(7);
    auto* unit = new CountingUnit;
    unit->inPlay = true;
    unit->decisionCountdown = 1000000;
    scenario.Add(unit);
    scenario.sampleEvery = 0;
    scenario.BeginTurn();
    scenario.RunTicks(2400);
    // An effect due after the last tick keeps the phase going.
    ScheduledEffect* late = scenario.services.ScheduleEffect(unit, nullptr, 30, 0, false);
    late->dueTick = 2430;
    scenario.FinishTurn();
    EXPECT_EQ(unit->begun, 1);
    ASSERT_EQ(unit->ticks.size(), 2401u);
    EXPECT_EQ(unit->ticks.front(), 0);
    EXPECT_EQ(unit->ticks.back(), 2400);
    // The first after-turn call, then ticks 2402..2430.
    EXPECT_EQ(unit->afterTicks, 1 + 29);
    EXPECT_EQ(unit->ended, 1);
}

// The battle resolves a due effect at its tick, not before: a shot on a
// tank due at tick 5 records the tank's hit report ten ticks later.
TEST_F(ScenarioHarnessTest, DueEffectsAreResolvedByTheBattleAtTheirTick)
{
    Scenario scenario(11);
    PaintBuilder map(10, 10);
    map.AllLevels(2);
    scenario.UseMap(map);
    scenario.ai.acquireTargets = false;
    Vehicle* shooter = scenario.AddVehicle(kPanzerIvH, kGermanForce, 40.0f, 100.0f, 0.0f);
    Vehicle* tank = scenario.AddVehicle(kShermanV, kUsForce, 160.0f, 100.0f, 180.0f);
    scenario.sampleEvery = 0;
    scenario.BeginTurn();
    ScheduledEffect* e =
        scenario.services.ScheduleEffect(shooter, tank, 5, static_cast<uint8_t>(shooter->side), false);
    e->hitUnit = tank;
    e->effectKind = 0;
    e->value = 3.0f;
    e->impactPoint[0] = tank->x;
    e->impactPoint[1] = tank->y;
    e->sourcePoint[0] = shooter->x;
    e->sourcePoint[1] = shooter->y;
    auto hitReports = [&scenario, tank] {
        std::vector<int32_t> ticks;
        BattleEventList& events = scenario.Events();
        for (int32_t i = 0; i < events.Count(); ++i) {
            if (events.At(i)->kind == kBattleEventVehicleHit && events.At(i)->vehicleHit.hitUnit == tank)
                ticks.push_back(events.At(i)->tick);
        }
        return ticks;
    };
    scenario.RunTicks(5);
    EXPECT_TRUE(hitReports().empty());
    scenario.RunTicks(1);
    EXPECT_EQ(hitReports(), std::vector<int32_t>{15});
}

// Draws are counted from the scenario's start; the same seed and scene give
// the same log and the same event hash. The turn ends as the game ends it:
// the battle's events are gone, the log and the hash keep them.
TEST_F(ScenarioHarnessTest, TheSameSeedGivesTheSameLogHashAndDraws)
{
    auto run = [](uint64_t& draws, uint64_t& hash) {
        Scenario scenario(99);
        PaintBuilder map(10, 10);
        map.AllLevels(2);
        scenario.UseMap(map);
        scenario.AddVehicle(kPanzerIvH, kGermanForce, 40.0f, 100.0f, 0.0f);
        scenario.AddVehicle(kShermanV, kUsForce, 160.0f, 100.0f, 180.0f);
        scenario.RunTurn();
        EXPECT_EQ(scenario.Events().Count(), 0);
        EXPECT_EQ(scenario.CurrentBattle().turn, 2);
        draws = scenario.Draws();
        hash = scenario.EventHash();
        return scenario.Log();
    };
    uint64_t draws1 = 0, draws2 = 0, hash1 = 0, hash2 = 0;
    const std::string first = run(draws1, hash1);
    const std::string second = run(draws2, hash2);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("shot u"), std::string::npos);
    EXPECT_EQ(hash1, hash2);
    EXPECT_EQ(draws1, draws2);
    EXPECT_GT(draws1, 0u);
}
