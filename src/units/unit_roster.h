#pragma once
#include <cstdint>

#include "game/sides.h"

class HandleList;

// The units a battle or an operation holds, as the units name one another:
// its unit list and each side's reinforcement groups. A stored unit
// reference is a place in them.
class UnitRoster {
public:
    virtual ~UnitRoster() = default;

    // The unit list; null when there is none.
    virtual HandleList* UnitList() = 0;
    virtual int32_t ReinforcementGroupCount(SideIndex side) = 0;
    // The units of one group; null when there is no such group.
    virtual HandleList* ReinforcementGroupUnits(SideIndex side, int32_t group) = 0;
};
