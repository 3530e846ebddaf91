/*
 * Checks what a map works out from its paint when it is loaded: levels, fine heights, set-up
 * zones, snow and the coarser grids. A test paints a few cells, loads them and asks the map at
 * points in map units. A cell is 20 units wide and holds 10 x 10 fine points, 2 units apart. A
 * fine point packs its terrain type above the low 10 bits, which hold a height index. The fake
 * services are set up before the map in each test, so they also outlive it, and the weather has to
 * be chosen before loading.
 */
#include "map/battle_map.h"

#include <bit>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"
#include "map/map_label.h"

TEST(BattleMap, NewAndBlankMaps)
{
    FakeMapServices services;
    BattleMap map;
    // The size is already there before anything is loaded.
    EXPECT_EQ(map.Width(), 40);
    EXPECT_EQ(map.Height(), 40);
    EXPECT_EQ(map.Camera(0).heightStep, 99);
    EXPECT_EQ(map.Camera(1).heightStep, 99);

    ASSERT_TRUE(map.LoadBlank());
    EXPECT_FALSE(map.LoadBlank());  // loading is for a fresh map only
    EXPECT_EQ(map.FineWidth(), 400);
    EXPECT_EQ(map.FineHeight(), 400);
    EXPECT_EQ(map.Features().Count(), 0);
    EXPECT_EQ(map.Barriers().Count(), 0);
    EXPECT_EQ(map.Camera(1).heightStep, 99);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
            EXPECT_EQ(map.CellElevation(x, y), 15.0f);
            EXPECT_EQ(map.Cell(x, y).cellCode, 0);
            EXPECT_EQ(map.Cell(x, y).roadType, 0);
            EXPECT_EQ(map.FireGrid().At(x, y), 0);
            // The bounds are a quarter and three quarters of the width, both inclusive: columns 0
            // to 10 get zone 1, 11 to 30 none, 31 to 39 zone 4.
            EXPECT_EQ(map.Cell(x, y).setupZone, x <= 10 ? 1 : (x <= 30 ? 0 : 4)) << x;
        }
    }
    EXPECT_EQ(map.CellElevationLevel(5, 5), 6);
    EXPECT_EQ(map.ScreenSizeClass(), 1);
}

TEST(BattleMap, DamagedPaintIsRefused)
{
    FakeMapServices services;
    struct Case {
        const char* what;
        void (*damage)(MapPaint&);
    } cases[] = {
        {"no cells", [](MapPaint& p) { p.MakeBlank(0, 4); }},
        {"too wide", [](MapPaint& p) { p.MakeBlank(251, 4); }},
        {"short grid", [](MapPaint& p) { p.cellCodes.pop_back(); }},
        {"zero scale", [](MapPaint& p) { p.elevationScale = 0.0f; }},
        {"fire level 4", [](MapPaint& p) { p.fire[3] = 4; }},
        {"infinite elevation", [](MapPaint& p) { p.elevations[2] = INFINITY; }},
    };
    // Each case spoils one thing in a good 4 x 4 paint. Paint and map are made anew each time, as
    // the paint is moved away and a map loads only once.
    for (const Case& c : cases) {
        MapPaint paint;
        paint.MakeBlank(4, 4);
        c.damage(paint);
        BattleMap map;
        EXPECT_FALSE(map.LoadPaint(std::move(paint))) << c.what;
    }
}

TEST(BattleMap, CellElevationLevels)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    const int levels[] = {-1, 0, 1, 6, 18};
    // Four cells to a row, so the fifth level lands in cell (0, 1). The list holds both ends of
    // the range, -1 and 18; off the map the level reads 0.
    for (int i = 0; i < 5; ++i)
        b.Level(i % 4, i / 4, levels[i]);
    auto map = LoadMap(b.Take());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(map->CellElevationLevel(i % 4, i / 4), levels[i]) << levels[i];
    EXPECT_EQ(map->CellElevationLevel(-1, 0), 0);
    EXPECT_EQ(map->CellElevationLevel(0, 4), 0);
}

