// The lines that follow the cursor while an order is being given, and the
// texts that tell what the order would do. They only ask: nothing here
// changes a unit or draws from the game's generator.
#include <cmath>

#include "battle/battle.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_changes.h"
#include "render/renderer.h"
#include "shell/pane.h"
#include "units/database_records.h"
#include "units/fortification.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_orders.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/orders_view.h"

namespace {

// Rows of the command-line texture.
enum LineStyle : int32_t {
    kStylePickObjective = 6,
    kStyleCannotBear = 13,
    kStyleBehindBlock = 14,
    kStyleMayPlace = 15,
    kStyleRefused = 16,
    kStyleFacing = 17,
    kStyleAmbush = 18,
    kStyleNoAmbush = 19,
    kStyleAdjustFire = 20,
    kStyleObserver = 21,
    kStyleToBlock = 22,
};

enum LineText : int32_t {
    kTextOutOfRange = 9500,
    kTextMetres = 9501,
    kTextFriend = 9502,
    kTextEnemy = 9503,
    kTextBlocked = 9504,
    kTextSmoke = 9505,
    kTextHullDown = 9506,
    kTextHullGunBlocked = 9507,
    kTextHitChance = 9508,
    kTextPercent = 9509,
    kTextIn = 9510,
    kTextFirepower = 9511,
    kTextExposure = 9512,
    kTextImmobilised = 9513,
    kTextAdjustFire = 9514,
    kTextAreaFire = 9515,
    kTextPickObjective = 9516,
    kTextRotation = 9517,
    kTextBoard = 9241,
    kTextEliminated = 1130,
    kTextAbandoned = 1131,
    kTextOutOfAction = 1469,
};

constexpr float kObstacleRadius = 50.0f;
constexpr int32_t kTextOffsetX = 40;
constexpr int32_t kFirstLineOffset = 4;
constexpr int32_t kLineStep = 13;
constexpr int32_t kLabelRise = 8;
constexpr int32_t kArtilleryFlightTicks = 80;

struct TextColour {
    uint8_t red, green, blue;
};

PString255 Text(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return text;
}

// The terrain word at a point as the unit's side may know it: the other
// side's unrevealed foxholes stay unnamed while it is made.
PString255 TerrainAt(Unit& unit, float x, float y)
{
    // The scope object has to live until DescribeTerrainAt is done; ending it earlier would let a
    // hidden foxhole into the text.
    PString255 text;
    const ScopedHiddenGroundObjects hidden;
    unit.DescribeTerrainAt(text, x, y, false);
    return text;
}

bool IsFortification(const Unit& unit) { return unit.kind == kUnitKindFortification; }

// A flight time the hit chance needs without asking the generator: only
// the artillery's preparation is drawn, and its flight is fixed.
int32_t ReadOutFlightTicks(Unit& shooter)
{
    int32_t weaponClass = 0;
    shooter.GetWeapon(0, nullptr, &weaponClass);
    return weaponClass == kWeaponClassArtillery ? kArtilleryFlightTicks : 0;
}

// Joins a leading text, a number and a trailing text; an id or suffix of 0 leaves that part out.
// The distance line passes id 0, so it starts with the number itself.
PString255 WithNumber(int32_t id, int32_t number, int32_t suffix)
{
    PString255 text;
    if (id != 0)
        text = Text(id);
    text.AppendNumber(number);
    if (suffix != 0)
        text.AppendResourceString(suffix);
    return text;
}

// The battle view's own: ribbons through the units' view hooks, texts into
// the view pane.
class ViewLineCanvas final : public CommandLineCanvas {
public:
    // The view creates this canvas and keeps it, so the reference held here needs no null check.
    explicit ViewLineCanvas(BattleMapView& view) : view_(view) {}

