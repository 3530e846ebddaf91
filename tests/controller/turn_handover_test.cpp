// Two players at one machine or by e-mail: the hand-over of the turn and the
// passwords of the two sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scenario_editor.h"
#include "foundation/pstring.h"
#include "controller/played_game_fixture.h"
#include "shell/application.h"
#include "units/unit_factory.h"
#include "view/battle_strip.h"

using namespace gametest;

namespace {

// Starts each test as a two-player game at one machine, with side 0 in the first half of the turn.
// Tests for mail, network or the computer opponent change linkType or playerMode before the
// hand-over.
class TurnHandOver : public PlayedGameTest {
protected:
    void SetUp() override
    {
        PlayedGameTest::SetUp();
        Start();
        controller->playerMode = 2;
        controller->linkType = kLinkSameMachine;
        controller->localSide = 0;
        controller->secondHalf = false;
    }
    // A battle with one squad of each side, whose engines and selection the
    // hand-over clears.
    Battle& BattleWithUnits(bool atSetUp)
    {
        Battle& battle = AddGameBattle();
        battle.setupPhase = atSetUp;
        for (int32_t force : {0, 6})
            battle.units.Append(CreateUnitOfKind(kUnitKindInfantry, 3, force, 2));
        // Drops the calls recorded while building, so the next Take returns only what the
        // hand-over did.
        view.Take();
        return battle;
    }
    // The first text given for the local side becomes its password; later ones must match it. The
    // result tells whether the text was accepted.
    bool Password(const char* text)
    {
        return controller->TakePassword(PString63(text));
    }
};

TEST_F(TurnHandOver, TwoHandOversAtOneMachineRestoreSideOptionsAndHalf)
{
    BattleWithUnits(false);
    // Each option gets its own value per side, i against 100 + i, so a mixed-up index or side
    // shows. An int8_t holds 100 + i only up to i = 27. Sound is 0 on both sides, so the swap
    // leaves it alone.
    for (int i = 0; i < GameOptions::kSize; ++i) {
        controller->options[i] = static_cast<int8_t>(i == kOptionSound ? 0 : i);
        controller->otherSideOptions[i] = static_cast<int8_t>(i == kOptionSound ? 0 : 100 + i);
    }
    controller->options[kOptionGamma] = 1;
    controller->otherSideOptions[kOptionGamma] = 3;
    // Copies are taken after the last change, because the hand-over exchanges the controller's own
    // sets.
    GameOptions first = controller->options;
    GameOptions second = controller->otherSideOptions;

    controller->HandOverTurn();
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_TRUE(controller->secondHalf);
    // Nothing shows while the seats change; the other player finds the
    // camera free, the engines quiet and the password panel up.
    EXPECT_EQ(view.Take(), (Calls{"SetSceneState 0", "FreeCamera", "MarkViewDirty", "StopLoopSounds",
                                  "StopLoopSounds", "SetSceneState 2"}));
    EXPECT_NE(PasswordField(), nullptr);
    for (int i = 0; i < GameOptions::kSize; ++i) {
        // The uncertainty does not change hands.
        int8_t expected = i == kOptionUncertainty ? first[i] : second[i];
        EXPECT_EQ(controller->options[i], expected) << i;
        EXPECT_EQ(controller->otherSideOptions[i], i == kOptionUncertainty ? second[i] : first[i]) << i;
    }
    // The incoming side's gamma option of 3 has been applied to the application as 1.3, not merely
    // copied.
    EXPECT_FLOAT_EQ(app->Gamma(), 1.3f);
    EXPECT_FALSE(controller->briefingPending);

    // A second hand-over must undo the first completely; the uncertainty, which never moved,
    // matches as well.
    controller->HandOverTurn();
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_FALSE(controller->secondHalf);
    for (int i = 0; i < GameOptions::kSize; ++i) {
        EXPECT_EQ(controller->options[i], first[i]) << i;
        EXPECT_EQ(controller->otherSideOptions[i], second[i]) << i;
    }
}

TEST_F(TurnHandOver, TheUncertaintySetOnOneTurnStaysForTheOther)
{
    AddGameBattle();
    controller->options[kOptionUncertainty] = 0;
    controller->otherSideOptions[kOptionUncertainty] = 2;
    // The values 0 and 2 differ, so a plain exchange would bring up 2 here.
    controller->HandOverTurn();
    EXPECT_EQ(controller->options[kOptionUncertainty], 0);
    // Changed during the second player's turn, the 1 has to outlast the next hand-over, although
    // the other set still holds 2.
    controller->options[kOptionUncertainty] = 1;
    controller->HandOverTurn();
    EXPECT_EQ(controller->options[kOptionUncertainty], 1);
}

TEST_F(TurnHandOver, AtSetUpTheIncomingFirstPlayerGetsTheBriefing)
{
    struct Case {
        bool setUp;
        bool secondHalf;   // before the hand-over
        bool briefing;
    };
    // The half flips during the hand-over, so true beforehand means the first player comes next.
    // Only that together with set-up gives a briefing; each of the other cases lacks one of the
    // two conditions.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setUp << c.secondHalf);
        AddGameBattle().setupPhase = c.setUp;
        controller->secondHalf = c.secondHalf;
        // Cleared each time, or the briefing from the first case would still be pending in the
        // later ones. The local side is not reset, as the expected result follows from the half.
        controller->briefingPending = false;
        view.Take();
        controller->HandOverTurn();
        EXPECT_EQ(controller->briefingPending, c.briefing);
        // The view's background only, until the briefing was read.
        Calls calls = view.Take();
        // Stops here when nothing was recorded, since back() on an empty list is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.briefing ? "SetSceneState 1" : "SetSceneState 2");
    }
}

