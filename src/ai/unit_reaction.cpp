/*
 * Decides where a unit goes and turns the decision into a route. For a reaction, spotted enemies
 * are picked, the cells around the unit are rated as if it stood there, and the winning cell gives
 * it a target and a move. For a planned move, a point in or near a goal area is picked instead.
 * Both end in OrderMoveAlongPath, which searches the route and sets how its legs are covered. A
 * rating really moves the unit to the trial point and questions it there, so the position has to
 * be put back afterwards, and the shared gCover serves one rating at a time.
 */
#include "ai/unit_reaction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "ai/target_rating.h"
#include "ai/unit_path.h"
#include "ai/unit_situation.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/line_of_sight.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kCellSize = 20.0f;
constexpr int32_t kMaxWaypoints = 50;
constexpr int32_t kFirstBridgeTerrain = 36;
constexpr int32_t kLastBridgeTerrain = 44;
// A route's waypoint, and its end.
constexpr int32_t kRouteWaypoint = 2;
constexpr int32_t kRouteEnd = 3;
constexpr int32_t kOrderFaceTarget = 31;

// Weights of the search rings by their distance in cells.
constexpr float kRingWeights[9] = {1.0f, 1.0f, 1.0f, 0.94f, 0.88f, 0.80f, 0.68f, 0.56f, 0.44f};

// What one FindCoverPosition knows of the unit it rates; ratings never
// overlap.
struct CoverContext {
    bool canFire = false;
    bool armoured = false;
    bool usableMachineGun = false;
    bool nonSquadInfantry = false;
    // Ratings in progress. CoverAt asserts that it is 0 on entry, since a nested rating would
    // overwrite the fields above while the outer one still reads them.
    int32_t depth = 0;
};
CoverContext gCover;

// The candidates of one reaction with the height their sight lines end at:
// they stand still while the unit tries its cells.
struct CandidateSpots {
    HandleList& list;
    // Entry i belongs to candidate i of the list, so the list must not change while this object is
    // in use. Without a map the heights stay 0.
    std::vector<float> surface;

    explicit CandidateSpots(HandleList& candidates) : list(candidates)
    {
        const BattleMap* map = GetUnitServices().CurrentMap();
        surface.resize(static_cast<size_t>(candidates.Count()), 0.0f);
        for (int32_t i = 0; map != nullptr && i < candidates.Count(); ++i) {
            const Unit& c = *candidates.GetAs<Unit>(i);
            surface[static_cast<size_t>(i)] = map->SurfaceHeightAt(c.x, c.y);
        }
    }
};

// Running result of one trial position. Since bestScore starts at 0 and only a higher score
// replaces it, best stays null when no candidate is worth anything. As candidates are added,
// closeness can only fall and worstThreat can only rise.
struct PositionRating {
    float bestScore = 0.0f;
    Unit* best = nullptr;
    Unit* unit = nullptr;
    float fireWeight = 1.0f;
    float closeness = 1.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    float worstThreat = 0.0f;
};

Infantry* AsInfantry(Unit& unit)
{
    return dynamic_cast<Infantry*>(&unit);
}

bool IsSquad(Unit& unit)
{
    Infantry* infantry = AsInfantry(unit);
    return infantry != nullptr && infantry->IsSquad();
}

bool IsBridge(int32_t terrain)
{
    return terrain >= kFirstBridgeTerrain && terrain <= kLastBridgeTerrain;
}

