/*
 * Checks the rules of fortification pieces without drawing them: sizes and values by subtype, the
 * terrain they write, where they may stand, mines, ambush markers, spotting and the saved form.
 * Pieces come from the unit factory and meet either a MineVictim, which only counts hits, or a
 * real tank where being buttoned up matters. The tests steer the battle's answers (phase, tick,
 * terrain, options) through one services object. Chance is tamed in three ways: by chances above
 * 1, by large samples, and by comparing the generator's seed to count draws.
 */
#include <cmath>

#include "game/string_table.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/force_codes.h"
#include "units/fortification.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kTacticalUncertainty = 10;

// The battle's answers with the tactical-uncertainty option the test sets.
class OptionServices : public FakeUnitServices {
public:
    int32_t Option(int32_t which) override { return which == kTacticalUncertainty ? uncertainty : 0; }
    int32_t uncertainty = 1;
};

// A unit that counts the mine hits it takes.
class MineVictim : public TestUnit {
public:
    using TestUnit::TestUnit;
    // Passes nothing on to the base class, so the victim stays in play and can be struck again and
    // again.
    void TakeMineHit(bool spotted) override
    {
        ++hits;
        lastSpotted = spotted;
    }
    int32_t hits = 0;
    bool lastSpotted = false;
};

// Gives the seed the generator holds after that many draws, so a test can tell from the seed how
// many draws the code made. It leaves the global generator in that state.
uint32_t SeedAfterFractions(uint32_t seed, int32_t draws)
{
    SetRandomSeed(seed);
    for (int32_t i = 0; i < draws; ++i)
        RandomFraction();
    return GetRandomSeed();
}

}  // namespace

// Mind the names: fort is the battle's services with the test's settings, not a piece; pieces come
// from Fort() and the units that cross them from Victim().
class FortificationTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
        fort.actionPhase = true;
    }

    Fortification* Fort(int32_t subtype, int32_t force, float px, float py, float newHeading = 0.0f)
    {
        auto* unit = Add(dynamic_cast<Fortification*>(CreateUnitOfKind(kUnitKindFortification, subtype, force, 0)));
        unit->SetPosition(px, py);
        unit->heading = newHeading;
        return unit;
    }

    // Makes a US unit on the Allied side, the enemy of the German fields below. The default of 9
    // men has a root of 3, which makes the men factor of the infantry chance exactly 1.
    MineVictim* Victim(int32_t unitKind, float px, float py, float speed, int32_t men = 9)
    {
        auto* unit = Add(new MineVictim(unitKind));
        unit->forceCode = kUsForce;
        unit->side = SideByte::kAllied;
        unit->inPlay = true;
        unit->x = px;
        unit->y = py;
        unit->speed = speed;
        unit->men = men;
        return unit;
    }

    // A flat open map of 200 by 200 becomes the battle's.
    void FlatMap()
    {
        PaintBuilder b(10, 10);
        b.AllLevels(2);
        UseMap(b);
        fort.map = services.map;
    }

    OptionServices fort;
};