TEST(BattleMap, FineHeightEncoding)
{
    FakeMapServices services;
    BattleMap map;
    ASSERT_TRUE(map.LoadBlank());
    // The height of one level. The 1024 indices span the 19 steps from level -1 to level 18, so
    // index 0 is one step below zero.
    const float step = map.ElevationScale() * 3.0f;
    EXPECT_EQ(map.EncodeFineHeight(-1.0f * step), 0);
    EXPECT_EQ(map.EncodeFineHeight(18.0f * step), 1023);
    EXPECT_EQ(map.EncodeFineHeight(30.0f * step), 1023);
    // Below the lowest level the index is held at 0 rather than spilling
    // into the terrain type.
    EXPECT_EQ(map.EncodeFineHeight(-5.0f * step), 0);
    EXPECT_EQ(map.EncodeFineHeight(NAN), 0);
    // Decoding multiplies by 19 / 1023: index 1023 is level 18 exactly.
    EXPECT_FLOAT_EQ(map.DecodeFineHeight(1023), 18.0f * step);
    EXPECT_FLOAT_EQ(map.DecodeFineHeight(0), -step);
    // The type bits do not change the height.
    EXPECT_EQ(map.DecodeFineHeight(static_cast<uint16_t>((31 << 10) | 500)), map.DecodeFineHeight(500));
}

TEST(BattleMap, GroundHeightOutsideTheMapIsTheEdge)
{
    FakeMapServices services;
    auto map = LoadMap(ReliefPaint());
    const float sx = map->SizeX(), sy = map->SizeY();
    struct Case {
        float x, y, insideX, insideY;
    } cases[] = {
        {-5.0f, 50.0f, 0.01f, 50.0f}, {0.0f, 50.0f, 0.01f, 50.0f},    {sx + 3.0f, 70.0f, sx - 0.01f, 70.0f},
        {90.0f, -1.0f, 90.0f, 0.01f}, {90.0f, sy, 90.0f, sy - 0.01f}, {-1.0f, sy + 9.0f, 0.01f, sy - 0.01f},
    };
    // A point on or beyond a border is moved 0.01 inside it, each axis on its own. Both calls then
    // work on the same spot, so the heights are compared exactly.
    for (const Case& c : cases)
        EXPECT_EQ(map->GroundHeightAt(c.x, c.y), map->GroundHeightAt(c.insideX, c.insideY)) << c.x << "," << c.y;
}

TEST(BattleMap, GroundHeightKeepsBuildingsApartFromTheGround)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.AllLevels(2).Level(2, 2, 4).Code(2, 2, 83);  // a heavy building raised above the ground
    auto map = LoadMap(b.Take());
    const MapGrid<uint16_t>& fine = map->FineGrid();
    // Cell 2 starts at fine column 20, which is x = 40; column 19 is the last one of the open
    // ground beside it.
    ASSERT_EQ(fine.At(20, 25) >> 10, 34);
    ASSERT_EQ(fine.At(19, 25) >> 10, 0);
    const float building = map->DecodeFineHeight(fine.At(20, 25));
    const float ground = map->DecodeFineHeight(fine.At(19, 25));
    // The two heights must lie well apart, or the checks below could not tell blending from none.
    // At x = 39.9, fine column 19.95, plain interpolation would put 95 % of the weight on the
    // building's column 20.
    ASSERT_GT(building - ground, 0.5f);

    // Just outside, the building's fine points are ignored; just inside, the
    // ground's are.
    EXPECT_FLOAT_EQ(map->GroundHeightAt(39.9f, 50.0f), ground);
    EXPECT_FLOAT_EQ(map->GroundHeightAt(40.1f, 50.0f), building);
    EXPECT_FLOAT_EQ(map->SurfaceHeightAt(40.1f, 50.0f), building + 6.0f);
    EXPECT_FLOAT_EQ(map->SurfaceHeightAt(39.9f, 50.0f), ground);
}

namespace {

// Every cell at a level of its own pattern, so that slopes run every way.
void SlopeEveryCell(PaintBuilder& b, int w, int h)
{
    // Levels run from 0 to 6. One step in x changes the level by +3 or -4, one in y by +5 or -2,
    // so cells side by side never share a level.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            b.Level(x, y, (x * 3 + y * 5) % 7);
}

}  // namespace

