/*
 * Chooses where the planned side's units and fortifications stand at the start of a battle and
 * sorts the units into AI groups. PlanDeployment drives it: it collects the units, builds a grid
 * of how well each zone cell sees toward the enemy, places units one by one, forms groups, draws
 * platoon leaders to their squads and finally, under free deployment, places fortifications. Spots
 * are scored from that grid, crowding, ground and the unit's exposure. Scoring moves the real
 * unit, so a search has to end by setting a final position or restoring the old one. The gathered
 * crowd is file-wide state that serves one unit's placement at a time.
 */
#include "ai/deployment_plan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "ai/ai_group.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

// Starting value for a search. It lies far below the -999 of an unusable spot and the -900000 used
// for a spot that is not rated, so the first candidate compared replaces it.
constexpr float kNoScore = -9e20f;
// Setup zone value for a unit that must stay where it stands. It lies outside the codes 1 to 6 of
// the two sides' zones, and PlanDeployment writes it into the unit itself, so later steps need
// only test setupZone.
constexpr int32_t kKeepPlace = 7;
constexpr int32_t kLeaderTries = 1000;
constexpr float kDegrees = 0.0174533f;

// --- Small queries

int32_t OwnZoneBase() { return PlannedSide() == 1 ? 1 : 4; }

// Each side has three consecutive zone codes, 1 to 3 for side 1 and 4 to 6 for the other. With
// side 1 planned, 3 passes and 4 does not; 0, a cell in no zone, fails for both.
bool IsOwnZoneCode(int32_t code) { return code >= OwnZoneBase() && code < OwnZoneBase() + 3; }

// Used both to rate cells for roadblocks and anti-tank mines and to find which way a road runs
// when a roadblock is turned.
bool IsRoadLike(int32_t t) { return t == 8 || t == 9 || t == 11 || (t >= 36 && t <= 44); }

// Cells are 20 world units wide, so cell 3 has its centre at 70. The way back is truncating x *
// 0.05: 70 gives 3.5 and so cell 3.
float CellCentre(int32_t i) { return 20.0f * (static_cast<float>(i) + 0.5f); }

// Half open: 0 is inside, while SizeX() and SizeY() are already outside. A coordinate that is not
// a number fails the comparisons and counts as outside.
bool InsideMap(const BattleMap& map, float x, float y)
{
    return x >= 0.0f && y >= 0.0f && x < map.SizeX() && y < map.SizeY();
}

// 0 means the unit is no headquarters, which includes everything that is not infantry. Level 1 is
// the one the plan treats as a platoon leader.
int32_t LeaderLevel(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    int32_t level = 0;
    if (infantry == nullptr || !infantry->IsHeadquarters(&level))
        return 0;
    return level;
}

bool IsSquad(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr && infantry->IsSquad();
}

// The headquarters the unit belongs to, whoever commands it at the moment. Null for anything but
// infantry, so callers can pass any unit.
Unit* PlatoonLeader(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr ? infantry->parentHeadquarters : nullptr;
}

// The headquarters in command now, which may differ from PlatoonLeader. PairSquadsWithLeaders
// compares the two, and refreshes the command links first because its swaps move units.
Unit* CurrentCommander(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr ? infantry->commander : nullptr;
}

bool IsPlanned(Unit& unit) { return UnitSide(unit) == PlannedSide(); }

// A battle without a session counts as freely deployed.
bool FreeDeployment(const Battle& battle)
{
    const GameSession* session = battle.Session();
    return session == nullptr || session->options[kOptionFreeDeployment] != 0;
}

// Without a session the level is 2. PlanDeployment only asks whether it is above 0, which makes
// defending infantry start hidden.
int32_t Uncertainty(const Battle& battle)
{
    const GameSession* session = battle.Session();
    return session != nullptr ? session->options[kOptionUncertainty] : 2;
}

// Undoes the shift in x that PlanDeployment gives to units waiting for a place. A unit below the
// offset is left alone, so a second call changes nothing.
void Unpark(Unit& unit)
{
    if (unit.x >= kParkOffset)
        unit.SetPosition(unit.x - kParkOffset, unit.y);
}

// The list does not own what it holds: deleting it, which is the caller's duty, leaves the units
// alive.
OrderedHandleList* NewTempList()
{
    auto* list = new OrderedHandleList;
    list->InitDerived();
    list->SetNotOwning();
    return list;
}

// Each key is computed once before sorting, so a costly key such as a distance is not worked out
// again at each comparison, and the comparator sees fixed values.
template <class Key>
void SortByKey(HandleList& list, Key key, bool highestFirst)
{
    std::unordered_map<const BaseObject*, float> keys;
    for (int32_t i = 0; i < list.Count(); ++i)
        keys[list.Get(i)] = key(list.Get(i));
    // A positive result puts a after b. For highest first the two keys change sides: with a at 3
    // and b at 5, ka becomes 5 and kb 3, so a goes behind b.
    list.Sort([&](BaseObject* a, BaseObject* b) {
        const float ka = highestFirst ? keys[b] : keys[a];
        const float kb = highestFirst ? keys[a] : keys[b];
        return ka > kb ? 1 : ka < kb ? -1 : 0;
    });
}

// Gives 9e20 when the battle has no areas; SortByClassAndArea then finds equal distances and
// orders by class alone.
float NearestAreaDistance(Battle& battle, float x, float y)
{
    float best = 9e20f;
    for (int32_t i = 0; i < AreaCount(battle); ++i)
        best = std::min(best, AreaAt(battle, i)->DistanceTo(x, y));
    return best;
}

// By planning class, then by the distance to the nearest area.
void SortByClassAndArea(Battle& battle, HandleList& units)
{
    std::unordered_map<const BaseObject*, std::pair<int32_t, float>> keys;
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.Get(i));
        keys[u] = {u->AiPlanningClass(PlannedSideDefends()), NearestAreaDistance(battle, u->x, u->y)};
    }
    // The class decides first and the distance only separates units of one class, so a near unit
    // of a higher class still comes after a distant one of a lower class.
    units.Sort([&](BaseObject* a, BaseObject* b) {
        const auto& ka = keys[a];
        const auto& kb = keys[b];
        if (ka.first != kb.first)
            return ka.first > kb.first ? 1 : -1;
        return ka.second > kb.second ? 1 : ka.second < kb.second ? -1 : 0;
    });
}

// Dereferences the side's list, so PlanDeployment has to store a list in aiGroups before anything
// here asks for groups.
OrderedHandleList& SideGroups(Battle& battle) { return *battle.aiGroups[PlannedSide()]; }

AiGroup* GroupOf(Battle& battle, Unit* unit) { return FindGroupHolding(SideGroups(battle), unit); }

// Finds or creates the group that holds an area. The area's index is added to the mode, which
// gives each area a mode value of its own, and a new group joins the side's list at once so that
// the next call for the same area finds it.
AiGroup* HoldingGroup(Battle& battle, const ObjectiveArea& area)
{
    OrderedHandleList& groups = SideGroups(battle);
    AiGroup* group = FindGroupWithMode(groups, kAiModeHoldArea + area.index);
    if (group == nullptr) {
        group = new AiGroup;
        group->mode = kAiModeHoldArea + area.index;
        groups.Append(group);
    }
    return group;
}

// Leaves the old group before entering the new one, so that the unit is not listed in both.
// Passing false keeps the unit itself alive; with a null target the unit ends up in no group.
void MoveToGroup(Battle& battle, Unit* unit, AiGroup* to)
{
    if (AiGroup* from = GroupOf(battle, unit))
        from->Remove(unit, false);
    if (to != nullptr)
        to->Append(unit);
}

// --- The view grid

void RateCellView(Battle& battle, int32_t cx, int32_t cy, const bool directions[16], ViewGrid& grid)
{
    // Probes points round the cell in the given directions and counts how many have a clear sight
    // line to its centre. The ends of the line differ: surface height at the probe, ground height
    // at the cell.
    BattleMap& map = *battle.map;
    const float tx = CellCentre(cx), ty = CellCentre(cy);
    const float tz = map.GroundHeightAt(tx, ty);
    const float rings[2][2] = {{75.0f, 250.0f}, {500.0f, 1000.0f}};
    int32_t result[2] = {};
    for (int32_t ring = 0; ring < 2; ++ring) {
        float seen = 0.0f, probes = 0.0f;
        for (float distance : rings[ring]) {
            const float v = battle.visibilityRange;
            // A probe beyond the visibility range is drawn in to between half the range and the
            // full range, keeping the distances in order. At a range of 200, probes at 250, 500
            // and 1000 move to 125, 150 and 200, while 75 stays.
            if (distance > v)
                distance = (distance / 1000.0f * 0.5f + 0.5f) * v;
            for (int32_t s = 0; s < 16; ++s) {
                if (!directions[s])
                    continue;
                // Direction 0 points along +y and the steps turn toward +x, so s = 4 is 90 degrees
                // and lands at tx + distance. BuildViewGrid picks its directions by the same
                // convention.
                const float angle = 22.5f * static_cast<float>(s) * kDegrees;
                const float px = tx + distance * std::sin(angle);
                const float py = ty + distance * std::cos(angle);
                // A probe off the map counts as half a probe that is half seen. A cell whose
                // probes all fall outside therefore rates 50 rather than 0 or 100.
                if (!InsideMap(map, px, py)) {
                    seen += 0.25f;
                    probes += 0.5f;
                    continue;
                }
                float visibility = 0.0f, along = 0.0f;
                const bool clear = map.TraceLineOfSight(false, false, false, px, py, map.SurfaceHeightAt(px, py), tx,
                                                        ty, tz, &visibility, &along);
                if (clear && visibility > 0.0f)
                    seen += 1.0f;
                probes += 1.0f;
            }
        }
        // The lower limit of 1 avoids dividing by zero when no direction is set, which happens
        // when the enemy owns no edge; the cell then rates 0.
        result[ring] = TruncateToInt32(100.0f * seen / std::max(probes, 1.0f));
    }
    // Both ratings are percentages and fit a byte each: the near ring goes low, the far ring high.
    // Near 80 and far 50 are stored as 80 + 12800 = 12880, and readers split them with & 0xFF and
    // >> 8.
    grid.At(cx, cy) = static_cast<uint16_t>(result[0] + 256 * result[1]);
}

// --- Placement

struct UnitFlags {
    bool hasGun = false;
    bool observer = false;
    bool standardWeapon = false;
};

// Asked once when a placement starts and reused for each spot it rates.
UnitFlags FlagsOf(Unit& unit)
{
    return {unit.HasGun(true), unit.IsArtilleryObserver(), unit.HasStandardWeapon(false)};
}

