#include "game/game_helpers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "game/controller_services.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951471995;
constexpr int32_t kUnitListRefs = 9999;
constexpr int32_t kGroupsPerSide = (kUnitRefSide1Groups - kUnitRefSide0Groups) / kUnitRefGroupStride;

BattleDataServices* CurrentUnitListOwner()
{
    if (gBattle != nullptr)
        return gBattle;
    return gOperation;
}

BattleDataServices* CurrentGroupOwner()
{
    if (gOperation != nullptr)
        return gOperation;
    return gBattle;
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
class ListPlaces {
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
thread_local ListPlaces gListPlaces;

}  // namespace

float AngleOfVectorUncached(float dx, float dy)
{
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    double a = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * kDegreesPerRadian;
    if (dx < 0.0f)
        return static_cast<float>(a + 180.0);
    if (a < 0.0)
        return static_cast<float>(a + 360.0);
    return static_cast<float>(a);
}

namespace {

// The answers kept by the vector's exact bits. A slot that was never filled
// holds the bits of a zero x, which is answered before the slots are looked
// at, so it matches nothing.
struct AngleSlot {
    uint32_t dx;
    uint32_t dy;
    float angle;
};
constexpr int kAngleSlotBits = 12;
AngleSlot gAngleSlots[size_t{1} << kAngleSlotBits];

}  // namespace

float AngleOfVector(float dx, float dy)
{
    // A standing gun and its standing target ask for the same vector tick
    // after tick; the answer depends on the vector alone.
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    const auto bx = std::bit_cast<uint32_t>(dx);
    const auto by = std::bit_cast<uint32_t>(dy);
    const uint32_t hash = bx * 0x9e3779b1u ^ (by + 0x7f4a7c15u) * 0x85ebca77u;
    AngleSlot& slot = gAngleSlots[hash >> (32 - kAngleSlotBits)];
    if (slot.dx != bx || slot.dy != by)
        slot = AngleSlot{bx, by, AngleOfVectorUncached(dx, dy)};
    return slot.angle;
}

float BearingOffset(float heading, float x1, float y1, float x2, float y2, bool absolute)
{
    return HeadingOffset(heading, AngleOfVector(x2 - x1, y2 - y1), absolute);
}

float HeadingOffset(float heading, float bearing, bool absolute)
{
    if (heading < 0.0f)
        heading += static_cast<float>((TruncateToInt32(-heading / 360.0f) + 1) * 360.0);
    else if (heading >= 360.0f)
        heading -= static_cast<float>(TruncateToInt32(heading / 360.0f) * 360.0);
    float d = heading - bearing;
    if (absolute) {
        d = std::fabs(d);
        if (d > 180.0f)
            d = 360.0f - d;
    } else if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

void ApplyRangeFalloff(float& value, float distance, float range)
{
    if (distance >= range) {
        value = 0.0f;
        return;
    }
    double g = static_cast<double>(distance) / static_cast<double>(range);
    auto f = static_cast<float>(g * (g * 2.991) + (1.0 - g * (g * (g * 1.34))) - g * 2.649);
    value *= f;
}

int32_t SeasonOfDate(int32_t date)
{
    switch (date % 100) {
    case 3:
    case 4:
    case 5:
        return 0;
    case 6:
    case 7:
    case 8:
        return 1;
    case 9:
    case 10:
    case 11:
        return 2;
    case 12:
    case 1:
    case 2:
        return 3;
    default:
        return 0;
    }
}

int32_t UnitRefOf(const BaseObject* unit)
{
    if (unit == nullptr)
        return 0;
    if (BattleDataServices* owner = CurrentUnitListOwner()) {
        int32_t index = gListPlaces.IndexOf(owner->UnitList(), unit);
        if (index >= 0 && index < kUnitListRefs)
            return index + 1;
    }
    BattleDataServices* groups = CurrentGroupOwner();
    if (groups == nullptr)
        return 0;
    for (int32_t side = 0; side < 2; ++side) {
        int32_t count = groups->ReinforcementGroupCount(side);
        for (int32_t g = 0; g < count; ++g) {
            int32_t i = IndexIn(groups->ReinforcementGroupUnits(side, g), unit);
            if (i < 0)
                continue;
            // Numbers past the group's or the side's share would name another unit.
            if (g >= kGroupsPerSide || i >= kUnitRefGroupStride)
                return 0;
            return (side == 0 ? kUnitRefSide0Groups : kUnitRefSide1Groups) + kUnitRefGroupStride * g + i;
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
    return UnitFromRef(gBattle, ReadUnitRef(stream));
}

BaseObject* UnitFromRef(BattleDataServices* data, int32_t ref)
{
    if (data == nullptr || ref <= 0)
        return nullptr;
    HandleList* units = nullptr;
    int32_t index = 0;
    if (ref < kUnitRefSide0Groups) {
        units = data->UnitList();
        index = ref - 1;
    } else {
        int32_t side = ref < kUnitRefSide1Groups ? 0 : 1;
        int32_t rest = ref - (side == 0 ? kUnitRefSide0Groups : kUnitRefSide1Groups);
        int32_t group = rest / kUnitRefGroupStride;
        if (group >= kGroupsPerSide || group >= data->ReinforcementGroupCount(side))
            return nullptr;
        units = data->ReinforcementGroupUnits(side, group);
        index = rest % kUnitRefGroupStride;
    }
    if (units == nullptr || index >= units->Count())
        return nullptr;
    return units->Get(index);
}
