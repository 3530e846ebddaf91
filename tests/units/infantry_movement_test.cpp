/*
 * Checks how infantry moves on foot: speed by terrain and mode, fatigue, the choice of move mode,
 * single steps along a path, stairs, crowding and upper-floor orders. Each test puts teams on the
 * map, sets their fields directly, calls the method under test and compares the result with
 * figures worked out by hand. Terrain, ground state and game phase come from the shared services
 * object, so a hook or flag set there holds for the following checks until it is overwritten.
 * Changes to the unit tables by SetInt are followed by Reload before the figures that depend on
 * them are read.
 */
#include <cmath>

#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kHeavyHowitzer = 23;    // transport class 7
// The product is about 0.01118, so a speed figure of 3.5 gives a step of about 0.0391 metres. Most
// distances below are built from this step.
constexpr float kMetresPerTick = 0.4473f * 0.025f;

}  // namespace

// The builder is a member, so it lives as long as the fixture does; a second call of Ground()
// replaces it and hands over a new map.
class InfantryMovementTest : public UnitFixture {
protected:
    BattleMap& Ground()
    {
        builder_ = std::make_unique<PaintBuilder>(20, 10);
        builder_->AllLevels(2);
        return UseMap(*builder_);
    }

    // The cast yields null for a unit that is not Infantry and the result is used unchecked, so
    // the type must be an infantry one. The last argument, 3, is the skill that the fatigue
    // figures rely on.
    Infantry* Team(int32_t type, float px = 200.0f, float py = 100.0f)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, kUsForce, 3)));
        unit->x = px;
        unit->y = py;
        return unit;
    }

    // Replaces the whole path by a single point. The point is reset first, so that flags such as
    // upperLevel do not survive from an earlier path; set them after this call.
    void Path(Infantry& unit, float px, float py, int32_t kind)
    {
        unit.waypointCount = 1;
        unit.waypoints[0] = Waypoint{};
        unit.waypoints[0].x = px;
        unit.waypoints[0].y = py;
        unit.waypoints[0].moveKind = kind;
        unit.waypoints[0].secondKind = 1;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(InfantryMovementTest, SpeedByMobilityModeAndTerrain)
{
    Ground();
    Infantry* gun = Team(kHeavyGun);
    EXPECT_EQ(gun->MobilityClass(), 1);
    EXPECT_FLOAT_EQ(gun->Speed(nullptr), 0.63f * kMetresPerTick);
    gun->moveMode = kMoveCrawl;
    // Crawling multiplies the gun's own figure: 0.63 x 0.2 x 0.01118 is about 0.0014 metres a
    // step.
    EXPECT_FLOAT_EQ(gun->Speed(nullptr), 0.63f * 0.2f * kMetresPerTick);

    Infantry* squad = Team(kRifleSquad);
    squad->moveMode = kMoveRun;
    services.terrainAt = [](float, float) { return 8; };  // road
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), 8.0f * kMetresPerTick * 1.111f);
    services.terrainAt = [](float, float) { return 16; };  // field
    services.ground = 8;                                    // deep snow
    // Terrain and ground factors multiply: 8 x 0.01118 is 0.0895, times 0.7 for the field and 0.25
    // for the snow leaves about 0.0157.
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), 8.0f * kMetresPerTick * 0.7f * 0.25f);
    services.ground = 5;
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), 8.0f * kMetresPerTick * 0.7f * 0.5f);
    services.terrainAt = [](float, float) { return 8; };  // a road stays a road in mud
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), 8.0f * kMetresPerTick * 1.111f);
    // Back to ground state 0, so that the checks below depend on the terrain type alone.
    services.ground = 0;

    // A team of speed class 1 cannot enter obstacles at all; others slow down.
    for (int32_t type : {4, 5, 6, 7, 12, 19, 26, 28, 29, 30}) {
        services.terrainAt = [type](float, float) { return type; };
        // Compared exactly: a blocked team gets a true zero, not merely a very small speed.
        EXPECT_EQ(gun->Speed(nullptr), 0.0f) << type;
        EXPECT_GT(squad->Speed(nullptr), 0.0f) << type;
    }
    // These types stop even the running squad that got through each obstacle above.
    for (int32_t type : {24, 25, 35, 43}) {
        services.terrainAt = [type](float, float) { return type; };
        EXPECT_EQ(squad->Speed(nullptr), 0.0f) << type;
    }
    // Buildings: only foot infantry.
    services.terrainAt = [](float, float) { return 32; };
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), 8.0f * kMetresPerTick * 0.5f);
    Infantry* towed = Team(kHeavyHowitzer);
    EXPECT_EQ(towed->Speed(nullptr), 0.0f);
}

