/*
 * Runs an infantry unit through a battle: skill and command, the work of a tick, reactions to
 * vehicles, fire and capture, deadlines, and the records a replay reads. Behave looks for a
 * target, settles the movement mode, moves or fights, and then has SettleActivity turn the outcome
 * into a figure activity. Decide may end in Surrender, which strips the unit of arms and orders,
 * or may free a prisoner again. RecordState and ApplyRecordedState are a pair and must agree on
 * the place of each bit.
 */
#include <cmath>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace infantry_detail;

// Added to deadlineTick once a deadline has been acted on, so values from 100000 up are spent: 300
// becomes 100300.
constexpr int32_t kDeadlineSpent = 100000;
constexpr float kEscapeDistance = 12.0f;
constexpr int32_t kEscapeTries = 30;
constexpr int32_t kFanatic = 2;

// Figure pose values a falling man changes.
constexpr int32_t kPoseFall = 19;
constexpr int32_t kPoseUpperBody = 2;
constexpr int32_t kPoseLegs = 4;

// Bits of the infantry's two state bytes; the broken-once bit rides in the
// class flags.
constexpr uint8_t kBrokenOnceFlag = 0x02;

bool IsInsideMap(BattleMap* map, float px, float py)
{
    // The far edges lie outside. A null map counts as outside too, so a true result also tells
    // callers that they may use the pointer.
    return map != nullptr && px >= 0.0f && py >= 0.0f && px < map->SizeX() && py < map->SizeY();
}

bool IsMoving(int32_t mode)
{
    return mode != kMoveNone && mode != kMoveStayHidden;
}

// Restores the side a surrendered team borrows from the enemy to retreat.
class SideGuard {
public:
    explicit SideGuard(Unit& unit) : unit_(unit), side_(unit.side) {}
    ~SideGuard() { unit_.side = side_; }
    SideGuard(const SideGuard&) = delete;
    SideGuard& operator=(const SideGuard&) = delete;

private:
    Unit& unit_;
    SideByte side_;
};

}  // namespace

// --- Skill and command

int32_t Infantry::SkillLevel(int32_t aspect)
{
    if (aspect > 3)
        aspect = 0;
    // Starts from experience and adds a leader's bonus: a headquarters uses its own, another unit
    // its commander's while he is in play, not surrendered and short of panic. With experience 4
    // and a LeaderBonus(2) of 2, aspect 0 gives a headquarters 4 + 5 = 9, cut to 8, and a led unit
    // 4 + 3 = 7.
    int32_t level = ExperienceLevel();
    if (IsHeadquarters(nullptr)) {
        switch (aspect) {
        case 0:
            level += 2 * LeaderBonus(2) + 1;
            break;
        case 1:
            level += LeaderBonus(1);
            break;
        case 2:
            level += LeaderBonus(3) + 1;
            break;
        default:
            level += LeaderBonus(0) + 1;
            break;
        }
    } else if (commander != nullptr && commander->inPlay && commander->MoraleLevel() < kMoralePanicked &&
               !commander->surrendered) {
        switch (aspect) {
        case 0:
            level += commander->LeaderBonus(2) + 1;
            break;
        case 1:
            // This bonus needs the commander himself to see the target or the area fire point.
            if ((target != nullptr && commander->TraceSightToUnit(target, nullptr)) ||
                (areaFire && commander->TraceSightToPoint(areaX, areaY)))
                level += commander->LeaderBonus(1);
            break;
        case 2:
            level += commander->LeaderBonus(3) + 1;
            break;
        default:
            level += commander->LeaderBonus(0) + 1;
            break;
        }
    } else if (aspect == 3 && UsesWeapon95()) {
        level += 1;
    }
    return level > 8 ? 8 : level;
}

