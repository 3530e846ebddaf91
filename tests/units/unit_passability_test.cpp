/*
 * Checks where a unit may stand, move or be placed, which height level it ends on, and how bridges
 * change its terrain and speed. The fixture paints a small map for each test, Piece or Add puts
 * units on it, and the tests change fields of the shared services object before they question the
 * unit. Those fields keep their value until something overwrites them, so the order of statements
 * inside a test matters. Where a test runs a table of cases, each row sets again whatever the rows
 * before it may have changed.
 */
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

// 10 x 10 cells (200 x 200) of open ground, every cell in set-up zone 1,
// and one burning cell at (5, 5).
PaintBuilder ZoneMap()
{
    PaintBuilder b(10, 10);
    b.AllLevels(2);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            b.Zone(x, y, 1);
    // Cells are 20 units wide, so this one covers 100 to 120 on both axes; the tests probe it at
    // its centre, (110, 110).
    b.Fire(5, 5, 3);
    return b;
}

// A team on foot whose ground and upper floors are full as the test says.
class FloorUnit : public TestUnit {
public:
    bool groundFull = false;
    bool upperFull = false;
    // Crowding is reported by returning a unit, so pointing at itself is enough to report a full
    // floor without a second unit on the map.
    Unit* occupant = this;

    bool IsFootInfantry() override { return true; }
    Unit* IsCrowdedAt(float px, float py, float height) override
    {
        (void)px, (void)py;
        // Only a height of exactly 0 reads groundFull; any other height reads upperFull. The point
        // is ignored, so a full floor is full everywhere on the map.
        return (height == 0.0f ? groundFull : upperFull) ? occupant : nullptr;
    }
};

// Registers itself as the view hooks for as long as it lives and records the units for which a
// floor menu was requested. Its destructor clears the registration outright instead of restoring
// earlier hooks, so two of these must not overlap.
class FloorMenuHooks : public NullUnitViewHooks {
public:
    FloorMenuHooks() { SetUnitViewHooks(this); }
    ~FloorMenuHooks() override { SetUnitViewHooks(nullptr); }
    void OpenFloorChoiceMenu(Unit& unit) override { opened.push_back(&unit); }
    std::vector<Unit*> opened;
};

}  // namespace

class PassabilityTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(ZoneMap());
        UseMap(*builder_);
    }

    // Writes the fields directly, so no placement rule runs and a unit can start at any point.
    // Zone 1 matches the zone painted on the whole map, so placement fails on the zone only after
    // a test changes it.
    template <class T = TestUnit>
    T* Piece(float px, float py, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new T());
        unit->kind = unitKind;
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->setupZone = 1;
        return unit;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(PassabilityTest, MapEdgesHoldBackOnlyTheOperationsAttackerPastItsClosedEdge)
{
    struct Case {
        const char* name;
        float px, py;
        int32_t attacker;  // side index; the unit is Allied (1)
        int32_t exitDirection;
        bool editor;
        bool operation;
        bool expected;
    };
    // The rows pair each direction with the edge it closes: 0 with x > width, 1 with y < 0, 2 with
    // x < 0, 3 with y > height. The comparison is strict: with a width of 200, x = 210 is held
    // back but x = 200 is not.
    const Case cases[] = {
        {"inside", 199.9f, 100.0f, 1, 0, false, true, true},
        {"past x = width, direction 0 closed", 210.0f, 100.0f, 1, 0, false, true, false},
        {"exactly on the width is not past it", 200.0f, 100.0f, 1, 0, false, true, true},
        {"x < 0 is open with direction 0", -10.0f, 100.0f, 1, 0, false, true, true},
        {"direction 1 closes y < 0", 100.0f, -10.0f, 1, 1, false, true, false},
        {"direction 2 closes x < 0", -10.0f, 100.0f, 1, 2, false, true, false},
        {"direction 3 closes y > height", 100.0f, 210.0f, 1, 3, false, true, false},
        {"direction 3 leaves x > width open", 210.0f, 100.0f, 1, 3, false, true, true},
        {"the defender is never held", 210.0f, 100.0f, 0, 0, false, true, true},
        {"the editor holds nobody", 210.0f, 100.0f, 1, 0, true, true, true},
        {"a battle outside an operation holds nobody", 210.0f, 100.0f, 1, 0, false, false, true},
    };
    TestUnit* unit = Piece(50.0f, 50.0f);
    services.battle = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.attacker = c.attacker;
        services.exitDirection = c.exitDirection;
        services.editor = c.editor;
        services.operation = c.operation;
        EXPECT_EQ(unit->IsPassableAt(c.px, c.py, true), c.expected);
        // Asking about a point must leave the unit where it was, with its position flag set again.
        EXPECT_EQ(unit->x, 50.0f);
        EXPECT_TRUE(unit->positionValid);
    }
}