// Speed() takes the terrain two steps ahead along the heading, and leaves the point it looked at
// in gSpeedProbeX and gSpeedProbeY. The squad stands at exactly 200, where the hook still reports
// type 0; the probe at about 200.078 reports type 5 and brings in the factor 0.035.
TEST_F(InfantryMovementTest, LookAheadJudgesTheTerrainAhead)
{
    Ground();
    Infantry* squad = Team(kRifleSquad);
    squad->heading = 0.0f;
    // Wire just ahead of the squad, open ground under it.
    services.terrainAt = [](float px, float) { return px > 200.0f ? 5 : 0; };
    const float d = 3.5f * kMetresPerTick;
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), d * 0.035f);
    EXPECT_FLOAT_EQ(gSpeedProbeX, 200.0f + 2.0f * d);
    // Without a valid position there is no looking ahead: the probe falls on the squad itself, and
    // the full step d comes back.
    squad->positionValid = false;
    EXPECT_FLOAT_EQ(squad->Speed(nullptr), d);
    EXPECT_EQ(gSpeedProbeX, squad->x);
    EXPECT_EQ(gSpeedProbeY, squad->y);
}

// Each threshold belongs to the level above it: 9.99 is still level 0, while 10.0 is level 1. The
// rows run in rising order because each pass starts from the level the last one left.
TEST_F(InfantryMovementTest, FatigueLevels)
{
    Infantry* squad = Team(kRifleSquad);
    squad->moveMode = kMoveFast;  // no change
    const struct {
        float fatigue;
        int32_t level;
    } cases[] = {{0.0f, 0}, {9.99f, 0}, {10.0f, 1}, {59.99f, 1}, {60.0f, 2}, {100.0f, 3}, {199.9f, 3}, {200.0f, 4}};
    for (const auto& c : cases) {
        squad->fatigue = c.fatigue;
        // Cleared by hand before each update, so that the flag tells of this pass alone. Going
        // from 10.0 to 59.99 must leave it false, going on to 60.0 must raise it.
        gUnitStateChanged = false;
        const int32_t before = squad->fatigueLevel;
        squad->UpdateFatigue();
        EXPECT_EQ(squad->fatigueLevel, c.level) << c.fatigue;
        EXPECT_EQ(gUnitStateChanged, before != c.level) << c.fatigue;
    }
    // Rest never goes below 0; running tires, four times as fast with the
    // type's flag.
    squad->moveMode = kMoveNone;
    // Less than one update of rest takes away, so the result shows the clamp at 0 and not a
    // negative remainder.
    squad->fatigue = 0.001f;
    squad->UpdateFatigue();
    EXPECT_EQ(squad->fatigue, 0.0f);
    squad->moveMode = kMoveRun;
    squad->UpdateFatigue();
    const float running = squad->fatigue;
    // 9 x 0.0007 is 0.0063, and with 0.0138333 one running update adds about 0.0201.
    EXPECT_NEAR(running, 9.0f * 0.0007f + 0.0138333f, 1e-7f);  // skill 3
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kMovementFlags, 2, 1);
    ASSERT_TRUE(Reload());
    // Starts from nought like the first measurement, so the two results differ only by the flag.
    // The squad made before the reload must already follow the new table value.
    squad->fatigue = 0.0f;
    squad->UpdateFatigue();
    EXPECT_FLOAT_EQ(squad->fatigue, 4.0f * running);
}

TEST_F(InfantryMovementTest, RestFromNoFatigue)
{
    // A rested team resting stays at nought (never at minus nought), unless
    // a skill below -8 makes its rest tire it.
    Infantry* squad = Team(kRifleSquad);
    // Skills -7 and -8 sit at the edge where rest still does no harm. At -12, four below -8, each
    // update adds 4 x 0.00085 = 0.0034.
    const struct {
        int32_t mode;
        int32_t experience;
        float before;
        float after;
    } cases[] = {
        {kMoveNone, 3, 0.0f, 0.0f},       {kMoveStayHidden, 0, -0.0f, 0.0f}, {kMoveNone, -7, 0.0f, 0.0f},
        {kMoveStayHidden, -8, 0.0f, 0.0f}, {kMoveNone, -12, 0.0f, 4.0f * 0.00085f},
    };
    for (const auto& c : cases) {
        squad->moveMode = c.mode;
        squad->experience = c.experience;
        squad->fatigue = c.before;
        squad->UpdateFatigue();
        EXPECT_FLOAT_EQ(squad->fatigue, c.after) << c.experience;
        // The comparison above takes 0.0 and -0.0 as equal, so the sign needs a check of its own.
        EXPECT_FALSE(std::signbit(squad->fatigue)) << c.experience;
        EXPECT_EQ(squad->fatigueLevel, 0) << c.experience;
    }
}

