/*
 * Carries a unit's state in and out of two forms: the byte stream of a save and the state record
 * of a battle event. Write and Read must agree field by field, since optional parts are announced
 * only by flags or values that come before them. Read leaves references to other units as stored
 * numbers, and ResolveStreamLinks turns them into pointers once the roster is there. RemapToCopies
 * and RelinkReferences move the same three pointers between units and their copies. RecordState
 * and ApplyRecordedState work directly on live values and need no stream.
 */
#include "foundation/clock.h"
#include "foundation/file_stream.h"
#include "foundation/fixed_steps.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_refs.h"
#include "units/unit_services.h"

namespace {

// Read checks against these limits because the packed bits can hold more: experience has four
// bits, so up to 15, but stops at 8.
constexpr int32_t kMaxExperience = 8;
constexpr int32_t kMaxRanging = 4;
constexpr int32_t kMaxOffMapState = 2;
constexpr int32_t kMaxFatigueLevel = 4;
constexpr int32_t kMaxFanaticism = 2;
// Written as 19 zeros and a last byte of 0, which Read takes as the number of further bytes to
// skip.
constexpr int32_t kReservedBytes = 20;
constexpr int32_t kOldAmmunitionVersion = 2;

uint8_t Bit(bool value, int32_t shift)
{
    return static_cast<uint8_t>((value ? 1 : 0) << shift);
}

// The mask keeps an oversized value from spilling into its neighbours: 17 with mask 15 is stored
// as 1.
uint8_t Bits(int32_t value, int32_t mask, int32_t shift)
{
    return static_cast<uint8_t>((value & mask) << shift);
}

// kAmmoNone is tested on its own, so a unit with nothing chosen still loads.
bool KindAllowed(int32_t kind)
{
    return kind == kAmmoNone || (kind >= kAmmoHe && kind < kAmmoKinds);
}

void WriteRef(FileStream& stream, Unit* unit)
{
    WriteUnitRef(stream, unit);
}

// Turns a value into steps of 1/scale held to 16 bits. A stress of 4000 at scale 10 would be 40000
// steps; it becomes 32767 and reads back as 3276.7.
int16_t ClampedFixed(float value, float scale)
{
    int32_t n = FixedSteps(value, scale);
    // INT32_MIN for a value that is not below zero is taken as too large, so it must end at the
    // top of the range and not at the bottom.
    if (n == INT32_MIN && !(value < 0.0f))
        n = INT32_MAX;
    if (n > INT16_MAX)
        n = INT16_MAX;
    if (n < INT16_MIN)
        n = INT16_MIN;
    return static_cast<int16_t>(n);
}

}  // namespace

// A fixed-point value clamped to its 16 bits, so that a save never flips a
// sign.
void WriteClampedFixed(FileStream& stream, float value, float scale)
{
    stream.WriteShort(ClampedFixed(value, scale));
}

// Gives the value that a save followed by a load would give, without touching a stream.
float StoredFixed(float value, float scale)
{
    return static_cast<float>(ClampedFixed(value, scale)) / scale;
}

// --- The tally

void UnitTally::Write(FileStream& stream)
{
    stream.WriteShort(menOutOfAction);
    stream.WriteShort(menCaptured);
    stream.WriteByte(guns);
    stream.WriteByte(mortars);
    stream.WriteByte(aircraft);
    // The presence byte lets Read tell a tally without a list from one with an empty list.
    stream.WriteByte(items != nullptr ? 1 : 0);
    if (items == nullptr)
        return;
    stream.WriteByte(1);
    stream.WriteLong(items->Count());
    for (int32_t i = 0; i < items->Count(); ++i)
        items->Get(i)->Write(stream);
}

