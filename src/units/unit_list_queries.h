#pragma once
// Plain walks of a unit list that the battle answers the units and the map
// with; they need nothing but the list.
#include <cstdint>
#include <vector>

#include "map/line_of_sight.h"

class HandleList;
class Unit;

// Side filter of AnyUnitNear: either side.
inline constexpr int32_t kEitherSide = 2;

// A unit of the list in play, not the excluded one, of the side (a side index,
// or kEitherSide) closer than the radius to the point.
bool AnyUnitNear(HandleList& units, float x, float y, int32_t sideFilter, float radius, const Unit* excluded);

// Knocked-out vehicles standing in the box of the two points widened by 20,
// bounds included, with their footprint radii.
void CollectBurningVehiclesInBox(HandleList& units, std::vector<MapCircle>& out, float x1, float y1, float x2,
                                 float y2);

// Every unit looks for its commander.
void UpdateCommandLinks(HandleList& units);

// What the ground condition leaves of a vehicle's speed: value is its class
// speed base, levelAdjustment raises or lowers the ground's level.
float GroundConditionFactor(int32_t groundCondition, float value, int32_t levelAdjustment);
