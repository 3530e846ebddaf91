// The controller's own commands: the road between the screens, saving, the
// answers of the message boxes and what follows the results.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "foundation/random.h"
#include "controller/briefing_screen.h"
#include "controller/game_file.h"
#include "game/game_file_header.h"
#include "game/message_box.h"
#include "game/net_protocol.h"
#include "controller/network_screens.h"
#include "controller/played_game_fixture.h"
#include "controller/scenario_list.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "object_serial.h"
#include "view/battle_strip.h"

using namespace gametest;

namespace {

// The file chooser answers with the paths the test gives, then cancels.
class ChosenPaths final : public FileDialogService {
public:
    // Both questions are answered from the same queue, so the order in which a test adds its paths
    // is the order of the dialogs, whether they open or save.
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString& path) override { return Next(path); }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString& path) override { return Next(path); }
    std::deque<std::string> paths;

private:
    bool Next(PString& path)
    {
        // With no path left the answer is a cancel: false, and the caller's path is not touched. A
        // test that wants the player to choose nothing leaves the queue empty.
        if (paths.empty())
            return false;
        path.AssignView(paths.front());
        paths.pop_front();
        return true;
    }
};

// A pane that says when it is gone.
class WatchedPane final : public Pane {
public:
    // Lowers the flag as well, so a flag can be used again for a later pane. The flag has to
    // outlive the pane, whose destructor raises it.
    explicit WatchedPane(bool& gone) : gone_(gone) { gone_ = false; }
    ~WatchedPane() override { gone_ = true; }

private:
    bool& gone_;
};

}  // namespace

// Drives the controller by its commands and looks at what is left: the panes, the message box, the
// battle and operation in memory, and the files in the test's own folder. Most tests call Command
// directly, and Drain follows where work may still be queued.
class CommandDispatch : public PlayedGameTest {
protected:
    void SetUp() override
    {
        PlayedGameTest::SetUp();
        Start();
        Drain();
        // From here the controller's file dialogs reach the queue of this fixture, and no real
        // dialog waits for a player.
        SetFileDialogService(&dialogs);
        std::filesystem::create_directories(folder / "Saved Games");
    }
    void TearDown() override
    {
        // The service belongs to this fixture, so it is taken out before the fixture goes.
        // Otherwise the next user of the dialogs would be left with a pointer to a deleted object.
        SetFileDialogService(nullptr);
        PlayedGameTest::TearDown();
    }

    // Counts from the start of the test, not since the last look, so a second beep would be seen
    // as 2.
    int Beeps() const { return backend->BeepCount(); }
    // Looks in the main picture of the front end, while RootOffers looks in the screen root, where
    // the briefings and the players screen stand. A button in one is not found by the other.
    bool Offers(int32_t command) { return ButtonFor(Front().MainPicture(), command) != nullptr; }
    bool RootOffers(int32_t command) { return ButtonFor(Root(), command) != nullptr; }
    // Gives null when there is no front end or another screen is shown, so the tests use it to
    // tell whether the selection screen is open. Only direct children of the main picture are
    // looked at.
    ScenarioList* List()
    {
        PicturePane* picture = Front().MainPicture();
        for (int32_t i = 0; picture != nullptr && i < picture->ChildCount(); ++i)
            if (auto* list = dynamic_cast<ScenarioList*>(picture->ChildAtIndex(i)))
                return list;
        return nullptr;
    }
    // The selection screen over a fresh menu, its list read from the folders.
    void ShowSelection()
    {
        // A fresh menu first, so that files written since the last look are in the list when the
        // selection screen opens.
        controller->BuildMainMenu(true);
        controller->Command(kCommandSelectionScreen);
        Drain();
        ASSERT_NE(List(), nullptr);
    }
    // A click on the list's row: the quick battle is row 0 of the battles.
    void ChooseRow(int32_t list, int32_t row)
    {
        ScenarioList* shown = List();
        ASSERT_NE(shown, nullptr);
        Click(shown->ListButton(list));
        Rect bounds = shown->GetScreenBounds();
        // The first row starts 65 pixels below the top of the list, and the click goes 5 pixels
        // into the row asked for. A row of -1 switches the list and clicks no row, which the check
        // below expects to leave nothing selected.
        if (row >= 0)
            Click(platform::Point{bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight * row + 5});
        ASSERT_EQ(shown->SelectedRow(list), row);
    }
    // The game in memory written as a scenario the list offers, and gone
    // from memory.
    void WriteScenario(const std::string& name)
    {
        // An operation decides the file type even when a battle is in memory too, because the
        // battle is then saved as part of it.
        const bool operation = CurrentOperation() != nullptr;
        PString255 title(name);
        FileStream* file = controller->Files().CreateNamedFile(operation ? kOperationFileType : kBattleFileType,
                                                                &title, gScenariosFolder.CStr(),
                                                                kFileModeWritePackedHeader);
        ASSERT_NE(file, nullptr);
        controller->SaveGame(*file);
        // The result of Close is checked because a write may fail as late as here, and the tests
        // would then read an incomplete file.
        EXPECT_TRUE(file->Close());
        delete file;
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
    }
    std::filesystem::path ScenarioPath(const std::string& name, bool operation = false) const
    {
        // Operations end in .vhy and battles in .vhx, matching the file type chosen in
        // WriteScenario.
        return folder / std::string(gScenariosFolder.View()) / (name + (operation ? ".vhy" : ".vhx"));
    }
    // The game in memory written as the e-mail file the other player sends,
    // and gone from memory.
    std::string WriteMailFile()
    {
        PString255 name(std::string_view("Turn"));
        FileStream* file = controller->Files().CreateNamedFile(nullptr, &name, gMailFolder.CStr(), kFileModeWriteMail);
        // An ASSERT returns without a value and cannot stand in a function that returns a string,
        // so the failure is noted here and an empty path is returned below.
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return {};
        controller->SaveGame(*file);
        EXPECT_TRUE(file->Close());
        delete file;
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        return (folder / std::string(gMailFolder.View()) / "Turn.txt").string();
    }
    // The save-name panel open with the name typed in.
    void TypeSaveName(const std::string& name)
    {
        // A panel already open is used again, even one hidden behind a message box. A new one is
        // opened for the kind of save that mailSave names, so a test sets that flag before it
        // calls this.
        if (Front().SavePanel() == nullptr)
            controller->OpenSaveNamePanel(controller->mailSave);
        ASSERT_NE(Front().SaveNameField(), nullptr);
        // The panel may propose a name, and AppendText would add to it.
        Front().SaveNameField()->Clear();
        Front().SaveNameField()->AppendText(PString255(name));
    }
    // A hidden panel still exists, as while the overwrite question is asked, so both its presence
    // and its visibility are tested.
    bool SavePanelShown() { return Front().SavePanel() != nullptr && Front().SavePanel()->IsVisible(); }
    // A briefing text of so many lines.
    static void GiveBriefing(std::vector<uint8_t>& text, int32_t lines = 1)
    {
        // Each line ends in a return. The text is written straight into the data of the battle or
        // operation, so the index used by the caller decides whose briefing it is: 0 German, 1
        // Allied, 2 general.
        std::string all;
        for (int32_t i = 0; i < lines; ++i)
            all += "Tenez le pont.\r";
        text.assign(all.begin(), all.end());
    }

