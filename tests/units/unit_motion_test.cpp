/*
 * Checks how a unit turns, gets round a blocked path, looks ahead along it and is moved during
 * playback. The units stand on a level map and take their ground speed from a function the test
 * supplies, so a test decides where the way is free. When the recovery of a blocked path needs a
 * search, it goes through the globally installed hooks, which hand out prepared routes and check
 * that cost maps are built before a search and released after it. Many cases also check that trial
 * moves leave the unit where it stood.
 */
#include <array>
#include <cmath>
#include <deque>
#include <optional>

#include "unit_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// A unit with a turn rate that records the waypoints put in front of its
// path.
class MotionUnit : public TestUnit {
public:
    using TestUnit::TestUnit;
    // In degrees. FaceTowardPoint snaps to a bearing within this amount and otherwise sets the
    // turn rate to plus or minus it.
    float rate = 3.0f;
    float TurnRate() override { return rate; }
    void InsertWaypoint(Unit* threat, int32_t moveKind, bool insert, float px, float py) override
    {
        (void)threat;
        // The record holds the move kind, the insert flag as 1 or 0, and the point cut to whole
        // numbers, such as "InsertWaypoint 3 1 91,100". The path itself is left alone, so waypoint
        // counts in these tests do not include the inserted point.
        calls.push_back("InsertWaypoint " + std::to_string(moveKind) + " " + std::to_string(insert) + " " +
                        std::to_string(static_cast<int>(px)) + "," + std::to_string(static_cast<int>(py)));
    }
};

// The path search with scripted answers; every build of the cost maps must
// be released before the next.
class ScriptedPathHooks : public NullUnitAiHooks {
public:
    // The object installs itself as a plain global pointer and its end sets that pointer to null,
    // not to what was there before. One such object at a time, and it must live through every call
    // that may search.
    ScriptedPathHooks() { SetUnitAiHooks(this); }
    ~ScriptedPathHooks() override { SetUnitAiHooks(nullptr); }

    void BuildCostMaps(int32_t ownSideFlag, int32_t movementClass) override
    {
        // These checks do not stop the test, so a broken order is reported and the counters still
        // run on.
        EXPECT_FALSE(built) << "built twice";
        built = true;
        ++builds;
        lastSideFlag = ownSideFlag;
        lastClass = movementClass;
    }
    bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) override
    {
        (void)unit;
        EXPECT_TRUE(built) << "search without cost maps";
        // Recorded before the answer is chosen, so failed searches are counted too.
        searches.push_back({fromX, fromY, toX, toY});
        // An exhausted queue and an empty entry both mean that no route was found; in both cases
        // the caller's path is not written. The empty entry allows a failure to come before a
        // success.
        if (routes.empty())
            return false;
        std::optional<UnitPath> route = routes.front();
        routes.pop_front();
        if (!route)
            return false;
        path = *route;
        return true;
    }
    void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) override
    {
        // This replaces the whole path, unlike ReplaceFirstWaypointWithPath, which keeps the rest.
        // Each waypoint is reset first, so no mark or flag of the old path survives in the new
        // one.
        stored.push_back(moveKind);
        unit.waypointCount = path.count;
        for (int32_t i = 0; i < path.count; ++i) {
            unit.waypoints[i] = Waypoint{};
            unit.waypoints[i].x = path.x[i];
            unit.waypoints[i].y = path.y[i];
            unit.waypoints[i].moveKind = moveKind;
        }
    }
    void ReleaseCostMaps() override
    {
        EXPECT_TRUE(built) << "released without a build";
        built = false;
        ++releases;
    }

    static UnitPath Route(std::initializer_list<std::pair<float, float>> points)
    {
        // Appending relies on a new UnitPath having a count of 0.
        UnitPath path;
        for (auto [px, py] : points) {
            path.x[path.count] = px;
            path.y[path.count] = py;
            ++path.count;
        }
        return path;
    }

    std::deque<std::optional<UnitPath>> routes;
    std::vector<std::array<float, 4>> searches;
    std::vector<int32_t> stored;
    bool built = false;
    int32_t builds = 0;
    int32_t releases = 0;
    int32_t lastSideFlag = -1;
    int32_t lastClass = -1;
};

// Points are stored as given, and the end mark in secondKind is not added: a test that depends on
// it must pass it to At.
void SetWaypoints(Unit& unit, std::initializer_list<Waypoint> points)
{
    unit.waypointCount = 0;
    for (const Waypoint& w : points)
        unit.waypoints[unit.waypointCount++] = w;
}

