/*
 * Turns hits, mine blasts and passenger hits into lost men, stress, wrecked crewed weapons and
 * credit for the unit in gCreditedUnit. ResolveHit drives the main path: TakeCasualties rolls the
 * losses, stress is built from strength, skill and men lost, then the weapon is checked and
 * ReactToMorale chooses the behaviour. TakeCasualties can end in Eliminate, so ResolveHit and
 * TakeMineHit test inPlay before going on to morale. Stress is set before the morale reaction,
 * which reads it. How well the unit has been spotted decides whether its men and guns are
 * credited.
 */
#include <cmath>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace infantry_detail;

constexpr int32_t kWeapon95 = 95;
// Per-man entries with a small-arms id from here on need a crew.
constexpr int32_t kFirstHeavySmallArms = 9;

// The random part of a hit's stress by morale skill 0..8.
struct StressScale {
    // Size of the random part: the stress factor is 1 + a * r^b, so with r near 1 skill 0 reaches
    // about 29 and skill 8 about 7.7.
    float a;
    // A higher power makes a bad shock rarer. At r = 0.5 skill 0 gets 1 + 28 * 0.25 = 8, skill 2
    // gets 1 + 20 * 0.0625 = 2.25.
    float b;
};
constexpr int32_t kSkillLevels = 9;
constexpr StressScale kStressScale[kSkillLevels] = {
    {28.0f, 2.0f},   // 0
    {24.0f, 2.9f},   // 1
    {20.0f, 4.0f},   // 2
    {16.0f, 6.0f},   // 3
    {11.0f, 8.0f},   // 4
    {8.2f, 10.0f},   // 5
    {7.7f, 11.0f},   // 6
    {7.2f, 12.0f},   // 7
    {6.7f, 13.0f},   // 8
};

const StressScale& StressScaleFor(int32_t skill)
{
    return kStressScale[skill >= 0 && skill < kSkillLevels ? skill : 2];
}

void AddMenToTally(Unit& shooter, int32_t men)
{
    const int32_t total = shooter.tally.menOutOfAction + men;
    shooter.tally.menOutOfAction = static_cast<int16_t>(total > 32767 ? 32767 : total);
}

// The man a draw picks, as his per-man entry, counted from the last entry
// down; -1 when the entries hold fewer men than were drawn from.
int32_t DrawMan(const uint8_t* menByWeapon, int32_t entries, int32_t rem)
{
    if (rem <= 0)
        return -1;
    // The draw is walked off against the entries. With {3, 0, 2} and rem 5, a draw of 1 goes below
    // zero at entry 2 and picks it; a draw of 3 leaves 1 there and picks entry 0.
    int32_t r = RandomInt(rem);
    for (int32_t i = entries - 1; i >= 0; --i) {
        if (menByWeapon[i] == 0)
            continue;
        r -= menByWeapon[i];
        if (r < 0)
            return i;
    }
    return -1;
}

}  // namespace

