#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "foundation/float_bits.h"
#include "foundation/spare_blocks.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRootRadiansPerDegree = 0.017453292519444445;
constexpr int32_t kLevels = 7;
constexpr double kTurns[RouteNode::kChildren] = {0.0, -kPi / 6.0, kPi / 6.0};
constexpr float kCloseApproach = 100.0f;
constexpr float kCloserBy = 7.5f;
constexpr int32_t kPointRoleLast = 1;

// 0..180 between two directions.
float DegreesBetween(float a, float b)
{
    const float d = std::fabs(NormaliseHeading(a) - NormaliseHeading(b));
    return d > 180.0f ? 360.0f - d : d;
}

bool IsPassablePoint(Vehicle& v, float px, float py)
{
    BattleMap* map = v.Context().CurrentMap();
    return map != nullptr && px >= 0.0f && px < map->SizeX() && py >= 0.0f && py < map->SizeY() &&
           v.IsPassableAt(px, py, true);
}

// A point by its exact bits.
struct PointKey {
    uint64_t bits = 0;
    PointKey() = default;
    PointKey(float px, float py)
        : bits(static_cast<uint64_t>(std::bit_cast<uint32_t>(px)) << 32 | std::bit_cast<uint32_t>(py))
    {
    }
    bool operator==(const PointKey&) const = default;
    uint64_t Hash() const { return bits * 0x9e3779b97f4a7c15ull; }
};

// A node by its exact place and heading, and its level.
struct NodeKey {
    uint64_t place = 0;
    uint64_t turn = 0;
    NodeKey() = default;
    NodeKey(const RouteNode& node, int32_t level)
        : place(PointKey(node.x, node.y).bits),
          turn(static_cast<uint64_t>(std::bit_cast<uint32_t>(node.heading)) << 32 | static_cast<uint32_t>(level))
    {
    }
    bool operator==(const NodeKey&) const = default;
    uint64_t Hash() const { return (place ^ turn * 0xff51afd7ed558ccdull) * 0x9e3779b97f4a7c15ull; }
};

// A value by a key's exact bits; starting a new generation empties it
// without touching the slots.
template <class Key, class Value>
class KeptAnswers {
public:
    void Begin()
    {
        if (slots_.empty()) {
            slots_.assign(1024, Slot{});
            mask_ = slots_.size() - 1;
        }
        used_ = 0;
        if (++generation_ == 0) {
            for (Slot& slot : slots_)
                slot.generation = 0;
            generation_ = 1;
        }
    }

    // Null when the key was not answered yet. Begin has been called.
    const Value* Find(const Key& key) const
    {
        for (size_t i = Home(key, mask_);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.generation != generation_)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }

    void Store(const Key& key, const Value& value)
    {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        Put(key, value);
    }

private:
    struct Slot {
        Key key{};
        uint32_t generation = 0;
        Value value{};
    };

    static size_t Home(const Key& key, size_t mask) { return static_cast<size_t>(key.Hash() >> 32) & mask; }

    void Put(const Key& key, const Value& value)
    {
        size_t i = Home(key, mask_);
        while (slots_[i].generation == generation_ && slots_[i].key != key)
            i = (i + 1) & mask_;
        if (slots_[i].generation != generation_)
            ++used_;
        slots_[i] = Slot{key, generation_, value};
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
        mask_ = slots_.size() - 1;
        used_ = 0;
        for (const Slot& slot : old)
            if (slot.generation == generation_)
                Put(slot.key, slot.value);
    }

    std::vector<Slot> slots_;  // a power of two, at most half full
    size_t mask_ = 0;
    size_t used_ = 0;
    uint32_t generation_ = 0;
};

// What the speed rule leaves in globals when asked about a point, and which
// of them it set: an answer from the memo sets them as the question would.
struct SpeedReadings {
    static constexpr uint32_t kProbeX = 1;
    static constexpr uint32_t kProbeY = 2;
    static constexpr uint32_t kGroundFactor = 4;
    static constexpr uint32_t kContact = 8;

