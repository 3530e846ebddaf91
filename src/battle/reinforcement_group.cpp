/*
 * Holds the units of one reinforcement group with its arrival turn, probability and position, and
 * saves and loads them. The list itself is set to not owning, so the clear argument decides the
 * units' fate: true destroys them, false merely lets go. Whoever takes the units over must empty
 * the list with false before the group is destroyed. Read and Write must keep the same field
 * order.
 */
#include "battle/reinforcement_group.h"

#include "foundation/file_stream.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_refs.h"
#include "units/unit_services.h"

namespace {

// A unit record is at least its kind byte and its first flag byte.
constexpr size_t kMinUnitRecord = 2;

}  // namespace

ReinforcementGroup::ReinforcementGroup()
{
    units.Init();
    units.SetNotOwning();
}

ReinforcementGroup::~ReinforcementGroup()
{
    // An arrived group was emptied first; any unit still here is the group's.
    ClearUnits();
}

// Lets go of units without destroying them, so it suits a new group rather than a filled one.
void ReinforcementGroup::Init()
{
    units.Clear(false);
    ownsUnits = false;
    arrivalTurn = GetUnitServices().OperationExists() ? 4 : 10;
    probability = 1.0f;
    x = 0.0f;
    y = 0.0f;
}

// The list must not be the group's own, which is emptied before the copying starts. Null entries
// are dropped.
void ReinforcementGroup::SetUnits(HandleList& list)
{
    ClearUnits();
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (BaseObject* unit = list.Get(i))
            units.Append(unit);
    }
}

void ReinforcementGroup::ClearUnits()
{
    units.Clear(true);
}

void ReinforcementGroup::ReleaseTextures()
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (auto* unit = dynamic_cast<Unit*>(units.Get(i)))
            unit->ReleaseTextures();
    }
}

void ReinforcementGroup::Read(FileStream& stream)
{
    ClearUnits();
    arrivalTurn = stream.ReadLong();
    probability = stream.ReadFloat();
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    ownsUnits = stream.ReadByte() != 0;
    int32_t count = stream.ReadCount(kMinUnitRecord);
    // References number at most this many units per group.
    if (count > kUnitRefGroupStride) {
        stream.Fail();
        return;
    }
    if (!ReadUnitList(stream, units, count))
        return;
    // This byte gives the length of trailing data to pass over; Write stores 0, so nothing
    // follows.
    int32_t skip = stream.ReadByte();
    if (!stream.CanRead(static_cast<uint64_t>(skip)))
        stream.Fail();
    else
        stream.Skip(skip);
}

void ReinforcementGroup::Write(FileStream& stream)
{
    stream.WriteLong(arrivalTurn);
    stream.WriteFloat(probability);
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    stream.WriteByte(ownsUnits ? 1 : 0);
    // Null entries are not written, so the stored count must leave them out to match the records
    // that Read expects.
    int32_t present = 0;
    for (int32_t i = 0; i < units.Count(); ++i)
        present += units.Get(i) != nullptr ? 1 : 0;
    stream.WriteLong(present);
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (BaseObject* unit = units.Get(i))
            unit->Write(stream);
    }
    stream.WriteByte(0);
}
