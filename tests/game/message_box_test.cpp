// Which message box opens, what it says and what its buttons send; one box
// at a time.
#include <gtest/gtest.h>

#include <string>

#include "game/controller_fixture.h"
#include "game/screen_probe.h"
#include "game/message_box.h"

using namespace gametest;

TEST(MessageBoxTexts, EveryKindHasItsLinesAndCommands)
{
    InstallStringTable();
    struct Case {
        int32_t kind;
        int32_t line1;
        int32_t line2;   // 0: none
        int32_t first;
        int32_t second;  // -1: one "OK" button
    };
    // Kind 8 is left out because its wording depends on the handicap; the next test covers it. The
    // commands are plain numbers, so that a renumbered constant shows up here.
    const Case cases[] = {
        {0, 1700, 0, 82, -1},    {1, 1701, 1702, 82, -1}, {2, 1705, 1706, 82, -1},  {3, 1703, 1704, 82, -1},
        {4, 1709, 1704, 82, -1}, {5, 1711, 1704, 82, -1}, {7, 325, 0, 84, -1},      {9, 337, 336, 84, -1},
        {10, 332, 336, 84, -1},  {11, 338, 339, 84, -1},  {12, 326, 0, 84, -1},     {13, 327, 0, 84, -1},
        {14, 318, 319, 80, -1},  {15, 321, 0, 81, 84},    {16, 322, 0, 86, 87},     {17, 323, 0, 88, 89},
        {18, 324, 0, 18, 17},    {19, 328, 0, 82, 84},    {20, 320, 0, 109, 110},   {21, 320, 0, 111, 112},
        {22, 320, 0, 113, 114},  {23, 320, 0, 115, 116},  {24, 333, 0, 78, 83},
        {25, 334, 0, 84, -1},
    };
    for (const Case& c : cases) {
        MessageBoxTexts texts;
        ASSERT_TRUE(MessageBoxKindTexts(c.kind, 0, texts)) << c.kind;
        EXPECT_EQ(texts.line1.View(), Text(c.line1)) << c.kind;
        EXPECT_EQ(texts.line2.View(), c.line2 == 0 ? std::string() : Text(c.line2)) << c.kind;
        EXPECT_EQ(texts.firstCommand, c.first) << c.kind;
        EXPECT_EQ(texts.secondCommand, c.second) << c.kind;
    }
    MessageBoxTexts texts;
    // 6 is a gap in the numbering and 26 lies just past the last kind. A caller has to look at the
    // result before using the texts.
    for (int32_t kind : {-1, 6, 26, 1000})
        EXPECT_FALSE(MessageBoxKindTexts(kind, 0, texts)) << kind;
}

TEST(MessageBoxTexts, TheHandicapNoticeSaysWhoGetsHowMuch)
{
    InstallStringTable();
    struct Case {
        int32_t handicap;
        const char* text;
    };
    // Below 2500 the number is a percentage of extra troops, positive for the Allies and negative
    // for the Germans. From 2500 on it is an offset from 5000 giving a percentage of the initial
    // strength: 5050 is 50% for the Allies, and 4900 is 5000 - 4900 = 100% for the Germans.
    const Case cases[] = {
        {5050, "Alli\xE9s disposent de 50% de la force initiale"},
        {-75, "Allemands disposent de 75% de troupes suppl."},
        {150, "Alli\xE9s disposent de 150% de troupes suppl."},
        {2499, "Alli\xE9s disposent de 2499% de troupes suppl."},
        // 2500 and above count from 5000: below it the Germans have the extra.
        {2500, "Allemands disposent de 2500% de la force initiale"},
        {4900, "Allemands disposent de 100% de la force initiale"},
        {0, "Alli\xE9s disposent de 0% de troupes suppl."},
    };
    for (const Case& c : cases) {
        MessageBoxTexts texts;
        ASSERT_TRUE(MessageBoxKindTexts(8, c.handicap, texts));
        EXPECT_EQ(texts.line1.View(), c.text) << c.handicap;
        EXPECT_EQ(texts.line2.Length(), 0);
        EXPECT_EQ(texts.firstCommand, 84);
        EXPECT_EQ(texts.secondCommand, -1);
    }
}