void Infantry::ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect)
{
    const InfantryType* record = Type();
    float s = strength;
    if (record != nullptr && record->weapon == kWeapon95)
        s *= 1.5f;
    int32_t lost = 0;
    if (MenRemaining() > 0) {
        const int32_t before = MenRemaining();
        // One trial more than there are men, plus closeRange. At s = 72.5 the chance is 0.1 a
        // trial, so 9 men at closeRange 0 take one hit on average.
        TakeCasualties(before + 1 + closeRange, s / 725.0f, false);
        lost = before - MenRemaining();
    }
    if (!inPlay) {
        CheckCrewedWeaponKnockedOut(s, effect);
        stateChanged = true;
        return;
    }
    const int32_t fireKind = effect != nullptr ? effect->effectKind : kWeaponClassNone;
    const float sourceX = effect != nullptr ? effect->sourcePoint[0] : x;
    const float sourceY = effect != nullptr ? effect->sourcePoint[1] : y;

    const int32_t k = SkillLevel(0);
    const StressScale& scale = StressScaleFor(k);
    const float r = RandomFraction();
    float g = static_cast<float>(std::pow(static_cast<double>(s), static_cast<double>(0.7f))) * 1.3f *
              (1.0f + scale.a * static_cast<float>(std::pow(static_cast<double>(r), static_cast<double>(scale.b))));

    if (HasPath(*this) && IsInMotion(*this)) {
        if (waypoints[0].moveKind == kMoveRun)
            g *= 0.8f;
        else if (waypoints[0].moveKind == kMoveCrawl)
            g *= 0.9f;
    }
    if (fireKind == kWeaponClassFlamethrower)
        g = 3.0f * g + 50.0f;
    else if (fireKind == kWeaponClassSniperRifle)
        g = 2.0f * g;
    else if (fireKind == kWeaponClassNone)
        g *= FlankExposureFactor(AngleOffHeading(heading, sourceX, sourceY, true));
    // Added after the movement and fire-kind scaling, so lost men weigh the same whatever hit
    // them. Skill 2 with 2 men lost adds (9 - 2) * 2 * 2 = 28.
    g += static_cast<float>((9 - k) * lost * 2);
    if ((housing != nullptr || UsesWeapon95()) && MoraleLevel() < kMoralePanicked && !surrendered)
        g *= 2.0f;
    // This and the doubling above can combine to four times; both read the morale level before the
    // new stress is stored.
    if (brokenOnce && MoraleLevel() <= kMoraleShaken)
        g *= 2.0f;
    SetStress(stress + g, fireKind == kWeaponClassFlamethrower);
    CheckCrewedWeaponKnockedOut(s, effect);

    if (inPlay) {
        TakeNearMiss();
        if (!IsRiding(false)) {
            const bool forceBroken = fireKind == kWeaponClassFlamethrower && s > 50.0f;
            const bool directFire = fireKind == kWeaponClassNone || fireKind == kWeaponClassRocketLauncher ||
                                    fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun ||
                                    fireKind == kWeaponClassSniperRifle;
            ReactToMorale(forceBroken, directFire, sourceX, sourceY);
        }
        const InfantryType* t = Type();
        const bool fireSeen = effect != nullptr && effect->shotEvent != nullptr && effect->shotEvent->shot.alwaysVisible;
        // An idle unit turns toward the source of a visible shot that came from 60 degrees or more
        // off its heading. A path, a target or area fire takes precedence over turning.
        if (fireKind == kWeaponClassNone && (waypointCount == 0 || (waypointCount == 1 && HasFacingOrder())) &&
            target == nullptr && !areaFire && t != nullptr && t->transportClass <= 3 && fireSeen &&
            AngleOffHeading(heading, sourceX, sourceY, true) >= 60.0f) {
            BattleMap* map = Context().CurrentMap();
            Waypoint& w = waypoints[0];
            w = Waypoint{};
            w.x = sourceX;
            w.y = sourceY;
            w.groundHeight = map != nullptr ? map->GroundHeightAt(sourceX, sourceY) : 0.0f;
            w.moveKind = kMoveFace;
            w.secondKind = 1;
            w.upperLevel = heightAboveGround > 0.5f;
            w.hideAtEnd = hiding;
            waypointCount = 1;
        }
    }
    stateChanged = true;
}

