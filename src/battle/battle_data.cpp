/*
 * Holds a battle's units, reinforcement groups, map and briefings, and carries all but the
 * briefings to and from a stream. Read and Write must agree byte for byte, including side 1's
 * groups coming before side 0's, and units are linked to each other only after everything is
 * loaded. The handicap strengthens one side by copying units it already has up to a value limit,
 * then deals out names and designations afresh. The unit and group lists own their contents, which
 * FreeData deletes.
 */
#include "battle/battle_data.h"

#include <cstdlib>

#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// A unit record is at least its kind byte and its first flag byte; a group
// record at least its 21-byte head and its trailing byte.
constexpr size_t kMinUnitRecord = 2;
constexpr size_t kMinGroupRecord = 22;
// References number list units up to 9,999 and side 0's groups below side
// 1's; side 1's end with the 16-bit field.
constexpr int32_t kMaxListUnits = 9999;
constexpr int32_t kMaxGroups[2] = {20, 25};
constexpr int32_t kGroundConditions = 9;
constexpr int32_t kFanaticismLevels = 5;
// The handicap gives up after this many refused copies.
constexpr int32_t kHandicapFailures = 300;

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

bool IsBoat(Unit& unit)
{
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    return vehicle != nullptr && vehicle->IsBoat();
}

// A zero first byte means no group list follows, but the fanaticism byte is read either way.
void ReadGroupBlock(FileStream& stream, OrderedHandleList& groups, int32_t side, int32_t& fanaticism)
{
    if (stream.ReadByte() != 0) {
        stream.ReadByte();  // the list always owns its groups
        int32_t count = stream.ReadCount(kMinGroupRecord);
        if (count > kMaxGroups[side]) {
            stream.Fail();
            return;
        }
        for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
            auto* group = new ReinforcementGroup;
            // Appended before it is read, so a group whose read fails already belongs to the list
            // and is freed with it.
            groups.Append(group);
            group->Read(stream);
        }
    }
    // The signed cast turns 0xFF into -1, which the range check then refuses; only 0 to 4 pass.
    fanaticism = static_cast<int8_t>(stream.ReadByte());
    if (fanaticism < 0 || fanaticism >= kFanaticismLevels)
        stream.Fail();
}

// The list is marked present even when empty, so its own Write must supply the ownership byte,
// count and records that ReadGroupBlock expects.
void WriteGroupBlock(FileStream& stream, OrderedHandleList& groups, int32_t fanaticism)
{
    stream.WriteByte(1);
    groups.Write(stream);
    stream.WriteByte(static_cast<uint8_t>(fanaticism));
}

}  // namespace

// Null when the entry is not a unit, which is why the list walks test the result.
Unit* UnitOf(const HandleList& list, int32_t index)
{
    return dynamic_cast<Unit*>(list.Get(index));
}

// During an operation the setup zone is forced to 4 for German units and 1 for others, replacing
// even a zone copied from an original; only zone 7 is kept.
void AssignUnitIdentity(Unit& unit)
{
    unit.AssignDesignation();
    unit.PickSurname();
    if (GetUnitServices().OperationExists() && unit.setupZone != 7)
        unit.setupZone = unit.side == SideByte::kGerman ? 4 : 1;
}

namespace {

// Infantry with the squad flag set is left out; such units can still be copied along with their
// headquarters. Infantry without a type qualifies, as does everything that is not infantry.
bool IsHandicapCandidate(Unit& unit, int32_t side)
{
    if (SideOf(unit) != side)
        return false;
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry == nullptr || infantry->Type() == nullptr || infantry->Type()->squadFlag == 0;
}

void FillCandidates(HandleList& list, HandleList& candidates, int32_t side)
{
    // False leaves the units alive: the candidates are borrowed from the battle's list.
    candidates.Clear(false);
    for (int32_t i = 0; i < list.Count(); ++i) {
        Unit* unit = UnitOf(list, i);
        if (unit != nullptr && IsHandicapCandidate(*unit, side))
            candidates.Append(unit);
    }
}

// A unit of the same kind, type, force and experience, placed beside the
// original; null when the kind cannot be made.
Unit* CopyForHandicap(Unit& original)
{
    int32_t type = 0;
    int32_t kind = original.KindAndType(&type);
    Unit* copy = CreateUnitOfKind(kind, type, original.forceCode, original.ExperienceLevel());
    if (copy == nullptr)
        return nullptr;
    // The factory call names no side, so it is carried over here.
    copy->side = original.side;
    return copy;
}

void PlaceCopy(Unit& copy, Unit& original, HandleList& list)
{
    copy.setupZone = original.setupZone;
    copy.PlaceNear(original.x, original.y, true, true, false);
    list.Append(&copy);
}

}  // namespace

