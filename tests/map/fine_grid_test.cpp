#include "map/fine_grid.h"
#include <cmath>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/haval.h"
#include "foundation/random.h"
#include "map/fine_terrain_grid.h"

TEST(FineGrid, Goldens)
{
    FakeMapServices services;
    const struct {
        const char* golden;
        MapPaint (*paint)();
    } maps[] = {{"village_fine.txt", VillagePaint}, {"relief_fine.txt", ReliefPaint}};
    for (const auto& m : maps) {
        SetRandomSeed(7);
        auto map = LoadMap(m.paint());
        ExpectMatchesGolden(m.golden, DumpFineGrid(*map));
    }
}

// 60 x 60 cells from a fixed seed: rolling relief with slopes, cliffs and
// pits, woods, fields, buildings, walls and hedges, a river with bridges and
// roads. The whole fine grid to its last bit, as a digest.
TEST(FineGrid, GoldenDigestOfACountryside)
{
    FakeMapServices services;
    constexpr int kCells = 60;
    SetRandomSeed(1944);
    PaintBuilder b(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            const int jump = RandomInt(12) == 0 ? 4 : 0;
            b.Level(x, y, 4 + (x / 5 + y / 7) % 6 - ((x * y) / 31) % 3 + jump);
            const int r = RandomInt(100);
            int code = 0;
            if (r < 12)
                code = 13 + r % 3;
            else if (r < 18)
                code = 16;
            else if (r < 24)
                code = 131 + r % 15;
            else if (r < 26)
                code = 162 + r % 20;
            else if (r < 30)
                code = 59 + RandomInt(32);
            b.Code(x, y, code);
            if (y % 13 == 5)
                b.Overlay(x, y, 46);  // dirt roads along x
        }
    }
    for (int y = 0; y < kCells; ++y) {
        b.Code(31, y, y % 13 == 5 ? 93 : 25).Overlay(31, y, 0);  // a river with bridges
        b.Code(18, y, 0).Overlay(18, y, 96);  // a paved road along y
    }
    SetRandomSeed(7);
    auto map = LoadMap(b.Take());
    const MapGrid<uint16_t>& fine = map->FineGrid();
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < fine.Count(); ++k) {
        bytes.push_back(static_cast<uint8_t>(fine.Data()[k] >> 8));
        bytes.push_back(static_cast<uint8_t>(fine.Data()[k] & 0xff));
    }
    const std::string text = "fine " + std::to_string(fine.SizeX()) + " x " + std::to_string(fine.SizeY()) + " " +
                             HavalDigestHex(bytes.data(), bytes.size());
    ExpectMatchesGolden("countryside_fine_digest.txt", text + "\n");
}

namespace {

int CountType(const BattleMap& map, int cellX, int cellY, int type)
{
    int n = 0;
    for (int i = 10 * cellX; i < 10 * cellX + 10; ++i)
        for (int j = 10 * cellY; j < 10 * cellY + 10; ++j)
            n += (map.FineGrid().At(i, j) >> 10) == type ? 1 : 0;
    return n;
}

}  // namespace

TEST(FineGrid, PatternTransform)
{
    // (rotation, mirror, dx, dy) -> (row, column)
    const int cases[][6] = {
        {0, 0, 2, 7, 2, 2}, {1, 0, 2, 7, 7, 2}, {2, 0, 2, 7, 7, 7}, {3, 0, 2, 7, 2, 7},
        {0, 1, 2, 7, 2, 7}, {1, 1, 2, 7, 7, 7}, {2, 1, 2, 7, 7, 2}, {3, 1, 2, 7, 2, 2},
    };
    for (const auto& c : cases) {
        int row = -1, column = -1;
        TransformPatternIndex(c[0], c[1], c[2], c[3], row, column);
        EXPECT_EQ(row, c[4]) << c[0] << " " << c[1];
        EXPECT_EQ(column, c[5]) << c[0] << " " << c[1];
    }
}