TEST_F(FortificationTest, SetUpFromTheSubtypeTable)
{
    // The names hold single-byte accented letters. A hex escape takes in all hex digits that
    // follow it, so the literal is broken after \xe9 where the next letter is an f; before an s no
    // break is needed.
    const struct {
        int32_t subtype;
        float halfLength, halfWidth, value;
        bool oriented;
        const char* shortName;
    } cases[] = {
        {kFortRoadblock, 4.0f, 12.5f, 25.0f, true, "Barrage"},
        {kFortWire, 3.0f, 10.0f, 10.0f, true, "Barbel\xe9s"},
        {kFortTargetReference, 7.5f, 7.5f, 10.0f, false, "Pt. de r\xe9" "f. d'art."},
        {kFortAmbushMarker, 4.5f, 4.5f, 1.0f, false, "Marqueur d'embuscade"},
        {kFortApMines, 10.0f, 10.0f, 10.0f, false, "Mines antipersonnelles"},
        {kFortAtMines, 10.0f, 10.0f, 15.0f, false, "Mines antichars"},
        {kFortDaisyChain, 5.0f, 5.0f, 10.0f, false, "Mine AC en guirlande"},
        {kFortUnnamed, 10.0f, 10.0f, 0.0f, false, ""},
        {kFortReinforcementMarker, 10.0f, 10.0f, 0.0f, false, "Marqueur de renforts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        Fortification* f = Fort(c.subtype, kGermanForce, 50.0f, 50.0f);
        EXPECT_EQ(f->kind, kUnitKindFortification);
        EXPECT_EQ(f->side, SideByte::kGerman);
        EXPECT_EQ(f->forceCode, FirstForceOfNationality(kNationalityGerman));
        EXPECT_EQ(f->halfLength, c.halfLength);
        EXPECT_EQ(f->halfWidth, c.halfWidth);
        EXPECT_EQ(f->EstimateValue(false, nullptr), c.value);
        EXPECT_EQ(f->HasOrientation(), c.oriented);
        EXPECT_FALSE(f->CanMove());
        EXPECT_FALSE(f->CanHide());
        EXPECT_FALSE(f->RemainsWhenLost());
        EXPECT_EQ(f->AirTargetScore(0), -1.0f);
        EXPECT_EQ(f->spotLevel, c.subtype == kFortReinforcementMarker ? kSpotIdentified : kSpotNone);
        PString63 name;
        f->GetDisplayName(name, false);
        EXPECT_EQ(std::string(name.View()), c.shortName);
    }
    Fortification* allied = Fort(kFortWire, kUsForce, 0.0f, 0.0f);
    EXPECT_EQ(allied->side, SideByte::kAllied);
    PString63 name;
    allied->GetDisplayName(name, true);
    EXPECT_EQ(std::string(name.View()), "Barbel\xe9s");
    // The flag picks the long name, which differs from the short one for the daisy chain but not
    // for wire.
    PString63 longName;
    Fort(kFortDaisyChain, kUsForce, 0.0f, 0.0f)->GetDisplayName(longName, true);
    EXPECT_EQ(std::string(longName.View()), "Mines antichars en guirlande");
}

TEST_F(FortificationTest, FootprintTurnsWithTheHeading)
{
    Fortification* f = Fort(kFortRoadblock, kGermanForce, 100.0f, 50.0f, 90.0f);
    float xs[kFootprintPoints];
    float ys[kFootprintPoints];
    // The points come as four corners, the two ends of the cross axis, then two on the axis along
    // the heading. Those last two lie 3.2 from the centre, 0.8 of the half length: 50 - 3.2 = 46.8
    // and 50 + 3.2 = 53.2.
    f->FootprintPoints(xs, ys, true);
    // Along the heading (here +y) the half length 4, across it 12.5.
    const float expected[kFootprintPoints][2] = {{112.5f, 46.0f}, {87.5f, 46.0f}, {87.5f, 54.0f}, {112.5f, 54.0f},
                                                 {112.5f, 50.0f}, {87.5f, 50.0f}, {100.0f, 46.8f}, {100.0f, 53.2f}};
    for (int32_t i = 0; i < kFootprintPoints; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(xs[i], expected[i][0], 1e-4);
        EXPECT_NEAR(ys[i], expected[i][1], 1e-4);
    }
}

TEST_F(FortificationTest, RoadblockAcrossARoadWritesRoadblockTerrain)
{
    PaintBuilder b(10, 10);
    b.AllLevels(2);
    // Lays the road along tile row 5. Tiles are 20 units wide, so it covers y from 100 to 120 and
    // the block at y 110 is centred on it.
    for (int x = 0; x < 10; ++x)
        b.Overlay(x, 5, 46);
    BattleMap& map = UseMap(b);
    fort.map = &map;
    const int32_t road = map.TerrainTypeAt(100.0f, 110.0f);
    ASSERT_NE(road, kTerrainRoadblock);
    // Heading 0: 8 along x, 25 across the road.
    Fortification* block = Fort(kFortRoadblock, kGermanForce, 100.0f, 110.0f);
    // Half sizes 4 and 12.5 about (100, 110) cover x 96 to 104 and y 97.5 to 122.5. The point at y
    // 121 is past the road's edge and still changes, while x 107 is outside and keeps the road.
    block->StampOnMap();
    for (auto [px, py] : {std::pair{100.0f, 110.0f}, {97.0f, 100.0f}, {103.0f, 121.0f}})
        EXPECT_EQ(map.TerrainTypeAt(px, py), kTerrainRoadblock) << px << ", " << py;
    EXPECT_EQ(map.TerrainTypeAt(107.0f, 110.0f), road);
    Fortification* wire = Fort(kFortWire, kGermanForce, 40.0f, 40.0f);
    wire->StampOnMap();
    EXPECT_EQ(map.TerrainTypeAt(40.0f, 40.0f), kTerrainWire);
    // Other subtypes leave the ground as it is.
    const int32_t before = map.TerrainTypeAt(160.0f, 40.0f);
    Fort(kFortAtMines, kGermanForce, 160.0f, 40.0f)->StampOnMap();
    EXPECT_EQ(map.TerrainTypeAt(160.0f, 40.0f), before);
}

TEST_F(FortificationTest, PlacementRefusals)
{
    const struct {
        int32_t subtype;
        int32_t terrain;
        bool passable;
    } cases[] = {
        {kFortRoadblock, kTerrainOpen, true},
        {kFortRoadblock, kTerrainPavedRoad, true},
        {kFortRoadblock, kTerrainWater, false},
        {kFortRoadblock, kTerrainMarsh, false},
        {kFortRoadblock, kTerrainLightBuilding, false},
        {kFortWire, kTerrainRough, false},
        {kFortTargetReference, kTerrainWoods, true},
        {kFortTargetReference, kTerrainLightBuilding, true},
        {kFortTargetReference, kTerrainWater, false},
        {kFortAmbushMarker, kTerrainMarsh, true},
        {kFortAmbushMarker, kTerrainWater, false},
        {kFortApMines, kTerrainField, true},
        {kFortApMines, kTerrainPavedRoad, false},
        {kFortApMines, kTerrainRails, false},
        {kFortAtMines, kTerrainPaved, false},
        {kFortAtMines, kTerrainRubble, false},
        {kFortAtMines, kTerrainDirtRoad, true},
        {kFortDaisyChain, kTerrainPavedRoad, true},
        {kFortFlagA, kTerrainWater, true},
        {kFortReinforcementMarker, kTerrainWater, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "subtype " << c.subtype << " on " << c.terrain);
        Fortification* f = Fort(c.subtype, kGermanForce, 0.0f, 0.0f);
        // The same terrain is answered for any point, so the result depends on subtype and terrain
        // alone. IsPassableAt takes the place to test as arguments; the piece itself stays at (0,
        // 0).
        fort.terrainAt = [&](float, float) { return c.terrain; };
        EXPECT_EQ(f->IsPassableAt(500.0f, 500.0f, true), c.passable);
    }
    // One footprint point in water is enough: the far corner of a wire
    // placed at (500, 500) lies at (503, 510).
    Fortification* wire = Fort(kFortWire, kGermanForce, 0.0f, 0.0f);
    fort.terrainAt = [](float px, float py) { return px > 502.0f && py > 509.0f ? kTerrainWater : kTerrainOpen; };
    EXPECT_FALSE(wire->IsPassableAt(500.0f, 500.0f, true));
    // Here the far corner is (498, 505), short of both limits, so no point meets the water.
    EXPECT_TRUE(wire->IsPassableAt(495.0f, 495.0f, true));
}

TEST_F(FortificationTest, OrdersOnlyDuringSetUpOrInTheEditor)
{
    Fortification* f = Fort(kFortWire, kGermanForce, 50.0f, 50.0f);
    // For the viewer's own wire the editor flag is enough by itself; without it the set-up phase
    // is needed.
    const struct {
        bool editor, setup;
        bool accepts;
    } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.editor << " set-up " << c.setup);
        fort.editor = c.editor;
        fort.setupPhase = c.setup;
        EXPECT_EQ(f->AcceptsOrders(), c.accepts);
    }
    // During set-up an enemy's fortification stays out of reach.
    fort.editor = false;
    fort.setupPhase = true;
    EXPECT_FALSE(Fort(kFortWire, kUsForce, 80.0f, 80.0f)->AcceptsOrders());
}

