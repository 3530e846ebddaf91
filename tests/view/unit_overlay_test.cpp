// What the view draws over each unit: which paths and fire lines show for
// which option and unit, the waypoint markers and labels, the lines aimed at
// the selected unit, and a golden frame of a squad and a tank with their
// paths and a target line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/string_table.h"
#include "render/golden.h"
#include "render/renderer_trace.h"
#include "scene_test_support.h"
#include "units/infantry/infantry.h"
#include "units/unit_enums.h"
#include "units/vehicle/vehicle.h"
#include "view/recording_canvas.h"
#include "view/unit_overlay.h"

namespace scenetest {
namespace {

// Sets up a small painted battle, calls the overlay's drawing functions directly and checks what
// comes out. Lines and labels go to a recording canvas instead of the screen, while markers, bases
// and squares are counted through a trace hung on the renderer. Both keep their entries in drawing
// order, so many checks are about sequence as well as content. The canvas keeps what earlier draws
// left, so it is cleared between draws. Options, screen mode, ground and selection carry over from
// one step to the next within a test. The last test takes the canvas away and compares a whole
// frame with a stored image.
constexpr int32_t kGermanSquad = 185;
constexpr int32_t kGermanForce = 6;
constexpr int32_t kUsSquad = 3;
constexpr int32_t kUsForce = 0;
constexpr int32_t kPanzerIvType = 145;
constexpr int32_t kMoveStyle = 8;        // a placed infantry move leg
constexpr int32_t kTargetStyle = 16;     // the labelled fire line
constexpr int32_t kAttackerStyle = 25;   // an unlabelled line at the selected unit
// Takes the place of style 25 when the ground condition is 7, as the attacker line test shows.
constexpr int32_t kAttackerSnowStyle = 24;

// Reads the text by its number, so the label checks hold whatever the wording is. The result is a
// copy, as the buffer ends with the call.
std::string Str(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return std::string(text.View());
}

// The shapes a marker drew and its first colour.
struct MarkerTrace : RendererTrace {
    int32_t triangles = 0, quads = 0;
    std::vector<std::array<float, 3>> colours;
    void Record(const TraceCall& call) override
    {
        // Other drawing calls are ignored. Colours are kept in call order, so entry 0 is the first
        // one the marker set.
        if (call.op == TraceOp::kFlatTriangle)
            ++triangles;
        else if (call.op == TraceOp::kFlatQuad)
            ++quads;
        else if (call.op == TraceOp::kColour)
            colours.push_back({call.values[0], call.values[1], call.values[2]});
    }
};

// Holds the battle, the render target and the canvas for one test. The map view and the global
// renderer only borrow the last two by plain pointer, so both must be detached before the members
// are destroyed.
class UnitOverlayTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        InstallStringTable();
        controller->options[kOptionVehicles] = 1;
        PaintBuilder paint(16, 16);
        paint.AllLevels(2);
        Battle& b = PaintedBattle(paint);
        battle = &b;
        // The render fixture owns the renderer; the global only points at it and is cleared in
        // TearDown.
        fixture = std::make_unique<RenderFixture>(320, 240);
        gRenderer = fixture->renderer.get();
        mapView->SetLineCanvas(&canvas);
    }
    void TearDown() override
    {
        // The map view is null here when a test has already destroyed its view. Otherwise it must
        // let go of the canvas, which is a member of this fixture and dies with it.
        if (mapView != nullptr)
            mapView->SetLineCanvas(nullptr);
        gRenderer = nullptr;
        SceneFixture::TearDown();
    }
    // Puts the squad in play and fully identified, so a line missing later comes from what the
    // test changed and not from an unseen unit.
    Infantry* Squad(int32_t type, int32_t force, float x, float y)
    {
        Infantry* unit = battletest::BattleFixture::Squad(battle->units, type, force, x, y);
        unit->inPlay = true;
        unit->spotLevel = kSpotIdentified;
        return unit;
    }
    // Writes at the current count and then raises it, so the order of the calls is the order of
    // the route. The ground height is taken from the map at the same point.
    void AddWaypoint(Unit& unit, float x, float y, int32_t kind, int32_t code = 1, bool hide = false)
    {
        Waypoint& w = unit.waypoints[unit.waypointCount++];
        w.x = x;
        w.y = y;
        w.groundHeight = battle->map->GroundHeightAt(x, y);
        w.moveKind = kind;
        w.secondKind = code;
        w.hideAtEnd = hide;
    }
    // Clears first, so the styles returned belong to this one overlay, in the order drawn.
    std::vector<int32_t> OverlayStyles(Unit& unit)
    {
        canvas.Clear();
        DrawOrderOverlay(*mapView, unit, UnitDrawParameters{});
        return canvas.Styles();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& t : canvas.texts)
            out.push_back(t.text);
        return out;
    }

    Battle* battle = nullptr;
    std::unique_ptr<RenderFixture> fixture;
    viewtest::RecordingCanvas canvas;
};

