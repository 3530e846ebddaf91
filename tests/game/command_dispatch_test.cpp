// The controller's own commands: the road between the screens, saving, the
// answers of the message boxes and what follows the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>

#include "foundation/random.h"
#include "game/controller_fixture.h"
#include "game/message_box.h"

using namespace gametest;

namespace {

// MakeEditor is a free function without access to the fixture, so it reaches the log and hands
// back its editor through these two. The editor belongs to the controller, which deletes it on
// closing; gMadeEditor only lets a test compare pointers.
FakeEditor* gMadeEditor = nullptr;
Log* gEditorLog = nullptr;

EditorServices* MakeEditor(EditorHost&)
{
    gMadeEditor = new FakeEditor(*gEditorLog);
    return gMadeEditor;
}

}  // namespace

// The fixture of the command tests: a started controller whose screens, battle and operation are
// fakes that write their steps to the log. A test prepares state, clears the log, sends a command
// and compares the steps in order, so a changed order of deletion or of screens fails as surely as
// a missing step.
class CommandDispatch : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        ReadGamesAsFakes();
        Start();
        // Starting the controller may leave steps of its own; tests that do not clear the log
        // themselves count on it being empty here.
        log.clear();
        // The log belongs to the fixture object, and googletest makes a new one for each test, so
        // the pointer has to be set again every time.
        gEditorLog = &log;
        gMadeEditor = nullptr;
    }

    // The operation is handed to the global gOperation and logs "~operation" when deleted. The
    // returned pointer is for setting it up and is no longer valid after a command that ends the
    // game.
    FakeOperation* AddOperation()
    {
        auto* operation = new FakeOperation(log);
        gOperation = operation;
        return operation;
    }
    // An empty file, which cannot be read as a game.
    void OfferFile() { screens->nextFile = controller->Files().OpenTempFile(false); }
    // Battle comes first and operation second, both plain bools, so a swap would compile; some
    // case tables below list them the other way round.
    void OfferGame(bool battle, bool operation) { screens->nextFile = GameFile(battle, operation); }

    // The count is a running total that clearing the log does not reset, so tests compare totals
    // and not differences.
    int Beeps() const { return backend->BeepCount(); }
    // Each command alone leaves its own steps in the log.
    void ExpectSteps(std::initializer_list<std::pair<int32_t, Log>> cases)
    {
        // The commands run one after another on the same controller. Only the log is cleared in
        // between, so a state that one command leaves behind is still there for the next.
        for (const auto& [command, expected] : cases) {
            log.clear();
            controller->Command(command);
            EXPECT_EQ(log, expected) << command;
        }
    }
};

// --- Front end