Waypoint At(float px, float py, int32_t moveKind = kMoveFast, int32_t mark = 0)
{
    Waypoint w;
    w.x = px;
    w.y = py;
    w.moveKind = moveKind;
    w.secondKind = mark;
    // Set on purpose to differ from what the recovery writes: a waypoint found with false here is
    // a new one, not one of the test's own.
    w.hideAtEnd = true;
    return w;
}

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

}  // namespace

class MotionTest : public UnitFixture {
protected:
    // The base fixture must be ready before the map is handed to it. The builder is a member, so
    // it lives as long as the test using that map.
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(10, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
    }

    MotionUnit* Piece(int32_t unitKind = kUnitKindInfantry, float px = 100.0f, float py = 100.0f)
    {
        auto* unit = Add(new MotionUnit(unitKind));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        // The budget of re-plans for the turn, full at 5, and a last re-plan far in the past. With
        // these a re-plan goes to the search; a test that wants it refused lowers one or the
        // other.
        unit->pathFlag = 5;
        unit->turnStartValue = -9999;
        return unit;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(MotionTest, FacingAPointTurnsByTheRateOrSnapsWithinIt)
{
    struct Case {
        const char* name;
        float bearing;
        bool reverse;
        bool within;
        float heading;
        float rate;
    };
    // The hull starts at 0 and may turn 3 degrees. Bearing 190 is 170 degrees to the right, hence
    // a negative rate. In reverse the hull's goal is the opposite bearing: for 170 that is 350,
    // ten degrees to the right, and for 178 it is 358, near enough to snap.
    const Case cases[] = {
        {"bearing 2 snaps and stops", 2.0f, false, true, 2.0f, 0.0f},
        {"bearing 10 turns left", 10.0f, false, false, 0.0f, 3.0f},
        {"bearing 350 turns right", 350.0f, false, false, 0.0f, -3.0f},
        {"bearing 190 turns right the short way", 190.0f, false, false, 0.0f, -3.0f},
        {"reversing at a point straight behind needs no turn", 180.0f, true, true, 0.0f, 0.0f},
        {"reversing snaps the hull to the point's opposite", 178.0f, true, true, 358.0f, 0.0f},
        {"reversing toward 170 turns the hull right", 170.0f, true, false, 0.0f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionUnit* unit = Piece();
        unit->heading = 0.0f;
        // A turn is already under way, so stopping it is a change too. That is why the flag is
        // expected even where the heading stays at 0.
        unit->turnRate = 1.5f;
        gUnitStateChanged = false;
        const float px = unit->x + 50.0f * static_cast<float>(std::cos(c.bearing * kDegrees));
        const float py = unit->y + 50.0f * static_cast<float>(std::sin(c.bearing * kDegrees));
        // Out of reach, the call sets the turn rate but leaves the heading where it was.
        EXPECT_EQ(unit->FaceTowardPoint(px, py, c.reverse), c.within);
        EXPECT_NEAR(unit->heading, c.heading, 1e-3);
        EXPECT_EQ(unit->turnRate, c.rate);
        EXPECT_TRUE(gUnitStateChanged);
    }
    // Already facing the point: nothing changes.
    MotionUnit* unit = Piece();
    unit->heading = 90.0f;
    gUnitStateChanged = false;
    EXPECT_TRUE(unit->FaceTowardPoint(unit->x, unit->y + 30.0f, false));
    EXPECT_EQ(unit->heading, 90.0f);
    EXPECT_FALSE(gUnitStateChanged);
}

TEST_F(MotionTest, DetourTriesWideningOffsetsOnBothSides)
{
    // The narrow search ends at 90 degrees with 22 trials, the wide one at 172.5 with 44; at each
    // width the positive side comes first.
    for (bool narrow : {true, false}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        MotionUnit* unit = Piece();
        unit->heading = 40.0f;
        SetWaypoints(*unit, {At(150.0f, 100.0f)});
        std::vector<float> offsets;
        // A speed of 0 ends a trial at its first step, so each heading is asked about once. The
        // trial heading is written to the unit itself and is not wrapped into 0 to 360, which lets
        // the difference give the offset directly.
        unit->speedAt = [&](float, float) {
            offsets.push_back(unit->heading - 40.0f);
            return 0.0f;
        };
        EXPECT_FALSE(unit->RecoverBlockedPath(true, narrow, true));
        std::vector<float> expected;
        for (float a = 15.0f; a <= (narrow ? 90.0f : 172.5f); a += 7.5f) {
            expected.push_back(a);
            expected.push_back(-a);
        }
        // Multiples of 7.5 are exact in binary, so the lists can be compared without a tolerance.
        EXPECT_EQ(offsets, expected);
        // The trials move the unit itself, so its place and heading have to be put back even when
        // none succeeds.
        EXPECT_EQ(unit->x, 100.0f);
        EXPECT_EQ(unit->heading, 40.0f);
        EXPECT_EQ(unit->waypoints[0].x, 150.0f);
    }
}

TEST_F(MotionTest, DetourEndsAtTheFirstFreeWalkAndStopsAtVehiclesAndTheEdge)
{
    MotionUnit* unit = Piece(kUnitKindInfantry, 100.0f, 190.0f);
    unit->heading = 0.0f;
    SetWaypoints(*unit, {At(150.0f, 190.0f, kMoveRun, 1), At(170.0f, 150.0f, kMoveRun, 1)});
    TestUnit* tank = Keep(new TestUnit(kUnitKindVehicle));
    // The walk at +15 meets a vehicle; -15 is free.
    unit->speedAt = [&](float, float) {
        // At +15 degrees the walk gains two units of y after about 7.7 units of way and so passes
        // 192. From then on the contact counts as an obstacle although the speed is still 1. The
        // heading of the other trial is -15, not 345, so the test for a positive heading keeps the
        // two apart.
        if (unit->heading > 0.0f && unit->y > 192.0f)
            gContactUnit = tank;
        return 1.0f;
    };
    EXPECT_TRUE(unit->RecoverBlockedPath(true, true, true));
    EXPECT_EQ(unit->waypointCount, 2);
    EXPECT_NEAR(unit->waypoints[0].x, 100.0f + 15.0f * std::cos(-15.0 * kDegrees), 1e-3);
    EXPECT_NEAR(unit->waypoints[0].y, 190.0f + 15.0f * std::sin(-15.0 * kDegrees), 1e-3);
    // The detour point takes over the move kind of the waypoint it replaces but not its end mark,
    // since another waypoint follows.
    EXPECT_EQ(unit->waypoints[0].moveKind, kMoveRun);
    EXPECT_EQ(unit->waypoints[0].secondKind, 0);
    EXPECT_FALSE(unit->waypoints[0].hideAtEnd);
    EXPECT_EQ(unit->waypoints[1].x, 170.0f) << "the first waypoint is replaced, the rest kept";
    EXPECT_EQ(unit->x, 100.0f);
    EXPECT_EQ(unit->y, 190.0f);
}

TEST_F(MotionTest, ForwardVehicleBacksUpBeforeItsDetour)
{
    // Both paths end with three waypoints. With two, the first is replaced and 180 remains; with
    // one, 150 is the goal itself and stays behind the detour.
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "one waypoint" : "two waypoints");
        MotionUnit* unit = Piece(kUnitKindVehicle);
        unit->heading = 0.0f;
        if (single)
            SetWaypoints(*unit, {At(150.0f, 100.0f, kMoveFast, 1)});
        else
            SetWaypoints(*unit, {At(150.0f, 100.0f, kMoveFast, 0), At(180.0f, 120.0f, kMoveFast, 1)});
        EXPECT_TRUE(unit->RecoverBlockedPath(true, true, true));
        ASSERT_EQ(unit->waypointCount, 3);
        const Waypoint& back = unit->waypoints[0];
        // The vehicle first backs 5 units, from 100 to 95, and the detour of 15 units is measured
        // from there, not from where it stands now.
        EXPECT_NEAR(back.x, 95.0f, 1e-4);
        EXPECT_NEAR(back.y, 100.0f, 1e-4);
        EXPECT_EQ(back.moveKind, kMoveReverse);
        EXPECT_EQ(back.secondKind, 0);
        EXPECT_FALSE(back.hideAtEnd);
        const Waypoint& detour = unit->waypoints[1];
        EXPECT_NEAR(detour.x, 95.0f + 15.0f * std::cos(15.0 * kDegrees), 1e-3);
        EXPECT_NEAR(detour.y, 100.0f + 15.0f * std::sin(15.0 * kDegrees), 1e-3);
        EXPECT_EQ(detour.moveKind, kMoveFast);
        EXPECT_EQ(unit->waypoints[2].x, single ? 150.0f : 180.0f);
        EXPECT_EQ(unit->x, 100.0f);
        EXPECT_EQ(unit->heading, 0.0f);
    }
}

TEST_F(MotionTest, ReversingVehicleSwitchesToForwardPastNinetyDegrees)
{
    MotionUnit* unit = Piece(kUnitKindVehicle);
    unit->heading = 0.0f;
    SetWaypoints(*unit, {At(60.0f, 100.0f, kMoveReverse), At(40.0f, 100.0f, kMoveReverse)});
    // Of the offsets tried, 90 still fails and 97.5 is the first to pass. It lies beyond the
    // narrow limit, so the recovery is asked for the wide search.
    unit->speedAt = [&](float, float) { return std::fabs(unit->heading) >= 97.0f ? 1.0f : 0.0f; };
    EXPECT_TRUE(unit->RecoverBlockedPath(true, false, true));
    EXPECT_EQ(unit->waypointCount, 2) << "a reversing vehicle does not back up first";
    // Past 90 degrees the move kind changes to a forward one, although the point itself was found
    // by walking backwards.
    EXPECT_EQ(unit->waypoints[0].moveKind, kMoveFast);
    // Reversing walks backwards along the turned heading.
    EXPECT_NEAR(unit->waypoints[0].x, 100.0f - 15.0f * std::cos(97.5 * kDegrees), 1e-3);
    EXPECT_NEAR(unit->waypoints[0].y, 100.0f - 15.0f * std::sin(97.5 * kDegrees), 1e-3);
}

TEST_F(MotionTest, ReplanSoonAfterTheLastOrOnTheLastBudgetBecomesAWideDetour)
{
    struct Case {
        const char* name;
        uint8_t pathFlag;
        int32_t lastReplan;
        bool searched;
    };
    // The clock stands at 100, so a last re-plan at 96 is 4 ticks old and too recent, while 95 is
    // 5 ticks old and allowed. A budget of 1 is the last and also leads to the detour.
    const Case cases[] = {
        {"fifth re-plan of the turn", 1, -9999, false},
        {"4 ticks after the last", 3, 96, false},
        {"5 ticks after the last", 3, 95, true},
        {"first of the turn", 5, -9999, true},
    };
    services.tick = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPathHooks hooks;
        hooks.routes.push_back(ScriptedPathHooks::Route({{120.0f, 120.0f}}));
        MotionUnit* unit = Piece();
        unit->heading = 0.0f;
        unit->pathFlag = c.pathFlag;
        unit->turnStartValue = c.lastReplan;
        SetWaypoints(*unit, {At(150.0f, 100.0f)});
        int32_t speedAsked = 0;
        // Counts the questions and answers 1 to each, so the first heading tried is free and one
        // walk of 30 questions is all that is needed.
        unit->speedAt = [&](float, float) { return ++speedAsked > 0 ? 1.0f : 0.0f; };
        EXPECT_TRUE(unit->RecoverBlockedPath(false, false, true));
        // The budget is spent whether the re-plan searches or falls back to the detour.
        EXPECT_EQ(unit->pathFlag, c.pathFlag - 1);
        EXPECT_EQ(hooks.builds, c.searched ? 1 : 0);
        EXPECT_EQ(hooks.releases, hooks.builds);
        if (c.searched) {
            EXPECT_EQ(unit->turnStartValue, 100);
            EXPECT_EQ(unit->waypoints[0].x, 120.0f);
        } else {
            // A detour does not count as a re-plan in time: the tick of the last one stays, so the
            // waiting time does not start anew.
            EXPECT_EQ(unit->turnStartValue, c.lastReplan);
            EXPECT_EQ(speedAsked, 30) << "one walk of the detour";
        }
    }
}

