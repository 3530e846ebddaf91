// Units in the battle scene. What the unit drawing asks of the game's view
// (the nation a side fights as, the kind of device, the flames over a
// burning wreck); and frames drawn headless with the game's pictures,
// compared exactly with checked-in ones (GAME_UPDATE_GOLDEN=1 rewrites
// them): a tank and squads on their bases, the tank's shadow, at a low and a
// high camera; a squad riding a tank; and a road crossing with a bend on
// fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle.h"
#include "map/terrain_type.h"
#include "render/golden.h"
#include "render/renderer_trace.h"
#include "scene_test_support.h"
#include "units/infantry/infantry.h"
#include "units/unit_test_ids.h"
#include "units/vehicle/vehicle.h"

namespace scenetest {
namespace {

class SceneUnitAnswersTest : public SceneFixture {
protected:
    Battle& Field()
    {
        PaintBuilder b(8, 8);
        b.AllLevels(2);
        return PaintedBattle(b);
    }
};

TEST_F(SceneUnitAnswersTest, ASideFightsAsTheNationOfItsFirstUnit)
{
    // No battle: the defaults.
    EXPECT_EQ(view.SideNationality(SideIndex::kGerman), 0);
    EXPECT_EQ(view.SideNationality(SideIndex::kAllied), 1);
    Battle& battle = Field();
    // A battle without units keeps them.
    EXPECT_EQ(view.SideNationality(SideIndex::kAllied), 1);
    Infantry* british = Squad(battle.units, kRifleSquad, kForceBritish, 40.0f, 40.0f);
    british->side = SideByte::kAllied;
    Infantry* german = Squad(battle.units, kGermanSquad, kForceGermanArmy, 80.0f, 80.0f);
    german->side = SideByte::kGerman;
    ASSERT_NE(british->Nationality(), 1);
    EXPECT_EQ(view.SideNationality(SideIndex::kAllied), british->Nationality());
    EXPECT_EQ(view.SideNationality(SideIndex::kGerman), german->Nationality());
}

TEST_F(SceneUnitAnswersTest, WithoutAnApplicationTheDeviceIsTheSoftwareOne)
{
    EXPECT_FALSE(view.HardwareDevice());
}

TEST_F(SceneUnitAnswersTest, AWreckBurnsWithTheCurrentFlameFrameExceptInAPickPass)
{
    Field();
    RenderFixture f(160, 120);
    gRenderer = f.renderer.get();
    Scene().SetFrameArea(Rect{0, 0, 160, 120});
    mapView->LoadTextures(false);
    Look(80.0f, 20.0f, 90.0f, 1);
    DrawFrame(f);
    struct Calls : RendererTrace {
        int32_t quads = 0;
        const Picture* bound = nullptr;
        float top = -1e9f;
        void Record(const TraceCall& call) override
        {
            if (call.op == TraceOp::kTexture)
                bound = call.picture;
            if (call.op != TraceOp::kQuad)
                return;
            ++quads;
            for (int k = 0; k < 4; ++k)
                top = std::max(top, call.values[k * 5 + 2]);
        }
    } calls;
    f.renderer->SetTrace(&calls);
    const int32_t frame = static_cast<int32_t>(std::lround(Scene().FireFrame())) % 18;
    view.DrawAttachedFlames(60.0f, 60.0f, 0.04f, 0.13f);
    // Eight leaning halves around the vehicle's origin, as tall as asked
    // give or take the flicker (level ground: heights from the lowest corner).
    EXPECT_EQ(calls.quads, 8);
    EXPECT_EQ(calls.bound, Scene().Texture(64 + frame));
    EXPECT_NE(calls.bound, nullptr);
    EXPECT_GT(calls.top, 0.13f * 0.89f);
    EXPECT_LT(calls.top, 0.13f * 1.11f);

    calls.quads = 0;
    f.renderer->BeginPicking(80, 60, 160, 120, 0.8f, 1.0f, 1000.0f);
    view.DrawAttachedFlames(60.0f, 60.0f, 0.04f, 0.13f);
    f.renderer->EndPicking();
    EXPECT_EQ(calls.quads, 0);
    f.renderer->SetTrace(nullptr);
}


class SceneUnitGoldenTest : public SceneFixture {
protected:
    // Overlay codes: road pieces 0 (straight along y), 1 (along x), 28 (a
    // crossing) and 42 (a bend), after the first code of the road's kind.
    static constexpr int32_t kDirtAlongY = 45, kDirtAlongX = 46, kDirtBend = 45 + 44;
    static constexpr int32_t kPavedAlongY = 96, kPavedCrossing = 96 + 28;

