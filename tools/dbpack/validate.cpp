// The rules a database must keep before it may ship: every number that
// indexes a table lies inside it, values stay in the ranges the formulas
// can take, and every row the program addresses by number exists with the
// meaning the program gives it.
#include <string>
#include <vector>

#include "dbpack.h"

namespace dbpack {

using namespace dblayout;

namespace {

class Validator {
public:
    Validator(const Database& db, const SoundList& sounds, Diagnostics* diag) : db_(db), sounds_(sounds), diag_(diag)
    {
    }

    void Run()
    {
        CheckWeapons();
        CheckSmallArms();
        CheckVehicles();
        CheckInfantry();
        CheckVehicleModels();
        CheckWeaponModels();
        CheckFormations();
    }

private:
    const ParsedTable& T(Table t) const { return db_[t]; }

    // Reads an integer field of width bytes (1, 2 or 4 here) at a byte offset in the record.
    // Callers test Given(row) first, since a row that is not given has no content to judge.
    int32_t I(Table t, int32_t row, int32_t offset, int32_t width) const
    {
        return ReadField(T(t).Record(row), offset, width);
    }

    float F(Table t, int32_t row, int32_t offset) const { return ReadFloat(T(t).Record(row), offset); }

    void Error(Table t, int32_t row, const std::string& text) { diag_->Error(T(t).Where(row), text); }

    // For rows that are not given: the message names the table's file and spells out the row
    // number and its meaning, whereas Error locates an existing row through Where.
    void Missing(Table t, int32_t row, const std::string& meaning)
    {
        diag_->Error(T(t).file, "row " + std::to_string(row) + " (" + meaning + ") is missing");
    }

    // Tells whether a weapon reference may be used. The "none" row counts as a weapon here, so
    // callers that need a real gun must rule it out themselves; any other row must have a nonzero
    // class. Given comes first in the condition, so the class is only read from a row that exists.
    bool IsWeapon(int32_t n) const
    {
        return T(kTableWeapons).Given(n) && (n == kWeaponNone || I(kTableWeapons, n, weapon::kClass, 4) != 0);
    }

    // Unlike IsWeapon, this rejects the "none" row. A caller that allows "none" has to test for it
    // separately, as CheckMachineGun does.
    bool IsSmallArm(int32_t n) const { return n != kSmallArmsNone && T(kTableSmallArms).Given(n); }

    // Names are stored as text inside the record, so a zero first byte means an empty name.
    // Nothing after that byte is looked at.
    void CheckName(Table t, int32_t row, int32_t offset, const char* what)
    {
        if (T(t).Record(row)[offset] == 0)
            Error(t, row, std::string("empty ") + what);
    }

    // A sound the program plays must be one the build makes, played the way
    // the list makes it: engines loop, reports play once. 0 is no sound.
    void CheckSound(Table t, int32_t row, int32_t offset, const char* what, const char* use)
    {
        int32_t number = I(t, row, offset, 2);
        if (number == 0)
            return;
        std::string named = std::string(what) + " " + std::to_string(number);
        auto it = sounds_.sounds.find(number);
        // The lookup must be tested against end() before the entry is used. The three cases
        // exclude each other, so one bad sound gives one message.
        if (it == sounds_.sounds.end())
            Error(t, row, named + " is not in " + sounds_.file);
        else if (!it->second.made)
            Error(t, row, named + " is listed in " + sounds_.file + " but not made");
        else if (it->second.use != use)
            Error(t, row, named + " is a " + it->second.use + " sound, not a " + use);
    }

    // Checks a pair of months held as YYMM numbers, such as 4406 for month 6 of year 44. Because
    // the year comes first, plain integer comparison also orders them in time.
    void CheckDates(Table t, int32_t row, int32_t firstOffset, int32_t lastOffset)
    {
        int32_t first = I(t, row, firstOffset, 2);
        int32_t last = I(t, row, lastOffset, 2);
        // Zero is accepted as a date with no month. Otherwise the last two digits must be 1 to 12:
        // 4412 passes, 4400 and 4413 do not, and a negative number fails because its remainder is
        // below 1.
        auto valid = [](int32_t yymm) { return yymm == 0 || (yymm % 100 >= 1 && yymm % 100 <= 12); };
        if (!valid(first) || !valid(last))
            Error(t, row, "a date is not a YYMM month");
        else if (first > last)
            Error(t, row, "first month " + std::to_string(first) + " after last month " + std::to_string(last));
    }

