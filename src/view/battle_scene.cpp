// The 3D battle scene of one frame: view set-up, visible blocks, the
// backdrop, the zones and flags, precipitation, and the layers in order.
#include "view/battle_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle.h"
#include "battle/objective_point.h"
#include "foundation/truncate.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "map/map_graphics.h"
#include "platform/clock.h"
#include "render/cull_box.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"

namespace {

// Every per-step table below has eight entries, and Step() keeps its index within 0..7, so a new
// height step means a new column in all of them.
constexpr int32_t kSteps = 8;
// From step 4 the pitch table holds 89.9 degrees and the follow distance is 0. Code compares steps
// with this value to choose between the tilted and the downward view, so the tables and this
// constant have to agree.
constexpr int32_t kFirstOverhead = 4;
constexpr float kBlockSize = 80.0f;
constexpr double kDegreesToRadians = 0.017453292;

// By height step.
constexpr float kMinimumEyeHeight[kSteps] = {-99.0f, 12.0f, 55.0f, 140.0f, 140.0f, 300.0f, 700.0f, 1500.0f};
// Added to the highest ground sampled ahead of the eye. The eye takes the larger of that sum and
// the minimum height: at step 2, ground at 20 gives 45 and the minimum of 55 wins, while ground at
// 40 gives 65 and the clearance wins.
constexpr float kClearance[kSteps] = {1.9f, 8.0f, 25.0f, 70.0f, 70.0f, 175.0f, 350.0f, 750.0f};
// Rises with the eye, so that depth precision is not spent on empty space in front of a high
// camera. Step 0 may come closer still when the camera angle option is negative, see nearOf in
// SetUpFrameView.
constexpr float kNearPlane[kSteps] = {3.5f, 7.0f, 30.0f, 50.0f, 40.0f, 200.0f, 500.0f, 1300.0f};

// By camera table set, then height step.
constexpr float kFieldOfView[3][kSteps] = {
    {32, 36, 34, 40, 50, 50, 50, 50},
    {39, 43, 41, 49, 55, 55, 55, 55},
    {46, 50, 48, 58, 60, 60, 60, 60},
};
// Degrees below the horizontal. The low steps must stay above zero, because OpeningViewOf divides
// by the tangent of these values.
constexpr float kPitch[3][kSteps] = {
    {1, 7, 11.5f, 20.5f, 89.9f, 89.9f, 89.9f, 89.9f},
    {1, 9, 13.5f, 22, 89.9f, 89.9f, 89.9f, 89.9f},
    {1, 11, 14.5f, 23, 89.9f, 89.9f, 89.9f, 89.9f},
};
// How far the camera stays behind a locked unit, measured against its facing. Zero puts the
// camera's ground point on the unit itself.
constexpr float kFollowDistance[3][kSteps] = {
    {8, 16, 38, 50, 0, 0, 0, 0},
    {7, 10, 19, 25, 0, 0, 0, 0},
    {6, 6, 5, 0, 0, 0, 0, 0},
};
// Degrees taken off the pitch at the low steps, by zoom 2, 4 and 8.
constexpr float kZoomPitch[4][3] = {{4, 8, 16}, {5.5f, 8, 9.2f}, {4, 5.5f, 6.2f}, {3.5f, 5.3f, 6.4f}};

// Unit drawing parameters by unit scale option, then step.
constexpr float kUnitScale[5][kSteps] = {
    {1, 1, 1, 1, 1, 1, 1, 1},
    {1.02f, 1.17f, 1.3f, 1.3f, 1.5f, 1.5f, 1.75f, 1.87f},
    {1.05f, 1.35f, 1.6f, 1.7f, 2.0f, 2.0f, 2.5f, 2.75f},
    {1.14f, 1.55f, 1.95f, 2.15f, 2.1f, 2.1f, 2.61f, 2.85f},
    {1.2f, 1.75f, 2.25f, 2.45f, 2.4f, 2.4f, 3.0f, 3.3f},
};
constexpr float kUnitLift[5][kSteps] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0.22f, 0.22f, 0.25f, 0.27f, 0.3f, 0.3f, 0.3f, 0.33f},
    {0.38f, 0.37f, 0.41f, 0.43f, 0.45f, 0.45f, 0.45f, 0.5f},
    {0.47f, 0.46f, 0.48f, 0.5f, 0.6f, 0.6f, 0.6f, 0.65f},
    {0.7f, 0.62f, 0.55f, 0.64f, 0.7f, 0.7f, 0.7f, 0.75f},
};
constexpr float kUnitSecond[5][kSteps] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0.1f, 0.1f, 0.13f, 0.14f, 0.03f, 0.03f, 0.1f, 0.15f},
    {0.19f, 0.18f, 0.19f, 0.2f, 0.04f, 0.04f, 0.15f, 0.23f},
    {0.24f, 0.23f, 0.24f, 0.25f, 0.05f, 0.05f, 0.2f, 0.3f},
    {0.27f, 0.26f, 0.27f, 0.28f, 0.06f, 0.06f, 0.22f, 0.33f},
};

// Set-up zone colours: the six flags on ordinary ground, then on snow. The
// painted 6 and the contested 99 have colours of their own.
struct Rgb {
    float r, g, b;
};
constexpr Rgb kZoneColours[12] = {
    {0.06f, 0.22f, 0.33f}, {1, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0},
    {1, 1, 0.08f},         {1, 0, 0}, {0.9f, 0.87f, 0.9f}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0},
};
constexpr Rgb kZoneSix = {1.0f, 0.99f, 0.08f};
constexpr Rgb kZoneContested = {0.55f, 0.25f, 0.7f};

constexpr float kFarAway = 9999.0f;

// Both bounds are inclusive. Used to bring option values and step numbers into table range before
// indexing.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// --- The view's side

void BattleMapView::SceneDeleter::operator()(BattleScene* scene) const
{
    // The deletion lives in this file because BattleScene is a complete type here, so code that
    // merely holds the view does not need the scene's definition.
    delete scene;
}

// Creates the scene on first use. Each of the forwarding calls below goes through here, so they
// may come in any order and share one scene with its animation state.
BattleScene& BattleMapView::Scene()
{
    if (!scene_)
        scene_.reset(new BattleScene(*this));
    return *scene_;
}

void BattleMapView::DrawBattleScene()
{
    Scene().Draw();
}

void BattleMapView::SetUpFrameView()
{
    Scene().SetUpFrameView();
}

void BattleMapView::UpdateViewBlocks()
{
    Scene().UpdateViewBlocks();
}

void BattleMapView::LoadTextures(bool chooseVariants)
{
    Scene().LoadTextures(chooseVariants);
}

// --- The scene

