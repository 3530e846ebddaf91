#pragma once
// Plain walks of a unit list that the battle answers the units and the map
// with; they need nothing but the list.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/handle_list.h"
#include "map/line_of_sight.h"

class Unit;
class Vehicle;

// The units and the vehicles of one unit list, in list order, found again
// only when the list has changed: the units walk the list thousands of
// times a tick, and a cast of every element costs more than the walk.
class UnitListIndex {
public:
    // As a cast of the element would give it: null for an element that is
    // not a unit or an index outside the list.
    Unit* At(const HandleList& units, int32_t index)
    {
        Refresh(units);
        if (index < 0 || index >= static_cast<int32_t>(units_.size()))
            return nullptr;
        return units_[static_cast<size_t>(index)];
    }
    std::span<Vehicle* const> Vehicles(const HandleList& units)
    {
        Refresh(units);
        return vehicles_;
    }
    // Every element as At gives it, in list order.
    std::span<Unit* const> Units(const HandleList& units)
    {
        Refresh(units);
        return units_;
    }
    // The fortifications among them, in list order: a unit's kind is fixed
    // when it is made.
    std::span<Unit* const> Fortifications(const HandleList& units)
    {
        Refresh(units);
        return fortifications_;
    }
    // The unit's place in the list as units.IndexOf(unit) gives it, -1 when
    // the list does not hold it (or for no unit): found in a table of the
    // places, as the sight questions ask it of a pair of units millions of
    // times a turn.
    int32_t PlaceOf(const HandleList& units, const Unit* unit)
    {
        Refresh(units);
        if (unit == nullptr)
            return -1;
        for (size_t k = SlotOf(unit);; k = (k + 1) & (places_.size() - 1)) {
            if (places_[k].unit == unit)
                return places_[k].index;
            if (places_[k].unit == nullptr)
                return -1;
        }
    }

private:
    // Inline: the walks ask for every element; the list seldom changes.
    void Refresh(const HandleList& units)
    {
        if (list_ != &units || changes_ != units.Changes())
            Rebuild(units);
    }
    void Rebuild(const HandleList& units);

    // Open addressing, at most half full; each unit at its first place.
    struct Place {
        const Unit* unit;
        int32_t index;
    };
    size_t SlotOf(const Unit* unit) const
    {
        // Units are allocated alike, their addresses a fixed stride apart:
        // the address is mixed before it picks a slot.
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(unit)) * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(mixed >> placeShift_);
    }

    const HandleList* list_ = nullptr;
    uint64_t changes_ = 0;
    std::vector<Place> places_;
    int placeShift_ = 63;
    std::vector<Unit*> units_;
    std::vector<Vehicle*> vehicles_;
    std::vector<Unit*> fortifications_;
};

// Side filter of AnyUnitNear: either side.
inline constexpr int32_t kEitherSide = 2;

// The index of the installed services (their UnitsIndex), set with them:
// the walks read an element through it without a call.
extern UnitListIndex* gCurrentUnitsIndex;

// The element at the index of the current unit list cast to a unit, through
// the services' index of the list: null past its end or for an element that
// is not a unit.
inline Unit* ListUnitAt(const HandleList& units, int32_t index)
{
    return gCurrentUnitsIndex->At(units, index);
}

// A unit of the list in play, not the excluded one, of the side (a side index,
// or kEitherSide) closer than the radius to the point.
bool AnyUnitNear(HandleList& units, float x, float y, int32_t sideFilter, float radius, const Unit* excluded);

// Knocked-out vehicles standing in the box of the two points widened by 20,
// bounds included, with their footprint radii.
void CollectBurningVehiclesInBox(HandleList& units, std::vector<MapCircle>& out, float x1, float y1, float x2,
                                 float y2);
void CollectBurningVehiclesInBox(std::span<Vehicle* const> vehicles, std::vector<MapCircle>& out, float x1, float y1,
                                 float x2, float y2);

// Every unit looks for its commander.
void UpdateCommandLinks(HandleList& units);

// What the ground condition leaves of a vehicle's speed: value is its class
// speed base, levelAdjustment raises or lowers the ground's level.
float GroundConditionFactor(int32_t groundCondition, float value, int32_t levelAdjustment);
