// The battle view's mouse: picking through the renderer, selection of units
// and groups, camera jumps, bands, and the steps of the command modes.
#include "battle/battle.h"
#include "battle/battle_data.h"
#include "battle/battle_view.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"

namespace {

// A building's upper floor stands this high over the ground.
constexpr float kUpperFloorHeight = 6.0f;

// A battle without a session counts as being in orders mode, so presses still select units there.
int32_t ScreenModeOf(const Battle& battle)
{
    const GameSession* session = battle.Session();
    return session != nullptr ? session->screenMode : kScreenModeOrders;
}

// Mode changes go through the host and not straight into the session; without a host the mode
// stays as it was.
void SetScreenMode(Battle& battle, int32_t mode)
{
    if (BattleHost* host = battle.Host())
        host->SetScreenMode(mode);
}

}  // namespace

// --- Projection and picking

void BattleViewPane::SetPerspective(float fieldOfView, float nearDistance, float farDistance)
{
    // Stored even without a renderer, since BeginPick and EndPick read these values later.
    fieldOfView_ = fieldOfView;
    nearDistance_ = nearDistance;
    farDistance_ = farDistance;
    if (gRenderer != nullptr) {
        const Rect bounds = GetScreenBounds();
        gRenderer->SetPerspective(bounds.left, bounds.top, Width(), Height(), fieldOfView, nearDistance, farDistance);
    }
}

// Pushes a matrix that EndPick pops, so each call needs its EndPick. The viewport is set in screen
// coordinates, while the picked point stays relative to the pane.
void BattleViewPane::BeginPick(int32_t x, int32_t y)
{
    if (gRenderer == nullptr)
        return;
    const Rect bounds = GetScreenBounds();
    gRenderer->SetViewport(bounds.left, bounds.top, Width(), Height());
    gRenderer->PushMatrix();
    gRenderer->BeginPicking(x, y, Width(), Height(), fieldOfView_, nearDistance_, farDistance_);
}

void BattleViewPane::ReadPickBuffer()
{
    if (gRenderer != nullptr)
        gRenderer->ReadPickResult();
}

void BattleViewPane::EndPick()
{
    if (gRenderer == nullptr)
        return;
    gRenderer->EndPicking();
    // Picking was started with a projection of its own, so the normal one is set again from the
    // stored values before the pushed matrix is popped.
    SetPerspective(fieldOfView_, nearDistance_, farDistance_);
    gRenderer->PopMatrix();
}

// Draws the scene directly, where PressToSelect goes through Draw. It leaves the view's picking
// flag alone: a caller that wants the unit under the point sets the flag around the call, as
// MouseTrack does.
void BattleViewPane::PickAt(int32_t x, int32_t y)
{
    view_.MarkViewDirty();
    BeginPick(x, y);
    view_.DrawBattleScene();
    ReadPickBuffer();
    view_.DrawBattleScene();
    EndPick();
    view_.MarkViewDirty();
    // A pick that hits no ground leaves the cursor where it was, so no redraw is asked for.
    if (ResolveCursorPoint())
        Invalidate();
}

bool BattleViewPane::ResolveCursorPoint()
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (gRenderer == nullptr || !gRenderer->GetPickPoint(x, y, z))
        return false;
    ViewCursor& cursor = view_.Cursor();
    const MapFeature* feature = view_.PickedFeaturePoint(x, y);
    cursor.x = x;
    cursor.y = y;
    // The height comes from the map, not from the pick. The picked z only decides the floor: over
    // a tall feature on ground at 10, a hit at 17 reaches 10 + 6 and puts the cursor at 16, while
    // a hit at 14 leaves it at 10.
    cursor.z = view_.Map().GroundHeightAt(x, y);
    if (feature != nullptr && feature->tall != 0 && z >= cursor.z + kUpperFloorHeight)
        cursor.z += kUpperFloorHeight;
    // Passed in as map coordinates and turned into screen coordinates in place.
    float screenX = x, screenY = y;
    gRenderer->ProjectToScreen(screenX, screenY, cursor.z, true);
    cursor.screenX = TruncateToInt32(screenX);
    cursor.screenY = TruncateToInt32(screenY);
    return true;
}

// --- Presses

void BattleViewPane::MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    // The remaining modes ignore the press; they take their steps from MouseTrack and MouseUp.
    switch (ScreenModeOf(view_.GetBattle())) {
    case kScreenModePlotMove:
        // The plotting goes on.
        BeginFlaggedDrag();
        break;
    case kScreenModeOrders:
    case kScreenModePlayback:
        PressToSelect(x, y, doubleClick, shift, control);
        break;
    default:
        break;
    }
}

