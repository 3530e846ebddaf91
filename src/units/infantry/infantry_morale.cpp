/*
 * Decides what infantry do under stress, whether to stop firing, fall back, seek cover or hurry an
 * order, and finds the place to go. ReactToMorale chooses by morale level; Retreat searches rings
 * of directions through FindFreeSpotOnRing, while SeekCover scores a grid of concealed spots. Both
 * clear commandDelay and hand the chosen point to GiveOrder, and both ask IsEnemyInCone about
 * enemies in that direction. The last two functions apply stress, reload delay and a fire risk
 * inside buildings, and test for a rocket launcher there.
 */
#include <cmath>
#include <span>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_services.h"

namespace {

using namespace infantry_detail;

constexpr int32_t kCircleDirections = 36;
constexpr float kNoEdgeDistance = 9999999.0f;

struct Directions {
    float cosines[kCircleDirections];
    float sines[kCircleDirections];
    int32_t count = 0;

    void Add(float radians)
    {
        cosines[count] = std::cos(radians);
        sines[count] = std::sin(radians);
        ++count;
    }
};

// Nine directions across the own edge, the middle first and then outward;
// each point is the mean of two found before it.
Directions EdgeFan(float a1, float a2)
{
    // The order matters because the search takes the first usable direction. For 0 to 80, m is 40,
    // q1 20 and q3 60, and the fan runs 40, 30, 50, 20, 60, 10, 70, 0, 80.
    const float m = (a1 + a2) / 2.0f;
    const float q1 = (a1 + m) / 2.0f;
    const float q3 = (m + a2) / 2.0f;
    Directions fan;
    for (float a : {m, (q1 + m) / 2.0f, (m + q3) / 2.0f, q1, q3, (a1 + q1) / 2.0f, (q3 + a2) / 2.0f, a1, a2})
        fan.Add(a);
    return fan;
}

Directions FullCircle()
{
    // A random start keeps the search from favouring one direction. With k = 5 the angles run from
    // -310 to 40 degrees in steps of 10, which covers the circle once.
    const int32_t k = RandomInt(kCircleDirections);
    Directions circle;
    for (int32_t i = 0; i < kCircleDirections; ++i)
        circle.Add(static_cast<float>(10 * (k - kCircleDirections + i)) * kRadiansPerDegreeF);
    return circle;
}


}  // namespace

// Looks for a unit of another side, in play, nearer than radius and within 45 degrees of the
// direction given by the toward point. That point sets the direction alone; its distance does not
// limit the reach.
bool IsEnemyInCone(UnitServices& services, SideIndex sideIndex, float radius, float fromX, float fromY, float towardX,
                   float towardY)
{
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return false;
    const float direction = AngleOfVector(towardX - fromX, towardY - fromY);
    // The list's units read directly: nothing here changes the list.
    for (Unit* u : services.UnitsIndex().Units(*units)) {
        if (u == nullptr || SideIndexOf(u->side) == sideIndex || !u->inPlay)
            continue;
        // The distance over the ground is never shorter than the one across
        // the map, so that one rules most units out without their heights.
        const float dx = fromX - u->x;
        const float dy = fromY - u->y;
        if (!(std::sqrt(dx * dx + dy * dy) < radius) || !(u->DistanceToPoint(fromX, fromY) < radius))
            continue;
        if (BearingOffset(direction, fromX, fromY, u->x, u->y, true) <= 45.0f)
            return true;
    }
    return false;
}

bool LineCrossesConcealment(UnitServices& context, float ax, float ay, float bx, float by)
{
    const BattleMap* map = context.CurrentMap();
    if (map == nullptr)
        return false;
    const float dx = bx - ax;
    const float dy = by - ay;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Points are tested about 20 apart, both ends included: d = 50 gives 3.49, cut to 3 steps and
    // 4 points. Below about 0.2 the count is 0, and testing the start alone avoids a division by
    // zero.
    const int32_t n = TruncateToInt32(0.05f * d + 0.99f);
    if (n <= 0)
        return map->IsConcealingAt(ax, ay, true);
    for (int32_t k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        if (map->IsConcealingAt(ax + dx * t, ay + dy * t, true))
            return true;
    }
    return false;
}