    void SetUp() override
    {
        SceneFixture::SetUp();
        controller->options[kOptionUnitScale] = 2;
        controller->options[kOptionUnitBases] = 1;
        controller->options[kOptionVehicles] = 1;
    }

    // 16 x 12 cells of grass with a field in the north-west: a paved road
    // north to south at x = 5 crossed by a dirt road west to east at y = 5
    // that bends north at x = 11 (piece 44 joins west and north); a German tank on the dirt road and a
    // German squad by the crossing, an American squad beyond it.
    Battle& Crossing()
    {
        PaintBuilder b(16, 12);
        b.AllLevels(2);
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t y = 6; y < 12; ++y)
                b.Code(x, y, 13);
        for (int32_t y = 0; y < 12; ++y)
            b.Overlay(5, y, y == 5 ? kPavedCrossing : kPavedAlongY);
        for (int32_t x = 0; x < 11; ++x)
            if (x != 5)
                b.Overlay(x, 5, kDirtAlongX);
        b.Overlay(11, 5, kDirtBend);
        for (int32_t y = 6; y < 12; ++y)
            b.Overlay(11, y, kDirtAlongY);
        Battle& battle = PaintedBattle(b);
        Vehicle* tank = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 165.0f, 110.0f);
        tank->side = SideByte::kGerman;
        tank->heading = 180.0f;
        Infantry* own = Squad(battle.units, kGermanSquad, kForceGermanArmy, 156.0f, 107.0f);
        own->side = SideByte::kGerman;
        own->heading = 200.0f;
        Infantry* enemy = Squad(battle.units, kRifleSquad, kForceUsArmy, 100.0f, 150.0f);
        enemy->side = SideByte::kAllied;
        enemy->heading = 300.0f;
        for (Unit* unit : {static_cast<Unit*>(tank), static_cast<Unit*>(own), static_cast<Unit*>(enemy)}) {
            unit->inPlay = true;
            unit->spotLevel = kSpotIdentified;
            unit->LoadTextures();
        }
        mapView->LoadTextures(false);
        return battle;
    }
};

TEST_F(SceneUnitGoldenTest, UnitsAndTheCrossingFromTheCameras)
{
    struct Shot {
        const char* name;
        float x, y, heading;
        int32_t step;
    } const shots[] = {
        {"scene_units_step0", 182.0f, 92.0f, 138.0f, 0},
        {"scene_units_step3", 215.0f, 55.0f, 135.0f, 3},
        {"scene_road_crossing", 160.0f, 110.0f, 90.0f, 5},
    };
    for (const Shot& s : shots) {
        Crossing();
        RenderFixture f(320, 240);
        gRenderer = f.renderer.get();
        Look(s.x, s.y, s.heading, s.step);
        Scene().SetAlwaysUpdateBlocks(true);
        DrawFrame(f);
        CompareWithGolden(f.target, s.name, "view");
    }
}

