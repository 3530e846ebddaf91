// How a vehicle is drawn: the type the viewer takes it for, its full model or
// a low-detail body, its crew, and the flames of a burning wreck.
#include <algorithm>
#include <cmath>

#include "foundation/truncate.h"
#include "models/figure_state.h"
#include "models/model_state.h"
#include "models/vehicle_models.h"
#include "render/render_host.h"
#include "render/renderer.h"
#include "units/database_records.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_drawing.h"

namespace {

// Draw compares with a strict less-than, so a size of exactly 2.5 still gets the full model.
constexpr float kLowDetailBelow = 2.5f;
// Compared with the index of the type being shown, not with its model id; a vehicle shown as this
// type keeps its full model at any size.
constexpr int32_t kAlwaysFullType = 46;
constexpr float kCrewFigureScale = 0.00045f;
constexpr float kHiddenCrewDrop = 0.013f;
// A lorry or car left on the field sags to one side.
constexpr float kDerelictLean = 3.7f;
constexpr int32_t kCrewTurnCycle = 10000;

// The unit's pictures in the model builders' form.
TextureSet gDrawnSets[kTextureSets];

}  // namespace

// Kinds not listed, such as 10 or 35, give kNone, and Draw then builds the full model however
// small the vehicle appears.
LowDetailBody LowDetailBodyForKind(int32_t kind)
{
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 11: case 12: case 13: case 14: case 15:
    case 16: case 18: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 34:
        return LowDetailBody::kTracked;
    case 6: case 8: case 9: case 17: case 19: case 20: case 31: case 32: case 33: case 36:
        return LowDetailBody::kTransport;
    default:
        return LowDetailBody::kNone;
    }
}

// Maps a phase of the 10000-step cycle to an angle: hold at -35, sweep across, hold at 35, sweep
// back. Phase 4500 gives 0.07 * 500 - 35 = 0, and the last sweep approaches -35 at 10000, so
// wrapping to 0 makes no jump. Phases past the cycle would keep falling below -35, so callers must
// wrap first.
float CrewFigureTurn(int32_t v)
{
    if (v < 4000)
        return -35.0f;
    if (v < 5000)
        return 0.07f * static_cast<float>(v - 4000) - 35.0f;
    if (v < 9000)
        return 35.0f;
    return 35.0f - 0.07f * static_cast<float>(v - 9000);
}

void Vehicle::TiltDrawing(float drawPitch, float drawRoll)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    if (drawPitch != 0.0f)
        r->RotateX(drawPitch);
    if (drawRoll != 0.0f)
        r->RotateY(drawRoll);
    if (!inPlay && Type().mainWeapon == kWeaponNone && !IsCasemate())
        r->RotateY(kDerelictLean);
}

// When the frame clock gives no reading, the crew's phases stay as they are.
void Vehicle::UpdateAnimation()
{
    uint32_t tick = 0;
    int32_t elapsed = 0;
    if (GetRenderHost().FrameClock(tick, elapsed))
        AdvanceCrewTurns(elapsed);
}

void Vehicle::AdvanceCrewTurns(int32_t elapsedMs)
{
    // Only the look of the crew moves: no draws, nothing the battle reads.
    const int32_t dt = std::max(elapsedMs, 0);
    for (int32_t i = kCrewFigurePlaces - 1; i >= 0; --i) {
        // The old phase is added before truncating, so a fraction of a step is dropped each call
        // and not carried to the next.
        int32_t turn = TruncateToInt32(static_cast<double>(dt) * static_cast<double>(crewFigureTurnRate[i]) +
                                       static_cast<double>(crewFigureTurn[i]));
        // The remainder keeps the overshoot: 10250 becomes 250, where a reset to 0 would lose time
        // after a long frame.
        if (turn >= kCrewTurnCycle)
            turn %= kCrewTurnCycle;
        crewFigureTurn[i] = turn;
    }
}