    ChosenPaths dialogs;
    bool markersGone[4] = {};   // outlive the panes, which go with the application
};

// --- Front end

TEST_F(CommandDispatch, MainMenuAndMultiplayerButtonsOpenTheirScreens)
{
    controller->Command(kCommandSelectionScreen);
    EXPECT_NE(List(), nullptr);
    EXPECT_TRUE(Offers(kCommandPlayChosen));
    controller->Command(kCommandMultiplayerScreen);
    EXPECT_EQ(List(), nullptr);
    EXPECT_TRUE(Offers(kCommandLoadMailGame));
    EXPECT_TRUE(Offers(kCommandAddressScreen));
    controller->Command(kCommandAddressScreen);
    ASSERT_NE(Front().Network().AddressField(0), nullptr);
    // The typed address is the one joined.
    const char* parts[] = {"10", "0", "0", "7"};
    for (int32_t i = 0; i < NetworkScreens::kAddressFields; ++i) {
        Front().Network().AddressField(i)->Clear();
        Front().Network().AddressField(i)->AppendText(PString15(std::string_view(parts[i])));
    }
    // Nobody hosts there: the player is told.
    controller->Command(kCommandJoinNetworkGame);
    EXPECT_EQ(controller->options[kOptionOpponentAddress + 0], 10);
    EXPECT_EQ(controller->options[kOptionOpponentAddress + 3], 7);
    EXPECT_EQ(BoxShown(), kMessageBoxCannotJoin);
    // Going back to the orders mode closes the message box, here and in the tests that follow.
    controller->SetScreenMode(kScreenModeOrders);
    // The serial shows that the command for nothing left this very screen standing and did not
    // build another like it.
    const uint64_t screen = SerialOf(Front().Network().NetworkScreen());
    ASSERT_NE(screen, 0u);
    controller->Command(kCommandNothing);
    EXPECT_EQ(SerialOf(Front().Network().NetworkScreen()), screen);
    EXPECT_EQ(Beeps(), 0);
    // A command whose button does not exist is answered with a beep. The count was 0 just before,
    // so the beep is this command's.
    controller->Command(kCommandReplay);   // no replay button exists
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(CommandDispatch, BackAndCancelEndTheGameAndRebuildTheMenu)
{
    struct Case {
        int32_t command;
        bool keepsBackground;
    };
    const Case cases[] = {
        // Back keeps the background: only the buttons are rebuilt.
        {kCommandBackToMenu, true},
        {kCommandCancelNetwork, false},
        {kCommandAbandonToMenu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        controller->BuildMainMenu(true);
        controller->Command(kCommandMultiplayerScreen);
        // The place of the row in the table gives each case a flag of its own, 0 to 2. This needs
        // the loop to go by reference, since a copy would not lie in the array.
        bool& backgroundGone = markersGone[&c - cases];
        // The marker is a child of the front end's root and is deleted with it. Its flag therefore
        // tells whether the background was kept or made anew, which the rebuilt menu alone would
        // not show.
        auto* marker = new WatchedPane(backgroundGone);
        marker->Init(Front().FrontEndRoot(), 0, 0, 1, 1);
        if (c.command == kCommandCancelNetwork)
            Front().ShowNextBattleWaitingScreen();
        // Gives the command something to clear away: a battle with its panel, an operation and,
        // below, a screen mode other than orders.
        AddGameBattle().BuildBattlePanel();
        AddGameOperation();
        controller->screenMode = kScreenModePlayback;
        controller->Command(c.command);
        // Panes may be deleted later than the command that drops them, so the flag is read after
        // the queue has run.
        Drain();
        EXPECT_EQ(CurrentBattle(), nullptr);
        EXPECT_EQ(CurrentOperation(), nullptr);
        EXPECT_EQ(controller->screenMode, kScreenModeOrders);
        EXPECT_TRUE(MenuShown());
        EXPECT_EQ(Front().Network().NetworkScreen(), nullptr);
        EXPECT_EQ(backgroundGone, !c.keepsBackground);
    }
}

TEST_F(CommandDispatch, TheEditorButtonLeavesTheFrontEndForTheEditor)
{
    controller->BuildMainMenu(true);
    controller->Command(kCommandEditor);
    EXPECT_FALSE(Front().HasFrontEnd());
    ScenarioEditor* editor = CurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->rootPane, nullptr);
    // Leaving the front end for the editor ends the title music too.
    EXPECT_EQ(controller->TitleMusic(), nullptr);

    // Closing it deletes the battle it may have made and goes back to the menu.
    AddGameBattle();
    controller->CloseEditor(false);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_TRUE(MenuShown());
    // Kept: no menu is built.
    Front().DeleteFrontEnd();
    // With true the editor closes without building a menu. The front end was deleted just before,
    // so a menu found below could only be one that CloseEditor made.
    controller->OpenEditor(false);
    ASSERT_NE(CurrentEditor(), nullptr);
    controller->CloseEditor(true);
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_FALSE(Front().HasFrontEnd());
}

TEST_F(CommandDispatch, PlayTakesTheChosenRow)
{
    // A file whose header the list takes but whose game cannot be read.
    {
        PString255 title(std::string_view("Broken"));
        FileStream* file = controller->Files().CreateNamedFile(kBattleFileType, &title, gScenariosFolder.CStr(),
                                                                kFileModeWritePackedHeader);
        ASSERT_NE(file, nullptr);
        // The header is a valid one with default values, which is enough for the file to be
        // listed. The fault lies in the first byte after it and is met only when the game is read.
        WriteGameFileHeader(*file, GameFileHeader{});
        file->WriteByte(0xFF);   // a reserved byte set
        EXPECT_TRUE(file->Close());
        delete file;
    }
    ShowSelection();
    ChooseRow(ScenarioList::kOperations, -1);   // no row chosen
    // With no row chosen the command does nothing: the list stays and no box appears.
    controller->Command(kCommandPlayChosen);
    EXPECT_NE(List(), nullptr);
    EXPECT_EQ(Box(), nullptr);

    // Row 0 of the battles is the quick battle, so the broken file, the single scenario written,
    // is row 1.
    ChooseRow(ScenarioList::kBattles, 1);
    controller->Command(kCommandPlayChosen);
    // The refusal is shown again over the rebuilt menu.
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(BoxShown(), kMessageBoxDamagedFile);
    EXPECT_EQ(CurrentBattle(), nullptr);

    ShowSelection();
    ChooseRow(ScenarioList::kBattles, 0);
    controller->Command(kCommandPlayChosen);
    // The quick battle's set-up, in the editor.
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_NE(CurrentEditor(), nullptr);
}

// A listed battle whose body cannot be unpacked and an e-mail file whose
// checksum is wrong both say so, and the menu stays.
TEST_F(CommandDispatch, AFileThatCannotBeOpenedIsReportedDamaged)
{
    AddGameBattle();
    WriteScenario("Caen");
    const std::filesystem::path listed = ScenarioPath("Caen");
    // Cuts 40 bytes off the end. The header at the start stays whole, so the battle is still
    // listed and the damage comes to light on unpacking.
    std::filesystem::resize_file(listed, std::filesystem::file_size(listed) - 40);
    const std::filesystem::path mail = folder / std::string(gMailFolder.View()) / "Damaged.txt";
    // 200 letters A are readable text but carry no checksum that fits, so the e-mail file is
    // refused before a game is read from it.
    ScratchFolder::WriteFile(mail, std::vector<uint8_t>(200, 'A'));
    struct Case {
        const char* name;
        int32_t command;
        bool chosen;
        bool damaged;
    };
    const Case cases[] = {
        {"listed battle, nothing chosen", kCommandPlayChosen, false, false},
        {"listed battle, damaged", kCommandPlayChosen, true, true},
        {"e-mail file, nothing chosen", kCommandLoadMailGame, false, false},
        {"e-mail file, damaged", kCommandLoadMailGame, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSelection();
        // The unchosen row of the battle case shows the operations with nothing selected. The
        // unchosen e-mail case adds no path, which makes the file dialog answer with a cancel.
        if (c.command == kCommandPlayChosen)
            ChooseRow(c.chosen ? ScenarioList::kBattles : ScenarioList::kOperations, c.chosen ? 1 : -1);
        else if (c.chosen)
            dialogs.paths.push_back(mail.string());
        controller->Command(c.command);
        // BoxShown gives -1 when no box is up. Choosing nothing is no error, so neither a box nor
        // a beep may follow it.
        EXPECT_EQ(BoxShown(), c.damaged ? kMessageBoxDamagedFile : -1);
        EXPECT_EQ(Beeps(), 0);
        EXPECT_EQ(CurrentBattle(), nullptr);
        EXPECT_NE(List(), nullptr);
        controller->SetScreenMode(kScreenModeOrders);
    }
}

// Whether a chosen game starts with its general briefing depends on two things: the game must be
// fresh, and there must be a general text. The text comes from the operation if there is one, else
// from the battle.
TEST_F(CommandDispatch, AChosenGameGoesToItsGeneralBriefingOrToThePlayersScreen)
{
    struct Case {
        bool operation;
        bool battle;
        bool atSetUp;
        bool general;
        bool briefing;
    };
    const Case cases[] = {
        {false, true, true, true, true},
        {false, true, true, false, false},
        // A game in progress is not fresh: no briefing.
        {false, true, false, true, false},
        // An operation whose battle is still to be generated is fresh.
        {true, false, true, true, true},
        {true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + std::to_string(c.battle) + std::to_string(c.atSetUp));
        // The folder is emptied for each case so that the row numbers hold: a battle called Choice
        // is row 1 below the quick battle, an operation is row 0 of its list.
        std::filesystem::remove_all(folder / std::string(gScenariosFolder.View()));
        std::filesystem::create_directories(folder / std::string(gScenariosFolder.View()));
        // One case writes an operation without a battle. The check for a current battle further
        // down then shows that loading it generated one.
        if (c.battle) {
            Battle& battle = AddGameBattle();
            battle.setupPhase = c.atSetUp;
            // In a game with an operation the text is given to the operation alone, so a briefing
            // that appears must have been taken from there.
            if (c.general && !c.operation)
                GiveBriefing(battle.briefings[2]);
        }
        if (c.operation) {
            Operation& operation = AddGameOperation();
            if (c.general)
                GiveBriefing(operation.briefings[2]);
        }
        // No side is chosen yet at this point of the road. The briefing, or the players screen in
        // its place, comes before that choice.
        controller->localSide = 2;
        controller->turnSeed = 1234;
        WriteScenario("Choice");
        ShowSelection();
        ChooseRow(c.operation ? ScenarioList::kOperations : ScenarioList::kBattles, c.operation ? 0 : 1);
        controller->Command(kCommandPlayChosen);
        Drain();
        ASSERT_NE(CurrentBattle(), nullptr);
        if (c.briefing) {
            // The selection screen waits beneath for the briefing's back button.
            EXPECT_TRUE(Front().HasFrontEnd());
            EXPECT_FALSE(Front().FrontEndRoot()->IsVisible());
            EXPECT_TRUE(RootOffers(kCommandGeneralBriefingDone));
        } else {
            EXPECT_FALSE(Front().HasFrontEnd());
            EXPECT_TRUE(RootOffers(kCommandPlayAllied));
        }
        // A scenario chosen here is this machine's own: its seed is taken.
        EXPECT_EQ(controller->turnSeed, 1234);
        EXPECT_EQ(gChosenScenario, 0);
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
    }
}

// --- Briefings and the players' road

TEST_F(CommandDispatch, BriefingButtonsLeadOnToThePlayersOrThePassword)
{
    Battle& battle = AddGameBattle();
    // 80 lines need more than one page, so that the page buttons have somewhere to go.
    GiveBriefing(battle.briefings[2], 80);
    controller->localSide = 2;
    Front().ShowBriefing(0, true, false, kCommandGeneralBriefingDone, false);
    ASSERT_NE(Front().Briefing().View(), nullptr);
    ASSERT_GT(Front().Briefing().View()->PageCount(), 1);
    controller->Command(kCommandBriefingPageForward);
    EXPECT_EQ(Front().Briefing().View()->Page(), 1);
    controller->Command(kCommandBriefingPageBack);
    EXPECT_EQ(Front().Briefing().View()->Page(), 0);
    controller->Command(kCommandGeneralBriefingDone);
    EXPECT_EQ(Front().Briefing().View(), nullptr);
    // The general briefing is done and no side is known yet, so the players screen with its side
    // buttons comes next.
    EXPECT_TRUE(RootOffers(kCommandPlayAllied));

    // Two players and a chosen side: after the side's own briefing the next step is the password,
    // not the players screen.
    controller->playerMode = 2;
    controller->localSide = 0;
    Front().ShowBriefing(0, false, false, kCommandSideBriefingDone, true);
    controller->Command(kCommandSideBriefingDone);
    EXPECT_EQ(Front().Briefing().View(), nullptr);
    EXPECT_NE(PasswordField(), nullptr);

    // The battle's own briefing key hid the battle; done, it shows again.
    battle.BuildBattlePanel();
    battle.ShowBattleView(false);
    // The panes are kept this time, as the battle screen lies hidden beneath and has to come back
    // when the briefing is done.
    Front().ShowBriefing(0, true, true, kCommandBattleBriefingDone, false);
    // Throws away the calls made while the battle was hidden, so the single ShowView below belongs
    // to the command.
    view.Take();
    controller->Command(kCommandBattleBriefingDone);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(view.Take(), (Calls{"ShowView"}));
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsVisible());
}

TEST_F(CommandDispatch, TheGeneralBriefingsBackButtonReturnsToTheSelectionScreen)
{
    ShowSelection();
    AddGameBattle();
    // Hides the selection screen as it is while the briefing of a chosen game lies over it.
    Front().SetFrontEndVisible(false);
    Front().ShowBriefing(2, true, false, kCommandGeneralBriefingDone, false);
    // Any mode other than orders will do: the back button has to put the mode back.
    controller->screenMode = 3;
    controller->Command(kCommandBriefingBack);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(Front().FrontEndRoot()->IsVisible());
    EXPECT_NE(List(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);

    // Without the front end beneath: the main menu, then the selection screen.
    Front().DeleteFrontEnd();
    // The battle went with the first press, so a new one is needed to see that this press deletes
    // it as well.
    AddGameBattle();
    Front().ShowBriefing(2, true, false, kCommandGeneralBriefingDone, false);
    controller->Command(kCommandBriefingBack);
    Drain();
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_TRUE(Front().FrontEndRoot()->IsVisible());
    EXPECT_NE(List(), nullptr);
}

TEST_F(CommandDispatch, SideButtonsChooseTheSideAndTheTimeLimitFollowsTheConnection)
{
    AddGameBattle();
    controller->playerMode = 0;   // players and connection still to choose
    // The side buttons store the side as a number, 1 for the Allied and 0 for the German, and open
    // the connection choice. The second press shows that the side can still be changed from there.
    controller->Command(kCommandPlayAllied);
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_NE(Front().Setup().ConnectionChoice(), nullptr);
    controller->Command(kCommandPlayGerman);
    EXPECT_EQ(controller->localSide, 0);
    ASSERT_NE(Front().Setup().ConnectionChoice(), nullptr);
    // This pointer is used through the commands below, which show and hide the same menu and must
    // not rebuild it.
    PopupMenu* limit = Front().Setup().TimeLimitChoice();
    ASSERT_NE(limit, nullptr);
    controller->Command(kCommandHideTimeLimit);
    EXPECT_FALSE(limit->IsVisible());
    controller->Command(kCommandNetworkChoice);
    EXPECT_TRUE(limit->IsVisible());
    // Hidden again first, since the network choice has just shown it. Without this step the
    // command to show it could do nothing and still pass.
    controller->Command(kCommandHideTimeLimit);
    controller->Command(kCommandShowTimeLimit);
    EXPECT_TRUE(limit->IsVisible());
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
        bool briefing;
    };
    // The side briefing comes up in a battle at set-up that has a text for the side. A later
    // battle of a network operation goes straight to the password, while a later battle of an
    // e-mail operation shows the briefing again.
    const Case cases[] = {
        {"fresh battle", false, true, kLinkSameMachine, true, true, true},
        {"no side briefing", false, true, kLinkSameMachine, false, true, false},
        {"battle in progress", false, true, kLinkSameMachine, true, false, false},
        {"network operation, first battle", true, true, kLinkNetwork, true, true, true},
        {"network operation, later battle", true, false, kLinkNetwork, true, true, false},
        {"mail operation, later battle", true, false, kLinkMail, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = AddGameBattle();
        battle.setupPhase = c.atSetUp;
        // The battle gets the text in the operation cases too, so a missing briefing there is due
        // to the turn and the connection and not to a missing text.
        if (c.sideBriefing)
            GiveBriefing(battle.briefings[1]);
        if (c.operation) {
            Operation& operation = AddGameOperation();
            // The turn of an operation counts its battles: 1 is the first, 2 a later one.
            operation.turn = c.firstBattle ? 1 : 2;
            if (c.sideBriefing)
                GiveBriefing(operation.briefings[1]);
        }
        controller->localSide = 1;
        controller->playerMode = 2;
        controller->linkType = c.link;
        controller->Command(kCommandConnectionChosen);
        // Each case ends at exactly one of the two, the briefing or the password field, so both
        // are checked against the same expectation.
        EXPECT_EQ(RootOffers(kCommandSideBriefingDone), c.briefing);
        EXPECT_EQ(PasswordField() != nullptr, !c.briefing);
        Front().DeleteScreenRoot();
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
    }
}

TEST_F(CommandDispatch, AtOneMachineTheSideThatStillBuysGoesFirst)
{
    Battle& battle = AddGameBattle();
    // Just side 1 has still to buy while side 0 is the one chosen, so the command has to change
    // the side.
    battle.stillToPurchase[1] = true;
    controller->playerMode = 2;
    controller->linkType = kLinkSameMachine;
    controller->localSide = 0;
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_NE(PasswordField(), nullptr);
    // Both still buying, or by e-mail: the side stays.
    battle.stillToPurchase[0] = true;
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->localSide, 1);
    battle.stillToPurchase[1] = false;
    // Now side 0 alone still buys, which at one machine would change the side to 0. By e-mail the
    // other side sits at another machine, so side 1 stays.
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
        bool opened;
        bool replayed;
    };
    // Five recorded events are played back only in a battle that goes on. With the last turn
    // passed or a cease-fire agreed the battle opens without playback, and while a side still buys
    // it does not open at all.
    const Case cases[] = {
        {"fresh turn", 0, false, 0, false, true, false},
        {"recorded turn", 5, false, 0, false, true, true},
        {"battle over", 5, true, 0, false, true, false},
        {"cease-fire agreed", 5, false, 1, false, true, false},
        {"still buying", 5, false, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = AddGameBattle();
        battle.setupPhase = false;
        // The number of recorded events is what tells a turn already played from a fresh one. It
        // must be the same after the command, as starting the playback may not use the record up.
        for (int32_t i = 0; i < c.events; ++i)
            battle.events.NewEvent(i, 0);
        if (c.over)
            battle.turn = battle.lastTurn + 1;
        // A state of 1 on both sides is an agreed cease-fire, while 1 on one side alone is just an
        // offer.
        battle.surrenderState[0] = battle.surrenderState[1] = c.surrender;
        battle.stillToPurchase[0] = c.buying;
        controller->playerMode = 2;
        controller->localSide = 0;
        controller->screenMode = kScreenModeOrders;
        controller->Command(kCommandStartBattle);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip != nullptr, c.opened);
        // A recorded turn is played back, unless the battle ended with it.
        EXPECT_EQ(controller->screenMode == kScreenModePlayback, c.replayed);
        EXPECT_EQ(battle.RecordedEventCount(), c.events);
        EXPECT_NE(PasswordField(), nullptr);
        Front().DeleteScreenRoot();
        controller->SetScreenMode(kScreenModeOrders);
        controller->SetBattle(nullptr);
    }
    // Without a battle the command must not open the password panel, or in fact anything else.
    controller->Command(kCommandStartBattle);   // no battle
    EXPECT_EQ(Root(), nullptr);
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
        bool opened;
        bool hosting;
        bool endChecked;
        bool counted;   // the finished battle counted for the operation already
    };
    // The password leads one of three ways: the battle opens, a network host waits for the other
    // player, or a side that still buys goes to the purchase screen. A host whose operation is
    // already running has its connection and opens the battle at once, without a check of its end.
    const Case cases[] = {
        {"against the computer", kLinkSameMachine, true, false, true, 0, 1, true, false, true, true},
        {"hot seat", kLinkSameMachine, true, false, true, 0, 2, true, false, true, false},
        {"e-mail", kLinkMail, true, false, true, 0, 2, true, false, true, true},
        {"network host", kLinkNetwork, true, false, false, 0, 2, false, true, false, false},
        {"network host buying", kLinkNetwork, true, true, false, 0, 2, false, false, false, false},
        {"network host, running operation", kLinkNetwork, true, false, true, 2, 2, true, false, false, false},
        {"network host, operation not running", kLinkNetwork, true, false, true, 0, 2, false, true, false, false},
        {"network joiner buying", kLinkNetwork, false, true, false, 0, 2, false, false, false, false},
        {"network joiner", kLinkNetwork, false, false, false, 0, 2, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = AddGameBattle();
        battle.setupPhase = false;
        battle.stillToPurchase[1] = c.buying;
        // Over: checking its end shows the results.
        battle.turn = battle.lastTurn + 1;
        // The last turn is already passed, so the report panel appears as soon as the end is
        // checked and serves as the sign that it was.
        Operation* operation = c.operation ? &AddGameOperation() : nullptr;
        if (operation != nullptr)
            operation->turn = 2;
        controller->localSide = 1;
        controller->linkType = c.link;
        controller->isHost = c.host;
        controller->sessionState = c.session;
        controller->playerMode = c.players;
        controller->screenMode = kScreenModeOrders;
        controller->Command(kCommandPasswordGiven);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip != nullptr, c.opened);
        // The network screen is up only while the host waits for the other player. It is the
        // waiting itself that is tested, as no one joins here.
        EXPECT_EQ(Front().Network().NetworkScreen() != nullptr, c.hosting);
        EXPECT_EQ(BattleScreenOf(battle).reportPanel != nullptr, c.endChecked);
        // A side that still buys goes to the purchase screen.
        EXPECT_EQ(battle.stillToPurchase[1], false);
        // The purchase screen belongs to the editor, so a current editor is the sign of it. The
        // mark for buying is cleared in all cases, since this side has now gone there.
        EXPECT_EQ(CurrentEditor() != nullptr, c.buying);
        // The operation starts at turn 2. In the hot seat the check of the end counts the battle
        // and the turn becomes 3, while against the computer and by e-mail it stays 2.
        if (operation != nullptr && c.endChecked) {
            EXPECT_EQ(operation->turn, c.counted ? 2 : 3);
        }
        net.Close();   // a host listens until then
        // Puts away what the different ways may have opened, so the next case starts with neither
        // an editor nor a waiting screen. Deleting one that was not opened is part of this, as no
        // case opens them all.
        controller->DeleteEditor();
        Front().Network().DeleteNetworkScreen();
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        Drain();
    }
}

