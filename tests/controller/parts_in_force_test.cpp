// Which game the battle library asks for the battle, operation and editor in
// force: the game made last, for as long as it lives; without one, nothing,
// whatever is put in force. A battle standing in for a while is put in force and
// taken out without either being deleted, and a deleted battle is out of
// force before it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/current_parts.h"
#include "controller/game_controller.h"
#include "foundation/scratch_folder.h"
#include "units/unit_services.h"

namespace gametest {
namespace {

class PartsInForceTest : public ::testing::Test {
protected:
    void SetUp() override { InstallBattle(); }
    void TearDown() override
    {
        SetUnitServices(nullptr);
    }

    // A game as the headless tools run it, writing into the test's folder.
    std::unique_ptr<GameController> NewGame()
    {
        auto game = std::make_unique<GameController>(nullptr, nullptr);
        game->Files().SetProgramFolder(PString255(scratch.Folder()));
        return game;
    }

    ScratchFolder scratch;
};

CurrentParts* Installed()
{
    return &GetCurrentParts();
}

TEST_F(PartsInForceTest, TheGameMadeLastAnswersWhileItLivesThenNothingIsInForce)
{
    CurrentParts* const none = Installed();
    Battle battle;
    EXPECT_EQ(none->ExchangeBattle(&battle), nullptr);
    EXPECT_EQ(none->CurrentBattle(), nullptr);
    EXPECT_EQ(none->CurrentOperation(), nullptr);
    EXPECT_FALSE(none->EditorState().open);
    std::unique_ptr<GameController> first = NewGame();
    EXPECT_EQ(Installed(), first.get());
    std::unique_ptr<GameController> second = NewGame();
    EXPECT_EQ(Installed(), second.get());
    // The earlier game's end leaves the later one in place.
    first.reset();
    EXPECT_EQ(Installed(), second.get());
    second.reset();
    EXPECT_EQ(Installed(), none);
}

TEST_F(PartsInForceTest, TheUnitsFindTheGamesBattleAndAStandInOnlyWhileItStands)
{
    std::unique_ptr<GameController> game = NewGame();
    auto* battle = new Battle(game.get());
    game->SetBattle(battle);
    UnitServices& units = GetUnitServices();
    EXPECT_EQ(units.BattleRoster(), battle);
    {
        Battle standIn;
        EXPECT_EQ(GetCurrentParts().ExchangeBattle(&standIn), battle);
        EXPECT_EQ(units.BattleRoster(), &standIn);
        EXPECT_EQ(game->CurrentBattle(), &standIn);
        EXPECT_EQ(GetCurrentParts().ExchangeBattle(battle), &standIn);
    }
    // The stand-in went while out of force: the game's battle stays.
    EXPECT_EQ(units.BattleRoster(), battle);
    units.HideBattle(true);
    EXPECT_FALSE(units.BattleExists());
    EXPECT_EQ(game->CurrentBattle(), nullptr);
    units.HideBattle(false);
    EXPECT_EQ(game->CurrentBattle(), battle);
    // Deleted in force, it leaves none behind.
    delete battle;
    EXPECT_EQ(game->CurrentBattle(), nullptr);
    EXPECT_FALSE(units.BattleExists());
}

}  // namespace
}  // namespace gametest
