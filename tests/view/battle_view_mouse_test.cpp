// The battle view's mouse over a small scene of flat squares, picked
// through the real renderer: each unit is a square a little over the
// ground, which covers the map and more.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "map/map_graphics.h"
#include "render/render_fixture.h"
#include "view/battle_view_pane.h"
#include "view/view_test_support.h"

namespace viewtest {
namespace {

constexpr float kUnitHalfSize = 3.0f;
constexpr float kUnitHeight = 1.0f;

class FakeSceneView : public BattleMapView {
public:
    using BattleMapView::BattleMapView;

    // A marker of the selected unit's waypoint that a pick selects.
    struct WaypointMarker {
        float x, y;
        int32_t index;
    };
    std::vector<WaypointMarker> waypoints;

    void DrawBattleScene() override
    {
        auto* pane = dynamic_cast<BattleViewPane*>(ViewPane());
        if (pane == nullptr || gRenderer == nullptr)
            return;
        Renderer& r = *gRenderer;
        pane->SetPerspective(90.0f, 1.0f, 1000.0f);
        r.LookAt(80.0f, 80.0f, 150.0f, 80.0f, 80.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        r.SetBackFaceCulling(false);
        Battle& battle = GetBattle();
        const bool picking = r.PickMode() != 0;
        const bool band = battle.Session()->screenMode == kScreenModeBandSelect;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* unit = UnitOf(battle.units, i);
            r.ClearObjectHit();
            Square(r, unit->x, unit->y, kUnitHeight, kUnitHalfSize);
            if (r.ObjectHit())
                RecordPickedUnit(*unit);
            if (band && !picking)
                MarkForBand(*unit, ScreenBox(r, unit->x, unit->y));
        }
        for (const WaypointMarker& marker : waypoints) {
            r.ClearObjectHit();
            Square(r, marker.x, marker.y, kUnitHeight, 1.5f);
            if (r.ObjectHit())
                battle.selectedWaypoint = marker.index;
        }
        r.EndPickGroup();
        Square(r, 80.0f, 80.0f, 0.0f, 180.0f);
        r.EndPickGroup();
    }

private:
    static void Square(Renderer& r, float x, float y, float z, float h)
    {
        r.DrawFlatQuad(x - h, y - h, z, x + h, y - h, z, x + h, y + h, z, x - h, y + h, z);
    }
    static Rect ScreenBox(Renderer& r, float x, float y)
    {
        float left = x - kUnitHalfSize, top = y - kUnitHalfSize;
        float right = x + kUnitHalfSize, bottom = y + kUnitHalfSize;
        r.ProjectToScreen(left, top, kUnitHeight, false);
        r.ProjectToScreen(right, bottom, kUnitHeight, false);
        return {static_cast<int32_t>(std::min(left, right)), static_cast<int32_t>(std::min(top, bottom)),
                static_cast<int32_t>(std::max(left, right)), static_cast<int32_t>(std::max(top, bottom))};
    }
};

struct Point {
    int32_t x, y;
};

class BattleViewMouseTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
        controller->localSide = 1;  // the American side gives orders
        battle = &NewBattle();
        oldRenderer_ = gRenderer;
        gRenderer = render_.renderer.get();
        map = std::make_unique<FakeSceneView>(*battle, *battle->map);
        map->CreateBattleView();
        pane = dynamic_cast<BattleViewPane*>(map->ViewPane());
        ASSERT_NE(pane, nullptr);
        // A first frame leaves the camera in the renderer.
        pane->Draw();
    }
    void TearDown() override
    {
        map.reset();
        gRenderer = oldRenderer_;
        ViewScreenTest::TearDown();
    }

