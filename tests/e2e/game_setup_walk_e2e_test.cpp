// A scenario from the main menu to the moment its battle screen opens, with
// the mouse and the keyboard through every screen on the way, and an e-mail
// game handed over through "PBEM" and taken up again by the other player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "battle/battle_services.h"
#include "view/battle_strip.h"
#include "controller/game_file.h"
#include "game/message_box.h"
#include "scenario_walk.h"
#include "ui/text_field.h"
#include "view/battle_panel.h"
#include "view/game_battle_view.h"

using namespace e2e;

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class GameSetupWalk : public ScenarioWalkTest {
protected:
    // A fresh scenario in "Scenarios", as the editor writes it, with a
    // general briefing and one for each side.
    void WriteScenario() { PutFixtureScenario("pont.vhx", "Pont de Vire"); }
    // The battle screen of the game's battle is open.
    static bool BattleScreenOpen()
    {
        return CurrentBattle() != nullptr && BattleScreenOf(*CurrentBattle()).screenStrip != nullptr;
    }

    // From the general briefing to the password panel of the chosen side,
    // with the connection box of that index.
    void SetUpTheGame(int32_t sideCommand, int32_t connectionBox)
    {
        ASSERT_NE(Briefing(), nullptr);
        EXPECT_EQ(BriefingLine(0), "Tenez le pont.");
        ChooseSideAndConnection(sideCommand, connectionBox);
        ASSERT_NE(Flow().PasswordField(), nullptr);
    }

    // The player's part of an e-mail game is over: the instructions, then
    // the save panel's proposed name "PBEM".
    void SendMail()
    {
        ASSERT_NE(Front().MailInstructions(), nullptr);
        Click(Front().MailInstructions());
        ASSERT_NE(Front().SaveNameField(), nullptr);
        PString255 proposed;
        Front().SaveNameField()->GetText(proposed);
        EXPECT_EQ(proposed.View(), "PBEM");
        Click(ButtonFor(Front().SavePanel(), kCommandSaveAsked));
        EXPECT_EQ(CurrentBattle(), nullptr);
    }
    // The program started afresh from a folder, the mail file of the other
    // player in its "PBEM" folder, and opened through the main menu: the
    // briefing while the sides deploy, then the password of the side whose
    // turn it is.
    void OpenMailIn(const std::filesystem::path& programFolder, const std::filesystem::path& mail,
                    const std::string& password)
    {
        Start();
        controller->Files().SetProgramFolder(PString255(programFolder.string() + "/"));
        std::filesystem::create_directories(programFolder / "PBEM");
        std::filesystem::copy_file(mail, programFolder / "PBEM" / "PBEM.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        FileChooser::SetPassHook([](FileChooser& chooser) {
            for (int32_t i = 0; i < chooser.EntryCount(); ++i)
                if (chooser.EntryAt(i)->name.View() == "PBEM.txt")
                    chooser.ClickEntry(i, true);
        });
        Click(MenuButton(kCommandMultiplayerScreen));
        Click(MenuButton(kCommandLoadMailGame));
        ASSERT_NE(CurrentBattle(), nullptr);
        if (CurrentBattle()->setupPhase) {
            ASSERT_NE(Briefing(), nullptr);
            Click(ButtonFor(Root(), kCommandMailBriefingDone));
        }
        ASSERT_NE(Flow().PasswordField(), nullptr);
        // A player's first key comes passes after the panel opens, when the
        // field has the focus.
        MoveAway();
        Type(password + "\r");
        ASSERT_EQ(Root(), nullptr);
        ASSERT_NE(BattleScreenOf(*CurrentBattle()).screenStrip, nullptr);
    }
    // GO on the battle strip, as the player clicks it.
    void ClickGo()
    {
        Battle* battle = CurrentBattle();
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(BattleScreenOf(*battle).goPane->IsVisible());
        Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
    }
};

