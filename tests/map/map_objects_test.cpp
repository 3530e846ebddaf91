#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"
#include "map/barrier_piece.h"
#include "map/ground_object.h"
#include "map/map_tree.h"

namespace {

GroundObject* AddObject(BattleMap& map, float x, float y, float size, bool terrain, float angle = 0.0f)
{
    auto* object = new GroundObject;
    object->Init(map, x, y, size, terrain, angle, 0.0f);
    (terrain ? static_cast<HandleList&>(map.TerrainObjects()) : map.Marks()).Append(object);
    return object;
}

}  // namespace

TEST(GroundObjects, CornersAndLookup)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    auto map = LoadMap(b.Take());
    GroundObject* square = AddObject(*map, 30.0f, 30.0f, 4.0f, true);
    float corners[4][2];
    square->Corners(corners);
    const float expected[4][2] = {{28, 28}, {28, 32}, {32, 32}, {32, 28}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(corners[k][0], expected[k][0]);
        EXPECT_FLOAT_EQ(corners[k][1], expected[k][1]);
    }
    EXPECT_EQ(square->flat, 1);
    EXPECT_EQ(square->onCover, 0);

    // The lookup takes the axis-aligned square whatever the angle.
    GroundObject* turned = AddObject(*map, 60.0f, 60.0f, 4.0f, false, 45.0f);
    EXPECT_EQ(FindGroundObjectAt(*map, &map->Marks(), 61.9f, 61.9f), turned);
    EXPECT_EQ(FindGroundObjectAt(*map, &map->Marks(), 62.1f, 60.0f), nullptr);
    EXPECT_EQ(FindGroundObjectAt(*map, &map->TerrainObjects(), 32.0f, 28.0f), square);
    EXPECT_EQ(FindGroundObjectAt(*map, nullptr, 32.0f, 28.0f), nullptr);
}

TEST(GroundObjects, HolesInTheTerrain)
{
    FakeMapServices services;
    PaintBuilder b(5, 1);
    b.Overlay(0, 0, 45).Code(1, 0, 14).Code(2, 0, 13).Code(3, 0, 25).Code(4, 0, 83);
    auto map = LoadMap(b.Take());
    struct Case {
        float x;
        int32_t plain, holed;
    } cases[] = {{9.0f, 8, 1}, {30.0f, 14, 3}, {50.0f, 13, 2}, {70.0f, 25, 25}, {90.0f, 34, 34}};
    for (const Case& c : cases) {
        EXPECT_EQ(map->TerrainTypeAt(c.x, 10.0f), c.plain) << c.x;
        AddObject(*map, c.x, 10.0f, 3.0f, true);
        EXPECT_EQ(map->TerrainTypeAt(c.x, 10.0f), c.holed) << c.x;
        AddObject(*map, c.x, 10.0f, 3.0f, false);  // marks change nothing
        EXPECT_EQ(map->TerrainTypeAt(c.x, 10.0f), c.holed) << c.x;
    }
    EXPECT_EQ(map->TerrainObjects().GetAs<GroundObject>(1)->onCover, 1);  // in woods
}

TEST(GroundObjects, FoxholesOfTheSetUp)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    auto map = LoadMap(b.Take());
    services.setupPhase = true;
    const struct {
        int attacker;
        uint8_t side;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        services.attacker = c.attacker;
        GroundObject hole;
        hole.Init(*map, 10.0f, 10.0f, 2.0f, true, 0.0f, 0.0f);
        EXPECT_EQ(hole.foxhole, 1);
        EXPECT_EQ(hole.revealed, 0);
        EXPECT_EQ(hole.sideByte, c.side) << c.attacker;
    }
    services.setupPhase = false;
    GroundObject crater;
    crater.Init(*map, 10.0f, 10.0f, 2.0f, true, 0.0f, 0.0f);
    EXPECT_EQ(crater.foxhole, 0);

    // The opponent's hidden foxhole is passed over while the filter is on,
    // and the map remembers whether what it found was a foxhole.
    services.attacker = 0;  // the Allies defend: an Allied foxhole
    services.setupPhase = true;
    GroundObject* foxhole = AddObject(*map, 50.0f, 50.0f, 2.0f, true);
    services.setupPhase = false;
    AddObject(*map, 50.0f, 50.0f, 6.0f, true);
    EXPECT_EQ(map->TerrainTypeAt(50.0f, 50.0f), 1);
    EXPECT_TRUE(map->FoxholeFlag());
    gHideUnrevealedGroundObjects = true;
    EXPECT_NE(FindGroundObjectAt(*map, &map->TerrainObjects(), 50.0f, 50.0f), foxhole);
    EXPECT_FALSE(map->FoxholeFlag());
    foxhole->revealed = 1;
    EXPECT_EQ(FindGroundObjectAt(*map, &map->TerrainObjects(), 50.0f, 50.0f), foxhole);
    gHideUnrevealedGroundObjects = false;
}

