#pragma once
// The game program on the headless backend: its own subsystems, screens,
// pictures, sounds and strings, its folders in a scratch folder, worked with
// scripted mouse and keyboard messages. The battle and the scenario editor
// are the program's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_services.h"
#include "battle/current_parts.h"
#include "editor/scenario_editor.h"
#include "foundation/scratch_folder.h"
#include "controller/controller_fixture.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "controller/game_media.h"
#include "controller/game_subsystems.h"
#include "controller/real_objects.h"
#include "controller/scenario_list.h"
#include "controller/screen_probe.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/file_chooser.h"
#include "remembered_display.h"
#include "view/battle_strip.h"

namespace e2e {

using gametest::ButtonFor;
using gametest::Centre;
using gametest::Log;
using gametest::Text;
using gametest::Texts;
using platform::MessageKind;

// The game binary's subsystems, with the build's sounds and the game's
// folders in a scratch folder.
class ProgramSubsystems final : public GameSubsystems {
public:
    // folder ends in '/'.
    explicit ProgramSubsystems(std::string folder) : folder_(std::move(folder)) {}

    SoundService* CreateSoundManager() override { return new GameSoundService(GAME_PROGRAM_DIR, 0); }
    DisplayService* CreateDisplay() override
    {
        display_ = GameSubsystems::CreateDisplay();
        return display_;
    }
    GameClient* CreateGame() override
    {
        controller = new GameController(display_, std::make_unique<FrontEndScreens>());
        controller->Files().SetProgramFolder(PString255(folder_));
        return controller;
    }

    GameController* controller = nullptr;   // owned by the application

private:
    std::string folder_;
    DisplayService* display_ = nullptr;
};

class ProgramTest : public ::testing::Test {
protected:
    // The battle screen's strip and results without the 3D view; a test
    // that shows the view installs its own over it.
    ProgramTest() { SetBattleView(&screen); }
    void SetUp() override
    {
        backend = &platform::InstallHeadlessBackend(desktop);
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        // As the program installs them.
        InstallBattle();
    }
    void TearDown() override
    {
        app.reset();
        if (&GetBattleView() == &screen)
            SetBattleView(nullptr);
        FileChooser::SetPassHook(nullptr);
        SetPictureFolder("");
        platform::InstallBackend(nullptr);
        SetUnitServices(nullptr);
    }

    StripOnlyView screen;

    // A start after the first: the display of this size was accepted then,
    // so that no test dialog is put up.
    void RememberDisplay() { ASSERT_TRUE(WriteRememberedDisplay(scratch.Folder(), desktop.width, desktop.height)); }

    // The program up to its run loop, then the passes that draw the menu.
    void Start()
    {
        RememberDisplay();
        app.reset();
        log.clear();
        gFirstDisplaySetUp = 1;
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        ASSERT_TRUE(success);
        app->StartGame(subsystems.CreateGame());
        controller = subsystems.controller;
        Drain();
    }
    FrontEndScreens& Front() { return controller->Screens(); }

    // Passes of the run loop until every posted message is taken.
    void Drain()
    {
        do
            app->MainLoopStep();
        while (backend->QueuedMessages() > 0 && !app->IsQuitting());
    }
    void Post(MessageKind kind, platform::Point p)
    {
        platform::Message message;
        message.kind = kind;
        message.position = p;
        backend->Post(message);
    }
    void PostClick(platform::Point p)
    {
        Post(MessageKind::kMouseMove, p);
        Post(MessageKind::kLeftDown, p);
        Post(MessageKind::kLeftUp, p);
    }
    // The mouse to a corner where no button is.
    void MoveAway()
    {
        Post(MessageKind::kMouseMove, {2, 2});
        Drain();
    }
    void Click(const Pane* pane)
    {
        ASSERT_NE(pane, nullptr);
        PostClick(Centre(pane));
        Drain();
    }
    void Key(MessageKind kind, char c)
    {
        platform::Message message;
        message.kind = kind;
        message.code = static_cast<uint8_t>(c);
        backend->Post(message);
        Drain();
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Key(MessageKind::kCharacter, c);
    }

    BitmapButton* MenuButton(int32_t command) { return ButtonFor(Front().MainPicture(), command); }
    // The selection screen's list, while it is shown.
    ScenarioList* List()
    {
        PicturePane* picture = Front().MainPicture();
        for (int32_t i = 0; picture != nullptr && i < picture->ChildCount(); ++i)
            if (auto* list = dynamic_cast<ScenarioList*>(picture->ChildAtIndex(i)))
                return list;
        return nullptr;
    }
    std::string HelpText() { return std::string(Front().GetHelpLine()->Text().View()); }
    static bool SoundPlayed(int32_t number)
    {
        HandleList& sounds = gSoundManager->ManagedSounds();
        for (int32_t i = 0; i < sounds.Count(); ++i)
            if (sounds.GetAs<SoundInstance>(i)->Number() == number)
                return true;
        return false;
    }
    Log Steps() const { return gametest::WithoutFrameSounds(log); }
    // A blank battle of the game, its current one; the controller deletes it.
    Battle& NewBattle() { return gametest::InstallNewBattle(controller); }
    // The battle and operation the game has in force, as its battles ask for
    // them; null for none, and once the program has ended.
    static Battle* CurrentBattle() { return GetCurrentParts().CurrentBattle(); }
    static Operation* CurrentOperation() { return GetCurrentParts().CurrentOperation(); }
    // The game's open editor; null for none.
    ScenarioEditor* CurrentEditor() const { return controller->CurrentEditor(); }

    Log log;
    ScratchFolder scratch;
    std::filesystem::path folder{scratch.Folder()};
    platform::Size desktop{1024, 768};
    platform::HeadlessBackend* backend = nullptr;
    ProgramSubsystems subsystems{scratch.Folder()};
    std::unique_ptr<Application> app;
    GameController* controller = nullptr;
};

}  // namespace e2e