namespace {

constexpr uint32_t kSceneSeed = 0x5CE4E1u;

}  // namespace

BattleScene::BattleScene(BattleMapView& view) : view_(view), random_(kSceneSeed)
{
    RestartAnimation();
}

// Returns the animated state to a repeatable start: the same seed gives the same sequence of
// random numbers after each restart. Clearing particlesMade_ makes the next drawn rain or snow
// scatter its particles anew from that sequence.
void BattleScene::RestartAnimation()
{
    random_.Seed(kSceneSeed);
    // Start values are spread evenly over 0..999, so that the groups do not run in step with one
    // another.
    for (int32_t g = 0; g < kPuffGroups; ++g)
        puffGroups_[g] = PuffGroup{g * 1000 / kPuffGroups, {}};
    fireFrame_ = 0.0f;
    particlesMade_ = false;
    shakeAmplitude_ = 0.0f;
}

Battle& BattleScene::GetBattle() const
{
    return view_.GetBattle();
}

BattleMap& BattleScene::Map() const
{
    return view_.Map();
}

// The running session's options take precedence; without a session the scene's own table is used,
// and without that the answer is 0. Callers must therefore cope with 0, as the zoom does by taking
// at least 1.
int32_t BattleScene::Option(int32_t which) const
{
    if (const GameSession* session = GetBattle().Session())
        return session->options[which];
    return options_ != nullptr ? (*options_)[which] : 0;
}

// A height step outside the tables reads as step 0, so the result can index any per-step table
// without another check.
int32_t BattleScene::Step() const
{
    const int32_t step = view_.Camera().heightStep;
    return step >= 0 && step < kSteps ? step : 0;
}

bool BattleScene::Overhead() const
{
    return Step() >= kFirstOverhead;
}

bool BattleScene::Snow() const
{
    const int32_t ground = GetBattle().groundCondition;
    return ground >= 6 && ground <= 8;
}

bool BattleScene::Picking() const
{
    return gRenderer != nullptr && gRenderer->PickMode() != 0;
}

bool BattleScene::EditorOpen() const
{
    return GetUnitServices().EditorOpen();
}

// Scales an integer draw bounded by ten million down to a share of x: a draw of 2500000 with x =
// 80 gives 20. For a symmetric range callers pass 2a and subtract a.
float BattleScene::RandomFloat(float x)
{
    return static_cast<float>(random_.Int(10000000) * 0.0000001 * x);
}

// A per-step value, blended with the previous step's while the height
// changes.
float BattleScene::Blend(const float (&table)[8]) const
{
    // The transition value is the weight of the previous step and runs down to 0. Going from step
    // 1 to 2 at 0.25, the clearance is 8 * 0.25 + 25 * 0.75 = 20.75. A previous step outside the
    // table is replaced by the current one, which leaves the value unblended.
    const float t = view_.HeightTransition();
    const float now = table[Step()];
    if (t == 0.0f)
        return now;
    const int32_t p = view_.PreviousHeightStep();
    return table[p >= 0 && p < kSteps ? p : Step()] * t + now * (1.0f - t);
}

void BattleScene::Draw()
{
    drawn_ = false;
    // Nothing of the scene is drawn below state 2. In state 1 the qualified call runs the base
    // Pane drawing directly, bypassing any override in the view pane.
    if (view_.SceneState() < 2 || gRenderer == nullptr) {
        if (view_.SceneState() == 1 && view_.ViewPane() != nullptr)
            view_.ViewPane()->Pane::Draw();
        return;
    }
    drawn_ = true;
    // The camera must be settled before the blocks are tested: moving it marks the view dirty,
    // which is what UpdateViewBlocks checks. The zones and the precipitation then skip blocks it
    // marked 0.
    SetUpFrameView();
    UpdateViewBlocks();
    const bool picking = Picking();
    // A pick pass closes the units as a group of their own, then the map layers as a second one,
    // and leaves the backdrop for last. A normal frame draws the backdrop first instead, without
    // depth writes, so that everything later covers it.
    if (picking) {
        DrawUnitLayer();
        gRenderer->EndPickGroup();
    } else {
        DrawBackdrop();
        DrawUnitLayer();
    }
    if (GetBattle().setupPhase)
        DrawSetupZones();
    DrawVictoryFlags();
    DrawEffectsLayer();
    DrawFeatureLayer();
    DrawBarrierLayer();
    DrawGroundBlocks();
    DrawCellTerrain();
    DrawGroundObjectLayer();
    DrawTrees();
    DrawPrecipitation();
    if (picking) {
        gRenderer->EndPickGroup();
        DrawBackdrop();
        return;
    }
    DrawReferencePoints();
    DrawFires();
    if (Option(kOptionSmoke) != 0)
        DrawSmoke();
}

namespace {

// A figure is read when it stands at least this many pixels tall.
constexpr float kReadablePixels = 16.0f;
constexpr float kReadableHeight = 2.0f;
// Within this share of the view's half angles, clear of the edges.
constexpr float kWellInside = 0.85f;
// The point the view looks at lies this far inside the map.
constexpr float kLooksOverMap = 20.0f;
constexpr float kEyeInside = 2.0f;
constexpr float kUnitBeyondFocus = 25.0f;
// Sideways offsets tried for each anchor and heading, the smallest first. A later candidate must
// be strictly better to replace the best one, so on a tie the less shifted view stays.
constexpr float kLateralShifts[9] = {0.0f, 20.0f, -20.0f, 40.0f, -40.0f, 60.0f, -60.0f, 80.0f, -80.0f};
// Enough of them to see the force: beyond that, looking toward the map's
// middle counts more.
constexpr int32_t kEnoughUnits = 3;
// 32 headings are 11.25 degrees apart. With 16 anchors and nine shifts the search tests at most
// 4608 views, each against all the side's units.
constexpr int32_t kOpeningHeadings = 32;
constexpr int32_t kOpeningAnchors = 16;
constexpr int32_t kOpeningStep = 2;

}  // namespace

// Tells whether a point would be readable in this view: near enough, and within the reduced half
// angles both across and down. It tests angles only, so hills between the eye and the point are
// not considered.
bool BattleScene::OpeningView::Shows(float x, float y, float z) const
{
    const float dx = x - eyeX, dy = y - eyeY;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < 1.0f || d > readableDistance)
        return false;
    // Turns the offset into the view's own axes, sideways first and forward second, so a point
    // behind the eye gets an angle above 90 degrees. With heading 0, an offset of (10, 10) lies 45
    // degrees across.
    const float across = std::atan2(-dx * std::sin(heading) + dy * std::cos(heading), dx * std::cos(heading) + dy * std::sin(heading));
    if (std::abs(across) > halfWidth * kWellInside)
        return false;
    // The angle below the horizontal, directly comparable with the pitch. An eye 55 units above a
    // point 200 away looks down about 15.4 degrees to it.
    const float down = std::atan2(eyeZ - z, d);
    return std::abs(down - pitch) <= halfHeight * kWellInside;
}

