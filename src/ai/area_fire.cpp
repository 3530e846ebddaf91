/*
 * Plans two things for the side given by PlannedSide: thinning out crowded infantry and choosing
 * area targets for artillery observers. For the second, PlanAreaFire lays a grid of points over
 * the map, rates each through EnemyPresenceField, and compares the ratings with a threshold built
 * from AreaFireBudget and AreaFireThreshold. EnemyPresenceAt does the same rating for a single
 * point without the field's stored data. Both go through the same helpers and visit units in the
 * same order, which matters because the running totals are truncated after each unit.
 */
#include "ai/area_fire.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "battle/battle.h"
#include "foundation/float_bits.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

// Stands for "no current target": it lies so far out that points on an ordinary map miss the
// closeness bonuses in PlanAreaFire.
constexpr float kNoFirePoint = 99999.0f;

// A lone waypoint that only turns the unit does not count as moving; two or more waypoints do,
// whatever their kinds.
bool IsMoving(const Unit& unit)
{
    return unit.waypointCount > 1 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// Where the unit will end up: its last waypoint when moving, otherwise where it stands now.
void EndPoint(Unit& unit, float& x, float& y)
{
    x = unit.x;
    y = unit.y;
    bool upper = false;
    if (IsMoving(unit))
        unit.FinalWaypoint(&x, &y, &upper);
}

float Reach(int32_t mobilityClass)
{
    switch (mobilityClass) {
    case 2: return 2.5f;
    case 3: return 5.5f;
    case 4: return 8.0f;
    default: return 1.5f;
    }
}

// The presence is worked out once and shared by all observers, while unitScore is overwritten for
// each observer in turn. targetValue records that the target value was higher and replaced the
// presence.
class FirePoint : public BaseObject {
public:
    float x = 0.0f;
    float y = 0.0f;
    int32_t presence = 0;
    int32_t unitScore = 0;
    bool targetValue = false;
};

}  // namespace

// The limit drops quickly with exposure: about 5.27 at 0, 0.79 at 0.5 and 0.12 at 1. It stays
// above zero, so a unit with no neighbours never counts as crowded.
float CrowdingLimit(float exposure) { return 5.2668f * std::exp(-3.7999f * exposure); }

void CheckInfantryThreats(Battle& battle)
{
    const int32_t side = PlannedSide();
    OrderedHandleList candidates;
    candidates.InitDerived();
    candidates.SetNotOwning();
    std::unordered_map<const BaseObject*, float> toGoal;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay || !unit->IsInfantry() || UnitSide(*unit) != side)
            continue;
        float d = 0.0f;
        if (IsMoving(*unit)) {
            float fx = unit->x, fy = unit->y;
            bool upper = false;
            unit->FinalWaypoint(&fx, &fy, &upper);
            d = unit->DistanceToPoint(fx, fy);
            // A unit still far from its goal is left out, both as a candidate and as a neighbour.
            // For mobility class 3 the cutoff is 5.5 * 0.4473 * 60, about 148.
            if (d > Reach(unit->MobilityClass()) * 0.4473f * 60.0f)
                continue;
        }
        toGoal[unit] = d;
        candidates.Append(unit);
    }
    // Those that can still act come first; among them the moving ones, the
    // nearest to their goal first.
    auto rank = [](Unit* u) {
        const bool able = u->inPlay && u->MoraleLevel() < 5 && !u->HasSurrendered() && u->CanMove();
        // Gives 0 for able and moving, 1 for able and still, 2 for unable and moving, 3 for unable
        // and still.
        return (able ? 0 : 2) + (IsMoving(*u) ? 0 : 1);
    };
    candidates.InsertionSort([&](BaseObject* a, BaseObject* b) {
        auto* ua = static_cast<Unit*>(a);
        auto* ub = static_cast<Unit*>(b);
        const int32_t ra = rank(ua), rb = rank(ub);
        if (ra != rb)
            return ra > rb ? 1 : -1;
        const float da = toGoal[a], db = toGoal[b];
        return da > db ? 1 : 0;
    });
    // Order matters here: clearing a unit's waypoints moves its end point back to where it stands,
    // and the units after it are measured against that new place.
    for (int32_t i = 0; i < candidates.Count(); ++i) {
        auto* u = static_cast<Unit*>(candidates.Get(i));
        float sx = 0.0f, sy = 0.0f;
        EndPoint(*u, sx, sy);
        float crowding = 0.0f;
        for (int32_t j = 0; j < candidates.Count(); ++j) {
            if (j == i)
                continue;
            float vx = 0.0f, vy = 0.0f;
            EndPoint(*static_cast<Unit*>(candidates.Get(j)), vx, vy);
            const float dx = vx - sx, dy = vy - sy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A neighbour within 8 counts fully, then its share falls in a straight line to
            // nothing at 25; the factor is 1/17, so a distance of 16.5 adds 0.5.
            if (d <= 8.0f)
                crowding += 1.0f;
            else if (d < 25.0f)
                crowding += (25.0f - d) * 0.0588235f;
        }
        if (crowding < CrowdingLimit(u->ExposureNear(sx, sy, false, true)))
            continue;
        if (IsMoving(*u))
            u->ClearWaypoints();
        else
            ReactToSituation(*u, true, true);
    }
}

