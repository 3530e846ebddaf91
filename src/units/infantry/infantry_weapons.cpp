/*
 * Works out what an infantry unit can fire, how far, how hard and how fast, what it can see or aim
 * at, and how the forces around it balance. The weapon queries read the type record and the weapon
 * tables, and the range, timing and ammunition methods build on them. Aim and reload times start
 * from a base value and are then scaled by stress, losses and chance. The close scans test cheap
 * conditions before they trace sight. LocalBalance sums the nearby units through
 * AddToLocalBalance.
 */
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_services.h"

namespace {

using namespace infantry_detail;

// Shortest reload for an unarmed unit before the random spread, and the answer when there is no
// type record.
constexpr float kUnarmedReloadFloor = 39.0f;

// Observers: aim time by the weapon's delay class, and the factor of the
// experience level 0..8.
constexpr float kObserverBase[3] = {240.0f, 180.0f, 120.0f};
constexpr int32_t kExperienceLevels = 9;
constexpr float kObserverExperience[kExperienceLevels] = {2.0f, 1.4f, 1.0f, 0.85f, 0.7f, 0.6f, 0.55f, 0.5f, 0.45f};

// An id that the weapon table lacks gives the same class as having no weapon.
int32_t WeaponClassOf(int32_t weapon)
{
    if (weapon == kWeaponNone)
        return kWeaponClassNone;
    const WeaponType* type = FindWeaponType(weapon);
    return type != nullptr ? type->weaponClass : kWeaponClassNone;
}

}  // namespace

// Ids below 14 give kind 0, 14 to 24 kind 1, and 25 upwards kind 2.
int32_t SmallArmsFireKind(int32_t smallArmsId)
{
    if (smallArmsId >= 25)
        return 2;
    return smallArmsId >= 14 ? 1 : 0;
}

// Writes the outputs only when it returns true, so callers must set their flags beforehand. Either
// pointer may be null.
bool Infantry::CrewedWeaponTraits(bool* portable, bool* launcher) const
{
    const InfantryType* record = Type();
    if (record == nullptr)
        return false;
    const int32_t weaponClass = WeaponClassOf(record->weapon);
    bool crewed;
    // With a main weapon, every class but these three counts as crewed. Without one, the first
    // figure's weapon kind decides.
    if (record->weapon != kWeaponNone)
        crewed = weaponClass != kWeaponClassArtillery && weaponClass != kWeaponClassFlamethrower &&
                 weaponClass != kWeaponClassSniperRifle;
    else
        crewed = record->figureWeaponKind[0] == 3 || record->figureWeaponKind[0] == 4;
    if (!crewed)
        return false;
    if (portable != nullptr)
        *portable = record->speedClass >= 2;
    if (launcher != nullptr)
        *launcher = record->weapon != kWeaponNone && weaponClass == kWeaponClassRocketLauncher;
    return true;
}

// The return value is the small-arms fire kind and can be nonzero only when there is no main
// weapon. While secondaryWeapon is set, the anti-tank item is reported in place of the main
// weapon.
int32_t Infantry::GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass)
{
    if (secondaryWeapon) {
        if (weaponId != nullptr)
            *weaponId = antiTankItemKind;
        if (weaponClass != nullptr)
            *weaponClass = kWeaponClassRocketLauncher;
        return 0;
    }
    const InfantryType* record = ApparentType(index);
    const int32_t weapon = record != nullptr ? record->weapon : kWeaponNone;
    if (weaponId != nullptr)
        *weaponId = weapon;
    if (weapon == kWeaponNone) {
        if (weaponClass != nullptr)
            *weaponClass = kWeaponClassNone;
        return record != nullptr && record->smallArmsCount > 0 ? SmallArmsFireKind(record->smallArms[0]) : 0;
    }
    if (weaponClass != nullptr)
        *weaponClass = WeaponClassOf(weapon);
    return 0;
}

bool Infantry::HasAntiArmourWeapon()
{
    const InfantryType* record = Type();
    if (record == nullptr || record->weapon == kWeaponNone)
        return false;
    const int32_t c = WeaponClassOf(record->weapon);
    return c == kWeaponClassRocketLauncher || c == kWeaponClassGun || c == kWeaponClassRapidFireGun;
}

