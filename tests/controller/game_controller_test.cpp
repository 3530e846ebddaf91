// The controller's start, its command routing, its hooks and its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/current_parts.h"
#include "editor/scenario_editor.h"
#include "foundation/clock.h"
#include "game/game_database.h"
#include "controller/real_game_fixture.h"
#include "render/renderer.h"
#include "object_serial.h"

using namespace gametest;

namespace {

bool DatabaseLoaded()
{
    for (int32_t t = 0; t < dblayout::kTableCount; ++t)
        if (GameDatabaseTable(static_cast<dblayout::Table>(t)).bytes.empty())
            return false;
    return true;
}

// The name of a temporary file made by the process of that id.
std::string TempNameOf(int32_t id)
{
    std::string name = "Fichier corrompu" + std::to_string(id) + "-";
    while (name.size() < 31)
        name += 'q';
    return name;
}

// A process id that no process has any more.
int32_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<int32_t>(child);
}

}  // namespace

class GameControllerStart : public ScreensTest {
protected:
    // The main menu is up, with nothing over it.
    void ExpectMainMenu()
    {
        ASSERT_NE(Front().MainPicture(), nullptr);
        EXPECT_NE(ButtonFor(Front().MainPicture(), kCommandEditor), nullptr);
        EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN PRINCIPAL");
    }
};

TEST_F(GameControllerStart, CreatesItsFoldersBuildsTheMenuAndLoadsTheDatabase)
{
    FreeGameDatabase();
    Start();
    for (const char* name : {"Scenarios", "Saved Games", "PBEM"})
        EXPECT_TRUE(std::filesystem::is_directory(folder / name)) << name;
    ExpectMainMenu();
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
    EXPECT_TRUE(DatabaseLoaded());
    // The default gamma, level 2.
    EXPECT_FLOAT_EQ(app->Gamma(), 1.2f);
    Stop();
    EXPECT_FALSE(DatabaseLoaded());
}

// Saves cut short by a crash leave staging files in the game's folders; the
// game removes them when it starts, and nothing that only looks alike. A
// FIFO in place of the preferences file is passed by, not waited on.
TEST_F(GameControllerStart, RemovesStaleStagingFilesAndPassesAFifoBy)
{
    const std::string stale = "Fichier corrompuQwErTyUiOpAsDfG";
    std::filesystem::create_directories(folder / "Saved Games");
    std::filesystem::create_directories(folder / "PBEM");
    for (const char* sub : {"", "Saved Games", "PBEM"})
        ScratchFolder::WriteFile(folder / sub / stale, {1});
    ScratchFolder::WriteFile(folder / "Saved Games" / "Fichier corrompu.vhx", {2});
    ASSERT_EQ(::mkfifo((folder / kPrefsName).c_str(), 0600), 0);
    Start();
    for (const char* sub : {"", "Saved Games", "PBEM"})
        EXPECT_FALSE(std::filesystem::exists(folder / sub / stale)) << sub;
    EXPECT_TRUE(std::filesystem::exists(folder / "Saved Games" / "Fichier corrompu.vhx"));
    Stop();
}

// What a crash or a kill left in the game's folders and in the temporary
// folder goes at the next start; the files of a program still running (a
// second instance) stay, and so does what is not ours.
TEST_F(GameControllerStart, RemovesTheLeftoversOfEndedProgramsOnly)
{
    const std::string ended = TempNameOf(EndedProcess());
    const std::string running = TempNameOf(static_cast<int32_t>(::getpid()));
    struct Case {
        std::string name;
        bool goes;
    };
    const std::vector<Case> cases = {
        {ended, true},
        {running, false},
        {"Fichier corrompuQwErTyUiOpAsDfG", true},   // made before names held their maker
        {"Fichier corrompu0123-abcdefghij", false},  // no process has that id
        {ended + "x", false},
        {"Fichier corrompu 123-abcdefghij", false},
    };
    std::filesystem::create_directories(folder / "Saved Games");
    std::filesystem::create_directories(scratch.TempFolder());
    const std::vector<std::filesystem::path> places = {folder / "Saved Games", scratch.TempFolder()};
    for (const auto& place : places)
        for (const Case& c : cases)
            ScratchFolder::WriteFile(place / c.name, {1});
    Start();
    for (const auto& place : places)
        for (const Case& c : cases)
            EXPECT_EQ(std::filesystem::exists(place / c.name), !c.goes) << place << " " << c.name;
    Stop();
}

