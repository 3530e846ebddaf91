// Scenarios come from other players: any bytes opened in the scenario editor
// must be refused or edited, never crash it. Each input is opened through
// the editor's open command, its map goes through the map screen and back,
// its units go through the purchase panel, where the first item of every
// list of the catalogue at its date is bought for both sides, a unit is
// edited and one removed, and the scenario is saved again. The shipped scenarios seed the corpus.
#include <cstdint>
#include <filesystem>
#include <string>

#include "battle/battle_services.h"
#include "editor/purchase_catalogue.h"
#include "editor/purchase_panes.h"
#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "fuzz_input_file.h"
#include "game/controller_services.h"
#include "game/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "ui/popup_menu.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"

namespace {

constexpr int32_t kEditorButton = 57;

// Opens the input, saves to the scratch file.
class Dialogs final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString& path) override
    {
        path.AssignView(input);
        return true;
    }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString& path) override
    {
        path.AssignView(output);
        return true;
    }
    std::string input;
    std::string output;
};

struct Game {
    Game()
    {
        InstallStringTable();
        LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
        platform::InstallHeadlessBackend({1024, 768});
        InstallBattle();
        InstallScenarioEditor();
        ResetUnitGlobals();
        SetFileDialogService(&dialogs);
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app = new Application(subsystems);
        bool created = false;
        app->CreateMainWindow(created);
        controller = new GameController(nullptr, nullptr);
        folder = std::filesystem::temp_directory_path() / ("fuzz_editor_open_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Saved Games");
        PString255 path;
        path.AssignView(folder.string() + "/");
        controller->Files().SetProgramFolder(path);
        app->StartGame(controller);
        dialogs.output = (folder / "out.vhx").string();
    }

    Subsystems subsystems;
    Dialogs dialogs;
    Application* app = nullptr;   // kept for the process's life
    GameController* controller = nullptr;
    std::filesystem::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_editor_open");
    static Game* game = new Game;
    if (!file.Write(data, size))
        return 0;
    if (gScenarioEditor == nullptr)
        game->controller->Command(kEditorButton);
    ScenarioEditor* editor = ScenarioEditor::Current();
    if (editor == nullptr)
        return 0;
    game->dialogs.input = file.Path();
    editor->HandleCommand(116);
    editor->HandleCommand(106);
    editor->HandleCommand(136);
    // The purchase panel takes the scenario's units; the first entry of
    // every category is bought for both sides, the first unit is edited and
    // the second removed, and OK hands everything back to the battle.
    editor->HandleCommand(105);
    if (editor->purchasePanel != nullptr) {
        for (int32_t side = 0; side < 2; ++side) {
            editor->sidePopup->Select(side);
            editor->HandleCommand(159);
            const int32_t row = ForceTableIndex(editor->CurrentForce());
            for (int32_t k = 0; k < kPurchaseCategories; ++k) {
                if (PurchaseEntry* entry = editor->availableList->Catalogue().Entry(row, k, 0))
                    editor->BuyEntry(*entry, 0, false);
            }
            ChosenListPane* chosen = editor->CurrentChosenList();
            chosen->MouseDown(2, 2, false, false, false);
            editor->HandleCommand(166);
            editor->HandleCommand(173);
            chosen->MouseDown(2, 14, false, false, false);
            editor->HandleCommand(167);
        }
        editor->HandleCommand(158);
    }
    editor->HandleCommand(102);
    return 0;
}
