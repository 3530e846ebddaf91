#include "units/vehicle/vehicle_contact.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/float_bits.h"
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

SpeedReadingsScope::SpeedReadingsScope()
    : probeX_(gSpeedProbeX), probeY_(gSpeedProbeY), groundFactor_(gLastGroundFactor), contact_(gContactUnit)
{
}

SpeedReadingsScope::~SpeedReadingsScope()
{
    gSpeedProbeX = probeX_;
    gSpeedProbeY = probeY_;
    gLastGroundFactor = groundFactor_;
    gContactUnit = contact_;
}

int32_t Vehicle::CheckVehicleContact(Vehicle& mover)
{
    UnitServices& services = Context();
    ++services.VehicleCounts().contactChecks;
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
    BattleMap* map = Context().CurrentMap();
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

// Stretches of x at least this wide, at most this many.
constexpr double kMinStretch = 1.0;
constexpr size_t kMaxStretches = 4096;

struct FrozenContacts {
    const HandleList* list = nullptr;
    std::vector<FrozenVehicle> byX;  // by x
    std::vector<FrozenVehicle> odd;  // looked at by every search
    std::vector<FrozenVehicle> near;
    // Where the vehicles of each stretch of x from the lowest begin in byX,
    // so a search starts its walk by its place instead of bisecting them all.
    std::vector<size_t> stretchStart;
    double lowX = 0.0;
    double perStretch = 1.0;
};
FrozenContacts gFrozen;

// Never decreasing in x: a vehicle of a lower stretch than a value stands
// below it.
size_t StretchOf(double v)
{
    const double r = (v - gFrozen.lowX) * gFrozen.perStretch;
    const size_t last = gFrozen.stretchStart.size() - 1;
    return r <= 0.0 ? 0 : (r >= static_cast<double>(last) ? last : static_cast<size_t>(r));
}

void IndexStretches()
{
    const std::vector<FrozenVehicle>& byX = gFrozen.byX;
    gFrozen.stretchStart.clear();
    if (byX.empty())
        return;
    gFrozen.lowX = byX.front().x;
    const double extent = static_cast<double>(byX.back().x) - gFrozen.lowX;
    gFrozen.perStretch = 1.0 / std::max(kMinStretch, extent / static_cast<double>(kMaxStretches - 1));
    const auto count = std::min(kMaxStretches, static_cast<size_t>(extent * gFrozen.perStretch) + 1);
    gFrozen.stretchStart.assign(count, 0);
    size_t i = 0;
    for (size_t b = 0; b < count; ++b) {
        while (i < byX.size() && StretchOf(byX[i].x) < b)
            ++i;
        gFrozen.stretchStart[b] = i;
    }
}

// The first vehicle of byX not below v, as a bisection finds it.
std::vector<FrozenVehicle>::const_iterator FirstNotBelow(float v)
{
    const std::vector<FrozenVehicle>& byX = gFrozen.byX;
    if (byX.empty())
        return byX.end();
    size_t i = gFrozen.stretchStart[StretchOf(v)];
    while (i < byX.size() && byX[i].x < v)
        ++i;
    return byX.begin() + static_cast<std::ptrdiff_t>(i);
}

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
    auto it = FirstNotBelow(mx - kFrozenReach);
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
    IndexStretches();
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

ContactIndexCheck gContactIndexCheck;

namespace {

// The live grid: square cells of at least 8 m over the map and a margin
// round it; a vehicle off the grid, or at a place that is not an ordinary
// coordinate, is looked at by every search. It is kept from one scope to
// the next while the list holds the same vehicles.
constexpr double kMinCell = 8.0;
constexpr int32_t kMaxCellsPerAxis = 128;
constexpr double kGridMargin = 32.0;
constexpr int32_t kNone = -1;
// Beside the grid, a finer count over the same ground: per fine cell, the
// vehicles in it and in the eight cells round it. A cell at least the
// search's reach wide keeps every vehicle of a search from inside it among
// those nine cells, so one look tells that nobody but the mover is near.
constexpr double kMinFineCell = kFrozenReach;
constexpr int32_t kMaxFinePerAxis = 1024;

struct LiveContacts {
    HandleList* list = nullptr;  // while a scope is open
    uint64_t changes = 0;
    bool built = false;
    std::vector<Vehicle*> vehicles;                      // list order: the slots
    // The slot of each vehicle by its address: open addressing, a power of
    // two at least twice the vehicles, an empty entry null.
    std::vector<std::pair<const Unit*, int32_t>> slots;
    std::vector<float> xs;                               // where the grid has each
    std::vector<float> ys;
    std::vector<int32_t> cellOf;  // kNone: in odd
    std::vector<int32_t> next;
    std::vector<int32_t> prev;
    std::vector<int32_t> heads;
    std::vector<int32_t> odd;
    std::vector<int32_t> near;  // scratch of a search, as many as the vehicles
    // Per fine cell the count, and the slots counted folded by xor: with
    // one vehicle counted, its slot.
    struct Around {
        uint16_t count;
        uint16_t slots;
    };
    std::vector<Around> fineAround;
    std::vector<int32_t> fineOf;  // kNone: off the fine grid
    size_t fineOff = 0;           // vehicles off the fine grid
    double perFine = 1.0 / kMinFineCell;
    int32_t fineX = 0;
    int32_t fineY = 0;
    double originX = 0.0;
    double originY = 0.0;
    double perCell = 1.0 / kMinCell;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
};
LiveContacts gLive;

// Where a vehicle's entry in the slot table starts its search.
size_t SlotHome(const Unit* unit)
{
    const auto a = reinterpret_cast<uintptr_t>(unit);
    return static_cast<size_t>((a >> 4) * 0x9e3779b97f4a7c15ull >> 40) & (gLive.slots.size() - 1);
}

// The slot of a vehicle of the list, else kNone.
int32_t SlotOf(const Unit& unit)
{
    const size_t mask = gLive.slots.size() - 1;
    for (size_t i = SlotHome(&unit);; i = (i + 1) & mask) {
        const std::pair<const Unit*, int32_t>& e = gLive.slots[i];
        if (e.first == &unit)
            return e.second;
        if (e.first == nullptr)
            return kNone;
    }
}

// Monotonic in v, so that the cells of a search's box hold every vehicle
// inside it.
double CellCoordinate(double v, double origin, double perCell) { return (v - origin) * perCell; }

// The cell of a place on a grid of the given cells, else kNone.
int32_t GridCell(double cx, double cy, int32_t cellsX, int32_t cellsY)
{
    if (!(cx >= 0.0 && cx < cellsX && cy >= 0.0 && cy < cellsY))
        return kNone;
    return static_cast<int32_t>(cx) * cellsY + static_cast<int32_t>(cy);
}

// A place's cells on the grid and on the fine counts.
struct Cells {
    int32_t grid = kNone;
    int32_t fine = kNone;
};

Cells CellsOf(float px, float py)
{
    Cells c;
    if (!Ordinary(px) || !Ordinary(py))
        return c;
    // As CellCoordinate works them out, the difference taken once.
    const double ox = static_cast<double>(px) - gLive.originX;
    const double oy = static_cast<double>(py) - gLive.originY;
    c.grid = GridCell(ox * gLive.perCell, oy * gLive.perCell, gLive.cellsX, gLive.cellsY);
    c.fine = GridCell(ox * gLive.perFine, oy * gLive.perFine, gLive.fineX, gLive.fineY);
    return c;
}

void CountFine(int32_t cell, int32_t slot, int32_t step)
{
    const auto mark = static_cast<uint16_t>(slot);
    const int32_t fx = cell / gLive.fineY;
    const int32_t fy = cell % gLive.fineY;
    for (int32_t i = std::max(fx - 1, 0); i <= std::min(fx + 1, gLive.fineX - 1); ++i)
        for (int32_t j = std::max(fy - 1, 0); j <= std::min(fy + 1, gLive.fineY - 1); ++j) {
            LiveContacts::Around& a = gLive.fineAround[static_cast<size_t>(i) * static_cast<size_t>(gLive.fineY) +
                                                       static_cast<size_t>(j)];
            a.count = static_cast<uint16_t>(a.count + step);
            a.slots ^= mark;
        }
}

void PlaceFine(size_t s, int32_t cell)
{
    const int32_t old = gLive.fineOf[s];
    if (cell == old)
        return;
    if (old != kNone)
        CountFine(old, static_cast<int32_t>(s), -1);
    else
        --gLive.fineOff;
    if (cell != kNone)
        CountFine(cell, static_cast<int32_t>(s), 1);
    else
        ++gLive.fineOff;
    gLive.fineOf[s] = cell;
}

void Unlink(int32_t slot)
{
    const int32_t cell = gLive.cellOf[static_cast<size_t>(slot)];
    if (cell == kNone) {
        auto it = std::find(gLive.odd.begin(), gLive.odd.end(), slot);
        if (it != gLive.odd.end()) {
            *it = gLive.odd.back();
            gLive.odd.pop_back();
        }
        return;
    }
    const int32_t p = gLive.prev[static_cast<size_t>(slot)];
    const int32_t n = gLive.next[static_cast<size_t>(slot)];
    if (p != kNone)
        gLive.next[static_cast<size_t>(p)] = n;
    else
        gLive.heads[static_cast<size_t>(cell)] = n;
    if (n != kNone)
        gLive.prev[static_cast<size_t>(n)] = p;
}

void Link(int32_t slot, int32_t cell)
{
    const auto s = static_cast<size_t>(slot);
    gLive.cellOf[s] = cell;
    gLive.prev[s] = kNone;
    gLive.next[s] = kNone;
    if (cell == kNone) {
        gLive.odd.push_back(slot);
        return;
    }
    const int32_t head = gLive.heads[static_cast<size_t>(cell)];
    gLive.next[s] = head;
    if (head != kNone)
        gLive.prev[static_cast<size_t>(head)] = slot;
    gLive.heads[static_cast<size_t>(cell)] = slot;
}

void Place(int32_t slot)
{
    const auto s = static_cast<size_t>(slot);
    const Vehicle* v = gLive.vehicles[s];
    gLive.xs[s] = v->x;
    gLive.ys[s] = v->y;
    const Cells cells = CellsOf(v->x, v->y);
    PlaceFine(s, cells.fine);
    const int32_t cell = cells.grid;
    if (cell == gLive.cellOf[s] && cell != kNone)
        return;
    Unlink(slot);
    Link(slot, cell);
}

// The grid over the map and a margin round it, else over where the
// vehicles stand.
void LayOutGrid(float minX, float minY, float maxX, float maxY)
{
    gLive.originX = static_cast<double>(minX) - kGridMargin;
    gLive.originY = static_cast<double>(minY) - kGridMargin;
    const double extent = std::max(static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY) +
                          2.0 * kGridMargin;
    auto cellsAlong = [](double size, int32_t most, float low, float high) {
        const double span = static_cast<double>(high) - low + 2.0 * kGridMargin;
        return std::min(most, static_cast<int32_t>(span / size) + 1);
    };
    const double cell = std::max(kMinCell, extent / kMaxCellsPerAxis);
    gLive.perCell = 1.0 / cell;
    gLive.cellsX = cellsAlong(cell, kMaxCellsPerAxis, minX, maxX);
    gLive.cellsY = cellsAlong(cell, kMaxCellsPerAxis, minY, maxY);
    const double fine = std::max(kMinFineCell, extent / kMaxFinePerAxis);
    gLive.perFine = 1.0 / fine;
    gLive.fineX = cellsAlong(fine, kMaxFinePerAxis, minX, maxX);
    gLive.fineY = cellsAlong(fine, kMaxFinePerAxis, minY, maxY);
}

void BuildLive(HandleList& units)
{
    const std::span<Vehicle* const> vehicles = GetUnitServices().UnitsIndex().Vehicles(units);
    const size_t count = vehicles.size();
    gLive.changes = units.Changes();
    if (gLive.near.size() < count)
        gLive.near.resize(count);
    // The same vehicles in the same order (all of them alive, since the
    // list holds them): only those that moved meanwhile are placed again.
    if (gLive.built && count == gLive.vehicles.size() && std::equal(vehicles.begin(), vehicles.end(), gLive.vehicles.begin()) &&
        gLive.odd.size() <= count / 16 + 4) {
        for (size_t s = 0; s < count; ++s) {
            const Vehicle* v = gLive.vehicles[s];
            if (!SameBits(gLive.xs[s], v->x) || !SameBits(gLive.ys[s], v->y))
                Place(static_cast<int32_t>(s));
        }
        return;
    }
    gLive.vehicles.assign(vehicles.begin(), vehicles.end());
    size_t table = 16;
    while (table < 2 * count)
        table *= 2;
    gLive.slots.assign(table, {nullptr, kNone});
    for (size_t s = 0; s < count; ++s) {
        size_t i = SlotHome(gLive.vehicles[s]);
        while (gLive.slots[i].first != nullptr)
            i = (i + 1) & (table - 1);
        gLive.slots[i] = {gLive.vehicles[s], static_cast<int32_t>(s)};
    }
    if (const BattleMap* map = GetUnitServices().CurrentMap()) {
        LayOutGrid(0.0f, 0.0f, map->SizeX(), map->SizeY());
    } else {
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
        bool any = false;
        for (const Vehicle* v : gLive.vehicles) {
            if (!Ordinary(v->x) || !Ordinary(v->y))
                continue;
            minX = any ? std::min(minX, v->x) : v->x;
            maxX = any ? std::max(maxX, v->x) : v->x;
            minY = any ? std::min(minY, v->y) : v->y;
            maxY = any ? std::max(maxY, v->y) : v->y;
            any = true;
        }
        LayOutGrid(minX, minY, maxX, maxY);
    }
    gLive.heads.assign(static_cast<size_t>(gLive.cellsX) * static_cast<size_t>(gLive.cellsY), kNone);
    gLive.odd.clear();
    gLive.xs.assign(count, 0.0f);
    gLive.ys.assign(count, 0.0f);
    gLive.cellOf.assign(count, kNone);
    gLive.next.assign(count, kNone);
    gLive.prev.assign(count, kNone);
    // The counts cannot pass the number of vehicles; a list too long for
    // them leaves every vehicle off the fine grid.
    if (count > UINT16_MAX)
        gLive.fineX = gLive.fineY = 0;
    gLive.fineAround.assign(static_cast<size_t>(gLive.fineX) * static_cast<size_t>(gLive.fineY), {0, 0});
    gLive.fineOf.assign(count, kNone);
    gLive.fineOff = count;
    for (size_t s = 0; s < count; ++s) {
        const Vehicle* v = gLive.vehicles[s];
        gLive.xs[s] = v->x;
        gLive.ys[s] = v->y;
        const Cells cells = CellsOf(v->x, v->y);
        PlaceFine(s, cells.fine);
        Link(static_cast<int32_t>(s), cells.grid);
    }
    gLive.built = true;
}

// The plain walk of the list's vehicles.
Vehicle* WalkContacts(HandleList& units, int32_t& rating, Vehicle& mover, float mx, float my)
{
    Vehicle* found = nullptr;
    for (Vehicle* vehicle : mover.Context().UnitsIndex().Vehicles(units))
        if (ConsiderContact(vehicle, mover, mx, my, rating, found))
            break;
    return found;
}

// True when the fine counts show that no vehicle but the mover stands
// within a search's reach of the point: every vehicle but the mover is
// counted where it stands, the mover where the grid has it.
bool NobodyNear(const Vehicle& mover, float mx, float my)
{
    if (gLive.fineOff != 0)
        return false;
    const double fx = CellCoordinate(mx, gLive.originX, gLive.perFine);
    const double fy = CellCoordinate(my, gLive.originY, gLive.perFine);
    if (!(fx >= 0.0 && fx < gLive.fineX && fy >= 0.0 && fy < gLive.fineY))
        return false;
    const LiveContacts::Around a =
        gLive.fineAround[static_cast<size_t>(fx) * static_cast<size_t>(gLive.fineY) + static_cast<size_t>(fy)];
    return a.count == 0 || (a.count == 1 && gLive.vehicles[a.slots] == &mover);
}

Vehicle* FindLiveContact(int32_t& rating, Vehicle& mover, float mx, float my)
{
    // Each slot sits in one cell or among the odd ones, so the candidates
    // fit the scratch that BuildLive sizes to the vehicles; plain pointers
    // let the walk keep the grid in registers.
    int32_t* const near = gLive.near.data();
    size_t count = 0;
    const float* const xs = gLive.xs.data();
    const float* const ys = gLive.ys.data();
    const int32_t* const next = gLive.next.data();
    // Every vehicle but the mover stands where the grid has it, so the box
    // on the grid's places is the walk's own box.
    auto consider = [&](int32_t slot) {
        const auto s = static_cast<size_t>(slot);
        const float dx = xs[s] - mx;
        const float dy = ys[s] - my;
        if (!(dx < -kContactBox || dx > kContactBox || dy < -kContactBox || dy > kContactBox))
            near[count++] = slot;
    };
    const int32_t cellsX = gLive.cellsX;
    const int32_t cellsY = gLive.cellsY;
    // The point is an ordinary coordinate, so its cell coordinates are
    // small; the cells within the reach either way hold every vehicle of
    // the box, which is narrower by more than any rounding.
    const double reach = kFrozenReach * gLive.perCell;
    const double cx = CellCoordinate(mx, gLive.originX, gLive.perCell);
    const double cy = CellCoordinate(my, gLive.originY, gLive.perCell);
    if (cx + reach >= 0.0 && cy + reach >= 0.0 && cx - reach < cellsX && cy - reach < cellsY) {
        const int32_t x0 = cx - reach > 0.0 ? static_cast<int32_t>(cx - reach) : 0;
        const int32_t x1 = cx + reach < cellsX - 1 ? static_cast<int32_t>(cx + reach) : cellsX - 1;
        const int32_t y0 = cy - reach > 0.0 ? static_cast<int32_t>(cy - reach) : 0;
        const int32_t y1 = cy + reach < cellsY - 1 ? static_cast<int32_t>(cy + reach) : cellsY - 1;
        const int32_t* column = gLive.heads.data() + static_cast<std::ptrdiff_t>(x0) * cellsY;
        for (int32_t x = x0; x <= x1; ++x, column += cellsY)
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t slot = column[y]; slot != kNone; slot = next[static_cast<size_t>(slot)])
                    consider(slot);
    }
    for (int32_t slot : gLive.odd)
        consider(slot);
    // Back into list order: the first of the highest rating wins.
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && near[j - 1] > near[j]; --j)
            std::swap(near[j - 1], near[j]);
    Vehicle* found = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (ConsiderContact(gLive.vehicles[static_cast<size_t>(near[i])], mover, mx, my, rating, found))
            break;
    return found;
}