TEST_F(CommandDispatch, AWrongPasswordOrAPlaybackStopsThere)
{
    Battle& battle = AddGameBattle();
    battle.setupPhase = false;
    battle.turn = battle.lastTurn + 1;
    controller->playerMode = 2;
    controller->localSide = 0;
    // Taken before any check, this word becomes the password of side 0, and the words typed below
    // are compared with it.
    ASSERT_TRUE(controller->TakePassword(PString63(std::string_view("Rommel"))));
    controller->Command(kCommandSideBriefingDone);
    ASSERT_NE(PasswordField(), nullptr);
    PasswordField()->AppendText(PString63(std::string_view("Monty")));
    controller->Command(kCommandPasswordGiven);
    // A wrong word costs a beep and nothing more: the panel stays for another try and the battle
    // stays closed.
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(BattleScreenOf(battle).screenStrip, nullptr);
    EXPECT_NE(PasswordField(), nullptr);
    // The battle screen started the playback: its end is checked later.
    PasswordField()->AppendText(PString63(std::string_view("Rommel")));
    // The right word was appended, not put in place of the first. The battle opens below, so the
    // refused word can no longer have been in the field.
    controller->screenMode = kScreenModePlayback;
    controller->Command(kCommandPasswordGiven);
    EXPECT_NE(BattleScreenOf(battle).screenStrip, nullptr);
    // The last turn is passed, so a check of the end would have built the report panel. It is
    // absent because the playback has to run first.
    EXPECT_EQ(BattleScreenOf(battle).reportPanel, nullptr);
}

