/*
 * Finds free room for a unit, either around a point or along a map edge, and tells whether a
 * position lies in its set-up zone. Both searches write trial positions straight into the unit and
 * test them for passable ground, crowding and spacing. Later tries drop the spacing so that a
 * crowded map can still take the unit. The spacing is shared state that has to be set for the
 * unit's kind before a search begins.
 */
#include <cmath>
#include <optional>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_cell.h"
#include "units/unit.h"
#include "units/unit_neighbourhood.h"
#include "units/unit_services.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.0174532925;
constexpr float kEdgeMargin = 5.0f;
constexpr float kColumnStep = 16.5f;
constexpr int32_t kEdgeTries = 1000;
// The edge walk keeps the spacing for tries 0 to 500 and ignores it from 501 on.
constexpr int32_t kEdgeSpacingTries = 500;

// The spacing the ring search and edge placement keep between units, set by
// kind before each search.
float gPlacementSpacing = 15.0f;

// ScatterPlace does not call this itself, so its caller has to; otherwise the spacing of the unit
// placed last would still apply.
void SetSpacingFor(const Unit& unit)
{
    gPlacementSpacing = unit.kind == kUnitKindInfantry ? 10.0f : 15.0f;
}

bool IsRoadBridgeOr11(int32_t type)
{
    return type == 8 || type == 9 || type == 11 || (type >= 36 && type <= 44);
}

// Another unit that stands or lies within the spacing square.
bool HasNeighbourWithinSpacing(Unit& unit)
{
    HandleList* units = unit.Context().CurrentUnitList();
    if (units == nullptr)
        return false;
    bool near = false;
    ForEachUnitNear(*units, unit.x, unit.y, gPlacementSpacing, [&](Unit* other) {
        // A unit out of play takes up room only if it remains on the map when lost.
        if (other == &unit || (!other->inPlay && !other->RemainsWhenLost()))
            return false;
        // The area is a square, not a circle: at a spacing of 15, a neighbour 14 away on both axes
        // counts, although it is almost 20 away.
        near = std::fabs(other->x - unit.x) <= gPlacementSpacing && std::fabs(other->y - unit.y) <= gPlacementSpacing;
        return near;
    });
    return near;
}

// On a map of size 800, a value of 803 becomes 795 and -2 becomes 5.
float ClampToMap(float v, float size)
{
    if (v < kEdgeMargin)
        return kEdgeMargin;
    if (v > size - kEdgeMargin)
        return size - kEdgeMargin;
    return v;
}

// Carried units are brought along, and an upper floor level from the old place is dropped. A level
// below zero is kept.
void SettleAfterMove(Unit& unit)
{
    unit.MoveCarriedUnits();
    if (unit.heightAboveGround > 0.0f)
        unit.heightAboveGround = 0.0f;
}

// The first point of the edge walk, the direction of its steps into the map, and the heading the
// unit gets.
struct EdgeStart {
    float x, y;
    float dx, dy;
    float heading;
};

}  // namespace

// Tries points on widening rings around the centre and stops at the first that passes. On failure
// the unit is left at the last point tried, so the caller must not take its position as valid.
bool ScatterPlace(Unit& unit, bool zoneCheck, float cx, float cy, float maxRadius, float step, int32_t mode)
{
    BattleMap* map = unit.Context().CurrentMap();
    // A step of zero or less would keep the radius from growing, and the search would not end.
    if (map == nullptr || step <= 0.0f)
        return false;
    // The radius starts just above zero because the angle step divides by it. On that first ring
    // the step is far more than 360 degrees, so only one point next to the centre is tried.
    for (float r = 0.01f; r < maxRadius + 1.0f; r += step) {
        // A random starting angle keeps units from lining up on the same bearing.
        const float a0 = RandomFloat(360.0f);
        // Makes points on a ring lie about one step apart along the arc. With a step of 10 and a
        // radius of 40 the angle is about 14.3 degrees, or 26 points.
        const double angleStep = step * kDegreesPerRadian / r;
        for (double a = 0.0; a < 360.0; a += angleStep) {
            const double radians = (a + a0) * kRadiansPerDegree;
            unit.x = ClampToMap(static_cast<float>(r * std::cos(radians) + cx), map->SizeX());
            unit.y = ClampToMap(static_cast<float>(r * std::sin(radians) + cy), map->SizeY());
            // Mode 2 accepts only the listed terrain types, mode 1 any passable ground, and mode 0
            // also drops the spacing rule below.
            if (mode == 2 && !IsRoadBridgeOr11(unit.TerrainTypeHere()))
                continue;
            if (!unit.IsPassableAt(unit.x, unit.y, true))
                continue;
            if (unit.IsCrowdedAt(unit.x, unit.y, unit.heightAboveGround) != nullptr)
                continue;
            if (zoneCheck && !unit.IsInSetupZone(unit.x, unit.y))
                continue;
            if (mode != 0 && HasNeighbourWithinSpacing(unit))
                continue;
            return true;
        }
    }
    return false;
}