// The factor stretches or shrinks the far limit only; a weapon's minimum range stays as it is.
bool Infantry::IsInWeaponRange(float range, bool considerMovement, float factor)
{
    const InfantryType* record = Type();
    if (record == nullptr)
        return false;
    float low = 0.0f;
    float high = 0.0f;
    // On the move a squad reaches 40 and any other such type 0, so for the latter only a range of
    // exactly 0 passes.
    if (considerMovement && speed != 0.0f && record->speedClass < 4) {
        high = record->squadFlag != 0 ? 40.0f : 0.0f;
    } else if (record->weapon != kWeaponNone) {
        const WeaponType* weapon = FindWeaponType(record->weapon);
        if (weapon == nullptr)
            return false;
        low = weapon->minRange;
        high = weapon->maxRange * factor;
    } else {
        int32_t longest = 0;
        for (int32_t i = 0; i < record->smallArmsCount && i < kPerManEntries; ++i) {
            // A weapon with no men left to fire it adds no reach.
            if (menByWeapon[i] == 0)
                continue;
            const SmallArmsType* arms = FindSmallArmsType(record->smallArms[i]);
            if (arms == nullptr)
                continue;
            // Reached on the move only by types of speed class 4 and up, since the first branch
            // takes the slower ones. Weapons of moveFireClass 0 do not count then.
            if (considerMovement && speed != 0.0f && arms->moveFireClass == 0)
                continue;
            if (arms->maxRange > longest)
                longest = arms->maxRange;
        }
        high = factor * static_cast<float>(longest);
    }
    return range >= low && range <= high;
}

// Adds up men times firepower for each small arm. A nonzero raw skips both the movement rules and
// the scaling by fire interval.
float Infantry::FirepowerAtRange(float range, int32_t* outKind, int32_t raw, bool withExperience)
{
    const InfantryType* record = Type();
    if (outKind != nullptr)
        *outKind = 0;
    if (record == nullptr)
        return 0.0f;
    int32_t m = 0;
    if (raw == 0) {
        // A moving unit has no firepower unless its speed class is 4, so the move modes below
        // matter only to a standing unit or to that class.
        if (speed != 0.0f && record->speedClass != 4)
            return 0.0f;
        switch (moveMode) {
        case kMoveSneak:
        case kMoveStayHidden:
        case kMoveCrawl:
            return 0.0f;
        case kMoveRun:
            m = 2;
            break;
        case kMoveFast:
            m = 1;
            break;
        default:
            break;
        }
    }
    float total = 0.0f;
    int32_t kind = 0;
    const int32_t count = record->smallArmsCount < kPerManEntries ? record->smallArmsCount : kPerManEntries;
    for (int32_t i = count - 1; i >= 0; --i) {
        const float f = SmallArmsFirepowerAtRange(record->smallArms[i], range, m);
        if (f > 0.0f) {
            // The kind comes from the first weapon alone, and stays 0 when that weapon has no
            // effect at this range.
            total += static_cast<float>(menByWeapon[i]) * f;
            if (i == 0)
                kind = SmallArmsFireKind(record->smallArms[0]);
        }
    }
    // A fire interval of 30 halves the total; 60 leaves it unchanged.
    if (raw == 0)
        total = total * static_cast<float>(record->fireInterval) / 60.0f;
    if (withExperience)
        total = ExperienceFactor(total, true);
    // Long-range bonus for a unit that has not moved and whose side is not attacking. The curve
    // starts near 1.0 at 300, gives about 1.29 at 900 and meets the flat 1.4 at 1500.
    if (range > 300.0f && kind != 0 && record->speedClass <= 2 && !hasMoved &&
        Context().AttackerSide() != static_cast<int32_t>(SideIndexOf(side))) {
        if (range > 1500.0f)
            total *= 1.4f;
        else
            total *= 0.79212f + 0.00077576f * range - 2.494e-7f * range * range;
    }
    if (outKind != nullptr)
        *outKind = kind;
    return total;
}

