// The program from its start to the main menu, every main-menu button to its
// screen or command, and the two ways out: Alt+Q and the quit button.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "editor/scenario_editor.h"
#include "controller/game_file.h"
#include "program_fixture.h"

using namespace e2e;

class Screens : public ProgramTest {};

TEST_F(Screens, TheGameStartsToTheMainMenu)
{
    Start();
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_FALSE(app->IsThreeDMode());
    for (const char* name : {"Scenarios", "Saved Games", "PBEM"})
        EXPECT_TRUE(std::filesystem::is_directory(folder / name)) << name;
    ASSERT_TRUE(Front().HasFrontEnd());
    EXPECT_EQ(Front().MainPicture()->GetPicture()->Number(), 11002);
    EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
    for (int32_t command : {kCommandSelectionScreen, kCommandMultiplayerScreen, kCommandEditor, kCommandQuitAsked})
        EXPECT_NE(MenuButton(command), nullptr) << command;
    EXPECT_NE(controller->TitleMusic(), nullptr);
    EXPECT_EQ(controller->playerMode, 1);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    // The screen shows the menu: the help line's picture at its place.
    Rect help = Front().GetHelpLine()->GetScreenBounds();
    EXPECT_NE(backend->FrontSurface().Row(help.top + 1)[help.left + 1], 0);
}

TEST_F(Screens, PlayLeadsToTheSelectionScreenAndBack)
{
    Start();
    Click(MenuButton(kCommandSelectionScreen));
    EXPECT_EQ(HelpText(), "ECRAN DE SELECTION DU JEU");
    EXPECT_TRUE(SoundPlayed(152));
    EXPECT_EQ(MenuButton(kCommandSelectionScreen), nullptr);
    // Play's help under the mouse.
    Post(MessageKind::kMouseMove, Centre(MenuButton(kCommandPlayChosen)));
    Drain();
    EXPECT_EQ(HelpText(), Text(1526));
    MoveAway();
    EXPECT_EQ(HelpText(), "ECRAN DE SELECTION DU JEU");
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    Click(MenuButton(kCommandBackToMenu));
    EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
    EXPECT_NE(MenuButton(kCommandSelectionScreen), nullptr);
    // The list starts on the quick-battle row: play opens its set-up.
    Click(MenuButton(kCommandSelectionScreen));
    Click(MenuButton(kCommandPlayChosen));
    ScenarioEditor* editor = CurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->dialogPanel, nullptr);
    EXPECT_FALSE(Front().HasFrontEnd());
}

TEST_F(Screens, EmailAndNetworkLeadToTheMultiplayerScreenAndItsChoices)
{
    Start();
    Click(MenuButton(kCommandMultiplayerScreen));
    EXPECT_EQ(HelpText(), "ECRAN MULTIJOUEURS");

    // The opponent's file is looked for in "PBEM"; the player cancels.
    std::string shownFolder;
    FileChooser::SetPassHook([&](FileChooser& chooser) {
        shownFolder = std::string(chooser.Folder().View());
        chooser.Cancel();
    });
    int beeps = backend->BeepCount();
    Click(MenuButton(kCommandLoadMailGame));
    EXPECT_EQ(shownFolder, (folder / "PBEM").string() + "/");
    EXPECT_EQ(backend->BeepCount(), beeps);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->TitleMusic(), nullptr);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);

    // The join button offers the address screen, whose cancel goes back to
    // the main menu.
    Click(MenuButton(kCommandAddressScreen));
    PicturePane* addressScreen = Front().Network().NetworkScreen();
    ASSERT_NE(addressScreen, nullptr);
    EXPECT_EQ(Texts(addressScreen).front(), Text(1694));
    EXPECT_EQ(MenuButton(kCommandBackToMenu), nullptr);
    Click(ButtonFor(addressScreen, kCommandCancelNetwork));
    EXPECT_EQ(Front().Network().NetworkScreen(), nullptr);
    EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
    EXPECT_EQ(CurrentBattle(), nullptr);
}

TEST_F(Screens, AChosenMailFileThatCannotBeReadLeavesAGameAgainstTheComputer)
{
    std::filesystem::create_directories(folder / "PBEM");
    ScratchFolder::WriteFile(folder / "PBEM" / "turn.txt", {'x'});
    Start();
    Click(MenuButton(kCommandMultiplayerScreen));
    FileChooser::SetPassHook([](FileChooser& chooser) {
        for (int32_t i = 0; i < chooser.EntryCount(); ++i)
            if (chooser.EntryAt(i)->name.View() == "turn.txt")
                chooser.ClickEntry(i, true);
    });
    Click(MenuButton(kCommandLoadMailGame));
    // Not an e-mail file: the box says it is damaged, and nothing is loaded.
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxDamagedFile);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->playerMode, 1);
    Click(ButtonFor(Front().MessageBoxPane(), kCommandNothing));
    MoveAway();
    EXPECT_EQ(HelpText(), "ECRAN MULTIJOUEURS");
}

TEST_F(Screens, TheEditorButtonOpensTheEditor)
{
    Start();
    Click(MenuButton(kCommandEditor));
    ScenarioEditor* editor = CurrentEditor();
    ASSERT_NE(editor, nullptr);
    // The editor's own screen, not the quick battle's dialog.
    EXPECT_NE(editor->mainPanel, nullptr);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_EQ(controller->TitleMusic(), nullptr);
}

TEST_F(Screens, AltQOnTheMainMenuQuitsAtOnce)
{
    Start();
    uint32_t before = platform::TickCount();
    Key(MessageKind::kAltCharacter, 'q');
    EXPECT_TRUE(app->IsQuitting());
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
    EXPECT_TRUE(SoundPlayed(GameController::kQuitSound));
    EXPECT_GE(platform::TickCount() - before, GameController::kQuitSoundWait);
    app->RunLoop();   // returns: the quit flag ends it
}

TEST_F(Screens, TheQuitButtonWaitsForItsSoundAndEndsTheRunLoop)
{
    // The whole program as the binary runs it, the click waiting in the
    // queue for its first passes.
    RememberDisplay();
    // The file the start reads is made older, so that the one written at the
    // end shows.
    const std::filesystem::path prefs = folder / "Varnholt Pradix Prefs";
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(prefs) - std::chrono::hours(1);
    std::filesystem::last_write_time(prefs, written);
    PostClick({702, 693});   // QUITTER on the 1024 x 768 menu
    uint32_t before = platform::TickCount();
    EXPECT_EQ(RunProgram(subsystems), 0);
    EXPECT_GE(platform::TickCount() - before, GameController::kQuitSoundWait);
    EXPECT_EQ(backend->QueuedMessages(), 0u);
    // The controller went with the application and wrote its preferences.
    EXPECT_GT(std::filesystem::last_write_time(prefs), written);
}
