#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/unit_path.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "map/terrain_type.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

// A unit whose class and passable points the test sets; the goals it was
// asked about are kept. With passability by terrain it cannot stand in
// water and answers as a unit does.
class PathUnit : public Unit {
public:
    explicit PathUnit(int32_t movementClass, SideByte sideByte = SideByte::kAllied) : movementClass_(movementClass)
    {
        side = sideByte;
        inPlay = true;
    }

    int32_t MovementClass() override { return movementClass_; }
    bool IsPassableAt(float px, float py, bool fullCheck) override
    {
        asked.push_back(std::to_string(px) + "," + std::to_string(py) + (fullCheck ? " full" : ""));
        return passableByTerrain ? Unit::IsPassableAt(px, py, fullCheck) : passable;
    }
    float Speed(float* heightOut) override
    {
        (void)heightOut;
        const BattleMap* map = GetUnitServices().CurrentMap();
        return map != nullptr && map->TerrainTypeAt(x, y) == kTerrainWater ? 0.0f : 1.0f;
    }
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override
    {
        (void)strength, (void)closeRange, (void)effect;
    }
    void GetDisplayName(PString& out, bool flag) override { (void)out, (void)flag; }
    void Draw(bool clip, float size) override { (void)clip, (void)size; }

    bool passable = true;
    bool passableByTerrain = false;
    std::vector<std::string> asked;

private:
    int32_t movementClass_;
};

// The battle's date and unit list and its map.
class PathServices : public NullUnitServices {
public:
    PathServices() { SetUnitServices(this); }
    ~PathServices() override { SetUnitServices(nullptr); }
    PathServices(const PathServices&) = delete;
    PathServices& operator=(const PathServices&) = delete;

    BattleMap* CurrentMap() override { return map; }
    int32_t Date() override { return date; }
    int32_t UnitCount() override { return static_cast<int32_t>(units.size()); }
    Unit* UnitAt(int32_t index) override
    {
        return index >= 0 && index < UnitCount() ? units[static_cast<size_t>(index)] : nullptr;
    }

    BattleMap* map = nullptr;
    int32_t date = 4406;
    std::vector<Unit*> units;
};

// A fortification standing in for a minefield or another object.
std::unique_ptr<Unit> Fortification(int32_t subtype, SideByte sideByte, int32_t spotLevel, float x, float y)
{
    auto unit = std::make_unique<PathUnit>(0, sideByte);
    unit->kind = kUnitKindFortification;
    unit->typeIndex = subtype;
    unit->spotLevel = spotLevel;
    unit->x = x;
    unit->y = y;
    return unit;
}

class UnitPathSearch : public ::testing::Test {
protected:
    // 12 x 8 coarse cells: 120 x 80 fine cells, 240 x 160 world units, with
    // a hill at coarse cell (6, 4).
    void SetUp() override
    {
        PaintBuilder paint(12, 8);
        paint.Level(6, 4, 12).Level(7, 4, 6);
        map_ = LoadMap(paint.Take());
        services_.map = map_.get();
    }

    // A rectangle of one terrain, in fine cells, ends excluded.
    void Paint(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t type)
    {
        for (int32_t i = x0; i < x1; ++i)
            for (int32_t j = y0; j < y1; ++j)
                map_->SetFineCellType(i, j, type, type * 1024, 0);
    }

    std::unique_ptr<BattleMap> map_;
    PathServices services_;
};

TEST_F(UnitPathSearch, GoalTheUnitRejectsBuildsNothing)
{
    PathUnit unit(2);
    unit.passable = false;
    PathPoints out;
    out.count = 7;
    // The goal is asked about as given, before it is clamped onto the map.
    EXPECT_EQ(PathSearch(*map_, unit, 20.0f, 20.0f, 250.0f, -4.0f, true, out), kPathNoPath);
    EXPECT_EQ(unit.asked, std::vector<std::string>{"250.000000,-4.000000 full"});
    EXPECT_EQ(out.count, 7);
    for (int32_t c = 0; c < kMovementClassCount; ++c)
        EXPECT_EQ(map_->PathCostMaps().Map(c), nullptr) << c;
}