bool QualifiesAsCommander(Unit* candidate, Infantry* unit)
{
    // The side and presence first: they only read, and turn most units of
    // the list away without a call.
    if (candidate == nullptr || candidate->side != unit->side || !candidate->inPlay)
        return false;
    auto* hq = candidate->AsInfantry();
    int32_t level = 0;
    if (hq == nullptr || hq == unit || !hq->IsHeadquarters(&level) ||
        hq->MoraleLevel() >= kMoralePanicked || hq->surrendered)
        return false;
    // A headquarters of level 1 leads no squad of another headquarters; teams that are not squads
    // may still fall under it.
    if (level == 1 && unit->IsSquad() && unit->parentHeadquarters != hq)
        return false;
    const float radius = CommandRadius(hq->LeaderBonus(0), hq->ExperienceLevel());
    const float d = unit->DistanceToUnit(hq);
    if (d > radius)
        return false;
    // Sight matters only in the outer half: with a radius of 100, a unit at 40 qualifies at once,
    // one at 70 needs a line of sight, and one at 110 is out of reach.
    return d <= radius / 2.0f || hq->TraceSightToUnit(unit, nullptr);
}

// The unit's own headquarters ends the search at once, however near another may be. Otherwise the
// nearest wins, and of two equally near the first in the list. If none qualifies the commander
// becomes null, while headquarters and prisoners keep the field as it is.
void Infantry::FindCommander()
{
    if (IsHeadquarters(nullptr) || surrendered)
        return;
    Infantry* best = nullptr;
    float bestDistance = 0.0f;
    FirstUnitWhere(Context(), [&](Unit* u) {
        if (!QualifiesAsCommander(u, this))
            return false;
        auto* hq = static_cast<Infantry*>(u);
        if (hq == parentHeadquarters) {
            best = hq;
            return true;
        }
        const float d = DistanceToUnit(hq);
        if (best == nullptr || d < bestDistance) {
            best = hq;
            bestDistance = d;
        }
        return false;
    });
    if (best != commander) {
        commander = best;
        stateChanged = true;
    }
}

void Infantry::DrawCommandLine(Unit* to)
{
    auto* other = dynamic_cast<Infantry*>(to);
    if (other == nullptr || !inPlay || surrendered || !other->inPlay)
        return;
    int32_t style;
    if (other == commander)
        style = 13;
    else if (other == parentHeadquarters)
        style = 14;
    else
        return;
    BattleMap* map = Context().CurrentMap();
    if (!IsInsideMap(map, x, y) || !IsInsideMap(map, other->x, other->y))
        return;
    UnitViewHooks& view = GetUnitViewHooks();
    view.SelectLineStyle(style);
    view.DrawGroundLine(true, false, x, y, Elevation(), other->x, other->y, other->Elevation());
}

void Infantry::DrawCommandLinks()
{
    if (surrendered || !inPlay)
        return;
    if (IsHeadquarters(nullptr)) {
        FirstUnitWhere(Context(), [&](Unit* u) {
            auto* team = dynamic_cast<Infantry*>(u);
            if (team != nullptr && (team->commander == this || team->parentHeadquarters == this))
                team->DrawCommandLine(this);
            return false;
        });
        return;
    }
    if (commander != nullptr && commander->inPlay)
        DrawCommandLine(commander);
    else if (parentHeadquarters != nullptr && parentHeadquarters->inPlay)
        DrawCommandLine(parentHeadquarters);
}

// --- Every tick