TEST_F(MotionTest, ReplanToTheFirstWaypointStartsAVehicleRouteBehindIt)
{
    ScriptedPathHooks hooks;
    hooks.routes.push_back(ScriptedPathHooks::Route({{120.0f, 110.0f}, {140.0f, 100.0f}}));
    MotionUnit* unit = Piece(kUnitKindVehicle);
    unit->side = SideByte::kAllied;
    unit->heading = 0.0f;
    SetWaypoints(*unit, {At(150.0f, 100.0f, kMoveFast, 0), At(180.0f, 100.0f, kMoveHunt, 1)});
    services.tick = 40;
    EXPECT_TRUE(unit->RecoverBlockedPath(false, false, true));
    ASSERT_EQ(hooks.searches.size(), 1u);
    // A vehicle's search starts 9 units behind it, at 91 for a vehicle at 100 heading 0. The point
    // recorded in front of the path is the same one, so the vehicle first gets to where its route
    // begins.
    EXPECT_NEAR(hooks.searches[0][0], 91.0f, 1e-4);
    EXPECT_NEAR(hooks.searches[0][1], 100.0f, 1e-4);
    EXPECT_EQ(hooks.searches[0][2], 150.0f);
    EXPECT_EQ(hooks.lastSideFlag, 1);
    EXPECT_EQ(hooks.lastClass, unit->MovementClass());
    EXPECT_EQ(hooks.releases, 1);
    // Two points of the route replace the first waypoint and the one at 180 keeps its kind and end
    // mark. The route's own last point must not carry the mark, or the path would end there.
    ASSERT_EQ(unit->waypointCount, 3);
    EXPECT_EQ(unit->waypoints[0].x, 120.0f);
    EXPECT_EQ(unit->waypoints[0].moveKind, kMoveFast);
    EXPECT_FALSE(unit->waypoints[0].hideAtEnd);
    EXPECT_EQ(unit->waypoints[1].secondKind, 0);
    EXPECT_EQ(unit->waypoints[2].x, 180.0f);
    EXPECT_EQ(unit->waypoints[2].moveKind, kMoveHunt);
    EXPECT_EQ(unit->waypoints[2].secondKind, 1);
    EXPECT_EQ(unit->calls, Calls{"InsertWaypoint 3 1 91,100"});
    EXPECT_EQ(unit->pathFlag, 4);
    EXPECT_EQ(unit->turnStartValue, 40);
}

