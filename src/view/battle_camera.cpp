// The battle camera: each side's focus point, heading and height step, moved
// at speeds that follow the frame rate rather than the number of frames.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"
#include "view/info_sheet.h"

namespace {

// Turns, moves and raises the camera of the side that plays here, and points it at places and
// units. Keypad keys and the screen's edges end in the same few moves, which change the map's
// stored camera through a reference. They then ask for a redraw or, for a height step at a good
// frame rate, start a blend. Turning and stepping also let go of the locked unit, while a change
// of height keeps it.
constexpr double kRadiansPerDegree = 0.017453292519444445;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kHalfTurn = 3.1415927f;
// The frame rate is a divisor and can be 0 without an application, hence these floors. At 1 frame
// per second and zoom 1, an amount of 3 turns the view 0.75 radians in one call, not 3.
constexpr float kSlowestRotationRate = 4.0f;
constexpr float kSlowestStepRate = 3.0f;
constexpr float kSmoothHeightRate = 5.0f;
constexpr float kOutsideMargin = 200.0f;
constexpr int32_t kLastStep = 7;
// Negative because the heading grows to the left: h = 1, the right edge, has to lower it, as key 9
// does.
constexpr float kEdgeRotation = -3.0f * 0.24f;
constexpr float kEdgeSideStep = 0.4f;
constexpr float kEdgeStep = 0.52f;
// A unit must be seen at least this well to follow it.
constexpr int32_t kLockSpotLevel = 2;

// Guards the index into kEyeOffsetByStep. A step out of range counts as 0, not as the nearest end,
// so 8 gives 0 and not 7.
int32_t ValidStep(int32_t step)
{
    return step >= 0 && step <= kLastStep ? step : 0;
}

}  // namespace

MapCamera& BattleMapView::Camera() const
{
    return map_.Camera(battle_.LocalSide() == 1 ? 1 : 0);
}

GameSession* BattleMapView::Session() const
{
    return battle_.Session();
}

float BattleMapView::FramesPerSecond() const
{
    return gApplication != nullptr ? gApplication->FramesPerSecond() : 0.0f;
}

bool BattleMapView::IsOnScreen(float x, float y, float z) const
{
    return gRenderer != nullptr && gRenderer->ProjectToScreen(x, y, z, true);
}

// At least 1, also without a session, because RotateCamera divides by it.
int32_t BattleMapView::ZoomFactor() const
{
    GameSession* session = Session();
    const int32_t zoom = session != nullptr ? session->options[kOptionZoom] : 1;
    return zoom >= 1 ? zoom : 1;
}

bool BattleMapView::RotatesInPlace() const
{
    GameSession* session = Session();
    return session != nullptr && session->options[kOptionOrbit] != 0;
}

void BattleMapView::ResetCameraStep()
{
    if (GameSession* session = Session())
        session->ResetCameraStep();
}

void BattleMapView::InvalidateView()
{
    battle_.ValidateSelection();
    if (viewPane_ != nullptr)
        viewPane_->Invalidate();
}

// The mark comes first, so the scene is already due to be built again when the pane is
// invalidated.
void BattleMapView::Redraw()
{
    MarkViewDirty();
    InvalidateView();
}

void BattleMapView::RotateCamera(float amount)
{
    MapCamera& camera = Camera();
    const float rate = std::max(FramesPerSecond(), kSlowestRotationRate);
    const float product = static_cast<float>(ZoomFactor()) * rate;
    const float a = amount / product;
    // The eye is the focus plus the step's offset along the heading, so the focus lies d ahead of
    // the eye. The sums below are d times the change in cosine and sine from heading to heading +
    // a. From step 4 up d is 0 and the focus stays put.
    if (RotatesInPlace()) {
        // The focus swings around the eye, which stays where it was.
        const float d = -kEyeOffsetByStep[ValidStep(camera.heightStep)];
        const float c = std::cos(camera.heading);
        const float n = std::sin(camera.heading);
        const float dc = d * c;
        const float dn = d * n;
        const double ca = std::cos(static_cast<double>(a));
        const double sa = std::sin(static_cast<double>(a));
        camera.x = static_cast<float>(camera.x + (dc * ca - dn * sa - dc));
        camera.y = static_cast<float>(camera.y + (dn * ca + dc * sa - dn));
    }
    camera.heading += a;
    lockedUnit_ = nullptr;
    Redraw();
}

// Turns by a fixed angle, free of frame rate and zoom, and about the focus even when the
// rotate-in-place option is set.
void BattleMapView::TurnCamera(float degrees)
{
    MapCamera& camera = Camera();
    camera.heading = static_cast<float>(camera.heading + degrees * kRadiansPerDegree);
    lockedUnit_ = nullptr;
    Redraw();
}

