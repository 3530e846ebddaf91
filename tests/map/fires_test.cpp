/*
 * Checks how a battle map lights cells, answers fire level queries, emits fire and sound events,
 * and rolls for ignition. The tests share one small map that holds a cell for each burning
 * behaviour, and they find those cells by spot name. The recorder is declared before the map in
 * each test, so it outlives the map, and the emitted events are read from its list. Where a test
 * depends on the random generator, it sets the seed after building the map, because the builder
 * sets a seed of its own.
 */
#include <vector>

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "map/fires.h"
#include "map/map_changes.h"
#include "recording_services.h"

namespace {

// Ties a cell and the code painted on it to the terrain type that loading must give there.
// Different codes may share a type, as 83 and 87 do.
struct Spot {
    const char* name;
    int32_t col, row, code;
    int32_t type;  // at the centre
};

// One cell of each kind that burns differently, apart from each other.
const Spot kSpots[] = {
    {"light building", 1, 1, 59, kTerrainLightBuilding},
    {"light building with upper floor", 3, 1, 67, kTerrainLightBuildingUpper},
    {"heavy building", 5, 1, 75, kTerrainHeavyBuilding},
    {"heavy building with upper floor", 1, 3, 83, kTerrainHeavyBuildingUpper},
    {"big building", 5, 4, 87, kTerrainHeavyBuildingUpper},
    {"woods", 1, 6, 14, kTerrainWoods},
    {"field", 3, 6, 16, kTerrainField},
    {"brush", 5, 6, 17, kTerrainBrush},
    {"rough", 7, 7, 18, kTerrainRough},
    {"open", 3, 4, 0, kTerrainOpen},
};

// The names are compared as strings because equal literals need not share an address. An unknown
// name is a non-fatal failure, and returning the first spot still gives the caller a valid
// reference.
const Spot& SpotNamed(const char* name)
{
    for (const Spot& spot : kSpots)
        if (std::string(spot.name) == name)
            return spot;
    ADD_FAILURE() << name;
    return kSpots[0];
}

// Cells are 20 units wide, so column or row 3 gives (3 + 0.5) * 20 = 70.
float CentreOf(int32_t cell)
{
    return (static_cast<float>(cell) + 0.5f) * 20.0f;
}

// The map spans 0 to 160 units on both axes. Checking the terrain types here makes a wrong code
// mapping show up at once, and not as a puzzling fire level or ignition result later.
std::unique_ptr<BattleMap> SpotsMap()
{
    PaintBuilder b(8, 8);
    b.AllLevels(2);
    for (const Spot& spot : kSpots)
        b.Code(spot.col, spot.row, spot.code);
    // Set before the load, so that random values drawn while loading repeat from run to run.
    SetRandomSeed(5);
    auto map = LoadMap(b.Take());
    for (const Spot& spot : kSpots)
        EXPECT_EQ(map->TerrainTypeAt(CentreOf(spot.col), CentreOf(spot.row)), spot.type) << spot.name;
    return map;
}

}  // namespace

TEST(Fires, LevelFollowsTheBuildingAtTheCellCentre)
{
    RecordingServices services;
    auto map = SpotsMap();
    // An upper floor lifts the fire from 1 to 2 only in heavy buildings; the light building stays
    // at 1 with or without it. Woods and open ground both give 3.
    const struct {
        const char* spot;
        uint8_t level;
    } cases[] = {
        {"light building", 1}, {"light building with upper floor", 1}, {"heavy building", 1}, {"heavy building with upper floor", 2},
        {"big building", 2},   {"woods", 3},                           {"open", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spot);
        // Column 1 has its centre at 30, so the fire starts at x = 20.5, close to the edge but
        // still inside the cell's 20 to 40.
        const Spot& spot = SpotNamed(c.spot);
        // Any point of the cell lights it; the level comes from its centre.
        map->StartFire(CentreOf(spot.col) - 9.5f, CentreOf(spot.row) + 9.5f, false);
        // No case expects 99, so a query that fails to write the level is caught.
        uint8_t level = 99;
        EXPECT_TRUE(map->FireLevelAt(CentreOf(spot.col), CentreOf(spot.row), &level));
        EXPECT_EQ(level, c.level);
    }
    // No spot has this terrain type, so the mapping function is asked directly.
    EXPECT_EQ(FireLevelForTerrain(kTerrainBuildingJoin), 2);
}