TEST_F(SceneUnitGoldenTest, ASquadRidesOnTheRearDeckOfItsTank)
{
    Battle& battle = Crossing();
    Vehicle* sherman = Tank(battle.units, kShermanM4, kForceUsArmy, 120.0f, 160.0f);
    sherman->side = SideByte::kAllied;
    sherman->heading = 300.0f;
    Infantry* riders = Squad(battle.units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    riders->side = SideByte::kAllied;
    riders->carrier = sherman;
    sherman->passenger = riders;
    riders->SyncWithTransport(false);
    for (Unit* unit : {static_cast<Unit*>(sherman), static_cast<Unit*>(riders)}) {
        unit->inPlay = true;
        unit->spotLevel = kSpotIdentified;
        unit->LoadTextures();
    }
    RenderFixture f(320, 240);
    gRenderer = f.renderer.get();
    Look(146.0f, 175.0f, 210.0f, 0);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(f);
    CompareWithGolden(f.target, "scene_riders_step0", "view");
}

// How the overhead frame of 640 x 480 shows one terrain type: of the fine
// cells amid their own kind (the pictures' ragged edges do not count) whose
// middle the frame shows, how many hold the type and how many are drawn
// otherwise than the map has them, by the colour test of a pixel.
struct FineGridSeen {
    int32_t looked = 0, holding = 0, wrong = 0;
};

FineGridSeen CompareWithFineGrid(RenderFixture& f, const BattleMap& map, int32_t type,
                                 bool (*drawnAs)(int32_t green, int32_t blue))
{
    auto holds = [&](int32_t i, int32_t j) {
        return map.TerrainTypeAt(static_cast<float>(i) * 2.0f + 1.0f, static_cast<float>(j) * 2.0f + 1.0f) == type;
    };
    FineGridSeen seen;
    for (int32_t j = 1; j < map.Height() * 10 - 1; ++j) {
        for (int32_t i = 1; i < map.Width() * 10 - 1; ++i) {
            const bool here = holds(i, j);
            bool amid = true;
            for (int32_t dj = -1; dj <= 1; ++dj)
                for (int32_t di = -1; di <= 1; ++di)
                    amid = amid && holds(i + di, j + dj) == here;
            float x = static_cast<float>(i) * 2.0f + 1.0f, y = static_cast<float>(j) * 2.0f + 1.0f;
            if (!amid || !f.renderer->ProjectToScreen(x, y, map.GroundHeightAt(x, y), false))
                continue;
            const int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
            if (px < 0 || px >= 640 || py < 0 || py >= 480)
                continue;
            const uint16_t p = f.target.pixels[static_cast<size_t>(py) * 640 + static_cast<size_t>(px)];
            ++seen.looked;
            seen.holding += here ? 1 : 0;
            seen.wrong += drawnAs(((p >> 5) & 63) << 2, (p & 31) << 3) != here ? 1 : 0;
        }
    }
    return seen;
}

// The paved road's first fifty pieces, side by side on grass, seen from
// overhead: the road is drawn where the map's fine grid has it (the ground
// units move on), not mirrored or turned.
TEST_F(SceneUnitGoldenTest, EachRoadPieceIsDrawnWhereTheMapHasItsRoad)
{
    constexpr int32_t kPieces = 50, kAcross = 10;
    PaintBuilder b(kAcross + 2, kPieces / kAcross + 2);
    b.AllLevels(2);
    for (int32_t piece = 0; piece < kPieces; ++piece)
        b.Overlay(1 + piece % kAcross, 1 + piece / kAcross, kPavedAlongY + piece);
    Battle& battle = PaintedBattle(b);
    mapView->LoadTextures(false);
    RenderFixture f(640, 480);
    gRenderer = f.renderer.get();
    Look(120.0f, 70.0f, 90.0f, 5);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(f);
    // Asphalt is grey; grass has far more green than blue.
    const FineGridSeen seen =
        CompareWithFineGrid(f, *battle.map, kTerrainPavedRoad, [](int32_t green, int32_t blue) { return green < blue + 30; });
    EXPECT_GT(seen.holding, 500);
    EXPECT_LT(seen.wrong, seen.looked / 20) << seen.wrong << " of " << seen.looked << " fine cells drawn otherwise";
}

// Ponds of every outline on grass, seen from overhead: each cell's water
// picture, turned and mirrored as the map chose its shape, lies where the
// map's fine grid has the water.
TEST_F(SceneUnitGoldenTest, WaterIsDrawnWhereTheMapHasIt)
{
    constexpr int32_t kWaterCode = 25;
    // # water: single cells, bays, straits, corners and a lake.
    const char* const rows[] = {
        "............",
        ".#..##..###.",
        "....#...#.#.",
        ".##.....###.",
        ".#..#.#.....",
        "......#.##..",
        ".###.##..##.",
        "............",
    };
    PaintBuilder b(12, 8);
    b.AllLevels(2);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 12; ++c)
            if (rows[r][c] == '#')
                b.Code(c, 7 - r, kWaterCode);
    Battle& battle = PaintedBattle(b);
    mapView->LoadTextures(false);
    RenderFixture f(640, 480);
    gRenderer = f.renderer.get();
    Look(120.0f, 80.0f, 90.0f, 5);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(f);
    const FineGridSeen seen =
        CompareWithFineGrid(f, *battle.map, kTerrainWater, [](int32_t green, int32_t blue) { return blue + 10 >= green; });
    EXPECT_GT(seen.holding, 300);
    EXPECT_LT(seen.wrong, seen.looked / 100) << seen.wrong << " of " << seen.looked << " fine cells drawn otherwise";
}