// The weighted corners written out plainly, each corner tested on its own:
// the map's quicker path for a cell whose corners all count must give the
// same bits everywhere, at building edges, on slopes and along the map's
// borders.
TEST(BattleMap, GroundHeightMatchesThePlainCornerWeights)
{
    FakeMapServices services;
    PaintBuilder b(8, 8);
    SlopeEveryCell(b, 8, 8);
    b.Code(2, 2, 83).Code(3, 2, 60).Code(5, 6, 76).Code(0, 7, 68);  // buildings among the slopes
    auto map = LoadMap(b.Take());
    const MapGrid<uint16_t>& cells = map->FineGrid();
    // The reference for GroundHeightAt. It works in double and rounds to float once at the end;
    // since the results are compared bit by bit, a change to the precision or to the order of the
    // sums can break the match.
    auto plain = [&](float x, float y) {
        x = x <= 0.0f ? 0.01f : (x >= map->SizeX() ? map->SizeX() - 0.01f : x);
        y = y <= 0.0f ? 0.01f : (y >= map->SizeY() ? map->SizeY() - 0.01f : y);
        const double fx = static_cast<double>(x) * 0.5;
        const double fy = static_cast<double>(y) * 0.5;
        const auto i = static_cast<int32_t>(fx);
        const auto j = static_cast<int32_t>(fy);
        const int32_t ci[4] = {i, i, i + 1, i + 1};
        const int32_t cj[4] = {j, j + 1, j + 1, j};
        // Each corner's weight is the area of the rectangle opposite to it, and the four add up to
        // 1. For fx = 19.25 and fy = 25.5 they are 0.375, 0.375, 0.125 and 0.125.
        const double w[4] = {(i + 1 - fx) * (j + 1 - fy), (i + 1 - fx) * (fy - j), (fx - i) * (fy - j),
                             (fx - i) * (j + 1 - fy)};
        // Types from 31 up count as buildings. The corner at (i, j) decides which kind the point
        // belongs to, and corners of the other kind are left out.
        const bool building = cells.Contains(i, j) && (cells.At(i, j) >> 10) >= 31;
        double weightSum = 0.0;
        double heightSum = 0.0;
        for (int k = 0; k < 4; ++k) {
            if (!cells.Contains(ci[k], cj[k]) || ((cells.At(ci[k], cj[k]) >> 10) >= 31) != building)
                continue;
            weightSum += w[k];
            heightSum += w[k] * map->DecodeFineHeight(cells.At(ci[k], cj[k]));
        }
        // Dividing by the weights that were used makes up for the corners left out. Corner (i, j)
        // matches itself and has a weight above zero, so a point moved onto the map does not reach
        // the 0.0f.
        return weightSum > 0.0 ? static_cast<float>(heightSum / weightSum) : 0.0f;
    };
    SetRandomSeed(7);
    int32_t buildingEdges = 0;
    int32_t level = 0;
    for (int n = 0; n < 20000; ++n) {
        // Shifted by 2 units so that points also fall outside the borders.
        const float x = RandomFloat(map->SizeX() + 4.0f) - 2.0f;
        const float y = RandomFloat(map->SizeY() + 4.0f) - 2.0f;
        const float got = map->GroundHeightAt(x, y);
        // To the bit: a level zero is a positive zero, as the sums make it.
        ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(plain(x, y))) << x << "," << y;
        const int32_t i = static_cast<int32_t>(x * 0.5f);
        const int32_t j = static_cast<int32_t>(y * 0.5f);
        // Compares only two opposite corners, so an edge that touches just the other two is not
        // counted: the tally is a lower bound.
        if (cells.Contains(i + 1, j + 1) && cells.Contains(i, j) &&
            ((cells.At(i, j) >> 10) >= 31) != ((cells.At(i + 1, j + 1) >> 10) >= 31))
            ++buildingEdges;
        if (cells.Contains(i + 1, j + 1) && cells.Contains(i, j)) {
            const int32_t h = cells.At(i, j) & 0x3ff;
            if ((cells.At(i + 1, j) & 0x3ff) == h && (cells.At(i, j + 1) & 0x3ff) == h &&
                (cells.At(i + 1, j + 1) & 0x3ff) == h)
                ++level;
        }
    }
    // The points met building edges, where only some corners count, and
    // level ground, where all four corners are of one height.
    EXPECT_GT(buildingEdges, 20);
    EXPECT_GT(level, 500);
    // 0 and SizeX() are moved inside, while 0.005 is used as it is although it lies nearer the
    // border than 0.01. The map is square, so one value serves both axes.
    for (float edge : {0.0f, 0.005f, map->SizeX() - 0.5f, map->SizeX()})
        EXPECT_EQ(map->GroundHeightAt(edge, edge), plain(edge, edge)) << edge;
}