int32_t VisibleTargetValue(int32_t value, float visibilityRange)
{
    if (visibilityRange <= 100.0f)
        return 0;
    // Half the value counts at a range of 500 or more, fading towards nothing at 100. A value of
    // 90 at range 300 gives 45, then 45 * 0.5 = 22.5, cut to 22.
    int32_t v = TruncateToInt32(static_cast<float>(value) * 0.5f);
    if (visibilityRange < 500.0f)
        v = TruncateToInt32((visibilityRange - 100.0f) * 0.0025f * static_cast<float>(v));
    return v;
}

namespace {

// A unit that weighs on the presence at points: not surrendered, seen, and
// neither riding nor in a casemate.
bool WeighsOnPresence(Unit& unit)
{
    if (!unit.inPlay || unit.spotLevel < kSpotSeen || unit.HasSurrendered())
        return false;
    if (unit.IsInfantry())
        return !unit.IsRiding(false);
    // A unit that is neither infantry nor a Vehicle fails the cast and is left out.
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    return vehicle != nullptr && !vehicle->IsCasemate();
}

// An enemy's strength near it; -50 stands for a unit of the planned side.
float PresenceStrength(Unit& unit)
{
    float strength = 0.0f;
    if (unit.IsInfantry()) {
        const int32_t full = unit.FullStrength();
        // Without a gun the strength is 8 times the share of men left, so 6 of 12 men give 4; a
        // full strength of zero gives 0 instead of a division by zero.
        strength = unit.HasGun(false) ? unit.EstimateValue(false, nullptr)
                   : full > 0         ? 8.0f * static_cast<float>(unit.MenRemaining()) / static_cast<float>(full)
                                      : 0.0f;
        // The factor is about 1/0.33, so an exposure of 0.33 leaves the strength unchanged and
        // 0.66 doubles it.
        strength *= 3.0303f * unit.ExposureNear(unit.x, unit.y, true, true);
    } else {
        strength = unit.CanMove() ? 20.0f : 1.0f;
    }
    if (!unit.IsSpotted())
        strength *= 0.5f;
    return strength;
}

// What an enemy beyond the point is worth as a target.
float PresenceWorth(Unit& unit)
{
    // The factors below multiply: a unit worth 100 that is moving and has no target drops to about
    // 11 from those two alone.
    float worth = unit.EstimateValue(false, nullptr);
    if (!unit.HasGun(true))
        worth *= 0.33f;
    else if (!unit.HasGun(false))
        worth *= 0.6f;
    if (unit.MobilityClass() <= 1)
        worth *= 2.0f;
    if (unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f))
        worth *= 0.33f;
    if (unit.target == nullptr)
        worth *= 0.33f;
    return worth;
}

// The home edge's axis is stretched: a unit counts less far across it.
void ScaleOffset(int32_t edge, float& dx, float& dy)
{
    if (edge == 0 || edge == 2)
        dy *= 2.5f;
    else
        dx *= 2.5f;
}

bool IsBeyond(int32_t edge, float dx, float dy)
{
    return (edge == 0 && dy > 0.0f) || (edge == 1 && dy < 0.0f) || (edge == 2 && dx > 0.0f) ||
           (edge == 3 && dx < 0.0f);
}

// One unit's share of the point's presence and target value, d its scaled
// distance (under 200).
void AddPresence(float d, float strength, float worth, int32_t& presence, int32_t& value)
{
    // The weight is 1 up to 10 and falls in a straight line to about zero at 200. The fifth power
    // makes it steep: at 105 it is 0.5, which leaves 1/32, so an own unit's -50 counts for about
    // -1.6.
    const float w = d <= 10.0f ? 1.0f : 1.05263f - 0.00526316f * d;
    const float w5 = w * w * w * w * w;
    const float weighted = strength * w5;
    // The total returns to an integer after every unit, with 0.4 added in the direction of the
    // share. Starting from 0, a share of 0.7 becomes 1 but 0.5 is lost, so the order of units can
    // change the result.
    presence = TruncateToInt32(static_cast<float>(presence) + weighted + (weighted > 0.0f ? 0.4f : -0.4f));
    value = TruncateToInt32(static_cast<float>(value) + w5 * worth + 0.4f);
}

constexpr float kOwnStrength = -50.0f;
// Compared with the scaled distance, so along the stretched axis it covers only 80 unscaled units.
constexpr float kPresenceReach = 200.0f;

}  // namespace

