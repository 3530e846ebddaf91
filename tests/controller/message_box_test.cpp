// Which message box opens, what it says and what its buttons send; one box
// at a time.
#include <gtest/gtest.h>

#include <string>

#include "editor/scenario_editor.h"
#include "controller/message_box_panel.h"
#include "controller/played_game_fixture.h"
#include "controller/screen_probe.h"
#include "view/battle_strip.h"

using namespace gametest;

// Checks the message box logic at two levels. The first two tests call MessageBoxKindTexts
// directly, needing only the string table, and compare the lines and button commands it fills in.
// The others run a started game's controller and watch the box on screen, screenMode and the
// messageBoxesShown counter. ShowMessageBox stores the current mode in messageBoxReturnMode, and
// SetScreenMode with that value closes the box. The tests do that step by hand in place of a
// button click.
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
    // Kinds 6 and 8 are left out on purpose: 6 has no texts, and 8 depends on the handicap and has
    // its own test. Row {15, 321, 0, 81, 84} reads: string 321, no second line, first button sends
    // 81, second sends 84.
    const Case cases[] = {
        {0, 1700, 0, 82, -1},    {1, 1701, 1702, 82, -1}, {2, 1705, 1706, 82, -1},  {3, 1703, 1704, 82, -1},
        {4, 1709, 1704, 82, -1}, {5, 1711, 1704, 82, -1}, {7, 325, 0, 84, -1},      {9, 337, 336, 84, -1},
        {10, 332, 336, 84, -1},  {11, 338, 339, 84, -1},  {12, 326, 0, 84, -1},     {13, 327, 0, 84, -1},
        {14, 318, 319, 80, -1},  {15, 321, 0, 81, 84},    {16, 322, 0, 86, 87},     {17, 323, 0, 88, 89},
        {18, 324, 0, 18, 17},    {19, 328, 0, 82, 84},    {20, 320, 0, 109, 110},   {21, 320, 0, 111, 112},
        {22, 320, 0, 113, 114},  {23, 320, 0, 115, 116},  {24, 333, 0, 78, 83},
        {25, 334, 0, 84, -1},    {26, 335, 0, 83, -1},    {27, 329, 0, 84, -1},
        // The losses of a machine without a game, which has no autosave.
        {28, 1703, 0, 82, -1},   {29, 1709, 0, 82, -1},   {30, 1711, 0, 82, -1},
        {31, 466, 467, 84, -1},
    };
    for (const Case& c : cases) {
        MessageBoxTexts texts;
        // Stops at the first kind without texts, since its fields would then mean nothing; the
        // checks below carry on after a mismatch.
        ASSERT_TRUE(MessageBoxKindTexts(c.kind, 0, texts)) << c.kind;
        EXPECT_EQ(texts.line1.View(), Text(c.line1)) << c.kind;
        // An id of 0 means the line must come back empty, not as the text of string 0.
        EXPECT_EQ(texts.line2.View(), c.line2 == 0 ? std::string() : Text(c.line2)) << c.kind;
        EXPECT_EQ(texts.firstCommand, c.first) << c.kind;
        EXPECT_EQ(texts.secondCommand, c.second) << c.kind;
    }
    MessageBoxTexts texts;
    // -1 and 32 lie just outside the range of kinds 0 to 31, and 6 is the gap within it.
    for (int32_t kind : {-1, 6, 32, 1000})
        EXPECT_FALSE(MessageBoxKindTexts(kind, 0, texts)) << kind;
}

