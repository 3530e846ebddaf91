/*
 * Works out what a side may know of a unit, where the unit appears to stand, how much it counts in
 * threat, loss and score, and what state it takes into its orders. The visibility answers build on
 * one another: the spot level and the false position decide the apparent position, and the
 * versions without a side ask for the local side. Values come from EstimateValue or FightingWeight
 * and are then scaled by distance, casualties or sight. Some methods change x, y or casualties for
 * the length of a call and put them back, so they need the unit to themselves while they run.
 */
#include "foundation/float_bits.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

SideIndex ViewingSide()
{
    return SideIndexFromLocal(GetUnitServices().LocalSide());
}

}  // namespace

// The tests run from strongest to weakest: being off the map hides even an own unit, and full
// knowledge is settled before hiddenFlag or a false position can hide anything. Only then does the
// stored level count.
int32_t Unit::SpotLevelForSide(SideIndex viewer, bool ignoreFalsePosition)
{
    if (offMapState != 0)
        return kSpotNone;
    // True for an own unit still fighting and for an enemy that has surrendered. An own unit that
    // surrendered falls through and is judged as an enemy would be.
    if (IsOwnUnitOf(viewer) != HasSurrendered())
        return kSpotIdentified;
    UnitServices& services = Context();
    if ((services.BattleExists() && services.IsOver()) || services.EditorOpen())
        return kSpotIdentified;
    if (hiddenFlag || (shownElsewhere && !ignoreFalsePosition))
        return kSpotNone;
    return spotLevel;
}

int32_t Unit::SpotLevelForViewer(bool ignoreFalsePosition)
{
    return SpotLevelForSide(ViewingSide(), ignoreFalsePosition);
}

// The editor's yes comes before the tests of side, waiting and morale, so there units of both
// sides can be ordered. Aircraft and a finished battle refuse even then.
bool Unit::AcceptsOrders()
{
    UnitServices& services = Context();
    if (kind == kUnitKindAircraft)
        return false;
    if (services.BattleExists() && services.IsOver())
        return false;
    if (services.EditorOpen())
        return true;
    if (IsOwnUnitOf(ViewingSide()) == HasSurrendered())
        return false;
    if (services.IsWaitingForOpponent())
        return false;
    return inPlay && MoraleLevel() < kMoralePanicked;
}

float Unit::GroundHeightHere(const BattleMap& map)
{
    // The place by its bits: the height is a function of them.
    const GroundMemo& m = groundMemo_;
    // The address alone does not prove the memo current, as the heights of the same map can
    // change; the stamp and sizes must match too.
    if (m.map == &map && SameBits(m.x, x) && SameBits(m.y, y) && m.stamp == map.HeightsStamp() &&
        SameBits(m.sizeX, map.SizeX()) && SameBits(m.sizeY, map.SizeY()))
        return m.height;
    return RefreshGroundMemo(map);
}

[[gnu::noinline]] float Unit::RefreshGroundMemo(const BattleMap& map)
{
    // The values fill GroundMemo by position, so their order must follow its declaration.
    groundMemo_ = GroundMemo{&map, map.HeightsStamp(), map.SizeX(), map.SizeY(), x, y, map.GroundHeightAt(x, y)};
    return groundMemo_.height;
}

namespace {

// Under a bridge the unit stands below the deck, whose height the ground
// there gives.
[[gnu::noinline]] float BelowDeck(const BattleMap& map, float deck, float x, float y)
{
    // With a deck at 20 and an elevation scale of 1.5, types 36 and 37 give 20 - 9 = 11, types 38
    // and 39 give 20 - 18 = 2.
    switch (map.TerrainTypeAt(x, y)) {
    case 36:
    case 37:
        return deck - 6.0f * map.ElevationScale();
    case 38:
    case 39:
        return deck - 12.0f * map.ElevationScale();
    default:
        return deck;
    }
}

}  // namespace

// Only the sign of heightAboveGround matters here: negative means below a deck. Its amount is not
// added to the result.
float Unit::Elevation()
{
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return 0.0f;
    if (heightAboveGround >= 0.0f)
        return GroundHeightHere(*map);
    return BelowDeck(*map, GroundHeightHere(*map), x, y);
}

// Moves the unit to the point while ExposureAt runs, so that whatever reads its position sees the
// new place. A return added before x and y are restored would leave the unit displaced.
float Unit::ExposureNear(float px, float py, bool option, bool average)
{
    const float oldX = x;
    const float oldY = y;
    x = px;
    y = py;
    BattleMap* map = Context().CurrentMap();
    auto at = [&](float ox, float oy) {
        const float ground = map != nullptr ? map->GroundHeightAt(ox, oy) : 0.0f;
        return ExposureAt(ox, oy, ground, false, option, false, 0);
    };
    // For the point (100, 100) this samples (108, 104); averaging adds the other three corners of
    // a 16 by 8 box around the point.
    float result = at(px + 8.0f, py + 4.0f);
    if (average) {
        result += at(px - 8.0f, py + 4.0f);
        result += at(px - 8.0f, py - 4.0f);
        result += at(px + 8.0f, py - 4.0f);
        result *= 0.25f;
    }
    x = oldX;
    y = oldY;
    return result;
}