TEST_F(GameSetupWalk, AScenarioGoesFromTheMainMenuToItsBattleScreen)
{
    RealBattle real;
    Start();
    WriteScenario();
    ChooseTheScenario();
    EXPECT_FALSE(Front().HasFrontEnd() && Front().FrontEndRoot()->IsVisible());
    ASSERT_NE(Briefing(), nullptr);
    EXPECT_NE(CurrentBattle(), nullptr);

    SetUpTheGame(kCommandPlayGerman, 1);
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_FALSE(BattleScreenOpen());
    Type("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(controller->passwordSet[0]);
    EXPECT_TRUE(BattleScreenOpen());
}

// The game's own battle, from a scenario the fixture builder wrote: the walk
// ends on the real battle screen, its strip at the bottom.
TEST_F(GameSetupWalk, AFixtureScenarioOpensTheRealBattleScreen)
{
    RealBattle real;
    Start();
    PutFixtureScenario("pont.vhx", "Pont de Vire");

    ChooseTheScenario();
    ASSERT_NE(CurrentBattle(), nullptr);
    SetUpTheGame(kCommandPlayGerman, 1);
    Type("Rommel\r");
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->units.Count(), 4);
    EXPECT_TRUE(battle->setupPhase);
    ASSERT_NE(BattleScreenOf(*battle).screenStrip, nullptr);
    const Rect strip = BattleScreenOf(*battle).screenStrip->GetScreenBounds();
    EXPECT_EQ(strip.top, desktop.height - 90);
    EXPECT_EQ(strip.right - strip.left, desktop.width);
    EXPECT_TRUE(BattleScreenOf(*battle).goPane->IsVisible());
    EXPECT_FALSE(BattleScreenOf(*battle).playbackPane->IsVisible());
    Drain();
}

// With the game's view the battle screen is the view over the strip: the
// overview in the panel, its key-help face opening the overlay, the cursor at
// the screen's left edge turning the camera.
TEST_F(GameSetupWalk, TheFixtureBattleOpensOnTheBattleView)
{
    RealBattle real;
    GameBattleView view;
    SetBattleView(&view);
    Start();
    PutFixtureScenario("pont.vhx", "Pont de Vire");
    ChooseTheScenario();
    SetUpTheGame(kCommandPlayGerman, 1);
    Type("Rommel\r");
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    EXPECT_TRUE(battle->setupPhase);
    ASSERT_TRUE(view.IsBattleViewVisible());
    BattleMapView* map = view.Current();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->ViewPane()->GetScreenBounds(), (Rect{0, 0, desktop.width, desktop.height - 90}));
    ASSERT_NE(BattleScreenOf(*battle).battlePanel, nullptr);
    auto* panel = dynamic_cast<BattlePanel*>(BattleScreenOf(*battle).battlePanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(battle->selectedUnit, nullptr);

    // The key-help face of the overview opens the overlay; a click on it
    // closes it again.
    const Rect bounds = panel->GetScreenBounds();
    PostClick({bounds.left + 140, bounds.top + 75});
    Drain();
    Pane* overlay = battle->map->KeyHelp();
    ASSERT_NE(overlay, nullptr);
    PostClick(Centre(overlay));
    Drain();
    Drain();
    EXPECT_EQ(battle->map->KeyHelp(), nullptr);

    // The cursor held at the left edge turns the view.
    const float heading = map->Camera().heading;
    Post(MessageKind::kMouseMove, {0, desktop.height / 2});
    for (int32_t i = 0; i < 5; ++i)
        Drain();
    EXPECT_GT(map->Camera().heading, heading);
    MoveAway();
    SetBattleView(nullptr);
}