void Infantry::Behave()
{
    UnitServices& services = Context();
    const bool movingAtEntry = IsMoving(moveMode);
    assaultCooldown = assaultCooldown > 0.025f ? assaultCooldown - 0.025f : 0.0f;
    // Read once, so stress added further down does not change which branches this tick takes; the
    // brokenOnce test near the end asks afresh.
    const int32_t level = MoraleLevel();
    const bool fighting = level < kMoralePanicked && !surrendered && !released;

    if (fighting && reloadCountdown >= 0.0f) {
        Unit* previous = target;
        AcquireTarget(0);
        const InfantryType* record = Type();
        if (services.LightCondition() == 2 && target != nullptr && record != nullptr &&
            record->weapon == kWeaponNone && RandomInt(3600) == 0) {
            // Skill makes the mistake rarer: the chance is 1 at skill 0, about 0.23 at 4 and 0.05
            // at 8.
            const auto s = static_cast<float>(SkillLevel(1));
            if (RandomFraction() < std::exp(-0.3632f * s))
                PickFriendlyFireTarget();
        }
        if (target == nullptr && previous != nullptr && previous->kind != kUnitKindFortification && IsSquad())
            MaybeShout(2, 35, 0.0f, 1.5f);
    }

    if (withdrawing) {
        SetStress(stress + 20.0f, false);
        const int32_t s = SkillLevel(3);
        // Skill 8 gives 0 and so cannot fail, while skill 2 gives 36 chances in 220. The test
        // relies on SkillLevel stopping at 8, since the square would grow again beyond it.
        if (RandomInt(220) < (8 - s) * (8 - s)) {
            SetStress(std::fmax(stress + 50.0f, 220.0f), false);
            if (RandomInt(2) == 0)
                ReactToMorale(false, false, 0.0f, 0.0f);
        }
        withdrawing = false;
    }

    if (SyncWithTransport(true) || TryBoard()) {
        moveMode = kMoveNone;
    } else {
        moveMode = ChooseMoveMode(true);
        const bool facing = waypointCount > 0 && waypoints[0].moveKind == kMoveFace;
        if (waypointCount > 0 && (moveMode == kMoveFast || moveMode == kMoveSneak || moveMode == kMoveRun ||
                                  moveMode == kMoveCrawl || facing)) {
            // A standing unit waits for its firing timer to run out before it sets off, while one
            // already moving goes on.
            if (firingTimer == 0.0f || speed != 0.0f) {
                if (FaceTowardPoint(waypoints[0].x, waypoints[0].y, false))
                    MoveStep();
                else
                    StopMoving();
            } else {
                StopTurning();
            }
        } else if (moveMode == kMoveStayHidden) {
            StopTurning();
            StopMoving();
        } else {
            StopMoving();
            float tx = 0.0f;
            float ty = 0.0f;
            // Turns to the target only when there are no orders to follow or commandDelay still
            // holds them back.
            if (firingTimer == 0.0f && (waypointCount == 0 || commandDelay > 0.0f) &&
                TargetPosition(&tx, &ty, nullptr))
                FaceTowardPoint(tx, ty, false);
            else
                StopTurning();
        }
        if (level < kMoralePanicked && !surrendered && !released)
            FightStep();
    }

    SettleActivity();

    const bool steady = inPlay && level < kMoralePanicked && !surrendered;
    if (!surrendered) {
        if (!movingAtEntry && IsMoving(moveMode)) {
            MaybeShout(0, 65, 0.1f, 2.0f);
        } else if (moveMode == kMoveRun || moveMode == kMoveFast) {
            const float p = moveMode == kMoveRun ? 0.0008f : 0.0002f;
            if (RandomFraction() <= p)
                MaybeShout(0, 100, 0.0f, 0.0f);
        } else if ((moveMode == kMoveNone || moveMode == kMoveStayHidden) && RandomInt(7200) == 0 && steady) {
            MaybeShout(12, 100, 0.0f, 0.0f);
        }
        if (!HasPath(*this) && RandomInt(160) == 0 && steady) {
            if (Unit* other = IsCrowdedAt(x, y, heightAboveGround))
                IsCrowdedBy(true, other);
        }
    }

    // A negative countdown keeps the targeting step above from running, so a unit without a gun
    // must have it set back to 0.
    if (reloadCountdown < 0.0f && !HasGun(true)) {
        reloadCountdown = 0.0f;
        gUnitStateChanged = true;
    }
    if (!brokenOnce && (surrendered || MoraleLevel() >= kMoraleBroken)) {
        brokenOnce = true;
        gUnitStateChanged = true;
    }
    if (IsArtilleryObserver() && areaFire && tickCounter % 40 == 0)
        gUnitStateChanged = true;
}