TEST_F(PassabilityTest, SpeedIsAskedAtThePointAndFireBlocksOnlyTheFullCheck)
{
    TestUnit* unit = Piece(10.0f, 10.0f);
    std::vector<std::pair<float, bool>> asked;
    // Records what the unit looks like at the moment its speed is asked, and gives speed 0 from y
    // = 150 on, which makes (30, 160) impassable and (30, 40) passable.
    unit->speedAt = [&](float px, float py) {
        asked.emplace_back(px, unit->positionValid);
        return py < 150.0f ? 1.0f : 0.0f;
    };
    EXPECT_FALSE(unit->IsPassableAt(30.0f, 160.0f, false));
    EXPECT_TRUE(unit->IsPassableAt(30.0f, 40.0f, false));
    // An assertion that ends the test, because the next line indexes into the list. Two queries
    // must have asked for the speed exactly once each.
    ASSERT_EQ(asked.size(), 2u);
    // The position flag is down while the speed is being asked, although it is up again once the
    // query returns.
    EXPECT_EQ(asked[0], std::make_pair(30.0f, false));

    // Cell (5, 5) burns.
    EXPECT_FALSE(unit->IsPassableAt(110.0f, 110.0f, true));
    EXPECT_TRUE(unit->IsPassableAt(110.0f, 110.0f, false));
}

TEST_F(PassabilityTest, LaterInAnOperationOnlyUnitsThatCanMoveAreMovable)
{
    TestUnit* unit = Piece(10.0f, 10.0f);
    unit->immobilised = true;
    // In turn 1 even an immobilised unit counts as movable; from turn 2 the same unit does not,
    // unless the operation flag is off.
    services.turnCounter = 1;
    EXPECT_TRUE(unit->IsMovable());
    services.turnCounter = 2;
    EXPECT_FALSE(unit->IsMovable());
    services.operation = false;
    EXPECT_TRUE(unit->IsMovable());
    services.operation = true;
    // This kind with type index 2 is exempt: it stays movable in turn 2 of an operation although
    // it is immobilised.
    TestUnit* reference = Piece(10.0f, 10.0f, kUnitKindFortification);
    reference->typeIndex = 2;
    reference->immobilised = true;
    EXPECT_TRUE(reference->IsMovable());
}

TEST_F(PassabilityTest, SetupPlacementNeedsTheMapTheZoneAndRoom)
{
    FloorUnit* unit = Piece<FloorUnit>(10.0f, 10.0f);
    EXPECT_TRUE(unit->CanPlaceAt(40.0f, 40.0f, nullptr));
    // Placement treats 200 as outside, unlike the edge rule of IsPassableAt, where a point exactly
    // on the width is not yet past it.
    EXPECT_FALSE(unit->CanPlaceAt(200.0f, 40.0f, nullptr)) << "the width is outside the map";
    EXPECT_FALSE(unit->CanPlaceAt(40.0f, 200.0f, nullptr));
    EXPECT_FALSE(unit->CanPlaceAt(110.0f, 110.0f, nullptr)) << "burning";
    unit->setupZone = 2;
    EXPECT_FALSE(unit->CanPlaceAt(40.0f, 40.0f, nullptr));
    unit->setupZone = 1;
    unit->groundFull = true;
    EXPECT_FALSE(unit->CanPlaceAt(40.0f, 40.0f, nullptr)) << "no upper floor in open ground";
    // Terrain 33 offers an upper floor, so the full ground floor no longer refuses the unit.
    services.terrainAt = [](float, float) { return 33; };
    EXPECT_TRUE(unit->CanPlaceAt(40.0f, 40.0f, nullptr));
    // In quiet mode the free upper floor is not used as a way out, so the full ground floor
    // refuses the unit again.
    services.quiet = true;
    EXPECT_FALSE(unit->CanPlaceAt(40.0f, 40.0f, nullptr));
}