// Observers are timed by delay class and experience, other units by weapon and stress. The random
// spread applies to both.
float Infantry::AimTime(bool randomise, bool assumeRanged)
{
    const InfantryType* record = Type();
    float t;
    if (IsArtilleryObserver()) {
        const WeaponType* weapon = FindWeaponType(record->weapon);
        const int32_t delayClass = weapon != nullptr ? weapon->aimingClass : 1;
        // A missing weapon record counts as class 1, so it gives 180, as does a class outside the
        // table. Class 2 at experience level 4 gives 120 * 0.7 = 84, and a weapon of fireClass 2
        // halves that to 42.
        t = delayClass >= 0 && delayClass <= 2 ? kObserverBase[delayClass] : 180.0f;
        const int32_t level = ExperienceLevel();
        if (level >= 0 && level < kExperienceLevels)
            t *= kObserverExperience[level];
        if (weapon != nullptr && weapon->fireClass == 2)
            t *= 0.5f;
    } else {
        // An interval of 9999 is no real time: it marks types that are timed by their main weapon,
        // here and in ReloadTime.
        if (record != nullptr && record->fireInterval == 9999) {
            const int32_t c = WeaponClassOf(record->weapon);
            const bool unranged = rangingCount == 0 && !assumeRanged;
            // An unranged mortar takes 6.0, another unranged weapon 4.5 and a ranged gun 2.5. A
            // rocket launcher takes 4.5 even when ranged.
            if (c == kWeaponClassMortar && unranged)
                t = 6.0f;
            else
                t = 2.5f + (unranged || c == kWeaponClassRocketLauncher ? 2.0f : 0.0f);
        } else if (UsesWeapon95()) {
            t = 5.0f;
        } else {
            t = turnRate != 0.0f && speed == 0.0f && waypointCount > 0 ? 0.2f : 0.1f;
        }
        // Stress 50 makes aiming take 1.5 times as long; observers skip this step.
        t = t * (stress + 100.0f) / 100.0f;
    }
    if (randomise)
        t *= 0.8f + RandomFloat(0.4f);
    return t;
}

// Takes a base time and then applies losses, stress, the unarmed minimum and the random spread, in
// that order. Observers keep the plain fire interval as their base and are not slowed by losses.
float Infantry::ReloadTime(bool randomise, bool ignoreTarget)
{
    const InfantryType* record = Type();
    if (record == nullptr)
        return kUnarmedReloadFloor;
    float t = static_cast<float>(record->fireInterval);
    if (!IsArtilleryObserver()) {
        if (UsesWeapon95()) {
            t = 20.0f;
        } else if (record->fireInterval == 9999) {
            const WeaponType* weapon = FindWeaponType(record->weapon);
            const float shell = weapon != nullptr ? weapon->shellWeight[0] : 0.0f;
            // The leading :: is needed, as the method of the same name would otherwise hide the
            // free function.
            t = ::ReloadTime(record->weapon, WeaponClassOf(record->weapon), shell, ExperienceLevel()) * 0.8f;
            // With randomise set, one reload in four is replaced by a time of 30 or more;
            // otherwise weapons with this flag take 1.6 times as long.
            if (weapon != nullptr && (weapon->weaponFlags & 8) != 0) {
                if (randomise && RandomInt(4) == 0)
                    t = 30.0f + RandomFloat(30.0f);
                else
                    t *= 1.6f;
            }
        } else if (target != nullptr && !ignoreTarget) {
            t *= FireRateFactor();
        }
        bool portable = false;
        if (casualties > 0 && CrewedWeaponTraits(&portable, nullptr)) {
            const int32_t left = MenRemaining();
            // A weapon that is not portable slows with each man lost: 4 left of 8 gives sqrt(9 /
            // 4) = 1.5. A portable one slows only when a single man is left. Taking at least 1 man
            // avoids a division by zero.
            if (!portable)
                t *= std::sqrt(static_cast<float>(record->men + 1) / static_cast<float>(left > 1 ? left : 1));
            else if (left == 1)
                t *= 2.0f;
        }
    }
    // Stress weighs more here than in AimTime: 50 gives a factor of 1.6.
    t = t * (1.2f * stress + 100.0f) / 100.0f;
    // Applied before the random spread, so a randomised time can still come out below the minimum.
    if (IsUnarmed() && t < kUnarmedReloadFloor)
        t = kUnarmedReloadFloor;
    if (randomise)
        t *= 0.8f + RandomFloat(0.4f);
    return t;
}