// A positive h favours side 1, a negative one side 0, and its size is a percentage. With units
// worth 200 and h = 25 the target is 250, so up to 50 points of copies may be added.
void AddHandicapUnits(HandleList& list, int32_t h)
{
    const int32_t side = h >= 0 ? 1 : 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        Unit* unit = UnitOf(list, i);
        // The sum is truncated after each unit, not once at the end: two units worth 10.6 give 10,
        // then 20, not 21.
        if (unit != nullptr && SideOf(*unit) == side)
            sum = TruncateToInt32(static_cast<float>(sum) + unit->EstimateValue(true, nullptr));
    }
    const int32_t target =
        TruncateToInt32((static_cast<float>(std::abs(h)) * 0.01f + 1.0f) * static_cast<float>(sum));
    HandleList candidates;
    candidates.Init();
    candidates.SetNotOwning();
    FillCandidates(list, candidates, side);
    if (candidates.Count() == 0)
        return;
    int32_t failures = 0;
    // Refusals are counted over the whole run and never reset by a success, so the loop ends even
    // if small copies keep fitting.
    while (failures < kHandicapFailures) {
        // Candidates are drawn without replacement. When all have been drawn the pool is refilled
        // from the list, which by then includes the copies, so these can be copied in turn.
        if (candidates.Count() == 0) {
            FillCandidates(list, candidates, side);
            if (candidates.Count() == 0)
                break;
        }
        int32_t pick = RandomInt(candidates.Count());
        Unit* candidate = UnitOf(candidates, pick);
        candidates.RemoveAt(pick, false);
        auto* infantry = dynamic_cast<Infantry*>(candidate);
        const bool headquarters = infantry != nullptr && infantry->IsHeadquarters(nullptr);
        Unit* copy = CopyForHandicap(*candidate);
        if (copy == nullptr) {
            ++failures;
            continue;
        }
        int32_t value = TruncateToInt32(copy->EstimateValue(true, nullptr));
        // A copy worth nothing would be added without end.
        if (value <= 0 || (headquarters ? value * 4 : value) + sum > target) {
            // A refused copy is in no list yet, so it must be deleted here.
            delete copy;
            ++failures;
            continue;
        }
        sum += headquarters ? value * 4 : value;
        PlaceCopy(*copy, *candidate, list);
        if (!headquarters)
            continue;
        auto* newHeadquarters = static_cast<Infantry*>(copy);
        // The list grows during this walk, but the new members point at the new headquarters, so
        // they are not matched and copied again.
        for (int32_t i = 0; i < list.Count(); ++i) {
            auto* member = dynamic_cast<Infantry*>(list.Get(i));
            if (member == nullptr || member->parentHeadquarters != infantry)
                continue;
            Unit* memberCopy = CopyForHandicap(*member);
            // A member that cannot be made is skipped without counting as a failure.
            if (memberCopy == nullptr)
                continue;
            PlaceCopy(*memberCopy, *member, list);
            static_cast<Infantry*>(memberCopy)->parentHeadquarters = newHeadquarters;
        }
    }
}

BattleData::BattleData()
{
    units.Init();
    for (OrderedHandleList& groups : reinforcementGroups)
        groups.Init();
}

BattleData::~BattleData()
{
    FreeData();
}

// Leaves the briefings and plain values as they are. The map pointer is nulled, so the destructor
// can follow an earlier call.
void BattleData::FreeData()
{
    DeleteAndNull(map);
    units.Clear(true);
    for (OrderedHandleList& groups : reinforcementGroups)
        groups.Clear(true);
}

