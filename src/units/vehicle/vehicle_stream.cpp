/*
 * Saves and restores a vehicle's state after the base unit's, and keeps its passenger and towed
 * unit links valid when units are copied or relisted. Write and Read must agree on the order and
 * width of the fields; both walk ForEachFixedField for the fixed-point block. Read leaves the
 * links as stored references, which ResolveStreamLinks later turns into pointers through the
 * roster. KeepStoredVehiclePrecision puts live values through the same scales without a stream.
 */
#include <cmath>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "units/database_records.h"
#include "units/unit_refs.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// An old type the game no longer offers, read as the one that replaced it.
constexpr int32_t kRetiredType = 202;
constexpr int32_t kReplacementType = 203;
// Written in place of the apparent kind while the editor is open: each load
// draws a fresh one.
constexpr int8_t kNoApparentKind = -1;

uint8_t Bit(bool value, int32_t shift) { return static_cast<uint8_t>((value ? 1 : 0) << shift); }

// 190 becomes -170, while 180 and -180 both stay as they are. Infinity has to be caught first, or
// the loops would never end.
float NormalisedBearing(float bearing)
{
    if (!std::isfinite(bearing))
        return 0.0f;
    while (bearing > 180.0f)
        bearing -= 360.0f;
    while (bearing < -180.0f)
        bearing += 360.0f;
    return bearing;
}

// The fields the stream keeps as fixed-point values, in stream order, with
// their scales: one list for writing, reading and the turn start.
template <class F>
void ForEachFixedField(Vehicle& v, F&& field)
{
    // Adding or dropping an entry shifts all that follows it in the stream, so data written
    // earlier would no longer read correctly.
    field(v.gunCrewShock, 50.0f);
    field(v.driverShock, 50.0f);
    field(v.smokeRadius, 100.0f);
    field(v.mgBurstInterval, 50.0f);
    field(v.turretBearing, 90.0f);
    field(v.turretTurnStep, 1000.0f);
    for (float& timer : v.mgTimer)
        field(timer, 50.0f);
}

}  // namespace

void Vehicle::KeepStoredVehiclePrecision()
{
    // A vehicle just read holds the stored values already.
    const bool read = readFromStream;
    // The flag is sampled before this call, so the test below does not depend on what the call
    // does to it.
    KeepStoredPrecision();
    if (read)
        return;
    turretBearing = NormalisedBearing(turretBearing);
    ForEachFixedField(*this, [](float& value, float scale) { value = StoredFixed(value, scale); });
}

void Vehicle::Write(FileStream& stream)
{
    Unit::Write(stream);
    // This long and the byte after it are the five bytes Read skips.
    stream.WriteLong(0);
    stream.WriteByte(0);
    stream.WriteByte(static_cast<uint8_t>(Bit(turretToRest, 0) | Bit(lostInEarlierBattle, 1)));
    stream.WriteShort(turretHoldTicks);
    // Read tests the same bits by mask: a dug-in vehicle using its main gun, with nothing else
    // set, is stored as 0x11.
    stream.WriteByte(static_cast<uint8_t>(Bit(wrecked, 7) | Bit(gunDestroyed, 6) | Bit(burningWreck, 5) |
                                          Bit(dugIn, 4) | Bit(bogged, 3) | Bit(turningWhileMoving, 2) |
                                          Bit(buttonedUp, 1) | Bit(useMainGun, 0)));
    const int8_t kind = Context().EditorOpen() ? kNoApparentKind : static_cast<int8_t>(apparentKind);
    stream.WriteByte(static_cast<uint8_t>(kind));
    stream.WriteShort(static_cast<int16_t>(partlyIdentifiedType));
    stream.WriteShort(static_cast<int16_t>(genericType));
    // Saving also changes the live vehicle, whose bearing is brought into the -180 to 180 range
    // here.
    turretBearing = NormalisedBearing(turretBearing);
    ForEachFixedField(*this, [&stream](float& value, float scale) { WriteClampedFixed(stream, value, scale); });
    for (int32_t i = kVehicleMgClasses - 1; i >= 0; --i)
        stream.WriteByte(mgAmmo[i]);
    // Passenger first, then towed unit: ResolveStreamLinks relies on this order for storedLinks[0]
    // and storedLinks[1].
    WriteUnitRef(stream, passenger);
    WriteUnitRef(stream, towedUnit);
}

