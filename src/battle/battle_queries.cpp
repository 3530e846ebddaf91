// The small questions the units, the map and the opponent ask the battle.
#include "battle/battle.h"
#include "battle/battle_view.h"
#include "battle/battle_services.h"
#include "battle/objective_point.h"
#include "map/battle_map.h"
#include "battle/reinforcement_group.h"
#include "units/fortification.h"
#include "units/unit.h"
#include "units/unit_list_queries.h"

namespace {

constexpr int32_t kEdgeWest = 0;
constexpr int32_t kEdgeNorth = 1;
constexpr int32_t kEdgeEast = 2;
constexpr int32_t kEdgeSouth = 3;

constexpr int32_t kLargeFlag = 1;
constexpr int32_t kSmallFlag = 0;

// Any nonzero side byte means side 0 and zero means side 1, the reverse of what the numbers
// suggest.
int32_t SideIndexOfByte(uint8_t sideByte)
{
    return sideByte != 0 ? 0 : 1;
}

// The set-up zone code that ties a group's marker to the group.
int32_t GroupMarkerCode(int32_t group)
{
    // Group 0 gives -1 and group 2 gives -3, so a marker's code is always negative and gives back
    // the group's place in its side's list.
    return -1 - group;
}

bool IsMarkerOf(Unit* unit, int32_t subtype)
{
    auto* marker = dynamic_cast<Fortification*>(unit);
    return marker != nullptr && marker->Subtype() == subtype;
}

}  // namespace

// The order of the tests settles the corners: a point at 0, 0 is west, not south. Without a map
// the north edge cannot be recognised.
int32_t Battle::EdgeCodeAt(float x, float y) const
{
    if (x <= 0.0f)
        return kEdgeWest;
    if (y <= 0.0f)
        return kEdgeSouth;
    if (map != nullptr && y >= map->SizeY())
        return kEdgeNorth;
    // Anything else, the inside of the map included, counts as east.
    return kEdgeEast;
}

// Looks first for a side that faces its enemy across the map, east and west before north and
// south, then for any edge the side owns. With east owned by 0 and west by 1, side 0 gets east and
// side 1 gets west. A side that owns nothing falls back to those same two edges.
int32_t Battle::HomeEdge(int32_t side) const
{
    const int32_t a = side == 0 ? 0 : 1;
    const int32_t b = 1 - a;
    const int32_t w = edgeOwner[kEdgeWest], n = edgeOwner[kEdgeNorth];
    const int32_t e = edgeOwner[kEdgeEast], s = edgeOwner[kEdgeSouth];
    if (e == a && w == b)
        return kEdgeEast;
    if (w == a && e == b)
        return kEdgeWest;
    if (n == a && s == b)
        return kEdgeNorth;
    if (s == a && n == b)
        return kEdgeSouth;
    if (e == a)
        return kEdgeEast;
    if (w == a)
        return kEdgeWest;
    if (n == a)
        return kEdgeNorth;
    if (s == a)
        return kEdgeSouth;
    return a == 0 ? kEdgeEast : kEdgeWest;
}

// Points inside the map read as east, so a true answer for an east exit edge does not by itself
// prove that the point lies on the border.
bool Battle::IsOnExitEdge(float x, float y, uint8_t sideByte) const
{
    const int32_t side = SideIndexOfByte(sideByte);
    return exitAllowed[side] && EdgeCodeAt(x, y) == exitEdge[side];
}

bool Battle::IsOnFriendlyEdge(float x, float y, uint8_t sideByte) const
{
    return edgeOwner[EdgeCodeAt(x, y)] == SideIndexOfByte(sideByte);
}

Unit* Battle::FindUnitById(const Unit* object)
{
    return object != nullptr ? FindUnitByLink(&units, object) : nullptr;
}

float Battle::SpottingFactor(float value, int32_t levelAdjustment) const
{
    return GroundConditionFactor(groundCondition, value, levelAdjustment);
}

// The side's first unit speaks for all of it; a side without units gets its own index, 0 or 1.
int32_t Battle::SideNationality(bool german)
{
    const int32_t side = german ? 0 : 1;
    Unit* first = FirstUnitOfSide(side);
    return first != nullptr ? first->Nationality() : side;
}

// --- Markers for the editor

void Battle::ObjectivesToMarkers()
{
    // The marker's code holds the group's index in this list, so the groups must keep their order
    // until MarkersToObjectives reads the markers back.
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t nationality = SideNationality(side == 0);
        OrderedHandleList& groups = reinforcementGroups[side];
        for (int32_t i = 0; i < groups.Count(); ++i) {
            auto* group = dynamic_cast<ReinforcementGroup*>(groups.Get(i));
            if (group == nullptr)
                continue;
            auto* marker = new Fortification;
            marker->InitFromType(kFortReinforcementMarker, nationality, group->x, group->y, 90.0f);
            marker->setupZone = GroupMarkerCode(i);
            units.Append(marker);
        }
    }
    for (int32_t i = 0; i < objectives.Count(); ++i) {
        auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i));
        if (point == nullptr)
            continue;
        auto* marker = new Fortification;
        marker->InitFromType(point->kind == kLargeFlag ? kFortFlagA : kFortFlagB, 0, point->x, point->y, 0.0f);
        units.Append(marker);
    }
}

