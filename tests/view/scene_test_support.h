#pragma once
// A battle on a painted map with the game's view whose pictures come from the
// build, and a small software target to draw the scene into.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_test_support.h"
#include "controller/game_controller.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "render/game_textures.h"
#include "render/picture.h"
#include "render/render_fixture.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"

namespace scenetest {

// The view of the tests: a steady frame rate and a screen of the test's
// width.
class SceneMapView : public BattleMapView {
public:
    using BattleMapView::BattleMapView;
    float fps = 30.0f;
    int32_t screenWidth = 320;

protected:
    float FramesPerSecond() const override { return fps; }
    int32_t ScreenWidthPixels() const override { return screenWidth; }
};

// The game's view with the pictures of the build, kept here; every picture
// number asked for is noted.
class SceneView : public GameBattleView {
public:
    MapTexture LoadTexture(int32_t picture) override { return Get(picture); }
    MapTexture LoadDetailedTexture(int32_t picture) override { return Get(picture); }
    MapTexture LoadFullDetailTexture(int32_t picture) override
    {
        fullDetail.push_back(picture);
        return Get(picture);
    }
    void ReleaseTexture(MapTexture) override {}

    Picture* Get(int32_t number)
    {
        asked.push_back(number);
        if (!withPictures)
            return reinterpret_cast<Picture*>(&placeholder_);
        auto found = pictures_.find(number);
        if (found != pictures_.end())
            return found->second.get();
        return (pictures_[number] = LoadGameTexture(number, true)).get();
    }

    std::vector<int32_t> asked;
    std::vector<int32_t> fullDetail;
    bool withPictures = true;

protected:
    std::unique_ptr<BattleMapView> MakeMapView(Battle& battle, BattleMap& map) override
    {
        return std::make_unique<SceneMapView>(battle, map);
    }

private:
    std::map<int32_t, std::unique_ptr<MemoryPicture>> pictures_;
    // Stands for a picture where only the numbers matter; never drawn.
    alignas(16) unsigned char placeholder_[16] = {};
};

class SceneFixture : public battletest::BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        controller = std::make_unique<GameController>(nullptr, nullptr);
        controller->localSide = 0;
        controller->options[kOptionZoom] = 1;
        controller->options[kOptionTrees] = 3;
        controller->options[kOptionSmoke] = 2;
        controller->options[kOptionWeather] = 2;
        SetBattleView(&view);
    }
    void TearDown() override
    {
        gRenderer = nullptr;
        controller->SetBattle(nullptr);
        SetBattleView(nullptr);
        controller.reset();
        BattleFixture::TearDown();
    }

    // The current battle on the painted map; its view made.
    Battle& PaintedBattle(PaintBuilder& paint, int32_t season = 1, int32_t ground = 1)
    {
        controller->SetBattle(nullptr);
        auto* battle = new Battle(controller.get());
        battle->Clear();
        battle->cleared = false;
        battle->season = season;
        battle->groundCondition = ground;
        battle->setupPhase = false;
        controller->SetBattle(battle);
        battle->map = new BattleMap;
        EXPECT_TRUE(battle->map->LoadPaint(paint.Take()));
        mapView = static_cast<SceneMapView*>(active->For(*battle));
        return *battle;
    }
    BattleScene& Scene() { return mapView->Scene(); }
    MapCamera& Camera() { return mapView->Camera(); }
    void Look(float x, float y, float headingDegrees, int32_t step)
    {
        Camera().x = x;
        Camera().y = y;
        Camera().heading = headingDegrees * 0.017453292f;
        Camera().heightStep = step;
        mapView->MarkViewDirty();
    }
    // One frame into the target, as the game draws it.
    void DrawFrame(RenderFixture& f)
    {
        gRenderer = f.renderer.get();
        Scene().SetFrameArea(Rect{0, 0, f.target.width, f.target.height});
        std::fill(f.target.pixels.begin(), f.target.pixels.end(), uint16_t{0});
        f.renderer->BeginRenderFrame();
        mapView->DrawBattleScene();
        f.renderer->EndRenderFrame();
    }

    std::unique_ptr<GameController> controller;
    SceneView view;
    // The view installed for the battle: the fixture's own unless a test
    // installs another.
    SceneView* active = &view;
    SceneMapView* mapView = nullptr;
};

}  // namespace scenetest