    void CheckWeapons()
    {
        const Table t = kTableWeapons;
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n))
                continue;
            int32_t cls = I(t, n, weapon::kClass, 4);
            float calibre = F(t, n, weapon::kCalibre);
            float share = F(t, n, weapon::kExplosiveShare);
            // Done before the "none" row is split off, so that row's sound number is checked as
            // well.
            CheckSound(t, n, weapon::kSound, "firing sound", "one-shot");
            if (n == kWeaponNone) {
                if (cls != 0 || I(t, n, weapon::kModel, 4) != kWeaponModelNone)
                    Error(t, n, "weapon 107 means none: class 0 and weapon model 24");
                // The "none" row has no calibre or ammunition to speak of and would fail the tests
                // below, so it leaves the loop here.
                continue;
            }
            if (cls < 1)
                Error(t, n, "a weapon needs a class 1..8");
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is reported too. The other !(x > 0) tests in this class work the same way.
            if (!(calibre > 0))
                Error(t, n, "calibre must be above 0 for a weapon that fires");
            // At 0.625 the fragmentation base (1 - 1.6 s) reaches zero.
            if (!(share >= 0 && share < 0.625f))
                Error(t, n, "explosive share " + std::to_string(share) + " not below 0.625");
            if (F(t, n, weapon::kMinRange) > F(t, n, weapon::kMaxRange))
                Error(t, n, "minimum range above maximum range");
            for (int32_t m = 0; m < weapon::kMixCount; ++m) {
                // Mixes lie one after another, kMixSize bytes each. Within a mix, byte 0 is the
                // armour-piercing percentage, byte 1 the smoke percentage, and the four bytes from
                // offset 4 say whether tungsten is offered.
                int32_t at = weapon::kMixes + weapon::kMixSize * m;
                int32_t ap = I(t, n, at, 1);
                int32_t smoke = I(t, n, at + 1, 1);
                // The two percentages share one load, so 70 and 30 just fit while 70 and 31 are
                // reported. A sum below 100 is allowed.
                if (ap + smoke > 100)
                    Error(t, n, "mix " + std::to_string(m) + ": armour-piercing plus smoke above 100 %");
                // Shell weights are 4-byte floats, one per ammunition kind, so + 8 is kind 2,
                // tungsten. A weight above 0 is what marks a kind as available to the weapon.
                if (I(t, n, at + 4, 4) != 0 && !(F(t, n, weapon::kShellWeight + 8) > 0))
                    Error(t, n, "mix " + std::to_string(m) + " offers tungsten rounds the weapon does not have");
            }
            if (cls >= 1 && cls <= 3) {
                // Weight and muzzle velocity are parallel arrays of five floats, so the same k
                // addresses both. For k = 3 both lie 12 bytes in, which is the hollow-charge kind
                // tested next.
                for (int32_t k = 0; k < 5; ++k)
                    if (F(t, n, weapon::kShellWeight + 4 * k) > 0 && !(F(t, n, weapon::kMuzzleVelocity + 4 * k) > 0))
                        Error(t, n, "ammunition kind " + std::to_string(k) + " has a weight but no muzzle velocity");
                if (F(t, n, weapon::kShellWeight + 12) > 0 && !(F(t, n, weapon::kHeatPenetration) > 0))
                    Error(t, n, "hollow-charge rounds without a hollow-charge penetration");
            }
            int32_t model = I(t, n, weapon::kModel, 4);
            if (!T(kTableWeaponModels).Given(model))
                Error(t, n, "weapon model " + std::to_string(model) + " is not in the weapon model table");
        }
        // Rows addressed by fixed number, with the meaning used in the message. Renumbering the
        // weapon table means changing this list as well as the constants it uses.
        static const std::pair<int32_t, const char*> kFixed[] = {
            {0, "the first gun"},
            {kWeaponCloseDefenceSmoke, "smoke discharger"},
            {52, "Allied anti-tank rifle grenade"},
            {55, "German anti-tank item to August 1944"},
            {56, "German anti-tank item to January 1945"},
            {57, "German anti-tank item from February 1945"},
            {kWeaponSpecial, "sniper rifle"},
            {kWeaponCloseDefence, "close-defence weapon"},
            {kWeaponAntiTankItem1, "anti-tank item 1"},
            {kWeaponAntiTankItem2, "anti-tank item 2"},
            {kWeaponGrenades, "grenades"},
            {kWeaponGrenadeBundle, "grenade bundle"},
            {kWeaponCharge, "demolition charge"},
            {kWeaponShapedCharge, "shaped charge"},
            {kWeaponAircraftBomb, "aircraft bomb"},
            {kWeaponAircraftRocket, "aircraft rocket"},
            {kWeaponAircraftCannon, "aircraft cannon"},
            {kWeaponNone, "no weapon"},
        };
        for (const auto& [row, meaning] : kFixed)
            if (!T(t).Given(row))
                Missing(t, row, meaning);
        // The Given test is repeated because the loop above only reports a missing row and carries
        // on.
        if (T(t).Given(kWeaponSpecial) && I(t, kWeaponSpecial, weapon::kClass, 4) != 7)
            Error(t, kWeaponSpecial, "the special weapon is a sniper rifle (class 7)");
    }

    void CheckSmallArms()
    {
        const Table t = kTableSmallArms;
        // Gaps are not allowed in this table: every row below Rows() must be given, including the
        // "none" row, while the weapon, vehicle, infantry and formation loops just skip rows that
        // are not given.
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n)) {
                Missing(t, n, n == kSmallArmsNone ? "no machine gun" : "a small arm");
                continue;
            }
            if (n == kSmallArmsNone) {
                // Firepower is one float per band, and all of them must be exactly 0, so that
                // "none" adds nothing when it is used like any other small arm.
                for (int32_t b = 0; b < smallarms::kBands; ++b)
                    if (F(t, n, smallarms::kFirepower + 4 * b) != 0)
                        Error(t, n, "small arm 33 means none and has no firepower");
                continue;
            }
            CheckName(t, n, smallarms::kName, "name");
        }
    }

    // Checks one machine-gun position of a vehicle. A negative countOffset means the position has
    // no count field, as with the hull gun, and skips the count test.
    void CheckMachineGun(int32_t row, int32_t idOffset, int32_t countOffset, const char* what)
    {
        const Table t = kTableVehicles;
        int32_t id = I(t, row, idOffset, 4);
        if (id != kSmallArmsNone && !IsSmallArm(id))
            Error(t, row, std::string(what) + " machine gun " + std::to_string(id) + " is not in the small-arms table");
        if (countOffset >= 0) {
            int32_t count = I(t, row, countOffset, 1);
            // Compares two truth values: "none" must go with count 0 and a real gun with a count
            // other than 0. "None" with count 2 and a real gun with count 0 are both reported.
            if ((id == kSmallArmsNone) != (count == 0))
                Error(t, row, std::string(what) + " machine gun count does not match its id");
        }
        if (id != kSmallArmsNone) {
            // Picks the ammunition class from the id range: below 25 is class 0, 25 to 28 class 1,
            // above that class 2. Id 27 thus needs a nonzero byte at kMgAmmunitionLoad + 1. Adding
            // or reordering small arms can move a gun into the wrong class, so these limits must
            // follow the table.
            int32_t cls = id < 25 ? 0 : (id <= 28 ? 1 : 2);
            if (I(t, row, vehicle::kMgAmmunitionLoad + cls, 1) == 0)
                Error(t, row, std::string(what) + " machine gun has no ammunition load of its class");
        }
    }

    // Maps a look-alike kind to the row of the generic vehicle that stands for its category;
    // CheckVehicles compares the result directly with a row number. Kinds not listed, such as 0 to
    // 4, 11 to 14 and 24 to 31, fall through to the tank.
    static int32_t CategoryOfKind(int32_t kind)
    {
        if (kind == 39)
            return kGenericCasemate;
        if (kind == 9 || kind == 10 || kind == 20 || kind == 21 || kind == 36 || kind == 37)
            return kGenericSoftVehicle;
        if ((kind >= 5 && kind <= 8) || (kind >= 15 && kind <= 19) || kind == 22 || kind == 23 ||
            (kind >= 32 && kind <= 35) || kind == 38)
            return kGenericLightArmour;
        return kGenericTank;
    }

    void CheckVehicles()
    {
        const Table t = kTableVehicles;
        using namespace vehicle;
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n))
                continue;
            CheckName(t, n, kLongName, "long name");
            CheckName(t, n, kShortName, "short name");
            int32_t crew = I(t, n, kCrewSize, 1);
            if (crew < 1 || crew > 15)
                Error(t, n, "crew " + std::to_string(crew) + " outside 1..15");
            int32_t main = I(t, n, kMainWeapon, 4);
            // The "none" weapon passes IsWeapon, and only a real main weapon has to bring
            // ammunition. The else keeps a bad reference from causing a second message.
            if (!IsWeapon(main))
                Error(t, n, "main weapon " + std::to_string(main) + " is not in the weapon table");
            else if (main != kWeaponNone && I(t, n, kAmmunitionLoad, 2) <= 0)
                Error(t, n, "a main weapon without ammunition load");
            CheckMachineGun(n, kHullMgId, -1, "hull");
            CheckMachineGun(n, kCoaxMgId, kCoaxMgCount, "second");
            CheckMachineGun(n, kExternalMgId, kExternalMgCount, "external");
            int32_t model = I(t, n, kModelId, 4);
            if (!T(kTableVehicleModels).Given(model))
                Error(t, n, "model id " + std::to_string(model) + " has no model record");
            if (!(F(t, n, kSilhouette) > 0))
                Error(t, n, "silhouette must be above 0");
            // Load, acceleration, contact and turning divide by these; only
            // a casemate (class 6) never moves.
            if (I(t, n, kWeight, 2) <= 0)
                Error(t, n, "weight must be above 0");
            // Classes up to 5 move, so zero speed or power is an error for them; for higher
            // classes both fields are left unchecked.
            if (I(t, n, kTypeClass, 4) <= 5) {
                if (I(t, n, kTopSpeed, 2) <= 0)
                    Error(t, n, "a vehicle that moves needs a top speed above 0");
                if (I(t, n, kEnginePower, 2) <= 0)
                    Error(t, n, "a vehicle that moves needs an engine power above 0");
            }
            CheckDates(t, n, kFirstMonth, kLastMonth);
        }
        // Relies on the generic types being consecutive rows with the casemate first and the tank
        // last. Each row's own kind must map back to that same row.
        for (int32_t n = kGenericCasemate; n <= kGenericTank; ++n) {
            if (!T(t).Given(n))
                Missing(t, n, "generic type");
            else if (CategoryOfKind(I(t, n, kLookAlikeKind, 4)) != n)
                Error(t, n, "the generic type's look-alike kind belongs to another category");
        }
        if (!T(t).Given(kReferenceVehicle))
            Missing(t, kReferenceVehicle, "reference target");
        else if (I(t, kReferenceVehicle, kTypeClass, 4) >= 5)
            Error(t, kReferenceVehicle, "the reference target must be an ordinary vehicle");
        // The typical vehicle shown for each look-alike kind.
        static const std::pair<int32_t, int32_t> kTypical[] = {
            {145, 0},  {170, 1},  {165, 2},  {155, 3},  {179, 4},  {134, 5},  {192, 6},  {184, 7},  {140, 8},
            {203, 9},  {201, 10}, {10, 11},  {35, 12},  {30, 13},  {38, 13},  {23, 14},  {21, 15},  {34, 16},
            {0, 17},   {24, 18},  {29, 19},  {45, 20},  {43, 21},  {46, 22},  {63, 23},  {73, 24},  {74, 25},
            {81, 26},  {84, 27},  {87, 28},  {90, 29},  {92, 29},  {93, 30},  {77, 31},  {95, 32},  {97, 33},
            {102, 34}, {109, 35}, {115, 36}, {114, 37}, {116, 38}, {207, 39},
        };
        // Kinds 13 and 29 have two typical vehicles each, and both rows must carry the kind. The
        // pairs are row first, kind second.
        for (const auto& [row, kind] : kTypical) {
            if (!T(t).Given(row))
                Missing(t, row, "typical vehicle of look-alike kind " + std::to_string(kind));
            else if (I(t, row, kLookAlikeKind, 4) != kind)
                Error(t, row, "the typical vehicle of look-alike kind " + std::to_string(kind) + " has another kind");
        }
    }

    void CheckInfantry()
    {
        const Table t = kTableInfantry;
        using namespace infantry;
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n))
                continue;
            CheckName(t, n, kLongName, "long name");
            CheckName(t, n, kShortName, "short name");
            int32_t men = I(t, n, kMen, 2);
            if (men < 1)
                Error(t, n, "a team needs at least one man");
            int32_t level = I(t, n, kHeadquartersLevel, 1);
            if (level < -1 || level > 4)
                Error(t, n, "headquarters level outside -1..4");
            int32_t w = I(t, n, kWeapon, 4);
            if (!IsWeapon(w))
                Error(t, n, "weapon " + std::to_string(w) + " is not in the weapon table");
            int32_t count = I(t, n, kSmallArmsCount, 2);
            int32_t carried = 0;
            // Ids and head counts are parallel arrays with different strides: entry i has its id
            // at 4 * i and its men at 2 * i. An id of "none" is an error here, because an unused
            // entry should lie beyond count.
            for (int32_t i = 0; i < count; ++i) {
                int32_t id = I(t, n, kSmallArms + 4 * i, 4);
                if (!IsSmallArm(id))
                    Error(t, n, "small arm " + std::to_string(id) + " is not in the small-arms table");
                carried += I(t, n, kSmallArmsMen + 2 * i, 2);
            }
            // Each man carries exactly one of the listed arms, so 6 + 3 + 1 suits a team of 10
            // while 6 + 3 is reported. With no small arms listed there is nothing to add up.
            if (count > 0 && carried != men)
                Error(t, n, "per-man counts add up to " + std::to_string(carried) + " for " + std::to_string(men) +
                                " men");
            // The template figure is the one team allowed to be unarmed; any other needs a weapon
            // or at least one small arm.
            if (count == 0 && w == kWeaponNone && n != kTemplateInfantry)
                Error(t, n, "a team with neither weapon nor small arms");
            CheckDates(t, n, kFirstMonth, kLastMonth);
        }
        for (int32_t base : {kCrewBaseUs, kCrewBaseBritish, kCrewBaseGerman}) {
            for (int32_t size = 1; size <= kCrewSizes; ++size) {
                // Crew teams are found by arithmetic, so each nation needs an unbroken run of rows
                // in order of size: a crew of 3 is at base + 2. The checks below make sure each
                // row has that many men, no squad flag and no headquarters level above 0.
                int32_t row = base + size - 1;
                if (!T(t).Given(row))
                    Missing(t, row, "crew of " + std::to_string(size));
                else if (I(t, row, kMen, 2) != size || I(t, row, kSquadFlag, 1) != 0 ||
                         I(t, row, kHeadquartersLevel, 1) > 0)
                    Error(t, row, "must be a crew team of " + std::to_string(size) + " men");
            }
        }
        if (!T(t).Given(kTemplateInfantry))
            Missing(t, kTemplateInfantry, "template figure");
        else if (I(t, kTemplateInfantry, kForceCount, 1) != 0)
            Error(t, kTemplateInfantry, "the template figure is never bought");
    }

    void CheckVehicleModels()
    {
        const Table t = kTableVehicleModels;
        // Vehicle models are numbered without gaps, so a row that is not given is an error even if
        // no vehicle refers to it.
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n))
                Missing(t, n, "vehicle model");
            else
                CheckSound(t, n, vehiclemodel::kEngineSound, "engine sound", "loop");
        }
    }

    void CheckWeaponModels()
    {
        const Table t = kTableWeaponModels;
        for (int32_t n = 0; n < T(t).Rows(); ++n)
            if (!T(t).Given(n))
                Missing(t, n, n == kWeaponModelNone ? "no model" : "weapon model");
    }

    // Depth-first search through nested formations; true when the walk from row meets a formation
    // still on its path. If A holds B and B holds A, A is marked 1, then B, and reaching A again
    // finds the 1. State must have one entry per formation row and start at zero.
    bool FormationCycle(int32_t row, std::vector<int32_t>* state) const
    {
        // 0 unvisited, 1 on the current path, 2 done.
        int32_t& s = (*state)[static_cast<size_t>(row)];
        if (s == 1)
            return true;
        if (s == 2)
            return false;
        s = 1;
        int32_t members = I(kTableFormations, row, formation::kMemberCount, 1);
        for (int32_t i = 0; i < members && i < formation::kMemberSlots; ++i) {
            int32_t at = formation::kMembers + formation::kMemberSize * i;
            int32_t type = I(kTableFormations, row, at + 6, 2);
            // Only members of kind 4 lead to another formation. Given is tested before the
            // recursion, so a bad reference is not followed; CheckFormations reports it instead.
            if (I(kTableFormations, row, at, 4) == 4 && T(kTableFormations).Given(type) && FormationCycle(type, state))
                return true;
        }
        // Marked done only after all members came back without a cycle. A formation used by
        // several others is then walked once, not once per user.
        s = 2;
        return false;
    }

    void CheckFormations()
    {
        const Table t = kTableFormations;
        using namespace formation;
        // Shared by all the FormationCycle calls below, so results carry over from one formation
        // to the next. Clearing it inside the loop would repeat finished walks.
        std::vector<int32_t> state(static_cast<size_t>(T(t).Rows()), 0);
        for (int32_t n = 0; n < T(t).Rows(); ++n) {
            if (!T(t).Given(n))
                continue;
            CheckName(t, n, kName, "name");
            int32_t members = I(t, n, kMemberCount, 1);
            if (members < 1)
                Error(t, n, "a formation needs members");
            for (int32_t i = 0; i < members; ++i) {
                int32_t at = kMembers + kMemberSize * i;
                int32_t kind = I(t, n, at, 4);
                int32_t type = I(t, n, at + 6, 2);
                bool ok = true;
                // The kind decides what type means: a row of the infantry, vehicle or formation
                // table for kinds 0, 1 and the default, a plain number from 0 to 6 for kind 2, and
                // always 0 for kind 3.
                switch (kind) {
                case 0:
                    ok = T(kTableInfantry).Given(type);
                    break;
                case 1:
                    ok = T(kTableVehicles).Given(type);
                    break;
                case 2:
                    ok = type >= 0 && type <= 6;
                    break;
                case 3:
                    ok = type == 0;
                    break;
                default:
                    ok = T(kTableFormations).Given(type);
                    break;
                }
                if (!ok)
                    Error(t, n, "member " + std::to_string(i) + " (kind " + std::to_string(kind) + ", type " +
                                    std::to_string(type) + ") is not in its table");
            }
            if (FormationCycle(n, &state))
                Error(t, n, "a formation contains itself");
            CheckDates(t, n, kFirstMonth, kLastMonth);
        }
    }

    const Database& db_;
    const SoundList& sounds_;
    Diagnostics* diag_;
};

}  // namespace

// Returns true when this run added no errors. Diag must not be null; the messages stay in it for
// the caller to show.
bool ValidateDatabase(const Database& db, const SoundList& sounds, Diagnostics* diag)
{
    // The count is taken beforehand because diag may already hold errors from earlier steps: with
    // 3 before and 3 after, the database still passes.
    size_t before = diag->errors.size();
    Validator(db, sounds, diag).Run();
    return diag->errors.size() == before;
}

}  // namespace dbpack
