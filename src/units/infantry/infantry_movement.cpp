/*
 * Decides how an infantry team moves and how fast. RefreshMoveState turns orders, morale, fatigue
 * and stress into a move mode through ChooseMoveMode; StepSpeed turns that mode, the mobility
 * class and the ground just ahead into a distance per tick; UpdateFatigue charges the mode to the
 * team's fatigue, whose level in turn limits the next choice of mode. StepSpeed also writes the
 * probe globals and can delete waypoints, so a caller must check the path again afterwards.
 */
#include <cmath>

#include "foundation/clock.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

using namespace infantry_detail;

constexpr float kMetresPerSecondPerMph = 0.4473f;
constexpr float kSecondsPerTick = 0.025f;
constexpr int32_t kTooHeavyToEmbark = 9;

// Speed factor of each terrain type a team moves into, and the types that a
// team of speed class 1 cannot enter at all.
struct TerrainSpeed {
    float factor;
    bool closedToClassOne;
};
constexpr int32_t kSpeedTerrainTypes = 45;
// Indexed by terrain type, so rows can't be reordered, and a row left out at the end would read as
// factor 0, ground that stops a team.
constexpr TerrainSpeed kTerrainSpeed[kSpeedTerrainTypes] = {
    {1.0f, false},          // 0 open
    {0.7f, false},          // 1 foxhole or crater in the open
    {0.6f, false},          // 2 among trees
    {0.4f, false},          // 3 in woods or forest
    {0.286f, true},         // 4 roadblock
    {0.035f, true},         // 5 wire
    {0.035f, true},         // 6
    {0.035f, true},         // 7
    {1.111f, false},        // 8 road
    {1.111f, false},        // 9
    {0.8f, false},          // 10 rails
    {1.111f, false},        // 11 cobbles
    {0.2f, true},           // 12 marsh
    {0.8f, false},          // 13 trees
    {0.6f, false},          // 14 woods
    {0.6f, false},          // 15 forest
    {0.7f, false},          // 16 field
    {0.6f, false},          // 17 brush
    {0.4f, false},          // 18 rough ground
    {0.286f, true},         // 19 rubble
    {0.3f, false},          // 20 slope
    {0.3f * 0.8f, false},   // 21 trees on a slope
    {0.3f * 0.6f, false},   // 22 woods on a slope
    {0.3f * 0.6f, false},   // 23 forest on a slope
    {0.0f, false},          // 24 cliff
    {0.0f, false},          // 25 water
    {0.2f, true},           // 26 ford
    {0.4f, false},          // 27 ice
    {0.025f, true},         // 28 bocage
    {0.2f, true},           // 29 wall
    {0.2f, true},           // 30 hedge
    {0.5f, false},          // 31 buildings: foot infantry only
    {0.5f, false},          // 32
    {0.5f, false},          // 33
    {0.5f, false},          // 34
    {0.0f, false},          // 35 heavy building
    {1.111f, false},        // 36 bridges
    {1.111f, false},        // 37
    {1.111f, false},        // 38
    {1.111f, false},        // 39
    {1.111f, false},        // 40
    {1.111f, false},        // 41
    {1.111f, false},        // 42
    {0.0f, false},          // 43 destroyed bridge
    {0.0f, false},          // 44
};

// Ground that mud and snow slow down, and that tires more in them.
bool IsSoftGround(int32_t type)
{
    switch (type) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 26:
    case 27:
        return true;
    default:
        return (type >= 12 && type <= 18) || (type >= 20 && type <= 24);
    }
}

bool IsHeavyGround(int32_t condition)
{
    // Condition 8 is the worst: on soft ground speed falls to a quarter rather than half, and
    // fatigue while moving is tripled rather than doubled.
    return condition == 5 || condition == 7 || condition == 8;
}

float MobileBaseSpeed(int32_t mobility, int32_t mode)
{
    // Holds only for mobility 2 to 4, giving columns 0 to 2; StepSpeed caps higher classes at 4
    // and handles lower ones itself.
    const int32_t column = mobility - 2;
    static constexpr float kRun[3] = {2.1f, 3.5f, 8.0f};
    static constexpr float kCrawl[3] = {0.4893f, 0.9807f, 1.47f};
    static constexpr float kOther[3] = {2.1f, 3.5f, 3.5f};
    switch (mode) {
    case kMoveSneak:
        return 2.1f;
    case kMoveRun:
        return kRun[column];
    case kMoveCrawl:
        return kCrawl[column];
    default:
        return kOther[column];
    }
}

}  // namespace

