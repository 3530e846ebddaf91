/*
 * Estimates how a shot at a vehicle will turn out: its time in the air, its chance to hit, and a
 * rating of how likely it is to destroy the target. Flight time feeds the hit chance, because
 * slower shots lose accuracy. The hit chance works from the target's apparent size, which skill,
 * ranging, sight and light adjust, and then cuts the result for movement on either side. The roll
 * to hit compares that chance with a random number. The rating weighs penetration against the
 * target's armour profile and also turns the outcome into a phrase for display.
 */
#include <cmath>
#include <cstdlib>

#include "foundation/pstring.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/map_changes.h"
#include "units/aircraft.h"
#include "units/firing_formulas.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kRangingLevels = 5;
// How much farther a target seems before the firer has ranged on it.
constexpr float kRangingMultiplier[kRangingLevels] = {6.5f, 4.0f, 2.5f, 1.6f, 1.0f};

float RangingMultiplier(int32_t level)
{
    // Clamps the level, so a caller may pass a raw ranging count: -1 reads the first entry, 7 the
    // last.
    return kRangingMultiplier[level < 0 ? 0 : (level >= kRangingLevels ? kRangingLevels - 1 : level)];
}

// The infantry's anti-tank items fire as these weapons.
constexpr int32_t kItemWeapon[3] = {0, 97, 98};

constexpr uint16_t kStabiliserFlags = 0x4 | 0x8;
constexpr uint16_t kStrongStabiliser = 0x8;
// Same bit as kStrongStabiliser, but tested against a weapon's flags, not a vehicle's; the two
// must not be mixed.
constexpr uint16_t kSlowTeamReload = 0x8;

bool IsStabilised(Unit& unit)
{
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    return vehicle != nullptr && (vehicle->Type().vehicleFlags & kStabiliserFlags) != 0;
}

}  // namespace

// A larger factor makes the hit chance fade more slowly with flight time. With r = 1.8, HitChance
// keeps about 0.37 of the apparent angle for tungsten (exp(-1)), but about 0.51 at factor 1.4.
float FlightTimeReferenceFactor(int32_t ammoKind)
{
    if (ammoKind == kAmmoTungsten)
        return 1.0f;
    if (ammoKind == kAmmoHeat)
        return 1.2f;
    return 1.4f;
}

float AircraftAimPenaltyFactor(Unit& aircraft)
{
    auto* plane = dynamic_cast<Aircraft*>(&aircraft);
    return plane != nullptr ? plane->AimPenaltyFactor() : 1.0f;
}

// Times are worked out as fractions and turned into ticks at 40 to the unit. A shot with no weapon
// class over 185 flies 185 / 370 = 0.5, so 20 ticks, after 40 ticks of preparation. The distance
// includes the height difference. Both output pointers may be null.
int32_t Unit::ShotFlightTicks(int32_t weaponId, int32_t fireKind, int32_t ammoKind, int32_t* preparationOut,
                              float tx, float ty, float tz, float* distanceOut)
{
    const float dx = tx - x;
    const float dy = ty - y;
    const float dz = tz - Elevation();
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distanceOut != nullptr)
        *distanceOut = d;
    float flight = 0.0f;
    float preparation = 0.0f;
    switch (fireKind) {
    case kWeaponClassNone:
    case kWeaponClassSniperRifle:
        flight = d / 370.0f;
        preparation = 1.0f;
        break;
    case kWeaponClassRocketLauncher:
        flight = ProjectileFlight(weaponId, ammoKind, d, nullptr);
        preparation = 0.2f;
        break;
    case kWeaponClassGun:
    case kWeaponClassRapidFireGun: {
        flight = ProjectileFlight(weaponId, ammoKind, d, nullptr);
        const WeaponType* weapon = FindWeaponType(weaponId);
        // The flag shortens preparation from about 22 ticks to 8; a weapon missing from the table
        // gets the longer time.
        preparation = weapon != nullptr && (weapon->weaponFlags & 0x1) != 0 ? 0.2f : 0.55f;
        break;
    }
    case kWeaponClassMortar:
        flight = 8.0f;
        break;
    case kWeaponClassArtillery:
        flight = 2.0f;
        // Draws a random number on every artillery call, even when the caller passes no
        // preparationOut, so an extra call shifts the random sequence.
        preparation = RandomFraction() * 12.0f;
        break;
    case kWeaponClassFlamethrower:
        flight = 0.0216f * d + 0.25f;
        preparation = 0.75f;
        break;
    default:
        break;
    }
    if (preparationOut != nullptr)
        *preparationOut = TruncateToInt32(40.0f * preparation);
    const int32_t ticks = TruncateToInt32(40.0f * flight);
    // Very short shots and unlisted classes would come to 0 or 1 tick; the floor keeps the result
    // positive.
    return ticks < 2 ? 2 : ticks;
}

