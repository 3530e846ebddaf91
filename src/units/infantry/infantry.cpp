/*
 * Sets up a new infantry team and answers the questions other code asks about its type, strength,
 * weapons and appearance. Setup stores a type index, places the unit, then fills leader bonuses,
 * anti-tank items, charges and men per weapon from the database record and random draws. Later
 * queries go back to that record through Type(), and many reduce its weapon to a weapon class
 * before deciding. A missing record gives a neutral answer rather than a failure. Designations
 * come from counters shared through the context, so the order in which units are named decides
 * their letters and numbers.
 */
#include "units/infantry/infantry.h"

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kForceUsAirborne = 1;
constexpr int32_t kForceVolkssturm = 10;
constexpr int32_t kAirborneForces[] = {1, 4, 15};
constexpr int32_t kWeapon95 = 95;
constexpr int32_t kRifleGrenade = 52;

// Generic records by nationality group (US and French; British, Canadian
// and Polish; German and the rest).
constexpr int32_t kGenericGunTeam[3] = {21, 91, 183};
constexpr int32_t kGenericMortarTeam[3] = {16, 88, 177};
constexpr int32_t kGenericTeam[3] = {4, 81, 146};

// No weapon and a weapon absent from the table both give kWeaponClassNone, so callers can compare
// classes without a separate check.
int32_t WeaponClassOf(int32_t weapon)
{
    if (weapon == kWeaponNone)
        return kWeaponClassNone;
    const WeaponType* type = FindWeaponType(weapon);
    return type != nullptr ? type->weaponClass : kWeaponClassNone;
}

int32_t NationalityGroup(int32_t nationality)
{
    switch (nationality) {
    case kNationalityUs:
    case kNationalityFrench:
        return 0;
    case kNationalityBritish:
    case kNationalityCanadian:
    case kNationalityPolish:
        return 1;
    default:
        return 2;
    }
}

// Stored letters keep counting past 'Z', so the test folds them back by 26 first. From 'S' the
// next is 'T', which is skipped to 'U'; from 'Z' (90) the next is 91, which folds to 'A' and is
// skipped to 92, shown as 'B'. AssignDesignation uses 'A' and 'T' for higher headquarters and
// teams.
int32_t LetterAfter(int32_t letter)
{
    auto shown = [](int32_t l) {
        while (l > 'Z')
            l -= 26;
        return l;
    };
    int32_t next = letter + 1;
    const int32_t s = shown(next);
    if (s == 'A' || s == 'T' || s == 'V')
        ++next;
    return next;
}

}  // namespace

Infantry::Infantry()
{
    kind = kUnitKindInfantry;
    // One draw per figure, last figure first; another order would hand out different paces from
    // the same random sequence.
    for (int32_t i = kInfantryFigures - 1; i >= 0; --i)
        animationPace[i] = 0.9f + RandomFloat(0.2f);
    Set(0.0f, 0.0f, -10.0f, 150.0f, 250.0f, 160.0f);
}

int32_t RollLeaderBonus(int32_t quality, int32_t bias)
{
    int32_t n = 3;
    // A bias acts on about one roll in three. With +1 the draw covers 0..3 and the 3 is capped to
    // 2, making 2 likelier; with -1 it covers 0..1, so 2 cannot come up.
    if (bias != 0 && RandomInt(3) == 0)
        n = 3 + bias;
    int32_t a = RandomInt(n);
    if (a > 2)
        a = 2;
    // Higher quality more often keeps the first draw; otherwise the lower of two draws counts.
    // Quality 5 or more keeps the first, and 0 or less gets the lower.
    if (quality > RandomInt(5))
        return a;
    int32_t b = RandomInt(n);
    if (b > 2)
        b = 2;
    return a < b ? a : b;
}

void Infantry::SetLeaderBonus(int32_t field, int32_t value)
{
    // Field 2 with value 1 gives shift 4: bits 4 and 5 are cleared, then 0x10 is set and the other
    // fields stay as they were. The byte has room for fields 0 to 3 only, and values are cut to
    // two bits.
    const int32_t shift = 2 * field;
    leaderBonuses = static_cast<uint8_t>((leaderBonuses & ~(3 << shift)) | ((value & 3) << shift));
}

