/*
 * Turns the raw bytes of the loaded database tables into typed records and hands them out by type
 * number. A lookup goes to a file-local cache for its table, which decodes the whole table at the
 * first request and again once gGameDatabaseGeneration has moved on. The decoders are plain
 * functions from one record's bytes to one struct and share no state. Pointers handed out point
 * into the cache, so they hold until the first lookup in that table after another database is
 * loaded; keep type numbers rather than pointers across a load.
 */
#include "units/database_records.h"

#include <cstring>
#include <vector>

#include "game/game_database.h"

namespace {

using dblayout::Table;

// Field readers over one record; the tables are little-endian.
class Fields {
public:
    // Keeps the pointer and copies nothing, so the bytes must outlive the reader. Offsets and
    // widths are not checked here: the caller must pass ones that lie inside the record.
    explicit Fields(const uint8_t* record) : p_(record) {}

    // Builds the value byte by byte, lowest first, so neither the host's byte order nor the
    // alignment of the record matters. Bytes 34 12 read with width 2 give 0x1234. The width may be
    // at most 4: a fifth byte would need a shift by 32, which is undefined for this type.
    uint32_t U(int32_t offset, int32_t width) const
    {
        uint32_t v = 0;
        // The cast to unsigned comes before the shift because a byte is otherwise promoted to a
        // signed int, and a high bit shifted by 24 would land in its sign.
        for (int32_t i = 0; i < width; ++i)
            v |= static_cast<uint32_t>(p_[offset + i]) << (8 * i);
        return v;
    }
    uint8_t U8(int32_t offset) const { return p_[offset]; }
    int8_t I8(int32_t offset) const { return static_cast<int8_t>(p_[offset]); }
    // U leaves the upper half zero, so the sign comes from narrowing to 16 bits: bytes FF FF are
    // 65535 in U and -1 here.
    int16_t I16(int32_t offset) const { return static_cast<int16_t>(U(offset, 2)); }
    uint16_t U16(int32_t offset) const { return static_cast<uint16_t>(U(offset, 2)); }
    int32_t I32(int32_t offset) const { return static_cast<int32_t>(U(offset, 4)); }
    float F32(int32_t offset) const
    {
        uint32_t bits = U(offset, 4);
        float v;
        // The bits are copied rather than read through a cast pointer, which would break the
        // aliasing rules and could be misaligned.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // A damaged length byte is held to the field, so the text never runs
    // past its own field.
    RecordName Name(int32_t offset, int32_t size) const
    {
        // Starts zeroed, so the characters after the copied text stay NUL. The field size counts
        // the length byte: a field of 20 holds at most 19 characters, and a stored length of 200
        // is cut to 19. The text array has 48 places, so the size passed in must not exceed 49.
        RecordName name;
        int32_t length = p_[offset];
        if (length > size - 1)
            length = size - 1;
        name.length = static_cast<uint8_t>(length);
        std::memcpy(name.text, p_ + offset + 1, static_cast<size_t>(length));
        return name;
    }

    // Reads the purchase block shared by vehicles, infantry and formations, whose parts sit at
    // different offsets in each table. The last month is the two bytes straight after the first,
    // and the second weight the four bytes after the first weight. All slots are read whatever the
    // stored count says, and slots must not exceed the five places of Availability::forces.
    Availability Offer(int32_t countOffset, int32_t forcesOffset, int32_t slots, int32_t firstOffset,
                       int32_t weightsOffset) const
    {
        Availability a;
        a.forceCount = I8(countOffset);
        for (int32_t i = 0; i < slots; ++i)
            a.forces[i] = I32(forcesOffset + 4 * i);
        a.firstMonth = I16(firstOffset);
        a.lastMonth = I16(firstOffset + 2);
        a.weights[0] = I32(weightsOffset);
        a.weights[1] = I32(weightsOffset + 4);
        return a;
    }

private:
    const uint8_t* p_;
};

// Decoded copies of one table, made again whenever another database is loaded.
template <typename Record, Record (*Decode)(const uint8_t*)>
class DecodedTable {
public:
    // Stores the table number and decodes nothing, so the global caches can be built before a
    // database has been loaded.
    DecodedTable(Table table) : table_(table) {}

