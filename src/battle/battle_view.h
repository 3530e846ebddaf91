#pragma once
// What the battle, the units below it and the map ask of the battlefield
// view, which is built above the battle: one interface, installed by one
// call. NullBattleView stands for "no view": the battle screen is the strip
// alone, nothing moves, no menu, sheet or overlay is open, no texture is
// loaded. Tests and the headless battle runner compute turns without one.
#include <cstdint>

#include "foundation/pstring.h"
#include "map/map_view_hooks.h"
#include "units/unit_services.h"

class Battle;
class BattleEvent;
class PString;
class Unit;

// What the results screen shows, worked out by the battle: a column per
// side, the attacker's first, and the outcome under them.
struct ResultsScreenTexts {
    static constexpr int32_t kMaxRows = 7;
    struct Column {
        PString255 header;
        int32_t rowCount = 0;
        PString255 rows[kMaxRows];
        // The men still fit, and the score of a lone battle.
        bool fitShown = false;
        PString255 fit;
        bool scoreShown = false;
        PString255 score;
    };
    Column columns[2];
    PString255 outcome;
    PString255 secondLine;
    PString255 endedLine;
    // The operation's title over an operation that ended.
    bool operationTitle = false;
    // "Look at the map" besides "close".
    bool mapButton = false;
    // A network game: how to chat under the results.
    bool chatHint = false;
};

