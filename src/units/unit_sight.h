#pragma once
#include <cstdint>

#include "map/map_services.h"
#include "units/unit.h"

// Unit::SightEntryLasts of one unit with many others: what concerns the unit
// alone is asked once. Good while no unit moves and the tick stays.
class LastingSightEntries {
public:
    explicit LastingSightEntries(const Unit& unit);
    // As unit.SightEntryLasts(other). Inline: a scan asks it of every
    // candidate.
    bool With(const Unit& other) const
    {
        if (!unitStill_)
            return false;
        const int32_t moved = fieldAnswers_ ? other.lastMovingTick : services_->UnitLastMovingTick(&other);
        return moved < stamp_;
    }

private:
    bool unitStill_ = false;  // the cache is on and the unit has not moved since the stamp
    // The map's services are the units' own, whose answer is the unit's
    // field: read without a call.
    bool fieldAnswers_ = false;
    int32_t stamp_ = 0;
    MapServices* services_ = nullptr;  // asked once: a scan asks With of every candidate
};

// Unit::IsPointInArc for the many points of a scan. The angle off the
// centre is judged first from its cosine, which needs no arc tangent: the
// rule's angle lies within a thousandth of a degree of the true one, so
// well inside or well outside the edge both say the same, and near the edge
// the rule itself decides. A half width of 180 or more takes every
// direction from a centre that is a number.
class ScanArc {
public:
    ScanArc(float centre, float halfWidth);
    // As unit.IsPointInArc(centre, halfWidth, px, py), given the point's
    // offsets from the unit as the rule takes them (px - x, py - y) and
    // their length in float.
    bool Covers(Unit& unit, float px, float py, float dx, float dy, float flat) const;

private:
    float centre_, halfWidth_;
    bool all_ = false, quick_ = false;
    double cx_ = 0.0, cy_ = 0.0, inside_ = 0.0, outside_ = 0.0;
};
