// Turns computed again in the same process, from the same game file and the
// same seeds, record the same events: nothing of an earlier load or turn
// (kept answers, reused storage, counters) carries over into a later one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle_test_support.h"
#include "fixture_game.h"
#include "foundation/random.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace battletest {
namespace {

constexpr int32_t kGoCommand = 9;
constexpr int32_t kEndTurnCommand = 10;

using RepeatedTurnTest = BattleFixture;

// Every unit in play fires at the first enemy unit in play, so that the turn
// has shots, hits and losses.
void TargetFirstEnemy(Battle& battle)
{
    UnitServices& services = GetUnitServices();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay)
            continue;
        for (int32_t j = 0; j < battle.units.Count(); ++j) {
            Unit* enemy = UnitOf(battle.units, j);
            if (enemy != nullptr && enemy->inPlay && services.UnitSide(*enemy) != services.UnitSide(*unit)) {
                unit->SetTarget(enemy, enemy->x, enemy->y, false, false);
                break;
            }
        }
    }
}

// The event digests of the first turns of a fixture game, loaded afresh.
// The seed is set before the orders: a new target draws its aim time from
// the game's generator, so orders given from whatever state the process
// left would differ without anything being carried over.
std::vector<std::string> DigestsOfFiringTurns(TestParts& parts, const std::string& fixture, int32_t turns)
{
    GameSession session;
    Battle* battle = ReadFixtureGame(parts, session, fixture);
    EXPECT_NE(battle, nullptr);
    std::vector<std::string> digests;
    if (battle == nullptr)
        return digests;
    battle->setupPhase = false;
    for (int32_t turn = 0; turn < turns && !battle->IsOver(); ++turn) {
        SetRandomSeed(77 + static_cast<uint32_t>(turn));
        TargetFirstEnemy(*battle);
        battle->HandleCommand(kGoCommand);
        EXPECT_GT(battle->events.Count(), 0);
        digests.push_back(battle->EventDigest());
        battle->HandleCommand(kEndTurnCommand);
    }
    return digests;
}

TEST_F(RepeatedTurnTest, AGameLoadedAgainComputesTheSameFiringTurns)
{
    // Interleaved, so that each game's second load follows the other's turns.
    const std::vector<std::string> fixtures = {"duel", "standoff"};
    constexpr int32_t kTurns = 2;
    std::vector<std::vector<std::string>> first;
    for (const std::string& fixture : fixtures)
        first.push_back(DigestsOfFiringTurns(parts, fixture, kTurns));
    for (size_t i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(fixtures[i]);
        EXPECT_EQ(first[i].size(), static_cast<size_t>(kTurns));
        EXPECT_EQ(DigestsOfFiringTurns(parts, fixtures[i], kTurns), first[i]);
    }
}

}  // namespace
}  // namespace battletest
