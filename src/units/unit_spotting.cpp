/*
 * Works out how well the other side perceives a unit and keeps the answer in its spotLevel.
 * UpdateSpotting counts down to a pass, gets a level, then applies gains first and losses second.
 * Observers are asked through a shared SpotContext: SpreadFiringSignature fills in the hearing and
 * sight ranges, ObserverSpotLevelCallback drops those who cannot watch, and ObserverSpotLevel
 * raises the context's best level. A unit lost from view can go on being shown at a false position
 * until that place itself is seen.
 */
#include <algorithm>
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_options.h"
#include "units/database_records.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kUncertaintyNone = 0;
constexpr int32_t kUncertaintyPartial = 1;
constexpr int32_t kLightDusk = 1;
constexpr int32_t kLightNight = 2;
constexpr int32_t kWeatherRain = 2;
constexpr int32_t kWeatherThickFog = 4;
constexpr int32_t kWeatherSnow = 5;
constexpr int32_t kGroundFirstSnow = 6;
constexpr int32_t kGroundLastSnow = 8;
constexpr int32_t kArmourCallOut = 13;
// A rocket launcher whose report carries little (bit 2 of its flags).
constexpr uint16_t kQuietLauncherFlag = 0x4;

// How far a unit that has just fired is heard and seen, by the class of its
// weapon.
struct FiringSignature {
    float hearing;
    float sight;
};

// Ranges are plain distances before light, ground and weather are applied. Only the weapon in slot
// 0 counts.
FiringSignature SignatureOfWeapon(Unit& unit)
{
    int32_t weaponId = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    unit.GetWeapon(0, &weaponId, &weaponClass);
    const WeaponType* weapon = FindWeaponType(weaponId);
    switch (weaponClass) {
    case kWeaponClassRocketLauncher:
        if (weapon != nullptr && (weapon->weaponFlags & kQuietLauncherFlag) != 0)
            return {50.0f, 30.0f};
        return {600.0f, 300.0f};
    case kWeaponClassGun:
    case kWeaponClassRapidFireGun: {
        // Louder and brighter with the weight of the shell.
        int32_t ammo = unit.ammunitionKind;
        // Keeps the index inside shellWeight when no usable kind is loaded.
        if (ammo < 0 || ammo >= kAmmoKinds)
            ammo = kAmmoHe;
        float w = 0.0f;
        if (weapon != nullptr) {
            w = weapon->shellWeight[ammo];
            if (w == 0.0f)
                w = weapon->shellWeight[kAmmoAp];
        }
        // A weight of 1 gives 1600 and 175, a weight of 10 about 3081 and 420. With no weapon
        // record the weight stays 0 and both ranges come out as 0.
        const auto hearing = static_cast<float>(1600.0 * std::pow(static_cast<double>(w), 0.28455));
        const auto sight = static_cast<float>(175.0 * std::pow(static_cast<double>(w), 0.38));
        return {hearing, sight};
    }
    case kWeaponClassMortar:
        return {200.0f, 200.0f};
    case kWeaponClassArtillery:
        return {30.0f, 0.0f};
    case kWeaponClassFlamethrower:
        return {200.0f, 400.0f};
    case kWeaponClassSniperRifle:
        return {400.0f, 100.0f};
    case 8:
        return {50.0f, 30.0f};
    default:
        // German small arms flash less by day.
        if (unit.IsGerman() && unit.Context().LightCondition() == 0)
            return {600.0f, 125.0f};
        return {600.0f, 250.0f};
    }
}

bool IsCasemate(Unit& unit)
{
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    return vehicle != nullptr && vehicle->IsCasemate();
}

}  // namespace

