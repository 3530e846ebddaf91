#pragma once
// A fixture with the controller and its own screens started in an
// application on the headless backend, its program folder a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/scratch_folder.h"
#include "foundation/pstring.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "controller/game_media.h"
#include "controller/screen_probe.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "platform/sockets.h"
#include "net/net_session.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/subsystems.h"

namespace gametest {

using Log = std::vector<std::string>;

// What happened, without the battle sounds of the frames drawn meanwhile.
inline Log WithoutFrameSounds(const Log& log)
{
    Log steps;
    for (const std::string& entry : log)
        if (entry != "PlayQueuedSounds")
            steps.push_back(entry);
    return steps;
}

// The sound manager reads the build's own sounds, in its program folder.
class TestSubsystems : public Subsystems {
public:
    SoundService* CreateSoundManager() override
    {
        return withSound ? new GameSoundService(GAME_PROGRAM_DIR, 0) : nullptr;
    }
    TextureService* CreateTextureCache() override { return withPictures ? new TextureCache : nullptr; }

    bool withSound = false;
    bool withPictures = false;
};

// An application on a 1024 by 768 headless screen. Start() creates the
// controller in the scratch folder and starts it as the program does, up to
// the run loop, with the game's own screens; Stop() destroys the application
// and with it the controller.
class ControllerTest : public ::testing::Test {
protected:
    static constexpr char kPrefsName[] = "Varnholt Pradix Prefs";

    void SetUp() override { InstallStringTable(); }
    void TearDown() override
    {
        Stop();
        platform::InstallBackend(nullptr);
    }

    // shiftHeld: the Shift key is down while the game starts.
    void Start(bool shiftHeld = false)
    {
        Stop();
        backend = &platform::InstallHeadlessBackend(desktop);
        backend->SetKeyDown(platform::Key::kShift, shiftHeld);
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        ASSERT_TRUE(success);
        // Made while its application is the program's: it builds its screens.
        controller = new GameController(nullptr, nullptr);
        net.UseNetwork(&network);
        controller->UseNetSession(&net);
        controller->Files().SetProgramFolder(PString255(scratch.Folder()));
        app->StartGame(controller);
    }
    void Stop()
    {
        app.reset();
        controller = nullptr;
    }

    FrontEndScreens& Front() { return controller->Screens(); }
    // What the game has in force; null for none.
    Battle* CurrentBattle() { return controller->CurrentBattle(); }
    Operation* CurrentOperation() { return controller->CurrentOperation(); }
    ScenarioEditor* CurrentEditor() const { return controller->CurrentEditor(); }
    // The kind of the message box on screen; -1 when none is.
    int32_t BoxShown() { return Front().MessageBoxPane() != nullptr ? controller->lastMessageBoxKind : -1; }
    // The main menu is on screen.
    bool MenuShown() { return Front().MainPicture() != nullptr && ButtonFor(Front().MainPicture(), kCommandEditor); }

    // One character as the window procedure hands it over.
    void Key(uint8_t code, bool alt = false, bool keypad = false) { controller->KeyPressed(code, alt, keypad); }
    std::filesystem::path PrefsPath() const { return folder / kPrefsName; }
    std::vector<uint8_t> PrefsBytes() const { return ScratchFolder::ReadFile(PrefsPath()); }

    // The autosave the controller writes in "Saved Games", once the folder
    // exists.
    std::filesystem::path AutoSavePath(bool operation = false) const
    {
        return folder / "Saved Games" / (operation ? "Sauvegarde automatique.vhy" : "Sauvegarde automatique.vhx");
    }

    platform::MemoryNetwork network;
    NetSession net;
    ScratchFolder scratch;
    std::filesystem::path folder{scratch.Folder()};
    TestSubsystems subsystems;
    platform::Size desktop{1024, 768};
    platform::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Application> app;
    GameController* controller = nullptr;   // owned by the application
};

}  // namespace gametest