// Chooses how ScoreOf weighs the view: 0 near only, 1 mostly far, 2 near without far, 3 no view at
// all, 4 little view. For mobile units other than infantry it also rewrites the exposure, so the
// caller must compute the exposure factor after this call. The result is a whole number that
// callers cast.
float RatingMode(Unit& unit, const UnitFlags& flags, float& exposure)
{
    const bool defends = PlannedSideDefends();
    // Tested before the kind of unit, so anything that cannot move is rated by its far view and
    // its exposure stays as it was.
    if (!unit.CanMove())
        return 1;
    // The order of the tests matters: a gun decides before the observer and standard weapon flags
    // are looked at. Infantry with none of these rates the near view when defending and ignores
    // the view when attacking.
    if (auto* infantry = dynamic_cast<Infantry*>(&unit)) {
        if (flags.hasGun) {
            if (!defends)
                return 1;
            const InfantryType* type = infantry->Type();
            const int32_t weapon = type != nullptr ? type->weapon : kWeaponNone;
            if (weapon == kWeaponNone)
                return 2;
            const WeaponType* record = FindWeaponType(weapon);
            if (record != nullptr && record->weaponClass == kWeaponClassFlamethrower)
                return 4;
            if (record != nullptr && record->minRange > 600.0f)
                return 1;
            return 2;
        }
        if (flags.observer || flags.standardWeapon)
            return 1;
        return defends ? 0 : 3;
    }
    // Squeezes the exposure toward 1, which lets it weigh less for vehicles: 0.25 or lower becomes
    // about 0.66, 0.72 about 0.91 and 1.38 about 1.10. BentExposure repeats this formula for the
    // ceilings, so the two must change together.
    exposure = std::pow(std::max(exposure, 0.25f), 0.3f);
    return 4;
}

struct CrowdPoint {
    float x, y;
};

// The units of the side's groups that may crowd a spot, gathered once per
// placement, with their indexes in order of x.
std::vector<CrowdPoint> gCrowd;
// Pairs of x and index into gCrowd, sorted by x, so that a binary search finds the few points near
// a spot instead of a walk over the whole crowd.
std::vector<std::pair<float, int32_t>> gCrowdByX;
// Scratch space for the indexes found near one spot; keeping it between calls reuses its memory.
std::vector<int32_t> gCrowdNear;
// The unit the crowd was gathered for, and the one left out of it. Null means that nothing usable
// is gathered and CrowdingAt has to gather again.
const Unit* gCrowdFor = nullptr;

// Copies positions, so the result holds only while the other grouped units stand still; within one
// placement only the unit being placed moves. Units that are in no group of the side do not count
// as crowding.
void GatherCrowd(Battle& battle, const Unit& unit)
{
    gCrowd.clear();
    gCrowdFor = &unit;
    OrderedHandleList& groups = SideGroups(battle);
    for (int32_t g = 0; g < groups.Count(); ++g) {
        AiGroup* group = GroupAt(groups, g);
        for (int32_t i = 0; i < group->Count(); ++i) {
            Unit* other = group->UnitAt(i);
            if (other != &unit)
                gCrowd.push_back({other->x, other->y});
        }
    }
    gCrowdByX.clear();
    for (size_t i = 0; i < gCrowd.size(); ++i)
        gCrowdByX.emplace_back(gCrowd[i].x, static_cast<int32_t>(i));
    std::sort(gCrowdByX.begin(), gCrowdByX.end());
}

float CrowdSumFromGathered(float x, float y)
{
    // Only points within a unit more than the reach in x are looked at; the
    // sum runs in the gathered order, so that it rounds as one loop over all.
    gCrowdNear.clear();
    // Index -1 sorts before any real index, so a point at exactly x - 31 is still found. The
    // window is one unit wider than the reach of 30, and the exact test follows in the summing
    // loop.
    auto it = std::lower_bound(gCrowdByX.begin(), gCrowdByX.end(), std::pair<float, int32_t>{x - 31.0f, -1});
    for (; it != gCrowdByX.end() && it->first <= x + 31.0f; ++it) {
        const float dy = gCrowd[static_cast<size_t>(it->second)].y - y;
        if (dy >= -30.0f && dy <= 30.0f)
            gCrowdNear.push_back(it->second);
    }
    std::sort(gCrowdNear.begin(), gCrowdNear.end());
    float sum = 0.0f;
    for (int32_t i : gCrowdNear) {
        const CrowdPoint& p = gCrowd[static_cast<size_t>(i)];
        const float dx = p.x - x, dy = p.y - y;
        if (dx < -30.0f || dx > 30.0f || dy < -30.0f || dy > 30.0f)
            continue;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < 30.0f) {
            // The weight falls with the cube of the distance: a unit 20 away adds 1000, one 10
            // away adds 8000 and one on the spot 27000.
            const float r = 30.0f - d;
            sum += r * r * r;
        }
    }
    // The cap equals the 16000 in ScoreOf, which keeps the crowding factor from going negative.
    // Two units 10 away reach it and bring the score to 0.
    return std::min(sum, 16000.0f);
}

// 1 at the centre of the map, falling in a straight line to 0.5 at a corner. The middle of an edge
// of a square map gives about 0.65.
float CentreFactor(const BattleMap& map, float x, float y)
{
    const float hw = map.SizeX() * 0.5f, hh = map.SizeY() * 0.5f;
    const float dx = hw - x, dy = hh - y;
    return 1.0f - 0.5f * std::sqrt((dx * dx + dy * dy) / (hw * hw + hh * hh));
}

// What a spot scores apart from the unit's exposure there, the one term that
// needs sight traces.
struct SpotTerms {
    int32_t mode = 0;
    // Percentages from the view grid, 0 to 100.
    float near = 0.0f, far = 0.0f;
    // Left at 0 (no one near) and dry ground until looked up.
    float crowding = 0.0f;
    // Tells a looked-up value from the default. Ceilings skip the lookup, and RateSpot fills in
    // whatever is still marked unknown.
    bool crowdingKnown = false;
    bool marsh = false;
    bool marshKnown = false;
};

bool IsMarshAt(const BattleMap& map, float x, float y)
{
    const int32_t t = map.TerrainTypeAt(x, y);
    return t == 12 || t == 26;
}

// Uses the crowd a placement has gathered for this unit; for any other unit it falls back to
// gathering for this one spot, which gives the sum at a higher cost.
float CrowdingAt(Battle& battle, const Unit& unit, float x, float y)
{
    return gCrowdFor == &unit ? CrowdSumFromGathered(x, y) : CrowdingSum(battle, unit, x, y);
}

// Without the crowding and the ground, only what the view grid holds.
SpotTerms TermsAt(Battle& battle, const Unit& unit, const ViewGrid& grid, int32_t mode, float x, float y,
                  bool withCrowding)
{
    SpotTerms terms;
    terms.mode = mode;
    // Truncation gives the 20-unit cell holding the spot, so all spots in one cell share its view.
    // A spot outside the grid counts as having no view.
    const int32_t cx = TruncateToInt32(x * 0.05f), cy = TruncateToInt32(y * 0.05f);
    const uint16_t view = grid.Contains(cx, cy) ? grid.At(cx, cy) : 0;
    terms.near = static_cast<float>(view & 0xFF);
    terms.far = static_cast<float>(view >> 8);
    if (withCrowding) {
        terms.crowding = CrowdingAt(battle, unit, x, y);
        terms.crowdingKnown = true;
    }
    if (withCrowding) {
        terms.marsh = IsMarshAt(*battle.map, x, y);
        terms.marshKnown = true;
    }
    return terms;
}

// Every factor but k is at least 0, so the score never falls as k grows.
float ScoreOf(const SpotTerms& terms, float k)
{
    // Example in mode 1 with far 60 and near 30: the base is 50, plus 10 makes 60; with k = 1 and
    // crowding 8000 the score is 60 * 0.5 = 30. The factor 0.0000625 is 1 / 16000, so an empty
    // neighbourhood changes nothing. Crowding and marsh can only lower the score, which is why
    // Ceiling may leave them at their defaults.
    const float near = terms.near, far = terms.far;
    float base = 0.0f;
    switch (terms.mode) {
    case 0: base = near; break;
    case 1: base = 0.667f * far + 0.333f * near; break;
    // The difference is held at 0: near 20 with far 90 would otherwise give about -10.
    case 2: base = std::max(near - 0.333f * far, 0.0f); break;
    case 4: base = 100.0f - (0.667f * far + 0.333f * near); break;
    default: base = 0.0f; break;
    }
    // The added 10 keeps spots without any view apart, so that they still rank by exposure and
    // crowding.
    float score = (base + 10.0f) * k;
    score = score * (16000.0f - terms.crowding) * 0.0000625f;
    if (terms.marsh)
        score *= 0.1f;
    return score;
}

// A parabola whose lowest value, about 0.79, lies near exposure 1.05. Exposure 0 gives 9.189 and
// exposure 1 about 0.81, so well covered spots gain a lot; the factor stays above 0 for any
// exposure.
float ExposureFactor(float exposure) { return 7.569f * exposure * exposure - 15.95f * exposure + 9.189f; }

// The exposures a unit can show near a spot: a team in a hole behind a wall
// shows nothing, anything else at least the open ground's 0.72. The upper
// ends are far above what a view of at most 1 gives.
struct ExposureRange {
    float low, high;
};

// The ceilings rest on these ranges. If units can come to show less or more than this, widen them:
// a range that is too narrow makes DeployUnitInZone leave out cells that could have won. The debug
// assertion in Placement::Rate watches for it.
ExposureRange ExposureRangeOf(Unit& unit)
{
    return dynamic_cast<Infantry*>(&unit) != nullptr ? ExposureRange{0.0f, 2.1f} : ExposureRange{0.72f, 1.38f};
}

// RatingMode bends the exposure of what is not infantry.
bool ModeBendsExposure(Unit& unit, int32_t mode)
{
    // Mirrors the last branch of RatingMode. Mode 4 alone does not settle it, because defending
    // infantry with a flamethrower also gets mode 4 and keeps its exposure unbent.
    return mode == 4 && unit.CanMove() && dynamic_cast<Infantry*>(&unit) == nullptr;
}

// Must stay equal to the formula in RatingMode, or the ceilings no longer match the scores they
// bound.
float BentExposure(float exposure) { return std::pow(std::max(exposure, 0.25f), 0.3f); }

// The largest k over the unit's exposure range; k is a parabola opening
// upwards, so its largest value lies at an end. A margin covers rounding.
float LargestExposureFactor(Unit& unit, int32_t mode)
{
    // The bend rises with the exposure, so bending both ends gives the bent range. Infantry gets
    // its largest k at exposure 0, 9.189; other units get about 1.63 at 0.72, or about 0.95 once
    // that is bent to 0.91.
    ExposureRange range = ExposureRangeOf(unit);
    if (ModeBendsExposure(unit, mode))
        range = {BentExposure(range.low), BentExposure(range.high)};
    auto k = [](double e) { return 7.569 * e * e - 15.95 * e + 9.189; };
    const double largest = std::max(k(range.low), k(range.high));
    return static_cast<float>(largest * 1.001 + 0.001);
}

