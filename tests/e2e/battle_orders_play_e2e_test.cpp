// Orders given on the battle screen of the game program with the real battle
// and view, by mouse and keyboard: the picking finds the units and the ground
// under the cursor, the menus open where the player clicks, and the plotted
// paths, targets and placements reach the units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "view/battle_strip.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "scenario_walk.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"
#include "view/info_sheet.h"
#include "view/orders_menu.h"

using namespace e2e;

namespace {

// A world point on the ground.
struct Ground {
    float x, y;
};

float Distance(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }

// How far the point lies from the path through the points, and how far
// along it its nearest point is.
void NearestOnPath(const std::vector<Ground>& path, float x, float y, float& away, float& along)
{
    away = 1e9f;
    along = 0.0f;
    float start = 0.0f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Ground a = path[i], b = path[i + 1];
        const float length = Distance(a.x, a.y, b.x, b.y);
        float t = length > 0.0f ? ((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / (length * length) : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = Distance(x, y, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
        if (d < away) {
            away = d;
            along = start + t * length;
        }
        start += length;
    }
}

}  // namespace

class BattleOrdersPlay : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        SetBattleView(&view_);
    }
    void TearDown() override
    {
        ScenarioWalkTest::TearDown();
        SetBattleView(nullptr);
    }

    // The fixture against the computer, as the German player, the camera
    // high over the middle of the field.
    void OpenBattle(const char* fixture, bool fresh)
    {
        Start();
        PutFixtureScenario(fixture, "Ordres");
        ChooseTheScenario();
        // A saved game goes on as it was saved: the German side against the
        // computer.
        if (fresh)
            ChooseSideAndConnection(kCommandPlayGerman, 0, fresh);
        Drain();
        battle = CurrentBattle();
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(view_.IsBattleViewVisible());
        map = view_.Current();
        ASSERT_NE(map, nullptr);
        Press('7');
        MapCamera& camera = map->Camera();
        camera.x = 200.0f;
        camera.y = 200.0f;
        camera.heading = 0.0f;
        map->MarkViewDirty();
        MoveAway();
        MoveAway();
    }

    Unit* UnitAt(int32_t index) { return UnitOf(battle->units, index); }
    int32_t Mode() const { return controller->screenMode; }

    // Where the last frame drew the unit and a ground point.
    platform::Point ScreenOf(Unit& unit)
    {
        float x = unit.x, y = unit.y;
        gRenderer->ProjectToScreen(x, y, unit.Elevation() + 1.0f, false);
        return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    }
    platform::Point ScreenOf(Ground g)
    {
        float x = g.x, y = g.y;
        gRenderer->ProjectToScreen(x, y, map->Map().GroundHeightAt(g.x, g.y), false);
        return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    }

    void MoveTo(platform::Point p)
    {
        Post(MessageKind::kMouseMove, p);
        Drain();
    }
    void LeftClickAt(platform::Point p)
    {
        PostClick(p);
        Drain();
    }
    void RightClickAt(platform::Point p)
    {
        Post(MessageKind::kMouseMove, p);
        Post(MessageKind::kRightDown, p);
        Post(MessageKind::kRightUp, p);
        Drain();
    }
    void Press(char key) { Key(MessageKind::kCharacter, key); }

    // The selected unit's menu by a right click on it.
    OrdersMenu* MenuOf(Unit& unit)
    {
        RightClickAt(ScreenOf(unit));
        EXPECT_EQ(battle->selectedUnit, &unit);
        return map->OpenMenu();
    }
    void ChooseRow(int32_t order)
    {
        OrdersMenu* menu = map->OpenMenu();
        ASSERT_NE(menu, nullptr);
        OrdersMenuRow* row = menu->RowOf(order);
        ASSERT_NE(row, nullptr) << order;
        Click(row);
        EXPECT_EQ(map->OpenMenu(), nullptr);
    }
    // Two right clicks and a left click on the ground while a move is
    // plotted: three waypoints.
    void PlotThreeWaypoints(const std::vector<Ground>& points)
    {
        ASSERT_EQ(Mode(), kScreenModePlotMove);
        RightClickAt(ScreenOf(points[0]));
        EXPECT_EQ(Mode(), kScreenModePlotMove);
        RightClickAt(ScreenOf(points[1]));
        EXPECT_EQ(Mode(), kScreenModePlotMove);
        LeftClickAt(ScreenOf(points[2]));
        EXPECT_EQ(Mode(), kScreenModeOrders);
    }
    // The unit's waypoints are the points, each of the kind, within a
    // metre of where the cursor pointed.
    void ExpectWaypoints(const Unit& unit, const std::vector<Ground>& points, int32_t kind)
    {
        ASSERT_EQ(unit.waypointCount, static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(unit.waypoints[i].x, points[i].x, 1.0f) << i;
            EXPECT_NEAR(unit.waypoints[i].y, points[i].y, 1.0f) << i;
            EXPECT_EQ(unit.waypoints[i].moveKind, kind) << i;
        }
    }

