#pragma once
// What the battle, the units below it and the map ask of the battlefield
// view, which is built above the battle: one interface, installed by one
// call. The defaults stand for "no view": the battle screen is the strip
// alone, nothing moves, no menu, sheet or overlay is open, no texture is
// loaded. Tests and the headless battle runner compute turns without one.
#include <cstdint>

#include "map/map_services.h"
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
    virtual void CreateView(Battle& battle) { (void)battle; }
    virtual void ShowView(Battle& battle, bool show) { (void)battle, (void)show; }
    virtual void DestroyView(Battle& battle) { (void)battle; }
    // The view exists, and is on screen.
    virtual bool HasBattleView() { return false; }
    virtual bool IsBattleViewVisible() { return false; }
    // 0 nothing drawn, 1 the view's background only, 2 the scene drawn.
    virtual void SetSceneState(Battle& battle, int32_t state) { (void)battle, (void)state; }
    // The view settings changed: the scene is built again.
    virtual void MarkViewDirty() {}
    // The view's idle step runs the playback once it exists; true when it
    // took the step.
    virtual bool Idle(Battle& battle)
    {
        (void)battle;
        return false;
    }
    // The unit is about to be deleted: every reference to it goes.
    virtual void ForgetUnit(Battle& battle, Unit& unit) { (void)battle, (void)unit; }
    virtual void ClearHoveredUnit() {}

    // --- Textures. The map's are tinted by the light of the day; the map
    // asks for single pictures through the battle.
    virtual void LoadMapTextures(Battle& battle, bool reload) { (void)battle, (void)reload; }
    virtual MapTexture LoadTexture(int32_t picture)
    {
        (void)picture;
        return nullptr;
    }
    // The detailed variant of a picture.
    virtual MapTexture LoadDetailedTexture(int32_t picture)
    {
        (void)picture;
        return nullptr;
    }
    virtual void ReleaseTexture(MapTexture texture) { (void)texture; }
    // The battle panel's unit icons.
    virtual void LoadUnitIcons() {}
    virtual int32_t ScreenWidth() { return 640; }

    // --- The panel, messages and the chat line
    // The battle panel inside the strip's centre pane; null: the battle
    // makes a plain pane of the panel's size in its place.
    virtual Pane* BuildPanel(Battle& battle, Pane& centre)
    {
        (void)battle, (void)centre;
        return nullptr;
    }
    virtual void RedrawPanel(Battle& battle) { (void)battle; }
    virtual void ShowVictoryBalance(Battle& battle, float german, float allied)
    {
        (void)battle, (void)german, (void)allied;
    }
    // A transient message over the view.
    virtual void ShowViewMessage(Battle& battle, const PString& text) { (void)battle, (void)text; }
    // A TCP/IP game's chat line.
    virtual bool HasChatLine() { return false; }
    virtual void ShowChatLine() {}

    // --- Sounds: a recorded one, heard where the viewing side's camera is;
    // and all of them stopped (only the one-shots with the flag).
    virtual void PlayBattleSound(Battle& battle, const BattleEvent& event) { (void)battle, (void)event; }
    virtual void StopBattleSounds(Battle& battle, bool oneShotsOnly) { (void)battle, (void)oneShotsOnly; }
    // A unit's sound outside the action phase, played at once where the
    // unit is: the engine loops (types 3 and 12) loop; and those loops of
    // the vehicle stopped.
    virtual void PlayUnitSound(Battle& battle, int32_t number, int32_t kind, Unit* unit, float x, float y, float z)
    {
        (void)battle, (void)number, (void)kind, (void)unit, (void)x, (void)y, (void)z;
    }
    virtual void StopUnitLoopSounds(Battle& battle, Unit& unit) { (void)battle, (void)unit; }

    // --- The scene's drawn effects and unit overlays
    virtual void DrawEffects(Battle& battle) { (void)battle; }
    virtual void DrawUnitOverlays(Battle& battle) { (void)battle; }

    // --- Camera
    virtual void RotateCamera(float amount) { (void)amount; }
    // Directions as the arrow keys: 1 left, 2 right, 3 up, 4 down.
    virtual void StepCamera(int32_t direction, float amount) { (void)direction, (void)amount; }
    virtual void StepCameraHeight(bool up) { (void)up; }
    virtual void TurnCamera(float degrees) { (void)degrees; }
    virtual void SetCameraHeight(int32_t level) { (void)level; }
    virtual void KeypadCameraKey(uint8_t key) { (void)key; }
    // The camera goes back to its first height step (a new map).
    virtual void ResetCameraStep() {}
    virtual void LockCameraOnUnit(Unit* unit) { (void)unit; }
    virtual void ClearCameraLock(Battle& battle) { (void)battle; }
    // Null when the camera follows nobody.
    virtual Unit* LockedUnit() { return nullptr; }
    virtual void BringPointIntoView(float x, float y) { (void)x, (void)y; }
    // The ground point under the cursor; false when there is none.
    virtual bool CursorPoint(float& x, float& y)
    {
        x = y = 0.0f;
        return false;
    }

    // --- Orders menu and group
    virtual bool HasOpenOrdersMenu() { return false; }
    virtual void OpenOrdersMenu(Unit& unit) { (void)unit; }
    virtual void ChooseOrdersMenuRow(int32_t command) { (void)command; }
    virtual void DeleteOrdersMenu() {}
    virtual void SendKeyToOrdersMenu(uint8_t key) { (void)key; }
    // A pending smoke target of the targeting modes is dropped.
    virtual void ClearPendingSmokeTarget() {}
    // The unit belongs to the group the player selected.
    virtual bool HasGroupMark(const Unit& unit)
    {
        (void)unit;
        return false;
    }
    // Whether the vehicle's main gun is to be used on its new target; the
    // answer comes back through Vehicle::SetMainGunFlag.
    virtual void AskMainGunQuestion(Unit& vehicle) { (void)vehicle; }

    // --- Information sheet and key help
    virtual void ToggleInfoSheet() {}
    // Only while a sheet is open.
    virtual void ToggleInfoSheetPage() {}
    virtual void RefreshInfoSheet(Battle& battle) { (void)battle; }
    virtual void CloseInfoSheet(Battle& battle) { (void)battle; }
    // The key-help overlay over the view; null when there is no view. The
    // overlay calls BattleMap::KeyHelpClosed when it goes.
    virtual Pane* OpenKeyHelpOverlay() { return nullptr; }
    // It goes before a message box.
    virtual void CloseKeyHelpOverlay() {}
};

BattleView& GetBattleView();
// Installs the view for the battle, the units and the map at once; null
// puts the default back.
void SetBattleView(BattleView* view);
