// Scenarios come from other players: any bytes opened in the scenario editor
// must be refused or edited, never crash it. Each input is opened through
// the editor's open command, its map goes through the map screen and back,
// its units go through the purchase panel, where the first item of every
// list of the catalogue at its date is bought for both sides, a unit is
// edited and one removed, and the scenario is saved again. The editor is
// then left for the main menu, so that each input frees what it made: a
// leak is one, and no input's remains are taken for another's. The shipped
// scenarios seed the corpus.
#include <cstdint>

#include "editor/purchase_catalogue.h"
#include "editor/purchase_panes.h"
#include "editor/scenario_editor.h"
#include "fuzz_editor.h"
#include "fuzz_input_file.h"
#include "ui/popup_menu.h"
#include "units/unit_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_editor_open");
    static auto* game = new fuzzeditor::EditorGame("fuzz_editor_open");
    if (!file.Write(data, size))
        return 0;
    ScenarioEditor* editor = game->Open(file.Path());
    if (editor == nullptr)
        return 0;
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
    game->controller->CloseEditor(false);
    return 0;
}