void UnitTally::Read(FileStream& stream)
{
    // A borrowed list is only let go, not deleted. The flag is then set because any list built
    // below belongs to this tally.
    if (ownsItems)
        DeleteAndNull(items);
    items = nullptr;
    ownsItems = true;
    menOutOfAction = stream.ReadShort();
    menCaptured = stream.ReadShort();
    guns = stream.ReadByte();
    mortars = stream.ReadByte();
    aircraft = stream.ReadByte();
    const uint8_t present = stream.ReadByte();
    if (stream.Failed() || present == 0)
        return;
    // Any other presence value means the stream is out of step, so reading stops here.
    if (present != 1) {
        stream.Fail();
        return;
    }
    stream.ReadByte();  // the list's ownership flag
    const int32_t count = stream.ReadCount(3);
    // One item per vehicle type, and one for unidentified vehicles.
    if (stream.Failed() || count > VehicleTypeCount() + 1) {
        stream.Fail();
        return;
    }
    items = new HandleList;
    items->Init();
    for (int32_t i = 0; i < count; ++i) {
        auto* item = new TallyItem;
        item->Read(stream);
        // Appended before the failure test, so even a half-read item already has its place in the
        // list.
        items->Append(item);
        if (stream.Failed())
            return;
        // A type of -1 stands for unidentified vehicles; any other type must exist in the
        // database.
        if (item->vehicleType != -1 && FindVehicleType(item->vehicleType) == nullptr) {
            stream.Fail();
            return;
        }
    }
}

// --- The unit stream