TEST_F(PassabilityTest, TwoStoreyBuildingChoosesTheFloorByRoom)
{
    struct Case {
        const char* name;
        bool groundFull, upperFull, quiet;
        bool placed;
        float level;
        bool menu;
        int32_t beeps;
    };
    const Case cases[] = {
        {"ground floor full: upstairs without a menu", true, false, false, true, 1.0f, false, 0},
        {"upper floor full: stays on the ground", false, true, false, true, 0.0f, false, 0},
        {"room on both: the player chooses", false, false, false, true, 0.0f, true, 0},
        {"both full: refused with a beep", true, true, false, false, 0.5f, false, 1},
        {"quiet: no menu", false, false, true, true, 0.0f, false, 0},
        {"quiet and ground full: refused without a beep", true, false, true, false, 0.5f, false, 0},
    };
    services.terrainAt = [](float, float) { return 34; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloorMenuHooks hooks;
        // Each row adds a new unit while the earlier ones stay on the map. They cannot crowd it,
        // since FloorUnit answers the crowding question from its own flags.
        FloorUnit* unit = Piece<FloorUnit>(10.0f, 10.0f);
        // Half a level is neither floor, so a refused placement that still wrote a level would
        // show up.
        unit->heightAboveGround = 0.5f;
        unit->groundFull = c.groundFull;
        unit->upperFull = c.upperFull;
        services.quiet = c.quiet;
        services.beeps = 0;
        EXPECT_EQ(unit->SetupMoveOrFace(60.0f, 70.0f, true, nullptr), c.placed);
        EXPECT_EQ(unit->heightAboveGround, c.level);
        EXPECT_EQ(hooks.opened.size(), c.menu ? 1u : 0u);
        EXPECT_EQ(services.beeps, c.beeps);
        if (c.placed) {
            EXPECT_EQ(unit->x, 60.0f);
            // Carried units follow exactly once after a successful placement, and not at all after
            // a refusal.
            EXPECT_EQ(unit->calls, std::vector<std::string>{"MoveCarriedUnits"});
        } else {
            EXPECT_EQ(unit->x, 10.0f);
            EXPECT_TRUE(unit->calls.empty());
        }
    }
}

TEST_F(PassabilityTest, FacingDuringSetupTurnsBackWhereTheUnitCannotStand)
{
    TestUnit* unit = Piece(100.0f, 40.0f);
    unit->heading = 30.0f;
    // With false as the third argument the unit turns towards the point instead of moving. From
    // (100, 40) to (100, 90) is straight along +y, which is heading 90.
    EXPECT_TRUE(unit->SetupMoveOrFace(100.0f, 90.0f, false, nullptr));
    EXPECT_EQ(unit->heading, 90.0f);
    EXPECT_EQ(services.beeps, 0);

    // The speed rule may depend on the heading (a vehicle on a slope).
    unit->speedAt = [unit](float, float) { return unit->heading == 180.0f ? 0.0f : 1.0f; };
    // The point lies along -x, so the unit would face 180, where its speed is 0. It goes back to
    // 90, the heading before this call, and beeps, yet the call still returns true.
    EXPECT_TRUE(unit->SetupMoveOrFace(50.0f, 40.0f, false, nullptr));
    EXPECT_EQ(unit->heading, 90.0f);
    EXPECT_EQ(services.beeps, 1);
    // Carried units are updated on both calls, including the one that turned back.
    EXPECT_EQ(unit->calls, (std::vector<std::string>{"MoveCarriedUnits", "MoveCarriedUnits"}));
}

TEST_F(PassabilityTest, TeamBoardingInSetupLeavesItsOldCarrierAndTakesTheNewOnesPlace)
{
    auto* team = Add(new Infantry);
    team->InitFromType(0, 0, 2, 30.0f, 30.0f, 0.0f);
    team->setupZone = 1;
    auto* oldCarrier = Add(new Vehicle);
    oldCarrier->InitFromType(0, 0, 2, 30.0f, 30.0f, 0.0f);
    auto* newCarrier = Add(new Vehicle);
    newCarrier->InitFromType(0, 0, 2, 150.0f, 60.0f, 0.0f);
    // The link is held at both ends, so both are set here by hand; boarding must later clear the
    // old carrier's end as well as set the new pair.
    team->carrier = oldCarrier;
    oldCarrier->passenger = team;
    team->heightAboveGround = 1.0f;
    services.setupPhase = true;

    // The point (0, 0) is ignored when a carrier is given: the team ends at the carrier's (150,
    // 60), and its level drops from 1 to 0.
    EXPECT_TRUE(team->SetupMoveOrFace(0.0f, 0.0f, true, newCarrier));
    EXPECT_EQ(oldCarrier->passenger, nullptr);
    EXPECT_EQ(team->carrier, newCarrier);
    EXPECT_EQ(newCarrier->passenger, team);
    EXPECT_EQ(team->boardingTarget, nullptr);
    EXPECT_EQ(team->x, 150.0f);
    EXPECT_EQ(team->y, 60.0f);
    EXPECT_EQ(team->heightAboveGround, 0.0f);
    EXPECT_EQ(services.commandLinkUpdates, 1);

    // The carrier's place decides, not the point given.
    team->setupZone = 2;
    EXPECT_FALSE(team->CanPlaceAt(40.0f, 40.0f, newCarrier));
}