    bool answer = false;
    uint32_t written = 0;
    float probeX = 0.0f;
    float probeY = 0.0f;
    float groundFactor = 0.0f;
    Unit* contact = nullptr;

    bool operator==(const SpeedReadings& other) const
    {
        return answer == other.answer && written == other.written && SameBits(probeX, other.probeX) &&
               SameBits(probeY, other.probeY) && SameBits(groundFactor, other.groundFactor) &&
               contact == other.contact;
    }

};

// Put in the globals before a question to see which it sets: a not-a-number
// no rule computes, and an address no unit has.
constexpr uint32_t kUnsetBits = 0x7fa5a5a5u;
const char gUnsetContact = 0;

float UnsetReading()
{
    float f = 0.0f;
    std::memcpy(&f, &kUnsetBits, sizeof f);
    return f;
}

Unit* UnsetContact()
{
    return reinterpret_cast<Unit*>(const_cast<char*>(&gUnsetContact));
}

bool IsUnset(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == kUnsetBits;
}

// A reading the question left unset gets its old value back.
void TakeReading(float& global, float old, uint32_t bit, float& reading, uint32_t& written)
{
    if (IsUnset(global)) {
        global = old;
        return;
    }
    reading = global;
    written |= bit;
}

// The vehicle's plain answer for the point, with what it left in globals.
SpeedReadings AskPassable(Vehicle& v, float px, float py)
{
    const float probeX = gSpeedProbeX;
    const float probeY = gSpeedProbeY;
    const float groundFactor = gLastGroundFactor;
    Unit* const contact = gContactUnit;
    gSpeedProbeX = UnsetReading();
    gSpeedProbeY = UnsetReading();
    gLastGroundFactor = UnsetReading();
    gContactUnit = UnsetContact();
    SpeedReadings r;
    r.answer = v.IsPassableAt(px, py, true);
    TakeReading(gSpeedProbeX, probeX, SpeedReadings::kProbeX, r.probeX, r.written);
    TakeReading(gSpeedProbeY, probeY, SpeedReadings::kProbeY, r.probeY, r.written);
    TakeReading(gLastGroundFactor, groundFactor, SpeedReadings::kGroundFactor, r.groundFactor, r.written);
    if (gContactUnit == UnsetContact()) {
        gContactUnit = contact;
    } else {
        r.contact = gContactUnit;
        r.written |= SpeedReadings::kContact;
    }
    return r;
}

void ApplyReadings(const SpeedReadings& r)
{
    if ((r.written & SpeedReadings::kProbeX) != 0)
        gSpeedProbeX = r.probeX;
    if ((r.written & SpeedReadings::kProbeY) != 0)
        gSpeedProbeY = r.probeY;
    if ((r.written & SpeedReadings::kGroundFactor) != 0)
        gLastGroundFactor = r.groundFactor;
    if ((r.written & SpeedReadings::kContact) != 0)
        gContactUnit = r.contact;
}

}  // namespace

// The answers of one search by point. Nodes reached by different turns
// often land on the very same point, and the thirds of different steps on
// each other's, so most questions come more than once. While the trees grow
// nothing moves: the other vehicles stand (their contact index is frozen),
// the enemy stands, the smoke was laid before and the map does not change.
// So the enemy's answer depends on the point alone. The vehicle's own answer
// depends besides on the vehicle's state, which the search leaves alone but
// for the waypoints that a minefield ahead of a point asked about drops:
// its answers are kept only while the waypoint count stays. Nothing reads
// the speed rule's globals within the search, but they outlive it: each
// kept answer sets them again as its question did.
class RouteSearchMemo {
public:
    // One search at a time; an inner one asks plainly.
    bool Begin()
    {
        if (inUse_)
            return false;
        inUse_ = true;
        if (++generation_ == 0) {
            for (HeadingSlot& d : directions_)
                d.generation = 0;
            generation_ = 1;
        }
        fire_.Begin();
        passable_.Begin();
        waypointCount_ = -1;
        return true;
    }

    void End() { inUse_ = false; }

