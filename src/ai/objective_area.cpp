/*
 * Builds the objective areas that groups are sent to, and rates them from the planned side's point
 * of view. AnalyseObjectives runs once per battle: it adds points where needed, wraps points in
 * areas, merges close ones outside operations, and then fixes indices and values. The areas only
 * refer to points kept in battle.objectives. UpdateHeld and UpdateAttackPriority refresh the state
 * that group planning reads afterwards. The planned side is global state, so it must be set before
 * any of this is used.
 */
#include "ai/objective_area.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_group.h"
#include "ai/unit_path.h"
#include "ai/unit_situation.h"
#include "battle/battle.h"
#include "battle/operation.h"
#include "battle/objective_point.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/unit.h"

namespace {

constexpr int32_t kGermanNationality = 0;
constexpr float kMergeDistance = 125.0f;
constexpr float kNoRoute = 9e20f;
constexpr int32_t kProbeSteps = 12;
// Points of the opponent's own.
constexpr int32_t kKindAdded = 2;
constexpr int32_t kKindOwnExit = 3;

ObjectivePoint* AddPoint(Battle& battle, float x, float y, int32_t kind)
{
    auto* point = new ObjectivePoint;
    point->x = x;
    point->y = y;
    point->kind = kind;
    battle.objectives.Append(point);
    return point;
}

// Special is set after InitFromPoint because that method clears it. The index is provisional,
// since merging can shift positions.
void AppendArea(Battle& battle, ObjectivePoint* point)
{
    auto* area = new ObjectiveArea;
    area->InitFromPoint(point);
    area->special = point->kind == kKindOwnExit;
    area->index = battle.objectiveAreas->Count();
    battle.objectiveAreas->Append(area);
}

bool IsSideUnit(const Unit& unit, int32_t side) { return (unit.side == SideByte::kGerman) == (side == 0); }

// Merges the closest pair, then searches again from the start, because the merged centre has moved
// and may now be nearer to or further from the others. Special areas stay on their own.
void MergeCloseAreas(Battle& battle)
{
    HandleList& areas = *battle.objectiveAreas;
    while (areas.Count() >= 2) {
        int32_t bestA = -1, bestB = -1;
        // Starting at the limit means only pairs strictly closer than 125 can win. With pairs at
        // 100 and 90, the one at 90 goes first.
        float best = kMergeDistance;
        for (int32_t i = 0; i < areas.Count(); ++i) {
            auto* a = areas.GetAs<ObjectiveArea>(i);
            if (a->special)
                continue;
            for (int32_t j = i + 1; j < areas.Count(); ++j) {
                auto* b = areas.GetAs<ObjectiveArea>(j);
                if (b->special)
                    continue;
                const float d = a->CachedDistanceTo(*b);
                if (d < best) {
                    best = d;
                    bestA = i;
                    bestB = j;
                }
            }
        }
        if (bestA < 0)
            return;
        auto* b = areas.GetAs<ObjectiveArea>(bestB);
        areas.GetAs<ObjectiveArea>(bestA)->Absorb(battle, *b);
        // bestB always lies after bestA, so removing it does not shift the area that was kept.
        areas.RemoveAt(bestB, true);
    }
}

// The point on edge e at step j of the probe; edges 0 x = 0, 1 y = H,
// 2 x = W, 3 y = 0.
void EdgePoint(int32_t e, int32_t j, float w, float h, float& x, float& y)
{
    // Steps 0 to 12 give thirteen points with both corners included: on an edge 1200 long, step 3
    // lies at 300.
    const float along = (e == 0 || e == 2 ? h : w) * static_cast<float>(j) / static_cast<float>(kProbeSteps);
    switch (e) {
    case 0: x = 0.0f, y = along; break;
    case 1: x = along, y = h; break;
    case 2: x = w, y = along; break;
    default: x = along, y = 0.0f; break;
    }
}

void ProbeExit(Battle& battle)
{
    const int32_t s = PlannedSide();
    // The side whose exit is used: the planned side's own if it may leave the map, otherwise the
    // enemy's.
    const int32_t h = battle.exitAllowed[s] ? s : 1 - s;
    Unit* probe = nullptr;
    int32_t bestClass = 0;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay || !IsSideUnit(*unit, s) || !unit->countsForScore)
            continue;
        const int32_t movementClass = unit->MovementClass();
        // The unit with the highest movement class stands in for all that count for score, and the
        // first one found wins a tie.
        if (probe == nullptr || movementClass > bestClass) {
            probe = unit;
            bestClass = movementClass;
        }
    }
    if (probe == nullptr || battle.map == nullptr)
        return;
    BattleMap& map = *battle.map;
    const float w = map.SizeX(), ht = map.SizeY();
    const int32_t e = std::clamp(battle.exitEdge[h], 0, 3);
    // The maps serve every search in the loop below and are released after it, so a return added
    // in between would leave them built.
    BuildCostMaps(map, h, bestClass);
    float best = kNoRoute;
    // The middle of the edge is used if no step can be reached.
    int32_t bestJ = kProbeSteps / 2;
    for (int32_t j = 0; j <= kProbeSteps; ++j) {
        float gx = 0.0f, gy = 0.0f;
        EdgePoint(e, j, w, ht, gx, gy);
        PathPoints route;
        if (PathSearch(map, *probe, probe->x, probe->y, gx, gy, false, route) != kPathFound)
            continue;
        // The random factor varies the exit between battles when several routes are of similar
        // length.
        const float jitter = RandomFloat(0.2f) + 0.9f;
        const float score = jitter * PathLength(probe->x, probe->y, route);
        if (score < best) {
            best = score;
            bestJ = j;
        }
    }
    ReleaseCostMaps(map);
    float x = 0.0f, y = 0.0f;
    EdgePoint(e, bestJ, w, ht, x, y);
    if (h != s) {
        // The planned side guards the enemy's way out, inside the map.
        const float k = RandomFloat(0.3f) + 0.35f;
        switch (e) {
        case 0: x = w * 0.35f, y = ht * (1.0f - k) * 0.5f + k * y; break;
        case 1: y = ht * 0.65f, x = w * (1.0f - k) * 0.5f + k * x; break;
        case 2: x = w * 0.65f, y = ht * (1.0f - k) * 0.5f + k * y; break;
        default: y = ht * 0.35f, x = w * (1.0f - k) * 0.5f + k * x; break;
        }
    }
    AppendArea(battle, AddPoint(battle, x, y, h == s ? kKindOwnExit : kKindAdded));
}