// The first object of the list whose square holds the point, with the
// filter: what the look-up must find however it searches.
GroundObject* FirstObjectByWalk(HandleList& list, float x, float y, uint8_t ownSide)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        auto* object = list.GetAs<GroundObject>(i);
        if (!(std::fabs(x - object->x) <= object->halfSize && std::fabs(y - object->y) <= object->halfSize))
            continue;
        if (gHideUnrevealedGroundObjects && object->foxhole != 0 && object->revealed == 0 && object->sideByte != ownSide)
            continue;
        return object;
    }
    return nullptr;
}

TEST(GroundObjects, ManyObjectsFoundAsTheWholeListIsWalked)
{
    FakeMapServices services;
    PaintBuilder b(40, 40);
    auto map = LoadMap(b.Take());
    // Craters large and small, overlapping, some hidden foxholes of either
    // side, spread over the map and a little beyond its edge.
    SetRandomSeed(7);
    for (int k = 0; k < 300; ++k) {
        services.setupPhase = k % 5 == 0;
        services.attacker = k % 2;
        const float x = RandomFloat(860.0f) - 30.0f, y = RandomFloat(860.0f) - 30.0f;
        AddObject(*map, x, y, 1.0f + RandomFloat(k % 7 == 0 ? 90.0f : 12.0f), true);
    }
    services.setupPhase = false;
    HandleList& list = map->TerrainObjects();
    // Points at random, on the squares' edges (where the test is <=), and
    // far outside.
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k < 3000; ++k)
        points.push_back({RandomFloat(900.0f) - 50.0f, RandomFloat(900.0f) - 50.0f});
    for (int32_t i = 0; i < list.Count(); i += 3) {
        const auto* object = list.GetAs<GroundObject>(i);
        points.push_back({object->x + object->halfSize, object->y});
        points.push_back({object->x, object->y - object->halfSize});
        points.push_back({std::nextafter(object->x - object->halfSize, -1e9f), object->y});
    }
    points.push_back({-5000.0f, 100.0f});
    points.push_back({100.0f, 1e8f});
    points.push_back({std::nanf(""), 100.0f});
    auto checkAll = [&](const char* what) {
        for (bool hide : {false, true}) {
            gHideUnrevealedGroundObjects = hide;
            for (int local = 0; local < 2; ++local) {
                services.localSide = local;
                const uint8_t own = local == 0 ? 1 : 0;
                for (const auto& [x, y] : points)
                    ASSERT_EQ(FindGroundObjectAt(*map, &list, x, y), FirstObjectByWalk(list, x, y, own))
                        << what << " at " << x << " " << y << " hide " << hide << " side " << local;
            }
        }
        gHideUnrevealedGroundObjects = false;
    };
    checkAll("as made");
    // The list changing is seen: objects taken away and put back at the
    // end, and one laid over the whole map.
    for (int k = 0; k < 40; ++k) {
        BaseObject* first = list.Get(0);
        list.RemoveAt(0, false);
        list.Append(first);
    }
    checkAll("reordered");
    AddObject(*map, 400.0f, 400.0f, 2000.0f, true);
    checkAll("with one larger than the map");
    list.RemoveAt(list.Count() - 1, true);
    checkAll("without it");
}

