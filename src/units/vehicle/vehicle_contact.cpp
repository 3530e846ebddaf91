#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kContactBox = 3.0f;
constexpr int32_t kTypeClassCasemate = 6;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Two or more waypoints, or one that is not a turn on the spot.
bool IsUnderWay(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

bool IsOnStairs(const Unit& unit) { return unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f; }

}  // namespace

SpeedEstimateScope::SpeedEstimateScope()
    : contactCheck_(gSpeedContactCheck),
      probeX_(gSpeedProbeX),
      probeY_(gSpeedProbeY),
      groundFactor_(gLastGroundFactor),
      contact_(gContactUnit)
{
    gSpeedContactCheck = 0.0f;
}

SpeedEstimateScope::~SpeedEstimateScope()
{
    gSpeedContactCheck = contactCheck_;
    gSpeedProbeX = probeX_;
    gSpeedProbeY = probeY_;
    gLastGroundFactor = groundFactor_;
    gContactUnit = contact_;
}

int32_t Vehicle::CheckVehicleContact(Vehicle& mover)
{
    ++gVehicleCounters.contactChecks;
    UnitServices& services = GetUnitServices();
    const bool setup = services.InSetupPhase();
    // In the orders phase a vehicle with a path is on its way out.
    if (services.BattleExists() && !setup && !services.ActionPhaseRunning() && IsUnderWay(*this))
        return 0;
    if (offMapState != 0)
        return 0;
    const float dx = x - mover.x;
    const float dy = y - mover.y;
    if (dx < -kContactBox || dx > kContactBox || dy < -kContactBox || dy > kContactBox)
        return 0;
    const bool anyDirection = setup || (!mover.positionValid && speed == 0.0f && !IsOnStairs(*this));
    if (!anyDirection) {
        float travel = mover.heading;
        if (mover.IsReversing())
            travel = NormaliseHeading(travel + 180.0f);
        const float d = std::fabs(travel - AngleOfVector(dx, dy));
        if (!(d < 70.0f || d > 290.0f))
            return 0;
    }
    const VehicleType& own = Type();
    if (own.typeClass == kTypeClassCasemate)
        return 3;
    const auto wo = static_cast<float>(own.weight);
    const auto w = static_cast<float>(mover.Type().weight);
    if (inPlay && CanMove()) {
        if (side == mover.side)
            return 3;
        return w > wo ? 1 : 3;
    }
    return wo * 0.66667f > w ? 2 : 1;
}

void Vehicle::PushVehicle(Vehicle& other)
{
    const float d = 2.0f * std::fabs(speed);
    float r = BearingToUnit(&other, false, false);
    // The shove goes to the side, never straight along the line of travel.
    if (IsReversing()) {
        if (r > 145.0f && r <= 180.0f)
            r = 145.0f;
        else if (r > 180.0f && r < 215.0f)
            r = 215.0f;
    } else if (r < 35.0f) {
        r = 35.0f;
    } else if (r > 325.0f) {
        r = 325.0f;
    }
    const double a = (static_cast<double>(heading) + r) * kRadiansPerDegree;
    const auto nx = static_cast<float>(other.x + d * std::cos(a));
    const auto ny = static_cast<float>(other.y + d * std::sin(a));
    BattleMap* map = GetUnitServices().CurrentMap();
    if (map == nullptr || nx < 0.0f || nx >= map->SizeX() || ny < 0.0f || ny >= map->SizeY())
        return;
    other.SetPosition(nx, ny);
    other.stateChanged = true;
    if (other.inPlay && other.side != side)
        other.reactionDelay = 1200;
}