// The controls of the strip that come and go with the turn's state.
enum class StripControl : int32_t {
    kGo,
    kPlayback,
    kPlay,
};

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
    // A command of the strip's camera buttons; false for any other.
    virtual bool HandleCameraButton(int32_t command) = 0;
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

    // --- The battle screen around the view. The strip along its foot (the
    // panel, the camera buttons, GO, the playback buttons with the end-turn
    // lamp and the clock, the progress of the computation), the results
    // screen, the screen's pictures and what the battle shows while it
    // computes. Without a screen none is built and each answer is "none".
    // For a screen of w x h pixels; 0 x 0: the program's screen.
    virtual void BuildStrip(Battle& battle, int32_t w, int32_t h) = 0;
    virtual void CloseStrip(Battle& battle) = 0;
    virtual bool HasStrip(Battle& battle) = 0;
    virtual bool IsStripVisible(Battle& battle) = 0;
    virtual void ShowStrip(Battle& battle, bool show) = 0;
    // The strip takes input only in the orders phase and the playback.
    virtual void EnableStrip(Battle& battle, bool enabled) = 0;
    virtual void ShowStripControl(Battle& battle, StripControl control, bool shown) = 0;
    virtual bool IsStripControlVisible(Battle& battle, StripControl control) = 0;
    virtual void EnableEndTurn(Battle& battle, bool enabled) = 0;
    // The playback clock in whole seconds.
    virtual void ShowClock(Battle& battle, int32_t seconds) = 0;
    virtual void ShowProgress(Battle& battle, bool shown) = 0;
    // The computation has reached the tick; forced: drawn even unchanged.
    virtual void SetProgress(Battle& battle, int32_t tick, bool forced) = 0;
    // Each idle frame: the end-turn lamp blinks.
    virtual void StepStrip(Battle& battle) = 0;

    // Shown again replaces the old one.
    virtual void ShowResults(Battle& battle, const ResultsScreenTexts& texts) = 0;
    // Hidden while the player looks at the map.
    virtual void SetResultsVisible(Battle& battle, bool visible) = 0;
    virtual void DeleteResults(Battle& battle) = 0;

    // The battle screen's pictures and the orders menus'; released with the
    // other graphics.
    virtual void LoadScreenPictures(Battle& battle) = 0;
    virtual void ReleaseScreenPictures(Battle& battle) = 0;
    virtual void LoadOrderPictures(Battle& battle) = 0;
    virtual void ReleaseOrderPictures(Battle& battle) = 0;
    // Every picture and pane the screen still holds of a battle that goes.
    virtual void ForgetScreen(Battle& battle) = 0;
    // The light of the time of day (0 day, 1 dusk, 2 night) while the
    // graphics load, and full light after.
    virtual void SetLoadingLight(int32_t timeOfDay) = 0;
    virtual void ResetLoadingLight() = 0;
    // Texture memory ran out while loading: the reduction level now in force.
    virtual bool TakeTextureShortage(int32_t& level) = 0;

    // --- The screen while the battle computes
    // Everything off the screen; deleteChildren: the panes go too.
    virtual void BlankScreen(bool deleteChildren) = 0;
    virtual void ShowLoadingScreen() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void DrawFrames(int32_t count) = 0;
    // Both buffers drawn before a long computation; false when there is no
    // screen to draw.
    virtual bool RedrawBothBuffers() = 0;
    virtual bool IsShiftDown() = 0;
    virtual void Beep() = 0;
    // The scene is not drawn while the turn is taken back and applied again.
    virtual void BeginRewindDisplay(Battle& battle) = 0;
    virtual void EndRewindDisplay(Battle& battle) = 0;
    // The window that shows the computer planning: progress from 0 to 1,
    // drawn as the player sees the battle.
    virtual void OpenOpponentProgress(Battle& battle) = 0;
    virtual void ShowOpponentProgress(Battle& battle, float progress) = 0;
    virtual void CloseOpponentProgress(Battle& battle) = 0;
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
    bool HandleCameraButton(int32_t command) override
    {
        (void)command;
        return false;
    }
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

    void BuildStrip(Battle& battle, int32_t w, int32_t h) override { (void)battle, (void)w, (void)h; }
    void CloseStrip(Battle& battle) override { (void)battle; }
    bool HasStrip(Battle& battle) override
    {
        (void)battle;
        return false;
    }
    bool IsStripVisible(Battle& battle) override
    {
        (void)battle;
        return false;
    }
    void ShowStrip(Battle& battle, bool show) override { (void)battle, (void)show; }
    void EnableStrip(Battle& battle, bool enabled) override { (void)battle, (void)enabled; }
    void ShowStripControl(Battle& battle, StripControl control, bool shown) override
    {
        (void)battle, (void)control, (void)shown;
    }
    bool IsStripControlVisible(Battle& battle, StripControl control) override
    {
        (void)battle, (void)control;
        return false;
    }
    void EnableEndTurn(Battle& battle, bool enabled) override { (void)battle, (void)enabled; }
    void ShowClock(Battle& battle, int32_t seconds) override { (void)battle, (void)seconds; }
    void ShowProgress(Battle& battle, bool shown) override { (void)battle, (void)shown; }
    void SetProgress(Battle& battle, int32_t tick, bool forced) override { (void)battle, (void)tick, (void)forced; }
    void StepStrip(Battle& battle) override { (void)battle; }
    void ShowResults(Battle& battle, const ResultsScreenTexts& texts) override { (void)battle, (void)texts; }
    void SetResultsVisible(Battle& battle, bool visible) override { (void)battle, (void)visible; }
    void DeleteResults(Battle& battle) override { (void)battle; }
    void LoadScreenPictures(Battle& battle) override { (void)battle; }
    void ReleaseScreenPictures(Battle& battle) override { (void)battle; }
    void LoadOrderPictures(Battle& battle) override { (void)battle; }
    void ReleaseOrderPictures(Battle& battle) override { (void)battle; }
    void ForgetScreen(Battle& battle) override { (void)battle; }
    void SetLoadingLight(int32_t timeOfDay) override { (void)timeOfDay; }
    void ResetLoadingLight() override {}
    bool TakeTextureShortage(int32_t& level) override
    {
        level = 0;
        return false;
    }
    void BlankScreen(bool deleteChildren) override { (void)deleteChildren; }
    void ShowLoadingScreen() override {}
    void SetCursorVisible(bool visible) override { (void)visible; }
    void DrawFrames(int32_t count) override { (void)count; }
    bool RedrawBothBuffers() override { return false; }
    bool IsShiftDown() override { return false; }
    void Beep() override {}
    void BeginRewindDisplay(Battle& battle) override { (void)battle; }
    void EndRewindDisplay(Battle& battle) override { (void)battle; }
    void OpenOpponentProgress(Battle& battle) override { (void)battle; }
    void ShowOpponentProgress(Battle& battle, float progress) override { (void)battle, (void)progress; }
    void CloseOpponentProgress(Battle& battle) override { (void)battle; }
};

BattleView& GetBattleView();
// Installs the view for the battle, the units and the map at once; null
// puts "no view" back.
void SetBattleView(BattleView* view);
