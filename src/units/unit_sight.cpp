/*
 * Answers what a unit can see, whether it may fire on its present target, and whether a point lies
 * within an arc around it. Sight between two units is looked up in the map first and traced only
 * on a miss, while sight to a point is traced anew on each call. The engagement test builds on
 * both, choosing ammunition first and looking for nearby friends last. Two helpers serve scans
 * over many candidates: they work out what stays fixed in their constructors and then answer each
 * candidate cheaply.
 */
#include <cmath>

#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_changes.h"
#include "map/map_services.h"
#include "map/sight_cache.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/unit_sight.h"
#include "units/vehicle/vehicle.h"

bool Unit::CanSeePoint(float px, float py)
{
    if (TraceSightToPoint(px, py))
        return true;
    // A mortar still on its set-up spot knows the ground around its side's
    // reference points.
    if (MainWeaponClass() != kWeaponClassMortar || hasMoved)
        return false;
    // Only the existence of a reference point matters here; the one found is dropped.
    Unit* reference = nullptr;
    return FindArtilleryReferencePoint(px, py, side, reference);
}

bool Unit::CanSeeUnit(Unit* other)
{
    return TraceSightToUnit(other, nullptr);
}

bool Unit::CanEngageCurrentTarget(int32_t* ammoKindOut)
{
    // The choice is written out before any test, so a caller gets the ammunition kind even when
    // the answer is false.
    const int32_t ammo = ChooseAmmunition(target, true);
    if (ammoKindOut != nullptr)
        *ammoKindOut = ammo;
    if (ammo == kAmmoNone) {
        // Running out of ammunition cancels the area fire variant for good, not just for this
        // call. Area fire without the variant flag is left standing.
        if (areaFireVariant) {
            areaFireVariant = false;
            areaFire = false;
            gUnitStateChanged = true;
        }
        return false;
    }
    // A target takes precedence: the area point is looked at only when there is none.
    if (Unit* t = target; t != nullptr) {
        if (!t->inPlay && !keepTarget)
            return false;
        if (!t->IsSpotted() || !TraceSightToUnit(t, nullptr))
            return false;
        if (!IsInWeaponRange(DistanceToUnit(t), true, 1.0f) || t->HasSurrendered())
            return false;
        if (IsLauncherInBuilding()) {
            const int32_t there = t->TerrainTypeHere();
            if (there >= 31 && there <= 35)
                return false;
        }
    } else {
        if (!areaFire)
            return false;
        // An observer needs neither sight of the point nor range to it; the area fire flag alone
        // is enough.
        if (!IsArtilleryObserver() &&
            (!CanSeePoint(areaX, areaY) || !IsInWeaponRange(DistanceToPoint(areaX, areaY), true, 1.0f)))
            return false;
    }
    // Danger close: no high explosive where a soft friendly unit stands near
    // the point of impact.
    if (!secondaryWeapon && ammo == kAmmoHe && HasWeapon(0) && !IsArtilleryObserver()) {
        float tx = 0.0f;
        float ty = 0.0f;
        if (TargetPosition(&tx, &ty, nullptr) && FriendlySoftUnitNear(tx, ty))
            return false;
    }
    return true;
}

// Near means inside a circle of radius 20. The two single-axis tests reject distant units before
// the squares are needed. Offsets of 12 and 16 give 144 + 256 = 400 and count, while 15 and 15
// pass the axis tests but give 450 and do not.
bool Unit::FriendlySoftUnitNear(float px, float py)
{
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return false;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = ListUnitAt(*units, i);
        if (u == nullptr || u == this || !u->inPlay || u->side != side)
            continue;
        if (u->kind != kUnitKindInfantry && u->kind != kUnitKindVehicle)
            continue;
        const float dx = u->x - px;
        const float dy = u->y - py;
        if (std::fabs(dx) < 20.0f && std::fabs(dy) < 20.0f && dx * dx + dy * dy <= 400.0f && !u->IsArmoured(0))
            return true;
    }
    return false;
}

bool Unit::TraceSightToPoint(float px, float py)
{
    const BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return false;
    return TraceSightToPoint(px, py, map->SurfaceHeightAt(px, py));
}

bool Unit::TraceSightToPoint(float px, float py, float surfaceHeight)
{
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return false;
    float visibility = 0.0f;
    float distance = 0.0f;
    const bool traced =
        map->TraceLineOfSight(false, false, false, x, y, Elevation(), px, py, surfaceHeight, &visibility, &distance);
    // A completed trace can still end with no visibility left, which counts as not seen.
    return traced && visibility > 0.0f;
}

