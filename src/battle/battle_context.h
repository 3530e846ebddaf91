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
// that owns them. The battle implements it; the defaults of the screen calls
// mean "no screen".
class BattleContext {
public:
    virtual ~BattleContext() = default;

    // --- The battle
    // The action-phase tick.
    virtual int32_t CurrentTick() = 0;
    // Null before the map is loaded.
    virtual BattleMap* Map() = 0;
    // Every unit of both sides, in list order.
    virtual HandleList& Units() = 0;
    virtual BattleEventList& Events() = 0;
    // 0 day, 1 dusk, 2 night.
    virtual int32_t TimeOfDay() { return 0; }
    // The side index this machine plays (0 German).
    virtual int32_t LocalSide() { return 0; }
    // Tactical uncertainty (an option): foxholes stay hidden until seen.
    virtual bool TacticalUncertainty() { return false; }

    // --- The playback's screen
    // A sound of the sound manager (the GO sound ends the playback).
    virtual void PlaySound(int32_t number, int32_t kind) { (void)number, (void)kind; }
    // A recorded sound, heard where the viewing side hears it.
    virtual void PlayBattleSound(const BattleEvent& event) { (void)event; }
    virtual void StopBattleSounds() {}
    // The sound manager's hook, which does nothing.
    virtual void EmptySoundHook() {}
    // The end of the playback: the end-turn button is enabled.
    virtual void EnableEndTurn() {}
    virtual void ShowPlayButton(bool shown) { (void)shown; }
    virtual void ResetActivityCounter(bool flag) { (void)flag; }
    // The clock pane's value, whole seconds; invalidated when it changed.
    virtual void ShowClock(int32_t seconds) { (void)seconds; }
    // The selection is checked after each playback step; a selected unit
    // refreshes the panel.
    virtual void ValidateSelection() {}
    // A selected unit the viewer no longer sees is deselected.
    virtual void DeselectUnseen() {}
    virtual void RedrawPanel() {}
    virtual bool IsShiftDown() { return false; }
    // A rewind with the renderer set up hides the cursor and the scene, and
    // shows them again with two frames after it.
    virtual void BeginRewindDisplay() {}
    virtual void EndRewindDisplay() {}
};

// What the battle asks of the unit rules. The defaults are the game's: they
// call the unit classes; tests install their own to watch or steer a rule.
class BattleUnitHooks {
public:
    virtual ~BattleUnitHooks() = default;

    // The blast shock, a 16-bit value the unit lowers as it ticks.
    virtual int32_t BlastShock(Unit& unit);
    virtual void SetBlastShock(Unit& unit, int32_t shock);
    // The playback starts again from the start of the turn.
    virtual void ResetPlaybackCounters(Unit& unit);
    // The playback is over: the unit takes its final pose.
    virtual void SettleAfterPlayback(Unit& unit);

    // Where a shell meets a vehicle: the hit kind and facing; true when the
    // plates were hit and the hit is to be applied.
    virtual bool DetermineHitLocation(Vehicle& vehicle, ScheduledEffect& effect, int32_t& hitKind, int32_t& facing);
    // The hit's damage; the vehicle sets the outcome bytes through the
    // units' services.
    virtual void TakeEventHit(Vehicle& vehicle, ScheduledEffect& effect, int32_t hitKind, int32_t facing,
                              uint8_t outcome[7]);
    virtual void CheckRunningGearHit(Vehicle& vehicle, float threat, int32_t hitKind, float factor);
    // Infantry leaves a building about to fall.
    virtual void Retreat(Unit& infantry);
    // The playback of a recorded hit: the vehicle's hit report.
    virtual void LoadHitReport(Vehicle& vehicle, const BattleEvent& event);
};

BattleUnitHooks& GetBattleUnitHooks();
// Null puts the defaults back.
void SetBattleUnitHooks(BattleUnitHooks* hooks);