// The checking mode's comparison with the walk; changes nothing the battle
// sees.
void CheckLiveContact(HandleList& units, int32_t ratingBefore, int32_t rating, Vehicle* found, Vehicle& mover,
                      float mx, float my)
{
    ++gContactIndexCheck.searches;
    for (size_t s = 0; s < gLive.vehicles.size(); ++s) {
        const Vehicle* v = gLive.vehicles[s];
        if (v != &mover && !(SameBits(gLive.xs[s], v->x) && SameBits(gLive.ys[s], v->y)))
            ++gContactIndexCheck.mismatches;
    }
    VehicleCounters& counts = mover.Context().VehicleCounts();
    const VehicleCounters counted = counts;
    int32_t walkRating = ratingBefore;
    Vehicle* walked = WalkContacts(units, walkRating, mover, mx, my);
    counts = counted;
    if (walked != found || walkRating != rating)
        ++gContactIndexCheck.mismatches;
}

}  // namespace

ContactIndexScope::ContactIndexScope(HandleList* units)
{
    if (units == nullptr || gLive.list != nullptr)
        return;
    gLive.list = units;
    BuildLive(*units);
    active_ = true;
}

ContactIndexScope::~ContactIndexScope()
{
    if (!active_)
        return;
    // The grid stays for the next scope, which finds out whether it still
    // has the list's vehicles.
    gLive.list = nullptr;
}

