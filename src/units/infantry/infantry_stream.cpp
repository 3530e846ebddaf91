/*
 * Saves and loads an infantry unit and keeps its links to other units valid. Write and Read must
 * agree on the order and width of each field, because the stream holds no tags. Read cannot
 * restore pointers, so it leaves them null and keeps raw references in storedLinks until
 * ResolveStreamLinks turns them into units. The remaining methods work on the live pointers when
 * units are copied, looked up again or dropped. Each override runs the Unit part first.
 */
#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_refs.h"
#include "units/unit_services.h"

namespace {

// Anti-tank item kinds by their two-bit code.
constexpr int32_t kItemKinds[4] = {55, 56, 57, 52};

// Inverse of kItemKinds: 57 becomes 2, and entry 2 of the table is 57 again. A kind outside the
// table shares code 0 with 55, so it loads back as 55.
uint8_t ItemKindCode(int32_t kind)
{
    switch (kind) {
    case 56:
        return 1;
    case 57:
        return 2;
    case 52:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

void Infantry::Write(FileStream& stream)
{
    Unit::Write(stream);
    // These two longs carry no data; they fill the eight bytes that Read skips.
    stream.WriteLong(0);
    stream.WriteLong(0);
    stream.WriteByte(static_cast<uint8_t>((released ? 0x40 : 0) | (surrendered ? 0x20 : 0) | (isFirstHalf ? 0x10 : 0) |
                                          (partnerLost ? 0x08 : 0)));
    // Bit 7 is brokenOnce, bits 5-6 the items, bits 2-4 the charges and bits 0-1 the kind code.
    // For a unit broken once with 2 items, 1 charge and kind 57 that is 0x80 | 0x40 | 0x04 | 0x02
    // = 0xC6. The masks keep a large count from spilling into its neighbours.
    stream.WriteByte(static_cast<uint8_t>((brokenOnce ? 0x80 : 0) | (antiTankItems & 3) << 5 | (charges & 7) << 2 |
                                          ItemKindCode(antiTankItemKind)));
    const InfantryType* type = Type();
    if (type != nullptr && type->squadFlag != 0)
        stream.WriteShort(secondLeaderName);
    const int32_t n = type != nullptr ? type->smallArmsCount : 0;
    for (int32_t i = 0; i < n && i < kPerManEntries; ++i)
        stream.WriteByte(menByWeapon[i]);
    // Nothing in the stream says whether this block is present. Read asks the same question of the
    // restored unit, so the answer must not depend on a field that is read later.
    if (IsArtilleryObserver()) {
        stream.WriteFloat(firePointX);
        stream.WriteFloat(firePointY);
    }
    // Four bonuses share one byte, two bits each and unmasked, so each must lie in 0..3. Bonuses
    // 2, 1, 3, 0 give 0x9C.
    if (IsHeadquarters(nullptr))
        stream.WriteByte(static_cast<uint8_t>(LeaderBonus(0) << 6 | LeaderBonus(1) << 4 | LeaderBonus(2) << 2 |
                                              LeaderBonus(3)));
    // The order fixes the index of each link in storedLinks and in ResolveStreamLinks: 0 is the
    // carrier, 5 the split partner.
    for (Unit* link : {carrier, boardingTarget, housing, static_cast<Unit*>(commander),
                       static_cast<Unit*>(parentHeadquarters), static_cast<Unit*>(splitPartner)})
        WriteUnitRef(stream, link);
}

void Infantry::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.Failed())
        return;
    const InfantryType* type = Type();
    // The type decides which optional fields follow and how many weapon counts there are, so
    // loading cannot go on without a usable one.
    if (type == nullptr || type->smallArmsCount < 0 || type->smallArmsCount > kPerManEntries) {
        stream.Fail();
        return;
    }
    stream.Skip(8);
    uint8_t b = stream.ReadByte();
    released = (b & 0x40) != 0;
    surrendered = (b & 0x20) != 0;
    isFirstHalf = (b & 0x10) != 0;
    partnerLost = (b & 0x08) != 0;
    b = stream.ReadByte();
    brokenOnce = (b & 0x80) != 0;
    antiTankItems = static_cast<uint8_t>((b >> 5) & 3);
    charges = static_cast<uint8_t>((b >> 2) & 7);
    antiTankItemKind = kItemKinds[b & 3];
    if (type->squadFlag != 0)
        secondLeaderName = stream.ReadShort();
    // Only smallArmsCount bytes are in the stream; the entries above it are cleared without
    // reading.
    for (int32_t i = 0; i < kPerManEntries; ++i)
        menByWeapon[i] = i < type->smallArmsCount ? stream.ReadByte() : 0;
    if (IsArtilleryObserver()) {
        firePointX = stream.ReadFloat();
        firePointY = stream.ReadFloat();
    }
    if (IsHeadquarters(nullptr)) {
        b = stream.ReadByte();
        SetLeaderBonus(0, b >> 6);
        SetLeaderBonus(1, (b >> 4) & 3);
        SetLeaderBonus(2, (b >> 2) & 3);
        SetLeaderBonus(3, b & 3);
    }
    // Old pointers must not survive a load; they stay null until ResolveStreamLinks succeeds.
    carrier = boardingTarget = housing = nullptr;
    commander = parentHeadquarters = splitPartner = nullptr;
    for (int32_t& link : storedLinks)
        link = ReadUnitRef(stream);
}

// Resolves and checks all six references in local variables before it assigns any, so a bad
// reference returns false with the links declared here still as Read left them.
bool Infantry::ResolveStreamLinks(UnitRoster* roster)
{
    if (!Unit::ResolveStreamLinks(roster))
        return false;
    Unit* links[6];
    for (int32_t i = 0; i < 6; ++i) {
        links[i] = UnitFromStoredRef(roster, storedLinks[i]);
        if (links[i] == this)
            return false;
    }
    // The carrier and the boarding target are vehicles; commanders and the
    // partner are infantry.
    for (int32_t i : {0, 1})
        if (links[i] != nullptr && links[i]->kind != kUnitKindVehicle)
            return false;
    Infantry* people[3];
    for (int32_t i = 0; i < 3; ++i) {
        people[i] = dynamic_cast<Infantry*>(links[3 + i]);
        // A null link is valid. A link that was set but fails the cast points at something other
        // than infantry, and the load is refused.
        if (links[3 + i] != nullptr && people[i] == nullptr)
            return false;
    }
    carrier = links[0];
    boardingTarget = links[1];
    housing = links[2];
    commander = people[0];
    parentHeadquarters = people[1];
    splitPartner = people[2];
    if (Context().BattleExists())
        RefreshMoveState();
    return true;
}

// Moves each link from the original unit to that unit's linkCopy, which must therefore be set
// beforehand. A null linkCopy leaves the link null.
void Infantry::RemapToCopies()
{
    Unit::RemapToCopies();
    for (Unit** link : {&carrier, &boardingTarget, &housing})
        if (*link != nullptr)
            *link = (*link)->linkCopy;
    for (Infantry** link : {&commander, &parentHeadquarters, &splitPartner})
        if (*link != nullptr)
            *link = dynamic_cast<Infantry*>((*link)->linkCopy);
}

// Uses each old link as the key for a search of the current unit list and stores the unit found
// there.
void Infantry::RelinkReferences()
{
    Unit::RelinkReferences();
    HandleList* units = Context().CurrentUnitList();
    for (Unit** link : {&carrier, &boardingTarget, &housing})
        if (*link != nullptr)
            *link = FindUnitByLink(units, *link);
    for (Infantry** link : {&commander, &parentHeadquarters, &splitPartner})
        if (*link != nullptr)
            *link = dynamic_cast<Infantry*>(FindUnitByLink(units, *link));
}

void Infantry::ForgetUnitsNotIn(const HandleList& list)
{
    Unit::ForgetUnitsNotIn(list);
    for (Unit** link : {&carrier, &boardingTarget, &housing})
        if (*link != nullptr && !list.Contains(*link))
            *link = nullptr;
    for (Infantry** link : {&commander, &parentHeadquarters})
        if (*link != nullptr && !list.Contains(*link))
            *link = nullptr;
    // A half whose partner is dropped becomes the first half and remembers the loss, whichever
    // half it was before.
    if (splitPartner != nullptr && !list.Contains(splitPartner)) {
        splitPartner = nullptr;
        isFirstHalf = true;
        partnerLost = true;
    }
}
