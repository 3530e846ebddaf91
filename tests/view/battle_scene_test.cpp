// The frame of the 3D scene: view set-up from the step tables, visible
// blocks, layers and pick groups, precipitation, skirts and scene states;
// the terrain's texture choice and loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "foundation/random.h"
#include "map/map_cell.h"
#include "map/map_graphics.h"
#include "map/terrain_type.h"
#include "net/net_session.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "render/picture.h"
#include "scene_test_support.h"
#include "units/unit.h"

namespace scenetest {
namespace {

using BattleSceneTest = SceneFixture;

TEST_F(BattleSceneTest, FrameOpticsFollowTheStepTables)
{
    PaintBuilder paint(32, 32);
    paint.AllLevels(3);
    PaintedBattle(paint);
    RenderFixture f(320, 240);
    gRenderer = f.renderer.get();
    const float diagonal = std::sqrt(2.0f) * 640.0f;
    struct Case {
        int32_t step, zoom, angle, horizon;
        float fov, nearPlane, farPlane, pitch;
    } const cases[] = {
        {0, 1, 0, 0, 32.0f, 3.5f, diagonal + 800.0f, 1.0f},
        {0, 8, 0, 0, 4.0f, 3.5f, diagonal + 800.0f, 1.0f},           // zoom 8 divides the field of view
        {0, 1, -10, 0, 32.0f, 1.0f, diagonal + 800.0f, 36.0f},       // 3.5 - 3.0 is raised to 1.0
        {2, 1, 0, 1, 34.0f, 30.0f, 1000.0f, 11.5f},                  // a limited horizon at a low step
        {5, 1, 0, 1, 50.0f, 200.0f, diagonal + 800.0f, 89.9f},       // but not from overhead
        {7, 1, 0, 0, 50.0f, 1300.0f, diagonal + 800.0f, 89.9f},
        {1, 2, 2, 0, 18.0f, 7.0f, diagonal + 800.0f, 1.0f},          // 7 - 7 - 5.5 is raised to 1
    };
    for (const Case& c : cases) {
        controller->options[kOptionZoom] = static_cast<uint8_t>(c.zoom);
        controller->options[kOptionCameraAngle] = static_cast<uint8_t>(static_cast<int8_t>(c.angle));
        controller->options[kOptionHorizon] = static_cast<uint8_t>(c.horizon);
        Look(320.0f, 320.0f, 0.0f, c.step);
        mapView->SetUpFrameView();
        EXPECT_NEAR(mapView->FieldOfView(), c.fov, 1e-4f) << c.step << " " << c.zoom;
        EXPECT_NEAR(Scene().NearPlane(), c.nearPlane, 1e-4f) << c.step;
        EXPECT_NEAR(Scene().FarPlane(), c.farPlane, 0.01f) << c.step;
        EXPECT_NEAR(Scene().Pitch(), c.pitch, 1e-4f) << c.step;
    }
}

TEST_F(BattleSceneTest, EyeClearsTheGroundAheadAndFogFollowsTheWeather)
{
    PaintBuilder paint(32, 32);
    paint.AllLevels(2);
    for (int32_t y = 0; y < 32; ++y)
        paint.Level(17, y, 6);  // a ridge 20 to 40 units ahead of the eye
    Battle& battle = PaintedBattle(paint);
    RenderFixture f(320, 240);
    gRenderer = f.renderer.get();
    BattleMap& map = *battle.map;
    Look(320.0f, 320.0f, 0.0f, 1);
    mapView->SetUpFrameView();
    // Step 1: 12 above the ground at least, 8 above the ground ahead.
    float highest = 0.0f;
    const float ex = 320.0f - 15.0f;
    for (float ahead : {0.0f, 3.3f, 6.7f, 10.0f, 15.0f, 20.0f})
        highest = std::max(highest, map.GroundHeightAt(ex + ahead, 320.0f));
    EXPECT_NEAR(mapView->EyeZ(), std::max(12.0f, highest + 8.0f), 1e-4f);
    EXPECT_NEAR(Scene().EyeX(), ex - 0.1f, 1e-4f);

    struct Case {
        int32_t weather, time;
        float grey, end;
    } const cases[] = {{3, 0, 0.8f, 850.0f}, {4, 1, 0.5f, 350.0f}, {4, 2, 0.1f, 350.0f}};
    for (const Case& c : cases) {
        battle.weather = c.weather;
        battle.timeOfDay = c.time;
        mapView->SetUpFrameView();
        const platform::DeviceState& state = f.device.State();
        EXPECT_TRUE(state.fog) << c.weather;
        EXPECT_NEAR(state.fogEnd, c.end, 1e-3f);
    }
    battle.weather = 1;
    mapView->SetUpFrameView();
    EXPECT_FALSE(f.device.State().fog);
}

TEST_F(BattleSceneTest, ViewBlocksAreClassedByTheView)
{
    PaintBuilder paint(32, 32);
    PaintedBattle(paint);
    RenderFixture f(320, 240);
    gRenderer = f.renderer.get();
    // From the west edge looking east along the middle.
    Look(10.0f, 320.0f, 0.0f, 1);
    mapView->SetUpFrameView();
    mapView->UpdateViewBlocks();
    const MapGrid<uint8_t>& blocks = mapView->Map().BlockVisible();
    EXPECT_EQ(blocks.At(3, 0), 0);  // far off to the side
    EXPECT_EQ(blocks.At(3, 7), 0);
    EXPECT_NE(blocks.At(4, 3), 0);  // ahead
    EXPECT_NE(blocks.At(4, 4), 0);
    int32_t classes[3] = {};
    for (int32_t i = 0; i < blocks.SizeX(); ++i)
        for (int32_t j = 0; j < blocks.SizeY(); ++j)
            ++classes[std::min<int32_t>(blocks.At(i, j), 2)];
    EXPECT_GT(classes[1], 0);  // crossing the view's edge
    EXPECT_GT(classes[2], 0);  // wholly inside
    // Nothing changed: the grid is not worked out again.
    mapView->Map().BlockVisible().At(3, 0) = 9;
    mapView->UpdateViewBlocks();
    EXPECT_EQ(blocks.At(3, 0), 9);
    mapView->MarkViewDirty();
    mapView->UpdateViewBlocks();
    EXPECT_EQ(blocks.At(3, 0), 0);
}

TEST_F(BattleSceneTest, SceneStatesBelowTwoDrawNoScene)
{
    PaintBuilder paint(16, 16);
    PaintedBattle(paint);
    RenderFixture f(160, 120);
    Look(160.0f, 160.0f, 0.0f, 1);
    for (int32_t state : {0, 1}) {
        mapView->SetSceneState(state);
        f.recorder.calls.clear();
        DrawFrame(f);
        EXPECT_FALSE(Scene().Drawn());
        EXPECT_TRUE(f.recorder.calls.empty()) << state;
    }
    mapView->SetSceneState(2);
    DrawFrame(f);
    EXPECT_TRUE(Scene().Drawn());
    EXPECT_FALSE(f.recorder.calls.empty());
}

TEST_F(BattleSceneTest, PickPassDrawsUnitsThenMapThenBackdrop)
{
    PaintBuilder paint(16, 16);
    paint.Code(8, 8, 83);
    PaintedBattle(paint);
    RenderFixture f(160, 120);
    gRenderer = f.renderer.get();
    Scene().SetFrameArea(Rect{0, 0, 160, 120});
    Look(60.0f, 170.0f, 0.0f, 1);
    mapView->SetUpFrameView();
    f.renderer->BeginPicking(80, 60, 160, 120, mapView->FieldOfView(), Scene().NearPlane(), Scene().FarPlane());
    mapView->DrawBattleScene();
    EXPECT_EQ(f.renderer->PickGroupCount(), 2);
    f.renderer->EndPicking();
}

TEST_F(BattleSceneTest, SkirtsOnlyWhereTheEyeIsAtTheEdge)
{
    PaintBuilder paint(16, 16);
    PaintedBattle(paint);
    RenderFixture f(160, 120);
    struct Case {
        float x, y, heading;
        int32_t skirts;
    } const cases[] = {
        {160.0f, 160.0f, 0.0f, 0},   // inside by more than 2 on every side
        {2.2f, 160.0f, 0.0f, 0},
        {1.0f, 160.0f, 0.0f, 16},    // within 2 of the west edge
        {-30.0f, 160.0f, 0.0f, 16},  // outside it
        {160.0f, 319.0f, 0.0f, 16},  // within 2 of the north edge
        {1.0f, 1.0f, 0.0f, 32},      // a corner: two edges
    };
    for (const Case& c : cases) {
        // The eye stands 15.1 behind the camera point at step 1.
        Look(c.x + 15.1f, c.y, c.heading, 1);
        DrawFrame(f);
        EXPECT_EQ(Scene().SkirtQuads(), c.skirts) << c.x << " " << c.y;
    }
}

TEST_F(BattleSceneTest, PrecipitationCoversAtMostThreeByThreeBlocksInACorner)
{
    PaintBuilder paint(32, 32);  // 8 x 8 blocks
    Battle& battle = PaintedBattle(paint);
    battle.weather = 5;
    RenderFixture f(160, 120);
    Look(20.0f, 20.0f, 45.0f, 0);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(f);
    EXPECT_GT(Scene().PrecipitationBlocks(), 0);
    EXPECT_LE(Scene().PrecipitationBlocks(), 9);
    // From overhead, or with the weather off, none.
    Look(20.0f, 20.0f, 45.0f, 5);
    DrawFrame(f);
    EXPECT_EQ(Scene().PrecipitationBlocks(), 0);
    controller->options[kOptionWeather] = 0;
    Look(20.0f, 20.0f, 45.0f, 0);
    DrawFrame(f);
    EXPECT_EQ(Scene().PrecipitationBlocks(), 0);
}

TEST_F(BattleSceneTest, DrawingNeverMovesTheGamesGenerator)
{
    PaintBuilder paint(16, 16);
    paint.Fire(8, 8, 3).Fire(4, 8, 1).Code(4, 8, 60);
    Battle& battle = PaintedBattle(paint);
    battle.weather = 2;
    controller->options[kOptionCameraShake] = 1;
    Scene().SetShakeAmplitude(2.0f);
    RenderFixture f(160, 120);
    const uint64_t before = RandomStepCount();
    for (int32_t step : {0, 1, 5}) {
        Look(60.0f, 170.0f, 0.0f, step);
        DrawFrame(f);
    }
    EXPECT_EQ(RandomStepCount(), before);
}

TEST_F(BattleSceneTest, LockedEnemyIsReleasedOnceUnseen)
{
    PaintBuilder paint(16, 16);
    Battle& battle = PaintedBattle(paint);
    RenderFixture f(160, 120);
    gRenderer = f.renderer.get();
    Unit* enemy = battletest::BattleFixture::Squad(battle.units, 3, 0, 100.0f, 100.0f);
    Unit* own = battletest::BattleFixture::Squad(battle.units, 185, 6, 140.0f, 100.0f);
    for (Unit* unit : {enemy, own}) {
        unit->inPlay = true;
        unit->spotLevel = kSpotSeen + 1;
    }
    Look(100.0f, 100.0f, 0.0f, 1);
    mapView->LockCameraOnUnit(enemy);
    ASSERT_EQ(mapView->LockedUnit(), enemy);
    mapView->SetUpFrameView();
    EXPECT_EQ(mapView->LockedUnit(), enemy);
    EXPECT_NEAR(Camera().x, 100.0f - 16.0f * std::cos(enemy->Facing() * 0.017453292f), 1e-3f);
    enemy->spotLevel = 0;
    mapView->SetUpFrameView();
    EXPECT_EQ(mapView->LockedUnit(), nullptr);

    mapView->LockCameraOnUnit(own);
    own->spotLevel = 0;
    mapView->SetUpFrameView();
    EXPECT_EQ(mapView->LockedUnit(), own);
}

// --- Terrain

TEST(TerrainTextureEntryTest, ByTypePieceSeasonAndSnow)
{
    struct Case {
        int32_t layer, type, piece;
        bool snow;
        int32_t season, entry, variant;
    } const cases[] = {
        {0, kTerrainField, 2, false, 1, 36, 0},        // summer fields
        {0, kTerrainField, 2, false, 2, 99, 0},        // ploughed in autumn
        {0, kTerrainTrees, 1, false, 3, 92, 0},        // bare trees in winter
        {0, kTerrainTrees, 1, false, 0, 86, 0},
        {0, kTerrainWoods, 0, true, 1, 53, 197},
        {0, kTerrainIce, 0, false, 1, -1, 0},          // no picture without snow
        {0, kTerrainIce, 0, true, 1, 41, 179},
        {0, kTerrainPaved, 3, false, 1, 77, 0},
        {0, kTerrainRough, 0, true, 1, 40, 209},
        {0, kTerrainRubble, 0, false, 1, 72, 0},
        {0, kTerrainSlope, 0, false, 1, -1, 0},
        {1, kTerrainDirtRoad, 4, false, 1, 4, 0},
        {1, kTerrainPavedRoad, 14, false, 1, 27, 0},
        {1, kTerrainRails, 2, true, 1, 61, 300},
        {1, kTerrainPavedRoad, 0, true, 1, 13, 217},
        {1, kTerrainDirtRoad, 2, true, 1, 19, 217},   // the snow road table
        {1, kTerrainDirtRoad, 9, true, 1, 109, 217},  // later shapes past the others: picture 926
        {1, kTerrainDirtRoad, 15, true, 1, -1, 0},
        {1, kTerrainPavedRoad, 200, false, 1, -1, 0}, // a damaged piece index draws nothing
        {0, 0, 0, false, 1, -1, 0},
    };
    for (const Case& c : cases) {
        MapCell cell;
        (c.layer == 0 ? cell.areaType : cell.roadType) = c.type;
        (c.layer == 0 ? cell.areaShape : cell.roadShape) = static_cast<int16_t>(c.piece);
        int32_t variant = -7;
        EXPECT_EQ(BattleScene::TerrainTextureEntry(cell, c.layer, c.snow, c.season, &variant), c.entry)
            << c.type << " piece " << c.piece;
        if (c.entry >= 0) {
            EXPECT_EQ(variant, c.variant) << c.type;
        }
    }
}

TEST_F(BattleSceneTest, TexturesLoadedBySeasonSnowAndBandsInUse)
{
    struct Case {
        int32_t season, ground, time, weather, reduction;
        std::vector<int32_t> present, absent, fullDetail;
    } const cases[] = {
        // One band: one base ground picture; summer trees; the clear sky by day.
        {1, 1, 0, 0, 0, {500, 534, 1400, 1208, 1217, 1503, 1700, 1717, 1800, 1801}, {1501, 800, 1430, 542}, {10049}},
        // Winter trees, the overcast night sky.
        {3, 1, 2, 2, 0, {542, 513, 1404, 672}, {534}, {10049}},
        // Snow: snow ground, walls, hedges and sky; no marsh trees.
        {1, 7, 0, 0, 0, {1218, 1219, 810, 1410, 532}, {1500, 1208, 512}, {10049}},
        // A reduced renderer loads the small sky, at full detail as the
        // horizon marker always is.
        {2, 1, 1, 0, 2, {1437}, {1407}, {10049, 1437}},
    };
    view.withPictures = false;
    for (const Case& c : cases) {
        PaintBuilder paint(8, 8);
        paint.AllLevels(2).Code(1, 1, 13);
        Battle& battle = PaintedBattle(paint, c.season, c.ground);
        battle.timeOfDay = c.time;
        battle.weather = c.weather;
        RenderFixture f(64, 48);
        gRenderer = f.renderer.get();
        f.renderer->SetMaxTextureSize(2048);
        f.renderer->SetTextureReduction(c.reduction);
        battle.map->ReleaseGraphics();
        view.asked.clear();
        view.fullDetail.clear();
        mapView->LoadTextures(false);
        EXPECT_EQ(view.fullDetail, c.fullDetail) << "season " << c.season << " reduction " << c.reduction;
        auto has = [&](int32_t n) { return std::find(view.asked.begin(), view.asked.end(), n) != view.asked.end(); };
        for (int32_t n : c.present)
            EXPECT_TRUE(has(n)) << "season " << c.season << " ground " << c.ground << ": " << n;
        for (int32_t n : c.absent)
            EXPECT_FALSE(has(n)) << "season " << c.season << " ground " << c.ground << ": " << n;
        int32_t bases = 0;
        for (int32_t k = 0; k < MapTextureSlots::GroupSize(MapTextureGroup::kGroundShades); ++k)
            bases += battle.map->Textures().Get(MapTextureGroup::kGroundShades, k) != nullptr ? 1 : 0;
        EXPECT_EQ(bases, 1) << "one band in use";
        battle.map->ReleaseGraphics();
    }
}

// The game's own view answers the full-detail load through the battle's
// services: with the renderer reducing textures by two steps, the horizon
// marker and the small sky keep their size, where a detailed picture loses
// one halving and an ordinary one two.
TEST_F(BattleSceneTest, TheGamesViewLoadsTheHorizonMarkerAtFullDetail)
{
    GameBattleView game;
    SetBattleView(&game);
    TextureCache cache;
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    RenderFixture f(64, 48);
    gRenderer = f.renderer.get();
    f.renderer->SetMaxTextureSize(2048);
    f.renderer->SetTextureReduction(2);
    PaintBuilder paint(8, 8);
    paint.AllLevels(2);
    auto* battle = new Battle(controller.get());
    battle->Clear();
    battle->cleared = false;
    battle->setupPhase = false;
    controller->SetBattle(battle);
    battle->map = new BattleMap;
    ASSERT_TRUE(battle->map->LoadPaint(paint.Take()));
    BattleMapView* gameMapView = game.For(*battle);
    ASSERT_NE(gameMapView, nullptr);
    gameMapView->LoadTextures(false);
    const BattleScene& scene = gameMapView->Scene();
    struct Case {
        int32_t slot, width, height;
    } const cases[] = {
        {34, 32, 64},    // the horizon marker (picture 10049), at full detail
        {29, 512, 128},  // the small sky (1435), at full detail
        {119, 32, 512},  // the command lines (2020, 64 x 512), detailed: one halving
        {33, 64, 64},    // the outer ground (1503, 128 x 128), ordinary: two
    };
    for (const Case& c : cases) {
        const Picture* texture = scene.Texture(c.slot);
        ASSERT_NE(texture, nullptr) << c.slot;
        EXPECT_EQ(texture->Width(), c.width) << c.slot;
        EXPECT_EQ(texture->Height(), c.height) << c.slot;
    }
    battle->map->ReleaseGraphics();
    game.DestroyView(*battle);
    controller->SetBattle(nullptr);
    SetPictureFolder("");
}


// The view that notes, for every picture asked, when the network link was
// last serviced; each picture takes a millisecond.
class ServicedView : public SceneView {
public:
    MapTexture LoadTexture(int32_t picture) override { return Note(picture, SceneView::LoadTexture(picture)); }
    MapTexture LoadDetailedTexture(int32_t picture) override
    {
        return Note(picture, SceneView::LoadDetailedTexture(picture));
    }
    MapTexture LoadFullDetailTexture(int32_t picture) override
    {
        return Note(picture, SceneView::LoadFullDetailTexture(picture));
    }
    // When the link was last serviced as the picture was asked; the first
    // asking counts.
    uint32_t ServicedBefore(int32_t picture) const
    {
        for (const auto& [p, t] : serviced)
            if (p == picture)
                return t;
        ADD_FAILURE() << "picture " << picture << " was not asked";
        return 0;
    }
    std::vector<std::pair<int32_t, uint32_t>> serviced;

private:
    MapTexture Note(int32_t picture, MapTexture texture)
    {
        serviced.emplace_back(picture, gNetSession.lastReceiveTime);
        platform::AdvanceVirtualClock(1);
        return texture;
    }
};

// A long load in a network game services the link between its long steps:
// after the ground objects and particles, after the trees, and after the
// cell pictures, before the buildings.
TEST_F(BattleSceneTest, LoadingTexturesServicesTheNetworkBetweenItsLongSteps)
{
    platform::MemoryNetwork memory;
    // The link and the clock as they were, whatever the test's end.
    struct Restore {
        bool virtualClock = platform::UsingVirtualClock();
        ~Restore()
        {
            NetClose();
            gNetSession.UseNetwork(nullptr);
            platform::UseVirtualClock(virtualClock);
        }
    } restore;
    platform::UseVirtualClock(true, 100000);
    gNetSession.UseNetwork(&memory);
    std::unique_ptr<platform::Socket> listener = memory.Listen(0, kNetGamePort);
    ASSERT_TRUE(listener);
    ASSERT_TRUE(NetOpen(false, PackAddress(127, 0, 0, 1), kNetGamePort, [](const uint8_t*, uint32_t) {},
                        [](bool) {}));
    std::unique_ptr<platform::Socket> peer = listener->Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(NetIsConnected());

    ServicedView serviced;
    serviced.withPictures = false;
    SetBattleView(&serviced);
    active = &serviced;
    PaintBuilder paint(8, 8);
    paint.AllLevels(2).Code(1, 1, 13).Code(4, 4, 60);
    Battle& battle = PaintedBattle(paint, 1, 1);
    RenderFixture f(64, 48);
    gRenderer = f.renderer.get();
    battle.map->ReleaseGraphics();
    const uint32_t opened = gNetSession.lastReceiveTime;
    mapView->LoadTextures(false);

    // Step 2 ends with the particles (1215), step 3 is the trees (summer
    // kind 0: 500), step 4 ends with the smoke puffs (1800) and step 5 is
    // the corner triangles (671); the flames (1700) come after the
    // buildings.
    const uint32_t particles = serviced.ServicedBefore(1215);
    const uint32_t trees = serviced.ServicedBefore(500);
    const uint32_t puffs = serviced.ServicedBefore(1800);
    const uint32_t corners = serviced.ServicedBefore(671);
    const uint32_t flames = serviced.ServicedBefore(1700);
    EXPECT_EQ(particles, opened);
    EXPECT_GT(trees, particles) << "before the trees";
    EXPECT_GT(puffs, trees) << "before the height bands";
    EXPECT_EQ(corners, puffs);
    EXPECT_GT(flames, corners) << "before the buildings";
    EXPECT_TRUE(NetIsConnected());

    battle.map->ReleaseGraphics();
    controller->SetBattle(nullptr);
    SetBattleView(&view);
    active = &view;
}

}  // namespace
}  // namespace scenetest