void BattleMapView::StepCamera(int32_t direction, float amount)
{
    MapCamera& camera = Camera();
    double angle = camera.heading;
    // Direction 3 matches no case and keeps the heading itself, which is forward.
    if (direction == 1)
        angle += kQuarterTurn;
    else if (direction == 2)
        angle -= kQuarterTurn;
    else if (direction == 4)
        angle += kHalfTurn;
    const double rate = std::max(FramesPerSecond(), kSlowestStepRate);
    const int32_t step = ValidStep(camera.heightStep);
    // Higher steps move faster: the factor runs from 0.2 at step 0 to 1.0 at step 7. With amount 3
    // at 30 frames per second step 7 moves 40 units, and step 0, slowed again below, 4.8.
    double distance = (step * 0.1142857142857143 + 0.2) / rate * (amount * 400.0);
    if (step == 0)
        distance *= 0.6;
    const float x = static_cast<float>(camera.x + distance * std::cos(angle));
    const float y = static_cast<float>(camera.y + distance * std::sin(angle));
    // The focus may leave the map, but by no more than the margin on each side.
    camera.x = std::clamp(x, -kOutsideMargin, map_.SizeX() + kOutsideMargin);
    camera.y = std::clamp(y, -kOutsideMargin, map_.SizeY() + kOutsideMargin);
    lockedUnit_ = nullptr;
    Redraw();
}

void BattleMapView::StepCameraHeight(bool up)
{
    MapCamera& camera = Camera();
    // Kept before the change, as the height the blend starts from.
    previousHeightStep_ = camera.heightStep;
    camera.heightStep += up ? 1 : -1;
    // Already at the lowest or highest step: the height is put back and neither blend nor redraw
    // starts.
    if (camera.heightStep < 0 || camera.heightStep > kLastStep) {
        camera.heightStep = std::clamp(camera.heightStep, 0, kLastStep);
        return;
    }
    ResetCameraStep();
    // A slow machine shows the new height at once instead of a jerky blend.
    if (FramesPerSecond() >= kSmoothHeightRate)
        heightTransition_ = 1.0f;
    else
        Redraw();
}

// A step out of range is ignored, so the keypad can pass step + 1 at the top without a check.
// Unlike StepCameraHeight it jumps, leaving the previous step and the transition alone.
void BattleMapView::SetCameraHeight(int32_t step)
{
    if (step < 0 || step > kLastStep)
        return;
    ResetCameraStep();
    Camera().heightStep = step;
    Redraw();
}

void BattleMapView::HandleKeypadCameraKey(uint8_t key)
{
    const int32_t step = Camera().heightStep;
    switch (key) {
    case '+':
        SetCameraHeight(step + 1);
        break;
    case '-':
        SetCameraHeight(step - 1);
        break;
    case '8':
        StepCamera(3, 3.0f);
        break;
    case '2':
    case '5':
        StepCamera(4, 3.0f);
        break;
    case '4':
        StepCamera(1, 3.0f);
        break;
    case '6':
        StepCamera(2, 3.0f);
        break;
    case '7':
        RotateCamera(3.0f);
        break;
    case '9':
        RotateCamera(-3.0f);
        break;
    default:
        break;
    }
}

void BattleMapView::BringPointIntoView(float x, float y)
{
    if (IsOnScreen(x, y, map_.GroundHeightAt(x, y)))
        return;
    MapCamera& camera = Camera();
    // At the low steps the view looks ahead, so turning toward the point is enough and the focus
    // stays. From overhead the focus itself moves onto the point.
    if (ValidStep(camera.heightStep) < kFirstOverheadStep) {
        camera.heading = static_cast<float>(AngleOfVector(x - camera.x, y - camera.y) * kRadiansPerDegree);
    } else {
        camera.x = x;
        camera.y = y;
    }
    Redraw();
}

void BattleMapView::LockCameraOnUnit(Unit* unit)
{
    // The null test has to stand before SpotLevelForViewer, which is called on the unit.
    if (unit == lockedUnit_ || unit == nullptr || unit->SpotLevelForViewer(false) < kLockSpotLevel)
        lockedUnit_ = nullptr;
    else
        lockedUnit_ = unit;
    Redraw();
}

// Call this while the unit still exists: the group mark and the order code are handed the unit
// itself, not just its address.
void BattleMapView::ForgetUnit(Unit& unit)
{
    if (lockedUnit_ == &unit)
        lockedUnit_ = nullptr;
    if (hoveredUnit_ == &unit)
        hoveredUnit_ = nullptr;
    if (pickedUnit_ == &unit)
        pickedUnit_ = nullptr;
    SetGroupMark(unit, kNotInGroup);
    if (infoSheet_ != nullptr && infoSheet_->ShownUnit() == &unit)
        CloseInfoSheet();
    ForgetOrdersUnit(unit);
}

bool BattleMapView::ScrollAtEdges(int32_t h, int32_t v, bool shift)
{
    if (h != 0) {
        if (shift)
            StepCamera(h < 0 ? 1 : 2, kEdgeSideStep);
        else
            RotateCamera(static_cast<float>(h) * kEdgeRotation);
    }
    // Independent of h, so a corner of the screen turns and moves the view in one call.
    if (v != 0)
        StepCamera(v < 0 ? 3 : 4, kEdgeStep);
    return h != 0 || v != 0;
}
