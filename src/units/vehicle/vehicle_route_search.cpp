#include <cmath>
#include <memory>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRootRadiansPerDegree = 0.017453292519444445;
constexpr int32_t kLevels = 7;
constexpr double kTurns[RouteNode::kChildren] = {0.0, -kPi / 6.0, kPi / 6.0};
constexpr float kCloseApproach = 100.0f;
constexpr float kCloserBy = 7.5f;
constexpr int32_t kPointRoleLast = 1;

// 0..180 between two directions.
float DegreesBetween(float a, float b)
{
    const float d = std::fabs(NormaliseHeading(a) - NormaliseHeading(b));
    return d > 180.0f ? 360.0f - d : d;
}

bool IsPassablePoint(Vehicle& v, float px, float py)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    return map != nullptr && px >= 0.0f && px < map->SizeX() && py >= 0.0f && py < map->SizeY() &&
           v.IsPassableAt(px, py, true);
}

// Up to seven levels from the root; the level of the goal, 0 without one.
int32_t SearchTree(RouteNode& root, RouteSearch& search)
{
    search.found = false;
    search.goal = nullptr;
    root.ExpandLeaf(false);
    search.level = 1;
    for (int32_t level = 2; level <= kLevels && !search.found; ++level) {
        search.level = level;
        for (RouteNode* child : root.children)
            if (child != nullptr && !search.found)
                child->Expand(true);
    }
    return search.found ? search.level : 0;
}

// Whatever the search leaves, the vehicle faces where it did and the battle
// stops counting scheduled smoke.
class RouteSearchScope {
public:
    explicit RouteSearchScope(Vehicle& v) : v_(v), heading_(v.heading) { GetUnitServices().SetRouteSearchActive(true); }
    ~RouteSearchScope()
    {
        v_.heading = heading_;
        GetUnitServices().SetRouteSearchActive(false);
    }
    RouteSearchScope(const RouteSearchScope&) = delete;
    RouteSearchScope& operator=(const RouteSearchScope&) = delete;

private:
    Vehicle& v_;
    float heading_;
};

}  // namespace

// --- Route nodes

RouteNode::RouteNode(RouteSearch& search, float rootX, float rootY, float rootHeading)
    : x(rootX), y(rootY), heading(rootHeading), search_(search)
{
}

RouteNode::RouteNode(RouteNode* from, float childHeading) : heading(childHeading), parent(from), search_(from->search_)
{
    x = static_cast<float>(from->x + kStep * std::cos(static_cast<double>(childHeading)));
    y = static_cast<float>(from->y + kStep * std::sin(static_cast<double>(childHeading)));
}

RouteNode::~RouteNode()
{
    for (RouteNode*& child : children)
        DeleteAndNull(child);
}

void RouteNode::ExpandLeaf(bool full)
{
    const int32_t count = full ? kChildren : 1;
    for (int32_t i = 0; i < count; ++i) {
        auto* child = new RouteNode(this, static_cast<float>(heading + kTurns[i]));
        if (!child->IsPassable()) {
            delete child;
            continue;
        }
        children[i] = child;
        if (!search_.enemy->CanFireAtPoint(child->x, child->y, 1)) {
            search_.found = true;
            search_.goal = child;
            break;
        }
    }
    expanded = true;
}

void RouteNode::Expand(bool full)
{
    if (!expanded) {
        ExpandLeaf(full);
        return;
    }
    for (RouteNode* child : children) {
        if (child == nullptr || search_.found)
            continue;
        if (!child->expanded) {
            child->ExpandLeaf(true);
            continue;
        }
        for (RouteNode* grandchild : child->children)
            if (grandchild != nullptr && !search_.found)
                grandchild->Expand(true);
    }
}

bool RouteNode::IsPassable()
{
    Vehicle& v = *search_.vehicle;
    if (!IsPassablePoint(v, x, y))
        return false;
    if (parent == nullptr)
        return true;
    return IsPassablePoint(v, (2.0f * parent->x + x) / 3.0f, (2.0f * parent->y + y) / 3.0f) &&
           IsPassablePoint(v, (parent->x + 2.0f * x) / 3.0f, (parent->y + 2.0f * y) / 3.0f);
}

void RouteNode::UnwindToWaypoints(Waypoint* array, int32_t index, int32_t moveKind)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    for (RouteNode* node = this; node->parent != nullptr && index >= 0; node = node->parent, --index) {
        Waypoint& w = array[index];
        w = Waypoint{};
        w.x = node->x;
        w.y = node->y;
        w.groundHeight = map != nullptr ? map->GroundHeightAt(node->x, node->y) : 0.0f;
        w.moveKind = moveKind;
    }
}

// --- The search