void Infantry::ReactToMorale(bool forceBroken, bool directFire, float threatX, float threatY)
{
    // forceBroken changes the level for this call alone; the stored stress is untouched.
    const int32_t level = forceBroken ? kMoraleBroken : MoraleLevel();
    if (level == kMoralePinned && ((target != nullptr && !IsCloseThreat(target)) || areaFire))
        CancelFire(false);
    if (level >= kMoralePanicked) {
        CancelFire(false);
        if (reloadCountdown > 0.0f && HasAmmunition()) {
            const float t = ReloadTime(true, false);
            if (reloadCountdown < t)
                reloadCountdown = t;
        }
        boardingTarget = nullptr;
    }
    bool fallBack = false;
    // Surrendered men do not fall back. A panicked unit holds its place if it is concealed and
    // does not use weapon 95; from broken up, concealment no longer counts.
    if (!surrendered) {
        if (level >= kMoraleBroken)
            fallBack = true;
        else if (level == kMoralePanicked)
            fallBack = !IsConcealed(true, directFire, threatX, threatY) || UsesWeapon95();
    }
    if (fallBack) {
        // A unit that cannot retreat but has a gun leaves it when routed, or when broken with half
        // its strength gone: 3 casualties of 6 gives 6 >= 6.
        if (MobilityClass() > 1 && CanMove()) {
            Retreat(true, true);
        } else if (level >= kMoraleBroken && HasGun(true) &&
                   (level == kMoraleRouted || 2 * casualties >= FullStrength())) {
            MaybeShout(1, 75, 0.0f, 0.5f);
            DismountCrew(false);
        }
        return;
    }
    if (MobilityClass() < 2)
        return;
    if (level >= 1 && waypointCount > 0 && waypoints[0].moveKind == kMoveSneak) {
        waypointCount = 0;
        return;
    }
    if (level >= kMoraleShaken) {
        const bool running = waypointCount > 0 && waypoints[0].moveKind == kMoveRun && IsInMotion(*this);
        if (level != kMoraleShaken || !running)
            SeekCover(true, directFire, threatX, threatY);
    } else if (waypointCount == 0) {
        SeekCover(false, directFire, threatX, threatY);
    } else {
        // Stress shortens the wait before a pending order: at stress 35 calm is 15, so a delay of
        // 40 drops to 15 while one of 10 stays. From stress 50 up the delay becomes 0.
        float calm = 50.0f - stress;
        if (calm < 0.0f)
            calm = 0.0f;
        if (calm < commandDelay)
            commandDelay = calm;
    }
}

// Tries the directions in the order given, on rings 10 apart, and returns the first spot that
// passes, so a nearer ring beats a farther one. outX and outY are written just on success.
bool Infantry::FindFreeSpotOnRing(float* outX, float* outY, bool allowOffMap, float radius, float lastRadius,
                                  bool needConcealment, const float* cosines, const float* sines, int32_t count)
{
    const BattleMap* map = Context().CurrentMap();
    const SideIndex si = SideIndexOf(side);
    for (float r = radius;; r += 10.0f) {
        for (int32_t i = 0; i < count; ++i) {
            const float px = x + r * cosines[i];
            const float py = y + r * sines[i];
            if (needConcealment && (map == nullptr || !map->IsConcealingAt(px, py, false)))
                continue;
            if (!IsPassableAt(px, py, true))
                continue;
            if (IsEnemyInCone(Context(), si, r + 80.0f, x, y, px, py))
                continue;
            if (!allowOffMap && (map == nullptr || px < 0.0f || px >= map->SizeX() || py < 0.0f || py >= map->SizeY()))
                continue;
            *outX = px;
            *outY = py;
            return true;
        }
        // Checked after the ring, so the first ring is searched even when radius exceeds
        // lastRadius. The 0.1 absorbs rounding.
        if (!(r + 10.0f <= lastRadius + 0.1f))
            return false;
    }
}