void Unit::UpdateSpotting()
{
    UnitServices& services = Context();
    const int32_t uncertainty = services.FogOfWar();
    // Without fog the unit is known outright, and any false position is dropped with it.
    if (uncertainty == kUncertaintyNone) {
        spotLevel = kSpotIdentified;
        shownElsewhere = false;
        hiddenFlag = false;
        return;
    }
    if (!inPlay && !RemainsWhenLost())
        return;
    if (IsRiding(false))
        return;

    // A countdown of 3 lets two calls return and the third go on; 0 or 1 goes on at once.
    if (--spottingCountdown > 0)
        return;
    ResetSpottingCountdown();

    // Only every third pass asks every observer afresh; the passes between
    // may only lower the level.
    const bool fullPass = spottingCycle == 0;
    int32_t level;
    // The cycle runs 0, 2, 1 and back to 0. A unit at kSpotNone skips the two lesser passes, so it
    // can be newly noticed only on a full one.
    if (fullPass) {
        spottingCycle = 2;
        level = ComputeSpottedLevel(false, nullptr);
    } else {
        --spottingCycle;
        if (spotLevel == kSpotNone)
            return;
        level = std::min(ComputeSpottedLevel(false, nullptr), spotLevel);
    }
    // Partial uncertainty knows no steps between unseen and identified, so the contact offset
    // below is not drawn in that mode.
    if (uncertainty == kUncertaintyPartial && level >= kSpotContact)
        level = kSpotIdentified;

    if (level > kSpotNone) {
        if (shownElsewhere) {
            shownElsewhere = false;
            gUnitStateChanged = true;
        } else {
            hiddenFlag = false;
        }
    }

    if (level > spotLevel) {
        // Tests the crossing into kSpotClassKnown, so a later step up to identified does not bring
        // a second shout.
        if (level >= kSpotClassKnown && spotLevel < kSpotClassKnown && IsArmoured(true) && !IsCasemate(*this)) {
            // One enemy infantry unit that sees the armour calls it out.
            if (HandleList* units = services.CurrentUnitList(); units != nullptr) {
                int32_t eligible = 0;
                for (int32_t i = 0; i < units->Count(); ++i) {
                    auto* u = ListUnitAt(*units, i);
                    if (u != nullptr && !IsUnseenByEnemyInfantry(u, this))
                        ++eligible;
                }
                if (eligible > 0) {
                    // The second loop must apply the same test as the count above, or the pick
                    // could miss. With three eligible units and a pick of 1, the first lowers it
                    // to 0 and the second shouts.
                    int32_t pick = RandomInt(eligible);
                    for (int32_t i = 0; i < units->Count(); ++i) {
                        auto* u = ListUnitAt(*units, i);
                        if (u == nullptr || IsUnseenByEnemyInfantry(u, this))
                            continue;
                        if (pick-- == 0) {
                            u->MaybeShout(kArmourCallOut, 75, 0.0f, 2.0f);
                            break;
                        }
                    }
                }
            }
        }
        if (level == kSpotContact && spotLevel == kSpotNone) {
            // A draw of 0 to 80 becomes -40 to 40, which fits the signed byte. It is drawn only on
            // the step from nothing to contact, so the marker does not jump while the contact
            // lasts.
            contactJitterX = static_cast<int8_t>(RandomInt(81) - 40);
            contactJitterY = static_cast<int8_t>(RandomInt(81) - 40);
        }
        // Only a higher level is stored. An identified unit now merely seen stays identified; the
        // level falls only when the result is kSpotNone.
        spotLevel = level;
        gUnitStateChanged = true;
    }

    // A unit out of play keeps its last level, so what remains of it does not vanish from view.
    if (level == kSpotNone && inPlay) {
        ReleaseAsTarget(true, false, false);
        if (spotLevel == kSpotContact) {
            spotLevel = kSpotNone;
            gUnitStateChanged = true;
        } else if (IsSpotted()) {
            // A surrendered unit is simply lost from view and leaves no false position behind.
            if (HasSurrendered()) {
                spotLevel = kSpotNone;
            } else {
                // The enemy goes on seeing it where it was last seen.
                shownElsewhere = true;
                falseX = x;
                falseY = y;
            }
            gUnitStateChanged = true;
        }
    }

    // Once the enemy sees the place where it believes the unit to be, it
    // knows the unit is gone from there.
    if (fullPass && shownElsewhere && ComputeSpottedLevel(true, nullptr) > kSpotNone) {
        shownElsewhere = false;
        hiddenFlag = true;
        gUnitStateChanged = true;
    }
}

