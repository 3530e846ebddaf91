// The scenario harness itself: its tick loop through the battle's action
// phase, the battle's resolution of effects, its draw count and its log; the
// scenarios of the unit kinds sit in their own tests.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "battle/battle.h"
#include "scenario/scenario_harness.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "units/vehicle/vehicle.h"

namespace {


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
    ScheduledEffect* late = scenario.services.ScheduleEffect(unit, nullptr, 30, SideByte::kAllied, false);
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
        scenario.services.ScheduleEffect(shooter, tank, 5, shooter->side, false);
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
// the same log and the same event hash, whether the events are kept as text
// or only hashed. The turn ends as the game ends it: the battle's events are
// gone, the log and the hash keep them.
TEST_F(ScenarioHarnessTest, TheSameSeedGivesTheSameLogHashAndDraws)
{
    auto run = [](uint64_t& draws, uint64_t& hash, bool describe = true) {
        Scenario scenario(99);
        scenario.describeEvents = describe;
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
    uint64_t draws3 = 0, hash3 = 0;
    run(draws3, hash3, false);
    EXPECT_EQ(hash3, hash1);
    EXPECT_EQ(draws3, draws1);
}

namespace {

// The log's numbers as printf writes them, a negative zero as zero.
std::string PrintfReal(float f, int32_t decimals)
{
    char digits[96];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, static_cast<double>(f));
    std::string text = digits;
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

float FloatOfBits(uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// The log prints numbers in integers where it can; printf must not tell.
TEST(ScenarioLogNumbers, ReadAsPrintfWritesThem)
{
    const float cases[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.0625f, 0.1875f, -0.0625f,  // ties at 3 decimals: to even
        0.0005f, -0.0004f, -0.0005f, 0.00049999997f,  // about half a thousandth
        0.000005f, 2.5e-6f, 1e-30f, -1e-38f,  // rounding to zero
        FloatOfBits(1), FloatOfBits(0x807fffffu),  // subnormal
        999.9995f, 1199.99951171875f, 123456.789f,  // carries into the whole part
        1048575.9f, 1048576.0f, -1048576.5f, 3.0e9f, std::numeric_limits<float>::max(),  // 2^20 and past it
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (const float f : cases) {
        for (int32_t decimals = 0; decimals <= 7; ++decimals) {
            std::string text;
            AppendReal(text, f, decimals);
            EXPECT_EQ(text, PrintfReal(f, decimals)) << "float bits " << std::hex << [&] {
                uint32_t b = 0;
                std::memcpy(&b, &f, sizeof b);
                return b;
            }() << std::dec << ", " << decimals << " decimals";
        }
    }
    // A sweep through every kind of float, ties k / 2^n among them.
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 65537) {
        const float f = FloatOfBits(static_cast<uint32_t>(bits));
        for (const int32_t decimals : {1, 3, 5}) {
            std::string text;
            AppendReal(text, f, decimals);
            ASSERT_EQ(text, PrintfReal(f, decimals)) << "float bits " << std::hex << bits;
        }
    }
    for (int32_t n = 1; n <= 16; ++n) {
        for (int32_t k = -3000; k <= 3000; ++k) {
            const auto f = static_cast<float>(std::ldexp(static_cast<double>(k), -n));
            for (const int32_t decimals : {2, 3, 4}) {
                std::string text;
                AppendReal(text, f, decimals);
                ASSERT_EQ(text, PrintfReal(f, decimals)) << k << " / 2^" << n;
            }
        }
    }
}