    void StyledLine(const WorldPoint& from, const WorldPoint& to, int32_t style, bool wide) override
    {
        // DrawGroundLine takes no style, so the row has to be selected on the view before the
        // call.
        view_.SelectLineStyle(style);
        view_.DrawGroundLine(true, wide, from.x, from.y, from.z, to.x, to.y, to.z);
    }
    void ColouredLine(const WorldPoint& from, const WorldPoint& to, float red, float green, float blue,
                      bool wide) override
    {
        // The colour is state of the global renderer and has to be set before the line is drawn,
        // as DrawGroundLine is not given one.
        if (gRenderer != nullptr)
            gRenderer->SetColour(red, green, blue);
        view_.DrawGroundLine(false, wide, from.x, from.y, from.z, to.x, to.y, to.z);
    }
    bool Project(const WorldPoint& point, int32_t& x, int32_t& y) override
    {
        // Both outputs are written whatever the answer is, because DrawAimingLine and
        // DrawSetupLine ignore the answer and place their text from x and y.
        x = y = 0;
        if (gRenderer == nullptr)
            return false;
        // ProjectToScreen replaces the world coordinates it is given with screen ones, so it works
        // on copies and the caller's point stays as it was.
        float px = point.x;
        float py = point.y;
        const bool on = gRenderer->ProjectToScreen(px, py, point.z, false);
        x = TruncateToInt32(px);
        y = TruncateToInt32(py);
        return on;
    }
    void Text(const PString& text, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) override
    {
        if (Pane* pane = view_.ViewPane())
            pane->DrawShadowedText(&text, x, y, 0, 0, red, green, blue, 0, 0, 0, true);
    }

private:
    BattleMapView& view_;
};

}  // namespace

CommandLineCanvas& BattleMapView::LineCanvas()
{
    // A canvas set in lineCanvas_ takes precedence over the view's own. The view's own is made at
    // the first request and reused after that.
    if (lineCanvas_ != nullptr)
        return *lineCanvas_;
    if (viewLineCanvas_ == nullptr)
        viewLineCanvas_ = std::make_unique<ViewLineCanvas>(*this);
    return *viewLineCanvas_;
}

// --- The unit's side of the lines

void UnitScreenPosition(Unit& unit, int32_t& x, int32_t& y)
{
    float px = unit.x;
    float py = unit.y;
    const float pz = unit.Elevation();
    // Without a renderer the caller gets 0, 0 instead of whatever the variables held.
    x = y = 0;
    if (gRenderer == nullptr)
        return;
    gRenderer->ProjectToScreen(px, py, pz, false);
    // The added half rounds to the nearest pixel: 100.6 becomes 101, where the line canvas's
    // Project would cut it to 100. The projection's answer is not looked at, so a unit outside the
    // view gets a position too.
    x = TruncateToInt32(px + 0.5f);
    y = TruncateToInt32(py + 0.5f);
}

// Finds a roadblock or wire near the point that the unit's side has not spotted, or null. It
// answers for units of the attacking side alone, and just on terrain types 4 to 7. DrawPendingLeg
// uses it to decide whether a refusal must be kept from the player.
Unit* UnseenObstacleAt(Unit& unit, float x, float y)
{
    UnitServices& services = unit.Context();
    if (services.AttackerSide() != static_cast<int32_t>(SideIndexOf(unit.side)))
        return nullptr;
    const int32_t type = services.TerrainTypeAt(x, y);
    if (type < 4 || type > 7)
        return nullptr;
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return nullptr;
    Unit* nearest = nullptr;
    float best = kObstacleRadius;
    for (int32_t i = 0; i < units->Count(); ++i) {
        // The cast gives null for units of other classes, and the test below skips those along
        // with the other fortification subtypes.
        auto* other = dynamic_cast<Fortification*>(units->Get(i));
        if (other == nullptr || (other->Subtype() != kFortRoadblock && other->Subtype() != kFortWire))
            continue;
        // An obstacle at exactly 50 still counts while none has been found; after the first,
        // another must be strictly nearer to replace it.
        const float d = std::hypot(other->x - x, other->y - y);
        // Ties keep the first found.
        if (d < best || (nearest == nullptr && d <= best)) {
            best = d;
            nearest = other;
        }
    }
    // Spotting is tested on the nearest obstacle, after the search. A spotted wire 10 away
    // therefore gives null even when an unspotted roadblock lies 30 away.
    return nearest != nullptr && nearest->spotLevel == kSpotNone ? nearest : nullptr;
}