// HitChance divides the apparent size by this, so smaller is better: 0.65 at level 4 makes the
// target seem about 1.5 times as large.
float Unit::AimErrorFactor()
{
    static constexpr float kFactors[] = {2.0f, 1.4f, 1.0f, 0.83f, 0.65f};
    const int32_t level = SkillLevel(1);
    if (level >= 0 && level <= 4)
        return kFactors[level];
    return 0.5f - 0.05f * static_cast<float>(level - 5);
}

// Starts from rangingCount and lets movement hold it down. The first matching case wins, so the
// order matters: with a count of 3, a moving firer drops to 1 without a stabiliser and to 2 with
// one.
int32_t Unit::RangingLevel(Unit* forTarget, int32_t fireKind)
{
    const int32_t n = rangingCount;
    const bool moving = speed != 0.0f;
    const bool stabilised = IsStabilised(*this);
    const float targetSpeed = forTarget != nullptr ? std::fabs(forTarget->speed) : 0.0f;
    int32_t level;
    if (moving && n > 1 && !stabilised)
        level = 1;
    else if (fireKind == kWeaponClassRocketLauncher && n > 1)
        level = 1;
    else if (fireKind == kWeaponClassMortar && forTarget != nullptr && targetSpeed != 0.0f && n > 1)
        level = targetSpeed > 0.1f ? 1 : 2;
    else if (moving && n > 2 && stabilised)
        level = 2;
    else if (forTarget != nullptr && targetSpeed > 0.1f && n > 2 && !forTarget->IsInfantry())
        level = 2;
    else if (forTarget != nullptr && targetSpeed != 0.0f && n > 3)
        level = 3;
    else if (forTarget != nullptr && !forTarget->inPlay)
        level = n > 2 ? n : 2;
    else
        level = n;

    // A target on a reference point of the other side was ranged before the
    // battle.
    if (level < 4 && forTarget != nullptr &&
        (fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun || fireKind == kWeaponClassMortar)) {
        // Only whether a point is found matters here; the point itself is not used. Coming after
        // the movement cases, this lifts even a moving firer to 4.
        Unit* reference = nullptr;
        const SideByte otherSide = forTarget->side == SideByte::kGerman ? SideByte::kAllied : SideByte::kGerman;
        if (FindArtilleryReferencePoint(forTarget->x, forTarget->y, otherSide, reference))
            level = 4;
    }
    // A casemate firer never starts from the worst level, so its range multiplier is at most 4.0,
    // not 6.5.
    if (level < 1) {
        auto* vehicle = dynamic_cast<Vehicle*>(this);
        if (vehicle != nullptr && vehicle->IsCasemate())
            level = 1;
    }
    return level;
}