TEST(FineGrid, AreaPatternsByType)
{
    FakeMapServices services;
    PaintBuilder b(9, 1);
    const int codes[] = {16, 0, 47, 45, 0, 18, 0, 14, 0};
    for (int x = 0; x < 9; ++x)
        b.Code(x, 0, codes[x]);
    auto map = LoadMap(b.Take());
    // On a map one cell high the outside above and below counts as the same
    // area. The field, paving and ford fill their block whatever shape their
    // neighbours gave them; rough ground always takes the round pattern 6;
    // woods keep theirs (3: cut at both ends).
    EXPECT_EQ(map->Cell(0, 0).areaShape, 1);
    EXPECT_EQ(CountType(*map, 0, 0, kTerrainField), 100);
    EXPECT_EQ(CountType(*map, 1, 0, kTerrainOpen), 100);
    EXPECT_EQ(CountType(*map, 2, 0, kTerrainPaved), 100);
    EXPECT_EQ(CountType(*map, 3, 0, kTerrainFord), 100);
    EXPECT_EQ(CountType(*map, 5, 0, kTerrainRough), 76);
    EXPECT_EQ(map->Cell(7, 0).areaShape, 3);
    EXPECT_EQ(CountType(*map, 7, 0, kTerrainWoods), 92);
}

TEST(FineGrid, WriteRules)
{
    FakeMapServices services;
    PaintBuilder b(1, 1);
    auto map = LoadMap(b.Take());
    struct Case {
        int present, painted, result;
    } cases[] = {
        {14, 20, 22}, {13, 20, 21}, {15, 20, 23}, {8, 20, 8},   {9, 20, 9},   {25, 20, 20}, {0, 20, 20},  {31, 20, 20},
        {20, 24, 24}, {8, 24, 8},   {9, 24, 9},   {22, 24, 24}, {22, 5, 6},   {21, 5, 6},   {23, 5, 7},   {15, 5, 7},
        {0, 5, 5},    {12, 5, 12},  {25, 5, 25},  {30, 5, 30},  {0, 4, 4},    {13, 4, 4},   {18, 4, 18},  {32, 4, 32},
        {25, 19, 19}, {31, 35, 35}, {0, 29, 29},
    };
    for (const Case& c : cases) {
        map->SetFineCellType(3, 4, c.present, c.present * 1024, 0);
        const uint16_t before = map->FineGrid().At(3, 4);
        ASSERT_EQ(before >> 10, c.present);
        map->SetFineCellType(3, 4, c.painted, c.painted * 1024, 999);
        EXPECT_EQ(map->FineGrid().At(3, 4) >> 10, c.result) << c.present << " under " << c.painted;
        EXPECT_EQ(map->FineGrid().At(3, 4) & 0x3ff, before & 0x3ff);
    }
    // A bridge takes its deck's elevation index.
    map->SetFineCellType(3, 4, 37, 37 * 1024, 700);
    EXPECT_EQ(map->FineGrid().At(3, 4), (37 << 10) | 700);
}

// What is worked out from the ground heights holds while the stamp stays:
// it moves with every write of a cell and of the height decoding, with a
// new size, and two grids never share one.
TEST(FineGrid, TheHeightsStampMovesWithEveryChangeOfTheGround)
{
    FakeMapServices services;
    PaintBuilder b(2, 2);
    auto map = LoadMap(b.Take());
    auto other = LoadMap(PaintBuilder(2, 2).Take());
    EXPECT_NE(map->HeightsStamp(), other->HeightsStamp());
    uint64_t last = map->HeightsStamp();
    auto moved = [&]() {
        const uint64_t now = map->HeightsStamp();
        const bool changed = now != last;
        last = now;
        return changed;
    };
    EXPECT_FALSE(moved());
    EXPECT_EQ(map->GroundHeightAt(11.0f, 11.0f), map->GroundHeightAt(11.0f, 11.0f));
    EXPECT_FALSE(moved());
    map->SetFineCellType(3, 4, 37, 37 * 1024, 700);
    EXPECT_TRUE(moved());
    map->FillFineCell(1, 1, 0, 0.0f);
    EXPECT_TRUE(moved());
    FineTerrainGrid grid;
    const uint64_t fresh = grid.Stamp();
    grid.Allocate(4, 4);
    EXPECT_NE(grid.Stamp(), fresh);
    const uint64_t allocated = grid.Stamp();
    grid.InvalidateClearHeights();
    EXPECT_NE(grid.Stamp(), allocated);
    const uint64_t invalidated = grid.Stamp();
    grid.Free();
    EXPECT_NE(grid.Stamp(), invalidated);
}