class MessageBoxOpening : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        Start();
        // Start-up entries go, so that a test can compare the whole log with just what it caused.
        log.clear();
    }
};

TEST_F(MessageBoxOpening, ABoxPutsTheScreenInItsModeAndRemembersTheOldOne)
{
    FakeBattle* battle = AddBattle();
    battle->controlPanel = true;
    // Playback rather than the orders mode, so that a return to a fixed default would fail below.
    controller->screenMode = kScreenModePlayback;
    controller->ShowMessageBox(16);
    EXPECT_EQ(log, (Log{"message box 16"}));
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    EXPECT_EQ(controller->messageBoxReturnMode, kScreenModePlayback);
    EXPECT_FALSE(battle->panelEnabled);
    // Its answer restores the mode, closing the box first.
    log.clear();
    // Leaving the message box mode is what closes the box; no separate close call is made.
    controller->SetScreenMode(controller->messageBoxReturnMode);
    EXPECT_EQ(log, (Log{"close message box 16"}));
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    EXPECT_TRUE(battle->panelEnabled);
}

TEST_F(MessageBoxOpening, TheControlPanelTakesInputOnlyInTheOrdersPhaseAndThePlayback)
{
    FakeBattle* battle = AddBattle();
    for (int32_t mode : {0, 1, 3, 5, 9}) {
        battle->controlPanel = true;
        controller->SetScreenMode(mode);
        EXPECT_EQ(battle->panelEnabled, mode == 0 || mode == 5) << mode;
        EXPECT_EQ(controller->screenMode, mode);
    }
    // No panel: nothing to enable.
    battle->controlPanel = false;
    battle->panelEnabled = false;
    controller->SetScreenMode(0);
    EXPECT_FALSE(battle->panelEnabled);
    // The playback needs a battle.
    DeleteAndNull(gBattle);
    // The battle pointer dangles from here on and must not be read again. The request is refused
    // without an error: the controller is simply found in the orders mode.
    controller->SetScreenMode(kScreenModePlayback);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

TEST_F(MessageBoxOpening, OnlyNetworkFailuresReplaceAnOpenBox)
{
    AddBattle()->controlPanel = true;
    controller->ShowMessageBox(15);
    // A reinforcement notice waits for no one: it is dropped.
    controller->ShowMessageBox(7);
    controller->ShowMessageBox(24);
    EXPECT_EQ(log, (Log{"message box 15"}));
    // Kinds 3 and 4 push an open box aside: 15 gives way to 3, and 3 in turn to 4. The close is
    // logged before the new box, so the two are never up together.
    controller->ShowMessageBox(3);
    controller->ShowMessageBox(4);
    EXPECT_EQ(log, (Log{"message box 15", "close message box 15", "message box 3", "close message box 3",
                        "message box 4"}));
    EXPECT_EQ(screens->boxKind, 4);
}

TEST_F(MessageBoxOpening, KindsWithoutTextShowNothingAndLeaveTheMode)
{
    // Entering the message box mode without a box would switch the control panel off and leave no
    // button to bring it back, so such a kind must change nothing.
    for (int32_t kind : {6, 26, -3}) {
        controller->ShowMessageBox(kind);
        EXPECT_EQ(controller->screenMode, kScreenModeOrders) << kind;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageBoxOpening, TheMainMenuClosesAnOpenBox)
{
    controller->ShowMessageBox(9);
    log.clear();
    // The close has to come before the menu, and the mode must not stay at message box once no box
    // is left to answer.
    controller->BuildMainMenu(false);
    EXPECT_EQ(log, (Log{"close message box 9", "main menu"}));
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

TEST_F(MessageBoxOpening, TheQuitQuestionIsAskedInTheEditorAndItsNoChangesNothing)
{
    gScenarioEditor = new FakeEditor(log);
    // A mode other than the default, so that the test sees it saved when the question opens and
    // restored by the answer.
    controller->screenMode = 3;
    controller->Command(kCommandQuitAsked);
    EXPECT_EQ(log, (Log{"message box 15"}));
    // "NON" sends 84 once the box is gone and the mode is back.
    controller->SetScreenMode(controller->messageBoxReturnMode);
    controller->Command(kCommandNothing);
    EXPECT_EQ(controller->screenMode, 3);
    EXPECT_FALSE(app->IsQuitting());
}