// The score of a spot, with the unit standing on it when it is valid; the
// exposure behind k goes to *exposureOut for a valid spot. Terms found at
// the spot before may be passed in.
float RateSpot(Battle& battle, Unit& unit, const ViewGrid& grid, float x, float y, const UnitFlags& flags,
               float* exposureOut, const SpotTerms* known = nullptr)
{
    BattleMap& map = *battle.map;
    // Passability is asked before the unit is moved, so an unusable spot leaves it where it was.
    // From here on the unit stands on the spot.
    if (!InsideMap(map, x, y) || !unit.IsPassableAt(x, y, true))
        return -999.0f;
    unit.SetPosition(x, y);
    // Distinct from -999: the unit could stand here but could not fire its main weapon.
    // DeployUnitNearObjective refuses such a spot.
    if (!unit.CanFireMainWeapon())
        return -1.0f;
    float exposure = unit.ExposureNear(x, y, false, PlannedSideDefends() && !unit.IsVehicle());
    // Stored before RatingMode may bend the value, since the range check in Placement::Rate
    // compares the raw exposure.
    if (exposureOut != nullptr)
        *exposureOut = exposure;
    const int32_t mode = static_cast<int32_t>(RatingMode(unit, flags, exposure));
    // Terms from an earlier Ceiling call save reading the grid again. They lack crowding and
    // marsh, which are looked up below only now that the spot has proved usable.
    SpotTerms terms = known != nullptr ? *known : TermsAt(battle, unit, grid, mode, x, y, true);
    terms.mode = mode;
    if (!terms.crowdingKnown) {
        terms.crowding = CrowdingAt(battle, unit, x, y);
        terms.crowdingKnown = true;
    }
    if (!terms.marshKnown) {
        terms.marsh = IsMarshAt(map, x, y);
        terms.marshKnown = true;
    }
    return ScoreOf(terms, ExposureFactor(exposure));
}

// A zone cell's two spots with their draws.
struct ZoneCandidate {
    int32_t cx = 0, cy = 0;
    // p1 strays up to 9 units from the cell's centre on each axis and p2 up to 3, so both stay
    // inside the 20-unit cell. p2 is rated only when the side defends.
    float p1x = 0.0f, p1y = 0.0f, p2x = 0.0f, p2y = 0.0f;
    // Random factors from 0.8 to 1.2, one for each spot, which vary the choice among cells of
    // similar worth.
    float r1 = 1.0f, r2 = 1.0f;
    // Whether f applies at all; it stays false for an attacking artillery observer.
    bool scaled = false;
    float f = 1.0f;
    // Infinity when no finite limit could be worked out, which forces the cell to be rated.
    float ceiling = 0.0f;
    // The most the cell can score once the armoured gun's cover is applied;
    // the ceiling for every other unit.
    float bound = 0.0f;
    // What Ceiling found at the two spots, handed on to Rate so that the view is read once.
    SpotTerms terms1, terms2;
    // Rated already: the two scores, and the armoured gun's cover factor
    // when it was needed (negative until then).
    bool rated = false;
    float s1 = 0.0f, s2 = 0.0f;
    float cover = -1.0f;
};

// The planned side's placement of one unit at its best spot near the
// objective, or in its zone; the unit stands where it stood otherwise.
class Placement {
public:
    // Remembers the starting position, gathers the crowd and fixes the rating mode and largest k
    // for the whole search. The crowd is shared by the file, so one placement must end before
    // another begins.
    Placement(Battle& battle, Unit& unit) : battle_(battle), unit_(unit), x_(unit.x), y_(unit.y), flags_(FlagsOf(unit))
    {
        GatherCrowd(battle, unit);
        float unused = 1.0f;
        mode_ = static_cast<int32_t>(RatingMode(unit, flags_, unused));
        largestK_ = LargestExposureFactor(unit, mode_);
    }
    // Positions and groups change between placements, so the gathered crowd must not be taken for
    // current afterwards.
    ~Placement() { gCrowdFor = nullptr; }

    // Leaves the unit standing on the spot when it is usable, so a search must finish with Keep or
    // GiveUp.
    float Rate(const ViewGrid& grid, float x, float y, const SpotTerms* known = nullptr)
    {
        float exposure = 0.0f;
        const float score = RateSpot(battle_, unit_, grid, x, y, flags_, &exposure, known);
#ifndef NDEBUG
        // Scores of -1 and below return before the exposure is measured, so there is nothing to
        // check for them.
        if (score > -1.0f) {
            const ExposureRange range = ExposureRangeOf(unit_);
            assert(exposure >= range.low - 0.001f && exposure <= range.high && "a ceiling below the score it bounds");
        }
#endif
        return score;
    }
    // At least what Rate gives at the spot, without moving the unit or
    // tracing a sight line: the largest k, no one crowding it, dry ground.
    // The terms found go to *terms.
    float Ceiling(const ViewGrid& grid, float x, float y, SpotTerms* terms) const
    {
        // Gives the same -999 as Rate and leaves *terms untouched. Passability and the ability to
        // fire are not tested, which can only make the result higher than the real score.
        if (!InsideMap(*battle_.map, x, y))
            return -999.0f;
        *terms = TermsAt(battle_, unit_, grid, mode_, x, y, false);
        return ScoreOf(*terms, largestK_);
    }
    void Keep(float x, float y) { unit_.SetPosition(x, y); }
    void GiveUp()
    {
        // The starting position may be a parked one, so it is restored first and the offset then
        // taken off, which puts the unit back where it stood on the map.
        unit_.SetPosition(x_, y_);
        Unpark(unit_);
    }

private:
    Battle& battle_;
    Unit& unit_;
    float x_, y_;
    UnitFlags flags_;
    int32_t mode_ = 0;
    float largestK_ = 0.0f;
};

// Finds the best view, as a factor, among the surrounding cells the unit could enter and fire
// from, within three cells when defending and two when attacking. A view of far 60 and near 30
// gives about 0.5. The cell itself is left out and the result is at least 0.05, so a lack of such
// neighbours shrinks a score without wiping it out.
float ArmouredGunCover(Battle& battle, Unit& unit, const ViewGrid& grid, int32_t cx, int32_t cy)
{
    BattleMap& map = *battle.map;
    const int32_t reach = PlannedSideDefends() ? 3 : 2;
    const float sx = unit.x, sy = unit.y;
    float m = 0.0f;
    for (int32_t x = cx - reach; x <= cx + reach; ++x) {
        for (int32_t y = cy - reach; y <= cy + reach; ++y) {
            if ((x == cx && y == cy) || !grid.Contains(x, y))
                continue;
            const float px = CellCentre(x), py = CellCentre(y);
            if (!InsideMap(map, px, py) || !unit.IsPassableAt(px, py, true))
                continue;
            unit.SetPosition(px, py);
            if (!unit.CanFireMainWeapon())
                continue;
            const uint16_t view = grid.At(x, y);
            m = std::max(m, 0.01f * (0.667f * static_cast<float>(view >> 8) + 0.333f * static_cast<float>(view & 0xFF)));
        }
    }
    // The unit served as a probe on the neighbouring cells, so it goes back to the spot it came
    // with.
    unit.SetPosition(sx, sy);
    return std::max(m, 0.05f);
}

// At least ArmouredGunCover, from the view grid alone: the same best over
// every neighbour, passable or not.
float ArmouredGunCoverCeiling(Battle& battle, const ViewGrid& grid, int32_t cx, int32_t cy)
{
    // Leaving out the tests for passability and firing can only add cells to the maximum. Reach,
    // weights and the lower limit of 0.05 must match ArmouredGunCover for this to stay a bound.
    const BattleMap& map = *battle.map;
    const int32_t reach = PlannedSideDefends() ? 3 : 2;
    float m = 0.0f;
    for (int32_t x = cx - reach; x <= cx + reach; ++x) {
        for (int32_t y = cy - reach; y <= cy + reach; ++y) {
            if ((x == cx && y == cy) || !grid.Contains(x, y) || !InsideMap(map, CellCentre(x), CellCentre(y)))
                continue;
            const uint16_t view = grid.At(x, y);
            m = std::max(m, 0.01f * (0.667f * static_cast<float>(view >> 8) + 0.333f * static_cast<float>(view & 0xFF)));
        }
    }
    return std::max(m, 0.05f);
}

// --- Groups of the plan

void MergeNearestGroups(Battle& battle, HandleList& groups)
{
    // Merges the closest pair again and again until one group fewer than the areas remains, but at
    // least one. Ten groups with four areas take seven merges and leave three.
    const int32_t areas = AreaCount(battle);
    const int32_t k = areas >= 2 ? areas - 1 : 1;
    while (groups.Count() > k) {
        // The loop condition guarantees at least two groups, so the pair 0 and 1 exists. bj is
        // greater than bi, so removing bj below does not shift the group that is kept.
        int32_t bi = 0, bj = 1;
        float best = 9e20f;
        for (int32_t i = 0; i < groups.Count(); ++i) {
            for (int32_t j = i + 1; j < groups.Count(); ++j) {
                auto* a = static_cast<AiGroup*>(groups.Get(i));
                auto* b = static_cast<AiGroup*>(groups.Get(j));
                const float dx = a->centreX - b->centreX, dy = a->centreY - b->centreY;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        }
        auto* a = static_cast<AiGroup*>(groups.Get(bi));
        auto* b = static_cast<AiGroup*>(groups.Get(bj));
        for (int32_t u = 0; u < b->Count(); ++u)
            a->Append(b->Get(u));
        // The next round measures distances between centres, so the merged group needs its new one
        // at once.
        a->ComputeCentre();
        groups.RemoveAt(bj, true);
    }
    // With a single area the groups are sent to take it; otherwise they wait as reserves.
    for (int32_t i = 0; i < groups.Count(); ++i)
        static_cast<AiGroup*>(groups.Get(i))->mode = areas == 1 ? kAiModeTakeArea : kAiModeReserve;
}

// Says which units a pass deals out. Passes run from 0 to 12 and each takes its units off the
// list, so a later pass sees only what the earlier ones left. That is why armed armour comes
// before all armour and the last pass accepts everything.
bool PassKeeps(Battle& battle, Unit& unit, int32_t pass)
{
    const int32_t weaponClass = unit.MainWeaponClass();
    switch (pass) {
    case 0: {
        // Only a level 1 leader with at least one unit assigned to it in the battle counts here; a
        // leader without any waits for pass 5.
        if (LeaderLevel(unit) != 1)
            return false;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* other = UnitOf(battle.units, i);
            if (other != nullptr && PlatoonLeader(*other) == &unit)
                return true;
        }
        return false;
    }
    // Has to follow pass 0, because each squad is put into the group that already holds its
    // platoon leader.
    case 1: return IsSquad(unit) && PlatoonLeader(unit) != nullptr;
    case 2: return unit.IsArmoured(0) && unit.HasWeapon(0);
    case 3: return unit.IsArmoured(0);
    case 4: return unit.IsVehicle();
    case 5: return LeaderLevel(unit) > 0;
    case 6: return weaponClass == 0;
    case 7: return weaponClass == 1;
    case 8: return weaponClass == 2 || weaponClass == 3;
    case 9: return weaponClass == 4;
    case 10: return weaponClass == 5;
    case 11: return weaponClass == 6;
    default: return true;
    }
}

