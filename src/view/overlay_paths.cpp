// A unit's planned path with its waypoint markers and labels, and the fire
// lines between a unit and its target, as the viewing player may see them.
#include <algorithm>

#include "battle/battle.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_orders.h"
#include "units/unit_services.h"
#include "view/battle_map_view.h"
#include "view/orders_view.h"
#include "view/overlay_support.h"
#include "view/unit_overlay.h"

namespace {

using namespace overlay;

// Camera steps 6 and 7 draw the path lines wide.
constexpr int32_t kFirstWideStep = 6;
// Lies outside the marker codes 0 to 3: a leg with this code gets a line and a label but no
// marker.
constexpr int32_t kBoardingCode = -1;
constexpr int32_t kBoardingKind = 8;
constexpr int32_t kFacingKind = 9;
// One scale for each camera height step, 0 to 7, so markers grow as the step rises.
constexpr float kMarkerScale[8] = {0.45f, 0.75f, 1.25f, 2.0f, 2.5f, 3.6f, 6.0f, 8.5f};

// Handed to StyledLine as the style, which selects a row of the command-line texture.
enum FireLineStyle : int32_t {
    kStyleTargetLabelled = 16,
    kStyleAttackerSnow = 24,
    kStyleAttacker = 25,
    kStyleAreaSmoke = 26,
    kStyleArea = 27,
};

enum OverlayText : int32_t {
    kTextMetres = 9501,
    kTextAreaFire = 9515,
    kTextEliminated = 1130,
    kTextAbandoned = 1131,
};



// In a pick pass the markers are drawn just to be hit-tested, so lines, frames and labels are left
// out. Without a renderer the answer is false.
bool Picking()
{
    return gRenderer != nullptr && gRenderer->PickMode() != 0;
}

int32_t Step(BattleMapView& view)
{
    // The clamp keeps the step a valid index into the eight entries of kMarkerScale.
    return std::clamp(view.Camera().heightStep, 0, 7);
}

SideIndex Viewer(BattleMapView& view)
{
    return SideIndexFromLocal(view.GetBattle().LocalSide());
}

bool OtherSide(BattleMapView& view, const Unit& unit)
{
    return !unit.IsOwnUnitOf(Viewer(view));
}

bool InPlayback()
{
    return GetUnitServices().ScreenMode() == kScreenModePlayback;
}


PString255 Text(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return text;
}

// The facing box in its four purple shades, the last one on top.
void DrawFacingBox()
{
    // Before the caller's scaling the box is 1.292 wide and 0.646 high, stands on z = 0 around the
    // origin and has no underside.
    constexpr float w = 0.646f, h = 0.646f;
    constexpr float shades[4][3] = {{0.53f, 0.0f, 0.66f}, {0.58f, 0.0f, 0.73f}, {0.62f, 0.0f, 0.78f}, {0.66f, 0.0f, 0.83f}};
    Renderer* r = gRenderer;
    r->SetColour(shades[0][0], shades[0][1], shades[0][2]);
    r->DrawFlatQuad(-w, -w, 0, w, -w, 0, w, -w, h, -w, -w, h);
    r->SetColour(shades[1][0], shades[1][1], shades[1][2]);
    r->DrawFlatQuad(w, -w, 0, w, w, 0, w, w, h, w, -w, h);
    r->SetColour(shades[2][0], shades[2][1], shades[2][2]);
    r->DrawFlatQuad(w, w, 0, -w, w, 0, -w, w, h, w, w, h);
    r->SetColour(shades[3][0], shades[3][1], shades[3][2]);
    r->DrawFlatQuad(-w, w, 0, -w, -w, 0, -w, -w, h, -w, w, h);
    r->DrawFlatQuad(-w, -w, h, w, -w, h, w, w, h, -w, w, h);
}

// A pyramid (codes 0 and 2) or block (1 and 3), red for the player's own
// orders and white for the plotted ones, yellowed in snow.
void DrawOrderMarker(int32_t code, bool snow)
{
    Renderer* r = gRenderer;
    // Bit 1 of the code chooses the colour and bit 0 the shape, so code 3 is a plotted block.
    const bool plotted = (code & 2) != 0;
    // Halves the blue part alone: white 1, 1, 1 becomes 1, 1, 0.5. The red markers do not use it
    // and look the same in snow.
    const float f = snow ? 0.5f : 1.0f;
    auto colour = [&](float c) {
        if (plotted)
            r->SetColour(c, c, c * f);
        else
            r->SetColour(c, 0.0f, 0.0f);
    };
    if ((code & 1) == 0) {
        // The base is an equilateral triangle of side 2 centred on the origin, with the apex 2
        // above it. The three sides get different shades so that their edges show; the base itself
        // is not drawn.
        const float a[3] = {0.0f, 1.155f, 0.0f}, b[3] = {1.0f, -0.577f, 0.0f}, c[3] = {-1.0f, -0.577f, 0.0f};
        colour(0.8f);
        r->DrawFlatTriangle(a[0], a[1], 0, b[0], b[1], 0, 0, 0, 2.0f);
        colour(0.9f);
        r->DrawFlatTriangle(b[0], b[1], 0, c[0], c[1], 0, 0, 0, 2.0f);
        colour(1.0f);
        r->DrawFlatTriangle(c[0], c[1], 0, a[0], a[1], 0, 0, 0, 2.0f);
        return;
    }
    // A cube: 0.76 to either side gives 1.52, the same as the height.
    constexpr float w = 0.76f, h = 1.52f;
    colour(0.8f);
    r->DrawFlatQuad(-w, -w, 0, w, -w, 0, w, -w, h, -w, -w, h);
    colour(0.88f);
    r->DrawFlatQuad(w, -w, 0, w, w, 0, w, w, h, w, -w, h);
    colour(0.94f);
    r->DrawFlatQuad(w, w, 0, -w, w, 0, -w, w, h, w, w, h);
    r->DrawFlatQuad(-w, w, 0, -w, -w, 0, -w, -w, h, -w, w, h);
    colour(1.0f);
    r->DrawFlatQuad(-w, -w, h, w, -w, h, w, w, h, -w, w, h);
}

// The text of a leg's label; empty for none.
PString255 LegLabel(Unit& unit, const PathLeg& leg)
{
    // Tested before the move kind, so a boarding leg carries none of the suffixes below.
    if (leg.markerCode == kBoardingCode)
        return Text(kBoardLabelText);
    PString255 text;
    const int32_t id = MoveKindLabelText(leg.moveKind, unit.AsVehicle() != nullptr);
    // An id of 0 means that this kind of move has no label, and then the suffixes are skipped as
    // well.
    if (id == 0)
        return text;
    text = Text(id);
    if (unit.withdrawing)
        text.AppendResourceString(kWithdrawingLabelSuffix);
    // Only the first leg can start aboard, so later legs do not mention dismounting.
    if (leg.index == 0 && unit.IsRiding(false))
        text.AppendResourceString(kDismountLabelSuffix);
    if (text.Length() > 0 && leg.hideAtEnd)
        text.AppendResourceString(kHideLabelSuffix);
    return text;
}

// The start is passed in because it differs: the unit's own position for leg 0, the previous
// waypoint for the others. The index has to name an existing waypoint.
PathLeg LegTo(Unit& unit, int32_t i, const float (&from)[3])
{
    const Waypoint& w = unit.waypoints[i];
    PathLeg leg;
    leg.index = i;
    leg.markerCode = w.secondKind;
    leg.moveKind = w.moveKind;
    leg.hideAtEnd = w.hideAtEnd;
    // The count is tested first, so the last waypoint does not look at a following one.
    leg.nextIsFacing = i + 1 < unit.waypointCount && unit.waypoints[i + 1].moveKind == kFacingKind;
    leg.to[0] = w.x;
    leg.to[1] = w.y;
    leg.to[2] = w.groundHeight;
    std::copy(std::begin(from), std::end(from), leg.from);
    return leg;
}

}  // namespace

