#pragma once
// The controller with its own screens over the game's real battle, operation
// and editor: the database loaded, the battle's answers installed, a view
// that records what the battle asks of the battle screen and a file chooser
// that records what the editor asks of it.
#include <gtest/gtest.h>

#include "battle/battle_services.h"
#include "editor/scenario_editor.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/real_objects.h"
#include "controller/screens_fixture.h"

namespace gametest {

class RealGameTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
        SetBattleView(&view);
        SetFileDialogService(&dialogs);
    }
    void TearDown() override
    {
        // The controller's end takes the battle, the operation and the editor.
        ScreensTest::TearDown();
        SetFileDialogService(nullptr);
        SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }

    Battle& NewBattle(int32_t cells = 8)
    {
        Battle& battle = InstallNewBattle(controller, cells);
        view.log.clear();
        return battle;
    }
    Operation& NewOperation() { return InstallNewOperation(controller); }
    static Vehicle* AddBoat(HandleList& units) { return AddAmericanBoat(units); }
    // The battle screen is up: its strip built and the view made for it.
    static bool ScreenOpened(Battle& battle) { return battle.HasControlPanel(); }

    ScreenRecordingView view;
    CancelledFileDialogs dialogs;
};

}  // namespace gametest
