// Reading the readable tables: one row per record, named columns, cells
// turned into record fields at the offsets of the database layout.
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dbpack.h"
#include "platform/codepage.h"

namespace dbpack {

using namespace dblayout;

namespace {

// The kind picks the branch of RowWriter::Cell that turns a cell's text into bytes. A new kind
// needs a branch there, since Cell returns false without a message for a kind it does not handle.
enum class Kind {
    kId,
    kDoc,      // documentation only, not stored
    kInt,      // width 1, 2 or 4
    kFloat,
    kHex16,
    kName,     // length byte, characters, NUL; width = field size
    kPlate,    // "thickness/slope" as two shorts
    kList,     // comma list of integers of `width` bytes; count field optional
    kFloats,   // comma list of exactly `slots` floats
    kMix,      // "ap/smoke/tungsten"
    kSmallArms,
    kMembers,
    kHardness,
};

// One schema entry: the header name, the kind of cell and where its bytes go in the record. The
// limits are inclusive and held as doubles so that integer and float columns share them. Not every
// kind reads every field: mixes and formation members carry their own limits in their cell
// methods.
struct Column {
    const char* name;
    Kind kind;
    int32_t offset = 0;
    int32_t width = 0;
    double min = 0;
    double max = 0;
    int32_t slots = 0;        // lists: most entries; exact count when countOffset < 0
    // -1 stands for no count field, because 0 would be a valid offset in the record.
    int32_t countOffset = -1;
    int32_t countWidth = 0;
};

Column Id() { return {"id", Kind::kId}; }
Column Doc(const char* name) { return {name, Kind::kDoc}; }
Column Int(const char* name, int32_t offset, int32_t width, double min, double max)
{
    return {name, Kind::kInt, offset, width, min, max};
}
Column Real(const char* name, int32_t offset, double min, double max) { return {name, Kind::kFloat, offset, 4, min, max}; }
Column Hex(const char* name, int32_t offset) { return {name, Kind::kHex16, offset, 2, 0, 0xFFFF}; }
Column Name(const char* name, int32_t offset, int32_t size) { return {name, Kind::kName, offset, size}; }
// A plate takes 4 bytes and a facing takes three plates, so the offset is 12 * facing + 4 *
// location. The facings are front 0, side 1, rear 2, and the locations turret 0, upper 1, lower 2.
// upper_side is (1, 1) and lands at kPlates + 16; lower_rear is (2, 2) and lands at kPlates + 32.
Column Plate(const char* name, int32_t facing, int32_t location)
{
    return {name, Kind::kPlate, vehicle::kPlates + 12 * facing + 4 * location, 4, 0, 500};
}
// Leaving out countOffset makes the list exact: ListCell then wants precisely `slots` entries and
// stores no count. With a count field, any number up to `slots` is accepted.
Column List(const char* name, int32_t offset, int32_t width, double min, double max, int32_t slots,
            int32_t countOffset = -1, int32_t countWidth = 0)
{
    return {name, Kind::kList, offset, width, min, max, slots, countOffset, countWidth};
}
Column Floats(const char* name, int32_t offset, int32_t slots, double min, double max)
{
    return {name, Kind::kFloats, offset, 4, min, max, slots};
}

std::vector<Column> VehicleColumns()
{
    using namespace vehicle;
    // The order here need not match the file, as ParseTable finds columns by name. The machine gun
    // columns accept kSmallArmsNone itself as a value, whereas small_arms in the infantry table
    // stops one below it. The two purchase weights are neighbouring 4-byte integers, hence the +
    // 4.
    return {
        Id(),
        Name("long_name", kLongName, kLongNameSize),
        Name("short_name", kShortName, kShortNameSize),
        Int("weight", kWeight, 2, 0, 200),
        Int("crew", kCrewSize, 1, 0, 15),
        Int("look_alike", kLookAlikeKind, 4, 0, kLookAlikeKinds - 1),
        Int("role", kRole, 4, 0, 23),
        Int("main_weapon", kMainWeapon, 4, 0, kTableRows[kTableWeapons] - 1),
        Int("ammo_mix", kAmmunitionMix, 1, 0, weapon::kMixCount - 1),
        Int("ammo_load", kAmmunitionLoad, 2, 0, 32767),
        Int("gun_overhang", kGunOverhang, 4, 0, 2),
        Int("traverse", kTraverseKind, 4, 0, 5),
        Int("mount_direction", kMountDirection, 2, -180, 180),
        Int("mount_arc_minus", kMountArcMinus, 2, -180, 180),
        Int("hull_mg", kHullMgId, 4, 0, kSmallArmsNone),
        Int("coax_mg", kCoaxMgId, 4, 0, kSmallArmsNone),
        Int("coax_count", kCoaxMgCount, 1, 0, 4),
        Int("coax_independent", kCoaxIndependent, 1, 0, 1),
        Int("external_mg", kExternalMgId, 4, 0, kSmallArmsNone),
        Int("external_count", kExternalMgCount, 1, 0, 4),
        Int("external_remote", kRemoteExternalMg, 1, 0, 1),
        List("mg_load", kMgAmmunitionLoad, 1, 0, 255, 3),
        Int("top_speed", kTopSpeed, 2, 0, 100),
        Int("type_class", kTypeClass, 4, 0, 6),
        Int("engine_power", kEnginePower, 2, 0, 2000),
        Real("ground_pressure", kGroundPressure, 0, 40),
        Int("turret_area", kHasTurretArea, 1, 0, 1),
        Int("armour_quality", kArmourQuality, 4, 0, 3),
        Plate("turret_front", 0, 0),
        Plate("turret_side", 1, 0),
        Plate("turret_rear", 2, 0),
        Plate("upper_front", 0, 1),
        Plate("upper_side", 1, 1),
        Plate("upper_rear", 2, 1),
        Plate("lower_front", 0, 2),
        Plate("lower_side", 1, 2),
        Plate("lower_rear", 2, 2),
        List("roof", kRoofArmour, 2, 0, 500, 2),
        {"hardness", Kind::kHardness, kPlateHardness, 2, -600, 600, 9},
        Int("spaced_kind", kSpacedArmourKind, 4, 0, 7),
        Int("rounded_front", kRoundedFront, 1, 0, 1),
        Int("carry_capacity", kCarryCapacity, 4, 0, 10),
        Int("passenger_places", kPassengerPlaces, 1, 0, 2),
        Int("hides_passengers", kHidesPassengers, 1, 0, 1),
        Real("silhouette", kSilhouette, 0, 3),
        Hex("flags", kVehicleFlags),
        Int("close_defence", kCloseDefenceKind, 4, 0, 3),
        List("forces", kForces, 4, 0, 18, kForceSlots, kForceCount, 1),
        Int("first_month", kFirstMonth, 2, 0, 9912),
        Int("last_month", kLastMonth, 2, 0, 9912),
        Int("armoured", kArmouredMarker, 1, 0, 1),
        Int("weight_attack", kPurchaseWeights, 4, 0, 100000),
        Int("weight_defend", kPurchaseWeights + 4, 4, 0, 100000),
        Int("model", kModelId, 4, 0, kVehicleModels - 1),
    };
}

std::vector<Column> InfantryColumns()
{
    using namespace infantry;
    // The small_arms entry gives an offset and a width like the others, but SmallArmsCell writes
    // to the infantry offsets directly, because one cell fills two arrays and a count.
    return {
        Id(),
        Name("long_name", kLongName, kLongNameSize),
        Name("short_name", kShortName, kShortNameSize),
        Int("squad", kSquadFlag, 1, 0, 1),
        Int("charges", kChargesFlag, 1, 0, 1),
        Int("hq_level", kHeadquartersLevel, 1, -1, 4),
        Int("men", kMen, 2, 0, 15),
        Int("weapon", kWeapon, 4, 0, kTableRows[kTableWeapons] - 1),
        Int("ammo_mix", kAmmunitionMix, 1, 0, weapon::kMixCount - 1),
        Int("tracks_men", kTracksMenByWeapon, 1, 0, 1),
        {"small_arms", Kind::kSmallArms, kSmallArms, 4, 0, kSmallArmsNone - 1, kSmallArmsSlots},
        List("figures", kFigureWeaponKind, 4, 0, 14, kFigureSlots),
        Int("fire_interval", kFireInterval, 2, 0, 9999),
        Int("ammo_load", kAmmunitionLoad, 2, 0, 32767),
        Int("speed_class", kSpeedClass, 4, 0, 4),
        Int("transport_class", kTransportClass, 4, 0, 10),
        Hex("move_flags", kMovementFlags),
        List("forces", kForces, 4, 0, 18, kForceSlots, kForceCount, 1),
        Int("first_month", kFirstMonth, 2, 0, 9912),
        Int("last_month", kLastMonth, 2, 0, 9912),
        Int("weight_attack", kPurchaseWeights, 4, 0, 100000),
        Int("weight_defend", kPurchaseWeights + 4, 4, 0, 100000),
    };
}

std::vector<Column> WeaponColumns()
{
    using namespace weapon;
    // Shell weights and muzzle velocities are two arrays of five floats in the same order: HE, AP,
    // tungsten, HEAT, smoke. Keep the orders equal when editing. Doc columns must still appear in
    // the header, though their cells are neither checked nor stored.
    return {
        Id(),
        Doc("name"),
        Int("class", kClass, 4, 0, 8),
        Real("calibre", kCalibre, 0, 1000),
        Real("wt_he", kShellWeight + 0, 0, 5000),
        Real("wt_ap", kShellWeight + 4, 0, 5000),
        Real("wt_tungsten", kShellWeight + 8, 0, 5000),
        Real("wt_heat", kShellWeight + 12, 0, 5000),
        Real("wt_smoke", kShellWeight + 16, 0, 5000),
        Real("mv_he", kMuzzleVelocity + 0, 0, 2000),
        Real("mv_ap", kMuzzleVelocity + 4, 0, 2000),
        Real("mv_tungsten", kMuzzleVelocity + 8, 0, 2000),
        Real("mv_heat", kMuzzleVelocity + 12, 0, 2000),
        Real("mv_smoke", kMuzzleVelocity + 16, 0, 2000),
        Real("heat_pen", kHeatPenetration, 0, 1000),
        Real("explosive_share", kExplosiveShare, 0, 1),
        Int("ap_round", kApRoundKind, 4, 0, 5),
        Int("subcalibre", kSubCalibreCore, 1, 0, 1),
        Int("barrels", kBarrels, 1, 0, 48),
        Int("mount_class", kMountClass, 1, 0, 2),
        {"mix0", Kind::kMix, kMixes},
        {"mix1", Kind::kMix, kMixes + kMixSize},
        {"mix2", Kind::kMix, kMixes + 2 * kMixSize},
        Int("aiming_class", kAimingClass, 2, 0, 2),
        Int("fire_class", kFireClass, 2, 0, 3),
        Hex("flags", kFlags),
        Real("min_range", kMinRange, 0, 30000),
        Real("max_range", kMaxRange, 0, 30000),
        Int("sound", kSound, 2, 0, 9999),
        Int("model", kModel, 4, 0, kWeaponModelNone),
        Real("model_scale", kModelScale, 0, 10),
        Doc("real_length"),
        Doc("real_width"),
    };
}

std::vector<Column> SmallArmsColumns()
{
    using namespace smallarms;
    // One name for each firepower band, in the order of the array in the record. Should kBands
    // grow beyond these ten names, the added entries would be null pointers, and the name
    // comparison in ParseTable would read through them.
    static const char* const kBandNames[kBands] = {"fp40",  "fp100", "fp175", "fp250",  "fp375",
                                                   "fp500", "fp650", "fp850", "fp1200", "fp1800"};
    std::vector<Column> columns = {Id(), Name("name", kName, kNameSize), Int("sound_weight", kSoundWeight, 2, 0, 100)};
    // Each band is a 4-byte float, so fp175 at index 2 goes to kFirepower + 8.
    for (int32_t i = 0; i < kBands; ++i)
        columns.push_back(Real(kBandNames[i], kFirepower + 4 * i, 0, 1000));
    columns.push_back(Int("max_range", kMaxRange, 2, 0, 3000));
    columns.push_back(Int("move_fire", kMoveFireClass, 4, 0, 3));
    columns.push_back(Int("anti_aircraft", kAntiAircraft, 1, 0, 1));
    return columns;
}

std::vector<Column> VehicleModelColumns()
{
    using namespace vehiclemodel;
    // A crew figure's place is five floats, 20 bytes, which is why place1 starts 20 after place0.
    // body_textures has no count field and must be given in full, with 0 allowed as an entry;
    // extra_textures is counted and its entries start at 1.
    return {
        Id(),
        Doc("name"),
        Int("engine_sound", kEngineSound, 2, 0, 9999),
        Int("hatches", kHasHatches, 1, 0, 1),
        Int("crew_figures", kCrewFigureCount, 1, 0, kCrewPositions),
        Int("pose0", kCrewFigurePose, 4, 0, 9),
        Int("pose1", kCrewFigurePose + 4, 4, 0, 9),
        Floats("place0", kCrewFigurePlace, 5, -400, 400),
        Floats("place1", kCrewFigurePlace + 20, 5, -400, 400),
        Real("rider_y", kRiderPlaceY, -20, 20),
        Real("rider_z", kRiderPlaceZ, -20, 20),
        Real("rear_gun_y", kRearGunPlaceY, -20, 20),
        List("body_textures", kBodyTextures, 2, 0, 32767, kBodyTextureCount),
        List("extra_textures", kExtraTextures, 2, 1, 32767, kExtraTextureSlots, kExtraTextureCount, 2),
    };
}

std::vector<Column> WeaponModelColumns()
{
    using namespace weaponmodel;
    return {
        Id(),
        Doc("name"),
        Floats("crew_offset", kCrewOffset, 3, -1000, 1000),
        // 0 names no picture: the entry stays empty for an entry its builder never binds.
        List("textures", kTextures, 2, 0, 32767, kTextureSlots, kTextureCount, 2),
    };
}

std::vector<Column> FormationColumns()
{
    using namespace formation;
    // The zero limits of the members column are not used: MembersCell checks each of the three
    // numbers of a member against limits of its own.
    return {
        Id(),
        Name("name", kName, kNameSize),
        List("forces", kForces, 4, 0, 18, kForceSlots, kForceCount, 1),
        {"members", Kind::kMembers, kMembers, 8, 0, 0, kMemberSlots, kMemberCount, 1},
        Int("first_month", kFirstMonth, 2, 0, 9912),
        Int("last_month", kLastMonth, 2, 0, 9912),
        Int("weight_attack", kPurchaseWeights, 4, 0, 100000),
        Int("weight_defend", kPurchaseWeights + 4, 4, 0, 100000),
    };
}

std::vector<Column> ColumnsOf(Table table)
{
    // There is no default case. A table added to the enum needs its own case here, because
    // whatever leaves the switch is given the formation columns.
    switch (table) {
    case kTableVehicles:
        return VehicleColumns();
    case kTableInfantry:
        return InfantryColumns();
    case kTableWeapons:
        return WeaponColumns();
    case kTableSmallArms:
        return SmallArmsColumns();
    case kTableVehicleModels:
        return VehicleModelColumns();
    case kTableWeaponModels:
        return WeaponModelColumns();
    case kTableFormations:
    case kTableCount:
        break;
    }
    return FormationColumns();
}

// Writes the low `width` bytes, lowest first, whatever the byte order or alignment of the machine.
// Negative values are stored as two's complement: -90 in two bytes is 0xFFA6, written as A6 FF.
// Higher bytes are dropped without notice, so the caller must have checked that the value fits.
void Store(uint8_t* record, int32_t offset, int32_t width, int64_t value)
{
    uint64_t v = static_cast<uint64_t>(value);
    for (int32_t i = 0; i < width; ++i)
        record[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreFloat(uint8_t* record, int32_t offset, float value)
{
    // Copying the bits keeps the float's exact pattern without breaking the aliasing rules;
    // ReadFloat does the reverse.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Store(record, offset, 4, bits);
}

// Gives one part more than there are separators and keeps empty parts, so "a,,b" gives three and
// an empty text gives one empty part. Cells thus stay lined up with their columns when some are
// blank. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Tabs are left alone, as they separate cells.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The lines that carry data, with their line numbers: comments (#) and
// blank lines left out, Windows line ends taken off.
struct DataLine {
    // Counted from 1, which lets ParsedTable::lineOfRow use 0 for a row that was not given.
    int32_t number;
    std::string_view text;
};

std::vector<DataLine> DataLines(std::string_view text)
{
    std::vector<DataLine> lines;
    int32_t number = 0;
    for (std::string_view line : Split(text, '\n')) {
        // Counted before anything is skipped, so that messages name the line as an editor shows
        // it.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only a # in the very first position makes a comment; after a space it is data. A line of
        // tabs alone is data too, since Trim does not remove tabs. The Trim test comes first
        // because front() needs a line that is not empty.
        if (!Trim(line).empty() && line.front() != '#')
            lines.push_back({number, line});
    }
    return lines;
}

// Accepts decimal or 0x hexadecimal, with an optional minus in front of either: "-0x10" gives -16.
// A leading zero does not mean octal, so "010" is 10. A plus sign, a second minus, or anything
// left over after the digits is refused, and `out` is then left unchanged.
bool ParseInteger(std::string_view text, int64_t* out)
{
    text = Trim(text);
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // The size test wants at least one character after the prefix. A bare "0x" stays in base 10,
    // where parsing stops at the x and the number is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The limit applies to the size without its sign, so the accepted range is -2147483647 to
    // 2147483647 and the negation cannot overflow.
    if (ec != std::errc() || end != text.data() + text.size() || value > 0x7FFFFFFFu)
        return false;
    *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

bool ParseReal(std::string_view text, double* out)
{
    text = Trim(text);
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    // from_chars also reads "inf" and "nan". They have to be stopped here, because a NaN would
    // pass the range test in Real: it compares false with both limits. `out` may have been written
    // even when the result is false.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(*out);
}

// Fills one record in place, a cell at a time, and reports faults under the row's file and line.
// It counts on ParseTable having zeroed the record, since unused list slots and gaps between
// fields are not written. A refused cell may leave its first entries stored.
class RowWriter {
public:
    RowWriter(uint8_t* record, Diagnostics* diag, std::string where)
        : record_(record), diag_(diag), where_(std::move(where))
    {
    }

    // The result only says whether this cell was accepted. ParseTable ignores it and judges the
    // table by the messages in the diagnostics, so a failing path must go through Fail.
    bool Cell(const Column& c, std::string_view text)
    {
        switch (c.kind) {
        case Kind::kId:
        // Nothing to store: ParseTable has already used the id to choose the record, and
        // documentation is only for the reader of the table.
        case Kind::kDoc:
            return true;
        case Kind::kInt: {
            int64_t v = 0;
            if (!Integer(c, text, c.min, c.max, &v))
                return false;
            Store(record_, c.offset, c.width, v);
            return true;
        }
        case Kind::kHex16: {
            int64_t v = 0;
            // The text goes through ParseInteger, so flags may be written in decimal as well:
            // 32769 and 0x8001 store the same two bytes.
            if (!Integer(c, text, 0, 0xFFFF, &v))
                return false;
            Store(record_, c.offset, 2, v);
            return true;
        }
        case Kind::kFloat: {
            double v = 0;
            if (!Real(c, text, &v))
                return false;
            StoreFloat(record_, c.offset, static_cast<float>(v));
            return true;
        }
        case Kind::kName:
            return NameCell(c, text);
        case Kind::kPlate:
            return PlateCell(c, text);
        case Kind::kList:
            return ListCell(c, text);
        case Kind::kFloats:
            return FloatsCell(c, text);
        case Kind::kMix:
            return MixCell(c, text);
        case Kind::kSmallArms:
            return SmallArmsCell(c, text);
        case Kind::kMembers:
            return MembersCell(c, text);
        case Kind::kHardness:
            return HardnessCell(c, text);
        }
        return false;
    }

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const Column& c, const std::string& text)
    {
        diag_->Error(where_, std::string("column ") + c.name + ": " + text);
        return false;
    }

    // The limits are passed apart from the column because pairs and triples check each of their
    // numbers against a different range, while `c` still supplies the name for the message. Both
    // ends are allowed.
    bool Integer(const Column& c, std::string_view text, double min, double max, int64_t* v)
    {
        if (!ParseInteger(text, v))
            return Fail(c, "not an integer: \"" + std::string(text) + "\"");
        if (static_cast<double>(*v) < min || static_cast<double>(*v) > max)
            return Fail(c, std::to_string(*v) + " outside " + std::to_string(static_cast<int64_t>(min)) + ".." +
                               std::to_string(static_cast<int64_t>(max)));
        return true;
    }

    bool Real(const Column& c, std::string_view text, double* v)
    {
        if (!ParseReal(text, v))
            return Fail(c, "not a number: \"" + std::string(text) + "\"");
        if (*v < c.min || *v > c.max)
            return Fail(c, std::string(text) + " outside its range");
        return true;
    }

    bool NameCell(const Column& c, std::string_view text)
    {
        std::string name = platform::Utf8ToCp1252(Trim(text));
        // The length is measured after the conversion, as those are the bytes stored. Two bytes of
        // the field are taken by the length byte and the closing NUL, so a field of 16 bytes holds
        // at most 14 characters.
        if (static_cast<int32_t>(name.size()) > c.width - 2)
            return Fail(c, "\"" + std::string(text) + "\" longer than " + std::to_string(c.width - 2) + " characters");
        record_[c.offset] = static_cast<uint8_t>(name.size());
        std::memcpy(record_ + c.offset + 1, name.data(), name.size());
        record_[c.offset + 1 + name.size()] = 0;
        return true;
    }

    // "80/55" stores 80 at the column's offset and 55 two bytes further on. The message spells out
    // the 500 mm limit that Plate sets as the column's maximum, so the two must be changed
    // together.
    bool PlateCell(const Column& c, std::string_view text)
    {
        std::vector<std::string_view> parts = Split(text, '/');
        int64_t thickness = 0;
        int64_t slope = 0;
        if (parts.size() != 2 || !ParseInteger(parts[0], &thickness) || !ParseInteger(parts[1], &slope))
            return Fail(c, "expected thickness/slope, got \"" + std::string(text) + "\"");
        if (thickness < 0 || thickness > c.max || slope < 0 || slope > 90)
            return Fail(c, "plate \"" + std::string(text) + "\" outside 0..500 mm, 0..90 degrees");
        Store(record_, c.offset, 2, thickness);
        Store(record_, c.offset + 2, 2, slope);
        return true;
    }

    bool ListCell(const Column& c, std::string_view text)
    {
        text = Trim(text);
        std::vector<std::string_view> parts;
        // "-" is the way to write an empty list. An empty cell would be split into one empty
        // entry, which ParseInteger refuses.
        if (text != "-")
            parts = Split(text, ',');
        bool counted = c.countOffset >= 0;
        // A counted list may be shorter than its slots, but an exact one may not, so "-" fails
        // there. With 4-byte entries, "3,7" in a counted list puts 3 at the offset and 7 at offset
        // + 4, stores a count of 2 and leaves the other slots zero.
        if (counted ? parts.size() > static_cast<size_t>(c.slots) : parts.size() != static_cast<size_t>(c.slots))
            return Fail(c, (counted ? "more than " : "expected exactly ") + std::to_string(c.slots) + " entries");
        for (size_t i = 0; i < parts.size(); ++i) {
            int64_t v = 0;
            if (!Integer(c, parts[i], c.min, c.max, &v))
                return false;
            Store(record_, c.offset + static_cast<int32_t>(i) * c.width, c.width, v);
        }
        if (counted)
            Store(record_, c.countOffset, c.countWidth, static_cast<int64_t>(parts.size()));
        return true;
    }

    bool FloatsCell(const Column& c, std::string_view text)
    {
        std::vector<std::string_view> parts = Split(text, ',');
        // "-" has no special meaning here: all the numbers must be given, zeros included.
        if (parts.size() != static_cast<size_t>(c.slots))
            return Fail(c, "expected exactly " + std::to_string(c.slots) + " numbers");
        for (size_t i = 0; i < parts.size(); ++i) {
            double v = 0;
            if (!Real(c, parts[i], &v))
                return false;
            StoreFloat(record_, c.offset + 4 * static_cast<int32_t>(i), static_cast<float>(v));
        }
        return true;
    }

    bool MixCell(const Column& c, std::string_view text)
    {
        std::vector<std::string_view> parts = Split(text, '/');
        int64_t ap = 0;
        int64_t smoke = 0;
        int64_t tungsten = 0;
        if (parts.size() != 3 || !ParseInteger(parts[0], &ap) || !ParseInteger(parts[1], &smoke) ||
            !ParseInteger(parts[2], &tungsten))
            return Fail(c, "expected ap/smoke/tungsten, got \"" + std::string(text) + "\"");
        if (ap < 0 || ap > 100 || smoke < 0 || smoke > 100 || tungsten < 0 || tungsten > 4)
            return Fail(c, "mix \"" + std::string(text) + "\" outside 0..100 %, 0..100 %, code 0..4");
        // Two single bytes, then a 4-byte code at + 4: "70/10/2" stores 70, 10 and 2 there. The
        // bytes at + 2 and + 3 stay zero.
        Store(record_, c.offset, 1, ap);
        Store(record_, c.offset + 1, 1, smoke);
        Store(record_, c.offset + 4, 4, tungsten);
        return true;
    }

    // Each id:men pair is spread over two parallel arrays, 4-byte ids and 2-byte men, joined by
    // their index. "5:3,2:1" gives ids 5 and 2, men 3 and 1, and a count of 2. The offsets are
    // those of the infantry record and not the column's, so this kind cannot serve another table
    // as it stands.
    bool SmallArmsCell(const Column& c, std::string_view text)
    {
        text = Trim(text);
        std::vector<std::string_view> parts;
        if (text != "-")
            parts = Split(text, ',');
        if (parts.size() > static_cast<size_t>(c.slots))
            return Fail(c, "more than " + std::to_string(c.slots) + " entries");
        for (size_t i = 0; i < parts.size(); ++i) {
            std::vector<std::string_view> pair = Split(parts[i], ':');
            int64_t id = 0;
            int64_t men = 0;
            if (pair.size() != 2)
                return Fail(c, "expected id:men, got \"" + std::string(parts[i]) + "\"");
            if (!Integer(c, pair[0], c.min, c.max, &id) || !Integer(c, pair[1], 0, 15, &men))
                return false;
            Store(record_, infantry::kSmallArms + 4 * static_cast<int32_t>(i), 4, id);
            Store(record_, infantry::kSmallArmsMen + 2 * static_cast<int32_t>(i), 2, men);
        }
        Store(record_, infantry::kSmallArmsCount, 2, static_cast<int64_t>(parts.size()));
        return true;
    }

    // Members are separated by semicolons and their parts by colons. "1:4:27" stores kind 1 in
    // four bytes, count 4 in the byte at + 4 and type 27 in the two bytes at + 6; the byte at + 5
    // stays zero. A count of 0 is refused, so an unwanted member must be left out.
    bool MembersCell(const Column& c, std::string_view text)
    {
        text = Trim(text);
        std::vector<std::string_view> parts;
        if (text != "-")
            parts = Split(text, ';');
        if (parts.size() > static_cast<size_t>(c.slots))
            return Fail(c, "more than " + std::to_string(c.slots) + " members");
        for (size_t i = 0; i < parts.size(); ++i) {
            std::vector<std::string_view> triple = Split(parts[i], ':');
            int64_t kind = 0;
            int64_t count = 0;
            int64_t type = 0;
            if (triple.size() != 3)
                return Fail(c, "expected kind:count:type, got \"" + std::string(parts[i]) + "\"");
            // Only the form of the type number is checked here. Which table it points into depends
            // on the kind, and this method does not look at other tables.
            if (!Integer(c, triple[0], 0, 4, &kind) || !Integer(c, triple[1], 1, 20, &count) ||
                !Integer(c, triple[2], 0, 32767, &type))
                return false;
            int32_t at = c.offset + formation::kMemberSize * static_cast<int32_t>(i);
            Store(record_, at, 4, kind);
            Store(record_, at + 4, 1, count);
            Store(record_, at + 6, 2, type);
        }
        Store(record_, c.countOffset, c.countWidth, static_cast<int64_t>(parts.size()));
        return true;
    }

    bool HardnessCell(const Column& c, std::string_view text)
    {
        text = Trim(text);
        // Leaves both the values and the marker zero, which says that no hardness was given.
        if (text == "-")
            return true;
        std::vector<std::string_view> parts = Split(text, ',');
        if (parts.size() != static_cast<size_t>(c.slots))
            return Fail(c, "expected - or nine hardness values");
        for (size_t i = 0; i < parts.size(); ++i) {
            int64_t v = 0;
            if (!Integer(c, parts[i], c.min, c.max, &v))
                return false;
            Store(record_, c.offset + 2 * static_cast<int32_t>(i), 2, v);
        }
        // The marker tells nine values that happen to be zero from a cell of "-". It is set last,
        // once every value has been accepted.
        record_[vehicle::kHasPlateHardness] = 1;
        return true;
    }

    // Not owned: it points into the table's bytes, which must not be resized while a writer is in
    // use.
    uint8_t* record_;
    Diagnostics* diag_;
    std::string where_;
};

}  // namespace

// The record size is worked out as all bytes divided by the number of rows. The table must
// therefore have been through ParseTable, or the division is by zero, and `row` must lie in
// 0..Rows() - 1, as it is not checked. A row that was not given yields a record of zeros.
const uint8_t* ParsedTable::Record(int32_t row) const
{
    return bytes.data() + static_cast<size_t>(row) * (bytes.size() / lineOfRow.size());
}

std::string ParsedTable::Where(int32_t row) const
{
    int32_t line = Given(row) ? lineOfRow[static_cast<size_t>(row)] : 0;
    return file + ":" + std::to_string(line) + " (row " + std::to_string(row) + ")";
}

const char* TableFileName(dblayout::Table table)
{
    // Indexed by the Table enum, so the names must keep its order.
    static const char* const kNames[kTableCount] = {"vehicles.tsv",       "infantry.tsv",      "weapons.tsv",
                                                    "small_arms.tsv",     "vehicle_models.tsv", "weapon_models.tsv",
                                                    "formations.tsv"};
    return kNames[table];
}

// Puts the bytes together lowest first and extends the sign: A6 FF in two bytes is 0xFFA6, bit 15
// is set, and the result is -90. Fields meant as unsigned are extended as well, so flags of 0x8000
// come back as -32768 and the caller has to mask them.
int32_t ReadField(const uint8_t* record, int32_t offset, int32_t width)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
    // A full 4-byte field already has its sign bit in place, and shifting by 32 would be
    // undefined.
    if (width < 4 && (v & (1u << (8 * width - 1))) != 0)
        v |= ~0u << (8 * width);
    return static_cast<int32_t>(v);
}

float ReadFloat(const uint8_t* record, int32_t offset)
{
    uint32_t bits = static_cast<uint32_t>(ReadField(record, offset, 4));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The first data line is the header, and each later one fills the record its id names. A fault in
// the header ends the parse, since cells could not be matched to columns. A fault in a row is
// reported and the next row is read, so one run shows as many faults as possible. On failure `out`
// may be partly filled.
bool ParseTable(dblayout::Table table, std::string_view text, const std::string& fileName, ParsedTable* out,
                Diagnostics* diag)
{
    const int32_t rows = kTableRows[table];
    const int32_t size = kRecordSize[table];
    out->file = fileName;
    out->bytes.assign(static_cast<size_t>(rows) * static_cast<size_t>(size), 0);
    out->lineOfRow.assign(static_cast<size_t>(rows), 0);
    const std::vector<Column> columns = ColumnsOf(table);
    // The diagnostics are shared by all the tables, so success means that this table added no
    // message, not that the list is empty.
    const size_t errorsBefore = diag->errors.size();

    std::vector<int32_t> columnOfCell;  // header position -> schema column
    bool haveHeader = false;
    int32_t lastId = -1;
    for (const DataLine& line : DataLines(text)) {
        std::vector<std::string_view> cells = Split(line.text, '\t');
        std::string where = fileName + ":" + std::to_string(line.number);
        if (!haveHeader) {
            haveHeader = true;
            std::vector<bool> seen(columns.size(), false);
            for (std::string_view cell : cells) {
                int32_t found = -1;
                for (size_t i = 0; i < columns.size(); ++i)
                    if (Trim(cell) == columns[i].name)
                        found = static_cast<int32_t>(i);
                if (found < 0 || seen[static_cast<size_t>(found)]) {
                    diag->Error(where, "unknown or repeated column \"" + std::string(cell) + "\"");
                    return false;
                }
                seen[static_cast<size_t>(found)] = true;
                columnOfCell.push_back(found);
            }
            // Every column of the schema must be present, documentation included. Together with
            // the test for repeats, this ensures that each row has exactly one id cell and sets
            // each stored column once.
            for (size_t i = 0; i < columns.size(); ++i)
                if (!seen[i]) {
                    diag->Error(where, std::string("missing column \"") + columns[i].name + "\"");
                    return false;
                }
            continue;
        }
        if (cells.size() != columnOfCell.size()) {
            diag->Error(where, std::to_string(cells.size()) + " cells for " + std::to_string(columnOfCell.size()) +
                                   " columns");
            continue;
        }
        int64_t id = -1;
        // The id may stand in any column, so it is looked up before any cell is written: it
        // decides which record the row goes to.
        for (size_t i = 0; i < cells.size(); ++i)
            if (columns[static_cast<size_t>(columnOfCell[i])].kind == Kind::kId && !ParseInteger(cells[i], &id))
                id = -1;
        if (id < 0 || id >= rows) {
            diag->Error(where, "row id outside 0.." + std::to_string(rows - 1));
            continue;
        }
        // Ids must rise but may leave gaps. After 3 and 5, a second 5 or a 4 is refused, and
        // lastId stays at 5. Starting from -1 lets row 0 through.
        if (id <= lastId) {
            diag->Error(where, "row " + std::to_string(id) + " out of order or repeated");
            continue;
        }
        lastId = static_cast<int32_t>(id);
        // Set before the cells are read, so a row with a bad cell still counts as given.
        out->lineOfRow[static_cast<size_t>(id)] = line.number;
        RowWriter writer(out->bytes.data() + static_cast<size_t>(id) * static_cast<size_t>(size), diag,
                         where + " (row " + std::to_string(id) + ")");
        // Carries on after a bad cell, so that every fault in the row is reported.
        for (size_t i = 0; i < cells.size(); ++i)
            writer.Cell(columns[static_cast<size_t>(columnOfCell[i])], cells[i]);
    }
    if (!haveHeader)
        diag->Error(fileName, "no header line");
    return diag->errors.size() == errorsBefore;
}

namespace {

// Read as binary, so Windows line ends reach DataLines unchanged and are taken off there. An empty
// file counts as read; ParseTable then reports the missing header.
bool ReadText(const std::filesystem::path& path, std::string* text, Diagnostics* diag)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diag->Error(path.string(), "cannot be read");
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

}  // namespace

bool ReadDatabase(const std::filesystem::path& folder, Database* db, Diagnostics* diag)
{
    bool ok = true;
    for (int32_t t = 0; t < kTableCount; ++t) {
        std::filesystem::path path = folder / TableFileName(static_cast<dblayout::Table>(t));
        std::string text;
        // The table keeps its empty vectors when its file cannot be read, so Record must not be
        // called on it. The false result is what tells the caller not to go on to validation.
        if (!ReadText(path, &text, diag)) {
            ok = false;
            continue;
        }
        // ParseTable stands to the left of && so that it runs even after an earlier table has
        // failed; the other way round, later files would go unchecked.
        ok = ParseTable(static_cast<dblayout::Table>(t), text, path.filename().string(), &db->tables[t], diag) && ok;
    }
    return ok;
}

// Unlike the tables, the list has no header: every data line is a sound with six fields in fixed
// order, of which the number, use and recipe are read. Numbers need not be in order. Faulty lines
// are reported and left out of the map.
bool ParseSoundList(std::string_view text, const std::string& fileName, SoundList* out, Diagnostics* diag)
{
    out->file = fileName;
    out->sounds.clear();
    const size_t errorsBefore = diag->errors.size();
    for (const DataLine& line : DataLines(text)) {
        std::string where = fileName + ":" + std::to_string(line.number);
        // number, channels, use, recipe, parameters, purpose
        std::vector<std::string_view> cells = Split(line.text, '\t');
        if (cells.size() != 6) {
            diag->Error(where, std::to_string(cells.size()) + " fields for 6");
            continue;
        }
        int64_t number = 0;
        if (!ParseInteger(cells[0], &number) || number < 1 || number > 0xFFFF) {
            diag->Error(where, "sound number \"" + std::string(cells[0]) + "\" not in 1..65535");
            continue;
        }
        std::string_view use = Trim(cells[2]);
        if (use != "one-shot" && use != "loop" && use != "stream") {
            diag->Error(where, "use \"" + std::string(use) + "\" is not one-shot, loop or stream");
            continue;
        }
        std::string_view recipe = Trim(cells[3]);
        if (recipe.empty()) {
            diag->Error(where, "no recipe (\"-\" for a sound not made)");
            continue;
        }
        // A recipe of "-" keeps the sound in the list but marks it as not made, which differs from
        // a number that is not listed at all.
        ListedSound sound{std::string(use), recipe != "-"};
        // try_emplace leaves an existing entry alone, so the first listing stays and the repeat is
        // reported as an error.
        if (!out->sounds.try_emplace(static_cast<int32_t>(number), std::move(sound)).second)
            diag->Error(where, "sound " + std::to_string(number) + " listed twice");
    }
    return diag->errors.size() == errorsBefore;
}

bool ReadSoundList(const std::filesystem::path& path, SoundList* out, Diagnostics* diag)
{
    std::string text;
    // When the file cannot be read, the parse is skipped and `out` keeps whatever it held before.
    return ReadText(path, &text, diag) && ParseSoundList(text, path.filename().string(), out, diag);
}

}  // namespace dbpack