void Infantry::InitFromType(int32_t type, int32_t force, int32_t newExperience, float px, float py, float newHeading)
{
    // The index goes in before placement because Type() looks the record up by it.
    typeIndex = type;
    housing = nullptr;
    boardingTarget = nullptr;
    carrier = nullptr;
    splitPartner = nullptr;
    partnerLost = false;
    commander = nullptr;
    parentHeadquarters = nullptr;
    surrendered = false;
    released = false;
    placing_ = true;
    PlaceUnit(px, py, newHeading, force, newExperience);
    placing_ = false;
    // With noSetup the team keeps its present bonuses, anti-tank items, charges and men per
    // weapon.
    if (noSetup)
        return;
    const InfantryType* record = Type();
    if (record == nullptr)
        return;
    const int32_t level = record->headquartersLevel;
    if (level != 0) {
        // Level 1 leans low on field 0 and high on field 1; the other non-zero levels lean the
        // opposite way.
        SetLeaderBonus(0, RollLeaderBonus(newExperience, level == 1 ? -1 : 1));
        SetLeaderBonus(1, RollLeaderBonus(newExperience, level == 1 ? 1 : -1));
        SetLeaderBonus(2, RollLeaderBonus(newExperience, 0));
        SetLeaderBonus(3, RollLeaderBonus(newExperience, 0));
    }
    IssueAntiTankWeapons();
    charges = 0;
    if (CanCarryCharges()) {
        if (CarriesGammonBombs())
            charges = RandomInt(100) < 67 ? 1 : 0;
        else
            charges = 2;
    }
    // Entries past the record's count are zeroed, so no men remain from an earlier type.
    for (int32_t i = 0; i < kPerManEntries; ++i)
        menByWeapon[i] = i < record->smallArmsCount ? static_cast<uint8_t>(record->smallArmsMen[i]) : 0;
}

// --- Type queries

const InfantryType* Infantry::LookUpType() const
{
    const InfantryType* type = FindInfantryType(typeIndex);
    // Only a hit is remembered. After a miss the old memo stays, but Type() compares index and
    // database generation before using it, so it cannot answer for another type or a reloaded
    // database.
    if (type != nullptr) {
        typeMemo_ = type;
        typeMemoIndex_ = typeIndex;
        typeMemoGeneration_ = gGameDatabaseGeneration;
    }
    return type;
}

bool Infantry::IsHeadquarters(int32_t* level) const
{
    const InfantryType* record = Type();
    const int32_t value = record != nullptr ? record->headquartersLevel : 0;
    if (level != nullptr)
        *level = value;
    return value > 0;
}

bool Infantry::IsSquad() const
{
    const InfantryType* record = Type();
    return record != nullptr && record->squadFlag != 0;
}

bool Infantry::CanCarryCharges() const
{
    const InfantryType* record = Type();
    if (record == nullptr)
        return false;
    if (record->chargesFlag != 0)
        return true;
    // Without the record's own flag, only squads of the listed forces qualify.
    if (record->squadFlag == 0)
        return false;
    for (int32_t force : kAirborneForces)
        if (forceCode == force)
            return true;
    return false;
}

bool Infantry::CarriesGammonBombs() const
{
    const InfantryType* record = Type();
    // True when the right to charges comes from the force rule alone, not from the record's flag.
    return record != nullptr && record->chargesFlag == 0 && CanCarryCharges();
}

void Infantry::IssueAntiTankWeapons()
{
    antiTankItems = 0;
    if (IsSquad()) {
        if (side == SideByte::kGerman) {
            const int32_t date = Context().Date();
            // Makes the count run on across the year end: 4406 gives 0, 4412 gives 6 and 4501
            // gives 7.
            const int32_t m = date < 4500 ? date - 4406 : date - 4494;
            const double t = m;
            const double low = 0.0091 * t * t + 0.00465 * t + 0.703;
            const double high = 0.0004658 * t * t * t - 0.01677 * t * t + 0.2204 * t + 0.9795;
            const double fraction = RandomFraction();
            // The roll lies between two curves that rise with the date. At month 0 they give about
            // 0.70 and 0.98, which rounds to one item; at month 7 about 1.18 and 1.86, which
            // rounds to one or two.
            double v = low + (high - low) * fraction;
            // About a third of the squads outside kForceVolkssturm roll from zero up to 1.5 times
            // the upper curve instead, so they can end with nothing or with more than usual.
            if (forceCode != kForceVolkssturm && RandomInt(3) == 0)
                v = RandomFloat(1.5f) * high;
            const int32_t items = TruncateToInt32(v + 0.5);
            antiTankItems = static_cast<uint8_t>(items > 2 ? 2 : (items < 0 ? 0 : items));
        } else if (Nationality() == kNationalityUs) {
            if (forceCode == kForceUsAirborne) {
                const int32_t r = RandomInt(100);
                antiTankItems = r < 45 ? 3 : r < 80 ? 2 : r < 90 ? 1 : 0;
            } else {
                // More experience shrinks the range and so trims the chance of none: level 2 draws
                // from 100 and gets none in 48, level 4 draws from 86 and gets none in 34.
                const int32_t r = RandomInt(100 - 7 * (ExperienceLevel() - 2));
                antiTankItems = r < 15 ? 2 : r < 52 ? 1 : 0;
            }
        }
    }
    // Set even when no items were issued, and for teams that are not squads.
    antiTankItemKind = AntiTankItemKind();
}