TEST_F(GameSetupWalk, AnEmailTurnGoesThroughPbemToTheOtherPlayer)
{
    RealBattle real;
    Start();
    WriteScenario();
    ChooseTheScenario();
    SetUpTheGame(kCommandPlayAllied, 2);
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_EQ(controller->title.View(), "PBEM");
    EXPECT_FALSE(BattleScreenOpen());
    Type("Monty\r");
    EXPECT_TRUE(BattleScreenOpen());

    // The Allied player's part is done: the instructions, then the e-mail
    // save panel proposing the game's title.
    controller->HandOverTurn();
    Drain();
    ASSERT_NE(Front().MailInstructions(), nullptr);
    Click(Front().MailInstructions());
    ASSERT_NE(Front().SaveNameField(), nullptr);
    PString255 proposed;
    Front().SaveNameField()->GetText(proposed);
    EXPECT_EQ(proposed.View(), "PBEM");
    Click(ButtonFor(Front().SavePanel(), kCommandSaveAsked));
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->playerMode, 1);

    // An armoured packed file: printable lines only.
    std::filesystem::path sent = folder / "PBEM" / "PBEM.txt";
    std::vector<uint8_t> bytes = ReadAll(sent);
    ASSERT_GT(bytes.size(), 100u);
    for (uint8_t c : bytes)
        ASSERT_TRUE(c == '\n' || c == '\r' || (c >= 32 && c < 127)) << static_cast<int>(c);

    // The German player opens it: the game comes back for the other side,
    // fresh, with both briefings.
    FileChooser::SetPassHook([](FileChooser& chooser) {
        for (int32_t i = 0; i < chooser.EntryCount(); ++i)
            if (chooser.EntryAt(i)->name.View() == "PBEM.txt")
                chooser.ClickEntry(i, true);
    });
    Click(MenuButton(kCommandMultiplayerScreen));
    Click(MenuButton(kCommandLoadMailGame));
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_TRUE(controller->passwordSet[1]);
    EXPECT_FALSE(controller->passwordSet[0]);
    ASSERT_NE(Briefing(), nullptr);
    EXPECT_EQ(BriefingLine(0), "Tenez le pont.");
    EXPECT_EQ(BriefingLine(32), "");   // the side's text starts a page
    Click(ButtonFor(Root(), kCommandBriefingPageForward));
    EXPECT_EQ(BriefingLine(0), "Ordres allemands.");
    EXPECT_FALSE(BattleScreenOpen());
    Click(ButtonFor(Root(), kCommandMailBriefingDone));
    EXPECT_TRUE(BattleScreenOpen());
    ASSERT_NE(Flow().PasswordField(), nullptr);
    Type("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(controller->passwordSet[0]);
}

TEST_F(GameSetupWalk, DamagedEmailFilesAreRefused)
{
    RealBattle real;
    Start();
    WriteScenario();
    ChooseTheScenario();
    SetUpTheGame(kCommandPlayAllied, 2);
    Type("Monty\r");
    controller->HandOverTurn();
    Drain();
    Click(Front().MailInstructions());
    Click(ButtonFor(Front().SavePanel(), kCommandSaveAsked));
    std::filesystem::path sent = folder / "PBEM" / "PBEM.txt";

    // One character of the armour changed: its checksum fails, the file
    // cannot be opened and only a beep says so.
    std::vector<uint8_t> armour = ReadAll(sent);
    size_t middle = armour.size() / 2;
    while (armour[middle] == '\n' || armour[middle] == '\r')
        ++middle;
    armour[middle] = armour[middle] == 'A' ? 'B' : 'A';
    ScratchFolder::WriteFile(folder / "PBEM" / "changed.txt", armour);

    // A sound armour around a game cut short: the game file refuses it with
    // its message.
    std::vector<uint8_t> game;
    {
        bool failed = false;
        FileStream* file = controller->Files().OpenChosenFile(PString255(sent.string()), kFileModeReadMail, failed);
        ASSERT_NE(file, nullptr);
        game.resize(static_cast<size_t>(file->Size()));
        file->ReadBytes(game.data(), game.size());
        file->Close();
        delete file;
    }
    game.resize(game.size() / 2);
    FileStream* cut = controller->Files().CreateChosenFile(PString255((folder / "PBEM" / "cut.txt").string()),
                                                           kFileModeWriteMail);
    ASSERT_NE(cut, nullptr);
    cut->WriteBytes(game.data(), game.size());
    ASSERT_TRUE(cut->Close());
    delete cut;

    std::string chosen;
    FileChooser::SetPassHook([&chosen](FileChooser& chooser) {
        for (int32_t i = 0; i < chooser.EntryCount(); ++i)
            if (chooser.EntryAt(i)->name.View() == chosen)
                chooser.ClickEntry(i, true);
    });
    Click(MenuButton(kCommandMultiplayerScreen));

    log.clear();
    chosen = "changed.txt";
    Click(MenuButton(kCommandLoadMailGame));
    // A checksum that fails: the box says the file is damaged.
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxDamagedFile);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->playerMode, 1);
    Click(ButtonFor(Front().MessageBoxPane(), kCommandNothing));
    ASSERT_EQ(Front().MessageBoxPane(), nullptr);

    chosen = "cut.txt";
    Click(MenuButton(kCommandLoadMailGame));
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->playerMode, 1);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    MessageBoxTexts expected;
    ASSERT_TRUE(MessageBoxKindTexts(controller->lastMessageBoxKind, 0, expected));
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxDamagedFile);
    EXPECT_EQ(Texts(Front().MessageBoxPane()).at(0), std::string(expected.line1.View()));
    EXPECT_TRUE(Steps().empty());
}