TEST(Fires, StartingRecordsTheFireAndItsSoundOnce)
{
    RecordingServices services;
    auto map = SpotsMap();
    // Deliberately off the centre (70, 90): the fire event must keep the exact point, while the
    // sound must move to the cell's centre.
    const float x = 66.0f, y = 93.0f;  // cell (3, 4)
    map->StartFire(x, y, true);
    // An assertion that stops the test, because the lines below index both events.
    ASSERT_EQ(services.events.size(), 2u);
    EXPECT_EQ(services.events[0].kind, kMapEventFire);
    EXPECT_EQ(services.events[0].x, x);
    EXPECT_EQ(services.events[0].y, y);
    const MapEvent& sound = services.events[1];
    EXPECT_EQ(sound.kind, kMapEventSound);
    EXPECT_EQ(sound.sound.number, 300);
    EXPECT_EQ(sound.sound.kind, 5);
    EXPECT_EQ(sound.sound.looping, 1);
    EXPECT_EQ(sound.sound.loudness, 0.0f);
    // Both sides get the same point, at ground height, and both can hear it.
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(sound.sound.points[side][0], 70.0f);
        EXPECT_EQ(sound.sound.points[side][1], 90.0f);
        EXPECT_EQ(sound.sound.points[side][2], map->GroundHeightAt(70.0f, 90.0f));
        EXPECT_EQ(sound.sound.audible[side], 1);
    }

    // A burning cell and a point off the map change nothing.
    services.events.clear();
    // (70, 90) lies in the cell already lit from (66, 93). The other two fall outside: -25 / 20
    // truncates to -1, and 160 / 20 is 8, one past the last row.
    map->StartFire(70.0f, 90.0f, true);
    map->StartFire(-25.0f, 10.0f, true);
    map->StartFire(10.0f, 160.0f, true);
    EXPECT_TRUE(services.events.empty());

    // The replay lights the cell without recording the fire again.
    map->StartFire(10.0f, 10.0f, false);
    ASSERT_EQ(services.events.size(), 1u);
    EXPECT_EQ(services.events[0].kind, kMapEventSound);
}