int32_t Infantry::AntiTankItemKind()
{
    if (side != SideByte::kGerman)
        return kRifleGrenade;
    const int32_t date = Context().Date();
    if (date < 4409)
        return 55;
    if (date <= 4501)
        return 56;
    return 57;
}

int32_t Infantry::ApparentTypeIndex(int32_t mode)
{
    if (mode == 0)
        return typeIndex;
    const int32_t level = mode == 2 ? SpotLevelForViewer(true) : spotLevel;
    // Below this level the viewer gets a generic record of the same nationality group, so the real
    // type stays hidden.
    if (level >= kSpotClassKnown)
        return typeIndex;
    const int32_t group = NationalityGroup(Nationality());
    if (HasGun(true) && spotLevel > kSpotContact)
        return HasGun(false) ? kGenericGunTeam[group] : kGenericMortarTeam[group];
    return kGenericTeam[group];
}

const InfantryType* Infantry::ApparentType(int32_t mode)
{
    return FindInfantryType(ApparentTypeIndex(mode));
}

// --- Slots

int32_t Infantry::MovementClass()
{
    return IsFootInfantry() && MobilityClass() > 1 ? 0 : 1;
}

int32_t Infantry::AmmunitionMixIndex()
{
    const InfantryType* record = Type();
    return record != nullptr ? record->ammunitionMix : 0;
}

// The first match wins, so an observer is marked as one even if its record also makes it a
// headquarters.
int32_t Infantry::MarkerClass()
{
    if (IsArtilleryObserver())
        return 3;
    if (IsHeadquarters(nullptr))
        return 1;
    if (HasGun(true))
        return 2;
    if (IsSquad())
        return 0;
    return 10;
}

void Infantry::AssignDesignation()
{
    const int32_t s = static_cast<int32_t>(SideIndexOf(side));
    DesignationCounters& c = Context().Naming().designations;
    int32_t level = 0;
    if (IsHeadquarters(&level)) {
        if (level >= 2) {
            SetDesignation('A', c.headquartersNumber[s]);
            ++c.headquartersNumber[s];
            return;
        }
        // A level 1 headquarters opens a new company and restarts its platoons at 1, so it must be
        // named before its squads. If the letter was 'B', it becomes 'C' and the squads after it
        // take C with 1, 2 and so on.
        c.companyLetter[s] = LetterAfter(c.companyLetter[s]);
        c.platoonNumber[s] = 1;
        SetDesignation(c.companyLetter[s], 0);
        return;
    }
    if (IsSquad()) {
        SetDesignation(c.companyLetter[s], c.platoonNumber[s]);
        if (splitPartner == nullptr || isFirstHalf)
            ++c.platoonNumber[s];
        return;
    }
    SetDesignation('T', c.teamNumber[s]);
    ++c.teamNumber[s];
}

bool Infantry::IsPresent()
{
    // A gun or mortar that is not knocked out keeps the unit present even when the base class says
    // otherwise.
    return Unit::IsPresent() || (HasGun(true) && !knockedOut);
}

int32_t Infantry::MobilityClass()
{
    if (!CanMove())
        return 0;
    // Prisoners and released men move at class 4, whatever their weapon's record says.
    if (surrendered || released)
        return 4;
    const InfantryType* record = Type();
    return record != nullptr ? record->speedClass : 0;
}

int32_t Infantry::MenRemaining()
{
    const InfantryType* record = Type();
    return (record != nullptr ? record->men : 0) - casualties;
}

bool Infantry::IsRiding(bool onlyProtected)
{
    if (carrier == nullptr)
        return false;
    if (!onlyProtected)
        return true;
    // Protection needs both an armoured carrier and a vehicle type that hides its passengers.
    const VehicleType* type = FindVehicleType(carrier->typeIndex);
    return carrier->IsArmoured(0) && type != nullptr && type->hidesPassengers != 0;
}

bool Infantry::IsInCommand()
{
    return commander != nullptr || IsHeadquarters(nullptr);
}

