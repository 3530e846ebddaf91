#pragma once
// Fakes of the battle, the editor and the screens the controller reaches, and
// a fixture with the controller started in an application on the headless
// backend, its program folder a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/scratch_folder.h"
#include "foundation/pstring.h"
#include "game/controller_services.h"
#include "game/game_controller.h"
#include "game/game_media.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "shell/subsystems.h"

namespace gametest {

using Log = std::vector<std::string>;

// Units for the reference tests: any object will do.
class FakeUnit : public BaseObject {};

// A battle or operation with a unit list and reinforcement groups.
template <class Base>
class FakeBattleData : public Base {
public:
    FakeBattleData()
    {
        units.Init();
        units.SetNotOwning();
    }
    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(int32_t side) override
    {
        return static_cast<int32_t>(groups[side].size());
    }
    HandleList* ReinforcementGroupUnits(int32_t side, int32_t group) override
    {
        return groups[side][static_cast<size_t>(group)].get();
    }
    HandleList* AddGroup(int32_t side)
    {
        auto list = std::make_unique<HandleList>();
        list->Init();
        list->SetNotOwning();
        groups[side].push_back(std::move(list));
        return groups[side].back().get();
    }

    HandleList units;
    std::vector<std::unique_ptr<HandleList>> groups[2];
};

class FakeBattle final : public FakeBattleData<BattleServices> {
public:
    explicit FakeBattle(Log& log) : log_(log) {}
    ~FakeBattle() override { log_.push_back("~battle"); }

    void HandleCommand(int32_t command) override { log_.push_back("battle command " + std::to_string(command)); }
    void HandleKey(uint8_t key, bool alt, bool keypad) override
    {
        log_.push_back(std::string("battle key ") + static_cast<char>(key) + (alt ? " alt" : "") +
                       (keypad ? " keypad" : ""));
    }
    void PlayQueuedSounds() override
    {
        log_.push_back("PlayQueuedSounds");
        if (onFrame)
            onFrame();
    }
    void StartAmbientSound() override { log_.push_back("StartAmbientSound"); }
    void ReleaseGraphics() override { log_.push_back("ReleaseGraphics"); }
    void LoadGraphics(int32_t flag) override { log_.push_back("LoadGraphics " + std::to_string(flag)); }
    void LoadUnitIcons() override { log_.push_back("LoadUnitIcons"); }
    void ClearPurchaseBytes() override { log_.push_back("ClearPurchaseBytes"); }
    bool HasControlPanel() override { return controlPanel; }
    bool HasMap() override { return map; }
    bool HasOpenOrdersMenu() override { return ordersMenu; }
    bool HasChatLine() override { return chatLine; }
    void ShowChatLine() override { log_.push_back("ShowChatLine"); }
    void ShowViewMessage(const PString& text) override { messages.emplace_back(text.View()); }
    void MarkViewDirty() override { log_.push_back("MarkViewDirty"); }

    bool controlPanel = false;
    bool map = true;
    bool ordersMenu = false;
    bool chatLine = false;
    std::vector<std::string> messages;
    std::function<void()> onFrame;   // every frame drawn

private:
    Log& log_;
};

class FakeOperation final : public FakeBattleData<OperationServices> {
public:
    explicit FakeOperation(Log& log) : log_(log) {}
    ~FakeOperation() override { log_.push_back("~operation"); }

private:
    Log& log_;
};

class FakeEditor final : public EditorServices {
public:
    explicit FakeEditor(Log& log) : log_(log) {}
    ~FakeEditor() override { log_.push_back("~editor"); }
    void HandleCommand(int32_t command) override { log_.push_back("editor command " + std::to_string(command)); }
    void HandleElevationKey(uint8_t key, bool alt) override
    {
        log_.push_back(std::string("editor key ") + static_cast<char>(key) + (alt ? " alt" : ""));
    }
    bool HasHandedControlToBattle() override { return handedToBattle; }

    bool handedToBattle = false;

private:
    Log& log_;
};

class FakeScreens final : public GameScreens {
public:
    explicit FakeScreens(Log& log) : log_(log) {}
    void BuildMainMenu(bool firstTime) override { log_.push_back(firstTime ? "main menu first" : "main menu"); }
    void ShowMessageBox(int32_t kind) override { log_.push_back("message box " + std::to_string(kind)); }

private:
    Log& log_;
};

// The sound manager reads the build's own sounds, in its program folder.
class TestSubsystems : public Subsystems {
public:
    SoundService* CreateSoundManager() override
    {
        return withSound ? new GameSoundService(GAME_PROGRAM_DIR, 0) : nullptr;
    }

    bool withSound = false;
};

// An application on a 1024 by 768 headless screen. Start() creates the
// controller in the scratch folder and starts it as the program does, up to
// the run loop; Stop() destroys the application and with it the controller.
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
        backend = &platform::InstallHeadlessBackend({1024, 768});
        backend->SetKeyDown(platform::Key::kShift, shiftHeld);
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        ASSERT_TRUE(success);
        controller = new GameController(nullptr, std::make_unique<FakeScreens>(log));
        controller->Files().SetProgramFolder(PString255(scratch.Folder()));
        app->StartGame(controller);
    }
    void Stop()
    {
        app.reset();
        controller = nullptr;
    }

    // One character as the window procedure hands it over.
    void Key(uint8_t code, bool alt = false, bool keypad = false) { controller->KeyPressed(code, alt, keypad); }
    std::filesystem::path PrefsPath() const { return folder / kPrefsName; }
    std::vector<uint8_t> PrefsBytes() const { return ScratchFolder::ReadFile(PrefsPath()); }

    // Installed as gBattle; the controller deletes it.
    FakeBattle* AddBattle()
    {
        auto* battle = new FakeBattle(log);
        gBattle = battle;
        return battle;
    }

    Log log;   // outlives the fakes, which write to it as they go
    ScratchFolder scratch;
    std::filesystem::path folder{scratch.Folder()};
    TestSubsystems subsystems;
    platform::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Application> app;
    GameController* controller = nullptr;   // owned by the application
};

}  // namespace gametest