// The front on the battle map along the attack axis, from the operation's
// front counted in cells from the entry edge of its own map.
float FrontOnBattleMap(const OperationFront& front)
{
    // Edges 0 and 3 count straight from the map origin, the others from the far end. With entry
    // edge 2, a map 100 cells wide, the front at 30 and the window at 40, the result is (100 - 30
    // - 40) * 20 = 600.
    switch (front.entryEdge) {
    case 0: return static_cast<float>(front.frontPosition - front.windowColumn) * 20.0f;
    case 2: return static_cast<float>(front.mapWidthCells - front.frontPosition - front.windowColumn) * 20.0f;
    case 3: return static_cast<float>(front.frontPosition - front.windowRow) * 20.0f;
    default: return static_cast<float>(front.mapHeightCells - front.frontPosition - front.windowRow) * 20.0f;
    }
}

void AddOperationPoints(Battle& battle)
{
    OperationFront front;
    if (!battle.operation->FrontForOpponent(front) || battle.map == nullptr)
        return;
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    const int32_t e = std::clamp(front.entryEdge, 0, 3);
    const float f = FrontOnBattleMap(front);
    const float s = front.noMansLand;
    const bool alongX = e == 0 || e == 2;  // the fixed coordinate is x
    const float other = alongX ? h : w;
    auto place = [&](float fixed, float free) {
        float x = alongX ? fixed : free;
        float y = alongX ? free : fixed;
        // Keeps added points at least 10 inside the map, however deep the front pushes them.
        x = std::clamp(x, 10.0f, w - 10.0f);
        y = std::clamp(y, 10.0f, h - 10.0f);
        AddPoint(battle, x, y, kKindAdded);
    };
    // Depth grows away from the entry edge, so it is added for edges 0 and 3, where coordinates
    // start, and subtracted for the other two.
    auto fixedAt = [&](float depth) {
        switch (e) {
        case 0: return f + depth;
        case 1: return f - depth;
        case 2: return f - depth;
        default: return f + depth;
        }
    };
    if (PlannedSideDefends()) {
        // A defender gets three evenly spread points at one, three and five sixths of the width:
        // 200, 600 and 1000 out of 1200.
        for (int32_t i = 1; i <= 5; i += 2)
            place(fixedAt(0.75f * s), other * static_cast<float>(i) / 6.0f);
        return;
    }
    // An attacker gets three points, or two in one case out of three.
    int32_t k = 3;
    if (RandomInt(3) == 0)
        k = 2;
    for (int32_t i = 1; i <= k; ++i) {
        float depth = RandomFloat(1.0f);
        // The last point lies much deeper than the others and is kept to the middle half of the
        // free axis: with a width of 1200 and a draw of 400 it lands at 500.
        depth += i == k ? 2.5f : 0.75f;
        float free = RandomFloat(other);
        if (i == k)
            free = other * 0.25f + free * 0.5f;
        place(fixedAt(s * depth), free);
    }
}

}  // namespace

