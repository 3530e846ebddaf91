#pragma once
// What the battle, the units below it and the map ask of the battlefield
// view, which is built above the battle: one interface, installed by one
// call. NullBattleView stands for "no view": the battle screen is the strip
// alone, nothing moves, no menu, sheet or overlay is open, no texture is
// loaded. Tests and the headless battle runner compute turns without one.
#include <cstdint>

#include "map/map_view_hooks.h"
#include "units/unit_services.h"

class Battle;
class BattleEvent;
class Pane;
class PString;
class Unit;

class BattleView : public UnitViewHooks {
public:
    // --- The view and its screen
    // Made when the battle screen opens, shown with the strip, destroyed
    // with it.
    virtual void CreateView(Battle& battle) = 0;
    virtual void ShowView(Battle& battle, bool show) = 0;
    virtual void DestroyView(Battle& battle) = 0;
    // The view exists, and is on screen.
    virtual bool HasBattleView() = 0;
    virtual bool IsBattleViewVisible() = 0;
    // 0 nothing drawn, 1 the view's background only, 2 the scene drawn.
    virtual void SetSceneState(Battle& battle, int32_t state) = 0;
    // The view settings changed: the scene is built again.
    virtual void MarkViewDirty() = 0;
    // Each idle frame of the battle screen the view takes its own step
    // first; true when it took the battle's step too.
    virtual bool IdleFrame(Battle& battle) = 0;
    // The unit is about to be deleted: every reference to it goes.
    virtual void ForgetUnit(Battle& battle, Unit& unit) = 0;
    virtual void ClearHoveredUnit() = 0;

    // --- Textures. The map's are tinted by the light of the day; the map
    // asks for single pictures itself.
    virtual void LoadMapTextures(Battle& battle, bool reload) = 0;
    // The battle panel's unit icons.
    virtual void LoadUnitIcons(Battle& battle) = 0;

    // --- The panel, messages and the chat line
    // The battle panel inside the strip's centre pane; null: the battle
    // makes a plain pane of the panel's size in its place.
    virtual Pane* BuildPanel(Battle& battle, Pane& centre) = 0;
    virtual void RedrawBattlePanel(Battle& battle) = 0;
    virtual void ShowVictoryBalance(Battle& battle, float german, float allied) = 0;
    // A transient message over the view.
    virtual void ShowViewMessage(Battle& battle, const PString& text) = 0;
    // A TCP/IP game's chat line.
    virtual bool HasChatLine() = 0;
    virtual void ShowChatLine() = 0;

    // --- Sounds: a recorded one, heard where the viewing side's camera is;
    // and all of them stopped (only the one-shots with the flag).
    virtual void PlayBattleSound(Battle& battle, const BattleEvent& event) = 0;
    virtual void StopBattleSounds(Battle& battle, bool oneShotsOnly) = 0;
    // A unit's sound outside the action phase, played at once where the
    // unit is: the engine loops (types 3 and 12) loop; and those loops of
    // the vehicle stopped.
    virtual void PlayUnitSoundAt(Battle& battle, int32_t number, int32_t kind, Unit* unit, float x, float y,
                                 float z) = 0;
    virtual void StopLoopSoundsOf(Battle& battle, Unit& unit) = 0;

    // --- The scene's drawn effects and unit overlays
    virtual void DrawEffects(Battle& battle) = 0;
    virtual void DrawUnitOverlays(Battle& battle) = 0;

    // --- Camera
    virtual void RotateCamera(float amount) = 0;
    // Directions as the arrow keys: 1 left, 2 right, 3 up, 4 down.
    virtual void StepCamera(int32_t direction, float amount) = 0;
    virtual void StepCameraHeight(bool up) = 0;
    virtual void TurnCamera(float degrees) = 0;
    virtual void SetCameraHeight(int32_t level) = 0;
    virtual void KeypadCameraKey(uint8_t key) = 0;
    virtual void LockCameraOnUnit(Unit* unit) = 0;
    virtual void ClearCameraLock(Battle& battle) = 0;
    // Null when the camera follows nobody.
    virtual Unit* LockedUnit() = 0;
    virtual void BringPointIntoView(float x, float y) = 0;
    // The ground point under the cursor; false when there is none.
    virtual bool CursorPoint(float& x, float& y) = 0;

    // --- Orders menu and group
    virtual bool HasOpenOrdersMenu() = 0;
    virtual void OpenOrdersMenu(Unit& unit) = 0;
    virtual void ChooseOrdersMenuRow(int32_t command) = 0;
    virtual void DeleteOrdersMenu() = 0;
    virtual void SendKeyToOrdersMenu(uint8_t key) = 0;
    // A pending smoke target of the targeting modes is dropped.
    virtual void ClearPendingSmokeTarget() = 0;
    // The unit belongs to the group the player selected.
    virtual bool HasGroupMark(const Unit& unit) = 0;
    // Asks the player whether the vehicle's main gun is to be used on its
    // new target; the answer comes back through Vehicle::SetMainGunFlag.
    virtual void AskMainGunUse(Unit& vehicle) = 0;

