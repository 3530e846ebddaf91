// The editor proper (opened from the main menu) is the editor's first mode:
// the units ask for it to name squads by their type alone. Its quick-battle
// and purchase screens are not.
#include <gtest/gtest.h>

#include "battle/battle_test_support.h"
#include "controller/game_controller.h"
#include "editor/scenario_editor.h"
#include "units/unit_services.h"

namespace battletest {
namespace {

class EditorModeTest : public BattleFixture {
protected:
    void TearDown() override
    {
        game.DeleteEditor();
        game.SetBattle(nullptr);
        BattleFixture::TearDown();
    }

    GameController game{nullptr, nullptr};
};

TEST_F(EditorModeTest, FirstModeOnlyInTheEditorProper)
{
    UnitServices& services = GetUnitServices();
    EXPECT_FALSE(services.EditorFirstMode());
    // Opened as from the main menu.
    game.OpenEditor(false);
    ScenarioEditor* editor = game.CurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(services.EditorFirstMode());
    // What the quick battle's set-up and the purchase screens open it as.
    editor->quickBattle = true;
    EXPECT_FALSE(services.EditorFirstMode());
}

}  // namespace
}  // namespace battletest