TEST(MessageBoxTexts, TheHandicapNoticeSaysWhoGetsHowMuch)
{
    InstallStringTable();
    struct Case {
        int32_t handicap;
        const char* text;
    };
    // The expected percentage carries no sign; the sign only picks the side. For 5050, 5050 - 5000
    // = 50 gives the Allies 50% of initial strength; for 4900, -100 gives the Germans 100%. 2499
    // is the last value read directly as extra troops, and 0 falls to the Allies.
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

// Starts the program for each test, so that boxes open over a running game.
class MessageBoxOpening : public PlayedGameTest {
protected:
    void SetUp() override
    {
        PlayedGameTest::SetUp();
        Start();
    }
    // A battle on its screen: the strip with the control panel is up.
    Battle& BattleOnScreen()
    {
        Battle& battle = AddGameBattle();
        // AddGameBattle alone leaves screenStrip null, so tests that look at the strip need this
        // call.
        battle.BuildBattlePanel();
        return battle;
    }
    // The first line the open box says.
    std::string BoxLine()
    {
        std::vector<std::string> lines = Texts(Box());
        // With no texts the result is an empty string, so a comparison fails instead of reading
        // the front of an empty vector.
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(MessageBoxOpening, ABoxPutsTheScreenInItsModeAndRemembersTheOldOne)
{
    // The battle must exist first: without one, going back to playback would end in the orders
    // mode.
    Battle& battle = BattleOnScreen();
    controller->screenMode = kScreenModePlayback;
    controller->ShowMessageBox(16);
    EXPECT_EQ(BoxShown(), 16);
    EXPECT_EQ(BoxLine(), Text(322));
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    EXPECT_EQ(controller->messageBoxReturnMode, kScreenModePlayback);
    EXPECT_FALSE(BattleScreenOf(battle).screenStrip->IsEnabled());
    // Its answer restores the mode, closing the box first.
    controller->SetScreenMode(controller->messageBoxReturnMode);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsEnabled());
}

TEST_F(MessageBoxOpening, TheControlPanelTakesInputOnlyInTheOrdersPhaseAndThePlayback)
{
    Battle& battle = BattleOnScreen();
    // Modes 0 and 5 are the two that leave the strip enabled; the others must disable it, and each
    // mode must still be taken on.
    for (int32_t mode : {0, 1, 3, 5, 9}) {
        controller->SetScreenMode(mode);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip->IsEnabled(), mode == 0 || mode == 5) << mode;
        EXPECT_EQ(controller->screenMode, mode);
    }
    // No panel: the mode alone changes.
    Battle& bare = AddGameBattle();
    // Going through 3 first makes the final 0 prove that the mode really changed without a strip.
    controller->SetScreenMode(3);
    controller->SetScreenMode(0);
    EXPECT_EQ(controller->screenMode, 0);
    EXPECT_EQ(BattleScreenOf(bare).screenStrip, nullptr);
    // The playback needs a battle.
    controller->SetBattle(nullptr);
    controller->SetScreenMode(kScreenModePlayback);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

TEST_F(MessageBoxOpening, OnlyNetworkFailuresReplaceAnOpenBox)
{
    BattleOnScreen();
    // The counter is compared with its value at the start, so boxes shown earlier do not matter.
    uint32_t before = controller->messageBoxesShown;
    controller->ShowMessageBox(15);
    // A reinforcement notice waits for no one: it is dropped.
    controller->ShowMessageBox(7);
    controller->ShowMessageBox(24);
    EXPECT_EQ(BoxShown(), 15);
    EXPECT_EQ(BoxLine(), Text(321));
    // Only box 15 counts; the refused 7 and 24 neither raise the counter nor wait to open later.
    EXPECT_EQ(controller->messageBoxesShown, before + 1);
    controller->ShowMessageBox(3);
    EXPECT_EQ(BoxShown(), 3);
    EXPECT_EQ(BoxLine(), Text(1703));
    controller->ShowMessageBox(4);
    EXPECT_EQ(BoxShown(), 4);
    EXPECT_EQ(BoxLine(), Text(1709));
    // Three boxes were really shown: 15, 3 and 4.
    EXPECT_EQ(controller->messageBoxesShown, before + 3);
    // One box on screen, the last.
    Drain();
    int32_t boxes = 0;
    // A replaced box can still be a child of the root pane while its deletion is pending, so such
    // panes are not counted.
    for (int32_t i = 0; i < app->RootPane()->ChildCount(); ++i)
        boxes += dynamic_cast<MessageBoxPanel*>(app->RootPane()->ChildAtIndex(i)) != nullptr &&
                 !app->RootPane()->ChildAtIndex(i)->IsDeletionPending();
    EXPECT_EQ(boxes, 1);
}

TEST_F(MessageBoxOpening, KindsWithoutTextShowNothingAndLeaveTheMode)
{
    uint32_t before = controller->messageBoxesShown;
    for (int32_t kind : {6, 32, -3}) {
        controller->ShowMessageBox(kind);
        // A mode change without a box would leave the player with nothing to answer, so the mode
        // must stay as it was.
        EXPECT_EQ(controller->screenMode, kScreenModeOrders) << kind;
        EXPECT_EQ(Box(), nullptr) << kind;
    }
    EXPECT_EQ(controller->messageBoxesShown, before);
}

TEST_F(MessageBoxOpening, TheMainMenuClosesAnOpenBox)
{
    controller->ShowMessageBox(9);
    ASSERT_EQ(BoxShown(), 9);
    controller->BuildMainMenu(false);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(MenuShown());
    // Building the menu also has to end the message box mode, not just remove the box.
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

TEST_F(MessageBoxOpening, TheQuitQuestionIsAskedInTheEditorAndItsNoChangesNothing)
{
    controller->OpenEditor(false);
    ASSERT_NE(CurrentEditor(), nullptr);
    // A mode other than orders shows that the answer restores the stored mode and not a fixed one.
    controller->screenMode = 3;
    controller->Command(kCommandQuitAsked);
    EXPECT_EQ(BoxShown(), 15);
    // "NON" sends 84 once the box is gone and the mode is back.
    controller->SetScreenMode(controller->messageBoxReturnMode);
    controller->Command(kCommandNothing);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(controller->screenMode, 3);
    EXPECT_FALSE(app->IsQuitting());
}
