#pragma once
// The battlefield view's state of one battle map: what the view, the camera
// and the order code share while the map is shown. The map keeps what is
// stored with it (the two cameras); the rest lives here, as long as the map.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/rect.h"
#include "view/orders_view.h"
#include "view/view_texts.h"

class Battle;
class BattleMap;
class BattleScene;
class ChatLine;
struct GameSession;
class MapFeature;
class ObjectivePoint;
class OrdersMenu;
class Pane;
class PString;
class Unit;
class UnitInfoSheet;
struct MapCamera;

// Where the cursor points on the battlefield and where the line that follows
// it starts: set by the view's mouse, read by the orders.
struct ViewCursor {
    // The ground point under the cursor found by the last pick; z is one
    // floor up over the upper floor of a building.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t screenX = 0, screenY = 0;
    // The command line's screen start and the point where the orders menu
    // opens, or the band's moving corner.
    int32_t dragX = 0, dragY = 0;
    // The command line's start in the world.
    float lineStartX = 0.0f, lineStartY = 0.0f, lineStartZ = 0.0f;
    // The band's fixed corner.
    int32_t bandAnchorX = 0, bandAnchorY = 0;
};

// One straight piece of a ground line, ends at the heights reached.
struct GroundLinePiece {
    float x1, y1, z1, x2, y2, z2;
};
// The pieces of a line between two points that keeps the clearance over
// the ground: both ends raised by raise; where a sample (every 5 units)
// comes within the clearance the line bends up there, raise over the
// ground, and goes on from there. At most 3000 samples.
std::vector<GroundLinePiece> PlanGroundLine(float x1, float y1, float z1, float x2, float y2, float z2, float raise,
                                            float clearance, const std::function<float(float, float)>& groundHeight);