// Works out what a camera at this place would see without changing the view or the renderer. It
// follows the eye placement of SetUpFrameView for a settled step, leaving out shake, zoom, the
// camera angle option and height transitions; a change to the eye height rule there belongs here
// as well.
BattleScene::OpeningView BattleScene::OpeningViewOf(float x, float y, float heading, int32_t step) const
{
    BattleMap& map = Map();
    const int32_t set = Clamp(map.ScreenSizeClass(), 0, 2);
    const int32_t s = Clamp(step, 0, kSteps - 1);
    const float c = std::cos(heading), n = std::sin(heading);
    OpeningView v;
    v.heading = heading;
    v.eyeX = x + c * BattleMapView::kEyeOffsetByStep[s];
    v.eyeY = y + n * BattleMapView::kEyeOffsetByStep[s];
    float g = map.GroundHeightAt(v.eyeX, v.eyeY);
    for (float ahead : {3.3f, 6.7f, 10.0f, 15.0f, 20.0f})
        g = std::max(g, map.GroundHeightAt(v.eyeX + c * ahead, v.eyeY + n * ahead));
    v.eyeZ = std::max(kMinimumEyeHeight[s], g + kClearance[s]);
    const float fov = kFieldOfView[set][s] * static_cast<float>(kDegreesToRadians);
    const Rect bounds = view_.ViewPane() != nullptr ? view_.ViewPane()->GetScreenBounds() : frameArea_;
    // The minimum of 1 keeps the aspect division valid for a pane that has no size yet.
    const float width = static_cast<float>(std::max(bounds.right - bounds.left, 1));
    const float aspect = static_cast<float>(std::max(bounds.bottom - bounds.top, 1)) / width;
    v.halfWidth = fov * 0.5f;
    // The field of view is taken as horizontal, so the vertical half angle follows through the
    // tangent. A 34 degree view has a half width of 17; in a pane with a height to width ratio of
    // 0.75 the half height is about 12.9 degrees.
    v.halfHeight = std::atan(std::tan(v.halfWidth) * aspect);
    v.pitch = kPitch[set][s] * static_cast<float>(kDegreesToRadians);
    // Half the width over the tangent is the projection's scale in pixels, and a figure's pixel
    // height is that scale times its height over the distance. For a pane 1000 wide at 34 degrees
    // the scale is about 1635, so a figure of 2 units falls to 16 pixels at about 204 units.
    v.readableDistance = width * 0.5f / std::tan(v.halfWidth) * kReadableHeight / kReadablePixels;
    if (s >= kFirstOverhead) {
        // Straight down: everything near the focus is in the picture.
        v.pitch = 1.5707f;
        v.halfHeight = v.halfWidth = 1.5707f;
        v.readableDistance = v.eyeZ * std::tan(fov * 0.5f) * aspect;
    }
    // Where the centre line meets the level of the ground under the eye: height over the tangent
    // of the pitch. From 55 units up at 11.5 degrees that is about 270 units ahead. Slopes in
    // between are ignored.
    const float ahead = s >= kFirstOverhead ? 0.0f : (v.eyeZ - map.GroundHeightAt(v.eyeX, v.eyeY)) / std::tan(v.pitch);
    const float lookX = v.eyeX + c * ahead, lookY = v.eyeY + n * ahead;
    // Both the point looked at and the eye must be inside the map, by 20 and 2 units. Checking the
    // eye alone would accept a view from the edge facing out over empty land.
    v.overMap = lookX >= kLooksOverMap && lookX <= map.SizeX() - kLooksOverMap && lookY >= kLooksOverMap &&
                lookY <= map.SizeY() - kLooksOverMap && v.eyeX >= kEyeInside && v.eyeX <= map.SizeX() - kEyeInside &&
                v.eyeY >= kEyeInside && v.eyeY <= map.SizeY() - kEyeInside;
    return v;
}

// Chooses the first camera for the local side during set-up. It is called for every frame set up,
// and TakeOpening decides whether the side's first look is still to be had. Outside the set-up
// phase or in the editor it returns before asking, so the opening is not used up there.
void BattleScene::AimOpeningCamera()
{
    Battle& battle = GetBattle();
    const int32_t local = battle.LocalSide() == 1 ? 1 : 0;
    if (!battle.setupPhase || EditorOpen())
        return;
    const SideIndex side = local == 1 ? SideIndex::kAllied : SideIndex::kGerman;
    // Following one of the player's own units is the side's first look: once
    // the player lets go of it, the camera is theirs and must not swing back.
    if (const Unit* locked = view_.LockedUnit()) {
        if (locked->IsOwnUnitOf(side))
            view_.TakeOpening(local);
        return;
    }
    if (!view_.TakeOpening(local))
        return;
    BattleMap& map = Map();
    std::vector<const Unit*> own;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        const Unit* unit = UnitOf(battle.units, i);
        // Units off the map are left out because they serve as anchors for the search and as
        // sample points for the ground height.
        if (unit != nullptr && unit->inPlay && unit->IsOwnUnitOf(side) && unit->x >= 0.0f && unit->x < map.SizeX() &&
            unit->y >= 0.0f && unit->y < map.SizeY())
            own.push_back(unit);
    }
    if (own.empty())
        return;
    auto shown = [&](const OpeningView& v) {
        int32_t count = 0;
        // The test point is one unit above the ground, half the height assumed for a readable
        // figure, rather than the unit's feet.
        for (const Unit* unit : own)
            count += v.Shows(unit->x, unit->y, map.GroundHeightAt(unit->x, unit->y) + 1.0f) ? 1 : 0;
        return count;
    };
    // The scenario's own camera stays while it shows the player's units
    // over the map.
    MapCamera& camera = view_.Camera();
    if (camera.heightStep >= 0 && camera.heightStep < kSteps) {
        const OpeningView stored = OpeningViewOf(camera.x, camera.y, camera.heading, camera.heightStep);
        if (stored.overMap && shown(stored) > 0)
            return;
    }
    // Else the view, from over the map, that reads the most of them, looking
    // the most toward the map's middle.
    const float midX = map.SizeX() * 0.5f, midY = map.SizeY() * 0.5f;
    int32_t bestCount = 0;
    // Below -1, the lowest cosine possible, so any direction can beat it. Views that show no unit
    // are kept out by the count test.
    float bestInward = -2.0f;
    MapCamera best = camera;
    // Anchors spread over the force.
    const size_t anchors = std::min(own.size(), static_cast<size_t>(kOpeningAnchors));
    for (size_t i = 0; i < anchors; ++i) {
        // Spreads the anchors evenly over the list without repeating one. With 40 units and 16
        // anchors the indices run 0, 2, 5, 7 and so on up to 37; with 16 units or fewer each unit
        // is an anchor.
        const size_t a = i * own.size() / anchors;
        for (int32_t k = 0; k < kOpeningHeadings; ++k) {
            const float heading = static_cast<float>(k) * (6.2831853f / static_cast<float>(kOpeningHeadings));
            const float c = std::cos(heading), n = std::sin(heading);
            for (float shift : kLateralShifts) {
                // The camera's ground point goes 25 units short of the anchor along the heading,
                // then sideways along the perpendicular (-n, c). With heading 0 that is x - 25 and
                // y + shift.
                const float x = own[a]->x - c * kUnitBeyondFocus - n * shift;
                const float y = own[a]->y - n * kUnitBeyondFocus + c * shift;
                const OpeningView v = OpeningViewOf(x, y, heading, kOpeningStep);
                if (!v.overMap)
                    continue;
                // Capped at three, so a view of three units and a view of ten tie here and the
                // direction toward the middle decides between them.
                const int32_t count = std::min(shown(v), kEnoughUnits);
                const float tx = midX - v.eyeX, ty = midY - v.eyeY;
                const float length = std::sqrt(tx * tx + ty * ty);
                // The cosine between the heading and the direction to the map's middle: 1 looks
                // straight at it, -1 straight away. An eye within one unit of the middle counts as
                // 1, which also avoids dividing by a length near zero.
                const float inward = length > 1.0f ? (tx * c + ty * n) / length : 1.0f;
                if (count > bestCount || (count == bestCount && count > 0 && inward > bestInward)) {
                    bestCount = count;
                    bestInward = inward;
                    best = {x, y, heading, kOpeningStep};
                }
            }
        }
    }
    // If no tested view shows a unit, the camera is left as it was.
    if (bestCount > 0) {
        camera = best;
        view_.MarkViewDirty();
    }
}