// Multiplies the reload interval, so a smaller factor means faster fire. A near target and an
// exposed moving one each give a factor, and the smaller of the two is used.
float Infantry::FireRateFactor()
{
    if (target == nullptr)
        return 1.0f;
    float f = 1.0f;
    float d = DistanceToUnit(target);
    if (d < 120.0f) {
        if (d < 10.0f)
            d = 10.0f;
        // Runs from about 0.25 at distance 10 to 1.0 at 120, where it joins the unchanged rate
        // without a jump.
        f = 0.00682f * d + 0.18182f;
    }
    // The exposure bonus is only for moving, unarmoured targets within 600; at stress 100 it would
    // have no effect.
    if (stress >= 100.0f || d >= 600.0f || !IsInMotion(*target) || target->IsArmoured(0))
        return f;
    int32_t weaponClass = kWeaponClassNone;
    const int32_t fireKind = GetWeapon(0, nullptr, &weaponClass);
    if (weaponClass != kWeaponClassNone)
        return f;
    // Small arms of a nonzero fire kind keep the bonus out to 600, the others to 200.
    const float R = fireKind != 0 ? 600.0f : 200.0f;
    if (d >= R)
        return f;
    // Judged from the ground here, whatever floor the team fires from.
    BattleMap* map = Context().CurrentMap();
    const float ground = map != nullptr ? GroundHeightHere(*map) : 0.0f;
    const float e = target->ExposureAt(x, y, ground, true, false, false, 0);
    if (!(e > 1.0f))
        return f;
    // An exposure of 2.1 gives k = 3. Beyond a third of R the part above 1 fades: the multiplier
    // is 1 at R / 3 and 0 at R, so there is no step at either end.
    float k = 1.0f + (2.0f * e - 2.0f) / 1.1f;
    if (d > R / 3.0f)
        k = 1.0f + (k - 1.0f) * (1.0f - d / R) * 1.5f;
    // Only the unstressed share gains from k: stress 20 with k = 2 gives (20 + 40) / 100 = 0.6.
    const float g = (stress + (100.0f - stress) / k) / 100.0f;
    return g < f ? g : f;
}

// A nonzero fire kind from GetWeapon is enough by itself. Otherwise a main weapon is needed, and
// unless anyWeapon is set its class must not be one of the four below.
bool Infantry::HasStandardWeapon(bool anyWeapon)
{
    int32_t weapon = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    if (GetWeapon(0, &weapon, &weaponClass) != 0)
        return true;
    if (weapon == kWeaponNone)
        return false;
    if (anyWeapon)
        return true;
    return weaponClass != kWeaponClassRocketLauncher && weaponClass != kWeaponClassArtillery &&
           weaponClass != kWeaponClassFlamethrower && weaponClass != kWeaponClassSniperRifle;
}

bool Infantry::IsUnarmed()
{
    return ammunition[kAmmoHe] == 0 && !HasWeapon(0) && !IsArtilleryObserver();
}

// An unarmed unit counts as supplied although its ammunition is zero; ChooseAmmunition matches
// this by giving it kAmmoHe.
bool Infantry::HasAmmunition()
{
    return IsUnarmed() || Unit::HasAmmunition();
}

int32_t Infantry::ChooseAmmunition(Unit* forTarget, bool allowSmoke)
{
    if (areaFireVariant && forTarget == nullptr && allowSmoke) {
        if (ammunition[kAmmoSmoke] != 0)
            return kAmmoSmoke;
        // An observer with no smoke rounds can still call for smoke as long as it has high
        // explosive left.
        if (IsArtilleryObserver() && ammunition[kAmmoHe] != 0)
            return kAmmoSmoke;
        return kAmmoNone;
    }
    if (secondaryWeapon)
        return kAmmoHeat;
    // Keeps the current kind for the current target while rounds remain and smoke is not ruled
    // out. The range test must come before ammunitionKind is used as an index.
    if (forTarget == target && ammunitionKind >= 0 && ammunitionKind < kAmmoKinds &&
        (allowSmoke || ammunitionKind != kAmmoSmoke) && ammunition[ammunitionKind] != 0)
        return ammunitionKind;
    if (IsUnarmed())
        return kAmmoHe;
    return Unit::ChooseAmmunition(forTarget, allowSmoke);
}