// Takes the units of one pass off the list and deals them to the n groups by their place along the
// side's front, so each kind of unit is spread over the wings. Group 0 gets the end with high
// coordinates, group 1 the low end and group 2, if there is one, the middle.
void DistributeIntoWings(Battle& battle, HandleList& a, AiGroup* const* groups, int32_t n, int32_t pass)
{
    OrderedHandleList* taken = NewTempList();
    // Removal shifts the next unit into place i, so the index moves on only when a unit stays.
    for (int32_t i = 0; i < a.Count();) {
        auto* unit = static_cast<Unit*>(a.Get(i));
        if (PassKeeps(battle, *unit, pass)) {
            taken->Append(unit);
            a.RemoveAt(i, false);
        } else {
            ++i;
        }
    }
    if (taken->Count() == 0) {
        delete taken;
        return;
    }
    if (pass == 1) {
        for (int32_t i = taken->Count() - 1; i >= 0; --i) {
            auto* squad = static_cast<Unit*>(taken->Get(i));
            Unit* leader = PlatoonLeader(*squad);
            for (int32_t g = 0; g < n; ++g) {
                if (groups[g]->Contains(leader)) {
                    groups[g]->Append(squad);
                    break;
                }
            }
        }
        delete taken;
        return;
    }
    const int32_t* owner = battle.edgeOwner;
    const int32_t side = PlannedSide();
    // Edges 0 and 2 bound the map in x. A side that owns one of them has its front along y, so the
    // units are ordered by y; otherwise by x.
    const bool alongY = owner[2] == side || owner[0] == side;
    const float size = battle.map == nullptr ? 0.0f : alongY ? battle.map->SizeY() : battle.map->SizeX();
    auto coordinate = [&](BaseObject* e) { return alongY ? static_cast<Unit*>(e)->y : static_cast<Unit*>(e)->x; };
    SortByKey(*taken, coordinate, false);
    OrderedHandleList* wings[2] = {NewTempList(), NewTempList()};
    const int32_t m = taken->Count();
    for (int32_t p = m - 1; p >= 0; --p) {
        BaseObject* unit = taken->Get(p);
        const float c = coordinate(unit);
        // The lowest third goes to the second wing, and units in the middle join it only if they
        // stand low enough on the map. With nine units, 0 to 2 go there; 3 goes if below two
        // thirds of the map, 4 and 5 only if below one third; 6 to 8 go to the first wing.
        const bool second = p < m / 3 || (p < m / 2 && c < 0.667f * size) || (p < 2 * m / 3 && c < 0.333f * size);
        wings[second ? 1 : 0]->Append(unit);
    }
    if (n == 3) {
        // The loop above filled the wings from the highest coordinate down, so they are sorted
        // again, lowest first.
        SortByKey(*wings[0], coordinate, false);
        SortByKey(*wings[1], coordinate, false);
        // The middle group takes the inner end of both wings: the lowest of the first wing and the
        // highest of the second. A wing of five gives up (5 + 1) / 3 = 2 units, a wing of one
        // gives none.
        const int32_t first = (wings[0]->Count() + 1) / 3;
        for (int32_t i = 0; i < first; ++i)
            groups[2]->Append(wings[0]->Get(i));
        for (int32_t i = 0; i < first; ++i)
            wings[0]->RemoveAt(0, false);
        const int32_t last = (wings[1]->Count() + 1) / 3;
        for (int32_t i = wings[1]->Count() - last; i < wings[1]->Count(); ++i)
            groups[2]->Append(wings[1]->Get(i));
        for (int32_t i = 0; i < last; ++i)
            wings[1]->RemoveAt(wings[1]->Count() - 1, false);
    }
    for (int32_t i = 0; i < wings[0]->Count(); ++i)
        groups[0]->Append(wings[0]->Get(i));
    // With a single group both wings end up in it.
    for (int32_t i = 0; i < wings[1]->Count(); ++i)
        groups[n == 1 ? 0 : 1]->Append(wings[1]->Get(i));
    delete wings[0];
    delete wings[1];
    delete taken;
}

// Swaps positions only; headings, zones and groups stay with their units.
void ExchangePlaces(Unit& a, Unit& b)
{
    const float ax = a.x, ay = a.y;
    a.SetPosition(b.x, b.y);
    b.SetPosition(ax, ay);
}

// Does nothing when both are in the same group or in none. If only one of them has a group, the
// other takes its place there.
void ExchangeGroups(Battle& battle, Unit* a, Unit* b)
{
    AiGroup* ga = GroupOf(battle, a);
    AiGroup* gb = GroupOf(battle, b);
    if (ga == gb)
        return;
    if (ga != nullptr) {
        ga->Remove(a, false);
        ga->Append(b);
    }
    if (gb != nullptr) {
        gb->Remove(b, false);
        gb->Append(a);
    }
}

// Brings squads into their platoon leader's group by trading places and groups with another unit.
// Each round makes at most one swap and takes both units off the list, so the rounds come to an
// end.
void PairSquadsWithLeaders(Battle& battle, HandleList& list)
{
    for (;;) {
        battle.UpdateCommandLinks();
        // The previous round may have moved units, so the links are rebuilt before commanders are
        // compared.
        list.RemoveIf([](BaseObject* e) {
            auto* u = static_cast<Unit*>(e);
            return u->setupZone == kKeepPlace || !u->IsInfantry() || u->IsRiding(false);
        }, false);
        // A squad already under its own platoon leader needs no swap, and off the list it cannot
        // be picked as a partner either.
        list.RemoveIf([](BaseObject* e) {
            auto* u = static_cast<Unit*>(e);
            return IsSquad(*u) && CurrentCommander(*u) == PlatoonLeader(*u);
        }, false);
        // A leader stays listed only while it commands a squad that is still listed. Other leaders
        // are taken off and so are not traded away; squads and units that lead nobody stay.
        list.RemoveIf([&](BaseObject* e) {
            auto* u = static_cast<Unit*>(e);
            if (IsSquad(*u) || LeaderLevel(*u) == 0)
                return false;
            for (int32_t i = 0; i < list.Count(); ++i) {
                auto* s = static_cast<Unit*>(list.Get(i));
                if (IsSquad(*s) && CurrentCommander(*s) == u)
                    return false;
            }
            return true;
        }, false);
        bool swapped = false;
        for (int32_t i = 0; i < list.Count() && !swapped; ++i) {
            auto* p = static_cast<Unit*>(list.Get(i));
            Unit* r = IsSquad(*p) ? PlatoonLeader(*p) : nullptr;
            if (r == nullptr || r->IsRiding(false) || GroupOf(battle, p) == GroupOf(battle, r))
                continue;
            // Finds a partner that is still listed and has the same setup zone, so that both units
            // remain in their own zone after trading places.
            auto findIn = [&](AiGroup* group, Unit* except, int32_t zone) -> Unit* {
                for (int32_t k = 0; group != nullptr && k < group->Count(); ++k) {
                    Unit* s = group->UnitAt(k);
                    if (s != except && list.Contains(s) && s->setupZone == zone)
                        return s;
                }
                return nullptr;
            };
            // First tries to bring the squad to its leader's group. If nobody there can trade, the
            // leader is moved to the squad's group instead, provided it is still listed.
            Unit* mover = p;
            Unit* s = findIn(GroupOf(battle, r), r, p->setupZone);
            if (s == nullptr && list.Contains(r)) {
                s = findIn(GroupOf(battle, p), nullptr, r->setupZone);
                mover = r;
            }
            if (s == nullptr)
                break;
            ExchangePlaces(*mover, *s);
            ExchangeGroups(battle, mover, s);
            list.Remove(mover, false);
            list.Remove(s, false);
            s->FindCommander();
            swapped = true;
        }
        if (!swapped)
            break;
    }
    battle.UpdateCommandLinks();
}

// A squad that is riding is represented by its carrier, so KeepCompaniesTogether tests and moves
// the carrier rather than the passenger.
Unit* Mover(Unit& squad)
{
    auto* infantry = dynamic_cast<Infantry*>(&squad);
    if (infantry != nullptr && infantry->IsRiding(false) && infantry->carrier != nullptr)
        return infantry->carrier;
    return &squad;
}

bool IsZoneCell(Battle& battle, Unit& unit)
{
    return battle.map != nullptr && battle.map->SetupZoneAt(unit.x, unit.y) != 0;
}

// Gathers the squads sharing a designation letter round the one numbered 1. Squads of another
// letter that stand nearer to it trade places with farther ones of its own: with its own at 90
// units and another's at 40, those two change places.
void KeepCompaniesTogether(Battle& battle)
{
    const int32_t side = PlannedSide();
    OrderedHandleList* heads = NewTempList();
    OrderedHandleList* squads = NewTempList();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* u = UnitOf(battle.units, i);
        if (u == nullptr || UnitSide(*u) != side || !IsSquad(*u) || u->setupZone == kKeepPlace)
            continue;
        squads->Append(u);
        if (u->DesignationNumber() == 1)
            heads->Append(u);
    }
    SortByKey(*heads, [](BaseObject* e) { return static_cast<float>(static_cast<Unit*>(e)->designation); }, false);
    const bool defends = PlannedSideDefends();
    while (heads->Count() > 0) {
        auto* r = static_cast<Unit*>(heads->Get(0));
        heads->RemoveAt(0, false);
        const int32_t letter = r->DesignationLetter();
        // Sorted again for each head squad, because both the point of reference and the positions
        // have changed since the last one.
        SortByKey(*squads, [&](BaseObject* e) { return r->DistanceToUnit(static_cast<Unit*>(e)); }, false);
        for (int32_t i = 0; i + 1 < squads->Count(); ++i) {
            auto* b = static_cast<Unit*>(squads->Get(i));
            if (b->DesignationLetter() == letter)
                continue;
            bool anyFurther = false;
            for (int32_t j = i + 1; j < squads->Count(); ++j) {
                auto* c = static_cast<Unit*>(squads->Get(j));
                if (c->DesignationLetter() != letter)
                    continue;
                anyFurther = true;
                if (c->setupZone != b->setupZone)
                    continue;
                // Zone 0 says nothing about where a unit may stand, so both squads must then be on
                // cells that belong to some zone.
                if (b->setupZone == 0 && (!IsZoneCell(battle, *b) || !IsZoneCell(battle, *c)))
                    continue;
                Unit* mb = Mover(*b);
                Unit* mc = Mover(*c);
                // The trade needs both movers to be able to stand on the other's ground; what
                // suits infantry need not suit a carrier.
                if (!mb->IsPassableAt(mc->x, mc->y, true) || !mc->IsPassableAt(mb->x, mb->y, true))
                    continue;
                // Swapped in the list as well as on the map, so the list stays in order of
                // distance and the loop can go on from i + 1.
                squads->Swap(i, j);
                ExchangePlaces(*mb, *mc);
                // A defender's groups are already formed by position, so they must follow the
                // exchange. Attackers are still in one common group here and are dealt into wings
                // later.
                if (defends)
                    ExchangeGroups(battle, b, c);
                break;
            }
            // No squad with this letter stands farther out, so the company is as close as trading
            // can bring it.
            if (!anyFurther)
                break;
        }
    }
    delete heads;
    delete squads;
}