float Distance(float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

BattleMap* Map()
{
    return GetUnitServices().CurrentMap();
}

bool OnMap(const BattleMap& map, float x, float y)
{
    return x >= 0.0f && x < map.SizeX() && y >= 0.0f && y < map.SizeY();
}

int32_t CellOf(float v)
{
    return TruncateToInt32(v * 0.05f);
}

// A random offset in [-r, r).
float Jitter(float r)
{
    const float draw = RandomFloat(2.0f * r);
    return draw - r;
}

// Largest scratch rating first.
int CompareRatings(BaseObject* a, BaseObject* b, void*)
{
    const float ra = static_cast<Unit*>(a)->rating;
    const float rb = static_cast<Unit*>(b)->rating;
    if (ra < rb)
        return 1;
    return ra > rb ? -1 : 0;
}

// Weighs one enemy against the spot where rec.unit now stands. It yields what the unit could do to
// the enemy (score), what the enemy could do to an armoured unit (worstThreat), and whether the
// spot is too near enemy infantry (closeness). RateCover combines them after the last candidate.
void ScoreCandidateFromPosition(Unit& c, float surface, PositionRating& rec)
{
    Unit& u = *rec.unit;
    const float d = u.DistanceToUnit(&c);
    float score = 0.0f;
    // A unit that neither fires nor fears armour learns nothing from the
    // sight line.
    if ((gCover.canFire || gCover.armoured) && u.TraceSightToPoint(c.x, c.y, surface)) {
        if (gCover.canFire)
            score = c.EstimateValue(false, nullptr) *
                    u.FireEffectEstimate(&c, u.ChooseAmmunition(&c, false), 0, 1, 0, 0, 1);
        score = score * rec.fireWeight;
        if (gCover.armoured) {
            float t = c.FireEffectEstimate(&u, c.ChooseAmmunition(&u, false), 1, 1, 0, 0, 1);
            // Sets a floor under the threat of infantry close to armour. An estimate of 0.1 at
            // distance 40 becomes 0.5 without a usable machine gun and 0.25 with one; at distance
            // 70 with a machine gun it stays 0.1.
            if (d < 100.0f && t < 0.5f && c.IsInfantry()) {
                if (!gCover.usableMachineGun)
                    t = 0.5f;
                else if (d < 50.0f && t < 0.25f)
                    t = 0.25f;
            }
            rec.worstThreat = std::max(rec.worstThreat, t);
        }
    }

    const bool nonSquadInfantry = gCover.nonSquadInfantry;
    bool closeRangeTest = false;
    if ((nonSquadInfantry || gCover.armoured) && c.IsInfantry()) {
        int32_t secondClass = kWeaponClassNone;
        const int32_t second = c.GetWeapon(1, nullptr, &secondClass);
        closeRangeTest = IsSquad(c) || gCover.armoured || (nonSquadInfantry && second != 0);
        if (closeRangeTest) {
            float reach = 60.0f;
            if (nonSquadInfantry)
                reach = 150.0f;
            else if (secondClass == kWeaponClassRocketLauncher || IsSquad(c))
                reach = 120.0f;
            if (d <= reach) {
                // Penalises moving up to enemy infantry, not already standing near it: at the
                // start point D is -15, so the test below fails. For a spot 75 from the start D is
                // 60; an enemy squad 30 away, with a reach of 120, gives a ratio of 30 / 60 = 0.5
                // and a closeness of 0.125.
                const float D = Distance(u.x, u.y, rec.startX, rec.startY) - 15.0f;
                if (d < D) {
                    const float ratio = d / std::min(reach, D);
                    rec.closeness = std::min(rec.closeness, ratio * ratio * ratio);
                }
            }
        }
    }
    // Infantry within 15 whose morale level is kMoralePinned or above adds to the score even
    // without a sight line, but not if the close range test above applied to it.
    if (!closeRangeTest && d <= 15.0f && c.IsInfantry() && c.MoraleLevel() >= kMoralePinned)
        score = score + c.EstimateValue(true, nullptr);

    if (score > rec.bestScore) {
        rec.bestScore = score;
        rec.best = &c;
    }
}

// How well the headquarters' teams stay within its reach from here.
float HeadquartersFriendFactor(Infantry& hq)
{
    const float radius = CommandRadius(hq.LeaderBonus(0), hq.ExperienceLevel());
    int32_t total = 0;
    int32_t near = 0;
    ForEachBattleUnit([&](Unit& u) {
        if (!u.inPlay || !u.IsInfantry() || u.side != hq.side)
            return;
        // A team of this headquarters weighs 10000, so other friends hardly count as soon as one
        // such team exists. With two own teams, one of them near, and three near strangers, near /
        // total is 10003 / 20003 and the factor about 1.33. Without own teams only the count of
        // near friends decides.
        const int32_t weight = AsInfantry(u)->parentHeadquarters == &hq ? 10000 : 1;
        total += weight;
        // A friend out of sight has to be within half the command radius to count as near.
        const float reach = hq.TraceSightToPoint(u.x, u.y) ? radius : radius * 0.5f;
        if (hq.DistanceToUnit(&u) < reach)
            near += weight;
    });
    if (total >= 10000)
        return static_cast<float>(near) / static_cast<float>(total) * 2.0f + 0.333f;
    if (near > 1)
        return 1.6f;
    return near == 1 ? 1.1f : 0.6f;
}

float FriendFactor(Unit& unit)
{
    Infantry* infantry = AsInfantry(unit);
    if (infantry == nullptr)
        return 1.0f;
    if (infantry->IsSquad()) {
        Infantry* link = infantry->parentHeadquarters;
        if (link != nullptr) {
            const float d = unit.DistanceToUnit(link);
            // Up to 50 the factor is 1; beyond that it falls with distance, to about 0.84 at 100
            // and 0.62 at 200.
            if (d > 50.0f)
                return 1.137f * std::exp(-0.003068f * d);
        }
        return 1.0f;
    }
    if (infantry->IsHeadquarters(nullptr))
        return HeadquartersFriendFactor(*infantry);
    return 1.0f;
}

// The cover search proper, the unit already standing at its start.
float RateCover(Unit& unit, const float (&px)[3], const float (&py)[3], float startX, float startY,
                const CandidateSpots& candidates, float* outX, float* outY, Unit** outTarget)
{
    const bool vehicle = unit.IsVehicle();
    float cover = 0.0f;
    int32_t chosen = 0;
    // Takes the least exposed of three trial points; despite its name, cover is an exposure, and
    // lower is better. A point that is impassable or from which the main weapon cannot fire keeps
    // 2.0, so a result above 1 rejects the cell. All usable points give a vehicle 0.6, so it takes
    // the first of them.
    for (int32_t i = 0; i < 3; ++i) {
        unit.x = px[i];
        unit.y = py[i];
        float value = 2.0f;
        if (unit.IsPassableAt(px[i], py[i], true) && unit.CanFireMainWeapon())
            value = vehicle ? 0.6f : unit.ExposureNear(px[i], py[i], false, true);
        if (i == 0 || value < cover) {
            cover = value;
            chosen = i;
        }
    }
    unit.x = px[chosen];
    unit.y = py[chosen];

    bool exposed = false;
    float friends = 1.0f;
    if (vehicle) {
        if (cover > 1.0f)
            return -1.0f;
    } else {
        if (cover < 0.05f)
            cover = 0.05f;
        else if (cover > 1.0f)
            return -1.0f;
        // Recorded now because the powers applied further down shrink cover, while the penalty at
        // the end depends on the exposure as first measured.
        exposed = cover > 0.8f;
        friends = FriendFactor(unit);
    }

    PositionRating rec;
    rec.unit = &unit;
    rec.fireWeight = 1.0f - 0.5f * cover;
    rec.startX = startX;
    rec.startY = startY;
    // ScoreCandidateFromPosition reads these fields, so they are filled before the loop, with the
    // unit standing on the chosen point.
    gCover.canFire = unit.CanFireMainWeapon();
    gCover.armoured = unit.IsArmoured(0);
    auto* asVehicle = dynamic_cast<Vehicle*>(&unit);
    gCover.usableMachineGun = gCover.armoured && asVehicle != nullptr && asVehicle->HasUsableMachineGun(true);
    gCover.nonSquadInfantry = unit.IsInfantry() && !IsSquad(unit);
    for (int32_t i = 0; i < candidates.list.Count(); ++i)
        ScoreCandidateFromPosition(*candidates.list.GetAs<Unit>(i), candidates.surface[static_cast<size_t>(i)], rec);

    if (unit.IsInfantry() && rec.best != nullptr) {
        // Cover is at most 1 here, so a higher power lowers it and raises the rating of a spot
        // near the target. At distance 150 the exponent is 1.667 and 0.5 becomes 0.315; toward 250
        // the exponent nears 1 and the effect fades out. Below 100 both steps apply in turn.
        const float d = unit.DistanceToUnit(rec.best);
        if (d < 100.0f)
            cover = cover * cover;
        if (d < 250.0f)
            cover = std::pow(cover, 2.667f - 0.006667f * d);
    }
    float s = (1.0f - cover) * 2.0f;
    // An observer is rated by its view of the ordered fire area; the enemies add no score and no
    // target is reported for it.
    if (unit.IsArtilleryObserver()) {
        if (unit.orderedAreaFire && unit.TraceSightToPoint(unit.orderedAreaX, unit.orderedAreaY))
            s = s * (exposed ? 2.0f : 4.0f);
    } else if (rec.best != nullptr) {
        s = s + rec.bestScore;
        *outTarget = rec.best;
    }
    // The factors multiply, so one bad trait can spoil a good spot: 3.0 with a worstThreat of 0.5,
    // a closeness of 0.125 and friends at 1 falls to 3.0 * 0.75 * 0.125 = 0.28.
    s = s * (1.0f - 0.5f * rec.worstThreat) * rec.closeness * friends;
    if (exposed)
        s = s * 0.4f;
    *outX = unit.x;
    *outY = unit.y;
    return s;
}

// Enemies within reach, by quadrant around the unit's start.
struct ReactContext {
    SideByte side = SideByte::kAllied;
    float startX = 0.0f;
    float startY = 0.0f;
    OrderedHandleList quadrants[4];
    Unit* unit = nullptr;

    ReactContext()
    {
        for (OrderedHandleList& list : quadrants)
            list.SetNotOwning();
    }
};

void SortEnemyIntoQuadrant(Unit& c, ReactContext& ctx)
{
    Unit& u = *ctx.unit;
    if (!c.inPlay || c.side == ctx.side || c.kind == kUnitKindFortification || !c.IsSpotted() || c.IsRiding(true) ||
        !u.IsCandidateTarget(&c) || !u.IsInWeaponRange(u.DistanceToUnit(&c), false, 1.2f))
        return;
    const float dx = c.x - ctx.startX;
    const float dy = c.y - ctx.startY;
    // Zero counts as the negative side, so each enemy lands in exactly one quadrant: an offset of
    // (-40, 0) goes to quadrant 2.
    int32_t q;
    if (dy > 0.0f)
        q = dx > 0.0f ? 0 : 1;
    else
        q = dx > 0.0f ? 3 : 2;
    ctx.quadrants[q].Append(&c);
}

void RateTargetForReact(Unit& c, ReactContext& ctx)
{
    Unit& u = *ctx.unit;
    // The rating field is scratch space that the threat pass overwrites, so the list has to be
    // sorted and its best entries taken before the next pass.
    c.rating = c.EstimateValue(false, nullptr) * u.FireEffectEstimate(&c, u.ChooseAmmunition(&c, false), 1, 1, 0, 0, 1);
}

void RateThreatForReact(Unit& c, ReactContext& ctx)
{
    Unit& u = *ctx.unit;
    c.rating = c.FireEffectEstimate(&u, c.ChooseAmmunition(&u, false), 1, 1, 0, 0, 1);
    // Lifts a carrier of such a weapon over a slightly stronger threat without one: 0.1 becomes
    // 0.3 and ranks above 0.25.
    if (c.HasAntiArmourWeapon())
        c.rating = c.rating + 0.2f;
}

// FindCoverPosition for the candidates of a reaction.
float CoverAt(Unit& unit, int32_t column, int32_t row, const CandidateSpots& candidates, float* outX, float* outY,
              Unit** outTarget)
{
    assert(gCover.depth == 0 && "a cover rating started inside another");
    *outTarget = nullptr;
    float px[3];
    float py[3];
    if (column == kOwnPosition && row == kOwnPosition) {
        std::fill(std::begin(px), std::end(px), unit.x);
        std::fill(std::begin(py), std::end(py), unit.y);
    } else {
        const BattleMap* map = Map();
        const float cx = (static_cast<float>(column) + 0.5f) * kCellSize;
        const float cy = (static_cast<float>(row) + 0.5f) * kCellSize;
        if (map == nullptr || !OnMap(*map, cx, cy))
            return -1.0f;
        // All three points stay inside the 20 wide cell: column 3 has its centre at 70 and its
        // points between 61 and 79. The middle try keeps close to the centre.
        constexpr float kSpread[3] = {9.0f, 3.0f, 9.0f};
        for (int32_t i = 0; i < 3; ++i) {
            const float ox = Jitter(kSpread[i]);
            const float oy = Jitter(kSpread[i]);
            px[i] = cx + ox;
            py[i] = cy + oy;
        }
    }
    ++gCover.depth;
    // RateCover leaves the unit on its trial point, also when it rejects the cell, so the true
    // position is saved here and restored after the call.
    const float startX = unit.x;
    const float startY = unit.y;
    const float s = RateCover(unit, px, py, startX, startY, candidates, outX, outY, outTarget);
    unit.x = startX;
    unit.y = startY;
    --gCover.depth;
    return s;
}

struct BestSpot {
    float score = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    int32_t column = 0;
    int32_t row = 0;
    Unit* target = nullptr;
};

// Rates every cell whose ring lies in [firstRing, lastRing] around the
// unit's cell; a strictly better cell becomes the best.
void SearchRings(Unit& unit, const CandidateSpots& candidates, int32_t column, int32_t row, int32_t firstRing,
                 int32_t lastRing, BestSpot& best)
{
    for (int32_t dx = -lastRing; dx <= lastRing; ++dx) {
        for (int32_t dy = -lastRing; dy <= lastRing; ++dy) {
            // The ring is the larger of the two offsets, so (2, -1) lies in ring 2. The loops
            // cover the whole square and skip the inner rings. As the ring indexes kRingWeights,
            // lastRing must not exceed 8.
            const int32_t ring = std::max(std::abs(dx), std::abs(dy));
            if (ring < firstRing || ring == 0)
                continue;
            float x = 0.0f;
            float y = 0.0f;
            Unit* target = nullptr;
            float s = CoverAt(unit, column + dx, row + dy, candidates, &x, &y, &target);
            const float jitter = RandomFloat(0.2f);
            // Noise of 0.9 to 1.1 keeps equal cells from being settled by loop order alone.
            s = s * (0.9f + jitter);
            s = s * kRingWeights[ring];
            if (s > best.score) {
                best.score = s;
                best.x = x;
                best.y = y;
                best.column = column + dx;
                best.row = row + dy;
                best.target = target;
            }
        }
    }
}

// The planned side's exit edge; -1 none.
int32_t PlannedExitEdge()
{
    const int32_t edge = GetUnitServices().ExitEdge(static_cast<SideIndex>(gOpponentSide));
    return edge >= 0 && edge <= 3 ? edge : -1;
}

// Edges 0 and 2 run along y, 1 and 3 along x.
bool EdgeRunsAlongY(int32_t edge)
{
    return edge == 0 || edge == 2;
}

// A lone kMoveFace waypoint does not count as a route.
bool HasRoute(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// Ends the route one unit past the exit edge.
void AppendExitWaypoint(Unit& unit, const BattleMap& map, int32_t edge)
{
    // With a full list the last waypoint is overwritten, so the exit point always fits. Copying
    // the waypoint before it keeps the coordinate along the edge: after a route ending at (300,
    // 500), edge 0 gives (-1, 500).
    const int32_t index = std::min(unit.waypointCount, kMaxWaypoints - 1);
    Waypoint w;
    if (index > 0) {
        w = unit.waypoints[index - 1];
        unit.waypoints[index - 1].secondKind = kRouteWaypoint;
    } else {
        w.x = unit.x;
        w.y = unit.y;
    }
    switch (edge) {
    case 0:
        w.x = -1.0f;
        break;
    case 1:
        w.y = map.SizeY() + 1.0f;
        break;
    case 2:
        w.x = map.SizeX() + 1.0f;
        break;
    default:
        w.y = -1.0f;
        break;
    }
    w.groundHeight = map.GroundHeightAt(w.x, w.y);
    w.moveKind = kMoveFast;
    w.secondKind = kRouteEnd;
    w.upperLevel = false;
    w.hideAtEnd = false;
    unit.waypoints[index] = w;
    unit.waypointCount = index + 1;
}

// Walks toward the exit edge near the goal, then past it.
void OrderExitMove(Unit& unit, const BattleMap& map, int32_t edge, float gx, float gy, uint8_t* outFlag)
{
    const float w = map.SizeX();
    const float h = map.SizeY();
    // Distance from the unit to the exit edge. Below 15 the unit first tries to go straight at the
    // edge, keeping its own coordinate along it. Otherwise the goal is shifted along the edge by
    // up to a third of the distance, about 30 for 90, which spreads the units out.
    const float s = edge == 0 ? unit.x : edge == 1 ? h - unit.y : edge == 2 ? w - unit.x : unit.y;
    bool routed = false;
    if (s < 15.0f) {
        if (EdgeRunsAlongY(edge))
            OrderMoveAlongPath(unit, gx, unit.y, false, false, outFlag);
        else
            OrderMoveAlongPath(unit, unit.x, gy, false, false, outFlag);
        routed = unit.waypointCount > 0;
    }
    if (!routed) {
        const float shift = Jitter(0.33f * s);
        if (EdgeRunsAlongY(edge))
            gy = gy + shift;
        else
            gx = gx + shift;
        OrderMoveAlongPath(unit, gx, gy, false, false, outFlag);
    }
    // Also done when no route was found: the waypoint count is then 0, and the exit point becomes
    // the sole waypoint, set off from the unit's own position.
    AppendExitWaypoint(unit, map, edge);
}

bool UsableDestination(Unit& unit, const BattleMap& map, float x, float y)
{
    return OnMap(map, x, y) && unit.IsPassableAt(x, y, true);
}

// A destination near the goal: concealing ground for infantry, ground free of
// enemy infantry for a vehicle. Every loop ends: the radius falls to 0 or
// rises to 300.
void PickDestination(Unit& unit, const BattleMap& map, float gx, float gy, float dg, float* px, float* py)
{
    UnitServices& services = unit.Context();
    const bool infantry = unit.IsInfantry();
    const bool vehicle = unit.IsVehicle();
    // A goal 200 away gives a radius of 52; for a vehicle whose goal lies on a bridge that is
    // raised to 60, since bridge points are refused below.
    float first = std::clamp(dg * 0.26f, 30.0f, 120.0f);
    if (vehicle && first < 60.0f && IsBridge(services.TerrainTypeAt(gx, gy)))
        first = 60.0f;

    float x = gx;
    float y = gy;
    const auto draw = [&](float r) {
        const float ox = Jitter(r);
        const float oy = Jitter(r);
        x = gx + ox;
        y = gy + oy;
    };
    // The draws close in on the goal, so an early hit lies farther out. The radius shrinks before
    // the tests: starting at 30 there are 15 draws, and the last one leaves the loop untested.
    for (float r = first;;) {
        draw(r);
        r = r - 2.0f;
        if (r <= 0.0f)
            break;
        if (!UsableDestination(unit, map, x, y))
            continue;
        const int32_t terrain = services.TerrainTypeAt(x, y);
        if (infantry && !IsConcealingTerrain(terrain, r > 60.0f))
            continue;
        if (vehicle && (IsEnemyInfantryNearPoint(x, y, unit.side) || IsBridge(terrain)))
            continue;
        *px = x;
        *py = y;
        return;
    }
    if (infantry) {
        // Infantry that found no concealment now settles for any usable point.
        for (float r = first;;) {
            draw(r);
            r = r - 2.5f;
            if (r <= 0.0f)
                break;
            if (UsableDestination(unit, map, x, y)) {
                *px = x;
                *py = y;
                return;
            }
        }
    }
    if (UsableDestination(unit, map, x, y)) {
        *px = gx;
        *py = gy;
        return;
    }
    // Widens the square until a usable point turns up. After 140 failed draws the last point is
    // handed over as it is; PathSearch tests its goal again and refuses an impassable one.
    for (float r = 20.0f;;) {
        draw(r);
        if (UsableDestination(unit, map, x, y))
            break;
        r = r + 2.0f;
        if (r >= 300.0f)
            break;
    }
    *px = x;
    *py = y;
}

// A gun vehicle facing an armed tank it cannot hurt from here, nor would if
// the tank turned, but could from the end of the route: it hurries there.
bool HurriesToBetterShot(Unit& unit, const PathPoints& route)
{
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    Unit* target = unit.target;
    if (vehicle == nullptr || !vehicle->HasTurret() || !vehicle->HasGun(false) || target == nullptr ||
        route.count <= 0 || !target->IsArmoured(0) || !target->HasGun(false))
        return false;
    const auto chance = [&]() {
        if (!unit.TraceSightToUnit(target, nullptr))
            return 0.0f;
        return unit.FormatDestructionRating(nullptr, unit.ChooseAmmunition(target, false), target);
    };
    if (chance() >= 0.15f)
        return false;
    // The tank is turned toward the unit for one estimate and turned back at once. The estimate
    // from the route's end below then uses its real heading, with the unit moved there and put
    // back in the same way.
    const float heading = target->heading;
    target->heading = AngleOfVector(unit.x - target->x, unit.y - target->y);
    const float facing = chance();
    target->heading = heading;
    if (facing >= 0.15f)
        return false;
    const float x = unit.x;
    const float y = unit.y;
    unit.x = route.x[route.count - 1];
    unit.y = route.y[route.count - 1];
    const float fromEnd = chance();
    unit.x = x;
    unit.y = y;
    return fromEnd >= 0.3f;
}

// Spreads the waypoints of the first 200 of route, so that a group does
// not walk in file; a point on open ground just short of cover stays.
void ScatterWaypoints(Unit& unit, const BattleMap& map)
{
    UnitServices& services = unit.Context();
    float ox = 0.0f;
    float oy = 0.0f;
    float cum = 0.0f;
    float prevX = unit.x;
    float prevY = unit.y;
    for (int32_t i = 0; i + 1 < unit.waypointCount; ++i) {
        Waypoint& w = unit.waypoints[i];
        const float leg = Distance(prevX, prevY, w.x, w.y);
        cum = cum + leg;
        if (!OnMap(map, w.x, w.y) || cum > 200.0f)
            break;
        const Waypoint& next = unit.waypoints[i + 1];
        const int32_t terrain = services.TerrainTypeAt(w.x, w.y);
        if (!IsConcealingTerrain(terrain, false) && map.IsConcealingAt(next.x, next.y, false) &&
            Distance(w.x, w.y, next.x, next.y) < 40.0f) {
            ox = 0.0f;
            oy = 0.0f;
        } else {
            // The limit grows with the way covered: a first leg of 30 allows 15, later points up
            // to 20, and never more than the leg itself. New jitter is added to the last offset,
            // so neighbouring points shift in a similar direction. If 20 attempts find no usable
            // point of the same terrain, the waypoint stays where it was.
            const float r = std::min({0.5f * cum, 20.0f, leg});
            for (int32_t attempt = 0; attempt < 20; ++attempt) {
                const float jx = Jitter(r);
                const float jy = Jitter(r);
                const float tx = std::clamp(ox + jx, -r, r);
                const float ty = std::clamp(oy + jy, -r, r);
                const float x = w.x + tx;
                const float y = w.y + ty;
                if (services.TerrainTypeAt(x, y) == terrain && UsableDestination(unit, map, x, y)) {
                    w.x = x;
                    w.y = y;
                    w.groundHeight = map.GroundHeightAt(x, y);
                    ox = tx;
                    oy = ty;
                    break;
                }
            }
        }
        prevX = w.x;
        prevY = w.y;
    }
}

}  // namespace

// Keeps the few enemies worth rating, spread over all directions. Each quadrant gives its three
// best targets and, for an armoured unit, up to two further enemies by threat, so at most 12 or 20
// candidates are tried against every cell.
void CollectReactCandidates(Unit& unit, HandleList& candidates)
{
    ReactContext ctx;
    ctx.side = unit.side;
    ctx.startX = unit.x;
    ctx.startY = unit.y;
    ctx.unit = &unit;
    ForEachBattleUnit([&](Unit& c) { SortEnemyIntoQuadrant(c, ctx); });

    const bool armoured = unit.IsArmoured(0);
    for (int32_t q = 3; q >= 0; --q) {
        OrderedHandleList& list = ctx.quadrants[q];
        list.ForEach([&](BaseObject* c) { RateTargetForReact(*static_cast<Unit*>(c), ctx); });
        list.Sort(CompareRatings, nullptr);
        for (int32_t i = 0; i < list.Count() && i < 3; ++i)
            candidates.Append(list.Get(i));
        if (!armoured)
            continue;
        list.ForEach([&](BaseObject* c) { RateThreatForReact(*static_cast<Unit*>(c), ctx); });
        list.Sort(CompareRatings, nullptr);
        int32_t added = 0;
        for (int32_t i = 0; i < list.Count() && added < 2; ++i) {
            // The strongest threats are often among the best targets already; skipping them leaves
            // both extra places for new enemies.
            if (candidates.Contains(list.Get(i)))
                continue;
            candidates.Append(list.Get(i));
            ++added;
        }
    }
}

bool ReactUnit(Unit& unit, bool wide, bool skipCurrent)
{
    OrderedHandleList list;
    list.SetNotOwning();
    CollectReactCandidates(unit, list);
    const CandidateSpots candidates(list);

    const int32_t column = CellOf(unit.x);
    const int32_t row = CellOf(unit.y);
    BestSpot best;
    // Low enough that any rated cell replaces it when the current position is not to be
    // considered.
    best.score = -9e20f;
    if (!skipCurrent) {
        float x = 0.0f;
        float y = 0.0f;
        // The bonus keeps units from shuffling about. With the noise in SearchRings, a
        // neighbouring cell has to rate about 1.27 to 1.56 times as high as the present spot to
        // win.
        best.score = CoverAt(unit, kOwnPosition, kOwnPosition, candidates, &x, &y, &best.target) * 1.4f;
    }
    best.x = unit.x;
    best.y = unit.y;
    best.column = column;
    best.row = row;
    const auto stillHome = [&]() { return best.column == column && best.row == row; };

    SearchRings(unit, candidates, column, row, 1, 2, best);
    // The search grows in steps to save ratings: 24 cells in rings 1 and 2, 56 more in rings 3 and
    // 4, 208 more in rings 5 to 8. Infantry goes on only without a better place so far or when it
    // has to leave its spot; only vehicles reach the last step.
    if (wide && (unit.IsVehicle() || skipCurrent || best.score <= 0.0f || stillHome())) {
        SearchRings(unit, candidates, column, row, 3, 4, best);
        if (unit.IsVehicle() && (best.score <= 0.0f || stillHome()))
            SearchRings(unit, candidates, column, row, 5, 8, best);
    }

    if (best.score <= 0.0f)
        return false;
    // The target is taken over even if the unit then stays in its cell. The result tells whether
    // another cell won, not whether a route to it was found.
    if (best.target != nullptr && best.target != unit.target)
        unit.SetTarget(best.target, 0.0f, 0.0f, false, true);
    if (stillHome())
        return false;
    OrderMoveAlongPath(unit, best.x, best.y, true, false, nullptr);
    return true;
}

void ReactCarriedUnits(Vehicle& vehicle)
{
    // Both pointers are copied before anyone reacts, so a reaction that changes the vehicle's
    // links does not alter who gets a turn.
    Unit* carried[2] = {vehicle.passenger, vehicle.towedUnit};
    if (carried[0] == nullptr && carried[1] == nullptr)
        return;
    for (Unit* unit : carried) {
        if (unit != nullptr)
            unit->React(true, true);
    }
    vehicle.pauseCount = 1;
}

float FindCoverPosition(Unit& unit, int32_t column, int32_t row, HandleList& candidates, float* outX, float* outY,
                        Unit** outTarget)
{
    // Builds the surface heights anew for each call; ReactUnit builds them once and shares them
    // among all its cells.
    return CoverAt(unit, column, row, CandidateSpots(candidates), outX, outY, outTarget);
}

// Gives the unit a move toward the area, or past the map edge when it counts for score and is
// within 150 of its goal. False means that there is no map or that the unit stays where it is;
// true also covers a present route that is good enough.
bool ChooseMoveTarget(Unit& unit, MoveGoalArea& area, uint8_t* outFlag)
{
    float gx = 0.0f;
    float gy = 0.0f;
    if (!area.PickOpenPoint(&gx, &gy)) {
        gx = area.CentreX();
        gy = area.CentreY();
    }
    const float dg = unit.DistanceToPoint(gx, gy);
    BattleMap* map = Map();
    if (map == nullptr) {
        if (outFlag != nullptr)
            *outFlag = 0;
        return false;
    }
    const int32_t edge = PlannedExitEdge();

    if (unit.countsForScore && dg < 150.0f && edge >= 0) {
        OrderExitMove(unit, *map, edge, gx, gy, outFlag);
        return true;
    }

    float px = gx;
    float py = gy;
    if (area.IsSpecialArea()) {
        if (edge >= 0) {
            const float shift = RandomFloat(120.0f) - 60.0f;
            if (EdgeRunsAlongY(edge))
                py = py + shift;
            else
                px = px + shift;
        }
    } else {
        if (dg < 80.0f) {
            // Chance to stay put near the goal: it is 1 at distance 30, 0.25 at 55 and 0 at 80.
            const float f = 1.0f - (dg - 30.0f) * 0.02f;
            const float q = f * f;
            if (RandomFraction() < q)
                return false;
        }
        PickDestination(unit, *map, gx, gy, dg, &px, &py);
    }

    if (HasRoute(unit)) {
        float fx = unit.x;
        float fy = unit.y;
        bool upper = false;
        unit.FinalWaypoint(&fx, &fy, &upper);
        // A route that ends within a quarter of the goal distance is kept, 100 for a goal 400
        // away. This spares a search and leaves outFlag as the caller set it.
        if (Distance(px, py, fx, fy) <= 0.25f * dg)
            return true;
    }

    const bool infantry = unit.IsInfantry();
    // Lets units of movement class 0 follow one another. If a comrade's route ends near the same
    // destination, the unit heads for the first waypoint of that route that is more than 220 away
    // and within 45 degrees of its own direction, instead of for the destination itself.
    if (unit.MovementClass() == 0) {
        const float h = AngleOfVector(px - unit.x, py - unit.y);
        HandleList* units = unit.Context().CurrentUnitList();
        for (int32_t i = units != nullptr ? units->Count() - 1 : -1; i >= 0; --i) {
            auto* u = dynamic_cast<Unit*>(units->Get(i));
            if (u == nullptr || u == &unit || u->side != unit.side || !HasRoute(*u) || u->MovementClass() != 0)
                continue;
            const Waypoint& last = u->waypoints[u->waypointCount - 1];
            if (Distance(last.x, last.y, px, py) > 0.25f * dg)
                continue;
            for (int32_t k = 0; k < u->waypointCount; ++k) {
                const Waypoint& w = u->waypoints[k];
                if (unit.AngleOffHeading(h, w.x, w.y, true) <= 45.0f && unit.DistanceToPoint(w.x, w.y) > 220.0f) {
                    OrderMoveAlongPath(unit, w.x, w.y, false, infantry, outFlag);
                    return true;
                }
            }
        }
    }
    OrderMoveAlongPath(unit, px, py, false, infantry, outFlag);
    return true;
}

bool IsEnemyInfantryNearPoint(float x, float y, SideByte ownSide)
{
    bool found = false;
    ForEachBattleUnit([&](Unit& u) {
        // The test of found also protects the result: without it, a later unit out of reach would
        // set it back to false.
        if (found || !u.inPlay || !u.IsInfantry() || !u.IsSpotted() || u.side == ownSide)
            return;
        const float reach = u.MainWeaponClass() == kWeaponClassRocketLauncher || IsSquad(u) ? 120.0f : 60.0f;
        found = u.DistanceToPoint(x, y) < reach;
    });
    return found;
}

// Despite the name, true means that each sampled point on the map is concealing ground. Points off
// the map are passed over, and without a map the answer is true.
bool IsLinePassable(float x0, float y0, float x1, float y1)
{
    const BattleMap* map = Map();
    if (map == nullptr)
        return true;
    // Steps of about one cell: a length of 50 gives 3 steps and 4 samples, both ends included. A
    // length of 0 gives n = 0 and one sample, hence the guards against dividing by zero.
    const int32_t n = TruncateToInt32(Distance(x0, y0, x1, y1) * 0.05f + 0.99f);
    const float sx = n > 0 ? (x1 - x0) / static_cast<float>(n) : 0.0f;
    const float sy = n > 0 ? (y1 - y0) / static_cast<float>(n) : 0.0f;
    float x = x0;
    float y = y0;
    for (int32_t i = 0; i <= n; ++i) {
        if (OnMap(*map, x, y) && !map->IsConcealingAt(x, y, true))
            return false;
        x = x + sx;
        y = y + sy;
    }
    return true;
}

// Replaces the unit's route by a searched one. If the search fails, the waypoint count is set to
// 0, which OrderExitMove reads as failure, and nothing else of the unit is changed here. outFlag
// reports whether infantry other than a squad would leave concealment early on the way.
void OrderMoveAlongPath(Unit& unit, float x, float y, bool gunFlag, bool scatter, uint8_t* outFlag)
{
    if (outFlag != nullptr)
        *outFlag = 0;
    BattleMap* map = Map();
    PathPoints route;
    if (map == nullptr || PathSearch(*map, unit, unit.x, unit.y, x, y, false, route) != kPathFound) {
        unit.waypointCount = 0;
        return;
    }

    const bool infantry = unit.IsInfantry();
    const bool running = infantry && unit.MobilityClass() == 4;
    int32_t kind;
    if (infantry)
        kind = running ? kMoveRun : kMoveFast;
    else if (!gunFlag)
        kind = kMoveHunt;
    else
        kind = unit.HasGun(false) ? kMoveHunt : kMoveFast;
    if (kind == kMoveHunt && HurriesToBetterShot(unit, route))
        kind = kMoveFast;

    unit.withdrawing = false;
    StoreWaypoints(unit, route, kind);
    if (unit.IsVehicle() && gunFlag)
        unit.InsertWaypoint(nullptr, kind, false, 0.0f, 0.0f);
    if (running) {
        float px = unit.x;
        float py = unit.y;
        for (int32_t i = 0; i < unit.waypointCount; ++i) {
            Waypoint& w = unit.waypoints[i];
            // Running is kept for legs with open ground; a leg concealed all along is changed to
            // kMoveFast.
            if (IsLinePassable(px, py, w.x, w.y))
                w.moveKind = kMoveFast;
            px = w.x;
            py = w.y;
        }
    }
    if (outFlag != nullptr && infantry && !IsSquad(unit)) {
        float px = unit.x;
        float py = unit.y;
        float sum = 0.0f;
        // Only legs that begin within the first 60 are tested, but each of them in full: with legs
        // of 40, 40 and 40 the first two are looked at.
        for (int32_t i = 0; i < unit.waypointCount && sum < 60.0f; ++i) {
            const Waypoint& w = unit.waypoints[i];
            if (!IsLinePassable(px, py, w.x, w.y)) {
                *outFlag = 1;
                break;
            }
            sum = sum + Distance(px, py, w.x, w.y);
            px = w.x;
            py = w.y;
        }
    }
    if (unit.target != nullptr && unit.IsArmoured(0))
        unit.GiveOrder(unit.target->x, unit.target->y, kOrderFaceTarget, nullptr, true, false, false, true);
    // Comes after the concealment tests, which therefore judge the route as searched, and leaves
    // the kinds of the waypoints as they are.
    if (scatter && unit.MobilityClass() >= 3)
        ScatterWaypoints(unit, *map);

    unit.firingTimer = 0.0f;
    // A unit already moving the way its route starts goes on without a pause.
    const bool standing = unit.speed == 0.0f && unit.turnRate == 0.0f;
    const Waypoint& first = unit.waypoints[0];
    if (standing || unit.AngleOffHeading(unit.heading, first.x, first.y, true) > 50.0f)
        unit.ApplyCommandDelay(false);
}
