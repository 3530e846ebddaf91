// The battle screen's panes that the battle asks for through BattleView.
#include <gtest/gtest.h>

#include "ai/opponent_turn.h"
#include "render/golden.h"
#include "view/battle_strip.h"
#include "view_test_support.h"

namespace viewtest {
namespace {

using BattleScreenTest = ViewScreenTest;

TEST_F(BattleScreenTest, OpponentProgressWindowAtHalfway)
{
    Start();
    Battle& battle = NewBattle();
    auto progress = std::make_unique<OpponentProgress>(&battle);
    progress->Open();
    const OpponentProgressWindow* window = BattleScreenOf(battle).opponentProgress;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Width(), 350);
    EXPECT_EQ(window->Height(), 110);
    progress->SetStepCount(2);
    progress->Advance();
    EXPECT_FLOAT_EQ(progress->Progress(), 0.5f);
    app->DrawFrame();
    CompareWithGolden(ScreenArea(*backend, window->GetScreenBounds()), "../ai/opponent_progress");
    // The bar never runs past its end, and a multiple step is one step.
    progress->AdvanceBy(5);
    EXPECT_FLOAT_EQ(progress->Progress(), 1.0f);
    EXPECT_FLOAT_EQ(progress->Step(), 0.5f);
    progress->Advance();
    EXPECT_FLOAT_EQ(progress->Progress(), 1.0f);
    // The window goes with the progress.
    progress.reset();
    EXPECT_EQ(BattleScreenOf(battle).opponentProgress, nullptr);
}

}  // namespace
}  // namespace viewtest