namespace {

// A grid of open ground of random heights, and the heights its cells'
// bits decode to.
void RandomOpenGround(FineTerrainGrid& grid, float (&heights)[1024], int32_t sizeX, int32_t sizeY)
{
    for (int32_t k = 0; k < 1024; ++k)
        heights[k] = 0.25f * static_cast<float>(k % 200);
    grid.Allocate(sizeX, sizeY);
    for (int32_t i = 0; i < grid.SizeX(); ++i)
        for (int32_t j = 0; j < grid.SizeY(); ++j)
            grid.Set(i, j, static_cast<uint16_t>(RandomInt(1024)));
}

}  // namespace

// The highest clear height over a run of regions along x or y, as a trace's
// walk asks it, against the regions one by one: on a grid whose sides are
// no whole number of regions, before and after cells change under it.
TEST(FineGrid, RegionRunsGiveTheHighestOfTheirRegions)
{
    SetRandomSeed(7);
    float heights[1024];
    FineTerrainGrid grid;
    RandomOpenGround(grid, heights, 330, 175);  // 11 x 6 regions, the last ones partly
    auto randomCell = [] {
        // Open ground, woods, walls, now and then a building (never clear).
        const int32_t r = RandomInt(40);
        const int32_t type = r == 0 ? kTerrainLightBuilding : (r < 8 ? kTerrainWoods : (r < 10 ? kTerrainWall : 0));
        return static_cast<uint16_t>(type << 10 | RandomInt(1024));
    };
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const MapGrid<float>& regions = grid.RegionClearHeights(heights);
        ASSERT_EQ(regions.SizeX(), 11);
        ASSERT_EQ(regions.SizeY(), 6);
        for (int32_t rj = 0; rj < regions.SizeY(); ++rj) {
            for (int32_t r0 = 0; r0 < regions.SizeX(); ++r0) {
                float want = -INFINITY;
                for (int32_t r1 = r0; r1 < regions.SizeX(); ++r1) {
                    want = std::fmax(want, regions.At(r1, rj));
                    ASSERT_EQ(grid.RegionMaxAlongX(rj, r0, r1), want) << "row " << rj << ", " << r0 << ".." << r1;
                }
            }
        }
        for (int32_t ri = 0; ri < regions.SizeX(); ++ri) {
            for (int32_t c0 = 0; c0 < regions.SizeY(); ++c0) {
                float want = -INFINITY;
                for (int32_t c1 = c0; c1 < regions.SizeY(); ++c1) {
                    want = std::fmax(want, regions.At(ri, c1));
                    ASSERT_EQ(grid.RegionMaxAlongY(ri, c0, c1), want) << "column " << ri << ", " << c0 << ".." << c1;
                }
            }
        }
        // Woods grown, walls built and buildings standing here and there.
        for (int32_t k = 0; k < 40 * (round + 1); ++k)
            grid.Set(RandomInt(grid.SizeX()), RandomInt(grid.SizeY()), randomCell());
    }
}