bool Infantry::TakeCasualties(int32_t trials, float chance, bool silent)
{
    int32_t hits = 0;
    for (int32_t i = 0; i < trials; ++i)
        if (RandomFraction() < chance)
            ++hits;
    const int32_t before = MenRemaining();
    const int32_t after = before - hits;
    const InfantryType* record = Type();

    if (hits > 0 && after > 0 && record != nullptr) {
        // Number of redraws that spare a man with a heavy weapon: 2 at rest and steady, one less
        // in motion, one less when panicked, surrendered or out of play. With 2 heavy men in 10,
        // pose 2 picks one with chance 0.2^3 = 0.008, pose 0 with 0.2.
        int32_t pose = 2;
        if (IsInMotion(*this))
            --pose;
        if (!inPlay || MoraleLevel() >= kMoralePanicked || surrendered)
            --pose;
        int32_t heavy = 0;
        if (record->tracksMenByWeapon != 0) {
            const int32_t entries = record->smallArmsCount < kPerManEntries ? record->smallArmsCount : kPerManEntries;
            auto isHeavy = [&](int32_t i) { return record->smallArms[i] >= kFirstHeavySmallArms; };
            for (int32_t i = 0; i < entries; ++i)
                if (isHeavy(i))
                    heavy += menByWeapon[i];
            int32_t rem = before;
            // Heavy weapons keep enough men to serve them; the loop also ends
            // once as many men have fallen as were hit.
            while (after < 2 * heavy && rem > after) {
                const int32_t i = DrawMan(menByWeapon, entries, rem);
                if (i < 0)
                    break;
                // A man with a light weapon is put back and the draw repeated. With after 3 and
                // heavy 2, 3 < 4 takes one heavy man; then 3 < 2 fails and the remaining losses go
                // to the next loop.
                if (!isHeavy(i))
                    continue;
                --menByWeapon[i];
                --heavy;
                --rem;
            }
            while (rem > after) {
                int32_t tries = pose;
                int32_t i = DrawMan(menByWeapon, entries, rem);
                while (i >= 0 && isHeavy(i) && tries > 0) {
                    --tries;
                    i = DrawMan(menByWeapon, entries, rem);
                }
                if (i < 0)
                    break;
                --menByWeapon[i];
                --rem;
            }
        }
        if (charges > 0 || antiTankItems > 0) {
            // Items are lost in proportion to the men, less so for a steady unit: going from 8 men
            // to 6 gives 0.25, which pose 2 halves to 0.125.
            float p = 1.0f - static_cast<float>(after) / static_cast<float>(before);
            if (pose == 1)
                p *= 0.75f;
            else if (pose == 2)
                p *= 0.5f;
            int32_t kept = 0;
            for (int32_t i = 0; i < charges; ++i)
                if (!(RandomFraction() < p))
                    ++kept;
            // Charges are capped by the men left less the heavy count, then antiTankItems by what
            // the charges leave over. With after 6, heavy 1 and 4 charges kept, the caps are 5 and
            // 1.
            const int32_t chargeCap = after - heavy;
            charges = static_cast<uint8_t>(kept < chargeCap ? kept : (chargeCap > 0 ? chargeCap : 0));
            kept = 0;
            for (int32_t i = 0; i < antiTankItems; ++i)
                if (!(RandomFraction() < p))
                    ++kept;
            const int32_t itemCap = after - charges - heavy;
            antiTankItems = static_cast<uint8_t>(kept < itemCap ? kept : (itemCap > 0 ? itemCap : 0));
        }
    }
    if (hits == 0)
        return false;
    // There can be more trials than men, so surplus hits are cut before they reach the tally and
    // casualties.
    if (hits > before)
        hits = before > 0 ? before : 0;
    if (gCreditedUnit != nullptr && spotLevel >= kSpotIdentified)
        AddMenToTally(*gCreditedUnit, hits);

    const int32_t men = record != nullptr ? record->men : 0;
    casualties += hits;
    // Without a record men is 0, so a single hit eliminates the unit.
    if (casualties >= men) {
        casualties = men;
        Eliminate();
    } else {
        bool portable = false;
        bool launcher = false;
        if (CrewedWeaponTraits(&portable, &launcher)) {
            if (reloadCountdown > 0.0f && HasAmmunition())
                reloadCountdown += 5.0f * static_cast<float>(hits);
            // The last man of a crew of more than two cannot move a portable weapon that is not a
            // launcher, so his path is dropped and he is immobilised unless surrendered.
            if (portable && !launcher && MenRemaining() == 1 && men > 2) {
                StopMoving();
                waypointCount = 0;
                if (!surrendered)
                    immobilised = true;
            }
        }
    }
    if (!silent) {
        lostMenThisTick = true;
        for (int32_t i = 0; i < hits; ++i)
            MaybeShout(3, 100, 0.0f, 1.2f);
    }
    stateChanged = true;
    return true;
}

void Infantry::TakeNearMiss()
{
    if (stress > 6.0f && stress < 16.0f) {
        SetStress(16.0f, false);
        stateChanged = true;
    }
}

