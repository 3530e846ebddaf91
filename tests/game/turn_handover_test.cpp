// Two players at one machine or by e-mail: the hand-over of the turn and the
// passwords of the two sides.
#include <gtest/gtest.h>

#include "foundation/pstring.h"
#include "game/controller_fixture.h"
#include "shell/application.h"

using namespace gametest;

namespace {

// Each test starts with side 0 in the first half, two players at one machine and an empty log. It
// then sets what its case needs, drives the controller and compares the order of its calls through
// Steps().
class TurnHandOver : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        Start();
        controller->playerMode = 2;
        controller->linkType = kLinkSameMachine;
        controller->localSide = 0;
        controller->secondHalf = false;
        log.clear();
    }
    // Puts a new operation in gOperation without looking at what was there, so a test that loops
    // has to delete the last one first.
    FakeOperation* AddOperation()
    {
        auto* operation = new FakeOperation(log);
        gOperation = operation;
        return operation;
    }
    // A side with no password takes the given text as its own and the answer is true; after that
    // the answer tells whether the text matches.
    bool Password(const char* text)
    {
        return controller->TakePassword(PString63(text));
    }
};

TEST_F(TurnHandOver, TwoHandOversAtOneMachineRestoreSideOptionsAndHalf)
{
    AddBattle()->atSetUp = false;
    // Slot i holds i on one side and 100 + i on the other, so a slot that was not exchanged shows
    // at once; sound is 0 on both. 100 + i fits an int8_t only up to i = 27.
    for (int i = 0; i < GameOptions::kSize; ++i) {
        controller->options[i] = static_cast<int8_t>(i == kOptionSound ? 0 : i);
        controller->otherSideOptions[i] = static_cast<int8_t>(i == kOptionSound ? 0 : 100 + i);
    }
    controller->options[kOptionGamma] = 1;
    controller->otherSideOptions[kOptionGamma] = 3;
    GameOptions first = controller->options;
    GameOptions second = controller->otherSideOptions;

    controller->HandOverTurn();
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_TRUE(controller->secondHalf);
    EXPECT_EQ(Steps(), (Log{"SetSceneState 0", "StartAmbientSound", "RefreshAfterSideSwap", "password panel",
                            "ClearVehicleMarkers", "SetSceneState 2"}));
    for (int i = 0; i < GameOptions::kSize; ++i) {
        // The uncertainty does not change hands.
        int8_t expected = i == kOptionUncertainty ? first[i] : second[i];
        EXPECT_EQ(controller->options[i], expected) << i;
        EXPECT_EQ(controller->otherSideOptions[i], i == kOptionUncertainty ? second[i] : first[i]) << i;
    }
    // The gamma of the incoming side is in force: its option 3 gives 1.3.
    EXPECT_FLOAT_EQ(app->Gamma(), 1.3f);
    EXPECT_FALSE(controller->briefingPending);

    // A second exchange undoes the first, and the uncertainty never moved, so each slot is back at
    // its starting value without an exception.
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
    AddBattle();
    controller->options[kOptionUncertainty] = 0;
    controller->otherSideOptions[kOptionUncertainty] = 2;
    controller->HandOverTurn();
    // The value in force stays: the 2 kept for the other side does not replace the 0, nor later
    // the 1.
    EXPECT_EQ(controller->options[kOptionUncertainty], 0);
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
    // The briefing needs both a battle at set-up and a hand-over out of the second half, which
    // brings the first player back. Either one alone leads to scene state 2 instead of 1.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setUp << c.secondHalf);
        AddBattle()->atSetUp = c.setUp;
        controller->secondHalf = c.secondHalf;
        controller->briefingPending = false;
        log.clear();
        controller->HandOverTurn();
        EXPECT_EQ(controller->briefingPending, c.briefing);
        EXPECT_EQ(Steps().back(), c.briefing ? "SetSceneState 1" : "SetSceneState 2");
        DeleteAndNull(gBattle);
    }
}

TEST_F(TurnHandOver, NoPasswordInTheEditorOrAgainstTheComputer)
{
    Log editorLog;
    gScenarioEditor = new FakeEditor(editorLog);
    AddBattle();
    controller->HandOverTurn();
    EXPECT_EQ(Steps(), (Log{"SetSceneState 0", "StartAmbientSound", "RefreshAfterSideSwap", "SetSceneState 2"}));
    // Gone before the second part, where playerMode 1 alone must keep the password panel away.
    DeleteAndNull(gScenarioEditor);

    controller->playerMode = 1;
    log.clear();
    controller->SwapSides();
    EXPECT_EQ(Steps(), (Log{"StartAmbientSound", "RefreshAfterSideSwap"}));
}

TEST_F(TurnHandOver, ByMailTheGameGoesToTheInstructionsAndTheMenu)
{
    controller->linkType = kLinkMail;
    AddBattle();
    controller->screenMode = kScreenModePlayback;
    controller->HandOverTurn();
    EXPECT_EQ(Steps(), (Log{"ShowBattleView 0", "main menu first"}));
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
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
    // Counted only with both states at 1 and no agreement at load: {1, 1} counts, the same pair
    // already agreed at load does not, and neither {1, 0} nor {2, 1} does.
    const Case cases[] = {{false, {1, 1}, true}, {true, {1, 1}, false}, {false, {1, 0}, false}, {false, {2, 1}, false}};
    controller->linkType = kLinkMail;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.agreedAtLoad << c.states[0] << c.states[1]);
        FakeBattle* battle = AddBattle();
        battle->surrender[0] = c.states[0];
        battle->surrender[1] = c.states[1];
        AddOperation();
        controller->ceaseFireAtMailLoad = c.agreedAtLoad;
        log.clear();
        controller->HandOverTurn();
        Log steps = Steps();
        // The count comes before the other steps, so the first entry decides; front() needs a step
        // to be logged in the uncounted cases too.
        EXPECT_EQ(steps.front() == "CountFinishedBattle", c.counted);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

TEST_F(TurnHandOver, OverTheNetworkNothingHappens)
{
    controller->linkType = kLinkNetwork;
    AddBattle();
    controller->HandOverTurn();
    EXPECT_TRUE(Steps().empty());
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
    EXPECT_FALSE(controller->passwordSet[1]);
    EXPECT_TRUE(Password("Monty"));
    EXPECT_FALSE(Password("Rommel"));
    // Case counts, and a refused text does not replace the stored one: Monty still passes
    // afterwards.
    EXPECT_FALSE(Password("monty"));
    EXPECT_FALSE(Password(""));
    EXPECT_TRUE(Password("Monty"));

    // Taking a password for side 1 left side 0 alone: its own still passes and the other's is
    // refused.
    controller->localSide = 0;
    EXPECT_FALSE(Password("Monty"));
    EXPECT_TRUE(Password("Rommel"));
}

TEST_F(TurnHandOver, AnEmptyPasswordIsAPassword)
{
    EXPECT_TRUE(Password(""));
    // From here on a text is compared and no longer taken as new, so x is refused.
    EXPECT_TRUE(controller->passwordSet[0]);
    EXPECT_FALSE(Password("x"));
    EXPECT_TRUE(Password(""));
}

TEST_F(TurnHandOver, NoPasswordBeforeASideIsChosen)
{
    // Side 2 is neither player: the text is refused and neither flag is set.
    controller->localSide = 2;
    EXPECT_FALSE(Password("any"));
    EXPECT_FALSE(controller->passwordSet[0]);
    EXPECT_FALSE(controller->passwordSet[1]);
}

}  // namespace