// Each block's near clear height, the highest of its own and its
// neighbours' clear heights, against the blocks themselves: on a grid whose
// sides are no whole number of blocks, as cells rise and fall under it (a
// building, never clear, put up and taken down again).
TEST(FineGrid, NearClearHeightsFollowTheBlocksAroundThem)
{
    SetRandomSeed(11);
    float heights[1024];
    FineTerrainGrid grid;
    RandomOpenGround(grid, heights, 61, 34);  // 16 x 9 blocks, the last ones partly
    auto check = [&] {
        const MapGrid<float>& near = grid.NearClearHeights(heights);
        const MapGrid<float>& blocks = grid.ClearHeights(heights);
        ASSERT_EQ(near.SizeX(), 16);
        ASSERT_EQ(near.SizeY(), 9);
        for (int32_t bi = 0; bi < near.SizeX(); ++bi)
            for (int32_t bj = 0; bj < near.SizeY(); ++bj) {
                float want = -INFINITY;
                for (int32_t ni = bi - 1; ni <= bi + 1; ++ni)
                    for (int32_t nj = bj - 1; nj <= bj + 1; ++nj)
                        if (blocks.Contains(ni, nj))
                            want = std::fmax(want, blocks.At(ni, nj));
                ASSERT_EQ(near.At(bi, bj), want) << "block " << bi << ", " << bj;
            }
    };
    check();
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (int32_t k = 0; k < 6; ++k) {
            const int32_t type = RandomInt(3) == 0 ? kTerrainWoods : 0;
            const int32_t i = RandomInt(grid.SizeX());
            const int32_t j = RandomInt(grid.SizeY());
            grid.Set(i, j, static_cast<uint16_t>(type << 10 | RandomInt(1024)));
        }
        check();
    }
    // Up on the far corner, then down again: the corner block's neighbours
    // follow both ways.
    const uint16_t corner = grid.At(60, 33);
    grid.Set(60, 33, static_cast<uint16_t>(kTerrainLightBuilding << 10));
    check();
    EXPECT_EQ(grid.NearClearHeights(heights).At(14, 7), INFINITY);
    grid.Set(60, 33, corner);
    check();
    EXPECT_LT(grid.NearClearHeights(heights).At(14, 7), INFINITY);
}

TEST(FineGrid, RasteriserPaintsPointsOnTheEdges)
{
    FakeMapServices services;
    PaintBuilder b(2, 2);
    auto map = LoadMap(b.Take());
    map->RasteriseTriangle({{{0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}}}, kTerrainRubble, 0.0f);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(map->FineGrid().At(i, j) >> 10, i + j <= 5 ? kTerrainRubble : 0) << i << "," << j;

    // Off the grid and far out: only the part on the map is painted.
    map->RasteriseTriangle({{{-1.0e6f, -50.0f}, {1.0e6f, -50.0f}, {0.0f, 3.0f}}}, kTerrainCliff, 0.0f);
    EXPECT_EQ(map->FineGrid().At(0, 0) >> 10, kTerrainCliff);
    EXPECT_EQ(map->FineGrid().At(0, 2) >> 10, kTerrainRubble);
}