TEST_F(TurnHandOver, NoPasswordInTheEditorOrAgainstTheComputer)
{
    controller->OpenEditor(false);
    ASSERT_NE(CurrentEditor(), nullptr);
    BattleWithUnits(false);
    controller->HandOverTurn();
    // Sides still change in the editor, but with the same squads there are no StopLoopSounds calls
    // and no password panel.
    EXPECT_EQ(view.Take(), (Calls{"SetSceneState 0", "FreeCamera", "MarkViewDirty", "SetSceneState 2"}));
    EXPECT_EQ(PasswordField(), nullptr);
    EXPECT_EQ(controller->localSide, 1);
    controller->CloseEditor(true);

    controller->playerMode = 1;
    BattleWithUnits(false);
    // Called directly, the swap only frees the camera and marks the view. The scene state changes
    // seen above belong to HandOverTurn.
    controller->SwapSides();
    EXPECT_EQ(view.Take(), (Calls{"FreeCamera", "MarkViewDirty"}));
    EXPECT_EQ(PasswordField(), nullptr);
    EXPECT_EQ(controller->localSide, 0);
}

TEST_F(TurnHandOver, ByMailTheGameGoesToTheInstructionsAndTheMenu)
{
    controller->linkType = kLinkMail;
    Battle& battle = AddGameBattle();
    // Builds the strip whose visibility is checked after the hand-over.
    battle.BuildBattlePanel();
    // Starts from playback so that the return to orders mode can be seen.
    controller->screenMode = kScreenModePlayback;
    view.Take();
    controller->HandOverTurn();
    // The battle stays beneath the instructions, hidden.
    EXPECT_EQ(view.Take(), (Calls{"HideView"}));
    EXPECT_FALSE(BattleScreenOf(battle).screenStrip->IsVisible());
    EXPECT_TRUE(MenuShown());
    EXPECT_NE(Front().MailInstructions(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    // Side and half stay as they were: by mail the seats do not change at this machine.
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_FALSE(controller->secondHalf);
}

TEST_F(TurnHandOver, ByMailAnAgreedCeaseFireIsCountedOnce)
{
    struct Case {
        bool agreedAtLoad;
        int32_t states[2];
        bool counted;
    };
    // Counted only when both states are 1 and the agreement was not already there at load. One
    // side alone, or a 2 beside a 1, does not count.
    const Case cases[] = {{false, {1, 1}, true}, {true, {1, 1}, false}, {false, {1, 0}, false}, {false, {2, 1}, false}};
    controller->linkType = kLinkMail;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.agreedAtLoad << c.states[0] << c.states[1]);
        Battle& battle = AddGameBattle();
        battle.surrenderState[0] = c.states[0];
        battle.surrenderState[1] = c.states[1];
        Operation& operation = AddGameOperation();
        // Each case starts from a new operation at 2, so 3 means counted once and 2 not at all.
        operation.turn = 2;
        controller->ceaseFireAtMailLoad = c.agreedAtLoad;
        controller->HandOverTurn();
        // The battle number moves on when the battle is counted.
        EXPECT_EQ(operation.turn, c.counted ? 3 : 2);
    }
}

TEST_F(TurnHandOver, OverTheNetworkNothingHappens)
{
    controller->linkType = kLinkNetwork;
    Battle& battle = AddGameBattle();
    battle.BuildBattlePanel();
    // Emptied so that the check below proves that the hand-over made no view call at all.
    view.Take();
    controller->HandOverTurn();
    EXPECT_TRUE(view.Take().empty());
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsVisible());
    EXPECT_EQ(PasswordField(), nullptr);
    EXPECT_EQ(controller->localSide, 0);
}

TEST_F(TurnHandOver, EachSideKeepsItsOwnPasswordDigest)
{
    EXPECT_TRUE(Password("Rommel"));
    EXPECT_TRUE(controller->passwordSet[0]);
    PString63 digest;
    Application::PasswordDigest(PString63("Rommel"), digest);
    EXPECT_TRUE(controller->sidePasswords[0].Equals(digest));
    // The stored text is the digest, never the password.
    EXPECT_NE(controller->sidePasswords[0].View(), "Rommel");

    controller->localSide = 1;
    // Setting side 0's password must not mark side 1 as set.
    EXPECT_FALSE(controller->passwordSet[1]);
    EXPECT_TRUE(Password("Monty"));
    // Side 0's password does not open side 1, and "monty" fails because case matters.
    EXPECT_FALSE(Password("Rommel"));
    EXPECT_FALSE(Password("monty"));
    EXPECT_FALSE(Password(""));
    // Accepted again after the refusals, so a wrong attempt does not replace the stored digest.
    EXPECT_TRUE(Password("Monty"));

    controller->localSide = 0;
    EXPECT_FALSE(Password("Monty"));
    EXPECT_TRUE(Password("Rommel"));
}

TEST_F(TurnHandOver, AnEmptyPasswordIsAPassword)
{
    EXPECT_TRUE(Password(""));
    EXPECT_TRUE(controller->passwordSet[0]);
    // Once the flag is set, a different text is compared and refused instead of becoming the new
    // password.
    EXPECT_FALSE(Password("x"));
    EXPECT_TRUE(Password(""));
}

TEST_F(TurnHandOver, NoPasswordBeforeASideIsChosen)
{
    // Side 2 is neither of the two players, so the text is refused and neither side's flag is set.
    controller->localSide = 2;
    EXPECT_FALSE(Password("any"));
    EXPECT_FALSE(controller->passwordSet[0]);
    EXPECT_FALSE(controller->passwordSet[1]);
}

}  // namespace
