// The terrain a unit stands in and the words it is shown in.
#include <cmath>
#include <string>

#include "game/string_table.h"
#include "map/fixture_maps.h"
#include "map/map_feature.h"
#include "unit_test_support.h"

namespace {

std::string Name(int32_t type, float px = 0.0f, float py = 0.0f, bool upper = false)
{
    PString255 out;
    AppendTerrainName(out, type, px, py, upper);
    return std::string(out.View());
}

}  // namespace

class TerrainNameTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
    }

    TestUnit* Piece(float px, float py, SideByte side = SideByte::kAllied)
    {
        auto* unit = Add(new TestUnit(kUnitKindVehicle));
        unit->x = px;
        unit->y = py;
        unit->side = side;
        unit->inPlay = true;
        return unit;
    }

    std::string Here(Unit& unit)
    {
        PString255 out;
        unit.DescribeTerrainHere(out);
        return std::string(out.View());
    }

    std::string At(Unit& unit, float px, float py, bool upper = false)
    {
        PString255 out;
        out.AppendCString("> ");
        unit.DescribeTerrainAt(out, px, py, upper);
        return std::string(out.View());
    }
};

TEST_F(TerrainNameTest, TypeUnderABridgeDeck)
{
    const struct {
        int32_t type;
        float height;
        int32_t ground;
        int32_t expected;
    } cases[] = {
        {39, -1.0f, 0, 9},    // under a road bridge: the road below
        {36, -1.0f, 0, 25},   // under the other decks: water
        {38, -1.0f, 7, 27},   // frozen in snow
        {37, -6.0f, 5, 25},
        {36, -1.0f, 6, 27},
        {39, -1.0f, 8, 9},
        {36, 0.0f, 7, 36},    // on the deck
        {39, 1.0f, 0, 39},
        {40, -1.0f, 0, 40},   // approaches and other types stay
        {43, -1.0f, 7, 43},
        {25, -1.0f, 0, 25},
    };
    TestUnit* boat = Piece(10.0f, 10.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " height " << c.height << " ground " << c.ground);
        services.terrainAt = [&](float, float) { return c.type; };
        services.ground = c.ground;
        boat->heightAboveGround = c.height;
        EXPECT_EQ(boat->TerrainTypeHere(), c.expected);
    }
    // Under a road bridge the boat reads "route".
    services.terrainAt = [](float, float) { return 39; };
    services.ground = 0;
    boat->heightAboveGround = -1.0f;
    EXPECT_EQ(Here(*boat), "route");
}