// --- E-mail games

TEST_F(CommandDispatch, LoadingTheOpponentsMailFile)
{
    controller->BuildMainMenu(true);
    // Nothing chosen, then a file that is no e-mail file.
    controller->Command(kCommandLoadMailGame);
    // The dialog had no path to give, which is a cancel by the player and so neither a beep nor a
    // box.
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Box(), nullptr);
    const std::filesystem::path junk = folder / std::string(gMailFolder.View()) / "Junk.txt";
    ScratchFolder::WriteFile(junk, std::vector<uint8_t>(200, 'A'));
    dialogs.paths.push_back(junk.string());
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(BoxShown(), kMessageBoxDamagedFile);
    controller->SetScreenMode(kScreenModeOrders);

    // A file that cannot be read: back to a game against the computer.
    {
        PString255 name(std::string_view("Empty"));
        FileStream* file =
            controller->Files().CreateNamedFile(nullptr, &name, gMailFolder.CStr(), kFileModeWriteMail);
        ASSERT_NE(file, nullptr);
        // Written through the e-mail mode, so the file itself is in order, unlike the junk above.
        // It holds a single byte and no game, and is refused with a different box.
        file->WriteByte(0);
        EXPECT_TRUE(file->Close());
        delete file;
    }
    dialogs.paths.push_back((folder / std::string(gMailFolder.View()) / "Empty.txt").string());
    controller->Command(kCommandLoadMailGame);
    EXPECT_EQ(BoxShown(), kMessageBoxOtherFamily);
    controller->SetScreenMode(kScreenModeOrders);
    // The failed load may not leave an e-mail game half set: link and number of players go back to
    // one player at this machine.
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_EQ(controller->playerMode, 1);

    // A file read: an e-mail game, straight to the battle without briefing.
    Battle& sent = AddGameBattle();
    sent.setupPhase = false;
    // Both sides agreed to a cease-fire before the file was written. The flag checked at the end
    // has to be set from this when the file is loaded.
    sent.surrenderState[0] = sent.surrenderState[1] = 1;
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    controller->localSide = 1;
    // WriteMailFile also deletes the battle, so the reference to it above must not be used from
    // here on.
    dialogs.paths.push_back(WriteMailFile());
    controller->BuildMainMenu(true);
    controller->Command(kCommandLoadMailGame);
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_NE(BattleScreenOf(*battle).screenStrip, nullptr);
    EXPECT_NE(PasswordField(), nullptr);
    // The file was written by side 1, so the player who loads it is the other side, 0.
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_TRUE(controller->ceaseFireAtMailLoad);
}

