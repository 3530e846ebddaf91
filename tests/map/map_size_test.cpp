/*
 * Resizes maps, edits setup zones and elevations, computes height bands and checks the results
 * cell by cell. The fake services are created before a map is built from painted input, either
 * blank, the village or with chosen levels; the operation then runs and the map is read back
 * through its accessors. A resize without a buffer gives default cells, and one with a buffer
 * takes tile, level and zone from the cell's own entry. Expected tile contents come from the
 * game's tile table and not from constants. The height band cases share one helper that reduces a
 * map to its list of shades.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "map_test_support.h"
#include "game/terrain_tiles.h"
#include "map/map_size.h"

namespace {

// What an editor tile paints, from the game's tile table.
struct Painted {
    uint8_t cellCode = 0;
    uint8_t overlayCode = 0;
    uint8_t fireLevel = 0;
};

Painted TilePaint(int32_t tile)
{
    Painted p;
    TerrainTileFromIndex(tile, p.cellCode, p.overlayCode, p.fireLevel);
    return p;
}

// A tile with an overlay and one that burns, so that no field is left at 0.
int32_t FindTile(bool overlay, bool burning)
{
    // The search starts at 1 because 0 doubles as the answer for no match, so a caller can check
    // the result against 0. Entries with a negative cell code are passed over; that has to be read
    // from the table itself, since the painted code is unsigned and cannot show it.
    for (int32_t t = 1; t < kTerrainTileCount; ++t) {
        Painted p = TilePaint(t);
        if (kTerrainTiles[t].cellCode >= 0 && (p.overlayCode != 0) == overlay && (p.fireLevel != 0) == burning)
            return t;
    }
    return 0;
}

std::unique_ptr<BattleMap> BlankMap(int32_t w, int32_t h)
{
    auto map = std::make_unique<BattleMap>();
    PaintBuilder b(w, h);
    // A fatal assertion needs a function that returns void, so a failed load is only recorded here
    // and the map is returned regardless.
    EXPECT_TRUE(map->LoadPaint(b.Take()));
    return map;
}

TEST(MapResize, BlankMapIsLevelTwoWithZonesByQuarters)
{
    FakeMapServices services;
    auto map = BlankMap(8, 8);
    ASSERT_TRUE(map->Resize(800.0f, 610.0f, nullptr));
    EXPECT_EQ(map->Width(), 40);  // trunc(801 x 0.05)
    EXPECT_EQ(map->Height(), 30);  // trunc(611 x 0.05)
    // The size stays as it was asked for: 610 is not cut to the 600 that 30 rows of 20 cover.
    EXPECT_EQ(map->SizeX(), 800.0f);
    EXPECT_EQ(map->SizeY(), 610.0f);
    ASSERT_EQ(map->FireGrid().SizeX(), 40);
    ASSERT_EQ(map->FireGrid().SizeY(), 30);
    // W / 4 = 10 and 3W / 4 = 30 belong to the lower quarter.
    const struct {
        int32_t x;
        int zone;
    } kColumns[] = {{0, 1}, {10, 1}, {11, 0}, {30, 0}, {31, 4}, {39, 4}};
    for (const auto& c : kColumns) {
        // The zone depends on the column alone, so the first and the last row must agree.
        for (int32_t y : {0, 29}) {
            const MapCell& cell = map->Cell(c.x, y);
            EXPECT_EQ(cell.setupZone, c.zone) << c.x << ", " << y;
            EXPECT_EQ(cell.cellCode, 0);
            EXPECT_EQ(cell.overlayCode, 0);
            EXPECT_EQ(map->FireGrid().At(c.x, y), 0);
            EXPECT_EQ(map->CellElevationLevel(c.x, y), 2);
            // One level is three times the elevation scale, so level 2 stands at six times the
            // scale.
            EXPECT_FLOAT_EQ(map->CellElevation(c.x, y), map->ElevationScale() * 6.0f);
        }
    }
}

// A size becomes a cell count by adding 1, multiplying by 0.05 and dropping the fraction, and 1 to
// 250 cells a side are accepted. For 18.9 this is 19.9 x 0.05 = 0.995, so no column at all; for
// 5018 it is 250.95, which is still 250. NaN and 1.0e30 have no int32_t value and converting them
// is undefined, so they have to be refused while they are still floats.
TEST(MapResize, SizesOutsideTheCellRangeChangeNothing)
{
    FakeMapServices services;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float w, h;
        bool ok;
        int32_t cols, rows;
    } kCases[] = {
        {19.0f, 19.0f, true, 1, 1},  // trunc(20 x 0.05) = 1
        {18.9f, 800.0f, false, 0, 0},
        {4999.0f, 4999.0f, true, 250, 250},
        {5018.0f, 100.0f, true, 250, 5},
        {5019.0f, 100.0f, false, 0, 0},  // 251 columns: more than any buffer or stream holds
        {100.0f, -40.0f, false, 0, 0},
        {nan, 100.0f, false, 0, 0},
        {100.0f, 1.0e30f, false, 0, 0},
    };
    for (const auto& c : kCases) {
        auto map = BlankMap(4, 6);
        // Marks one cell, to show whether a refused size touches the old contents.
        map->Cell(1, 1).cellCode = 14;
        EXPECT_EQ(map->Resize(c.w, c.h, nullptr), c.ok) << c.w << " x " << c.h;
        if (c.ok) {
            EXPECT_EQ(map->Width(), c.cols);
            EXPECT_EQ(map->Height(), c.rows);
        } else {
            // After a refusal the old state must be whole, down to the size of 80 that comes from
            // 4 columns of 20.
            EXPECT_EQ(map->Width(), 4);
            EXPECT_EQ(map->Height(), 6);
            EXPECT_EQ(map->SizeX(), 80.0f);
            EXPECT_EQ(map->Cell(1, 1).cellCode, 14);
        }
    }
}

// The buffer has a stride of 250 whatever the size of the map, so (3, 1) is entry 751 and (1, 3)
// is entry 253. The two get different tiles, levels and zones, so an exchange of x and y shows in
// all three.
TEST(MapResize, BufferFillsEveryCellFromItsOwnEntry)
{
    FakeMapServices services;
    auto map = BlankMap(8, 8);
    auto buffer = std::make_unique<MapBuildBuffer>();
    const int32_t road = FindTile(true, false);
    const int32_t fire = FindTile(false, true);
    ASSERT_NE(road, 0);
    ASSERT_NE(fire, 0);
    // Cell (x, y) at 250x + y: (3, 1) and (1, 3) must not be swapped.
    buffer->tiles[MapBuildBuffer::Index(3, 1)] = static_cast<uint16_t>(road);
    buffer->levels[MapBuildBuffer::Index(3, 1)] = -1;
    buffer->zones[MapBuildBuffer::Index(3, 1)] = 99;
    buffer->tiles[MapBuildBuffer::Index(1, 3)] = static_cast<uint16_t>(fire);
    buffer->levels[MapBuildBuffer::Index(1, 3)] = 18;
    buffer->zones[MapBuildBuffer::Index(1, 3)] = 5;
    // The last cell of a full-size map and a tile index above 32767, which
    // is negative and paints tile 0.
    buffer->tiles[MapBuildBuffer::Index(249, 249)] = 0xffff;
    // The lowest value of a signed byte. It has to arrive as a negative level and is not brought
    // into the drawable range.
    buffer->levels[MapBuildBuffer::Index(249, 249)] = -128;

    // Gives trunc(101 x 0.05) = 5 by trunc(81 x 0.05) = 4 cells, so the entry for (249, 249) lies
    // outside this map and plays no part until the full-size resize further down.
    ASSERT_TRUE(map->Resize(100.0f, 80.0f, buffer.get()));
    ASSERT_EQ(map->Width(), 5);
    ASSERT_EQ(map->Height(), 4);
    const float step = map->ElevationScale() * 3.0f;

    const Painted r = TilePaint(road);
    EXPECT_EQ(map->Cell(3, 1).cellCode, r.cellCode);
    EXPECT_EQ(map->Cell(3, 1).overlayCode, r.overlayCode);
    EXPECT_EQ(map->FireGrid().At(3, 1), 0);
    EXPECT_EQ(map->Cell(3, 1).setupZone, 99);
    EXPECT_FLOAT_EQ(map->CellElevation(3, 1), -step);

    const Painted f = TilePaint(fire);
    EXPECT_EQ(map->Cell(1, 3).cellCode, f.cellCode);
    EXPECT_EQ(map->Cell(1, 3).overlayCode, 0);
    EXPECT_EQ(map->FireGrid().At(1, 3), f.fireLevel);
    EXPECT_EQ(map->Cell(1, 3).setupZone, 5);
    EXPECT_FLOAT_EQ(map->CellElevation(1, 3), 18.0f * step);

    // An entry left at zero gives tile 0, level 0 and no zone.
    const Painted clear = TilePaint(0);
    EXPECT_EQ(map->Cell(0, 0).cellCode, clear.cellCode);
    EXPECT_EQ(map->Cell(0, 0).setupZone, 0);
    EXPECT_EQ(map->CellElevation(0, 0), 0.0f);

    // The same buffer serves a second resize, now to 250 x 250. Entry 62499 is inside the map this
    // time, and the road must land on (3, 1) again because the stride does not follow the map's
    // size.
    ASSERT_TRUE(map->Resize(4999.0f, 4999.0f, buffer.get()));
    EXPECT_EQ(map->Cell(249, 249).cellCode, clear.cellCode);
    EXPECT_EQ(map->Cell(249, 249).overlayCode, clear.overlayCode);
    EXPECT_FLOAT_EQ(map->CellElevation(249, 249), -128.0f * step);
    EXPECT_EQ(map->Cell(3, 1).cellCode, r.cellCode);
}

// Features, cameras and the elevation scale survive a resize. The results of the height and
// terrain queries are thrown away: what counts is that the calls return, as grids made for the old
// cells need not match the new 400 x 300 area.
TEST(MapResize, KeepsWhatIsNotCellsAndStaysSafeToAsk)
{
    FakeMapServices services;
    auto map = LoadMap(VillagePaint());
    const int32_t features = map->Features().Count();
    ASSERT_GT(features, 0);
    map->Camera(0).x = 123.0f;
    const float scale = map->ElevationScale();

    ASSERT_TRUE(map->Resize(400.0f, 300.0f, nullptr));
    EXPECT_EQ(map->Features().Count(), features);
    EXPECT_EQ(map->Camera(0).x, 123.0f);
    EXPECT_EQ(map->ElevationScale(), scale);

    // The grids derived from the old cells are not read outside their size.
    for (float x : {0.0f, 150.0f, 390.0f})
        for (float y : {0.0f, 150.0f, 290.0f}) {
            (void)map->GroundHeightAt(x, y);
            (void)map->SurfaceHeightAt(x, y);
            (void)map->CoarseHeightAt(x, y);
            (void)map->TerrainTypeAt(x, y);
            EXPECT_FALSE(map->IsBoxInView(x, y, 10.0f));
        }
    map->ComputeHeightBands();
    // A band is the level plus 1, and a resize without a buffer puts the cells at level 2, so the
    // flat map has 3.
    EXPECT_EQ(map->HeightBands()[0], 3);
}

TEST(MapResize, ResizedMapWritesAndLoadsBack)
{
    FakeMapServices services;
    StreamFile file;
    auto map = BlankMap(8, 8);
    auto buffer = std::make_unique<MapBuildBuffer>();
    const int32_t road = FindTile(true, false);
    const int32_t fire = FindTile(false, true);
    buffer->tiles[MapBuildBuffer::Index(2, 5)] = static_cast<uint16_t>(road);
    buffer->levels[MapBuildBuffer::Index(2, 5)] = 4;
    buffer->zones[MapBuildBuffer::Index(2, 5)] = 4;
    buffer->tiles[MapBuildBuffer::Index(11, 0)] = static_cast<uint16_t>(fire);
    map->TakeSnapshot();  // of the old size: it must not be written with the new one
    // Both sides fall exactly on a cell boundary: 240 x 0.05 = 12 and 140 x 0.05 = 7.
    ASSERT_TRUE(map->Resize(239.0f, 139.0f, buffer.get()));
    ASSERT_EQ(map->Width(), 12);
    ASSERT_EQ(map->Height(), 7);
    // The request must find no usable snapshot, since the one taken was 8 x 8, so the live 12 x 7
    // map is what gets written.
    map->WriteSnapshotNext();

    BattleMap copy;
    ASSERT_TRUE(file.Load(copy, file.Written(*map)));
    ASSERT_EQ(copy.Width(), 12);
    ASSERT_EQ(copy.Height(), 7);
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = 0; y < 7; ++y) {
            EXPECT_EQ(copy.Cell(x, y).cellCode, map->Cell(x, y).cellCode) << x << ", " << y;
            EXPECT_EQ(copy.Cell(x, y).setupZone, map->Cell(x, y).setupZone) << x << ", " << y;
            EXPECT_EQ(copy.CellElevationLevel(x, y), map->CellElevationLevel(x, y)) << x << ", " << y;
        }
    EXPECT_EQ(copy.Cell(2, 5).cellCode, TilePaint(road).cellCode);
    EXPECT_EQ(copy.CellElevationLevel(2, 5), 4);
    EXPECT_EQ(copy.FireGrid().At(11, 0), TilePaint(fire).fireLevel);
}

// A free cell becomes 1 for side 0 and 4 for side 1. With contested set, a cell that holds the
// other side's 1 or 4 turns to 99; without it the holder keeps the cell. Cells at 2, 5 or 99 stay
// as they are.
TEST(MapSetupZones, AddSetupZoneCell)
{
    FakeMapServices services;
    const struct {
        int before;
        int side;
        bool contested;
        int after;
    } kCases[] = {
        {0, 0, false, 1},  {0, 1, false, 4},
        {0, 0, true, 1},  {0, 1, true, 4},  // a free cell is claimed, not contested
        {4, 0, true, 99}, {4, 0, false, 4}, {1, 1, true, 99}, {1, 1, false, 1},
        {1, 0, true, 1},  {4, 1, true, 4},  // its own cell stays its own
        {2, 1, true, 2},  {5, 0, true, 5},  // promoted cells are not contested
        {99, 0, true, 99}, {99, 1, false, 99},
    };
    for (const auto& c : kCases) {
        auto map = BlankMap(4, 4);
        map->Cell(2, 3).setupZone = static_cast<uint8_t>(c.before);
        map->AddSetupZoneCell(2, 3, c.side, c.contested);
        EXPECT_EQ(map->Cell(2, 3).setupZone, c.after) << c.before << " side " << c.side << " contested " << c.contested;
    }

    auto map = BlankMap(4, 4);
    // Zones are cleared first, so a call that hits a wrong cell leaves something other than 0. The
    // arguments are the flag, then from and to along x and from and to along y, with the to values
    // left out of the rect.
    map->FillSetupZoneRect(0, 0, 4, 0, 4);
    const int32_t kOutside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {100000, 100000}};
    for (const auto& p : kOutside)
        map->AddSetupZoneCell(p[0], p[1], 0, true);
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_EQ(map->Cell(x, y).setupZone, 0);
}

// Side 0 turns its 1 into 2 and side 1 its 4 into 5; free, contested and already promoted cells
// keep their flag. Mind the argument order: the upper y comes before the lower one, the reverse of
// FillSetupZoneRect. The upper ends are exclusive, and a rect that reaches past the map is cut to
// it.
TEST(MapSetupZones, PromoteRaisesOnlyTheSidesOwnCellsInsideTheRect)
{
    FakeMapServices services;
    // Each column holds one flag: 0, 1, 2, 4, 5, 99.
    const uint8_t kFlags[] = {0, 1, 2, 4, 5, 99};
    auto map = BlankMap(6, 6);
    for (int32_t x = 0; x < 6; ++x)
        map->FillSetupZoneRect(kFlags[x], x, x + 1, 0, 6);

    // Side 0, columns 0..5 (the rect reaches beyond the map), rows 2..3.
    map->PromoteSetupZoneRect(0, -3, 40, 4, 2);
    for (int32_t x = 0; x < 6; ++x)
        for (int32_t y = 0; y < 6; ++y) {
            const bool inside = y >= 2 && y < 4;
            EXPECT_EQ(map->Cell(x, y).setupZone, inside && kFlags[x] == 1 ? 2 : kFlags[x]) << x << ", " << y;
        }

    // Side 1 on rows 0..4 but columns 3..3 only: x from is inside, x to is not.
    map->PromoteSetupZoneRect(1, 3, 4, 5, 0);
    // Column 3 was filled with 4. Rows 0 to 4 rise to 5, and row 5 is the excluded end.
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(map->Cell(3, y).setupZone, y < 5 ? 5 : 4) << y;
    EXPECT_EQ(map->Cell(4, 0).setupZone, 5);  // was 5 and stays
    EXPECT_EQ(map->Cell(5, 0).setupZone, 99);
}

// Doubling and halving a float is exact here, so heights are compared without a tolerance. The
// levels are read once the factors 2.0 and 0.5 have cancelled out, and must be the painted 7 and
// 18 again.
TEST(MapElevations, ScaleKeepsLevelsWhenTheScaleChangesWithIt)
{
    FakeMapServices services;
    PaintBuilder b(3, 3);
    b.Level(0, 0, -1).Level(1, 1, 7).Level(2, 2, 18);
    auto map = LoadMap(b.Take());
    const float before[3] = {map->CellElevation(0, 0), map->CellElevation(1, 1), map->CellElevation(2, 2)};
    map->ScaleElevations(2.0f);
    EXPECT_EQ(map->CellElevation(0, 0), 2.0f * before[0]);
    EXPECT_EQ(map->CellElevation(1, 1), 2.0f * before[1]);
    EXPECT_EQ(map->CellElevation(2, 2), 2.0f * before[2]);
    // No level was painted here; the cell stood at 15 and has to be scaled like the others.
    EXPECT_EQ(map->CellElevation(0, 1), 2.0f * 15.0f);
    map->ScaleElevations(0.5f);
    EXPECT_EQ(map->CellElevationLevel(1, 1), 7);
    EXPECT_EQ(map->CellElevationLevel(2, 2), 18);
}

// Builds a 4 x 4 map at lowLevel with one corner at highLevel and returns its 20 shades. The
// result has to be a copy, because the map is destroyed on return.
std::vector<int32_t> Bands(int32_t lowLevel, int32_t highLevel, float scale = 0.8333333f)
{
    FakeMapServices services;
    PaintBuilder b(4, 4);
    b.Paint().elevationScale = scale;
    b.AllLevels(lowLevel).Level(3, 3, highLevel);
    // A level strictly between the two exists only when they are at least 2 apart; for 2 and 5 it
    // is 3.
    if (highLevel > lowLevel + 1)
        b.Level(0, 0, (lowLevel + highLevel) / 2);  // a level between changes nothing
    auto map = LoadMap(b.Take());
    map->ComputeHeightBands();
    return std::vector<int32_t>(std::begin(map->HeightBands()), std::end(map->HeightBands()));
}

// For levels -1 to 18 the band is the level plus 1, which gives the 20 entries. The bands in use
// get u + 1 shades from v up: u is twice their span, at most 19, and v centres them, shifted where
// needed to stay within 0 to 19. Bands below the lowest get v, those above the highest v + u.
// Levels 16 and 18 are bands 17 and 19: u = 4 and v would be 16, but 16 + 4 is past 19, so v = 15.
TEST(MapHeightBands, SpreadsTheLevelsInUseOverTheShades)
{
    using V = std::vector<int32_t>;
    const struct {
        int32_t low, high;
        float scale;
        V bands;
    } kCases[] = {
        // Levels 2..5 are bands 3..6: u = 6, v = 1, steps of 2.
        {2, 5, 0.8333333f, V{1, 1, 1, 1, 3, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {2, 5, 1.6666666f, V{1, 1, 1, 1, 3, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        // Flat maps: every band is the map's own band.
        {2, 2, 0.8333333f, V(20, 3)},
        {-1, -1, 0.8333333f, V(20, 0)},
        {18, 18, 0.8333333f, V(20, 19)},
        // The full range is 19 steps of one.
        {-1, 18, 0.8333333f, V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // Wide spans are capped at 19 shades: steps of 19 / 12.
        {-1, 11, 0.8333333f, V{0, 1, 3, 4, 6, 7, 9, 11, 12, 14, 15, 17, 19, 19, 19, 19, 19, 19, 19, 19}},
        // At the top the shades are pushed down to stay inside the 20.
        {16, 18, 0.8333333f, V{15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 19}},
        // At the bottom v is held at 0.
        {-1, 0, 0.8333333f, V{0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        // Below and above the drawable levels.
        {-5, -3, 0.8333333f, V(20, 0)},
        {25, 30, 0.8333333f, V(20, 9)},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Bands(c.low, c.high, c.scale), c.bands) << "levels " << c.low << ".." << c.high << " scale " << c.scale;
}

}  // namespace