// Turns a pyramid into a block when a facing waypoint follows: 0 becomes 1 and 2 becomes 3. The
// colour bit stays as it was, and other codes pass through unchanged.
int32_t DrawnMarkerCode(int32_t code, bool nextIsFacing)
{
    return nextIsFacing && (code == 0 || code == 2) ? code + 1 : code;
}

void DrawPath(BattleMapView& view, Unit& unit)
{
    const int32_t count = std::min(unit.waypointCount, kWaypointSlots);
    if (count <= 0 || !unit.AcceptsOrders())
        return;
    const float start[3] = {unit.x, unit.y, unit.Elevation()};
    PathLeg first = LegTo(unit, 0, start);
    Infantry* infantry = unit.AsInfantry();
    // A single leg that ends in boarding overrides what the waypoint says: the code -1 suppresses
    // the marker and brings up the boarding label, while the kind selects the line style.
    if (infantry != nullptr && count == 1 && infantry->boardingTarget != nullptr) {
        first.markerCode = kBoardingCode;
        first.moveKind = kBoardingKind;
        first.hideAtEnd = false;
        first.nextIsFacing = false;
    }
    DrawWaypointMarker(view, unit, first);
    // The drawing order matters for picking, because each hit overwrites selectedWaypoint. With
    // three waypoints the order is 0, 2, 1, so if all three report a hit, waypoint 1 ends up
    // selected.
    for (int32_t i = count - 1; i >= 1; --i) {
        const Waypoint& p = unit.waypoints[i - 1];
        const float from[3] = {p.x, p.y, p.groundHeight};
        DrawWaypointMarker(view, unit, LegTo(unit, i, from));
    }
}