TEST_F(UnitOverlayTest, TheRouteOptionChoosesWhosePathsAndFireLinesShow)
{
    Infantry* enemy = Squad(kUsSquad, kUsForce, 200.0f, 200.0f);
    Infantry* selected = Squad(kGermanSquad, kGermanForce, 60.0f, 60.0f);
    Infantry* other = Squad(kGermanSquad, kGermanForce, 100.0f, 60.0f);
    // Both squads get a leg and a target, so only the option and the selection can make their
    // lines differ.
    for (Infantry* unit : {selected, other}) {
        AddWaypoint(*unit, unit->x + 20.0f, 100.0f, kMoveMove);
        unit->target = enemy;
    }
    battle->selectedUnit = selected;
    using Styles = std::vector<int32_t>;
    // The options are not a rising scale: 0 gives the selected unit its path and fire line, while
    // 1 takes the fire line away again and gives paths to both squads. With 2 the squad not
    // selected shows its fire line alone, and 3 shows both kinds for both squads.
    struct Case {
        int32_t option;
        Styles selected, other;
    } const cases[] = {
        {0, {kMoveStyle, kTargetStyle}, {}},
        {1, {kMoveStyle}, {kMoveStyle}},
        {2, {kMoveStyle, kTargetStyle}, {kTargetStyle}},
        {3, {kMoveStyle, kTargetStyle}, {kMoveStyle, kTargetStyle}},
    };
    for (const Case& c : cases) {
        controller->options[kOptionRouteLines] = c.option;
        // Set again in each round because the round before ended in the playback.
        controller->screenMode = kScreenModeOrders;
        EXPECT_EQ(OverlayStyles(*selected), c.selected) << "option " << c.option;
        EXPECT_EQ(OverlayStyles(*other), c.other) << "option " << c.option;
        // The playback shows neither.
        controller->screenMode = kScreenModePlayback;
        EXPECT_EQ(OverlayStyles(*selected), Styles{}) << "option " << c.option;
    }
    // The other side's units never show their plans.
    controller->options[kOptionRouteLines] = 3;
    // Back to the orders, or the playback alone would hide the lines and the check on the enemy
    // would prove nothing.
    controller->screenMode = kScreenModeOrders;
    AddWaypoint(*enemy, 220.0f, 220.0f, kMoveMove);
    enemy->target = other;
    EXPECT_EQ(OverlayStyles(*enemy), Styles{});
}

TEST_F(UnitOverlayTest, PathLegsTakeTheirStylesAndLabelsAndTheSelectedUnitItsMarkers)
{
    Infantry* squad = Squad(kGermanSquad, kGermanForce, 60.0f, 60.0f);
    Vehicle* tank = battletest::BattleFixture::Tank(battle->units, kPanzerIvType, kGermanForce, 120.0f, 60.0f);
    tank->inPlay = true;
    battle->selectedUnit = squad;
    // Three legs: fast to (60, 100), sneaking to (80, 120) with hiding at the end, then a facing
    // waypoint at (80, 140).
    AddWaypoint(*squad, 60.0f, 100.0f, kMoveFast, 0);
    AddWaypoint(*squad, 80.0f, 120.0f, kMoveSneak, 0, true);
    AddWaypoint(*squad, 80.0f, 140.0f, kMoveFace, 1);
    AddWaypoint(*tank, 120.0f, 100.0f, kMoveFast, 1);

    canvas.Clear();
    DrawPath(*mapView, *squad);
    // The first leg, then from the last back.
    EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{28, 12, 9}));
    // Labels follow the order of the lines: the fast leg, the facing leg, then the sneaking leg,
    // whose hiding adds a second string to its label.
    EXPECT_EQ(Texts(), (std::vector<std::string>{Str(9230), Str(9237), Str(9234) + Str(9240)}));
    EXPECT_FLOAT_EQ(canvas.lines[0].from.x, 60.0f);
    // The third line drawn is the second leg, which starts at the first waypoint, where y is 100.
    EXPECT_FLOAT_EQ(canvas.lines[2].from.y, 100.0f);

    // A vehicle's fast leg has its own style; not selected, no label.
    canvas.Clear();
    DrawPath(*mapView, *tank);
    // The same kind of move gave style 28 for the infantry above.
    EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{10}));
    EXPECT_TRUE(canvas.texts.empty());

    // Withdrawing, and the waypoint being dragged, which keeps its marker
    // but loses its label.
    squad->withdrawing = true;
    // Index 1 is the sneaking leg's waypoint. The drag mode goes with it, and that leg's label is
    // the one missing below, while the other two gain the withdrawal text.
    battle->selectedWaypoint = 1;
    controller->screenMode = kScreenModeDragWaypoint;
    canvas.Clear();
    DrawPath(*mapView, *squad);
    EXPECT_EQ(Texts(), (std::vector<std::string>{Str(9230) + Str(9238), Str(9237) + Str(9238)}));

    // Infantry walking to the vehicle it boards.
    squad->withdrawing = false;
    // Cuts the route to its first leg. That leg is still a fast move, but boarding overrides both
    // its style, 6 instead of 28, and its label.
    squad->waypointCount = 1;
    squad->boardingTarget = tank;
    controller->screenMode = kScreenModeOrders;
    canvas.Clear();
    DrawPath(*mapView, *squad);
    EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{6}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{Str(9241)}));
    squad->boardingTarget = nullptr;
}

