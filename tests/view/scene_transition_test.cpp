// Quick clicks on the height steps: the overhead frame that follows a low
// view covers every pixel, so nothing of the sky drawn before stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/battle.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using SceneTransitionTest = SceneFixture;

// Stands for what earlier frames left in the colour buffer.
constexpr uint16_t kLeftOver = 0xF81F;

TEST_F(SceneTransitionTest, QuickHeightClicksEndOnAFrameThatCoversEveryPixel)
{
    // Flat ground of whole blocks beside uneven cells: flat nodes of every
    // size meet cells drawn one by one.
    PaintBuilder paint(64, 64);
    paint.AllLevels(3);
    for (int32_t x = 20; x < 40; ++x)
        for (int32_t y = 10; y < 50; ++y)
            paint.Level(x, y, 3 + (x + y) % 4);
    Battle& battle = PaintedBattle(paint);
    RenderFixture f(320, 240);
    gRenderer = f.renderer.get();
    mapView->SetSceneState(2);
    Scene().SetFrameArea(Rect{0, 0, 320, 240});
    mapView->LoadTextures(false);
    auto frame = [&]() {
        f.renderer->BeginRenderFrame();
        mapView->DrawBattleScene();
        f.renderer->EndRenderFrame();
    };
    auto leftOver = [&]() { return std::count(f.target.pixels.begin(), f.target.pixels.end(), kLeftOver); };

    struct Case {
        int32_t start, clicks, framesBetween;
    } const cases[] = {{3, 1, 2}, {3, 2, 1}, {3, 3, 2}, {3, 4, 3}, {4, 3, 1}};
    for (const Case& c : cases) {
        Look(640.0f, 640.0f, 30.0f, c.start);
        mapView->SetHeightTransition(0.0f);
        std::fill(f.target.pixels.begin(), f.target.pixels.end(), kLeftOver);
        frame();
        // Each click comes before the last one's transition has ended.
        for (int32_t k = 0; k < c.clicks; ++k) {
            mapView->StepCameraHeight(true);
            for (int32_t n = 0; n < c.framesBetween; ++n)
                frame();
        }
        for (int32_t n = 0; n < 15; ++n)
            frame();
        ASSERT_EQ(mapView->HeightTransition(), 0.0f);
        const std::vector<uint16_t> kept = f.target.pixels;
        const MapGrid<uint8_t> blocks = battle.map->BlockVisible();

        // The same view drawn afresh, its blocks worked out again.
        mapView->MarkViewDirty();
        std::fill(f.target.pixels.begin(), f.target.pixels.end(), kLeftOver);
        frame();
        const int32_t step = Camera().heightStep;
        EXPECT_EQ(leftOver(), 0) << "step " << step << " after " << c.clicks << " clicks";
        EXPECT_TRUE(kept == f.target.pixels) << "step " << step;
        int32_t blocksDiffering = 0;
        for (int32_t i = 0; i < blocks.SizeX(); ++i)
            for (int32_t j = 0; j < blocks.SizeY(); ++j)
                blocksDiffering += blocks.At(i, j) != battle.map->BlockVisible().At(i, j);
        EXPECT_EQ(blocksDiffering, 0) << "step " << step;
    }
}

}  // namespace
}  // namespace scenetest
