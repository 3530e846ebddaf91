// Each unit of the battle as the viewing player sees it: culled, grown with
// the distance, drawn (or guessed at), based, and framed when selected.
#include <cmath>

#include "battle/battle.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "units/fortification.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/overlay_support.h"
#include "view/unit_overlay.h"

namespace {

using namespace overlay;

// Walks the battle's unit list and puts each entry through one chain of tests, cheapest first,
// before anything is drawn. A unit that passes is drawn as its model, or as a flat marker when the
// viewer believes it to be elsewhere. The same path serves the renderer's pick pass, where hits
// are recorded but no frames or labels appear. The stages share the global renderer's matrix
// stack, clip flag, object hit and screen bounds, so these are cleared just before a unit's
// drawing and read or put back just after it.
constexpr float kGrowthDistance = 50.0f;
constexpr float kFixedCullRadius = 30.0f;
constexpr float kDugInDrop = 0.042f;
constexpr float kBoggedDrop = 0.011f;
constexpr float kVehicleLift = 0.09f;




// Outlines the unit's screen box, and takes it into the band being dragged.
void FrameTrackedUnit(BattleMapView& view, Unit& unit, bool picking)
{
    // The bounds cover what was drawn since the last ResetScreenBounds, so this must follow the
    // unit's own drawing directly.
    Rect box;
    gRenderer->TakeScreenBounds(box);
    Battle& battle = view.GetBattle();
    if (ModeOf(battle) == kScreenModeBandSelect)
        view.MarkForBand(unit, box);
    // A pick pass still updates the band above, but must not paint a frame.
    if (picking)
        return;
    // Selection wins over a group mark, so a unit with both gets one frame. On snow the selected
    // colour changes from yellow to green.
    if (&unit == battle.selectedUnit)
        gRenderer->FrameScreenRect(box, SnowGround(battle) ? Colour16(0, 255, 90) : Colour16(255, 255, 50));
    else if (view.HasGroupMark(unit))
        gRenderer->FrameScreenRect(box, Colour16(0, 200, 255));
}

}  // namespace

void DrawUnitOverlays(BattleMapView& view, const UnitDrawParameters& parameters)
{
    HandleList& units = view.GetBattle().Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        // Entries that are not units give a null cast and are skipped.
        if (auto* unit = dynamic_cast<Unit*>(units.Get(i)))
            DrawOrderOverlay(view, *unit, parameters);
    }
}