// Returns 0 for a target that is null or not a vehicle, for an unknown weapon, and when the target
// is out of range or not visible enough. Pass flightTicks of 0 or less to have the flight time
// worked out here.
float Unit::HitChance(int32_t ammoKind, int32_t flightTicks, Unit* target, int32_t weaponIndex, int32_t itemMode)
{
    auto* vehicle = dynamic_cast<Vehicle*>(target);
    if (vehicle == nullptr)
        return 0.0f;

    int32_t weaponId = kWeaponNone;
    int32_t fireKind = kWeaponClassNone;
    const bool item = itemMode == 1 || itemMode == 2;
    if (item) {
        weaponId = kItemWeapon[itemMode];
        fireKind = kWeaponClassGun;
    } else {
        GetWeapon(weaponIndex, &weaponId, &fireKind);
    }
    const WeaponType* weapon = FindWeaponType(weaponId);
    if (weapon == nullptr)
        return 0.0f;

    float d = 0.0f;
    int32_t ticks = flightTicks;
    if (ticks <= 0)
        ticks = ShotFlightTicks(weaponId, fireKind, ammoKind, nullptr, target->x, target->y, target->Elevation(), &d);
    else
        d = DistanceToPoint(target->x, target->y);

    // The limits are tested on the true distance, before an aircraft's aim penalty stretches it
    // below.
    if (d > weapon->maxRange)
        return 0.0f;
    const bool vehicleGun =
        kind == kUnitKindVehicle && !item && (fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun);
    if (d < (vehicleGun ? 8.0f : weapon->minRange))
        return 0.0f;

    if (kind == kUnitKindAircraft) {
        const float f = AircraftAimPenaltyFactor(*this);
        d = d * f;
        ticks = TruncateToInt32(static_cast<float>(ticks) * f);
    }

    // Undoes the 40 ticks to the unit: 20 ticks give r = 0.5.
    const float r = static_cast<float>(ticks) * 0.025f;
    float S = vehicle->Type().silhouette;
    if (vehicle->IsHullDownFrom(this))
        S = S * (vehicle->HasTurret() ? 0.4f : 0.65f);

    float visibility = 0.0f;
    float P;
    if (fireKind == kWeaponClassRocketLauncher) {
        // Rockets lose accuracy quickly with flight time: the decay is about 0.57 at r = 1 and
        // 0.14 at r = 2.
        const float u = static_cast<float>(std::pow(static_cast<double>(r), 1.8));
        const float decay = static_cast<float>(std::exp(-0.5556 * static_cast<double>(u)));
        P = decay * (1.0f - 0.005f * stress);
        static constexpr float kSkill[] = {0.7f, 0.85f, 1.0f, 1.133f, 1.267f};
        const int32_t level = SkillLevel(1);
        const float K = level >= 0 && level <= 4 ? kSkill[level] : 1.4f;
        P = P * K;
        TraceSightToUnit(target, &visibility);
        // Maps visibility so that 1 stays 1, 0.5 becomes about 0.36, and anything below about 0.22
        // counts as unseen.
        const float seen = 1.2857f * visibility - 0.2857f;
        if (visibility == 0.0f || seen <= 0.0f)
            return 0.0f;
        P = P * static_cast<float>(std::sqrt(static_cast<double>(S * seen)));
        if ((weapon->weaponFlags & kSlowTeamReload) != 0 || secondaryWeapon)
            P = P * 0.75f;
        // The cap rises with skill, from 0.90 at K = 1 to about 0.95 at K = 1.4. Movement can
        // still lower the chance afterwards.
        const float cap = 0.85f + 0.05f * K * K;
        if (P > cap)
            P = cap;
    } else {
        const float D = FlightTimeReferenceFactor(ammoKind);
        if (vehicle->IsCasemate()) {
            S = S * 2.2f;
        } else {
            float b = target->BearingToUnit(this, false, true);
            if (b > 90.0f)
                b = 180.0f - b;
            // Front and rear count alike after the fold, and the steps join without a jump: 0
            // degrees gives 1.5, 15 gives 2.0, 25 gives 2.25, and 35 or more gives 2.5. A bearing
            // of 170 is treated as 10.
            float facing;
            if (b <= 15.0f)
                facing = 1.5f + b / 30.0f;
            else if (b >= 35.0f)
                facing = 2.5f;
            else
                facing = 2.0f + (b - 15.0f) * 0.025f;
            S = S * facing;
        }
        TraceSightToUnit(target, &visibility);
        const float seen = 1.2857f * visibility - 0.2857f;
        if (visibility == 0.0f || seen <= 0.0f)
            return 0.0f;
        S = S * seen / AimErrorFactor();

        float range;
        if (item) {
            range = 100.0f;
        } else {
            // The ranging count belongs to the firer's current target, so any other target gets a
            // fixed level. The parameter hides the member, hence this->target.
            int32_t level;
            if (target == this->target)
                level = RangingLevel(target, fireKind);
            else
                level = target->inPlay ? 0 : 2;
            range = d * RangingMultiplier(level);
        }
        constexpr double kDegrees = 180.0 / 3.14159265358979323846;
        // The angle the target fills, in degrees, then scaled. With S = 2 at a distance of 400,
        // level 4 ends in a chance of about 0.99 below, while level 1 quadruples the range and
        // gives about 0.83.
        float A = static_cast<float>(std::atan(static_cast<double>(2.0f * S / range)) * kDegrees);
        A = A * 47.619049f;
        // Halves the angle, not the chance, so easy shots suffer little: 0.99 falls only to about
        // 0.94.
        if (Context().LightCondition() == 2)
            A = A / 2.0f;
        // The first 20 ticks of flight cost nothing.
        if (r > 0.5f) {
            const double over = static_cast<double>((r - 0.5f) / (1.3f * D));
            A = A * static_cast<float>(std::exp(-std::pow(over, 1.2)));
        }
        P = 1.0f - static_cast<float>(std::exp(-std::pow(static_cast<double>(0.33f * A), 0.7)));
    }

    // Speeds are per tick, hence the 40. A target speed of 5 with r = 0.8 multiplies the chance by
    // 10 / 16.
    const float targetSpeed = 40.0f * std::fabs(target->speed);
    if (targetSpeed > 0.0f)
        P = P * 10.0f / (10.0f + 1.2f * targetSpeed * (r + 0.2f));

    if (kind != kUnitKindAircraft) {
        float own = 40.0f * std::fabs(speed);
        if (fireKind == kWeaponClassRocketLauncher)
            own = own * 2.0f;
        // A firer that moved while aiming is treated as doing at least 4, even if it now stands
        // still.
        if (movedWhileAiming && own < 4.0f)
            own = 4.0f;
        if (own > 0.0f) {
            // A larger k softens the loss. At own = 4 and r = 0.9 the chance keeps 10/34, with a
            // stabiliser 17/41, with the strong one 25/49. Anti-tank items stay at 10.
            float k = 10.0f;
            auto* self = dynamic_cast<Vehicle*>(this);
            if (self != nullptr && !item) {
                const uint16_t flags = self->Type().vehicleFlags;
                if ((flags & kStrongStabiliser) != 0)
                    k = 25.0f;
                else if ((flags & kStabiliserFlags) != 0)
                    k = 17.0f;
            }
            P = P * k / (k + 6.0f * own * (r + 0.1f));
        }
    }

    // Counts as three independent tries, at least one of which must hit: 0.5 becomes 0.875.
    if (fireKind == kWeaponClassRapidFireGun) {
        const float miss = 1.0f - P;
        P = 1.0f - miss * miss * miss;
    }
    return P;
}