void PlaceLeaderNearSquads(Battle& battle, Unit& leader, const ViewGrid& grid)
{
    if (!leader.IsInfantry() || LeaderLevel(leader) != 1 || leader.setupZone == kKeepPlace)
        return;
    std::vector<Unit*> squads;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* u = UnitOf(battle.units, i);
        if (u != nullptr && u->IsInfantry() && PlatoonLeader(*u) == &leader)
            squads.push_back(u);
    }
    // A platoon leader without squads has nobody to stand by and is placed like any other unit in
    // its zone.
    if (squads.empty()) {
        DeployUnitInZone(battle, leader, grid, false);
        AdvanceOpponentProgress();
        return;
    }
    // Picks the squad with the smallest sum of distances to the others, the most central one. A
    // lone squad has sum 0 and is taken; among equals the first one stays.
    Unit* c = nullptr;
    float best = 9e20f;
    for (Unit* s : squads) {
        float sum = 0.0f;
        for (Unit* o : squads) {
            if (o != s)
                sum += s->DistanceToUnit(o);
        }
        if (c == nullptr || sum < best) {
            best = sum;
            c = s;
        }
    }
    // The target lies 5 to 30 units from that squad along its heading, where heading 0 points
    // along +x.
    const float h = c->heading * kDegrees;
    const float r = RandomFloat(25.0f) + 5.0f;
    const float tx = c->x + r * std::cos(h), ty = c->y + r * std::sin(h);
    const float formerX = leader.x, formerY = leader.y;
    BattleMap& map = *battle.map;
    bool placed = false;
    // Tries random points up to 30 units from the target on each axis. The first 500 tries accept
    // only concealing ground, asked for with the flag set in the first 250 and without it in the
    // next 250; the last 500 do without concealment.
    for (int32_t n = 0; n < kLeaderTries && !placed; ++n) {
        const float px = tx + (RandomFloat(60.0f) - 30.0f);
        const float py = ty + (RandomFloat(60.0f) - 30.0f);
        leader.SetPosition(px, py);
        if (n < 500 && !map.IsConcealingAt(px, py, n < 250))
            continue;
        placed = leader.IsPassableAt(px, py, true) && InsideMap(map, px, py) && leader.IsInSetupZone(px, py) &&
                 leader.IsCrowdedAt(px, py, leader.heightAboveGround) == nullptr;
    }
    // The tries moved the leader about, so after a failure it has to be put back, and unparked if
    // it was still waiting.
    if (!placed) {
        leader.SetPosition(formerX, formerY);
        Unpark(leader);
    }
    // Defenders already have their groups, so the leader follows the squad it now stands by.
    // Attackers are dealt into groups after this step.
    if (PlannedSideDefends()) {
        AiGroup* cg = GroupOf(battle, c);
        if (cg != nullptr && cg != GroupOf(battle, &leader))
            MoveToGroup(battle, &leader, cg);
    }
    AdvanceOpponentProgress();
}

// --- Fortifications

bool IsOwnFortCell(Battle& battle, int32_t x, int32_t y) { return IsOwnZoneCode(battle.map->Cell(x, y).setupZone); }

// Lowers the worth of ground near the side's own edge, separately for each axis. Holding only the
// low edge, the factor is 0 at that edge, 0.5 at 30% of the map and 1 from 60% on; holding the
// high edge mirrors this. If the opposite edge belongs to neither side, the loss is halved.
float OwnEdgeReach(Battle& battle, float x, float y)
{
    const int32_t side = PlannedSide();
    const int32_t* owner = battle.edgeOwner;
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    auto axis = [&](int32_t high, int32_t low, float v, float size) {
        float f = 1.0f;
        if (owner[high] == side && owner[low] != side) {
            if (v > 0.4f * size)
                f = (0.4f * size - v) / size * 1.66667f + 1.0f;
            if (owner[low] == 2)
                f = (f + 1.0f) * 0.5f;
        } else if (owner[low] == side && owner[high] != side) {
            if (v < 0.6f * size)
                f = 1.66667f * v / size;
            if (owner[high] == 2)
                f = (f + 1.0f) * 0.5f;
        }
        return f;
    };
    return axis(1, 3, y, h) * axis(2, 0, x, w);
}

// Takes the cell's centre in whole world units, not cell indexes. A result of 1 marks a cell that
// should not be used, and 2 is the least for a usable one; 0 is not returned, since the caller's
// grid uses it for cells outside the side's zones.
int32_t RateFortificationCell(Battle& battle, int32_t cx, int32_t cy, Unit& fort)
{
    BattleMap& map = *battle.map;
    const float x = static_cast<float>(cx), y = static_cast<float>(cy);
    if (!fort.IsPassableAt(x, y, true))
        return 1;
    const int32_t t = map.TerrainTypeAt(x, y);
    const int32_t subtype = fort.typeIndex;
    int32_t v = 1000;
    if (subtype == kFortRoadblock || subtype == kFortAtMines || subtype == kFortDaisyChain) {
        // The best cell for these types is a road squeezed between obstacles on two opposite
        // sides, 20 units off, where it is hard to drive round. Ground off the road keeps a low
        // value of 200 so that it can still serve when nothing better is left.
        if (IsObstacleTerrainAt(battle, x, y))
            v = 1;
        else if (!IsRoadLike(t))
            v = 200;
        else if (subtype == kFortAtMines && (t == 9 || t == 11))
            v = 200;
        else if ((IsObstacleTerrainAt(battle, x, y + 20.0f) && IsObstacleTerrainAt(battle, x, y - 20.0f)) ||
                 (IsObstacleTerrainAt(battle, x + 20.0f, y) && IsObstacleTerrainAt(battle, x - 20.0f, y)))
            v = 2000;
    } else if (subtype == kFortTargetReference) {
        const bool good = (t >= 4 && t <= 9) || (t >= 13 && t <= 15) || t == 18 || t == 19 || (t >= 21 && t <= 23) ||
                          t == 26 || (t >= 31 && t <= 34) || (t >= 36 && t <= 41);
        v = good ? 2000 : t == 25 ? 200 : 1000;
    } else {
        const bool good = (t >= 12 && t <= 15) || t == 18 || t == 19 || (t >= 21 && t <= 23);
        v = good ? 2000 : (t == 24 || t == 25 || t >= 31) ? 200 : 1000;
    }
    if (v <= 1)
        return v;
    // A cell worth 2000 where the reach is 0.5 gives 1000. The lower limit of 2 keeps a usable
    // cell apart from the blocked ones at 1 even right at the side's own edge.
    return std::max(TruncateToInt32(static_cast<float>(v) * OwnEdgeReach(battle, x, y)), 2);
}

class FortificationCell : public BaseObject {
public:
    // row is the cell's index in x and column the one in y. value is the lasting rating; weight is
    // drawn again from it for each fortification and decides the sort.
    int16_t row = 0, column = 0, value = 0, weight = 0, zone = 0;
};

// Needs a list that is not empty and holds a single subtype, because the cells are rated once with
// the first one and used for all of them.
void PlaceFortificationsOfSubtype(Battle& battle, HandleList& forts)
{
    BattleMap& map = *battle.map;
    const int32_t subtype = static_cast<Unit*>(forts.Get(0))->typeIndex;
    // How many cells round a unit are kept free of this subtype: 1 means a block of 3 x 3 cells, 3
    // one of 7 x 7.
    const int32_t r = subtype <= 1 ? 1 : (subtype == 2 || subtype == 6) ? 2 : 3;
    MapGrid<int32_t> values;
    values.Allocate(map.Width(), map.Height());
    auto* first = static_cast<Unit*>(forts.Get(0));
    const float fx = first->x, fy = first->y;
    for (int32_t x = 0; x < map.Width(); ++x) {
        for (int32_t y = 0; y < map.Height(); ++y) {
            // Cells outside the side's own zones keep the value 0, which keeps them off the list
            // of candidates below.
            if (IsOwnFortCell(battle, x, y))
                values.At(x, y) = RateFortificationCell(battle, TruncateToInt32(CellCentre(x)),
                                                        TruncateToInt32(CellCentre(y)), *first);
        }
    }
    first->SetPosition(fx, fy);
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* u = UnitOf(battle.units, i);
        // Units still parked have no real place on the map yet, so they block nothing.
        if (u == nullptr || !IsPlanned(*u) || u->x >= kParkOffset)
            continue;
        const int32_t ux = TruncateToInt32(u->x * 0.05f), uy = TruncateToInt32(u->y * 0.05f);
        // A fortification blocks only its own cell, so others may be laid right beside it.
        const int32_t reach = u->kind == kUnitKindFortification ? 0 : r;
        for (int32_t x = ux - reach; x <= ux + reach; ++x)
            for (int32_t y = uy - reach; y <= uy + reach; ++y)
                if (values.Contains(x, y))
                    values.At(x, y) = 1;
    }
    OrderedHandleList cells;
    cells.InitDerived();
    for (int32_t x = 0; x < map.Width(); ++x) {
        for (int32_t y = 0; y < map.Height(); ++y) {
            if (values.At(x, y) == 0)
                continue;
            auto* cell = new FortificationCell;
            cell->row = static_cast<int16_t>(x);
            cell->column = static_cast<int16_t>(y);
            // The field has 16 bits, so the rating is capped to fit.
            cell->value = static_cast<int16_t>(std::min(values.At(x, y), 32767));
            cell->zone = static_cast<int16_t>(map.Cell(x, y).setupZone);
            cells.Append(cell);
        }
    }
    for (int32_t f = 0; f < forts.Count(); ++f) {
        auto* fort = static_cast<Unit*>(forts.Get(f));
        // A target reference may go in any zone. With -1 no cell matches, so the sort goes by
        // weight alone; for the other types the cells of the fortification's own zone come first.
        const int32_t z = fort->typeIndex == kFortTargetReference ? -1 : fort->setupZone;
        for (int32_t i = 0; i < cells.Count(); ++i) {
            auto* cell = cells.GetAs<FortificationCell>(i);
            // A factor from 0.4 to 1.6, drawn afresh for each cell and each fortification. A cell
            // worth 1000 lands between 400 and 1600 and so can beat one worth 2000, which lands
            // between 800 and 3200.
            const float k = RandomFloat(1.2f) + 0.4f;
            cell->weight = static_cast<int16_t>(std::lround(k * static_cast<float>(cell->value)));
        }
        cells.Sort([&](BaseObject* a, BaseObject* b) {
            auto* ca = static_cast<FortificationCell*>(a);
            auto* cb = static_cast<FortificationCell*>(b);
            const int32_t za = ca->zone == z ? 0 : 1, zb = cb->zone == z ? 0 : 1;
            if (za != zb)
                return za > zb ? 1 : -1;
            return cb->weight > ca->weight ? 1 : cb->weight < ca->weight ? -1 : 0;
        });
        AdvanceOpponentProgress();
        if (cells.Count() == 0)
            continue;
        auto* cell = cells.GetAs<FortificationCell>(0);
        // The first cell lies in the right zone if there is any such cell at all, so a mismatch
        // means the zone has none; the fortification then stays where it stands.
        if (z >= 0 && cell->zone != z)
            continue;
        float px = CellCentre(cell->row), py = CellCentre(cell->column);
        // Marks the cell as used. The value matters most, since later weights are drawn from it: a
        // value of 1 gives a weight of 0 to 2, below nearly any free cell.
        cell->value = cell->weight = 1;
        if (fort->typeIndex == kFortWire)
            fort->heading = RandomFloat(360.0f);
        if (fort->typeIndex == kFortRoadblock) {
            const bool north = IsRoadLike(map.TerrainTypeAt(px, py + 20.0f));
            const bool south = IsRoadLike(map.TerrainTypeAt(px, py - 20.0f));
            const bool east = IsRoadLike(map.TerrainTypeAt(px + 20.0f, py));
            const bool west = IsRoadLike(map.TerrainTypeAt(px - 20.0f, py));
            // Turned to 90 when the road runs on along y, or when there is no road to either side
            // along x. In the remaining cases the heading stays as it was.
            if ((north && south) || (!east && !west))
                fort->heading = 90.0f;
        }
        px += 2.0f - RandomFloat(4.0f);
        py += 2.0f - RandomFloat(4.0f);
        fort->SetPosition(px, py);
    }
}