void Vehicle::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.Failed())
        return;
    // Swapped before the type check below, which therefore looks up the replacement.
    if (typeIndex == kRetiredType)
        typeIndex = kReplacementType;
    stream.Skip(5);
    uint8_t b = stream.ReadByte();
    turretToRest = (b & 1) != 0;
    lostInEarlierBattle = (b & 2) != 0;
    turretHoldTicks = stream.ReadShort();
    b = stream.ReadByte();
    wrecked = (b & 0x80) != 0;
    gunDestroyed = (b & 0x40) != 0;
    burningWreck = (b & 0x20) != 0;
    dugIn = (b & 0x10) != 0;
    bogged = (b & 0x08) != 0;
    turningWhileMoving = (b & 0x04) != 0;
    buttonedUp = (b & 0x02) != 0;
    useMainGun = (b & 0x01) != 0;
    apparentKind = static_cast<int8_t>(stream.ReadByte());
    partlyIdentifiedType = stream.ReadShort();
    genericType = stream.ReadShort();
    ForEachFixedField(*this, [&stream](float& value, float scale) { value = stream.ReadFixed(scale); });
    for (int32_t i = kVehicleMgClasses - 1; i >= 0; --i)
        mgAmmo[i] = stream.ReadByte();
    // The pointers stay null until the links are resolved; only the references are read here.
    passenger = towedUnit = nullptr;
    for (int32_t& link : storedLinks)
        link = ReadUnitRef(stream);
    if (stream.Failed())
        return;
    // All three type numbers must exist. An unknown one fails the stream, so the caller learns of
    // it the same way as of a short read.
    if (FindVehicleType(typeIndex) == nullptr || FindVehicleType(partlyIdentifiedType) == nullptr ||
        FindVehicleType(genericType) == nullptr) {
        stream.Fail();
        return;
    }
    AdjustCullBox();
    if (apparentKind == kNoApparentKind)
        PickApparentKind();
}

bool Vehicle::ResolveStreamLinks(UnitRoster* roster)
{
    if (!Unit::ResolveStreamLinks(roster))
        return false;
    // Only infantry rides on or is towed by a vehicle.
    Unit* links[2];
    // Both links are checked in locals before either member is set, so a rejected pair leaves the
    // vehicle's pointers untouched. A null link is accepted.
    for (int32_t i = 0; i < 2; ++i) {
        links[i] = UnitFromStoredRef(roster, storedLinks[i]);
        if (links[i] == this || (links[i] != nullptr && links[i]->kind != kUnitKindInfantry))
            return false;
    }
    passenger = links[0];
    towedUnit = links[1];
    return true;
}

void Vehicle::RemapToCopies()
{
    Unit::RemapToCopies();
    for (Unit** link : {&passenger, &towedUnit})
        if (*link != nullptr)
            *link = (*link)->linkCopy;
}

void Vehicle::RelinkReferences()
{
    Unit::RelinkReferences();
    HandleList* units = Context().CurrentUnitList();
    for (Unit** link : {&passenger, &towedUnit})
        if (*link != nullptr)
            *link = FindUnitByLink(units, *link);
}

void Vehicle::ForgetUnitsNotIn(const HandleList& list)
{
    Unit::ForgetUnitsNotIn(list);
    // Unlike the two methods above, this never redirects a link: it is kept if its unit is in the
    // list and cleared otherwise.
    for (Unit** link : {&passenger, &towedUnit})
        if (*link != nullptr && !list.Contains(*link))
            *link = nullptr;
}
