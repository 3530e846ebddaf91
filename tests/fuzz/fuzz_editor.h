#pragma once
// The scenario editor over the game on the headless backend, as the editor's
// targets drive it: set up once for the process (the database, the window
// and the controller cost far more than one input), the editor opened from
// the main menu. Open dialogs answer with the paths queued for them, in
// turn, and cancel once none is left; saves go to a scratch file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "battle/battle_services.h"
#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "fuzz_input_file.h"
#include "game/current_game.h"
#include "controller/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "units/unit_globals.h"

namespace fuzzeditor {

constexpr int32_t kEditorButton = 57;
constexpr int32_t kEditorOpen = 116;

class Dialogs final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString& path) override
    {
        if (next >= opens.size())
            return false;
        path.AssignView(opens[next++]);
        return true;
    }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString& path) override
    {
        path.AssignView(output);
        return true;
    }
    void Answer(std::vector<std::string> paths)
    {
        opens = std::move(paths);
        next = 0;
    }

    std::vector<std::string> opens;
    size_t next = 0;
    std::string output;
};

class EditorGame {
public:
    explicit EditorGame(const char* name)
    {
        InstallStringTable();
        LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
        // Nothing looks at the screen.
        platform::InstallHeadlessBackend({1024, 768});
        InstallBattle();
        ResetUnitGlobals();
        SetFileDialogService(&dialogs);
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app = new Application(subsystems);
        bool created = false;
        app->CreateMainWindow(created);
        controller = new GameController(nullptr, nullptr);
        // Scratch files in shared memory where there is some: a save forces
        // its file to the disk.
        folder = FuzzInputFile::Folder() / (std::string(name) + "_" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(folder / "Saved Games", ignored);
        PString255 path;
        path.AssignView(folder.string() + "/");
        controller->Files().SetProgramFolder(path);
        app->StartGame(controller);
        dialogs.output = (folder / "out.vhx").string();
    }
    ~EditorGame()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The editor, opened from the main menu when it is not open; null when
    // it cannot be.
    ScenarioEditor* Editor()
    {
        if (gScenarioEditor == nullptr)
            controller->Command(kEditorButton);
        return OpenScenarioEditor();
    }
    // Opens the file through the editor's open command.
    ScenarioEditor* Open(const std::string& path)
    {
        ScenarioEditor* editor = Editor();
        if (editor == nullptr)
            return nullptr;
        dialogs.Answer({path});
        editor->HandleCommand(kEditorOpen);
        return OpenScenarioEditor();
    }

    Subsystems subsystems;
    Dialogs dialogs;
    Application* app = nullptr;   // kept for the process's life
    GameController* controller = nullptr;
    std::filesystem::path folder;
};

}  // namespace fuzzeditor