TEST_F(PassabilityTest, HeightLevelAfterAMoveKeepsOnlyWhatTheCellHolds)
{
    struct Case {
        int32_t type;
        float before;
        float after;
    };
    // A level the cell cannot hold falls back to 0. Type 33 keeps level 1 and type 39 keeps level
    // -1, while type 5 keeps neither.
    const Case cases[] = {
        {36, 1.0f, 0.0f},  {39, -1.0f, -1.0f}, {33, 1.0f, 1.0f},  {34, -1.0f, 0.0f},
        {40, -1.0f, 0.0f}, {5, 1.0f, 0.0f},    {5, -1.0f, 0.0f},
    };
    TestUnit* unit = Piece(30.0f, 30.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " level " << c.before);
        services.terrainAt = [&c](float, float) { return c.type; };
        unit->heightAboveGround = c.before;
        unit->NormaliseHeightLevel();
        EXPECT_EQ(unit->heightAboveGround, c.after);
    }
    // The terrain callback still answers 5 from the last row, which would drop level 1 to 0, so an
    // unchanged level shows that the missing map ended the call early.
    services.map = nullptr;
    unit->heightAboveGround = 1.0f;
    unit->NormaliseHeightLevel();
    EXPECT_EQ(unit->heightAboveGround, 1.0f) << "nothing without a map";
}

TEST_F(PassabilityTest, TerrainUnderAndOnABridgeDeck)
{
    struct Case {
        const char* name;
        int32_t here;
        float level;
        int32_t ground;
        int32_t type;
        int32_t expected;
    };
    // The result depends on where the unit stands as well as on the type asked about. Type 37
    // stays 37 for a unit on the deck, but becomes 25 for one at level -1 or, as with 38 in the
    // last row, for one on the ground beside the bridge. Ground 7 turns the answer under a deck
    // into 27, but not under type 39, which gives 9.
    const Case cases[] = {
        {"not a deck type", 5, -1.0f, 0, 25, 25},
        {"on the deck", 37, 0.0f, 0, 37, 37},
        {"on a deck of another bridge type", 42, 0.0f, 0, 38, 38},
        {"under the deck: water", 37, -1.0f, 0, 37, 25},
        {"under the deck in snow: ice", 37, -1.0f, 7, 36, 27},
        {"under a special bridge", 39, -1.0f, 7, 39, 9},
        {"on the ground beside a bridge", 5, 0.0f, 0, 38, 25},
    };
    TestUnit* unit = Piece(30.0f, 30.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.terrainAt = [&c](float, float) { return c.here; };
        services.ground = c.ground;
        unit->heightAboveGround = c.level;
        EXPECT_EQ(unit->EffectiveTerrainType(c.type), c.expected);
    }
}

TEST_F(PassabilityTest, BridgeSpeedRules)
{
    struct Case {
        const char* name;
        int32_t here;
        float level;
        int32_t next;
        bool waypointOnDeck;
        float speed;
        int32_t out;  // 7: untouched
    };
    // The factor passed in is 2, so 2 means unchanged and 0 means stopped. The reported values
    // match the height levels used elsewhere: 0 when coming out from under a deck onto the bank,
    // -1 when going from the bank in beneath one. A unit on the bank is stopped at the deck only
    // if its waypoint lies on a deck.
    const Case cases[] = {
        {"deck to bank stops", 36, 0.0f, 5, false, 0.0f, 7},
        {"deck to deck", 36, 0.0f, 44, false, 2.0f, 7},
        {"under the deck into another bridge type stops", 37, -1.0f, 41, false, 0.0f, 7},
        {"under the deck reaching the bank reports 0", 37, -1.0f, 5, false, 2.0f, 0},
        {"under the deck to another deck cell", 37, -1.0f, 38, false, 2.0f, 7},
        {"other bridge types change nothing", 41, 0.0f, 5, false, 2.0f, 7},
        {"bank to deck heading for the deck stops", 5, 0.0f, 36, true, 0.0f, 7},
        {"bank to deck going on reports -1", 5, 0.0f, 36, false, 2.0f, -1},
        {"bank to bank", 5, 0.0f, 6, false, 2.0f, 7},
    };
    TestUnit* unit = Piece(30.0f, 30.0f);
    unit->waypointCount = 1;
    // The unit stands at x = 30, so x = 90 lets the terrain callback tell the waypoint's cell from
    // the unit's own.
    unit->waypoints[0].x = 90.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.terrainAt = [&c](float px, float) { return px == 90.0f ? (c.waypointOnDeck ? 38 : 5) : c.here; };
        unit->heightAboveGround = c.level;
        // 7 is not a height level, so finding it afterwards proves that the call wrote nothing. It
        // is set anew for each row.
        int32_t out = 7;
        EXPECT_EQ(unit->BridgeSpeedFactor(2.0f, c.next, out), c.speed);
        EXPECT_EQ(out, c.out);
    }
}