bool Infantry::FireIsVisible()
{
    // Mortar fire gives nothing away by itself: it shows only when the unit is already spotted.
    if (MainWeaponClass() == kWeaponClassMortar)
        return spotLevel >= kSpotClassKnown && IsSpotted();
    return Unit::FireIsVisible();
}

bool Infantry::CanBearOnPoint(float px, float py)
{
    return IsHalted() || IsPointInArc(heading, 25.0f, px, py);
}

bool Infantry::CanFireAtPoint(float px, float py, int32_t mode)
{
    // The reach before the sight: it costs no trace.
    const auto reaches = [&] {
        const float d = DistanceToPoint(px, py);
        // A squad reaches 50 without any item. Beyond that it needs at least one anti-tank item,
        // and that item's range is the limit.
        if (IsSquad()) {
            if (d <= 50.0f)
                return true;
            const WeaponType* item = FindWeaponType(antiTankItemKind);
            return antiTankItems > 0 && item != nullptr && d <= item->maxRange;
        }
        const InfantryType* record = ApparentType(mode);
        if (record == nullptr || record->weapon == kWeaponNone)
            return false;
        const WeaponType* weapon = FindWeaponType(record->weapon);
        return weapon != nullptr && d <= weapon->maxRange;
    };
    return reaches() && TraceSightToPoint(px, py);
}

bool Infantry::CanSeePoint(float px, float py)
{
    if (Unit::CanSeePoint(px, py))
        return true;
    // A mortar may use its commander's sight. The commander can be null, for example after
    // ClearTargets.
    return MainWeaponClass() == kWeaponClassMortar && commander != nullptr && commander->TraceSightToPoint(px, py);
}

bool Infantry::CheckNearestEnemy()
{
    if (!Unit::CheckNearestEnemy() || carrier != nullptr)
        return false;
    // A unit with a weapon reacts only while its morale level is below pinned; one without a
    // weapon reacts at any level.
    return !HasWeapon(0) || MoraleLevel() < kMoralePinned;
}

// --- The scans of the decision

bool IsVehicleInPath(Unit* vehicle, Unit* unit)
{
    if (vehicle == nullptr || unit == nullptr || !vehicle->inPlay || !vehicle->IsArmoured(0))
        return false;
    // The vehicle this infantry means to board is expected to come close, so it is no threat.
    const auto* infantry = InfantryOf(unit);
    if (infantry != nullptr && infantry->boardingTarget == vehicle)
        return false;
    if (!IsInMotion(*vehicle))
        return false;
    if (!vehicle->IsPassableAt(unit->x, unit->y, true))
        return false;
    // The reach grows with speed: 200 times its absolute value, so speed 0.5 gives 100.
    if (!(vehicle->DistanceToUnit(unit) < 5.0f * std::fabs(vehicle->speed) * 40.0f))
        return false;
    // For a reversing vehicle the angle is measured from the rear: 170 becomes 10 and falls within
    // the 15 allowed.
    float angle = vehicle->BearingToUnit(unit, false, true);
    if (vehicle->IsReversing())
        angle = 180.0f - angle;
    return angle <= 15.0f;
}

namespace {

// Fortifications and aircraft take no part in the close scans.
bool IsCloseScanCandidate(Unit* candidate, Unit* unit)
{
    return candidate != unit && candidate->kind != kUnitKindFortification && candidate->kind != kUnitKindAircraft &&
           candidate->inPlay && candidate->MoraleLevel() < kMoralePanicked && !candidate->HasSurrendered();
}

}  // namespace

bool IsEnemyClose(Unit* candidate, Unit* unit)
{
    if (candidate == nullptr || unit == nullptr || candidate->side == unit->side ||
        !IsCloseScanCandidate(candidate, unit))
        return false;
    const float d = candidate->DistanceToUnit(unit);
    if (d > 60.0f)
        return false;
    // Up to 30 the enemy is close even unseen; between 30 and 60 it needs a line of sight.
    return d <= 30.0f || candidate->TraceSightToUnit(unit, nullptr);
}

