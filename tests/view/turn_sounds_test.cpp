// The battle's sounds and selection across the end of a turn and into the
// results, with the game's own view, sound manager and key dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/battle.h"
#include "media/battle_sounds.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/view_sounds.h"
#include "view_test_support.h"
#include "view/battle_strip.h"

namespace viewtest {
namespace {

constexpr int32_t kShotSound = 209;
constexpr int32_t kResultsSound = 129;

class TurnSoundsTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        subsystems.withSound = true;
        Start();
        controller->playerMode = 1;
        controller->localSide = 0;
        ASSERT_NE(gSoundManager, nullptr);
    }

    // A battle in its first turn of orders with a German tank whose engine runs.
    Battle& OrdersBattle()
    {
        Battle& battle = NewBattle();
        battle.setupPhase = false;
        battle.turn = 1;
        battle.lastTurn = 5;
        tank = new Vehicle;
        tank->InitFromType(battletest::kPanzerIvH, battletest::kForceGermanArmy, 2, 60.0f, 60.0f, 90.0f);
        tank->inPlay = true;
        battle.units.Append(tank);
        return battle;
    }
    // What the playback leaves sounding: the tank's engine and a shell.
    void PlaybackSounds(Battle& battle)
    {
        tank->PlayMotorSound();
        view.PlayUnitSoundAt(battle, kShotSound, 0, nullptr, 100.0f, 100.0f, 0.0f);
        ASSERT_EQ(Sounds().Loops().Count(), 1);
        ASSERT_EQ(Sounds().OneShots().Count(), 1);
    }
    BattleSounds& Sounds() { return view.Sounds().Sounds(); }
    static bool Managed(int32_t number)
    {
        HandleList& sounds = gSoundManager->ManagedSounds();
        for (int32_t i = 0; i < sounds.Count(); ++i)
            if (sounds.GetAs<SoundInstance>(i)->Number() == number)
                return true;
        return false;
    }

    Vehicle* tank = nullptr;
};

TEST_F(TurnSoundsTest, EnginesRunFromThePlaybackIntoTheOrders)
{
    Battle& battle = OrdersBattle();
    battle.HandleCommand(9);
    controller->screenMode = kScreenModePlayback;
    PlaybackSounds(battle);
    battle.HandleCommand(10);
    ASSERT_EQ(battle.turn, 2);
    ASSERT_EQ(BattleScreenOf(battle).reportPanel, nullptr);
    // The shell is gone; the engine goes on while the player gives orders.
    EXPECT_EQ(Sounds().OneShots().Count(), 0);
    ASSERT_EQ(Sounds().Loops().Count(), 1);
    EXPECT_EQ(Sounds().Loops().GetAs<PositionalSound>(0)->Kind(), 3);
}

TEST_F(TurnSoundsTest, TheResultsSilenceTheBattle)
{
    struct Case {
        const char* how;
        std::function<void(Battle&)> end;
    } const cases[] = {
        {"surrender", [](Battle& battle) { battle.EndBySurrender(1); }},
        {"cease-fire", [](Battle& battle) { battle.EndBySurrender(2); }},
        // A finished game read and opened: the screen starts the engines,
        // then the results come up.
        {"finished game loaded",
         [this](Battle& battle) {
             battle.turn = battle.lastTurn + 1;
             controller->Command(kCommandPasswordGiven);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Battle& battle = OrdersBattle();
        PlaybackSounds(battle);
        c.end(battle);
        ASSERT_NE(BattleScreenOf(battle).reportPanel, nullptr);
        EXPECT_EQ(Sounds().Loops().Count(), 0);
        EXPECT_EQ(Sounds().OneShots().Count(), 0);
        // The results' own sound is not the battle's.
        EXPECT_TRUE(Managed(kResultsSound));
        view.DestroyView(battle);
    }
}

// An enemy lost from sight at the end of a turn stays selected until a key
// is pressed; that key finds it unseen and acts on no unit.
TEST_F(TurnSoundsTest, AKeyFirstDropsAnEnemyNoLongerSeen)
{
    Battle& battle = OrdersBattle();
    Infantry* enemy = AddSquad(battle, kViewRifleSquad, kViewUsForce);
    enemy->spotLevel = kSpotIdentified;
    battle.HandleCommand(9);
    controller->screenMode = kScreenModePlayback;
    battle.selectedUnit = enemy;
    battle.HandleCommand(10);
    // The spotting of the new turn lost it.
    enemy->spotLevel = kSpotNone;
    ASSERT_EQ(battle.selectedUnit, enemy);
    BattleMapView* mapView = view.For(battle);
    ASSERT_NE(mapView, nullptr);
    Key(13);
    EXPECT_EQ(mapView->InfoSheet(), nullptr);
    EXPECT_EQ(battle.selectedUnit, nullptr);

    // A unit still seen keeps the selection and Enter shows its sheet.
    enemy->spotLevel = kSpotContact;
    battle.selectedUnit = enemy;
    Key(13);
    EXPECT_EQ(battle.selectedUnit, enemy);
    EXPECT_NE(mapView->InfoSheet(), nullptr);
}

}  // namespace
}  // namespace viewtest
