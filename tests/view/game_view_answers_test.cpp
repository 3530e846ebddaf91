// What the map and the battle ask of the view, answered by the objects the
// game installs: the battle's services pass the questions to the game's view.
#include <gtest/gtest.h>

#include "controller/game_controller.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "view/battle_map_view.h"
#include "view/view_test_support.h"

namespace viewtest {
namespace {

class GameViewAnswersTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
    }
};

TEST_F(GameViewAnswersTest, ANewMapPutsTheCameraBackToItsFirstStep)
{
    NewBattle();
    controller->options[kOptionCameraAngle] = 2;
    controller->options[kOptionZoom] = 8;
    BattleMap fresh;
    EXPECT_EQ(controller->options[kOptionCameraAngle], 0);
    EXPECT_EQ(controller->options[kOptionZoom], 1);
}

TEST_F(GameViewAnswersTest, ChangedSettingsRebuildTheCurrentMapsScene)
{
    Battle& battle = NewBattle();
    BattleMapView* state = view.For(battle);
    ASSERT_NE(state, nullptr);
    const int32_t before = state->DirtyMarks();
    controller->CurrentBattle()->MarkViewDirty();
    EXPECT_EQ(state->DirtyMarks(), before + 1);
}

// A building the map's pick pass meets under the cursor is the view's pick;
// outside a pick pass it is not.
TEST_F(GameViewAnswersTest, TheMapsPickedFeatureIsTheViewsPick)
{
    Battle& battle = NewBattle();
    BattleMapView* state = view.For(battle);
    ASSERT_NE(state, nullptr);
    MapFeature building;
    GetMapViewHooks().RecordPickedFeature(building);
    EXPECT_EQ(state->PickedFeature(), nullptr);
    state->SetPicking(true);
    GetMapViewHooks().RecordPickedFeature(building);
    EXPECT_EQ(state->PickedFeature(), &building);
    state->SetPicking(false);
}

}  // namespace
}  // namespace viewtest
