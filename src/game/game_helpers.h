#pragma once
// Small stateless helpers used all over the battle code. The plain-ground
// test and the terrain tile lookup live in plain_ground.h and terrain_tiles.h.
#include <cstdint>

class BaseObject;
class BattleDataServices;
class FileStream;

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

// Unit references: 0 none; 1..9999 the place in the current unit list plus
// one; 10000 + 500 g + i unit i of reinforcement group g of side 0, 20000 +
// 500 g + i of side 1.
constexpr int32_t kUnitRefSide0Groups = 10000;
constexpr int32_t kUnitRefSide1Groups = 20000;
constexpr int32_t kUnitRefGroupStride = 500;

// The reference of a unit of the current battle (else operation): its unit
// list first, then the reinforcement groups of the operation (else battle).
int32_t UnitRefOf(const BaseObject* unit);
void WriteUnitRef(FileStream& stream, const BaseObject* unit);
// The number as stored, not resolved.
int32_t ReadUnitRef(FileStream& stream);
// The number resolved through the current battle; null without one.
BaseObject* ReadResolvedUnitRef(FileStream& stream);
// The unit a reference names in a battle or operation; null for 0, for a
// number that names nothing and without data.
BaseObject* UnitFromRef(BattleDataServices* data, int32_t ref);
