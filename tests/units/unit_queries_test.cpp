/*
 * Checks the answers a unit gives about itself: morale, how each side sees it, whether it takes
 * orders, its height and terrain, its threat and score, and its name. Most tests change fields on
 * one unit and ask again, so a step builds on the state the steps before it left. The answers also
 * depend on the installed services, whose flags, map and naming counters are shared by the units
 * that use them. The naming tests therefore rely on the order of calls, because each number handed
 * out moves a counter on.
 */
#include <limits>

#include "unit_test_support.h"
#include "units/infantry/infantry.h"

using UnitQueriesTest = UnitFixture;

// A level begins exactly at its lower bound: 59.9 still gives 2 and 60 gives 3. NaN fails every
// ordered comparison, so it has to end at level 0 rather than at the top.
TEST_F(UnitQueriesTest, MoraleLevelsByStress)
{
    const struct {
        float stress;
        int32_t level;
    } cases[] = {{0.0f, 0},   {9.99f, 0},  {10.0f, 1},  {30.0f, 2},  {59.9f, 2},  {60.0f, 3},
                 {100.0f, 4}, {200.0f, 5}, {330.0f, 6}, {499.9f, 6}, {500.0f, 7}, {1e6f, 7},
                 // Below every level, and no number at all.
                 {-5.0f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0}};
    TestUnit unit;
    for (const auto& c : cases) {
        unit.stress = c.stress;
        EXPECT_EQ(unit.MoraleLevel(), c.level) << c.stress;
    }
}

