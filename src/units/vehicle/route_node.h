#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/base_object.h"

class BattleMap;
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
    // A node on the very spot and heading of one made before it at its
    // level grows no tree of its own (see RouteNode::sameAs).
    bool shareRepeats = false;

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

// For tests: with enabled off, every node grows its own tree; shared counts
// the nodes that grew none as they repeated an earlier one.
struct RouteRepeatSharing {
    bool enabled = true;
    uint64_t shared = 0;
};
extern RouteRepeatSharing gRouteRepeatSharing;

// The speed rule's globals as the questions of one visit of a tree left
// them: which were set, and their last values.
struct RouteReadings {
    uint32_t written = 0;
    float probeX = 0.0f;
    float probeY = 0.0f;
    float groundFactor = 0.0f;
    Unit* contact = nullptr;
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
    // index backwards, at the ground height of the map (0 without one).
    void UnwindToWaypoints(const BattleMap* map, Waypoint* array, int32_t index, int32_t moveKind);

    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
    RouteNode* children[kChildren] = {};
    RouteNode* parent = nullptr;
    bool expanded = false;
    // Made later at the same level on the same spot and heading as this
    // earlier node, so its tree would be this one's again, asking the same
    // questions in the same order with the same answers, each of them a
    // kept one, and holding a goal only where this one's holds it first:
    // it grows nothing and sets the globals as this node's visit did.
    const RouteNode* sameAs = nullptr;
    // Some later node is the same as this one: each visit keeps its readings.
    bool repeated = false;
    RouteReadings readings;

private:
    // Expand without the bookkeeping of repeated nodes.
    void Grow(bool full);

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