float Unit::ThreatAtPoint(float px, float py, const uint8_t* knowledge)
{
    if (kind == kUnitKindFortification || kind == kUnitKindAircraft)
        return 0.0f;
    if (!inPlay || MoraleLevel() >= kMoralePanicked || HasSurrendered() || IsCaptured())
        return 0.0f;
    int32_t weapon = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    GetWeapon(0, &weapon, &weaponClass);
    if (weaponClass == kWeaponClassArtillery)
        return 0.0f;
    // A vehicle without a main gun threatens with its machine guns, while
    // one of them can still fire.
    if (Vehicle* vehicle = AsVehicle();
        vehicle != nullptr && vehicle->Type().mainWeapon == kWeaponNone && !vehicle->HasUsableMachineGun(false))
        return 0.0f;
    const float d = DistanceToPoint(px, py);
    if (d > 80.0f)
        return 0.0f;
    const int32_t other = SideIndexOf(side) == SideIndex::kGerman ? 1 : 0;
    // A unit that is at most a contact, and that the other side's knowledge entry does not cover,
    // gives a trace of threat instead of its real value.
    if (spotLevel <= kSpotContact && knowledge != nullptr && knowledge[other] == 0)
        return 0.001f;
    float v = EstimateValue(false, nullptr);
    // The factor falls evenly from 1 at distance 30 through 0.5 at 55 to 0 at 80, so the threat
    // has no jump at either end.
    if (d > 30.0f)
        v = v * (80.0f - d) * 0.02f;
    // One clear line to the point or to a spot 20 away along either axis is enough, and the traces
    // stop at the first. With all five blocked, 60 percent of the value remains.
    if (TraceSightToPoint(px, py) || TraceSightToPoint(px + 20.0f, py) || TraceSightToPoint(px, py + 20.0f) ||
        TraceSightToPoint(px - 20.0f, py) || TraceSightToPoint(px, py - 20.0f))
        return v;
    return v * 0.6f;
}

// Adds one unit to a running weighted mean along one axis; sum divided by total is the mean.
// Weights 2 at 100 and 1 at 400 give 600 / 3 = 200. If no unit qualifies, total stays as it was
// passed in.
void Unit::AddWeightedPosition(bool useX, float& sum, float& total, bool heavy)
{
    if (!inPlay || offMapState != 0 || HasSurrendered())
        return;
    if (kind != kUnitKindInfantry && kind != kUnitKindVehicle)
        return;
    float w = FightingWeight();
    if (heavy)
        w *= 1.9f;
    sum += w * (useX ? x : y);
    total += w;
}

// Sets casualties to zero for one call, so that MenRemaining counts the unit as if it had lost
// nobody.
int32_t Unit::FullStrength()
{
    const int32_t saved = casualties;
    casualties = 0;
    const int32_t men = MenRemaining();
    casualties = saved;
    return men;
}

// A unit out of play without having left the map counts in full, others by the share of men lost:
// value 50 with 7 of 10 men left gives 15.
float Unit::LossValue()
{
    const float v = EstimateValue(true, nullptr);
    if (!inPlay && offMapState == 0)
        return v;
    const int32_t n = FullStrength();
    if (n == 0)
        return 0.0f;
    return v * (1.0f - static_cast<float>(MenRemaining()) / static_cast<float>(n));
}

float Unit::ScoreValue(bool* leftByFriendlyEdge, bool option)
{
    // Set before the early return, so the caller gets an answer for units that do not score as
    // well.
    if (leftByFriendlyEdge != nullptr)
        *leftByFriendlyEdge = offMapState == 2;
    if (!countsForScore)
        return 0.0f;
    return EstimateValue(option, nullptr) * 2.0f + 12.0f;
}

int32_t Unit::KindAndType(int32_t* typeOut) const
{
    // For a kind outside the range typeOut is left untouched, so a caller that reads it must set
    // it beforehand.
    if (kind < kUnitKindInfantry || kind > kUnitKindFortification)
        return kUnitKindAircraft;
    if (typeOut != nullptr)
        *typeOut = typeIndex;
    return kind;
}

