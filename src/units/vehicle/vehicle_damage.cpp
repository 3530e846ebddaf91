/*
 * Turns hits on a vehicle into lasting damage, crew losses, bailing out, fire and removal from
 * play. CheckRunningGearHit rolls for damage and passes a success to ApplyDamage, while
 * TakeMineHit goes straight to ApplyDamage and ApplyCrewHit. ApplyCrewHit settles the vehicle's
 * state first, then the casualties, then whether the crew leaves, and last the sounds, explosion
 * and hatches, as each step reads what the earlier ones set. KnockOut is a shorter path to a lost
 * vehicle that skips those rolls, and Eliminate credits the shooter before handing over to the
 * base class.
 */
#include <cmath>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kSoundOnFire = 5;
constexpr int32_t kSoundImmobilised = 18;
constexpr float kShockSeconds = 30.0f;
// A running-gear hit spreads its force over no more than this weight.
constexpr float kRunningGearWeightCap = 50.0f;

void HurtCarried(Unit* unit, float chance)
{
    if (unit != nullptr)
        unit->ApplyPassengerHit(chance);
}

}  // namespace

// Any location other than the running gear counts as a gun hit. Each kind of damage is reported
// once: a repeat finds its flag set and only marks the state as changed.
void Vehicle::ApplyDamage(int32_t location)
{
    UnitServices& services = Context();
    if (location == kHitRunningGear) {
        if (!immobilised) {
            immobilised = true;
            // Dropping the waypoints ends the current route, which the vehicle can no longer
            // follow.
            waypointCount = 0;
            if (inPlay)
                RecordSoundEvent(kSoundImmobilised);
            services.SetHitOutcome(kOutcomeImmobilised, true);
        }
    } else if (!gunDestroyed) {
        gunDestroyed = true;
        turretTurnStep = 0.0f;
        CancelFire(false);
        services.SetHitOutcome(kOutcomeGunDisabled, true);
    }
    stateChanged = true;
}

// Scales the chance in place by type class. The result may pass 1, which the caller's roll simply
// treats as a hit.
void Vehicle::ImmobilisationFactor(float& chance, bool smallArms)
{
    switch (Type().typeClass) {
    case 0:
        chance = chance * 3.0f;
        break;
    case 1:
        chance = chance * 2.5f;
        break;
    case 2:
        chance = chance * 2.0f;
        break;
    case 3:
        chance = chance * 1.5f;
        break;
    case 4:
        if (smallArms)
            chance = 0.0f;
        break;
    case 5:
        chance = 0.0f;
        break;
    default:
        break;
    }
}

void Vehicle::CheckRunningGearHit(float strength, int32_t location, float scale)
{
    float w = static_cast<float>(Type().weight);
    if (location == kHitRunningGear && w > kRunningGearWeightCap)
        w = kRunningGearWeightCap;
    // With strength 60, weight 80 and scale 1, a running-gear hit caps the weight at 50 and gives
    // 84 / 120 = 0.7 before the class factor. A gun hit keeps the full 80 and gives 84 / 150 =
    // 0.56, then 0.42 after the 0.75.
    float p = 1.4f * strength / (w + 70.0f) * scale;
    if (location == kHitRunningGear)
        ImmobilisationFactor(p, false);
    else
        p = p * 0.75f;
    if (RandomFraction() < p)
        ApplyDamage(location);
}