// An e-mail turn of the real battle between two program folders, through
// the game's own screens. Each GO or end of turn that hands the game over
// sends it as "PBEM" to the other folder: A deploys, B deploys, A gives its
// orders, B's GO computes the turn, and A plays back exactly the events B
// computed and ends the turn.
TEST_F(GameSetupWalk, AnEmailTurnOfTheRealBattleGoesThereAndBack)
{
    RealBattle real;
    const std::filesystem::path folderA = folder;
    const std::filesystem::path folderB = folder / "other machine";
    const std::filesystem::path fromA = folderA / "PBEM" / "PBEM.txt";
    const std::filesystem::path fromB = folderB / "PBEM" / "PBEM.txt";
    Start();
    PutFixtureScenario("mail_duel.vhx", "Duel");
    ChooseTheScenario();
    SetUpTheGame(kCommandPlayGerman, 2);
    ASSERT_EQ(controller->linkType, kLinkMail);
    Type("Rommel\r");
    ASSERT_NE(CurrentBattle(), nullptr);
    ASSERT_TRUE(CurrentBattle()->setupPhase);

    ClickGo();
    SendMail();
    OpenMailIn(folderB, fromA, "Monty");
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_TRUE(CurrentBattle()->setupPhase);
    ClickGo();
    SendMail();

    // The deployment is over: A's orders go over without a computed turn.
    OpenMailIn(folderA, fromB, "Rommel");
    EXPECT_FALSE(CurrentBattle()->setupPhase);
    EXPECT_EQ(CurrentBattle()->turn, 1);
    ClickGo();
    EXPECT_EQ(CurrentBattle()->RecordedEventCount(), 0);
    SendMail();

    // B's GO computes the turn.
    OpenMailIn(folderB, fromA, "Monty");
    ClickGo();
    Battle* computing = CurrentBattle();
    ASSERT_NE(computing, nullptr);
    ASSERT_GT(computing->RecordedEventCount(), 0);
    const std::string computed = computing->EventDigest();
    SendMail();

    // A watches exactly B's events, skips to their end with the step
    // button and ends the turn, which hands it over again.
    OpenMailIn(folderA, fromB, "Rommel");
    Battle* watching = CurrentBattle();
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_EQ(watching->EventDigest(), computed);
    ASSERT_TRUE(BattleScreenOf(*watching).playbackPane->IsVisible());
    for (int32_t i = 0; i < 20 && !BattleScreenOf(*watching).endTurnPane->IsEnabled(); ++i)
        Click(ButtonFor(BattleScreenOf(*watching).playbackPane, 15));
    ASSERT_TRUE(BattleScreenOf(*watching).endTurnPane->IsEnabled());
    EXPECT_EQ(watching->EventDigest(), computed);
    Click(ButtonFor(BattleScreenOf(*watching).playbackPane, 10));
    EXPECT_NE(Front().MailInstructions(), nullptr);
    FileChooser::SetPassHook(nullptr);
}