    bool Passable(Vehicle& v, float px, float py)
    {
        if (v.waypointCount == waypointCount_) {
            if (const SpeedReadings* kept = passable_.Find(PointKey(px, py))) {
                if (gRouteMemoCheck.enabled)
                    Compare(*kept == AskPassable(v, px, py));
                else
                    ApplyReadings(*kept);
                written_ |= kept->written;
                return kept->answer;
            }
        }
        return AskAndKeep(v, px, py);
    }

    bool EnemyReaches(Unit& enemy, float px, float py)
    {
        if (const bool* known = fire_.Find(PointKey(px, py))) {
            if (gRouteMemoCheck.enabled)
                Compare(*known == enemy.CanFireAtPoint(px, py, 1));
            return *known;
        }
        const bool answer = enemy.CanFireAtPoint(px, py, 1);
        fire_.Store(PointKey(px, py), answer);
        return answer;
    }

    // A tree's nodes by place, heading and level.
    void BeginTree() { nodes_.Begin(); }

    // The first node made on the spot and heading at the level, null when
    // this one is the first.
    RouteNode* FirstAt(RouteNode& node, int32_t level)
    {
        const NodeKey key(node, level);
        if (RouteNode* const* first = nodes_.Find(key))
            return *first;
        nodes_.Store(key, &node);
        return nullptr;
    }

    // The globals the questions set since the last call.
    uint32_t TakeWritten()
    {
        const uint32_t written = written_;
        written_ = 0;
        return written;
    }

    RouteReadings ReadingsOfVisit() const
    {
        return RouteReadings{written_, gSpeedProbeX, gSpeedProbeY, gLastGroundFactor, gContactUnit};
    }

    void AddWritten(uint32_t written) { written_ |= written; }

    // The globals set as a visit's questions set them.
    void Replay(const RouteReadings& r)
    {
        SpeedReadings s;
        s.written = r.written;
        s.probeX = r.probeX;
        s.probeY = r.probeY;
        s.groundFactor = r.groundFactor;
        s.contact = r.contact;
        ApplyReadings(s);
        written_ |= r.written;
    }

    // The turns of a tree come back to the same few headings.
    void Direction(float heading, double& c, double& s)
    {
        uint32_t key = 0;
        std::memcpy(&key, &heading, sizeof key);
        const size_t home = (key * 0x9e3779b9u >> 24) % kDirections;
        for (size_t k = 0; k < kDirections; ++k) {
            HeadingSlot& d = directions_[(home + k) % kDirections];
            if (d.generation != generation_) {
                d = {key, generation_, std::cos(static_cast<double>(heading)), std::sin(static_cast<double>(heading))};
                c = d.c;
                s = d.s;
                return;
            }
            if (d.key == key) {
                c = d.c;
                s = d.s;
                return;
            }
        }
        c = std::cos(static_cast<double>(heading));
        s = std::sin(static_cast<double>(heading));
    }

private:
    // The plain question, its answer kept while the waypoint count it was
    // asked with stays; out of line, so that a kept answer is read quickly.
    [[gnu::noinline]] bool AskAndKeep(Vehicle& v, float px, float py)
    {
        if (v.waypointCount != waypointCount_) {
            passable_.Begin();
            waypointCount_ = v.waypointCount;
        }
        const SpeedReadings r = AskPassable(v, px, py);
        if (v.waypointCount == waypointCount_)
            passable_.Store(PointKey(px, py), r);
        written_ |= r.written;
        return r.answer;
    }

    static void Compare(bool same)
    {
        ++gRouteMemoCheck.reused;
        if (!same)
            ++gRouteMemoCheck.mismatches;
    }

    struct HeadingSlot {
        uint32_t key = 0;
        uint32_t generation = 0;
        double c = 0.0;
        double s = 0.0;
    };
    static constexpr size_t kDirections = 64;

    HeadingSlot directions_[kDirections];
    uint32_t generation_ = 0;
    KeptAnswers<PointKey, bool> fire_;
    KeptAnswers<PointKey, SpeedReadings> passable_;
    KeptAnswers<NodeKey, RouteNode*> nodes_;
    uint32_t written_ = 0;
    int32_t waypointCount_ = -1;
    bool inUse_ = false;
};