void DrawWaypointMarker(BattleMapView& view, Unit& unit, const PathLeg& leg)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    Battle& battle = view.GetBattle();
    const bool picking = Picking();
    const int32_t step = Step(view);
    CommandLineCanvas& canvas = view.LineCanvas();
    if (!picking)
        canvas.StyledLine({leg.from[0], leg.from[1], leg.from[2]}, {leg.to[0], leg.to[1], leg.to[2]},
                          OrderLineStyle(leg.moveKind, false, unit.AsVehicle() != nullptr), step >= kFirstWideStep);
    // Other units, and members of a selected group, get just the line; markers, picking and labels
    // belong to a unit selected alone.
    if (&unit != battle.selectedUnit || battle.groupSelected != 0)
        return;
    // Taken before the hit test below can change selectedWaypoint, so the frame in this call still
    // follows the earlier selection.
    const bool selected = leg.index == battle.selectedWaypoint;
    const int32_t mode = ModeOf(battle);
    float labelHeight = 3.0f;
    if (leg.markerCode != kBoardingCode) {
        // Cleared for each marker, so that ObjectHit further down answers for this one and not for
        // something drawn earlier.
        r->ClearObjectHit();
        if (selected)
            r->ResetScreenBounds();
        const float s = kMarkerScale[step];
        // Keeps the label above the marker at each scale: at step 3 the scale is 2, so a pyramid's
        // tip is at 4 and the label at 6.
        labelHeight = 3.0f * s;
        r->PushMatrix();
        r->Translate(leg.to[0], leg.to[1], leg.to[2]);
        r->Scale(s, s, s);
        if (leg.moveKind == kFacingKind)
            DrawFacingBox();
        else
            DrawOrderMarker(DrawnMarkerCode(leg.markerCode, leg.nextIsFacing), SnowGround(battle));
        r->PopMatrix();
        // Back to white, so that the marker's last shade does not tint what is drawn next.
        r->SetColour(1.0f, 1.0f, 1.0f);
        // A unit that is withdrawing or takes no orders still shows its markers, but they cannot
        // be selected.
        if (r->ObjectHit() && unit.AcceptsOrders() && !unit.withdrawing)
            battle.selectedWaypoint = leg.index;
        if (selected) {
            Rect box;
            // Completes the reset made before drawing, so it runs in a pick pass too, although the
            // frame is then not drawn.
            r->TakeScreenBounds(box);
            if (!picking)
                r->FrameScreenRect(box, mode == kScreenModeDragWaypoint ? Colour16(0, 230, 0) : Colour16(255, 255, 50));
        }
    }
    // The label also stays away while its own waypoint is being dragged.
    if (picking || (selected && mode == kScreenModeDragWaypoint))
        return;
    // Seen from overhead, extra height alone hardly moves the label off its marker, so the point
    // is shifted sideways as well.
    const float shift = step >= kFirstOverheadStep ? 3.0f : 0.0f;
    int32_t sx = 0, sy = 0;
    if (!canvas.Project({leg.to[0] + shift, leg.to[1] + shift, leg.to[2] + labelHeight}, sx, sy))
        return;
    const PString255 text = LegLabel(unit, leg);
    if (text.Length() > 0)
        canvas.Text(text, sx, sy, 0, 255, 20);
}

Unit* VisibleTarget(Battle& battle, Unit& unit)
{
    const SideIndex viewer = SideIndexFromLocal(battle.LocalSide());
    // The viewer's own units show their real target. What follows limits what can be learned of
    // the other side's.
    if (unit.IsOwnUnitOf(viewer))
        return unit.target;
    Unit* target = unit.target;
    if (target == nullptr || target->kind == kUnitKindFortification)
        return nullptr;
    // In playback the other side's target shows just when that unit itself has a line of sight to
    // it; outside playback this test is skipped.
    if (InPlayback() && !unit.TraceSightToPoint(target->x, target->y))
        return nullptr;
    return target;
}

