/*
 * Writes battle maps to a stream, loads them back and compares both bytes and contents. The stream
 * is big-endian and holds the size, two cameras, the elevation scale, the fire grid, the cells,
 * packed setup zones, four lists and the labels; the tests work out their offsets from the cell
 * count. StreamFile turns a map into bytes and bytes into a map, so a test can cut or patch the
 * bytes in between. Further tests cover weather at load time, the one-off snapshot, the random
 * seed, the operation map and a map that was never loaded.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"
#include "map/ground_object.h"
#include "map/map_label.h"
#include "map/map_tree.h"
#include "map/smoke_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The high byte comes first. Joining the bytes by hand keeps the byte order of the host out of the
// result.
uint16_t Short(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// The bytes are widened before the shift, since 0x80 or more shifted up by 24 does not fit in an
// int.
uint32_t Long(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 | static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// A 7 x 5 map (an odd number of cells) with a bridge, buildings, barriers,
// zones of every kind, fire, labels, ground objects and smoke.
std::unique_ptr<BattleMap> BusyMap()
{
    // 35 cells take 18 bytes of zones with half a byte left over, a case that an even count would
    // not reach.
    PaintBuilder b(7, 5);
    b.AllLevels(3).Level(6, 4, 5).Level(0, 0, -1).Level(5, 0, 18);
    for (int y = 0; y < 5; ++y)
        b.Code(2, y, 25);
    // Has to follow the loop that fills column 2 with 25, or the loop would paint over the 91 at
    // (2, 2).
    b.Code(2, 2, 91).Overlay(1, 2, 46).Overlay(3, 2, 46);
    b.Code(0, 1, 83).Code(0, 2, 84).Code(4, 3, 60).Code(5, 3, 75).Code(6, 0, 14).Code(3, 4, 103).Code(6, 2, 140);
    b.Fire(4, 3, 1).Fire(6, 0, 3);
    b.Zone(1, 1, 99).Zone(1, 0, 3).Zone(3, 3, 6).Zone(4, 4, 2).Zone(6, 1, 5);
    auto map = std::make_unique<BattleMap>();
    EXPECT_TRUE(map->LoadPaint(b.Take()));
    // Neither x nor the heading comes back exactly as set here, so this camera also covers the
    // rounding.
    map->Camera(0) = {123.4f, 567.8f, 1.25f, 3};
    map->Camera(1) = {10.0f, 20.0f, 6.0f, 7};
    PString63 label("Pont de Varnes");
    map->SetMapLabel(2, 2, label);
    label.AssignCString("Ferme");
    map->SetMapLabel(4, 3, label);

    auto* crater = new GroundObject;
    crater->Init(*map, 75.0f, 33.0f, 4.0f, true, 30.0f, 0.05f);
    map->TerrainObjects().Append(crater);
    auto* mark = new GroundObject;
    mark->Init(*map, 110.0f, 90.0f, 1.5f, false, 0.0f, 0.02f);
    map->Marks().Append(mark);
    auto* smoke = new SmokeSource;
    smoke->x = 40.5f;
    smoke->y = 12.25f;
    smoke->startTick = 120;
    smoke->remainingTicks = 800;
    smoke->smokeSize = 9.5f;
    map->SmokeSources().Append(smoke);

    // A damaged building and a destroyed one.
    map->FindFeatureAtCell(5, 3)->damage = 100.0f;
    MapFeature* light = map->FindFeatureAtCell(4, 3);
    // Set before the building is destroyed and expected to survive that: after a load both the 160
    // and the destroyed flag must be there.
    light->damage = 160.0f;
    light->Destroy(*map);
    return map;
}

}  // namespace

// The first write may round: a heading of 1.25 is stored as 63 steps of 0.02. What is loaded must
// then settle on the same number, as 1.26 x 50 + 0.5 = 63.5 is cut to 63 again. A field that
// drifted a little with each save would break the comparison of bytes.
TEST(MapStream, RoundTripIsByteExact)
{
    FakeMapServices services;
    StreamFile file;
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        std::unique_ptr<BattleMap> first;
        if (which == 0) {
            first = BusyMap();
        } else {
            first = std::make_unique<BattleMap>();
            ASSERT_TRUE(first->LoadPaint(VillagePaint()));
        }
        const Bytes bytes = file.Written(*first);
        BattleMap second;
        ASSERT_TRUE(file.Load(second, bytes));
        EXPECT_EQ(file.Written(second), bytes);
        // The fine grid is not in the stream, so equality here shows that a load rebuilds it just
        // as the paint did.
        EXPECT_EQ(DumpFineGrid(second), DumpFineGrid(*first));
    }
}

TEST(MapStream, WhatTheMapHoldsComesBack)
{
    FakeMapServices services;
    StreamFile file;
    auto first = BusyMap();
    BattleMap map;
    ASSERT_TRUE(file.Load(map, file.Written(*first)));

    EXPECT_EQ(map.Cell(1, 1).setupZone, 99);  // contested stays contested
    EXPECT_EQ(map.Cell(1, 0).setupZone, 3);
    EXPECT_EQ(map.Cell(3, 3).setupZone, 6);
    EXPECT_EQ(map.Cell(4, 4).setupZone, 2);
    EXPECT_EQ(map.Cell(6, 1).setupZone, 5);
    // No zone was painted here; 4 is what the columns beyond 3W / 4 = 5 start with.
    EXPECT_EQ(map.Cell(6, 3).setupZone, 4);
    EXPECT_EQ(map.CellElevationLevel(0, 0), -1);
    EXPECT_EQ(map.CellElevationLevel(5, 0), 18);
    EXPECT_NEAR(map.ElevationScale(), 0.833f, 1e-6);
    EXPECT_EQ(map.FireGrid().At(6, 0), 3);
    EXPECT_NEAR(map.Camera(0).x, 123.33f, 0.01f);
    EXPECT_NEAR(map.Camera(0).heading, 1.26f, 0.001f);  // 62.5 + 0.5, truncated
    EXPECT_EQ(map.Camera(1).heightStep, 7);

    PString63 text;
    map.GetMapLabel(2, 2, text);
    EXPECT_EQ(text.View(), "Pont de Varnes");
    ASSERT_EQ(map.TerrainObjects().Count(), 1);
    const auto* crater = map.TerrainObjects().GetAs<GroundObject>(0);
    EXPECT_EQ(crater->x, 75.0f);
    EXPECT_FLOAT_EQ(crater->halfSize, 2.0f);
    EXPECT_FLOAT_EQ(crater->angle, 30.0f);
    // The record holds no centre height. It has to be worked out on loading from the ground under
    // the object and its lift.
    EXPECT_FLOAT_EQ(crater->centreHeight, map.GroundHeightAt(75.0f, 33.0f) + crater->lift);
    ASSERT_EQ(map.SmokeSources().Count(), 1);
    EXPECT_EQ(map.SmokeSources().GetAs<SmokeSource>(0)->remainingTicks, 800);

    const MapFeature* destroyed = map.FindFeatureAtCell(4, 3);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_EQ(destroyed->destroyed, 1);
    EXPECT_EQ(destroyed->joinX, 0);
    EXPECT_FLOAT_EQ(destroyed->damage, 160.0f);
    // With cells 20 wide the point lies in cell (4, 3), as 89 / 20 = 4.45 and 69 / 20 = 3.45. The
    // ground of the destroyed building must read as rubble after the load too.
    EXPECT_EQ(map.TerrainTypeAt(89.0f, 69.0f), kTerrainRubble);
    EXPECT_FLOAT_EQ(map.FindFeatureAtCell(5, 3)->damage, 100.0f);
    EXPECT_EQ(map.FindFeatureAtCell(5, 3)->destroyed, 0);
}

// Pins the offsets that other tests add up. The size takes 4 bytes, the cameras 14, the scale 2
// and the head of the fire grid 14, together 34. Then each cell adds 1 byte of fire, 3 of cell
// data and half a byte of zone.
TEST(MapStream, Layout)
{
    FakeMapServices services;
    StreamFile file;
    BattleMap blank;
    ASSERT_TRUE(blank.LoadPaint([] {
        PaintBuilder b(3, 3);
        b.Level(2, 2, 4).Code(2, 2, 27).Overlay(2, 2, 96).Zone(2, 2, 99).Zone(2, 1, 5).Fire(1, 0, 2);
        return b.Take();
    }()));
    const Bytes b = file.Written(blank);
    EXPECT_EQ(Short(b, 0), 3);
    EXPECT_EQ(Short(b, 2), 3);
    // Side 1's camera first, then side 0's: fixed x, y, heading, then the step.
    EXPECT_EQ(b[10], 99);
    // A camera takes 7 bytes, 4 to 10 for the first and 11 to 17 for the second, with the step in
    // the last of them.
    EXPECT_EQ(b[17], 99);
    EXPECT_EQ(Short(b, 18), 833);  // the elevation scale
    // The head of the fire grid: 9 elements, then their size of 1 byte, then the 3 elements of a
    // column.
    EXPECT_EQ(Long(b, 20), 9u);
    EXPECT_EQ(Short(b, 24), 1);
    EXPECT_EQ(Long(b, 26), 3u);  // columns: the cells along y
    EXPECT_EQ(Long(b, 30), 0u);
    EXPECT_EQ(b[34 + 1 * 3 + 0], 2);  // fire of cell (1, 0), x-major
    // Cells from x = W - 1, y = H - 1 down: (2, 2) first. Ice is stored as water.
    const size_t cells = 34 + 9;
    // A cell is three bytes: the level as a signed byte, the code and the overlay.
    EXPECT_EQ(static_cast<int8_t>(b[cells]), 4);
    EXPECT_EQ(b[cells + 1], 25);
    EXPECT_EQ(b[cells + 2], 96);
    // Zones, two cells a byte in the same order; 9 cells take 5 bytes, the
    // last low half empty. (2, 2) is contested, (2, 1) zone 5, (2, 0) and
    // the middle column none, the first column 1.
    const size_t zones = cells + 27;
    // 99 does not fit in half a byte and is stored as 15, so (2, 2) gives the F and (2, 1) the 5.
    EXPECT_EQ(b[zones], 0xF5);
    EXPECT_EQ(b[zones + 1], 0x00);
    EXPECT_EQ(b[zones + 2], 0x00);
    EXPECT_EQ(b[zones + 3], 0x11);
    EXPECT_EQ(b[zones + 4], 0x10);
    // Four empty lists, then no labels.
    const size_t lists = zones + 5;
    // An empty list still takes 5 bytes, a 1 and a 32-bit count of 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[lists + 5 * i], 1);
        EXPECT_EQ(Long(b, lists + 5 * i + 1), 0u);
    }
    // Without labels a single 0 ends the stream; with labels this byte is 1 and their list
    // follows.
    EXPECT_EQ(b[lists + 20], 0);
    EXPECT_EQ(b.size(), lists + 21);
}

TEST(MapStream, RecordsOfFeaturesAndGroundObjects)
{
    FakeMapServices services;
    services.setupPhase = true;
    services.attacker = 1;  // the Germans defend and own the foxhole
    StreamFile file;
    BattleMap map;
    ASSERT_TRUE(map.LoadPaint([] {
        PaintBuilder b(4, 4);
        b.Code(1, 1, 83).Code(1, 2, 84).Code(3, 3, 60);
        return b.Take();
    }()));
    auto* foxhole = new GroundObject;
    foxhole->Init(map, 10.0f, 70.0f, 2.0f, true, 0.0f, 0.1f);
    foxhole->revealed = 1;
    map.TerrainObjects().Append(foxhole);
    map.FindFeatureAtCell(3, 3)->Destroy(map);
    // Stored as 12.5 x 20 = 250, which still fits in the low byte of its 16-bit field.
    map.FindFeatureAtCell(1, 1)->damage = 12.5f;

    const Bytes b = file.Written(map);
    // The head, then for 16 cells 16 bytes of fire, 48 of cell data and 8 of zones.
    const size_t features = 34 + 16 + 48 + 8;
    EXPECT_EQ(Long(b, features + 1), 3u);
    // col, row, damage x 20, flags, no extra bytes
    const uint8_t expected[3][8] = {
        {0, 1, 0, 1, 0, 250, 3, 0},  // intact with both joins
        {0, 1, 0, 2, 0, 0, 3, 0},
        {0, 3, 0, 3, 0, 0, 4, 0},  // destroyed
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&b[features + 5 + 8 * i], expected[i], 8), 0) << i;
    // Skips the 5 bytes that open the feature list and its 3 records of 8 bytes.
    const size_t objects = features + 5 + 24;
    EXPECT_EQ(Long(b, objects + 1), 1u);
    // After a byte of flags come x and y as floats, 10.0 being 0x41200000 and 70.0 being
    // 0x428C0000, then three 16-bit integers for the scaled size, angle and lift.
    const uint8_t record[15] = {0x0F, 0x41, 0x20, 0, 0, 0x42, 0x8C, 0, 0, 0, 100, 0, 0, 0, 20};
    EXPECT_EQ(std::memcmp(&b[objects + 5], record, 15), 0);
}

// These seven codes are stored as painted whatever the weather, while the area types are made anew
// from the weather at load time. A map written under weather 6 must therefore load with water
// under 0 and with ice under 8, and give the same bytes when it is written again.
TEST(MapStream, SnowRoundTripKeepsThePaintedCodes)
{
    FakeMapServices services;
    StreamFile file;
    const int codes[] = {12, 25, 45, 46, 16, 92, 13};
    auto paint = [&] {
        PaintBuilder b(7, 3);
        for (int x = 0; x < 7; ++x)
            b.Code(x, 1, codes[x]);
        return b.Take();
    };
    services.weather = 6;
    BattleMap snowy;
    ASSERT_TRUE(snowy.LoadPaint(paint()));
    EXPECT_EQ(snowy.Cell(0, 1).areaType, kTerrainIce);
    const Bytes written = file.Written(snowy);

    for (int weather : {0, 8}) {
        services.weather = weather;
        BattleMap again;
        ASSERT_TRUE(file.Load(again, written));
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(again.Cell(x, 1).cellCode, codes[x]) << weather << " " << x;
        EXPECT_EQ(again.Cell(1, 1).areaType, weather == 0 ? kTerrainWater : kTerrainIce);
        EXPECT_EQ(again.Cell(4, 1).areaType, weather == 0 ? kTerrainField : 0);
        EXPECT_EQ(file.Written(again), written);
    }
}

TEST(MapStream, SnapshotIsWrittenOnceWhenAsked)
{
    FakeMapServices services;
    StreamFile file;
    auto map = BusyMap();
    const Bytes before = file.Written(*map);
    map->WriteSnapshotNext();  // no snapshot taken: the live state
    EXPECT_EQ(file.Written(*map), before);

    map->TakeSnapshot();
    // Changes a grid value, a feature and a list, so a snapshot that shared any of these with the
    // live map would show it.
    map->FireGrid().At(0, 0) = 2;
    map->FindFeatureAtCell(5, 3)->Destroy(*map);
    map->SmokeSources().Clear(true);
    // Taking a snapshot does not redirect a write, and the earlier request is spent, so this write
    // gives the changed state.
    const Bytes live = file.Written(*map);
    EXPECT_NE(live, before);
    map->WriteSnapshotNext();
    // The request covers one write only: this one gives the map as it was at the snapshot, the
    // next one the live state again.
    EXPECT_EQ(file.Written(*map), before);
    EXPECT_EQ(file.Written(*map), live);
}

TEST(MapStream, DamagedStreamsFailTheLoad)
{
    FakeMapServices services;
    StreamFile file;
    const Bytes good = file.Written(*BusyMap());
    {
        BattleMap map;
        // The untouched bytes have to load, or the failures below would prove nothing about the
        // damage.
        ASSERT_TRUE(file.Load(map, good));
    }
    // Every truncation.
    for (size_t n = 0; n < good.size(); ++n) {
        // Each prefix lacks at least one byte, so whichever read runs out must make the load
        // return false. The map is new each time, so nothing carries over from the attempt before.
        BattleMap map;
        EXPECT_FALSE(file.Load(map, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    }
    const size_t cells = 34 + 35;
    // 35 cells of 3 bytes, then their zones in (35 + 1) / 2 = 18 bytes.
    const size_t features = cells + 105 + 18;
    // Each case overwrites one field and keeps the length of the stream. The fire grid cases claim
    // 36 elements for 35 cells, 2-byte elements, and columns of 7 where the map has 5 cells along
    // y. The first feature count reads as -2, and the last case sets the extra byte count that
    // ends the first 8-byte feature record.
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no cells along x", 0, {0, 0}},
        {"negative height", 2, {0xFF, 0xFB}},
        {"too many cells", 0, {0x01, 0x00}},
        {"zero elevation scale", 18, {0, 0}},
        {"negative elevation scale", 18, {0xFF, 0x00}},
        {"fire grid of another size", 20, {0, 0, 0, 36}},
        {"fire elements of two bytes", 24, {0, 2}},
        {"fire grid by rows", 26, {0, 0, 0, 7}},
        {"fire level 9", 34, {9}},
        {"negative feature count", features + 1, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"feature count past the end", features + 1, {0x10, 0, 0, 0}},
        {"feature extra bytes past the end", features + 5 + 7, {0xFF}},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        BattleMap map;
        EXPECT_FALSE(file.Load(map, bad)) << c.what;
    }
}

TEST(MapStream, DamagedObjectsAndLabelsFailTheLoad)
{
    FakeMapServices services;
    StreamFile file;
    BattleMap source;
    ASSERT_TRUE(source.LoadPaint([] {
        PaintBuilder b(2, 2);
        return b.Take();
    }()));
    auto* crater = new GroundObject;
    crater->Init(source, 5.0f, 5.0f, 2.0f, true, 0.0f, 0.0f);
    source.TerrainObjects().Append(crater);
    PString15 label("Nord");
    source.SetMapLabel(1, 1, label);
    const Bytes good = file.Written(source);
    // For 2 x 2 cells: the head, 4 bytes of fire, 12 of cell data, 2 of zones and the 5 of an
    // empty feature list.
    const size_t objects = 34 + 4 + 12 + 2 + 5;
    // The opening of the object list and its one 15-byte record, two empty lists, then the byte
    // that announces labels.
    const size_t labels = objects + 5 + 15 + 5 + 5 + 1;
    ASSERT_EQ(good[labels - 1], 1);
    // The label list is 5 bytes to open, 8 of record before the text, then the length byte and the
    // 4 letters.
    ASSERT_EQ(good.size(), labels + 5 + 8 + 5);

    // In the object record x starts at byte 1, after the flags, and y at byte 5. 0x7FC00000 is a
    // NaN and 0x7F800000 is infinity. The label case replaces the length byte of the text, and the
    // last case claims 2 labels where one is stored.
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"ground object at NaN", objects + 5 + 1, {0x7F, 0xC0, 0, 0}},
        {"ground object at infinity", objects + 5 + 5, {0x7F, 0x80, 0, 0}},
        {"label text of 64 characters", labels + 5 + 8, {64}},
        {"label count past the end", labels + 1, {0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        BattleMap map;
        EXPECT_FALSE(file.Load(map, bad)) << c.what;
    }
    // Levels past what the fine grid holds are brought within it.
    Bytes high = good;
    // The first cell stored is (1, 1) and the next, 3 bytes on, is (1, 0). Unlike the damage
    // above, levels of 40 and -9 do not fail the load: they come back as 18 and -1.
    high[34 + 4] = 40;
    high[34 + 7] = static_cast<uint8_t>(-9);
    BattleMap map;
    ASSERT_TRUE(file.Load(map, high));
    EXPECT_EQ(map.CellElevationLevel(1, 1), 18);
    EXPECT_EQ(map.CellElevationLevel(1, 0), -1);
}

// Trees are not stored but drawn from the random generator during the load. The same bytes and
// seed must therefore repeat the same draws in the same order, and a draw added or moved in the
// load can shift what is drawn after it.
TEST(MapStream, SameFileSameSeedSameTrees)
{
    FakeMapServices services;
    StreamFile file;
    PaintBuilder b(8, 8);
    // Mixes the codes 12 to 15: (3, 1) gets 15 as 3 + 1 divides by 4, (0, 1) gets 14 as its
    // product is 0, (1, 2) gets 12 as 1 + 4 divides by 5, and (1, 1) is left with 13.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            b.Code(x, y, (x + y) % 4 == 0 ? 15 : ((x * y) % 3 == 0 ? 14 : ((x + 2 * y) % 5 == 0 ? 12 : 13)));
    b.Overlay(3, 3, 96).Overlay(3, 4, 96).Code(6, 6, 95);
    BattleMap source;
    ASSERT_TRUE(source.LoadPaint(b.Take()));
    const Bytes bytes = file.Written(source);

    // Sets the seed just before the map is made and reads it just after the load, so the final
    // seed reflects these draws alone.
    auto load = [&](uint32_t seed, uint32_t& seedAfter) {
        SetRandomSeed(seed);
        auto map = std::make_unique<BattleMap>();
        EXPECT_TRUE(file.Load(*map, bytes));
        seedAfter = GetRandomSeed();
        return map;
    };
    uint32_t afterA = 0, afterB = 0, afterC = 0;
    auto a = load(1944, afterA);
    auto b2 = load(1944, afterB);
    auto c = load(1945, afterC);
    EXPECT_EQ(afterA, afterB);  // the same number of draws
    bool differs = false;
    for (int list = 0; list < 3; ++list) {
        ASSERT_EQ(a->Trees(list).Count(), b2->Trees(list).Count());
        for (int32_t i = 0; i < a->Trees(list).Count(); ++i) {
            const auto* t = a->Trees(list).GetAs<MapTree>(i);
            const auto* u = b2->Trees(list).GetAs<MapTree>(i);
            // Compares x and the four floats that follow it bit for bit, which relies on the five
            // lying next to each other in MapTree.
            EXPECT_EQ(std::memcmp(&t->x, &u->x, 5 * sizeof(float)), 0);
            EXPECT_EQ(t->variant, u->variant);
            EXPECT_EQ(t->model, u->model);
            EXPECT_EQ(t->dense, u->dense);
        }
        // A different count or a different first tree in a single list is enough to show that the
        // other seed had an effect.
        differs = differs || c->Trees(list).Count() != a->Trees(list).Count() ||
                  c->Trees(list).GetAs<MapTree>(0)->x != a->Trees(list).GetAs<MapTree>(0)->x;
    }
    EXPECT_TRUE(differs);
    for (int32_t i = 0; i < a->Features().Count(); ++i)
        EXPECT_EQ(a->Features().GetAs<MapFeature>(i)->wallVariant, b2->Features().GetAs<MapFeature>(i)->wallVariant);
    for (int k = 0; k < BattleMap::kFlameRecords; ++k)
        EXPECT_EQ(std::memcmp(a->FlameRecord(k), b2->FlameRecord(k), sizeof(float) * 6), 0);
}

// The map registered as the operation map gets its cells and features, with their destroyed flags,
// but no fine grid, no pyramid and no corner heights.
TEST(MapStream, OperationMapKeepsOnlyThePaint)
{
    FakeMapServices services;
    StreamFile file;
    const Bytes bytes = file.Written(*BusyMap());
    BattleMap map;
    // Must be set before the load, which is where the grids are built or left out.
    services.operationMap = &map;
    ASSERT_TRUE(file.Load(map, bytes));
    EXPECT_TRUE(map.FineGrid().Empty());
    EXPECT_TRUE(map.Pyramid(0).Empty());
    EXPECT_EQ(map.CornerHeight(3, 3), 0.0f);
    EXPECT_EQ(map.Cell(0, 1).cellCode, 83);
    EXPECT_EQ(map.Cell(1, 2).overlayCode, 46);
    const MapFeature* destroyed = map.FindFeatureAtCell(4, 3);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_EQ(destroyed->destroyed, 1);
    EXPECT_EQ(destroyed->joinY, 0);
    // Written again, the campaign map is the map it was given.
    EXPECT_EQ(file.Written(map), bytes);
}

TEST(MapStream, AnUnloadedMapIsNotWritten)
{
    FakeMapServices services;
    const std::string path = std::string(GAME_BINARY_DIR) + "/scratch/map/unloaded.bin";
    // The directory has to exist before the file is created in it; one that is already there is
    // not an error.
    std::filesystem::create_directories(std::string(GAME_BINARY_DIR) + "/scratch/map");
    BattleMap map;
    FileStream stream;
    ASSERT_TRUE(stream.Open(platform::File::Create(path), path.c_str(), kFileModeWritePlain));
    map.Write(stream);
    // Write itself returns nothing here, so the refusal is seen when the stream is closed.
    EXPECT_FALSE(stream.Close());
    // Comes after the close, as some platforms do not delete a file that is still open.
    std::filesystem::remove(path);
}