TEST(BattleMap, SurfaceHeightOnlyAddsUpperFloors)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    // The four codes give types 31, 33, 32 and 34 in turn. Types 33 and 34 stand 6 units higher at
    // the surface; the ground height leaves that out.
    b.Code(0, 0, 60).Code(1, 1, 68).Code(2, 2, 76).Code(3, 3, 84);
    auto map = LoadMap(b.Take());
    struct Case {
        float x, y;
        int32_t type;
        float extra;
    } cases[] = {
        {9.0f, 9.0f, 31, 0.0f}, {27.0f, 29.0f, 33, 6.0f}, {49.0f, 49.0f, 32, 0.0f}, {69.0f, 69.0f, 34, 6.0f}, {15.0f, 50.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->TerrainTypeAt(c.x, c.y), c.type) << c.x;
        EXPECT_FLOAT_EQ(map->SurfaceHeightAt(c.x, c.y), map->GroundHeightAt(c.x, c.y) + c.extra) << c.x;
    }
}

TEST(BattleMap, CoarseHeight)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.AllLevels(0).Level(1, 1, 4).Level(2, 1, 4);  // a ridge of two cells
    auto map = LoadMap(b.Take());
    const float top = map->CellElevation(1, 1);
    // The coarse surface is shifted by one unit along both axes: the centre of cell (1, 1) is met
    // at 31, not 30, and corner (2, 1) at (41, 21). It also lies 0.1 above the cell heights.
    EXPECT_FLOAT_EQ(map->CoarseHeightAt(31.0f, 31.0f), top + 0.1f);  // a cell centre
    EXPECT_FLOAT_EQ(map->CoarseHeightAt(41.0f, 21.0f), map->CornerHeight(2, 1) + 0.1f);  // a corner
    EXPECT_FLOAT_EQ(map->CoarseHeightAt(76.0f, 76.0f), 0.1f);  // level 0 ground
    // Halfway from the centre of cell (1, 1) to corner (1, 1), on the plane
    // of the left triangle.
    const float expected = (top + map->CornerHeight(1, 1)) * 0.5f + 0.1f;
    EXPECT_NEAR(map->CoarseHeightAt(26.0f, 26.0f), expected, 1e-5);
    // Off the cells the answer is a bare 0, without the 0.1.
    EXPECT_EQ(map->CoarseHeightAt(-30.0f, 10.0f), 0.0f);  // off the cells
}

TEST(BattleMap, Labels)
{
    FakeMapServices services;
    BattleMap map;
    ASSERT_TRUE(map.LoadBlank());
    PString63 out;
    PString255 longText;
    longText.AssignCString("0123456789012345678901234567890123456789012345678901234567890123456789");
    // The text must be longer than both receiving strings, which get its first 63 and its first 31
    // characters.
    ASSERT_EQ(longText.Length(), 70);

    map.SetMapLabel(3, 4, longText);
    map.GetMapLabel(3, 4, out);
    EXPECT_EQ(out.View(), longText.View().substr(0, 63));
    PString31 shortOut;
    map.GetMapLabel(3, 4, shortOut);
    EXPECT_EQ(shortOut.View(), longText.View().substr(0, 31));

    PString15 second("Varnes");
    map.SetMapLabel(3, 4, second);
    EXPECT_EQ(map.Labels().Count(), 1);
    map.GetMapLabel(3, 4, out);
    EXPECT_EQ(out.View(), "Varnes");

    PString15 empty;
    map.SetMapLabel(5, 5, empty);  // no label there: nothing changes
    EXPECT_EQ(map.Labels().Count(), 1);
    // out still held Varnes: asking at a cell without a label empties it.
    map.GetMapLabel(5, 5, out);
    EXPECT_EQ(out.Length(), 0);
    // An empty text takes an existing label away.
    map.SetMapLabel(3, 4, empty);
    EXPECT_EQ(map.Labels().Count(), 0);
}