TEST_F(UnitQueriesTest, SpotLevelsAsASideSeesThem)
{
    TestUnit allied;
    allied.spotLevel = kSpotSeen;
    // Surrender swaps the two views, so the enemy then gets the full level 4 and the own side only
    // the spotted level. Asking for the truth undoes a false position but not the hidden flag, and
    // a finished battle overrides hiding altogether.
    const struct {
        const char* what;
        SideIndex viewer;
        bool surrendered, shownElsewhere, hidden, ignoreFalse, over;
        int32_t offMap;
        int32_t level;
    } cases[] = {
        {"own unit", SideIndex::kAllied, false, false, false, false, false, 0, 4},
        {"enemy unit", SideIndex::kGerman, false, false, false, false, false, 0, 2},
        {"own surrendered unit", SideIndex::kAllied, true, false, false, false, false, 0, 2},
        {"enemy surrendered unit", SideIndex::kGerman, true, false, false, false, false, 0, 4},
        {"gone from the map", SideIndex::kAllied, false, false, false, false, false, 1, 0},
        {"shown elsewhere", SideIndex::kGerman, false, true, false, false, false, 0, 0},
        {"shown elsewhere, asked for the truth", SideIndex::kGerman, false, true, false, true, false, 0, 2},
        {"hidden", SideIndex::kGerman, false, false, true, true, false, 0, 0},
        {"battle over", SideIndex::kGerman, false, false, true, false, true, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        allied.surrendered = c.surrendered;
        allied.shownElsewhere = c.shownElsewhere;
        allied.hiddenFlag = c.hidden;
        allied.offMapState = c.offMap;
        // One column drives both flags, so the last row is a battle that exists and is over, while
        // the other rows have neither set.
        services.battle = c.over;
        services.over = c.over;
        EXPECT_EQ(allied.SpotLevelForSide(c.viewer, c.ignoreFalse), c.level);
    }
}

TEST_F(UnitQueriesTest, ApparentPositionBySide)
{
    PaintBuilder b(5, 5);
    b.AllLevels(2);
    UseMap(b);
    TestUnit unit;
    unit.x = 5.0f;
    unit.y = 50.0f;
    // The false position is for the enemy only; the unit's own side must keep getting the real
    // one.
    unit.falseX = 70.0f;
    unit.falseY = 80.0f;
    unit.shownElsewhere = true;
    float px = 0.0f, py = 0.0f;
    unit.ApparentPositionForSide(SideIndex::kGerman, &px, &py, nullptr);
    EXPECT_EQ(px, 70.0f);
    unit.ApparentPositionForSide(SideIndex::kAllied, &px, &py, nullptr);
    EXPECT_EQ(px, 5.0f);
    // A sound contact near the edge is never shown off the map.
    unit.shownElsewhere = false;
    unit.spotLevel = kSpotContact;
    // The jitter is added to the true position and then held on the map: 5 - 40 = -35 becomes 0,
    // while 50 + 7 = 57 is inside the 100 x 100 map and stays.
    unit.contactJitterX = -40;
    unit.contactJitterY = 7;
    unit.ApparentPositionForSide(SideIndex::kGerman, &px, &py, nullptr);
    EXPECT_EQ(px, 0.0f);
    EXPECT_EQ(py, 57.0f);
}

TEST_F(UnitQueriesTest, OrdersAreForOwnSteadyUnits)
{
    TestUnit unit;
    unit.inPlay = true;
    services.localSide = 1;  // the Allied player
    EXPECT_TRUE(unit.AcceptsOrders());
    // A stress of 200 is morale level 5 in the table above, enough here to refuse orders.
    unit.stress = 200.0f;
    EXPECT_FALSE(unit.AcceptsOrders());
    unit.stress = 0.0f;
    services.waiting = true;
    EXPECT_FALSE(unit.AcceptsOrders());
    services.waiting = false;
    unit.side = SideByte::kGerman;
    EXPECT_FALSE(unit.AcceptsOrders());
    // Surrender hands the unit over: a German unit that has surrendered answers to the Allied
    // player.
    unit.surrendered = true;
    EXPECT_TRUE(unit.AcceptsOrders());
    // In the editor even a unit out of play accepts orders, but an aircraft is refused there too.
    services.editor = true;
    unit.inPlay = false;
    EXPECT_TRUE(unit.AcceptsOrders());
    unit.kind = kUnitKindAircraft;
    EXPECT_FALSE(unit.AcceptsOrders());
}

TEST_F(UnitQueriesTest, UnderABridgeTheUnitStandsBelowTheDeck)
{
    const struct {
        int32_t code;     // painted bridge
        int32_t terrain;  // its deck
        float below;      // storeys of the elevation scale under the deck
    } cases[] = {{91, 36, 6.0f}, {93, 37, 6.0f}, {95, 38, 12.0f}, {97, 39, 12.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PaintBuilder b(3, 3);
        b.AllLevels(2);
        b.Code(1, 0, 25).Code(1, 1, c.code).Code(1, 2, 25);
        BattleMap& map = UseMap(b);
        TestUnit unit;
        bool found = false;
        // The deck need not fill the cell from side to side, so the scan goes through the middle
        // cell, x from 20 to 40, until the map reports deck terrain. It stops before unit.x
        // changes again, so unit.x holds the point that was found.
        for (float px = 20.5f; px < 40.0f && !found; px += 1.0f) {
            unit.x = px;
            unit.y = 30.0f;
            found = map.TerrainTypeAt(px, 30.0f) == c.terrain;
        }
        ASSERT_TRUE(found);
        const float ground = map.GroundHeightAt(unit.x, unit.y);
        // A height of -1 means under the deck and 0 means on it. The ground height the map gives
        // is that of the deck, so the lower level is found by subtracting.
        unit.heightAboveGround = -1.0f;
        EXPECT_FLOAT_EQ(unit.Elevation(), ground - c.below * map.ElevationScale());
        unit.heightAboveGround = 0.0f;
        EXPECT_FLOAT_EQ(unit.Elevation(), ground);
        // Below the deck the unit is on the water, or the road under it.
        unit.heightAboveGround = -1.0f;
        EXPECT_EQ(unit.TerrainTypeHere(), c.terrain == 39 ? 9 : 25);
        // The ground setting changes what is reported for the water, from 25 to 27, but not for
        // the road under deck 39. It is put back to 0 because the services outlive this pass of
        // the loop.
        services.ground = 7;
        EXPECT_EQ(unit.TerrainTypeHere(), c.terrain == 39 ? 9 : 27);
        services.ground = 0;
    }
}

TEST_F(UnitQueriesTest, ThreatFallsWithDistanceAndSight)
{
    PaintBuilder b(10, 10);
    b.AllLevels(2);
    UseMap(b);
    TestUnit* unit = Add(new TestUnit);
    unit->x = 100.0f;
    unit->y = 100.0f;
    unit->inPlay = true;
    unit->spotLevel = kSpotSeen;
    unit->estimate = 10.0f;
    const uint8_t knowledge[2] = {1, 1};
    // The unit is 85, then 50, then 20 away. The expected values fit (80 - distance) * 0.02 held
    // between 0 and 1: 50 away gives 0.6 of the estimate, or 6, and 20 away gives the full 10
    // rather than 12.
    EXPECT_EQ(unit->ThreatAtPoint(185.0f, 100.0f, knowledge), 0.0f);
    EXPECT_FLOAT_EQ(unit->ThreatAtPoint(150.0f, 100.0f, knowledge), 10.0f * 30.0f * 0.02f);
    EXPECT_FLOAT_EQ(unit->ThreatAtPoint(120.0f, 100.0f, knowledge), 10.0f);
    // Unknown to the other side: a token threat.
    unit->spotLevel = kSpotContact;
    const uint8_t unaware[2] = {0, 0};
    EXPECT_FLOAT_EQ(unit->ThreatAtPoint(120.0f, 100.0f, unaware), 0.001f);
    // Artillery gives no threat at a distance where the seen unit above gave its full estimate.
    unit->weaponClass = kWeaponClassArtillery;
    EXPECT_EQ(unit->ThreatAtPoint(120.0f, 100.0f, knowledge), 0.0f);
}

TEST_F(UnitQueriesTest, LossAndScoreValues)
{
    TestUnit unit;
    unit.estimate = 40.0f;
    unit.men = 10;
    unit.inPlay = false;
    // Out of play without having left the map, the unit counts as a complete loss.
    EXPECT_FLOAT_EQ(unit.LossValue(), 40.0f);
    // Left by the friendly edge with half its men: half its value.
    unit.offMapState = 2;
    unit.casualties = 5;
    EXPECT_FLOAT_EQ(unit.LossValue(), 20.0f);
    bool friendly = false;
    unit.countsForScore = true;
    EXPECT_FLOAT_EQ(unit.ScoreValue(&friendly, false), 92.0f);
    EXPECT_TRUE(friendly);
    unit.countsForScore = false;
    EXPECT_EQ(unit.ScoreValue(nullptr, false), 0.0f);
    // With no men the share of losses would be 0 / 0; the value must come out as 0, not as NaN.
    unit.men = 0;
    unit.casualties = 0;
    EXPECT_EQ(unit.LossValue(), 0.0f);
    int32_t type = -1;
    unit.typeIndex = 17;
    EXPECT_EQ(unit.KindAndType(&type), kUnitKindInfantry);
    EXPECT_EQ(type, 17);
    unit.kind = kUnitKindAircraft;
    // The type is written for infantry but left alone for an aircraft, so a caller has to set it
    // beforehand, as the -1 does here.
    type = -1;
    EXPECT_EQ(unit.KindAndType(&type), kUnitKindAircraft);
    EXPECT_EQ(type, -1);
}

TEST_F(UnitQueriesTest, Designations)
{
    TestUnit unit;
    // Letters past Z wrap round by 26 when shown, so 'Z' + 4 reads as D. A letter of 0 means no
    // designation and gives empty text, whatever the number.
    const struct {
        int32_t letter, number;
        const char* text;
    } cases[] = {{'B', 3, "B-3"}, {'Z' + 1, 2, "A-2"}, {'Z' + 4, 0, "D-0"}, {0, 5, ""}, {'T', 0x7F, "T-127"}};
    for (const auto& c : cases) {
        unit.SetDesignation(c.letter, c.number);
        PString15 text;
        unit.FormatDesignation(text);
        EXPECT_EQ(std::string(text.View()), c.text) << c.letter;
    }
    // Every call uses up a number, even for the same unit: the first takes 0, the second replaces
    // it with 1, and the counter is left at 2.
    unit.AssignDesignation();
    unit.AssignDesignation();
    EXPECT_EQ(unit.designation, 1);
    EXPECT_EQ(unit.Context().Naming().nextUnitNumber, 2);
}

// A unit numbers and names from the battle it belongs to, not from the one
// in force; a unit of none from the one in force.
TEST_F(UnitQueriesTest, UnitsAreNamedByTheirOwnBattle)
{
    // Declared before the unit linked to it, so it is destroyed after that unit.
    NullUnitServices other;
    other.Naming().nextUnitNumber = 40;
    TestUnit linked;
    linked.LinkContext(&other);
    TestUnit loose;
    ASSERT_TRUE(linked.HasContext());
    EXPECT_FALSE(loose.HasContext());
    EXPECT_EQ(&loose.Context(), &GetUnitServices());

    // Read before either unit is numbered, so that the check holds whatever the counter starts
    // from.
    const int32_t inForce = GetUnitServices().Naming().nextUnitNumber;
    linked.AssignDesignation();
    loose.AssignDesignation();
    EXPECT_EQ(linked.designation, 40);
    EXPECT_EQ(other.Naming().nextUnitNumber, 41);
    EXPECT_EQ(loose.designation, inForce);
    EXPECT_EQ(GetUnitServices().Naming().nextUnitNumber, inForce + 1);

    // A surname taken in one battle stays free in the other.
    linked.PickSurname();
    const int32_t nat = linked.Nationality();
    // These stop the test when the nationality is out of range, because it indexes the surname
    // table next.
    ASSERT_GE(nat, 0);
    ASSERT_LT(nat, kSurnameNations);
    EXPECT_TRUE(other.Naming().surnameUsed[nat][linked.nameIndex]);
    EXPECT_FALSE(GetUnitServices().Naming().surnameUsed[nat][linked.nameIndex]);

    // Leaving the battle, it asks the one in force again.
    linked.LinkContext(nullptr);
    EXPECT_EQ(&linked.Context(), &GetUnitServices());
}

TEST_F(UnitQueriesTest, InfantryDesignationsBySide)
{
    auto make = [&](int32_t type, int32_t force) {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
    };
    auto text = [](Infantry* unit) {
        PString15 t;
        unit->FormatDesignation(t);
        return std::string(t.View());
    };
    // The counters belong to the services, so they are reset first. The expected names then depend
    // on the order of the calls below: the headquarters gets B-0 and the next squad B-1.
    ResetDesignationCounters();
    DesignationCounters& counters = GetUnitServices().Naming().designations;
    Infantry* platoonHq = make(0, 0);
    platoonHq->AssignDesignation();
    EXPECT_EQ(text(platoonHq), "B-0");
    Infantry* squad = make(3, 0);
    squad->AssignDesignation();
    EXPECT_EQ(text(squad), "B-1");
    Infantry* team = make(11, 0);
    team->AssignDesignation();
    EXPECT_EQ(text(team), "T-1");
    Infantry* companyHq = make(1, 0);
    companyHq->AssignDesignation();
    EXPECT_EQ(text(companyHq), "A-0");
    // The German side counts apart.
    Infantry* germanTeam = make(179, 6);
    germanTeam->AssignDesignation();
    EXPECT_EQ(text(germanTeam), "T-1");

    // Company letters skip T and V (and A after Z).
    const struct {
        int32_t from, to;
    } letters[] = {{'S', 'U'}, {'U', 'W'}, {'A', 'B'}, {'Z', 'Z' + 2}};
    for (const auto& l : letters) {
        // Each new platoon headquarters moves the letter on. The counter itself is not wrapped:
        // after Z it skips 'Z' + 1, which would show as A, and stops at 'Z' + 2, which shows as B.
        counters.companyLetter[1] = l.from;
        platoonHq->AssignDesignation();
        EXPECT_EQ(counters.companyLetter[1], l.to) << static_cast<char>(l.from);
    }

    // Half squads: the second half, standing before its partner in the list,
    // leaves the number to the first and shows b.
    counters.companyLetter[1] = 'C';
    counters.platoonNumber[1] = 4;
    Infantry* half = make(3, 0);
    // The halves point at each other, and only the first draws a number. Whichever is asked first,
    // the pair must use up one number, so the counter goes from 4 to 5.
    squad->splitPartner = half;
    squad->isFirstHalf = true;
    half->splitPartner = squad;
    half->AssignDesignation();
    squad->AssignDesignation();
    EXPECT_EQ(text(squad), "C-4a");
    EXPECT_EQ(text(half), "C-4b");
    EXPECT_EQ(counters.platoonNumber[1], 5);
}

// A team's height is kept between its moves like any unit's: a move, a
// storey, a change of the ground under it and another map in its place
// each give the height as it is.
TEST_F(UnitQueriesTest, ATeamsHeightFollowsItsMovesItsStoreyAndTheGround)
{
    // Levels rise by 2 per column, so going from x = 21 in column 1 to x = 45 in column 2 must
    // change the height.
    PaintBuilder b(4, 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            b.Level(x, y, 2 * x);
    BattleMap& map = UseMap(b);
    Infantry team;
    team.x = 21.0f;
    team.y = 30.0f;
    EXPECT_EQ(team.Elevation(), map.GroundHeightAt(21.0f, 30.0f));
    team.x = 45.0f;
    const float ground = map.GroundHeightAt(45.0f, 30.0f);
    ASSERT_NE(ground, map.GroundHeightAt(21.0f, 30.0f));
    EXPECT_EQ(team.Elevation(), ground);
    // Only the storey changes here, not the position, so a height kept for the position alone
    // would be out of date.
    team.heightAboveGround = 1.0f;
    const float upstairs = team.Elevation();
    EXPECT_GT(upstairs, ground);
    team.heightAboveGround = 0.0f;
    // A bridge deck over the coarse cell raises the ground under the team.
    map.FillFineCell(2, 1, 39, ground + 9.0f);
    // Neither the team nor its storey has changed since the ground was raised, so the new height
    // can come only from noticing the change in the map. The assertion makes sure that the ground
    // really rose.
    const float raised = map.GroundHeightAt(45.0f, 30.0f);
    ASSERT_GT(raised, ground + 8.0f);
    EXPECT_EQ(team.Elevation(), raised);
    PaintBuilder flat(4, 4);
    flat.AllLevels(5);
    // Replaces the map while the team stays where it is, so a height kept from the old map must
    // not survive.
    BattleMap& other = UseMap(flat);
    ASSERT_NE(other.GroundHeightAt(45.0f, 30.0f), raised);
    EXPECT_EQ(team.Elevation(), other.GroundHeightAt(45.0f, 30.0f));
}
