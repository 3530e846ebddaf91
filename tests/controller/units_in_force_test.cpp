// Which battle, operation and editor the units find in force, as the
// battle's answers give them: the unit list is the battle's, else the
// operation's, but the operation's while the editor edits it; a battle put
// aside is out of every answer until it is brought back.
#include <gtest/gtest.h>

#include "battle/battle_test_support.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "editor/scenario_editor.h"
#include "units/unit_services.h"

namespace battletest {
namespace {

class UnitsInForceTest : public BattleFixture {
protected:
    void TearDown() override
    {
        game.DeleteEditor();
        game.SetOperation(nullptr);
        game.SetBattle(nullptr);
        BattleFixture::TearDown();
    }

    Operation& NewOperation()
    {
        auto* operation = new Operation;
        operation->date = 4409;
        game.SetOperation(operation);
        return *operation;
    }

    Battle& NewBattle() { return BattleFixture::NewBattle(8, 8, &game); }

    GameController game{nullptr, nullptr};
};

TEST_F(UnitsInForceTest, TheBattlesUnitsElseTheOperationsAndTheOperationsWhileTheEditorEditsIt)
{
    UnitServices& services = GetUnitServices();
    EXPECT_FALSE(services.BattleExists());
    EXPECT_FALSE(services.OperationExists());
    EXPECT_EQ(services.CurrentUnitList(), nullptr);
    EXPECT_EQ(services.CurrentRoster(), nullptr);
    EXPECT_FALSE(services.EditorOpen());

    Operation& operation = NewOperation();
    EXPECT_TRUE(services.OperationExists());
    EXPECT_EQ(services.CurrentUnitList(), &operation.units);
    EXPECT_EQ(services.OperationUnitList(), &operation.units);
    EXPECT_EQ(services.CurrentRoster(), &operation);
    EXPECT_EQ(services.OperationRoster(), &operation);
    EXPECT_EQ(services.BattleRoster(), nullptr);

    Battle& battle = NewBattle();
    EXPECT_TRUE(services.BattleExists());
    EXPECT_EQ(services.CurrentUnitList(), &battle.units);
    EXPECT_EQ(services.CurrentRoster(), &battle);
    EXPECT_EQ(services.BattleRoster(), &battle);
    EXPECT_EQ(services.OperationRoster(), &operation);

    // The editor the game opens over the battle, for a side's purchase.
    game.OpenPurchaseScreen(0);
    ScenarioEditor* editor = game.CurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(services.EditorOpen());
    EXPECT_EQ(services.CurrentUnitList(), &operation.units);
    EXPECT_EQ(services.CurrentRoster(), &operation);
    EXPECT_EQ(services.BattleRoster(), &battle);
    // A test play of the operation's battle: the battle is the editor's now.
    editor->testPlay = true;
    EXPECT_EQ(services.CurrentUnitList(), &battle.units);
    EXPECT_EQ(services.CurrentRoster(), &battle);
}

TEST_F(UnitsInForceTest, ABattlePutAsideIsOutOfEveryAnswerUntilItIsBack)
{
    UnitServices& services = GetUnitServices();
    Operation& operation = NewOperation();
    Battle& battle = NewBattle();
    battle.date = 4502;
    services.HideBattle(true);
    EXPECT_FALSE(services.BattleExists());
    EXPECT_EQ(services.BattleRoster(), nullptr);
    EXPECT_EQ(services.CurrentUnitList(), &operation.units);
    EXPECT_EQ(services.CurrentMap(), nullptr);  // the operation's, which has none
    EXPECT_EQ(services.Date(), 4409);
    services.HideBattle(false);
    EXPECT_TRUE(services.BattleExists());
    EXPECT_EQ(services.BattleRoster(), &battle);
    EXPECT_EQ(services.CurrentUnitList(), &battle.units);
    EXPECT_EQ(services.CurrentMap(), battle.map);
    EXPECT_EQ(services.Date(), 4502);
}

}  // namespace
}  // namespace battletest