TEST_F(FortificationTest, MarkersMayStandOutsideTheSetUpZone)
{
    // x = -50 is off the 200 by 200 map, so the place lies in no set-up zone. The listed markers
    // are excused from the zone test, wire is not.
    FlatMap();
    for (int32_t subtype : {kFortTargetReference, kFortFlagA, kFortFlagB, kFortReinforcementMarker})
        EXPECT_TRUE(Fort(subtype, kGermanForce, 0.0f, 0.0f)->IsInSetupZone(-50.0f, 10.0f)) << subtype;
    EXPECT_FALSE(Fort(kFortWire, kGermanForce, 0.0f, 0.0f)->IsInSetupZone(-50.0f, 10.0f));
}

TEST_F(FortificationTest, MineChanceByKindAndState)
{
    // Speed above the threshold 0.02348325 counts as 1 + (speed - threshold), below it as the
    // speed itself; men count by their square root, 9 giving 3 and 4 giving 2. For speed 1 and 9
    // men that is 0.08 * 1.97651675 * 4, about 0.632, and half of it, 0.316, once the field is
    // spotted.
    const float ap = 0.08f * (1.0f + (1.0f - 0.02348325f)) * 3.0f / 3.0f * 4.0f;
    const struct {
        const char* what;
        int32_t subtype;
        int32_t victimKind;
        float speed;
        int32_t men;
        int32_t moveKind;
        bool spotted;
        float chance;
    } cases[] = {
        {"infantry over anti-personnel mines", kFortApMines, kUnitKindInfantry, 1.0f, 9, 0, false, ap},
        {"spotted field: half", kFortApMines, kUnitKindInfantry, 1.0f, 9, 0, true, ap * 0.5f},
        {"creeping below the threshold", kFortApMines, kUnitKindInfantry, 0.01f, 4, 0, false,
         0.08f * 0.01f * 2.0f / 3.0f * 4.0f},
        {"standing team", kFortApMines, kUnitKindInfantry, 0.0f, 9, 0, false, 0.0f},
        {"vehicle over anti-personnel mines", kFortApMines, kUnitKindVehicle, 5.0f, 3, 1, false, 0.0f},
        {"infantry over anti-tank mines", kFortAtMines, kUnitKindInfantry, 5.0f, 9, 1, false, 0.0f},
        {"reversing vehicle", kFortAtMines, kUnitKindVehicle, -2.0f, 3, -1, false, 0.4f},
        {"daisy chain, open vehicle moving", kFortDaisyChain, kUnitKindVehicle, 2.0f, 3, kMoveMove, false, 0.04f},
        {"daisy chain, open vehicle fast", kFortDaisyChain, kUnitKindVehicle, 2.0f, 3, kMoveFast, false, 0.4f},
        {"daisy chain, reversing", kFortDaisyChain, kUnitKindVehicle, -2.0f, 3, kMoveMove, false, 0.4f},
        {"infantry over a daisy chain", kFortDaisyChain, kUnitKindInfantry, 2.0f, 9, kMoveMove, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fortification* f = Fort(c.subtype, kGermanForce, 100.0f, 100.0f);
        f->spotLevel = c.spotted ? kSpotSeen : kSpotNone;
        MineVictim* v = Victim(c.victimKind, 100.0f, 100.0f, c.speed, c.men);
        // MineChance reads the move kind from the first waypoint, hence the count of 1. Tank mines
        // use 0.2 times the absolute speed: -2 gives 0.4. The daisy chain cuts that to a tenth,
        // 0.04, for an open vehicle going forward at kMoveMove; fast or in reverse it stays 0.4.
        v->waypointCount = 1;
        v->waypoints[0].moveKind = c.moveKind;
        EXPECT_NEAR(f->MineChance(*v), c.chance, 1e-6 * (1.0f + c.chance));
    }
    // A buttoned-up vehicle has no one looking out for the chain.
    Fortification* chain = Fort(kFortDaisyChain, kGermanForce, 100.0f, 100.0f);
    // The tank belongs to the US force and is thus an enemy of the chain. It starts open, so the
    // tenth applies until buttonedUp is set.
    auto* tank = Add(dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, kPanzerIvH, kUsForce, 2)));
    tank->speed = 2.0f;
    tank->waypointCount = 1;
    tank->waypoints[0].moveKind = kMoveMove;
    EXPECT_NEAR(chain->MineChance(*tank), 0.04f, 1e-7);
    tank->buttonedUp = true;
    EXPECT_NEAR(chain->MineChance(*tank), 0.4f, 1e-7);
}

