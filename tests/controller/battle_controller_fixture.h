#pragma once
// A battle inside a running game on the headless backend: the controller's
// state (player mode, link, side, screen mode) is the test's to set.
#include <algorithm>

#include "battle/battle_test_support.h"
#include "controller/real_objects.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "view/battle_strip.h"

namespace battletest {

class BattleInGameTest : public gametest::ControllerTest {
protected:
    // The battle screen's strip and results, without the 3D view; a view
    // the test makes after it takes its place.
    BattleInGameTest() { SetBattleView(&screen); }

    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
        Start();
        controller->playerMode = 1;
        controller->localSide = 0;
    }
    void TearDown() override
    {
        if (controller != nullptr) {
            controller->SetBattle(nullptr);
            controller->SetOperation(nullptr);
        }
        ControllerTest::TearDown();
        if (&GetBattleView() == &screen)
            SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }

    StripOnlyView screen;

    // A new current battle of the game on a plain map of cells x cells.
    Battle& NewBattle(int32_t cells = 16) { return gametest::InstallNewBattle(controller, cells); }

    // The pane as the last drawn frame shows it; empty when it lies outside.
    platform::Surface16 PaneShot(Pane& pane)
    {
        const platform::Surface16& frame = backend->FrontSurface();
        const Rect bounds = pane.GetScreenBounds();
        platform::Surface16 shot;
        shot.format = frame.format;
        if (bounds.left < 0 || bounds.top < 0 || bounds.right > frame.width || bounds.bottom > frame.height ||
            bounds.right <= bounds.left || bounds.bottom <= bounds.top)
            return shot;
        shot.Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
        for (int32_t y = 0; y < shot.height; ++y)
            std::copy_n(frame.Row(bounds.top + y) + bounds.left, shot.width, shot.Row(y));
        return shot;
    }
};

}  // namespace battletest
