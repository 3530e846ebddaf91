// The battle screen of a battle in a game with an application on the
// headless backend: its strip, its textures and the purchase before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_hooks.h"
#include "battle/battle_test_support.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "controller/controller_fixture.h"
#include "editor/scenario_editor.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "render/golden.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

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
