/*
 * Turns a unit's wish to go somewhere into stored waypoints. The battle's minefields and date feed
 * a cost map for the unit's movement class, the search runs on that map, and the points found are
 * written into the unit. Cost maps hang on the battle map and stay computed from one search to the
 * next until they are released, so units of one class can share them. The hook class offers the
 * same steps to the units and converts between their route record and the searcher's.
 */
#include "ai/unit_path.h"

#include <algorithm>
#include <iterator>

#include "ai/path_search.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

// A waypoint of a searched route, and the route's last one.
constexpr int32_t kRouteWaypoint = 2;
constexpr int32_t kRouteEndWaypoint = 3;

// Fortification subtypes that are minefields: anti-personnel, anti-tank,
// anti-tank chain.
bool IsMinefieldSubtype(int32_t subtype)
{
    return subtype >= 4 && subtype <= 6;
}

// CopyRoute copies whole arrays in both directions without a bounds check, so the two limits have
// to stay equal.
static_assert(kUnitPathPoints == kMaxPathPoints);

// The units keep routes in a record of their own, laid out like ours.
template <class To, class From>
To CopyRoute(const From& from)
{
    To to;
    to.count = from.count;
    std::copy(std::begin(from.x), std::end(from.x), to.x);
    std::copy(std::begin(from.y), std::end(from.y), to.y);
    return to;
}

int32_t OwnSideFlag(const Unit& unit)
{
    return unit.side == SideByte::kAllied ? 1 : 0;
}

}  // namespace

std::vector<MinefieldRecord> CollectMinefields()
{
    std::vector<MinefieldRecord> minefields;
    MapServices& services = GetMapServices();
    const int32_t count = services.UnitCount();
    for (int32_t i = 0; i < count; ++i) {
        const Unit* unit = services.UnitAt(i);
        // A fortification's type index is its subtype.
        if (unit == nullptr || unit->kind != kUnitKindFortification || !unit->inPlay ||
            !IsMinefieldSubtype(unit->typeIndex))
            continue;
        MinefieldRecord record;
        record.subtype = unit->typeIndex;
        record.sideByte = static_cast<int32_t>(unit->side);
        record.spottedLevel = unit->spotLevel;
        record.x = unit->x;
        record.y = unit->y;
        minefields.push_back(record);
    }
    return minefields;
}

// A map counts as computed by its movement class alone. Once it exists, ownSide, the date and the
// minefields no longer matter, so a caller that needs the map for the other side has to release it
// first.
void BuildCostMaps(BattleMap& map, int32_t ownSide, int32_t movementClass)
{
    const CostMaps& maps = map.PathCostMaps();
    // A computed map is not looked at again: spare the unit list.
    if (maps.IsComputed(movementClass))
        return;
    const std::vector<MinefieldRecord> minefields = CollectMinefields();
    BuildCostMaps(map, ownSide, movementClass, GetUnitServices().Date(), minefields);
}

namespace {
PathSearchObserver gPathSearchObserver = nullptr;
}  // namespace

void SetPathSearchObserver(PathSearchObserver observer) { gPathSearchObserver = observer; }

PathSearchResult PathSearch(BattleMap& map, Unit& unit, float startX, float startY, float goalX, float goalY,
                            bool leaveMap, PathPoints& out)
{
    if (!unit.IsPassableAt(goalX, goalY, true))
        return kPathNoPath;
    const int32_t movementClass = unit.MovementClass();
    BuildCostMaps(map, OwnSideFlag(unit), movementClass);
    MapGrid<uint8_t>* costMap = map.PathCostMaps().Map(movementClass);
    if (costMap == nullptr)
        return kPathNoPath;
    PathRequest request;
    request.sizeX = map.SizeX();
    request.sizeY = map.SizeY();
    request.startX = startX;
    request.startY = startY;
    request.goalX = goalX;
    request.goalY = goalY;
    request.leaveMap = leaveMap;
    PathSearcher& searcher = SharedPathSearcher();
    uint64_t* const costKey = map.PathCostMaps().KeySlot(movementClass);
    // The walled-off test comes first because it spares the search for a goal that cannot be
    // reached. An observer brackets both, so its timing includes the test.
    auto search = [&] {
        return searcher.GoalWalledOff(*costMap, request) ? kPathNoPath : searcher.Search(*costMap, request, out, costKey);
    };
    if (gPathSearchObserver == nullptr)
        return search();
    gPathSearchObserver(true);
    const PathSearchResult result = search();
    gPathSearchObserver(false);
    return result;
}

void StoreWaypoints(Unit& unit, const PathPoints& path, int32_t moveKind)
{
    const BattleMap* map = unit.Context().CurrentMap();
    // Keeps the loop inside the point arrays; a negative count becomes 0 and leaves the unit
    // without waypoints.
    const int32_t count = std::clamp(path.count, 0, kMaxPathPoints);
    for (int32_t i = 0; i < count; ++i) {
        Waypoint& w = unit.waypoints[i];
        w.x = path.x[i];
        w.y = path.y[i];
        w.groundHeight = map != nullptr ? map->GroundHeightAt(w.x, w.y) : 0.0f;
        w.moveKind = moveKind;
        // Three points get the kinds 2, 2, 3; a route of one point gets just the 3.
        w.secondKind = i == count - 1 ? kRouteEndWaypoint : kRouteWaypoint;
        w.upperLevel = false;
        w.hideAtEnd = false;
    }
    unit.waypointCount = count;
}

void PathSearchHooks::BuildCostMaps(int32_t ownSideFlag, int32_t movementClass)
{
    // The :: is needed because this member hides the free function of the same name.
    if (BattleMap* map = GetUnitServices().CurrentMap())
        ::BuildCostMaps(*map, ownSideFlag, movementClass);
}

bool PathSearchHooks::PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path)
{
    BattleMap* map = unit.Context().CurrentMap();
    if (map == nullptr)
        return false;
    PathPoints points;
    if (::PathSearch(*map, unit, fromX, fromY, toX, toY, true, points) != kPathFound)
        return false;
    path = CopyRoute<UnitPath>(points);
    return true;
}

void PathSearchHooks::StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind)
{
    ::StoreWaypoints(unit, CopyRoute<PathPoints>(path), moveKind);
}

void PathSearchHooks::ReleaseCostMaps()
{
    if (BattleMap* map = GetUnitServices().CurrentMap())
        ::ReleaseCostMaps(*map);
}

void InstallPathSearchHooks()
{
    static NoOpponentFireAnswers<PathSearchHooks> hooks;
    SetUnitAiHooks(&hooks);
}