    const std::vector<Record>& Records()
    {
        // The flag is needed beside the generation: both counters may be 0 at the first request,
        // and an undecoded table would then pass for a current, empty one.
        if (generation_ != gGameDatabaseGeneration || !decoded_)
            DecodeAll();
        return records_;
    }

    // Refreshes the cache first, then checks the number against the current table, so a number
    // valid in a previous database may answer null now. The result points into records_ and must
    // not be kept past the next decoding.
    const Record* Find(int32_t n)
    {
        const std::vector<Record>& records = Records();
        if (n < 0 || static_cast<size_t>(n) >= records.size())
            return nullptr;
        return &records[static_cast<size_t>(n)];
    }

    // Goes through Records, so asking for the count can itself trigger the decoding.
    int32_t Count() { return static_cast<int32_t>(Records().size()); }

private:
    // Out of line: the lookups run thousands of times a tick and should not
    // pay for the decoding they almost never do.
    [[gnu::noinline]] void DecodeAll()
    {
        // The record count follows from the chunk's bytes and the fixed record size of this table,
        // so size and decoder must belong to the same table.
        const DatabaseChunk& chunk = GameDatabaseTable(table_);
        int32_t size = dblayout::kRecordSize[table_];
        int32_t count = chunk.RecordCount(size);
        records_.clear();
        // Clearing ends the life of all records handed out before. Reserving the full count first
        // means the loop fills one block without moving records around.
        records_.reserve(static_cast<size_t>(count));
        // Record n starts at n times the record size: with 200-byte records, number 3 starts at
        // byte 600. Both factors are widened before multiplying so that the product is not formed
        // in 32 signed bits.
        for (int32_t n = 0; n < count; ++n)
            records_.push_back(Decode(chunk.bytes.data() + static_cast<size_t>(n) * static_cast<size_t>(size)));
        // Stamped after the loop, so a decoding cut short by an exception is not taken for a
        // finished one and the next lookup starts over.
        generation_ = gGameDatabaseGeneration;
        decoded_ = true;
    }