// Places one subtype after another, because each has its own ratings. The cells are rated anew
// every time, so what an earlier subtype took is blocked for those after it.
void PlaceFortifications(Battle& battle, HandleList& forts)
{
    const int32_t order[] = {kFortRoadblock, kFortWire, kFortTargetReference, kFortApMines, kFortAtMines,
                             kFortDaisyChain};
    for (int32_t subtype : order) {
        OrderedHandleList* some = NewTempList();
        for (int32_t i = 0; i < forts.Count(); ++i) {
            if (static_cast<Unit*>(forts.Get(i))->typeIndex == subtype)
                some->Append(forts.Get(i));
        }
        if (some->Count() > 0)
            PlaceFortificationsOfSubtype(battle, *some);
        delete some;
    }
}

// Fills the areas in two passes, first each one to half strength and then to full strength, so
// that the first areas in the list do not use up the units before the others have any.
void GarrisonObjectives(Battle& battle, int32_t c, HandleList& areas, HandleList& units, const ViewGrid& grid)
{
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t a = 0; a < areas.Count() && units.Count() > 0; ++a) {
            auto* area = areas.GetAs<ObjectiveArea>(a);
            auto enough = [&]() {
                bool half = false;
                const bool complete = area->IsGarrisonComplete(battle, c, nullptr, &half);
                return pass == 0 ? half : complete;
            };
            // Asked again before each unit, since every unit placed changes the garrison. A unit
            // that finds no spot here is passed over but stays on the list for the next areas.
            for (int32_t i = 0; i < units.Count() && !enough();) {
                auto* unit = static_cast<Unit*>(units.Get(i));
                if (!DeployUnitNearObjective(battle, *unit, *area, grid)) {
                    ++i;
                    continue;
                }
                units.RemoveAt(i, false);
                MoveToGroup(battle, unit, HoldingGroup(battle, *area));
                AdvanceOpponentProgress();
            }
        }
    }
}

// Draws the number of attacking groups, more areas making more groups likelier. With RandomInt(n)
// giving 0 to n - 1, two areas give a second group in one case of four, three in one of three,
// four in one of two and five in two of three. The limit of 3 matches the array in PlanDeployment.
int32_t AttackerGroupCount(int32_t areas)
{
    switch (areas) {
    case 0:
    case 1: return 1;
    case 2: return RandomInt(4) > 2 ? 2 : 1;
    case 3: return RandomInt(3) > 1 ? 2 : 1;
    case 4: return RandomInt(2) != 0 ? 2 : 1;
    case 5: return RandomInt(3) == 1 ? 1 : 2;
    case 6: return 2;
    default: return RandomInt(4) > 2 ? 3 : 2;
    }
}

}  // namespace

bool IsObstacleTerrainAt(Battle& battle, float x, float y)
{
    // Ground beyond the map counts as an obstacle, so a road along the map's edge is already
    // closed on that side when a roadblock is rated.
    if (battle.map == nullptr || !InsideMap(*battle.map, x, y))
        return true;
    const int32_t t = battle.map->TerrainTypeAt(x, y);
    return t == 12 || t == 14 || t == 15 || (t >= 18 && t <= 25) || t == 27 || t == 34;
}

// How far from an area a unit may stand and still belong to its garrison; used both for units
// placed anew and for those that keep their place.
float DeploymentRadius(Unit& unit) { return !unit.IsInfantry() || unit.HasStandardWeapon(false) ? 100.0f : 200.0f; }

// Rewards nearness to the owner's edges: 1 at the edge, about 0.59 halfway and 0 at the far side,
// multiplied over both axes. If the opposite edge belongs to neither side the loss is halved, so
// halfway gives about 0.8. An axis with neither or both edges owned counts as 1.
float EdgeFactor(Battle& battle, float x, float y, int32_t owner, bool visibilityBlend)
{
    const int32_t* edges = battle.edgeOwner;
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    auto axis = [&](int32_t high, int32_t low, float v, float size) {
        float f = 1.0f;
        if (edges[high] == owner && edges[low] != owner) {
            f = std::pow(v / size, 0.76f);
            if (edges[low] == 2)
                f = (f + 1.0f) * 0.5f;
        } else if (edges[low] == owner && edges[high] != owner) {
            f = std::pow(1.0f - v / size, 0.76f);
            if (edges[high] == 2)
                f = (f + 1.0f) * 0.5f;
        }
        return f;
    };
    float p = axis(1, 3, y, h) * axis(2, 0, x, w);
    // In poor visibility the edge matters less: at a range of 250, r is 0.5 and the factor becomes
    // 0.5 + 0.5 * p.
    if (visibilityBlend && battle.visibilityRange < 500.0f) {
        const float r = 1.0f - battle.visibilityRange * 0.002f;
        p = r + p * (1.0f - r);
    }
    return p;
}

// Gathers the crowd for this one query and marks it as gone afterwards. Called for another unit
// during a placement, it would make that placement gather anew for each remaining spot.
float CrowdingSum(Battle& battle, const Unit& unit, float x, float y)
{
    GatherCrowd(battle, unit);
    const float sum = CrowdSumFromGathered(x, y);
    gCrowdFor = nullptr;
    return sum;
}

// Rates only cells in the planned side's zones, since units are placed nowhere else; each rating
// traces sight lines and is costly. Has to run before any spot is rated.
void BuildViewGrid(Battle& battle, ViewGrid& grid)
{
    BattleMap& map = *battle.map;
    grid.Allocate(map.Width(), map.Height());
    bool directions[16] = {};
    const int32_t enemy = 1 - PlannedSide();
    const int32_t firsts[4] = {10, 14, 2, 6};  // edges 0 to 3
    for (int32_t e = 0; e < 4; ++e) {
        if (battle.edgeOwner[e] != enemy)
            continue;
        // Each enemy edge opens five neighbouring directions, a span of 90 degrees facing it. Edge
        // 0 starts at 10 and covers 225 to 315 degrees, toward low x; edge 1 starts at 14 and
        // wraps round through 0 to 2.
        for (int32_t k = 0; k < 5; ++k)
            directions[(firsts[e] + k) % 16] = true;
    }
    for (int32_t x = 0; x < map.Width(); ++x) {
        for (int32_t y = 0; y < map.Height(); ++y) {
            if (IsOwnZoneCode(map.Cell(x, y).setupZone))
                RateCellView(battle, x, y, directions, grid);
        }
    }
}

// Rates a single spot without a placement. A usable spot leaves the unit standing there, so the
// caller has to put it back.
float RateDeploymentSpot(Battle& battle, Unit& unit, const ViewGrid& grid, float x, float y, bool hasGun,
                         bool observer, bool standardWeapon)
{
    return RateSpot(battle, unit, grid, x, y, {hasGun, observer, standardWeapon}, nullptr);
}