TEST(FineGrid, InsideTestAgreesWithGeometry)
{
    const MapTriangle triangles[] = {
        {{{1.3f, 2.7f}, {17.9f, 5.1f}, {6.2f, 19.4f}}},
        {{{10.0f, 10.0f}, {30.75f, 9.25f}, {10.75f, -4.0f}}},
        {{{0.0f, 0.0f}, {0.0f, 12.0f}, {12.0f, 12.0f}}},
    };
    for (const MapTriangle& t : triangles) {
        for (int i = -2; i < 18; ++i) {
            for (int j = -4; j < 12; ++j) {
                const double x = 2.0 * i, y = 2.0 * j;
                auto side = [&](const MapPoint& a, const MapPoint& b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
                const double d0 = side(t.p[0], t.p[1]), d1 = side(t.p[1], t.p[2]), d2 = side(t.p[2], t.p[0]);
                const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
                // Points within a hair of an edge may go either way.
                const double len = 30.0;
                if (std::fabs(d0) < 0.2 * len || std::fabs(d1) < 0.2 * len || std::fabs(d2) < 0.2 * len)
                    continue;
                EXPECT_EQ(PointInTriangle(x, y, t), inside) << x << "," << y;
            }
        }
    }
    // A ray through a corner is tried again with the next direction: the
    // point left of a corner on its own height is still found inside.
    EXPECT_TRUE(PointInTriangle(0.0, 0.0, {{{-5.0f, -5.0f}, {999999.0f, 1.0f}, {-5.0f, 5.0f}}}));
}

TEST(FineGrid, InsideTestGivesTheRaysAnswerEverywhere)
{
    // Corners on the rasteriser's own lattice (cell corners and centres), on
    // quarter units, anywhere; flat triangles and points too; every point of
    // the 2-unit grid around each, edges and corners included.
    SetRandomSeed(31);
    auto coordinate = [](int kind) {
        switch (kind) {
        case 0:
            return 10.0f * static_cast<float>(RandomInt(12));
        case 1:
            return 0.25f * static_cast<float>(RandomInt(480));
        default:
            return RandomFloat(120.0f);
        }
    };
    for (int n = 0; n < 900; ++n) {
        const int kind = n % 3;
        MapTriangle t;
        for (MapPoint& p : t.p) {
            p.x = coordinate(kind);
            p.y = coordinate(kind);
        }
        if (n % 50 == 0)
            t.p[2] = t.p[n % 100 == 0 ? 0 : 1];  // two corners on one spot
        if (n % 50 == 25)
            t.p[2] = {2.0f * t.p[1].x - t.p[0].x, 2.0f * t.p[1].y - t.p[0].y};  // in a line
        for (int i = -1; i <= 61; ++i) {
            for (int j = -1; j <= 61; ++j) {
                const double x = 2.0 * i, y = 2.0 * j;
                ASSERT_EQ(PointInTriangle(x, y, t), PointInTriangleByRays(x, y, t))
                    << x << "," << y << " in (" << t.p[0].x << "," << t.p[0].y << ") (" << t.p[1].x << "," << t.p[1].y
                    << ") (" << t.p[2].x << "," << t.p[2].y << ")";
            }
        }
    }
    // Far corners, and an edge along the first ray.
    const MapTriangle odd[] = {
        {{{-1.0e6f, -50.0f}, {1.0e6f, -50.0f}, {0.0f, 3.0f}}},
        {{{0.0f, 10.0f}, {62499.9375f, 10.0625f}, {0.0f, 40.0f}}},
    };
    for (const MapTriangle& t : odd)
        for (int i = -1; i <= 30; ++i)
            for (int j = -1; j <= 30; ++j)
                ASSERT_EQ(PointInTriangle(2.0 * i, 2.0 * j, t), PointInTriangleByRays(2.0 * i, 2.0 * j, t)) << i << "," << j;
}

TEST(FineGrid, SegmentIntersections)
{
    const MapSegment ray = {0.0, 0.0, 10.0, 0.0};
    EXPECT_EQ(IntersectSegments(ray, {5.0, -1.0, 0.0, 2.0}), SegmentHit::kCrossing);
    EXPECT_EQ(IntersectSegments(ray, {5.0, 1.0, 0.0, 2.0}), SegmentHit::kNone);
    EXPECT_EQ(IntersectSegments(ray, {5.0, 0.0, 0.0, 2.0}), SegmentHit::kAmbiguous);  // through its end
    EXPECT_EQ(IntersectSegments(ray, {0.0, 3.0, 4.0, 0.0}), SegmentHit::kAmbiguous);  // parallel
    EXPECT_EQ(IntersectSegments(ray, {10.0, -1.0, 0.0, 2.0}), SegmentHit::kAmbiguous);  // at the ray's end
    EXPECT_TRUE(PointOnSegment(2.0, 1.0, MakeSegment({4.0f, 2.0f}, {0.0f, 0.0f})));
    EXPECT_FALSE(PointOnSegment(2.0, 1.1, MakeSegment({4.0f, 2.0f}, {0.0f, 0.0f})));
    EXPECT_TRUE(PointOnSegment(3.0, 5.0, MakeSegment({3.0f, 8.0f}, {3.0f, 0.0f})));
    EXPECT_FALSE(PointOnSegment(3.0, 9.0, MakeSegment({3.0f, 8.0f}, {3.0f, 0.0f})));
    EXPECT_TRUE(PointOnSegment(1.0, 1.0, MakeSegment({1.0f, 1.0f}, {1.0f, 1.0f})));
}

TEST(FineGrid, SlopesCliffsAndWhatTheyLeave)
{
    FakeMapServices services;
    auto map = LoadMap(ReliefPaint());
    const MapGrid<uint16_t>& fine = map->FineGrid();
    // The road up the cliff stays a road.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(fine.At(i, 45) >> 10, kTerrainPavedRoad) << i;
    int woodsOnSlope = 0, cliff = 0, forestLeft = 0;
    for (int i = 30; i < 50; ++i) {
        for (int j = 10; j < 30; ++j) {
            const int t = fine.At(i, j) >> 10;
            woodsOnSlope += t == kTerrainWoodsSlope;
            cliff += t == kTerrainCliff;
            forestLeft += t == kTerrainForest;
        }
    }
    EXPECT_GT(woodsOnSlope, 0);
    EXPECT_GT(cliff, 0);
    EXPECT_EQ(fine.At(31, 79) >> 10, kTerrainSlope);  // open ground under a slope triangle
    EXPECT_GT(forestLeft, 0);
}

TEST(FineGrid, FeaturesPaintTheirTerrain)
{
    FakeMapServices services;
    auto map = LoadMap(VillagePaint());
    // The two heavy buildings fill their cells and join along y.
    EXPECT_EQ(CountType(*map, 3, 5, kTerrainHeavyBuildingUpper), 90);
    EXPECT_EQ(map->FineGrid().At(35, 49) >> 10, kTerrainBuildingJoin);
    EXPECT_EQ(map->FineGrid().At(35, 50) >> 10, kTerrainBuildingJoin);
    EXPECT_EQ(map->TerrainTypeAt(110.0f, 90.0f), kTerrainHeavyBuildingUpper);  // the church
    // The deck carries its height: 2 levels above its cell.
    const float deck = 2.0f * 3.0f * map->ElevationScale() + map->CellElevation(1, 3) - 0.05f;
    EXPECT_EQ(map->TerrainTypeAt(29.0f, 69.0f), kTerrainBridge);
    EXPECT_NEAR(map->GroundHeightAt(29.0f, 69.0f), deck, 0.15f);

    MapFeature* light = map->FindFeatureAtCell(3, 1);
    ASSERT_NE(light, nullptr);
    light->Destroy(*map);
    EXPECT_EQ(map->TerrainTypeAt(69.0f, 29.0f), kTerrainRubble);
    MapFeature* deckFeature = map->FindFeatureAt(30.0f, 70.0f);
    ASSERT_NE(deckFeature, nullptr);
    ASSERT_EQ(deckFeature->kind, 36);
    deckFeature->Destroy(*map);
    EXPECT_EQ(deckFeature->kind, 43);
    EXPECT_EQ(map->TerrainTypeAt(29.0f, 69.0f), 43);
}

TEST(FineGrid, RoadCorners)
{
    FakeMapServices services;
    PaintBuilder b(3, 3);
    b.Overlay(1, 0, 47);  // a bend whose end meets the corner of the cell above
    b.Overlay(2, 0, 47).Overlay(2, 1, 86);  // the same beside a cell whose road already covers that corner
    auto map = LoadMap(b.Take());
    EXPECT_EQ(map->Cell(1, 1).roadCorners[3][kRoadKindDirt], 1);
    EXPECT_EQ(map->Cell(2, 1).roadCorners[3][kRoadKindDirt], 0);
    EXPECT_EQ(map->Cell(1, 1).roadCorners[3][kRoadKindPaved], 0);
    // The corner triangle of cell (1, 1): its corner 3 is low y, high x.
    EXPECT_EQ(map->FineGrid().At(19, 10) >> 10, kTerrainDirtRoad);
    EXPECT_EQ(map->FineGrid().At(10, 10) >> 10, 0);
    EXPECT_EQ(map->FineGrid().At(19, 19) >> 10, 0);
    EXPECT_EQ(CountType(*map, 1, 1, kTerrainDirtRoad), 10);
}
