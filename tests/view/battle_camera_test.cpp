#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_test_support.h"
#include "controller/game_controller.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"

namespace viewtest {
namespace {

// A view at a frame rate of the test's choice, with the test's screen.
class TestMapView : public BattleMapView {
public:
    using BattleMapView::BattleMapView;
    float fps = 30.0f;
    bool onScreen = false;

protected:
    float FramesPerSecond() const override { return fps; }
    bool IsOnScreen(float, float, float) const override { return onScreen; }
    int32_t ScreenWidthPixels() const override { return 1000; }
};

class BattleCameraTest : public battletest::BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        controller = std::make_unique<GameController>(nullptr, nullptr);
        controller->localSide = 0;
        controller->options[kOptionZoom] = 1;
        battle = &NewBattle(16, 16, controller.get());
        view = std::make_unique<TestMapView>(*battle, *battle->map);
        camera().x = 100.0f;
        camera().y = 100.0f;
        camera().heading = 0.0f;
        camera().heightStep = 0;
    }
    void TearDown() override
    {
        view.reset();
        controller->SetBattle(nullptr);
        controller.reset();
        BattleFixture::TearDown();
    }
    MapCamera& camera() { return view->Camera(); }

    std::unique_ptr<GameController> controller;
    Battle* battle = nullptr;
    std::unique_ptr<TestMapView> view;
};

TEST_F(BattleCameraTest, StepsFollowTheHeightAndTheFrameRate)
{
    struct Case {
        int32_t step;
        float fps;
        float amount;
        float distance;
    } const cases[] = {
        {0, 30.0f, 0.52f, 0.832f},  // the top edge at the lowest step
        {7, 30.0f, 0.52f, 6.9333f},
        {7, 2.0f, 1.0f, 133.333f},  // a slow machine counts as 3 frames a second
        {3, 3.0f, 1.0f, 72.381f},
    };
    for (const Case& c : cases) {
        camera().x = 100.0f;
        camera().heightStep = c.step;
        view->fps = c.fps;
        view->StepCamera(3, c.amount);
        EXPECT_NEAR(camera().x - 100.0f, c.distance, 0.001f) << c.step << " " << c.fps;
        EXPECT_NEAR(camera().y, 100.0f, 1e-4f);
    }
    // Sideways and back turn the direction by a quarter and a half turn.
    camera().x = camera().y = 100.0f;
    camera().heightStep = 0;
    view->fps = 30.0f;
    view->StepCamera(1, 0.52f);
    EXPECT_NEAR(camera().y, 100.832f, 1e-4f);
    view->StepCamera(4, 0.52f);
    EXPECT_NEAR(camera().x, 99.168f, 1e-4f);
}

TEST_F(BattleCameraTest, TheFocusStopsTwoHundredUnitsOutsideTheMap)
{
    camera().heightStep = 7;
    view->fps = 3.0f;
    for (int32_t i = 0; i < 10; ++i)
        view->StepCamera(4, 3.0f);
    EXPECT_EQ(camera().x, -200.0f);
    camera().heading = 0.0f;
    for (int32_t i = 0; i < 40; ++i)
        view->StepCamera(3, 3.0f);
    EXPECT_EQ(camera().x, battle->map->SizeX() + 200.0f);
}

TEST_F(BattleCameraTest, RotationTurnsByOneOverTheFrameRateAndOrbitsAtLowSteps)
{
    view->fps = 2.0f;  // counts as 4
    view->RotateCamera(1.0f);
    EXPECT_FLOAT_EQ(camera().heading, 0.25f);
    EXPECT_EQ(camera().x, 100.0f);

    // Rotating in place keeps the eye, 92 units behind the focus at step 2:
    // the focus moves on a circle of that radius around it.
    controller->options[kOptionOrbit] = 1;
    view->fps = 30.0f;
    camera().heading = 0.0f;
    camera().heightStep = 2;
    const float eyeX = camera().x - 92.0f;
    const float eyeY = camera().y;
    for (int32_t i = 0; i < 15; ++i)
        view->RotateCamera(0.72f);
    EXPECT_NEAR(camera().heading, 0.36f, 1e-5f);
    EXPECT_NEAR(std::hypot(camera().x - eyeX, camera().y - eyeY), 92.0f, 1e-3f);
    EXPECT_GT(camera().y, 100.0f);

    // From step 4 up the eye stands over the focus, which stays put.
    camera().heightStep = 5;
    const float x = camera().x;
    const float y = camera().y;
    view->RotateCamera(-0.72f);
    EXPECT_EQ(camera().x, x);
    EXPECT_EQ(camera().y, y);

    controller->options[kOptionZoom] = 4;
    const float before = camera().heading;
    view->RotateCamera(1.2f);
    EXPECT_NEAR(camera().heading - before, 0.01f, 1e-6f);
}

