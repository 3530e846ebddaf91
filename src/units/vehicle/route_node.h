#pragma once
#include <cstdint>

#include "foundation/base_object.h"

class HandleList;
class Unit;
class Vehicle;
struct Waypoint;

class RouteNode;

// What one local route search shares across its trees.
struct RouteSearch {
    Vehicle* vehicle = nullptr;
    Unit* enemy = nullptr;
    bool found = false;
    RouteNode* goal = nullptr;
    int32_t level = 0;
};

// A candidate point of the local route search, 15 m from its parent; it owns
// the three nodes reached by going straight on and turning 30 degrees
// either way.
class RouteNode : public BaseObject {
public:
    static constexpr int32_t kChildren = 3;
    static constexpr float kStep = 15.0f;

    // A root at the vehicle's position; heading in radians.
    RouteNode(RouteSearch& search, float rootX, float rootY, float rootHeading);
    // A child 15 m along the heading from its parent.
    RouteNode(RouteNode* parent, float childHeading);
    ~RouteNode() override;
    RouteNode(const RouteNode&) = delete;
    RouteNode& operator=(const RouteNode&) = delete;

    // Grows the frontier below this node by one level; without full only
    // the straight-on child is made.
    void Expand(bool full);
    void ExpandLeaf(bool full);
    // The point and the two thirds of the way to it are passable.
    bool IsPassable();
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