TEST(BattleMap, SetupZones)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.Zone(0, 0, 5).Zone(3, 3, 99);
    auto map = LoadMap(b.Take());
    EXPECT_EQ(map->SetupZoneAt(-19.0f, -19.0f), 5);  // truncation toward zero reads the edge cell
    EXPECT_EQ(map->SetupZoneAt(-21.0f, 5.0f), 0);
    EXPECT_EQ(map->SetupZoneAt(79.0f, 79.0f), 99);
    EXPECT_EQ(map->SetupZoneAt(80.0f, 10.0f), 0);

    // The zone comes first, then the x range and the y range with their upper ends left out. Here
    // x runs from 2 to 5 and y from -3 to 1, of which only columns 2 and 3 and rows 0 and 1 are on
    // the map.
    map->FillSetupZoneRect(2, 2, 6, -3, 2);  // partly off the map
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Zones painted on a cell win over the default: 5 and 99 outlast loading, and the fill
            // does not reach them.
            int expected = x <= 1 ? 1 : 0;  // by quarters of the width
            if (x >= 2 && y < 2)
                expected = 2;
            else if (x == 0 && y == 0)
                expected = 5;
            else if (x == 3 && y == 3)
                expected = 99;
            EXPECT_EQ(map->Cell(x, y).setupZone, expected) << x << "," << y;
        }
    }
    map->FillSetupZoneRect(7, 3, 3, 0, 4);  // empty range
    EXPECT_EQ(map->Cell(3, 0).setupZone, 2);
}

TEST(BattleMap, SnowChangesTheGroundNotThePaint)
{
    FakeMapServices services;
    services.weather = 7;
    PaintBuilder b(6, 4);
    b.Code(0, 0, 12).Code(1, 0, 25).Code(2, 0, 45).Code(3, 0, 16).Code(4, 0, 91).Code(5, 0, 13);
    auto map = LoadMap(b.Take());
    ASSERT_TRUE(map->IsSnow());
    const int painted[] = {12, 25, 45, 16, 91, 13};
    // Under snow 12, 25, 45 and 91 turn into area type 27 and 16 into 0, while 13 keeps its own.
    // The cell codes stay as painted.
    const int area[] = {27, 27, 27, 0, 27, 13};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(map->Cell(x, 0).cellCode, painted[x]) << x;
        EXPECT_EQ(map->Cell(x, 0).areaType, area[x]) << x;
    }
    // Ice joins up with the ice next to it; the field is open ground.
    EXPECT_EQ(map->FineGrid().At(15, 5) >> 10, 27);
    EXPECT_EQ(map->FineGrid().At(35, 9) >> 10, 0);
}

TEST(BattleMap, MapsWhoseSizeIsNotAMultipleOfFour)
{
    FakeMapServices services;
    PaintBuilder b(6, 5);
    SlopeEveryCell(b, 6, 5);
    auto map = LoadMap(b.Take());
    // The last column and row lie off a step of four, yet they must carry the exact corner
    // heights.
    for (int y = 0; y <= 5; ++y)
        EXPECT_EQ(map->LowDetailCorners().At(6, y), map->CornerHeight(6, y));
    for (int x = 0; x <= 5; ++x)
        EXPECT_EQ(map->LowDetailCorners().At(x, 5), map->CornerHeight(x, 5));
    // The block view rounds down, 6 cells giving one block of four; the pyramid rounds up, so 6
    // and 5 cells both give 2.
    EXPECT_EQ(map->BlockViewGrid().SizeX(), 1);
    EXPECT_EQ(map->Pyramid(2).SizeX(), 2);
    EXPECT_EQ(map->Pyramid(2).SizeY(), 2);
}

TEST(BattleMap, EdgeLowsAndEffectTables)
{
    FakeMapServices services;
    auto map = LoadMap(ReliefPaint());
    const float step = map->ElevationScale() * 3.0f;
    EXPECT_FLOAT_EQ(map->EdgeLowElevation(0), 1 * step);
    EXPECT_FLOAT_EQ(map->EdgeLowElevation(2), 7 * step);
    EXPECT_FLOAT_EQ(map->EdgeLowElevation(1), 1 * step);
    EXPECT_FLOAT_EQ(map->EdgeLowElevation(3), 1 * step);
    // Whole-number division spreads the 13 phases over 1000: 0, 76, 153 and so on up to 923.
    for (int g = 0; g < 13; ++g)
        EXPECT_EQ(map->SmokePhase(g), g * 1000 / 13);
    for (int k = 0; k < BattleMap::kFlameRecords; ++k) {
        // Taken as a reference to an array of six, so a record of another length would not
        // compile. Only ranges are checked, not the values themselves.
        const float(&r)[6] = map->FlameRecord(k);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(r[i], -10.0f);
            EXPECT_LT(r[i], 10.0f);
        }
        EXPECT_GE(r[4], 0.5f);
        EXPECT_LT(r[4], 4.0f);
        EXPECT_LT(r[5], 3.0f);
        EXPECT_LT(map->FlameWall(k), 4);
    }
}