RouteMemoCheck gRouteMemoCheck;
RouteRepeatSharing gRouteRepeatSharing;

namespace {

RouteSearchMemo gRouteSearchMemo;

// Lends the memo to one search while it lives.
class RouteMemoScope {
public:
    explicit RouteMemoScope(RouteSearch& search)
    {
        if (gRouteSearchMemo.Begin()) {
            search.memo = &gRouteSearchMemo;
            active_ = true;
        }
    }
    ~RouteMemoScope()
    {
        if (active_)
            gRouteSearchMemo.End();
    }
    RouteMemoScope(const RouteMemoScope&) = delete;
    RouteMemoScope& operator=(const RouteMemoScope&) = delete;

private:
    bool active_ = false;
};

// Up to seven levels from the root; the level of the goal, 0 without one.
int32_t SearchTree(RouteNode& root, RouteSearch& search)
{
    search.found = false;
    search.goal = nullptr;
    if (search.shareRepeats)
        search.memo->BeginTree();
    search.level = 1;
    root.ExpandLeaf(false);
    for (int32_t level = 2; level <= kLevels && !search.found; ++level) {
        search.level = level;
        for (RouteNode* child : root.children)
            if (child != nullptr && !search.found)
                child->Expand(true);
    }
    return search.found ? search.level : 0;
}

// Whatever the search leaves, the vehicle faces where it did and the battle
// stops counting scheduled smoke.
class RouteSearchScope {
public:
    explicit RouteSearchScope(Vehicle& v) : v_(v), heading_(v.heading) { v.Context().SetRouteSearchActive(true); }
    ~RouteSearchScope()
    {
        v_.heading = heading_;
        v_.Context().SetRouteSearchActive(false);
    }
    RouteSearchScope(const RouteSearchScope&) = delete;
    RouteSearchScope& operator=(const RouteSearchScope&) = delete;

private:
    Vehicle& v_;
    float heading_;
};

}  // namespace

bool RouteSearch::Passable(float px, float py)
{
    if (!(hasMap && px >= 0.0f && px < sizeX && py >= 0.0f && py < sizeY))
        return false;
    return memo != nullptr ? memo->Passable(*vehicle, px, py) : vehicle->IsPassableAt(px, py, true);
}

void RouteSearch::Direction(float heading, double& c, double& s)
{
    if (memo != nullptr) {
        memo->Direction(heading, c, s);
        return;
    }
    c = std::cos(static_cast<double>(heading));
    s = std::sin(static_cast<double>(heading));
}

bool RouteSearch::EnemyReaches(float px, float py)
{
    return memo != nullptr ? memo->EnemyReaches(*enemy, px, py) : enemy->CanFireAtPoint(px, py, 1);
}

// --- Route nodes

RouteNode::RouteNode(RouteSearch& search, float rootX, float rootY, float rootHeading)
    : x(rootX), y(rootY), heading(rootHeading), search_(search)
{
}

RouteNode::RouteNode(RouteNode* from, float childHeading, float childX, float childY)
    : x(childX), y(childY), heading(childHeading), parent(from), search_(from->search_)
{
}

RouteNode::~RouteNode()
{
    for (RouteNode*& child : children)
        DeleteAndNull(child);
}

void* RouteNode::operator new(size_t size)
{
    return SpareBlocks<sizeof(RouteNode)>::Take(size);
}

void RouteNode::operator delete(void* node, size_t size)
{
    SpareBlocks<sizeof(RouteNode)>::Give(node, size);
}