TEST_F(GameControllerStart, WithoutTheMailFolderItAsksToQuitAndLeavesTheDatabase)
{
    FreeGameDatabase();
    ScratchFolder::WriteFile(folder / "PBEM", {1, 2, 3});   // a file where the folder should be
    Start();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Scenarios"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Saved Games"));
    ExpectMainMenu();
    EXPECT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, 14);
    EXPECT_EQ(controller->messageBoxesShown, 1u);
    EXPECT_FALSE(DatabaseLoaded());
    // The box's OK button.
    controller->Command(kCommandQuitNow);
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(GameControllerStart, ShiftHeldAtStartInvertsTheIntroMovieOptionForGood)
{
    Start(true);
    EXPECT_EQ(controller->options[kOptionIntroMovie], 0);
    Stop();
    EXPECT_EQ(PrefsBytes().at(65 + kOptionIntroMovie), 0);
    Start(true);
    EXPECT_EQ(controller->options[kOptionIntroMovie], 1);
    Stop();
    EXPECT_EQ(PrefsBytes().at(65 + kOptionIntroMovie), 1);
}

class GameControllerRunning : public RealGameTest {
protected:
    void SetUp() override
    {
        RealGameTest::SetUp();
        Start();
    }
    // The editor as the main menu's button opens it.
    ScenarioEditor* OpenEditor()
    {
        controller->Command(kCommandEditor);
        return CurrentEditor();
    }
};

TEST_F(GameControllerRunning, CommandsGoToTheBattleTheEditorOrTheController)
{
    // No battle, no editor: dropped, the menu stays.
    const uint64_t menu = SerialOf(Front().FrontEndRoot());
    controller->Command(1);
    controller->Command(99);
    EXPECT_EQ(SerialOf(Front().FrontEndRoot()), menu);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_TRUE(view.log.empty());

    // Below 53 the battle's: the camera turns, the open orders menu takes a
    // row; 0 and 52 mean nothing to it.
    std::filesystem::create_directories(folder / "Saved Games");
    const uint64_t battle = NewBattle().Serial();
    view.ordersMenuOpen = true;
    for (int32_t command : {0, 1, 20, 51, 52})
        controller->Command(command);
    EXPECT_EQ(view.log, (Log{"camera turned", "menu row 20", "menu row 51"}));
    // 53, 65 to 69 and from 99 on are the editor's: without one they are dropped.
    for (int32_t command : {53, 65, 69, 99, 150})
        controller->Command(command);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    EXPECT_EQ(SerialOf(Front().FrontEndRoot()), menu);
    // 54 to 64 and 70 to 98 are the controller's own: 54 the selection
    // screen, 70 a briefing page (none is open), 84 nothing, 64 ends the
    // battle, and 98 reads the results of the last battle: it was kept as
    // the autosave.
    controller->Command(54);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN DE SELECTION DU JEU");
    controller->Command(70);
    controller->Command(84);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    controller->Command(64);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN PRINCIPAL");
    NewBattle();
    controller->Command(98);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(AutoSavePath()));
    EXPECT_NE(Front().FrontEndRoot(), nullptr);

    // With the editor open they are its: 99 asks for a new battle, which
    // the unchanged one gets at once; those it has no use for change
    // nothing.
    const uint64_t editor = SerialOf(OpenEditor());
    ASSERT_NE(editor, 0u);
    CurrentBattle()->title.AssignCString("Caen");
    for (int32_t command : {53, 65, 69, 150}) {
        controller->Command(command);
        ASSERT_EQ(SerialOf(CurrentEditor()), editor) << command;
        EXPECT_EQ(CurrentBattle()->title.View(), "Caen") << command;
    }
    controller->Command(99);
    EXPECT_EQ(SerialOf(CurrentEditor()), editor);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_NE(CurrentBattle()->title.View(), "Caen");
    EXPECT_FALSE(app->IsQuitting());
}

TEST_F(GameControllerRunning, QuitFromTheMenuWaitsForItsSoundThenQuits)
{
    uint32_t before = TickCount();
    controller->Command(kCommandQuitAsked);
    EXPECT_TRUE(app->IsQuitting());
    EXPECT_GE(TickCount() - before, GameController::kQuitSoundWait);
    // No question asked.
    EXPECT_EQ(controller->messageBoxesShown, 0u);
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
}