TEST(Fires, LevelQueryAtAndPastTheEdges)
{
    RecordingServices services;
    auto map = SpotsMap();
    map->StartFire(10.0f, 10.0f, false);
    // 150 / 20 truncates to 7, so this lights the last cell of the grid, opposite the first one.
    map->StartFire(150.0f, 150.0f, false);
    // Dividing by 20 turns -19.9 into -0.995, which truncates to cell 0, while -20 gives -1 and is
    // off the map. At the far end 159.9 still reads cell 7. A cold cell on the map writes level 0,
    // but a point off the map leaves the caller's value alone.
    const struct {
        float x, y;
        bool burning;
        uint8_t level;  // 77: left untouched
    } cases[] = {
        {10.0f, 10.0f, true, 3},
        {-19.9f, 5.0f, true, 3},  // truncation toward zero reads the edge cell
        {5.0f, -19.9f, true, 3},
        {-20.0f, 5.0f, false, 77},
        {5.0f, -20.5f, false, 77},
        {159.9f, 159.9f, true, 3},
        {160.0f, 150.0f, false, 77},
        {150.0f, 160.0f, false, 77},
        {30.0f, 10.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        uint8_t level = 77;
        EXPECT_EQ(map->FireLevelAt(c.x, c.y, &level), c.burning);
        EXPECT_EQ(level, c.level);
        // The level pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(map->FireLevelAt(c.x, c.y, nullptr), c.burning);
    }
}

// A map without fire answers at once, and each way the grid changes (a
// fire started, a cell written through the grid, a snapshot restored) is
// seen by the next question.
TEST(Fires, TheAnswerFollowsEveryChangeOfTheGrid)
{
    RecordingServices services;
    auto map = SpotsMap();
    // Taken before the first fire, so restoring it must put out everything lit below.
    map->TakeSnapshot();
    EXPECT_FALSE(map->FireLevelAt(10.0f, 10.0f, nullptr));
    map->StartFire(10.0f, 10.0f, false);
    EXPECT_TRUE(map->FireLevelAt(10.0f, 10.0f, nullptr));
    // Writes a level straight into the cell under (70, 90), without going through StartFire.
    map->FireGrid().At(3, 4) = 2;
    EXPECT_TRUE(map->FireLevelAt(70.0f, 90.0f, nullptr));
    map->RestoreSnapshot({});
    EXPECT_FALSE(map->FireLevelAt(10.0f, 10.0f, nullptr));
    EXPECT_FALSE(map->FireLevelAt(70.0f, 90.0f, nullptr));
    uint8_t level = 77;
    EXPECT_FALSE(map->FireLevelAt(70.0f, 90.0f, &level));
    EXPECT_EQ(level, 0);
}

TEST(Fires, EveryPlaybackHearsEveryFireFromItsStart)
{
    RecordingServices services;
    auto map = SpotsMap();
    map->StartFire(10.0f, 10.0f, false);
    map->StartFire(10.0f, 50.0f, false);
    map->StartFire(70.0f, 30.0f, false);
    // The second pass shows that respawning the effects uses nothing up: the same three sounds
    // come again in the same order.
    for (int playback = 0; playback < 2; ++playback) {
        services.events.clear();
        map->RespawnFireEffects();
        // From the highest column down, and within it the highest row down.
        const float expected[][2] = {{70.0f, 30.0f}, {10.0f, 50.0f}, {10.0f, 10.0f}};
        ASSERT_EQ(services.events.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const MapEvent& event = services.events[i];
            EXPECT_EQ(event.kind, kMapEventSound);
            EXPECT_EQ(event.sound.number, kFireSoundNumber);
            EXPECT_EQ(event.sound.points[0][0], expected[i][0]);
            EXPECT_EQ(event.sound.points[0][1], expected[i][1]);
            // The shift is negative, so each sound counts as begun 1 to 40 ticks earlier. Only the
            // range is checked, not the value.
            EXPECT_GE(event.tickShift, -40);
            EXPECT_LE(event.tickShift, -1);
        }
    }
}

// Each case's chance is set just above or just below what the next random
// fraction needs after the weather and terrain factors.
TEST(Fires, IgnitionChanceByWeatherAndTerrain)
{
    // The factor is weather times terrain. Weather 2 counts as 1, which leaves brush at its bare
    // 1.75. A second condition of 2 lowers that weather to 0.6, while 1 changes nothing. Field
    // burns like brush in season 1 and at 0.75 in the other seasons listed.
    const struct Case {
        const char* spot;
        int32_t weather;
        int32_t secondCondition;
        int32_t season;
        float factor;
    } cases[] = {
        {"brush", 0, 0, 0, 2.5f * 1.75f},
        {"brush", 1, 0, 0, 1.2f * 1.75f},
        {"brush", 2, 0, 0, 1.75f},
        {"brush", 3, 0, 0, 0.8f * 1.75f},
        {"brush", 4, 0, 0, 0.8f * 1.75f},
        {"brush", 5, 0, 0, 0.6f * 1.75f},
        {"brush", 6, 0, 0, 0.8f * 1.75f},
        {"brush", 7, 0, 0, 0.8f * 1.75f},
        {"brush", 8, 0, 0, 0.6f * 1.75f},
        {"brush", 2, 2, 0, 0.6f * 1.75f},
        {"brush", 2, 1, 0, 1.75f},
        {"field", 2, 0, 1, 1.75f},
        {"field", 2, 0, 0, 0.75f},
        {"field", 2, 0, 3, 0.75f},
        {"woods", 2, 0, 0, 0.3f},
        // Buildings ignore the weather.
        {"light building", 0, 2, 0, 3.0f},
        {"light building with upper floor", 8, 0, 0, 3.0f},
        {"heavy building", 0, 0, 0, 1.2f},
        {"heavy building with upper floor", 5, 2, 0, 1.2f},
    };
    for (const Case& c : cases) {
        for (bool above : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.spot << " weather " << c.weather << " condition " << c.secondCondition << " season "
                                            << c.season << (above ? " above" : " below"));
            // Each pass needs a fresh map, since a cell lit by the "above" pass would still burn
            // in the "below" pass.
            RecordingServices services;
            auto map = SpotsMap();
            services.weather = c.weather;
            services.secondCondition = c.secondCondition;
            services.season = c.season;
            const Spot& spot = SpotNamed(c.spot);
            // Seeding, drawing and seeding again reveals the fraction that TryIgnite will draw
            // next. Another draw between the second seeding and the call would break the match.
            SetRandomSeed(31);
            const float draw = RandomFraction();
            SetRandomSeed(31);
            // With a factor of 4.375 and a draw of 0.5, the break-even chance is about 0.1143.
            // Scaled by 1.001 the product is 0.5005 and the cell lights; scaled by 0.999 it is
            // 0.4995 and it stays cold.
            map->TryIgnite(draw / c.factor * (above ? 1.001f : 0.999f), CentreOf(spot.col), CentreOf(spot.row));
            EXPECT_EQ(map->FireLevelAt(CentreOf(spot.col), CentreOf(spot.row), nullptr), above);
            EXPECT_EQ(services.OfKind(kMapEventFire).size(), above ? 1u : 0u);
        }
    }
}