void Unit::ResetSpottingCountdown()
{
    // Drawn whether or not the unit is in play, so both cases use one random number. A draw of 1.5
    // gives 220 in play and 460 otherwise.
    const float draw = RandomFloat(4.0f);
    const float base = inPlay ? 4.0f : 10.0f;
    spottingCountdown = TruncateToInt32((draw + base) * 40.0f);
}

void Unit::CopyOrderedPath()
{
    for (int32_t i = waypointCount - 1; i >= 0; --i) {
        orderedPath[i].x = waypoints[i].x;
        orderedPath[i].y = waypoints[i].y;
        orderedPath[i].flag = waypoints[i].hideAtEnd;
    }
}

void Unit::SnapshotOrders()
{
    RefreshMoveState();
    firingTimer = 0.0f;
    // Must come before the target is copied below, or the ordered target would still name a unit
    // out of play.
    if (target != nullptr && !target->inPlay && !keepTarget)
        target = nullptr;
    orderedTarget = target;
    orderedAreaFire = areaFire;
    orderedAreaX = areaX;
    orderedAreaY = areaY;
    orderedAreaFireVariant = areaFireVariant;
    CopyOrderedPath();
    if (Vehicle* vehicle = AsVehicle())
        vehicle->hitReport.tick = -1;
    // Only a positive height is reset; a negative one, below a deck, stays.
    if (heightAboveGround > 0.0f && TerrainTypeHere() <= 30)
        heightAboveGround = 0.0f;
}

void Unit::MarkSetupZone()
{
    if (!inPlay || offMapState != 0 || HasSurrendered())
        return;
    const float w = FightingWeight();
    if (w <= 0.0f)
        return;
    BattleMap* map = Context().OperationMap();
    if (map == nullptr)
        return;
    // A weight of 3 gives reach 1, a block of 3 by 3 cells; from 7.5 on it is 5 by 5. Cells are 20
    // wide, so x = 130 falls in column 6.
    const int32_t reach = w >= 7.5f ? 2 : (w >= 2.5f ? 1 : 0);
    const int32_t ci = TruncateToInt32(x * 0.05f);
    const int32_t cj = TruncateToInt32(y * 0.05f);
    for (int32_t i = ci - reach; i <= ci + reach; ++i)
        for (int32_t j = cj - reach; j <= cj + reach; ++j)
            map->AddSetupZoneCell(i, j, side == SideByte::kGerman ? 1 : 0, true);
}

bool Unit::IsShownElsewhereTo(SideIndex viewer)
{
    if (!shownElsewhere || hiddenFlag)
        return false;
    UnitServices& services = Context();
    if (services.BattleExists() && services.IsOver())
        return false;
    return IsOwnUnitOf(viewer) == HasSurrendered();
}

// Returns true in every case and gives the true place even to a side that has not spotted the
// unit, so the result says nothing about visibility.
bool Unit::ApparentPositionForSide(SideIndex viewer, float* outX, float* outY, float* outZ)
{
    BattleMap* map = Context().CurrentMap();
    float px = x;
    float py = y;
    bool truePosition = false;
    if (IsShownElsewhereTo(viewer)) {
        px = falseX;
        py = falseY;
    } else if (SpotLevelForSide(viewer, true) == kSpotContact) {
        const float w = map != nullptr ? map->SizeX() : 0.0f;
        const float h = map != nullptr ? map->SizeY() : 0.0f;
        px = x + contactJitterX;
        py = y + contactJitterY;
        // Keeps the shifted contact on the map: x = 5 with a jitter of -12 becomes 0, not -7.
        px = px < 0.0f ? 0.0f : (px > w ? w : px);
        py = py < 0.0f ? 0.0f : (py > h ? h : py);
    } else {
        truePosition = true;
    }
    if (outX != nullptr)
        *outX = px;
    if (outY != nullptr)
        *outY = py;
    if (outZ != nullptr) {
        // Elevation works from the unit's own x and y, so a shifted place takes the ground height
        // there instead.
        if (truePosition || kind == kUnitKindAircraft)
            *outZ = Elevation();
        else
            *outZ = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
    }
    return true;
}

bool Unit::ApparentPosition(float* outX, float* outY, float* outZ)
{
    return ApparentPositionForSide(ViewingSide(), outX, outY, outZ);
}

bool AnyUnitNear(SideByte side, float px, float py, float radius, const Unit* excluded)
{
    HandleList* units = GetUnitServices().CurrentUnitList();
    if (units == nullptr)
        return false;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = ListUnitAt(*units, i);
        if (u == nullptr || u == excluded || !u->inPlay || u->side != side)
            continue;
        const float dx = u->x - px;
        const float dy = u->y - py;
        // Squares spare the root. The limit itself is outside: an offset of (6, 8) does not count
        // for radius 10.
        if (dx * dx + dy * dy < radius * radius)
            return true;
    }
    return false;
}