    GameBattleView view_;
    RealBattle real_;
    Battle* battle = nullptr;
    BattleMapView* map = nullptr;
};

// The real picking finds the units and the ground under the cursor: a click
// selects the tank, a right click on it opens its menu where it was clicked
// (moved up into the view, whose bottom it would pass), "Mouvement" starts
// the plotting, and two right clicks and a left click give it three
// waypoints of the plain move at the points pointed at.
TEST_F(BattleOrdersPlay, TheMouseSelectsAUnitAndPlotsItsMove)
{
    OpenBattle("orders_play.vhx", false);
    Unit* tank = UnitAt(0);
    Unit* squad = UnitAt(1);
    LeftClickAt(ScreenOf(*squad));
    EXPECT_EQ(battle->selectedUnit, squad);
    LeftClickAt(ScreenOf(*tank));
    EXPECT_EQ(battle->selectedUnit, tank);
    EXPECT_EQ(map->OpenMenu(), nullptr);

    const platform::Point at = ScreenOf(*tank);
    OrdersMenu* menu = MenuOf(*tank);
    ASSERT_NE(menu, nullptr);
    const Rect view = map->ViewPane()->GetScreenBounds();
    const Rect bounds = menu->GetScreenBounds();
    EXPECT_EQ(bounds.left, at.x - OrdersMenu::kWidth / 2);
    EXPECT_EQ(bounds.Height(), OrdersMenu::kRowHeight * (menu->RowCount() + 1));
    ASSERT_GT(at.y + bounds.Height(), view.bottom);
    EXPECT_EQ(bounds.bottom, view.bottom);
    EXPECT_EQ(menu->HeaderPicture(), 0);

    ChooseRow(kOrderMove);
    const std::vector<Ground> path = {{150.0f, 210.0f}, {180.0f, 240.0f}, {210.0f, 200.0f}};
    PlotThreeWaypoints(path);
    ExpectWaypoints(*tank, path, kMoveMove);
}

// Space opens the selected unit's menu and its letter chooses the row.
TEST_F(BattleOrdersPlay, SpaceAndTheLetterGiveTheSameMove)
{
    OpenBattle("orders_play.vhx", false);
    Unit* tank = UnitAt(0);
    LeftClickAt(ScreenOf(*tank));
    ASSERT_EQ(battle->selectedUnit, tank);
    Press(' ');
    ASSERT_NE(map->OpenMenu(), nullptr);
    Press('m');
    EXPECT_EQ(map->OpenMenu(), nullptr);
    const std::vector<Ground> path = {{140.0f, 180.0f}, {170.0f, 160.0f}, {200.0f, 180.0f}};
    PlotThreeWaypoints(path);
    ExpectWaypoints(*tank, path, kMoveMove);

    // A letter alone opens the menu and presses its row.
    Unit* squad = UnitAt(1);
    LeftClickAt(ScreenOf(*squad));
    ASSERT_EQ(battle->selectedUnit, squad);
    Press('m');
    EXPECT_EQ(Mode(), kScreenModePlotMove);
    LeftClickAt(ScreenOf(Ground{150.0f, 150.0f}));
    ExpectWaypoints(*squad, {{150.0f, 150.0f}}, kMoveFast);
}