int32_t PlannedSide() { return gOpponentSide; }
bool PlannedSideDefends() { return gOpponentDefends; }

void SetPlannedSide(int32_t side, bool defends)
{
    gOpponentSide = side;
    gOpponentDefends = defends;
}

float PlannedValueOf(const Battle& battle, const ObjectivePoint& point)
{
    return point.ValueForSide(battle, PlannedSide() == 0, true);
}

bool PlannedSideHolds(const ObjectivePoint& point)
{
    // A contested point is held by nobody. Every holder other than the German one counts for side
    // 1.
    return !point.contested && (point.holder == kGermanNationality) == (PlannedSide() == 0);
}

ObjectiveArea::ObjectiveArea()
{
    Init();
    // The points belong to the battle, so deleting an area after a merge must leave them alive.
    SetNotOwning();
}

bool ObjectiveArea::PickOpenPoint(float* x, float* y)
{
    ObjectivePoint* point = PickOpenObjectivePoint(*this);
    if (point == nullptr)
        return false;
    *x = point->x;
    *y = point->y;
    return true;
}

ObjectivePoint* ObjectiveArea::PointAt(int32_t index) const { return GetAs<ObjectivePoint>(index); }

void ObjectiveArea::InitFromPoint(ObjectivePoint* point)
{
    Append(point);
    centreX = point->x;
    centreY = point->y;
    cache_.clear();
    held = claimed = special = false;
}

float ObjectiveArea::DistanceTo(float px, float py) const
{
    const float dx = centreX - px;
    const float dy = centreY - py;
    return std::sqrt(dx * dx + dy * dy);
}

float ObjectiveArea::CachedDistanceTo(const ObjectiveArea& other)
{
    for (const CacheEntry& entry : cache_) {
        // An entry is valid only while the other area has the same number of points. Absorbing
        // adds points and moves the centre, so older distances to it no longer match.
        if (entry.other == &other && entry.otherCount == other.Count())
            return entry.distance;
    }
    const float d = DistanceTo(other.centreX, other.centreY);
    cache_.push_back({&other, other.Count(), d});
    return d;
}

void ObjectiveArea::Absorb(const Battle& battle, ObjectiveArea& other)
{
    for (int32_t i = 0; i < other.Count(); ++i)
        Append(other.Get(i));
    // This area's own centre is about to move, which makes every distance measured from it stale.
    cache_.clear();
    float sx = 0.0f, sy = 0.0f, total = 0.0f;
    for (int32_t i = 0; i < Count(); ++i) {
        const ObjectivePoint* point = PointAt(i);
        const float v = PlannedValueOf(battle, *point);
        // The centre is weighted by value: points at x = 0 worth 1 and x = 100 worth 3 give 75.
        sx += v * point->x;
        sy += v * point->y;
        total += v;
    }
    // Keeps the division defined when the points are worth nothing.
    total = std::max(total, 0.0001f);
    centreX = sx / total;
    centreY = sy / total;
}

void ObjectiveArea::UpdateHeld()
{
    claimed = false;
    // A special area never counts as held; another one does only if every point in it is held.
    held = !special;
    for (int32_t i = 0; i < Count() && held; ++i)
        held = PlannedSideHolds(*PointAt(i));
}

void ObjectiveArea::UpdateValue(Battle& battle, float total)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < Count(); ++i)
        sum += PlannedValueOf(battle, *PointAt(i));
    // Worthless objectives everywhere: every area is worth nothing.
    value = total > 0.0f ? PositionFactor(battle) * sum / total : 0.0f;
}