// A list first asked of when it is long enough to be indexed, then changed
// in each way a battle changes it: every answer must be the list's as it is
// now. The list is the test's own, so that nothing asks of it while it is
// short (the map's terrain questions ask of the map's own lists).
TEST(GroundObjects, LookupFollowsTheListAfterItWasFirstAsked)
{
    FakeMapServices services;
    PaintBuilder b(40, 40);
    auto map = LoadMap(b.Take());
    HandleList list;
    const auto make = [&](float x, float y) {
        auto* object = new GroundObject;
        object->Init(*map, x, y, 4.0f, true, 0.0f, 0.0f);
        return object;
    };
    // Far apart, so that only its own crater may hold a point near one: a
    // look-up that reads stale places finds none there.
    const auto at = [](int k) {
        return std::pair{64.0f + 128.0f * static_cast<float>(k % 6), 64.0f + 128.0f * static_cast<float>(k / 6)};
    };
    std::vector<GroundObject*> craters;
    for (int k = 0; k < 30; ++k) {
        craters.push_back(make(at(k).first, at(k).second));
        list.Append(craters.back());
    }
    ASSERT_EQ(FindGroundObjectAt(*map, &list, at(0).first, at(0).second), craters[0]);

    GroundObject* added = make(700.0f, 760.0f);
    list.Append(added);
    EXPECT_EQ(FindGroundObjectAt(*map, &list, 700.0f, 760.0f), added) << "added at the end";
    GroundObject* inserted = make(200.0f, 760.0f);
    list.InsertAt(inserted, 3);
    EXPECT_EQ(FindGroundObjectAt(*map, &list, 200.0f, 760.0f), inserted) << "inserted among the first";
    EXPECT_EQ(FindGroundObjectAt(*map, &list, at(5).first, at(5).second), craters[5]) << "moved a place on";

    // Taken away early in the list: those after it move a place back.
    list.RemoveAt(3, true);
    list.RemoveAt(2, true);
    EXPECT_EQ(FindGroundObjectAt(*map, &list, 200.0f, 760.0f), nullptr) << "removed";
    EXPECT_EQ(FindGroundObjectAt(*map, &list, at(2).first, at(2).second), nullptr) << "removed";
    for (int k : {0, 1, 3, 9, 29})
        EXPECT_EQ(FindGroundObjectAt(*map, &list, at(k).first, at(k).second), craters[static_cast<size_t>(k)])
            << "crater " << k << " after the removals";
    EXPECT_EQ(FindGroundObjectAt(*map, &list, 700.0f, 760.0f), added);
}

TEST(MapFeatures, TexturesAndClones)
{
    FakeMapServices services;
    {
        PaintBuilder b(4, 1);
        b.Code(0, 0, 59).Code(1, 0, 87).Code(2, 0, 91);
        auto map = LoadMap(b.Take());
        EXPECT_EQ(services.live, 4 + 5 + 3 * 3);  // the deck and its two approaches: three each
        auto* church = map->Features().GetAs<MapFeature>(1);
        EXPECT_EQ(church->wallVariant, 37);
        EXPECT_TRUE(church->roofTexture == 1201 || church->roofTexture == 1202);
        EXPECT_EQ(church->textures[4], reinterpret_cast<MapTexture>(336));
        EXPECT_EQ(church->textures[0], reinterpret_cast<MapTexture>(337));
        auto* deck = map->Features().GetAs<MapFeature>(2);
        EXPECT_EQ(deck->textures[2], reinterpret_cast<MapTexture>(613));
        EXPECT_EQ(deck->textures[0], reinterpret_cast<MapTexture>(392));

        // The clone takes the textures; the original loads its own again,
        // without drawing a new variant.
        const uint32_t seed = GetRandomSeed();
        MapTexture roof = church->textures[3];
        std::unique_ptr<MapFeature> copy(static_cast<MapFeature*>(church->Clone()));
        EXPECT_EQ(GetRandomSeed(), seed);
        EXPECT_EQ(copy->textures[3], roof);
        EXPECT_EQ(church->textures[3], roof);
        EXPECT_EQ(services.live, 4 + 5 + 3 * 3 + 5);
        EXPECT_EQ(copy->kind, church->kind);
        EXPECT_EQ(copy->col, church->col);
    }
    EXPECT_EQ(services.live, 0);

    services.weather = 6;
    PaintBuilder b(1, 1);
    b.Code(0, 0, 87);
    auto snowy = LoadMap(b.Take());
    const auto* church = snowy->Features().GetAs<MapFeature>(0);
    EXPECT_EQ(church->roofTexture, 1200);
    EXPECT_EQ(church->textures[0], reinterpret_cast<MapTexture>(37 + 860));
    EXPECT_EQ(church->textures[4], reinterpret_cast<MapTexture>(896));
}

