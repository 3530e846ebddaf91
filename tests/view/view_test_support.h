#pragma once
// A started application and controller with the database and a battle on a
// small map, for the strip, the panel and the texts over the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_test_support.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/real_objects.h"
#include "render/picture.h"
#include "view/game_battle_view.h"

namespace viewtest {

// The unit types the view's tests use (rows of the built-in database).
inline constexpr int32_t kViewRifleSquad = 3;       // 12 men
inline constexpr int32_t kViewGermanSquad = 185;
inline constexpr int32_t kViewObserver = 24;        // an artillery observer
inline constexpr int32_t kViewAntiTankGun = 18;     // 57 mm gun team
inline constexpr int32_t kViewUsForce = 0;
inline constexpr int32_t kViewGermanForce = 6;

// The string table's text of the id.
inline std::string StringOf(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return std::string(text.View());
}

class ViewScreenTest : public gametest::ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
    }
    void TearDown() override
    {
        if (controller != nullptr && controller->CurrentBattle() != nullptr && battle_ != nullptr)
            view.DestroyView(*battle_);
        ControllerTest::TearDown();
        SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
        SetPictureFolder("");
    }
    // The game's pictures, for images.
    void WithPictures()
    {
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        subsystems.withPictures = true;
    }
    // The battle of the started controller, current, with the game's view.
    Battle& NewBattle()
    {
        SetBattleView(&view);
        battle_ = &gametest::InstallNewBattle(controller);
        return *battle_;
    }
    Infantry* AddSquad(Battle& battle, int32_t type, int32_t force)
    {
        auto* unit = dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 2));
        unit->x = unit->y = 60.0f;
        unit->inPlay = true;
        battle.units.Append(unit);
        return unit;
    }

    GameBattleView view;
    Battle* battle_ = nullptr;
};

}  // namespace viewtest