// Raises the value of areas on the enemy's half of the map, when the two sides own opposite edges.
// With a width of 1000 and the enemy on the far edge, a centre at 750 gives 1.5. Both axes
// multiply, so 1.5 on each would be 2.25 and is capped at 2.
float ObjectiveArea::PositionFactor(Battle& battle) const
{
    if (battle.operation != nullptr || battle.map == nullptr)
        return 1.0f;
    const int32_t own = PlannedSide(), enemy = 1 - own;
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    const int32_t* owner = battle.edgeOwner;
    float f = 1.0f;
    if (owner[2] == enemy && owner[0] == own) {
        if (centreX > w * 0.5f)
            f *= centreX / (w * 0.5f);
    } else if (owner[2] == own && owner[0] == enemy) {
        if (centreX < w * 0.5f)
            f *= (w - centreX) / (w * 0.5f);
    }
    if (owner[1] == enemy && owner[3] == own) {
        if (centreY > h * 0.5f)
            f *= centreY / (h * 0.5f);
    } else if (owner[1] == own && owner[3] == enemy) {
        if (centreY < h * 0.5f)
            f *= (h - centreY) / (h * 0.5f);
    }
    return std::min(f, 2.0f);
}

void ObjectiveArea::UpdateAttackPriority()
{
    if (held) {
        attackPriority = 0.0f;
        return;
    }
    bool open = false;
    for (int32_t i = 0; i < Count() && !open; ++i)
        open = !PointAt(i)->contested && !PlannedSideHolds(*PointAt(i));
    attackPriority = value * (open ? 1.33f : 0.67f);
}

void ObjectiveArea::ScanSetupZones(Battle& battle)
{
    zoneNear = false;
    zoneFlags[0] = zoneFlags[1] = zoneFlags[2] = false;
    if (battle.map == nullptr)
        return;
    const BattleMap& map = *battle.map;
    const int32_t cx = TruncateToInt32(centreX * 0.05f);
    const int32_t cy = TruncateToInt32(centreY * 0.05f);
    // Each side has three consecutive zone codes, and the offset from the base selects the flag:
    // for side 0, code 5 sets flag 1.
    const int32_t base = PlannedSide() == 1 ? 1 : 4;
    // Both ends are exclusive. A centre at 500 is cell 25, so cells 15 to 34 are scanned if the
    // map is wide enough.
    const int32_t x1 = std::min(map.Width() - 1, cx + 10);
    const int32_t y1 = std::min(map.Height() - 1, cy + 10);
    for (int32_t x = std::max(cx - 10, 0); x < x1; ++x) {
        for (int32_t y = std::max(cy - 10, 0); y < y1; ++y) {
            const int32_t code = map.Cell(x, y).setupZone;
            if (code >= base && code < base + 3)
                zoneFlags[code - base] = true;
        }
    }
    zoneNear = zoneFlags[0] || zoneFlags[1] || zoneFlags[2];
}

bool ObjectiveArea::IsGarrisonComplete(Battle& battle, int32_t count, AiGroup** group, bool* half)
{
    // Rounded up by the 0.99: value 0.3 and a count of 10 give 1.5, so 2 are needed and 1 is
    // enough for half. Without a holding group the answer is false, even if nothing is needed.
    const int32_t need = TruncateToInt32(value * static_cast<float>(count) * 0.5f + 0.99f);
    OrderedHandleList* list = battle.aiGroups[PlannedSide()];
    AiGroup* holding = list != nullptr ? FindGroupWithMode(*list, kAiModeHoldArea + index) : nullptr;
    if (group != nullptr)
        *group = holding;
    if (half != nullptr)
        *half = holding != nullptr && holding->Count() >= (need + 1) / 2;
    return holding != nullptr && holding->Count() >= need;
}

// Null covers both missing areas and an index out of range, so callers can pass an index taken
// from a group's mode and test the result.
ObjectiveArea* AreaAt(Battle& battle, int32_t index)
{
    if (battle.objectiveAreas == nullptr || index < 0 || index >= battle.objectiveAreas->Count())
        return nullptr;
    return battle.objectiveAreas->GetAs<ObjectiveArea>(index);
}

int32_t AreaCount(Battle& battle) { return battle.objectiveAreas != nullptr ? battle.objectiveAreas->Count() : 0; }