TEST_F(CommandDispatch, AFreshMailGameShowsItsBriefingFirst)
{
    Battle& sent = AddGameBattle();
    // The text is for side 0, the side that will load the file, although side 1 is the one that
    // writes it.
    GiveBriefing(sent.briefings[0]);
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    controller->localSide = 1;
    dialogs.paths.push_back(WriteMailFile());
    controller->BuildMainMenu(true);
    controller->Command(kCommandLoadMailGame);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_TRUE(RootOffers(kCommandMailBriefingDone));
    // The battle screen stays closed while the briefing is read. The command that ends the
    // briefing opens it, together with the password panel.
    EXPECT_EQ(BattleScreenOf(*CurrentBattle()).screenStrip, nullptr);
    EXPECT_FALSE(controller->ceaseFireAtMailLoad);
    controller->Command(kCommandMailBriefingDone);
    EXPECT_EQ(Front().Briefing().View(), nullptr);
    EXPECT_NE(BattleScreenOf(*CurrentBattle()).screenStrip, nullptr);
    EXPECT_NE(PasswordField(), nullptr);
}

// --- Surrender and cease-fire

TEST_F(CommandDispatch, SurrenderAndCeaseFireAnswers)
{
    // The two states are those of side 0, who gives the answer, and side 1: 0 is nothing, 1 a
    // cease-fire offered and 2 a surrender. In the table a command changes the state of side 0
    // alone.
    struct Case {
        const char* name;
        int32_t command;
        int32_t link;
        int32_t players;
        int32_t before[2];
        int32_t after[2];
        bool ends;
        bool go;   // the turn sent to the other machine
    };
    // A surrender ends the battle at once except over the network, where the other machine has to
    // learn of it with the turn. An agreed cease-fire ends it at once only when both sides play at
    // this machine. Taking back a surrender clears a 2 but leaves a 1 as it is.
    const Case cases[] = {
        {"surrender against the computer", kCommandSurrender, kLinkSameMachine, 1, {0, 0}, {2, 0}, true, false},
        {"surrender by e-mail", kCommandSurrender, kLinkMail, 2, {0, 0}, {2, 0}, true, false},
        // Over the network it goes with the turn: marked, then GO.
        {"surrender over the network", kCommandSurrender, kLinkNetwork, 2, {0, 0}, {2, 0}, false, true},
        {"no surrender", kCommandNoSurrender, kLinkNetwork, 2, {2, 1}, {0, 1}, false, false},
        {"no surrender keeps a cease-fire", kCommandNoSurrender, kLinkSameMachine, 1, {1, 1}, {1, 1}, false, false},
        {"cease-fire alone", kCommandCeaseFire, kLinkSameMachine, 1, {0, 0}, {1, 0}, false, false},
        {"cease-fire agreed, computer", kCommandCeaseFire, kLinkSameMachine, 1, {0, 1}, {1, 1}, true, false},
        {"cease-fire agreed, hot seat", kCommandCeaseFire, kLinkSameMachine, 2, {0, 1}, {1, 1}, true, false},
        {"cease-fire agreed, e-mail", kCommandCeaseFire, kLinkMail, 2, {0, 1}, {1, 1}, false, false},
        {"cease-fire agreed, network", kCommandCeaseFire, kLinkNetwork, 2, {0, 1}, {1, 1}, false, false},
        {"no cease-fire", kCommandNoCeaseFire, kLinkMail, 2, {1, 1}, {0, 1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = AddGameBattle();
        const uint64_t serial = battle.Serial();
        battle.setupPhase = false;
        battle.surrenderState[0] = c.before[0];
        battle.surrenderState[1] = c.before[1];
        controller->localSide = 0;
        controller->linkType = c.link;
        controller->playerMode = c.players;
        controller->screenMode = kScreenModeOrders;
        // Starts in the state for giving orders, so that the step to sending them can be seen.
        controller->sessionState = kNetStateOrders;
        controller->Command(c.command);
        // The battle may be over but must still be the same one, since its results have yet to be
        // read. The serial is compared because a new battle could have the old address.
        ASSERT_EQ(SerialOf(CurrentBattle()), serial);
        if (!c.ends) {
            EXPECT_EQ(controller->sessionState, c.go ? kNetStateSendingOrders : kNetStateOrders);
        }
        EXPECT_EQ(battle.surrenderState[0], c.after[0]);
        EXPECT_EQ(battle.surrenderState[1], c.after[1]);
        // The battle ends here: its last turn is behind it.
        EXPECT_EQ(battle.DataIsOver(), c.ends);
        controller->SetScreenMode(kScreenModeOrders);
        controller->SetBattle(nullptr);
    }
    // Without a battle, or before a side is chosen, nothing happens.
    controller->localSide = 2;
    Battle& battle = AddGameBattle();
    // The side is still 2 here, which is no index into the two states, so the commands must leave
    // both alone.
    for (int32_t command : {86, 87, 88, 89})
        controller->Command(command);
    EXPECT_EQ(battle.surrenderState[0], 0);
    EXPECT_EQ(battle.surrenderState[1], 0);
    EXPECT_FALSE(battle.DataIsOver());
    controller->SetBattle(nullptr);
    controller->localSide = 0;
    for (int32_t command : {86, 87, 88, 89, 97})
        controller->Command(command);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(Box(), nullptr);
}

// --- Saving

class SaveCommands : public CommandDispatch {
protected:
    // Each save test starts with a battle in memory and the name panel open for an ordinary save.
    // The view's calls up to here are thrown away, so Take gives what the save itself caused.
    void SetUp() override
    {
        CommandDispatch::SetUp();
        AddGameBattle();
        controller->OpenSaveNamePanel(false);
        view.Take();
    }
};

TEST_F(SaveCommands, ANewNameIsWrittenAndBecomesTheTitle)
{
    TypeSaveName("Caen");
    controller->Command(kCommandSaveAsked);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(view.Take(), (Calls{"SetSceneState 2"}));
    // Files put there by the tests hold a single byte, so a size above 1 means that a game was
    // written.
    EXPECT_GT(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}

TEST_F(SaveCommands, AnOperationIsSavedUnderItsOwnExtension)
{
    AddGameOperation();
    TypeSaveName("Market");
    controller->Command(kCommandSaveAsked);
    EXPECT_TRUE(std::filesystem::exists(folder / "Saved Games" / "Market.vhy"));
}

TEST_F(SaveCommands, AnotherGamesFileIsOverwrittenOnlyAfterAsking)
{
    // One byte stands for another game's file: a size still at 1 later means that nobody wrote
    // over it.
    ScratchFolder::WriteFile(folder / "Saved Games" / "Caen.vhx", {1});
    TypeSaveName("Caen");
    controller->title.AssignCString("Falaise");
    controller->Command(kCommandSaveAsked);
    // The panel is hidden behind the question and not closed, so a refusal can bring it back with
    // the name in it.
    EXPECT_FALSE(SavePanelShown());
    EXPECT_EQ(BoxShown(), GameController::kMessageBoxOverwrite);
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    // "NON": the panel again.
    controller->SetScreenMode(controller->messageBoxReturnMode);
    // After the refusal the panel is shown again and the file must be as it was. The command to
    // write, further down, is the accepting answer and does not ask a second time.
    controller->Command(kCommandSaveAgain);
    EXPECT_TRUE(SavePanelShown());
    EXPECT_EQ(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
    // "OUI": written.
    controller->Command(kCommandSaveWrite);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(view.Take(), (Calls{"SetSceneState 2"}));
    EXPECT_GT(std::filesystem::file_size(folder / "Saved Games" / "Caen.vhx"), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}

// Only the game's own last save is written over without a question; any
// other file of the name is someone's work, whatever the game's title.
TEST_F(SaveCommands, OnlyTheGamesOwnLastSaveIsOverwrittenWithoutAsking)
{
    const std::filesystem::path caen = folder / "Saved Games" / "Caen.vhx";
    // What lies under the name before the save is tried. The title is Caen in every case, so the
    // title cannot be what decides whether the question is asked.
    enum class Before { kNothing, kOwnSave, kOwnSaveReplaced, kScenarioOfTheTitle, kOwnSaveOfAnotherGame };
    struct Case {
        const char* name;
        Before before;
        bool asks;
    } cases[] = {
        {"no file of the name", Before::kNothing, false},
        {"the game's own last save", Before::kOwnSave, false},
        {"its own save since replaced by another program", Before::kOwnSaveReplaced, true},
        {"a scenario named as the game's title", Before::kScenarioOfTheTitle, true},
        {"the save of the game played before", Before::kOwnSaveOfAnotherGame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(caen);
        controller->title.AssignCString("Caen");
        switch (c.before) {
        case Before::kNothing:
            break;
        case Before::kOwnSave:
        case Before::kOwnSaveReplaced:
        case Before::kOwnSaveOfAnotherGame:
            TypeSaveName("Caen");
            controller->Command(kCommandSaveAsked);
            // The first save meets no file of the name and therefore no question. It makes the
            // file this game's own last save.
            ASSERT_EQ(Box(), nullptr);
            ASSERT_TRUE(std::filesystem::exists(caen));
            // The name stays the same and the content changes, which has to be enough for the file
            // to count as someone else's.
            if (c.before == Before::kOwnSaveReplaced)
                ScratchFolder::WriteFile(caen, {1});
            if (c.before == Before::kOwnSaveOfAnotherGame) {
                // Another game read in: the file is no longer this game's.
                const std::vector<uint8_t> own = ScratchFolder::ReadFile(caen);
                // The copy holds the same bytes as the save but lies elsewhere. Loading it starts
                // another game, while the file under the name stays exactly as the earlier game
                // left it.
                ScratchFolder::WriteFile(folder / "other.vhx", own);
                bool failed = false;
                FileStream* other = controller->Files().OpenChosenFile(
                    PString255((folder / "other.vhx").string()), kFileModeReadPackedHeader, failed);
                ASSERT_NE(other, nullptr);
                ASSERT_TRUE(controller->LoadGame(*other, nullptr));
                delete other;
                // Loading may have changed the title. Setting it again keeps the title equal to
                // the file's name, as in the other cases.
                controller->title.AssignCString("Caen");
            }
            break;
        case Before::kScenarioOfTheTitle:
            ScratchFolder::WriteFile(caen, {1});
            break;
        }
        // The whole content is kept for the comparison, because the size alone would not show a
        // save written over another of the same length.
        const std::vector<uint8_t> before = std::filesystem::exists(caen) ? ScratchFolder::ReadFile(caen)
                                                                          : std::vector<uint8_t>{};
        TypeSaveName("Caen");
        view.Take();
        controller->Command(kCommandSaveAsked);
        if (c.asks) {
            EXPECT_FALSE(SavePanelShown());
            EXPECT_EQ(BoxShown(), GameController::kMessageBoxOverwrite);
            EXPECT_EQ(ScratchFolder::ReadFile(caen), before);
        } else {
            EXPECT_EQ(Box(), nullptr);
            EXPECT_EQ(Front().SavePanel(), nullptr);
            EXPECT_GT(std::filesystem::file_size(caen), 1u);
        }
        controller->SetScreenMode(kScreenModeOrders);
        // After the question the panel is only hidden and would be used again by the next case, so
        // it is closed here.
        if (Front().SavePanel() != nullptr)
            Front().CloseSavePanel();
        if (CurrentBattle() == nullptr)
            AddGameBattle();
    }
}

// An empty name is refused with a beep. No box appears and no file is made, and the panel stays
// visible so that a name can be typed.
TEST_F(SaveCommands, AnEmptyNameWritesNothingAndKeepsThePanel)
{
    TypeSaveName("");
    controller->Command(kCommandSaveAsked);
    EXPECT_TRUE(SavePanelShown());
    EXPECT_TRUE(view.Take().empty());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Saved Games"));
}

TEST_F(SaveCommands, AMailSaveWritesTheTurnFileAndEndsTheGameHere)
{
    AddGameOperation();
    // The panel was opened for an ordinary save in the set-up and is used again here. The flag is
    // what makes the command write an e-mail turn.
    controller->mailSave = true;
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    ScratchFolder::WriteFile(folder / "PBEM" / "PBEM.txt", {1});
    TypeSaveName("PBEM");   // the proposed name overwrites without asking
    controller->Command(kCommandSaveAsked);
    // With the turn written the game goes on at the other player's machine. Battle and operation
    // leave memory, and the settings go back to one player against the computer.
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentOperation(), nullptr);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_GT(std::filesystem::file_size(folder / "PBEM" / "PBEM.txt"), 1u);
    EXPECT_FALSE(controller->mailSave);
    EXPECT_EQ(controller->playerMode, 1);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
}

TEST_F(SaveCommands, AnotherMailFileIsOverwrittenOnlyAfterAsking)
{
    controller->mailSave = true;
    // Unlike the proposed name PBEM, a name the player typed asks before it replaces a file that
    // is there.
    ScratchFolder::WriteFile(folder / "PBEM" / "Turn 3.txt", {1});
    TypeSaveName("Turn 3");
    controller->Command(kCommandSaveAsked);
    EXPECT_FALSE(SavePanelShown());
    EXPECT_EQ(BoxShown(), GameController::kMessageBoxOverwrite);
}

// Characters such as a full stop, an asterisk or a question mark become spaces in the file name.
// The search for an existing file has to use the cleaned name, or Victim.Save would find nothing
// and then replace Victim Save without a question.
TEST_F(SaveCommands, TheNameLookedForIsTheOneTheFileWillBeWrittenUnder)
{
    struct Case {
        const char* name;
        bool mail;
        const char* typed;
        const char* title;   // the game's own title, overwritten without asking
        bool asks;
    };
    const Case cases[] = {
        {"save, same name", false, "Victim Save", "Other", true},
        {"save, cleaned name", false, "Victim.Save", "Other", true},
        {"save, every cleaned character", false, "Victim*Save", "Other", true},
        {"save, the game's cleaned title on a file not its own", false, "Victim.Save", "Victim Save", true},
        {"mail, same name", true, "Victim Save", "Other", true},
        {"mail, cleaned name", true, "Victim?Save", "Other", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This file bears the cleaned name, whatever was typed. The ending and the folder depend
        // on the kind of save.
        std::filesystem::path existing = c.mail ? folder / "PBEM" / "Victim Save.txt"
                                                : folder / "Saved Games" / "Victim Save.vhx";
        ScratchFolder::WriteFile(existing, {1});
        controller->mailSave = c.mail;
        controller->title.AssignCString(c.title);
        TypeSaveName(c.typed);
        view.Take();
        controller->Command(kCommandSaveAsked);
        if (c.asks) {
            EXPECT_FALSE(SavePanelShown());
            EXPECT_EQ(BoxShown(), GameController::kMessageBoxOverwrite);
            // Still one byte long: the question came before anything was written.
            EXPECT_EQ(std::filesystem::file_size(existing), 1u);
        } else {
            EXPECT_EQ(Front().SavePanel(), nullptr);
            EXPECT_EQ(view.Take(), (Calls{"SetSceneState 2"}));
            EXPECT_GT(std::filesystem::file_size(existing), 1u);
        }
        std::filesystem::remove(existing);
        controller->SetScreenMode(kScreenModeOrders);
        if (Front().SavePanel() != nullptr)
            Front().CloseSavePanel();
    }
}

// A save that fails says so; the game goes on, and the name comes back to
// try another or give up.
TEST_F(SaveCommands, AFailedSaveSaysSoAndTheGameGoesOn)
{
    // Files in the folders' places.
    for (const char* saves : {"Saved Games", "PBEM"}) {
        // With an ordinary file where the folder should be, no file can be created below it, which
        // makes the save fail without any help from the code under test.
        std::filesystem::remove_all(folder / saves);
        ScratchFolder::WriteFile(folder / saves, {1});
    }
    struct Case {
        const char* name;
        bool mail;
        std::string typed;
    } cases[] = {
        {"a saved game", false, "Caen"},
        // The turn is not lost with the file: the game stays.
        {"an e-mail turn", true, "PBEM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle* battle = CurrentBattle();
        controller->mailSave = c.mail;
        controller->playerMode = c.mail ? 2 : 1;
        TypeSaveName(c.typed);
        controller->title.AssignCString("Old");
        // Sends the command that writes, which skips the question about overwriting and goes
        // straight to the failure.
        controller->Command(kCommandSaveWrite);
        EXPECT_EQ(BoxShown(), kMessageBoxSaveFailed);
        EXPECT_FALSE(SavePanelShown());
        // The title takes the new name only after a successful save, so the old one must still be
        // there.
        EXPECT_EQ(controller->title.View(), "Old");
        EXPECT_EQ(CurrentBattle(), battle);
        // OK brings the name again.
        MessageBoxTexts box;
        ASSERT_TRUE(MessageBoxKindTexts(kMessageBoxSaveFailed, 0, box));
        // The box has one button, which leads back to the name. The -1 means that there is no
        // second one.
        EXPECT_EQ(box.firstCommand, kCommandSaveAgain);
        EXPECT_EQ(box.secondCommand, -1);
        controller->SetScreenMode(controller->messageBoxReturnMode);
        controller->Command(kCommandSaveAgain);
        EXPECT_TRUE(SavePanelShown());
        // Gives up the save. The panel is closed with this, so the next case opens a new one for
        // its own kind of save.
        controller->Command(kCommandSaveClose);
        EXPECT_EQ(Front().SavePanel(), nullptr);
    }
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
        bool battleKept;       // beneath the e-mail instructions
        bool menu;
        bool nextBattle;
        bool waiting;          // for the host's next battle
    };
    // A game that ends here goes to the menu, with the battle kept beneath only when it is handed
    // over by e-mail. An operation that goes on gets its next battle at once, except for the one
    // who joined over the network: that player drops the game and waits for the host to send the
    // next battle.
    const Case cases[] = {
        {"single battle", false, false, false, kLinkSameMachine, true, false, true, false, false},
        {"single battle handed over", false, false, true, kLinkMail, true, true, true, false, false},
        {"single network battle", false, false, true, kLinkNetwork, true, false, true, false, false},
        {"operation over", true, true, false, kLinkSameMachine, true, false, true, false, false},
        {"operation goes on", true, false, false, kLinkSameMachine, true, false, false, true, false},
        {"operation handed over", true, false, true, kLinkMail, true, true, true, false, false},
        {"network operation, host", true, false, false, kLinkNetwork, true, false, false, true, false},
        {"network operation, joiner", true, false, false, kLinkNetwork, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle* battle = nullptr;
        Operation* operation = nullptr;
        if (c.operation) {
            ASSERT_TRUE(LoadFixture("operation_small"));
            operation = CurrentOperation();
            ASSERT_NE(operation, nullptr);
            // One turn past the last one: reading the results must then end the operation and
            // generate no further battle.
            if (c.operationOver)
                operation->turn = operation->lastTurn + 1;
            battle = CurrentBattle();
        } else {
            battle = &AddGameBattle();
        }
        ASSERT_NE(battle, nullptr);
        // The next battle may be made where this one stood.
        const uint64_t battleSerial = battle->Serial();
        battle->BuildBattlePanel();
        battle->handOverAfterResults = c.handOver;
        Front().DeleteFrontEnd();
        controller->linkType = c.link;
        controller->isHost = c.host;
        controller->playerMode = 2;
        controller->localSide = 0;
        // The values here and in the next two lines are chosen to differ from the ones expected
        // later, so that each change can be seen: the host's state becomes 2, and the timer goes
        // to 0 in a network game but stays 5 elsewhere.
        controller->sessionState = 9;
        controller->timerStart = 5;
        controller->secondHalf = false;
        controller->screenMode = kScreenModeOrders;
        controller->Command(kCommandResultsRead);
        // The game ends here: its last state is kept as the autosave.
        EXPECT_EQ(std::filesystem::exists(AutoSavePath(c.operation)), !c.operation || c.operationOver);
        // Removed after the look, or the file of this case would be found in the next one.
        std::filesystem::remove(AutoSavePath(c.operation));
        EXPECT_EQ(SerialOf(CurrentBattle()) == battleSerial, c.battleKept);
        EXPECT_EQ(CurrentBattle() != nullptr, c.battleKept || c.nextBattle);
        // The operation outlives the battle when it is handed over or when a next battle follows.
        // It is gone when it is over, and also for the joiner, who gets it again from the host.
        EXPECT_EQ(CurrentOperation() != nullptr, c.operation && (c.handOver || c.nextBattle));
        EXPECT_EQ(MenuShown(), c.menu);
        EXPECT_EQ(Front().Network().NetworkScreen() != nullptr, c.waiting);
        if (c.nextBattle) {
            // The next battle waits for the password of its first player.
            EXPECT_NE(PasswordField(), nullptr);
            EXPECT_EQ(controller->secondHalf, c.link != kLinkNetwork);
            EXPECT_EQ(controller->timerStart, c.link == kLinkNetwork ? 0u : 5u);
        }
        if (c.link == kLinkNetwork && c.host && c.nextBattle) {
            EXPECT_EQ(controller->sessionState, 2);
        }
        // The host and the joiner may have the network open, so it is closed before the screens
        // and the game are put away.
        net.Close();
        Front().Network().DeleteNetworkScreen();
        Front().DeleteScreenRoot();
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        Drain();
    }
}

TEST_F(CommandDispatch, TheFinalAutosaveIsWrittenAsAGameAgainstTheComputer)
{
    Battle& battle = AddGameBattle();
    // By e-mail a battle handed over stays in memory after the results, so the same battle can be
    // saved a second time below.
    battle.handOverAfterResults = true;
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    controller->Command(kCommandResultsRead);
    // The autosave is written as a one-player game, yet the settings in memory must be the same
    // after it as before.
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->linkType, kLinkMail);
    std::vector<uint8_t> written = ScratchFolder::ReadFile(AutoSavePath());
    // Two missing files would compare equal below, so the first must hold something.
    ASSERT_FALSE(written.empty());

    // The same game saved by one player against the computer.
    controller->playerMode = 1;
    controller->linkType = kLinkSameMachine;
    controller->AutoSave(false);
    // Equal bytes show that nothing of the e-mail game went into the file, neither the number of
    // players nor the link.
    EXPECT_EQ(ScratchFolder::ReadFile(AutoSavePath()), written);
}

TEST_F(CommandDispatch, TheNextMailBattleIsGeneratedFromTheFilesCheckValue)
{
    // Both machines generate the same next battle, whatever their generator
    // held before.
    auto nextBattle = [&](uint32_t checkValue, uint32_t seedBefore) {
        // Loads the same operation for every run, so the check value and the seed are all that
        // differs between two runs.
        EXPECT_TRUE(LoadFixture("operation_small"));
        controller->linkType = kLinkMail;
        controller->playerMode = 2;
        controller->mailCheckValue = checkValue;
        SetRandomSeed(seedBefore);
        controller->Command(kCommandResultsRead);
        // The generator's state after the battle is made depends on where it started and on how
        // many numbers were drawn, so it stands for the whole generated battle.
        uint32_t after = GetRandomSeed();
        Front().DeleteScreenRoot();
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        return after;
    };
    uint32_t first = nextBattle(123456, 1);
    // The same check value with another seed before it has to end in the same state, so the seed
    // is set from the check value before anything is drawn. The last run goes back to the seed 1
    // and changes the check value alone, which must make a difference.
    EXPECT_EQ(nextBattle(123456, 99), first);
    EXPECT_NE(nextBattle(654321, 1), first);
}
