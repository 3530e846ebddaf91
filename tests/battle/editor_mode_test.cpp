// The editor proper (opened from the main menu) is the editor's first mode:
// the units ask for it to name squads by their type alone. Its quick-battle
// and purchase screens are not.
#include <gtest/gtest.h>

#include "battle_test_support.h"
#include "game/controller_services.h"
#include "game/null_services.h"
#include "units/unit_services.h"

namespace battletest {
namespace {

class ModeEditor final : public NullEditor {
public:
    bool InEditorMode() override { return editorMode; }
    bool editorMode = true;
};

class EditorModeTest : public BattleFixture {
protected:
    void TearDown() override
    {
        gScenarioEditor = nullptr;
        BattleFixture::TearDown();
    }
};

TEST_F(EditorModeTest, FirstModeOnlyInTheEditorProper)
{
    UnitServices& services = GetUnitServices();
    EXPECT_FALSE(services.EditorFirstMode());
    ModeEditor editor;
    gScenarioEditor = &editor;
    EXPECT_TRUE(services.EditorFirstMode());
    editor.editorMode = false;
    EXPECT_FALSE(services.EditorFirstMode());
}

}  // namespace
}  // namespace battletest