// Returns the best level reached by the given observer, or by the whole current list when observer
// is null. The factor scales the observed unit's threat range.
int32_t Unit::SpreadFiringSignature(float hearing, float factor, Unit* observer)
{
    float sight = 0.0f;
    if (countdown > 0) {
        const FiringSignature signature = SignatureOfWeapon(*this);
        sight = signature.sight;
        const int32_t light = Context().LightCondition();
        // A flash seen at 250 by day carries to 375 at dusk and 625 at night.
        if (light == kLightDusk)
            sight *= 1.5f;
        else if (light == kLightNight)
            sight *= 2.5f;
        // The louder source wins; the two ranges are not added.
        hearing = std::max(hearing, signature.hearing);
    }

    SpotContext context;
    context.hearing = hearing;
    context.sight = sight;
    context.factor = factor;
    context.observed = this;
    if (observer != nullptr) {
        ObserverSpotLevelCallback(observer, context);
    } else if (HandleList* units = Context().CurrentUnitList(); units != nullptr) {
        for (int32_t i = 0; i < units->Count(); ++i) {
            if (auto* u = ListUnitAt(*units, i); u != nullptr)
                ObserverSpotLevelCallback(u, context);
        }
    }
    return context.best;
}

void Unit::ObserverSpotLevelCallback(Unit* observer, SpotContext& context)
{
    Unit* observed = context.observed;
    if (observer == observed || observer->kind == kUnitKindFortification || observer->kind == kUnitKindAircraft)
        return;
    // Panicked, surrendered or absent units observe nothing, so they cannot hold a unit in view.
    if (!observer->inPlay || observer->MoraleLevel() >= kMoralePanicked || observer->HasSurrendered())
        return;
    // A unit that gave itself up is watched by its own side too.
    if (observer->side == observed->side && !observed->HasSurrendered())
        return;
    observer->ObserverSpotLevel(context);
}

