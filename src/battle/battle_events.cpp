/*
 * Turns recorded battle events into a byte stream and back, copies map events into the list and
 * out of it, and puts the list into playback order. A record is a fixed head followed by a body
 * whose layout depends on the event's kind and, for a unit state, on the unit's class as well.
 * Because the stream holds no field tags or lengths, the writing and reading functions form pairs
 * that must keep the same order, scales and conditions. Writing gathers bytes in a block before
 * they reach the stream; reading goes to the stream directly and gives up the whole list on a
 * failure. Fixed-point fields lose precision on the way, and a separate pass can apply the same
 * loss to a list in memory.
 */
#include "battle/battle_events.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/map_changes.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_refs.h"

namespace {

// Zero bytes that close most event bodies; the reader skips the same number, so changing one side
// alone shifts everything that follows.
constexpr int32_t kEventReserved = 8;
constexpr int32_t kStateReserved = 16;
// Size of the head written by WriteRecord: kind 1, tick 2, x 4, y 4 and z 2 make 13 bytes. An
// event without a body takes exactly this much, so it is the least a record can occupy.
constexpr int32_t kHeadBytes = 13;

// Values past the 16-bit range are clamped: wrapping would turn a far point
// or a long smoke into its opposite.
int16_t ClampShort(int32_t n)
{
    // The clamp has to come before the cast: 40000 becomes 32767, where a bare cast would give
    // -25536.
    return static_cast<int16_t>(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
}

// Records gathered into a block that goes to the stream in one piece: a
// record is some fifty values of a byte or two, each of which would cost a
// call of the stream's own. The bytes are those the stream would write.
class RecordBytes {
public:
    // Keeps a reference, and the destructor still writes through it, so the stream must outlive
    // this object. Bytes put into the stream directly while the block holds some would land ahead
    // of them.
    explicit RecordBytes(FileStream& stream) : stream_(stream) {}
    ~RecordBytes() { Flush(); }
    // A copy would hold the same pending bytes and flush them a second time.
    RecordBytes(const RecordBytes&) = delete;
    RecordBytes& operator=(const RecordBytes&) = delete;

    void WriteByte(uint8_t value)
    {
        Room(1);
        bytes_[size_++] = value;
    }

    void WriteShort(int16_t value)
    {
        Room(2);
        // Multi-byte values go out high byte first: 0x1234 is stored as 0x12, 0x34.
        StoreBigEndian16(bytes_ + size_, static_cast<uint16_t>(value));
        size_ += 2;
    }

    void WriteFloat(float value)
    {
        Room(4);
        // The float's bit pattern is stored unchanged, so these fields come back exactly, unlike
        // the fixed-point ones.
        StoreBigEndian32(bytes_ + size_, std::bit_cast<uint32_t>(value));
        size_ += 4;
    }

    void WriteShorts(const int16_t* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            WriteShort(values[i]);
    }

    void WriteZeros(size_t n)
    {
        while (n > 0) {
            // Asking for one byte guarantees that at least one is free, so take is at least 1 and
            // the loop ends even when n is larger than the block.
            Room(1);
            const size_t take = std::min(n, kCapacity - size_);
            std::memset(bytes_ + size_, 0, take);
            size_ += take;
            n -= take;
        }
    }

    void Flush()
    {
        if (size_ > 0)
            stream_.WriteBytes(bytes_, size_);
        // Resetting the size makes a second flush, such as the destructor's, write nothing.
        size_ = 0;
    }

private:
    static constexpr size_t kCapacity = 4096;

    // Must run before bytes are stored. It empties the block when n more would not fit, which is
    // enough as long as n itself is no larger than kCapacity; the callers ask for 1, 2 or 4.
    void Room(size_t n)
    {
        if (size_ + n > kCapacity)
            Flush();
    }

    FileStream& stream_;
    size_t size_ = 0;
    uint8_t bytes_[kCapacity];
};

void WriteRef(RecordBytes& stream, const BaseObject* unit)
{
    stream.WriteShort(static_cast<int16_t>(UnitRefOf(unit)));
}

// A value in fixed point as a record's file form keeps it: rounded, held to
// 16 bits.
int16_t StoredSteps(float value, float scale)
{
    // Adding one half and taking the floor rounds halves upward: 2.5 steps become 3 and -2.5
    // become -2. The product is formed in double so that a large float does not overflow before
    // the range checks.
    const double scaled = std::floor(static_cast<double>(value) * static_cast<double>(scale) + 0.5);
    // NaN fails both comparisons and the last test, so it is stored as this 0. The infinities are
    // caught by the range checks, which leaves only values that fit for the truncation.
    int32_t n = 0;
    if (scaled >= 32767.0)
        n = INT16_MAX;
    else if (scaled <= -32768.0)
        n = INT16_MIN;
    else if (!std::isnan(scaled))
        n = TruncateToInt32(scaled);
    return static_cast<int16_t>(n);
}

// The scale sets both step and range: at 3 a value keeps thirds up to about 10922, at 10000 it
// keeps four decimals but stops at 3.2767. The reader must divide by the same scale.
void WriteFixedClamped(RecordBytes& stream, float value, float scale)
{
    stream.WriteShort(StoredSteps(value, scale));
}

void WriteInt16(RecordBytes& stream, int32_t value)
{
    stream.WriteShort(ClampShort(value));
}

bool ReadFlag(FileStream& stream)
{
    return stream.ReadByte() != 0;
}

// Gives null both for a null object and for one that is not a Unit, so callers have a single case
// to test.
Unit* AsUnit(BaseObject* object)
{
    return dynamic_cast<Unit*>(object);
}

Unit* ReadUnit(FileStream& stream)
{
    return AsUnit(ReadResolvedUnitRef(stream));
}

bool IsVehicle(const Unit* unit)
{
    return unit != nullptr && unit->kind == kUnitKindVehicle;
}

// Bytes per man an infantry type keeps (its weapon slots, at most four).
int32_t PerManBytes(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    const InfantryType* type = infantry != nullptr ? infantry->Type() : nullptr;
    // Units that are not infantry, or have no type, keep no such bytes. The count is not in the
    // stream: writer and reader each work it out from the unit, so both must see the same type
    // data.
    if (type == nullptr)
        return 0;
    // The upper bound keeps the loops that use this count inside the perMan array.
    return std::clamp<int32_t>(type->smallArmsCount, 0, kPerManEntries);
}

// Weapon records an infantry unit keeps: three for squads and headquarters.
int32_t WeaponRecords(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    const InfantryType* type = infantry != nullptr ? infantry->Type() : nullptr;
    if (infantry == nullptr || type == nullptr)
        return 1;
    // The condition groups as (squad or headquarters) ? 3 : 1. Like the per-man count, the result
    // is not stored, so a different answer on reading would misplace the bytes after it.
    return type->squadFlag != 0 || infantry->IsHeadquarters(nullptr) ? 3 : 1;
}

// The class flag bits the state record shares with the stream's flag bytes:
// bits 4-3 ride in the destroyed/exit byte, bit 1 in the last flag byte.
constexpr uint8_t kClassFlagsExitByte = 0x18;
constexpr uint8_t kClassFlagsLastByte = 0x02;

// Needs a unit that is not null, which WriteRecord ensures by sending a state without one as a
// bare head. Each condition that leaves fields out here must be repeated by ReadUnitState from
// data it has already read or from the unit itself.
void WriteUnitState(RecordBytes& stream, const BattleEvent& event)
{
    const UnitStateRecord& s = event.state;
    Unit& unit = *s.unit;
    WriteRef(stream, s.unit);
    WriteRef(stream, s.target);
    WriteFixedClamped(stream, s.heading, 90.0f);
    WriteFixedClamped(stream, s.speed, 10000.0f);
    WriteFixedClamped(stream, s.turnRate, 1000.0f);
    stream.WriteShort(s.gunElevation);
    stream.WriteShort(s.elevationGoal);
    const int32_t kind = unit.kind;
    if (kind == kUnitKindInfantry || kind == kUnitKindVehicle) {
        // One byte tells whether the two references follow, so a unit without links spends 1 byte
        // instead of 5. If either link is set both are written, as the reader takes them as a
        // pair.
        const bool links = s.carrierLinks[0] != nullptr || s.carrierLinks[1] != nullptr;
        stream.WriteByte(links ? 1 : 0);
        if (links) {
            WriteRef(stream, s.carrierLinks[0]);
            WriteRef(stream, s.carrierLinks[1]);
        }
    }
    // Presence takes bits 7-6, the vehicle flag bit 5 and casualties bits 4-0. Presence 2 with the
    // flag set and 3 casualties gives 0x80 + 0x20 + 3 = 0xA3; a casualty count above 31 would lose
    // its upper bits.
    stream.WriteByte(static_cast<uint8_t>(((s.presence & 3) << 6) | (s.vehicleKnockedOut ? 0x20 : 0) | (s.casualties & 31)));
    const bool falsePosition = s.shownElsewhere;
    stream.WriteByte(static_cast<uint8_t>((falsePosition ? 0x80 : 0) | (s.keepTarget ? 0x40 : 0) | (s.hiddenFlag ? 0x20 : 0) |
                                          (s.immobilised ? 0x10 : 0) | (s.gunDestroyed ? 0x08 : 0) | (s.spotLevel & 7)));
    if (falsePosition) {
        WriteFixedClamped(stream, s.falseX, 3.0f);
        WriteFixedClamped(stream, s.falseY, 3.0f);
    }
    // Tests the masked level because those three bits are what the reader gets back; testing the
    // full value could disagree with it about the two jitter bytes.
    if ((s.spotLevel & 7) == kSpotContact) {
        stream.WriteByte(static_cast<uint8_t>(s.jitterX));
        stream.WriteByte(static_cast<uint8_t>(s.jitterY));
    }
    // The class decides the length here: an aircraft has one byte, a fortification just its
    // height, and infantry and vehicles add the aim time and their own block.
    if (kind == kUnitKindAircraft) {
        stream.WriteByte(s.aircraftState);
    } else {
        WriteFixedClamped(stream, s.heightAboveGround, 10000.0f);
        if (kind != kUnitKindFortification) {
            stream.WriteShort(s.aimTime);
            if (kind == kUnitKindInfantry) {
                WriteFixedClamped(stream, s.stress, 10.0f);
                WriteRef(stream, s.thirdLink);
                const int32_t perMan = PerManBytes(unit);
                for (int32_t i = 0; i < perMan; ++i)
                    stream.WriteByte(s.perMan[i]);
                stream.WriteByte(s.infantryFlags[0]);
                stream.WriteByte(s.infantryFlags[1]);
                // The weapon's timing is the 16-bit value: milliseconds do
                // not fit a byte.
                for (int32_t i = WeaponRecords(unit) - 1; i >= 0; --i) {
                    WriteInt16(stream, s.weapons[i].duration);
                    stream.WriteByte(static_cast<uint8_t>(s.weapons[i].state));
                    stream.WriteByte(static_cast<uint8_t>(s.weapons[i].code));
                }
            } else if (kind == kUnitKindVehicle) {
                WriteFixedClamped(stream, s.turretBearing, 90.0f);
                WriteFixedClamped(stream, s.turretValue, 1000.0f);
                // A vehicle stores just the state of its first weapon; duration and code are not
                // sent and take the reader's starting values.
                stream.WriteByte(static_cast<uint8_t>(s.weapons[0].state));
                for (int32_t i = 2; i >= 0; --i)
                    stream.WriteByte(s.vehicleBytes[i]);
            }
        }
    }
    // The weapon check chooses between five ammunition counts and one. Nothing in the stream
    // records the choice, so the reader must get the same answer from its own unit.
    if (unit.HasWeapon(0))
        stream.WriteShorts(s.ammunition, 5);
    else
        stream.WriteShort(s.ammunition[0]);
    // Bit 7 is knocked out, bits 6-5 the off-map state, bits 4-3 class flags left in their own
    // positions, and bits 2-0 hiding, variant and area fire. An off-map state of 3 together with
    // area fire gives 0x61.
    stream.WriteByte(static_cast<uint8_t>((s.knockedOut ? 0x80 : 0) | ((s.offMapState & 3) << 5) |
                                          (s.classFlags & kClassFlagsExitByte) | (s.hiding ? 0x04 : 0) |
                                          (s.areaFireVariant ? 0x02 : 0) | (s.areaFire ? 0x01 : 0)));
    stream.WriteByte(static_cast<uint8_t>((s.classFlags & kClassFlagsLastByte) | (s.reloading ? 0x01 : 0)));
    // The coordinates follow only when bit 0 of the byte before last was set, and they go as full
    // floats.
    if (s.areaFire) {
        stream.WriteFloat(s.areaX);
        stream.WriteFloat(s.areaY);
    }
    stream.WriteZeros(kStateReserved);
}

// Mirrors WriteUnitState field by field. A false return means the position in the stream can no
// longer be relied on or the content is refused; ReadBattleEvent then marks the stream as failed.
bool ReadUnitState(FileStream& stream, BattleEvent& event)
{
    UnitStateRecord& s = event.state;
    // Starts from an empty record, since fields the stream leaves out, such as links, false
    // position or area target, are not assigned below.
    s = UnitStateRecord();
    s.unit = ReadUnit(stream);
    s.target = ReadUnit(stream);
    // What follows depends on the unit's class.
    if (s.unit == nullptr || stream.Failed())
        return false;
    Unit& unit = *s.unit;
    s.heading = stream.ReadFixed(90.0f);
    s.speed = stream.ReadFixed(10000.0f);
    s.turnRate = stream.ReadFixed(1000.0f);
    s.gunElevation = stream.ReadShort();
    s.elevationGoal = stream.ReadShort();
    // The class comes from the resolved unit and not from the stream, so the reference must lead
    // to a unit of the same class as the one written.
    const int32_t kind = unit.kind;
    if (kind == kUnitKindInfantry || kind == kUnitKindVehicle) {
        if (stream.ReadByte() == 1) {
            s.carrierLinks[0] = ReadUnit(stream);
            s.carrierLinks[1] = ReadUnit(stream);
            // An infantry team rides and boards vehicles only.
            if (kind == kUnitKindInfantry) {
                for (Unit* link : s.carrierLinks)
                    if (link != nullptr && !IsVehicle(link))
                        return false;
            }
        }
    }
    const uint8_t presence = stream.ReadByte();
    s.presence = presence >> 6;
    s.vehicleKnockedOut = (presence & 0x20) != 0;
    s.casualties = presence & 31;
    const uint8_t flags = stream.ReadByte();
    s.shownElsewhere = (flags & 0x80) != 0;
    s.keepTarget = (flags & 0x40) != 0;
    s.hiddenFlag = (flags & 0x20) != 0;
    s.immobilised = (flags & 0x10) != 0;
    s.gunDestroyed = (flags & 0x08) != 0;
    s.spotLevel = flags & 7;
    if (s.shownElsewhere) {
        s.falseX = stream.ReadFixed(3.0f);
        s.falseY = stream.ReadFixed(3.0f);
    }
    if (s.spotLevel == kSpotContact) {
        // The cast through int8_t restores the sign: byte 0xFE is -2, not 254.
        s.jitterX = static_cast<int8_t>(stream.ReadByte());
        s.jitterY = static_cast<int8_t>(stream.ReadByte());
    }
    // Weapon entries that are not in the stream keep these values: all of them for aircraft and
    // fortifications, the upper two for infantry with one record.
    for (WeaponAnimationRecord& w : s.weapons)
        w = {0, 0, 1};
    if (kind == kUnitKindAircraft) {
        s.aircraftState = stream.ReadByte();
    } else {
        s.heightAboveGround = stream.ReadFixed(10000.0f);
        if (kind != kUnitKindFortification) {
            s.aimTime = stream.ReadShort();
            if (kind == kUnitKindInfantry) {
                s.stress = stream.ReadFixed(10.0f);
                s.thirdLink = ReadUnit(stream);
                const int32_t perMan = PerManBytes(unit);
                for (int32_t i = 0; i < perMan; ++i)
                    s.perMan[i] = stream.ReadByte();
                s.infantryFlags[0] = stream.ReadByte();
                s.infantryFlags[1] = stream.ReadByte();
                // Records run from the highest index down, as they were written, so with three the
                // first one read belongs to index 2.
                for (int32_t i = WeaponRecords(unit) - 1; i >= 0; --i) {
                    s.weapons[i].duration = stream.ReadShort();
                    s.weapons[i].state = stream.ReadByte();
                    s.weapons[i].code = stream.ReadByte();
                }
            } else if (kind == kUnitKindVehicle) {
                s.turretBearing = stream.ReadFixed(90.0f);
                s.turretValue = stream.ReadFixed(1000.0f);
                s.weapons[0].state = stream.ReadByte();
                for (int32_t i = 2; i >= 0; --i)
                    s.vehicleBytes[i] = stream.ReadByte();
            }
        }
    }
    if (unit.HasWeapon(0))
        stream.ReadShorts(s.ammunition, 5);
    else
        s.ammunition[0] = stream.ReadShort();
    const uint8_t exitByte = stream.ReadByte();
    s.knockedOut = (exitByte & 0x80) != 0;
    s.offMapState = (exitByte >> 5) & 3;
    s.hiding = (exitByte & 0x04) != 0;
    s.areaFireVariant = (exitByte & 0x02) != 0;
    s.areaFire = (exitByte & 0x01) != 0;
    const uint8_t lastByte = stream.ReadByte();
    // The same bit is a vehicle's stun and an infantry team's broken-once
    // flag: a received turn must give both back.
    const bool lastByteFlags = kind == kUnitKindVehicle || kind == kUnitKindInfantry;
    // Joins the flag bits from their two bytes: an exit byte with 0x18 and a last byte of 0x03
    // give class flags 0x1A, while bit 0 of the last byte goes to reloading. Other classes drop
    // bit 1 even if it was written.
    s.classFlags = static_cast<uint8_t>((exitByte & kClassFlagsExitByte) |
                                        (lastByteFlags ? lastByte & kClassFlagsLastByte : 0));
    s.reloading = (lastByte & 0x01) != 0;
    if (s.areaFire) {
        s.areaX = stream.ReadFloat();
        s.areaY = stream.ReadFloat();
    }
    stream.Skip(kStateReserved);
    return !stream.Failed();
}

// Cases that break share the reserved bytes at the end. Those that return have dealt with their
// own tail or have no body, and ReadBody must leave by the same way for each kind.
void WriteBody(RecordBytes& stream, const BattleEvent& event)
{
    switch (event.kind) {
    case kBattleEventUnitState:
        WriteUnitState(stream, event);
        return;
    case kBattleEventShot: {
        const ShotRecord& s = event.shot;
        WriteRef(stream, s.shooter);
        WriteRef(stream, s.target);
        WriteFixedClamped(stream, s.endX, 3.0f);
        WriteFixedClamped(stream, s.endY, 3.0f);
        WriteFixedClamped(stream, s.endZ, 3.0f);
        WriteFixedClamped(stream, s.burstSize, 50.0f);
        WriteInt16(stream, s.flightTicks);
        stream.WriteByte(static_cast<uint8_t>(s.effectType));
        WriteFixedClamped(stream, s.muzzleHeight, 1000.0f);
        stream.WriteByte(static_cast<uint8_t>((s.raisedImpact ? 8 : 0) | (s.noImpactCloud ? 4 : 0) | (s.treeBurstCloud ? 2 : 0) |
                                              (s.alwaysVisible ? 1 : 0)));
        break;
    }
    case kBattleEventSound: {
        const SoundRecord& s = event.sound;
        WriteRef(stream, s.soundUnit);
        stream.WriteShort(s.soundNumber);
        stream.WriteByte(static_cast<uint8_t>(s.soundKind));
        WriteFixedClamped(stream, s.loudness, 1000.0f);
        // Six values go out, the three coordinates of side 0 and then those of side 1.
        for (const auto& point : s.sidePoints)
            for (float v : point)
                WriteFixedClamped(stream, v, 3.0f);
        stream.WriteByte(static_cast<uint8_t>((s.looping ? 4 : 0) | (s.audible[0] ? 2 : 0) | (s.audible[1] ? 1 : 0)));
        break;
    }
    case kBattleEventSmokeStart:
        WriteInt16(stream, event.smoke.startTick);
        WriteInt16(stream, event.smoke.remainingTicks);
        WriteFixedClamped(stream, event.smoke.smokeSize, 100.0f);
        break;
    case kBattleEventSmokeChange:
        WriteInt16(stream, event.smoke.remainingTicks);
        break;
    case kBattleEventGroundObjectAdd: {
        const GroundObjectRecord& g = event.groundObject;
        WriteFixedClamped(stream, g.objectSize, 50.0f);
        WriteFixedClamped(stream, g.objectAngle, 50.0f);
        WriteFixedClamped(stream, g.objectOffset, 200.0f);
        stream.WriteByte(g.changesTerrain ? 1 : 0);
        break;
    }
    case kBattleEventFeatureDamage:
        stream.WriteFloat(event.featureDamage.damage);
        stream.WriteByte(event.featureDamage.featureState != 0 ? 1 : 0);
        // The state byte counts as one of the reserved bytes, so 7 zeros follow instead of 8.
        stream.WriteZeros(kEventReserved - 1);
        return;
    case kBattleEventVehicleHit: {
        const VehicleHitRecord& h = event.vehicleHit;
        WriteRef(stream, h.hitUnit);
        stream.WriteByte(static_cast<uint8_t>(h.hitKind));
        stream.WriteByte(static_cast<uint8_t>(h.hitFacing));
        stream.WriteByte(static_cast<uint8_t>(h.hitCrew));
        // Outcomes 5 and 7 travel as bits 1 and 0 of the byte after these five, and outcome 0 is
        // not stored. The reader turns the five bytes into 0 or 1, so a larger value does not
        // survive.
        for (int32_t i : {1, 2, 3, 4, 6})
            stream.WriteByte(h.outcome[i]);
        stream.WriteByte(static_cast<uint8_t>((h.outcome[5] != 0 ? 2 : 0) | (h.outcome[7] != 0 ? 1 : 0)));
        break;
    }
    default:
        // No body: fire, feature destroyed, smoke end, mark removed, reveal,
        // and kinds this program does not know.
        return;
    }
    stream.WriteZeros(kEventReserved);
}

// Counterpart of WriteBody. A shot or sound whose unit cannot be resolved is accepted with a null
// pointer, so code that plays it has to allow for that; a unit state or vehicle hit is refused.
bool ReadBody(FileStream& stream, BattleEvent& event)
{
    switch (event.kind) {
    case kBattleEventUnitState:
        return ReadUnitState(stream, event);
    case kBattleEventShot: {
        ShotRecord& s = event.shot;
        s.shooter = ReadUnit(stream);
        s.target = ReadUnit(stream);
        s.endX = stream.ReadFixed(3.0f);
        s.endY = stream.ReadFixed(3.0f);
        s.endZ = stream.ReadFixed(3.0f);
        s.burstSize = stream.ReadFixed(50.0f);
        s.flightTicks = stream.ReadShort();
        s.effectType = static_cast<int8_t>(stream.ReadByte());
        s.muzzleHeight = stream.ReadFixed(1000.0f);
        const uint8_t flags = stream.ReadByte();
        s.raisedImpact = (flags & 8) != 0;
        s.noImpactCloud = (flags & 4) != 0;
        s.treeBurstCloud = (flags & 2) != 0;
        s.alwaysVisible = (flags & 1) != 0;
        break;
    }
    case kBattleEventSound: {
        SoundRecord& s = event.sound;
        s.soundUnit = ReadUnit(stream);
        s.soundNumber = stream.ReadShort();
        s.soundKind = static_cast<int8_t>(stream.ReadByte());
        s.loudness = stream.ReadFixed(1000.0f);
        for (auto& point : s.sidePoints)
            for (float& v : point)
                v = stream.ReadFixed(3.0f);
        const uint8_t flags = stream.ReadByte();
        s.looping = (flags & 4) != 0;
        s.audible[0] = (flags & 2) != 0;
        s.audible[1] = (flags & 1) != 0;
        break;
    }
    case kBattleEventSmokeStart:
        event.smoke.startTick = stream.ReadShort();
        event.smoke.remainingTicks = stream.ReadShort();
        event.smoke.smokeSize = stream.ReadFixed(100.0f);
        break;
    case kBattleEventSmokeChange:
        event.smoke.remainingTicks = stream.ReadShort();
        break;
    case kBattleEventGroundObjectAdd: {
        GroundObjectRecord& g = event.groundObject;
        g.objectSize = stream.ReadFixed(50.0f);
        g.objectAngle = stream.ReadFixed(50.0f);
        g.objectOffset = stream.ReadFixed(200.0f);
        g.changesTerrain = ReadFlag(stream);
        break;
    }
    case kBattleEventFeatureDamage:
        event.featureDamage.damage = stream.ReadFloat();
        event.featureDamage.featureState = ReadFlag(stream) ? 1 : 0;
        stream.Skip(kEventReserved - 1);
        return !stream.Failed();
    case kBattleEventVehicleHit: {
        VehicleHitRecord& h = event.vehicleHit;
        h.hitUnit = ReadUnit(stream);
        h.hitKind = static_cast<int8_t>(stream.ReadByte());
        h.hitFacing = static_cast<int8_t>(stream.ReadByte());
        h.hitCrew = static_cast<int8_t>(stream.ReadByte());
        for (int32_t i : {1, 2, 3, 4, 6})
            h.outcome[i] = ReadFlag(stream) ? 1 : 0;
        const uint8_t flags = stream.ReadByte();
        h.outcome[5] = (flags & 2) != 0 ? 1 : 0;
        h.outcome[7] = (flags & 1) != 0 ? 1 : 0;
        // The playback hands the hit to the vehicle's own report.
        if (!IsVehicle(h.hitUnit))
            return false;
        break;
    }
    default:
        return !stream.Failed();
    }
    stream.Skip(kEventReserved);
    return !stream.Failed();
}

// Order within one tick: reveals of ground objects come after the other events, and sounds after
// those. SortForPlayback sizes its table for the results 0 to 2, so a further rank needs kRanks
// raised too.
int SoundRank(const BattleEvent& event)
{
    if (event.kind == kBattleEventSound)
        return 2;
    if (event.kind == kBattleEventGroundObjectReveal)
        return 1;
    return 0;
}

}  // namespace

// Compares tick, then rank, then presence. At tick 10 a shot precedes a sound, and a unit state
// with presence 0 precedes the shot, which counts as 1. Zero means the order of recording decides,
// so the sort has to be stable. The counting key in SortForPlayback must follow the same rule.
int CompareBattleEvents(const BattleEvent& a, const BattleEvent& b)
{
    if (a.tick != b.tick)
        return a.tick < b.tick ? -1 : 1;
    const int rankA = SoundRank(a);
    const int rankB = SoundRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    // Unit states by presence code; the other kinds rank as units in play,
    // which keeps "equal" transitive, so any stable sort gives one order.
    const int32_t presenceA = a.kind == kBattleEventUnitState ? a.state.presence : 1;
    const int32_t presenceB = b.kind == kBattleEventUnitState ? b.state.presence : 1;
    if (presenceA != presenceB)
        return presenceA < presenceB ? -1 : 1;
    return 0;
}

namespace {

void WriteRecord(RecordBytes& stream, const BattleEvent& event)
{
    // A unit state without its unit has no layout; it goes as a head of a
    // kind nobody plays.
    const bool headOnly = event.kind == kBattleEventUnitState && event.state.unit == nullptr;
    stream.WriteByte(static_cast<uint8_t>(headOnly ? kBattleEventKinds : event.kind));
    stream.WriteShort(event.tick);
    stream.WriteFloat(event.x);
    stream.WriteFloat(event.y);
    WriteFixedClamped(stream, event.z, 3.0f);
    if (!headOnly)
        WriteBody(stream, event);
}

}  // namespace

void WriteBattleEvent(FileStream& stream, const BattleEvent& event)
{
    // The destructor flushes on return, so the whole record has reached the stream when the caller
    // goes on.
    RecordBytes bytes(stream);
    WriteRecord(bytes, event);
}

// On failure the event may be partly filled and should not be used. Marking the stream as failed
// lets a caller further up see a refused record in the same way as one cut short.
bool ReadBattleEvent(FileStream& stream, BattleEvent& event)
{
    event.kind = static_cast<BattleEventKind>(static_cast<int8_t>(stream.ReadByte()));
    event.tick = stream.ReadShort();
    event.x = stream.ReadFloat();
    event.y = stream.ReadFloat();
    event.z = stream.ReadFixed(3.0f);
    if (stream.Failed() || !ReadBody(stream, event)) {
        stream.Fail();
        return false;
    }
    return true;
}

// Appends the event before it is filled in; the caller completes it through the returned pointer.
// The tick is held to 0 through 32767, so tick 5 with offset -8 gives 0.
BattleEvent* BattleEventList::NewEvent(int32_t tick, int32_t offset)
{
    auto* event = new BattleEvent;
    event->tick = ClampShort(std::max(0, tick + offset));
    Append(event);
    return event;
}

BattleEvent* BattleEventList::RecordMapEvent(int32_t tick, const MapEvent& source)
{
    BattleEvent* event = NewEvent(tick, source.delay);
    // A fire heard from before the turn began keeps its early tick.
    event->tick = ClampShort(event->tick + source.tickShift);
    // The number is carried over as it is, so map event kinds and battle event kinds must agree in
    // value; MapEventOf relies on this in the other direction.
    event->kind = static_cast<BattleEventKind>(source.kind);
    event->x = source.x;
    event->y = source.y;
    switch (source.kind) {
    case kMapEventSound: {
        SoundRecord& s = event->sound;
        s.soundNumber = source.sound.number;
        s.soundKind = source.sound.kind;
        s.looping = source.sound.looping != 0;
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < 3; ++k)
                s.sidePoints[side][k] = source.sound.points[side][k];
            s.audible[side] = source.sound.audible[side] != 0;
        }
        s.loudness = source.sound.loudness;
        break;
    }
    case kMapEventGroundObject:
        event->groundObject.objectSize = source.size;
        event->groundObject.objectAngle = source.angle;
        event->groundObject.objectOffset = source.offset;
        event->groundObject.changesTerrain = source.changesTerrain != 0;
        break;
    case kMapEventFeatureDamage:
        event->featureDamage.damage = source.damage;
        event->featureDamage.featureState = source.destroyed;
        break;
    default:
        break;
    }
    return event;
}