// Picks what lies under the press, then takes the first case that fits: a waypoint, a camera
// command with control, a unit, or empty ground. The picking flag is on from the pick to the last
// line, so a return added in between would have to switch it off.
void BattleViewPane::PressToSelect(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    Battle& battle = view_.GetBattle();
    const GameSession* session = battle.Session();
    // The playback and the wait for the opponent only select and look.
    const bool ordersAllowed = ScreenModeOf(battle) == kScreenModeOrders &&
                               (session == nullptr || !session->IsWaitingForOpponent());
    // Cleared so that a waypoint index found after the pick can only come from this press. The old
    // index lets MouseUp see a second click: with waypoint 2 selected and pressed again, both
    // values are 2 and the release deselects it.
    pressedWaypoint_ = battle.selectedWaypoint;
    battle.selectedWaypoint = -1;

    view_.SetPicking(true);
    view_.MarkViewDirty();
    BeginPick(x, y);
    // In pick mode Draw leaves out lines and texts, so the scene alone is tested. The second pass
    // lets the object found report itself.
    Draw();
    ReadPickBuffer();
    Draw();
    EndPick();
    view_.MarkViewDirty();
    Unit* clicked = view_.PickedUnit();
    Invalidate();

    if (battle.selectedWaypoint >= 0) {
        // A waypoint of the selected unit lay under the cursor.
        battle.groupSelected = 0;
        BeginFlaggedDrag();
    } else if (control) {
        // A control click on the unit already followed falls through to the jump, which moves the
        // camera to the point and ends the follow.
        if (clicked != nullptr && clicked != view_.LockedUnit()) {
            view_.LockCameraOnUnit(clicked);
        } else if (ResolveCursorPoint()) {
            const ViewCursor& cursor = view_.Cursor();
            const BattleMap& map = view_.Map();
            // A point off the map changes neither the camera nor the unit it follows.
            if (cursor.x >= 0.0f && cursor.x < map.SizeX() && cursor.y >= 0.0f && cursor.y < map.SizeY()) {
                // A jump lets go of the unit the view follows, or the
                // follow would pull the camera straight back to it.
                if (view_.LockedUnit() != nullptr)
                    view_.LockCameraOnUnit(nullptr);
                MapCamera& camera = view_.Camera();
                camera.x = cursor.x;
                camera.y = cursor.y;
            }
        }
    } else if (clicked != nullptr) {
        ClickUnit(*clicked, x, y, doubleClick, shift, ordersAllowed);
    } else if (ordersAllowed) {
        // With shift the marked units and the selection stay, and the band adds to them; without
        // it both are dropped first.
        if (shift) {
            view_.KeepBandInGroup();
        } else {
            view_.ClearGroupMarks();
            battle.SelectUnit(nullptr);
        }
        view_.Cursor().dragX = x;
        view_.Cursor().dragY = y;
        view_.BeginBandSelection(static_cast<float>(x), static_cast<float>(y));
        BeginDrag();
    } else {
        // During playback or the wait for the opponent, a click on empty ground only deselects; no
        // band starts and the group marks stay.
        battle.SelectUnit(nullptr);
    }
    view_.SetPicking(false);
}

