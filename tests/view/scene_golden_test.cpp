// The battle scene drawn headless with the game's pictures and compared
// exactly with checked-in frames (GAME_UPDATE_GOLDEN=1 rewrites them): a
// village at a road crossing by a river, with fields, woods, a hill, walls,
// rubble, craters and a fire, seen from several cameras and in several
// conditions.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "game/game_options.h"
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

// From above, the houses show their roofs; with the roofs hidden, their four
// walls, the walls' inner faces and the floor.
TEST_F(SceneGoldenTest, VillageFromAboveWithAndWithoutRoofs)
{
    struct Shot {
        const char* name;
        int32_t step;
        bool hideRoofs;
    } const shots[] = {
        {"scene_village_step4", 4, false},
        {"scene_village_step6", 6, false},
        {"scene_village_roofless", 4, true},
    };
    for (const Shot& s : shots) {
        Village();
        controller->options[kOptionHideRoofs] = s.hideRoofs ? 1 : 0;
        RenderFixture f(320, 240);
        Look(150.0f, 170.0f, 90.0f, s.step);
        Scene().SetAlwaysUpdateBlocks(true);
        DrawFrame(f);
        CompareWithGolden(f.target, s.name, "view");
    }
}

// Every face of a building that can be seen faces the eye. With the roofs
// on, drawing the faces turned away as well changes next to nothing, from any
// side and height; wound the other way, the near walls and the roofs vanish
// and the far walls show from inside. With the roofs hidden, the floor shows
// from above, dark brown.
TEST_F(SceneGoldenTest, TheFacesOfEveryBuildingKindFaceTheEye)
{
    PaintBuilder b(12, 5);
    b.AllLevels(2);
    const int32_t codes[] = {60, 68, 76, 84, 88};
    for (int32_t k = 0; k < 5; ++k)
        b.Code(1 + 2 * k, 2, codes[k]);
    PaintedBattle(b);
    mapView->LoadTextures(false);
    struct Eye {
        float x, y, heading;
        int32_t step;
    } const eyes[] = {
        {120.0f, -40.0f, 90.0f, 1},  {120.0f, 140.0f, 270.0f, 1}, {-20.0f, 50.0f, 0.0f, 2}, {260.0f, 50.0f, 180.0f, 2},
        {30.0f, -30.0f, 45.0f, 3},   {120.0f, 50.0f, 90.0f, 4},   {60.0f, 30.0f, 30.0f, 5}, {120.0f, 50.0f, 0.0f, 6},
    };
    for (const Eye& e : eyes) {
        RenderFixture f(160, 120);
        Look(e.x, e.y, e.heading, e.step);
        Scene().SetAlwaysUpdateBlocks(true);
        DrawFrame(f);
        const platform::Surface16 culled = f.target;
        f.renderer->ForceAllFaces(true);
        DrawFrame(f);
        int32_t differing = 0;
        for (int32_t y = 0; y < f.target.height; ++y)
            for (int32_t x = 0; x < f.target.width; ++x)
                differing += culled.Row(y)[x] != f.target.Row(y)[x] ? 1 : 0;
        EXPECT_LT(differing, 60) << "step " << e.step << " heading " << e.heading;
    }

    controller->options[kOptionHideRoofs] = 1;
    RenderFixture f(320, 240);
    Look(70.0f, 50.0f, 90.0f, 4);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(f);
    for (const int32_t column : {1, 5}) {
        float x = (static_cast<float>(column) + 0.5f) * 20.0f, y = 50.0f;
        ASSERT_TRUE(f.renderer->ProjectToScreen(x, y, 0.1f, false));
        const uint16_t pixel = f.target.Row(static_cast<int32_t>(y))[static_cast<int32_t>(x)];
        const int32_t red = pixel >> 11, green = (pixel >> 5) & 63, blue = pixel & 31;
        EXPECT_TRUE(red > 0 && red < 10 && green < red * 2 && blue < red) << "column " << column << ": " << pixel;
    }
}

}  // namespace
}  // namespace scenetest