    Infantry* Squad(float x, float y, int32_t type = kViewRifleSquad)
    {
        Infantry* unit = AddSquad(*battle, type, kViewUsForce);
        unit->x = x;
        unit->y = y;
        return unit;
    }
    // Where the point shows on the screen of the last frame.
    Point ScreenOf(float x, float y)
    {
        pane->Draw();
        gRenderer->ProjectToScreen(x, y, kUnitHeight, false);
        return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    Point ScreenOf(const Unit& unit) { return ScreenOf(unit.x, unit.y); }
    void Press(Point p, bool shift = false, bool control = false, bool doubleClick = false)
    {
        backend->SetCursorPosition({p.x, p.y});
        pane->MouseDown(p.x, p.y, doubleClick, shift, control);
    }
    void Release(Point p, bool right = false) { pane->MouseUp(p.x, p.y, right); }
    void Click(Point p, bool shift = false, bool control = false, bool doubleClick = false)
    {
        Press(p, shift, control, doubleClick);
        Release(p);
    }
    // A band dragged between the two points.
    void Band(Point from, Point to, bool shift = false)
    {
        Press(from, shift);
        ASSERT_EQ(controller->screenMode, kScreenModeBandSelect);
        pane->MouseTrack(to.x, to.y, true, 0);
        pane->Draw();
        Release(to);
    }
    int32_t Mark(const Unit& unit) const { return map->GroupMarkOf(unit); }
    int32_t ScreenMode() const { return controller->screenMode; }

    RenderFixture render_{1024, 768};
    Renderer* oldRenderer_ = nullptr;
    Battle* battle = nullptr;
    std::unique_ptr<FakeSceneView> map;
    BattleViewPane* pane = nullptr;
};

TEST_F(BattleViewMouseTest, PickFindsTheUnitAndTheGroundPointUnderTheCursor)
{
    Infantry* a = Squad(60.0f, 60.0f);
    Squad(100.0f, 100.0f);
    pane->PickAt(ScreenOf(*a).x, ScreenOf(*a).y);
    EXPECT_EQ(map->PickedUnit(), nullptr);  // only a pick that is on records

    map->SetPicking(true);
    const Point p = ScreenOf(*a);
    pane->PickAt(p.x, p.y);
    map->SetPicking(false);
    EXPECT_EQ(map->PickedUnit(), a);
    const ViewCursor& cursor = map->Cursor();
    EXPECT_NEAR(cursor.x, 60.0f, 0.5f);
    EXPECT_NEAR(cursor.y, 60.0f, 0.5f);
    // On the screen where the map's ground is under that point.
    EXPECT_EQ(cursor.z, battle->map->GroundHeightAt(cursor.x, cursor.y));
    float x = cursor.x, y = cursor.y;
    gRenderer->ProjectToScreen(x, y, cursor.z, true);
    EXPECT_EQ(cursor.screenX, static_cast<int32_t>(x));
    EXPECT_EQ(cursor.screenY, static_cast<int32_t>(y));

    // Bare ground: no unit, the point where the cursor is.
    map->SetPicking(true);
    const Point ground = ScreenOf(30.0f, 120.0f);
    pane->PickAt(ground.x, ground.y);
    map->SetPicking(false);
    EXPECT_EQ(map->PickedUnit(), nullptr);
    EXPECT_NEAR(cursor.x, 30.0f, 0.5f);
    EXPECT_NEAR(cursor.y, 120.0f, 0.5f);
}

TEST_F(BattleViewMouseTest, ClicksSelectAndShiftTogglesTheGroup)
{
    Infantry* a = Squad(40.0f, 40.0f);
    Infantry* b = Squad(80.0f, 80.0f);
    Infantry* c = Squad(120.0f, 40.0f);

    Click(ScreenOf(*a));
    EXPECT_EQ(battle->selectedUnit, a);
    EXPECT_EQ(battle->groupSelected, 0);
    EXPECT_EQ(ScreenMode(), kScreenModeOrders);

    Click(ScreenOf(*b), true);
    Click(ScreenOf(*c), true);
    EXPECT_EQ(battle->selectedUnit, c);
    EXPECT_NE(battle->groupSelected, 0);
    EXPECT_EQ((std::vector<int32_t>{Mark(*a), Mark(*b), Mark(*c)}), (std::vector<int32_t>{2, 2, 2}));

    // The selected unit leaves the group: the first member left takes over.
    Click(ScreenOf(*c), true);
    EXPECT_EQ(Mark(*c), 0);
    EXPECT_EQ(battle->selectedUnit, a);
    // Another member leaves without a change of selection.
    Click(ScreenOf(*b), true);
    EXPECT_EQ(Mark(*b), 0);
    EXPECT_EQ(battle->selectedUnit, a);
    // The last one: nobody is left in the group.
    Click(ScreenOf(*a), true);
    EXPECT_EQ(Mark(*a), 0);
    EXPECT_EQ(battle->groupSelected, 0);

    // Shift on the selected unit outside a group deselects it.
    Click(ScreenOf(*b));
    Click(ScreenOf(*b), true);
    EXPECT_EQ(battle->selectedUnit, nullptr);

    // A plain click on a unit outside the group dissolves it.
    Click(ScreenOf(*a));
    Click(ScreenOf(*b), true);
    Click(ScreenOf(*c));
    EXPECT_EQ(battle->selectedUnit, c);
    EXPECT_EQ(battle->groupSelected, 0);
    EXPECT_EQ((std::vector<int32_t>{Mark(*a), Mark(*b), Mark(*c)}), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(BattleViewMouseTest, HeadquartersDoubleClickMarksTheTeamsItCommands)
{
    Infantry* hq = Squad(80.0f, 80.0f, battletest::kPlatoonHeadquarters);
    Infantry* linked = Squad(40.0f, 40.0f);
    Infantry* commanded = Squad(120.0f, 40.0f);
    Infantry* riding = Squad(40.0f, 120.0f);
    Infantry* surrendered = Squad(120.0f, 120.0f);
    Infantry* other = Squad(60.0f, 120.0f);
    Infantry* enemy = AddSquad(*battle, kViewGermanSquad, kViewGermanForce);
    enemy->x = enemy->y = 100.0f;
    for (Infantry* team : {linked, riding, surrendered, enemy})
        team->parentHeadquarters = hq;
    commanded->commander = hq;
    riding->carrier = other;
    surrendered->surrendered = true;

    Press(ScreenOf(*hq));
    Release(ScreenOf(*hq));
    EXPECT_EQ(battle->groupSelected, 0);  // a single click selects only
    Click(ScreenOf(*hq), false, false, true);
    EXPECT_EQ(battle->selectedUnit, hq);
    EXPECT_NE(battle->groupSelected, 0);
    struct Case {
        const char* name;
        Infantry* team;
        int32_t mark;
    } const cases[] = {
        {"headquarters", hq, 2}, {"its link", linked, 2},     {"its command", commanded, 2},
        {"riding", riding, 0},   {"surrendered", surrendered, 0}, {"not its", other, 0},
        {"enemy", enemy, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mark(*c.team), c.mark) << c.name;
    riding->carrier = nullptr;

    // A double-click on a plain squad is a click.
    Click(ScreenOf(*other), false, false, true);
    EXPECT_EQ(battle->groupSelected, 0);
    EXPECT_EQ(Mark(*linked), 0);
}

TEST_F(BattleViewMouseTest, BandsSelectTheUnitsTheyMeet)
{
    Infantry* a = Squad(40.0f, 40.0f);
    Infantry* b = Squad(60.0f, 40.0f);
    Infantry* c = Squad(120.0f, 120.0f);
    Infantry* d = Squad(140.0f, 120.0f);

    // Over one unit: it is selected, alone.
    Band(ScreenOf(30.0f, 30.0f), ScreenOf(50.0f, 50.0f));
    EXPECT_EQ(battle->selectedUnit, a);
    EXPECT_EQ(battle->groupSelected, 0);
    EXPECT_EQ(ScreenMode(), kScreenModeOrders);

    // Over two: a group. A band begun on empty ground first deselects.
    Band(ScreenOf(30.0f, 30.0f), ScreenOf(70.0f, 50.0f));
    EXPECT_NE(battle->groupSelected, 0);
    EXPECT_EQ(battle->selectedUnit, b);  // the last of the list in the band
    EXPECT_EQ((std::vector<int32_t>{Mark(*a), Mark(*b), Mark(*c), Mark(*d)}), (std::vector<int32_t>{1, 1, 0, 0}));

    // Shift keeps the earlier band's units.
    Band(ScreenOf(110.0f, 110.0f), ScreenOf(150.0f, 130.0f), true);
    EXPECT_NE(battle->groupSelected, 0);
    EXPECT_EQ((std::vector<int32_t>{Mark(*a), Mark(*b), Mark(*c), Mark(*d)}), (std::vector<int32_t>{2, 2, 1, 1}));
    EXPECT_TRUE(map->HasGroupMark(*a));

    // Without Shift they go.
    Band(ScreenOf(110.0f, 110.0f), ScreenOf(130.0f, 130.0f));
    EXPECT_EQ((std::vector<int32_t>{Mark(*a), Mark(*b), Mark(*c), Mark(*d)}), (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(battle->selectedUnit, c);
    EXPECT_EQ(battle->groupSelected, 0);

    // Over nothing: nothing selected.
    Band(ScreenOf(80.0f, 140.0f), ScreenOf(100.0f, 150.0f));
    EXPECT_EQ(battle->selectedUnit, nullptr);
    EXPECT_EQ(battle->groupSelected, 0);
}

TEST_F(BattleViewMouseTest, ControlClickLocksOnAUnitOrMovesTheCamera)
{
    Infantry* a = Squad(40.0f, 40.0f);
    MapCamera& camera = map->Camera();
    camera.x = camera.y = 80.0f;

    Click(ScreenOf(*a), false, true);
    EXPECT_EQ(map->LockedUnit(), a);
    EXPECT_EQ(battle->selectedUnit, nullptr);  // Ctrl does not select

    // On the locked unit: the camera goes to the point under the cursor and
    // lets go of the unit, which would otherwise pull it straight back.
    Click(ScreenOf(*a), false, true);
    EXPECT_NEAR(camera.x, 40.0f, 0.5f);
    EXPECT_NEAR(camera.y, 40.0f, 0.5f);
    EXPECT_EQ(map->LockedUnit(), nullptr);

    // Locked again, a jump to open ground lets go as well.
    Click(ScreenOf(*a), false, true);
    ASSERT_EQ(map->LockedUnit(), a);
    const Point ground = ScreenOf(120.0f, 30.0f);
    Click(ground, false, true);
    EXPECT_NEAR(camera.x, 120.0f, 0.5f);
    EXPECT_NEAR(camera.y, 30.0f, 0.5f);
    EXPECT_EQ(map->LockedUnit(), nullptr);

    // Off the map the ground goes on, but the camera stays.
    const float size = battle->map->SizeX();
    const Point outside = ScreenOf(-10.0f, 30.0f);
    Click(outside, false, true);
    EXPECT_NEAR(camera.x, 120.0f, 0.5f);
    const Point beyond = ScreenOf(size + 5.0f, 30.0f);
    Click(beyond, false, true);
    EXPECT_NEAR(camera.x, 120.0f, 0.5f);
}

TEST_F(BattleViewMouseTest, WaypointsAreSelectedDraggedAndDeselected)
{
    Infantry* a = Squad(40.0f, 40.0f);
    a->waypointCount = 1;
    a->waypoints[0] = {100.0f, 100.0f, 0.0f, 1, 0, false, false};
    a->orderedPath[0].x = a->orderedPath[0].y = 100.0f;
    Click(ScreenOf(*a));
    map->waypoints.push_back({100.0f, 100.0f, 0});

    // A click selects the waypoint; a second click on it deselects it.
    Click(ScreenOf(100.0f, 100.0f));
    EXPECT_EQ(battle->selectedWaypoint, 0);
    EXPECT_EQ(battle->selectedUnit, a);
    Click(ScreenOf(100.0f, 100.0f));
    EXPECT_EQ(battle->selectedWaypoint, -1);

    // A right press on it drags it until the release.
    Click(ScreenOf(100.0f, 100.0f));
    Press(ScreenOf(100.0f, 100.0f));
    pane->RightMouseDown(0, 0);
    EXPECT_EQ(ScreenMode(), kScreenModeDragWaypoint);
    const Point to = ScreenOf(104.0f, 98.0f);
    pane->MouseTrack(to.x, to.y, true, 0);
    EXPECT_NEAR(a->waypoints[0].x, 104.0f, 0.5f);
    EXPECT_NEAR(a->waypoints[0].y, 98.0f, 0.5f);
    Release(to, true);
    EXPECT_EQ(ScreenMode(), kScreenModeOrders);
    EXPECT_EQ(battle->selectedWaypoint, -1);

    // A right press elsewhere opens the orders menu: no drag.
    Press(ScreenOf(*a));
    pane->RightMouseDown(0, 0);
    EXPECT_EQ(ScreenMode(), kScreenModeOrders);
    Release(ScreenOf(*a), true);
}

// Every release ends the command mode, except the playback's and the right
// release that plots a move on.
TEST_F(BattleViewMouseTest, ReleasesEndTheCommandModes)
{
    Infantry* a = Squad(40.0f, 40.0f);
    struct Case {
        int32_t mode;
        bool right;
        int32_t after;
    } const cases[] = {
        {kScreenModeLineOfSight, false, kScreenModeOrders}, {kScreenModePlotMove, true, kScreenModePlotMove},
        {kScreenModePlotMove, false, kScreenModeOrders},    {kScreenModeTarget, false, kScreenModeOrders},
        {kScreenModeSetupFace, false, kScreenModeOrders},   {kScreenModePickObjective, false, kScreenModeOrders},
        {kScreenModeMessageBox, false, kScreenModeOrders},  {kScreenModePlayback, false, kScreenModePlayback},
    };
    battle->SelectUnit(a);
    const Point p = ScreenOf(*a);
    for (const Case& c : cases) {
        controller->screenMode = c.mode;
        pane->MouseTrack(p.x, p.y, true, 0);
        Release(p, c.right);
        EXPECT_EQ(ScreenMode(), c.after) << c.mode << (c.right ? " right" : "");
        EXPECT_EQ(map->HoveredUnit(), nullptr);
    }
}

// While a move is plotted only a carrier of the squad's side that can take
// it is hovered, and the release onto it orders the squad aboard; onto any
// other vehicle the release is a plain waypoint at the cursor.
TEST_F(BattleViewMouseTest, AMoveReleasedOntoACarrierWithRoomOrdersTheSquadAboard)
{
    Infantry* squad = Squad(40.0f, 40.0f);
    auto vehicle = [&](float x, float y, int32_t force) {
        auto* unit = dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, 0, force, 2));  // a half-track
        unit->x = x;
        unit->y = y;
        unit->inPlay = true;
        battle->units.Append(unit);
        return unit;
    };
    Vehicle* room = vehicle(100.0f, 100.0f, kViewUsForce);
    Vehicle* enemy = vehicle(40.0f, 100.0f, kViewGermanForce);
    Vehicle* wreck = vehicle(120.0f, 60.0f, kViewUsForce);
    wreck->inPlay = false;
    // Full: a squad is on its way to it.
    Vehicle* full = vehicle(100.0f, 40.0f, kViewUsForce);
    Squad(130.0f, 20.0f)->GiveOrder(0.0f, 0.0f, kOrderMoveFast, full, true, false, false, false);
    struct Case {
        Vehicle* vehicle;
        bool boards;
    } const cases[] = {{room, true}, {enemy, false}, {wreck, false}, {full, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vehicle at " << c.vehicle->x << ", " << c.vehicle->y);
        squad->ClearWaypoints();
        battle->SelectUnit(squad);
        map->pendingMoveOrder = kOrderMoveFast;
        controller->screenMode = kScreenModePlotMove;
        const Point p = ScreenOf(*c.vehicle);
        pane->MouseTrack(p.x, p.y, true, 0);
        EXPECT_EQ(map->HoveredUnit(), c.boards ? c.vehicle : nullptr);
        Release(p);
        EXPECT_EQ(squad->boardingTarget, c.boards ? c.vehicle : nullptr);
        ASSERT_EQ(squad->waypointCount, 1);
        EXPECT_NEAR(squad->waypoints[0].x, c.vehicle->x, 1.0f);
        EXPECT_NEAR(squad->waypoints[0].y, c.vehicle->y, 1.0f);
    }
}

TEST_F(BattleViewMouseTest, ThePlaybackOnlySelects)
{
    Infantry* a = Squad(40.0f, 40.0f);
    Infantry* b = Squad(80.0f, 80.0f);
    controller->screenMode = kScreenModePlayback;
    Click(ScreenOf(*a));
    EXPECT_EQ(battle->selectedUnit, a);
    Click(ScreenOf(*b), true);  // no group in the playback
    EXPECT_EQ(battle->selectedUnit, b);
    EXPECT_EQ(battle->groupSelected, 0);
    Click(ScreenOf(30.0f, 120.0f));  // no band either
    EXPECT_EQ(battle->selectedUnit, nullptr);
    EXPECT_EQ(ScreenMode(), kScreenModePlayback);
}

TEST_F(BattleViewMouseTest, AForgottenUnitLeavesNoReference)
{
    Infantry* a = Squad(40.0f, 40.0f);
    Infantry* b = Squad(80.0f, 80.0f);
    Click(ScreenOf(*a));
    Click(ScreenOf(*b), true);
    map->LockCameraOnUnit(a);
    map->SetHoveredUnit(a);
    map->SetPicking(true);
    map->RecordPickedUnit(*a);
    map->SetPicking(false);
    ASSERT_EQ(map->PickedUnit(), a);

    map->ForgetUnit(*a);
    EXPECT_EQ(map->LockedUnit(), nullptr);
    EXPECT_EQ(map->HoveredUnit(), nullptr);
    EXPECT_EQ(map->PickedUnit(), nullptr);
    EXPECT_FALSE(map->HasGroupMark(*a));
    EXPECT_TRUE(map->HasGroupMark(*b));
}

// The command lines and the roadblocks draw from the map's single textures,
// which the view fills when it is made.
TEST_F(BattleViewMouseTest, TheViewLoadsTheLinePicturesAndTheRoadblock)
{
    MapTextureSlots& textures = battle->map->Textures();
    textures.Set(MapTextureGroup::kSingles, MapTextureSlots::kCommandLineSingle, nullptr);
    textures.Set(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, nullptr);
    map->LoadViewTextures();
    const MapTexture lines = textures.Get(MapTextureGroup::kSingles, MapTextureSlots::kCommandLineSingle);
    const MapTexture roadblock = textures.Get(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(roadblock, nullptr);
    EXPECT_EQ(lines->Number(), 2020);
    EXPECT_EQ(roadblock->Number(), 1216);

    map->SelectLineStyle(28);
    EXPECT_EQ(gRenderer->BoundPicture(), lines);
    EXPECT_FLOAT_EQ(map->LineStyleTop(), 28.0f / 32.0f + 0.001f);
    EXPECT_FLOAT_EQ(map->LineStyleBottom(), 29.0f / 32.0f - 0.001f);
}

}  // namespace
}  // namespace viewtest