// Finds the best spot among the cells of the unit's zone while rating only some of them. It draws
// all random numbers, computes the most each cell could score, then rates cells from the highest
// bound down until none left can win. With noCentre a defender gets no bonus for the middle of the
// map.
void DeployUnitInZone(Battle& battle, Unit& unit, const ViewGrid& grid, bool noCentre)
{
    BattleMap& map = *battle.map;
    Placement placement(battle, unit);
    const bool defends = PlannedSideDefends();
    const bool armouredGun = unit.IsArmoured(0) && unit.HasGun(false);
    const bool mobileArmouredGun = armouredGun && unit.CanMove();
    const bool edgeBound = unit.IsVehicle() || unit.HasGun(true);
    const bool observer = unit.IsArtilleryObserver();

    // Every cell's draws come first, in the order the cells are visited;
    // rating a spot draws nothing.
    std::vector<ZoneCandidate> cells;
    cells.reserve(static_cast<size_t>(map.Width()) * static_cast<size_t>(map.Height()));
    for (int32_t cx = map.Width() - 1; cx >= 0; --cx) {
        for (int32_t cy = map.Height() - 1; cy >= 0; --cy) {
            if (map.Cell(cx, cy).setupZone != unit.setupZone)
                continue;
            ZoneCandidate& c = cells.emplace_back();
            c.cx = cx;
            c.cy = cy;
            const float mx = CellCentre(cx), my = CellCentre(cy);
            // Six numbers are drawn per cell, in this order, even when an attacker will not use
            // p2. Changing the order or the count changes each later draw and with it the
            // placement.
            c.p2x = mx + (RandomFloat(6.0f) - 3.0f);
            c.p2y = my + (RandomFloat(6.0f) - 3.0f);
            c.p1x = mx + (RandomFloat(18.0f) - 9.0f);
            c.p1y = my + (RandomFloat(18.0f) - 9.0f);
            c.r1 = RandomFloat(0.4f) + 0.8f;
            c.r2 = RandomFloat(0.4f) + 0.8f;
            if (defends) {
                // Measured at p1 but applied to both spots, so it does not affect which of the two
                // is better.
                float f = 1.0f;
                if (!noCentre)
                    f *= CentreFactor(map, c.p1x, c.p1y);
                if (edgeBound)
                    f *= EdgeFactor(battle, c.p1x, c.p1y, PlannedSide(), true);
                c.scaled = true;
                c.f = f;
            } else if (!observer) {
                c.scaled = true;
                c.f = EdgeFactor(battle, c.p1x, c.p1y, 1 - PlannedSide(), false);
            }
        }
    }

    // Applied in the same way to ceilings and to real scores. The factors are not negative, so a
    // ceiling stays above its score after scaling.
    auto finish = [&](const ZoneCandidate& c, float& s1, float& s2) {
        if (c.scaled) {
            s1 *= c.f;
            s2 *= c.f;
        }
        s1 *= c.r1;
        s2 *= c.r2;
    };
    // The most the cell's better spot can score.
    for (ZoneCandidate& c : cells) {
        // A factor that is negative, not a number or beyond range would break the bound. The
        // infinite ceiling makes sure such a cell is rated instead of left out.
        if (!(c.f >= 0.0f && c.f <= 3e38f)) {
            c.ceiling = std::numeric_limits<float>::infinity();
            continue;
        }
        float u1 = placement.Ceiling(grid, c.p1x, c.p1y, &c.terms1);
        // An attacker's second spot gets a value low enough to lose even to an unusable first one,
        // so only p1 counts.
        float u2 = defends ? placement.Ceiling(grid, c.p2x, c.p2y, &c.terms2) : -900000.0f;
        finish(c, u1, u2);
        const float u = std::max(u1, u2);
        // u == u is false only when u is not a number, and the cell then has to be rated as well.
        c.ceiling = u == u ? u : std::numeric_limits<float>::infinity();
    }
    // Only positive ceilings are scaled, as covered does with scores. Shrinking a negative one
    // would raise it.
    for (ZoneCandidate& c : cells)
        c.bound = mobileArmouredGun && c.ceiling > 0.0f ? c.ceiling * ArmouredGunCoverCeiling(battle, grid, c.cx, c.cy)
                                                        : c.ceiling;
    auto rate = [&](ZoneCandidate& c) {
        if (c.rated)
            return;
        [[maybe_unused]] const uint64_t draws = RandomStepCount();
        // With an infinite ceiling the terms may not have been filled in, so Rate has to look them
        // up itself.
        const bool known = std::isfinite(c.ceiling);
        c.s1 = placement.Rate(grid, c.p1x, c.p1y, known ? &c.terms1 : nullptr);
        c.s2 = defends ? placement.Rate(grid, c.p2x, c.p2y, known ? &c.terms2 : nullptr) : -900000.0f;
        // The bounds decide how many cells are rated. A random draw in here would make all later
        // random numbers depend on how many were left out.
        assert(RandomStepCount() == draws && "rating a spot drew a random number");
        finish(c, c.s1, c.s2);
        c.rated = true;
    };
    // Worked out at most once per cell and only when asked for, because it moves the unit over up
    // to 48 neighbouring cells.
    auto cover = [&](ZoneCandidate& c) {
        if (c.cover < 0.0f)
            c.cover = ArmouredGunCover(battle, unit, grid, c.cx, c.cy);
        return c.cover;
    };
    // A negative score marks a bad spot and is left alone: -999 times 0.05 would be about -50 and
    // look better than it is.
    auto covered = [](float s, float m) { return s > 0.0f ? s * m : s; };

    // The cells from the highest ceiling down, the first visited first among
    // equals.
    std::vector<int32_t> heap(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        heap[i] = static_cast<int32_t>(i);
    // Orders the heap by bound. Among equal bounds the larger index counts as lower, so the cell
    // visited first comes out first.
    auto lower = [&](int32_t a, int32_t b) {
        const float ca = cells[static_cast<size_t>(a)].bound, cb = cells[static_cast<size_t>(b)].bound;
        return ca < cb || (ca == cb && a > b);
    };
    std::make_heap(heap.begin(), heap.end(), lower);
    auto nextHighest = [&]() {
        std::pop_heap(heap.begin(), heap.end(), lower);
        const int32_t i = heap.back();
        heap.pop_back();
        return i;
    };

    float best = kNoScore, bx = 0.0f, by = 0.0f;
    if (mobileArmouredGun) {
        // The cover factor depends on the best score so far, so the cells
        // are taken in visiting order. A cell can only become the best with
        // the factor applied, and with it scores no more than without, so
        // the best so far is at least any earlier cell's score with the
        // factor: the cells of the highest bounds rated first let most of
        // the others be left out.
        std::vector<float> floorBefore(cells.size() + 1, kNoScore);
        // floorBefore[i] will hold the best covered score known among the cells before i, found
        // the same over all cells rated so far.
        float found = kNoScore;
        while (!heap.empty()) {
            ZoneCandidate& c = cells[static_cast<size_t>(heap.front())];
            // The top of the heap has the highest bound left. Once that is below a score already
            // reached, no remaining cell can be the best.
            if (c.bound < found)
                break;
            const int32_t i = nextHighest();
            rate(c);
            float s1 = c.s1, s2 = c.s2;
            if (s1 > 0.0f || s2 > 0.0f) {
                s1 = covered(s1, cover(c));
                s2 = covered(s2, cover(c));
            }
            const float s = s1 > s2 ? s1 : s2;
            // Stored one place further on, since the score may rule out only cells visited after
            // cell i.
            if (s > floorBefore[static_cast<size_t>(i) + 1])
                floorBefore[static_cast<size_t>(i) + 1] = s;
            found = std::max(found, s);
        }
        // Turns the single entries into running maxima. With 30 found at cell 2 and 50 at cell 5,
        // places 3 to 5 hold 30 and those from 6 on hold 50.
        for (size_t i = 1; i <= cells.size(); ++i)
            floorBefore[i] = std::max(floorBefore[i], floorBefore[i - 1]);
        // The deciding pass, in visiting order. Cells rated above reuse their stored scores, and a
        // bound equal to the best is still looked at, because only a lower one is ruled out.
        for (size_t i = 0; i < cells.size(); ++i) {
            ZoneCandidate& c = cells[i];
            if (c.bound < best || c.bound < floorBefore[i])
                continue;
            rate(c);
            float s1 = c.s1, s2 = c.s2;
            // When neither bare score reaches the best so far, the cover factor cannot help, as it
            // is at most 1; the costly search is skipped and the comparison below fails anyway.
            if ((s1 > 0.0f || s2 > 0.0f) && std::max(s1, s2) >= best) {
                const float m = cover(c);
                s1 = covered(s1, m);
                s2 = covered(s2, m);
            }
            // Equal scores go to p2, and a later cell must score strictly more to replace an
            // earlier one.
            if (s1 > s2) {
                if (s1 > best) {
                    best = s1;
                    bx = c.p1x;
                    by = c.p1y;
                }
            } else if (s2 > best) {
                best = s2;
                bx = c.p2x;
                by = c.p2y;
            }
        }
    } else {
        // The first cell in visiting order with the highest score wins; no
        // cell left once the highest ceiling is below the best can beat it.
        int32_t chosen = -1;
        while (!heap.empty()) {
            if (cells[static_cast<size_t>(heap.front())].bound < best)
                break;
            const int32_t i = nextHighest();
            ZoneCandidate& c = cells[static_cast<size_t>(i)];
            rate(c);
            const bool first = c.s1 > c.s2;
            const float s = first ? c.s1 : c.s2;
            // Cells come in order of their bounds, not of visiting, so on equal scores the one
            // visited earlier takes over. If cell 7 holds the best and cell 3 reaches the same
            // score later, cell 3 wins.
            if (s > best || (s == best && chosen >= 0 && i < chosen)) {
                best = s;
                chosen = i;
                bx = first ? c.p1x : c.p2x;
                by = first ? c.p1y : c.p2y;
            }
        }
    }
    // If no cell has the unit's zone code, best is still kNoScore and the unit returns to where it
    // stood.
    if (best >= -1.0f)
        placement.Keep(bx, by);
    else
        placement.GiveUp();
}

// Looks at the cells of the unit's zone within the deployment radius of the area. Returns false,
// with the unit back in its old place, when none of them gives a score of at least 0, so the
// caller can try another area.
bool DeployUnitNearObjective(Battle& battle, Unit& unit, ObjectiveArea& area, const ViewGrid& grid)
{
    BattleMap& map = *battle.map;
    Placement placement(battle, unit);
    const float radius = DeploymentRadius(unit);
    float best = kNoScore, bx = 0.0f, by = 0.0f;
    for (int32_t cx = map.Width() - 1; cx >= 0; --cx) {
        for (int32_t cy = map.Height() - 1; cy >= 0; --cy) {
            if (map.Cell(cx, cy).setupZone != unit.setupZone)
                continue;
            const float mx = CellCentre(cx), my = CellCentre(cy);
            const float d = area.DistanceTo(mx, my);
            // Leaves out cells at the radius or beyond before any number is drawn for them, so the
            // count of draws depends on the area.
            if (d >= radius)
                continue;
            const float p2x = mx + (RandomFloat(6.0f) - 3.0f);
            const float p2y = my + (RandomFloat(6.0f) - 3.0f);
            const float p1x = mx + (RandomFloat(18.0f) - 9.0f);
            const float p1y = my + (RandomFloat(18.0f) - 9.0f);
            const float s1 = placement.Rate(grid, p1x, p1y);
            const float s2 = placement.Rate(grid, p2x, p2y);
            const bool first = s1 > s2;
            // Nearness to the area counts: the factor is 1 inside or at distance 0, 0.7 at half
            // the radius and close to 0.4 at its end.
            const float s = (first ? s1 : s2) * (1.0f - (d / radius) * 0.6f);
            if (s > best) {
                best = s;
                bx = first ? p1x : p2x;
                by = first ? p1y : p2y;
            }
        }
    }
    if (best >= 0.0f) {
        placement.Keep(bx, by);
        return true;
    }
    placement.GiveUp();
    return false;
}

void PlanDeployment(Battle& battle)
{
    if (battle.map == nullptr)
        return;
    const int32_t side = PlannedSide();
    const bool defends = PlannedSideDefends();
    const bool free = FreeDeployment(battle);
    OrderedHandleList* list = NewAiGroupList();
    // Stored first, because placing and grouping look the groups up through the battle.
    battle.aiGroups[side] = list;
    // Working lists: a holds the units still to be placed or grouped, kept those that stay where
    // they are, leaders the squads and platoon leaders to pair later, newGroups the defender's
    // groups while they are merged, forts the fortifications to place.
    auto* a = new AiGroup;
    OrderedHandleList* kept = NewTempList();
    OrderedHandleList* leaders = NewTempList();
    OrderedHandleList* newGroups = NewAiGroupList();
    OrderedHandleList* forts = NewTempList();

    for (int32_t i = battle.units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || UnitSide(*unit) != side || !unit->inPlay)
            continue;
        if (!battle.exitAllowed[side])
            unit->countsForScore = false;
        // Fixes units that have no zone or cannot be moved; from here on kKeepPlace alone tells
        // that a unit stays.
        if (unit->setupZone == 0 || !unit->IsMovable())
            unit->setupZone = kKeepPlace;
        if (auto* infantry = dynamic_cast<Infantry*>(unit)) {
            // Infantry assigned to a carrier that stays must stay as well, or the two would be
            // parted.
            if (infantry->carrier != nullptr && infantry->carrier->setupZone == kKeepPlace)
                unit->setupZone = kKeepPlace;
        }
        // Aircraft and riding units enter no list and are not placed themselves. Riders join their
        // carrier's group at the end.
        if (unit->kind == kUnitKindAircraft || unit->IsRiding(false)) {
            // goes nowhere
        } else if (unit->kind == kUnitKindFortification && unit->setupZone != kKeepPlace) {
            forts->Append(unit);
        } else {
            a->Append(unit);
        }
        if (defends && Uncertainty(battle) > 0 && unit->IsInfantry()) {
            unit->hiding = true;
            unit->RefreshMoveState();
        }
        if (unit->setupZone != kKeepPlace) {
            // Turns the unit to face away from its home edge: from edge 0, at low x, heading 0
            // looks along +x. A vehicle with a negative mount direction is turned half round, edge
            // 0 becoming 2 and the heading 180. The clamp keeps an edge outside 0 to 3 within the
            // table.
            int32_t e = battle.HomeEdge(side);
            if (auto* vehicle = dynamic_cast<Vehicle*>(unit); vehicle != nullptr && vehicle->Type().mountDirection < 0)
                e = (e + 2) % 4;
            const float headings[4] = {0.0f, 270.0f, 180.0f, 90.0f};
            unit->heading = headings[std::clamp(e, 0, 3)];
        }
    }
    if (gOpponentProgress != nullptr)
        gOpponentProgress->SetStepCount(a->Count() + 4 + forts->Count());
    // b collects the units that stay put for the battle. Both it and a go into the side's list
    // now, so that their units count as crowding and can be found by group.
    auto* b = new AiGroup;
    b->mode = kAiModeStatic;
    list->Append(b);
    list->Append(a);

    ViewGrid grid;
    BuildViewGrid(battle, grid);
    AdvanceOpponentProgress();

    // The number of units that can take part in garrisons, counted before the fixed ones leave a,
    // so that it covers the whole force.
    int32_t c = 0;
    if (defends) {
        for (int32_t i = 0; i < a->Count(); ++i)
            c += a->UnitAt(i)->AiPlanningClass(PlannedSideDefends()) != 0 ? 1 : 0;
        // Without free deployment or points to spend, and outside the later battles of an
        // operation, the defender's units all stay as they were set up.
        const bool keepAll = !free && battle.PurchasePoints(0) == 0 &&
                             (battle.operation == nullptr || battle.operation->BattleNumber() == 1);
        // Runs backward so that a removal does not shift units not yet looked at.
        for (int32_t i = a->Count() - 1; i >= 0; --i) {
            Unit* unit = a->UnitAt(i);
            if (unit->setupZone == kKeepPlace || keepAll) {
                unit->setupZone = kKeepPlace;
                kept->Append(unit);
                a->RemoveAt(i, false);
            }
        }
        for (int32_t i = 0; i < a->Count(); ++i) {
            Unit* unit = a->UnitAt(i);
            if (IsSquad(*unit) || LeaderLevel(*unit) == 1)
                leaders->Append(unit);
        }
        // Fixed units of class 0 go straight to the static group; the others may still garrison an
        // area below.
        for (int32_t i = 0; i < kept->Count();) {
            auto* unit = static_cast<Unit*>(kept->Get(i));
            if (unit->AiPlanningClass(PlannedSideDefends()) != 0) {
                ++i;
                continue;
            }
            b->Append(unit);
            kept->RemoveAt(i, false);
            AdvanceOpponentProgress();
        }
        SortByClassAndArea(battle, *kept);
        for (int32_t i = 0; i < kept->Count();) {
            auto* unit = static_cast<Unit*>(kept->Get(i));
            OrderedHandleList* areas = NewTempList();
            for (int32_t k = 0; k < AreaCount(battle); ++k)
                areas->Append(AreaAt(battle, k));
            SortByKey(*areas, [&](BaseObject* e) { return static_cast<ObjectiveArea*>(e)->DistanceTo(unit->x, unit->y); },
                      false);
            bool joined = false;
            for (int32_t k = 0; k < areas->Count() && !joined; ++k) {
                auto* area = areas->GetAs<ObjectiveArea>(k);
                // The areas are sorted by distance, so once one is out of reach the rest are too.
                if (area->DistanceTo(unit->x, unit->y) > DeploymentRadius(*unit))
                    break;
                if (area->IsGarrisonComplete(battle, c, nullptr, nullptr))
                    continue;
                HoldingGroup(battle, *area)->Append(unit);
                AdvanceOpponentProgress();
                joined = true;
            }
            delete areas;
            // Units that joined no area stay in kept and come back to a once the placing is done.
            if (joined)
                kept->RemoveAt(i, false);
            else
                ++i;
        }
    }

    // Sets the waiting units aside by an offset in x. Each placement brings its unit back, and the
    // loop at the end unparks whatever is left.
    if (free) {
        for (int32_t i = 0; i < a->Count(); ++i) {
            Unit* unit = a->UnitAt(i);
            if (unit->setupZone != kKeepPlace)
                unit->SetPosition(unit->x + kParkOffset, unit->y);
        }
    }
    // Classes 0 and 1 choose their spots before all others and without the bonus for the map's
    // centre. Class 0 then moves to the static group, while class 1 stays in a to be grouped.
    for (int32_t i = 0; i < a->Count();) {
        Unit* unit = a->UnitAt(i);
        const int32_t cls = unit->AiPlanningClass(PlannedSideDefends());
        if ((cls == 0 || cls == 1) && unit->setupZone != kKeepPlace) {
            DeployUnitInZone(battle, *unit, grid, true);
            AdvanceOpponentProgress();
            if (cls == 0) {
                b->Append(unit);
                a->RemoveAt(i, false);
                continue;
            }
        }
        ++i;
    }

    if (defends) {
        SortByClassAndArea(battle, *a);
        OrderedHandleList* areas = NewTempList();
        for (int32_t k = 0; k < AreaCount(battle); ++k) {
            // Scanned before the sort below, which reads zoneNear; areas with no zone near come
            // first.
            AreaAt(battle, k)->ScanSetupZones(battle);
            areas->Append(AreaAt(battle, k));
        }
        areas->Shuffle();
        SortByKey(*areas, [](BaseObject* e) { return static_cast<ObjectiveArea*>(e)->zoneNear ? 1.0f : 0.0f; }, false);
        GarrisonObjectives(battle, c, *areas, *a, grid);
        delete areas;
        // Whatever no garrison took is placed in its zone. Class 1 has its spot already and is not
        // placed twice.
        for (int32_t i = 0; i < a->Count(); ++i) {
            Unit* unit = a->UnitAt(i);
            if (unit->setupZone != kKeepPlace && unit->AiPlanningClass(PlannedSideDefends()) != 1) {
                DeployUnitInZone(battle, *unit, grid, false);
                AdvanceOpponentProgress();
            }
        }
        for (int32_t i = 0; i < kept->Count(); ++i)
            a->Append(kept->Get(i));
        // Each remaining unit starts as a group of its own, centred on itself, and
        // MergeNearestGroups then joins neighbours. This has to wait until the units stand in
        // their places.
        for (int32_t i = 0; i < a->Count(); ++i) {
            auto* group = new AiGroup;
            group->Append(a->Get(i));
            group->centreX = a->UnitAt(i)->x;
            group->centreY = a->UnitAt(i)->y;
            newGroups->Append(group);
        }
        list->Remove(a, true);
        a = nullptr;
        MergeNearestGroups(battle, *newGroups);
        // Hands the groups over to the side's list. They are removed without being deleted, since
        // newGroups is deleted at the end.
        while (newGroups->Count() > 0) {
            list->Append(newGroups->Get(0));
            newGroups->RemoveAt(0, false);
        }
        if (b->Count() == 0)
            list->Remove(b, true);
        // The order matters: pairing and gathering companies move squads, and leaders are then
        // placed by where their squads finally stand.
        PairSquadsWithLeaders(battle, *leaders);
        KeepCompaniesTogether(battle);
        // Copied first, because PlaceLeaderNearSquads can move a leader to another group while the
        // groups are being walked.
        std::vector<Unit*> everyone;
        for (int32_t g = 0; g < list->Count(); ++g)
            for (int32_t i = 0; i < GroupAt(*list, g)->Count(); ++i)
                everyone.push_back(GroupAt(*list, g)->UnitAt(i));
        for (Unit* unit : everyone)
            PlaceLeaderNearSquads(battle, *unit, grid);
        AdvanceOpponentProgress();
    } else {
        a->Shuffle();
        const int32_t n = AttackerGroupCount(AreaCount(battle));
        AiGroup* groups[3] = {};
        for (int32_t g = 0; g < n; ++g) {
            groups[g] = new AiGroup;
            list->Append(groups[g]);
        }
        // Has to come before the wings are dealt, which goes by position. Platoon leaders are left
        // out of the first loop, since they are placed once their squads stand.
        if (free) {
            for (int32_t i = 0; i < a->Count(); ++i) {
                Unit* unit = a->UnitAt(i);
                if (unit->setupZone != kKeepPlace && unit->AiPlanningClass(PlannedSideDefends()) != 1 && LeaderLevel(*unit) != 1) {
                    DeployUnitInZone(battle, *unit, grid, false);
                    AdvanceOpponentProgress();
                }
            }
            KeepCompaniesTogether(battle);
            std::vector<Unit*> units;
            for (int32_t i = 0; i < a->Count(); ++i)
                units.push_back(a->UnitAt(i));
            for (Unit* unit : units)
                PlaceLeaderNearSquads(battle, *unit, grid);
        }
        AdvanceOpponentProgress();
        // Platoon leaders go first and their squads second; the last pass takes all that remains,
        // so a is empty when it is deleted.
        for (int32_t pass = 0; pass <= 12; ++pass)
            DistributeIntoWings(battle, *a, groups, n, pass);
        list->Remove(a, true);
        a = nullptr;
    }

    battle.UpdateCommandLinks();
    AdvanceOpponentProgress();
    // Comes after the units, so that the fortifications keep clear of where they now stand.
    if (free && forts->Count() > 0)
        PlaceFortifications(battle, *forts);

    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || UnitSide(*unit) != side)
            continue;
        // Whatever found no spot stands where it stood.
        Unpark(*unit);
        // Units that were free to move start at ground level; on terrain types 33 and 34 about
        // half the infantry is raised to height 1.
        if (unit->setupZone != kKeepPlace) {
            unit->heightAboveGround = 0.0f;
            const int32_t t = unit->TerrainTypeHere();
            if (unit->IsInfantry() && (t == 33 || t == 34) && RandomInt(2) == 0)
                unit->heightAboveGround = 1.0f;
        }
        // Done last, when the carriers' groups are final, so that passengers end up in the same
        // group as their carrier.
        if (auto* infantry = dynamic_cast<Infantry*>(unit); infantry != nullptr && infantry->IsRiding(false)) {
            if (AiGroup* group = GroupOf(battle, infantry->carrier); group != nullptr && !group->Contains(unit))
                MoveToGroup(battle, unit, group);
        }
    }
    AdvanceOpponentProgress();
    // These lists do not own their units, and newGroups is empty by now, so only the lists
    // themselves go.
    delete kept;
    delete leaders;
    delete newGroups;
    delete forts;
}