void Unit::Write(FileStream& stream)
{
    UnitServices& services = Context();
    // Read does not take this byte: its caller must have consumed the kind before it starts on the
    // flags.
    stream.WriteByte(static_cast<uint8_t>(kind));
    stream.WriteByte(Bit(inPlay, 7) | Bit(immobilised, 6) | Bit(areaFire, 5) | Bit(areaFireVariant, 4) |
                     Bit(hiding, 3) | Bit(observerFire, 2) | Bit(withdrawing, 1) | Bit(countsForScore, 0));
    stream.WriteByte(Bits(casualties, 15, 4) | Bit(keepTarget, 3) | Bits(pauseCount, 7, 0));
    stream.WriteByte(Bits(experience, 15, 4) | Bits(ammunitionKind, 15, 0));
    // The side is a single bit, set for German and read back as Allied when clear. shownElsewhere
    // and spotLevel, stored here, later tell Read which optional fields follow.
    stream.WriteByte(Bit(shownElsewhere, 7) | Bit(side == SideByte::kGerman, 6) | Bits(setupZone, 7, 3) |
                     Bits(spotLevel, 7, 0));
    stream.WriteByte(Bits(offMapState, 3, 6) | Bits(fatigueLevel, 7, 3) | Bits(rangingCount, 7, 0));
    stream.WriteByte(Bit(hasMoved, 7) | Bits(valueClass, 3, 5) | Bit(hiddenFlag, 4) | Bit(movedWhileAiming, 3) |
                     Bits(spottingCycle, 7, 0));
    stream.WriteByte(Bit(knockedOut, 6) | Bits(fanaticismState, 3, 4) | Bits(casualtiesCounted, 15, 0));
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    // Must come before the heading is written: at 90 steps a degree, a value just under 360 needs
    // fewer than 32400 steps and fits, while 450 would be clamped.
    NormaliseStoredHeading();
    WriteClampedFixed(stream, heading, 90.0f);
    WriteClampedFixed(stream, heightAboveGround, 10000.0f);
    WriteClampedFixed(stream, stress, 10.0f);
    for (int16_t count : ammunition)
        stream.WriteShort(count);
    // Clears the delay in the unit itself, not just in the stream.
    if (services.EditorOpen() || services.InSetupPhase())
        commandDelay = 0.0f;
    WriteClampedFixed(stream, commandDelay, 20.0f);
    if (shownElsewhere) {
        stream.WriteFloat(falseX);
        stream.WriteFloat(falseY);
    }
    // Read tests the same spotLevel, so both conditions must change together.
    if (spotLevel <= kSpotContact) {
        stream.WriteByte(static_cast<uint8_t>(contactJitterX));
        stream.WriteByte(static_cast<uint8_t>(contactJitterY));
    }
    stream.WriteShort(static_cast<int16_t>(countdown));
    stream.WriteByte(static_cast<uint8_t>(forceCode));
    WriteClampedFixed(stream, fatigue, 10.0f);
    stream.WriteShort(static_cast<int16_t>(typeIndex));
    if (areaFire) {
        stream.WriteFloat(areaX);
        stream.WriteFloat(areaY);
    }
    // One byte holds both flags: 0 for no order, 1 for a plain one, 2 for the variant.
    stream.WriteByte(orderedAreaFire ? (orderedAreaFireVariant ? 2 : 1) : 0);
    if (orderedAreaFire) {
        stream.WriteFloat(orderedAreaX);
        stream.WriteFloat(orderedAreaY);
    }
    stream.WriteShort(static_cast<int16_t>(designation));
    stream.WriteShort(reactionDelay);
    WriteClampedFixed(stream, speed, 500.0f);
    WriteClampedFixed(stream, turnRate, 1000.0f);
    WriteClampedFixed(stream, firingTimer, 500.0f);
    WriteClampedFixed(stream, aimTime, 50.0f);
    WriteClampedFixed(stream, reloadCountdown, 50.0f);
    stream.WriteShort(static_cast<int16_t>(spottingCountdown));
    stream.WriteShort(static_cast<int16_t>(decisionCountdown));
    stream.WriteShort(nameIndex);
    // An index of -1 announces a custom name. An empty one is written if none is set, because Read
    // expects the contents either way.
    if (nameIndex == -1) {
        PString15 empty;
        (customName != nullptr ? *customName : empty).WriteContents(stream);
    }
    // HasGun must give the same answer when Read gets to this point, or all later fields shift.
    if (HasGun(false)) {
        WriteClampedFixed(stream, gunElevation, 200.0f);
        WriteClampedFixed(stream, elevationGoal, 200.0f);
    }
    // Held to the range that Read accepts, since it rejects a larger count.
    const int32_t n = waypointCount < 0 ? 0 : (waypointCount > kMaxWaypoints ? kMaxWaypoints : waypointCount);
    stream.WriteByte(static_cast<uint8_t>(n));
    for (int32_t i = n - 1; i >= 0; --i) {
        const Waypoint& w = waypoints[i];
        stream.WriteFloat(w.x);
        stream.WriteFloat(w.y);
        // Each kind is stored one higher in four bits, so -1 fits as 0. A moveKind of 2 with a
        // secondKind of -1 becomes 3 * 16 + 0 = 48.
        stream.WriteByte(static_cast<uint8_t>(((w.moveKind + 1) & 15) * 16 + ((w.secondKind + 1) & 15)));
        stream.WriteByte(static_cast<uint8_t>((w.upperLevel ? 2 : 0) + (w.hideAtEnd ? 1 : 0)));
        stream.WriteFloat(orderedPath[i].x);
        stream.WriteFloat(orderedPath[i].y);
        stream.WriteByte(orderedPath[i].flag ? 1 : 0);
    }
    // The order of these three fixes the meaning of storedRefs 0, 1 and 2 in Read.
    WriteRef(stream, target);
    WriteRef(stream, pickedTarget);
    WriteRef(stream, orderedTarget);
    tally.Write(stream);
    stream.WriteLong(deadlineTick);
    stream.WriteByte(static_cast<uint8_t>(commandDepth));
    stream.WriteZeros(kReservedBytes - 1);
    stream.WriteByte(0);
}

// Brings the heading into one turn: 725 becomes 5 and -30 becomes 330.
void Unit::NormaliseStoredHeading()
{
    while (heading >= 360.0f)
        heading -= 360.0f;
    while (heading < 0.0f)
        heading += 360.0f;
}

