#pragma once
// The scenario editor opened from the main menu of a game on the headless
// backend: the real battle, operation and game files, the database and a
// scripted file chooser, in a scratch program folder.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/operation.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "controller/controller_fixture.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "ui/popup_menu.h"
#include "units/infantry/infantry.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace editortest {

inline constexpr int32_t kForceUsArmy = 0;
inline constexpr int32_t kForceGermanArmy = 6;
inline constexpr int32_t kCompanyHeadquarters = 1;
inline constexpr int32_t kRifleSquad = 3;
inline constexpr int32_t kShermanM4 = 10;

// Answers of the file chooser, taken in order: a name (saved into, or
// opened from, the folder offered), a full path, or nothing for a cancel.
// An empty queue cancels.
class ScriptedFileDialogs final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString& folder, std::span<const char* const> /*extensions*/, PString& path) override
    {
        return Answer(folder, "", path);
    }
    bool ChooseFileToSave(const PString& folder, const char* extension, const PString& defaultName,
                          PString& path) override
    {
        proposed.emplace_back(defaultName.View());
        return Answer(folder, extension != nullptr ? std::string(".") + std::string(extension, 3) : "", path);
    }

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> proposed;

private:
    bool Answer(const PString& folder, const std::string& extension, PString& path)
    {
        if (answers.empty())
            return false;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        std::string name = *answer;
        if (name.find('.') == std::string::npos)
            name += extension;
        // A full path stands for itself.
        path.AssignView(name.front() == '/' ? name : std::string(folder.View()) + name);
        return true;
    }
};

class EditorTest : public gametest::ControllerTest {
protected:
    static constexpr uint32_t kSeed = 4242;

    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        ResetUnitGlobals();
        SetRandomSeed(kSeed);
        InstallBattle();
        SetFileDialogService(&dialogs);
        Start();
        std::filesystem::create_directories(folder / "Saved Games");
        std::filesystem::create_directories(folder / "Scenarios");
        OpenEditor();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        SetFileDialogService(nullptr);
        SetUnitServices(nullptr);
        ResetUnitGlobals();
        FreeGameDatabase();
    }

    // The main menu's editor button.
    void OpenEditor()
    {
        controller->Command(kCommandEditor);
        editor = CurrentEditor();
        ASSERT_NE(editor, nullptr);
    }
    // A command as the editor's panes send it, up the pane tree.
    void Send(int32_t command) { controller->Command(command); }
    // What the game has in force.
    Battle* CurrentBattle() const { return controller->CurrentBattle(); }
    Operation* CurrentOperation() const { return controller->CurrentOperation(); }
    ScenarioEditor* CurrentEditor() const { return controller->CurrentEditor(); }
    // The editor writes scenarios where the battle list finds them.
    std::filesystem::path ScenarioFile(const std::string& name) const { return folder / "Scenarios" / name; }
    std::string TitleText() const { return std::string(editor->titlePane->Text().View()); }
    std::string TypeText() const { return std::string(editor->titlePane->typeLine->Text().View()); }

    // The current battle's, or operation's, map replaced by a painted one of
    // w x h cells.
    Battle& PaintedBattle(int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint = {})
    {
        return Repainted(*CurrentBattle(), w, h, paint);
    }
    Operation& PaintedOperation(int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint = {})
    {
        return Repainted(*CurrentOperation(), w, h, paint);
    }
    template <class Data>
    static Data& Repainted(Data& data, int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint)
    {
        PaintBuilder builder(w, h);
        if (paint)
            paint(builder);
        DeleteAndNull(data.map);
        data.map = new BattleMap;
        EXPECT_TRUE(data.map->LoadPaint(builder.Take()));
        return data;
    }
    // A counter in the editor's root pane, as the dialogs make them.
    ValueCounter* Counter(int32_t value)
    {
        auto* counter = new ValueCounter;
        counter->Init(editor->rootPane, 10, 10, 80, value, nullptr);
        return counter;
    }
    static Infantry* Squad(HandleList& list, int32_t type, int32_t force, float x, float y)
    {
        auto* unit = dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 2));
        unit->x = x;
        unit->y = y;
        list.Append(unit);
        return unit;
    }
    int32_t Beeps() const { return backend->BeepCount(); }
    // A popup of count items in the editor's root pane, as a dialog makes one.
    PopupMenu* Popup(int32_t count, int32_t selected)
    {
        std::vector<PString255> texts(static_cast<size_t>(count));
        std::vector<const PString*> items;
        for (PString255& text : texts) {
            text.AssignView("item");
            items.push_back(&text);
        }
        auto* popup = new PopupMenu;
        popup->Init(editor->rootPane, 10, 40, count, items.data(), selected);
        return popup;
    }

    ScriptedFileDialogs dialogs;
    ScenarioEditor* editor = nullptr;
};

}  // namespace editortest
