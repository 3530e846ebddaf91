#pragma once
// Small stateless helpers used all over the battle code. The plain-ground
// test and the terrain tile lookup live in plain_ground.h and terrain_tiles.h.
#include <cstdint>

// Degrees in [0, 360), growing from the x axis towards the y axis; a vector
// with no x part is taken as 90 (270 when y is negative).
float AngleOfVector(float dx, float dy);
// The same, worked out afresh; AngleOfVector keeps its recent answers.
float AngleOfVectorUncached(float dx, float dy);

// How far the bearing from (x1, y1) to (x2, y2) lies from the heading: in
// (-180, 180], or its size in [0, 180] when absolute.
float BearingOffset(float heading, float x1, float y1, float x2, float y2, bool absolute);
// The same for a bearing already known (an AngleOfVector result).
float HeadingOffset(float heading, float bearing, bool absolute);

// Scales value down with distance: unchanged at 0, 0.002 of it just short of
// range, 0 at range and beyond.
void ApplyRangeFalloff(float& value, float distance, float range);

// Date as YYMM: 0 spring, 1 summer, 2 autumn, 3 winter; a month outside 1..12
// counts as spring.
int32_t SeasonOfDate(int32_t date);

// Unit kinds as stored in the kind byte before each unit.
enum UnitKind : int32_t {
    kUnitKindInfantry = 0,
    kUnitKindVehicle = 1,
    kUnitKindFortification = 2,
    kUnitKindAircraft = 3,
};