void Infantry::PickFriendlyFireTarget()
{
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr || target == nullptr)
        return;
    auto accept = [&](Unit* u) {
        return u != this && u->IsInfantry() && u->side == side && u->inPlay && DistanceToUnit(u) > 75.0f &&
               target->DistanceToUnit(u) < 150.0f && TraceSightToUnit(u, nullptr);
    };
    int32_t count = 0;
    FirstUnitWhere(Context(), [&](Unit* u) {
        count += accept(u) ? 1 : 0;
        return false;
    });
    if (count == 0)
        return;
    // pick goes down only on accepted units: with 3 accepted and pick 1, the first lowers it to 0
    // and the second is taken. target changes after the walk has ended, which matters because
    // accept measures distances from the old one.
    int32_t pick = RandomInt(count);
    // The second walk asks the same questions, so it meets the same units.
    target = FirstUnitWhere(Context(), [&](Unit* u) { return accept(u) && pick-- == 0; });
    reactionDelay = 0;
}

// --- Decisions

void Infantry::Decide()
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    const int32_t level = MoraleLevel();

    // A halted unit on the ground in a vehicle's path jumps aside if its mobility class is above
    // 1. Otherwise an enemy vehicle overruns its gun: the vehicle is credited and the crew
    // dismounts.
    if (IsHalted() && !IsRiding(false) && heightAboveGround == 0.0f) {
        if (Unit* vehicle = FirstUnitWhere(Context(), [&](Unit* u) { return IsVehicleInPath(u, this); })) {
            if (MobilityClass() <= 1) {
                if (vehicle->side != side && HasGun(true)) {
                    AddToCount(HasGun(false) ? vehicle->tally.guns : vehicle->tally.mortars);
                    knockedOut = true;
                    DismountCrew(false);
                }
            } else {
                EscapeVehicle(*vehicle, level, map);
            }
        }
    }

    if (!inPlay)
        return;
    if (!(IsInMotion(*this) && MobilityClass() > 1) && map != nullptr && map->FireLevelAt(x, y, nullptr)) {
        FleeOrAbandon();
        return;
    }

    // Retreat is tried before surrender. A gun is not handed over but knocked out, and the crew
    // that dismounts from it surrenders in its place.
    if (!IsRiding(false) && level >= kMoraleShaken && !surrendered && spotLevel >= kSpotClassKnown &&
        fanaticismState != kFanatic) {
        const LocalBalanceResult local = LocalBalance(level);
        if (local.balance < 0.0f && local.capturer != nullptr) {
            if (Retreat(false, false))
                return;
            if (HasGun(true)) {
                AddToCount(HasGun(false) ? local.capturer->tally.guns : local.capturer->tally.mortars);
                knockedOut = true;
                if (auto* crew = dynamic_cast<Infantry*>(DismountCrew(false)))
                    crew->Surrender(local.capturer);
            } else {
                Surrender(local.capturer);
            }
        }
    }

    // A prisoner is freed when a friend is close and either no enemy is, or the local balance is
    // above 0.
    if (surrendered && FirstUnitWhere(Context(), [&](Unit* u) { return IsFriendClose(u, this); }) != nullptr) {
        bool free = FirstUnitWhere(Context(), [&](Unit* u) { return IsEnemyClose(u, this); }) == nullptr;
        if (!free) {
            free = LocalBalance(7).balance > 0.0f;
        }
        if (free) {
            commandDelay = 0.0f;
            Unit::ClearWaypoints();
            surrendered = false;
            released = true;
            firingTimer = 0.0f;
            hiding = false;
            spotLevel = kSpotIdentified;
            gUnitStateChanged = true;
            ReactToMorale(true, false, 0.0f, 0.0f);
            // Cleared last, so that no stress from ReactToMorale remains.
            stress = 0.0f;
        }
    }
}

