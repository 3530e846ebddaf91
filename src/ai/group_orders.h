#pragma once
// The opponent's turn plan of its groups: units gathered into groups, groups
// given objective areas, and each group's mode turned into unit orders.
#include <cstdint>

class AiGroup;
class Battle;
class HandleList;
class ObjectiveArea;
class Unit;

void GatherUngroupedUnits(Battle& battle);
void AssignGroupObjectives(Battle& battle);
// Groups split off go to newGroups.
void ReevaluateGroup(Battle& battle, AiGroup& group, HandleList& newGroups);
void AssignGroupToNearestArea(Battle& battle, AiGroup& group, bool tentative);
void PlanGroupOrders(Battle& battle, AiGroup& group);
// The units of the group the progress window counts.
int32_t CountGroupActiveUnits(const AiGroup& group);
// The group's split order: highest first.
float HoldKey(Unit& unit, const ObjectiveArea& area);

// The unit-level moves the plan gives (a unit's own reaction, a move toward
// an area); true when the unit was given a move.
bool ReactToSituation(Unit& unit, bool wide, bool skipCurrent);
bool MoveTowardArea(Unit& unit, ObjectiveArea& area, uint8_t* assault);
// Tests give the members' ratings themselves; null: the units' own
// situations.
using MemberRating = void (*)(Unit& unit, float distance, float* firepower, float* movement);
void SetMemberRatingForTests(MemberRating rating);

// The side index of a unit (0 German).
int32_t UnitSide(const Unit& unit);