// Copies the ground object and the damage fields whatever the kind, leaving the receiver to use
// those that belong to it. Sound data, delay and tick shift are not carried back and keep their
// defaults.
MapEvent MapEventOf(const BattleEvent& event)
{
    MapEvent out;
    out.kind = static_cast<uint8_t>(event.kind);
    out.x = event.x;
    out.y = event.y;
    out.size = event.groundObject.objectSize;
    out.angle = event.groundObject.objectAngle;
    out.offset = event.groundObject.objectOffset;
    out.changesTerrain = event.groundObject.changesTerrain ? 1 : 0;
    out.damage = event.featureDamage.damage;
    out.destroyed = event.featureDamage.featureState;
    return out;
}

void BattleEventList::SortForPlayback()
{
    // Any stable sort gives the same list. A phase records a few thousand
    // ticks of events with presence codes 0 to 3: a stable counting sort by
    // (tick, rank, presence), the comparison's own order, takes one pass.
    // Anything else goes through a merge sort, without the insertion sort's
    // quadratic time on a long list out of order.
    const int32_t n = Count();
    if (n < 2)
        return;
    constexpr int32_t kRanks = 3;
    constexpr int32_t kPresences = 4;
    constexpr int32_t kCodes = kRanks * kPresences;
    std::vector<BaseObject*> a(static_cast<size_t>(n));
    std::vector<BaseObject*> b(static_cast<size_t>(n));
    std::vector<int32_t> keys(static_cast<size_t>(n));
    // Starting the bounds at opposite ends of the 16-bit range makes the first event set both.
    int32_t lowest = INT16_MAX;
    int32_t highest = INT16_MIN;
    bool counted = true;
    for (int32_t i = 0; i < n; ++i) {
        const BattleEvent& event = *At(i);
        a[static_cast<size_t>(i)] = At(i);
        const int32_t presence = event.kind == kBattleEventUnitState ? event.state.presence : 1;
        counted = counted && presence >= 0 && presence < kPresences;
        lowest = std::min<int32_t>(lowest, event.tick);
        highest = std::max<int32_t>(highest, event.tick);
        // Rank times 4 plus presence is at most 11, so the 12 codes of one tick stay clear of the
        // next. Tick 3 with a sound gives 3 * 12 + 2 * 4 + 1 = 45. Once a presence falls outside 0
        // to 3 the keys are no longer used.
        if (counted)
            keys[static_cast<size_t>(i)] = event.tick * kCodes + SoundRank(event) * kPresences + presence;
    }
    if (counted) {
        // The table grows with the span of ticks, not with the number of events; even the full
        // 16-bit span needs only 65536 * 12 + 1 entries. The extra entry makes room for counting
        // one place higher.
        std::vector<int32_t> starts(static_cast<size_t>((highest - lowest + 1) * kCodes + 1), 0);
        const int32_t base = lowest * kCodes;
        for (int32_t& key : keys) {
            // Taking off the lowest tick's base makes the index start near 0 and keeps negative
            // ticks usable: with lowest tick 2 the base is 24, and key 45 becomes 21.
            key -= base;
            ++starts[static_cast<size_t>(key) + 1];
        }
        // After the running sum, starts[key] is the number of events with a smaller key, which is
        // the first place for that key in the result.
        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];
        // Going through the events in their old order and advancing the start after each one keeps
        // events with equal keys in the order they were recorded.
        for (int32_t i = 0; i < n; ++i) {
            int32_t& start = starts[static_cast<size_t>(keys[static_cast<size_t>(i)])];
            b[static_cast<size_t>(start++)] = a[static_cast<size_t>(i)];
        }
        for (int32_t i = 0; i < n; ++i)
            SetAt(i, b[static_cast<size_t>(i)], false);
        return;
    }
    // Merges sorted runs of doubling width from a into b. With five events and width 2, the last
    // run has mid and hi both held to 5, so its right half is empty and the single event is simply
    // copied.
    for (size_t width = 1; width < a.size(); width *= 2) {
        for (size_t lo = 0; lo < a.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, a.size());
            const size_t hi = std::min(lo + 2 * width, a.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take from the right only when strictly earlier.
                if (CompareBattleEvents(*static_cast<BattleEvent*>(a[j]), *static_cast<BattleEvent*>(a[i])) < 0)
                    b[k++] = a[j++];
                else
                    b[k++] = a[i++];
            }
            while (i < mid)
                b[k++] = a[i++];
            while (j < hi)
                b[k++] = a[j++];
        }
        // The merged pass becomes the source of the next, so the result is in a when the loop
        // ends, whatever the number of passes.
        a.swap(b);
    }
    for (int32_t i = 0; i < n; ++i)
        SetAt(i, a[static_cast<size_t>(i)], false);
}