// The ordered mode is only a wish: stress, fatigue, command delay, cover and surrender can each
// replace it. The last row repeats "pinned and tired" with surrender added, which turns the crawl
// into a fast move.
TEST_F(InfantryMovementTest, MoveModes)
{
    Ground();
    const struct {
        const char* what;
        float stress, fatigue, commandDelay;
        int32_t order;
        bool woods, surrendered, target;
        int32_t mode;
    } cases[] = {
        {"ordered move", 0.0f, 0.0f, 0.0f, kMoveFast, false, false, false, kMoveFast},
        {"waiting for its orders", 0.0f, 0.0f, 3.0f, kMoveFast, false, false, false, kMoveNone},
        {"waiting, under stress", 5.0f, 0.0f, 3.0f, kMoveFast, false, false, false, kMoveStayHidden},
        {"tired runner", 0.0f, 150.0f, 0.0f, kMoveRun, false, false, false, kMoveFast},
        {"exhausted sneak", 0.0f, 250.0f, 0.0f, kMoveSneak, false, false, false, kMoveFast},
        {"shaken in the open", 15.0f, 0.0f, 0.0f, kMoveFast, false, false, false, kMoveRun},
        {"pinned and tired", 150.0f, 150.0f, 0.0f, kMoveFast, false, false, false, kMoveCrawl},
        {"routed in woods", 600.0f, 0.0f, 0.0f, kMoveFast, true, false, false, kMoveRun},
        {"panicked in woods", 250.0f, 0.0f, 0.0f, kMoveFast, true, false, false, kMoveStayHidden},
        {"panicked and surrendered", 250.0f, 0.0f, 0.0f, kMoveFast, true, true, false, kMoveNone},
        {"pinned, surrendered, tired", 150.0f, 150.0f, 0.0f, kMoveFast, false, true, false, kMoveFast},
    };
    for (const auto& c : cases) {
        services.terrainAt = [&c](float, float) { return c.woods ? 14 : 0; };
        Infantry* squad = Team(kRifleSquad);
        squad->stress = c.stress;
        squad->fatigue = c.fatigue;
        squad->moveMode = kMoveFast;
        // Derives fatigueLevel from the fatigue just set; 150 gives level 3 and 250 level 4. The
        // mode is kMoveFast at this point because that one leaves the fatigue itself unchanged.
        squad->UpdateFatigue();
        squad->commandDelay = c.commandDelay;
        squad->surrendered = c.surrendered;
        Path(*squad, 400.0f, 100.0f, c.order);
        EXPECT_EQ(squad->ChooseMoveMode(false), c.mode) << c.what;
    }
}

TEST_F(InfantryMovementTest, ArrivalWithinReach)
{
    Ground();
    Infantry* squad = Team(kRifleSquad, 100.0f, 100.0f);
    squad->heading = 0.0f;
    squad->moveMode = kMoveFast;
    // The reach is s / sqrt(0.9), about 1.054 steps or 0.0413 metres. The margin of 0.1 % used on
    // either side is about 0.00004 metres, only a few float steps at coordinates near 100, so it
    // cannot shrink much further.
    const float s = 3.5f * kMetresPerTick;
    // Just beyond s / sqrt(0.9): one step, not there yet.
    Path(*squad, 100.0f + s / std::sqrt(0.9f) * 1.001f, 100.0f, kMoveFast);
    squad->MoveStep();
    EXPECT_EQ(squad->waypointCount, 1);
    EXPECT_FLOAT_EQ(squad->x, 100.0f + s);
    EXPECT_TRUE(squad->hasMoved);
    // Within reach: it stands exactly on the point.
    Path(*squad, squad->x + s / std::sqrt(0.9f) * 0.999f, 100.0f, kMoveFast);
    // Read before the step, since arrival takes the point off the path.
    const float wx = squad->waypoints[0].x;
    squad->MoveStep();
    EXPECT_EQ(squad->waypointCount, 0);
    // The point is slightly more than one step away, so a plain step would fall short; only
    // setting the team onto the point gives exact equality.
    EXPECT_EQ(squad->x, wx);
}

