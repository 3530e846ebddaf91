// From the general briefing's continue button to the battle screen through
// the players, connection and password screens, with the mouse and the
// keyboard.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "controller/setup_screens.h"
#include "program_fixture.h"
#include "ui/check_box.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/strip_button.h"
#include "view/battle_strip.h"

using namespace e2e;

class SetupScreensE2e : public ProgramTest {
protected:
    // A fresh scenario loaded, its general briefing read.
    Battle& StartAfterTheBriefing(int32_t playerMode)
    {
        Start();
        Battle& battle = NewBattle();
        controller->localSide = 2;
        controller->playerMode = playerMode;
        controller->Command(kCommandGeneralBriefingDone);
        Drain();
        return battle;
    }
    Pane* Root() { return Front().ScreenRoot(); }
    SetupScreens& Flow() { return Front().Setup(); }
};

TEST_F(SetupScreensE2e, AHotSeatGameAsksEachSideForItsPassword)
{
    Battle& battle = StartAfterTheBriefing(0);
    ASSERT_NE(Root(), nullptr);
    Click(ButtonFor(Root(), kCommandPlayGerman));
    EXPECT_TRUE(SoundPlayed(153));
    EXPECT_EQ(controller->localSide, 0);
    // The balance as offered: even.
    EXPECT_EQ(battle.Handicap(), 0);
    EXPECT_FALSE(battle.HandicapFlag(0));

    // Hot seat, then OK with Enter.
    RadioGroup* choice = Flow().ConnectionChoice();
    ASSERT_NE(choice, nullptr);
    Click(choice->GetAs<CheckBox>(1));
    EXPECT_EQ(choice->SelectedIndex(), 1);
    Type("\r");
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_TRUE(SoundPlayed(152));
    EXPECT_EQ(gSoundManager->DistanceOffset(), 500.0f);
    ASSERT_NE(Flow().PasswordField(), nullptr);
    EXPECT_FALSE(battle.HasControlPanel());

    Type("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    ASSERT_TRUE(battle.HasControlPanel());
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsVisible());

    // The other player's turn: a new password of its own.
    controller->HandOverTurn();
    Drain();
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_EQ(Texts(Root()->ChildAtIndex(0)), (std::vector<std::string>{"(" + Text(131) + ") Entrez " + Text(372)}));
    Type("Monty\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(controller->passwordSet[1]);

    // Back to the first: only its own password opens the battle.
    controller->HandOverTurn();
    Drain();
    EXPECT_EQ(Texts(Root()->ChildAtIndex(0)), (std::vector<std::string>{"(Allemands) Entrez votre mot de passe"}));
    int beeps = backend->BeepCount();
    Type("Monty\r");
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    EXPECT_TRUE(Flow().PasswordBackButton()->IsVisible());
    // The panel says so, under its question.
    EXPECT_EQ(Texts(Root()->ChildAtIndex(0)),
              (std::vector<std::string>{"(Allemands) Entrez votre mot de passe", "Mot de passe incorrect."}));
    EXPECT_EQ(controller->localSide, 0);
    // The battle stays hidden behind the panel until then.
    EXPECT_FALSE(BattleScreenOf(battle).screenStrip->IsVisible());
    Type("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsVisible());
}

TEST_F(SetupScreensE2e, AGameAgainstTheComputerGoesFromTheSideToTheBattle)
{
    Battle& battle = StartAfterTheBriefing(0);
    Flow().ExperienceChoice()->Select(2);
    Click(ButtonFor(Root(), kCommandPlayAllied));
    // The one-player box is chosen from the start.
    EXPECT_EQ(Flow().ConnectionChoice()->SelectedIndex(), 0);
    Click(ButtonFor(Root(), kCommandConnectionChosen));
    EXPECT_EQ(controller->playerMode, 1);
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_EQ(battle.aiExperienceBonus, 2);
    EXPECT_EQ(battle.Handicap(), 0);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(battle.HasControlPanel());
}

TEST_F(SetupScreensE2e, AWrongPasswordCanLeadBackToTheMainMenu)
{
    StartAfterTheBriefing(2);
    controller->passwordSet[0] = true;
    Application::PasswordDigest(PString63("Rommel"), controller->sidePasswords[0]);
    Click(ButtonFor(Root(), kCommandPlayGerman));
    Type("\r");   // hot seat is chosen: the file fixed two players
    Type("Guderian\r");
    ASSERT_TRUE(Flow().PasswordBackButton()->IsVisible());
    Click(Flow().PasswordBackButton());
    // The game is given up.
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
    EXPECT_TRUE(SoundPlayed(153));
}