// Turns the camera, the options and the locked unit into the frame's projection and eye. The steps
// depend on their order: the transition is advanced before anything is blended by it, the lock may
// move the camera and add to the pitch, and the ground is sampled once the eye's place is final.
void BattleScene::SetUpFrameView()
{
    // Comes before the step and the camera are read, as it may replace the whole camera, the
    // height step included.
    AimOpeningCamera();
    BattleMap& map = Map();
    MapCamera& camera = view_.Camera();
    const int32_t s = Step();
    const int32_t set = Clamp(map.ScreenSizeClass(), 0, 2);
    const int32_t frameMs = gApplication != nullptr ? gApplication->LastFrameTime() : 25;

    // 1. The height transition runs out in about a third of a second.
    float t = view_.HeightTransition();
    if (t != 0.0f) {
        view_.MarkViewDirty();
        const float fps = view_.FramesPerSecond();
        // At 30 frames a second this takes off 0.1 a frame, ten frames in all. With no frame rate
        // known yet the transition ends at once. It is stored as exactly 0 when finished, which
        // the comparisons with 0 here and in Blend rely on.
        t = fps > 0.0f ? t - 3.0f / fps : 0.0f;
        view_.SetHeightTransition(t <= 0.0f ? 0.0f : t);
        t = view_.HeightTransition();
    }
    const int32_t p = Clamp(view_.PreviousHeightStep(), 0, kSteps - 1);

    // 2. Shake.
    float dx = 0.0f, dy = 0.0f, dz = 0.0f, pitchOffset = 0.0f;
    if (Option(kOptionCameraShake) != 0 && shakeAmplitude_ > 0.0f) {
        const float a = shakeAmplitude_;
        dx = RandomFloat(2.0f * a) - a;
        dy = RandomFloat(2.0f * a) - a;
        dz = RandomFloat(2.0f * a) - a;
        if (s < kFirstOverhead)
            pitchOffset = (RandomFloat(2.0f * a) - a) * 2.0f;
        // The loss grows with the amplitude, while the constant 0.15 makes the shake reach zero
        // instead of merely approaching it. At amplitude 1 and 25 ms a frame it loses 1.15 * 25 *
        // 0.0012 = 0.0345.
        shakeAmplitude_ -= (a + 0.15f) * static_cast<float>(frameMs) * 0.0012f;
        if (shakeAmplitude_ < 0.0f)
            shakeAmplitude_ = 0.0f;
    } else {
        // Dropped rather than kept while the option is off, so turning it on later does not
        // release an old shake.
        shakeAmplitude_ = 0.0f;
    }

    // 3. The locked unit: released once gone or unseen, else followed.
    vehicleView_ = false;
    Unit* locked = view_.LockedUnit();
    if (locked != nullptr) {
        const SideIndex viewer = GetBattle().LocalSide() == 1 ? SideIndex::kAllied : SideIndex::kGerman;
        // A unit out of play stays followed if it remains on the field when lost. Enemy units are
        // released as soon as they are no longer spotted, otherwise the camera would give their
        // position away.
        const bool lost = !locked->inPlay && !locked->RemainsWhenLost();
        const bool unseen = !locked->IsOwnUnitOf(viewer) && !locked->IsSpotted();
        if (lost || unseen) {
            view_.LockCameraOnUnit(nullptr);
            locked = nullptr;
        } else {
            const float h = static_cast<float>(locked->Facing() * kDegreesToRadians);
            const float d = kFollowDistance[set][s];
            const float cx = locked->x - d * std::cos(h);
            const float cy = locked->y - d * std::sin(h);
            // Marks the view dirty only on a real change, so following a unit that stands still
            // does not cause the blocks to be tested again in each frame.
            if (cx != camera.x || cy != camera.y || h != camera.heading) {
                camera.x = cx, camera.y = cy, camera.heading = h;
                view_.MarkViewDirty();
            }
            // At the lowest step behind a vehicle the view tilts 7 degrees further down. The flag
            // also moves the eye a unit forward and keeps its base height at 5 or more further on.
            if (s == 0 && locked->IsVehicle()) {
                pitchOffset += 7.0f;
                vehicleView_ = true;
            }
        }
    }

    // 4. Far plane.
    const float w = map.SizeX(), hgt = map.SizeY();
    // While the camera descends, the far plane keeps to the higher step it comes from, because the
    // blended eye is still up there. From step 7 that asks for at least 1.1 * 1500 = 1650.
    const int32_t farStep = (t != 0.0f && s < p) ? p : s;
    far_ = std::max(std::sqrt(w * w + hgt * hgt) + 800.0f, 1.1f * kMinimumEyeHeight[farStep]);
    const int32_t horizon = Option(kOptionHorizon);
    // Option 1 limits the view to 1000 units, option 2 to 1500. The overhead steps are exempt,
    // since the limit could cut off the ground beneath a high eye.
    if (s < kFirstOverhead && horizon > 0)
        far_ = std::min(far_, static_cast<float>((horizon + 1) * 500));

    // 5. Near plane.
    const int32_t angle = static_cast<int8_t>(Option(kOptionCameraAngle));
    // A negative angle at step 0 draws the near plane in, as more of the ground close by comes
    // into view: 3.5 with angle -5 gives 2.0, and 1 is the floor. The angle was narrowed to a
    // signed byte, so a stored 254 counts as -2.
    auto nearOf = [&](int32_t step) {
        float n = kNearPlane[step];
        if (step == 0 && angle < 0)
            n = std::max(1.0f, n + static_cast<float>(angle) * 0.3f);
        return n;
    };
    // Blended by hand because the values come from nearOf and not straight from a table, so Blend
    // would miss the adjustment at step 0.
    near_ = t != 0.0f ? nearOf(p) * t + nearOf(s) * (1.0f - t) : nearOf(s);

    // 6. Field of view.
    const int32_t zoom = std::max(1, Option(kOptionZoom));
    const float fov = Blend(kFieldOfView[set]) / static_cast<float>(zoom);

    // 7. Pitch.
    float pitch = Blend(kPitch[set]);
    if (s < kFirstOverhead) {
        pitch -= static_cast<float>(angle) * 3.5f;
        // Zoom factors other than 2, 4 and 8 give -1 and leave the pitch alone. The narrower the
        // view, the more pitch is taken off.
        const int32_t z = zoom == 2 ? 0 : zoom == 4 ? 1 : zoom == 8 ? 2 : -1;
        if (z >= 0)
            pitch -= kZoomPitch[s][z];
    }
    pitch += pitchOffset;
    // However the angle option, zoom and shake add up, the view still looks at least one degree
    // down.
    pitch_ = std::max(pitch, 1.0f);

    // 8. Eye.
    const float c = std::cos(camera.heading), n = std::sin(camera.heading);
    const float pivot = Blend(BattleMapView::kEyeOffsetByStep) + (vehicleView_ ? 1.0f : 0.0f);
    const float ex = camera.x + dx + c * pivot;
    const float ey = camera.y + dy + n * pivot;
    // The eye sits 0.1 behind the target point, so LookAt has a direction to work with. Both are
    // given the same height, which makes that direction level; the tilt comes from RotateX alone.
    eyeX_ = ex - c * 0.1f;
    eyeY_ = ey - n * 0.1f;

    // 9. Fall height of rain and snow.
    fallSpan_ = std::max(kMinimumEyeHeight[s] * 2.5f, 30.0f);

    // 10. Eye height: above the ground just ahead.
    float e = Blend(kMinimumEyeHeight);
    if (vehicleView_)
        e = std::max(e, 5.0f);
    float g = map.GroundHeightAt(ex, ey);
    for (float ahead : {3.3f, 6.7f, 10.0f, 15.0f, 20.0f})
        g = std::max(g, map.GroundHeightAt(ex + c * ahead, ey + n * ahead));
    e = std::max(e, g + Blend(kClearance));
    // Raises the eye at the lowest step to look over the followed unit: by a fixed amount for a
    // vehicle, and for infantry in proportion to its height above the ground.
    if (locked != nullptr && s == 0) {
        if (locked->IsVehicle())
            e += 2.2f;
        else if (locked->IsInfantry() && locked->heightAboveGround > 0.0f)
            e += 6.0f * locked->heightAboveGround;
    }
    // Added after the clearance has been applied, as the maximum would otherwise swallow the
    // downward half of the shake.
    e += dz;
    view_.SetFrameOptics(e, fov);

    // A pick pass keeps the renderer's narrow pick projection, aimed through
    // the cursor, and looks through the same camera. The view pane keeps the
    // projection, which its next pick aims with.
    if (auto* pane = dynamic_cast<BattleViewPane*>(view_.ViewPane())) {
        pane->SetPerspective(fov, near_, far_);
    } else {
        const Rect bounds = view_.ViewPane() != nullptr ? view_.ViewPane()->GetScreenBounds() : frameArea_;
        gRenderer->SetPerspective(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, fov, near_,
                                  far_);
    }
    gRenderer->RotateX(pitch_);
    gRenderer->LookAt(eyeX_, eyeY_, e, ex, ey, e, 0.0f, 0.0f, 1.0f);
    // A pick pass needs the camera but not the fog, so the fog state stays as the last drawn frame
    // left it.
    if (Picking())
        return;

    // 13. Fog.
    const int32_t weather = GetBattle().weather;
    if (Option(kOptionWeather) != 0 && (weather == 3 || weather == 4)) {
        gRenderer->EnableFog(true);
        const int32_t time = GetBattle().timeOfDay;
        const float grey = time == 2 ? 0.1f : (time == 1 ? 0.5f : 0.8f);
        gRenderer->SetFogColour(grey, grey, grey);
        // The fog's end moves out with the eye so that the ground stays visible from high up:
        // weather 3 ends at 850 up to an eye height of 170, and at 300 it ends at 1500.
        gRenderer->SetFogRange(1.0f, std::max(weather == 3 ? 850.0f : 350.0f, 5.0f * e));
    } else {
        gRenderer->EnableFog(false);
    }
}