// How a unit stands to the selected group.
enum GroupMark : int32_t {
    kNotInGroup = 0,
    kInBand = 1,
    kInGroup = 2,
};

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
    // True once per side after the battle screen opened: the side's first
    // look, which may turn its camera to its units.
    bool TakeOpening(int32_t side)
    {
        const bool pending = openingPending_[side & 1];
        openingPending_[side & 1] = false;
        return pending;
    }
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

    // --- Lines over the ground and labels over the scene
    // The command-line ribbons' picture and the roadblocks' barricade, in
    // the map's single textures.
    void LoadViewTextures();
    // Style 0..31, a band of the command-line picture.
    void SelectLineStyle(int32_t style);
    void DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2, float z2);
    // A label pair over the world point, on the view pane.
    void DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind, const PString* second,
                           int32_t secondKind);
    float LineStyleTop() const { return lineStyleTop_; }
    float LineStyleBottom() const { return lineStyleBottom_; }

    // --- Orders, reached from the view's mouse and the battle's keys
    // Opens the menu of the selected unit at the drag point, or closes the
    // open one. forUnit: the menu is the unit's even while one of its
    // waypoints is selected (the mouse's way; the keys keep the waypoint).
    void OpenOrdersMenu(bool forUnit);
    // The questions of a new target's main gun and of a building's floor,
    // at the cursor point.
    void OpenYesNoMenu(Unit& vehicle);
    void OpenFloorChoiceMenu(Unit& infantry);
    // The open menu goes (deferred while input is dispatched); its pointer
    // is cleared at once.
    void CloseOrdersMenu();
    OrdersMenu* OpenMenu() const { return ordersMenu_; }
    // A chosen row's order, handed to the open menu.
    void ChooseOrdersMenuRow(int32_t order);
    // Opens the unit's menu when none is open and presses the key's row; a
    // key without a row beeps and closes the menu.
    void SendKeyToOrdersMenu(uint8_t key);
    void ExecuteUnitOrder(int32_t order, bool forWaypoint);
    void BeginCommandMode(int32_t mode);
    // True once the path ends with a facing waypoint. last: the release that
    // ends plotting.
    bool PlotWaypointAtCursor(bool last);
    void FinishTargeting();
    // True when the unit was placed or turned.
    bool ApplySetupPointAtCursor(bool placement);
    // The objective point now active; null without any.
    ObjectivePoint* MarkNearestObjective();
    // The unit is going: no menu or cursor keeps it.
    void ForgetOrdersUnit(Unit& unit);
    // The lines that follow the cursor in the command modes.
    void DrawAimingLine(bool targeting);
    void DrawMoveLine(bool plotting);
    void DrawSetupLine(bool placement);

    // Where the command lines are drawn: the view's own, or the caller's
    // (null gives the view's back).
    CommandLineCanvas& LineCanvas();
    void SetLineCanvas(CommandLineCanvas* canvas) { lineCanvas_ = canvas; }

    // What the order code keeps between the steps of an order.
    int32_t pendingMoveOrder = 0;
    bool pendingSmokeTarget = false;
    bool skipSetupFacing = false;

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
    // Where those texts will go in this frame, in screen pixels, found
    // before the scene draws its place labels, which keep clear of them.
    void MeasureTexts(int32_t screenWidth, uint32_t now, bool narrow);
    const std::vector<Rect>& TextAreas() const { return textAreas_; }

    // --- Picking and the group, for the view's mouse and the unit drawing
    // While a pick runs, the unit or feature found under the cursor
    // reports itself; the result stays until the next pick starts.
    void SetPicking(bool on);
    bool PickingActive() const { return pickingActive_; }
    void RecordPickedUnit(Unit& unit);
    void RecordPickedFeature(MapFeature& feature);
    Unit* PickedUnit() const { return pickedUnit_; }
    MapFeature* PickedFeature() const { return pickedFeature_; }
    // Pulls a point into the picked feature's cell; null without one.
    MapFeature* PickedFeaturePoint(float& x, float& y) const;
    ViewCursor& Cursor() { return cursor_; }
    // The unit under the cursor that the screen mode accepts.
    Unit* HoveredUnit() const { return hoveredUnit_; }
    void SetHoveredUnit(Unit* unit) { hoveredUnit_ = unit; }
    int32_t GroupMarkOf(const Unit& unit) const;
    bool HasGroupMark(const Unit& unit) const { return GroupMarkOf(unit) != kNotInGroup; }
    void SetGroupMark(Unit& unit, int32_t mark);
    void ClearGroupMarks();
    // Every unit in the band joins the group.
    void KeepBandInGroup();
    // Screen mode 10 from the point; the group is being selected.
    void BeginBandSelection(float x, float y);
    Rect BandRect() const;
    // While the band is dragged: the unit drawn over the screen box is in
    // the band, unless it is already in the group, rides or is not the
    // player's to order.
    void MarkForBand(Unit& unit, const Rect& drawnBox);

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

    // The game the battle belongs to; null without one.
    GameSession* Session() const;
    // The zoom factor, 1 to 8, and the rotate-in-place option.
    int32_t ZoomFactor() const;
    bool RotatesInPlace() const;
    void ResetCameraStep();
    void Redraw();
    // The view pane is going: a menu inside it goes with it.
    void ForgetMenuInViewPane();

    Battle& battle_;
    BattleMap& map_;
    Pane* viewPane_ = nullptr;
    // The view pane was made here, and is deleted here.
    bool ownsViewPane_ = false;
    ChatLine* chatLine_ = nullptr;
    ViewMessage message_;
    std::vector<Rect> textAreas_;
    int32_t sceneState_ = 2;
    UnitInfoSheet* infoSheet_ = nullptr;
    Unit* lockedUnit_ = nullptr;
    bool openingPending_[2] = {false, false};
    int32_t previousHeightStep_ = 0;
    float heightTransition_ = 0.0f;
    int32_t dirtyMarks_ = 0;
    float eyeZ_ = 1.0f;
    float fieldOfView_ = 50.0f;

    // The v range of the line style in the command-line picture.
    float lineStyleTop_ = 0.0f;
    float lineStyleBottom_ = 0.0f;

    // The mouse's state.
    ViewCursor cursor_;
    Unit* hoveredUnit_ = nullptr;
    bool pickingActive_ = false;
    Unit* pickedUnit_ = nullptr;
    MapFeature* pickedFeature_ = nullptr;
    // Units with a mark other than kNotInGroup.
    struct Marked {
        Unit* unit;
        int32_t mark;
    };
    std::vector<Marked> groupMarks_;
    // The one open orders menu; owned.
    OrdersMenu* ordersMenu_ = nullptr;
    CommandLineCanvas* lineCanvas_ = nullptr;
    std::unique_ptr<CommandLineCanvas> viewLineCanvas_;
};
