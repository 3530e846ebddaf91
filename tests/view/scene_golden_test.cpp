// The battle scene drawn headless with the game's pictures and compared
// exactly with checked-in frames (GAME_UPDATE_GOLDEN=1 rewrites them): a
// village at a road crossing by a river, with fields, woods, a hill, walls,
// rubble, craters and a fire, seen from several cameras and in several
// conditions.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "map/map_feature.h"
#include "map/smoke_source.h"
#include "render/golden.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

class SceneGoldenTest : public SceneFixture {
protected:
    // 24 x 24 cells: a paved road north to south at x = 6, a dirt road west
    // to east at y = 8 crossing a river at x = 12 on a bridge, houses about
    // the crossing, fields to the south-east, woods to the north-east on a
    // hill, walls along the road.
    Battle& Village(int32_t season = 1, int32_t ground = 1)
    {
        PaintBuilder b(24, 24);
        b.AllLevels(2);
        for (int32_t x = 14; x < 24; ++x)
            for (int32_t y = 12; y < 24; ++y)
                b.Level(x, y, std::min(6, 2 + std::min(x - 13, y - 11) / 2));
        for (int32_t y = 0; y < 24; ++y) {
            b.Code(12, y, y == 8 ? 93 : 25);
            b.Code(6, y, 0).Overlay(6, y, 96);
        }
        for (int32_t x = 0; x < 24; ++x)
            if (x != 12 && x != 6)
                b.Overlay(x, 8, 46);
        const int32_t houses[][3] = {{5, 9, 60}, {7, 9, 76}, {5, 7, 84}, {7, 7, 68}, {8, 10, 88}, {4, 10, 62}, {9, 7, 64}};
        for (const auto& h : houses)
            b.Code(h[0], h[1], h[2]);
        for (int32_t x = 15; x < 22; ++x)
            for (int32_t y = 1; y < 6; ++y)
                b.Code(x, y, 16);
        for (int32_t x = 15; x < 23; ++x)
            for (int32_t y = 13; y < 21; ++y)
                b.Code(x, y, y < 15 ? 13 : 14);
        for (int32_t y = 1; y < 6; ++y)
            b.Code(14, y, 100);
        b.Code(0, 2, 12).Code(1, 2, 12).Code(1, 3, 12);
        b.Fire(7, 7, 2).Fire(18, 3, 3);
        Battle& battle = PaintedBattle(b, season, ground);
        BattleMap& map = *battle.map;
        if (MapFeature* rubble = map.FindFeatureAtCell(4, 10))
            rubble->Destroy(map);
        map.MakeCrater(200.0f, 120.0f, 40.0f, true, false);
        map.MakeCrater(330.0f, 60.0f, 30.0f, true, false);
        auto* smoke = new SmokeSource;
        smoke->x = 300.0f;
        smoke->y = 200.0f;
        smoke->smokeSize = 3.0f;
        map.SmokeSources().Append(smoke);
        mapView->LoadTextures(false);
        return battle;
    }
};

TEST_F(SceneGoldenTest, VillageFromTheCameras)
{
    struct Shot {
        const char* name;
        float x, y, heading;
        int32_t step;
        int32_t season, ground, time, weather;
    } const shots[] = {
        {"scene_village_low", 60.0f, 110.0f, 20.0f, 1, 1, 1, 0, 0},
        {"scene_crossing_step2", 40.0f, 60.0f, 35.0f, 2, 1, 1, 0, 0},
        {"scene_woods_step0", 300.0f, 300.0f, 60.0f, 0, 1, 1, 0, 0},
        {"scene_woods_step5", 380.0f, 340.0f, 90.0f, 5, 1, 1, 0, 0},
        {"scene_fire_low", 110.0f, 120.0f, 45.0f, 1, 1, 1, 0, 0},
        {"scene_autumn_hill", 220.0f, 200.0f, 45.0f, 3, 2, 1, 0, 0},
        {"scene_snow", 60.0f, 110.0f, 20.0f, 1, 1, 7, 0, 5},
        {"scene_night_fog", 60.0f, 110.0f, 20.0f, 1, 1, 1, 2, 3},
    };
    for (const Shot& s : shots) {
        Battle& battle = Village(s.season, s.ground);
        battle.timeOfDay = s.time;
        battle.weather = s.weather;
        RenderFixture f(320, 240);
        gRenderer = f.renderer.get();
        static constexpr LightColour kLight[3] = {{1.0f, 1.0f, 1.0f}, {0.81f, 0.78f, 0.75f}, {0.61f, 0.61f, 0.64f}};
        f.renderer->SwapLightColour(&kLight[s.time], nullptr);
        battle.map->ReleaseGraphics();
        mapView->LoadTextures(false);
        Look(s.x, s.y, s.heading, s.step);
        Scene().SetAlwaysUpdateBlocks(true);
        DrawFrame(f);
        CompareWithGolden(f.target, s.name, "view");
    }
}

}  // namespace
}  // namespace scenetest