// Rounds the live values to what a save can hold, so a game that goes on and one loaded from the
// save hold the same numbers in these fields. The scales must match those in Write.
void Unit::KeepStoredPrecision()
{
    // Rounding again would move negative values toward zero once more.
    if (readFromStream) {
        // The skip holds for one call only; the next one rounds as usual.
        readFromStream = false;
        return;
    }
    NormaliseStoredHeading();
    heading = StoredFixed(heading, 90.0f);
    heightAboveGround = StoredFixed(heightAboveGround, 10000.0f);
    stress = StoredFixed(stress, 10.0f);
    commandDelay = StoredFixed(commandDelay, 20.0f);
    fatigue = StoredFixed(fatigue, 10.0f);
    speed = StoredFixed(speed, 500.0f);
    turnRate = StoredFixed(turnRate, 1000.0f);
    firingTimer = StoredFixed(firingTimer, 500.0f);
    aimTime = StoredFixed(aimTime, 50.0f);
    reloadCountdown = StoredFixed(reloadCountdown, 50.0f);
    if (HasGun(false)) {
        gunElevation = StoredFixed(gunElevation, 200.0f);
        elevationGoal = StoredFixed(elevationGoal, 200.0f);
    }
}

// Rebuilds the unit in the order Write used. Bad input marks the stream as failed and returns at
// once, leaving the unit partly filled, so the caller must check the stream. The pointers to other
// units stay null until ResolveStreamLinks.
void Unit::Read(FileStream& stream)
{
    readFromStream = true;
    uint8_t b = stream.ReadByte();
    inPlay = (b & 0x80) != 0;
    immobilised = (b & 0x40) != 0;
    areaFire = (b & 0x20) != 0;
    areaFireVariant = (b & 0x10) != 0;
    hiding = (b & 0x08) != 0;
    observerFire = (b & 0x04) != 0;
    withdrawing = (b & 0x02) != 0;
    countsForScore = (b & 0x01) != 0;
    b = stream.ReadByte();
    casualties = b >> 4;
    keepTarget = (b & 0x08) != 0;
    pauseCount = b & 7;
    b = stream.ReadByte();
    experience = b >> 4;
    ammunitionKind = b & 15;
    b = stream.ReadByte();
    shownElsewhere = (b & 0x80) != 0;
    side = (b & 0x40) != 0 ? SideByte::kGerman : SideByte::kAllied;
    setupZone = (b >> 3) & 7;
    spotLevel = b & 7;
    b = stream.ReadByte();
    offMapState = b >> 6;
    fatigueLevel = (b >> 3) & 7;
    rangingCount = static_cast<int16_t>(b & 7);
    b = stream.ReadByte();
    hasMoved = (b & 0x80) != 0;
    valueClass = static_cast<uint8_t>((b >> 5) & 3);
    hiddenFlag = (b & 0x10) != 0;
    movedWhileAiming = (b & 0x08) != 0;
    spottingCycle = static_cast<uint8_t>(b & 7);
    b = stream.ReadByte();
    knockedOut = (b & 0x40) != 0;
    fanaticismState = (b >> 4) & 3;
    casualtiesCounted = static_cast<int16_t>(b & 15);
    // Checked before anything else is read, since later code relies on these ranges, such as the
    // optional fields that hang on spotLevel.
    if (experience > kMaxExperience || !KindAllowed(ammunitionKind) || spotLevel > kSpotIdentified ||
        rangingCount > kMaxRanging || offMapState > kMaxOffMapState || fatigueLevel > kMaxFatigueLevel ||
        fanaticismState > kMaxFanaticism) {
        stream.Fail();
        return;
    }
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    heading = stream.ReadFixed(90.0f);
    heightAboveGround = stream.ReadFixed(10000.0f);
    stress = stream.ReadFixed(10.0f);
    // Streams up to version 2 hold one byte for each ammunition count, later ones two.
    if (Context().ReadingFileVersion() <= kOldAmmunitionVersion) {
        for (int16_t& count : ammunition)
            count = stream.ReadByte();
    } else {
        for (int16_t& count : ammunition) {
            const auto raw = static_cast<uint16_t>(stream.ReadShort());
            // A negative count becomes positive.
            count = raw > 32768 ? static_cast<int16_t>(-static_cast<int16_t>(raw)) : static_cast<int16_t>(raw);
        }
    }
    commandDelay = stream.ReadFixed(20.0f);
    // Cleared first, so a unit that is read again does not keep an old false position when none is
    // stored.
    falseX = falseY = 0.0f;
    if (shownElsewhere) {
        falseX = stream.ReadFloat();
        falseY = stream.ReadFloat();
    }
    contactJitterX = contactJitterY = 0;
    if (spotLevel <= kSpotContact) {
        contactJitterX = static_cast<int8_t>(stream.ReadByte());
        contactJitterY = static_cast<int8_t>(stream.ReadByte());
    }
    countdown = stream.ReadShort();
    forceCode = stream.ReadByte();
    fatigue = stream.ReadFixed(10.0f);
    typeIndex = stream.ReadShort();
    if (forceCode >= kForceCodes) {
        stream.Fail();
        return;
    }
    if (areaFire) {
        areaX = stream.ReadFloat();
        areaY = stream.ReadFloat();
    }
    const uint8_t ordered = stream.ReadByte();
    if (ordered > 2) {
        stream.Fail();
        return;
    }
    orderedAreaFire = ordered != 0;
    orderedAreaFireVariant = ordered == 2;
    if (orderedAreaFire) {
        orderedAreaX = stream.ReadFloat();
        orderedAreaY = stream.ReadFloat();
    }
    // The unsigned cast brings back numbers above 32767: 40000 is written as -25536 and returns as
    // 40000.
    designation = static_cast<uint16_t>(stream.ReadShort());
    reactionDelay = stream.ReadShort();
    speed = stream.ReadFixed(500.0f);
    turnRate = stream.ReadFixed(1000.0f);
    firingTimer = stream.ReadFixed(500.0f);
    aimTime = stream.ReadFixed(50.0f);
    reloadCountdown = stream.ReadFixed(50.0f);
    spottingCountdown = stream.ReadShort();
    decisionCountdown = stream.ReadShort();
    nameIndex = stream.ReadShort();
    // Only an owned name is deleted; from here on the unit owns whatever name it reads.
    if (ownsCustomName)
        DeleteAndNull(customName);
    customName = nullptr;
    ownsCustomName = true;
    if (nameIndex == -1) {
        customName = new PString15;
        customName->ReadContents(stream);
    }
    // Stops before HasGun is asked about a unit filled from a failed stream.
    if (stream.Failed())
        return;
    if (HasGun(false)) {
        gunElevation = stream.ReadFixed(200.0f);
        elevationGoal = stream.ReadFixed(200.0f);
    }
    const int32_t n = stream.ReadByte();
    // The count is checked before it is stored or used, as it indexes the waypoint and orderedPath
    // arrays.
    if (stream.Failed() || n > kMaxWaypoints) {
        stream.Fail();
        return;
    }
    waypointCount = n;
    for (int32_t i = n - 1; i >= 0; --i) {
        Waypoint& w = waypoints[i];
        w.x = stream.ReadFloat();
        w.y = stream.ReadFloat();
        const uint8_t kinds = stream.ReadByte();
        // Undoes the shift by one: 48 gives a moveKind of 2 and a secondKind of -1.
        w.moveKind = (kinds >> 4) - 1;
        w.secondKind = (kinds & 15) - 1;
        const uint8_t flags = stream.ReadByte();
        w.upperLevel = flags >= 2;
        w.hideAtEnd = (flags & 1) != 0;
        orderedPath[i].x = stream.ReadFloat();
        orderedPath[i].y = stream.ReadFloat();
        orderedPath[i].flag = stream.ReadByte() != 0;
    }
    // Other units may not have been read yet, so only the stored numbers are kept for now.
    target = pickedTarget = orderedTarget = nullptr;
    storedRefs[0] = ReadUnitRef(stream);
    storedRefs[1] = ReadUnitRef(stream);
    storedRefs[2] = ReadUnitRef(stream);
    tally.Read(stream);
    deadlineTick = stream.ReadLong();
    commandDepth = static_cast<int8_t>(stream.ReadByte());
    stream.Skip(kReservedBytes - 1);
    // Steps over as many extra bytes as the stream announces, so a longer tail can still be read
    // past.
    stream.Skip(stream.ReadByte());
    if (stream.Failed())
        return;

    // A gun or mortar carries no rounds its weapon does not fire.
    const bool secondary = secondaryWeapon;
    // Switched off for a moment so that the two calls below answer for the main weapon, and put
    // back right after them.
    secondaryWeapon = false;
    const int32_t weapon = MainWeaponId();
    const int32_t weaponClass = MainWeaponClass();
    secondaryWeapon = secondary;
    const WeaponType* type = FindWeaponType(weapon);
    if (weapon != kWeaponNone && type != nullptr && weaponClass >= kWeaponClassGun &&
        weaponClass <= kWeaponClassMortar) {
        // A shell weight of zero or less marks a kind the weapon does not fire, so its rounds are
        // removed.
        for (int32_t k = 0; k < kAmmoKinds; ++k)
            if (type->shellWeight[k] <= 0.0f)
                ammunition[k] = 0;
    }
}