TEST_F(BattleCameraTest, HeightStepsStayWithinTheirRange)
{
    camera().heightStep = 7;
    view->HandleKeypadCameraKey('+');
    EXPECT_EQ(camera().heightStep, 7);
    const int32_t marks = view->DirtyMarks();
    view->StepCameraHeight(true);
    EXPECT_EQ(camera().heightStep, 7);
    EXPECT_EQ(view->PreviousHeightStep(), 7);
    EXPECT_EQ(view->DirtyMarks(), marks);  // clamped: no redraw

    camera().heightStep = 0;
    view->HandleKeypadCameraKey('-');
    EXPECT_EQ(camera().heightStep, 0);

    // A step down blends at 5 frames a second and more, else shows at once.
    camera().heightStep = 3;
    controller->options[kOptionZoom] = 4;
    view->fps = 5.0f;
    view->StepCameraHeight(false);
    EXPECT_EQ(camera().heightStep, 2);
    EXPECT_EQ(view->PreviousHeightStep(), 3);
    EXPECT_EQ(view->HeightTransition(), 1.0f);
    EXPECT_EQ(controller->options[kOptionZoom], 1);
    view->SetHeightTransition(0.0f);
    view->fps = 4.0f;
    view->StepCameraHeight(true);
    EXPECT_EQ(view->HeightTransition(), 0.0f);
    EXPECT_EQ(view->DirtyMarks(), marks + 1);

    view->SetCameraHeight(8);
    EXPECT_EQ(camera().heightStep, 3);
    view->HandleKeypadCameraKey('0');
    view->HandleKeypadCameraKey('3');
    EXPECT_EQ(camera().heightStep, 3);
    EXPECT_EQ(camera().x, 100.0f);
}

TEST_F(BattleCameraTest, BringingAPointIntoViewTurnsLowAndMovesHigh)
{
    view->onScreen = true;
    camera().heightStep = 3;
    view->BringPointIntoView(100.0f, 200.0f);
    EXPECT_EQ(camera().heading, 0.0f);

    view->onScreen = false;
    view->BringPointIntoView(100.0f, 200.0f);
    EXPECT_NEAR(camera().heading, 1.5707964f, 1e-4f);
    EXPECT_EQ(camera().x, 100.0f);

    camera().heightStep = 4;
    view->BringPointIntoView(150.0f, 60.0f);
    EXPECT_EQ(camera().x, 150.0f);
    EXPECT_EQ(camera().y, 60.0f);
}