// "Cible", then a click on a seen enemy: the target is set through the
// picking, which only offers units the shooter may fire at.
TEST_F(BattleOrdersPlay, TargetingAnEnemySetsTheTarget)
{
    OpenBattle("orders_play.vhx", false);
    Unit* squad = UnitAt(1);
    Unit* rifles = UnitAt(4);
    // As the last turn's spotting left it.
    rifles->spotLevel = kSpotIdentified;
    map->MarkViewDirty();
    MoveAway();
    ASSERT_NE(MenuOf(*squad), nullptr);
    ChooseRow(kOrderTarget);
    EXPECT_EQ(Mode(), kScreenModeTarget);
    MoveTo(ScreenOf(*rifles));
    EXPECT_EQ(map->HoveredUnit(), rifles);
    LeftClickAt(ScreenOf(*rifles));
    EXPECT_EQ(Mode(), kScreenModeOrders);
    EXPECT_EQ(squad->target, rifles);
}

// A band drawn over the three German units selects them; a move given to
// the group moves each member by the leader's offset.
TEST_F(BattleOrdersPlay, ABandGivesAMoveToEachOfItsUnits)
{
    OpenBattle("orders_play.vhx", false);
    std::vector<Unit*> members = {UnitAt(0), UnitAt(1), UnitAt(2)};
    platform::Point corner1 = ScreenOf(Ground{140.0f, 250.0f});
    platform::Point corner2 = ScreenOf(Ground{80.0f, 150.0f});
    Post(MessageKind::kMouseMove, corner1);
    Post(MessageKind::kLeftDown, corner1);
    Drain();
    EXPECT_EQ(Mode(), kScreenModeBandSelect);
    MoveTo(corner2);
    MoveTo(corner2);
    Post(MessageKind::kLeftUp, corner2);
    Drain();
    EXPECT_EQ(Mode(), kScreenModeOrders);
    EXPECT_NE(battle->groupSelected, 0);
    for (Unit* unit : members)
        EXPECT_TRUE(map->HasGroupMark(*unit));
    EXPECT_FALSE(map->HasGroupMark(*UnitAt(4)));

    std::vector<Ground> starts;
    for (Unit* unit : members)
        starts.push_back({unit->x, unit->y});
    ASSERT_NE(MenuOf(*members[1]), nullptr);
    ChooseRow(kOrderMoveFast);
    EXPECT_EQ(Mode(), kScreenModePlotMove);
    LeftClickAt(ScreenOf(Ground{170.0f, 180.0f}));
    EXPECT_EQ(Mode(), kScreenModeOrders);
    Unit* leader = battle->selectedUnit;
    ASSERT_NE(leader, nullptr);
    ASSERT_GT(leader->waypointCount, 0);
    const size_t l = std::find(members.begin(), members.end(), leader) - members.begin();
    ASSERT_LT(l, members.size());
    const Waypoint& end = leader->waypoints[leader->waypointCount - 1];
    const float dx = end.x - starts[l].x, dy = end.y - starts[l].y;
    EXPECT_NEAR(end.x, 170.0f, 1.0f);
    for (size_t i = 0; i < members.size(); ++i) {
        Unit& unit = *members[i];
        ASSERT_GT(unit.waypointCount, 0) << i;
        const Waypoint& last = unit.waypoints[unit.waypointCount - 1];
        EXPECT_NEAR(last.x, starts[i].x + dx, 0.5f) << i;
        EXPECT_NEAR(last.y, starts[i].y + dy, 0.5f) << i;
    }
}

// In the deployment, "Placer" and a click put the unit down there; the
// deployment's "Mouvement" goes on to its facing, set by the next click.
TEST_F(BattleOrdersPlay, DeploymentPlacesAndTurnsAUnit)
{
    OpenBattle("setup_play.vhx", true);
    ASSERT_TRUE(battle->setupPhase);
    Unit* squad = UnitAt(1);
    OrdersMenu* menu = MenuOf(*squad);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->HeaderPicture(), 5);
    ChooseRow(kOrderSetupPlace);
    EXPECT_EQ(Mode(), kScreenModeSetupPlace);
    LeftClickAt(ScreenOf(Ground{150.0f, 150.0f}));
    EXPECT_NEAR(squad->x, 150.0f, 1.0f);
    EXPECT_NEAR(squad->y, 150.0f, 1.0f);
    EXPECT_EQ(Mode(), kScreenModeOrders);

    ASSERT_NE(MenuOf(*squad), nullptr);
    ChooseRow(kOrderSetupMove);
    LeftClickAt(ScreenOf(Ground{160.0f, 220.0f}));
    EXPECT_NEAR(squad->x, 160.0f, 1.0f);
    EXPECT_NEAR(squad->y, 220.0f, 1.0f);
    EXPECT_EQ(Mode(), kScreenModeSetupFace);
    // Turned from the enemy's half, along +x, to the north edge, along +y.
    EXPECT_NEAR(squad->heading, 0.0f, 1.0f);
    LeftClickAt(ScreenOf(Ground{160.0f, 300.0f}));
    EXPECT_EQ(Mode(), kScreenModeOrders);
    EXPECT_NEAR(squad->heading, 90.0f, 1.0f);
    EXPECT_NEAR(squad->x, 160.0f, 1.0f);
}