// Bocage opens to Allied class-2 vehicles from July 1944 only: the unit's
// side byte, its class and the battle's date all reach the cost map.
TEST_F(UnitPathSearch, SearchesTheCostMapOfTheUnitsClassSideAndDate)
{
    struct Case {
        int32_t movementClass;
        SideByte side;
        int32_t date;
        PathSearchResult expected;
    };
    const Case cases[] = {
        {2, SideByte::kAllied, 4407, kPathFound},
        {2, SideByte::kAllied, 4406, kPathNoPath},
        {2, SideByte::kGerman, 4407, kPathNoPath},
        {3, SideByte::kAllied, 4407, kPathNoPath},
        {0, SideByte::kGerman, 4406, kPathFound},  // infantry push through
    };
    Paint(60, 62, 0, map_->FineHeight(), kTerrainBocage);  // across the whole map
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.movementClass << " side "
                                        << static_cast<int32_t>(c.side) << " date " << c.date);
        services_.date = c.date;
        PathUnit unit(c.movementClass, c.side);
        PathPoints out;
        ASSERT_EQ(PathSearch(*map_, unit, 20.0f, 80.0f, 220.0f, 80.0f, false, out), c.expected);
        // Only the unit's class is built, and it stays built.
        for (int32_t k = 0; k < kMovementClassCount; ++k)
            EXPECT_EQ(map_->PathCostMaps().IsComputed(k), k == c.movementClass) << k;
        if (c.expected == kPathFound) {
            ASSERT_GT(out.count, 0);
            EXPECT_EQ(out.x[out.count - 1], 220.0f);
            EXPECT_EQ(out.y[out.count - 1], 80.0f);
        }
        ReleaseCostMaps(*map_);
    }
}

TEST_F(UnitPathSearch, MinefieldsAreTheMineFortificationsInPlay)
{
    std::vector<std::unique_ptr<Unit>> units;
    units.push_back(Fortification(4, SideByte::kGerman, 0, 30.0f, 40.0f));
    units.push_back(Fortification(5, SideByte::kAllied, 2, 50.5f, 60.0f));
    units.push_back(Fortification(6, SideByte::kGerman, 1, 90.0f, 40.0f));
    units.push_back(Fortification(3, SideByte::kGerman, 4, 90.0f, 90.0f));  // an ambush marker
    units.push_back(Fortification(7, SideByte::kGerman, 4, 90.0f, 90.0f));
    units.push_back(Fortification(5, SideByte::kGerman, 4, 90.0f, 90.0f));
    units.back()->inPlay = false;
    units.push_back(std::make_unique<PathUnit>(2));  // a vehicle's type index may be 5
    units.back()->kind = kUnitKindVehicle;
    units.back()->typeIndex = 5;
    for (const auto& unit : units)
        services_.units.push_back(unit.get());
    services_.units.push_back(nullptr);

    const std::vector<MinefieldRecord> fields = CollectMinefields();
    ASSERT_EQ(fields.size(), 3u);
    const int32_t subtypes[] = {4, 5, 6};
    const int32_t sides[] = {1, 0, 1};
    const int32_t spotted[] = {0, 2, 1};
    const float xs[] = {30.0f, 50.5f, 90.0f};
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].subtype, subtypes[i]) << i;
        EXPECT_EQ(fields[i].sideByte, sides[i]) << i;
        EXPECT_EQ(fields[i].spottedLevel, spotted[i]) << i;
        EXPECT_EQ(fields[i].x, xs[i]) << i;
    }

    // A German vehicle's map: the Allied field is known to it at level 2,
    // the German chain is its own; the anti-personnel field is not for it.
    BuildCostMaps(*map_, 0, 2);
    const MapGrid<uint8_t>& cost = *map_->PathCostMaps().Map(2);
    EXPECT_EQ(cost.At(20, 25), kCostAvoid);  // (50.5 - 10) / 2 truncates to 20
    EXPECT_EQ(cost.At(30, 35), kCostAvoid);
    EXPECT_NE(cost.At(19, 25), kCostAvoid);
    EXPECT_NE(cost.At(30, 36), kCostAvoid);
    EXPECT_EQ(cost.At(40, 15), kCostAvoid);
    EXPECT_EQ(cost.At(50, 25), kCostAvoid);
    EXPECT_NE(cost.At(51, 25), kCostAvoid);
    EXPECT_NE(cost.At(10, 15), kCostAvoid);
}