void AnalyseObjectives(Battle& battle)
{
    // Existing areas are kept, so repeated calls are harmless but do not pick up points added
    // later.
    if (battle.objectiveAreas != nullptr)
        return;
    battle.objectiveAreas = new OrderedHandleList;
    battle.objectiveAreas->InitDerived();
    const int32_t side = PlannedSide();
    // After loading, the areas are built again from the saved points: the
    // objective and the added points of the first build stand.
    const bool rebuild = battle.aiGroups[side] != nullptr;
    const float w = battle.map != nullptr ? battle.map->SizeX() : 0.0f;
    const float h = battle.map != nullptr ? battle.map->SizeY() : 0.0f;
    if (battle.operation == nullptr) {
        int32_t n = battle.objectives.Count();
        // With neither objectives nor exits, the centre of the map becomes the one point to fight
        // for.
        if (n == 0 && !battle.exitAllowed[0] && !battle.exitAllowed[1] && !rebuild) {
            AddPoint(battle, w * 0.5f, h * 0.5f, kKindAdded);
            n = 1;
        }
        if (!battle.autoObjective && !PlannedSideDefends() && !rebuild)
            battle.PickRandomObjective();
        for (int32_t i = 0; i < n; ++i) {
            auto* point = battle.objectives.GetAs<ObjectivePoint>(i);
            const int32_t r = RandomInt(4);
            // A point worth nothing to the planned side is normally left out, but one time in four
            // it gets an area anyway.
            if (r != 0 && PlannedValueOf(battle, *point) <= 0.0f)
                continue;
            AppendArea(battle, point);
        }
        MergeCloseAreas(battle);
        bool anySpecial = false;
        for (int32_t i = 0; i < AreaCount(battle); ++i)
            anySpecial = anySpecial || AreaAt(battle, i)->special;
        if (!anySpecial && (battle.exitAllowed[0] || battle.exitAllowed[1]) && !rebuild)
            ProbeExit(battle);
    } else {
        if (battle.setupPhase && !rebuild)
            AddOperationPoints(battle);
        for (int32_t i = 0; i < battle.objectives.Count(); ++i)
            AppendArea(battle, battle.objectives.GetAs<ObjectivePoint>(i));
    }
    // Merging has shifted positions. Group modes carry the index and AreaAt looks up by position,
    // so the two must agree.
    for (int32_t i = 0; i < AreaCount(battle); ++i)
        AreaAt(battle, i)->index = i;
    float total = 0.0f;
    // Sums all points of the battle, including those that got no area, so an area's value is its
    // share of the whole.
    for (int32_t i = 0; i < battle.objectives.Count(); ++i)
        total += PlannedValueOf(battle, *battle.objectives.GetAs<ObjectivePoint>(i));
    for (int32_t i = 0; i < AreaCount(battle); ++i)
        AreaAt(battle, i)->UpdateValue(battle, total);
    // Groups loaded with an area that this build does not have wait again.
    if (OrderedHandleList* groups = battle.aiGroups[side]) {
        for (int32_t g = 0; g < groups->Count(); ++g) {
            AiGroup* group = GroupAt(*groups, g);
            const int32_t area = AreaIndexOfMode(group->mode);
            if (group->mode < 0)
                group->mode = kAiModeUnassigned;
            else if ((IsHoldMode(group->mode) || IsTakeMode(group->mode)) && area >= AreaCount(battle))
                group->mode = PlannedSideDefends() ? kAiModeReserve : kAiModeUnassigned;
        }
    }
}

// Draws points at random without repeating any, until one is found that the planned side does not
// hold. Null means all are held or the list is empty.
ObjectivePoint* PickOpenObjectivePoint(HandleList& points)
{
    std::vector<ObjectivePoint*> open;
    for (int32_t i = 0; i < points.Count(); ++i)
        open.push_back(points.GetAs<ObjectivePoint>(i));
    while (!open.empty()) {
        const int32_t k = RandomInt(static_cast<int32_t>(open.size()));
        ObjectivePoint* point = open[static_cast<size_t>(k)];
        if (point->contested || !PlannedSideHolds(*point))
            return point;
        // The temporary list is a handle list: the last takes the gap.
        open[static_cast<size_t>(k)] = open.back();
        open.pop_back();
    }
    return nullptr;
}

// Adds up the legs, starting with the one from the given position to the first path point. The x
// and y copies move along as the previous point, and an empty path gives zero.
float PathLength(float x, float y, const PathPoints& path)
{
    float total = 0.0f;
    for (int32_t i = 0; i < path.count; ++i) {
        const float dx = path.x[i] - x, dy = path.y[i] - y;
        total += std::sqrt(dx * dx + dy * dy);
        x = path.x[i];
        y = path.y[i];
    }
    return total;
}
