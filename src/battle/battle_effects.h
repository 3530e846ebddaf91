#pragma once
#include <cstdint>

#include "foundation/handle_list.h"
#include "units/battle_records.h"

class BattleContext;
class BattleMap;
class Unit;

// A shot's strength as the area effect spreads it; with the flag the shell
// is taken as high explosive. out (when given) receives the second value.
float ThreatValue(const ScheduledEffect& effect, bool asHighExplosive, int32_t* out);

// A smoke source as a smoke-start event describes it, added to the map.
void AddSmokeSourceFromEvent(BattleMap& map, const BattleEvent& event);

// For tests: while enabled, an area effect works out the exposure of every
// unit it passes over as too far off for cover to bring it nearer, and
// counts those passed over and those the effect would have reached after all.
struct AreaExposureCheck {
    bool enabled = false;
    uint64_t passedOver = 0;
    uint64_t mismatches = 0;
};
extern AreaExposureCheck gAreaExposureCheck;

// The timed effects of the action phase: shots that land later, blasts,
// craters, fires and smoke. The owner resolves the due effects each tick;
// what is still waiting when it goes is deleted unresolved.
class BattleEffects {
public:
    explicit BattleEffects(BattleContext& battle);
    ~BattleEffects();
    BattleEffects(const BattleEffects&) = delete;
    BattleEffects& operator=(const BattleEffects&) = delete;

    // A new effect due delay ticks from now; the caller fills the rest. A
    // smoke start waits apart until the next JoinScheduled, so that one
    // scheduled while effects resolve is not resolved in the same pass.
    ScheduledEffect* Schedule(Unit* source, Unit* target, int32_t delay, uint8_t sideByte, bool smokeStart);
    // Resolves every pending effect due by the tick, in list order, and
    // deletes it.
    void ResolveDue(int32_t tick);
    // The smoke starts scheduled since join the pending effects.
    void JoinScheduled();
    bool HasPending() const { return pending_.Count() > 0; }
    // The end of the phase: pending effects go unresolved. Smoke starts
    // scheduled late stay for the next phase.
    void DropPending() { pending_.Clear(true); }
    OrderedHandleList& Pending() { return pending_; }
    OrderedHandleList& Scheduled() { return scheduled_; }

    void Resolve(ScheduledEffect& effect);
    void ApplyAreaEffect(ScheduledEffect& effect);
    // Raises the recent fire of infantry and vehicles near the point.
    void ApplyBlast(int32_t strength, float x, float y);
    // The first armoured unit in play the impact point lies on.
    Unit* FindUnitHit(const ScheduledEffect& effect);

    // Smoke at a point; a size of 0 or less asks for the default.
    void AddSmoke(float x, float y, float size);
    // Every 40 ticks of the phase: sources run down and expire.
    void AgeSmokeSources();
    // After the phase: every source's remaining time as an event.
    void RecordSmokeStates();
    // The ricochets of a shell that did not get through.
    void AddImpactScatter(const BattleEvent& shot, bool large);

    // The seven outcome bytes of the last hit, as the vehicle model filled
    // them.
    const uint8_t* HitOutcome() const { return hitOutcome_; }
    // The vehicle model sets them, by index 0..6, while a hit resolves.
    void SetHitOutcome(int32_t index, bool value)
    {
        if (index >= 0 && index < 7)
            hitOutcome_[index] = value ? 1 : 0;
    }

private:
    struct AreaParams;
    void AreaEffectOnUnit(Unit& unit, const AreaParams& p);
    // The most the unit's exposure to the effect can be; 0 when not known.
    static float ExposureCeiling(Unit& unit, const AreaParams& p);
    void TrackShot(ScheduledEffect& effect);
    void ResolveHitUnit(ScheduledEffect& effect);
    BattleEvent* NewEvent(int32_t offset);

    BattleContext& battle_;
    OrderedHandleList pending_;
    OrderedHandleList scheduled_;
    uint8_t hitOutcome_[7] = {};
};
