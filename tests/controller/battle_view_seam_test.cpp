// The battlefield view is one object, installed once: what the battle, the
// units and the map ask of the view all reaches it, and a turn computes the
// same with or without it and the game's controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_test_support.h"
#include "battle/battle_view.h"
#include "controller/game_controller.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "shell/pane.h"

namespace battletest {
namespace {

class RecordingView : public NullBattleView {
public:
    RecordingView() { SetBattleView(this); }
    ~RecordingView() override { SetBattleView(nullptr); }

    void SetSceneState(Battle&, int32_t state) override { Log("scene " + std::to_string(state)); }
    void RedrawBattlePanel(Battle&) override { Log("panel"); }
    void RefreshInfoSheet(Battle&) override { Log("sheet"); }
    void ClearCameraLock(Battle&) override { Log("unlock"); }
    bool HasOpenOrdersMenu() override
    {
        Log("menu?");
        return true;
    }
    void ForgetUnit(Battle&, Unit&) override { Log("forget"); }
    int32_t CameraHeightStep() override
    {
        Log("height step");
        return 6;
    }
    MapTexture LoadTexture(int32_t picture) override
    {
        Log("texture " + std::to_string(picture));
        return nullptr;
    }
    int32_t ScreenWidth() override { return 1024; }
    Pane* OpenKeyHelpOverlay() override
    {
        Log("key help");
        return &overlay;
    }

    void Log(const std::string& call) { calls.push_back(call); }
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    Pane overlay;
};

using BattleViewSeamTest = BattleFixture;

// As the controller reaches the battle: the one in force.
Battle& InForce()
{
    return *GetCurrentParts().CurrentBattle();
}

TEST_F(BattleViewSeamTest, TheBattleTheUnitsAndTheMapAskTheOneInstalledView)
{
    Battle& battle = NewBattle();
    auto view = std::make_unique<RecordingView>();
    EXPECT_EQ(&GetUnitViewHooks(), static_cast<UnitViewHooks*>(view.get()));
    EXPECT_EQ(&GetMapViewHooks(), static_cast<MapViewHooks*>(view.get()));

    // The battle's own calls, and the controller's question through it.
    battle.SelectUnit(nullptr);
    EXPECT_TRUE(InForce().HasOpenOrdersMenu());
    InForce().SetSceneState(1);
    EXPECT_EQ(view->TakeCalls(), (std::vector<std::string>{"panel", "sheet", "unlock", "menu?", "scene 1"}));

    // The units, through their services and their own view questions.
    GetUnitServices().RedrawPanel();
    EXPECT_EQ(GetUnitViewHooks().CameraHeightStep(), 6);
    EXPECT_EQ(view->TakeCalls(), (std::vector<std::string>{"panel", "height step"}));

    // The map, through its own view questions.
    EXPECT_EQ(GetMapViewHooks().ScreenWidth(), 1024);
    battle.map->Textures().LoadIfEmpty(MapTextureGroup::kSingles, 0, 672, false);
    battle.map->ShowKeyHelp();
    EXPECT_EQ(battle.map->KeyHelp(), &view->overlay);
    battle.map->KeyHelpClosed();
    EXPECT_EQ(view->TakeCalls(), (std::vector<std::string>{"texture 672", "key help"}));

    // Gone: the defaults answer "no view" everywhere.
    RecordingView* gone = view.get();
    SetBattleView(nullptr);
    battle.SelectUnit(nullptr);
    battle.map->ShowKeyHelp();
    EXPECT_FALSE(InForce().HasOpenOrdersMenu());
    EXPECT_EQ(GetUnitViewHooks().CameraHeightStep(), 0);
    EXPECT_EQ(GetMapViewHooks().ScreenWidth(), 640);
    EXPECT_EQ(battle.map->KeyHelp(), nullptr);
    EXPECT_TRUE(gone->calls.empty());
    view.reset();
}

// The results are the battle's state, not its screen's: without a screen
// they stop the turns all the same until they are taken down.
TEST_F(BattleViewSeamTest, ResultsShownWithoutAScreenHoldTheTurns)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    ASSERT_FALSE(GetBattleView().HasStrip(battle));
    battle.ShowBattleResults(false, false);
    EXPECT_TRUE(battle.IsReportPaneOpen());
    const int16_t quiet = battle.quietTurns[0];
    battle.Go();
    EXPECT_EQ(battle.quietTurns[0], quiet);
    battle.DeleteReportPane();
    EXPECT_FALSE(battle.IsReportPaneOpen());
    battle.Go();
    EXPECT_EQ(battle.quietTurns[0], quiet + 1);
}

// A turn read from a fixture file and computed by a battle of the game,
// watched by a view, gives the events of the same turn computed by a battle
// with neither.
TEST_F(BattleViewSeamTest, ATurnComputesTheSameWithoutControllerOrView)
{
    GameController controller(nullptr, nullptr);
    auto digestOfTurn = [&](bool ofTheGame, bool watched) {
        controller.ComputeWithoutGame(!ofTheGame);
        Battle* battle = LoadFixtureBattle(controller, "standoff");
        EXPECT_NE(battle, nullptr);
        if (battle == nullptr)
            return std::string();
        EXPECT_EQ(battle->Host(), ofTheGame ? static_cast<BattleHost*>(&controller) : nullptr);
        std::unique_ptr<RecordingView> view(watched ? new RecordingView : nullptr);
        battle->setupPhase = false;
        SetRandomSeed(77);
        battle->ComputeActionPhase(false);
        // The view was asked, yet changed nothing of the turn.
        if (view != nullptr) {
            EXPECT_FALSE(view->calls.empty());
        }
        return battle->EventDigest();
    };
    const std::string watched = digestOfTurn(true, true);
    const std::string bare = digestOfTurn(false, false);
    EXPECT_FALSE(watched.empty());
    EXPECT_EQ(watched, bare);
}

}  // namespace
}  // namespace battletest