    Table table_;
    uint32_t generation_ = 0;
    bool decoded_ = false;
    std::vector<Record> records_;
};

// Each cache ties a record type, its decoder and its table number together. The compiler checks
// that the decoder returns the record type, but not that the table number matches: a wrong one
// would decode another table's bytes.
DecodedTable<VehicleType, DecodeVehicleType> gVehicles(dblayout::kTableVehicles);
DecodedTable<InfantryType, DecodeInfantryType> gInfantry(dblayout::kTableInfantry);
DecodedTable<WeaponType, DecodeWeaponType> gWeapons(dblayout::kTableWeapons);
DecodedTable<SmallArmsType, DecodeSmallArmsType> gSmallArms(dblayout::kTableSmallArms);
DecodedTable<VehicleModelInfo, DecodeVehicleModelInfo> gVehicleModels(dblayout::kTableVehicleModels);
DecodedTable<WeaponModelInfo, DecodeWeaponModelInfo> gWeaponModelInfo(dblayout::kTableWeaponModels);
DecodedTable<FormationType, DecodeFormationType> gFormations(dblayout::kTableFormations);

}  // namespace

// The using directive picks the vehicle offsets. Other layouts use the same constant names, such
// as kLongName and kForces, so copying a line between decoders compiles but reads that decoder's
// own layout.
VehicleType DecodeVehicleType(const uint8_t* record)
{
    using namespace dblayout::vehicle;
    Fields f(record);
    VehicleType v;
    v.longName = f.Name(kLongName, kLongNameSize);
    v.shortName = f.Name(kShortName, kShortNameSize);
    v.weight = f.I16(kWeight);
    v.crewSize = f.U8(kCrewSize);
    v.lookAlikeKind = f.I32(kLookAlikeKind);
    v.role = f.I32(kRole);
    v.mainWeapon = f.I32(kMainWeapon);
    v.ammunitionMix = f.U8(kAmmunitionMix);
    v.ammunitionLoad = f.I16(kAmmunitionLoad);
    v.gunOverhang = f.I32(kGunOverhang);
    v.traverseKind = f.I32(kTraverseKind);
    v.mountDirection = f.I16(kMountDirection);
    v.mountArcMinus = f.I16(kMountArcMinus);
    v.hullMgId = f.I32(kHullMgId);
    v.coaxMgId = f.I32(kCoaxMgId);
    v.coaxMgCount = f.U8(kCoaxMgCount);
    v.coaxIndependent = f.U8(kCoaxIndependent);
    v.externalMgId = f.I32(kExternalMgId);
    v.externalMgCount = f.U8(kExternalMgCount);
    v.remoteExternalMg = f.U8(kRemoteExternalMg);
    for (int32_t i = 0; i < 3; ++i)
        v.mgAmmunitionLoad[i] = f.U8(kMgAmmunitionLoad + i);
    v.topSpeed = f.I16(kTopSpeed);
    v.typeClass = f.I32(kTypeClass);
    v.enginePower = f.I16(kEnginePower);
    v.groundPressure = f.F32(kGroundPressure);
    v.hasTurretArea = f.U8(kHasTurretArea);
    v.armourQuality = f.I32(kArmourQuality);
    for (int32_t facing = 0; facing < 3; ++facing) {
        for (int32_t location = 0; location < 3; ++location) {
            // Thickness and slope are stored as a pair of 16-bit values, so a location takes 4
            // bytes and a facing of three locations 12. Hardness lies in an array of its own with
            // 2 bytes per plate. Facing 1, location 2 has its thickness at kPlates + 20, its slope
            // at kPlates + 22 and its hardness at kPlateHardness + 10.
            int32_t at = kPlates + 12 * facing + 4 * location;
            v.plateThickness[facing][location] = f.I16(at);
            v.plateSlope[facing][location] = f.I16(at + 2);
            v.plateHardness[facing][location] = f.I16(kPlateHardness + 2 * (3 * facing + location));
        }
    }
    v.roofArmour[0] = f.I16(kRoofArmour);
    v.roofArmour[1] = f.I16(kRoofArmour + 2);
    v.hasPlateHardness = f.U8(kHasPlateHardness);
    v.spacedArmourKind = f.I32(kSpacedArmourKind);
    v.roundedFront = f.U8(kRoundedFront);
    v.carryCapacity = f.I32(kCarryCapacity);
    v.passengerPlaces = f.U8(kPassengerPlaces);
    v.hidesPassengers = f.U8(kHidesPassengers);
    v.silhouette = f.F32(kSilhouette);
    v.vehicleFlags = f.U16(kVehicleFlags);
    v.closeDefenceKind = f.I32(kCloseDefenceKind);
    v.availability = f.Offer(kForceCount, kForces, kForceSlots, kFirstMonth, kPurchaseWeights);
    v.armouredMarker = f.U8(kArmouredMarker);
    v.modelId = f.I32(kModelId);
    return v;
}

InfantryType DecodeInfantryType(const uint8_t* record)
{
    using namespace dblayout::infantry;
    Fields f(record);
    InfantryType t;
    t.longName = f.Name(kLongName, kLongNameSize);
    t.shortName = f.Name(kShortName, kShortNameSize);
    t.squadFlag = f.U8(kSquadFlag);
    t.chargesFlag = f.U8(kChargesFlag);
    t.headquartersLevel = f.I8(kHeadquartersLevel);
    t.men = f.I16(kMen);
    t.weapon = f.I32(kWeapon);
    t.ammunitionMix = f.U8(kAmmunitionMix);
    t.smallArmsCount = f.I16(kSmallArmsCount);
    t.tracksMenByWeapon = f.U8(kTracksMenByWeapon);
    // Two parallel arrays: entry i of the men belongs to entry i of the weapons. The strides
    // differ because the weapon numbers take 4 bytes and the men 2.
    for (int32_t i = 0; i < kSmallArmsSlots; ++i) {
        t.smallArms[i] = f.I32(kSmallArms + 4 * i);
        t.smallArmsMen[i] = f.I16(kSmallArmsMen + 2 * i);
    }
    for (int32_t i = 0; i < kFigureSlots; ++i)
        t.figureWeaponKind[i] = f.I32(kFigureWeaponKind + 4 * i);
    t.fireInterval = f.I16(kFireInterval);
    t.ammunitionLoad = f.I16(kAmmunitionLoad);
    t.speedClass = f.I32(kSpeedClass);
    t.transportClass = f.I32(kTransportClass);
    t.availability = f.Offer(kForceCount, kForces, kForceSlots, kFirstMonth, kPurchaseWeights);
    t.movementFlags = f.U16(kMovementFlags);
    return t;
}

WeaponType DecodeWeaponType(const uint8_t* record)
{
    using namespace dblayout::weapon;
    Fields f(record);
    WeaponType w;
    w.weaponClass = f.I32(kClass);
    w.calibre = f.F32(kCalibre);
    // The index is the AmmoKind value, 0 for high explosive to 4 for smoke, so the firing formulas
    // can index both arrays directly by round.
    for (int32_t k = 0; k < kAmmoKinds; ++k) {
        w.shellWeight[k] = f.F32(kShellWeight + 4 * k);
        w.muzzleVelocity[k] = f.F32(kMuzzleVelocity + 4 * k);
    }
    w.heatPenetration = f.F32(kHeatPenetration);
    w.explosiveShare = f.F32(kExplosiveShare);
    w.apRoundKind = f.I32(kApRoundKind);
    w.subCalibreCore = f.U8(kSubCalibreCore);
    w.barrels = f.I8(kBarrels);
    w.mountClass = f.U8(kMountClass);
    for (int32_t m = 0; m < kMixCount; ++m) {
        // Within a mix, the two percentages are single bytes and the tungsten code a 4-byte value
        // at offset 4; bytes 2 and 3 are passed over.
        int32_t at = kMixes + kMixSize * m;
        w.mixes[m].apPercent = f.U8(at);
        w.mixes[m].smokePercent = f.U8(at + 1);
        w.mixes[m].tungstenCode = f.I32(at + 4);
    }
    w.aimingClass = f.I16(kAimingClass);
    w.fireClass = f.I16(kFireClass);
    w.weaponFlags = f.U16(kFlags);
    w.minRange = f.F32(kMinRange);
    w.maxRange = f.F32(kMaxRange);
    w.soundValue = f.I16(kSound);
    w.weaponModel = f.I32(kModel);
    w.modelScale = f.F32(kModelScale);
    return w;
}

SmallArmsType DecodeSmallArmsType(const uint8_t* record)
{
    using namespace dblayout::smallarms;
    Fields f(record);
    SmallArmsType s;
    s.name = f.Name(kName, kNameSize);
    s.soundWeight = f.I16(kSoundWeight);
    // Band b matches entry b of kBandRange in firing_formulas.cpp, which interpolates between
    // neighbouring bands. The two orders must stay the same.
    for (int32_t b = 0; b < kBands; ++b)
        s.firepower[b] = f.F32(kFirepower + 4 * b);
    s.maxRange = f.I16(kMaxRange);
    s.moveFireClass = f.I32(kMoveFireClass);
    s.antiAircraft = f.U8(kAntiAircraft);
    return s;
}

VehicleModelInfo DecodeVehicleModelInfo(const uint8_t* record)
{
    using namespace dblayout::vehiclemodel;
    Fields f(record);
    VehicleModelInfo m;
    m.engineSound = f.I16(kEngineSound);
    m.hasHatches = f.U8(kHasHatches);
    m.crewFigureCount = f.I8(kCrewFigureCount);
    for (int32_t i = 0; i < kCrewPositions; ++i) {
        m.crewFigurePose[i] = f.I32(kCrewFigurePose + 4 * i);
        // A place is five floats, 20 bytes, in the order of CrewFigurePlace: x, y, z, heading,
        // pivot offset. Position 1 therefore starts 20 bytes after position 0. Reordering that
        // struct's fields would silently swap values here.
        int32_t at = kCrewFigurePlace + 20 * i;
        m.crewFigurePlace[i] = {f.F32(at), f.F32(at + 4), f.F32(at + 8), f.F32(at + 12), f.F32(at + 16)};
    }
    m.riderPlaceY = f.F32(kRiderPlaceY);
    m.riderPlaceZ = f.F32(kRiderPlaceZ);
    m.rearGunPlaceY = f.F32(kRearGunPlaceY);
    for (int32_t i = 0; i < kBodyTextureCount; ++i)
        m.bodyTextures[i] = f.I16(kBodyTextures + 2 * i);
    m.extraTextureCount = f.I16(kExtraTextureCount);
    // All slots are copied whatever extraTextureCount says, so the count, and not the array's
    // length, tells which entries are in use.
    for (int32_t i = 0; i < kExtraTextureSlots; ++i)
        m.extraTextures[i] = f.I16(kExtraTextures + 2 * i);
    return m;
}

WeaponModelInfo DecodeWeaponModelInfo(const uint8_t* record)
{
    using namespace dblayout::weaponmodel;
    Fields f(record);
    WeaponModelInfo m;
    for (int32_t i = 0; i < 3; ++i)
        m.crewOffset[i] = f.F32(kCrewOffset + 4 * i);
    m.textureCount = f.I16(kTextureCount);
    for (int32_t i = 0; i < kTextureSlots; ++i)
        m.textureIds[i] = f.I16(kTextures + 2 * i);
    return m;
}

FormationType DecodeFormationType(const uint8_t* record)
{
    using namespace dblayout::formation;
    Fields f(record);
    FormationType t;
    t.name = f.Name(kName, kNameSize);
    t.memberCount = f.I8(kMemberCount);
    for (int32_t i = 0; i < kMemberSlots; ++i) {
        // A member has a 4-byte kind, a signed count byte at offset 4 and a 16-bit type at offset
        // 6; byte 5 is passed over. The braces fill FormationMember by position, so its field
        // order matters.
        int32_t at = kMembers + kMemberSize * i;
        t.members[i] = {f.I32(at), f.I8(at + 4), f.I16(at + 6)};
    }
    t.availability = f.Offer(kForceCount, kForces, kForceSlots, kFirstMonth, kPurchaseWeights);
    return t;
}

// The number is the record's position in its table, counted from 0. The first call after a load
// pays for decoding that whole table; later ones are a comparison and an index.
const VehicleType* FindVehicleType(int32_t n) { return gVehicles.Find(n); }
const InfantryType* FindInfantryType(int32_t n) { return gInfantry.Find(n); }
const WeaponType* FindWeaponType(int32_t n) { return gWeapons.Find(n); }
const SmallArmsType* FindSmallArmsType(int32_t n) { return gSmallArms.Find(n); }
const VehicleModelInfo* FindVehicleModelInfo(int32_t n) { return gVehicleModels.Find(n); }
const WeaponModelInfo* FindWeaponModelInfo(int32_t n) { return gWeaponModelInfo.Find(n); }
const FormationType* FindFormationType(int32_t n) { return gFormations.Find(n); }

// Valid type numbers run from 0 to one less than the count, and a count of 0 means that Find
// answers null for any number.
int32_t VehicleTypeCount() { return gVehicles.Count(); }
int32_t InfantryTypeCount() { return gInfantry.Count(); }
int32_t WeaponTypeCount() { return gWeapons.Count(); }
int32_t SmallArmsTypeCount() { return gSmallArms.Count(); }
int32_t VehicleModelCount() { return gVehicleModels.Count(); }
int32_t WeaponModelCount() { return gWeaponModelInfo.Count(); }
int32_t FormationTypeCount() { return gFormations.Count(); }

// When it answers false, model and scale are left as the caller had them, so the result must be
// checked before either is used. Both pointers are written through without a check and must not be
// null.
bool WeaponModelOf(int32_t weapon, int32_t* model, float* scale)
{
    // The number for no weapon is answered before the lookup, so its model does not depend on what
    // the table holds at that number.
    if (weapon == kWeaponNone) {
        *model = kWeaponModelNone;
        *scale = 1.0f;
        return true;
    }
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr)
        return false;
    *model = w->weaponModel;
    *scale = w->modelScale;
    return true;
}