void RouteNode::ExpandLeaf(bool full)
{
    const int32_t count = full ? kChildren : 1;
    for (int32_t i = 0; i < count; ++i) {
        const auto childHeading = static_cast<float>(heading + kTurns[i]);
        double c = 0.0;
        double sn = 0.0;
        search_.Direction(childHeading, c, sn);
        const auto childX = static_cast<float>(x + kStep * c);
        const auto childY = static_cast<float>(y + kStep * sn);
        if (!CanStepTo(childX, childY))
            continue;
        auto* child = new RouteNode(this, childHeading, childX, childY);
        children[i] = child;
        if (search_.shareRepeats) {
            // The first node on the spot was no goal, so neither is this.
            if (RouteNode* first = search_.memo->FirstAt(*child, search_.level)) {
                child->sameAs = first;
                first->repeated = true;
                ++gRouteRepeatSharing.shared;
                continue;
            }
        }
        if (!search_.EnemyReaches(child->x, child->y)) {
            search_.found = true;
            search_.goal = child;
            break;
        }
    }
    expanded = true;
}

void RouteNode::Expand(bool full)
{
    if (sameAs != nullptr) {
        search_.memo->Replay(sameAs->readings);
        return;
    }
    if (!repeated) {
        Grow(full);
        return;
    }
    const uint32_t outer = search_.memo->TakeWritten();
    Grow(full);
    readings = search_.memo->ReadingsOfVisit();
    search_.memo->AddWritten(outer);
}

void RouteNode::Grow(bool full)
{
    if (!expanded) {
        ExpandLeaf(full);
        return;
    }
    for (RouteNode* child : children)
        if (child != nullptr && !search_.found)
            child->Expand(true);
}

bool RouteNode::CanStepTo(float px, float py)
{
    return search_.Passable(px, py) && search_.Passable((2.0f * x + px) / 3.0f, (2.0f * y + py) / 3.0f) &&
           search_.Passable((x + 2.0f * px) / 3.0f, (y + 2.0f * py) / 3.0f);
}

void RouteNode::UnwindToWaypoints(const BattleMap* map, Waypoint* array, int32_t index, int32_t moveKind)
{
    for (RouteNode* node = this; node->parent != nullptr && index >= 0; node = node->parent, --index) {
        Waypoint& w = array[index];
        w = Waypoint{};
        w.x = node->x;
        w.y = node->y;
        w.groundHeight = map != nullptr ? map->GroundHeightAt(node->x, node->y) : 0.0f;
        w.moveKind = moveKind;
    }
}

// --- The search

