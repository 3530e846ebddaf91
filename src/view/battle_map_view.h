#pragma once
// The battlefield view's state of one battle map: what the view, the camera
// and the order code share while the map is shown. The map keeps what is
// stored with it (the two cameras); the rest lives here, as long as the map.
#include <cstdint>
#include <memory>

#include "view/view_texts.h"

class Battle;
class BattleMap;
class BattleScene;
class ChatLine;
class GameController;
class Pane;
class PString;
class Unit;
class UnitInfoSheet;
struct MapCamera;

class BattleMapView {
public:
    BattleMapView(Battle& battle, BattleMap& map);
    // An open key help and information sheet and the view pane go with the
    // map.
    virtual ~BattleMapView();
    BattleMapView(const BattleMapView&) = delete;
    BattleMapView& operator=(const BattleMapView&) = delete;

    Battle& GetBattle() const { return battle_; }
    BattleMap& Map() const { return map_; }

    // --- The view pane
    // Made over the whole screen above the strip when the battle screen
    // opens; deleted with this state at the latest.
    void CreateBattleView();
    void DestroyBattleView();
    void ShowBattleView(bool show);
    Pane* ViewPane() const { return viewPane_; }
    // 0 nothing drawn, 1 the background only, 2 the scene.
    void SetSceneState(int32_t state) { sceneState_ = state; }
    int32_t SceneState() const { return sceneState_; }

    // The cursor at the screen's edges (h, v: -1, 0 or 1) turns the view, or
    // with Shift moves it sideways, and moves it forward or back; false when
    // it is at no edge.
    bool ScrollAtEdges(int32_t h, int32_t v, bool shift);