// The way back from ObjectivesToMarkers. Groups only take over their marker's position, while the
// objectives are thrown away and rebuilt from the flags found among the units. Each marker used
// leaves the unit list.
void Battle::MarkersToObjectives()
{
    for (int32_t side = 0; side < 2; ++side) {
        OrderedHandleList& groups = reinforcementGroups[side];
        for (int32_t i = 0; i < groups.Count(); ++i) {
            auto* group = dynamic_cast<ReinforcementGroup*>(groups.Get(i));
            if (group == nullptr)
                continue;
            for (int32_t u = 0; u < units.Count(); ++u) {
                Unit* unit = UnitOf(units, u);
                // Both sides number their groups from 0, so the code alone is ambiguous and the
                // marker's side must match as well.
                if (!IsMarkerOf(unit, kFortReinforcementMarker) || static_cast<int32_t>(SideIndexOf(unit->side)) != side ||
                    unit->setupZone != GroupMarkerCode(i))
                    continue;
                group->x = unit->x;
                group->y = unit->y;
                // ForgetUnit needs the unit, so it runs before the unit leaves the list.
                ForgetUnit(*unit);
                units.RemoveAt(u, true);
                // One marker settles a group; a group without a marker keeps its old position.
                break;
            }
        }
    }
    auto* first = dynamic_cast<ObjectivePoint*>(objectives.Count() > 0 ? objectives.Get(0) : nullptr);
    // Read before the list is cleared, because the first old point decides for all the new ones.
    const bool random = first != nullptr && first->dynamic;
    objectives.Clear(true);
    bool firstPoint = true;
    // The index moves on only past units that stay; after a removal the next unit already stands
    // at the same index.
    for (int32_t u = 0; u < units.Count();) {
        Unit* unit = UnitOf(units, u);
        const bool large = IsMarkerOf(unit, kFortFlagA);
        if (!large && !IsMarkerOf(unit, kFortFlagB)) {
            ++u;
            continue;
        }
        auto* point = new ObjectivePoint;
        point->x = unit->x;
        point->y = unit->y;
        // In a dynamic set every point becomes a large flag, whichever marker it came from.
        point->kind = random || large ? kLargeFlag : kSmallFlag;
        point->dynamic = random;
        // Of dynamic points only the first starts active, unless autoObjective makes them all so.
        if (random)
            point->active = firstPoint || autoObjective;
        firstPoint = false;
        objectives.Append(point);
        ForgetUnit(*unit);
        units.RemoveAt(u, true);
    }
}

// --- Command links

void Battle::UpdateCommandLinks()
{
    ::UpdateCommandLinks(units);
    RedrawPanel();
}

void Battle::UpdateObjectiveHolders(bool visibleOnly)
{
    for (int32_t i = 0; i < objectives.Count(); ++i) {
        if (auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i)))
            point->UpdateHolder(*this, visibleOnly);
    }
}

void Battle::DrawUnitOverlays()
{
    GetBattleView().DrawUnitOverlays(*this);
}

// Aircraft join the list without being placed and do not mark their side's reinforcements as
// arrived. The list receives the address of the unit itself, so the caller must not pass a
// temporary.
void Battle::PlaceArrivingUnit(Unit& unit, float x, float y)
{
    if (unit.kind != kUnitKindAircraft) {
        unit.PlaceNear(x, y, false, true, true);
        reinforcementsArrived[SideIndexOfByte(static_cast<uint8_t>(unit.side))] = true;
    }
    units.Append(&unit);
}

// --- The units' and the map's questions

namespace {

// Asked afresh on each call and null when no battle is current, so every service below needs an
// answer for that case.
Battle* B()
{
    return GetCurrentParts().CurrentBattle();
}

}  // namespace

int32_t BattleUnitServices::HomeEdge(SideIndex side)
{
    return B() != nullptr ? B()->HomeEdge(static_cast<int32_t>(side)) : NoBattleUnitServices().HomeEdge(side);
}

bool BattleUnitServices::IsOnFriendlyEdge(const Unit& unit)
{
    return B() != nullptr && B()->IsOnFriendlyEdge(unit.x, unit.y, static_cast<uint8_t>(unit.side));
}

bool BattleUnitServices::IsOnExitEdge(const Unit& unit)
{
    return B() != nullptr && B()->IsOnExitEdge(unit.x, unit.y, static_cast<uint8_t>(unit.side));
}

int32_t BattleUnitServices::ExitEdge(SideIndex side)
{
    return B() != nullptr ? B()->exitEdge[static_cast<int32_t>(side)] : NoBattleUnitServices().ExitEdge(side);
}

void BattleUnitServices::UpdateCommandLinks()
{
    if (B() != nullptr)
        B()->UpdateCommandLinks();
}

// Without a current unit list, out is left as it came.
void BattleUnitServices::CollectBurningVehiclesInBox(float x1, float y1, float x2, float y2,
                                                     std::vector<MapCircle>& out)
{
    if (HandleList* units = CurrentUnitList())
        ::CollectBurningVehiclesInBox(UnitsIndex().Vehicles(*units), out, x1, y1, x2, y2);
}

// Gives -1 when there is no battle or when attacker names neither side, as in a meeting
// engagement.
int32_t BattleUnitServices::AttackerHomeEdge()
{
    if (B() == nullptr || (B()->attacker != 0 && B()->attacker != 1))
        return -1;
    return B()->HomeEdge(B()->attacker);
}