bool Infantry::Retreat(bool mayExit, bool forced)
{
    if (MobilityClass() <= 1)
        return false;
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    const SideIndex si = SideIndexOf(side);
    // A unit already hurrying toward an own edge keeps its order instead of searching again,
    // unless an enemy stands within 80 in that direction.
    if (waypointCount == 1 && (waypoints[0].moveKind == kMoveFast || waypoints[0].moveKind == kMoveRun) &&
        commandDelay == 0.0f && map != nullptr) {
        const Waypoint& w = waypoints[0];
        const float h = AngleOfVector(w.x - x, w.y - y);
        const int32_t edge = map->MapEdgeAlongHeading(x, y, h);
        if (services.EdgeOwner(edge) == static_cast<int32_t>(si) && !IsEnemyInCone(services, si, 80.0f, x, y, w.x, w.y))
            return true;
    }
    float a1 = 0.0f;
    float a2 = 1.0f;
    if (map != nullptr) {
        float best = kNoEdgeDistance;
        for (int32_t edge = 0; edge < 4; ++edge) {
            if (services.EdgeOwner(edge) != static_cast<int32_t>(si))
                continue;
            float from = 0.0f, to = 0.0f, distance = kNoEdgeDistance;
            map->EdgeHeadingRange(x, y, edge, from, to, distance);
            if (distance < best) {
                best = distance;
                a1 = from;
                a2 = to;
            }
        }
    }
    const Directions fan = EdgeFan(a1 * kRadiansPerDegreeF, a2 * kRadiansPerDegreeF);
    const Directions circle = FullCircle();

    // Skill shortens the far search of a unit that may exit: skill 1 gives Q 155 and rings 100 to
    // 150. Skill 5 gives Q 99, yet ring 100 is still tried.
    const float skillReach = 200.0f - 45.0f * std::sqrt(static_cast<float>(SkillLevel(0)));
    const float Q = mayExit ? static_cast<float>(TruncateToInt32(skillReach)) : 200.0f;
    const float R = mayExit ? 101.0f : 150.0f;
    float px = 0.0f, py = 0.0f;
    // The first success ends the chain, so its order is the preference: near spots toward the own
    // edge, near spots all round, then farther ones in the same two patterns. All four demand
    // concealment.
    bool found = FindFreeSpotOnRing(&px, &py, mayExit, mayExit && !forced ? 40.0f : 20.0f, 90.0f, true, fan.cosines,
                                    fan.sines, fan.count) ||
                 FindFreeSpotOnRing(&px, &py, mayExit, mayExit ? 40.0f : 10.0f, 60.0f, true, circle.cosines,
                                    circle.sines, circle.count) ||
                 FindFreeSpotOnRing(&px, &py, mayExit, 100.0f, Q, true, fan.cosines, fan.sines, fan.count) ||
                 FindFreeSpotOnRing(&px, &py, mayExit, 70.0f, R, true, circle.cosines, circle.sines, circle.count);
    if (!found) {
        if (!mayExit)
            return false;
        // With nowhere to hide, a forced unit that is not yet routed stays put and its stress
        // grows by a tenth, say from 100 to 110.
        if (forced && MoraleLevel() < kMoraleRouted) {
            SetStress(1.1f * stress, false);
            return false;
        }
        // Last resort, with concealment no longer asked for. If this fails too, the unit heads for
        // the middle of the fan at distance R.
        if (!FindFreeSpotOnRing(&px, &py, true, 70.0f, R, false, circle.cosines, circle.sines, circle.count)) {
            px = x + R * fan.cosines[0];
            py = y + R * fan.sines[0];
        }
    }
    waypointCount = 0;
    commandDelay = 0.0f;
    GiveOrder(px, py, MobilityClass() == 4 ? kOrderRun : kOrderMoveFast, nullptr, true, false, false, false);
    if (inPlay && forced)
        MaybeShout(1, 75, 0.0f, 0.5f);
    return true;
}