TEST_F(InfantryMovementTest, StairsDownBeforeWalkingOff)
{
    Ground();
    Infantry* squad = Team(kRifleSquad, 105.0f, 105.0f);
    squad->heightAboveGround = 1.0f;
    squad->moveMode = kMoveFast;
    Path(*squad, 150.0f, 105.0f, kMoveFast);  // another cell
    int32_t ticks = 0;
    // The limit of 1000 keeps a team that never gets down from hanging the test.
    while (squad->heightAboveGround > 0.0f && ticks < 1000) {
        squad->MoveStep();
        ++ticks;
        EXPECT_EQ(squad->x, 105.0f);
    }
    // 400 steps of 0.0025 a storey; in float the 400th leaves a remainder.
    EXPECT_EQ(ticks, 401);
    squad->MoveStep();
    EXPECT_GT(squad->x, 105.0f);
}

TEST_F(InfantryMovementTest, ClimbingOnArrivalButNotOnRubble)
{
    Ground();
    for (const int32_t terrain : {0, 19}) {
        services.terrainAt = [terrain](float, float) { return terrain; };
        Infantry* squad = Team(kRifleSquad, 105.0f, 105.0f);
        squad->moveMode = kMoveFast;
        // 5 millimetres away, so the first MoveStep() already counts as arrival and what follows
        // is climbing alone.
        Path(*squad, 105.005f, 105.0f, kMoveFast);  // within a step, also on rubble
        squad->waypoints[0].upperLevel = true;
        squad->MoveStep();
        if (terrain == 19) {
            EXPECT_EQ(squad->waypointCount, 0);
            EXPECT_EQ(squad->heightAboveGround, 0.0f);
            continue;
        }
        EXPECT_EQ(squad->waypointCount, 1);  // stays until upstairs
        EXPECT_FLOAT_EQ(squad->heightAboveGround, 0.0025f);
        // Starts at 1 because the step before the loop has already climbed 0.0025.
        int32_t ticks = 1;
        while (squad->heightAboveGround < 1.0f && ticks < 1000) {
            squad->MoveStep();
            ++ticks;
        }
        EXPECT_EQ(ticks, 401);
        EXPECT_EQ(squad->heightAboveGround, 1.0f);
        // Reaching the floor and dropping the point are separate steps: call 401 completes the
        // height, call 402 ends the path.
        EXPECT_EQ(squad->waypointCount, 1);
        squad->MoveStep();
        EXPECT_EQ(squad->waypointCount, 0);
    }
}

TEST_F(InfantryMovementTest, ABurningWaypointIsGivenUp)
{
    // Painted here because Ground() makes a map without fire. The burning square begins at x =
    // 120, as the two checks on either side of that edge confirm.
    builder_ = std::make_unique<PaintBuilder>(20, 10);
    builder_->AllLevels(2);
    builder_->Fire(6, 5, 3);
    BattleMap& map = UseMap(*builder_);
    ASSERT_TRUE(map.FireLevelAt(130.0f, 110.0f, nullptr));
    // The probe two steps ahead lies in the fire, the team itself not.
    const float d = 3.5f * kMetresPerTick;
    Infantry* squad = Team(kRifleSquad, 120.0f - d, 110.0f);
    ASSERT_FALSE(map.FireLevelAt(squad->x, squad->y, nullptr));
    ASSERT_TRUE(map.FireLevelAt(120.0f + d, 110.0f, nullptr));
    squad->heading = 0.0f;
    squad->moveMode = kMoveFast;
    squad->waypointCount = 2;
    // The values follow the declaration order of Waypoint, so a member inserted there shifts them.
    squad->waypoints[0] = {130.0f, 110.0f, 0.0f, kMoveFast, 0, false, false};
    squad->waypoints[1] = {119.0f, 150.0f, 0.0f, kMoveFast, 1, false, false};
    squad->MoveStep();
    EXPECT_EQ(squad->speed, 0.0f);
    ASSERT_EQ(squad->waypointCount, 1);
    // The 150 identifies the second point, which has moved up to the front.
    EXPECT_EQ(squad->waypoints[0].y, 150.0f);
    EXPECT_FLOAT_EQ(squad->x, 120.0f - d);
}