// The information sheet covers the deployment's hints that run under it,
// which still show beside it.
TEST_F(BattleOrdersPlay, TheSheetCoversTheTextsOverTheView)
{
    OpenBattle("setup_play.vhx", true);
    ASSERT_TRUE(battle->setupPhase);
    battle->selectedUnit = UnitAt(0);
    view_.ToggleInfoSheet();
    ASSERT_NE(map->InfoSheet(), nullptr);
    MoveAway();
    const Rect sheet = map->InfoSheet()->GetScreenBounds();
    const uint16_t hint = app->PackColour16(255, 255, 220);
    auto hintPixels = [&](int32_t left, int32_t right) {
        int32_t count = 0;
        for (int32_t y = 20; y < 50; ++y)
            count += static_cast<int32_t>(std::count(backend->FrontSurface().Row(y) + left,
                                                     backend->FrontSurface().Row(y) + right, hint));
        return count;
    };
    ASSERT_LT(sheet.top, 20);
    EXPECT_EQ(hintPixels(sheet.left, sheet.right), 0);
    EXPECT_GT(hintPixels(sheet.right, desktop.width), 100);
}

// Paced to a 60-frame screen, the playback draws at the screen's rate with
// no input to keep it there, and its clock keeps to 40 ticks a second.
TEST_F(BattleOrdersPlay, PacedFramesLeaveThePlaybackAtFortyTicksASecond)
{
    OpenBattle("orders_play.vhx", false);
    Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
    ASSERT_EQ(Mode(), kScreenModePlayback);
    app->SetFramePacing(Application::FrameIntervalFor(60), Application::kRestFrameInterval);
    const int32_t startClock = battle->playback.Clock();
    const uint32_t start = platform::TickCount();
    uint32_t lastFrame = app->LastFrameTick();
    int32_t frames = 0;
    while (platform::TickCount() - start < 2000) {
        app->MainLoopStep();
        if (app->LastFrameTick() != lastFrame) {
            lastFrame = app->LastFrameTick();
            ++frames;
        }
    }
    EXPECT_EQ(battle->playback.State(), BattlePlayback::kPlaying);
    EXPECT_NEAR(battle->playback.Clock() - startClock, 80, 1);
    EXPECT_NEAR(frames, 118, 2);
}

// After GO the turn is played back: the tank goes along its path.
TEST_F(BattleOrdersPlay, ThePlaybackShowsTheUnitMovingAlongItsPath)
{
    OpenBattle("orders_play.vhx", false);
    Unit* tank = UnitAt(0);
    ASSERT_NE(MenuOf(*tank), nullptr);
    ChooseRow(kOrderMove);
    const std::vector<Ground> plotted = {{140.0f, 240.0f}, {180.0f, 250.0f}, {200.0f, 210.0f}};
    PlotThreeWaypoints(plotted);
    std::vector<Ground> path = {{tank->x, tank->y}};
    path.insert(path.end(), plotted.begin(), plotted.end());
    MoveAway();
    ASSERT_TRUE(BattleScreenOf(*battle).goPane->IsVisible());
    Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
    ASSERT_EQ(Mode(), kScreenModePlayback);
    ASSERT_TRUE(BattleScreenOf(*battle).playbackPane->IsVisible());
    float lastAlong = 0.0f;
    int32_t moves = 0;
    for (int32_t i = 0; i < 6; ++i) {
        Click(ButtonFor(BattleScreenOf(*battle).playbackPane, kBattleCommandStepForward));
        float away = 0.0f, along = 0.0f;
        NearestOnPath(path, tank->x, tank->y, away, along);
        EXPECT_LT(away, 4.0f) << i;
        EXPECT_GE(along, lastAlong - 0.5f) << i;
        if (along > lastAlong + 1.0f)
            ++moves;
        lastAlong = along;
    }
    EXPECT_GE(moves, 2);
}