TEST(Fires, IgnitionAtTheExtremes)
{
    RecordingServices services;
    auto map = SpotsMap();
    const Spot& brush = SpotNamed("brush");
    const Spot& building = SpotNamed("light building");
    // The weather with factor 1, so brush is left with its terrain factor alone.
    services.weather = 2;
    // Several seeds, so that a zero chance is not judged by a single lucky draw.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        map->TryIgnite(0.0f, CentreOf(brush.col), CentreOf(brush.row));
        map->TryIgnite(0.0f, CentreOf(building.col), CentreOf(building.row));
    }
    EXPECT_FALSE(map->FireLevelAt(CentreOf(brush.col), CentreOf(brush.row), nullptr));
    EXPECT_FALSE(map->FireLevelAt(CentreOf(building.col), CentreOf(building.row), nullptr));
    // 1.0 * 1.75 is above any fraction up to 1, so the cell lights whatever the seed.
    map->TryIgnite(1.0f, CentreOf(brush.col), CentreOf(brush.row));
    EXPECT_TRUE(map->FireLevelAt(CentreOf(brush.col), CentreOf(brush.row), nullptr));

    // Ground without a factor never burns and draws nothing.
    for (const char* name : {"open", "rough"}) {
        SCOPED_TRACE(name);
        const Spot& spot = SpotNamed(name);
        SetRandomSeed(3);
        map->TryIgnite(1000.0f, CentreOf(spot.col), CentreOf(spot.row));
        EXPECT_FALSE(map->FireLevelAt(CentreOf(spot.col), CentreOf(spot.row), nullptr));
        // The seed is unchanged only if no number was drawn, so such ground does not disturb the
        // random sequence.
        EXPECT_EQ(GetRandomSeed(), 3u);
    }
}