TEST_F(UnitOverlayTest, MarkersAreBoxesPyramidsOrFacingBlocksInTheirColours)
{
    Infantry* squad = Squad(kGermanSquad, kGermanForce, 60.0f, 60.0f);
    battle->selectedUnit = squad;
    // Three triangles make the pyramid and five quads the block. The code and a following facing
    // waypoint choose the shape; the colour also depends on the ground, as code 2 is grey on
    // ground 1 and yellowish on ground 7. A facing move has a colour of its own.
    struct Case {
        int32_t code;
        bool nextIsFacing;
        int32_t kind;
        int32_t ground;
        int32_t triangles, quads;
        std::array<float, 3> firstColour;
    } const cases[] = {
        {0, false, kMoveMove, 1, 3, 0, {0.8f, 0.0f, 0.0f}},
        // Before a facing waypoint, the last of its orders: a block.
        {0, true, kMoveMove, 1, 0, 5, {0.8f, 0.0f, 0.0f}},
        {1, false, kMoveMove, 1, 0, 5, {0.8f, 0.0f, 0.0f}},
        {2, false, kMoveMove, 1, 3, 0, {0.8f, 0.8f, 0.8f}},
        {3, false, kMoveMove, 7, 0, 5, {0.8f, 0.8f, 0.4f}},
        {2, true, kMoveMove, 7, 0, 5, {0.8f, 0.8f, 0.4f}},
        {1, false, kMoveFace, 1, 0, 5, {0.53f, 0.0f, 0.66f}},
    };
    for (const Case& c : cases) {
        battle->groundCondition = c.ground;
        MarkerTrace trace;
        // The renderer keeps a pointer to this local trace, so it is taken off again before the
        // round ends.
        gRenderer->SetTrace(&trace);
        PathLeg leg;
        leg.markerCode = c.code;
        leg.nextIsFacing = c.nextIsFacing;
        leg.moveKind = c.kind;
        leg.to[0] = leg.to[1] = 80.0f;
        DrawWaypointMarker(*mapView, *squad, leg);
        gRenderer->SetTrace(nullptr);
        EXPECT_EQ(trace.triangles, c.triangles) << "code " << c.code;
        EXPECT_EQ(trace.quads, c.quads) << "code " << c.code;
        // Stops the test before entry 0 of an empty list is read.
        ASSERT_FALSE(trace.colours.empty());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(trace.colours[0][k], c.firstColour[k], 1e-6f) << "code " << c.code;
    }
    // A facing waypoint next turns code 0 into 1 but leaves 3 as it is; without one the code
    // passes through unchanged.
    EXPECT_EQ(DrawnMarkerCode(0, true), 1);
    EXPECT_EQ(DrawnMarkerCode(3, true), 3);
    EXPECT_EQ(DrawnMarkerCode(2, false), 2);

    // Another unit than the selected one, or a group selection: the leg alone.
    battle->groupSelected = 1;
    // The squad is still the selected unit, so the empty trace comes from the group selection
    // alone.
    MarkerTrace trace;
    gRenderer->SetTrace(&trace);
    DrawWaypointMarker(*mapView, *squad, PathLeg{});
    gRenderer->SetTrace(nullptr);
    EXPECT_EQ(trace.triangles + trace.quads, 0);
}