TEST(MapFeatures, CapacityAndContainment)
{
    FakeMapServices services;
    const struct {
        int kind;
        float capacity;
    } capacities[] = {{31, 150}, {32, 230}, {33, 320}, {34, 650}, {46, 650}, {36, 400}, {37, 700}, {38, 20000}, {40, 20000}, {42, 20000}, {43, 650}};
    for (const auto& c : capacities) {
        MapFeature f;
        f.kind = c.kind;
        EXPECT_EQ(f.DamageCapacity(), c.capacity) << c.kind;
    }

    PaintBuilder b(4, 3);
    b.Code(1, 1, 83).Code(2, 1, 60).Code(3, 2, 91);
    auto map = LoadMap(b.Take());
    MapFeature* heavy = map->FindFeatureAtCell(1, 1);
    MapFeature* light = map->FindFeatureAtCell(2, 1);
    // A heavy building takes in points just past its cell, generously.
    EXPECT_TRUE(heavy->Contains(*map, 39.0f, 30.0f, true));
    EXPECT_FALSE(heavy->Contains(*map, 40.5f, 30.0f, false));
    EXPECT_EQ(map->FindFeatureAt(30.0f, 30.0f), heavy);
    EXPECT_EQ(map->FindFeatureAt(50.0f, 30.0f), light);
    EXPECT_FALSE(light->Contains(*map, 42.0f, 22.0f, true));  // open ground in its cell
    // Bridge bounds are widened by 1.5 after truncation.
    MapFeature* deck = map->FindFeatureAtCell(3, 2);
    ASSERT_EQ(deck->kind, 36);
    EXPECT_TRUE(deck->Contains(*map, 70.0f, 44.0f, false));  // 45.5 truncated to 45, less 1.5
    EXPECT_FALSE(deck->Contains(*map, 70.0f, 43.4f, false));
    EXPECT_TRUE(deck->Contains(*map, 81.4f, 50.0f, false));
    float x = 10.0f, y = 31.0f;
    heavy->PullTowardCentre(x, y);
    EXPECT_FLOAT_EQ(x, 11.3f);
    EXPECT_FLOAT_EQ(y, 30.0f);
}

TEST(MapFeatures, StatesFindTheirOwnFeature)
{
    FakeMapServices services;
    // The deck's approach toward -x ends in the building's cell: both have
    // cell (0, 1).
    PaintBuilder b(4, 3);
    b.Code(0, 1, 83).Code(1, 1, 91).Code(1, 0, 25).Code(1, 2, 25);
    MapPaint paint = b.Take();
    FeatureState approach;
    approach.col = 0;
    approach.row = 1;
    approach.damage = 3.0f;
    approach.flags = 4;
    paint.featureStates = {FeatureState{0, 1, 0.0f, 3}, FeatureState{1, 1, 0.0f, 3}, approach};
    auto map = LoadMap(std::move(paint));
    ASSERT_EQ(map->Features().Count(), 4);
    const auto* building = map->Features().GetAs<MapFeature>(0);
    const auto* ramp = map->Features().GetAs<MapFeature>(2);
    ASSERT_EQ(ramp->col, 0);
    EXPECT_EQ(building->destroyed, 0);
    EXPECT_EQ(map->TerrainTypeAt(10.0f, 38.0f), kTerrainHeavyBuildingUpper);
    EXPECT_EQ(map->TerrainTypeAt(10.0f, 30.0f), 43);  // the fallen ramp
    EXPECT_EQ(ramp->destroyed, 1);
    EXPECT_EQ(ramp->kind, 43);
    EXPECT_FLOAT_EQ(ramp->damage, 3.0f);

    // A record past the list falls back to the feature of its cell; one for
    // a cell without a feature is skipped.
    PaintBuilder c(2, 1);
    c.Code(1, 0, 60);
    MapPaint second = c.Take();
    second.featureStates = {FeatureState{0, 0, 5.0f, 3}, FeatureState{1, 0, 20.0f, 3}};
    auto other = LoadMap(std::move(second));
    EXPECT_FLOAT_EQ(other->Features().GetAs<MapFeature>(0)->damage, 20.0f);
}

TEST(MapFeatures, LostJoinsArePaintedAgain)
{
    FakeMapServices services;
    PaintBuilder b(2, 2);
    b.Code(0, 0, 83).Code(0, 1, 84);
    MapPaint paint = b.Take();
    paint.featureStates = {FeatureState{0, 0, 10.0f, 1}};  // joined along x only
    auto map = LoadMap(std::move(paint));
    const auto* lower = map->Features().GetAs<MapFeature>(0);
    EXPECT_EQ(lower->joinY, 0);
    EXPECT_EQ(lower->joinX, 1);
    // The building is painted again without the join it lost.
    EXPECT_EQ(map->FineGrid().At(5, 9) >> 10, kTerrainHeavyBuildingUpper);
}