bool Infantry::IsTooHeavyToEmbark() const
{
    const InfantryType* record = Type();
    return record != nullptr && record->transportClass >= kTooHeavyToEmbark;
}

bool Infantry::CanMove()
{
    // A team neither held nor too heavy moves whatever the battle's phase:
    // its own fields answer most of the questions, many a tick.
    if (!immobilised && !IsTooHeavyToEmbark())
        return true;
    UnitServices& services = Context();
    if (services.EditorOpen() || services.InSetupPhase())
        return true;
    if (immobilised)
        return false;
    // A team that gets here is too heavy, the lighter ones having returned by now, so the answer
    // comes down to whether it is riding.
    return !IsTooHeavyToEmbark() || IsRiding(false);
}

int32_t Infantry::ChooseMoveMode(bool checkBoarding)
{
    const int32_t m = MoraleLevel();
    // A team boarding nothing has nothing to approach.
    const bool waiting = checkBoarding && boardingTarget != nullptr && ApproachVehicleToBoard();
    // The team's own fields before the battle is asked whether it can move:
    // most teams stand, and are asked every tick.
    if (hiding || waiting || commandDelay != 0.0f || waypointCount <= 0 || !CanMove()) {
        // A team that stays put either hides or stands. Without a target, pinned morale or stress
        // can send it down; during a command delay it keeps the posture it had, so a crawling team
        // doesn't rise while it waits. A surrendered team is kept out of hiding.
        int32_t stay;
        if (hiding || m >= kMoralePanicked || (m == kMoralePinned && target == nullptr))
            stay = kMoveStayHidden;
        else if (target == nullptr && !areaFire && stress > 0.0f && reloadCountdown >= 0.0f)
            stay = kMoveStayHidden;
        else if (commandDelay == 0.0f || target != nullptr || areaFire)
            stay = kMoveNone;
        else
            stay = moveMode == kMoveStayHidden || moveMode == kMoveCrawl ? kMoveStayHidden : kMoveNone;
        return surrendered && stay == kMoveStayHidden ? kMoveNone : stay;
    }
    int32_t r = waypoints[0].moveKind;
    if (r == kMoveFace)
        r = kMoveNone;
    const bool concealed = IsInConcealingTerrain(true);
    const int32_t fl = fatigueLevel;
    const int32_t M = MobilityClass();
    // Fatigue level 3, from 100 up, ends running and level 4, from 200, ends sneaking; both fall
    // back to fast movement.
    if (r == kMoveRun && fl > 2)
        r = kMoveFast;
    if (r == kMoveSneak && fl > 3)
        r = kMoveFast;
    const bool fireHere = [&] {
        BattleMap* map = Context().CurrentMap();
        return map != nullptr && map->FireLevelAt(x, y, nullptr);
    }();
    // From here each morale step works on the result of the one before, so their order matters. At
    // m 3 a rested class 4 team moving fast in the open starts running at the first step, and the
    // next two no longer match; a class 3 team passes the first unchanged and is made to crawl by
    // the second.
    if (m >= 1 && !concealed && r == kMoveFast && fl <= 2 && M == 4)
        r = kMoveRun;
    if (m >= 2 && !concealed && (r == kMoveFast || r == kMoveSneak))
        r = fl > 2 ? kMoveCrawl : (M == 4 ? kMoveRun : kMoveCrawl);
    if (m >= 3 && (r == kMoveFast || r == kMoveSneak))
        r = fl <= 2 && M == 4 ? kMoveRun : kMoveCrawl;
    if (m >= 4) {
        if (r == kMoveNone) {
            if (target == nullptr && !fireHere)
                r = kMoveStayHidden;
        } else {
            r = fl <= 2 && !concealed && M == 4 ? kMoveRun : kMoveCrawl;
        }
    }
    if (m >= 5) {
        if (concealed && m == kMoralePanicked && !fireHere)
            r = kMoveStayHidden;
        else
            r = M == 4 ? kMoveRun : kMoveFast;
    }
    if (surrendered) {
        if (r == kMoveStayHidden)
            r = kMoveNone;
        else if (r == kMoveCrawl)
            r = kMoveFast;
    }
    return r;
}