bool IsFriendClose(Unit* candidate, Unit* unit)
{
    if (candidate == nullptr || unit == nullptr || candidate->side != unit->side ||
        !IsCloseScanCandidate(candidate, unit))
        return false;
    if (candidate->DistanceToUnit(unit) > 30.0f)
        return false;
    // Thins out the costly sight traces: about one nearby friend in six gets further. The distance
    // test comes first, so far units use no random number.
    if (RandomInt(6) != 0)
        return false;
    return candidate->TraceSightToUnit(unit, nullptr);
}

// Starts from the unit's own men, adds friends and subtracts enemies divided by a scale. A larger
// scale therefore makes enemies count for less.
Infantry::LocalBalanceResult Infantry::LocalBalance(int32_t level)
{
    LocalBalanceResult result;
    result.balance = static_cast<float>(MenRemaining());
    float scale = static_cast<float>(SkillLevel(0)) * 0.5f + 2.0f;
    // Being housed cuts the scale to a fifth, so each enemy weighs five times as much.
    if (housing != nullptr)
        scale *= 0.2f;
    if (level == 3)
        scale *= 2.0f;
    else if (level == 4)
        scale *= 1.66f;
    else if (level == 5)
        scale *= 1.33f;
    // With skill 2, no housing, a level outside 3 to 5 and side strength 1, the scale is 3 * 1.25
    // = 3.75.
    scale = scale * 1.25f * Context().SideStrength(SideIndexOf(side));
    // A side with nothing left would divide by zero below.
    const float enemyScale = scale < 0.01f ? 0.01f : scale;
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return result;
    for (int32_t i = 0; i < units->Count(); ++i)
        AddToLocalBalance(ListUnitAt(*units, i), this, enemyScale, result);
    return result;
}

// Adds one unit's weight to the result, fading with distance. Enemies count within 75 and need
// sight and steady morale; friends count within 100 without a sight test.
void AddToLocalBalance(Unit* candidate, Infantry* unit, float enemyScale, Infantry::LocalBalanceResult& result)
{
    if (candidate == nullptr || candidate == unit || !candidate->inPlay ||
        candidate->kind == kUnitKindFortification || candidate->kind == kUnitKindAircraft ||
        candidate->HasSurrendered())
        return;
    const bool enemy = candidate->side != unit->side;
    float w;
    if (candidate->IsVehicle()) {
        // An armed and armoured vehicle weighs 40, an armed one 20 and an unarmed one 5; other
        // units weigh one per man.
        if (candidate->HasWeapon(enemy ? 1 : 0))
            w = candidate->IsArmoured(enemy ? 1 : 0) ? 40.0f : 20.0f;
        else
            w = 5.0f;
    } else {
        w = static_cast<float>(candidate->MenRemaining());
    }
    float d = candidate->DistanceToUnit(unit);
    if (enemy) {
        // An enemy aiming at this unit, or any enemy once it has surrendered, is treated as three
        // times nearer: 200 becomes 66 and falls within the limit.
        if (candidate->target == unit || unit->surrendered)
            d *= 0.33f;
        if (!(d < 75.0f) || candidate->MoraleLevel() >= kMoralePanicked || !candidate->TraceSightToUnit(unit, nullptr))
            return;
        // Full weight up to 5, then a straight fall to nothing at 75; at 40 half the weight is
        // left.
        if (d > 5.0f)
            w = w * (75.0f - d) / 70.0f;
        result.balance -= w / enemyScale;
        // The distance here is already shortened. Infantry replaces an earlier choice, while
        // another unit is taken only if there is none yet, so the last fitting infantry in the
        // list wins.
        if (candidate->target == unit && d <= 40.0f + RandomFloat(10.0f) &&
            (candidate->IsInfantry() || result.capturer == nullptr))
            result.capturer = candidate;
        return;
    }
    if (!(d < 100.0f))
        return;
    // Ten men at distance 50 add 5, or 2.5 when panicked.
    float gain = w * (100.0f - d) / 100.0f;
    if (candidate->MoraleLevel() >= kMoralePanicked)
        gain *= 0.5f;
    result.balance += gain;
}