TEST(BarrierPieces, ThickPiecesAndSlopes)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.Code(1, 1, 102).Code(2, 2, 100);  // a thick diagonal wall and a thin straight one
    auto map = LoadMap(b.Take());
    auto type = [&](int i, int j) { return map->FineGrid().At(i, j) >> 10; };
    EXPECT_EQ(type(12, 12), kTerrainWall);  // on the diagonal
    EXPECT_EQ(type(11, 12), kTerrainWall);  // 2 units toward -x of it
    EXPECT_EQ(type(12, 11), kTerrainWall);  // 2 units toward -y
    EXPECT_EQ(type(14, 12), 0);
    EXPECT_EQ(type(12, 14), 0);
    for (int j = 20; j < 30; ++j) {
        EXPECT_EQ(type(25, j), kTerrainWall) << j;
        EXPECT_EQ(type(24, j), 0) << j;
    }
    ASSERT_EQ(map->Barriers().Count(), 2);
    const auto* straight = map->Barriers().GetAs<BarrierPiece>(1);
    EXPECT_FLOAT_EQ(straight->box.centre[0], 50.0f);
    EXPECT_FLOAT_EQ(straight->box.half[1], 20.0f * 10.0f / 19.0f);

    // A wall across a hollow is cut in two.
    PaintBuilder h(3, 3);
    h.AllLevels(4).Level(1, 1, 0).Code(1, 1, 100);
    auto hollow = LoadMap(h.Take());
    ASSERT_EQ(hollow->Barriers().Count(), 2);
    const auto* first = hollow->Barriers().GetAs<BarrierPiece>(0);
    const auto* second = hollow->Barriers().GetAs<BarrierPiece>(1);
    EXPECT_FLOAT_EQ(first->corners[1].y, 30.0f);
    EXPECT_FLOAT_EQ(second->corners[0].y, 30.0f);
    EXPECT_FLOAT_EQ(second->corners[1].y, 40.0f);
}

TEST(MapTrees, CountsListsAndPlaces)
{
    FakeMapServices services;
    SetRandomSeed(3);
    PaintBuilder b(4, 2);
    b.Code(0, 0, 14).Code(2, 0, 15).Code(0, 1, 13);
    for (int x = 0; x < 4; ++x)
        b.Code(x, 1, 12);
    b.Code(0, 1, 13);
    auto map = LoadMap(b.Take());
    int perCell[4][2][3] = {};
    for (int list = 0; list < 3; ++list) {
        for (int32_t i = 0; i < map->Trees(list).Count(); ++i) {
            const auto* tree = map->Trees(list).GetAs<MapTree>(i);
            const int cx = static_cast<int>(tree->x / 20.0f), cy = static_cast<int>(tree->y / 20.0f);
            ++perCell[cx][cy][list];
            EXPECT_FLOAT_EQ(tree->z, map->GroundHeightAt(tree->x, tree->y) - 0.2f);
            EXPECT_GE(tree->size, 4.8f);
            EXPECT_LT(tree->size, 7.8f);
            const int area = map->Cell(cx, cy).areaType;
            EXPECT_EQ(tree->dense, area == 15 ? 1 : 0);
            if (area == 12)
                EXPECT_TRUE(tree->model == 11 || tree->model == 12);
            else if (area == 15)
                EXPECT_LE(tree->model, 2);
            else
                EXPECT_TRUE(tree->model >= 3 && tree->model <= 10);
        }
    }
    const int woods[3] = {2, 1, 1}, forest[3] = {1, 1, 1}, trees[3] = {1, 0, 0};
    for (int list = 0; list < 3; ++list) {
        EXPECT_EQ(perCell[0][0][list], woods[list]);
        EXPECT_EQ(perCell[2][0][list], forest[list]);
        EXPECT_EQ(perCell[0][1][list], trees[list]);
        EXPECT_LE(perCell[1][1][list] + perCell[2][1][list] + perCell[3][1][list], list == 0 ? 3 : 0);
    }
}

TEST(MapTrees, NeverOnRoads)
{
    FakeMapServices services;
    for (uint32_t seed = 1; seed < 4; ++seed) {
        PaintBuilder b(6, 6);
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                b.Code(x, y, 14);
                b.Overlay(x, y, 96 + 41);  // a paved road of the wide crossing shape in every cell
            }
        }
        SetRandomSeed(seed);
        auto map = LoadMap(b.Take());
        int placed = 0;
        for (int list = 0; list < 3; ++list) {
            for (int32_t i = 0; i < map->Trees(list).Count(); ++i) {
                const auto* tree = map->Trees(list).GetAs<MapTree>(i);
                EXPECT_NE(map->TerrainTypeAt(tree->x, tree->y), kTerrainPavedRoad);
                ++placed;
            }
        }
        EXPECT_LT(placed, 36 * 4);  // some trees found no ground in sixteen tries
    }
}