bool Vehicle::SearchLocalRoute(Unit& enemy, bool fallbackAllowed, bool preferReversing, float bearing)
{
    ++gVehicleCounters.routeSearches;
    LaySmokeBeforeSearch(enemy);

    bool success = false;
    {
        RouteSearchScope scope(*this);
        FrozenContactScope frozen(GetUnitServices().CurrentUnitList());
        if (preferReversing && DegreesBetween(heading, bearing) <= 60.0f)
            heading = bearing;

        RouteSearch search;
        search.vehicle = this;
        search.enemy = &enemy;
        const auto rootHeading = static_cast<float>(heading * kRootRadiansPerDegree);
        std::unique_ptr<RouteNode> forward(new RouteNode(search, x, y, rootHeading));
        const int32_t nF = SearchTree(*forward, search);
        RouteNode* goalF = search.goal;
        std::unique_ptr<RouteNode> backward(new RouteNode(search, x, y, static_cast<float>(rootHeading + kPi)));
        const int32_t nB = SearchTree(*backward, search);
        RouteNode* goalB = search.goal;

        bool useBackward = false;
        bool chosen = true;
        if (goalF != nullptr && goalB != nullptr) {
            useBackward = preferReversing || nF - nB > 1 || DegreesBetween(heading, bearing) < 90.0f;
        } else if (goalB != nullptr) {
            useBackward = true;
        } else if (goalF == nullptr) {
            chosen = false;
        }

        if (chosen && useBackward) {
            if (!IsReversing())
                speed = 0.0f;
            waypointCount = nB;
            goalB->UnwindToWaypoints(waypoints, nB - 1, kMoveReverse);
            if (nB >= 4) {
                // Keep the front to the enemy where the way back closes on it.
                float previous = DistanceToUnit(&enemy);
                for (int32_t i = 0; i < waypointCount; ++i) {
                    const float d = enemy.DistanceToPoint(waypoints[i].x, waypoints[i].y);
                    if (d < kCloseApproach && d < previous - kCloserBy) {
                        InsertWaypoint(&enemy, kMoveFast, false, 0.0f, 0.0f);
                        break;
                    }
                    previous = d;
                }
            }
            success = true;
        } else if (chosen) {
            if (IsReversing())
                speed = 0.0f;
            waypointCount = nF;
            goalF->UnwindToWaypoints(waypoints, nF - 1, kMoveFast);
            success = true;
        } else if (waypointCount > 0 && waypoints[0].moveKind != kMoveFace) {
            waypoints[0].moveKind = kMoveFast;
            success = true;
        } else if (fallbackAllowed) {
            success = EscapeAtRandom(enemy);
        }
    }

    if (success) {
        if (waypointCount > 0)
            waypoints[waypointCount - 1].secondKind = kPointRoleLast;
    } else {
        const float wait = RandomFloat(6.0f) + (fallbackAllowed ? 9.0f : 6.0f);
        decisionCountdown += TruncateToInt32(wait * 40.0f);
    }
    commandDelay = 0.0f;
    gUnitStateChanged = true;
    if (!buttonedUp && HasHatches(nullptr))
        ToggleButtonedUp();
    return success;
}

void Vehicle::LaySmokeBeforeSearch(Unit& enemy)
{
    int32_t kind = Type().closeDefenceKind;
    if (kind == 0)
        return;
    if (kind != 2 && kind != 3)
        kind = 1;
    if (!(RandomFraction() < (kind == 1 ? 0.4 : 0.7)))
        return;
    const float distance = kind == 1 ? 0.0f : kind == 2 ? 25.0f : 10.0f;
    const float direction = kind == 2 ? TurretBearing() : AngleOfVector(enemy.x - x, enemy.y - y);
    const double a = static_cast<double>(direction) * kRootRadiansPerDegree;
    const auto px = static_cast<float>(x + distance * std::cos(a));
    const auto py = static_cast<float>(y + distance * std::sin(a));
    UnitServices& services = GetUnitServices();
    const int32_t terrain = services.TerrainTypeAt(px, py);
    // Smoke is not laid inside a building.
    if (terrain >= 31 && terrain <= 35)
        return;
    services.AddSmoke(px, py, 0.0f);
    RecordDischarge();
}

bool Vehicle::EscapeAtRandom(Unit& enemy)
{
    const bool forward = !IsPointInArc(heading, 90.0f, enemy.x, enemy.y);
    const double a = static_cast<double>(forward ? heading : heading + 180.0f) * kRootRadiansPerDegree;
    float distance = RandomFloat(40.0f) + 80.0f;
    for (;;) {
        const auto px = static_cast<float>(x + distance * std::cos(a));
        const auto py = static_cast<float>(y + distance * std::sin(a));
        if (IsPassablePoint(*this, px, py)) {
            if (forward == IsReversing())
                speed = 0.0f;
            BattleMap* map = GetUnitServices().CurrentMap();
            Waypoint& w = waypoints[0];
            w = Waypoint{};
            w.x = px;
            w.y = py;
            w.groundHeight = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
            w.moveKind = forward ? kMoveFast : kMoveReverse;
            waypointCount = 1;
            return true;
        }
        const float next = distance * 0.75f;
        if (next < 5.0f)
            return false;
        distance = next;
    }
}