// Forgets the map without deleting it, so a loaded battle must go through FreeData first.
void BattleData::Init()
{
    map = nullptr;
    editable = true;
    aiExperienceBonus = 0;
    fanaticism[0] = fanaticism[1] = 0;
    units.Init();
    for (OrderedHandleList& groups : reinforcementGroups)
        groups.Init();
    reinforcementsArrived[0] = reinforcementsArrived[1] = false;
    for (std::vector<uint8_t>& text : briefings)
        text.clear();
}

int32_t BattleData::ReinforcementGroupCount(SideIndex side)
{
    return reinforcementGroups[SideSlot(side)].Count();
}

ReinforcementGroup* BattleData::Group(int32_t side, int32_t index) const
{
    if (side != 0 && side != 1)
        return nullptr;
    return dynamic_cast<ReinforcementGroup*>(reinforcementGroups[side].Get(index));
}

// The returned list belongs to the group and lasts only as long as the group does.
HandleList* BattleData::ReinforcementGroupUnits(SideIndex side, int32_t group)
{
    ReinforcementGroup* found = Group(SideSlot(side), group);
    return found != nullptr ? &found->units : nullptr;
}

// An empty briefing counts as none: the result is false and the caller's text stays untouched.
bool BattleData::GetBriefing(int32_t index, std::vector<uint8_t>& text) const
{
    if (index < 0 || index > 2 || briefings[index].empty())
        return false;
    text = briefings[index];
    return true;
}

void BattleData::SetBriefing(int32_t index, const std::vector<uint8_t>* text)
{
    if (index < 0 || index > 2)
        return;
    if (text != nullptr)
        briefings[index] = *text;
    else
        briefings[index].clear();
}

// Counts the units on the map list and in the reinforcement groups, leaving out boats and codes
// outside the table.
int32_t BattleData::DominantForceCode(int32_t side)
{
    int32_t counts[kForceCodes] = {};
    ForEachUnitAndGroupUnit([&](Unit& unit) {
        if (SideOf(unit) == side && !IsBoat(unit) && unit.forceCode >= 0 && unit.forceCode < kForceCodes)
            ++counts[unit.forceCode];
    });
    // Codes of one army that share a picture count together.
    if (side == 0) {
        // The pair's total goes to one code, so that one wins: 3 of code 6 and 4 of code 9 make 7
        // against 4, and 6 is returned.
        counts[6] += counts[9];
    } else {
        counts[0] += counts[2];
        counts[3] += counts[5];
        counts[12] += counts[13];
        counts[17] += counts[18];
        counts[14] += counts[16];
    }
    // Only a strictly larger count replaces the result, so this default wins ties and is also the
    // answer for a side without units.
    int32_t result = side == 0 ? 6 : 0;
    for (int32_t code = 0; code < kForceCodes; ++code) {
        if (counts[code] > counts[result])
            result = code;
    }
    return result;
}

// Must run once only on the same units: 2 becomes 11, but a second pass would make that 47. Zero
// stays zero.
void BattleData::UpgradeOldUnits()
{
    ForEachUnitAndGroupUnit([](Unit& unit) {
        if (unit.IsArtilleryObserver() && unit.ammunition[0] != 0)
            unit.ammunition[0] = static_cast<int16_t>(4 * unit.ammunition[0] + 3);
    });
}

void BattleData::ApplyHandicap(int32_t h)
{
    if (h == 0)
        return;
    // Each list is topped up against its own value, so a group gains in proportion to what it
    // already holds.
    AddHandicapUnits(units, h);
    const int32_t favoured = h >= 0 ? 1 : 0;
    for (int32_t g = 0; g < reinforcementGroups[favoured].Count(); ++g) {
        if (ReinforcementGroup* group = Group(favoured, g))
            AddHandicapUnits(group->units, h);
    }
    // Copies need identities too, so numbering restarts and is dealt out in list order, the main
    // list before the groups.
    ResetDesignationCounters();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            AssignUnitIdentity(*unit);
    }
    for (int32_t g = 0; g < reinforcementGroups[favoured].Count(); ++g) {
        ReinforcementGroup* group = Group(favoured, g);
        for (int32_t i = 0; group != nullptr && i < group->units.Count(); ++i) {
            if (Unit* unit = UnitOf(group->units, i))
                AssignUnitIdentity(*unit);
        }
    }
}

