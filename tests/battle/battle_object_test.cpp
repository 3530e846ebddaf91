#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "view/battle_strip.h"
#include "battle_test_support.h"
#include "editor/scenario_editor.h"
#include "controller/controller_fixture.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "render/golden.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "ui/popup_menu.h"
#include "ui/picture_pane.h"

namespace battletest {
namespace {

using BattleObjectTest = BattleFixture;

TEST_F(BattleObjectTest, NewBattleHasItsDefaults)
{
    Battle battle;
    EXPECT_EQ(battle.turn, 1);
    EXPECT_EQ(battle.lastTurn, 30);
    EXPECT_EQ(battle.date, 4411);
    EXPECT_EQ(battle.season, 2);
    EXPECT_EQ(battle.attacker, 1);
    EXPECT_EQ(battle.groundCondition, 1);
    EXPECT_EQ(battle.exitEdge[0], 2);
    EXPECT_EQ(battle.exitEdge[1], 0);
    EXPECT_EQ(battle.edgeOwner[0], 1);
    EXPECT_EQ(battle.edgeOwner[1], 2);
    EXPECT_EQ(battle.edgeOwner[2], 0);
    EXPECT_EQ(battle.edgeOwner[3], 2);
    EXPECT_EQ(battle.objectiveValue, 900);
    EXPECT_FLOAT_EQ(battle.scoreMultiplier[0], 1.0f);
    EXPECT_FLOAT_EQ(battle.scoreMultiplier[1], 1.0f);
    EXPECT_TRUE(battle.setupPhase);
    EXPECT_TRUE(battle.autoObjective);
    EXPECT_EQ(battle.selectedWaypoint, -1);
    EXPECT_EQ(battle.handicap, 0);
}

TEST_F(BattleObjectTest, VisibilityFollowsWeatherAndLight)
{
    struct Case {
        int32_t weather;
        int32_t light;
        float range;
    };
    for (Case c : {Case{0, 0, 6000.0f}, Case{1, 0, 4000.0f}, Case{2, 0, 2000.0f}, Case{3, 0, 750.0f},
                   Case{5, 0, 1000.0f}, Case{0, 1, std::pow(6000.0f, 0.8f)}, Case{4, 2, std::pow(250.0f, 0.6f)}}) {
        SCOPED_TRACE(testing::Message() << "weather " << c.weather << ", light " << c.light);
        Battle battle;
        battle.weather = c.weather;
        battle.timeOfDay = c.light;
        battle.ComputeVisibility();
        EXPECT_FLOAT_EQ(battle.visibilityRange, c.range);
        // 9 % of the visibility is left over the range.
        EXPECT_NEAR(std::pow(static_cast<double>(battle.visibilityFactor), static_cast<double>(c.range)), 0.09, 1e-4);
    }
    Battle fog;
    fog.weather = 4;
    fog.timeOfDay = 2;
    fog.ComputeVisibility();
    EXPECT_NEAR(fog.visibilityRange, 27.5f, 0.1f);
}

TEST_F(BattleObjectTest, AmbientSoundByWeatherSeasonAndLight)
{
    struct Case {
        int32_t weather, season, ground, light;
        int32_t sound, kind;
    };
    const Case cases[] = {
        {5, 1, 1, 0, 5000, 2},  // snow in summer
        {2, 1, 1, 0, 5001, 2},  // rain
        {4, 1, 1, 2, 5002, 1},  // thick fog
        {0, 3, 1, 0, 5002, 1},  // a clear winter day
        {1, 3, 1, 0, 5000, 2},  // winter overcast
        {1, 1, 7, 0, 5000, 2},  // snow on the ground
        {1, 2, 1, 0, 5003, 1},  // overcast autumn
        {0, 2, 1, 1, 5004, 1},  // dusk
        {0, 1, 1, 0, 5007, 1},  // a summer day
        {0, 1, 1, 2, 5005, 1},  // a clear summer night
        {0, 0, 1, 2, 5006, 1},  // a clear spring night
    };
    for (const Case& c : cases) {
        int32_t sound = 0;
        int32_t kind = 0;
        Battle::AmbientSoundFor(c.weather, c.season, c.ground, c.light, sound, kind);
        EXPECT_EQ(sound, c.sound) << c.weather << " " << c.season << " " << c.ground << " " << c.light;
        EXPECT_EQ(kind, c.kind) << sound;
    }
}

TEST_F(BattleObjectTest, RandomObjectiveOnlyWhenTheFirstPointIsDynamic)
{
    Battle& battle = NewBattle();
    battle.PickRandomObjective();  // an empty list stays empty
    EXPECT_EQ(battle.objectives.Count(), 0);
    for (int32_t i = 0; i < 3; ++i)
        battle.objectives.Append(new ObjectivePoint);
    battle.PickRandomObjective();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(battle.objectives.GetAs<ObjectivePoint>(i)->active);
    for (int32_t i = 0; i < 3; ++i)
        battle.objectives.GetAs<ObjectivePoint>(i)->dynamic = true;
    battle.PickRandomObjective();
    int32_t active = 0;
    for (int32_t i = 0; i < 3; ++i)
        active += battle.objectives.GetAs<ObjectivePoint>(i)->active ? 1 : 0;
    EXPECT_EQ(active, 1);
}

// The view's answers the battle asks for, counted.
class CountingView : public StripOnlyView {
public:
    CountingView() { SetBattleView(this); }
    ~CountingView() override { SetBattleView(nullptr); }
    void ClearCameraLock(Battle&) override { ++unlocks; }
    void LoadMapTextures(Battle&, bool) override
    {
        ++loads;
        if (gRenderer != nullptr && loads <= shortages)
            gRenderer->MarkTexturesExhausted();
    }
    int32_t unlocks = 0;
    int32_t loads = 0;
    int32_t shortages = 0;
};

// The battle screen in an application on the headless backend.
class BattleScreenTest : public gametest::ControllerTest {
protected:
    // The strip without the 3D view; a view the test makes takes its place.
    BattleScreenTest() { SetBattleView(&screen); }
    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        if (&GetBattleView() == &screen)
            SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }

    StripOnlyView screen;

    Battle& NewBattle()
    {
        auto* battle = new Battle(controller);
        battle->Clear();
        battle->cleared = false;
        controller->SetBattle(battle);
        PaintBuilder paint(8, 8);
        battle->map = new BattleMap;
        EXPECT_TRUE(battle->map->LoadPaint(paint.Take()));
        return *battle;
    }
};

// Strips for screens of each width, built inside one large screen.
TEST_F(BattleScreenTest, StripSidesByScreenWidth)
{
    struct Case {
        int32_t width;
        std::vector<std::pair<int32_t, int32_t>> plain;  // plain panes (x, width)
        std::vector<int32_t> pictures;                   // picture panes' x
    };
    const std::vector<Case> cases = {
        {640, {}, {}},
        {720, {{0, 40}, {680, 40}}, {}},
        {800, {}, {0, 720}},
        {832, {}, {0, 736}},
        {900, {{96, 34}, {770, 34}}, {0, 804}},
        {1024, {}, {0, 832}},
        {1280, {{192, 128}, {960, 128}}, {0, 1088}},
    };
    desktop = {1280, 1024};
    Start();
    ASSERT_EQ(app->ScreenWidth(), 1280);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Battle& battle = NewBattle();
        battle.BuildBattlePanel(c.width, 768);
        ASSERT_NE(BattleScreenOf(battle).screenStrip, nullptr);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip->GetScreenBounds().top, 768 - 90);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip->Width(), c.width);
        std::vector<std::pair<int32_t, int32_t>> plain;
        std::vector<int32_t> pictures;
        for (int32_t i = 0; i < BattleScreenOf(battle).screenStrip->ChildCount(); ++i) {
            const Pane* child = BattleScreenOf(battle).screenStrip->ChildAtIndex(i);
            int32_t x = 0;
            int32_t y = 0;
            child->GetOrigin(x, y);
            if (child->Width() == 640 && x == (c.width - 640) / 2)
                continue;
            if (dynamic_cast<const PicturePane*>(child) != nullptr)
                pictures.push_back(x);
            else
                plain.emplace_back(x, child->Width());
        }
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(pictures, c.pictures);
        // The centre: the progress bar 157 wide and hidden, GO shown, the
        // playback hidden.
        ASSERT_NE(BattleScreenOf(battle).progressBar, nullptr);
        EXPECT_EQ(BattleScreenOf(battle).progressBar->Width(), 157);
        EXPECT_FALSE(BattleScreenOf(battle).progressBar->IsVisible());
        EXPECT_TRUE(BattleScreenOf(battle).goPane->IsVisible());
        EXPECT_FALSE(BattleScreenOf(battle).playbackPane->IsVisible());
        controller->SetBattle(nullptr);
        app->MainLoopStep();
    }
}

