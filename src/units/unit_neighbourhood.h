#pragma once
// The units of a list bucketed by where they stand, for a search that tries
// many points while no unit but the searching one moves. A unit placed at
// the map's edge walks past every unit placed there before it; a walk of the
// whole list at each of its steps made placing a large force cubic in its
// units.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/handle_list.h"
#include "units/unit_list_queries.h"

class Unit;

class UnitNeighbourhood {
public:
    // Installed over the list's units as they stand now, until destroyed.
    explicit UnitNeighbourhood(HandleList& units);
    ~UnitNeighbourhood();
    UnitNeighbourhood(const UnitNeighbourhood&) = delete;
    UnitNeighbourhood& operator=(const UnitNeighbourhood&) = delete;

    // The installed neighbourhood when it was made of this list and the list
    // has not changed since; null otherwise.
    static const UnitNeighbourhood* Over(const HandleList& units);

    // Calls visit(unit) for the units that may stand within reach of the
    // point on either axis (a few farther ones too), in list order, until
    // visit returns true; false, visiting none, when the point lies where
    // nothing is bucketed or a search is already under way.
    template <class F>
    bool VisitNear(float x, float y, float reach, F&& visit) const
    {
        if (searching_ || !Collect(x, y, reach))
            return false;
        searching_ = true;
        for (int32_t i : found_) {
            if (visit(units_[static_cast<size_t>(i)]))
                break;
        }
        searching_ = false;
        return true;
    }

private:
    bool Collect(float x, float y, float reach) const;

    const HandleList* list_;
    uint64_t changes_;
    UnitNeighbourhood* outer_;
    std::vector<Unit*> units_;
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
    // Units standing where no cell is: met by every search.
    std::vector<int32_t> strays_;
    mutable std::vector<int32_t> found_;
    mutable bool searching_ = false;
};

// Calls visit(unit) for every unit of the list that may stand within reach
// of the point on either axis, in list order, until visit returns true; the
// visitor applies its own exact test and changes no list. Through the
// installed neighbourhood where it serves, else the whole list.
template <class F>
void ForEachUnitNear(HandleList& units, float x, float y, float reach, F&& visit)
{
    const UnitNeighbourhood* near = UnitNeighbourhood::Over(units);
    if (near != nullptr && near->VisitNear(x, y, reach, visit))
        return;
    // The elements as ListUnitAt gives them, looked up once: the visitors
    // only read, so the list stays as it is during the walk.
    for (Unit* unit : gCurrentUnitsIndex->Units(units)) {
        if (unit != nullptr && visit(unit))
            return;
    }
}