bool Unit::TraceSightToUnit(Unit* other, float* visibilityOut)
{
    BattleMap* map = Context().CurrentMap();
    // This exit leaves visibilityOut untouched, so a caller that passes one should set it
    // beforehand.
    if (map == nullptr || other == nullptr)
        return false;
    bool clear = false;
    float visibility = 0.0f;
    LosPlace place;
    // The place handed to the lookup is the one StoreLos takes after a miss, so both calls must
    // concern the same pair in the same order.
    if (map->LookupLos(this, other, clear, &visibility, nullptr, nullptr, &place)) {
        if (visibilityOut != nullptr)
            *visibilityOut = visibility;
        return clear;
    }
    float distance = 0.0f;
    const bool traced = map->TraceLineOfSight(false, false, false, x, y, Elevation(), other->x, other->y,
                                              other->Elevation(), &visibility, &distance);
    clear = traced && visibility > 0.0f;
    map->StoreLos(place, this, other, clear, visibility, false, false, false);
    if (visibilityOut != nullptr)
        *visibilityOut = visibility;
    return clear;
}

// Leaving early keeps unitStill_ false, and With then refuses each candidate without touching
// services_, which is still null.
LastingSightEntries::LastingSightEntries(const Unit& unit)
{
    BattleMap* map = unit.Context().CurrentMap();
    if (map == nullptr || !map->LosCacheEnabled())
        return;
    MapServices& services = GetMapServices();
    services_ = &services;
    // The conversion to the base type comes first so that the two addresses can be compared as the
    // same kind of object.
    fieldAnswers_ = &services == static_cast<MapServices*>(&unit.Context());
    const int32_t tick = services.CurrentTick();
    stamp_ = static_cast<int32_t>(static_cast<uint32_t>(tick > 0 ? tick : 0) & LosCache::kStampMask);
    // The comparison is strict: with a stamp of 120, a unit that last moved on tick 119 is still,
    // but one that moved on 120 is not. With applies the same test to the other unit.
    unitStill_ = stamp_ != static_cast<int32_t>(LosCache::kEmpty) && services.UnitLastMovingTick(&unit) < stamp_;
}

bool Unit::SightEntryLasts(const Unit& other) const
{
    return LastingSightEntries(*this).With(other);
}

// The result is relative to the turret for a vehicle when asked, otherwise to the heading. Folding
// drops the left or right sense: 340 becomes 20, so the result can be compared with a half arc.
float Unit::BearingToPoint(float px, float py, bool useTurret, bool fold)
{
    const float a = AngleOfVector(px - x, py - y);
    const Vehicle* vehicle = useTurret ? AsVehicle() : nullptr;
    const float from = vehicle != nullptr ? vehicle->TurretBearing() : heading;
    float b = NormaliseHeading(a - from);
    if (fold && b > 180.0f)
        b = 360.0f - b;
    return b;
}

float Unit::BearingToUnit(Unit* other, bool useTurret, bool fold)
{
    return BearingToPoint(other->x, other->y, useTurret, fold);
}

float Unit::AngleOffHeading(float fromHeading, float px, float py, bool absolute)
{
    return BearingOffset(fromHeading, x, y, px, py, absolute);
}

bool Unit::IsPointInArc(float fromHeading, float halfArc, float px, float py)
{
    return AngleOffHeading(fromHeading, px, py, true) <= halfArc;
}

namespace {

constexpr double kScanRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr double kScanEdge = 0.05;  // degrees either side of the edge left to the rule

}  // namespace

ScanArc::ScanArc(float centre, float halfWidth) : centre_(centre), halfWidth_(halfWidth)
{
    all_ = halfWidth >= 180.0f && !std::isnan(centre);
    // These limits keep both edge angles between 0 and 180 degrees, where the cosine only falls as
    // the angle grows. A centre that is not a number fails the comparison and is left to the rule.
    quick_ = !all_ && std::fabs(centre) <= 3600.0f && halfWidth >= 1.0f && halfWidth <= 179.0f;
    if (!quick_)
        return;
    const double c = static_cast<double>(centre) * kScanRadiansPerDegree;
    cx_ = std::cos(c);
    cy_ = std::sin(c);
    // A smaller angle has the larger cosine, so inside_ is above outside_. For a half width of 45
    // they are about 0.7077 and 0.7065, and only cosines between them need the full rule.
    inside_ = std::cos((static_cast<double>(halfWidth) - kScanEdge) * kScanRadiansPerDegree);
    outside_ = std::cos((static_cast<double>(halfWidth) + kScanEdge) * kScanRadiansPerDegree);
}

bool ScanArc::Covers(Unit& unit, float px, float py, float dx, float dy, float flat) const
{
    if (all_)
        return true;
    // Very short offsets go to the rule, which also keeps the division below away from zero.
    if (quick_ && flat > 0.01f) {
        // The dot product with the centre's unit vector, divided by the length, is the cosine of
        // the angle between them.
        const double c = (static_cast<double>(dx) * cx_ + static_cast<double>(dy) * cy_) / flat;
        if (c >= inside_)
            return true;
        if (c <= outside_)
            return false;
    }
    return unit.IsPointInArc(centre_, halfWidth_, px, py);
}