// With ten men and a load of 100, two casualties leave a cap of 70. A stock of 60 + 10 just meets
// it and stays, while 80 + 20 is cut to a sum of 70.
TEST_F(InfantryMovementTest, AWeakenedCrewLeavesAmmunitionBehind)
{
    Ground();
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kMen, 2, 10);
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kAmmunitionLoad, 2, 100);
    ASSERT_TRUE(Reload());
    const struct {
        int32_t casualties;
        int16_t before[5];
        int32_t total;
    } cases[] = {
        {2, {60, 10, 0, 0, 0}, 70},   // within the cap of 70
        {2, {80, 20, 0, 0, 0}, 70},   // scaled down
        {0, {80, 20, 0, 0, 0}, 100},  // nobody lost
        {8, {80, 20, 0, 0, 0}, 0},    // more lost than the load allows: nothing, not a wrap
    };
    for (const auto& c : cases) {
        Infantry* team = Team(kMachineGunTeam);
        team->casualties = c.casualties;
        for (int32_t k = 0; k < 5; ++k)
            team->ammunition[k] = c.before[k];
        team->LeaveAmmunitionBehind();
        int32_t total = 0;
        for (int16_t count : team->ammunition) {
            // Checked for each kind, since a negative count could hide behind a correct total.
            EXPECT_GE(count, 0);
            total += count;
        }
        EXPECT_EQ(total, c.total) << c.casualties;
    }
}

TEST_F(InfantryMovementTest, TeamsCrowdingEachOtherApart)
{
    Ground();
    Infantry* a = Team(kMachineGunTeam, 200.0f, 100.0f);  // radius 4 x 0.6667 outside
    Infantry* b = Team(kMachineGunTeam, 202.0f, 100.0f);
    // 4 x 0.6667 = 2.6668. The first two teams stand 2 metres apart and so crowd each other; the
    // third is 4 metres from the nearer one and does not.
    EXPECT_NEAR(a->CrowdRadius(), 2.6668f, 1e-4f);
    EXPECT_EQ(a->IsCrowdedAt(a->x, a->y, 0.0f), b);
    EXPECT_EQ(a->IsCrowdedAt(a->x, a->y, 1.0f), nullptr);  // another floor
    Infantry* far = Team(kMachineGunTeam, 206.0f, 100.0f);
    EXPECT_EQ(far->IsCrowdedAt(far->x, far->y, 0.0f), nullptr);
    EXPECT_TRUE(a->IsCrowdedBy(true, b));
    EXPECT_TRUE((a->waypointCount > 0) != (b->waypointCount > 0));  // one moves
    // Which of the two gives way is left open, so the test looks for the one that was given a
    // path.
    Infantry* mover = a->waypointCount > 0 ? a : b;
    Infantry* stayer = mover == a ? b : a;
    const float dx = mover->waypoints[0].x - stayer->x;
    const float dy = mover->waypoints[0].y - stayer->y;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), 2.6668f);
    // A team with a path of its own crowds nobody.
    EXPECT_EQ(mover->IsCrowdedAt(mover->x, mover->y, 0.0f), nullptr);
}

TEST_F(InfantryMovementTest, HeavyGunsMoveOnlyWhereAllowed)
{
    SetInt(dblayout::kTableInfantry, kHeavyGun, dbi::kTransportClass, 4, 9);
    ASSERT_TRUE(Reload());
    Infantry* gun = Team(kHeavyGun);
    EXPECT_FALSE(gun->CanMove());
    // Either the set-up phase or the editor lifts the ban alone, so each flag is cleared before
    // the next check.
    services.setupPhase = true;
    EXPECT_TRUE(gun->CanMove());
    services.setupPhase = false;
    services.editor = true;
    EXPECT_TRUE(gun->CanMove());
    services.editor = false;
    Infantry* squad = Team(kRifleSquad);
    squad->immobilised = true;
    EXPECT_FALSE(squad->CanMove());
}

TEST_F(InfantryMovementTest, UpperFloorOrders)
{
    Ground();
    Infantry* squad = Team(kRifleSquad);
    squad->RaiseHeightOrder(true);  // no waypoint: nothing
    EXPECT_EQ(squad->heightAboveGround, 0.0f);
    Path(*squad, 300.0f, 100.0f, kMoveFast);
    squad->RaiseHeightOrder(false);
    EXPECT_FALSE(squad->waypoints[0].upperLevel);
    squad->RaiseHeightOrder(true);
    EXPECT_TRUE(squad->waypoints[0].upperLevel);
    EXPECT_FLOAT_EQ(squad->waypoints[0].groundHeight, 6.0f);
    // In the set-up phase the order takes effect at once, with no climb of 0.0025 a step.
    services.setupPhase = true;
    squad->RaiseHeightOrder(true);
    EXPECT_EQ(squad->heightAboveGround, 1.0f);
    const float ground = services.map->GroundHeightAt(squad->x, squad->y);
    // heightAboveGround counts storeys: 1.0 adds 6 to the elevation.
    EXPECT_FLOAT_EQ(squad->Elevation(), ground + 6.0f);
}