TEST_F(CommandDispatch, MainMenuAndMultiplayerButtonsOpenTheirScreens)
{
    // A command can do nothing in two ways: kCommandNothing is silent, whereas one that has no
    // button here, such as kCommandReplay, beeps. The beep count tells them apart, since both
    // leave the log empty.
    ExpectSteps({
        {kCommandSelectionScreen, {"selection screen"}},
        {kCommandMultiplayerScreen, {"multiplayer screen"}},
        {kCommandAddressScreen, {"address screen"}},
        {kCommandJoinNetworkGame, {"join network game"}},
        {kCommandNothing, {}},
    });
    EXPECT_EQ(Beeps(), 0);
    controller->Command(kCommandReplay);   // no replay button exists
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(CommandDispatch, BackAndCancelEndTheGameAndRebuildTheMenu)
{
    struct Case {
        int32_t command;
        Log expected;
    };
    // The battle is deleted before the operation in each case, and a network screen goes before
    // both. "main menu first" is the full build of the menu, "main menu" the rebuild of its
    // buttons.
    const Case cases[] = {
        // Back keeps the background: only the buttons are rebuilt.
        {kCommandBackToMenu, {"~battle", "~operation", "main menu"}},
        {kCommandCancelNetwork, {"delete network screen", "~battle", "~operation", "main menu first"}},
        {kCommandAbandonToMenu, {"~battle", "~operation", "main menu first"}},
    };
    for (const Case& c : cases) {
        // Each command deletes both the battle and the operation, so every round needs new ones.
        AddBattle()->controlPanel = true;
        AddOperation();
        // A mode other than orders is set beforehand, so that finding kScreenModeOrders afterwards
        // proves the command reset it.
        controller->screenMode = kScreenModePlayback;
        log.clear();
        controller->Command(c.command);
        EXPECT_EQ(log, c.expected) << c.command;
        EXPECT_EQ(gBattle, nullptr);
        EXPECT_EQ(gOperation, nullptr);
        EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    }
}

TEST_F(CommandDispatch, TheEditorButtonLeavesTheFrontEndForTheEditor)
{
    // The menu has to exist first, or there would be no front end for the editor button to delete.
    controller->BuildMainMenu(true);
    controller->SetEditorFactory(MakeEditor);
    log.clear();
    controller->Command(kCommandEditor);
    EXPECT_EQ(log, (Log{"delete front end", "editor"}));
    EXPECT_EQ(gScenarioEditor, gMadeEditor);
    // gMadeEditor starts as null, so the comparison above would also hold if no editor had been
    // made; this rules that out.
    EXPECT_NE(gScenarioEditor, nullptr);
    EXPECT_EQ(controller->TitleMusic(), nullptr);

    // Closing it deletes the battle it may have made and goes back to the menu.
    AddBattle();
    log.clear();
    controller->CloseEditor(false);
    EXPECT_EQ(log, (Log{"~battle", "~editor", "main menu first"}));
    EXPECT_EQ(gScenarioEditor, nullptr);
    // Here no battle exists and the argument to CloseEditor is true: the editor goes, but the main
    // menu is not built. With false above, the menu came back.
    controller->OpenEditor(false);
    log.clear();
    controller->CloseEditor(true);
    EXPECT_EQ(log, (Log{"~editor"}));
}

// No editor factory is set here. The front end is already deleted when that comes to light, so the
// menu has to be built anew and does not simply stay.
TEST_F(CommandDispatch, WithoutAnEditorThePlayerStaysOnTheMainMenu)
{
    controller->BuildMainMenu(true);
    log.clear();
    controller->Command(kCommandEditor);
    EXPECT_EQ(log, (Log{"delete front end", "main menu first"}));
    EXPECT_EQ(gScenarioEditor, nullptr);
}

TEST_F(CommandDispatch, PlayTakesTheChosenRow)
{
    controller->SetEditorFactory(MakeEditor);
    controller->BuildMainMenu(true);
    log.clear();
    // Neither the quick row nor a file is offered, so the command finds nothing to play and leaves
    // the menu as it is.
    controller->Command(kCommandPlayChosen);   // no row chosen
    EXPECT_TRUE(log.empty());

    screens->quickRow = true;
    controller->Command(kCommandPlayChosen);
    EXPECT_EQ(log, (Log{"delete front end", "quick battle set-up"}));

    screens->quickRow = false;
    // The quick battle set-up above has deleted the front end, so a refused file finds no menu to
    // return to. Building one closes the open message box, which is why the box appears twice in
    // the log.
    OfferFile();
    log.clear();
    controller->Command(kCommandPlayChosen);
    // The refusal is shown again over the rebuilt menu.
    EXPECT_EQ(log, (Log{"message box 9", "close message box 9", "main menu first", "message box 9"}));
    // The controller has taken the file from the screens, so the refused file is not offered a
    // second time.
    EXPECT_EQ(screens->nextFile, nullptr);
}

// A listed battle whose body cannot be unpacked and an e-mail file whose
// checksum is wrong both say so, and the menu stays.
TEST_F(CommandDispatch, AFileThatCannotBeOpenedIsReportedDamaged)
{
    // In both kinds of case no file comes back from the screens; the fails flag alone separates a
    // choice not made, which stays silent, from a file that could not be opened, which is
    // reported.
    struct Case {
        const char* name;
        int32_t command;
        bool fails;
        Log expected;
    };
    const Case cases[] = {
        {"listed battle, nothing chosen", kCommandPlayChosen, false, {}},
        {"listed battle, damaged", kCommandPlayChosen, true, {"message box 25"}},
        {"e-mail file, nothing chosen", kCommandLoadMailGame, false, {}},
        {"e-mail file, damaged", kCommandLoadMailGame, true, {"message box 25"}},
    };
    controller->BuildMainMenu(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set whichever command is tested, because each command asks for its own
        // kind of file.
        screens->chosenFileFails = c.fails;
        screens->mailFileFails = c.fails;
        log.clear();
        controller->Command(c.command);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(Beeps(), 0);
        EXPECT_EQ(gBattle, nullptr);
        // The box of a damaged case must not stay open into the next round, where a silent command
        // is expected to leave no steps.
        screens->CloseMessageBox();
    }
}

TEST_F(CommandDispatch, AChosenGameGoesToItsGeneralBriefingOrToThePlayersScreen)
{
    struct Case {
        bool operation;
        bool battle;
        bool atSetUp;
        bool general;
        Log expected;
    };
    // The general briefing needs a game that has one and that is fresh, meaning a battle still at
    // set-up or an operation without a battle. When either is lacking, the players screen comes at
    // once.
    const Case cases[] = {
        {false, true, true, true, {"hide front end", "briefing 2 general continue 72"}},
        {false, true, true, false, {"players screen"}},
        // A game in progress is not fresh: no briefing.
        {false, true, false, true, {"players screen"}},
        // An operation whose battle is still to be generated is fresh.
        {true, false, true, true, {"hide front end", "briefing 2 general continue 72"}},
        {true, true, false, true, {"players screen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + std::to_string(c.battle) + std::to_string(c.atSetUp));
        // Starts at zero, so the check for 1 below also fails if neither read hook ran.
        uint8_t flagDuringLoad = 0;
        // The hooks run while the game is being read, which is the one moment when gChosenScenario
        // can be seen set; after the command it is zero again. They also give the fake its state
        // before the controller decides about a briefing.
        gOnBattleRead = [&](FakeBattle& battle) {
            flagDuringLoad = gChosenScenario;
            battle.atSetUp = c.atSetUp;
            battle.generalBriefing = c.general;
        };
        gOnOperationRead = [&](FakeOperation& operation) {
            flagDuringLoad = gChosenScenario;
            operation.generalBriefing = c.general;
        };
        OfferGame(c.battle, c.operation);
        controller->Command(kCommandPlayChosen);
        EXPECT_EQ(Steps(), c.expected);
        EXPECT_EQ(flagDuringLoad, 1);
        EXPECT_EQ(gChosenScenario, 0);
        // The command leaves the loaded game in place, so it is deleted here; otherwise an
        // operation from one case would still be there in a case without one.
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

// --- Briefings and the players' road

TEST_F(CommandDispatch, BriefingButtonsLeadOnToThePlayersOrThePassword)
{
    // No battle exists during these commands, so the end of the battle briefing merely deletes the
    // screen root. With a battle, as below, it goes on to the battle view.
    ExpectSteps({
        {kCommandBriefingPageBack, {"page back"}},
        {kCommandBriefingPageForward, {"page forward"}},
        {kCommandGeneralBriefingDone, {"close briefing", "players screen"}},
        {kCommandSideBriefingDone, {"close briefing", "password panel"}},
        {kCommandBattleBriefingDone, {"delete screen root"}},
    });
    AddBattle();
    log.clear();
    controller->Command(kCommandBattleBriefingDone);
    EXPECT_EQ(log, (Log{"delete screen root", "ShowBattleView 1"}));
}

TEST_F(CommandDispatch, TheGeneralBriefingsBackButtonReturnsToTheSelectionScreen)
{
    controller->BuildMainMenu(true);
    AddBattle();
    controller->screenMode = 3;
    log.clear();
    // The front end was only hidden under the briefing, so it is shown again and nothing is
    // rebuilt. The chosen battle is dropped, since the player is back at choosing one.
    controller->Command(kCommandBriefingBack);
    EXPECT_EQ(log, (Log{"delete screen root", "show front end", "~battle"}));
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);

    // Without the front end beneath: the main menu, then the selection screen.
    screens->DeleteFrontEnd();
    AddBattle();
    log.clear();
    controller->Command(kCommandBriefingBack);
    // The order differs from the case above: the battle goes before the menu is built, and the
    // selection screen is opened on top of the new menu.
    EXPECT_EQ(log, (Log{"delete screen root", "~battle", "main menu first", "selection screen"}));
}

TEST_F(CommandDispatch, SideButtonsChooseTheSideAndTheTimeLimitFollowsTheConnection)
{
    // Side 1 is Allied and side 0 German. Either button also opens the connection screen, which
    // accounts for the first two steps in the log.
    controller->Command(kCommandPlayAllied);
    EXPECT_EQ(controller->localSide, 1);
    controller->Command(kCommandPlayGerman);
    EXPECT_EQ(controller->localSide, 0);
    controller->Command(kCommandHideTimeLimit);
    controller->Command(kCommandNetworkChoice);
    controller->Command(kCommandShowTimeLimit);
    // The steps follow the five commands one for one: the network choice shows the time limit just
    // as kCommandShowTimeLimit does.
    EXPECT_EQ(log, (Log{"connection screen", "connection screen", "hide time limit", "show time limit",
                        "show time limit"}));
}

TEST_F(CommandDispatch, TheConnectionLeadsToTheSideBriefingOrThePassword)
{
    struct Case {
        const char* name;
        bool operation;
        bool firstBattle;
        int32_t link;
        bool sideBriefing;
        bool atSetUp;
        Log expected;
    };
    // The side briefing needs a side that has one and a battle still at set-up. In a network
    // operation it is shown before the first battle only, while an operation by mail shows it
    // before a later battle too.
    const Case cases[] = {
        {"fresh battle", false, true, kLinkSameMachine, true, true,
         {"accept connection", "briefing 1 continue 73 blank"}},
        {"no side briefing", false, true, kLinkSameMachine, false, true, {"accept connection", "password panel"}},
        {"battle in progress", false, true, kLinkSameMachine, true, false, {"accept connection", "password panel"}},
        {"network operation, first battle", true, true, kLinkNetwork, true, true,
         {"accept connection", "briefing 1 continue 73 blank"}},
        {"network operation, later battle", true, false, kLinkNetwork, true, true,
         {"accept connection", "password panel"}},
        {"mail operation, later battle", true, false, kLinkMail, true, true,
         {"accept connection", "briefing 1 continue 73 blank"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBattle* battle = AddBattle();
        battle->atSetUp = c.atSetUp;
        // Only the entry of side 1 is set, as the local side is 1 below.
        battle->sideBriefing[1] = c.sideBriefing;
        if (c.operation) {
            FakeOperation* operation = AddOperation();
            operation->firstBattle = c.firstBattle;
            // The operation gets the same answer as the battle, so the outcome of a case does not
            // depend on which of the two is asked.
            operation->sideBriefing[1] = c.sideBriefing;
        }
        controller->localSide = 1;
        controller->linkType = c.link;
        log.clear();
        controller->Command(kCommandConnectionChosen);
        EXPECT_EQ(log, c.expected);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

TEST_F(CommandDispatch, AtOneMachineTheSideThatStillBuysGoesFirst)
{
    FakeBattle* battle = AddBattle();
    // Side 1 alone is still buying, so at one machine the turn at the screen passes from side 0 to
    // side 1.
    battle->buying[1] = true;
    controller->playerMode = 2;
    controller->linkType = kLinkSameMachine;
    controller->localSide = 0;
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->localSide, 1);
    // Both still buying, or by e-mail: the side stays.
    battle->buying[0] = true;
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->localSide, 1);
    battle->buying[0] = false;
    battle->buying[1] = false;
    battle->buying[0] = true;
    // Now side 0 alone is buying, which at one machine would switch the local side to 0. By e-mail
    // the other side sits elsewhere, so it stays 1.
    controller->linkType = kLinkMail;
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->localSide, 1);
}

// --- Starting the battle

TEST_F(CommandDispatch, StartingTheBattleReplaysTheRecordedTurnFirst)
{
    struct Case {
        const char* name;
        int32_t events;
        bool over;
        int32_t surrender;   // both sides
        bool buying;
        Log expected;
    };
    // The replay needs recorded events, a battle that is not over, no agreed cease-fire and no
    // side still buying. While a side buys, the battle screen is not opened at all and the
    // password comes first.
    const Case cases[] = {
        {"fresh turn", 0, false, 0, false, {"OpenBattleScreen 1 1", "password panel"}},
        {"recorded turn", 5, false, 0, false, {"OpenBattleScreen 1 0", "RunActionPhase 0 0", "password panel"}},
        {"battle over", 5, true, 0, false, {"OpenBattleScreen 1 0", "password panel"}},
        {"cease-fire agreed", 5, false, 1, false, {"OpenBattleScreen 1 0", "password panel"}},
        {"still buying", 5, false, 0, true, {"password panel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBattle* battle = AddBattle();
        battle->events = c.events;
        battle->over = c.over;
        // A cease-fire counts as agreed when both sides have the value 1, so both entries are set
        // together.
        battle->surrender[0] = battle->surrender[1] = c.surrender;
        battle->buying[0] = c.buying;
        controller->localSide = 0;
        log.clear();
        controller->Command(kCommandStartBattle);
        EXPECT_EQ(log, c.expected);
        DeleteAndNull(gBattle);
    }
    log.clear();
    // The last round deleted the battle; the command must then do nothing, not even ask for a
    // password.
    controller->Command(kCommandStartBattle);   // no battle
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandDispatch, AnAcceptedPasswordOpensTheBattleOrHostsTheNetworkGame)
{
    struct Case {
        const char* name;
        int32_t link;
        bool host;
        bool buying;
        bool operation;
        int32_t session;
        int32_t players;
        Log expected;
    };
    // A network host goes to the waiting screen unless its side is still buying or its operation
    // already runs with session state 2; in those two cases the end of the battle is not checked.
    // Elsewhere it is, with 1 when one player sits at this machine and 0 for two players sharing
    // it.
    const Case cases[] = {
        {"against the computer", kLinkSameMachine, true, false, false, 0, 1,
         {"check password", "OpenBattleScreen 1 1", "CheckBattleEnd 1"}},
        {"hot seat", kLinkSameMachine, true, false, false, 0, 2,
         {"check password", "OpenBattleScreen 1 1", "CheckBattleEnd 0"}},
        {"e-mail", kLinkMail, true, false, false, 0, 2,
         {"check password", "OpenBattleScreen 1 1", "CheckBattleEnd 1"}},
        {"network host", kLinkNetwork, true, false, false, 0, 2, {"check password", "host waiting screen"}},
        {"network host buying", kLinkNetwork, true, true, false, 0, 2, {"check password", "OpenBattleScreen 1 1"}},
        {"network host, running operation", kLinkNetwork, true, false, true, 2, 2,
         {"check password", "OpenBattleScreen 1 1"}},
        {"network host, operation not running", kLinkNetwork, true, false, true, 0, 2,
         {"check password", "host waiting screen"}},
        {"network joiner buying", kLinkNetwork, false, true, false, 0, 2, {"check password", "OpenBattleScreen 1 1"}},
        {"network joiner", kLinkNetwork, false, false, false, 0, 2,
         {"check password", "OpenBattleScreen 1 1", "CheckBattleEnd 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local side is 1 in all cases, so this is the side whose password was given.
        AddBattle()->buying[1] = c.buying;
        if (c.operation)
            AddOperation();
        controller->localSide = 1;
        controller->linkType = c.link;
        controller->isHost = c.host;
        controller->sessionState = c.session;
        controller->playerMode = c.players;
        log.clear();
        controller->Command(kCommandPasswordGiven);
        EXPECT_EQ(log, c.expected);
        net.Close();   // a host listens until then
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

TEST_F(CommandDispatch, AWrongPasswordOrAPlaybackStopsThere)
{
    AddBattle();
    screens->passwordRight = false;
    controller->Command(kCommandPasswordGiven);
    // A wrong password ends the command right after the check: no battle screen is opened and the
    // battle stays.
    EXPECT_EQ(log, (Log{"check password"}));
    // The battle screen started the playback: its end is checked later.
    screens->passwordRight = true;
    // Outside a playback the same command goes on to CheckBattleEnd, as the table in the test
    // above shows; the mode alone makes the difference here.
    controller->screenMode = kScreenModePlayback;
    log.clear();
    controller->Command(kCommandPasswordGiven);
    EXPECT_EQ(log, (Log{"check password", "OpenBattleScreen 1 1"}));
}

// --- E-mail games

TEST_F(CommandDispatch, LoadingTheOpponentsMailFile)
{
    controller->BuildMainMenu(true);
    log.clear();
    // Nothing chosen, then a file that is no e-mail file.
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(Beeps(), 0);
    screens->mailFileFails = true;
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(log, (Log{"message box 25"}));
    screens->CloseMessageBox();
    log.clear();

    // A file that cannot be read: back to a game against the computer.
    screens->mailFileFails = false;
    // The menu is still standing, so the refusal is one message box over it, without the rebuild
    // that a refused game needs after the front end is gone.
    OfferFile();
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(log, (Log{"message box 9"}));
    screens->CloseMessageBox();
    // The link type and the player count are put back after the failed read, so that a later game
    // does not start as an e-mail game by mistake.
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_EQ(controller->playerMode, 1);

    // A file read: an e-mail game, straight to the battle without briefing.
    gOnBattleRead = [&](FakeBattle& battle) {
        // The link is already set to mail while the battle is being read, not just after the load
        // has succeeded.
        EXPECT_EQ(controller->linkType, kLinkMail);
        battle.atSetUp = false;
        // Both sides at 1 means an agreed cease-fire, which is what ceaseFireAtMailLoad records at
        // the end. The battle is past its set-up, so no briefing comes between the load and the
        // battle screen.
        battle.surrender[0] = battle.surrender[1] = 1;
    };
    OfferGame(true, false);
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(log, (Log{"delete front end", "OpenBattleScreen 1 1", "password panel"}));
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_TRUE(controller->ceaseFireAtMailLoad);
}

TEST_F(CommandDispatch, AFreshMailGameShowsItsBriefingFirst)
{
    controller->localSide = 0;
    // The fake is left at its set-up state and the local side has a briefing, which together make
    // the load stop at the briefing before the battle screen.
    gOnBattleRead = [&](FakeBattle& battle) { battle.sideBriefing[0] = true; };
    OfferGame(true, false);
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(log, (Log{"delete front end", "briefing 0 general continue 76 blank"}));
    EXPECT_FALSE(controller->ceaseFireAtMailLoad);
    log.clear();
    controller->Command(kCommandMailBriefingDone);
    // The button goes on where the load stopped: the two steps after closing the briefing are
    // those of a mail game without one.
    EXPECT_EQ(Steps(), (Log{"close briefing", "OpenBattleScreen 1 1", "password panel"}));
}

// --- Surrender and cease-fire

TEST_F(CommandDispatch, SurrenderAndCeaseFireAnswers)
{
    struct Case {
        const char* name;
        int32_t command;
        int32_t link;
        int32_t players;
        int32_t before[2];
        int32_t after[2];
        Log expected;
    };
    // A surrender entry is 0 for none, 1 for a cease-fire offered and 2 for giving up. The two
    // refusals differ: "no surrender" clears a 2 but leaves a 1, whereas "no cease-fire" clears
    // the 1. An agreed cease-fire ends the battle at once at one machine; by mail or network it is
    // just marked. EndBySurrender gets the side that gives up, or 2 when both agreed.
    const Case cases[] = {
        {"surrender against the computer", kCommandSurrender, kLinkSameMachine, 1, {0, 0}, {0, 0},
         {"EndBySurrender 0"}},
        {"surrender by e-mail", kCommandSurrender, kLinkMail, 2, {0, 0}, {0, 0}, {"EndBySurrender 0"}},
        // Over the network it goes with the turn: marked, then GO.
        {"surrender over the network", kCommandSurrender, kLinkNetwork, 2, {0, 0}, {2, 0}, {"battle command 9"}},
        {"no surrender", kCommandNoSurrender, kLinkNetwork, 2, {2, 1}, {0, 1}, {}},
        {"no surrender keeps a cease-fire", kCommandNoSurrender, kLinkSameMachine, 1, {1, 1}, {1, 1}, {}},
        {"cease-fire alone", kCommandCeaseFire, kLinkSameMachine, 1, {0, 0}, {1, 0}, {}},
        {"cease-fire agreed, computer", kCommandCeaseFire, kLinkSameMachine, 1, {0, 1}, {1, 1}, {"EndBySurrender 2"}},
        {"cease-fire agreed, hot seat", kCommandCeaseFire, kLinkSameMachine, 2, {0, 1}, {1, 1}, {"EndBySurrender 2"}},
        {"cease-fire agreed, e-mail", kCommandCeaseFire, kLinkMail, 2, {0, 1}, {1, 1}, {}},
        {"cease-fire agreed, network", kCommandCeaseFire, kLinkNetwork, 2, {0, 1}, {1, 1}, {}},
        {"no cease-fire", kCommandNoCeaseFire, kLinkMail, 2, {1, 1}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBattle* battle = AddBattle();
        battle->surrender[0] = c.before[0];
        battle->surrender[1] = c.before[1];
        // With side 0 as the local side, the first number of each before and after pair is the one
        // a command may change; the second is the opponent's and must stay.
        controller->localSide = 0;
        controller->linkType = c.link;
        controller->playerMode = c.players;
        log.clear();
        controller->Command(c.command);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(battle->surrender[0], c.after[0]);
        EXPECT_EQ(battle->surrender[1], c.after[1]);
        DeleteAndNull(gBattle);
    }
    // Without a battle, or before a side is chosen, nothing happens.
    controller->localSide = 2;
    AddBattle();
    log.clear();
    for (int32_t command : {86, 87, 88, 89})
        controller->Command(command);
    EXPECT_TRUE(log.empty());
    DeleteAndNull(gBattle);
    log.clear();
    controller->localSide = 0;
    for (int32_t command : {86, 87, 88, 89, 97})
        controller->Command(command);
    EXPECT_TRUE(log.empty());
}

// --- Saving

class SaveCommands : public CommandDispatch {
protected:
    // The base set-up comes first because it provides the scratch folder and the controller. The
    // save folder is made here since a save fails without it, and the battle gives the save
    // something to write.
    void SetUp() override
    {
        CommandDispatch::SetUp();
        std::filesystem::create_directories(folder / "Saved Games");
        AddBattle();
        log.clear();
    }
};

TEST_F(SaveCommands, ANewNameIsWrittenAndBecomesTheTitle)
{
    screens->saveName = "Caen";
    controller->Command(kCommandSaveAsked);
    EXPECT_EQ(log, (Log{"close save panel", "SetSceneState 2"}));
    // More than one byte shows that a real game was written; the tests below put a file of a
    // single byte in its place and tell by the same check whether it was replaced.
    EXPECT_GT(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}

TEST_F(SaveCommands, AnOperationIsSavedUnderItsOwnExtension)
{
    // SetUp has already made a battle, so the game holds both; the operation decides the
    // extension, .vhy instead of .vhx.
    AddOperation();
    screens->saveName = "Market";
    controller->Command(kCommandSaveAsked);
    EXPECT_TRUE(std::filesystem::exists(folder / "Saved Games" / "Market.vhy"));
}

TEST_F(SaveCommands, AnotherGamesFileIsOverwrittenOnlyAfterAsking)
{
    ScratchFolder::WriteFile(folder / "Saved Games" / "Caen.vhx", {1});
    screens->saveName = "Caen";
    // The title differs from the typed name, which marks the existing file as belonging to another
    // game.
    controller->title.AssignCString("Falaise");
    controller->Command(kCommandSaveAsked);
    EXPECT_EQ(log, (Log{"hide save panel", "message box 24"}));
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    // "NON": the panel again.
    log.clear();
    // Nothing has been written so far. The hidden panel is shown again with its name kept, so the
    // player can change it.
    controller->Command(kCommandSaveAgain);
    EXPECT_EQ(log, (Log{"show save panel"}));
    // "OUI": written.
    log.clear();
    // This command writes without looking for an existing file, otherwise the question would come
    // up again without end. The title changes only now, with the file written.
    controller->Command(kCommandSaveWrite);
    EXPECT_EQ(log, (Log{"close save panel", "SetSceneState 2"}));
    EXPECT_GT(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}

TEST_F(SaveCommands, TheGamesOwnTitleIsOverwrittenWithoutAsking)
{
    ScratchFolder::WriteFile(folder / "Saved Games" / "Caen.vhx", {1});
    screens->saveName = "Caen";
    controller->title.AssignCString("Caen");
    controller->Command(kCommandSaveAsked);
    EXPECT_EQ(log, (Log{"close save panel", "SetSceneState 2"}));
    EXPECT_GT(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
}

TEST_F(SaveCommands, AnEmptyNameWritesNothingAndKeepsThePanel)
{
    // saveName is left empty. The log has no "close save panel", so the panel stays open for
    // another try, and the beep is the only answer.
    controller->Command(kCommandSaveAsked);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Saved Games"));
}

TEST_F(SaveCommands, AMailSaveWritesTheTurnFileAndEndsTheGameHere)
{
    AddOperation();
    controller->mailSave = true;
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    ScratchFolder::WriteFile(folder / "PBEM" / "PBEM.txt", {1});
    screens->saveName = "PBEM";   // the proposed name overwrites without asking
    controller->Command(kCommandSaveAsked);
    // The turn now lies with the opponent, so the battle and the operation are deleted here. They
    // can go only after the file is written, which the size check below confirms.
    EXPECT_EQ(log, (Log{"~battle", "~operation", "close save panel"}));
    EXPECT_GT(std::filesystem::file_size(folder / "PBEM" / "PBEM.txt"), 1u);
    // The mail state is undone completely, back to one player at this machine, so that the next
    // save is an ordinary one.
    EXPECT_FALSE(controller->mailSave);
    EXPECT_EQ(controller->playerMode, 1);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
}

TEST_F(SaveCommands, AnotherMailFileIsOverwrittenOnlyAfterAsking)
{
    controller->mailSave = true;
    ScratchFolder::WriteFile(folder / "PBEM" / "Turn 3.txt", {1});
    // Only the proposed name PBEM is free of the question; another name in the same folder is
    // treated like any other existing file.
    screens->saveName = "Turn 3";
    controller->Command(kCommandSaveAsked);
    EXPECT_EQ(log, (Log{"hide save panel", "message box 24"}));
}

TEST_F(SaveCommands, TheNameLookedForIsTheOneTheFileWillBeWrittenUnder)
{
    struct Case {
        const char* name;
        bool mail;
        const char* typed;
        const char* title;   // the game's own title, overwritten without asking
        bool asks;
    };
    // Characters such as a dot, a star or a question mark become blanks in the file name, so
    // "Victim.Save" is written as "Victim Save". Looking for the name as typed would find nothing
    // and overwrite the file unasked. The title is compared with the cleaned name as well, which
    // is why the fourth case does not ask.
    const Case cases[] = {
        {"save, same name", false, "Victim Save", "Other", true},
        {"save, cleaned name", false, "Victim.Save", "Other", true},
        {"save, every cleaned character", false, "Victim*Save", "Other", true},
        {"save, the game's own cleaned title", false, "Victim.Save", "Victim Save", false},
        {"mail, same name", true, "Victim Save", "Other", true},
        {"mail, cleaned name", true, "Victim?Save", "Other", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path existing = c.mail ? folder / "PBEM" / "Victim Save.txt"
                                                : folder / "Saved Games" / "Victim Save.vhx";
        ScratchFolder::WriteFile(existing, {1});
        controller->mailSave = c.mail;
        controller->title.AssignCString(c.title);
        screens->saveName = c.typed;
        log.clear();
        controller->Command(kCommandSaveAsked);
        if (c.asks) {
            EXPECT_EQ(log, (Log{"hide save panel", "message box 24"}));
            // Still the single byte put there above: asking has not touched the file.
            EXPECT_EQ(std::filesystem::file_size(existing), 1u);
        } else {
            EXPECT_EQ(log, (Log{"close save panel", "SetSceneState 2"}));
            EXPECT_GT(std::filesystem::file_size(existing), 1u);
        }
        // The next case needs its own existing file and no open box, whether this one asked or
        // wrote.
        std::filesystem::remove(existing);
        screens->CloseMessageBox();
    }
}

TEST_F(SaveCommands, AFileThatCannotBeCreatedClosesThePanel)
{
    // A plain file under the folder's name makes creating anything inside it fail on every
    // platform, without depending on access rights.
    std::filesystem::remove_all(folder / "Saved Games");
    ScratchFolder::WriteFile(folder / "Saved Games", {1});   // a file in the folder's place
    screens->saveName = "Caen";
    controller->title.AssignCString("Old");
    controller->Command(kCommandSaveWrite);
    EXPECT_EQ(log, (Log{"close save panel", "SetSceneState 2"}));
    // The title follows a successful write only, so a failed save does not rename the game,
    // although the panel closes as usual.
    EXPECT_EQ(controller->title.View(), "Old");
}

// --- After the results

TEST_F(CommandDispatch, AfterTheResults)
{
    struct Case {
        const char* name;
        bool operation;
        bool operationOver;
        bool handOver;
        int32_t link;
        bool host;
        Log expected;
    };
    // When an operation goes on, its battle is merged before it is deleted, as the result is taken
    // from it. The joiner merges nothing: it drops both and waits for the next battle. A hand-over
    // shows the battle view and leaves the battle alive, but in a single network battle it makes
    // no difference.
    const Case cases[] = {
        {"single battle", false, false, false, kLinkSameMachine, true, {"~battle", "main menu first"}},
        {"single battle handed over", false, false, true, kLinkMail, true, {"ShowBattleView 0", "main menu first"}},
        {"single network battle", false, false, true, kLinkNetwork, true, {"~battle", "main menu first"}},
        {"operation over", true, true, false, kLinkSameMachine, true,
         {"DeleteReportPane", "~battle", "~operation", "main menu first"}},
        {"operation goes on", true, false, false, kLinkSameMachine, true,
         {"DeleteReportPane", "MergeBattle", "~battle", "StartNextBattle"}},
        {"operation handed over", true, false, true, kLinkMail, true, {"ShowBattleView 0", "main menu first"}},
        {"network operation, host", true, false, false, kLinkNetwork, true,
         {"DeleteReportPane", "MergeBattle", "~battle", "StartNextBattle"}},
        {"network operation, joiner", true, false, false, kLinkNetwork, false,
         {"DeleteReportPane", "~battle", "~operation", "next battle waiting screen"}},
    };
    // This fixture does not make the save folder as SaveCommands does, and without it no autosave
    // could appear.
    std::filesystem::create_directories(folder / "Saved Games");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddBattle()->handOver = c.handOver;
        if (c.operation)
            AddOperation()->over = c.operationOver;
        controller->linkType = c.link;
        controller->isHost = c.host;
        controller->playerMode = 2;
        // These three starting values differ from what the command may set, so the checks below
        // can tell a changed value from one left alone.
        controller->sessionState = 9;
        controller->timerStart = 5;
        controller->secondHalf = false;
        log.clear();
        controller->Command(kCommandResultsRead);
        EXPECT_EQ(Steps(), c.expected);
        // The game ends here: its last state is kept as the autosave.
        EXPECT_EQ(std::filesystem::exists(AutoSavePath(c.operation)), !c.operation || c.operationOver);
        // Cases share the same autosave path, so a file left here would make a later case look as
        // if it had saved.
        std::filesystem::remove(AutoSavePath(c.operation));
        // The fields are checked just for operations that go on. Over the network the timer
        // returns to 0 and secondHalf stays false; at one machine secondHalf becomes true and the
        // timer keeps its 5.
        if (c.operation && !c.operationOver && !c.handOver) {
            EXPECT_EQ(controller->secondHalf, c.link != kLinkNetwork);
            EXPECT_EQ(controller->timerStart, c.link == kLinkNetwork ? 0u : 5u);
            if (c.link == kLinkNetwork && c.host) {
                // State 2 is the one with which
                // AnAcceptedPasswordOpensTheBattleOrHostsTheNetworkGame lets a host with an
                // operation straight into the battle, without the waiting screen.
                EXPECT_EQ(controller->sessionState, 2);
            }
        }
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

TEST_F(CommandDispatch, TheFinalAutosaveIsWrittenAsAGameAgainstTheComputer)
{
    std::filesystem::create_directories(folder / "Saved Games");
    // A hand-over by mail leaves the battle alive after the results, which the second save below
    // needs for its comparison.
    AddBattle()->handOver = true;
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    controller->Command(kCommandResultsRead);
    // The file is written as a one-player game, but the controller's own values must be the old
    // ones again afterwards.
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->linkType, kLinkMail);
    // Read before the second save, which writes to the same path.
    std::vector<uint8_t> written = ScratchFolder::ReadFile(AutoSavePath());
    ASSERT_FALSE(written.empty());

    // The same game saved by one player against the computer.
    controller->playerMode = 1;
    controller->linkType = kLinkSameMachine;
    controller->AutoSave(false);
    EXPECT_EQ(ScratchFolder::ReadFile(AutoSavePath()), written);
}

TEST_F(CommandDispatch, TheNextMailBattleIsGeneratedFromTheFilesCheckValue)
{
    AddBattle();
    uint32_t seed = 0;
    // The hook runs when the next battle is about to be made, which is when the seed matters;
    // after the command the generator may have moved on.
    AddOperation()->onNextBattle = [&] { seed = GetRandomSeed(); };
    controller->linkType = kLinkMail;
    controller->playerMode = 2;
    controller->mailCheckValue = 123456;
    // A different seed is set first, so that 123456 in the hook can only have come from the mail
    // file's check value.
    SetRandomSeed(1);
    controller->Command(kCommandResultsRead);
    EXPECT_EQ(seed, 123456u);
}