void Vehicle::ApplyCrewHit(bool knockOut, bool setOnFire, bool explode, float crewChance, bool gunCrewHit,
                           bool singleDraw, float bailChance)
{
    const VehicleType& t = Type();
    if (setOnFire) {
        // Fire implies a knock-out. For a boat the fire is cleared again below, but the knock-out
        // stands.
        burningWreck = true;
        knockOut = true;
    }
    // Boats sink rather than burn.
    if (IsBoat()) {
        burningWreck = false;
        explode = false;
    }
    if (knockOut)
        knockedOut = true;

    bool added = false;
    if (MenRemaining() > 0) {
        const int32_t before = casualties;
        // Worked out before the loop because the loop itself raises casualties; each man left gets
        // one roll.
        const int32_t draws = singleDraw ? 1 : t.crewSize - casualties;
        for (int32_t i = 0; i < draws; ++i)
            if (RandomFraction() < crewChance)
                ++casualties;
        if (casualties > before) {
            added = true;
            // A last man left counts as gun crew too, so a hit elsewhere then shocks both gun and
            // driver.
            if (gunCrewHit || MenRemaining() == 1) {
                gunCrewShock = kShockSeconds;
                turretTurnStep = 0.0f;
                CancelFire(false);
            }
            if (!gunCrewHit) {
                driverShock = kShockSeconds;
                JoltTurnRate();
            }
            if (MenRemaining() <= 0)
                knockOut = true;
            if (!buttonedUp)
                MaybeShout(3, 100, 0.0f, 0.5f);
        }
        if (!singleDraw) {
            for (Unit* carried : {towedUnit, passenger}) {
                if (carried == nullptr)
                    continue;
                // An explosion reaches whatever is towed or carried; otherwise only units that are
                // riding share the crew's risk.
                if (explode)
                    HurtCarried(carried, 1.0f);
                else if (carried->IsRiding(true))
                    HurtCarried(carried, crewChance);
            }
        }
    }

    bool abandon = false;
    if (knockOut) {
        abandon = true;
    } else if (casualties >= (IsCasemate() ? 3 : 2)) {
        abandon = true;
    } else if (casualties >= t.crewSize - 1 && HasWeapon(0)) {
        abandon = true;
    } else if (singleDraw || IsCasemate() || crewChance <= 0.0f) {
        abandon = false;
    } else if (RandomFraction() < bailChance || !IsArmoured(0)) {
        // Crew of 4, crewChance 0.4 and experience level 3 give 0.4 * 2 * 0.6 = 0.48. A fresh
        // casualty lifts it to 0.78, and immobilisation to 0.93; a destroyed gun adds 0.2 instead
        // of that 0.15, not on top.
        float p = crewChance * static_cast<float>(std::sqrt(static_cast<double>(t.crewSize))) *
                  (1.2f - 0.2f * static_cast<float>(ExperienceLevel()));
        if (added)
            p = p + 0.3f;
        if (gunDestroyed)
            p = p + 0.2f;
        else if (immobilised)
            p = p + 0.15f;
        abandon = RandomFraction() < p;
    }
    // A boat's crew stays aboard unless the boat is lost.
    if (abandon && !(IsBoat() && !knockedOut))
        DismountCrew(true);

    if (knockOut && burningWreck) {
        RecordSoundEvent(kSoundOnFire);
        if (explode) {
            RecordExplosionSound(0, kWeaponNone, kAmmoHe, x, y);
            const float size = 50.0f + RandomFloat(20.0f);
            if (BattleEvent* event = Context().NewBattleEvent(0)) {
                const float ground = Elevation();
                event->kind = kBattleEventShot;
                event->x = x;
                event->y = y;
                event->z = ground;
                event->shot.shooter = this;
                event->shot.target = this;
                event->shot.endX = x;
                event->shot.endY = y;
                event->shot.endZ = ground;
                event->shot.burstSize = size;
                event->shot.alwaysVisible = !dugIn;
            }
        }
    } else if (inPlay && !buttonedUp && HasHatches(nullptr)) {
        bool close = casualties > 0;
        if (!close) {
            // Without a casualty, the crew closes up only when the risk passes a random threshold,
            // which starts far lower for a vehicle with a weapon in slot 0.
            const float threshold = HasWeapon(0) ? 0.005f + RandomFloat(0.03f) : 0.12f + RandomFloat(0.1f);
            close = crewChance > threshold;
        }
        if (close)
            ToggleButtonedUp();
    }
    stateChanged = true;
}

void Vehicle::KnockOut()
{
    if (IsCasemate())
        burningWreck = true;
    else if (!burningWreck)
        wrecked = true;
    // Read once up front, since the loop adds to casualties.
    const int32_t crew = MenRemaining();
    for (int32_t i = 0; i < crew; ++i)
        if (RandomFraction() < 0.5f)
            ++casualties;
    HurtCarried(towedUnit, 0.5f);
    HurtCarried(passenger, 0.5f);
    // Set before the crew dismounts, the same order as in ApplyCrewHit.
    knockedOut = true;
    DismountCrew(true);
}

void Vehicle::Eliminate()
{
    // Done before the inPlay test, so a burning wreck already out of play still has the sight
    // lines around its smoke refreshed.
    if (burningWreck)
        if (BattleMap* map = Context().CurrentMap())
            map->InvalidateLosNear(x, y, smokeRadius);
    if (!inPlay)
        return;
    for (int32_t& state : weaponStates)
        state = 2;
    turretTurnStep = 0.0f;
    if (speed == 0.0f)
        turnRate = 0.0f;
    JoltTurnRate();
    if (IsBoat() && TerrainTypeHere() == kTerrainWater) {
        if (passenger != nullptr)
            passenger->Eliminate();
        if (towedUnit != nullptr)
            towedUnit->Eliminate();
    }
    if (Unit* shooter = gCreditedUnit) {
        // The shooter is credited with the exact type only if the victim was identified; otherwise
        // -1 is recorded.
        shooter->tally.AddItem(spotLevel == kSpotIdentified ? typeIndex : -1);
        if (IsSpotted()) {
            bool sees = shooter->IsInfantry();
            if (auto* vehicle = dynamic_cast<Vehicle*>(shooter))
                sees = !vehicle->buttonedUp || vehicle->RoofOpenness(0) != 0;
            if (sees)
                shooter->MaybeShout(8, 75, 0.5f, 1.5f);
        }
    }
    Unit::Eliminate();
}

void Vehicle::JoltTurnRate()
{
    if (speed == 0.0f)
        return;
    float r = (RandomFloat(2.0f) - 1.0f) * TurnRate();
    const float a = std::fabs(speed);
    // Fades the jolt in at low speed: at 0.0625 it is halved, and at 0.125 the factor reaches 1,
    // so there is no jump.
    if (a < 0.125f)
        r = r * 8.0f * a;
    turnRate = turnRate + r;
}

void Vehicle::TakeMineHit(bool mineWasSpotted)
{
    (void)mineWasSpotted;  // a spotted mine hurts a vehicle no less
    if (IsArmoured(0)) {
        // Comes before the crew hit so that the immobilisation already counts towards the crew's
        // chance of bailing out.
        ApplyDamage(kHitRunningGear);
        // Weight lowers the crew's risk: 50 gives 0.12, and from 150 up it is zero or less, so
        // nobody is hit and no bail-out roll is made.
        ApplyCrewHit(false, false, false, 0.18f - 0.0012f * static_cast<float>(Type().weight), false, false, 1.0f);
        return;
    }
    // One draw decides both fire and explosion, so an unarmoured vehicle suffers both or neither,
    // but is knocked out either way.
    const bool burns = RandomInt(2) == 0;
    ApplyCrewHit(true, burns, burns, 0.4f, false, false, 1.0f);
}