// The strip of a 1024-pixel screen as it is drawn before the first GO, with
// no view above it.
TEST_F(BattleScreenTest, StripAsDrawnAt1024)
{
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    subsystems.withPictures = true;
    Start();
    Battle& battle = NewBattle();
    battle.BuildBattlePanel();
    ASSERT_NE(BattleScreenOf(battle).screenStrip, nullptr);
    app->DrawFrame();
    SetPictureFolder("");
    const platform::Surface16& frame = backend->FrontSurface();
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    constexpr int32_t kStripHeight = 90;
    platform::Surface16 strip;
    strip.format = frame.format;
    strip.Resize(frame.width, kStripHeight);
    for (int32_t y = 0; y < kStripHeight; ++y)
        std::copy_n(frame.Row(frame.height - kStripHeight + y), frame.width, strip.Row(y));
    CompareWithGolden(strip, "../battle/strip_1024");
}

TEST_F(BattleScreenTest, ProgressBarFillsToItsWidth)
{
    Start();
    Battle& battle = NewBattle();
    battle.BuildBattlePanel();
    ASSERT_NE(BattleScreenOf(battle).progressBar, nullptr);
    struct Case {
        int32_t tick;
        int32_t value;
    };
    for (Case c : {Case{0, 1}, Case{1199, 78}, Case{2400, 156}, Case{3000, 156}}) {
        battle.UpdateProgress(c.tick, true);
        EXPECT_EQ(BattleScreenOf(battle).progressBar->value, c.value) << c.tick;
    }
}

TEST_F(BattleScreenTest, SelectingNothingUnlocksTheCameraOutsideThePlayback)
{
    Start();
    CountingView view;
    Battle& battle = NewBattle();
    battle.groupSelected = 1;
    controller->screenMode = kScreenModeOrders;
    battle.SelectUnit(nullptr);
    EXPECT_EQ(view.unlocks, 1);
    EXPECT_EQ(battle.groupSelected, 0);
    EXPECT_EQ(battle.selectedWaypoint, -1);
    controller->screenMode = kScreenModePlayback;
    battle.SelectUnit(nullptr);
    EXPECT_EQ(view.unlocks, 1);
}

TEST_F(BattleScreenTest, GraphicsRetryWhileTexturesRunOutAndGiveUpPastLevelEight)
{
    Start();
    if (gRenderer == nullptr)
        GTEST_SKIP() << "no renderer on this screen";
    {
        CountingView view;
        view.shortages = 2;
        Battle& battle = NewBattle();
        EXPECT_TRUE(battle.LoadGraphicsNow(false));
        EXPECT_EQ(view.loads, 3);
        controller->SetBattle(nullptr);
    }
    Start();
    ASSERT_NE(gRenderer, nullptr);
    CountingView view;
    view.shortages = 1000;
    Battle& battle = NewBattle();
    EXPECT_FALSE(battle.LoadGraphicsNow(false));
    // Loads at levels 0 to 8 are tried again; the one at level 9 gives up.
    EXPECT_EQ(view.loads, 10);
}

TEST_F(BattleScreenTest, BothSidesToPurchaseOpenSideZeroFirst)
{
    Start();
    controller->playerMode = 1;
    Battle& battle = NewBattle();
    battle.stillToPurchase[0] = true;
    battle.stillToPurchase[1] = true;
    // The editor's purchase screen of the side, its side list fixed on it.
    auto purchaseSide = [this] {
        ScenarioEditor* editor = controller->CurrentEditor();
        if (editor == nullptr || !editor->purchaseOnly || editor->purchasePanel == nullptr ||
            editor->sidePopup == nullptr)
            return -1;
        return editor->sidePopup->Selected();
    };
    EXPECT_TRUE(battle.OpenScreen(false, false));
    EXPECT_EQ(purchaseSide(), 0);
    EXPECT_FALSE(battle.stillToPurchase[0]);
    EXPECT_TRUE(battle.stillToPurchase[1]);
    // The end of a purchase takes its editor away, then asks for the battle
    // screen again: the other side buys next.
    controller->DeleteEditor();
    EXPECT_TRUE(battle.OpenScreen(false, false));
    EXPECT_EQ(purchaseSide(), 1);
    EXPECT_FALSE(battle.stillToPurchase[1]);
    EXPECT_EQ(BattleScreenOf(battle).screenStrip, nullptr);
    controller->DeleteEditor();
    EXPECT_TRUE(battle.OpenScreen(false, false));
    EXPECT_NE(BattleScreenOf(battle).screenStrip, nullptr);
}

}  // namespace
}  // namespace battletest
