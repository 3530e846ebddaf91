#include <gtest/gtest.h>

#include "battle/objective_point.h"
#include "editor/map_palette.h"
#include "editor/map_view_2d.h"
#include "editor_fixture.h"

namespace editortest {
namespace {

class TestPlayTest : public EditorTest {};

TEST_F(TestPlayTest, TheBattleScreenPlaysThePaintedMapAndGoComesBack)
{
    Battle& battle = PaintedBattle(30, 30);
    Squad(battle.units, kRifleSquad, kForceUsArmy, 100.0f, 300.0f);
    Squad(battle.units, kRifleSquad + 182, kForceGermanArmy, 500.0f, 300.0f);
    const int32_t flags = battle.objectives.Count();
    Send(106);
    MapView2D& view = *editor->mapView;
    editor->terrainPalette->selected = 3;  // "bois"
    view.PaintAt(5 * 16 + 8, view.Height() - 5 * 16 - 8);
    Send(137);
    ASSERT_TRUE(editor->HasHandedControlToBattle());
    Battle* played = CurrentBattle();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->map->Cell(5, 5).cellCode, 14);  // the paint went into the battle
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_FALSE(editor->dialogPanel->IsVisible());
    EXPECT_TRUE(editor->rootPane->IsTransparent());
    // Keys go to the battle, not to the elevation tool.
    const int32_t level = editor->elevationLevel;
    controller->KeyPressed('+', false, false);
    EXPECT_EQ(editor->elevationLevel, level);
    // GO on the battle screen returns to the map screen.
    played->HandleCommand(kBattleCommandGo);
    EXPECT_FALSE(editor->HasHandedControlToBattle());
    EXPECT_TRUE(editor->dialogPanel->IsVisible());
    EXPECT_FALSE(editor->rootPane->IsTransparent());
    EXPECT_EQ(controller->localSide, 2);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->objectives.Count(), flags);
    Send(136);
    EXPECT_EQ(CurrentBattle()->map->Cell(5, 5).cellCode, 14);
}

}  // namespace
}  // namespace editortest
