/*
 * Keeps the per-side lists of unit groups: it makes groups, finds them, saves them and restores
 * them. Loading takes two passes, since ReadAiMemory leaves bare references in storedRefs and
 * ResolveAiMemory turns them into unit pointers once the battle has its units. A side's slot in
 * battle.aiGroups may be null, and the functions that walk those slots skip it. Groups only point
 * at units, so a unit that leaves the battle has to be taken out through FindAiGroupOfUnit or
 * PruneAiGroups.
 */
#include "ai/ai_group.h"

#include <unordered_set>

#include "battle/battle.h"
#include "foundation/file_stream.h"
#include "units/unit.h"
#include "units/unit_refs.h"

namespace {

// The result doubles as the index into battle.aiGroups; any side byte other than the German one
// gives 1.
int32_t SideOf(const Unit& unit) { return unit.side == SideByte::kGerman ? 0 : 1; }

// A group record is at least its mode and its count.
constexpr size_t kGroupRecordMinBytes = 6;
constexpr size_t kUnitRefBytes = 2;

}  // namespace

// Modes 7 and 10007 both give area 2, while mode 4 lies below both ranges and gives -1.
int32_t AreaIndexOfMode(int32_t mode)
{
    if (IsTakeMode(mode))
        return mode - kAiModeTakeArea;
    if (IsHoldMode(mode))
        return mode - kAiModeHoldArea;
    return -1;
}

AiGroup::AiGroup()
{
    Init();
    SetNotOwning();
}

void AiGroup::Write(FileStream& stream)
{
    // The mode is stored in 16 bits, so a take mode fits only up to area index 22762 (10005 +
    // 22762 = 32767).
    stream.WriteShort(static_cast<int16_t>(mode));
    stream.WriteLong(Count());
    for (int32_t i = 0; i < Count(); ++i)
        WriteUnitRef(stream, Get(i));
}

void AiGroup::Read(FileStream& stream)
{
    mode = stream.ReadShort();
    const int32_t count = stream.ReadCount(kUnitRefBytes);
    storedRefs.clear();
    if (stream.Failed())
        return;
    storedRefs.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !stream.Failed(); ++i)
        storedRefs.push_back(ReadUnitRef(stream));
}

Unit* AiGroup::UnitAt(int32_t index) const { return dynamic_cast<Unit*>(Get(index)); }

void AiGroup::ComputeCentre()
{
    // An empty group keeps its previous centre, and the divisions below never see a count of zero.
    if (Count() == 0)
        return;
    float sx = 0.0f, sy = 0.0f;
    for (int32_t i = 0; i < Count(); ++i) {
        Unit* unit = UnitAt(i);
        sx += unit->x;
        sy += unit->y;
    }
    centreX = sx / static_cast<float>(Count());
    centreY = sy / static_cast<float>(Count());
}

Unit* AiGroup::AnchorUnit() const
{
    for (int32_t i = 0; i < Count(); ++i) {
        Unit* unit = UnitAt(i);
        if (unit->inPlay && !unit->CanMove())
            return unit;
    }
    // This fallback does not look at inPlay, so the unit returned may be out of play.
    return Count() > 0 ? UnitAt(Count() - 1) : nullptr;
}

OrderedHandleList* NewAiGroupList()
{
    auto* list = new OrderedHandleList;
    list->InitDerived();
    return list;
}

AiGroup* FindGroupWithMode(const HandleList& list, int32_t mode)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (GroupAt(list, i)->mode == mode)
            return GroupAt(list, i);
    }
    return nullptr;
}

AiGroup* FindGroupHolding(const HandleList& list, const Unit* unit)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (GroupAt(list, i)->Contains(unit))
            return GroupAt(list, i);
    }
    return nullptr;
}

void WriteAiMemory(Battle& battle, FileStream& stream)
{
    for (OrderedHandleList* list : battle.aiGroups) {
        stream.WriteByte(list != nullptr ? 1 : 0);
        if (list != nullptr)
            list->Write(stream);
    }
}

void ReadAiMemory(FileStream& stream, OrderedHandleList* sides[2])
{
    for (int32_t side = 0; side < 2 && !stream.Failed(); ++side) {
        // A side without a list is a single zero byte, as WriteAiMemory writes it, so the next
        // side follows directly.
        if (stream.ReadByte() == 0 || stream.Failed())
            continue;
        OrderedHandleList* list = NewAiGroupList();
        // The list owns its groups whatever its header says.
        stream.ReadByte();
        const int32_t count = stream.ReadCount(kGroupRecordMinBytes);
        for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
            auto* group = new AiGroup;
            group->Read(stream);
            list->Append(group);
        }
        // The old list goes only once the new one has been built. A stream that fails among the
        // groups still gets this far, so callers must check the stream before using the slots.
        DeleteAndNull(sides[side]);
        sides[side] = list;
    }
}

// Run this once after each load: it empties every group and refills it from storedRefs, which it
// then clears, so a second call would leave the groups empty.
void ResolveAiMemory(Battle& battle)
{
    // A unit in two groups would outlive the removals of the other: only
    // its first place counts.
    std::unordered_set<const Unit*> placed;
    for (OrderedHandleList* list : battle.aiGroups) {
        for (int32_t g = 0; list != nullptr && g < list->Count(); ++g) {
            AiGroup* group = GroupAt(*list, g);
            group->Clear(false);
            for (int32_t ref : group->storedRefs) {
                Unit* unit = battle.UnitFromRef(ref);
                if (unit != nullptr && placed.insert(unit).second)
                    group->Append(unit);
            }
            group->storedRefs.clear();
        }
    }
}

void AddAiGroup(Battle& battle, HandleList& units)
{
    Unit* first = units.Count() > 0 ? UnitOf(units, 0) : nullptr;
    if (first == nullptr)
        return;
    // The first unit decides the side for the whole group; the others are not checked.
    const int32_t side = SideOf(*first);
    OrderedHandleList* list = battle.aiGroups[side];
    if (list == nullptr)
        return;
    auto* group = new AiGroup;
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            group->Append(unit);
    }
    list->Append(group);
    // With attacker 0, a group of side 1 goes to reserve and one of side 0 stays unassigned; with
    // attacker 2 neither does.
    if (battle.attacker != side && battle.attacker != 2)
        group->mode = kAiModeReserve;
}

// A group that loses its last unit stays in the list with a count of zero.
void FindAiGroupOfUnit(Battle& battle, Unit& unit)
{
    OrderedHandleList* list = battle.aiGroups[SideOf(unit)];
    if (list == nullptr)
        return;
    if (AiGroup* group = FindGroupHolding(*list, &unit))
        group->Remove(&unit, false);
}

// The test compares pointers alone and reads nothing from the entry itself; the set spares a walk
// through all units for each entry.
void PruneAiGroups(Battle& battle)
{
    std::unordered_set<const BaseObject*> present;
    for (int32_t i = 0; i < battle.units.Count(); ++i)
        present.insert(battle.units.Get(i));
    for (OrderedHandleList* list : battle.aiGroups) {
        for (int32_t g = 0; list != nullptr && g < list->Count(); ++g)
            GroupAt(*list, g)->RemoveIf([&](BaseObject* e) { return present.count(e) == 0; }, false);
    }
}