TEST_F(UnitOverlayTest, FireLinesShowTargetsAreaFireAndAttackersAsTheViewerMaySeeThem)
{
    Infantry* own = Squad(kGermanSquad, kGermanForce, 60.0f, 60.0f);
    Infantry* enemy = Squad(kUsSquad, kUsForce, 60.0f, 160.0f);
    Infantry* second = Squad(kUsSquad, kUsForce, 160.0f, 60.0f);
    own->target = enemy;

    // The labelled line: the target's name and the distance.
    DrawTargetLine(*mapView, *own, true);
    ASSERT_EQ(canvas.Styles(), (std::vector<int32_t>{kTargetStyle}));
    // The enemy has no target yet, so the fire is not mutual and the line stays narrow.
    EXPECT_FALSE(canvas.lines[0].wide);
    PString255 name;
    enemy->GetDisplayName(name, false);
    // The squads stand at (60, 60) and (60, 160), which makes the distance 100.
    EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(name.View()), "100" + Str(9501)}));
    // Rows kept inside the top of the view.
    EXPECT_EQ(canvas.texts[0].y, 160 - 38);

    // A target out of play is named as such.
    enemy->inPlay = false;
    own->keepTarget = true;
    canvas.Clear();
    DrawTargetLine(*mapView, *own, true);
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0].text, Str(1130) + " " + std::string(name.View()));
    // Put back in play because the later steps aim at this enemy again.
    enemy->inPlay = true;

    // Area fire, with smoke once the shooter is made out well enough.
    own->target = nullptr;
    // With no target the line goes to the area point instead. The variant flag changes only the
    // style, 26 when set and 27 when not; the label is the same for both.
    own->areaFire = true;
    own->areaX = 100.0f;
    own->areaY = 100.0f;
    for (bool smoke : {false, true}) {
        own->areaFireVariant = smoke;
        canvas.Clear();
        DrawTargetLine(*mapView, *own, true);
        EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{smoke ? 26 : 27}));
        ASSERT_FALSE(canvas.texts.empty());
        EXPECT_EQ(canvas.texts[0].text, Str(9515));
    }
    // The other side's area fire shows only in the playback.
    enemy->areaFire = true;
    canvas.Clear();
    DrawTargetLine(*mapView, *enemy, true);
    EXPECT_TRUE(canvas.lines.empty());

    // Lines at the selected unit: unlabelled, wide when the two fire at
    // each other, and the selected unit's own target line is not drawn
    // again.
    own->areaFire = false;
    // Both area fires are switched off so that the steps below rest on unit targets alone.
    enemy->areaFire = false;
    enemy->target = own;
    second->target = own;
    own->target = enemy;
    for (int32_t ground : {1, 7}) {
        battle->groundCondition = ground;
        canvas.Clear();
        DrawAttackerLines(*mapView, *own);
        // Two enemies aim at the squad but one line is expected: the squad fires back at the
        // first, so that pair is left to its own target line. The start at x 160 shows that the
        // line is the second enemy's.
        ASSERT_EQ(canvas.Styles(), (std::vector<int32_t>{ground == 7 ? kAttackerSnowStyle : kAttackerStyle}));
        EXPECT_FLOAT_EQ(canvas.lines[0].from.x, 160.0f);
        EXPECT_FALSE(canvas.lines[0].wide);
        EXPECT_TRUE(canvas.texts.empty());
    }
    // Turning the squad's fire on the second enemy swaps the roles: now that one is left out and
    // the line starts at the first enemy, at x 60.
    own->target = second;
    canvas.Clear();
    DrawAttackerLines(*mapView, *own);
    ASSERT_EQ(canvas.lines.size(), 1u);
    EXPECT_FLOAT_EQ(canvas.lines[0].from.x, 60.0f);

    // An enemy seen only as a contact, or an enemy observer, shows none.
    canvas.Clear();
    // Its target is still the squad, so the missing line is due to the spotting level.
    second->spotLevel = kSpotContact;
    DrawTargetLine(*mapView, *second, false);
    EXPECT_TRUE(canvas.lines.empty());
}

// Drawing calls of one unit's overlay.
struct OverlayTrace : RendererTrace {
    int32_t texturedQuads = 0, flatFans = 0;
    std::vector<std::array<float, 3>> translations;
    void Record(const TraceCall& call) override
    {
        // A flat fan is part of a unit's base and a textured quad is the contact square. The first
        // translation tells where the overlay was placed.
        if (call.op == TraceOp::kQuad)
            ++texturedQuads;
        else if (call.op == TraceOp::kFlatFan)
            ++flatFans;
        else if (call.op == TraceOp::kTranslate)
            translations.push_back({call.values[0], call.values[1], call.values[2]});
    }
};

