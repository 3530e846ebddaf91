/*
 * Walks a unit list to answer questions about nearness, wrecks and commanders, and works out what
 * the ground leaves of a vehicle's speed. Rebuild fills the tables that the index's accessors
 * read; they call it when the list's address or change count differs from the remembered one.
 * AnyUnitNear and UpdateCommandLinks read elements through gCurrentUnitsIndex, which must be set
 * before they run.
 */
#include "units/unit_list_queries.h"

#include <algorithm>
#include <cmath>

#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kBurningBoxMargin = 20.0f;

// Offset and scale of the speed curve by ground level.
struct GroundLevel {
    float offset;
    float scale;
};
constexpr int32_t kGroundLevels = 6;
constexpr GroundLevel kGroundLevelTable[kGroundLevels] = {
    // offset  scale
    {0.0f, 25.0f},   // 0
    {1.9f, 20.0f},   // 1
    {0.0f, 15.0f},   // 2
    {-2.0f, 10.0f},  // 3
    {1.0f, 11.0f},   // 4
    {15.0f, 19.0f},  // 5
};

// The ground conditions: very dry, 1..5 by themselves, then three snow levels.
constexpr int32_t kVeryDry = 0;
constexpr int32_t kLightSnow = 6;
constexpr int32_t kDeepSnow = 8;

}  // namespace

bool AnyUnitNear(HandleList& units, float x, float y, int32_t sideFilter, float radius, const Unit* excluded)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = ListUnitAt(units, i);
        if (unit == nullptr || unit == excluded || !unit->inPlay)
            continue;
        if (sideFilter != kEitherSide && static_cast<int32_t>(SideIndexOf(unit->side)) != sideFilter)
            continue;
        // Strictly closer: a unit at exactly the radius does not count.
        if (unit->DistanceToPoint(x, y) < radius)
            return true;
    }
    return false;
}

void UnitListIndex::Rebuild(const HandleList& units)
{
    units_.clear();
    vehicles_.clear();
    fortifications_.clear();
    for (int32_t i = 0; i < units.Count(); ++i) {
        BaseObject* element = units.Get(i);
        auto* unit = dynamic_cast<Unit*>(element);
        // Nulls are stored too, so that positions here stay equal to list indices.
        units_.push_back(unit);
        if (unit != nullptr && unit->kind == kUnitKindFortification)
            fortifications_.push_back(unit);
        if (auto* vehicle = dynamic_cast<Vehicle*>(element))
            vehicles_.push_back(vehicle);
    }
    // The shift keeps as many top bits of the mixed address as the table needs: 5 units give 16
    // slots and shift 60, so 4 bits. An empty list still gets 2 free slots, on which a lookup can
    // stop.
    size_t slots = 2;
    int shift = 63;
    while (slots < 2 * units_.size()) {
        slots *= 2;
        --shift;
    }
    places_.assign(slots, Place{nullptr, -1});
    placeShift_ = shift;
    for (size_t i = 0; i < units_.size(); ++i) {
        const Unit* unit = units_[i];
        if (unit == nullptr)
            continue;
        size_t k = SlotOf(unit);
        // Linear probing, wrapping by mask since the slot count is a power of two. A unit listed
        // twice is met again here and keeps its first index.
        while (places_[k].unit != nullptr && places_[k].unit != unit)
            k = (k + 1) & (slots - 1);
        if (places_[k].unit == nullptr)
            places_[k] = {unit, static_cast<int32_t>(i)};
    }
    list_ = &units;
    changes_ = units.Changes();
}

void CollectBurningVehiclesInBox(HandleList& units, std::vector<MapCircle>& out, float x1, float y1, float x2,
                                 float y2)
{
    // A local index starts empty, so each call walks and casts the whole list; callers holding an
    // index can pass its vehicles to the other overload.
    UnitListIndex index;
    CollectBurningVehiclesInBox(index.Vehicles(units), out, x1, y1, x2, y2);
}

void CollectBurningVehiclesInBox(std::span<Vehicle* const> vehicles, std::vector<MapCircle>& out, float x1, float y1,
                                 float x2, float y2)
{
    // The two points may be any opposite corners, in either order.
    const float left = std::min(x1, x2) - kBurningBoxMargin;
    const float right = std::max(x1, x2) + kBurningBoxMargin;
    const float bottom = std::min(y1, y2) - kBurningBoxMargin;
    const float top = std::max(y1, y2) + kBurningBoxMargin;
    for (Vehicle* vehicle : vehicles) {
        if (!vehicle->knockedOut)
            continue;
        if (vehicle->x < left || vehicle->x > right || vehicle->y < bottom || vehicle->y > top)
            continue;
        MapCircle circle;
        circle.x = vehicle->x;
        circle.y = vehicle->y;
        circle.radius = vehicle->smokeRadius;
        out.push_back(circle);
    }
}

void UpdateCommandLinks(HandleList& units)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = ListUnitAt(units, i))
            unit->FindCommander();
    }
}

float GroundConditionFactor(int32_t groundCondition, float value, int32_t levelAdjustment)
{
    int32_t base = groundCondition;
    int32_t k = levelAdjustment;
    if (groundCondition == kVeryDry) {
        base = 1;
    } else if (groundCondition >= kLightSnow) {
        // Snow 6, 7 and 8 share the rows of levels 2, 3 and 4; higher conditions count as 8.
        base = std::min(groundCondition, kDeepSnow) - kLightSnow + 2;
        // The deepest snow is never eased.
        if (groundCondition >= kDeepSnow && k < 0)
            k = 0;
    }
    const int32_t level = base + k;
    if (level < 0 || (level == 0 && k < 0))
        return 1.0f;
    const GroundLevel& row = kGroundLevelTable[std::min(level, kGroundLevels - 1)];
    // A bell curve: condition 7 unadjusted is level 3, so value 12 gives t = (12 - 2) / 10 = 1 and
    // a factor of about 0.37.
    const float t = (value + row.offset) / row.scale;
    const float result = std::exp(-(t * t));
    // The floor keeps the factor above zero however far the value lies from the peak.
    return std::clamp(result, 0.01f, 1.0f);
}