void Infantry::EscapeVehicle(Unit& vehicle, int32_t level, BattleMap* map)
{
    constexpr float kQuarter = 3.14159265f / 4.0f;
    float px = x;
    float py = y;
    bool taken = false;
    // Looks 12 away, 45 to 90 degrees to either side of the vehicle's heading: heading 90 with a
    // spread of 60 to the minus side gives 30 degrees, a spot at x + 10.4, y + 6. The first 20
    // tries insist on concealment; the last 10 take any passable ground inside the map.
    for (int32_t i = 1; i <= kEscapeTries && !taken; ++i) {
        const float s = RandomInt(2) == 0 ? -1.0f : 1.0f;
        const float spread = kQuarter + RandomFloat(kQuarter);
        const float d = vehicle.heading * kRadiansPerDegreeF + s * spread;
        px = x + kEscapeDistance * std::cos(d);
        py = y + kEscapeDistance * std::sin(d);
        taken = (i > 20 || (map != nullptr && map->IsConcealingAt(px, py, false))) && IsInsideMap(map, px, py) &&
                IsPassableAt(px, py, true);
    }
    if ((level >= kMoralePinned || (level == kMoraleShaken && !taken)) && stress < 240.0f)
        SetStress(240.0f, false);
    // When no try was taken, px and py still hold the last one, hence the second test. It also
    // fails for a null map, which the GroundHeightAt call below depends on.
    if (IsInsideMap(map, px, py) && IsPassableAt(px, py, true)) {
        // The escape point goes in front of the existing orders. A full list loses its last
        // waypoint, and copying runs from the back so that no entry is overwritten before it has
        // moved.
        const int32_t kept = waypointCount < kMaxWaypoints ? waypointCount : kMaxWaypoints - 1;
        for (int32_t i = kept; i > 0; --i)
            waypoints[i] = waypoints[i - 1];
        waypointCount = kept + 1;
        Waypoint& w = waypoints[0];
        w = Waypoint{};
        w.x = px;
        w.y = py;
        w.groundHeight = map->GroundHeightAt(px, py);
        w.moveKind = MobilityClass() == 4 ? kMoveRun : kMoveFast;
        w.secondKind = 1;
        commandDelay = 0.0f;
    }
    gUnitStateChanged = true;
}

// Leaves the unit without weapons, orders or commander; FindCommander skips prisoners, so the
// commander stays null. A null capturer is allowed and nobody is then credited with the men. The
// tally stops at its top: 32760 and 10 more give 32767.
void Infantry::Surrender(Unit* capturer)
{
    commandDelay = 0.0f;
    Unit::ClearWaypoints();
    commander = nullptr;
    spotLevel = kSpotIdentified;
    shownElsewhere = false;
    hiddenFlag = false;
    surrendered = true;
    released = false;
    firingTimer = 0.0f;
    stress = 0.0f;
    reloadCountdown = 0.0f;
    aimTime = 0.0f;
    hiding = false;
    antiTankItems = 0;
    charges = 0;
    immobilised = false;
    CancelFire(true);
    for (int16_t& count : ammunition)
        count = 0;
    ReleaseAsTarget(false, false, false);
    RefreshMoveState();
    if (capturer != nullptr) {
        const int32_t men = capturer->tally.menCaptured + MenRemaining();
        capturer->tally.menCaptured = static_cast<int16_t>(men > INT16_MAX ? INT16_MAX : men);
    }
    MaybeShout(4, 100, 1.25f, 3.0f);
    if (capturer != nullptr && capturer->IsInfantry())
        capturer->MaybeShout(5, 80, 0.0f, 1.0f);
    gUnitStateChanged = true;
}

void Infantry::ConsiderRetreat(bool flag)
{
    if (MoraleLevel() >= kMoralePanicked || HasPath(*this) || !CanMove())
        return;
    if (!flag && IsInConcealingTerrain(true))
        return;
    // Must be made before the swap, because it stores the side it finds. Retreat then runs with
    // the prisoner on the opposite side.
    SideGuard guard(*this);
    if (surrendered)
        side = side == SideByte::kGerman ? SideByte::kAllied : SideByte::kGerman;
    Retreat(flag, false);
}

// --- Turns and deadlines