TEST_F(MotionTest, ReplanFallsBackToTheGoalBeforeAFinalRotation)
{
    ScriptedPathHooks hooks;
    // The first entry fails the search to the next waypoint, which brings on the second search, to
    // the goal. The last waypoint is a rotation on the spot, so the goal is the one before it, at
    // 170.
    hooks.routes = {std::nullopt, ScriptedPathHooks::Route({{130.0f, 130.0f}, {170.0f, 100.0f}})};
    MotionUnit* unit = Piece();
    unit->side = SideByte::kGerman;
    SetWaypoints(*unit, {At(150.0f, 100.0f, kMoveSneak), At(170.0f, 100.0f), At(190.0f, 100.0f, kMoveFace)});
    EXPECT_TRUE(unit->RecoverBlockedPath(false, false, true));
    ASSERT_EQ(hooks.searches.size(), 2u);
    EXPECT_EQ(hooks.searches[0][2], 150.0f);
    EXPECT_EQ(hooks.searches[1][2], 170.0f);
    EXPECT_EQ(hooks.searches[1][0], 100.0f) << "infantry starts where it stands";
    EXPECT_EQ(hooks.lastSideFlag, 0);
    // The route to the goal replaces the whole path, so it is stored through the hooks with the
    // move kind of the old first waypoint, and the rotation goes with the rest.
    EXPECT_EQ(hooks.stored, std::vector<int32_t>{kMoveSneak});
    EXPECT_EQ(unit->waypointCount, 2);
    // After this fallback the recorded call has insert 0 and the unit's own place, although the
    // recovery was asked to insert.
    EXPECT_EQ(unit->calls, Calls{"InsertWaypoint 4 0 100,100"});
    EXPECT_EQ(hooks.releases, 1);
}