namespace {

// A vehicle of a frozen list: where it stood and its place in the list.
struct FrozenVehicle {
    float x;
    float y;
    int32_t index;
    Unit* unit;
};

// Farther than the contact box by more than any rounding of a map position.
constexpr float kFrozenReach = kContactBox + 1.0f;
constexpr float kOrdinaryCoordinate = 1.0e6f;

// False for a position no window can be sure of, a NaN among them.
bool Ordinary(float v) { return v >= -kOrdinaryCoordinate && v <= kOrdinaryCoordinate; }

struct FrozenContacts {
    const HandleList* list = nullptr;
    std::vector<FrozenVehicle> byX;  // by x
    std::vector<FrozenVehicle> odd;  // looked at by every search
    std::vector<FrozenVehicle> near;
};
FrozenContacts gFrozen;

// One unit of the walk in list order; true once nothing can beat the rating.
bool ConsiderContact(Unit* unit, Vehicle& mover, float mx, float my, int32_t& rating, Vehicle*& found)
{
    if (unit == nullptr)
        return false;
    // The box first: it turns away nearly every unit of the battle.
    const float dx = unit->x - mx;
    const float dy = unit->y - my;
    if (dx < -kContactBox || dx > kContactBox || dy < -kContactBox || dy > kContactBox)
        return false;
    if (unit == &mover || !unit->IsVehicle())
        return false;
    if (mover.probingPathAhead && IsUnderWay(*unit))
        return false;
    auto* other = static_cast<Vehicle*>(unit);
    const int32_t r = other->CheckVehicleContact(mover);
    if (r > rating) {
        rating = r;
        found = other;
        return r == 3;
    }
    return false;
}

// The same walk over the vehicles within reach of the frozen list.
Vehicle* FindFrozenContact(int32_t& rating, Vehicle& mover, float mx, float my)
{
    std::vector<FrozenVehicle>& near = gFrozen.near;
    near.clear();
    const std::vector<FrozenVehicle>& byX = gFrozen.byX;
    auto it = std::lower_bound(byX.begin(), byX.end(), mx - kFrozenReach,
                               [](const FrozenVehicle& e, float v) { return e.x < v; });
    for (; it != byX.end() && it->x <= mx + kFrozenReach; ++it)
        if (it->y >= my - kFrozenReach && it->y <= my + kFrozenReach)
            near.push_back(*it);
    near.insert(near.end(), gFrozen.odd.begin(), gFrozen.odd.end());
    // Back into list order: the first of the highest rating wins.
    for (size_t i = 1; i < near.size(); ++i)
        for (size_t j = i; j > 0 && near[j - 1].index > near[j].index; --j)
            std::swap(near[j - 1], near[j]);
    Vehicle* found = nullptr;
    for (const FrozenVehicle& e : near)
        if (ConsiderContact(e.unit, mover, mx, my, rating, found))
            break;
    return found;
}

}  // namespace

FrozenContactScope::FrozenContactScope(HandleList* units)
{
    if (units == nullptr || gFrozen.list != nullptr)
        return;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* unit = static_cast<Unit*>(units->Get(i));
        if (unit == nullptr || !unit->IsVehicle())
            continue;
        const FrozenVehicle e{unit->x, unit->y, i, unit};
        (Ordinary(e.x) && Ordinary(e.y) ? gFrozen.byX : gFrozen.odd).push_back(e);
    }
    // The order among equal x is not seen: the candidates are put back into
    // list order.
    std::sort(gFrozen.byX.begin(), gFrozen.byX.end(),
              [](const FrozenVehicle& a, const FrozenVehicle& b) { return a.x < b.x; });
    gFrozen.list = units;
    active_ = true;
}

FrozenContactScope::~FrozenContactScope()
{
    if (!active_)
        return;
    gFrozen.list = nullptr;
    gFrozen.byX.clear();
    gFrozen.odd.clear();
}

Vehicle* FindVehicleContact(HandleList* units, int32_t& rating, Vehicle& mover)
{
    if (units == nullptr)
        return nullptr;
    const float mx = mover.x;
    const float my = mover.y;
    if (units == gFrozen.list && Ordinary(mx) && Ordinary(my))
        return FindFrozenContact(rating, mover, mx, my);
    // Only vehicles can be met: the walk goes over the list's vehicles alone,
    // still in list order.
    Vehicle* found = nullptr;
    for (Vehicle* vehicle : GetUnitServices().UnitsIndex().Vehicles(*units))
        if (ConsiderContact(vehicle, mover, mx, my, rating, found))
            break;
    return found;
}