float Infantry::StepSpeed(float* heightOut, bool mineLookAhead)
{
    if (heightOut != nullptr)
        *heightOut = heightAboveGround;
    const InfantryType* record = Type();
    const int32_t mobility = MobilityClass();
    float b;
    if (mobility <= 0) {
        b = 0.001f;
    } else if (mobility == 1) {
        if (IsTooHeavyToEmbark()) {
            b = 0.001f;
        } else {
            // Heavier pieces move more slowly, from 1.26 down to 0.21; classes below 4 get 1.68,
            // those of 9 and above having been caught by the test before.
            switch (record != nullptr ? record->transportClass : 0) {
            case 4:
                b = 1.26f;
                break;
            case 5:
                b = 0.945f;
                break;
            case 6:
                b = 0.63f;
                break;
            case 7:
                b = 0.42f;
                break;
            case 8:
                b = 0.21f;
                break;
            default:
                b = 1.68f;
                break;
            }
        }
        if (moveMode == kMoveCrawl)
            b *= 0.2f;
    } else {
        b = MobileBaseSpeed(mobility > 4 ? 4 : mobility, moveMode);
    }
    float d = b * kMetresPerSecondPerMph * kSecondsPerTick;

    const float a = heading * kRadiansPerDegreeF;
    float px = x;
    float py = y;
    // The ground is judged two steps ahead, so the team slows or stops before entering it. Without
    // a valid position the probe is the team's own place. MoveStep reads the globals right after
    // the call, as the next call overwrites them.
    if (positionValid) {
        px = x + 2.0f * d * std::cos(a);
        py = y + 2.0f * d * std::sin(a);
    }
    gSpeedProbeX = px;
    gSpeedProbeY = py;

    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    const int32_t t = services.TerrainTypeAt(px, py);
    const int32_t e = positionValid ? EffectiveTerrainType(t) : t;
    // e picks the factor, while the bridge and soft ground tests below use the raw type t. A type
    // outside the table leaves the speed as it is.
    if (e >= 0 && e < kSpeedTerrainTypes) {
        const TerrainSpeed& ts = kTerrainSpeed[e];
        if (ts.closedToClassOne && record != nullptr && record->speedClass == 1)
            d = 0.0f;
        else if (e >= 31 && e <= 34 && !IsFootInfantry())
            d = 0.0f;
        else
            d *= ts.factor;
    }
    if (d > 0.0f && positionValid) {
        // 1000 marks a level that wasn't set, since 0 and negative values can be heights. The
        // call's result replaces d outright.
        constexpr int32_t kUnchanged = 1000;
        int32_t level = kUnchanged;
        d = BridgeSpeedFactor(d, t, level);
        if (level != kUnchanged && heightOut != nullptr)
            *heightOut = static_cast<float>(level);
    }
    // Stops a team at the edge of a fire, yet lets one already standing in fire walk on and out.
    if (map != nullptr && !map->FireLevelAt(x, y, nullptr) && map->FireLevelAt(px, py, nullptr))
        return 0.0f;
    const int32_t condition = services.GroundCondition();
    if (IsHeavyGround(condition) && IsSoftGround(t))
        d *= condition == 8 ? 0.25f : 0.5f;
    if (mineLookAhead && d != 0.0f && services.BattleExists()) {
        // d has all its factors by now, so this is the place the team would reach in 60 ticks. On
        // a hit it stops and loses waypoints from the front until one is clear of mines; mined
        // ones after that stay, and the list can end up empty.
        const float ax = x + 60.0f * d * std::cos(a);
        const float ay = y + 60.0f * d * std::sin(a);
        if (services.IsMinefieldAt(ax, ay, false)) {
            d = 0.0f;
            while (waypointCount > 0 && services.IsMinefieldAt(waypoints[0].x, waypoints[0].y, false)) {
                for (int32_t i = 1; i < waypointCount; ++i)
                    waypoints[i - 1] = waypoints[i];
                --waypointCount;
            }
        }
    }
    return d;
}