// --- References

Unit* UnitFromStoredRef(UnitRoster* roster, int32_t ref)
{
    // Gives null when the reference leads to something that is not a Unit.
    return dynamic_cast<Unit*>(UnitFromRef(roster, ref));
}

// Call this once the roster holds the units that may be referred to. A false return means a unit
// that refers to itself, which makes the data invalid.
bool Unit::ResolveStreamLinks(UnitRoster* roster)
{
    Unit* resolved[3];
    for (int32_t i = 0; i < 3; ++i) {
        resolved[i] = UnitFromStoredRef(roster, storedRefs[i]);
        if (resolved[i] == this)
            return false;
    }
    // Assigned only after all three have passed, so a refused unit keeps its null pointers.
    target = resolved[0];
    pickedTarget = resolved[1];
    orderedTarget = resolved[2];
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return true;
    for (int32_t i = waypointCount - 1; i >= 0; --i) {
        Waypoint& w = waypoints[i];
        // Ground height is not in the stream; it is taken from the map again, from the surface for
        // upper-level waypoints. Without a map it stays as it is.
        w.groundHeight = w.upperLevel ? map->SurfaceHeightAt(w.x, w.y) : map->GroundHeightAt(w.x, w.y);
    }
    return true;
}

// Each referenced unit must have its linkCopy set first; one without a copy turns the reference
// into null.
void Unit::RemapToCopies()
{
    for (Unit** ref : {&target, &pickedTarget, &orderedTarget})
        if (*ref != nullptr)
            *ref = (*ref)->linkCopy;
}