void DrawPendingLeg(CommandLineCanvas& canvas, Unit& unit, float x, float y, float height, int32_t order)
{
    // An impassable point with an unspotted obstacle nearby is drawn as if it could be taken,
    // since the refused style would give the obstacle away.
    bool takeable = unit.IsPassableAt(x, y, true) || UnseenObstacleAt(unit, x, y) != nullptr;
    // This comes second so that it overrules both ways of being takeable: a withdrawing unit is
    // refused a point that does not lead toward its own edge.
    if (unit.withdrawing && !unit.IsTowardOwnEdge(x, y))
        takeable = false;
    const int32_t style = takeable ? OrderLineStyle(MoveKindForOrder(order), true, unit.AsVehicle() != nullptr)
                                   : kStyleRefused;
    WorldPoint from{unit.x, unit.y, unit.Elevation()};
    // A new leg continues the plotted path: with three waypoints it starts at waypoints[2], with
    // none at the unit itself.
    if (unit.waypointCount > 0) {
        const Waypoint& last = unit.waypoints[unit.waypointCount - 1];
        from = {last.x, last.y, last.groundHeight};
    }
    canvas.StyledLine(from, {x, y, height}, style, false);
}

// --- The view's lines

void BattleMapView::DrawAimingLine(bool targeting)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    CommandLineCanvas& canvas = LineCanvas();
    Unit* target = hoveredUnit_;
    WorldPoint end{cursor_.x, cursor_.y, cursor_.z};
    // The line ends at the position the hovered unit appears to have. The checks further down that
    // take cursor_ still ask about the point under the cursor.
    if (target != nullptr)
        target->ApparentPosition(&end.x, &end.y, &end.z);
    float visible = 0.0f;
    float distance = 0.0f;
    WorldPoint block = end;
    // Sight is traced from the unit's own position, while the ribbon is drawn from the cursor's
    // line start. When the trace fails, neither line nor text appears.
    if (!map_.TraceLineOfSight(false, true, false, unit->x, unit->y, unit->Elevation(), end.x, end.y, end.z, &visible,
                               &distance, &block.x, &block.y, &block.z))
        return;

    const WorldPoint start{cursor_.lineStartX, cursor_.lineStartY, cursor_.lineStartZ};
    const bool blocked = visible <= 0.0f;
    bool adjustFire = false;
    // The first case that fits decides the ribbon, so a blocked line hides the ambush, observer
    // and bearing answers. Its two pieces meet at the blocking point.
    if (blocked) {
        canvas.StyledLine(start, block, kStyleToBlock, true);
        canvas.StyledLine(block, end, kStyleBehindBlock, true);
    } else if (targeting && unit->ambushMarker) {
        canvas.StyledLine(start, end, unit->CanPlaceAmbushAt(cursor_.x, cursor_.y) ? kStyleAmbush : kStyleNoAmbush, true);
    } else if (targeting && target != nullptr && IsFortification(*target) &&
               target->typeIndex == kFortAmbushMarker && !unit->CoversAmbushMarker(target)) {
        // A marker the unit does cover does not stop here; it falls through to the observer and
        // bearing tests.
        canvas.StyledLine(start, end, kStyleNoAmbush, true);
    } else if (targeting && unit->IsArtilleryObserver()) {
        Unit* reference = nullptr;
        if (unit->IsNearFirePoint(cursor_.x, cursor_.y)) {
            adjustFire = true;
            canvas.StyledLine(start, end, kStyleAdjustFire, true);
        } else if (FindArtilleryReferencePoint(end.x, end.y, unit->side, reference)) {
            canvas.ColouredLine(start, end, 0.0f, 1.0f, 1.0f, true);
        } else {
            canvas.StyledLine(start, end, kStyleObserver, true);
        }
    } else if (unit->CanBearOnPoint(cursor_.x, cursor_.y)) {
        // The ribbon dims with visibility: 0.6 gives green and blue of 0.6, and a full 1.0 gives
        // the same cyan as an observer's reference point.
        canvas.ColouredLine(start, end, 0.0f, visible, visible, true);
    } else {
        canvas.StyledLine(start, end, kStyleCannotBear, true);
    }

    int32_t endX = 0;
    int32_t endY = 0;
    canvas.Project(end, endX, endY);
    // The text stands on the side of the end away from the drag point: with dragX 200 and endX 300
    // it goes to 340, with dragX 400 to 260.
    const int32_t textX = cursor_.dragX < endX ? endX + kTextOffsetX : endX - kTextOffsetX;
    const bool outOfRange = targeting && !unit->IsInWeaponRange(distance, false, 1.0f);
    const TextColour colour = !targeting ? TextColour{220, 255, 220}
                                         : (outOfRange ? TextColour{220, 255, 0} : TextColour{220, 255, 255});
    auto line = [&](int32_t n, const PString& text) {
        canvas.Text(text, textX, endY + kFirstLineOffset + kLineStep * n, colour.red, colour.green, colour.blue);
    };
    line(0, outOfRange ? Text(kTextOutOfRange) : WithNumber(0, TruncateToInt32(distance + 0.5f), kTextMetres));

    if (target == nullptr) {
        line(1, TerrainAt(*unit, cursor_.x, cursor_.y));
        // While targeting, a point the unit can see counts as open for the text although the trace
        // was blocked; the ribbon keeps its blocked look.
        const bool seenPast = targeting && blocked && unit->CanSeePoint(cursor_.x, cursor_.y);
        if (blocked && !seenPast) {
            line(2, Text(kTextBlocked));
        } else if (targeting) {
            // Pending smoke comes before adjusted fire, and that before plain area fire.
            line(2, Text(pendingSmokeTarget ? kTextSmoke : (adjustFire ? kTextAdjustFire : kTextAreaFire)));
        }
        return;
    }

    PString255 name;
    // A unit out of play is named by its fate, abandonment being asked first. One in play is named
    // friend or enemy, except a fortification, which gets its bare name.
    if (!target->inPlay) {
        name = Text(target->IsAbandoned() ? kTextAbandoned
                                          : (target->LossIsOutOfAction() ? kTextOutOfAction : kTextEliminated));
        name.AppendChar(' ');
    } else if (!IsFortification(*target)) {
        name = Text(target->side == unit->side ? kTextFriend : kTextEnemy);
        name.AppendChar(' ');
    }
    PString255 displayName;
    target->GetDisplayName(displayName, false);
    name.Append(displayName);
    line(1, name);
    // A friendly unit in clear sight needs no more than its name; a blocked one goes on to get the
    // blocked text.
    if (target->side == unit->side && !blocked)
        return;

    const int32_t level = target->SpotLevelForViewer(false);
    const bool immobilised = target->immobilised;
    const int32_t shift = target->inPlay && immobilised ? 1 : 0;
    if (blocked) {
        line(2, Text(kTextBlocked));
    } else if (targeting && pendingSmokeTarget) {
        line(2, Text(kTextSmoke));
    } else if (level > kSpotContact && target->IsSpotted()) {
        Vehicle* shooter = unit->AsVehicle();
        const bool hullGun = shooter != nullptr && shooter->CanFireHullMachineGun() != 0;
        // A shooter with a usable hull machine gun skips the armour and threat tests, but it must
        // still be hull down from a target in play. The null test has to come before
        // IsHullDownFrom.
        if ((hullGun || unit->IsArmoured(2)) && target->inPlay &&
            (hullGun || target->HasAntiArmourWeapon() || level <= kSpotSeen) && shooter != nullptr &&
            shooter->IsHullDownFrom(target)) {
            PString255 text = Text(kTextHullDown);
            if (hullGun)
                text.AppendResourceString(kTextHullGunBlocked);
            int32_t sx = 0;
            int32_t sy = 0;
            // This text is about the shooter, so it is drawn at the shooter's place on the screen
            // and dropped when that does not project.
            if (canvas.Project({unit->x, unit->y, unit->Elevation()}, sx, sy))
                canvas.Text(text, sx, sy, colour.red, colour.green, colour.blue);
        }
        Infantry* targetInfantry = target->AsInfantry();
        if (target->IsArmoured(0)) {
            // Without an anti-armour weapon no ammunition is chosen, and an armoured target then
            // shows neither rating nor hit chance.
            const int32_t ammo = unit->HasAntiArmourWeapon() ? unit->ChooseAmmunition(target, false) : kAmmoNone;
            if (ammo != kAmmoNone) {
                if (target->inPlay) {
                    PString255 rating;
                    unit->FormatDestructionRating(&rating, ammo, target);
                    line(3 + shift, rating);
                    Vehicle* armoured = target->AsVehicle();
                    if (armoured != nullptr && armoured->IsHullDownFrom(unit))
                        line(4 + shift, Text(kTextHullDown));
                }
                // The flight time is passed in ready made, because drawing a real one would
                // advance the game's generator each time the line is drawn. The chance is shown
                // for targets out of play too, unlike the rating.
                const float chance = unit->HitChance(ammo, ReadOutFlightTicks(*unit), target, 0, 0);
                // The percentage is cut, not rounded: a chance of 0.376 reads 37.
                line(2, WithNumber(kTextHitChance, TruncateToInt32(chance * 100.0f), kTextPercent));
            }
        } else if (targetInfantry != nullptr && !target->IsRiding(false)) {
            PString255 where = Text(kTextIn);
            PString255 terrain;
            target->DescribeTerrainHere(terrain);
            where.Append(terrain);
            line(3 + 2 * shift, where);
            if (unit->AsInfantry() != nullptr && !unit->HasWeapon(0)) {
                const float firepower = unit->FirepowerAtRange(distance, nullptr, 1, true);
                line(4, WithNumber(kTextFirepower, TruncateToInt32(firepower), 0));
            }
            int32_t weaponClass = 0;
            // The weapon class handed to ExposureAt is that of the target's own weapon, while the
            // position is the aiming unit's.
            target->GetWeapon(0, nullptr, &weaponClass);
            const float exposure =
                target->ExposureAt(unit->x, unit->y, unit->Elevation(), false, false, false, weaponClass);
            line(2, WithNumber(kTextExposure, TruncateToInt32(exposure * 100.0f), kTextPercent));
        }
    }
    Vehicle* targetVehicle = target->AsVehicle();
    // This stands outside the chain above, so it also appears under the blocked and smoke texts.
    // It needs the identified level exactly, and casemates are left out.
    if (target->inPlay && immobilised && level == kSpotIdentified &&
        (targetVehicle == nullptr || !targetVehicle->IsCasemate()))
        line(3, Text(kTextImmobilised));
}