TEST_F(UnitPathSearch, StoredWaypointsStandOnTheGroundAndEndTheRoute)
{
    PathUnit unit(2);
    unit.waypointCount = 5;
    for (Waypoint& w : unit.waypoints) {
        w.secondKind = 1;
        w.upperLevel = true;
        w.hideAtEnd = true;
    }
    PathPoints path;
    path.count = 3;
    const float xs[] = {130.0f, 125.0f, 150.0f};
    const float ys[] = {90.0f, 85.0f, 20.0f};
    for (int32_t i = 0; i < 3; ++i) {
        path.x[i] = xs[i];
        path.y[i] = ys[i];
    }
    StoreWaypoints(unit, path, kMoveFast);
    ASSERT_EQ(unit.waypointCount, 3);
    const int32_t secondKinds[] = {2, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        const Waypoint& w = unit.waypoints[i];
        EXPECT_EQ(w.x, xs[i]);
        EXPECT_EQ(w.y, ys[i]);
        EXPECT_EQ(w.groundHeight, map_->GroundHeightAt(xs[i], ys[i])) << i;
        EXPECT_EQ(w.moveKind, kMoveFast);
        EXPECT_EQ(w.secondKind, secondKinds[i]) << i;
        EXPECT_FALSE(w.upperLevel);
        EXPECT_FALSE(w.hideAtEnd);
    }
    // The hill is under the first two points, not under the last.
    EXPECT_GT(unit.waypoints[0].groundHeight, unit.waypoints[2].groundHeight);

    // A single point is the end; an empty route or a damaged count clears
    // or caps the list.
    path.count = 1;
    StoreWaypoints(unit, path, kMoveReverse);
    ASSERT_EQ(unit.waypointCount, 1);
    EXPECT_EQ(unit.waypoints[0].secondKind, 3);
    EXPECT_EQ(unit.waypoints[0].moveKind, kMoveReverse);
    path.count = 0;
    StoreWaypoints(unit, path, kMoveMove);
    EXPECT_EQ(unit.waypointCount, 0);
    path.count = 900;
    StoreWaypoints(unit, path, kMoveMove);
    EXPECT_EQ(unit.waypointCount, kMaxPathPoints);
    EXPECT_EQ(unit.waypoints[kMaxPathPoints - 1].secondKind, 3);
    path.count = -3;
    StoreWaypoints(unit, path, kMoveMove);
    EXPECT_EQ(unit.waypointCount, 0);
}

TEST_F(UnitPathSearch, InstalledHooksSearchTheCurrentMap)
{
    InstallPathSearchHooks();
    UnitAiHooks& hooks = GetUnitAiHooks();
    PathUnit unit(0, SideByte::kGerman);
    UnitPath path;
    hooks.BuildCostMaps(0, 0);
    EXPECT_TRUE(map_->PathCostMaps().IsComputed(0));
    ASSERT_TRUE(hooks.PathSearch(unit, 20.0f, 20.0f, 200.0f, 140.0f, path));
    hooks.StoreWaypoints(unit, path, kMoveHunt);
    ASSERT_GT(path.count, 0);
    ASSERT_EQ(unit.waypointCount, path.count);
    EXPECT_EQ(unit.waypoints[unit.waypointCount - 1].x, 200.0f);
    EXPECT_EQ(unit.waypoints[unit.waypointCount - 1].y, 140.0f);
    EXPECT_EQ(unit.waypoints[unit.waypointCount - 1].secondKind, 3);
    // A unit's re-plan keeps a goal past the edge off the map.
    ASSERT_TRUE(hooks.PathSearch(unit, 20.0f, 20.0f, 250.0f, 140.0f, path));
    EXPECT_EQ(path.x[path.count - 1], 242.0f);
    EXPECT_EQ(path.y[path.count - 1], 140.0f);
    hooks.ReleaseCostMaps();
    EXPECT_EQ(map_->PathCostMaps().Map(0), nullptr);
    // The fire decisions keep their defaults.
    EXPECT_FALSE(hooks.AcquireTarget(unit, 0));

    // Without a map nothing is found, built or stored.
    services_.map = nullptr;
    path.count = 4;
    EXPECT_FALSE(hooks.PathSearch(unit, 20.0f, 20.0f, 200.0f, 140.0f, path));
    EXPECT_EQ(path.count, 4);
    hooks.BuildCostMaps(0, 0);
    hooks.ReleaseCostMaps();
    EXPECT_EQ(map_->PathCostMaps().Map(0), nullptr);
    SetUnitAiHooks(nullptr);
}