TEST_F(GameControllerRunning, QuitAsksOnlyOnTheBattleScreenOrInTheEditor)
{
    struct Case {
        bool battle;
        bool controlPanel;
        bool editor;
        bool asks;
    };
    const Case cases[] = {
        {true, false, false, false},   // a battle whose screen is not open
        {true, true, false, true},
        {false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.battle) + std::to_string(c.controlPanel) + std::to_string(c.editor));
        Start();
        if (c.battle) {
            Battle& battle = NewBattle();
            if (c.controlPanel)
                battle.OpenBattleScreen(false, true);
            ASSERT_EQ(ScreenOpened(battle), c.controlPanel);
        }
        if (c.editor) {
            ASSERT_NE(OpenEditor(), nullptr);
        }
        controller->Command(kCommandQuitAsked);
        EXPECT_EQ(app->IsQuitting(), !c.asks);
        EXPECT_EQ(controller->messageBoxesShown, c.asks ? 1u : 0u);
        EXPECT_EQ(Front().MessageBoxPane() != nullptr, c.asks);
        if (c.asks) {
            EXPECT_EQ(controller->lastMessageBoxKind, 15);
            controller->Command(kCommandQuitConfirmed);   // "OUI"
            EXPECT_TRUE(app->IsQuitting());
        }
    }
}