bool Unit::PlaceNear(float px, float py, bool zoneCheck, bool faceCentre, bool preferRoads)
{
    if (IsRiding(false))
        return false;
    SetSpacingFor(*this);
    // Only this unit moves while it looks for room.
    std::optional<UnitNeighbourhood> others;
    if (HandleList* units = Context().CurrentUnitList())
        others.emplace(*units);
    bool placed = false;
    // The passes grow more lenient: a fine search on roads for vehicles, a coarse one on any
    // ground, and last a wide, fine one without spacing.
    if (kind == kUnitKindVehicle && preferRoads)
        placed = ScatterPlace(*this, zoneCheck, px, py, 150.0f, 4.0f, 2);
    if (!placed)
        placed = ScatterPlace(*this, zoneCheck, px, py, 200.0f, 10.0f, 1);
    if (!placed)
        placed = ScatterPlace(*this, zoneCheck, px, py, 400.0f, 3.0f, 0);
    // Carried units move with it: the others no longer stand as bucketed.
    others.reset();
    if (faceCentre) {
        // The heading is taken from the point asked for, not from the place found.
        if (BattleMap* map = Context().CurrentMap())
            heading = AngleOfVector(map->SizeX() * 0.5f - px, map->SizeY() * 0.5f - py);
    }
    SettleAfterMove(*this);
    return placed;
}

bool Unit::PlaceAtMapEdge(int32_t edge, int32_t offset)
{
    BattleMap* map = Context().CurrentMap();
    if (IsRiding(false) || map == nullptr)
        return false;
    const float w = map->SizeX();
    const float h = map->SizeY();
    const auto whole = [](double v) { return static_cast<float>(TruncateToInt32(v)); };
    EdgeStart start;
    // Only the lowest two bits count, so edge 5 is treated as edge 1.
    switch (edge & 3) {
    case 0:
        start = {whole(offset + kEdgeMargin), kEdgeMargin, 0.0f, 1.0f, 0.0f};
        break;
    case 1:
        start = {kEdgeMargin, whole(h - kEdgeMargin - offset), 1.0f, 0.0f, 270.0f};
        break;
    case 2:
        start = {whole(w - kEdgeMargin - offset), whole(h - kEdgeMargin), 0.0f, -1.0f, 180.0f};
        break;
    default:
        start = {whole(w - kEdgeMargin), whole(offset + kEdgeMargin), -1.0f, 0.0f, 90.0f};
        break;
    }
    heading = start.heading;
    // With an offset the unit faces the other way, for example 90 instead of 270.
    if (offset != 0)
        heading = heading > 180.0f ? heading - 180.0f : heading + 180.0f;
    SetSpacingFor(*this);
    // Only this unit moves while it looks for room.
    std::optional<UnitNeighbourhood> others;
    if (HandleList* units = Context().CurrentUnitList())
        others.emplace(*units);
    x = start.x;
    y = start.y;
    bool placed = false;
    for (int32_t tries = 0; tries < kEdgeTries; ++tries) {
        if (IsPassableAt(x, y, true) && IsCrowdedAt(x, y, heightAboveGround) == nullptr &&
            (tries > kEdgeSpacingTries || !HasNeighbourWithinSpacing(*this))) {
            placed = true;
            break;
        }
        // Steps inward from the edge. Infantry on edge 0 without offset tries y values of 5, 15,
        // 25 and so on at x 5.
        float nx = whole(x + start.dx * gPlacementSpacing);
        float ny = whole(y + start.dy * gPlacementSpacing);
        const bool pastFarLimit = (edge & 3) == 0 ? ny > h - kEdgeMargin
                                : (edge & 3) == 1 ? nx > w - kEdgeMargin
                                : (edge & 3) == 2 ? ny < kEdgeMargin
                                                  : nx < kEdgeMargin;
        if (pastFarLimit) {
            // The next column along the edge; the walk gives up before it
            // would leave the map.
            switch (edge & 3) {
            case 0:
                // Truncation shortens the column step, so x goes from 5 to 21 and then to 37.
                nx = whole(x + kColumnStep);
                ny = start.y;
                break;
            case 1:
                ny = whole(y - kColumnStep);
                nx = start.x;
                break;
            case 2:
                nx = whole(x - kColumnStep);
                ny = start.y;
                break;
            default:
                ny = whole(y + kColumnStep);
                nx = start.x;
                break;
            }
            if (nx < kEdgeMargin || nx > w - kEdgeMargin || ny < kEdgeMargin || ny > h - kEdgeMargin)
                break;
        }
        x = nx;
        y = ny;
    }
    others.reset();
    if (!placed) {
        // A failed walk puts the unit back at its starting point, not at the last place tried.
        x = start.x;
        y = start.y;
    }
    SettleAfterMove(*this);
    return placed;
}

bool Unit::IsInSetupZone(float px, float py)
{
    UnitServices& services = Context();
    if (services.EditorOpen())
        return true;
    // A unit of this zone may stay only exactly where it is.
    if (setupZone == 7)
        return px == x && py == y;
    BattleMap* map = services.CurrentMap();
    // Negative values are refused before the division, since truncation would turn a small one
    // such as -5 into cell 0.
    if (px < 0.0f || py < 0.0f || map == nullptr)
        return false;
    // A cell is 20 units wide, so 130 falls in cell 6.
    const int32_t i = TruncateToInt32(px * 0.05);
    const int32_t j = TruncateToInt32(py * 0.05);
    if (i >= map->Width() || j >= map->Height())
        return false;
    const int32_t zone = map->Cell(i, j).setupZone;
    if (setupZone != 0)
        return zone == setupZone;
    // A contested cell belongs to both sides.
    if (zone == kSetupZoneContested)
        return true;
    // Surrender swaps the sides: a German unit that has surrendered uses zones 1 to 3, and a
    // surrendered unit of another side uses 4 and up. Zone 0 belongs to neither.
    const bool germanRule = (side == SideByte::kGerman) != HasSurrendered();
    return germanRule ? zone >= 4 : zone >= 1 && zone <= 3;
}
