#pragma once
// How a unit names another in a game file: by its place in the battle's or
// the operation's units.
#include <cstdint>

class BaseObject;
class FileStream;
class UnitRoster;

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
// The unit a reference names in a battle's or operation's units; null for
// 0, for a number that names nothing and without a roster.
BaseObject* UnitFromRef(UnitRoster* roster, int32_t ref);
