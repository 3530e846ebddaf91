#pragma once
#include <cstdint>
#include <vector>

#include "ai/cost_map.h"
#include "ai/path_search.h"
#include "units/unit_services.h"

class BattleMap;
class Unit;

// The mine fortifications in play on the battle's unit list, as the cost
// maps read them; which of them count is decided when a map is marked.
std::vector<MinefieldRecord> CollectMinefields();

// Makes sure the class's cost map of the map is computed, from the battle's
// date and minefields.
void BuildCostMaps(BattleMap& map, int32_t ownSide, int32_t movementClass);

// A route for the unit from the start to the goal (world units). The goal
// must be passable for the unit, else nothing is built. The class's cost map
// is built and left built: the caller releases it. A goal in a small pocket
// walled off from the start gives kPathNoPath without a search. On
// kPathFound the points are written; otherwise they are left alone.
PathSearchResult PathSearch(BattleMap& map, Unit& unit, float startX, float startY, float goalX, float goalY,
                            bool leaveMap, PathPoints& out);

// Called before (true) and after (false) every search of PathSearch; null
// unless a measurement times the searches.
using PathSearchObserver = void (*)(bool starting);
void SetPathSearchObserver(PathSearchObserver observer);

// Replaces the unit's waypoints by the route's points, each on the ground
// of the current map, the last one marked as the route's end.
void StoreWaypoints(Unit& unit, const PathPoints& path, int32_t moveKind);

// The units' path hooks, answered on the current map. A unit re-plans with
// the leave-map flag set, so that a route to a waypoint past the edge still
// leaves the map. The opponent's hooks derive from this class when they join.
class PathSearchHooks : public UnitAiHooks {
public:
    void BuildCostMaps(int32_t ownSideFlag, int32_t movementClass) override;
    bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) override;
    void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) override;
    void ReleaseCostMaps() override;
};

// Gives the units the real path search and no opponent's fire answers.
void InstallPathSearchHooks();
