// An operation played in the game: the fixture operation read through the
// controller, its battles fought to their end on the headless backend, and
// the controller's own results flow (command 98) merging each battle and
// setting up the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "battle/operation.h"
#include "battle/stream_digest.h"
#include "controller/battle_controller_fixture.h"
#include "controller/game_controller.h"

namespace battletest {
namespace {

class OperationGameTest : public BattleInGameTest {
protected:

    static std::string FixturePath() { return std::string(GAME_BINARY_DIR) + "/fixtures/battle/operation_small.vhx"; }

    // Reads a game file into the controller as the player opens one.
    bool Open(const std::string& path)
    {
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        FileStream stream;
        if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader))
            return false;
        const bool loaded = controller->LoadGame(stream, nullptr);
        stream.Close();
        controller->playerMode = 1;
        controller->localSide = 0;
        return loaded && controller->CurrentOperation() != nullptr && controller->CurrentBattle() != nullptr;
    }

    // The set-up turn and every turn to the battle's end, as GO and the end
    // of the playback.
    static void FightToTheEnd(Battle& battle)
    {
        if (battle.setupPhase)
            battle.HandleCommand(9);
        for (int32_t guard = 0; guard < 60 && !battle.IsOver(); ++guard) {
            battle.HandleCommand(9);
            battle.HandleCommand(10);
        }
    }

    std::string OperationDigest()
    {
        Operation* operation = controller->CurrentOperation();
        return StreamDigest([operation](FileStream& s) { operation->Write(s); });
    }
    std::string BattleDigest()
    {
        Battle* battle = controller->CurrentBattle();
        return StreamDigest([battle](FileStream& s) { battle->Write(s); });
    }
};

TEST_F(OperationGameTest, ThreeBattlesThroughTheResultsFlow)
{
    ASSERT_TRUE(Open(FixturePath()));
    Operation& operation = *controller->CurrentOperation();
    const uint64_t operationSerial = operation.Serial();
    ASSERT_EQ(operation.lastTurn, 3);
    // The controller that read the operation answers it and every battle it makes.
    EXPECT_EQ(operation.Host(), static_cast<BattleHost*>(controller));
    for (int32_t number = 1; number <= 3; ++number) {
        Battle* battle = controller->CurrentBattle();
        ASSERT_NE(battle, nullptr) << number;
        EXPECT_EQ(battle->Host(), static_cast<BattleHost*>(controller)) << number;
        EXPECT_EQ(operation.BattleNumber(), number);
        EXPECT_EQ(battle->lastTurn, operation.turnsPerBattle);
        EXPECT_GT(battle->units.Count(), 0) << number;
        const uint64_t fought = battle->Serial();
        FightToTheEnd(*battle);
        ASSERT_TRUE(battle->IsOver()) << number;
        // Counted once for the battle, whatever ran at its end.
        EXPECT_EQ(operation.BattleNumber(), number + 1);
        SetRandomSeed(static_cast<uint32_t>(number));
        controller->Command(kCommandResultsRead);
        if (number < 3) {
            ASSERT_NE(controller->CurrentOperation(), nullptr);
            ASSERT_EQ(controller->CurrentOperation()->Serial(), operationSerial);
            Battle* next = controller->CurrentBattle();
            ASSERT_NE(next, nullptr);
            // A fresh battle, not the one just fought.
            EXPECT_NE(next->Serial(), fought) << number;
            EXPECT_FALSE(next->IsOver()) << number;
            EXPECT_TRUE(next->setupPhase) << number;
            // One player: past the password step straight to the battle screen.
            EXPECT_TRUE(next->HasControlPanel()) << number;
            // Nobody moved: the front stayed where it was.
            EXPECT_EQ(operation.frontPosition, 40);
        }
    }
    // The third battle ends the operation: back to the main menu.
    EXPECT_EQ(controller->CurrentOperation(), nullptr);
    EXPECT_EQ(controller->CurrentBattle(), nullptr);
    EXPECT_TRUE(MenuShown());
}

// In an e-mail operation both machines make the next battle from the file
// they read and its check value, so they need not send it.
TEST_F(OperationGameTest, MailMachinesMakeTheSameNextBattle)
{
    ASSERT_TRUE(Open(FixturePath()));
    FightToTheEnd(*controller->CurrentBattle());
    const std::string saved = (std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "operation_ended.vhx").string();
    {
        std::filesystem::create_directories(std::filesystem::path(saved).parent_path());
        FileStream out;
        ASSERT_TRUE(out.Open(platform::File::Create(saved), saved.c_str(), kFileModeWritePackedHeader));
        controller->SaveGame(out);
        ASSERT_TRUE(out.Close());
    }
    std::string digests[2][2];
    for (auto& machine : digests) {
        ASSERT_TRUE(Open(saved));
        controller->playerMode = 2;
        controller->linkType = kLinkMail;
        controller->mailCheckValue = 0x5eed;
        // Each machine's generator is wherever its own play left it.
        SetRandomSeed(&machine == &digests[0] ? 11u : 97u);
        controller->Command(kCommandResultsRead);
        ASSERT_NE(controller->CurrentBattle(), nullptr);
        ASSERT_NE(controller->CurrentOperation(), nullptr);
        machine[0] = OperationDigest();
        machine[1] = BattleDigest();
    }
    EXPECT_EQ(digests[0][0], digests[1][0]);
    EXPECT_EQ(digests[0][1], digests[1][1]);
    controller->linkType = kLinkSameMachine;
    std::filesystem::remove(saved);
}

}  // namespace
}  // namespace battletest