TEST_F(BattleCameraTest, ProjectedScaleAndDetailFollowDepthHeightAndZoom)
{
    view->SetFrameOptics(10.0f, 50.0f);
    // Straight below the eye: no depth, the height difference sets the scale.
    EXPECT_FLOAT_EQ(view->ProjectedScaleAt(100.0f, 100.0f, 0.0f), 1000.0f / 500.0f);
    // At the camera point and eye height the depth floor holds.
    EXPECT_FLOAT_EQ(view->ProjectedScaleAt(100.0f, 100.0f, 10.0f), 1000.0f / 0.0001f);
    // Depth runs along the heading only; sideways offsets do not count.
    EXPECT_FLOAT_EQ(view->ProjectedScaleAt(120.0f, 140.0f, 10.0f), 1000.0f / (20.0f * 50.0f));
    // Zoom 2 halves the field of view and doubles every scale.
    view->SetFrameOptics(10.0f, 25.0f);
    EXPECT_FLOAT_EQ(view->ProjectedScaleAt(120.0f, 100.0f, 10.0f), 1000.0f / (20.0f * 25.0f));

    view->SetFrameOptics(1.0f, 50.0f);
    struct Case {
        int32_t step;
        float x;
        float expected;
    } const cases[] = {
        {0, 101.0f, 0.023f / 0.2f},  // near: clamped to the largest scale
        {0, 2000.0f, 0.023f / 0.024f},  // far: clamped to the smallest
        {2, 250.0f, 0.023f / (1000.0f / (150.0f * 50.0f))},
        {4, 101.0f, 0.5f},  // overhead: flat everywhere
        {7, 2000.0f, 0.5f},
    };
    for (const Case& c : cases) {
        camera().heightStep = c.step;
        EXPECT_NEAR(view->DetailFactorAt(c.x, 100.0f), c.expected, 1e-5f) << c.step << " " << c.x;
    }
    float fov = 0.0f;
    EXPECT_FLOAT_EQ(view->DistanceFromCamera(103.0f, 104.0f, 1.0f, fov), 5.0f);
    EXPECT_FLOAT_EQ(fov, 50.0f);
}

TEST_F(BattleCameraTest, TheLockTogglesAndNeedsAUnitSeenWell)
{
    // The viewer plays side 0, the Germans.
    auto* own = battletest::BattleFixture::Squad(battle->units, 135, 6, 50.0f, 50.0f);
    auto* enemy = battletest::BattleFixture::Squad(battle->units, 3, 0, 90.0f, 90.0f);
    own->spotLevel = 3;
    enemy->spotLevel = 0;
    view->LockCameraOnUnit(own);
    EXPECT_EQ(view->LockedUnit(), own);
    view->LockCameraOnUnit(own);
    EXPECT_EQ(view->LockedUnit(), nullptr);
    view->LockCameraOnUnit(own);
    view->LockCameraOnUnit(enemy);
    EXPECT_EQ(view->LockedUnit(), nullptr);
    view->LockCameraOnUnit(own);
    view->StepCamera(3, 0.2f);
    EXPECT_EQ(view->LockedUnit(), nullptr);
    view->LockCameraOnUnit(own);
    view->ForgetUnit(*own);
    EXPECT_EQ(view->LockedUnit(), nullptr);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

class GameBattleViewTest : public battletest::BattleFixture {
protected:
    void TearDown() override
    {
        PutInForce(nullptr);
        SetBattleView(nullptr);
        BattleFixture::TearDown();
    }
};

// The view's state belongs to one battle and one map: a battle emptied, a
// new map or a deleted unit leaves nothing of the old ones behind.
TEST_F(GameBattleViewTest, StateIsKeptPerBattleAndMapAndLetsGoOfWhatGoes)
{
    GameBattleView view;
    SetBattleView(&view);
    Battle& battle = NewBattle(16, 16);
    auto* own = Squad(battle.units, 135, 6, 50.0f, 50.0f);
    own->spotLevel = 3;
    BattleMapView* state = view.For(battle);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(view.Current(), state);
    EXPECT_EQ(&state->Map(), battle.map);

    GetBattleView().LockCameraOnUnit(own);
    EXPECT_EQ(GetBattleView().LockedUnit(), own);
    GetBattleView().ForgetUnit(battle, *own);
    EXPECT_EQ(GetBattleView().LockedUnit(), nullptr);

    // Camera questions of the units read the viewing side's step.
    battle.map->Camera(0).heightStep = 5;
    EXPECT_EQ(GetUnitViewHooks().CameraHeightStep(), 5);
    battle.map->Camera(0).heightStep = 99;
    EXPECT_EQ(GetUnitViewHooks().CameraHeightStep(), 0);

    GetBattleView().LockCameraOnUnit(own);
    battle.Clear();
    EXPECT_EQ(view.For(battle), nullptr);  // no map any more

    // Another battle never shown destroys nothing of this one's.
    Battle& second = NewBattle(8, 8);
    BattleMapView* secondState = view.For(second);
    Battle unshown;
    unshown.Clear();
    EXPECT_EQ(view.For(second), secondState);
    EXPECT_EQ(secondState->LockedUnit(), nullptr);
}

}  // namespace
}  // namespace viewtest