void NoteUnitMoved(const Unit& unit)
{
    if (gLive.list == nullptr || gLive.list->Changes() != gLive.changes)
        return;
    const int32_t slot = SlotOf(unit);
    if (slot != kNone)
        Place(slot);
}

namespace {

[[gnu::noinline]] Vehicle* SearchVehicleContact(HandleList* units, int32_t& rating, Vehicle& mover)
{
    if (units == nullptr)
        return nullptr;
    const float mx = mover.x;
    const float my = mover.y;
    const bool ordinary = Ordinary(mx) && Ordinary(my);
    if (units == gFrozen.list && ordinary)
        return FindFrozenContact(rating, mover, mx, my);
    if (units == gLive.list && ordinary) {
        // A changed list is taken as it stands now.
        if (units->Changes() != gLive.changes)
            BuildLive(*units);
        const int32_t ratingBefore = rating;
        Vehicle* found = FindLiveContact(rating, mover, mx, my);
        if (gContactIndexCheck.enabled)
            CheckLiveContact(*units, ratingBefore, rating, found, mover, mx, my);
        return found;
    }
    // Only vehicles can be met: the walk goes over the list's vehicles alone,
    // still in list order.
    return WalkContacts(*units, rating, mover, mx, my);
}

}  // namespace

Vehicle* FindVehicleContact(HandleList* units, int32_t& rating, Vehicle& mover)
{
    // Most searches meet nobody, which the fine counts tell at one look;
    // they hold also while a frozen list of the same vehicles is searched.
    if (units != nullptr && units == gLive.list && units->Changes() == gLive.changes &&
        NobodyNear(mover, mover.x, mover.y)) {
        if (gContactIndexCheck.enabled)
            CheckLiveContact(*units, rating, rating, nullptr, mover, mover.x, mover.y);
        return nullptr;
    }
    return SearchVehicleContact(units, rating, mover);
}