void BattleScene::UpdateViewBlocks()
{
    BattleMap& map = Map();
    MapGrid<uint8_t>& grid = map.BlockVisible();
    // The work is repeated only if the view has been marked dirty since, the grid has a new width,
    // or updating is forced. Code that moves the camera therefore has to call MarkViewDirty, or
    // the old visibility stays in use.
    if (view_.DirtyMarks() == lastDirtyMarks_ && grid.SizeX() == lastBlocksX_ && !alwaysUpdate_)
        return;
    lastDirtyMarks_ = view_.DirtyMarks();
    lastBlocksX_ = grid.SizeX();
    const MapGrid<float>& lo = map.BlockMinHeights();
    const MapGrid<float>& hi = map.BlockMaxHeights();
    for (int32_t i = 0; i < grid.SizeX(); ++i) {
        for (int32_t j = 0; j < grid.SizeY(); ++j) {
            CullBox box;
            // Blocks outside the height grids get a range of 0 to 18, so they are still tested
            // with a plausible box.
            const float bottom = lo.Contains(i, j) ? lo.At(i, j) : 0.0f;
            const float top = hi.Contains(i, j) ? hi.At(i, j) : 18.0f;
            box.Set((static_cast<float>(i) + 0.5f) * kBlockSize, (static_cast<float>(j) + 0.5f) * kBlockSize, bottom,
                    kBlockSize, kBlockSize, top - bottom);
            bool crossing = false;
            // 0 means not visible, 1 visible with the crossing flag set, 2 visible without it.
            // Here in this code the layers test for 0 alone.
            grid.At(i, j) = !box.IsVisible(&crossing) ? 0 : (crossing ? 1 : 2);
        }
    }
}

