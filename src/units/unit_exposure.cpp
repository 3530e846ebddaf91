/*
 * Tells how open a unit lies to a given point and whether it counts as concealed or hiding, and
 * passes on the blast its own weapon makes. IsConcealed asks the terrain under the unit first and
 * turns to the exposure, with its sight trace, only when the caller wants that test.
 */
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/line_of_sight.h"
#include "units/database_records.h"
#include "units/unit.h"
#include "units/unit_services.h"

float Unit::ExposureAt(float ox, float oy, float oz, bool treeBurst, bool fromAbove, bool soften, int32_t option)
{
    // Only the infantry's exposure weighs these.
    (void)treeBurst, (void)soften, (void)option;
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return 1.0f;
    const float e = Elevation();
    float visibility = 0.0f;
    float distance = 0.0f;
    if (fromAbove) {
        // From above the answer is all or nothing, traced from 10 higher than the given point.
        const bool traced = map->TraceLineOfSight(false, false, false, ox, oy, oz + 10.0f, x, y, e, &visibility,
                                                  &distance);
        return traced && visibility > 0.0f ? 1.0f : 0.0f;
    }
    // A view only thins along its way, and any below 0.3 counts as 0.3: the
    // trace may stop there.
    map->TraceLineOfSight(false, true, false, ox, oy, oz, x, y, e, &visibility, &distance);
    if (visibility < 0.3f)
        visibility = 0.3f;
    // Maps a visibility of 0.3 to 1 onto 0.72 to 1: 0.65 gives 0.35 * 0.4 + 0.72 = 0.86.
    return (visibility - 0.3f) * 0.4f + 0.72f;
}

bool Unit::IsInConcealingTerrain(bool fieldAndBrushOpen)
{
    return IsConcealingTerrain(TerrainTypeHere(), fieldAndBrushOpen);
}

bool Unit::IsConcealed(bool fieldAndBrushOpen, bool testExposure, float px, float py)
{
    if (IsInConcealingTerrain(fieldAndBrushOpen))
        return true;
    if (!testExposure)
        return false;
    BattleMap* map = Context().CurrentMap();
    const float pz = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
    return ExposureAt(px, py, pz, false, false, false, 0) < 0.47f;
}

bool Unit::IsHidingOrOrderedToHide()
{
    if (hiding)
        return true;
    // Only the last waypoint counts; a hide set on an earlier one is ignored.
    return waypointCount > 0 && waypoints[waypointCount - 1].hideAtEnd;
}

void Unit::ApplyMuzzleBlast(int32_t weaponId, int32_t fireKind)
{
    const WeaponType* weapon = FindWeaponType(weaponId);
    const float calibre = weapon != nullptr ? weapon->calibre : 0.0f;
    int32_t strength;
    switch (fireKind) {
    case kWeaponClassNone:
        strength = 15000;
        break;
    case kWeaponClassRocketLauncher:
        strength = 3000;
        break;
    case kWeaponClassGun:
        // A calibre of 75 gives 7500 here, 11250 for a rapid-fire gun and 3000 for a mortar. A
        // weapon without a table row has calibre 0 and so makes no blast in these three cases.
        strength = TruncateToInt32(100.0f * calibre);
        break;
    case kWeaponClassRapidFireGun:
        strength = TruncateToInt32(150.0f * calibre);
        break;
    case kWeaponClassMortar:
        strength = TruncateToInt32(40.0f * calibre);
        break;
    case kWeaponClassFlamethrower:
        strength = 4000;
        break;
    case kWeaponClassSniperRifle:
        strength = 2000;
        break;
    default:  // artillery fires from off the map
        strength = 0;
        break;
    }
    if (strength >= 1)
        Context().ApplyBlast(strength, x, y);
}
