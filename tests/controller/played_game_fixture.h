#pragma once
// The controller over the game's own battle, operation and screens: the
// built-in database, the battle's answers to the units, a painted map for a
// battle made in code, the fixture games built from tests/fixtures/battle,
// and a view that writes down what the battle asks of its screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/battle_view.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/real_objects.h"
#include "controller/screens_fixture.h"
#include "controller/setup_screens.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "platform/files.h"
#include "ui/text_field.h"
#include "units/unit_globals.h"
#include "view/battle_strip.h"

namespace gametest {

using Calls = std::vector<std::string>;

// What the battle asks of its screen, in order; the installed view while it
// lives. The answers to the questions are the test's.
class ViewRecorder final : public StripOnlyView {
public:
    ViewRecorder() { SetBattleView(this); }
    ~ViewRecorder() override { SetBattleView(nullptr); }
    ViewRecorder(const ViewRecorder&) = delete;
    ViewRecorder& operator=(const ViewRecorder&) = delete;

    void CreateView(Battle&) override { Note("CreateView"); }
    void ShowView(Battle&, bool show) override { Note(show ? "ShowView" : "HideView"); }
    void SetSceneState(Battle&, int32_t state) override { Note("SetSceneState " + std::to_string(state)); }
    void MarkViewDirty() override { Note("MarkViewDirty"); }
    void ShowViewMessage(Battle&, const PString& text) override { messages.emplace_back(text.View()); }
    bool HasChatLine() override { return chatLine; }
    void ShowChatLine() override { Note("ShowChatLine"); }
    bool HasOpenOrdersMenu() override { return ordersMenu; }
    void StepCamera(int32_t direction, float) override { Note("StepCamera " + std::to_string(direction)); }
    void KeypadCameraKey(uint8_t key) override { Note(std::string("KeypadCameraKey ") + static_cast<char>(key)); }
    void SendKeyToOrdersMenu(uint8_t key) override
    {
        Note(std::string("SendKeyToOrdersMenu ") + static_cast<char>(key));
    }
    void LockCameraOnUnit(Unit* unit) override { Note(unit != nullptr ? "LockCamera" : "FreeCamera"); }
    void StopLoopSoundsOf(Battle&, Unit&) override { Note("StopLoopSounds"); }

    Calls Take() { return std::exchange(calls, {}); }

    Calls calls;
    std::vector<std::string> messages;   // the transient messages over the view
    bool chatLine = false;
    bool ordersMenu = false;

private:
    void Note(std::string call) { calls.push_back(std::move(call)); }
};

// The controller with its own screens and pictures, over real games.
class PlayedGameTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        ResetUnitGlobals();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
    }
    void TearDown() override
    {
        // The controller's end takes the battle and the operation.
        ScreensTest::TearDown();
        SetUnitServices(nullptr);
        ResetUnitGlobals();
        FreeGameDatabase();
    }

    Battle& AddGameBattle(int32_t cells = 16) { return InstallNewBattle(controller, cells); }
    // A new current operation on a plain map; the current battle, if any,
    // becomes its battle, as when the game reads a battle and its operation.
    Operation& AddGameOperation(int32_t columns = 100, int32_t rows = 40)
    {
        controller->SetOperation(nullptr);
        auto* operation = new Operation;
        operation->UseHost(controller);
        operation->map = new BattleMap;
        PaintBuilder paint(columns, rows);
        EXPECT_TRUE(operation->map->LoadPaint(paint.Take()));
        controller->SetOperation(operation);
        if (Battle* battle = CurrentBattle())
            battle->operation = operation;
        return *operation;
    }

    // A game built at build time from tests/fixtures/battle, read by the
    // controller as the current one.
    bool LoadFixture(const std::string& name)
    {
        const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + name + ".vhx";
        FileStream stream;
        if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader))
            return false;
        bool loaded = controller->LoadGame(stream, nullptr);
        stream.Close();
        return loaded;
    }

    // The screens of the flow between the menu and the battle.
    Pane* Root() { return Front().ScreenRoot(); }
    TextField* PasswordField() { return Front().Setup().PasswordField(); }
    Pane* Box() { return Front().MessageBoxPane(); }

    ViewRecorder view;
};

}  // namespace gametest
