#pragma once
// A battle inside a running game on the headless backend: the controller's
// state (player mode, link, side, screen mode) is the test's to set.
#include "battle_test_support.h"
#include "game/controller_fixture.h"
#include "game/game_database.h"
#include "game/game_database_block.h"

namespace battletest {

class BattleInGameTest : public gametest::ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallUnitMaker();
        InstallBattle();
        Start();
        controller->playerMode = 1;
        controller->localSide = 0;
    }
    void TearDown() override
    {
        gOperation = nullptr;
        DeleteAndNull(gBattle);
        ControllerTest::TearDown();
        SetBattleMakers(nullptr, nullptr);
        SetUnitServices(nullptr);
        SetUnitMaker(nullptr);
        FreeGameDatabase();
    }

    // A new current battle on a plain map of cells x cells.
    Battle& NewBattle(int32_t cells = 16)
    {
        DeleteAndNull(gBattle);
        auto* battle = new Battle;
        battle->Clear();
        battle->cleared = false;
        gBattle = battle;
        PaintBuilder paint(cells, cells);
        battle->map = new BattleMap;
        EXPECT_TRUE(battle->map->LoadPaint(paint.Take()));
        return *battle;
    }
};

}  // namespace battletest