// The coordinates count only when the result is true: for a unit that passes the first test they
// are copied even if it has no area fire.
bool VisibleAreaFire(Battle& battle, Unit& unit, float& x, float& y, bool& smoke)
{
    x = y = 0.0f;
    smoke = false;
    const bool other = !unit.IsOwnUnitOf(SideIndexFromLocal(battle.LocalSide()));
    // The other side's area fire is shown in playback alone, and not even there for an artillery
    // observer.
    if (other && (!InPlayback() || unit.IsArtilleryObserver()))
        return false;
    x = unit.areaX;
    y = unit.areaY;
    // Below the known spotting level, smoke is reported as ordinary area fire.
    smoke = unit.SpotLevelForViewer(false) >= kSpotClassKnown && unit.areaFireVariant;
    return unit.areaFire;
}

// Draws one line, to the visible target if it can be shown and otherwise to the area fire point.
// With labelled false, as DrawAttackerLines calls it, the texts are left out and the firing unit
// need not be in play.
void DrawTargetLine(BattleMapView& view, Unit& unit, bool labelled)
{
    if (Picking() || (labelled && !unit.inPlay) || unit.SpotLevelForViewer(false) < kSpotSeen)
        return;
    if (unit.IsArtilleryObserver() && OtherSide(view, unit))
        return;
    Battle& battle = view.GetBattle();
    BattleMap& map = view.Map();
    Unit* target = VisibleTarget(battle, unit);
    WorldPoint end;
    int32_t style = 0;
    bool wide = false;
    float distance = 0.0f;
    bool area = false;
    float ax = 0.0f, ay = 0.0f;
    bool smoke = false;
    // A target that has left play keeps its line only while keepTarget is set; otherwise area fire
    // is tried next.
    if (target != nullptr && (target->inPlay || unit.keepTarget)) {
        style = labelled ? kStyleTargetLabelled : (SnowGround(battle) ? kStyleAttackerSnow : kStyleAttacker);
        end = {target->x, target->y, target->Elevation()};
        // Wide marks a mutual engagement: the target is visibly aiming back at this unit and has
        // itself been seen.
        wide = VisibleTarget(battle, *target) == &unit && target->SpotLevelForViewer(false) >= kSpotSeen;
        // The added half makes the later truncation round to the nearest metre: 120.6 becomes
        // 121.1 and prints as 121.
        distance = unit.DistanceToUnit(target) + 0.5f;
    } else if (VisibleAreaFire(battle, unit, ax, ay, smoke)) {
        area = true;
        end = {ax, ay, map.GroundHeightAt(ax, ay)};
        style = smoke ? kStyleAreaSmoke : kStyleArea;
        distance = unit.DistanceToPoint(ax, ay);
    } else {
        return;
    }
    CommandLineCanvas& canvas = view.LineCanvas();
    canvas.StyledLine({unit.x, unit.y, unit.Elevation()}, end, style, wide);
    if (!labelled)
        return;
    int32_t sx = 0, sy = 0;
    // With the end point off the view, the line is still drawn but the texts are dropped.
    if (!canvas.Project(end, sx, sy))
        return;
    PString255 name;
    if (area) {
        name = Text(kTextAreaFire);
    } else {
        // A target out of play has its state and a space put before its name.
        if (!target->inPlay) {
            name = Text(target->IsAbandoned() ? kTextAbandoned : kTextEliminated);
            name.AppendChar(' ');
        }
        PString255 displayName;
        target->GetDisplayName(displayName, false);
        name.Append(displayName);
    }
    PString255 metres;
    metres.AppendNumber(TruncateToInt32(distance));
    metres.AppendResourceString(kTextMetres);
    canvas.Text(name, sx, std::max(sy - 38, 24), 255, 255, 255);
    canvas.Text(metres, sx, std::max(sy - 26, 12), 255, 255, 255);
}

void DrawAttackerLines(BattleMapView& view, Unit& unit)
{
    if (!unit.inPlay || unit.SpotLevelForViewer(false) < kSpotSeen)
        return;
    Battle& battle = view.GetBattle();
    // The unit's own target is left out below, because if the two aim at each other, this unit's
    // own target line, drawn wide, already stands for the pair.
    Unit* own = VisibleTarget(battle, unit);
    HandleList& units = battle.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* attacker = dynamic_cast<Unit*>(units.Get(i));
        // VisibleTarget applies the viewer's limits here too, so an aim that the viewer may not
        // know about produces no line.
        if (attacker == nullptr || attacker == own || VisibleTarget(battle, *attacker) != &unit ||
            attacker->SpotLevelForViewer(false) < kSpotSeen)
            continue;
        DrawTargetLine(view, *attacker, false);
    }
}
