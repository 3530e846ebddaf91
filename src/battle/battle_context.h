#pragma once
#include <cstdint>

class BattleEvent;
class BattleEventList;
class BattleMap;
class HandleList;
class ScheduledEffect;
class Unit;
class Vehicle;

// What the events, the timed effects and the playback need of the battle
// that owns them. The battle implements it.
class BattleContext {
public:
    virtual ~BattleContext() = default;

    // --- The battle
    // The action-phase tick the events are recorded at.
    virtual int32_t ActionTick() = 0;
    // Null before the map is loaded.
    virtual BattleMap* Map() = 0;
    // Every unit of both sides, in list order.
    virtual HandleList& Units() = 0;
    virtual BattleEventList& Events() = 0;
    // 0 day, 1 dusk, 2 night.
    virtual int32_t TimeOfDay() = 0;
    // The side index the battle is seen and heard from (0 German).
    virtual int32_t ViewingSide() = 0;
    // Tactical uncertainty (an option): foxholes stay hidden until seen.
    virtual bool TacticalUncertainty() = 0;

    // --- The playback's screen
    // A sound of the sound manager (the GO sound ends the playback).
    virtual void PlaySound(int32_t number, int32_t kind) = 0;
    // A recorded sound, heard where the viewing side hears it.
    virtual void PlayRecordedSound(const BattleEvent& event) = 0;
    // Every sound playing stops.
    virtual void SilenceSounds() = 0;
    // The sound manager's hook, which does nothing.
    virtual void EmptySoundHook() {}
    // The end of the playback: the end-turn button is enabled.
    virtual void EnableEndTurn() = 0;
    // The strip's FORCES and VICTOIRE: those of the turn's start while it
    // plays (the units stand as the turn began after a rewind), those of its
    // end once it has played to the end.
    virtual void ShowTurnFigures(bool ended) = 0;
    virtual void ShowPlayButton(bool shown) = 0;
    virtual void ResetActivityCounter(bool flag) = 0;
    // The clock pane's value, whole seconds; invalidated when it changed.
    virtual void ShowClock(int32_t seconds) = 0;
    // The selection is checked after each playback step; a selected unit
    // refreshes the panel.
    virtual void ValidateSelection() = 0;
    // A selected unit the viewer no longer sees is deselected.
    virtual void DeselectUnseen() = 0;
    // The battle panel shows the units as they now stand.
    virtual void RefreshPanel() = 0;
    virtual bool IsShiftDown() = 0;
    // A rewind with the renderer set up hides the cursor and the scene, and
    // shows them again with two frames after it.
    virtual void BeginRewindDisplay() = 0;
    virtual void EndRewindDisplay() = 0;
};

// What the battle asks of the unit rules; UnitRuleHooks gives the game's
// answers.
class BattleUnitHooks {
public:
    virtual ~BattleUnitHooks() = default;

    // The recent fire a blast raises, a 16-bit value the unit lowers as it
    // ticks and its hearing suffers from.
    virtual int32_t RecentFire(Unit& unit) = 0;
    virtual void SetRecentFire(Unit& unit, int32_t value) = 0;
    // The playback starts again from the start of the turn.
    virtual void ResetPlaybackCounters(Unit& unit) = 0;
    // The playback is over: the unit takes its final pose.
    virtual void SettleAfterPlayback(Unit& unit) = 0;

    // Where a shell meets a vehicle: the hit kind and facing; true when the
    // plates were hit and the hit is to be applied.
    virtual bool DetermineHitLocation(Vehicle& vehicle, ScheduledEffect& effect, int32_t& hitKind, int32_t& facing) = 0;
    // The hit's damage; the vehicle sets the outcome bytes through the
    // units' services.
    virtual void TakeEventHit(Vehicle& vehicle, ScheduledEffect& effect, int32_t hitKind, int32_t facing,
                              uint8_t outcome[7]) = 0;
    virtual void CheckRunningGearHit(Vehicle& vehicle, float threat, int32_t hitKind, float factor) = 0;
    // Infantry leaves a building about to fall.
    virtual void Retreat(Unit& infantry) = 0;
    // The playback of a recorded hit: the vehicle's hit report.
    virtual void LoadHitReport(Vehicle& vehicle, const BattleEvent& event) = 0;
};

// The game's answers: the unit classes' own rules. Tests derive from it to
// watch or steer one rule.
class UnitRuleHooks : public BattleUnitHooks {
public:
    int32_t RecentFire(Unit& unit) override;
    void SetRecentFire(Unit& unit, int32_t value) override;
    void ResetPlaybackCounters(Unit& unit) override;
    void SettleAfterPlayback(Unit& unit) override;
    bool DetermineHitLocation(Vehicle& vehicle, ScheduledEffect& effect, int32_t& hitKind, int32_t& facing) override;
    void TakeEventHit(Vehicle& vehicle, ScheduledEffect& effect, int32_t hitKind, int32_t facing,
                      uint8_t outcome[7]) override;
    void CheckRunningGearHit(Vehicle& vehicle, float threat, int32_t hitKind, float factor) override;
    void Retreat(Unit& infantry) override;
    void LoadHitReport(Vehicle& vehicle, const BattleEvent& event) override;
};

BattleUnitHooks& GetBattleUnitHooks();
// Null puts the game's answers back.
void SetBattleUnitHooks(BattleUnitHooks* hooks);