// Looks at the last element alone, so the list must already be in playback order. An empty list
// gives kLastPhaseTick even when exact is set; otherwise exact decides whether an earlier last
// tick is raised to it.
int32_t BattleEventList::LastEventTick(bool exact) const
{
    if (Count() == 0)
        return kLastPhaseTick;
    const int32_t last = At(Count() - 1)->tick;
    return exact ? last : std::max(last, kLastPhaseTick);
}

void BattleEventList::Write(FileStream& stream)
{
    stream.WriteByte(1);
    stream.WriteLong(Count());
    // Created after the lead byte and the count have gone straight to the stream, so the buffered
    // records follow them.
    RecordBytes bytes(stream);
    for (int32_t i = 0; i < Count(); ++i)
        WriteRecord(bytes, *At(i));
}

namespace {

// A value as a record's file form gives it back, as FileStream::ReadFixed
// reads it.
float AsStored(float value, float scale)
{
    // Shares the rounding with the writer: 10.2 at scale 3 is 31 steps and comes back as 10.333.
    // Applying it again changes nothing.
    return static_cast<float>(StoredSteps(value, scale)) / scale;
}

// The scales and class conditions repeat those of WriteUnitState and must change with them. The
// area target is left out because it is stored as full floats.
void KeepUnitStatePrecision(UnitStateRecord& s)
{
    if (s.unit == nullptr)
        return;
    const int32_t kind = s.unit->kind;
    s.heading = AsStored(s.heading, 90.0f);
    s.speed = AsStored(s.speed, 10000.0f);
    s.turnRate = AsStored(s.turnRate, 1000.0f);
    if (s.shownElsewhere) {
        s.falseX = AsStored(s.falseX, 3.0f);
        s.falseY = AsStored(s.falseY, 3.0f);
    }
    if (kind == kUnitKindAircraft)
        return;
    s.heightAboveGround = AsStored(s.heightAboveGround, 10000.0f);
    if (kind == kUnitKindInfantry) {
        s.stress = AsStored(s.stress, 10.0f);
    } else if (kind == kUnitKindVehicle) {
        s.turretBearing = AsStored(s.turretBearing, 90.0f);
        s.turretValue = AsStored(s.turretValue, 1000.0f);
    }
}

}  // namespace