TEST_F(FortificationTest, MineCandidatesAndTheirDraws)
{
    Fortification* f = Fort(kFortApMines, kGermanForce, 100.0f, 100.0f);
    // The field reaches 10 each way, edge included: 10.0 counts, 10.5 doesn't. A standing unit is
    // checked only while slightly off the ground (0.5 yes, 0 and 1.5 no). Checks run on every
    // fourth tick, so 0 has one and 6 has none.
    const struct {
        const char* what;
        float dx, speed, height;
        bool surrendered, inPlay;
        int32_t tick;
        bool checked;
    } cases[] = {
        {"moving inside the square", 10.0f, 1.0f, 0.0f, false, true, 0, true},
        {"outside the square", 10.5f, 1.0f, 0.0f, false, true, 0, false},
        {"standing on the ground", 0.0f, 0.0f, 0.0f, false, true, 0, false},
        {"standing just above the ground", 0.0f, 0.0f, 0.5f, false, true, 0, true},
        {"standing on a floor", 0.0f, 0.0f, 1.5f, false, true, 0, false},
        {"surrendered", 0.0f, 1.0f, 0.0f, true, true, 0, false},
        {"out of play", 0.0f, 1.0f, 0.0f, false, false, 0, false},
        {"not a fourth tick", 0.0f, 1.0f, 0.0f, false, true, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the list without destroying f, which goes back in at once; victims of earlier
        // cases would otherwise cost draws of their own.
        operation.units.Clear(false);
        operation.units.Append(f);
        // Men 0: the chance is 0, yet a checked unit costs its draw.
        MineVictim* v = Victim(kUnitKindInfantry, 100.0f + c.dx, 100.0f, c.speed, 0);
        v->heightAboveGround = c.height;
        v->surrendered = c.surrendered;
        v->inPlay = c.inPlay;
        fort.tick = c.tick;
        f->spotLevel = kSpotSeen;  // keeps the spotting step from drawing
        SetRandomSeed(77);
        f->Tick();
        EXPECT_EQ(GetRandomSeed(), SeedAfterFractions(77, c.checked ? 1 : 0));
        EXPECT_EQ(v->hits, 0);
    }
}

TEST_F(FortificationTest, MinesNeverStrikeTheWrongKind)
{
    Fortification* antiPersonnel = Fort(kFortApMines, kGermanForce, 100.0f, 100.0f);
    Fortification* antiTank = Fort(kFortAtMines, kGermanForce, 300.0f, 100.0f);
    MineVictim* teamOnAp = Victim(kUnitKindInfantry, 102.0f, 100.0f, 1.5f);
    MineVictim* carOnAp = Victim(kUnitKindVehicle, 98.0f, 100.0f, 6.0f, 3);
    MineVictim* teamOnAt = Victim(kUnitKindInfantry, 302.0f, 100.0f, 1.5f);
    MineVictim* carOnAt = Victim(kUnitKindVehicle, 298.0f, 100.0f, 6.0f, 3);
    // With a check every fourth tick, 400 ticks give 100 checks. The car's chance on tank mines is
    // 0.2 * 6 = 1.2, a sure hit; the team's is about 0.79 until the field is known and half that
    // afterwards, so 100 misses in a row are practically out of reach. The two wrong pairings have
    // chance 0.
    for (int32_t t = 0; t < 400; ++t) {
        fort.tick = t;
        antiPersonnel->Tick();
        antiTank->Tick();
    }
    EXPECT_GT(teamOnAp->hits, 0);
    EXPECT_GT(carOnAt->hits, 0);
    EXPECT_EQ(carOnAp->hits, 0);
    EXPECT_EQ(teamOnAt->hits, 0);
}

TEST_F(FortificationTest, ASpottedFieldGoesOffHalfAsOften)
{
    Fortification* f = Fort(kFortAtMines, kGermanForce, 100.0f, 100.0f);
    MineVictim* car = Victim(kUnitKindVehicle, 100.0f, 100.0f, 1.0f, 3);  // chance 0.2, spotted 0.1
    int32_t hits[2] = {};
    for (int32_t spotted = 0; spotted < 2; ++spotted) {
        for (int32_t i = 0; i < 4000; ++i) {
            // Set again before each check because a mine going off identifies the field and would
            // halve the chances that follow.
            f->spotLevel = spotted != 0 ? kSpotIdentified : kSpotNone;
            car->hits = 0;
            f->MineCheck(*car);
            hits[spotted] += car->hits;
        }
    }
    // 4000 * 0.2 = 800 and 4000 * 0.1 = 400. The standard deviations are about 25 and 19, so the
    // margins are a little over three of them.
    EXPECT_NEAR(hits[0], 800, 80);
    EXPECT_NEAR(hits[1], 400, 60);
}

TEST_F(FortificationTest, AMineGoingOffRevealsTheField)
{
    Fortification* f = Fort(kFortApMines, kGermanForce, 100.0f, 100.0f);
    MineVictim* team = Victim(kUnitKindInfantry, 104.0f, 97.0f, 10.0f);  // chance above 1
    // The chance is 0.08 * 10.98 * 4, about 3.5, and still about 1.76 once halved, so this check
    // and the team's next one both hit whatever the draw.
    f->MineCheck(*team);
    EXPECT_EQ(team->hits, 1);
    // The victim is told the state from before this explosion; the field becomes known through it.
    EXPECT_FALSE(team->lastSpotted);
    EXPECT_EQ(f->spotLevel, kSpotIdentified);
    EXPECT_TRUE(f->exploded);
    EXPECT_TRUE(f->MinesWentOff());  // what the battle's minefield query reads
    EXPECT_TRUE(f->stateChanged);
    ASSERT_FALSE(fort.events.empty());
    const BattleEvent& shot = *fort.events.front();
    EXPECT_EQ(shot.kind, kBattleEventShot);
    EXPECT_EQ(shot.shot.shooter, f);
    EXPECT_EQ(shot.shot.target, team);
    EXPECT_EQ(shot.shot.endX, 104.0f);
    EXPECT_EQ(shot.shot.endY, 97.0f);
    EXPECT_EQ(shot.shot.burstSize, 4.0f);
    // Then the bang where the victim stands.
    ASSERT_GE(fort.events.size(), 2u);
    EXPECT_EQ(fort.events[1]->kind, kBattleEventSound);
    EXPECT_EQ(fort.events[1]->sound.sidePoints[0][0], 104.0f);
    // The next mine of the now known field: the victim is told so.
    f->MineCheck(*team);
    EXPECT_EQ(team->hits, 2);
    EXPECT_TRUE(team->lastSpotted);
    // A new turn clears the explosion, not the knowledge.
    f->BeginTurn();
    EXPECT_FALSE(f->MinesWentOff());
    EXPECT_EQ(f->spotLevel, kSpotIdentified);
    Fortification* antiTank = Fort(kFortAtMines, kGermanForce, 200.0f, 100.0f);
    MineVictim* car = Victim(kUnitKindVehicle, 200.0f, 100.0f, 20.0f, 3);
    const size_t before = fort.events.size();
    antiTank->MineCheck(*car);
    ASSERT_GT(fort.events.size(), before);
    EXPECT_EQ(fort.events[before]->kind, kBattleEventShot);
    EXPECT_EQ(fort.events[before]->shot.burstSize, 13.0f);
}

TEST_F(FortificationTest, AmbushIsSprungByASpottedIntruderInSight)
{
    // The ambusher has the marker as its target, and release shows as that target cleared.
    // Distance runs from the marker to the intruder, with 30 still inside; a mere contact does not
    // count as spotted. Counter values 0 and 80 bring a check, 39 does not.
    const struct {
        const char* what;
        float intruderDistance;
        int32_t intruderSpot;
        bool sameSide;
        int32_t tickCounter;
        bool released;
    } cases[] = {
        {"spotted enemy at 20", 20.0f, kSpotSeen, false, 0, true},
        {"spotted enemy at 30", 30.0f, kSpotSeen, false, 80, true},
        {"enemy beyond 30", 31.0f, kSpotSeen, false, 0, false},
        {"enemy only heard", 20.0f, kSpotContact, false, 0, false},
        {"own unit", 20.0f, kSpotSeen, true, 0, false},
        {"between checks", 20.0f, kSpotSeen, false, 39, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        operation.units.Clear(false);
        FlatMap();  // a fresh sight cache for the new units
        Fortification* marker = Fort(kFortAmbushMarker, kGermanForce, 100.0f, 100.0f);
        marker->tickCounter = c.tickCounter;
        TestUnit* ambusher = Add(new TestUnit);
        ambusher->side = SideByte::kGerman;
        ambusher->inPlay = true;
        ambusher->x = 60.0f;
        ambusher->y = 100.0f;
        ambusher->target = marker;
        TestUnit* intruder = Add(new TestUnit);
        intruder->side = c.sameSide ? SideByte::kGerman : SideByte::kAllied;
        intruder->inPlay = true;
        intruder->x = 100.0f + c.intruderDistance;
        intruder->y = 100.0f;
        intruder->spotLevel = c.intruderSpot;
        marker->Behave();
        EXPECT_EQ(ambusher->target == nullptr, c.released);
    }
}

TEST_F(FortificationTest, ADeletedAmbushMarkerIsForgotten)
{
    // Not handed to Add, since the test deletes it itself. The deletion has to clear both pointers
    // of the waiting unit, which would otherwise point at freed memory.
    auto* marker = dynamic_cast<Fortification*>(CreateUnitOfKind(kUnitKindFortification, kFortAmbushMarker, kGermanForce, 0));
    TestUnit* unit = Add(new TestUnit);
    unit->target = marker;
    unit->pickedTarget = marker;
    delete marker;
    EXPECT_EQ(unit->target, nullptr);
    EXPECT_EQ(unit->pickedTarget, nullptr);
}

TEST_F(FortificationTest, SpottingByTheEnemy)
{
    FlatMap();
    Fortification* chain = Fort(kFortDaisyChain, kGermanForce, 100.0f, 100.0f);
    auto* tank = Add(dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, kPanzerIvH, kUsForce, 2)));
    tank->SetPosition(100.0f, 150.0f);
    // Buttoned up, the tank sees the chain only within 12.
    tank->buttonedUp = true;
    chain->UpdateSpotting();
    EXPECT_EQ(chain->spotLevel, kSpotNone);
    // A search without result sets the cycle to 2; two expiries use it up and the third searches
    // again.
    EXPECT_EQ(chain->spottingCycle, 2);
    tank->buttonedUp = false;
    // The next search runs on the third expiry of the countdown.
    int32_t expiries = 0;
    // Setting the countdown to 1 makes each call an expiry. The bound of 4 ends the loop if the
    // chain is never found.
    while (chain->spotLevel == kSpotNone && expiries < 4) {
        chain->spottingCountdown = 1;
        chain->UpdateSpotting();
        ++expiries;
    }
    EXPECT_EQ(expiries, 3);
    EXPECT_EQ(chain->spotLevel, kSpotIdentified);
    EXPECT_TRUE(chain->stateChanged);

    // Mine fields are found only by going off; with tactical uncertainty off
    // everything is known at once.
    Fortification* mines = Fort(kFortAtMines, kGermanForce, 100.0f, 140.0f);
    mines->UpdateSpotting();
    EXPECT_EQ(mines->spotLevel, kSpotNone);
    fort.uncertainty = 0;
    mines->UpdateSpotting();
    EXPECT_EQ(mines->spotLevel, kSpotIdentified);
}

