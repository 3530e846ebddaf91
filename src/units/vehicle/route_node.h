#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/base_object.h"

class HandleList;
class Unit;
class Vehicle;
struct Waypoint;

class RouteNode;
class RouteSearchMemo;

// What one local route search shares across its trees.
struct RouteSearch {
    Vehicle* vehicle = nullptr;
    Unit* enemy = nullptr;
    bool found = false;
    RouteNode* goal = nullptr;
    int32_t level = 0;
    // The answers already given for a point, when the search keeps them.
    RouteSearchMemo* memo = nullptr;
    // The map's extent; without a map nothing is passable.
    bool hasMap = false;
    float sizeX = 0.0f;
    float sizeY = 0.0f;

    // The vehicle may stand at the point.
    bool Passable(float px, float py);
    // The enemy's fire reaches the point.
    bool EnemyReaches(float px, float py);
    // The cosine and sine of a heading in radians.
    void Direction(float heading, double& c, double& s);
};

// For tests: while enabled, every answer a route search takes from its memo
// of the points it already asked about is asked again plainly and compared;
// each disagreement is counted.
struct RouteMemoCheck {
    bool enabled = false;
    uint64_t reused = 0;
    uint64_t mismatches = 0;
};
extern RouteMemoCheck gRouteMemoCheck;

// A candidate point of the local route search, 15 m from its parent; it owns
// the three nodes reached by going straight on and turning 30 degrees
// either way.
class RouteNode : public BaseObject {
public:
    static constexpr int32_t kChildren = 3;
    static constexpr float kStep = 15.0f;

    // A root at the vehicle's position; heading in radians.
    RouteNode(RouteSearch& search, float rootX, float rootY, float rootHeading);
    // A child at the point 15 m along the heading from its parent.
    RouteNode(RouteNode* parent, float childHeading, float childX, float childY);
    ~RouteNode() override;
    RouteNode(const RouteNode&) = delete;
    RouteNode& operator=(const RouteNode&) = delete;

    // A search makes and frees a thousand nodes or more: freed ones are kept
    // for the next.
    static void* operator new(size_t size);
    static void operator delete(void* node, size_t size);

    // Grows the frontier below this node by one level; without full only
    // the straight-on child is made.
    void Expand(bool full);
    void ExpandLeaf(bool full);
    // The point, and the two thirds of the way to it from this node, are
    // passable.
    bool CanStepTo(float px, float py);
    // This node and its ancestors below the root into the array, from the
    // index backwards.
    void UnwindToWaypoints(Waypoint* array, int32_t index, int32_t moveKind);

    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
    RouteNode* children[kChildren] = {};
    RouteNode* parent = nullptr;
    bool expanded = false;

private:
    RouteSearch& search_;
};

// While it lives, the vehicle contact search of the list walks an index of
// its vehicles as they stand now: during a route search only the searching
// vehicle moves, and it is never its own contact. An inner scope leaves the
// outer one's index in place.
class FrozenContactScope {
public:
    explicit FrozenContactScope(HandleList* units);
    ~FrozenContactScope();
    FrozenContactScope(const FrozenContactScope&) = delete;
    FrozenContactScope& operator=(const FrozenContactScope&) = delete;

private:
    bool active_ = false;
};