// Gives the fixed-point fields of a list in memory the values they would have after Write and
// Read, so playback from either starts from the same numbers. x, y and feature damage are written
// as full floats and need no change.
void BattleEventList::KeepStoredPrecision()
{
    for (int32_t i = 0; i < Count(); ++i) {
        BattleEvent& event = *At(i);
        event.z = AsStored(event.z, 3.0f);
        switch (event.kind) {
        case kBattleEventUnitState:
            KeepUnitStatePrecision(event.state);
            break;
        case kBattleEventShot: {
            ShotRecord& s = event.shot;
            s.endX = AsStored(s.endX, 3.0f);
            s.endY = AsStored(s.endY, 3.0f);
            s.endZ = AsStored(s.endZ, 3.0f);
            s.burstSize = AsStored(s.burstSize, 50.0f);
            s.muzzleHeight = AsStored(s.muzzleHeight, 1000.0f);
            break;
        }
        case kBattleEventSound:
            event.sound.loudness = AsStored(event.sound.loudness, 1000.0f);
            for (auto& point : event.sound.sidePoints)
                for (float& v : point)
                    v = AsStored(v, 3.0f);
            break;
        case kBattleEventSmokeStart:
            event.smoke.smokeSize = AsStored(event.smoke.smokeSize, 100.0f);
            break;
        case kBattleEventGroundObjectAdd: {
            GroundObjectRecord& g = event.groundObject;
            g.objectSize = AsStored(g.objectSize, 50.0f);
            g.objectAngle = AsStored(g.objectAngle, 50.0f);
            g.objectOffset = AsStored(g.objectOffset, 200.0f);
            break;
        }
        default:
            break;
        }
    }
}

// Replaces the current content. A record that fails also costs the ones read before it: the list
// ends up either complete or empty.
void BattleEventList::Read(FileStream& stream)
{
    Clear(true);
    // The lead byte is stepped over; its value is not checked.
    stream.ReadByte();
    const int32_t count = stream.ReadCount(kHeadBytes);
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
        auto* event = new BattleEvent;
        if (!ReadBattleEvent(stream, *event)) {
            // The event has not been appended yet, so clearing the list would not reach it and it
            // has to be deleted here.
            delete event;
            break;
        }
        Append(event);
    }
    // Nothing half read stays behind.
    if (stream.Failed())
        Clear(true);
}
