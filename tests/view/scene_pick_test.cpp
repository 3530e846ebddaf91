// A pick through the view pane over the real scene: the ground point it
// finds lies under the cursor at low and overhead steps, wherever the cursor
// is across the pane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "map/map_graphics.h"
#include "render/render_fixture.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"
#include "view/view_test_support.h"

namespace viewtest {
namespace {

class ScenePickTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
        SetBattleView(&view);
        battle = new Battle(controller);
        battle->Clear();
        battle->cleared = false;
        battle->setupPhase = false;
        controller->SetBattle(battle);
        battle_ = battle;
        PaintBuilder paint(32, 32);
        paint.AllLevels(3);
        battle->map = new BattleMap;
        ASSERT_TRUE(battle->map->LoadPaint(paint.Take()));
        oldRenderer_ = gRenderer;
        gRenderer = render_.renderer.get();
        mapView = std::make_unique<BattleMapView>(*battle, *battle->map);
        mapView->CreateBattleView();
        mapView->SetSceneState(2);
        pane = dynamic_cast<BattleViewPane*>(mapView->ViewPane());
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override
    {
        mapView.reset();
        gRenderer = oldRenderer_;
        ViewScreenTest::TearDown();
    }

    RenderFixture render_{1024, 768};
    Renderer* oldRenderer_ = nullptr;
    Battle* battle = nullptr;
    std::unique_ptr<BattleMapView> mapView;
    BattleViewPane* pane = nullptr;
};

TEST_F(ScenePickTest, TheGroundPointFoundLiesUnderTheCursor)
{
    const Rect bounds = pane->GetScreenBounds();
    for (int32_t step : {2, 3, 5}) {
        MapCamera& camera = mapView->Camera();
        camera.x = 320.0f;
        camera.y = step < 4 ? 40.0f : 320.0f;
        camera.heading = 1.5707964f;  // north, into the map
        camera.heightStep = step;
        mapView->MarkViewDirty();
        pane->Draw();
        // Near the pane's sides and low in it, where the ground is.
        const int32_t xs[3] = {bounds.left + 40, (bounds.left + bounds.right) / 2, bounds.right - 40};
        for (int32_t sx : xs) {
            const int32_t sy = bounds.bottom - 60;
            pane->PickAt(sx - bounds.left, sy - bounds.top);
            pane->Draw();
            const ViewCursor& cursor = mapView->Cursor();
            float x = cursor.x, y = cursor.y;
            ASSERT_TRUE(gRenderer->ProjectToScreen(x, y, cursor.z, false)) << "step " << step << " x " << sx;
            EXPECT_NEAR(x, static_cast<float>(sx), 2.0f) << "step " << step;
            EXPECT_NEAR(y, static_cast<float>(sy), 2.0f) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace viewtest