// A gun that has just fired shows its flash at the muzzle whatever the
// detail it is drawn at: a turreted tank and a casemate gun near the eye,
// drawn in full, and the tank far off, drawn as the low-detail body.
TEST_F(SceneUnitGoldenTest, AFiringVehicleShowsItsMuzzleFlashAtEveryDetail)
{
    constexpr int32_t kStugIiiG = 155;
    struct Case {
        const char* name;
        const char* golden;  // none: no picture kept
        int32_t type;
        float eyeX, eyeY, heading;
        int32_t step;
    } const cases[] = {
        {"turret, full detail", "scene_muzzle_flash_turret", kPanzerIvH, 182.0f, 92.0f, 138.0f, 0},
        {"casemate, full detail", "scene_muzzle_flash_casemate", kStugIiiG, 182.0f, 92.0f, 138.0f, 0},
        {"turret, low detail", nullptr, kPanzerIvH, 215.0f, 55.0f, 135.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = Crossing();
        // In the crossing's tank's place, which the cameras show; the tank
        // moves off to the map's far corner.
        Unit* tank = UnitOf(battle.units, 0);
        tank->x = 310.0f;
        tank->y = 230.0f;
        Vehicle* gun = Tank(battle.units, c.type, kForceGermanArmy, 165.0f, 110.0f);
        gun->side = SideByte::kGerman;
        gun->heading = 200.0f;
        gun->inPlay = true;
        gun->spotLevel = kSpotIdentified;
        gun->LoadTextures();
        RenderFixture f(320, 240);
        gRenderer = f.renderer.get();
        Look(c.eyeX, c.eyeY, c.heading, c.step);
        Scene().SetAlwaysUpdateBlocks(true);
        struct Flashes : RendererTrace {
            const Picture* bound = nullptr;
            std::vector<const Picture*> shots;
            int32_t fans = 0;
            void Record(const TraceCall& call) override
            {
                if (call.op == TraceOp::kTexture)
                    bound = call.picture;
                else if (call.op == TraceOp::kFan && std::find(shots.begin(), shots.end(), bound) != shots.end())
                    ++fans;
            }
        } flashes;
        for (int32_t i = 0; i < MapTextureSlots::GroupSize(MapTextureGroup::kSet3); ++i)
            if (MapTexture shot = battle.map->Textures().Get(MapTextureGroup::kSet3, i))
                flashes.shots.push_back(shot);
        ASSERT_FALSE(flashes.shots.empty());
        f.renderer->SetTrace(&flashes);
        DrawFrame(f);
        EXPECT_EQ(flashes.fans, 0) << "a flash before the shot";
        // The flash at its brightest, a third of a second after the shot.
        gun->firingTimer = 2.2f;
        flashes.fans = 0;
        DrawFrame(f);
        f.renderer->SetTrace(nullptr);
        EXPECT_EQ(flashes.fans, 2);
        if (c.golden != nullptr)
            CompareWithGolden(f.target, c.golden, "view");
    }
}

}  // namespace
}  // namespace scenetest