void Infantry::SeekCover(bool urgent, bool threatKnown, float threatX, float threatY)
{
    if (IsConcealed(true, threatKnown, threatX, threatY))
        return;
    // Without urgency the chance to look grows with stress: 25 gives about one half, and above 50
    // the search goes ahead.
    if (!urgent && RandomFloat(50.0f) > stress)
        return;
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return;

    // A path that soon reaches concealment is kept.
    const int32_t mobility = MobilityClass();
    const float L = mobility == 3 ? 30.0f : (mobility == 4 ? 50.0f : 20.0f);
    float fromX = x, fromY = y, walked = 0.0f;
    for (int32_t i = 0; i < waypointCount; ++i) {
        const Waypoint& w = waypoints[i];
        if (w.moveKind == kMoveFace)
            continue;
        float toX = w.x, toY = w.y;
        const float dx = toX - fromX, dy = toY - fromY;
        const float leg = std::sqrt(dx * dx + dy * dy);
        const bool last = walked + leg > L;
        // The leg that passes L is cut there: with L 30, walked 20 and a leg of 40, t is 0.25 and
        // just the first 10 are tested.
        if (last && leg > 0.0f) {
            const float t = (L - walked) / leg;
            toX = fromX + dx * t;
            toY = fromY + dy * t;
        }
        if (LineCrossesConcealment(Context(), fromX, fromY, toX, toY))
            return;
        if (last)
            break;
        walked += leg;
        fromX = toX;
        fromY = toY;
    }

    float bestX = 0.0f, bestY = 0.0f;
    bool haveBest = false;
    // Lower scores win. A search without urgency accepts just spots that score below 20.
    float bestScore = urgent ? 9e20f : 20.0f;
    float targetX = 0.0f, targetY = 0.0f, targetZ = 0.0f;
    const bool seesTarget = TargetPosition(&targetX, &targetY, &targetZ) && TraceSightToPoint(targetX, targetY);
    float H = 0.0f, D = 0.0f, presentExposure = 0.0f;
    if (threatKnown) {
        H = AngleOfVector(threatX - x, threatY - y);
        const float dT = std::sqrt((threatX - x) * (threatX - x) + (threatY - y) * (threatY - y));
        // Spots toward the threat are allowed up to this distance: a threat 50 away gives 10,
        // within limits of 6 and 20. Farther spots less than 70 degrees off its bearing are
        // skipped below.
        D = dT >= 100.0f ? 20.0f : (dT <= 30.0f ? 6.0f : 0.2f * dT);
        presentExposure = ExposureAt(threatX, threatY, map->GroundHeightAt(threatX, threatY), false, false, false, 0);
    }
    const SideIndex si = SideIndexOf(side);
    const float originX = x, originY = y;
    for (float px = originX - 60.0f; px <= originX + 61.0f; px += 5.0f) {
        for (float py = originY - 60.0f; py <= originY + 61.0f; py += 5.0f) {
            if (!map->IsConcealingAt(px, py, false) || !IsPassableAt(px, py, true))
                continue;
            if (px < 0.0f || px >= map->SizeX() || py < 0.0f || py >= map->SizeY())
                continue;
            const float cx = px - originX, cy = py - originY;
            const float distance = std::sqrt(cx * cx + cy * cy);
            if (threatKnown && distance > D && AngleOffHeading(H, px, py, true) < 70.0f)
                continue;
            float e = ExposureNear(px, py, false, true);
            if (threatKnown)
                e = (e + presentExposure) / 2.0f;
            if (IsEnemyInCone(Context(), si, 40.0f, originX, originY, px, py))
                e *= 0.333f;
            else if (IsEnemyInCone(Context(), si, 100.0f, originX, originY, px, py))
                e *= 0.666f;
            const float jitter = 0.75f + RandomFloat(0.5f);
            // The 10 keeps exposure in play for spots right beside the unit. At equal exposure and
            // jitter, a spot 40 away costs 50 against 20 for one 10 away.
            e = e * (10.0f + distance) * jitter;
            {
                // The unit is placed on the candidate so that CanFireMainWeapon and Elevation
                // answer for that spot. The guard is confined to this block because the following
                // candidates are judged from the real position.
                PositionGuard guard(*this);
                x = px;
                y = py;
                if (!CanFireMainWeapon()) {
                    e *= urgent ? 2.0f : 3.0f;
                } else if (seesTarget && !urgent) {
                    // Losing sight of the present target costs a factor of 2.25, less than the 3
                    // for a spot where the main weapon cannot fire. An urgent search skips this
                    // test.
                    float visibility = 0.0f, traced = 0.0f;
                    if (!map->TraceLineOfSight(false, false, false, px, py, Elevation(), targetX, targetY, targetZ,
                                               &visibility, &traced) ||
                        visibility == 0.0f)
                        e *= 2.25f;
                }
            }
            if (e < bestScore) {
                bestScore = e;
                bestX = px;
                bestY = py;
                haveBest = true;
            }
        }
    }
    if (!haveBest)
        return;
    commandDelay = 0.0f;
    GiveOrder(bestX, bestY, kOrderMoveFast, nullptr, true, true, false, false);
    if (inPlay) {
        const int32_t situation = RandomInt(2) == 0 ? 1 : 0;
        MaybeShout(situation, 60, 0.0f, 0.25f);
    }
}

void Infantry::ApplyBackblast()
{
    if (!IsBuildingTerrain(TerrainTypeHere()))
        return;
    // A weapon with the 4 bit set in weaponFlags is exempt, while a missing record or weapon falls
    // through to the effects.
    if (!secondaryWeapon) {
        const InfantryType* record = Type();
        const WeaponType* weapon = record != nullptr ? FindWeaponType(record->weapon) : nullptr;
        if (weapon != nullptr && (weapon->weaponFlags & 4) != 0)
            return;
    } else if (side == SideByte::kAllied) {
        return;  // rifle grenades
    }
    if (stress < 120.0f)
        SetStress(120.0f, false);
    if (!IsArtilleryObserver() && HasAmmunition()) {
        // Like the stress above, this is a floor: a ReloadTime of 8 lifts the countdown to at
        // least 20, and a longer one stays.
        const float t = 2.5f * ReloadTime(true, false);
        if (reloadCountdown < t)
            reloadCountdown = t;
        rangingCount = 0;
    }
    if (BattleMap* map = Context().CurrentMap())
        map->TryIgnite(0.013f, x, y);
}

bool Infantry::IsLauncherInBuilding()
{
    const InfantryType* record = Type();
    if (record == nullptr || record->weapon == kWeaponNone)
        return false;
    // The lookup can fail, and a weapon that is not found counts as no launcher.
    const WeaponType* weapon = FindWeaponType(record->weapon);
    return weapon != nullptr && weapon->weaponClass == kWeaponClassRocketLauncher &&
           IsBuildingTerrain(TerrainTypeHere());
}