void Vehicle::Draw(bool clip, float size)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    const int32_t level = SpotLevelForViewer(false);
    VehicleModelValues values;
    values.spotLevel = level;
    values.inPlay = inPlay;
    values.knockedOut = knockedOut;
    values.turretRotation = turretBearing;
    values.gunElevation = gunElevation;
    values.restingGunElevation = wreckGunElevation;
    values.restingTurretTilt = wreckTurretTilt;
    values.trackTravelLeft = trackScroll[0];
    values.trackTravelRight = trackScroll[1];
    // The model state receives pointers into the shared gDrawnSets, not copies, so the sets must
    // be filled before SetVehicleModelState and hold this vehicle's pictures only until the next
    // Draw.
    for (int32_t s = 0; s < kTextureSets; ++s) {
        for (int32_t k = 0; k < kTextureSetEntries; ++k)
            gDrawnSets[s].entries[k] = textures[s][k];
        values.textureSets[s] = &gDrawnSets[s];
    }
    values.vehicle = this;
    const int32_t set = SetVehicleModelState(values);
    // The model state's answer picks the identity shown: 2 the real type, 1 the partly identified
    // one, anything else the generic one.
    const int32_t shownIndex = set == 2 ? typeIndex : set == 1 ? partlyIdentifiedType : genericType;
    const VehicleType* shown = FindVehicleType(shownIndex);
    // Only the hull falls back to the real type; shownIndex is unchanged, so DrawCrewFigures finds
    // no type for it and draws nobody.
    if (shown == nullptr)
        shown = &Type();

    bool drawn = false;
    if (size < kLowDetailBelow && !IsCasemate() && shownIndex != kAlwaysFullType) {
        const LowDetailBody body = LowDetailBodyForKind(ApparentKind());
        if (body != LowDetailBody::kNone) {
            // Culling is turned off just for the body and back on afterwards, as in the full-model
            // branch, so both leave it on for later drawing.
            r->SetBackFaceCulling(false);
            if (body == LowDetailBody::kTracked)
                DrawLowDetailVehicle(clip);
            else
                DrawLowDetailTransport(clip);
            r->SetBackFaceCulling(true);
            drawn = true;
        }
    }
    if (!drawn) {
        if (inPlay)
            DrawCrewFigures(level, shownIndex, clip, size * kCrewFigureScale);
        r->SetBackFaceCulling(false);
        BuildVehicleModelById(shown->modelId, clip, shown->spacedArmourKind);
        r->SetBackFaceCulling(true);
    }
    if (burningWreck) {
        // Flame size grows with the square root of the real type's silhouette: 4 gives s = 2,
        // hence 0.08 and 0.26. The clamp keeps a negative value from yielding NaN.
        const float s = std::sqrt(std::max(Type().silhouette, 0.0f));
        GetUnitViewHooks().DrawAttachedFlames(x, y, 0.04f * s, 0.13f * s);
    }
}

void Vehicle::DrawCrewFigures(int32_t level, int32_t shownIndex, bool clip, float figureSize)
{
    const VehicleType* shown = FindVehicleType(shownIndex);
    const VehicleModelInfo* info = shown != nullptr ? FindVehicleModelInfo(shown->modelId) : nullptr;
    Renderer* r = gRenderer;
    if (info == nullptr || r == nullptr)
        return;
    // The record holds two places; a count above that is damaged data.
    const int32_t n = std::min({MenRemaining(), static_cast<int32_t>(info->crewFigureCount), 2});
    // Hiding works in two ways: poses below 4 are skipped outright, while 4, 5 and 9 are still
    // drawn but lowered.
    const bool hideInside = level < 3 || buttonedUp;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t pose = info->crewFigurePose[i];
        if (hideInside && pose < 4)
            continue;
        const CrewFigurePlace& place = info->crewFigurePlace[i];
        bool pushed = false;
        const bool turnsWithTurret = pose == 0 || pose == 1 || pose == 4 || pose == 5 || pose == 8;
        // Moving to the pivot, rotating and moving back turns the figure about the pivot instead
        // of the hull's origin. A nonzero offset is enough for this even without a turret.
        if ((HasTurret() || place.pivotOffset != 0.0f) && turnsWithTurret) {
            r->PushMatrix();
            r->TranslateY(place.pivotOffset);
            r->RotateZ(turretBearing);
            r->TranslateY(-place.pivotOffset);
            pushed = true;
        }
        // Pose 9 never turns with the turret, so it may need its own push here; the flag keeps it
        // to one push per figure, matched by the single pop below.
        if (hideInside && (pose == 4 || pose == 5 || pose == 9)) {
            if (!pushed)
                r->PushMatrix();
            pushed = true;
            r->TranslateZ(-kHiddenCrewDrop);
        }
        gFigureFaceIndex = appearance[i];
        DrawRiderFigure(pose, forceCode, place.x, place.y, place.z, place.heading,
                        CrewFigureTurn(crewFigureTurn[i]), clip, figureSize);
        if (pushed)
            r->PopMatrix();
    }
}