// Enemies raise the result and the side's own units lower it, so it can be negative. Only enemies
// beyond the point add to targetValue, which is overwritten even when no unit is in reach.
int32_t EnemyPresenceAt(Battle& battle, float x, float y, int32_t side, int32_t& targetValue)
{
    const int32_t e = battle.HomeEdge(side);
    int32_t presence = 0, value = 0;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !WeighsOnPresence(*unit))
            continue;
        float ax = unit->x, ay = unit->y;
        unit->ApparentPosition(&ax, &ay, nullptr);
        float dx = x - ax, dy = y - ay;
        ScaleOffset(e, dx, dy);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= kPresenceReach)
            continue;
        float strength = kOwnStrength, worth = 0.0f;
        if (UnitSide(*unit) != side) {
            strength = PresenceStrength(*unit);
            if (IsBeyond(e, dx, dy))
                worth = PresenceWorth(*unit);
        }
        AddPresence(d, strength, worth, presence, value);
    }
    targetValue = VisibleTargetValue(value, battle.visibilityRange);
    return presence;
}

// Positions and sides are copied here, so a field describes the battle at this moment and must be
// built anew once units move. It also keeps unit pointers, which At uses later, so the units have
// to outlive it.
EnemyPresenceField::EnemyPresenceField(Battle& battle, int32_t side)
    : battle_(battle), edge_(battle.HomeEdge(side))
{
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !WeighsOnPresence(*unit))
            continue;
        Source source;
        source.unit = unit;
        source.x = unit->x;
        source.y = unit->y;
        unit->ApparentPosition(&source.x, &source.y, nullptr);
        source.enemy = UnitSide(*unit) != side;
        sources_.push_back(source);
    }
}

// Fast only when successive calls keep the same x, as the inner loop of PlanAreaFire does; each
// change of x goes through all sources again.
int32_t EnemyPresenceField::At(float x, float y, int32_t& targetValue)
{
    // The units within reach along x, for every point of the column.
    if (!columnValid_ || !SameBits(x, columnX_)) {
        columnValid_ = true;
        columnX_ = x;
        column_.clear();
        // Indices are added in ascending order, which keeps the units in battle order and the
        // truncated totals equal to those of EnemyPresenceAt.
        for (size_t k = 0; k < sources_.size(); ++k) {
            float dx = x - sources_[k].x, dy = 0.0f;
            ScaleOffset(edge_, dx, dy);
            // |dx| of 200 or more puts d at 200 or more however it rounds.
            if (std::fabs(dx) < kPresenceReach)
                column_.push_back(k);
        }
    }
    int32_t presence = 0, value = 0;
    for (const size_t k : column_) {
        Source& source = sources_[k];
        float dx = x - source.x, dy = y - source.y;
        ScaleOffset(edge_, dx, dy);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= kPresenceReach)
            continue;
        float strength = kOwnStrength, worth = 0.0f;
        if (source.enemy) {
            // Strength and worth depend on the unit and not on the point, which is why they can be
            // kept with the source.
            strength = source.strength.Get(true, [&] { return PresenceStrength(*source.unit); });
            if (IsBeyond(edge_, dx, dy))
                worth = source.worth.Get(true, [&] { return PresenceWorth(*source.unit); });
        }
        AddPresence(d, strength, worth, presence, value);
    }
    targetValue = VisibleTargetValue(value, battle_.visibilityRange);
    return presence;
}

// The base is 60 less 5 per observer, with a floor of 30 from six observers on, and it shrinks
// with the square of the time left. Two observers on turn 10 of 26 give p = 0.5 and 50 * 0.25 =
// 12.5, cut to 12.
int32_t AreaFireBudget(int32_t observers, int32_t turn, int32_t lastTurn, float* progressOut)
{
    const int32_t b0 = std::max(60 - 5 * observers, 30);
    // A last turn below 1 is raised to 1, which keeps the division defined.
    const float last = static_cast<float>(std::max(lastTurn, 1));
    const float p = (last - 1.3f * static_cast<float>(turn)) / last;
    if (progressOut != nullptr)
        *progressOut = p;
    // Squaring would make a negative p count as positive, so the budget stops at zero, from
    // roughly 77% of the battle on. The caller still receives the negative p.
    if (p <= 0.0f)
        return 0;
    return TruncateToInt32(static_cast<float>(b0) * p * p);
}

// Scarce ammunition raises the bar: with budget 12, 10 rounds give 15 + 12 = 27, while 60 rounds
// give 2, lifted to half the budget, 6. Casualties cap the result at 5. The floor of 1 keeps
// points with a score of zero or less from being fired on.
int32_t AreaFireThreshold(int32_t budget, float progress, int32_t ammunition, bool casualties)
{
    int32_t t = budget;
    if (progress > 0.0f) {
        t = TruncateToInt32(static_cast<float>(40 - ammunition) * 0.5f + static_cast<float>(budget));
        t = std::max(t, budget / 2);
    }
    if (casualties)
        t = std::min(t, 5);
    return std::max(t, 1);
}

