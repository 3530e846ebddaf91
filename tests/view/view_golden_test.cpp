// The battle strip with its panel and the key help overlay as the screen
// shows them, compared exactly with checked-in images (GAME_UPDATE_GOLDEN=1
// rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "view/battle_strip.h"
#include "render/golden.h"
#include "shell/application.h"
#include "view/battle_map_view.h"
#include "view/battle_panel.h"
#include "view_test_support.h"

namespace viewtest {
namespace {

constexpr int32_t kStripRows = 90;

platform::Surface16 Crop(const platform::Surface16& frame, int32_t left, int32_t top, int32_t width, int32_t height)
{
    platform::Surface16 out;
    out.format = frame.format;
    out.Resize(width, height);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(frame.Row(top + y) + left, width, out.Row(y));
    return out;
}

// The mean of the red, green and blue levels (0..1) over a rectangle of
// the screen.
double MeanLevel(const platform::Surface16& frame, const Rect& r)
{
    double sum = 0.0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint16_t p = frame.Row(y)[x];
            sum += ((p >> 11) & 31) / 31.0 + ((p >> 5) & 63) / 63.0 + (p & 31) / 31.0;
        }
    return sum / (3.0 * (r.right - r.left) * (r.bottom - r.top));
}

class ViewGolden : public ViewScreenTest {
protected:
    // A winter battle of the last year with a German squad.
    Battle& WinterBattle()
    {
        controller->localSide = 0;
        controller->scenarioName.AssignCString("Les bois de Foy");
        Battle& battle = NewBattle();
        battle.date = 4501;
        battle.turn = 3;
        battle.lastTurn = 20;
        battle.weather = 5;
        battle.groundCondition = 7;
        battle.attacker = 1;
        battle.setupPhase = false;
        battle.remainingStrength[0] = 0.92f;
        battle.remainingStrength[1] = 0.85f;
        Infantry* squad = AddSquad(battle, kViewGermanSquad, kViewGermanForce);
        squad->ammunition[0] = 42;
        squad->casualties = 2;
        squad->experience = 3;
        squad->commandDelay = 1.2f;
        squad->designation = static_cast<uint16_t>('B' << 8 | 3);
        return battle;
    }
    void Finish(Battle& battle)
    {
        view.DestroyView(battle);
        battle_ = nullptr;
        controller->SetBattle(nullptr);
        app->MainLoopStep();
    }
};

TEST_F(ViewGolden, StripWithTheOverviewAndAUnitAtEachWidth)
{
    WithPictures();
    const platform::Size sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const platform::Size& size : sizes) {
        SCOPED_TRACE(size.width);
        desktop = size;
        Start();
        Battle& battle = WinterBattle();
        // The map chose its cameras' tables by the screen's width.
        EXPECT_EQ(battle.map->ScreenSizeClass(), size.width == 640 ? 0 : size.width == 800 ? 1 : 2);
        battle.BuildBattlePanel();
        ASSERT_NE(dynamic_cast<BattlePanel*>(BattleScreenOf(battle).battlePanel), nullptr);
        view.ShowVictoryBalance(battle, 0.62f, 0.38f);
        app->DrawFrame();
        const std::string width = std::to_string(size.width);
        CompareWithGolden(Crop(backend->FrontSurface(), 0, size.height - kStripRows, size.width, kStripRows),
                          ("strip_overview_" + width).c_str(), "view");

        battle.selectedUnit = UnitOf(battle.units, 0);
        view.RedrawBattlePanel(battle);
        app->DrawFrame();
        CompareWithGolden(Crop(backend->FrontSurface(), 0, size.height - kStripRows, size.width, kStripRows),
                          ("strip_unit_" + width).c_str(), "view");
        Finish(battle);
    }
}

// In the playback the buttons show the icons of their pane's picture, and
// the end-turn lamp lights once the turn may end.
TEST_F(ViewGolden, StripInThePlaybackWithTheLampLit)
{
    WithPictures();
    Start();
    Battle& battle = WinterBattle();
    battle.BuildBattlePanel();
    battle.selectedUnit = UnitOf(battle.units, 0);
    battle.ShowPlaybackControls();
    battle.ShowClock(37);
    battle.EnableEndTurn();
    app->DrawFrame();
    CompareWithGolden(Crop(backend->FrontSurface(), 0, 768 - kStripRows, 1024, kStripRows), "strip_playback_1024",
                      "view");
    // Lit for most of each blink, dark for its short beat.
    ASSERT_EQ(backend->FrontSurface().format, platform::PixelFormat::k565);
    const Rect lamp = BattleScreenOf(battle).endTurnPane->GetScreenBounds();
    const double lit = MeanLevel(backend->FrontSurface(), lamp);
    BattleScreenOf(battle).endTurnPane->Step(1350);
    app->DrawFrame();
    const double dark = MeanLevel(backend->FrontSurface(), lamp);
    EXPECT_GT(lit, 0.5);
    EXPECT_GT(lit, dark + 0.2);
    Finish(battle);
}

TEST_F(ViewGolden, KeyHelpOverlay)
{
    WithPictures();
    Start();
    Battle& battle = WinterBattle();
    auto* pane = new Pane;
    pane->Init(nullptr, 0, 0, 1024, 678);
    view.For(battle)->SetViewPane(pane);
    battle.map->ShowKeyHelp();
    ASSERT_NE(battle.map->KeyHelp(), nullptr);
    app->DrawFrame();
    CompareWithGolden(Crop(backend->FrontSurface(), 202, 228, 620, 335), "key_help", "view");
    view.For(battle)->SetViewPane(nullptr);
    app->DeletePane(pane);
    Finish(battle);
}

}  // namespace
}  // namespace viewtest
