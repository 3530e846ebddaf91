#pragma once
// The battlefield view as the battle, the units and the map see it: it
// answers for the current battle's map through that map's BattleMapView.
#include <memory>
#include <vector>

#include "battle/battle_view.h"
#include "units/infantry/infantry_figure_unit.h"
#include "view/battle_map_view.h"
#include "view/battle_strip.h"
#include "view/view_sounds.h"

class GameBattleView : public WithBattleScreen<BattleView> {
public:
    GameBattleView();
    ~GameBattleView() override;

    // The view state of the battle's map, made on first need; null while the
    // battle has no map.
    BattleMapView* For(Battle& battle);
    // The current battle's; null without one.
    BattleMapView* Current();

    void CreateView(Battle& battle) override;
    void ShowView(Battle& battle, bool show) override;
    void DestroyView(Battle& battle) override;
    bool HasBattleView() override;
    bool IsBattleViewVisible() override;
    void SetSceneState(Battle& battle, int32_t state) override;
    void ForgetUnit(Battle& battle, Unit& unit) override;
    void ClearHoveredUnit() override;
    // The settings changed: the current map's scene is built again.
    void MarkViewDirty() override;
    // The map's pick pass found a building or bridge under the cursor.
    void RecordPickedFeature(MapFeature& feature) override;
    // The width the map's camera set is chosen for.
    int32_t ScreenWidth() override;
    // A new map: the camera goes back to its first height step.
    void ResetCameraStep() override;

    // --- Camera
    void RotateCamera(float amount) override;
    void StepCamera(int32_t direction, float amount) override;
    void StepCameraHeight(bool up) override;
    void TurnCamera(float degrees) override;
    void SetCameraHeight(int32_t level) override;
    void KeypadCameraKey(uint8_t key) override;
    void LockCameraOnUnit(Unit* unit) override;
    void ClearCameraLock(Battle& battle) override;
    Unit* LockedUnit() override;
    void BringPointIntoView(float x, float y) override;
    // Where the last pick met the ground.
    bool CursorPoint(float& x, float& y) override;
    int32_t CameraHeightStep() override;
    float DetailFactorAt(float x, float y) override;
    float ProjectedScaleAt(float x, float y, float z) override;

    // --- Lines over the ground and labels
    void SelectLineStyle(int32_t style) override;
    void DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2, float z2) override;
    void DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind, const PString* second,
                           int32_t secondKind) override;
    // --- The 3D scene's answers (scene_answers.cpp)
    void LoadMapTextures(Battle& battle, bool reload) override;
    MapTexture LoadTexture(int32_t picture) override;
    MapTexture LoadDetailedTexture(int32_t picture) override;
    MapTexture LoadFullDetailTexture(int32_t picture) override;
    void ReleaseTexture(MapTexture texture) override;
    void DrawEffects(Battle& battle) override;
    void DrawUnitOverlays(Battle& battle) override;

    // --- Positional sounds (view_sounds.cpp)
    void PlayBattleSound(Battle& battle, const BattleEvent& event) override;
    void StopBattleSounds(Battle& battle, bool oneShotsOnly) override;
    void PlayUnitSoundAt(Battle& battle, int32_t number, int32_t kind, Unit* unit, float x, float y, float z) override;
    void StopLoopSoundsOf(Battle& battle, Unit& unit) override;
    // Keeps the sounds in step with the camera; the battle takes its step.
    bool IdleFrame(Battle& battle) override;
    ViewSounds& Sounds() { return sounds_; }
    void DrawObjectiveFlag(float x, float y, int32_t kind) override;
    bool EyeOfLastFrame(float& x, float& y, float& z) override;
    int32_t SideNationality(SideIndex side) override;
    bool HardwareDevice() override;
    void DrawAttachedFlames(float x, float y, float halfWidth, float height) override;

    // --- Information sheet
    void ToggleInfoSheet() override;
    void ToggleInfoSheetPage() override;
    void RefreshInfoSheet(Battle& battle) override;
    void CloseInfoSheet(Battle& battle) override;

    // --- The panel, the key help, messages and the chat line
    Pane* BuildPanel(Battle& battle, Pane& centre) override;
    void RedrawBattlePanel(Battle& battle) override;
    void ShowVictoryBalance(Battle& battle, float german, float allied) override;
    void LoadUnitIcons(Battle& battle) override;
    Pane* OpenKeyHelpOverlay() override;
    void CloseKeyHelpOverlay() override;
    void ShowViewMessage(Battle& battle, const PString& text) override;
    bool HasChatLine() override;
    void ShowChatLine() override;

    // --- Orders menus, order execution and the group
    bool HasOpenOrdersMenu() override;
    void OpenOrdersMenu(Unit& unit) override;
    void ChooseOrdersMenuRow(int32_t command) override;
    void DeleteOrdersMenu() override;
    void SendKeyToOrdersMenu(uint8_t key) override;
    void ClearPendingSmokeTarget() override;
    bool HasGroupMark(const Unit& unit) override;
    void AskMainGunUse(Unit& vehicle) override;
    void ExecuteUnitOrder(int32_t order, int32_t forWaypoint) override;
    void OpenFloorChoiceMenu(Unit& unit) override;

protected:
    // Tests make their own, to set the frame rate and the screen.
    virtual std::unique_ptr<BattleMapView> MakeMapView(Battle& battle, BattleMap& map);

private:
    struct Entry {
        Battle* battle;
        BattleMap* map;
        std::unique_ptr<BattleMapView> view;
        // The map's pictures for the soldier figures, installed while the
        // battle's view is shown.
        std::unique_ptr<MapFigureScene> figures;
    };
    void ForgetFigureScenes(Battle* battle);
    std::vector<Entry> views_;
    ViewSounds sounds_;
};

// The game's view, installed for the battle, the units and the map.
void InstallView();
