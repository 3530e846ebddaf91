/*
 * Checks the steps the editor takes between editing a scenario and playing it. Each test sets up
 * units, flags, cameras or reinforcement slots with values on and just past a limit, calls the
 * editing step, and reads the result back from the same objects. SettleUnitsAndFlags also leaves
 * its choice of home edges in the global gSideHomeEdge, where index 0 is the German side and index
 * 1 the Allied one. Positions are in map units with 20 to a cell, so a change of map size moves
 * the expected values that are written relative to the width and height.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/objective_point.h"
#include "editor_fixture.h"
#include "map/map_test_support.h"
#include "ui/popup_menu.h"
#include "units/aircraft.h"

namespace editortest {
namespace {

class HandOverTest : public EditorTest {
protected:
    // The current battle on a plain map of w x h cells, zones as painted.
    Battle& PlainBattle(int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint = {})
    {
        Battle& battle = PaintedBattle(w, h, paint);
        // Objectives the battle already has are removed, so a test meets only the flags it appends
        // itself.
        battle.objectives.Clear(true);
        return battle;
    }
    // A new operation on a plain map of w x h cells, zones as painted.
    Operation& PlainOperation(int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint = {})
    {
        Send(114);
        return PaintedOperation(w, h, paint);
    }
    PopupMenu* Popup(int32_t count, int32_t selected)
    {
        // Sized once and not grown afterwards, so the pointers collected in items stay valid
        // through the Init call. The selected entry counts from 0.
        std::vector<PString255> texts(static_cast<size_t>(count));
        std::vector<const PString*> items;
        for (PString255& text : texts) {
            text.AssignView("x");
            items.push_back(&text);
        }
        auto* popup = new PopupMenu;
        popup->Init(editor->rootPane, 10, 40, count, items.data(), selected);
        return popup;
    }
};

TEST_F(HandOverTest, UnitsOffTheMapGoToTheirHomeEdge)
{
    // West Allied, east German: the Germans' home edge is east.
    Battle& battle = PlainBattle(20, 20);
    const float w = battle.map->SizeX();
    // Zero in both coordinates counts as off the map, so this squad is moved. The next one, with x
    // = 0 but y = 5, has a single zero and stays where it is.
    Infantry* atOrigin = Squad(battle.units, kRifleSquad, kForceGermanArmy, 0.0f, 0.0f);
    Infantry* onEdge = Squad(battle.units, kRifleSquad, kForceGermanArmy, 0.0f, 5.0f);
    // An x equal to the map's width is already outside.
    Infantry* beyond = Squad(battle.units, kRifleSquad, kForceUsArmy, w, 100.0f);
    Infantry* inside = Squad(battle.units, kRifleSquad, kForceUsArmy, 200.0f, 150.0f);
    inside->heightAboveGround = 3.0f;  // no upper floor here
    onEdge->heightAboveGround = -2.0f;  // no bridge either
    // The aircraft starts well inside the map and still ends at -500, -500, so being on the map
    // does not keep it there as it does a squad.
    auto* plane = new Aircraft;
    plane->Init(1, 2);
    plane->x = 100.0f;
    plane->y = 100.0f;
    battle.units.Append(plane);
    editor->SettleUnitsAndFlags();
    EXPECT_EQ(gSideHomeEdge[0], 2);
    EXPECT_EQ(gSideHomeEdge[1], 0);
    EXPECT_GT(atOrigin->x, w - 40.0f);  // moved to the east edge
    EXPECT_FLOAT_EQ(onEdge->x, 0.0f);   // inside the map: kept
    EXPECT_FLOAT_EQ(onEdge->y, 5.0f);
    EXPECT_LT(beyond->x, 40.0f);  // the Allies come in from the west
    EXPECT_FLOAT_EQ(inside->x, 200.0f);
    EXPECT_FLOAT_EQ(inside->heightAboveGround, 0.0f);
    EXPECT_FLOAT_EQ(onEdge->heightAboveGround, 0.0f);
    EXPECT_FLOAT_EQ(plane->x, -500.0f);
    EXPECT_FLOAT_EQ(plane->y, -500.0f);

    // Home edges by ownership: the first of east, north, south for the
    // Germans, of west, south, north for the Allies, with fallbacks.
    const struct {
        // Indexed west, north, east, south: 0 is a German edge, 1 an Allied one, 2 belongs to
        // neither. In {0, 1, 1, 1} the Allies lack the west and get south (3) ahead of north,
        // while the Germans own only the west, which is not in their list, and fall back to 0. A
        // side without any edge falls back to 0 if German, as in the last case, and to 2 if
        // Allied, as in the second.
        int32_t owners[4];
        int32_t german, allied;
    } cases[] = {{{1, 0, 2, 2}, 1, 0}, {{2, 2, 2, 0}, 3, 2}, {{0, 1, 1, 1}, 0, 3}, {{2, 1, 2, 2}, 0, 1}};
    for (const auto& c : cases) {
        std::copy(std::begin(c.owners), std::end(c.owners), battle.edgeOwner);
        editor->SettleUnitsAndFlags();
        EXPECT_EQ(gSideHomeEdge[0], c.german);
        EXPECT_EQ(gSideHomeEdge[1], c.allied);
    }
}

TEST_F(HandOverTest, AnOperationPutsTheDefendersBeyondNoMansLand)
{
    Operation& operation = PlainOperation(80, 40);
    // The Allies attack from edge 0, the west. Both sides then have 0 as home edge, so the edge
    // alone cannot tell where the defenders belong.
    operation.attacker = 1;
    operation.entryEdge = 0;
    operation.noMansLand = 240;
    Infantry* german = Squad(operation.units, kRifleSquad, kForceGermanArmy, -50.0f, 300.0f);
    Infantry* allied = Squad(operation.units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    editor->SettleUnitsAndFlags();
    EXPECT_EQ(gSideHomeEdge[0], 0);
    EXPECT_EQ(gSideHomeEdge[1], 0);
    // The German starts 50 units west of the map and ends 480 to 540 units in, well past the 240
    // of no man's land. The attacker is kept within 40 of the entry edge.
    EXPECT_GE(german->x, 480.0f);
    EXPECT_LT(german->x, 540.0f);
    EXPECT_LT(allied->x, 40.0f);
}

TEST_F(HandOverTest, FlagsOffTheMapAreDrawnBackOntoIt)
{
    Battle& battle = PlainBattle(20, 10);
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    auto flag = [&](float x, float y) {
        auto* point = new ObjectivePoint;
        point->x = x;
        point->y = y;
        battle.objectives.Append(point);
        return point;
    };
    ObjectivePoint* atWidth = flag(w, 100.0f);
    // One unit inside the limit is still on the map, so this flag keeps its place although it lies
    // within the margin of 10 that redrawn flags respect.
    ObjectivePoint* inside = flag(w - 1.0f, 1.0f);
    // For a flag a single zero coordinate is enough to be off the map, unlike for the squads
    // above.
    ObjectivePoint* onZero = flag(50.0f, 0.0f);
    editor->SettleUnitsAndFlags();
    EXPECT_GE(atWidth->x, 10.0f);
    EXPECT_LT(atWidth->x, w - 10.0f);
    EXPECT_FLOAT_EQ(atWidth->y, 100.0f);
    EXPECT_FLOAT_EQ(inside->x, w - 1.0f);
    EXPECT_FLOAT_EQ(inside->y, 1.0f);
    EXPECT_GE(onZero->y, 10.0f);
    EXPECT_LT(onZero->y, h - 10.0f);
}

TEST_F(HandOverTest, SetUpZonesComeFromTheMapForThePlayAndGoForTheEditing)
{
    auto zones = [](PaintBuilder& paint) {
        for (int32_t y = 0; y < 10; ++y) {
            paint.Zone(0, y, 2);  // Allied
            paint.Zone(1, y, 5);  // German
        }
    };
    // With cells of 20 units, x = 10 lies in column 0 (zone 2) and x = 30 in column 1 (zone 5). In
    // a battle a unit standing in the other side's zone gets 0. In an operation it gets a zone of
    // its own side instead, 4 for a German and 1 for an American.
    const struct {
        bool operation;
        int32_t force;
        float x;
        int32_t zone;
    } cases[] = {
        {false, kForceGermanArmy, 10.0f, 0}, {true, kForceGermanArmy, 10.0f, 4},  // a German in zone 2
        {false, kForceGermanArmy, 30.0f, 5}, {false, kForceUsArmy, 10.0f, 2},
        {false, kForceUsArmy, 30.0f, 0},     {true, kForceUsArmy, 30.0f, 1},
        {false, kForceUsArmy, -15.0f, 2},  // off the map: clamped into the first column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " " << c.force << " " << c.x);
        HandleList* units = nullptr;
        if (c.operation) {
            units = &PlainOperation(10, 10, zones).units;
        } else {
            // An earlier case may have left an operation in force, so a battle has to be brought
            // back before it can be painted.
            Send(112);
            units = &PlainBattle(10, 10, zones).units;
        }
        Infantry* unit = Squad(*units, kRifleSquad, c.force, c.x, 50.0f);
        Infantry* hidden = Squad(*units, kRifleSquad, c.force, c.x, 50.0f);
        // A zone already set must survive both calls, which is why this squad stands on the same
        // spot as the other one.
        hidden->setupZone = 7;
        editor->AssignSetupZones(true);
        EXPECT_EQ(unit->setupZone, c.zone);
        EXPECT_EQ(unit->spotLevel, kSpotNone);
        EXPECT_EQ(hidden->setupZone, 7);
        editor->AssignSetupZones(false);
        EXPECT_EQ(unit->setupZone, 0);
        EXPECT_EQ(unit->spotLevel, kSpotIdentified);
        EXPECT_EQ(hidden->setupZone, 7);
    }
}

TEST_F(HandOverTest, CamerasFaceAwayFromTheCentreOrWaitAtTheCorners)
{
    Battle& battle = PlainBattle(20, 20);
    const float w = battle.map->SizeX(), h = battle.map->SizeY();
    SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    // Without units each side looks across the map from its corner, the
    // eye of the default step (92 behind the point) over the map, not over
    // the plain beyond it.
    EXPECT_FLOAT_EQ(battle.map->Camera(0).x, w - 117.0f);
    EXPECT_FLOAT_EQ(battle.map->Camera(0).y, h - 117.0f);
    EXPECT_FLOAT_EQ(battle.map->Camera(0).heading, 3.9269907f);
    EXPECT_FLOAT_EQ(battle.map->Camera(1).x, 117.0f);
    EXPECT_FLOAT_EQ(battle.map->Camera(1).y, 117.0f);
    EXPECT_FLOAT_EQ(battle.map->Camera(1).heading, 0.7853982f);
    EXPECT_EQ(battle.map->Camera(1).heightStep, 2);
    for (int32_t side = 0; side < 2; ++side) {
        const MapCamera& camera = battle.map->Camera(side);
        // The eye lies 92 units behind the camera point, against its heading. For side 1 that is
        // 117 - 92 * cos(45 degrees), about 52 on both axes, and side 0 mirrors this from the far
        // corner.
        const float eyeX = camera.x - 92.0f * std::cos(camera.heading);
        const float eyeY = camera.y - 92.0f * std::sin(camera.heading);
        EXPECT_TRUE(eyeX > 0.0f && eyeX < w && eyeY > 0.0f && eyeY < h) << side << ": eye at " << eyeX << ", " << eyeY;
    }

    // A unit east of the centre: the camera 25 units west of it, facing east.
    battle.map->Camera(0).heightStep = 99;
    Squad(battle.units, kRifleSquad, kForceGermanArmy, w * 0.5f + 100.0f, h * 0.5f);
    // A camera set on the map stays; one far off it is placed again.
    battle.map->Camera(1) = {50.0f, 60.0f, 1.0f, 4};
    // Camera 0 already stands on the map from the first call and would be kept; its height step of
    // 99 is what gets it placed again. The unit is 100 units east of the centre, so the camera
    // lands at 100 - 25 = 75 east of it.
    SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    EXPECT_NEAR(battle.map->Camera(0).x, w * 0.5f + 75.0f, 0.01f);
    EXPECT_NEAR(battle.map->Camera(0).y, h * 0.5f, 0.01f);
    EXPECT_NEAR(battle.map->Camera(0).heading, 0.0f, 0.0001f);
    EXPECT_FLOAT_EQ(battle.map->Camera(1).x, 50.0f);
    EXPECT_EQ(battle.map->Camera(1).heightStep, 4);
    // Side 1 still has no units, so the new placement is the corner position of 117 again.
    battle.map->Camera(1).x = -101.0f;
    SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    EXPECT_FLOAT_EQ(battle.map->Camera(1).x, 117.0f);
}

TEST_F(HandOverTest, SmallFlagsAreCountedWithTheDynamicOnes)
{
    Battle& battle = PlainBattle(10, 10);
    const struct {
        int32_t kind;
        bool dynamic;
    } points[] = {{0, false}, {1, false}, {1, true}, {0, false}, {1, false}};
    for (const auto& p : points) {
        auto* point = new ObjectivePoint;
        point->kind = p.kind;
        point->dynamic = p.dynamic;
        battle.objectives.Append(point);
    }
    int32_t count = 0;
    // Starts as true so that the false expected at the end must come from the calls. The count of
    // 3 is the two flags of kind 0 plus the dynamic one of kind 1.
    gLastFlagDynamic = true;
    for (int32_t i = 0; i < battle.objectives.Count(); ++i)
        CountSmallFlags(battle.objectives.Get(i), &count);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(gLastFlagDynamic);
}

TEST_F(HandOverTest, TheSlotTableFollowsTheSideAndSlotChosen)
{
    // Side entry 1 is side 1. Slot entry 0 means on the map, so entry 2 is slot 1, and the table
    // of five slots a side is addressed at 1 * 5 + 1 = 6.
    editor->sidePopup = Popup(2, 1);
    editor->slotPopup = Popup(6, 2);
    editor->SetReinforcementSlot(-2, 0.4f);
    EXPECT_EQ(editor->slotArrival[1 * 5 + 1], -2);
    EXPECT_FLOAT_EQ(editor->slotProbability[1 * 5 + 1], 0.4f);
    int32_t arrival = 0;
    float probability = 0.0f;
    editor->GetReinforcementSlot(arrival, probability);
    EXPECT_EQ(arrival, -2);
    editor->slotPopup->Select(0);  // on the map: no entry
    // With no slot chosen the values 9 and 1.0 must be dropped, not written to the slot used last.
    editor->SetReinforcementSlot(9, 1.0f);
    EXPECT_EQ(editor->slotArrival[1 * 5 + 1], -2);
    editor->slotX[1 * 5 + 1] = 44.0f;
    int32_t turn = 0;
    float chance = 0.0f, x = 0.0f, y = 0.0f;
    editor->FillReinforcementGroup(1, 1, turn, chance, x, y);
    EXPECT_EQ(turn, -2);
    EXPECT_FLOAT_EQ(chance, 0.4f);
    EXPECT_FLOAT_EQ(x, 44.0f);
    // A value that the table does not hold, to show that an invalid side leaves the caller's
    // variables as they were.
    turn = 77;
    editor->FillReinforcementGroup(2, 0, turn, chance, x, y);  // no such side: kept
    EXPECT_EQ(turn, 77);
}

}  // namespace
}  // namespace editortest