// --- Backdrop, skirts and exit zones

void BattleScene::DrawBackdrop()
{
    BattleMap& map = Map();
    const int32_t s = Step();
    const float W = map.SizeX(), H = map.SizeY();
    // The level of the outer ground, below zero by three elevation scales and one more unit: with
    // a scale of 2 it is -7. The skirts reach down to the same level, which closes the gap at the
    // map's edges.
    const float zb = -(3.0f * map.ElevationScale()) - 1.0f;
    gRenderer->SetBackFaceCulling(false);
    gRenderer->DisableDepthWrite(true);
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    // The four walls around the horizon are drawn for the tilted views, and also while the camera
    // still rises from step 3 to 4, when the blended pitch can show them.
    if (s < kFirstOverhead || (s == kFirstOverhead && view_.HeightTransition() != 0.0f && view_.PreviousHeightStep() == 3)) {
        gRenderer->SetTexture(Texture(29));
        const float k = kFarAway;
        const float corners[5][2] = {{-k, -k}, {-k, k}, {k, k}, {k, -k}, {-k, -k}};
        for (int32_t side = 0; side < 4; ++side) {
            const float* a = corners[side];
            const float* b = corners[side + 1];
            gRenderer->DrawTexturedQuad(a[0], a[1], zb, 0.0f, 0.01f, a[0], a[1], 4200.0f, 0.0f, 1.0f, b[0], b[1], 4200.0f, 1.0f,
                                        1.0f, b[0], b[1], zb, 1.0f, 0.01f);
        }
    }
    gRenderer->SetTexture(Texture(33));
    // With a positive repeat the texture coordinates come from map positions, so neighbouring
    // pieces join without a seam. A repeat of 0 would stretch the picture once over the piece.
    auto ground = [&](float x0, float y0, float x1, float y1, float repeat) {
        const float u0 = repeat > 0.0f ? x0 / repeat : 0.0f, u1 = repeat > 0.0f ? x1 / repeat : 1.0f;
        const float v0 = repeat > 0.0f ? y0 / repeat : 0.0f, v1 = repeat > 0.0f ? y1 / repeat : 1.0f;
        gRenderer->DrawTexturedQuad(x0, y0, zb, u0, v0, x0, y1, zb, u0, v1, x1, y1, zb, u1, v1, x1, y0, zb, u1, v0);
    };
    // The outer ground repeats every 80 units as the base ground does, so
    // it reads as land rather than one stretched picture.
    constexpr float kRepeat = 80.0f;
    const float k = kFarAway;
    // Without a horizon setting the outer ground is four strips that leave the map's own rectangle
    // open; otherwise one piece runs beneath the map as well.
    if (Option(kOptionHorizon) == 0) {
        ground(-k, -k, k, 0.0f, kRepeat);
        ground(-k, H, k, k, kRepeat);
        ground(-k, 0.0f, 0.0f, H, kRepeat);
        ground(W, 0.0f, k, H, kRepeat);
    } else {
        ground(-k, -k, k, k, kRepeat);
    }
    gRenderer->DisableDepthWrite(false);
    gRenderer->SetBackFaceCulling(true);
    // The ground and the walls are enough for a pick; the marker, skirts and exit zones are not
    // pickable.
    if (Picking())
        return;

    // The horizon marker.
    const bool fog = gRenderer->EnableFog(false);
    gRenderer->SetBackFaceCulling(false);
    gRenderer->SetTexture(Texture(34));
    const float mx = W * 0.5f;
    // An upright picture 500 units beyond the far edge for the tilted views. Seen from above it
    // would be a line, so there it lies flat, 24 units square and 50 beyond the edge.
    if (s < kFirstOverhead)
        gRenderer->DrawTexturedQuad(mx - 12.0f, H + 500.0f, 10.0f, 0.0f, 0.0f, mx - 12.0f, H + 500.0f, 58.0f, 0.0f, 1.0f,
                                    mx + 12.0f, H + 500.0f, 58.0f, 1.0f, 1.0f, mx + 12.0f, H + 500.0f, 10.0f, 1.0f, 0.0f);
    else
        gRenderer->DrawTexturedQuad(mx - 12.0f, H + 50.0f, 1.0f, 0.0f, 0.0f, mx - 12.0f, H + 74.0f, 1.0f, 0.0f, 1.0f, mx + 12.0f,
                                    H + 74.0f, 1.0f, 1.0f, 1.0f, mx + 12.0f, H + 50.0f, 1.0f, 1.0f, 0.0f);
    gRenderer->SetBackFaceCulling(true);
    // EnableFog returned the earlier state, so fog comes back only if it was on before the marker.
    if (fog)
        gRenderer->EnableFog(true);

    // Skirts down from the map's edges, when the eye is near or outside.
    if (Snow())
        gRenderer->SetColour(0.45f, 0.45f, 0.5f);
    else
        gRenderer->SetColour(0.14f, 0.2f, 0.0f);
    gRenderer->SetBackFaceCulling(false);
    skirtQuads_ = 0;
    const int32_t cw = map.Width(), ch = map.Height();
    auto skirt = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const float ax = static_cast<float>(x0) * 20.0f, ay = static_cast<float>(y0) * 20.0f;
        const float bx = static_cast<float>(x1) * 20.0f, by = static_cast<float>(y1) * 20.0f;
        // Runs from the terrain's corner heights down to the outer ground, one quad for each 20
        // unit cell, so the upper edge follows the relief exactly.
        gRenderer->DrawFlatQuad(ax, ay, map.CornerHeight(x0, y0), ax, ay, zb, bx, by, zb, bx, by, map.CornerHeight(x1, y1));
        ++skirtQuads_;
    };
    // An edge gets its skirt once the eye is within 2 units of it or beyond. Near a corner two
    // edges qualify.
    if (eyeX_ < 2.0f)
        for (int32_t y = 0; y < ch; ++y)
            skirt(0, y, 0, y + 1);
    if (eyeX_ > W - 2.0f)
        for (int32_t y = 0; y < ch; ++y)
            skirt(cw, y, cw, y + 1);
    if (eyeY_ < 2.0f)
        for (int32_t x = 0; x < cw; ++x)
            skirt(x, 0, x + 1, 0);
    if (eyeY_ > H - 2.0f)
        for (int32_t x = 0; x < cw; ++x)
            skirt(x, ch, x + 1, ch);
    gRenderer->SetBackFaceCulling(true);
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);

    if (Option(kOptionExitZone) != 0 && !EditorOpen()) {
        Battle& battle = GetBattle();
        const int32_t own = battle.LocalSide() == 1 ? 1 : 0;
        if (battle.exitAllowed[own])
            DrawExitZone(battle.exitEdge[own], true);
        if (battle.exitAllowed[1 - own])
            DrawExitZone(battle.exitEdge[1 - own], false);
    }
}