// Runs on the observer. It builds a sight and a hearing range, turns each into a level by
// distance, and lets the higher one count.
void Unit::ObserverSpotLevel(SpotContext& context)
{
    UnitServices& services = Context();
    Unit* observed = context.observed;
    const float limit = services.VisibilityLimit();

    const float d = DistanceToUnit(observed);
    float v = std::min(observed->ThreatTo(this) * context.factor, limit);

    // The flash extends an existing view only: with v at 0 there is no sight range, however bright
    // the shot.
    float sight = v != 0.0f ? context.sight + v : 0.0f;
    float hearing = context.hearing;
    const float sightBefore = sight;
    AdjustTargeting(observed, sight, hearing);
    // Only the flash may carry sight past the visibility limit.
    sight = std::min(sight, limit + context.sight);
    // Scales v by the same ratio as sight. With a flash of 300 and v of 200, halving sight from
    // 500 to 250 brings v to 100. The test avoids dividing by zero.
    if (sightBefore != 0.0f)
        v = v * sight / sightBefore;

    const int32_t e = ExperienceLevel();
    const int32_t ground = services.GroundCondition();
    // Ground and weather multiply: rain over snow leaves 0.7 * 0.6 = 0.42 of the hearing range.
    if (ground >= kGroundFirstSnow && ground <= kGroundLastSnow)
        hearing *= 0.7f;
    switch (services.Weather()) {
    case kWeatherRain:
        hearing *= 0.6f;
        break;
    case kWeatherThickFog:
        hearing *= 0.8f;
        break;
    case kWeatherSnow:
        hearing *= 0.7f;
        break;
    default:
        break;
    }

    // The flash weighs only a sixth here. Without one, near is 0.7 of sight; with sight 500 and v
    // 200 it is 175.
    const auto near = static_cast<float>(0.7 * (sight + 5.0 * v) / 6.0);
    const auto fe = static_cast<float>(e);

    int32_t sightLevel = kSpotNone;
    if (d <= sight) {
        if (observed->IsVehicle() && IsVehicle() && (IsSupportWeapon() || HasGun(false))) {
            // Experience 0 gives 0.2, 4 gives about 0.82 and 7 about 0.95. In this case anything
            // within sight is at least class-known.
            const auto k = static_cast<float>(0.2 + 0.217 * fe - 0.0156 * fe * fe);
            sightLevel = near * k >= d ? kSpotIdentified : kSpotClassKnown;
        } else if (observed->IsVehicle()) {
            // At experience 0 with sight 500 and no flash, k is 0.2: identified up to 70, class
            // known up to 250, and merely seen beyond.
            auto k = static_cast<float>(0.2 + 0.125 * fe);
            if (IsSupportWeapon())
                k *= 0.5f;
            if (near * k >= d)
                sightLevel = kSpotIdentified;
            else if (2.5f * sight * k >= d)
                sightLevel = kSpotClassKnown;
            else
                sightLevel = kSpotSeen;
        } else {
            // Smaller than for vehicles: experience 4 gives about 0.275, so with sight 500 and no
            // flash identification ends near 96 and class near 275.
            auto k = static_cast<float>(0.1077 + 0.04182 * fe);
            if (IsSupportWeapon())
                k *= 0.4f;
            if (near * k >= d)
                sightLevel = kSpotIdentified;
            else if (2.0f * sight * k >= d)
                sightLevel = kSpotClassKnown;
            else
                sightLevel = kSpotSeen;
        }
        if (services.LightCondition() == kLightNight && sightLevel > kSpotClassKnown && d > 100.0f)
            sightLevel = kSpotClassKnown;
        // Distances past the limit are in reach only through the flash, which shows that something
        // is there but not what.
        if (sightLevel > kSpotSeen && d > limit)
            sightLevel = kSpotSeen;
    }

    int32_t hearingLevel = kSpotNone;
    if (d <= hearing) {
        // Sound alone gives a bare contact if sight covers no more than half the distance: at 400,
        // a sight range of 200 is still too short.
        if (sight <= d / 2.0f)
            hearingLevel = kSpotContact;
        else if (observed->IsInfantry() && observed->countdown > 0 && e >= 2)
            hearingLevel = kSpotClassKnown;
        else
            hearingLevel = kSpotSeen;
    }

    int32_t level = std::max(sightLevel, hearingLevel);
    // Holding a unit is easier than finding it: its old level lasts up to twice the sight range,
    // and a contact up to 1.2 times the hearing range.
    if (level <= kSpotContact && observed->IsSpotted() && d <= 2.0f * sight)
        level = observed->spotLevel;
    else if (level == kSpotNone && d <= 1.2f * hearing && observed->spotLevel == kSpotContact)
        level = kSpotContact;
    // Observers share the context, so a weaker observer must not lower the result.
    context.best = std::max(context.best, level);
}

void Unit::AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange)
{
    // Changes both ranges in place. The observer's own target is seen twice as far, even while it
    // is firing.
    if (observed == target) {
        sightRange *= 2.0f;
    } else if (countdown > 0) {
        // Busy firing elsewhere: eyes on the own target.
        float tx = 0.0f;
        float ty = 0.0f;
        if (TargetPosition(&tx, &ty, nullptr)) {
            const float dx = observed->x - tx;
            const float dy = observed->y - ty;
            // Things within 50 of the point under fire keep their full sight range.
            if (std::sqrt(dx * dx + dy * dy) > 50.0f)
                sightRange *= 0.5f;
        }
    }
    // A recentFire of 5000 halves hearing; from 10000 on nothing is heard.
    if (recentFire > 0)
        hearingRange *= std::max(0.0f, 1.0f - 0.0001f * static_cast<float>(recentFire));
    if (stress > 0.0f) {
        const float p = std::min(stress, 200.0f);
        // Stress 100 leaves about 0.41 and 200 about 0.19. The curve would turn upward again near
        // 212, so the cap at 200 keeps more stress from improving the senses.
        const auto f = static_cast<float>(1.0 - 0.0077091 * p + 0.000018182 * p * p);
        sightRange *= f;
        hearingRange *= f;
    }
}

bool Unit::IsUnseenByEnemyInfantry(Unit* element, Unit* unit)
{
    // Also true for friends and non-infantry, so a false result means enemy infantry with a clear
    // line. The sight trace runs last, after the cheap tests.
    return element->side == unit->side || !element->IsInfantry() || !element->TraceSightToUnit(unit, nullptr);
}
