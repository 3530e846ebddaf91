#pragma once
// Small helpers shared by the infantry rules' files.
#include "foundation/handle_list.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace infantry_detail {

inline constexpr float kRadiansPerDegreeF = 0.0174533f;

// Tallies stop at their top.
inline void AddToCount(uint8_t& count)
{
    if (count < 255)
        ++count;
}

// The first unit of the battle's list that the test accepts; null when none.
template <class Accept>
Unit* FirstUnitWhere(UnitServices& context, Accept accept)
{
    HandleList* units = context.CurrentUnitList();
    if (units == nullptr)
        return nullptr;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = ListUnitAt(*units, i);
        if (u != nullptr && accept(u))
            return u;
    }
    return nullptr;
}

// Walking, or on the stairs between the ground and an upper floor.
inline bool IsInMotion(const Unit& unit)
{
    return unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f);
}

// Two or more waypoints, or one that is not only a facing order.
inline bool HasPath(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

inline bool IsBuildingTerrain(int32_t type)
{
    return type >= 31 && type <= 35;
}

// Puts a unit back where it stood when the scope ends, on every path.
class PositionGuard {
public:
    explicit PositionGuard(Unit& unit) : unit_(unit), x_(unit.x), y_(unit.y) {}
    ~PositionGuard()
    {
        unit_.x = x_;
        unit_.y = y_;
    }
    PositionGuard(const PositionGuard&) = delete;
    PositionGuard& operator=(const PositionGuard&) = delete;

private:
    Unit& unit_;
    float x_;
    float y_;
};

}  // namespace infantry_detail