TEST_F(FortificationTest, TheTickRecordsAChangeOnce)
{
    // With uncertainty off the first tick identifies the wire. Tick also clears stateChanged,
    // which stays set when UpdateSpotting is called alone, so a later tick has no old change to
    // record.
    fort.uncertainty = 0;
    Fortification* wire = Fort(kFortWire, kGermanForce, 100.0f, 100.0f);
    wire->Tick();
    EXPECT_EQ(wire->spotLevel, kSpotIdentified);
    EXPECT_FALSE(wire->stateChanged);
    EXPECT_EQ(wire->tickCounter, 1);
}

TEST_F(FortificationTest, StreamRoundTripAndHostileBytes)
{
    UnitStreamFile file;
    Fortification* wire = Fort(kFortWire, kGermanForce, 123.5f, 456.25f, 30.0f);
    // Differs from the table's 3.0, so the copy's 3.25 can only have come from the stream.
    wire->halfLength = 3.25f;
    ExpectMatchesTextGolden("units", "fortification_wire.txt", HexLines(file.Written(*wire)));
    std::unique_ptr<Unit> copy = file.Read(file.Written(*wire));
    ASSERT_NE(copy, nullptr);
    auto* read = dynamic_cast<Fortification*>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Subtype(), kFortWire);
    EXPECT_EQ(read->halfLength, 3.25f);
    EXPECT_EQ(read->halfWidth, 10.0f);
    EXPECT_FALSE(read->exploded);
    EXPECT_EQ(file.Written(*read), file.Written(*wire));

    std::vector<uint8_t> bytes = file.Written(*wire);
    // One byte short: Read must give null, not a partly filled unit.
    bytes.pop_back();
    EXPECT_EQ(file.Read(bytes), nullptr);
    const struct {
        const char* what;
        int32_t subtype;
        float halfLength;
    } hostile[] = {{"subtype 11", 11, 3.0f}, {"subtype -1", -1, 3.0f}, {"negative half length", kFortWire, -3.0f}};
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.what);
        // Each case sets both fields, so a bad value from the case before doesn't carry over. The
        // bad values do get written; it is reading that must refuse them.
        wire->typeIndex = h.subtype;
        wire->halfLength = h.halfLength;
        EXPECT_EQ(file.Read(file.Written(*wire)), nullptr);
    }
}
