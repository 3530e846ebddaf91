/*
 * Carries a unit through a turn in steps of 0.025 seconds. BeginTurn clears the counters and
 * records the opening state, Tick then advances timers, behaviour, decisions and gun, and
 * AfterTurnTick drops lost targets and handles deadlines by the battle's own tick. Changes are
 * gathered in stateChanged and gUnitStateChanged, which decide whether a state is recorded. Units
 * out of play take a shorter path through Tick.
 */
#include <cmath>
#include <cstdint>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_read_state.h"
#include "units/unit_services.h"

namespace {

constexpr float kTickSeconds = 0.025f;
constexpr int32_t kMoraleInterval = 160;
constexpr int32_t kRecentFirePerTick = 15;
constexpr float kGunElevationStep = 0.15f;
constexpr float kGunElevationStepAtAircraft = 0.45f;

// A timer in seconds runs down by one tick, to exactly 0.
float CountDownOneTick(float seconds)
{
    // The last partial tick is cut to 0 because CheckNearestEnemy compares firingTimer with 0
    // directly; a tiny remainder would hold it back.
    return seconds > kTickSeconds ? seconds - kTickSeconds : 0.0f;
}

}  // namespace

// Brings a heading into the range from 0 up to but not including 360, over several full turns if
// needed: -30 becomes 330 and 725 becomes 5.
float NormaliseHeading(float heading)
{
    if (heading < 0.0f)
        heading += static_cast<float>((TruncateToInt32(-heading / 360.0) + 1) * 360.0);
    else if (heading >= 360.0f)
        heading -= static_cast<float>(TruncateToInt32(heading / 360.0) * 360.0);
    // A heading of -360 would come out as 360.
    return heading >= 360.0f ? 0.0f : heading;
}

void Unit::ResetTickCounters()
{
    firingTimer = 0.0f;
    tickCounter = 0;
}

void Unit::BeginTurn()
{
    stateChanged = false;
    secondaryWeapon = false;
    ResetTickCounters();
    recentFire = 0;
    lastMovingTick = -1;
    pathFlag = 5;
    turnStartValue = -9999;
    deadlineTick = kNoDeadline;
    turnStartHiding = hiding;

    // Pauses are charged once, 15 seconds each, then the count is cleared. A delay of 10 with one
    // pause gives 25, and a jitter draw of 3 makes it 26.
    commandDelay += 15.0f * static_cast<float>(pauseCount);
    pauseCount = 0;
    if (commandDelay > 0.0f) {
        const float jitter = RandomFloat(4.0f);
        const float jittered = static_cast<float>(static_cast<double>(commandDelay) + jitter - 2.0);
        commandDelay = jittered > 0.0f ? jittered : 0.0f;
    }

    if (waypointCount > 0 && (waypoints[0].secondKind == 2 || waypoints[0].secondKind == 3))
        ClearPendingWaypointMarks();

    ApplyGroundTilt(false);
    if (BattleEvent* event = RecordState()) {
        event->tick = -1;
        event->state.presence = inPlay ? 0 : 2;
    }

    if (Context().LinkType() == 2)
        ResetStatesAsRead(*this);
}

void ResetStatesAsRead(Unit& unit)
{
    for (int32_t i = 0; i < kUnitWeapons; ++i) {
        unit.weaponStates[i] = 2;
        unit.weaponCounters[i] = 0;
        unit.weaponTimers[i] = 0;
    }
    unit.RefreshMoveState();
}

void Unit::Tick()
{
    // A change flagged between ticks, as ReleaseAsTarget does, moves into the global and is
    // recorded at the end of this tick. Clearing the member lets a later flag carry to the next
    // one.
    gUnitStateChanged = stateChanged;
    stateChanged = false;

    if (inPlay) {
        commandDelay = CountDownOneTick(commandDelay);
        firingTimer = CountDownOneTick(firingTimer);
        // The reaction counter stops at its top rather than wrapping negative.
        if (reactionDelay < INT16_MAX)
            ++reactionDelay;
        if (countdown > 0)
            --countdown;

        Behave();

        heading = NormaliseHeading(heading + turnRate);

        if (stress != 0.0f && tickCounter % kMoraleInterval == 0)
            UpdateMorale();

        if (--decisionCountdown <= 0) {
            Decide();
            // A negative rest must not shorten the next wait, while a positive one is added to it.
            // A draw of 1.5 adds 3.5 * 40 = 140 ticks.
            if (decisionCountdown < 0)
                decisionCountdown = 0;
            const float wait = RandomFloat(4.0f);
            decisionCountdown += TruncateToInt32((2.0 + wait) * 40.0);
        }

        UpdateSpotting();
        UpdateFatigue();

        recentFire = static_cast<int16_t>(recentFire > kRecentFirePerTick ? recentFire - kRecentFirePerTick : 0);

        if (BattleMap* map = Context().CurrentMap(); map != nullptr && kind != kUnitKindAircraft) {
            if (x < 0.0f || y < 0.0f || x >= map->SizeX() || y >= map->SizeY())
                LeaveMap();
        }

        if (target == nullptr && !areaFire && elevationGoal != 0.0f) {
            elevationGoal = 0.0f;
            gUnitStateChanged = true;
        }

        if (gunElevation != elevationGoal) {
            const float step = target != nullptr && target->kind == kUnitKindAircraft ? kGunElevationStepAtAircraft
                                                                                        : kGunElevationStep;
            if (gunElevation < elevationGoal) {
                gunElevation += step;
                // Overshoot is cut to the goal, so the inequality above ends: 0.9 plus 0.15 stops
                // at a goal of 1.0. The state is flagged on arrival, not at each step.
                if (gunElevation >= elevationGoal) {
                    gunElevation = elevationGoal;
                    gUnitStateChanged = true;
                }
            } else {
                gunElevation -= step;
                if (gunElevation <= elevationGoal) {
                    gunElevation = elevationGoal;
                    gUnitStateChanged = true;
                }
            }
        }
    } else {
        if (spotLevel < kSpotIdentified)
            UpdateSpotting();
        // The counter rises only at the end of Tick, hence the 1: a deadline of 100 is met while
        // it still reads 99.
        if (tickCounter + 1 >= deadlineTick)
            OnDeadline();
        else
            InactiveTick();
    }

    if (gUnitStateChanged)
        RecordState();

    ++tickCounter;
    if (speed != 0.0f)
        lastMovingTick = tickCounter;
}

void Unit::AfterTurnTick(bool onlyIfChanged)
{
    if (inPlay && target != nullptr) {
        const bool drop = keepTarget ? !target->IsPresent() : !target->inPlay;
        if (drop)
            target = nullptr;
    }
    withdrawing = false;
    if (Context().CurrentTick() >= deadlineTick)
        OnDeadline();
    if (!onlyIfChanged || stateChanged)
        RecordState();
    stateChanged = false;
}

float Unit::ScaleValueByQuality(float value)
{
    if (Context().EditorOpen())
        value *= 1.0f - 0.05f * static_cast<float>(valueClass);
    float q = ExperienceFactor(1.0f, false);
    // Squaring widens the effect of quality, the root narrows it: a factor of 0.64 becomes about
    // 0.41 for infantry but 0.8 for other kinds, whereas factors above 1 are squared for both.
    if (kind == kUnitKindInfantry || q > 1.0f)
        q *= q;
    else if (q < 1.0f)
        q = std::sqrt(q);
    return value * q;
}
