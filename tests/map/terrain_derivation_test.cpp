#include <gtest/gtest.h>

#include <set>

#include "fixture_maps.h"
#include "foundation/random.h"
#include "map/barrier_piece.h"

TEST(TerrainDerivation, RoadsFromOverlayCodes)
{
    FakeMapServices services;
    struct Case {
        int overlay;
        int type, shape, rotation, mirror;
    } cases[] = {
        {45, 8, 0, 0, 0},  {46, 8, 0, 1, 0},  {58, 8, 3, 0, 1},  {94, 8, 11, 1, 0}, {95, 0, 0, 0, 0},
        {96, 9, 0, 0, 0},  {129, 9, 7, 0, 0}, {146, 9, 13, 0, 0}, {151, 9, 14, 1, 0}, {152, 0, 0, 0, 0},
        {153, 10, 0, 0, 0}, {202, 10, 11, 1, 0}, {203, 0, 0, 0, 0}, {44, 0, 0, 0, 0},
    };
    PaintBuilder b(static_cast<int>(std::size(cases)), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        b.Overlay(static_cast<int>(i), 0, cases[i].overlay);
    auto map = LoadMap(b.Take());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const MapCell& cell = map->Cell(static_cast<int>(i), 0);
        SCOPED_TRACE(cases[i].overlay);
        EXPECT_EQ(cell.overlayCode, cases[i].overlay);
        EXPECT_EQ(cell.roadType, cases[i].type);
        EXPECT_EQ(cell.roadShape, cases[i].shape);
        EXPECT_EQ(cell.roadRotation, cases[i].rotation);
        EXPECT_EQ(cell.roadMirror, cases[i].mirror);
    }
}

TEST(TerrainDerivation, AreaShapesFollowTheNeighbours)
{
    FakeMapServices services;
    PaintBuilder b(7, 5);
    b.Code(3, 2, 14);  // a lone wood
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            b.Code(x, y, 13);  // trees in the low corner
    b.Code(5, 4, 25).Code(6, 4, 92).Code(6, 3, 45);  // water, a bridge and a ford
    auto map = LoadMap(b.Take());
    struct Case {
        int x, y, shape, rotation;
    } cases[] = {
        {3, 2, 5, 0},  // alone: the blob
        {1, 1, 0, 0},  // trees on all four sides
        {0, 0, 0, 0},  // the map's edge counts as more trees
        {2, 2, 2, 0},  // L and D: a corner
        {1, 2, 1, 0},  // no trees above
        {2, 1, 1, 1},  // no trees to the right
        {5, 4, 2, 2},  // water beside a bridge over water; the map's edge above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(map->Cell(c.x, c.y).areaShape, c.shape);
        EXPECT_EQ(map->Cell(c.x, c.y).areaRotation, c.rotation);
    }
    // The bridge's own water counts the ford below it as water.
    EXPECT_EQ(map->Cell(6, 4).areaType, kTerrainWater);
    EXPECT_EQ(map->Cell(6, 4).areaShape, 0);
    EXPECT_EQ(map->Cell(6, 3).areaType, kTerrainFord);
}

