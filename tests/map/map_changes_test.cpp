/*
 * Checks the lasting changes a battle makes to the map: craters and marks, fires, damaged and
 * collapsed buildings, and the lookup of artillery reference points. Most tests load a small map,
 * apply one change and compare the map with the events that the recording services collected. The
 * snapshot and replay tests go further: they rewind the map and feed the recorded events back,
 * comparing the written bytes and the terrain dump. Tests that depend on chance set the seed, make
 * the expected draws themselves, set the same seed again and then run the real code, so the order
 * of the draws is part of what they check.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"
#include "map/ground_object.h"
#include "map/map_changes.h"
#include "map/map_feature.h"
#include "map/smoke_source.h"
#include "recording_services.h"

namespace {

// Cell centres of the village.
constexpr float kOpenX = 90.0f, kOpenY = 10.0f;  // open ground
constexpr float kLightX = 70.0f, kLightY = 30.0f;  // light building
constexpr float kHeavyX = 70.0f, kHeavyY = 90.0f;  // heavy building joined at +y

// Fixes the seed before loading, so that every test starts from the same village whatever the load
// draws. A test that predicts draws must therefore set its own seed after calling this.
std::unique_ptr<BattleMap> Village()
{
    SetRandomSeed(4242);
    return LoadMap(VillagePaint());
}

MapFeature* FeatureAt(BattleMap& map, float x, float y)
{
    MapFeature* feature = map.FindFeatureAt(x, y);
    EXPECT_NE(feature, nullptr);
    return feature;
}

// What the battle records at the end of an action phase, so that the
// playback ends with the true damage of every feature.
void RecordFeatureStates(BattleMap& map, RecordingServices& services)
{
    // Writes one event for every feature, damaged or not, located by its centre. It has to run
    // after the change under test, since it copies the damage and destroyed values as they stand
    // at that moment.
    for (int32_t i = 0; i < map.Features().Count(); ++i) {
        const auto* feature = map.Features().GetAs<MapFeature>(i);
        MapEvent event;
        event.kind = kMapEventFeatureDamage;
        event.x = feature->CentreX();
        event.y = feature->CentreY();
        event.damage = feature->damage;
        event.destroyed = feature->destroyed;
        services.RecordEvent(event);
    }
}

}  // namespace

TEST(MapSnapshot, RestoreGivesBackTheStartOfTurnMapEveryTime)
{
    RecordingServices services;
    auto map = Village();
    StreamFile file;
    const std::vector<uint8_t> start = file.Written(*map);
    const std::string startTerrain = DumpFineGrid(*map);
    map->TakeSnapshot();

    map->MakeCrater(kOpenX, kOpenY, 200.0f, true, false);
    map->MakeCrater(kOpenX + 40.0f, kOpenY + 60.0f, 30.0f, false, false);
    map->StartFire(kOpenX, kOpenY, true);
    map->BlastFeatures(100000.0f, kHeavyX, kHeavyY);  // both heavy buildings and the church
    auto* smoke = new SmokeSource;
    smoke->x = 50.0f;
    map->SmokeSources().Append(smoke);
    // These checks make sure the changes really took hold, both in the written bytes and in the
    // terrain grid. Without them a restore that did nothing could pass the comparisons below.
    ASSERT_EQ(services.OfKind(kMapEventFeatureDestroyed).size(), 3u);
    ASSERT_NE(file.Written(*map), start);
    ASSERT_NE(DumpFineGrid(*map), startTerrain);

    // A copy, so that the list handed to the restore stays the same even if the services record
    // something more meanwhile.
    const std::vector<MapEvent> events = services.events;
    // The second round restores a map that already matches the snapshot, which shows that a
    // restore neither uses the snapshot up nor alters it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        map->RestoreSnapshot(events);
        EXPECT_EQ(file.Written(*map), start);
        // The joins between the heavy buildings come back with them.
        EXPECT_EQ(DumpFineGrid(*map), startTerrain);
        EXPECT_EQ(map->TerrainTypeAt(kHeavyX, kHeavyY + 9.0f), kTerrainBuildingJoin);
    }
}

TEST(MapSnapshot, RestoreBeforeAnySnapshotKeepsTheMap)
{
    RecordingServices services;
    auto map = Village();
    map->StartFire(kOpenX, kOpenY, true);
    StreamFile file;
    const std::vector<uint8_t> before = file.Written(*map);
    // With no snapshot taken, the restore must leave the live map alone, including the fire just
    // started, rather than empty it.
    map->RestoreSnapshot({});
    EXPECT_EQ(file.Written(*map), before);
}

// The replay rewinds to the snapshot and applies the recorded events: the map
// must end where the live change left it.
TEST(MapReplay, EachEventKindRebuildsTheLiveMap)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; all they need
        // comes in as arguments.
        void (*change)(BattleMap&, RecordingServices&);
        uint8_t kind;  // the event kind the change must record
    };
    const Case cases[] = {
        {"crater", [](BattleMap& m, RecordingServices&) { m.MakeCrater(kOpenX, kOpenY, 200.0f, true, false); }, kMapEventGroundObject},
        {"mark", [](BattleMap& m, RecordingServices&) { m.MakeCrater(kOpenX, kOpenY, 30.0f, false, false); }, kMapEventGroundObject},
        {"crater over a mark",
         [](BattleMap& m, RecordingServices&) {
             // The mark has to exist first, so that the forced crater half a unit away finds it
             // and records its removal before its own creation.
             m.MakeCrater(kOpenX, kOpenY, 30.0f, false, false);
             m.MakeCrater(kOpenX + 0.5f, kOpenY, 200.0f, true, false);
         },
         kMapEventMarkRemoved},
        {"fire", [](BattleMap& m, RecordingServices&) { m.StartFire(kOpenX, kOpenY, true); }, kMapEventFire},
        {"blast", [](BattleMap& m, RecordingServices&) { m.BlastFeatures(2000.0f, kLightX, kLightY); }, kMapEventFeatureDestroyed},
        {"damage", [](BattleMap& m, RecordingServices&) { ASSERT_FALSE(DamageMapFeature(m, *m.FindFeatureAt(kHeavyX, kHeavyY), 50.0f)); },
         kMapEventFeatureDamage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        auto map = Village();
        StreamFile file;
        const std::vector<uint8_t> start = file.Written(*map);
        map->TakeSnapshot();
        c.change(*map, services);
        // Comes after the change and before the events are copied, so the list ends with the final
        // state of each feature.
        RecordFeatureStates(*map, services);
        const std::vector<MapEvent> events = services.events;
        EXPECT_FALSE(services.OfKind(c.kind).empty());
        const std::vector<uint8_t> live = file.Written(*map);
        const std::string liveTerrain = DumpFineGrid(*map);
        EXPECT_NE(live, start);

        map->RestoreSnapshot(events);
        EXPECT_EQ(file.Written(*map), start);
        // The events are applied in the order they were recorded, which matters where one depends
        // on another, such as a mark's removal before the crater that replaces it. Equal bytes
        // afterwards mean that the replay took over the recorded random values instead of drawing
        // new ones.
        for (const MapEvent& event : events)
            ReplayEvent(*map, event);
        EXPECT_EQ(file.Written(*map), live);
        EXPECT_EQ(DumpFineGrid(*map), liveTerrain);
    }
}

TEST(MapCraters, GroundDecidesWhetherAndHowBig)
{
    auto paint = [] {
        // The map is 8 x 8 cells of 20 units, 160 on a side, so cell (1, 1) has its centre at (30,
        // 30) and the two roads run along y = 50 and y = 90.
        PaintBuilder b(8, 8);
        b.AllLevels(2);
        b.Code(1, 1, 25);  // water
        for (int x = 0; x < 8; ++x) {
            b.Overlay(x, 4, 97);  // paved road
            b.Overlay(x, 2, 46);  // dirt road
        }
        b.Code(5, 6, 18);  // rough ground
        b.Code(2, 6, 14);  // woods
        return b.Take();
    };
    struct Case {
        const char* name;
        float x, y;
        int32_t type;
        bool hard;
        float blast;
        bool forced;
        int32_t kind;  // 0 none, 1 mark, 2 crater
        float size;
    };
    // The size across grows with the blast to the power 0.6. On hard ground it is cut to 0.6 of
    // that, about 2.42 here. A blast of 1.3 would give 0.197 and leaves nothing, while 1.4 gives
    // 0.206 and makes a crater, so the smallest allowed size lies between the two.
    const float full = 4.0358f;  // 200^0.6 x 0.168
    const Case cases[] = {
        {"open", 110.0f, 10.0f, kTerrainOpen, false, 200.0f, true, 2, full},
        {"woods", 50.0f, 130.0f, kTerrainWoods, false, 200.0f, true, 2, full},
        {"dirt road", 50.0f, 50.0f, kTerrainDirtRoad, false, 200.0f, true, 2, full},
        {"paved road, soft only", 50.0f, 90.0f, kTerrainPavedRoad, false, 200.0f, true, 0, 0.0f},
        {"paved road, hard allowed", 50.0f, 90.0f, kTerrainPavedRoad, true, 200.0f, true, 2, full * 0.6f},
        {"rough, hard allowed", 110.0f, 130.0f, kTerrainRough, true, 200.0f, true, 2, full * 0.6f},
        {"open, hard allowed keeps its size", 110.0f, 10.0f, kTerrainOpen, true, 200.0f, true, 2, full},
        {"water", 30.0f, 30.0f, kTerrainWater, true, 200.0f, true, 0, 0.0f},
        {"blast too weak", 110.0f, 10.0f, kTerrainOpen, false, 1.3f, true, 0, 0.0f},
        {"blast just strong enough", 110.0f, 10.0f, kTerrainOpen, false, 1.4f, true, 2, 0.2056f},
        {"small blast leaves a mark", 110.0f, 10.0f, kTerrainOpen, false, 30.0f, false, 1, 1.2929f},
        {"left of the map", -0.5f, 10.0f, -1, true, 200.0f, true, 0, 0.0f},
        {"past the top", 10.0f, 160.0f, -1, true, 200.0f, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        SetRandomSeed(7);
        auto map = LoadMap(paint());
        // The rows outside the map carry type -1 and skip this check. For the others it confirms
        // that the painted cell really is the ground the row is about.
        if (c.type >= 0) {
            ASSERT_EQ(map->TerrainTypeAt(c.x, c.y), c.type);
        }
        map->MakeCrater(c.x, c.y, c.blast, c.forced, c.hard);
        HandleList& terrain = map->TerrainObjects();
        HandleList& marks = map->Marks();
        // Craters that change the terrain and marks that don't are kept in separate lists, so each
        // row checks that the object landed in the right one and that the other stayed empty.
        EXPECT_EQ(terrain.Count(), c.kind == 2 ? 1 : 0);
        EXPECT_EQ(marks.Count(), c.kind == 1 ? 1 : 0);
        EXPECT_EQ(services.events.size(), c.kind != 0 ? 1u : 0u);
        if (c.kind == 0)
            continue;
        const GroundObject* object = (c.kind == 2 ? terrain : marks).GetAs<GroundObject>(0);
        EXPECT_NEAR(object->halfSize * 2.0f, c.size, 1e-3f);
        EXPECT_EQ(map->GroundObjectKindAt(c.x, c.y), c.kind);
        const MapEvent& event = services.events[0];
        EXPECT_EQ(event.kind, kMapEventGroundObject);
        EXPECT_EQ(event.x, c.x);
        EXPECT_EQ(event.y, c.y);
        EXPECT_EQ(event.size, object->halfSize * 2.0f);
        EXPECT_EQ(event.changesTerrain, c.kind == 2 ? 1 : 0);
        EXPECT_EQ(event.tickShift, 4);
        // The angle is drawn from 0 up to 360. The offset is a draw of up to 0.1 less 0.05, which
        // centres it on zero.
        EXPECT_GE(event.angle, 0.0f);
        EXPECT_LT(event.angle, 360.0f);
        EXPECT_GE(event.offset, -0.05f);
        EXPECT_LT(event.offset, 0.05f);
        // The object must hold exactly the values in the event, or a replay built from the event
        // would differ from the live map.
        EXPECT_EQ(object->angle, event.angle);
        EXPECT_EQ(object->lift, event.offset);
    }
}

TEST(MapCraters, WhatLiesThereAlreadyDecides)
{
    RecordingServices services;
    auto map = Village();
    // The ground inside a crater is a hole, which takes no other crater.
    map->MakeCrater(kOpenX, kOpenY, 200.0f, true, false);
    services.events.clear();
    // The first crater is about 4 across, so a point 1 unit from its centre lies inside. Even a
    // forced crater with hard ground allowed is refused there, and nothing is recorded.
    map->MakeCrater(kOpenX + 1.0f, kOpenY, 30.0f, false, false);
    map->MakeCrater(kOpenX + 1.0f, kOpenY, 200.0f, true, true);
    EXPECT_EQ(map->TerrainObjects().Count(), 1);
    EXPECT_EQ(map->Marks().Count(), 0);
    EXPECT_TRUE(services.events.empty());

    // A mark leaves the ground as it is: a small crater adds another mark, a
    // big one removes the mark first.
    const float x = 90.0f, y = 110.0f;
    ASSERT_EQ(map->TerrainTypeAt(x, y), kTerrainOpen);
    map->MakeCrater(x, y, 30.0f, false, false);
    // Each mark is about 1.29 across, so this one, half a unit away, also covers the point (x, y).
    // It outlives the big crater below, yet the lookup then reports the crater, not the mark.
    map->MakeCrater(x + 0.5f, y, 30.0f, false, false);
    EXPECT_EQ(map->Marks().Count(), 2);
    ASSERT_EQ(map->GroundObjectKindAt(x, y), 1);
    services.events.clear();
    map->MakeCrater(x, y, 200.0f, true, false);
    EXPECT_EQ(map->Marks().Count(), 1);  // only the first mark found
    EXPECT_EQ(map->GroundObjectKindAt(x, y), 2);
    // The removal has to come before the new crater in the list, because a replay applies the
    // events in this order.
    ASSERT_EQ(services.events.size(), 2u);
    EXPECT_EQ(services.events[0].kind, kMapEventMarkRemoved);
    EXPECT_EQ(services.events[0].x, x);
    EXPECT_EQ(services.events[0].tickShift, 4);
    EXPECT_EQ(services.events[1].kind, kMapEventGroundObject);
    EXPECT_EQ(services.events[1].changesTerrain, 1);
}

// Both machines must draw alike: whether the crater is big (unless forced),
// then its angle, then its offset.
TEST(MapCraters, DrawsBigThenAngleThenOffset)
{
    bool sawBig = false, sawSmall = false;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (const bool forced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (forced ? " forced" : ""));
            RecordingServices services;
            auto map = Village();
            SetRandomSeed(seed);
            bool big = true;
            // A forced crater skips this draw altogether, so its first draw is the angle. An extra
            // draw here would shift every later random number.
            if (!forced) {
                const float fraction = RandomFraction();
                // For a blast of 500 the added part is 0.65, so a draw above 0.4 makes a big
                // crater. A blast of 30 adds only 0.039 and can't reach 1.05, which is why other
                // tests use it to get a mark with any seed.
                big = fraction + 500.0f * 0.0013 > 1.05;
            }
            const float angle = RandomFloat(360.0f);
            const float offset = RandomFloat(0.1f) - 0.05f;
            const uint32_t after = GetRandomSeed();
            SetRandomSeed(seed);
            map->MakeCrater(kOpenX, kOpenY, 500.0f, forced, false);
            // Comparing the generator's state shows that the code made no draws beyond the
            // predicted ones, which equal values in the event alone would not prove.
            EXPECT_EQ(GetRandomSeed(), after);
            ASSERT_EQ(services.events.size(), 1u);
            EXPECT_EQ(services.events[0].changesTerrain, big ? 1 : 0);
            EXPECT_EQ(services.events[0].angle, angle);
            EXPECT_EQ(services.events[0].offset, offset);
            // Forced craters are big by definition, so only the unforced ones count towards having
            // seen both outcomes.
            if (!forced)
                (big ? sawBig : sawSmall) = true;
        }
    }
    EXPECT_TRUE(sawBig);
    EXPECT_TRUE(sawSmall);
}

TEST(MapCraters, SetupTurnRecordsNothing)
{
    RecordingServices services;
    auto map = Village();
    services.setupPhase = true;
    // The mark goes down first and the forced crater then removes it, so both kinds of change
    // happen during setup. They alter the map as usual but leave no events.
    map->MakeCrater(kOpenX, kOpenY, 30.0f, false, false);
    map->MakeCrater(kOpenX, kOpenY, 200.0f, true, false);
    EXPECT_EQ(map->TerrainObjects().Count(), 1);
    EXPECT_EQ(map->Marks().Count(), 0);
    EXPECT_TRUE(services.events.empty());
}

// The reveal and the lookups change or read what both machines share, so a
// filter that hides the opponent's foxholes from the view does not apply.
TEST(MapGroundObjects, RevealFindsTheOpponentsHiddenFoxhole)
{
    RecordingServices services;
    auto map = Village();
    services.setupPhase = true;
    services.attacker = 1;  // dug by the German defender
    services.localSide = 1;
    MapEvent dig;
    dig.kind = kMapEventGroundObject;
    dig.x = kOpenX;
    dig.y = kOpenY;
    dig.size = 3.0f;
    dig.changesTerrain = 1;
    map->AddGroundObject(dig);
    services.setupPhase = false;
    auto* foxhole = map->TerrainObjects().GetAs<GroundObject>(0);
    ASSERT_EQ(foxhole->foxhole, 1);
    ASSERT_EQ(foxhole->revealed, 0);

    // The filter is a global, so it has to be switched off again before the test ends. Only
    // non-fatal checks stand in between, because a failed ASSERT would return early and leave it
    // on for the tests that follow.
    gHideUnrevealedGroundObjects = true;
    EXPECT_EQ(map->GroundObjectKindAt(kOpenX, kOpenY), 2);
    // The hole is 3 across, so a point 1 unit off on both axes, about 1.41 from the centre, still
    // falls within its half size of 1.5.
    map->RevealGroundObjectAt(kOpenX + 1.0f, kOpenY - 1.0f);
    EXPECT_TRUE(gHideUnrevealedGroundObjects);
    gHideUnrevealedGroundObjects = false;
    EXPECT_EQ(foxhole->revealed, 1);
    map->RevealGroundObjectAt(kOpenX + 10.0f, kOpenY);  // nothing there
}

TEST(MapFeatureBlasts, ReachFortyUnits)
{
    struct Case {
        float x;
        bool damaged;
    };
    // The limit is inclusive: a blast exactly 40 units from the centre still does damage, and one
    // a hundredth further does none.
    for (const Case& c : {Case{kLightX + 40.0f, true}, Case{kLightX + 40.01f, false}}) {
        SCOPED_TRACE(c.x);
        RecordingServices services;
        auto map = Village();
        MapFeature* feature = FeatureAt(*map, kLightX, kLightY);
        feature->TakeBlast(*map, 1000.0f, c.x, kLightY);
        EXPECT_EQ(feature->damage > 0.0f, c.damaged);
    }
}

TEST(MapFeatureBlasts, StrongBlastInsideCollapsesALightBuilding)
{
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        SCOPED_TRACE(seed);
        RecordingServices services;
        auto map = Village();
        MapFeature* feature = FeatureAt(*map, kLightX, kLightY);
        // The damage share is drawn before the sound's variant.
        SetRandomSeed(seed);
        // Drawn only to step past the damage share, so that the next draw is the sound's variant,
        // as in the real code.
        RandomFloat(400.0f);
        const int32_t variant = RandomInt(2);
        SetRandomSeed(seed);
        map->BlastFeatures(800.0f, kLightX, kLightY);  // a blast of 400 at the feature
        EXPECT_EQ(feature->destroyed, 1);
        EXPECT_EQ(map->TerrainTypeAt(kLightX, kLightY), kTerrainRubble);
        ASSERT_EQ(services.collapses.size(), 1u);
        // The last value tells whether the collapse hits units. It is 1 for a live blast, while
        // the replayed destruction further down expects 0.
        EXPECT_EQ(services.collapses[0], (std::vector<int32_t>{3, 1, 1}));
        ASSERT_EQ(services.events.size(), 2u);
        const MapEvent& sound = services.events[0];
        EXPECT_EQ(sound.kind, kMapEventSound);
        EXPECT_TRUE(sound.sound.number == 160 || sound.sound.number == 161);
        // The variant moves the number by 0 or 1, and a tall building adds one more.
        EXPECT_EQ(sound.sound.number, 160 + variant + (feature->tall != 0 ? 1 : 0));
        EXPECT_EQ(sound.sound.kind, 15);
        EXPECT_EQ(sound.sound.loudness, 0.8f);
        EXPECT_EQ(sound.sound.points[1][2], map->GroundHeightAt(kLightX, kLightY));
        EXPECT_EQ(services.events[1].kind, kMapEventFeatureDestroyed);
        EXPECT_EQ(services.events[1].x, kLightX);
        EXPECT_EQ(services.events[1].y, kLightY);
    }
}

TEST(MapFeatureBlasts, MiddlingBlastCollapsesOnlyWithALuckyDraw)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        RecordingServices services;
        auto map = Village();
        MapFeature* feature = FeatureAt(*map, kLightX, kLightY);
        SetRandomSeed(seed);
        // Half of the 400 reaches the feature, so the draw runs up to 200 and the building falls
        // when it exceeds 100, roughly every second time. Setting the seed again lets the real
        // blast make the same draw.
        const bool lucky = RandomFloat(200.0f) > 100.0f;
        SetRandomSeed(seed);
        map->BlastFeatures(400.0f, kLightX, kLightY);
        EXPECT_EQ(feature->destroyed != 0, lucky);
        EXPECT_EQ(services.OfKind(kMapEventFeatureDestroyed).size(), lucky ? 1u : 0u);
    }
}

TEST(MapFeatureBlasts, BadlyDamagedBuildingSendsInfantryOutHalfTheTime)
{
    // A light building holds 150.
    const struct {
        float damage;
        float power;
        bool badly;
    } cases[] = {
        {120.0f, 1.0f, true},  // three quarters gone
        {80.0f, 60.0f, true},  // half gone, and the next such blast would finish it
        {80.0f, 10.0f, false},  // half gone, but the blasts are weak
        {105.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        int32_t retreats = 0;
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << c.damage << " " << c.power << " seed " << seed);
            RecordingServices services;
            auto map = Village();
            MapFeature* feature = FeatureAt(*map, kLightX, kLightY);
            feature->damage = c.damage;
            SetRandomSeed(seed);
            // The damage draw comes first; the draw after it decides whether the infantry leaves.
            RandomFloat(c.power);
            const bool chosen = RandomInt(100) < 50;
            SetRandomSeed(seed);
            feature->TakeBlast(*map, c.power, kLightX, kLightY);
            ASSERT_EQ(feature->destroyed, 0);
            // A building that isn't badly damaged must send nobody out, whatever the second draw
            // would have said.
            EXPECT_EQ(services.retreats, c.badly && chosen ? 1 : 0);
            retreats += services.retreats;
        }
        // Over the six seeds both outcomes have to turn up, or the test would not show that the
        // retreat depends on chance.
        if (c.badly) {
            EXPECT_GT(retreats, 0);
            EXPECT_LT(retreats, 6);
        }
    }
}

TEST(MapFeatureBlasts, ReplayedDestructionRaisesACloudOnce)
{
    RecordingServices services;
    auto map = Village();
    // The second call finds the building already destroyed and the third finds no building, so
    // only the first may raise a cloud. None of them records an event, because a replay must not
    // add to the list it is playing.
    map->DestroyFeatureAt(kHeavyX, kHeavyY, 7);
    map->DestroyFeatureAt(kHeavyX, kHeavyY, 7);
    map->DestroyFeatureAt(kOpenX, kOpenY, 7);  // no feature there
    ASSERT_EQ(services.clouds.size(), 1u);
    EXPECT_EQ(services.clouds[0].x, kHeavyX);
    EXPECT_EQ(services.clouds[0].y, kHeavyY);
    EXPECT_TRUE(services.clouds[0].large);
    EXPECT_EQ(services.clouds[0].start, 7);
    ASSERT_EQ(services.collapses.size(), 1u);
    EXPECT_EQ(services.collapses[0][2], 0);  // no unit hits
    EXPECT_TRUE(services.events.empty());
}

TEST(MapArtillery, ReferencePointOfTheSideWithinTwentyUnits)
{
    RecordingServices services;
    services.units = {
        {false, 1, 5.0f},  // not a reference point
        {true, 0, 5.0f},
        {true, 1, 20.5f},  // too far
        {true, 2, 20.0f},  // a stored side byte of 2 reads as German
        {true, 1, 1.0f},
    };
    struct Case {
        int32_t side;
        int32_t found;  // index, -1 none
    };
    // Side 1 gets index 3, at exactly 20 units, although index 4 is only 1 unit away: the first
    // match in list order wins, not the nearest. Side 5 is read as the same side as 1.
    for (const Case& c : {Case{0, 1}, Case{1, 3}, Case{5, 3}}) {
        SCOPED_TRACE(c.side);
        // Any non-null address will do as a start value, since it is only compared and never
        // followed. It shows that the function really writes the result, including the null when
        // nothing is found.
        Unit* out = reinterpret_cast<Unit*>(&services);
        EXPECT_TRUE(FindArtilleryReferencePoint(0.0f, 0.0f, SideByteFromValue(c.side), out));
        EXPECT_EQ(out, services.UnitAt(c.found));
    }
    // Removes the only reference point of side 0, so the search has to fail although points of the
    // other side are still within reach.
    services.units.erase(services.units.begin() + 1);
    Unit* out = reinterpret_cast<Unit*>(&services);
    EXPECT_FALSE(FindArtilleryReferencePoint(0.0f, 0.0f, SideByte::kAllied, out));
    EXPECT_EQ(out, nullptr);
}
