#include "units/unit_refs.h"

#include <cstdint>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "units/unit_roster.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kUnitListRefs = 9999;
constexpr int32_t kGroupsPerSide = (kUnitRefSide1Groups - kUnitRefSide0Groups) / kUnitRefGroupStride;

// The battle's list numbers the units, else the operation's; the
// operation's groups, else the battle's.
UnitRoster* CurrentListOwner(UnitServices& services)
{
    UnitRoster* battle = services.BattleRoster();
    return battle != nullptr ? battle : services.OperationRoster();
}

UnitRoster* CurrentGroupOwner(UnitServices& services)
{
    UnitRoster* operation = services.OperationRoster();
    return operation != nullptr ? operation : services.BattleRoster();
}

int32_t IndexIn(const HandleList* list, const BaseObject* unit)
{
    return list != nullptr ? list->IndexOf(unit) : -1;
}

// The places of the unit list by address, for the references of a turn's
// records, which name the same few hundred units over and over. They hold
// while the list keeps its change number (a number no list had before, so
// a new list at an old address is not mistaken for it); they are laid out
// only once a list has been searched a few times unchanged. One per
// thread, so that no two threads share it.
class RefPlaces {
public:
    // As IndexIn: the first place of the unit, else -1.
    int32_t IndexOf(const HandleList* list, const BaseObject* unit)
    {
        if (list == nullptr)
            return -1;
        if (list != list_ || list->Changes() != changes_) {
            list_ = list;
            changes_ = list->Changes();
            plainSearches_ = 0;
            slots_.clear();
        }
        if (slots_.empty()) {
            if (++plainSearches_ <= kPlainSearches)
                return list->IndexOf(unit);
            LayOut(*list);
        }
        const size_t mask = slots_.size() - 1;
        for (size_t i = Home(unit, mask);; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.unit == unit)
                return slot.index;
            if (slot.unit == nullptr)
                return -1;
        }
    }

private:
    static constexpr int32_t kPlainSearches = 8;

    struct Slot {
        const BaseObject* unit = nullptr;
        int32_t index = -1;
    };

    static size_t Home(const BaseObject* unit, size_t mask)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(unit) >> 4) * 0x9e3779b97f4a7c15ull >> 40) & mask;
    }

    // Every element but null, at its first place; at most half the slots
    // filled, so a search for an absent unit ends at an empty one.
    void LayOut(const HandleList& list)
    {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(list.Count()) + 2)
            size *= 2;
        slots_.assign(size, Slot{});
        const size_t mask = size - 1;
        for (int32_t k = 0; k < list.Count(); ++k) {
            const BaseObject* unit = list.Get(k);
            if (unit == nullptr)
                continue;
            size_t i = Home(unit, mask);
            while (slots_[i].unit != nullptr && slots_[i].unit != unit)
                i = (i + 1) & mask;
            if (slots_[i].unit == nullptr)
                slots_[i] = Slot{unit, k};
        }
    }

    const HandleList* list_ = nullptr;
    uint64_t changes_ = 0;
    int32_t plainSearches_ = 0;
    std::vector<Slot> slots_;
};
thread_local RefPlaces gRefPlaces;

}  // namespace

int32_t UnitRefOf(const BaseObject* unit)
{
    if (unit == nullptr)
        return 0;
    UnitServices& services = GetUnitServices();
    if (UnitRoster* owner = CurrentListOwner(services)) {
        int32_t index = gRefPlaces.IndexOf(owner->UnitList(), unit);
        if (index >= 0 && index < kUnitListRefs)
            return index + 1;
    }
    UnitRoster* groups = CurrentGroupOwner(services);
    if (groups == nullptr)
        return 0;
    for (SideIndex side : {SideIndex::kGerman, SideIndex::kAllied}) {
        int32_t count = groups->ReinforcementGroupCount(side);
        for (int32_t g = 0; g < count; ++g) {
            int32_t i = IndexIn(groups->ReinforcementGroupUnits(side, g), unit);
            if (i < 0)
                continue;
            // Numbers past the group's or the side's share would name another unit.
            if (g >= kGroupsPerSide || i >= kUnitRefGroupStride)
                return 0;
            return (side == SideIndex::kGerman ? kUnitRefSide0Groups : kUnitRefSide1Groups) + kUnitRefGroupStride * g +
                   i;
        }
    }
    return 0;
}

void WriteUnitRef(FileStream& stream, const BaseObject* unit)
{
    stream.WriteShort(static_cast<int16_t>(UnitRefOf(unit)));
}

int32_t ReadUnitRef(FileStream& stream)
{
    return static_cast<uint16_t>(stream.ReadShort());
}

BaseObject* ReadResolvedUnitRef(FileStream& stream)
{
    return UnitFromRef(GetUnitServices().BattleRoster(), ReadUnitRef(stream));
}

BaseObject* UnitFromRef(UnitRoster* roster, int32_t ref)
{
    if (roster == nullptr || ref <= 0)
        return nullptr;
    HandleList* units = nullptr;
    int32_t index = 0;
    if (ref < kUnitRefSide0Groups) {
        units = roster->UnitList();
        index = ref - 1;
    } else {
        const SideIndex side = ref < kUnitRefSide1Groups ? SideIndex::kGerman : SideIndex::kAllied;
        int32_t rest = ref - (side == SideIndex::kGerman ? kUnitRefSide0Groups : kUnitRefSide1Groups);
        int32_t group = rest / kUnitRefGroupStride;
        if (group >= kGroupsPerSide || group >= roster->ReinforcementGroupCount(side))
            return nullptr;
        units = roster->ReinforcementGroupUnits(side, group);
        index = rest % kUnitRefGroupStride;
    }
    if (units == nullptr || index >= units->Count())
        return nullptr;
    return units->Get(index);
}