    // --- Information sheet and key help
    virtual void ToggleInfoSheet() = 0;
    // Only while a sheet is open.
    virtual void ToggleInfoSheetPage() = 0;
    virtual void RefreshInfoSheet(Battle& battle) = 0;
    virtual void CloseInfoSheet(Battle& battle) = 0;
    // The key-help overlay goes before a message box.
    virtual void CloseKeyHelpOverlay() = 0;
};

class NullBattleView : public NoViewAnswers<BattleView> {
public:
    void CreateView(Battle& battle) override { (void)battle; }
    void ShowView(Battle& battle, bool show) override { (void)battle, (void)show; }
    void DestroyView(Battle& battle) override { (void)battle; }
    bool HasBattleView() override { return false; }
    bool IsBattleViewVisible() override { return false; }
    void SetSceneState(Battle& battle, int32_t state) override { (void)battle, (void)state; }
    void MarkViewDirty() override {}
    bool IdleFrame(Battle& battle) override
    {
        (void)battle;
        return false;
    }
    void ForgetUnit(Battle& battle, Unit& unit) override { (void)battle, (void)unit; }
    void ClearHoveredUnit() override {}
    void LoadMapTextures(Battle& battle, bool reload) override { (void)battle, (void)reload; }
    void LoadUnitIcons(Battle&) override {}
    Pane* BuildPanel(Battle& battle, Pane& centre) override
    {
        (void)battle, (void)centre;
        return nullptr;
    }
    void RedrawBattlePanel(Battle& battle) override { (void)battle; }
    void ShowVictoryBalance(Battle& battle, float german, float allied) override
    {
        (void)battle, (void)german, (void)allied;
    }
    void ShowViewMessage(Battle& battle, const PString& text) override { (void)battle, (void)text; }
    bool HasChatLine() override { return false; }
    void ShowChatLine() override {}
    void PlayBattleSound(Battle& battle, const BattleEvent& event) override { (void)battle, (void)event; }
    void StopBattleSounds(Battle& battle, bool oneShotsOnly) override { (void)battle, (void)oneShotsOnly; }
    void PlayUnitSoundAt(Battle& battle, int32_t number, int32_t kind, Unit* unit, float x, float y, float z) override
    {
        (void)battle, (void)number, (void)kind, (void)unit, (void)x, (void)y, (void)z;
    }
    void StopLoopSoundsOf(Battle& battle, Unit& unit) override { (void)battle, (void)unit; }
    void DrawEffects(Battle& battle) override { (void)battle; }
    void DrawUnitOverlays(Battle& battle) override { (void)battle; }
    void RotateCamera(float amount) override { (void)amount; }
    void StepCamera(int32_t direction, float amount) override { (void)direction, (void)amount; }
    void StepCameraHeight(bool up) override { (void)up; }
    void TurnCamera(float degrees) override { (void)degrees; }
    void SetCameraHeight(int32_t level) override { (void)level; }
    void KeypadCameraKey(uint8_t key) override { (void)key; }
    void LockCameraOnUnit(Unit* unit) override { (void)unit; }
    void ClearCameraLock(Battle& battle) override { (void)battle; }
    Unit* LockedUnit() override { return nullptr; }
    void BringPointIntoView(float x, float y) override { (void)x, (void)y; }
    bool CursorPoint(float& x, float& y) override
    {
        x = y = 0.0f;
        return false;
    }
    bool HasOpenOrdersMenu() override { return false; }
    void OpenOrdersMenu(Unit& unit) override { (void)unit; }
    void ChooseOrdersMenuRow(int32_t command) override { (void)command; }
    void DeleteOrdersMenu() override {}
    void SendKeyToOrdersMenu(uint8_t key) override { (void)key; }
    void ClearPendingSmokeTarget() override {}
    bool HasGroupMark(const Unit& unit) override
    {
        (void)unit;
        return false;
    }
    void AskMainGunUse(Unit& vehicle) override { (void)vehicle; }
    void ToggleInfoSheet() override {}
    void ToggleInfoSheetPage() override {}
    void RefreshInfoSheet(Battle& battle) override { (void)battle; }
    void CloseInfoSheet(Battle& battle) override { (void)battle; }
    void CloseKeyHelpOverlay() override {}
};

BattleView& GetBattleView();
// Installs the view for the battle, the units and the map at once; null
// puts "no view" back.
void SetBattleView(BattleView* view);