void Infantry::TakeMineHit(bool minefieldKnown)
{
    // One trial at chance 1 costs one man, as long as RandomFraction stays below 1.
    TakeCasualties(1, 1.0f, false);
    if (inPlay) {
        // Skill takes off a tenth per level: skill 4 with a roll of 50 gives 90 * 0.6 = 54, which
        // a known minefield cuts to about 17.8.
        float g = (40.0f + RandomFloat(100.0f)) * (1.0f - 0.1f * static_cast<float>(SkillLevel(0)));
        if (minefieldKnown)
            g *= 0.33f;
        SetStress(stress + g, false);
        if (!IsRiding(false))
            ReactToMorale(false, false, 0.0f, 0.0f);
    }
    stateChanged = true;
}

void Infantry::ApplyPassengerHit(float chance)
{
    if (MenRemaining() <= 0)
        return;
    // Stress follows just when someone was hit: experience 3 with an amount of 15 adds 45.
    if (!TakeCasualties(MenRemaining(), chance, true))
        return;
    const float amount = 10.0f + RandomFloat(10.0f);
    SetStress(stress + static_cast<float>(6 - ExperienceLevel()) * amount, false);
}

void Infantry::CheckCrewedWeaponKnockedOut(float strength, ScheduledEffect* effect)
{
    const int32_t fireKind = effect != nullptr ? effect->effectKind : kWeaponClassNone;
    const bool modeTwoShot = effect != nullptr && effect->softenExposure;
    if ((fireKind == kWeaponClassNone || fireKind == kWeaponClassSniperRifle) && !modeTwoShot)
        return;
    if (!HasGun(true))
        return;
    float s = strength;
    if (fireKind == kWeaponClassRocketLauncher && HasGun(false))
        s *= 4.0f;
    else if (fireKind == kWeaponClassRapidFireGun && HasGun(false))
        s *= 2.0f;
    else if (fireKind == kWeaponClassNone)
        s *= 0.5f;
    // Half a percent per point of s: 100 gives 0.5. A rocket launcher at strength 60 against a
    // HasGun(false) weapon makes s 240, which is a certain loss.
    if (!(RandomFraction() < 0.005f * s))
        return;
    if (gCreditedUnit != nullptr && spotLevel >= kSpotClassKnown) {
        if (HasGun(false))
            AddToCount(gCreditedUnit->tally.guns);
        else
            AddToCount(gCreditedUnit->tally.mortars);
    }
    // Also tells a later Eliminate that the gun needs no further credit.
    knockedOut = true;
    DismountCrew(false);
}

void Infantry::Eliminate()
{
    if (!inPlay)
        return;
    if (spotLevel == kSpotSeen && !IsSpotted())
        spotLevel = kSpotNone;
    if (offMapState == 0)
        surrendered = false;
    speed = 0.0f;
    turnRate = 0.0f;
    if (heightAboveGround > 0.5f)
        heightAboveGround = 1.0f;
    else if (heightAboveGround >= 0.0f)
        heightAboveGround = 0.0f;
    if (carrier != nullptr) {
        Dismount();
        // If Dismount leaves the link in place, it is cut on both sides. The vehicle's side is
        // cleared just when it still points here, so that another passenger is not dropped.
        if (carrier != nullptr) {
            if (auto* vehicle = dynamic_cast<Vehicle*>(carrier); vehicle != nullptr && vehicle->passenger == this)
                vehicle->passenger = nullptr;
            carrier = nullptr;
        }
    }
    // Credit is given before Unit::Eliminate runs, and the gun needs less knowledge of the unit
    // than its men do.
    if (gCreditedUnit != nullptr && spotLevel >= kSpotClassKnown) {
        if (spotLevel >= kSpotIdentified)
            AddMenToTally(*gCreditedUnit, MenRemaining());
        if (!knockedOut) {
            if (HasGun(false))
                AddToCount(gCreditedUnit->tally.guns);
            else if (HasGun(true))
                AddToCount(gCreditedUnit->tally.mortars);
        }
    }
    Unit::Eliminate();
    RefreshMoveState();
    if (IsHeadquarters(nullptr))
        Context().UpdateCommandLinks();
}