TEST_F(TerrainNameTest, WordsOfTheTypes)
{
    const struct {
        int32_t type;
        bool upper;
        const char* word;
    } cases[] = {
        {0, false, "terrain clair"},
        {1, false, "crat\xE8re"},
        {3, false, "crat\xE8re"},
        {4, false, "barrage"},
        {5, false, "barbel\xE9s"},
        {7, false, "barbel\xE9s"},
        {8, false, "route"},
        {9, true, "route"},
        {10, false, "rails"},
        {16, false, "champ cultiv\xE9"},
        {25, false, "eau"},
        {27, false, "glace"},
        {30, true, "haie"},
        {31, true, "b\xE2timent l\xE9ger"},
        {32, false, "b\xE2timent lourd"},
        {33, false, "b\xE2timent l\xE9ger"},
        {33, true, "\xE9tage sup\xE9rieur"},
        {34, false, "b\xE2timent lourd"},
        {34, true, "\xE9tage sup\xE9rieur"},
        {35, true, "b\xE2timent lourd"},
        {36, false, "pont"},
        {39, false, "pont"},
        {42, false, "pont"},
        {43, false, "pont d\xE9truit"},
        {44, false, "pont d\xE9truit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(c.type, 0.0f, 0.0f, c.upper), c.word) << "type " << c.type << (c.upper ? " upper" : "");
}

TEST_F(TerrainNameTest, HolesAreFoxholesWhenTheMapSaysSo)
{
    PaintBuilder b(4, 4);
    b.AllLevels(2);
    BattleMap& map = UseMap(b);
    map.SetFoxholeFlag(true);
    EXPECT_EQ(Name(2), "trou individuel");
    map.SetFoxholeFlag(false);
    EXPECT_EQ(Name(2), "crat\xE8re");
}

TEST_F(TerrainNameTest, DamagedBuildingsAndBridgesAreMarked)
{
    PaintBuilder village(8, 8);
    village.Paint() = VillagePaint();
    BattleMap& map = UseMap(village);
    // The first building cell with its feature.
    float hx = -1.0f, hy = -1.0f;
    for (float py = 1.0f; py < map.SizeY() && hx < 0.0f; py += 2.0f)
        for (float px = 1.0f; px < map.SizeX() && hx < 0.0f; px += 2.0f)
            if (map.TerrainTypeAt(px, py) >= 31 && map.TerrainTypeAt(px, py) <= 35 &&
                map.FindFeatureAt(px, py) != nullptr) {
                hx = px;
                hy = py;
            }
    ASSERT_GE(hx, 0.0f);
    MapFeature* feature = map.FindFeatureAt(hx, hy);
    const struct {
        float lost;
        int32_t type;
        const char* word;
    } cases[] = {
        {0.5f, 32, "b\xE2timent lourd"},
        {0.6f, 32, "b\xE2timent lourd*"},
        {0.75f, 32, "b\xE2timent lourd*"},
        {0.8f, 32, "b\xE2timent lourd**"},
        {0.8f, 42, "pont**"},
        {0.8f, 31, "b\xE2timent l\xE9ger**"},
        // Types that do not belong to a feature are never marked.
        {0.8f, 30, "haie"},
        {0.8f, 43, "pont d\xE9truit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lost << " of type " << c.type);
        feature->damage = c.lost * feature->DamageCapacity();
        EXPECT_EQ(Name(c.type, hx, hy), c.word);
    }
    // Upstairs the marks follow the floor's word.
    EXPECT_EQ(Name(34, hx, hy, true), "\xE9tage sup\xE9rieur**");
}

TEST_F(TerrainNameTest, UpperFloorHereMeansExactlyOneFloorUp)
{
    services.terrainAt = [](float, float) { return 33; };
    TestUnit* team = Piece(10.0f, 10.0f);
    team->heightAboveGround = 1.0f;
    EXPECT_EQ(Here(*team), "\xE9tage sup\xE9rieur");
    team->heightAboveGround = 0.5f;
    EXPECT_EQ(Here(*team), "b\xE2timent l\xE9ger");
}

TEST_F(TerrainNameTest, AnAttackerDoesNotReadAHiddenObstacle)
{
    // Wire at the point and north of it, trees to the west, a field beyond.
    services.terrainAt = [](float px, float py) {
        if (px == 100.0f && py <= 102.0f && py >= 100.0f)
            return 5;
        if (px < 100.0f && px > 95.0f)
            return 13;
        return 16;
    };
    services.attacker = 0;  // the German side attacks
    auto* wire = Add(new TestUnit(kUnitKindFortification));
    wire->x = 130.0f;
    wire->y = 130.0f;  // 42 m from the point
    TestUnit* attacker = Piece(0.0f, 0.0f, SideByte::kGerman);
    TestUnit* defender = Piece(0.0f, 0.0f, SideByte::kAllied);

    // The ring is searched north, west, south, east: west is first here.
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> arbres");
    EXPECT_EQ(At(*defender, 100.0f, 100.0f), "> barbel\xE9s");
    // Once the enemy has spotted it, the wire shows.
    wire->spotLevel = kSpotSeen;
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> barbel\xE9s");
    wire->spotLevel = kSpotNone;
    // The position must be near: within 50.
    wire->x = 140.0f;
    wire->y = 140.0f;
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> barbel\xE9s");
    // The nearest position decides; a roadblock counts as one too.
    auto* roadblock = Add(new TestUnit(kUnitKindFortification));
    roadblock->typeIndex = 1;
    roadblock->x = 110.0f;
    roadblock->y = 100.0f;
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> arbres");
    roadblock->spotLevel = kSpotContact;
    wire->x = 120.0f;
    wire->y = 100.0f;
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> barbel\xE9s");
    // Fields at a distance: an attacker reads "champ cultivé" beside wire
    // that fills a larger patch.
    services.terrainAt = [](float px, float py) { return std::abs(px - 100.0f) < 5.0f && std::abs(py - 100.0f) < 5.0f ? 6 : 16; };
    roadblock->spotLevel = kSpotNone;
    EXPECT_EQ(At(*attacker, 100.0f, 100.0f), "> champ cultiv\xE9");
    // Other terrain is read as it is.
    EXPECT_EQ(At(*attacker, 200.0f, 100.0f), "> champ cultiv\xE9");
}

TEST_F(TerrainNameTest, TheSearchEndsOffTheMap)
{
    PaintBuilder b(3, 3);
    b.AllLevels(2);
    BattleMap& map = UseMap(b);
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y)
            map.FillFineCell(x, y, 5, 0.0f);
    ASSERT_EQ(map.TerrainTypeAt(30.0f, 30.0f), 5);
    services.attacker = 1;
    auto* wire = Add(new TestUnit(kUnitKindFortification));
    wire->x = 30.0f;
    wire->y = 30.0f;
    TestUnit* attacker = Piece(0.0f, 0.0f, SideByte::kAllied);
    EXPECT_EQ(At(*attacker, 30.0f, 30.0f), "> terrain clair");
}