TEST_F(MotionTest, ReplanThatFindsNothingClearsThePathAndReleasesItsMaps)
{
    struct Case {
        const char* name;
        int32_t unitKind;
        bool insert;
        std::vector<Waypoint> path;
        size_t searches;
        bool cleared;
    };
    // Usually two searches fail, one to the next waypoint and one to the goal. With two waypoints
    // of which the last is a rotation, the goal would be the first again, so the second search is
    // left out.
    const Case cases[] = {
        {"infantry", kUnitKindInfantry, true, {At(150.0f, 100.0f), At(170.0f, 100.0f)}, 2, true},
        {"two waypoints ending in a rotation have no goal", kUnitKindInfantry, true,
         {At(150.0f, 100.0f), At(150.0f, 100.0f, kMoveFace)}, 1, true},
        {"a vehicle in insert mode tries again as a detour", kUnitKindVehicle, true,
         {At(150.0f, 100.0f), At(170.0f, 100.0f)}, 2, false},
        {"a vehicle without insert", kUnitKindVehicle, false, {At(150.0f, 100.0f), At(170.0f, 100.0f)}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No routes are queued, so every search fails.
        ScriptedPathHooks hooks;
        MotionUnit* unit = Piece(c.unitKind);
        unit->waypointCount = 0;
        for (const Waypoint& w : c.path)
            unit->waypoints[unit->waypointCount++] = w;
        // True is also the answer when the path was cleared; it does not mean that a way was
        // found.
        EXPECT_TRUE(unit->RecoverBlockedPath(false, false, c.insert));
        EXPECT_EQ(hooks.searches.size(), c.searches);
        EXPECT_EQ(hooks.builds, 1);
        EXPECT_EQ(hooks.releases, 1);
        EXPECT_EQ(unit->waypointCount == 0, c.cleared);
    }
}

TEST_F(MotionTest, ReplanWithoutBudgetOrOutOfPlayClearsAtOnce)
{
    ScriptedPathHooks hooks;
    MotionUnit* unit = Piece();
    SetWaypoints(*unit, {At(150.0f, 100.0f)});
    // An empty budget clears the path before any cost map is built. A unit out of play loses its
    // path too, even when a detour was asked for.
    unit->pathFlag = 0;
    EXPECT_TRUE(unit->RecoverBlockedPath(false, false, true));
    EXPECT_EQ(unit->waypointCount, 0);
    SetWaypoints(*unit, {At(150.0f, 100.0f)});
    unit->pathFlag = 5;
    unit->inPlay = false;
    EXPECT_TRUE(unit->RecoverBlockedPath(true, true, true));
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(hooks.builds, 0);
}

TEST_F(MotionTest, NewRouteKeepsTheRestOfThePathUpTo50)
{
    MotionUnit* unit = Piece();
    SetWaypoints(*unit, {At(1.0f, 1.0f), At(2.0f, 2.0f, kMoveRun, 0), At(3.0f, 3.0f, kMoveRun, 0),
                         At(4.0f, 4.0f, kMoveRun, 1)});
    UnitPath path;
    // The route's 48 points take the place of the first waypoint, and the three that follow would
    // make 51. The path holds 50, so the one at 4 is dropped, and with it the end mark.
    path.count = 48;
    for (int32_t i = 0; i < path.count; ++i)
        path.x[i] = path.y[i] = 10.0f + static_cast<float>(i);
    unit->ReplaceFirstWaypointWithPath(path, kMoveHunt);
    ASSERT_EQ(unit->waypointCount, 50);
    EXPECT_EQ(unit->waypoints[47].x, 57.0f);
    EXPECT_EQ(unit->waypoints[47].moveKind, kMoveHunt);
    EXPECT_EQ(unit->waypoints[47].secondKind, 0);
    EXPECT_EQ(unit->waypoints[48].x, 2.0f);
    EXPECT_EQ(unit->waypoints[49].x, 3.0f);
    // The mark has to move to the last waypoint that fits, which had 0 before.
    EXPECT_EQ(unit->waypoints[49].secondKind, 1) << "the last kept becomes the end of the path";
    EXPECT_EQ(unit->waypoints[49].moveKind, kMoveRun);
    EXPECT_EQ(unit->waypoints[0].groundHeight, services.map->GroundHeightAt(10.0f, 10.0f));
}

TEST_F(MotionTest, RemovingTheLastWaypointMarksTheNewLast)
{
    struct Case {
        int32_t count;
        int32_t markBefore;
        int32_t selected;
        int32_t markAfter;
        int32_t selectedAfter;
    };
    // The new last waypoint gains the lowest bit of the mark and keeps the others: 0 becomes 1, 2
    // becomes 3 and 1 stays. A selection on the removed waypoint moves to the new last one, an
    // earlier one stays, and with no waypoint left it is -1.
    const Case cases[] = {{3, 0, 2, 1, 1}, {3, 2, 0, 3, 0}, {2, 1, 1, 1, 0}, {1, 0, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MotionUnit* unit = Piece();
        unit->waypointCount = c.count;
        for (int32_t i = 0; i < c.count; ++i)
            unit->waypoints[i] = At(10.0f * i, 0.0f, kMoveFast, c.markBefore);
        services.selectedWaypoint = c.selected;
        unit->RemoveLastWaypoint();
        EXPECT_EQ(unit->waypointCount, c.count - 1);
        // With a single waypoint removed there is no new last one to look at.
        if (c.count > 1) {
            EXPECT_EQ(unit->waypoints[c.count - 2].secondKind, c.markAfter);
        }
        EXPECT_EQ(services.selectedWaypoint, c.selectedAfter);
    }
}

TEST_F(MotionTest, PlaybackDeadReckonsBetweenRecordedStates)
{
    MotionUnit* unit = Piece();
    unit->heading = 359.0f;
    unit->speed = 0.5f;
    unit->turnRate = 0.5f;
    unit->gunElevation = 1.0f;
    unit->elevationGoal = 1.2f;
    unit->firingTimer = 1.0f;
    unit->tickCounter = 10;
    unit->AdvanceTo(14, 14, 4);
    // Tick by tick: headings 359, 359.5, 0 and 0.5 for the four steps.
    double expectX = 100.0, expectY = 100.0;
    // Each step moves along the heading held before its turn, so the final heading of 1 takes no
    // part in the distance covered.
    for (double h : {359.0, 359.5, 0.0, 0.5}) {
        expectX += 0.5 * std::cos(h * kDegrees);
        expectY += 0.5 * std::sin(h * kDegrees);
    }
    EXPECT_NEAR(unit->x, expectX, 1e-4);
    EXPECT_NEAR(unit->y, expectY, 1e-4);
    EXPECT_NEAR(unit->heading, 1.0f, 1e-4);
    // The remaining 0.2 is less than four ticks could raise the gun, and it stops exactly at its
    // goal. The timer falls by 0.1 in the same four ticks.
    EXPECT_EQ(unit->gunElevation, 1.2f);
    EXPECT_NEAR(unit->firingTimer, 0.9f, 1e-6);
    EXPECT_EQ(unit->tickCounter, 14);

    // Past the action phase only the clock and the timer move.
    unit->AdvanceTo(2400, 2410, 10);
    EXPECT_NEAR(unit->heading, 1.0f, 1e-4);
    EXPECT_EQ(unit->firingTimer, 0.0f);
    EXPECT_EQ(unit->tickCounter, 2410);
}

// Two machines play the same records back at their own frame paces: a unit
// moving and turning between two records must reach the same place, to the
// last bit, whatever ticks each frame covers.
TEST_F(MotionTest, PlaybackMovesAlikeAtEveryFramePace)
{
    MotionUnit* unit = Piece();
    std::string first;
    // The 400 ticks do not divide evenly by 7 or 31, so the last frame is shorter: with 7 it
    // covers a single tick. The pace is still passed as the frame's length, and the result must
    // not depend on it.
    for (int32_t pace : {1, 7, 31, 400}) {
        unit->x = 100.0f;
        unit->y = 100.0f;
        unit->heading = 350.0f;
        unit->speed = 0.0895f;
        unit->turnRate = 0.3f;
        unit->gunElevation = 0.0f;
        unit->elevationGoal = 7.0f;
        // Every run starts from the same record, the clock included, because the unit counts the
        // ticks it still has to make up from there.
        unit->tickCounter = 1000;
        for (int32_t clock = 1000; clock < 1400;) {
            clock = std::min(clock + pace, 1400);
            unit->AdvanceTo(clock, clock, pace);
        }
        char text[128];
        // Hexadecimal output shows a float exactly, so equal texts mean equal values to the last
        // bit, where a tolerance would hide a small drift.
        std::snprintf(text, sizeof text, "%a %a %a %a", static_cast<double>(unit->x), static_cast<double>(unit->y),
                      static_cast<double>(unit->heading), static_cast<double>(unit->gunElevation));
        if (pace == 1)
            first = text;
        else
            EXPECT_EQ(text, first) << "ticks a frame " << pace;
    }
}

// The playback ends on the first frame that finds the turn over, at a clock
// each machine reaches at its own pace: two machines of a network game must
// still store the same unit.
TEST_F(MotionTest, PlaybackEndsWithTheSameTimerWhateverClockItReached)
{
    MotionUnit* unit = Piece();
    std::vector<float> settled;
    // The clocks lie 10, 15 and 41 ticks past the end of the turn at 2400. SettleAfterPlayback
    // must bring the timer to 0 from each of them.
    for (int32_t clock : {2410, 2415, 2441}) {
        unit->firingTimer = 2.5f;
        unit->tickCounter = 2380;
        unit->AdvanceTo(2400, clock, clock - 2380);
        unit->SettleAfterPlayback();
        settled.push_back(unit->firingTimer);
    }
    EXPECT_EQ(settled, std::vector<float>(3, 0.0f));
}

TEST_F(MotionTest, PathAheadIsProbedAtItsReachOrHalfWay)
{
    struct Case {
        const char* name;
        int32_t unitKind;
        float waypointX;
        float probeX;
    };
    // The probe lies 25 units ahead for a vehicle and 20 for infantry, but no farther than half
    // way to the waypoint: for one 30 units off that is 15, at 115.
    const Case cases[] = {
        {"vehicle", kUnitKindVehicle, 160.0f, 125.0f},
        {"infantry", kUnitKindInfantry, 160.0f, 120.0f},
        {"a near waypoint", kUnitKindInfantry, 130.0f, 115.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionUnit* unit = Piece(c.unitKind);
        unit->speed = 0.1f;
        SetWaypoints(*unit, {At(c.waypointX, 100.0f)});
        std::vector<float> probes;
        unit->speedAt = [&](float px, float) {
            // The unit's place is marked invalid while the probe asks for the speed there, which
            // tells this question from others.
            if (!unit->positionValid)
                probes.push_back(px);
            return 1.0f;
        };
        unit->CheckPathAhead();
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_NEAR(probes[0], c.probeX, 1e-4);
    }
    // Nothing without speed, without a path or without budget.
    MotionUnit* unit = Piece();
    int32_t asked = 0;
    // The counter turns any question into a failure. Each call below lacks one thing, and the
    // others are put back first, so the reasons are checked separately.
    unit->speedAt = [&](float, float) { return static_cast<float>(++asked); };
    SetWaypoints(*unit, {At(150.0f, 100.0f, kMoveFace)});
    unit->speed = 0.1f;
    unit->CheckPathAhead();
    SetWaypoints(*unit, {At(150.0f, 100.0f)});
    unit->pathFlag = 0;
    unit->CheckPathAhead();
    unit->pathFlag = 5;
    unit->speed = 0.0f;
    unit->CheckPathAhead();
    EXPECT_EQ(asked, 0);
}

TEST_F(MotionTest, BlockedPathAheadAsksForAReplan)
{
    ScriptedPathHooks hooks;
    hooks.routes.push_back(ScriptedPathHooks::Route({{110.0f, 130.0f}, {150.0f, 100.0f}}));
    MotionUnit* unit = Piece();
    unit->speed = 0.1f;
    SetWaypoints(*unit, {At(150.0f, 100.0f)});
    // The blocked strip from 115 to 125 takes in the infantry probe at 120, while the ground the
    // unit stands on stays free.
    unit->speedAt = [](float px, float) { return px > 115.0f && px < 125.0f ? 0.0f : 1.0f; };
    unit->CheckPathAhead();
    EXPECT_EQ(hooks.searches.size(), 1u);
    EXPECT_EQ(unit->waypoints[0].x, 110.0f);
    EXPECT_TRUE(unit->calls.empty()) << "no waypoint put in front without insert";
}

TEST_F(MotionTest, WithdrawalPointsMustLieTowardTheSidesOwnEdge)
{
    MotionUnit* unit = Piece(kUnitKindInfantry, 100.0f, 100.0f);
    unit->side = SideByte::kGerman;
    services.edgeOwners[0] = 0;  // x = 0 is German
    services.edgeOwners[2] = 1;
    // The point is 80 units nearer to x = 0 and just 10 off in y, so the larger distance decides
    // which edge it lies toward.
    EXPECT_TRUE(unit->IsTowardOwnEdge(20.0f, 110.0f));
    EXPECT_FALSE(unit->IsTowardOwnEdge(180.0f, 90.0f));
    EXPECT_FALSE(unit->IsTowardOwnEdge(100.0f, 190.0f)) << "an edge nobody owns";
    unit->side = SideByte::kAllied;
    // The same point that was refused to the German unit is accepted for the other side, since the
    // edge at the far end of x is owned by side 1.
    EXPECT_TRUE(unit->IsTowardOwnEdge(180.0f, 90.0f));
}

TEST_F(MotionTest, ActivityCodesMarkTheStateChangedOnlyWhenTheyChange)
{
    MotionUnit* unit = Piece();
    gUnitStateChanged = false;
    // A fresh unit already has code 2, so setting it again is no change.
    unit->SetActivity(2);
    EXPECT_FALSE(gUnitStateChanged);
    unit->SetActivity(4);
    EXPECT_TRUE(gUnitStateChanged);
    // One call sets the code for every weapon of the unit.
    for (int32_t state : unit->weaponStates)
        EXPECT_EQ(state, 4);
}