// The way back from RemapToCopies: each pointer holds a copy and is replaced by the listed unit
// whose linkCopy is that copy, or by null if there is none.
void Unit::RelinkReferences()
{
    HandleList* units = Context().CurrentUnitList();
    for (Unit** ref : {&target, &pickedTarget, &orderedTarget})
        if (*ref != nullptr)
            *ref = FindUnitByLink(units, *ref);
}

// Clears references to units outside the list, so no pointer outlives a unit that was dropped from
// it.
void Unit::ForgetUnitsNotIn(const HandleList& list)
{
    for (Unit** ref : {&target, &pickedTarget, &orderedTarget})
        if (*ref != nullptr && !list.Contains(*ref))
            *ref = nullptr;
}

// Returns the first unit with this key, so keys should be unique within the list. A null list
// gives null.
Unit* FindUnitById(HandleList* units, uint32_t key)
{
    if (units == nullptr)
        return nullptr;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units->Get(i));
        if (unit != nullptr && unit->linkKey == key)
            return unit;
    }
    return nullptr;
}

Unit* FindUnitByLink(HandleList* units, const Unit* copy)
{
    if (units == nullptr || copy == nullptr)
        return nullptr;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(units->Get(i));
        if (unit != nullptr && unit->linkCopy == copy)
            return unit;
    }
    return nullptr;
}

