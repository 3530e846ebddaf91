// A one-player game saved between two turns and read back plays on exactly
// as the game that stayed in memory: the turns go through GO and the end of
// the turn (commands 9 and 10), as a player gives them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle_test_support.h"
#include "game/game_controller.h"

namespace battletest {
namespace {

constexpr int32_t kGo = 9;
constexpr int32_t kEndTurn = 10;

class SavedTurnTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        // The units fire and react as in the game.
        InstallUnitAiHooks();
        controller = std::make_unique<GameController>(nullptr, nullptr);
    }
    void TearDown() override
    {
        DeleteAndNull(gBattle);
        controller.reset();
        SetUnitAiHooks(nullptr);
        SetBattleOpponentHooks(nullptr);
        SetAiMemoryReader(nullptr);
        BattleFixture::TearDown();
    }

    Battle& Current() { return *Battle::Current(); }

    bool LoadFixture(const std::string& name)
    {
        const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + name;
        FileStream stream;
        if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader))
            return false;
        const bool loaded = controller->LoadGame(stream, nullptr);
        stream.Close();
        controller->playerMode = 1;
        controller->localSide = 0;
        return loaded && Battle::Current() != nullptr;
    }
    std::vector<uint8_t> Save()
    {
        return scratch.Written([&](FileStream& s) { controller->SaveGame(s); });
    }
    bool LoadBytes(const std::vector<uint8_t>& bytes)
    {
        bool loaded = false;
        scratch.Read(bytes, [&](FileStream& s) { loaded = controller->LoadGame(s, nullptr); });
        controller->playerMode = 1;
        controller->localSide = 0;
        return loaded && Battle::Current() != nullptr;
    }

    // GO and the end of the turn under a seed of the turn; the digest of
    // the turn's events.
    std::string PlayTurn()
    {
        Battle& battle = Current();
        SetRandomSeed(seed * 1000u + static_cast<uint32_t>(battle.turn));
        battle.HandleCommand(kGo);
        std::string digest = battle.EventDigest();
        lastEvents = battle.RecordedEventCount();
        battle.HandleCommand(kEndTurn);
        return digest;
    }

    void PlaysOnAfterEverySave();

    std::unique_ptr<GameController> controller;
    int32_t lastEvents = 0;
    // Under this seed a unit's weapon and move states at the end of a turn
    // differ from those a file gives it, and change the next turn.
    uint32_t seed = 8;
};

// A meeting engagement leaves units firing, moving, shaken and hit: the
// state a file cannot hold (weapon and move states, the sides' remaining
// strength, the computer's objective areas) must not steer the plans and
// turns after a save, wherever it falls.
void SavedTurnTest::PlaysOnAfterEverySave()
{
    constexpr int32_t kTurns = 5;
    for (int32_t savedAfter = 1; savedAfter <= 3; ++savedAfter) {
        SCOPED_TRACE("saved after turn " + std::to_string(savedAfter));
        ASSERT_TRUE(LoadFixture("standoff.vhx"));
        SetRandomSeed(seed * 1000u);
        if (Current().setupPhase)
            Current().HandleCommand(kGo);
        for (int32_t turn = 1; turn <= savedAfter; ++turn)
            PlayTurn();
        ASSERT_GT(lastEvents, 100) << "the sides no longer fight";
        const float strength[2] = {Current().remainingStrength[0], Current().remainingStrength[1]};
        const std::vector<uint8_t> saved = Save();
        std::vector<std::string> straight;
        for (int32_t turn = savedAfter + 1; turn <= kTurns; ++turn)
            straight.push_back(PlayTurn());

        ASSERT_TRUE(LoadBytes(saved));
        ASSERT_EQ(Current().turn, savedAfter + 1);
        EXPECT_EQ(Current().remainingStrength[0], strength[0]);
        EXPECT_EQ(Current().remainingStrength[1], strength[1]);
        for (size_t i = 0; i < straight.size(); ++i)
            EXPECT_EQ(PlayTurn(), straight[i]) << "turn " << savedAfter + 1 + static_cast<int32_t>(i);
    }
}

TEST_F(SavedTurnTest, AGameReadBackPlaysOnAsTheGameInMemory)
{
    PlaysOnAfterEverySave();
}

// GO plans the computer's side first, as in a one-player game.
TEST_F(SavedTurnTest, AndSoDoTheComputersPlans)
{
    InstallOpponent();
    PlaysOnAfterEverySave();
}

}  // namespace
}  // namespace battletest