void BattleScene::DrawExitZone(int32_t edge, bool own)
{
    if (edge < 0 || edge > 3)
        return;
    BattleMap& map = Map();
    gRenderer->SetTexture(Texture(own ? 117 : 118));
    // In the tilted views the strip rises 13 units over a width of 13, so it leans outward and can
    // be seen from low down. From above it lies flat, half a unit over the edge's low ground.
    const bool low = !Overhead();
    const float base = map.EdgeLowElevation(edge);
    const float z0 = base + (low ? 0.0f : 0.5f);
    const float z1 = base + (low ? 13.0f : 0.5f);
    const float W = map.SizeX(), H = map.SizeY();
    const float length = (edge == 0 || edge == 2) ? H : W;
    // The texture repeats every 40 units along the edge: an edge of 800 units shows it 20 times.
    const float u = length / 40.0f;
    gRenderer->SetBackFaceCulling(false);
    // Edge 0 is x = 0, 1 is y = H, 2 is x = W and 3 is y = 0. The strip extends outward from the
    // edge in each case, so it does not cover the map.
    switch (edge) {
    case 0:
        gRenderer->DrawTexturedQuad(0, 0, z0, 0, 0, -13, 0, z1, 0, 1, -13, H, z1, u, 1, 0, H, z0, u, 0);
        break;
    case 1:
        gRenderer->DrawTexturedQuad(0, H, z0, 0, 0, 0, H + 13, z1, 0, 1, W, H + 13, z1, u, 1, W, H, z0, u, 0);
        break;
    case 2:
        gRenderer->DrawTexturedQuad(W, 0, z0, 0, 0, W + 13, 0, z1, 0, 1, W + 13, H, z1, u, 1, W, H, z0, u, 0);
        break;
    default:
        gRenderer->DrawTexturedQuad(0, 0, z0, 0, 0, 0, -13, z1, 0, 1, W, -13, z1, u, 1, W, 0, z0, u, 0);
        break;
    }
    gRenderer->SetBackFaceCulling(true);
}

// --- Units, zones, flags and effects

void BattleScene::DrawUnitLayer()
{
    const int32_t option = Clamp(Option(kOptionUnitScale), 0, 4);
    // Refreshed in pick passes too, and before the units are drawn, so that the pickable size of a
    // unit matches what the player sees during a height change.
    unitParameters_[0] = Blend(kUnitScale[option]);
    unitParameters_[1] = Blend(kUnitLift[option]);
    unitParameters_[2] = Blend(kUnitSecond[option]);
    GetBattle().DrawUnitOverlays();
}

void BattleScene::DrawSetupZones()
{
    if (Picking())
        return;
    BattleMap& map = Map();
    const int32_t viewer = GetBattle().LocalSide() == 1 ? 1 : 0;
    const bool editor = EditorOpen();
    const bool snow = Snow();
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    gRenderer->SetBackFaceCulling(false);
    const int32_t w = map.Width(), h = map.Height();
    auto flagAt = [&](int32_t x, int32_t y) { return static_cast<int32_t>(map.Cell(x, y).setupZone); };
    const float lipScale = 0.04f;
    for (int32_t x = w - 1; x >= 0; --x) {
        for (int32_t y = h - 1; y >= 0; --y) {
            const int32_t f = flagAt(x, y);
            // The editor shows every zone. Side 0 sees the flags above 3, which takes in 6 and the
            // contested value; side 1 sees 1 to 3.
            const bool shown = editor ? f != 0 : (viewer == 0 ? f > 3 : (f >= 1 && f <= 3));
            // A block is four cells wide, so cell 13 belongs to block 3. Cells in blocks that are
            // out of view are skipped before any fence is worked out.
            if (!shown || !blocks.Contains(x / 4, y / 4) || blocks.At(x / 4, y / 4) == 0)
                continue;
            // The two special values are tested before the table is indexed. On snow the index
            // moves by six, so flag 1 reads entry 7.
            const Rgb colour = f == kSetupZoneContested ? kZoneContested
                               : f == 6                 ? kZoneSix
                               : f >= 0 && f <= 5       ? kZoneColours[f + (snow ? 6 : 0)]
                                                        : kZoneContested;
            gRenderer->SetColour(colour.r, colour.g, colour.b);
            // The fence stands 2 units inside the cell, so two adjoining zones show separate
            // fences: cell 3 spans 60 to 80 and its fence runs from 62 to 78.
            const float x0 = static_cast<float>(x) * 20.0f + 2.0f, x1 = static_cast<float>(x + 1) * 20.0f - 2.0f;
            const float y0 = static_cast<float>(y) * 20.0f + 2.0f, y1 = static_cast<float>(y + 1) * 20.0f - 2.0f;
            auto fence = [&](float ax, float ay, float bx, float by) {
                const bool lip = Overhead() || view_.ProjectedScaleAt(ax, ay, 0.0f) > lipScale;
                DrawZoneFence(ax, ay, bx, by, lip);
            };
            // A side is fenced only where the neighbour carries another flag, which leaves an
            // outline around the zone. The map edge is tested first, so flagAt is not asked for a
            // cell outside the map.
            if (x == 0 || flagAt(x - 1, y) != f)
                fence(x0, y0, x0, y1);
            if (x == w - 1 || flagAt(x + 1, y) != f)
                fence(x1, y0, x1, y1);
            if (y == 0 || flagAt(x, y - 1) != f)
                fence(x0, y0, x1, y0);
            if (y == h - 1 || flagAt(x, y + 1) != f)
                fence(x0, y1, x1, y1);
        }
    }
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    gRenderer->SetBackFaceCulling(true);
}