Unit* Unit::AboardUnit()
{
    auto* infantry = dynamic_cast<Infantry*>(this);
    if (infantry == nullptr)
        return nullptr;
    // The carrier goes before the housing when both are set; null means the infantry is in
    // neither.
    return infantry->carrier != nullptr ? infantry->carrier : infantry->housing;
}

// Packs what identifies a unit into one number: designation in bits 0 to 15, side in 16, kind in
// 17 and 18, being aboard in 19 or 20, second half in 21, type from 22 up. An Allied unit with
// designation 5 starts as 65541, and a type of 3 adds 12582912.
uint32_t Unit::IdentityKey()
{
    int32_t type = 0;
    const int32_t k = KindAndType(&type);
    uint32_t key = designation;
    if (side == SideByte::kAllied)
        key |= 1u << 16;
    key |= static_cast<uint32_t>(k & 3) << 17;
    if (Unit* aboard = AboardUnit())
        key |= aboard->kind == kUnitKindVehicle ? 1u << 19 : 1u << 20;
    if (SplitPartnerIfSecondHalf() != nullptr)
        key |= 1u << 21;
    // For aircraft the type is left out, so two that differ only in type share a key.
    if (k != kUnitKindAircraft)
        key |= static_cast<uint32_t>(type) << 22;
    return key;
}

// --- State events

BattleEvent* Unit::RecordState()
{
    // Copies the live state into a new event. When no event can be had nothing is recorded, and
    // the caller gets null.
    BattleEvent* event = Context().NewBattleEvent(0);
    if (event == nullptr)
        return nullptr;
    event->kind = kBattleEventUnitState;
    event->x = x;
    event->y = y;
    UnitStateRecord& s = event->state;
    s.unit = this;
    // Only 1 and 2 are written here. ApplyRecordedState takes 2 as out of play and 0 as entering
    // play, while 1 leaves inPlay as it was.
    s.presence = inPlay ? 1 : 2;
    s.target = target;
    s.elevation = Elevation();
    s.heading = heading;
    s.speed = speed;
    s.turnRate = turnRate;
    s.stress = stress;
    s.heightAboveGround = heightAboveGround;
    s.falseX = falseX;
    s.falseY = falseY;
    s.jitterX = contactJitterX;
    s.jitterY = contactJitterY;
    s.areaX = areaX;
    s.areaY = areaY;
    // Kept in tenths and cut toward zero: 2.57 is stored as 25 and comes back as 2.5.
    s.aimTime = static_cast<int16_t>(TruncateToInt32(static_cast<double>(aimTime) * 10.0));
    // Steps of 1/200, matching the factor 0.005 in ApplyRecordedState; both must change together.
    s.gunElevation = static_cast<int16_t>(TruncateToInt32(static_cast<double>(gunElevation) * 200.0));
    s.elevationGoal = static_cast<int16_t>(TruncateToInt32(static_cast<double>(elevationGoal) * 200.0));
    for (int32_t k = 0; k < kAmmoKinds; ++k)
        s.ammunition[k] = ammunition[k];
    // Five bits here, so up to 31, against four in the stream.
    s.casualties = static_cast<uint8_t>(casualties & 31);
    s.reloading = reloadCountdown > 0.0f;
    s.spotLevel = static_cast<uint8_t>(spotLevel & 7);
    s.offMapState = static_cast<uint8_t>(offMapState & 3);
    s.keepTarget = keepTarget;
    s.shownElsewhere = shownElsewhere;
    s.hiddenFlag = hiddenFlag;
    s.hiding = hiding;
    s.knockedOut = knockedOut;
    s.immobilised = immobilised;
    s.areaFire = areaFire;
    s.areaFireVariant = areaFireVariant;
    SaveCarrierLinks(*event);
    for (int32_t i = 0; i < kUnitWeapons; ++i) {
        WeaponAnimationRecord& w = s.weapons[i];
        w.state = weaponStates[i];
        if (w.state == 3 || w.state == 4) {
            w.code = 0;
            const int32_t draw = RandomInt(61);
            // A draw of 0 to 60 gives a duration from 280 to 700.
            w.duration = TruncateToInt32((draw + 40) * 0.7 * 10.0);
        } else if (w.state == 8 || w.state == 9) {
            w.code = 0;
            w.duration = 700;
        } else {
            int32_t third = 0;
            WeaponAnimation(i, w.code, w.duration, third);
        }
    }
    return event;
}