    // --- Camera
    // Eye offset along the heading from the focus point by height step:
    // behind it at the low steps, above it from step 4 up.
    static constexpr float kEyeOffsetByStep[8] = {-4.0f, -15.0f, -92.0f, -170.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr int32_t kFirstOverheadStep = 4;

    // The viewing side's camera: the local side's; side 0's when nobody
    // sits at this machine.
    MapCamera& Camera() const;
    void RotateCamera(float amount);
    void TurnCamera(float degrees);
    // 1 left, 2 right, 3 forward, 4 back.
    void StepCamera(int32_t direction, float amount);
    void StepCameraHeight(bool up);
    void SetCameraHeight(int32_t step);
    void HandleKeypadCameraKey(uint8_t key);
    void BringPointIntoView(float x, float y);
    // The same unit again, null or a unit hardly seen unlocks.
    void LockCameraOnUnit(Unit* unit);
    Unit* LockedUnit() const { return lockedUnit_; }
    int32_t PreviousHeightStep() const { return previousHeightStep_; }
    float HeightTransition() const { return heightTransition_; }
    void SetHeightTransition(float value) { heightTransition_ = value; }

    // --- How large a point is drawn: the frame set-up leaves the eye height
    // and the field of view (degrees, divided by the zoom) of the last frame.
    float EyeZ() const { return eyeZ_; }
    float FieldOfView() const { return fieldOfView_; }
    void SetFrameOptics(float eyeZ, float fieldOfView);
    // Screen pixels per world unit at the point, roughly.
    float ProjectedScaleAt(float x, float y, float z) const;
    // How far decals are lifted at a ground point: small near the eye,
    // larger far away; 0.5 everywhere from overhead.
    float DetailFactorAt(float x, float y) const;
    // From the eye; the field of view of the last frame goes to fieldOfView.
    float DistanceFromCamera(float x, float y, float z, float& fieldOfView) const;

    // --- The 3D scene of one frame, into the view pane. In a pick pass the
    // units and features drawn report themselves to the renderer's picking.
    virtual void DrawBattleScene();
    // The scene's own state and layers (battle_scene.h); made on first use.
    BattleScene& Scene();
    void SetUpFrameView();
    void UpdateViewBlocks();
    // Every texture of the battle's scene; chooseVariants goes on to the
    // map features.
    void LoadTextures(bool chooseVariants);

    // --- Orders, reached from the view's mouse and the battle's keys
    // The menu of the selected unit (keepWaypoint: of its selected
    // waypoint), at the cursor.
    void OpenOrdersMenu(bool keepWaypoint);
    void OpenYesNoMenu(Unit& vehicle);
    void OpenFloorChoiceMenu(Unit& infantry);
    void ExecuteUnitOrder(int32_t order, bool forWaypoint);
    void BeginCommandMode(int32_t mode);
    void PlotWaypointAtCursor(bool finish);
    void FinishTargeting();
    void ApplySetupPointAtCursor(bool placement);
    void MarkNearestObjective();
    // The lines that follow the cursor in the command modes.
    void DrawAimingLine(bool targeting);
    void DrawMoveLine(bool plotting);
    void DrawSetupLine(bool placement);

    // The scene is built again at the next frame.
    void MarkViewDirty() { ++dirtyMarks_; }
    int32_t DirtyMarks() const { return dirtyMarks_; }
    // The selection is checked, and the view drawn again when it exists.
    void InvalidateView();
    // A pane of the caller's to draw in instead of the view's own, which
    // goes (tests draw the texts into a plain pane). The chat line lives in
    // the view pane and goes with it.
    void SetViewPane(Pane* pane);
    // The pane went by other hands (the screen was blanked).
    void ViewPaneDeleted(Pane& pane);

    // --- Key help, the banner's message and the chat line
    // The overlay over the view pane; null without one.
    Pane* OpenKeyHelpOverlay();
    void CloseKeyHelpOverlay();
    // Nothing without the view pane.
    void ShowViewMessage(const PString& text, uint32_t now);
    ViewMessage& Message() { return message_; }
    // In the view pane of a network game, hidden.
    void CreateChatLine(Pane& view);
    ChatLine* GetChatLine() const { return chatLine_; }
    void ShowChatLine();
    // The texts over the view of one frame, drawn after the scene.
    void DrawTexts(ViewTextCanvas& canvas, int32_t screenWidth, uint32_t now, bool narrow);

    // The unit is about to be deleted: nothing here keeps it, and a sheet
    // on it closes.
    void ForgetUnit(Unit& unit);

    // --- Unit information sheet, over the view's top left corner
    // Closes an open sheet; otherwise opens one on the selected unit, if any.
    void ToggleInfoSheet();
    void ToggleInfoSheetPage();
    // The sheet shows the newly selected unit, or closes without one.
    void RefreshInfoSheet();
    // Through the application: while its passes run, the sheet is hidden at
    // once and deleted after them.
    void CloseInfoSheet();
    // Null while closed.
    UnitInfoSheet* InfoSheet() const { return infoSheet_; }

protected:
    // What the camera reads of the application and the screen; tests give
    // their own.
    virtual float FramesPerSecond() const;
    // The ground point lies on the screen of the last frame drawn.
    virtual bool IsOnScreen(float x, float y, float z) const;
    virtual int32_t ScreenWidthPixels() const;

private:
    friend class BattleScene;
    struct SceneDeleter {
        void operator()(BattleScene* scene) const;
    };
    std::unique_ptr<BattleScene, SceneDeleter> scene_;

    GameController* Controller() const;
    // The zoom factor, 1 to 8, and the rotate-in-place option.
    int32_t ZoomFactor() const;
    bool RotatesInPlace() const;
    void ResetCameraStep();
    void Redraw();

    Battle& battle_;
    BattleMap& map_;
    Pane* viewPane_ = nullptr;
    // The view pane was made here, and is deleted here.
    bool ownsViewPane_ = false;
    ChatLine* chatLine_ = nullptr;
    ViewMessage message_;
    int32_t sceneState_ = 2;
    UnitInfoSheet* infoSheet_ = nullptr;
    Unit* lockedUnit_ = nullptr;
    int32_t previousHeightStep_ = 0;
    float heightTransition_ = 0.0f;
    int32_t dirtyMarks_ = 0;
    float eyeZ_ = 1.0f;
    float fieldOfView_ = 50.0f;
};