void BattleData::Read(FileStream& stream)
{
    groundCondition = static_cast<int8_t>(stream.ReadByte());
    lastTurn = static_cast<int8_t>(stream.ReadByte());
    turn = static_cast<int8_t>(stream.ReadByte());
    attacker = static_cast<int8_t>(stream.ReadByte());
    date = stream.ReadShort();
    // These two floats and the byte are dropped, but must be read to keep the stream in step with
    // Write.
    stream.ReadFloat();
    stream.ReadFloat();
    stream.ReadByte();
    if (groundCondition < 0 || groundCondition >= kGroundConditions || attacker < 0 || attacker > 2) {
        stream.Fail();
        return;
    }
    if (stream.ReadByte() != 0) {
        stream.ReadByte();  // the list always owns its units
        int32_t count = stream.ReadCount(kMinUnitRecord);
        if (count > kMaxListUnits) {
            stream.Fail();
            return;
        }
        if (!ReadUnitList(stream, units, count))
            return;
    }
    // Bits 1 and 2 are the arrivals of sides 0 and 1, bits 3 and 4 the bonus. 0x15 means editable,
    // side 1 arrived, bonus 2.
    const uint8_t flags = stream.ReadByte();
    editable = (flags & 0x01) != 0;
    reinforcementsArrived[0] = (flags & 0x02) != 0;
    reinforcementsArrived[1] = (flags & 0x04) != 0;
    aiExperienceBonus = (flags >> 3) & 0x03;
    ReadGroupBlock(stream, reinforcementGroups[1], 1, fanaticism[1]);
    if (stream.Failed())
        return;
    ReadGroupBlock(stream, reinforcementGroups[0], 0, fanaticism[0]);
    if (stream.Failed())
        return;
    if (stream.ReadByte() != 0 && !stream.Failed()) {
        // Stored in the member before loading, so a map that fails to load is still freed by
        // FreeData.
        map = new BattleMap;
        if (!map->Load(&stream)) {
            stream.Fail();
            return;
        }
    }
    if (stream.Failed())
        return;
    bool linked = true;
    // Links may lead to units read later, hence this pass at the end. The call stands before the
    // && so that every unit is resolved even after one has failed.
    ForEachUnitAndGroupUnit([&](Unit& unit) { linked = unit.ResolveStreamLinks(this) && linked; });
    if (!linked)
        stream.Fail();
}

void BattleData::Write(FileStream& stream)
{
    stream.WriteByte(static_cast<uint8_t>(groundCondition));
    stream.WriteByte(static_cast<uint8_t>(lastTurn));
    stream.WriteByte(static_cast<uint8_t>(turn));
    stream.WriteByte(static_cast<uint8_t>(attacker));
    stream.WriteShort(static_cast<int16_t>(date));
    stream.WriteFloat(0.0f);
    stream.WriteFloat(0.0f);
    stream.WriteByte(2);
    stream.WriteByte(1);
    units.Write(stream);
    // The flag survives only when saved with the editor open; any other save writes the battle as
    // not editable, though the member keeps its value.
    const bool keepEditable = editable && GetUnitServices().EditorOpen();
    stream.WriteByte(static_cast<uint8_t>((keepEditable ? 0x01 : 0) | (reinforcementsArrived[0] ? 0x02 : 0) |
                                          (reinforcementsArrived[1] ? 0x04 : 0) | ((aiExperienceBonus & 0x03) << 3)));
    WriteGroupBlock(stream, reinforcementGroups[1], fanaticism[1]);
    WriteGroupBlock(stream, reinforcementGroups[0], fanaticism[0]);
    stream.WriteByte(map != nullptr ? 1 : 0);
    if (map != nullptr)
        map->Write(stream);
}

// Searches the main list only; units still waiting in reinforcement groups are not found.
Unit* BattleData::FirstUnitOfSide(int32_t side)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && SideOf(*unit) == side)
            return unit;
    }
    return nullptr;
}