void Infantry::BeginTurn()
{
    KeepStoredPrecision();
    // The turn starts with the firing timers at rest, so the figures start
    // in the pose of their movement: neither is stored, and a game read back
    // from its file starts the same as one that stayed in memory.
    firingTimer = 0.0f;
    assaultCooldown = 0.0f;
    SettleActivity();
    if (IsArtilleryObserver() && inPlay) {
        firePointX = areaFire ? areaX : kNoFirePoint;
        firePointY = areaFire ? areaY : kNoFirePoint;
    }
    Unit::BeginTurn();
}

// Carries out a deadline that is still open when the turn ends. The tick is copied first because
// OnDeadline adds to it; the record is then shifted by the copied value less TickOffset and held
// within 16 bits.
void Infantry::EndTurn()
{
    if (deadlineTick == kNoDeadline || deadlineTick >= kDeadlineSpent)
        return;
    const int32_t deadline = deadlineTick;
    OnDeadline();
    if (BattleEvent* event = RecordState()) {
        const int32_t t = event->tick + deadline - Context().TickOffset();
        event->tick = static_cast<int16_t>(t < INT16_MIN ? INT16_MIN : (t > INT16_MAX ? INT16_MAX : t));
    }
    stateChanged = false;
}

// Brings a waiting unit into play. One that was housed steps out 3 or 3.5 from the centre, toward
// its first waypoint or in a random direction, and stands at the centre if that spot is off the
// map or impassable. Enemy infantry within 100 that sees it gets a reaction delay of 800.
void Infantry::OnDeadline()
{
    if (inPlay)
        return;
    inPlay = true;
    deadlineTick += kDeadlineSpent;
    gUnitStateChanged = true;
    stateChanged = true;
    BattleMap* map = Context().CurrentMap();
    if (housing != nullptr) {
        float a;
        if (HasPath(*this))
            a = std::atan2(waypoints[0].y - housing->y, waypoints[0].x - housing->x);
        else
            a = RandomFloat(360.0f) * kRadiansPerDegreeF;
        const auto* vehicle = dynamic_cast<const Vehicle*>(housing);
        const float r = vehicle != nullptr && vehicle->IsCasemate() ? 3.5f : 3.0f;
        const float px = housing->x + r * std::cos(a);
        const float py = housing->y + r * std::sin(a);
        if (IsInsideMap(map, px, py) && IsPassableAt(px, py, true)) {
            x = px;
            y = py;
        } else {
            x = housing->x;
            y = housing->y;
        }
    }
    FirstUnitWhere(Context(), [&](Unit* u) {
        if (u->IsInfantry() && u->side != side && u->inPlay && u->DistanceToUnit(this) <= 100.0f &&
            u->TraceSightToUnit(this, nullptr))
            u->reactionDelay = 800;
        return false;
    });
}

void Infantry::InactiveTick()
{
    if (auto* vehicle = housing != nullptr ? housing->AsVehicle() : nullptr; vehicle != nullptr && IsInMotion(*vehicle)) {
        x = vehicle->x;
        y = vehicle->y;
    }
}

void Infantry::StopMoving()
{
    Unit::StopMoving();
    // A halt may not leave a unit on the stairs: a height of 0.6 goes up to 1, while 0.5 and below
    // go down to 0.
    if (heightAboveGround > 0.0f && heightAboveGround < 1.0f) {
        heightAboveGround = heightAboveGround > 0.5f ? 1.0f : 0.0f;
        gUnitStateChanged = true;
    }
}

void Infantry::ResetForBattle()
{
    Unit::ResetForBattle();
    brokenOnce = false;
    assaultCooldown = 0.0f;
    lostMenThisTick = false;
    moveMode = kMoveNone;
    if (MenRemaining() > 1)
        immobilised = false;
    // Takes off 125 and half of what remains: 165 becomes 20, and 125 or less becomes 0.
    fatigue = fatigue > 125.0f ? (fatigue - 125.0f) * 0.5f : 0.0f;
    UpdateFatigue();
    gUnitStateChanged = false;
}