void BattleMapView::DrawMoveLine(bool plotting)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    CommandLineCanvas& canvas = LineCanvas();
    const float ground = map_.GroundHeightAt(cursor_.x, cursor_.y);
    // The leg runs to the cursor even when a unit is hovered; just the label below moves to that
    // unit.
    if (plotting)
        DrawPendingLeg(canvas, *unit, cursor_.x, cursor_.y, ground, pendingMoveOrder);
    WorldPoint at{cursor_.x, cursor_.y, ground};
    PString255 label;
    if (hoveredUnit_ != nullptr) {
        label = Text(kTextBoard);
        at = {hoveredUnit_->x, hoveredUnit_->y, hoveredUnit_->Elevation()};
    } else {
        label = TerrainAt(*unit, cursor_.x, cursor_.y);
    }
    int32_t x = 0;
    int32_t y = 0;
    // The label is dropped when its point does not project, whereas DrawSetupLine writes its text
    // regardless.
    if (canvas.Project(at, x, y))
        canvas.Text(label, x, y - kLabelRise, 130, 255, 255);
}

void BattleMapView::DrawSetupLine(bool placement)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    CommandLineCanvas& canvas = LineCanvas();
    const GameSession* session = battle_.Session();
    // A battle without a session counts as not picking and gets the facing style and rotation
    // text.
    const bool picking = session != nullptr && session->screenMode == kScreenModePickObjective;
    WorldPoint end{cursor_.x, cursor_.y, map_.GroundHeightAt(cursor_.x, cursor_.y)};
    int32_t style = picking ? kStylePickObjective : kStyleFacing;
    PString255 text = Text(picking ? kTextPickObjective : kTextRotation);
    // Placement replaces both the style and the text chosen above, even while an objective is
    // being picked.
    if (placement) {
        // A hovered unit that is no vehicle is not offered as carrier, yet it still moves the
        // line's end and sets the boarding text. The style then shows whether CanPlaceAt accepts
        // the spot.
        Unit* carrier = hoveredUnit_ != nullptr && hoveredUnit_->AsVehicle() != nullptr ? hoveredUnit_ : nullptr;
        if (hoveredUnit_ != nullptr)
            end = {hoveredUnit_->x, hoveredUnit_->y, hoveredUnit_->Elevation()};
        style = unit->CanPlaceAt(end.x, end.y, carrier) ? kStyleMayPlace : kStyleRefused;
        text = hoveredUnit_ != nullptr ? Text(kTextBoard) : TerrainAt(*unit, cursor_.x, cursor_.y);
    }
    canvas.StyledLine({cursor_.lineStartX, cursor_.lineStartY, cursor_.lineStartZ}, end, style, false);
    int32_t x = 0;
    int32_t y = 0;
    canvas.Project(end, x, y);
    canvas.Text(text, x, y - kLabelRise, 255, 255, 255);
}