TEST_F(UnitOverlayTest, AUnitShownElsewhereIsAContactSquareWithoutBaseOrLines)
{
    mapView->LoadTextures(false);
    Infantry* own = Squad(kGermanSquad, kGermanForce, 150.0f, 100.0f);
    Infantry* enemy = Squad(kUsSquad, kUsForce, 160.0f, 150.0f);
    enemy->target = own;
    // The enemy stands at (160, 150) but is to be shown at (170, 160), so the two places can be
    // told apart in the trace.
    enemy->shownElsewhere = true;
    enemy->falseX = 170.0f;
    enemy->falseY = 160.0f;
    controller->options[kOptionRouteLines] = 3;
    Look(160.0f, 60.0f, 90.0f, 1);
    Scene().SetAlwaysUpdateBlocks(true);
    // A whole frame is drawn before the trace is attached, so its calls are not counted. The
    // canvas is cleared afterwards for the same reason.
    DrawFrame(*fixture);

    OverlayTrace trace;
    gRenderer->SetTrace(&trace);
    canvas.Clear();
    DrawOrderOverlay(*mapView, *enemy, UnitDrawParameters{});
    gRenderer->SetTrace(nullptr);
    EXPECT_EQ(trace.texturedQuads, 1);
    EXPECT_EQ(trace.flatFans, 0);
    ASSERT_FALSE(trace.translations.empty());
    EXPECT_FLOAT_EQ(trace.translations[0][0], 170.0f);
    EXPECT_FLOAT_EQ(trace.translations[0][1], 160.0f);
    // The square lies half a unit above the ground at the false position, not at the true one.
    EXPECT_NEAR(trace.translations[0][2], battle->map->GroundHeightAt(170.0f, 160.0f) + 0.5f, 1e-4f);
    EXPECT_TRUE(canvas.lines.empty());

    // Seen where it is: its model and its base.
    enemy->shownElsewhere = false;
    OverlayTrace seen;
    gRenderer->SetTrace(&seen);
    DrawOrderOverlay(*mapView, *enemy, UnitDrawParameters{});
    gRenderer->SetTrace(nullptr);
    EXPECT_GT(seen.flatFans, 0);
    ASSERT_FALSE(seen.translations.empty());
    // Without the flag the first translation is back at the true x of 160.
    EXPECT_FLOAT_EQ(seen.translations[0][0], 160.0f);
}

TEST_F(UnitOverlayTest, SquadAndTankWithPathsWaypointsAndATargetLine)
{
    // Without the recording canvas the lines and labels are really drawn, so they become part of
    // the compared image.
    mapView->SetLineCanvas(nullptr);
    controller->options[kOptionRouteLines] = 3;
    controller->options[kOptionUnitBases] = 1;
    controller->options[kOptionUnitScale] = 2;
    mapView->LoadTextures(false);
    Infantry* squad = Squad(kGermanSquad, kGermanForce, 150.0f, 110.0f);
    squad->heading = 90.0f;
    Vehicle* tank = battletest::BattleFixture::Tank(battle->units, kPanzerIvType, kGermanForce, 190.0f, 100.0f);
    tank->inPlay = true;
    tank->heading = 100.0f;
    Infantry* enemy = Squad(kUsSquad, kUsForce, 170.0f, 230.0f);
    AddWaypoint(*squad, 140.0f, 150.0f, kMoveMove, 0);
    AddWaypoint(*squad, 120.0f, 180.0f, kMoveSneak, 1);
    AddWaypoint(*tank, 210.0f, 160.0f, kMoveFast, 1);
    // The tank is not selected; its fire line shows because the route option is 3.
    tank->target = enemy;
    battle->selectedUnit = squad;
    view.CreateView(*battle);
    // The casts give the list one element type, which the loop needs because the pointers are to
    // different classes.
    for (Unit* unit : {static_cast<Unit*>(squad), static_cast<Unit*>(tank), static_cast<Unit*>(enemy)})
        unit->LoadTextures();
    Look(170.0f, 65.0f, 90.0f, 2);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(*fixture);
    CompareWithGolden(fixture->target, "overlay_squad_tank", "view");
    view.DestroyView(*battle);
    // The view is gone, so the pointer is cleared to keep TearDown from using it.
    mapView = nullptr;
}

}  // namespace
}  // namespace scenetest