// Puts a recorded state back into the unit. Fields are overwritten without range checks, so the
// event must come from RecordState or hold equally valid values.
void Unit::ApplyRecordedState(const BattleEvent& event)
{
    const UnitStateRecord& s = event.state;
    // A negative tick leaves the unit's clock and firing timer alone.
    if (event.tick >= 0) {
        // The timer is counted down before tickCounter moves on to the new tick.
        if (firingTimer != 0.0f)
            CountDownFiringTimer(event.tick);
        tickCounter = event.tick;
    }
    if (s.presence == 2) {
        inPlay = false;
    } else if (s.presence == 0) {
        inPlay = true;
        tickCounter = event.tick;
    }
    casualties = s.casualties;
    immobilised = s.immobilised;
    stress = s.stress;
    target = s.target;
    areaFire = s.areaFire;
    areaFireVariant = s.areaFireVariant;
    keepTarget = s.keepTarget;
    spotLevel = s.spotLevel;
    aimTime = static_cast<float>(static_cast<double>(s.aimTime) * 0.1);
    heightAboveGround = s.heightAboveGround;
    offMapState = s.offMapState;
    reloadingShown = s.reloading;
    knockedOut = s.knockedOut;
    gunElevation = static_cast<float>(s.gunElevation) * 0.005f;
    elevationGoal = static_cast<float>(s.elevationGoal) * 0.005f;
    x = event.x;
    y = event.y;
    heading = s.heading;
    areaX = s.areaX;
    areaY = s.areaY;
    shownElsewhere = s.shownElsewhere;
    hiddenFlag = s.hiddenFlag;
    falseX = s.falseX;
    falseY = s.falseY;
    contactJitterX = s.jitterX;
    contactJitterY = s.jitterY;
    hiding = s.hiding;
    speed = s.speed;
    turnRate = s.turnRate;
    for (int32_t k = 0; k < kAmmoKinds; ++k)
        ammunition[k] = s.ammunition[k];
    // The counterpart of SaveCarrierLinks in RecordState.
    LoadCarrierLinks(event);
    for (int32_t i = 0; i < kUnitWeapons; ++i) {
        const WeaponAnimationRecord& w = s.weapons[i];
        // A weapon already in this state keeps its running animation and does not start it again.
        if (w.state == weaponStates[i])
            continue;
        weaponTimers[i] = w.code;
        weaponStates[i] = w.state;
        // While tickCounter is not above 0 the state lasts a single tick instead of its recorded
        // duration.
        weaponCounters[i] = static_cast<int32_t>(TickCount()) + (tickCounter > 0 ? w.duration : 1);
        // Reached only when the main weapon has just changed into state 3 or 4. The firing timer
        // restarts at 2.5, and the three fields beside it must be set together with it so that
        // they describe the same start.
        if (i == 0 && (w.state == 3 || w.state == 4)) {
            firingTimer = 2.5f;
            firingTimerSet = firingTimer;
            firingTimerSetTick = tickCounter;
            firingTimerCounted = firingTimer;
        }
    }
}