// Uses the unit's own current target and its weapon 0; the chance is handed out whether or not the
// shot hits.
bool Unit::RollToHit(int32_t ammoKind, int32_t flightTicks, float* chanceOut)
{
    const float chance = HitChance(ammoKind, flightTicks, target, 0, 0);
    if (chanceOut != nullptr)
        *chanceOut = chance;
    return RandomFraction() < chance;
}

float Unit::ExperienceFactor(float value, bool levelSource)
{
    const int32_t level = levelSource ? SkillLevel(1) : ExperienceLevel();
    static constexpr float kFactors[] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    float factor;
    if (level >= 0 && level <= 4)
        factor = kFactors[level];
    else
        factor = 1.3f + 0.075f * static_cast<float>(level - 5);
    return value * factor;
}

// Returns the rating on a percent scale and, if out is given, writes the phrase. For a target that
// is not a vehicle it returns 0 and leaves out untouched.
float Unit::FormatDestructionRating(PString* out, int32_t ammoKind, Unit* target)
{
    auto* vehicle = dynamic_cast<Vehicle*>(target);
    if (vehicle == nullptr)
        return 0.0f;
    int32_t weaponId = kWeaponNone;
    int32_t fireKind = kWeaponClassNone;
    const int32_t item = GetWeapon(0, &weaponId, &fireKind);
    const WeaponType* weapon = FindWeaponType(weaponId);
    const float calibre = weapon != nullptr ? weapon->calibre : 0.0f;
    const float d = DistanceToUnit(target);
    const bool hullDown = vehicle->IsHullDownFrom(this);
    const bool noWeapon = weaponId == kWeaponNone;

    ArmourProfile profile;
    float P;
    const bool casemate = vehicle->IsCasemate();
    if (casemate) {
        // A casemate's armour profile takes the hit chance as input, so this must be worked out
        // first.
        const float p = HitChance(ChooseAmmunition(target, true), 0, target, 0, 0);
        target->ArmourProfileAgainst(1, this, 0, p, hullDown, &profile, calibre);
        P = noWeapon ? 0.0f : ResolvePenetration(false, d, weaponId, ammoKind, 0, 260, 1.0f, nullptr);
    } else {
        target->ArmourProfileAgainst(1, this, 0, 0.0f, hullDown, &profile, calibre);
        P = noWeapon ? AntiTankItemPenetration(item, d, 1, 350, 1.0f)
                     : ResolvePenetration(false, d, weaponId, ammoKind, 0, 260, 1.0f, nullptr);
    }

    float K = 0.0f;
    const int32_t count = profile.count < kArmourProfileEntries ? profile.count : kArmourProfileEntries;
    for (int32_t i = 0; i < count; ++i) {
        const float A = profile.armour[i];
        const float B = profile.share[i];
        if (B == 0.0f)
            continue;
        // Sums the shares of the target that the shot can pierce, with a soft edge. At P = 100,
        // armour up to 95 counts in full, up to 100 for 0.75, up to 105 for 0.25, and thicker
        // plate not at all.
        if (A <= 0.95f * P)
            K = K + B;
        else if (A <= P)
            K = K + 0.75f * B;
        else if (A <= 1.05f * P)
            K = K + 0.25f * B;
    }
    // A weak turret face shown to the firer adds to the chance.
    if (!casemate && (vehicle->Type().vehicleFlags & 0x2) != 0 && count > 0 && profile.share[0] > 0.0f &&
        vehicle->BearingToUnit(this, true, true) < 90.0f && P > 0.5f * profile.armour[0]) {
        // Dividing by 1 + e keeps K from passing 1. A share of 0.5 gives e = 0.06, which lifts K
        // from 0.4 to about 0.43.
        const float e = 0.12f * profile.share[0];
        K = (K + e) / (1.0f + e);
    }
    if (!noWeapon)
        K = K * vehicle->PenetrationKillChance(weaponId, ammoKind);
    K = K * 100.489998f;
    if (out != nullptr) {
        out->LoadResourceString(1340);
        int32_t word;
        if (K >= 70.0f)
            word = 1341;
        else if (K >= 45.0f)
            word = 1342;
        else if (K >= 20.0f)
            word = 1343;
        else if (K >= 10.0f)
            word = 1344;
        else if (K >= 1.0f)
            word = 1345;
        else
            word = 1346;
        out->AppendResourceString(word);
    }
    return K;
}