bool Infantry::IsAbandoned()
{
    return !inPlay && !knockedOut && housing == nullptr && VisibleFigureCount() == 0;
}

// --- The replay

void Infantry::SettleActivity()
{
    // A firing timer that is not at rest comes before any movement. Riding is tested next, so a
    // carried team gets code 2 whatever its move mode.
    if (firingTimer != 0.0f) {
        ResetWeaponStates();
        return;
    }
    int32_t code;
    if (IsRiding(false))
        code = 2;
    else if (moveMode == kMoveNone)
        code = 2;
    else if (moveMode == kMoveRun)
        code = speed != 0.0f ? 1 : 0;
    else if (moveMode == kMoveStayHidden)
        code = 5;
    else if (moveMode == kMoveCrawl)
        code = 7;
    else
        code = 0;
    SetActivity(code);
}

BattleEvent* Infantry::RecordState()
{
    BattleEvent* event = Unit::RecordState();
    int32_t fallen = 0;
    if (lostMenThisTick && event != nullptr) {
        const int32_t n = VisibleFigureCount();
        // Stored plus one, since 0 stands for no fall: up to 3 visible figures give 1 to 3, which
        // just fits two bits.
        fallen = 1 + RandomInt(n < 2 ? 1 : n);
    }
    lostMenThisTick = false;
    if (event == nullptr)
        return nullptr;
    UnitStateRecord& s = event->state;
    // Bits 0-1 hold the fallen figure, 2-4 the anti-tank items, 5-6 the charges and 7 the
    // surrender: fallen 2 with 3 items and 1 charge gives 2 + 12 + 32 = 46. Larger values would
    // lose their high bits.
    s.infantryFlags[0] = static_cast<uint8_t>((fallen & 3) | ((antiTankItems & 7) << 2) | ((charges & 3) << 5) |
                                              (surrendered ? 0x80 : 0));
    s.infantryFlags[1] = static_cast<uint8_t>((released ? 1 : 0) | ((moveMode & 15) << 1) |
                                              ((fatigueLevel & 7) << 5));
    s.classFlags = static_cast<uint8_t>((s.classFlags & ~kBrokenOnceFlag) | (brokenOnce ? kBrokenOnceFlag : 0));
    for (int32_t i = 0; i < kPerManEntries; ++i)
        s.perMan[i] = menByWeapon[i];
    return event;
}

void Infantry::ApplyRecordedState(const BattleEvent& event)
{
    const UnitStateRecord& s = event.state;
    const int32_t fallen = s.infantryFlags[0] & 3;
    // Runs before the base class applies the event, so StartFigureFall tests the spotting level
    // held until then.
    if (fallen != 0)
        StartFigureFall(fallen - 1);
    antiTankItems = static_cast<uint8_t>((s.infantryFlags[0] >> 2) & 7);
    charges = static_cast<uint8_t>((s.infantryFlags[0] >> 5) & 3);
    surrendered = (s.infantryFlags[0] & 0x80) != 0;
    released = (s.infantryFlags[1] & 1) != 0;
    moveMode = (s.infantryFlags[1] >> 1) & 15;
    fatigueLevel = (s.infantryFlags[1] >> 5) & 7;
    brokenOnce = (s.classFlags & kBrokenOnceFlag) != 0;
    for (int32_t i = 0; i < kPerManEntries; ++i)
        menByWeapon[i] = s.perMan[i];
    Unit::ApplyRecordedState(event);
}

void Infantry::StartFigureFall(int32_t figure)
{
    if (figure < 0 || figure >= kInfantryFigures || SpotLevelForViewer(true) != kSpotIdentified)
        return;
    // Only jolts the current pose; AnimateFigures afterwards draws these values back toward the
    // key of the running frame.
    manPoses[kPoseFall][figure] += 40.0f;
    manPoses[kPoseUpperBody][figure] -= 30.0f;
    manPoses[kPoseLegs][figure] -= 30.0f;
}
