// A battle asks the game it belongs to through its host alone: the order of
// those calls is what the other machine and the saved games depend on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle_test_support.h"
#include "editor_open_services.h"
#include "recording_battle_host.h"

namespace battletest {
namespace {

using Log = std::vector<std::string>;

class BattleHostTest : public BattleFixture {
protected:
    Battle& NetworkBattle()
    {
        host.session.playerMode = 2;
        host.session.linkType = kLinkNetwork;
        host.session.localSide = 0;
        Battle& battle = NewBattle(8, 8, &host);
        battle.setupPhase = false;
        return battle;
    }

    RecordingBattleHost host;
};

TEST_F(BattleHostTest, ABattleWithAHostReadsAndWritesItsSession)
{
    Battle& battle = NewBattle(8, 8, &host);
    EXPECT_EQ(battle.Host(), &host);
    EXPECT_EQ(battle.Session(), &host.session);
    Battle& alone = NewBattle();
    EXPECT_EQ(alone.Host(), nullptr);
    EXPECT_EQ(alone.Session(), nullptr);
}

// The machine's speed figure is the program's: the host gives it to the turn
// file, where it breaks a tie; a battle without a game writes 0.
TEST_F(BattleHostTest, TheTurnFileCarriesTheHostsSpeedFigure)
{
    ScratchStream scratch;
    auto speedWritten = [&](Battle& battle) {
        const std::vector<uint8_t> bytes = scratch.Written([&](FileStream& stream) { battle.WriteTurnData(stream); });
        // After the seed, the password flag and the two end states.
        if (bytes.size() < 9)
            return -1;
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[5]) << 24 | static_cast<uint32_t>(bytes[6]) << 16 |
                                    static_cast<uint32_t>(bytes[7]) << 8 | bytes[8]);
    };
    host.processorSpeed = 0x01020304;
    EXPECT_EQ(speedWritten(NetworkBattle()), 0x01020304);
    EXPECT_EQ(speedWritten(NewBattle()), 0);
}

TEST_F(BattleHostTest, GoInANetworkGameSavesAsResumedThenSendsTheOrders)
{
    Battle& battle = NetworkBattle();
    host.session.timerStart = 1234;
    host.session.resumedFromNetAutosave = true;
    host.session.ownLimitRequest = true;
    host.ordersSent = false;
    battle.HandleCommand(kBattleCommandGo);
    EXPECT_EQ(host.log, (Log{"CloseOverlayScreen", "AutoSave resumed=1", "SendOrders"}));
    EXPECT_FALSE(host.session.resumedFromNetAutosave);
    EXPECT_TRUE(host.session.timerPaused);
    EXPECT_EQ(host.session.timerStart, 0u);
    // Orders that did not go keep the request for more time.
    EXPECT_TRUE(host.session.ownLimitRequest);
}

TEST_F(BattleHostTest, TheEndOfANetworkTurnsPlaybackIsHeardOnceAfterTheOrdersScreen)
{
    Battle& battle = NetworkBattle();
    Squad(battle.units, kRifleSquad, kForceGermanArmy, 2.0f, 2.0f);
    Squad(battle.units, kRifleSquad, kForceUsArmy, 6.0f, 6.0f);
    battle.HandleCommand(kBattleCommandEndTurn);
    ASSERT_FALSE(battle.IsOver());
    EXPECT_EQ(host.log, (Log{"SetScreenMode " + std::to_string(kScreenModeOrders),
                             "Reached " + std::to_string(static_cast<int32_t>(BattleStage::kPlaybackEnded))}));
}

TEST_F(BattleHostTest, GoFromTheEditorLeavesTheTestPlayOnly)
{
    Battle& battle = NetworkBattle();
    {
        EditorOpenServices editorOpen;
        battle.HandleCommand(kBattleCommandGo);
    }
    EXPECT_EQ(host.log, (Log{"CloseOverlayScreen", "LeaveTestPlay"}));
}

}  // namespace
}  // namespace battletest
