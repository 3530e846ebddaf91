// A shipped scenario played to its end with the computer on both sides, as
// `battlerun FILE --computer both` plays it: every turn passes the runner's
// checks, the battle ends, and both sides have lost men or machines.
// Usage: test_shipped_battle SCENARIO.vhx [gtest flags]
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "battle/battle.h"
#include "battle_runner.h"

namespace {

// Set once by main before any test runs; it stays empty when no argument is given, and the test
// then stops at its first assertion.
std::string gScenario;

// Bounds the loop, so a battle that never ends fails the test instead of hanging it.
constexpr int32_t kMostTurns = 100;
constexpr uint32_t kSeed = 1;

// Adds up men, prisoners and lost equipment of one side with equal weight, so a single lost gun is
// enough to count as a loss.
int32_t Losses(const Battle::ResultsTallies& results, int32_t side)
{
    int32_t lost = 0;
    for (int32_t kind : {Battle::kTallyCasualties, Battle::kTallyPrisoners, Battle::kTallyMortars,
                         Battle::kTallyGuns, Battle::kTallyCasemates, Battle::kTallyVehicles, Battle::kTallyAircraft})
        lost += results.counts[side][kind];
    return lost;
}

TEST(ShippedBattle, TheComputerPlaysBothSidesToTheEndAndBothLose)
{
    ASSERT_FALSE(gScenario.empty()) << "no scenario given";
    BattleRunner runner(true);
    std::string reason;
    ASSERT_TRUE(runner.Load(gScenario, &reason)) << reason;
    Battle* battle = runner.CurrentBattle();
    ASSERT_NE(battle, nullptr);
    // Planning before the first turn is done only for a battle that has a setup phase;
    // EndSetupTurn is called either way.
    if (battle->setupPhase)
        runner.PlanPlayerSide(kSeed);
    runner.EndSetupTurn();
    bool over = false;
    for (int32_t n = 0; n < kMostTurns && !over; ++n) {
        battle = runner.CurrentBattle();
        ASSERT_NE(battle, nullptr);
        // Only a turn's result sets over, so leaving here fails the assertion after the loop.
        if (battle->DataIsOver())
            break;
        runner.PlanPlayerSide(kSeed);
        runner.GiveOrders({});
        const BattleRunner::TurnResult result = runner.RunTurn(kSeed);
        std::printf("turn %d events %d%s\n", result.turn, result.events, result.over ? " end" : "");
        // Checked after each turn, so a fault is reported with the turn that caused it.
        const std::string fault = runner.CheckComputerTurn();
        ASSERT_EQ(fault, "") << "after turn " << result.turn;
        over = result.over;
    }
    ASSERT_TRUE(over) << "the battle did not end within " << kMostTurns << " turns";
    battle = runner.CurrentBattle();
    ASSERT_NE(battle, nullptr);
    // The tallies are counted before Losses reads them.
    battle->CountResults();
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t lost = Losses(battle->results, side);
        std::printf("side %d casualties %d prisoners %d vehicles %d guns %d\n", side,
                    battle->results.counts[side][Battle::kTallyCasualties],
                    battle->results.counts[side][Battle::kTallyPrisoners],
                    battle->results.counts[side][Battle::kTallyVehicles],
                    battle->results.counts[side][Battle::kTallyGuns]);
        EXPECT_GT(lost, 0) << "side " << side << " lost nothing";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // GoogleTest takes its own flags out of argv here, which leaves the scenario as argv[1] even
    // when flags came before it.
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        gScenario = argv[1];
    return RUN_ALL_TESTS();
}