bool Infantry::IsSupportWeapon()
{
    if (waypointCount > 0 || IsSquad() || MoraleLevel() >= kMoralePinned || surrendered || housing != nullptr)
        return false;
    if (IsHeadquarters(nullptr))
        return true;
    const InfantryType* record = Type();
    const int32_t weaponClass = WeaponClassOf(record != nullptr ? record->weapon : kWeaponNone);
    return weaponClass != kWeaponClassRocketLauncher && weaponClass != kWeaponClassFlamethrower;
}

int32_t Infantry::CountedCasualties()
{
    // A housed team yields minus its remaining men, so the result can be negative.
    if (housing != nullptr)
        return -MenRemaining();
    if (splitPartner == nullptr)
        return casualties - casualtiesCounted;
    // One half rounds down and the other up, so odd numbers divide without losing a man. With full
    // 9 and counted 3, the first half subtracts 4 - 1 = 3 and the second 5 - 2 = 3, together 9 -
    // 3.
    const int32_t full = FullStrength();
    if (isFirstHalf)
        return casualties - (full / 2 - casualtiesCounted / 2);
    return casualties - ((full + 1) / 2 - (casualtiesCounted + 1) / 2);
}

bool Infantry::IsFootInfantry()
{
    const InfantryType* record = Type();
    const int32_t weaponClass = WeaponClassOf(record != nullptr ? record->weapon : kWeaponNone);
    // Mortar teams count as foot infantry, as does a team without a record.
    return weaponClass != kWeaponClassGun && weaponClass != kWeaponClassRapidFireGun;
}

void Infantry::ClearWaypoints()
{
    Unit::ClearWaypoints();
    // The boarding order goes with the path; otherwise the team would still hold a vehicle to
    // board.
    boardingTarget = nullptr;
}

bool Infantry::IsArtilleryObserver()
{
    const InfantryType* record = Type();
    return record != nullptr && WeaponClassOf(record->weapon) == kWeaponClassArtillery;
}

int32_t Infantry::PartTextureIndex(int32_t part)
{
    if (part >= 4)
        return ForceTextureId(forceCode, IsHeadquarters(nullptr), IsArtilleryObserver());
    constexpr int32_t kByNationality[6] = {1, 8, 13, 21, 26, 18};
    const int32_t nationality = Nationality();
    return nationality >= 0 && nationality < 6 ? kByNationality[nationality] : 26;
}

bool Infantry::UsesWeapon95()
{
    const InfantryType* record = Type();
    return record != nullptr && record->weapon == kWeapon95;
}

bool Infantry::HasWeapon(int32_t mode)
{
    const InfantryType* record = ApparentType(mode);
    return record != nullptr && record->weapon != kWeaponNone;
}

bool Infantry::IsNearFirePoint(float px, float py)
{
    const float dx = firePointX - px;
    const float dy = firePointY - py;
    // Compares squares, so the radius is 100. An unset fire point, at 999999, is out of reach of
    // ordinary map positions.
    return dx * dx + dy * dy <= 10000.0f;
}

bool Infantry::HasGun(bool includeMortars)
{
    const InfantryType* record = Type();
    const int32_t weaponClass = WeaponClassOf(record != nullptr ? record->weapon : kWeaponNone);
    if (weaponClass == kWeaponClassGun || weaponClass == kWeaponClassRapidFireGun)
        return true;
    return includeMortars && weaponClass == kWeaponClassMortar;
}

bool Infantry::IsAboardCarrier()
{
    if (inPlay || housing == nullptr)
        return false;
    if (housing->inPlay)
        return true;
    // With the housing out of play, the team still counts as aboard until 100000 ticks before its
    // deadline: a deadline of 250000 holds while the replay clock is at most 150000.
    return deadlineTick != kNoDeadline && deadlineTick - 100000 >= Context().ReplayClock();
}

bool Infantry::CanFireMainWeapon()
{
    const InfantryType* record = Type();
    if (WeaponClassOf(record != nullptr ? record->weapon : kWeaponNone) != kWeaponClassMortar)
        return true;
    const int32_t terrain = TerrainTypeHere();
    // Terrain types 31 to 35 inclusive stop a mortar; other weapon classes skip this test.
    return terrain < 31 || terrain > 35;
}

float Infantry::CloseRangeFactor(float range)
{
    if (!IsSquad() || range <= 200.0f)
        return 1.0f;
    // Falls in a straight line and meets both neighbours without a jump: 1 at 200, 0.5 at 300, 0
    // at 400. Teams that are not squads stay at 1 at any range.
    if (range < 400.0f)
        return 2.0f - 0.005f * range;
    return 0.0f;
}