namespace {

// What a tick in its move mode adds to the team's fatigue; a rest takes off.
float FatigueChange(Infantry& team)
{
    const float s = static_cast<float>(team.SkillLevel(0));
    // Amounts are per tick. At skill 0 running adds 0.0222, so a fresh team reaches fatigue 60
    // after about 2700 ticks; crawling adds 0.0081 and rest takes off 0.0068. Sneaking and fast
    // movement leave fatigue unchanged.
    float change = 0.0f;
    switch (team.moveMode) {
    case kMoveNone:
    case kMoveStayHidden:
        change = -(s + 8.0f) * 0.00085f;
        break;
    case kMoveRun: {
        change = (12.0f - s) * 0.0007f + 0.0138333f;
        const InfantryType* record = team.Type();
        if (record != nullptr && (record->movementFlags & 1) != 0)
            change *= 4.0f;
        break;
    }
    case kMoveCrawl:
        change = (12.0f - s) * 0.0003f + 0.0045f;
        break;
    default:
        break;
    }
    UnitServices& services = team.Context();
    const bool moving = team.speed != 0.0f || (team.heightAboveGround > 0.0f && team.heightAboveGround < 1.0f);
    if (moving && services.BattleExists()) {
        const int32_t condition = services.GroundCondition();
        if (IsHeavyGround(condition) && IsSoftGround(team.TerrainTypeHere()))
            change *= condition == 8 ? 3.0f : 2.0f;
    }
    return change;
}

}  // namespace

void Infantry::UpdateFatigue()
{
    const int32_t oldLevel = fatigueLevel;
    if ((moveMode == kMoveNone || moveMode == kMoveStayHidden) && fatigue == 0.0f && experience > -8) {
        // A rested team resting stays rested: with its experience above -8
        // its skill is too, and the rest would take off more than there
        // is; the skill is not worked out.
        fatigue = 0.0f;
    } else {
        fatigue += FatigueChange(*this);
        if (fatigue < 0.0f)
            fatigue = 0.0f;
    }
    if (fatigue < 10.0f)
        fatigueLevel = 0;
    else if (fatigue < 60.0f)
        fatigueLevel = 1;
    else if (fatigue < 100.0f)
        fatigueLevel = 2;
    else if (fatigue < 200.0f)
        fatigueLevel = 3;
    else
        fatigueLevel = 4;
    // Fatigue itself can change on every tick; only a new level is reported.
    if (fatigueLevel != oldLevel)
        gUnitStateChanged = true;
}

void Infantry::RefreshMoveState()
{
    int32_t code = 2;
    if (!IsRiding(false)) {
        // A team that can't move loses its whole path here, unless the first waypoint is a turn in
        // place.
        if (!CanMove() && waypointCount > 0 && waypoints[0].moveKind != kMoveFace)
            waypointCount = 0;
        moveMode = ChooseMoveMode(false);
        if (moveMode == kMoveNone)
            code = 2;
        else if (moveMode == kMoveStayHidden || moveMode == kMoveCrawl)
            code = 5;
        else
            code = 6;
    }
    for (int32_t i = kInfantryFigures - 1; i >= 0; --i) {
        // Figures already in this state keep their timers; setting them again on each call would
        // disturb an animation under way.
        if (weaponStates[i] == code)
            continue;
        weaponStates[i] = code;
        int32_t count = 0;
        WeaponAnimation(i, weaponTimers[i], weaponCounters[i], count);
        weaponCounters[i] += static_cast<int32_t>(TickCount());
    }
}

void Infantry::MoveToRandomNearbySpot()
{
    if (MobilityClass() < 2)
        return;
    ReactToMorale(false, false, 0.0f, 0.0f);
    const int32_t order = spotLevel >= kSpotSeen ? kOrderMoveFast : kOrderSneak;
    // Tries up to ten random bearings, 10 to 20 units out, until an order gives a path. heading
    // keeps the last bearing tried, even when all ten fail.
    for (int32_t i = 0; i < 10 && !HasPath(*this); ++i) {
        heading = RandomFloat(360.0f);
        const float distance = 10.0f + RandomFloat(10.0f);
        const float a = heading * kRadiansPerDegreeF;
        GiveOrder(x + distance * std::cos(a), y + distance * std::sin(a), order, nullptr, true, false, false, false);
    }
}