// Shift adds a unit to the group or takes it out, a plain click selects it, and a double click on
// a headquarters also marks the teams it commands. Only the plain click ends by starting a drag,
// from which a command line can follow.
void BattleViewPane::ClickUnit(Unit& unit, int32_t x, int32_t y, bool doubleClick, bool shift, bool ordersAllowed)
{
    Battle& battle = view_.GetBattle();
    const Infantry* team = unit.AsInfantry();
    const bool headquarters = doubleClick && ordersAllowed && team != nullptr && team->IsHeadquarters(nullptr) &&
                              unit.AcceptsOrders();
    // A riding unit is left out of the shift handling and is selected as with a plain click.
    if (shift && !unit.IsRiding(false) && ordersAllowed) {
        if (&unit == battle.selectedUnit && !headquarters) {
            // Out of the group; another member stays selected.
            if (battle.groupSelected != 0) {
                // The mark goes first, so the search below cannot choose this same unit again. The
                // first marked member in unit order that accepts orders becomes the selection; if
                // there is none, the group ends.
                view_.SetGroupMark(unit, kNotInGroup);
                Unit* next = nullptr;
                for (int32_t i = 0; i < battle.units.Count() && next == nullptr; ++i) {
                    Unit* member = UnitOf(battle.units, i);
                    if (member != nullptr && view_.HasGroupMark(*member) && member->AcceptsOrders())
                        next = member;
                }
                if (next != nullptr)
                    battle.SelectUnit(next);
                else
                    battle.groupSelected = 0;
            } else {
                battle.SelectUnit(nullptr);
            }
        } else if (battle.groupSelected != 0 && view_.HasGroupMark(unit) && !headquarters) {
            view_.SetGroupMark(unit, kNotInGroup);
        } else {
            battle.groupSelected = 1;
            // A unit selected on its own may carry no mark yet, so it is marked before SelectUnit
            // replaces it. With A selected, a shift click on B leaves both marked and B selected.
            if (battle.selectedUnit != nullptr)
                view_.SetGroupMark(*battle.selectedUnit, kInGroup);
            battle.SelectUnit(&unit);
            view_.SetGroupMark(unit, kInGroup);
            if (headquarters)
                MarkSubordinates(unit);
        }
        return;
    }
    // Worked out before any mark is cleared, as clearing would change the answer, and used again
    // below. A plain click on a group member keeps the group and only moves the selection to that
    // unit.
    const bool clearGroup = headquarters || battle.groupSelected == 0 || !view_.HasGroupMark(unit);
    if (clearGroup)
        view_.ClearGroupMarks();
    battle.SelectUnit(&unit);
    if (headquarters) {
        battle.groupSelected = 1;
        view_.SetGroupMark(unit, kInGroup);
        MarkSubordinates(unit);
        return;
    }
    if (clearGroup)
        battle.groupSelected = 0;
    // A command line may start from the unit.
    ViewCursor& cursor = view_.Cursor();
    cursor.lineStartX = unit.x;
    cursor.lineStartY = unit.y;
    cursor.lineStartZ = unit.Elevation();
    cursor.dragX = x;
    cursor.dragY = y;
    BeginFlaggedDrag();
}

void BattleViewPane::MarkSubordinates(Unit& headquarters)
{
    Battle& battle = view_.GetBattle();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        Infantry* team = unit != nullptr ? unit->AsInfantry() : nullptr;
        // Skips units that are not infantry and teams already marked, the headquarters itself
        // among them once ClickUnit has marked it.
        if (team == nullptr || view_.GroupMarkOf(*team) == kInGroup)
            continue;
        // Either link is enough: a team is taken through its parent headquarters or through its
        // commander. Teams aboard a carrier or not accepting orders stay out.
        const bool commanded = team->parentHeadquarters == &headquarters || team->commander == &headquarters;
        if (commanded && team->AcceptsOrders() && !team->IsRiding(false))
            view_.SetGroupMark(*team, kInGroup);
    }
}

// --- Moves while the view holds the mouse

void BattleViewPane::MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode)
{
    (void)inside, (void)mode;
    Battle& battle = view_.GetBattle();
    Unit* selected = battle.selectedUnit;
    switch (const int32_t screenMode = ScreenModeOf(battle)) {
    case kScreenModeLineOfSight:
    case kScreenModePlotMove:
    case kScreenModeTarget:
    case kScreenModeSetupPlace: {
        // The flag must be on for the pick and until PickedUnit has been read.
        view_.SetPicking(true);
        PickAt(x, y);
        Unit* candidate = view_.PickedUnit();
        if (candidate != nullptr && screenMode == kScreenModeTarget) {
            // In target mode a unit the selected one may not target counts as nothing under the
            // cursor. The line of sight mode keeps whichever unit was picked.
            if (selected == nullptr || !selected->IsCandidateTarget(candidate))
                candidate = nullptr;
        } else if (candidate != nullptr && screenMode != kScreenModeLineOfSight) {
            // Only a carrier of the own side may take the unit aboard.
            if (selected == nullptr || candidate->side != selected->side ||
                !candidate->CanCarry(selected, false, battle.setupPhase))
                candidate = nullptr;
        }
        // Null is stored as well, so moving off a unit clears the hover. RightMouseDown and
        // MouseUp read it to tell a carrier from open ground.
        view_.SetHoveredUnit(candidate);
        view_.SetPicking(false);
        break;
    }
    case kScreenModeSetupFace:
    case kScreenModePickObjective:
        // These modes need only the ground point, so the pick runs without the picking flag and no
        // unit is hovered.
        PickAt(x, y);
        view_.SetHoveredUnit(nullptr);
        break;
    case kScreenModeDragWaypoint:
        if (selected != nullptr) {
            PickAt(x, y);
            // When the pick hits no ground, the cursor still holds its last point and the waypoint
            // is given that one.
            selected->DragWaypoint(battle.selectedWaypoint, view_.Cursor().x, view_.Cursor().y);
        }
        break;
    case kScreenModeBandSelect:
        view_.Cursor().dragX = x;
        view_.Cursor().dragY = y;
        break;
    default:
        break;
    }
}