// Rejections come in order of cost, and those before PushMatrix may simply return. The path and
// target lines are drawn before the culling test, so they show even when their unit is out of
// view.
void DrawOrderOverlay(BattleMapView& view, Unit& unit, const UnitDrawParameters& parameters)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    Battle& battle = view.GetBattle();
    BattleMap& map = view.Map();
    BattleScene& scene = view.Scene();
    const bool picking = r->PickMode() != 0;
    const int32_t mode = ModeOf(battle);
    const bool editor = unit.Context().EditorOpen();
    const SideIndex viewer = SideIndexFromLocal(battle.LocalSide());
    const bool own = unit.IsOwnUnitOf(viewer);
    const bool fortification = unit.kind == kUnitKindFortification;
    const bool aircraft = unit.kind == kUnitKindAircraft;
    Vehicle* vehicle = unit.AsVehicle();
    const int32_t step = view.Camera().heightStep;
    const bool overhead = step >= kFirstOverheadStep;

    if ((!unit.inPlay && !unit.RemainsWhenLost()) || unit.offMapState != 0)
        return;
    // The upper edges are exclusive: a unit exactly at SizeX or SizeY counts as off the map.
    if (unit.x < 0.0f || unit.x >= map.SizeX() || unit.y < 0.0f || unit.y >= map.SizeY())
        return;
    if (aircraft) {
        if (editor || picking)
            return;
    } else if (!own && unit.hiddenFlag && !battle.IsOver()) {
        // A hidden unit of the other side stays unseen until the battle is over. Aircraft took the
        // branch above and never reach this test.
        return;
    } else if (fortification) {
        const int32_t subtype = unit.typeIndex;
        // Outside setup a fortification cannot be picked, except an ambush marker while a target
        // is being chosen.
        if (picking && !battle.setupPhase && !(subtype == kFortAmbushMarker && mode == kScreenModeTarget))
            return;
        if ((subtype == kFortTargetReference || subtype == kFortAmbushMarker) && !own && !editor)
            return;
    } else {
        const int32_t lines = scene.OptionValue(kOptionRouteLines);
        const bool selected = &unit == battle.selectedUnit;
        // Option value 1 gives paths only and 2 target lines only. Selection adds the path under
        // any value, and the target line unless the value is 1: a selected unit with value 0 gets
        // both, with value 1 just its path.
        if ((selected || lines != 0) && unit.AcceptsOrders() && mode != kScreenModePlayback &&
            mode != kScreenModeMessageBox && !(picking && mode != kScreenModeOrders)) {
            if (selected || lines != 2)
                DrawPath(view, unit);
            if (lines != 1)
                DrawTargetLine(view, unit, true);
        }
        // Runs ahead of the view test, so animation also advances for units outside the view.
        unit.UpdateAnimation();
        if (vehicle != nullptr) {
            if (scene.OptionValue(kOptionVehicles) == 0)
                return;
        } else if (unit.IsRiding(false)) {
            Unit* carrier = unit.AboardUnit();
            // A passenger shows only while its carrier is spotted better than as a mere contact.
            if (carrier == nullptr || carrier->SpotLevelForViewer(true) <= kSpotContact)
                return;
        }
    }

    float x = 0.0f, y = 0.0f, z = 0.0f;
    unit.ApparentPosition(&x, &y, &z);
    const bool displaced = unit.IsShownElsewhereTo(viewer);
    const int32_t s = unit.SpotLevelForViewer(true);
    if (s == kSpotNone || (!unit.inPlay && s == kSpotContact))
        return;
    // A guessed position must not be accepted as a target.
    if (picking && mode == kScreenModeTarget && (displaced || s <= kSpotContact))
        return;

    float scale = parameters.scale;
    const float scaleBefore = scale;
    float distance = 0.0f;
    float radius = kFixedCullRadius;
    if (!fortification && !aircraft) {
        float fieldOfView = 0.0f;
        distance = view.DistanceFromCamera(x, y, z, fieldOfView);
        // Growth starts without a jump, since 50 * 0.02 is 1. At distance 200 with exponent 0.5
        // the factor is 4 to the power 0.5, so the unit is drawn twice as large.
        if (distance > kGrowthDistance) {
            float exponent = parameters.lift;
            // Vehicles use the second exponent and infantry with a gun a blend. With lift 0.4 and
            // second 0.8 the blend is 0.6 overhead and 0.5 otherwise. Displaced units keep lift,
            // as their marker is the same for all.
            if (!displaced && vehicle != nullptr)
                exponent = parameters.second;
            else if (!displaced && unit.AsInfantry() != nullptr && unit.HasGun(false))
                exponent = overhead ? (parameters.lift + parameters.second) * 0.5f
                                    : 0.75f * parameters.lift + 0.25f * parameters.second;
            scale *= std::pow(distance * 0.02f, exponent);
        }
        // The radius follows the scale, so an enlarged unit is not culled while part of it is
        // still in view: a vehicle at scale 2 gets 12.
        radius = scale * (vehicle != nullptr ? 6.0f : 4.0f);
    }
    if (!map.IsBoxInView(x, y, radius))
        return;

    r->PushMatrix();
    if (displaced) {
        // The marker is an upright quad: seen from low down it turns about z to face the eye, from
        // overhead it is laid flat.
        if (!overhead) {
            r->Translate(x, y, z + 0.5f);
            r->RotateZ(AngleOfVector(scene.EyeX() - x, scene.EyeY() - y) - 90.0f);
        } else {
            r->Translate(x, y, z + 2.0f);
            r->RotateX(90.0f);
        }
        r->Scale(scale, scale, scale);
    } else {
        if (s == kSpotContact)
            r->Translate(x, y, z);
        else if (fortification || aircraft)
            r->Translate(x, y, 0.0f);
        else
            r->Translate(x, y, unit.Elevation() + (vehicle != nullptr ? kVehicleLift : 0.0f));
        if (!fortification)
            r->RotateZ(unit.heading - 90.0f);
        unit.ApplyGroundTilt(true);
        unit.ScaleForDrawing(scale, distance, parameters.second, scaleBefore);
        if (vehicle != nullptr && vehicle->dugIn)
            r->Translate(0.0f, 0.0f, -kDugInDrop);
        else if (vehicle != nullptr && vehicle->bogged)
            r->Translate(0.0f, 0.0f, -kBoggedDrop);
    }

    bool clip = true;
    // IsVisible also decides clip, which stays true when the test is skipped. The matrix is
    // already pushed here, so this exit has to pop it.
    if (!displaced && !fortification && !unit.IsVisible(&clip)) {
        r->PopMatrix();
        return;
    }
    // Clears the previous unit's hit, which would otherwise be credited to this one below.
    r->ClearObjectHit();
    if (!picking)
        r->SetClip(clip);
    const bool track = &unit == battle.selectedUnit || battle.groupSelected != 0;
    if (track)
        r->ResetScreenBounds();
    if (displaced)
        DrawContactMarker(view, unit);
    else
        unit.Draw(clip, view.ProjectedScaleAt(x, y, z) * scale);
    if (!picking)
        r->SetClip(true);
    r->PopMatrix();

    // The matrix is popped by now, so the base gets its map position as arguments.
    if (!displaced) {
        unit.DrawBaseMarker(static_cast<float>(s), clip ? 1.0f : 0.0f, x, y);
        if (vehicle != nullptr && s >= kSpotSeen)
            vehicle->DrawGroundShadow(scale, clip);
    }
    if (r->ObjectHit())
        view.RecordPickedUnit(unit);
    if (track)
        FrameTrackedUnit(view, unit, picking);

    if (unit.SpotLevelForViewer(false) != kSpotNone) {
        if (scene.OptionValue(kOptionStatusLabels) != 0 && !picking && !unit.HasSurrendered())
            unit.DrawStatusLabels();
        if (vehicle != nullptr && mode == kScreenModePlayback && scene.OptionValue(kOptionDamageTexts) != 0)
            vehicle->DrawHitReport();
    }
}

void DrawContactMarker(BattleMapView& view, Unit& unit)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    const int32_t nationality = unit.Nationality();
    // Nationalities outside 0 to 5 fall back to texture 0.
    MapTexture texture = view.Scene().Texture(nationality >= 0 && nationality <= 5 ? nationality : 0);
    float h = unit.AsVehicle() != nullptr ? 1.15f : 0.7f;
    if (view.Camera().heightStep >= kFirstOverheadStep)
        h *= 0.85f;
    // Culling is off so that the marker shows from either side, and it is switched on again
    // afterwards.
    r->SetBackFaceCulling(false);
    r->SetColour(1.0f, 1.0f, 1.0f);
    r->SetTexture(texture);
    // The quad stands on z = 0 and is 2h wide and high: 2.3 for a vehicle, 1.4 for others, 15
    // percent less overhead.
    r->DrawTexturedQuad(-h, 0.0f, 0.0f, 0.0f, 1.0f, -h, 0.0f, 2.0f * h, 0.0f, 0.0f, h, 0.0f, 2.0f * h, 1.0f, 0.0f, h,
                        0.0f, 0.0f, 1.0f, 1.0f);
    r->SetBackFaceCulling(true);
}