TEST_F(GameControllerRunning, TheWindowsCloseButtonTakesTheQuitPath)
{
    platform::Message close;
    close.kind = platform::MessageKind::kCloseRequest;
    backend->Post(close);
    app->MainLoopStep();
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(GameControllerRunning, MinimisingDuringPlaybackPausesTheBattle)
{
    controller->screenMode = kScreenModePlayback;
    controller->WindowMinimised();   // no battle
    Battle& battle = NewBattle();
    for (int32_t mode : {int32_t{kScreenModeOrders}, int32_t{kScreenModeMessageBox}, 3, int32_t{kScreenModePlayback}}) {
        battle.playback.SetState(BattlePlayback::kPlaying);
        controller->screenMode = mode;
        controller->WindowMinimised();
        EXPECT_EQ(battle.playback.State(), mode == kScreenModePlayback ? BattlePlayback::kPaused : BattlePlayback::kPlaying)
            << mode;
    }
}

TEST_F(GameControllerRunning, FramesPlayTheBattlesQueuedSounds)
{
    controller->Frame();   // no battle
    Battle& battle = NewBattle();
    BattleEvent* event = battle.events.NewEvent(0, 0);
    event->sound.audible[0] = event->sound.audible[1] = true;
    battle.playback.QueueSound(*event);
    ASSERT_EQ(battle.playback.SoundQueue().Count(), 1);
    controller->Frame();
    EXPECT_EQ(view.log, (Log{"sound"}));
    EXPECT_EQ(battle.playback.SoundQueue().Count(), 0);
}

TEST_F(GameControllerRunning, VideoMemoryChoosesTheTextureReduction)
{
    struct Case {
        int32_t kilobytes;
        bool nonLocal;
        int32_t level;
        bool large;
    };
    const Case cases[] = {
        {1500, false, 3, false}, {2099, false, 3, false}, {2100, false, 2, false}, {3449, false, 2, false},
        {3450, false, 1, false}, {5399, false, 1, false}, {5400, false, 0, false}, {7000, false, 0, false},
        {7001, false, 0, true},  {8000, false, 0, true},  {0, true, 1, false},     {999, true, 1, false},
        {1000, true, 0, false},  {7000, true, 0, false},  {7001, true, 0, true},
    };
    for (const Case& c : cases) {
        controller->SetVideoMemory(c.kilobytes, c.nonLocal);
        EXPECT_EQ(controller->textureReduction, c.level) << c.kilobytes << (c.nonLocal ? " non-local" : "");
        EXPECT_EQ(controller->largeVideoMemory, c.large) << c.kilobytes << (c.nonLocal ? " non-local" : "");
    }
}

TEST_F(GameControllerRunning, TheRendererTakesTheTextureReductionAndGetsItBackWithTheMainMenu)
{
    Renderer renderer;
    gRenderer = &renderer;
    controller->SetVideoMemory(3000, false);
    EXPECT_EQ(renderer.TextureReduction(), 2);
    // Texture memory ran short in a battle: the renderer went one step further.
    renderer.SetTextureReduction(3);
    controller->BuildMainMenu(false);
    EXPECT_EQ(renderer.TextureReduction(), 2);
    gRenderer = nullptr;
}

TEST_F(GameControllerRunning, EnteringThePurchasedBattleReloadsTheGraphicsAndSpendsThePoints)
{
    Battle& battle = NewBattle();
    battle.OpenBattleScreen(false, true);
    battle.purchasePoints[0] = 300;
    battle.purchasePoints[1] = 500;
    // A sound waiting for the next frame tells when the screen is drawn.
    BattleEvent* event = battle.events.NewEvent(0, 0);
    event->sound.audible[0] = event->sound.audible[1] = true;
    battle.playback.QueueSound(*event);
    int32_t stateDrawn = -1;
    view.onLog = [&] {
        if (view.log.back() == "sound")
            stateDrawn = controller->sessionState;
    };
    view.log.clear();
    view.texturesRecorded = true;
    controller->sessionState = 7;
    controller->opponentDeploys = true;
    controller->EnterPurchasedBattle();
    // The screen is drawn once first, while the state says what is going on;
    // then the graphics come again and the points are spent.
    EXPECT_EQ(view.log, (Log{"sound", "unit icons", "map textures again"}));
    EXPECT_EQ(stateDrawn, 22);
    EXPECT_EQ(battle.PurchasePoints(0), 0);
    EXPECT_EQ(battle.PurchasePoints(1), 0);
    EXPECT_EQ(controller->sessionState, 7);
    EXPECT_FALSE(controller->opponentDeploys);
}

TEST_F(GameControllerRunning, ResetCameraStepPutsAngleAndZoomBack)
{
    controller->options[kOptionCameraAngle] = -4;
    controller->options[kOptionZoom] = 8;
    controller->ResetCameraStep();
    EXPECT_EQ(controller->options[kOptionCameraAngle], 0);
    EXPECT_EQ(controller->options[kOptionZoom], 1);
}

TEST_F(GameControllerRunning, TheMainMenuEndsAnySessionAndDrawsAFreshSeed)
{
    controller->isHost = false;
    controller->sessionState = 12;
    controller->screenMode = kScreenModePlayback;
    controller->timerStart = 99;
    const uint64_t menu = SerialOf(Front().FrontEndRoot());
    controller->BuildMainMenu(false);
    EXPECT_TRUE(controller->isHost);
    EXPECT_EQ(controller->sessionState, 0);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    EXPECT_EQ(controller->timerStart, 0u);
    // The menu built again in the front end that was there.
    EXPECT_EQ(SerialOf(Front().FrontEndRoot()), menu);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN PRINCIPAL");
}

TEST_F(GameControllerRunning, TheEndDeletesOperationBattleAndEditorInThatOrder)
{
    // The editor open on its battle, and an operation.
    ASSERT_NE(OpenEditor(), nullptr);
    NewOperation();
    ASSERT_NE(CurrentBattle(), nullptr);
    // What is still there when the battle goes.
    bool operationThen = true;
    bool editorThen = false;
    view.onLog = [&] {
        if (view.log.back() == "view destroyed") {
            operationThen = CurrentOperation() != nullptr;
            editorThen = CurrentEditor() != nullptr;
        }
    };
    view.log.clear();
    Stop();
    view.onLog = nullptr;
    EXPECT_EQ(view.log, (Log{"view destroyed"}));
    EXPECT_FALSE(operationThen);
    EXPECT_TRUE(editorThen);
    // The game is gone: nothing of it is left in force.
    EXPECT_EQ(GetCurrentParts().CurrentBattle(), nullptr);
    EXPECT_EQ(GetCurrentParts().CurrentOperation(), nullptr);
    EXPECT_EQ(gScenarioEditor, nullptr);
}

TEST_F(GameControllerRunning, TheApplicationsGamePointerLeadsToTheController)
{
    auto game = [] { return gApplication != nullptr ? dynamic_cast<GameController*>(gApplication->Game()) : nullptr; };
    EXPECT_EQ(game(), controller);
    Stop();
    EXPECT_EQ(game(), nullptr);
}