void BattleViewPane::RightMouseDown(int32_t x, int32_t y)
{
    (void)x, (void)y;
    Battle& battle = view_.GetBattle();
    switch (ScreenModeOf(battle)) {
    case kScreenModeOrders:
        if (battle.selectedUnit == nullptr)
            break;
        if (battle.selectedWaypoint >= 0) {
            // The waypoint follows the cursor until the release.
            SetScreenMode(battle, kScreenModeDragWaypoint);
            BeginDrag();
        } else {
            view_.OpenOrdersMenu(true);
        }
        break;
    case kScreenModePlotMove:
        // Over a carrier, or while a group order is pending, the right button adds no intermediate
        // waypoint.
        if (view_.HoveredUnit() == nullptr && !battle.groupOrderPending) {
            // An intermediate waypoint; a facing one ends the order.
            if (view_.PlotWaypointAtCursor(false)) {
                if (gApplication != nullptr)
                    gApplication->ReleaseMouseCapture();
                SetScreenMode(battle, kScreenModeOrders);
            }
            Invalidate();
        }
        break;
    default:
        break;
    }
}

// --- The release

void BattleViewPane::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    (void)x, (void)y;
    Battle& battle = view_.GetBattle();
    bool placed = false;
    // Each mode finishes its step here; the code after the switch then chooses the next mode for
    // all of them.
    switch (ScreenModeOf(battle)) {
    case kScreenModeOrders:
        // A click on the selected waypoint deselects it.
        if (battle.selectedWaypoint == pressedWaypoint_)
            battle.selectedWaypoint = -1;
        pressedWaypoint_ = -1;
        break;
    case kScreenModePlotMove:
        // The right button's press has already set the intermediate waypoint. Its release only
        // takes the mouse again and returns early, so the plot mode and the hovered unit survive
        // for the next leg.
        if (rightButton && view_.HoveredUnit() == nullptr && !battle.groupOrderPending) {
            BeginDrag();
            return;
        }
        view_.PlotWaypointAtCursor(true);
        break;
    case kScreenModeTarget:
        view_.FinishTargeting();
        break;
    case kScreenModeDragWaypoint:
        // MouseTrack has already moved the waypoint, so the release only has to let go of it.
        battle.selectedWaypoint = -1;
        break;
    case kScreenModeSetupPlace:
        placed = view_.ApplySetupPointAtCursor(true);
        break;
    case kScreenModeSetupFace:
        view_.ApplySetupPointAtCursor(false);
        break;
    case kScreenModePickObjective:
        view_.MarkNearestObjective();
        break;
    case kScreenModeBandSelect:
        EndBandSelection();
        break;
    default:
        break;
    }
    // Read again, so that a mode change made by the step above counts.
    const int32_t mode = ScreenModeOf(battle);
    Unit* selected = battle.selectedUnit;
    // Placing a single unit leads straight on to choosing its facing. A failed placement, a rider,
    // a pending group order or an open orders menu goes back to orders mode instead; playback
    // keeps its own mode.
    if (mode == kScreenModeSetupPlace && placed && !battle.groupOrderPending && selected != nullptr &&
        !selected->IsRiding(false) && !GetBattleView().HasOpenOrdersMenu())
        view_.ExecuteUnitOrder(kOrderSetupFace, false);
    else if (mode != kScreenModePlayback)
        SetScreenMode(battle, kScreenModeOrders);
    if (battle.groupOrderPending)
        battle.ApplyOrderToGroup();
    view_.SetHoveredUnit(nullptr);
}

// Works from the group marks the units carry by the time of the release, including those kept by a
// shift press.
void BattleViewPane::EndBandSelection()
{
    Battle& battle = view_.GetBattle();
    int32_t count = 0;
    Unit* last = nullptr;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit != nullptr && view_.HasGroupMark(*unit)) {
            ++count;
            last = unit;
        }
    }
    // One marked unit is a plain selection, not a group. With three marked and nothing selected,
    // the last in unit order becomes the selected unit; after a shift band an earlier selection
    // stays.
    battle.groupSelected = count > 1 ? 1 : 0;
    if (last != nullptr && battle.selectedUnit == nullptr)
        battle.SelectUnit(last);
}