void BattleScene::DrawZoneFence(float x1, float y1, float x2, float y2, bool lip)
{
    BattleMap& map = Map();
    const float h1 = map.GroundHeightAt(x1, y1), h2 = map.GroundHeightAt(x2, y2);
    gRenderer->DrawFlatQuad(x1, y1, h1, x1, y1, h1 + 0.8f, x2, y2, h2 + 0.8f, x2, y2, h2);
    if (!lip)
        return;
    // The lip is a level strip along the fence's top, without which an upright fence would vanish
    // from above. It widens with height to stay visible: 0.9 at step 4, 1.8 at step 7.
    const float w = Overhead() ? 0.3f * static_cast<float>(Step() - 1) : 0.3f;
    gRenderer->DrawFlatQuad(x1, y1, h1 + 0.8f, x1 + w, y1 + w, h1 + 0.8f, x2 + w, y2 + w, h2 + 0.8f, x2, y2, h2 + 0.8f);
}

void BattleScene::DrawVictoryFlags()
{
    if (Option(kOptionVictoryFlags) == 0 || EditorOpen())
        return;
    OrderedHandleList& points = GetBattle().objectives;
    for (int32_t i = 0; i < points.Count(); ++i) {
        const ObjectivePoint* p = points.GetAs<ObjectivePoint>(i);
        DrawObjectiveFlag(p->x, p->y, p->kind, p->contested, p->holder, p->dynamic, p->active);
    }
}

void BattleScene::DrawEffectsLayer()
{
    if (!Picking())
        GetBattle().playback.DrawEffects();
}

// --- Rain and snow

void BattleScene::DrawPrecipitation()
{
    // Reset before the early return, so the count reads 0 for frames without rain or snow.
    precipitationBlocks_ = 0;
    const int32_t weather = GetBattle().weather;
    const int32_t option = Option(kOptionWeather);
    if (Picking() || option == 0 || (weather != 2 && weather != 5) || Overhead())
        return;
    const uint32_t now = platform::TickCount();
    // A clock reading below the start, as after the tick counter wraps, restarts the particles;
    // the unsigned subtraction further down would otherwise give a huge elapsed time.
    if (!particlesMade_ || now < precipitationStart_) {
        for (int32_t k = kParticles - 1; k >= 0; --k) {
            Particle& p = particles_[k];
            p.x = RandomFloat(80.0f);
            p.y = RandomFloat(80.0f);
            p.phase = static_cast<int16_t>(RandomInt(12000));
            const int32_t a = RandomInt(360);
            p.c = std::cos(static_cast<float>(a));
            p.s = std::sin(static_cast<float>(a));
        }
        precipitationStart_ = now;
        particlesMade_ = true;
    }
    const bool rain = weather == 2;
    const float span = rain ? fallSpan_ * 0.6f : fallSpan_;
    const int64_t elapsed = static_cast<int64_t>(now - precipitationStart_) * (rain ? 10 : 1);
    // Dividing by the fall span keeps the speed the same at all heights. Snow with a span of 30
    // takes 12000 ms for one fall, 2.5 units a second; with 137.5 it takes 55 seconds at the same
    // speed. Rain runs ten times as fast over 0.6 of the span.
    const int64_t time = static_cast<int64_t>(static_cast<double>(elapsed) * 30.0 / fallSpan_) % 12000;
    if (rain)
        gRenderer->SetColour(0.7f, 0.7f, 0.74f);
    else
        gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    BattleMap& map = Map();
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    const MapCamera& camera = view_.Camera();
    // Precipitation covers the camera's block and two on each side, 25 blocks at most, clipped to
    // the map. All blocks reuse the same particle offsets, so the particle array need hold just
    // one block's worth.
    const int32_t cbx = TruncateToInt32(camera.x / kBlockSize), cby = TruncateToInt32(camera.y / kBlockSize);
    int32_t count = rain ? 250 : 500;
    if (option == 1)
        count /= 2;
    const float exponent = Step() == 0 ? (rain ? 0.5f : 0.8f) : (rain ? 0.85f : 1.3f);
    const float zoom = static_cast<float>(std::max(1, Option(kOptionZoom)));
    gRenderer->SetBackFaceCulling(false);
    for (int32_t bx = std::max(0, cbx - 2); bx <= std::min(blocks.SizeX() - 1, cbx + 2); ++bx) {
        for (int32_t by = std::max(0, cby - 2); by <= std::min(blocks.SizeY() - 1, cby + 2); ++by) {
            if (blocks.At(bx, by) == 0)
                continue;
            ++precipitationBlocks_;
            for (int32_t k = 0; k < count; ++k) {
                const Particle& p = particles_[k];
                const float px = static_cast<float>(bx) * kBlockSize + p.x;
                const float py = static_cast<float>(by) * kBlockSize + p.y;
                const int32_t fi = TruncateToInt32(px * 0.5f), fj = TruncateToInt32(py * 0.5f);
                const MapGrid<uint16_t>& fine = map.FineGrid();
                const float ground = fine.Contains(fi, fj) ? map.DecodeFineHeight(fine.At(fi, fj)) : 0.0f;
                // The share of the fall still ahead, from 1 at the top to just above 0 at the
                // ground. The random phase starts particles at different heights, and the
                // remainder sends a landed one back to the top.
                const float fall = 1.0f - static_cast<float>((p.phase + time) % 12000) / 12000.0f;
                const float z = ground + fall * span;
                float size = 0.13f;
                const float ddx = px - eyeX_, ddy = py - eyeY_;
                // Particles close to the eye are made smaller so that they do not fill the
                // picture: snow at step 0, 20 units away, gets 0.13 * 0.25^0.8, about 0.043. The
                // box test spares distant particles the square root and the power.
                if (std::fabs(ddx) < 80.0f && std::fabs(ddy) < 80.0f) {
                    const float d = std::sqrt(ddx * ddx + ddy * ddy + (z - view_.EyeZ()) * (z - view_.EyeZ()));
                    if (d <= 80.0f)
                        size = 0.13f * std::pow(d / 80.0f, exponent);
                }
                // Undoes the magnification of the zoomed view, so drops and flakes keep about the
                // same size on screen.
                size /= zoom;
                if (rain) {
                    // A drop is a streak about 4.3 times as tall as it is wide; a flake is a
                    // single triangle. Both are turned by the particle's own direction, so they do
                    // not all show the same face.
                    const float hw = 0.4f * size, hh = 0.4f * size * 0.864f * 5.0f;
                    gRenderer->DrawFlatQuad(px - p.c * hw, py - p.s * hw, z - hh, px - p.c * hw, py - p.s * hw, z + hh,
                                            px + p.c * hw, py + p.s * hw, z + hh, px + p.c * hw, py + p.s * hw, z - hh);
                } else {
                    const float hh = size * 0.864f;
                    gRenderer->DrawFlatTriangle(px - p.c * size, py - p.s * size, z - hh, px, py, z + hh, px + p.c * size,
                                                py + p.s * size, z - hh);
                }
            }
        }
    }
    gRenderer->SetBackFaceCulling(true);
    // Colour and culling are put back because the layers drawn next share the renderer's state.
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
}