TEST(TerrainDerivation, BuildingAndBridgeFeatures)
{
    FakeMapServices services;
    struct Case {
        int code, kind;
        uint8_t tall, creation;
        float corner0x, corner0y;  // relative to the cell centre
    } cases[] = {
        {59, 31, 0, 1, 0.0f, -7.07107f},  {60, 31, 0, 0, -4.8f, -4.8f}, {61, 31, 0, 1, -7.07107f, 0.0f},
        {67, 33, 1, 1, -1.3f, -10.0f},    {68, 33, 1, 0, -10.0f, -6.15f}, {70, 33, 1, 0, -6.15f, 10.0f},
        {75, 32, 0, 1, 0.0f, -7.07107f},  {82, 32, 0, 0, 4.8f, -4.8f},   {83, 34, 1, 0, -10.0f, -10.0f},
        {87, 46, 1, 0, -10.0f, -10.0f},   {90, 46, 1, 0, 10.0f, -10.0f},
    };
    PaintBuilder b(static_cast<int>(std::size(cases)), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        b.Code(static_cast<int>(i), 0, cases[i].code);
    auto map = LoadMap(b.Take());
    ASSERT_EQ(map->Features().Count(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        const auto* f = map->Features().GetAs<MapFeature>(static_cast<int32_t>(i));
        EXPECT_EQ(f->kind, cases[i].kind);
        EXPECT_EQ(f->tall, cases[i].tall);
        EXPECT_EQ(f->creationByte, cases[i].creation);
        EXPECT_EQ(f->col, static_cast<int32_t>(i));
        EXPECT_EQ(f->row, 0);
        EXPECT_NEAR(f->corners[0].x, 20.0f * i + 10.0f + cases[i].corner0x, 1e-4);
        EXPECT_NEAR(f->corners[0].y, 10.0f + cases[i].corner0y, 1e-4);
        EXPECT_FLOAT_EQ(f->baseHeight, map->CellElevation(static_cast<int>(i), 0) - 0.05f);
        EXPECT_EQ(f->joinX, 1);
        EXPECT_EQ(f->destroyed, 0);
    }
}

TEST(TerrainDerivation, BridgeApproachesAtTheEndsOfARun)
{
    FakeMapServices services;
    PaintBuilder b(6, 6);
    b.Code(1, 1, 93).Code(2, 1, 93).Code(3, 1, 93);  // a run along x
    b.Code(5, 3, 96);  // a single deck along y
    b.Code(0, 5, 97);  // a land bridge at the map's corner
    auto map = LoadMap(b.Take());
    struct Expected {
        int kind, col, row;
    } expected[] = {
        {37, 1, 1}, {41, 0, 1}, {37, 2, 1}, {37, 3, 1}, {41, 4, 1},  // the run: approaches after its first and last decks
        {38, 5, 3}, {42, 5, 4}, {42, 5, 2},                          // high y first, then low y
        {39, 0, 5}, {42, 0, 5}, {42, 1, 5},                          // at x = 0 the low approach stays in the deck's cell
    };
    ASSERT_EQ(map->Features().Count(), static_cast<int32_t>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto* f = map->Features().GetAs<MapFeature>(static_cast<int32_t>(i));
        EXPECT_EQ(f->kind, expected[i].kind) << i;
        EXPECT_EQ(f->col, expected[i].col) << i;
        EXPECT_EQ(f->row, expected[i].row) << i;
    }
    EXPECT_EQ(map->Cell(0, 5).areaType, 0);  // a land bridge stands on open ground
    EXPECT_EQ(map->Cell(2, 1).areaType, kTerrainWater);
}

TEST(TerrainDerivation, BarrierPieces)
{
    FakeMapServices services;
    struct Case {
        int code, type, pieces;
    } cases[] = {
        {100, 29, 1}, {116, 29, 3}, {112, 29, 2}, {129, 29, 2}, {130, 0, 0}, {131, 30, 1}, {152, 30, 3},
        {161, 0, 0},  {162, 28, 1}, {174, 28, 2}, {191, 28, 2}, {192, 0, 0}, {255, 0, 0},
    };
    for (const Case& c : cases) {
        PaintBuilder b(3, 3);
        b.Code(1, 2, c.code);
        auto map = LoadMap(b.Take());
        SCOPED_TRACE(c.code);
        ASSERT_EQ(map->Barriers().Count(), c.pieces);
        for (int32_t i = 0; i < c.pieces; ++i) {
            const auto* piece = map->Barriers().GetAs<BarrierPiece>(i);
            EXPECT_EQ(piece->type, c.type);
            EXPECT_FLOAT_EQ(piece->height, c.type == 28 ? 4.5f : 0.99f);
        }
    }

    // Piece 1 is the straight piece turned a quarter: along x through the
    // cell centre, moved to its cell.
    PaintBuilder b(3, 3);
    b.Code(1, 2, 101);
    auto map = LoadMap(b.Take());
    const auto* piece = map->Barriers().GetAs<BarrierPiece>(0);
    const MapPoint expected[4] = {{20.0f, 50.75f}, {40.0f, 50.75f}, {40.0f, 49.25f}, {20.0f, 49.25f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(piece->corners[k].x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(piece->corners[k].y, expected[k].y) << k;
    }
    EXPECT_EQ(piece->thick, 0);
    EXPECT_EQ(piece->longTexture, 1);
}

TEST(TerrainDerivation, LevellingClearsBlockedBuildings)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.AllLevels(2).Level(2, 1, 3);
    b.Code(1, 1, 59).Fire(1, 1, 1).Code(2, 1, 60).Fire(2, 1, 1);
    auto map = LoadMap(b.Take());
    // (1, 1) comes first and cannot level the corners it shares with the
    // higher building: it is not built. (2, 1) then levels freely.
    EXPECT_EQ(map->Cell(1, 1).cellCode, 0);
    EXPECT_EQ(map->FireGrid().At(1, 1), 0);
    EXPECT_EQ(map->Cell(2, 1).cellCode, 60);
    EXPECT_EQ(map->FireGrid().At(2, 1), 1);
    ASSERT_EQ(map->Features().Count(), 1);
    EXPECT_EQ(map->Features().GetAs<MapFeature>(0)->col, 2);
    const float u = map->CellElevation(2, 1);
    EXPECT_EQ(map->CornerHeight(2, 1), u);
    EXPECT_EQ(map->CornerHeight(3, 2), u);
}

TEST(TerrainDerivation, LevellingStraightRoadsAndWater)
{
    FakeMapServices services;
    PaintBuilder b(5, 5);
    b.AllLevels(2);
    b.Level(1, 0, 3).Level(1, 2, 3).Overlay(1, 1, 45);  // along y between higher cells: left alone
    b.Level(3, 3, 4).Overlay(3, 4, 45);                 // along y on the map's last row: levelled
    b.Level(4, 1, 0).Code(4, 1, 25);                    // water: levelled
    auto map = LoadMap(b.Take());
    auto level = [&](int x, int y) {
        const float u = map->CellElevation(x, y);
        return map->CornerHeight(x, y) == u && map->CornerHeight(x + 1, y) == u && map->CornerHeight(x, y + 1) == u &&
               map->CornerHeight(x + 1, y + 1) == u;
    };
    EXPECT_FALSE(level(1, 1));
    EXPECT_TRUE(level(3, 4));
    EXPECT_TRUE(level(4, 1));
}

// A building's walls and roof follow from the map alone, whatever state
// the shared generator is in when the map loads or the scene reloads its
// textures; the generator still takes the steps of the draws.
TEST(TerrainDerivation, BuildingLookFollowsTheMapNotTheGenerator)
{
    FakeMapServices services;
    auto load = [](uint32_t seed) {
        SetRandomSeed(seed);
        auto map = std::make_unique<BattleMap>();
        EXPECT_TRUE(map->LoadPaint(VillagePaint()));
        return map;
    };
    auto a = load(99);
    auto b = load(123456);
    ASSERT_EQ(a->Features().Count(), b->Features().Count());
    std::set<std::pair<int32_t, int32_t>> looks;
    for (int32_t i = 0; i < a->Features().Count(); ++i) {
        auto* f = a->Features().GetAs<MapFeature>(i);
        const auto* g = b->Features().GetAs<MapFeature>(i);
        EXPECT_EQ(f->wallVariant, g->wallVariant) << i;
        EXPECT_EQ(f->roofTexture, g->roofTexture) << i;
        if (!f->IsBridge())
            looks.insert({f->wallVariant, f->roofTexture});
        const int32_t wall = f->wallVariant;
        const int16_t roof = f->roofTexture;
        const uint64_t before = RandomStepCount();
        SetRandomSeed(777 + static_cast<uint32_t>(i));
        f->ReleaseTextures();
        f->LoadTextures(true);
        EXPECT_EQ(f->wallVariant, wall) << i;
        EXPECT_EQ(f->roofTexture, roof) << i;
        const uint64_t draws = f->kind == kFeatureBigBuilding ? 1 : 2;
        EXPECT_EQ(RandomStepCount() - before, 2 * draws) << i;
    }
    // Not one look for every house.
    EXPECT_GT(looks.size(), 1u);
}

TEST(TerrainDerivation, SameCodesSameFeaturesAndDraws)
{
    FakeMapServices services;
    auto load = [](uint32_t& seedAfter) {
        SetRandomSeed(99);
        auto map = std::make_unique<BattleMap>();
        EXPECT_TRUE(map->LoadPaint(VillagePaint()));
        seedAfter = GetRandomSeed();
        return map;
    };
    uint32_t seedA = 0, seedB = 0;
    auto a = load(seedA);
    auto b = load(seedB);
    EXPECT_EQ(seedA, seedB);
    ASSERT_EQ(a->Features().Count(), b->Features().Count());
    for (int32_t i = 0; i < a->Features().Count(); ++i) {
        const auto* f = a->Features().GetAs<MapFeature>(i);
        const auto* g = b->Features().GetAs<MapFeature>(i);
        EXPECT_EQ(f->kind, g->kind);
        EXPECT_EQ(f->col, g->col);
        EXPECT_EQ(f->row, g->row);
        EXPECT_EQ(f->wallVariant, g->wallVariant);
        EXPECT_EQ(f->roofTexture, g->roofTexture);
    }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(a->Cell(x, y).areaRotation, b->Cell(x, y).areaRotation);
    EXPECT_EQ(DumpFineGrid(*a), DumpFineGrid(*b));
}