bool Vehicle::SearchLocalRoute(Unit& enemy, bool fallbackAllowed, bool preferReversing, float bearing)
{
    ++Context().VehicleCounts().routeSearches;
    LaySmokeBeforeSearch(enemy);

    bool success = false;
    {
        RouteSearchScope scope(*this);
        FrozenContactScope frozen(Context().CurrentUnitList());
        if (preferReversing && DegreesBetween(heading, bearing) <= 60.0f)
            heading = bearing;

        RouteSearch search;
        search.vehicle = this;
        search.enemy = &enemy;
        if (BattleMap* map = Context().CurrentMap(); map != nullptr) {
            search.hasMap = true;
            search.sizeX = map->SizeX();
            search.sizeY = map->SizeY();
        }
        RouteMemoScope memo(search);
        // The game's own vehicle drops waypoints in a question only while
        // it looks ahead for mines, so its answers stay those the memo
        // keeps, which repeated nodes rely on.
        search.shareRepeats = gRouteRepeatSharing.enabled && search.memo != nullptr && !gVehicleMineLookAhead &&
                              typeid(*this) == typeid(Vehicle);
        const auto rootHeading = static_cast<float>(heading * kRootRadiansPerDegree);
        std::unique_ptr<RouteNode> forward(new RouteNode(search, x, y, rootHeading));
        const int32_t nF = SearchTree(*forward, search);
        RouteNode* goalF = search.goal;
        std::unique_ptr<RouteNode> backward(new RouteNode(search, x, y, static_cast<float>(rootHeading + kPi)));
        const int32_t nB = SearchTree(*backward, search);
        RouteNode* goalB = search.goal;

        bool useBackward = false;
        bool chosen = true;
        if (goalF != nullptr && goalB != nullptr) {
            useBackward = preferReversing || nF - nB > 1 || DegreesBetween(heading, bearing) < 90.0f;
        } else if (goalB != nullptr) {
            useBackward = true;
        } else if (goalF == nullptr) {
            chosen = false;
        }

        if (chosen && useBackward) {
            if (!IsReversing())
                speed = 0.0f;
            waypointCount = nB;
            goalB->UnwindToWaypoints(Context().CurrentMap(), waypoints, nB - 1, kMoveReverse);
            if (nB >= 4) {
                // Keep the front to the enemy where the way back closes on it.
                float previous = DistanceToUnit(&enemy);
                for (int32_t i = 0; i < waypointCount; ++i) {
                    const float d = enemy.DistanceToPoint(waypoints[i].x, waypoints[i].y);
                    if (d < kCloseApproach && d < previous - kCloserBy) {
                        InsertWaypoint(&enemy, kMoveFast, false, 0.0f, 0.0f);
                        break;
                    }
                    previous = d;
                }
            }
            success = true;
        } else if (chosen) {
            if (IsReversing())
                speed = 0.0f;
            waypointCount = nF;
            goalF->UnwindToWaypoints(Context().CurrentMap(), waypoints, nF - 1, kMoveFast);
            success = true;
        } else if (waypointCount > 0 && waypoints[0].moveKind != kMoveFace) {
            waypoints[0].moveKind = kMoveFast;
            success = true;
        } else if (fallbackAllowed) {
            success = EscapeAtRandom(enemy);
        }
    }

    if (success) {
        if (waypointCount > 0)
            waypoints[waypointCount - 1].secondKind = kPointRoleLast;
    } else {
        const float wait = RandomFloat(6.0f) + (fallbackAllowed ? 9.0f : 6.0f);
        decisionCountdown += TruncateToInt32(wait * 40.0f);
    }
    commandDelay = 0.0f;
    gUnitStateChanged = true;
    if (!buttonedUp && HasHatches(nullptr))
        ToggleButtonedUp();
    return success;
}

void Vehicle::LaySmokeBeforeSearch(Unit& enemy)
{
    int32_t kind = Type().closeDefenceKind;
    if (kind == 0)
        return;
    if (kind != 2 && kind != 3)
        kind = 1;
    if (!(RandomFraction() < (kind == 1 ? 0.4 : 0.7)))
        return;
    const float distance = kind == 1 ? 0.0f : kind == 2 ? 25.0f : 10.0f;
    const float direction = kind == 2 ? TurretBearing() : AngleOfVector(enemy.x - x, enemy.y - y);
    const double a = static_cast<double>(direction) * kRootRadiansPerDegree;
    const auto px = static_cast<float>(x + distance * std::cos(a));
    const auto py = static_cast<float>(y + distance * std::sin(a));
    UnitServices& services = Context();
    const int32_t terrain = services.TerrainTypeAt(px, py);
    // Smoke is not laid inside a building.
    if (terrain >= 31 && terrain <= 35)
        return;
    services.AddSmoke(px, py, 0.0f);
    RecordDischarge();
}

bool Vehicle::EscapeAtRandom(Unit& enemy)
{
    const bool forward = !IsPointInArc(heading, 90.0f, enemy.x, enemy.y);
    const double a = static_cast<double>(forward ? heading : heading + 180.0f) * kRootRadiansPerDegree;
    float distance = RandomFloat(40.0f) + 80.0f;
    for (;;) {
        const auto px = static_cast<float>(x + distance * std::cos(a));
        const auto py = static_cast<float>(y + distance * std::sin(a));
        if (IsPassablePoint(*this, px, py)) {
            if (forward == IsReversing())
                speed = 0.0f;
            BattleMap* map = Context().CurrentMap();
            Waypoint& w = waypoints[0];
            w = Waypoint{};
            w.x = px;
            w.y = py;
            w.groundHeight = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
            w.moveKind = forward ? kMoveFast : kMoveReverse;
            waypointCount = 1;
            return true;
        }
        const float next = distance * 0.75f;
        if (next < 5.0f)
            return false;
        distance = next;
    }
}