void PlanAreaFire(Battle& battle)
{
    const int32_t side = PlannedSide();
    OrderedHandleList observers;
    observers.InitDerived();
    observers.SetNotOwning();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* u = UnitOf(battle.units, i);
        if (u != nullptr && u->inPlay && u->IsArtilleryObserver() && UnitSide(*u) == side && u->MoraleLevel() < 5 &&
            !u->HasSurrendered() && !u->IsRiding(false) && u->ammunition[0] != 0)
            observers.Append(u);
    }
    if (observers.Count() == 0 || battle.map == nullptr)
        return;
    // Unlike observers, this list is not set to not owning, as it holds the points allocated
    // below.
    OrderedHandleList points;
    points.InitDerived();
    EnemyPresenceField presence(battle, side);
    const int32_t rows = battle.map->Width(), columns = battle.map->Height();
    // Points lie 40 apart, starting at 20. Rounding up covers an odd size: a width of 5 gives
    // points at 20, 60 and 100. The inner loop varies only y, which lets the field reuse its
    // column.
    for (int32_t i = (rows + 1) / 2 - 1; i >= 0; --i) {
        for (int32_t j = (columns + 1) / 2 - 1; j >= 0; --j) {
            auto* point = new FirePoint;
            point->x = static_cast<float>((2 * i + 1) * 20);
            point->y = static_cast<float>((2 * j + 1) * 20);
            int32_t v = 0;
            point->presence = presence.At(point->x, point->y, v);

            if (v > point->presence) {
                point->presence = v;
                point->targetValue = true;
            }
            points.Append(point);
        }
    }
    float p = 0.0f;
    const int32_t budget = AreaFireBudget(observers.Count(), battle.turn, battle.lastTurn, &p);
    // Nothing marks a point as taken, so several observers may choose the same one.
    for (int32_t k = observers.Count() - 1; k >= 0; --k) {
        auto* u = static_cast<Unit*>(observers.Get(k));
        const int32_t t = AreaFireThreshold(budget, p, u->ammunition[0], u->casualties > 0);
        float fx = kNoFirePoint, fy = kNoFirePoint;
        if (u->areaFire)
            u->TargetPosition(&fx, &fy, nullptr);
        for (int32_t n = 0; n < points.Count(); ++n) {
            auto* point = points.GetAs<FirePoint>(n);
            const float jitter = RandomFloat(0.2f) + 0.9f;
            int32_t score = TruncateToInt32(jitter * static_cast<float>(point->presence));
            const float dx = point->x - fx, dy = point->y - fy;
            // Points at or near the current target are favoured so that an observer does not
            // switch for a small gain: a score of 11 becomes 19 within 5 on both axes and 15
            // within a distance of 100.
            if (std::fabs(dx) <= 5.0f && std::fabs(dy) <= 5.0f)
                score = TruncateToInt32(static_cast<float>(score) * 1.8f);
            else if (std::fabs(dx) <= 100.0f && std::fabs(dy) <= 100.0f && dx * dx + dy * dy <= 10000.0f)
                score = TruncateToInt32(static_cast<float>(score) * 1.4f);
            point->unitScore = score;
        }
        // Highest score first; the loop below relies on this to stop at the first point under the
        // threshold.
        points.Sort([](BaseObject* a, BaseObject* b) {
            const int32_t sa = static_cast<FirePoint*>(a)->unitScore, sb = static_cast<FirePoint*>(b)->unitScore;
            return sb > sa ? 1 : sb < sa ? -1 : 0;
        });
        for (int32_t n = 0; n < points.Count(); ++n) {
            auto* point = points.GetAs<FirePoint>(n);
            // A point below the threshold even in sight needs no trace.
            if (point->unitScore < t) {
                u->CancelFire(true);
                break;
            }
            int32_t s = point->unitScore;
            // A point out of sight keeps a fifth of its score, so 27 becomes 5. It may then fall
            // below a later point that is in sight, hence the search goes on.
            if (!u->TraceSightToPoint(point->x, point->y))
                s = TruncateToInt32(static_cast<float>(s) * 0.2f);
            if (s < t)
                continue;
            // Fire already directed within 20 of the point on both axes is left as it is, without
            // a new order.
            const bool same = std::fabs(point->x - fx) <= 20.0f && std::fabs(point->y - fy) <= 20.0f;
            if (!(u->areaFire && same))
                u->SetTarget(nullptr, point->x, point->y, point->targetValue, true);
            break;
        }
    }
}