// Water from world x 50 to 66 across the lower three quarters of the map:
// the unit, heading east along y = 40, must go round its northern end.
TEST_F(UnitPathSearch, BlockedUnitReplansThroughTheSearchAndFollowsTheNewRoute)
{
    struct Case {
        const char* what;
        std::vector<MapPoint> waypoints;
        int32_t endKind;  // the second kind of the route's end
    };
    const Case cases[] = {
        // The first waypoint's way is searched and put in its place.
        {"to its only waypoint", {{200.0f, 40.0f}}, 1},
        // The first waypoint lies in the water: the route to the last one
        // replaces them all.
        {"past a waypoint in the water", {{62.0f, 40.0f}, {200.0f, 40.0f}}, 3},
    };
    InstallPathSearchHooks();
    Paint(25, 33, 0, 60, kTerrainWater);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathUnit unit(0);
        unit.passableByTerrain = true;
        unit.x = 40.0f;
        unit.y = 40.0f;
        unit.speed = 1.0f;
        unit.pathFlag = 5;
        unit.turnStartValue = -100;
        unit.waypointCount = static_cast<int32_t>(c.waypoints.size());
        for (size_t i = 0; i < c.waypoints.size(); ++i) {
            unit.waypoints[i].x = c.waypoints[i].x;
            unit.waypoints[i].y = c.waypoints[i].y;
            unit.waypoints[i].moveKind = kMoveMove;
        }

        // The look ahead falls in the water.
        unit.CheckPathAhead();
        EXPECT_EQ(unit.pathFlag, 4);
        EXPECT_EQ(map_->PathCostMaps().Map(0), nullptr);
        ASSERT_GT(unit.waypointCount, 1);
        const Waypoint& end = unit.waypoints[unit.waypointCount - 1];
        EXPECT_EQ(end.x, 200.0f);
        EXPECT_EQ(end.y, 40.0f);
        EXPECT_EQ(end.secondKind, c.endKind);
        for (int32_t i = 0; i < unit.waypointCount; ++i)
            EXPECT_EQ(unit.waypoints[i].moveKind, kMoveMove) << i;

        // Walked leg by leg in steps of at most one unit, the route stays on
        // dry ground, rounds the water's end and never needs another plan.
        float highest = unit.y;
        int32_t steps = 0;
        while (unit.waypointCount > 0 && steps < 2000) {
            const float dx = unit.waypoints[0].x - unit.x;
            const float dy = unit.waypoints[0].y - unit.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0f) {
                unit.x = unit.waypoints[0].x;
                unit.y = unit.waypoints[0].y;
                for (int32_t i = 1; i < unit.waypointCount; ++i)
                    unit.waypoints[i - 1] = unit.waypoints[i];
                --unit.waypointCount;
            } else {
                unit.x += dx / d;
                unit.y += dy / d;
            }
            ++steps;
            highest = std::max(highest, unit.y);
            ASSERT_NE(unit.Speed(nullptr), 0.0f) << "in the water at " << unit.x << ", " << unit.y;
            unit.CheckPathAhead();
            ASSERT_EQ(unit.pathFlag, 4) << "planned again at " << unit.x << ", " << unit.y;
        }
        EXPECT_EQ(unit.waypointCount, 0);
        EXPECT_EQ(unit.x, 200.0f);
        EXPECT_EQ(unit.y, 40.0f);
        EXPECT_GE(highest, 120.0f);
    }
    SetUnitAiHooks(nullptr);
}

}  // namespace
