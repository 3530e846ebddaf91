#pragma once
// What the battle view and the computer opponent, which are built above the
// battle, give it. The defaults stand for "no view" and "no opponent": the
// battle screen is the strip alone and nobody plans a side.
#include <cstdint>

class Battle;
class BattleEvent;
class FileStream;
class HandleList;
class Pane;
class PString;
class Unit;

class BattleViewHooks {
public:
    virtual ~BattleViewHooks() = default;

    // The 3D view: made when the battle screen opens, shown with the strip,
    // destroyed with it.
    virtual void CreateView(Battle& battle) { (void)battle; }
    virtual void ShowView(Battle& battle, bool show) { (void)battle, (void)show; }
    virtual void DestroyView(Battle& battle) { (void)battle; }
    // The battle panel inside the strip's centre pane; null: the battle
    // makes a plain pane of the panel's size in its place.
    virtual Pane* BuildPanel(Battle& battle, Pane& centre)
    {
        (void)battle, (void)centre;
        return nullptr;
    }
    virtual void RedrawPanel(Battle& battle) { (void)battle; }
    // The map's textures, tinted by the light of the day.
    virtual void LoadMapTextures(Battle& battle, bool reload) { (void)battle, (void)reload; }
    virtual void RefreshInfoSheet(Battle& battle) { (void)battle; }
    virtual void CloseInfoSheet(Battle& battle) { (void)battle; }
    virtual void ClearCameraLock(Battle& battle) { (void)battle; }
    virtual void SetSceneState(Battle& battle, int32_t state) { (void)battle, (void)state; }
    // The unit is about to be deleted.
    virtual void ForgetUnit(Battle& battle, Unit& unit) { (void)battle, (void)unit; }
    virtual void ShowMessage(Battle& battle, const PString& text) { (void)battle, (void)text; }
    // The view's idle step runs the playback once it exists; true when it
    // took the step.
    virtual bool Idle(Battle& battle)
    {
        (void)battle;
        return false;
    }
    // A recorded sound, heard where the viewing side's camera is; and all of
    // them stopped (only the one-shots with the flag).
    virtual void PlayBattleSound(Battle& battle, const BattleEvent& event) { (void)battle, (void)event; }
    virtual void StopBattleSounds(Battle& battle, bool oneShotsOnly) { (void)battle, (void)oneShotsOnly; }
    // The drawn effects and the unit overlays of the scene.
    virtual void DrawEffects(Battle& battle) { (void)battle; }
    virtual void DrawUnitOverlays(Battle& battle) { (void)battle; }
};

class BattleOpponentHooks {
public:
    virtual ~BattleOpponentHooks() = default;

    // Plans a side's orders for the coming action phase.
    virtual void OpponentTurn(Battle& battle, int32_t side) { (void)battle, (void)side; }
    // Arriving units become a new group of the opponent.
    virtual void AddAiGroup(Battle& battle, HandleList& units) { (void)battle, (void)units; }
    // The editor's purchase screen for a side; without an editor the
    // purchase is skipped.
    virtual void OpenPurchase(Battle& battle, int32_t side) { (void)battle, (void)side; }
    // The battle took the opponent's group lists over from a game file: their
    // unit references are resolved here.
    virtual void ResolveAiMemory(Battle& battle) { (void)battle; }
    // The group lists as a game file keeps them; without an opponent there
    // is nothing to keep.
    virtual bool HasAiMemory(Battle& battle)
    {
        (void)battle;
        return false;
    }
    virtual void WriteAiMemory(Battle& battle, FileStream& stream) { (void)battle, (void)stream; }
    // The unit leaves the battle (or its merged half does): it leaves its
    // group.
    virtual void ForgetUnit(Battle& battle, Unit& unit) { (void)battle, (void)unit; }
};

BattleViewHooks& GetBattleViewHooks();
// Null puts the default back.
void SetBattleViewHooks(BattleViewHooks* hooks);
BattleOpponentHooks& GetBattleOpponentHooks();
void SetBattleOpponentHooks(BattleOpponentHooks* hooks);
