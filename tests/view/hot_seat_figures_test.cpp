// The strip's FORCES and VICTOIRE when the players of a hot seat change
// places while a turn plays back: the new side sees the figures of the point
// the turn has reached, and once the turn has played to its end, those of its
// end, which count the units the turn made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "platform/clock.h"
#include "units/unit.h"
#include "view/battle_panel.h"
#include "view_test_support.h"
#include "view/battle_strip.h"

namespace viewtest {
namespace {

constexpr uint32_t kStart = 500000;

class HotSeatFiguresTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        InstallUnitAiHooks();
        platform::UseVirtualClock(true, kStart);
        Start();
        SetBattleView(&view);
        battle_ = battletest::LoadFixtureBattle(*controller, "replay_fire");
        ASSERT_NE(battle_, nullptr);
        // Two players at one machine, the German one at it.
        controller->playerMode = 2;
        controller->linkType = kLinkSameMachine;
        controller->localSide = 0;
        controller->screenMode = kScreenModePlayback;
        SetRandomSeed(11);
        battle_->BuildBattlePanel(1024, 768);
        ASSERT_NE(Panel(), nullptr);
    }
    void TearDown() override
    {
        if (battle_ != nullptr && controller != nullptr && controller->CurrentBattle() == battle_)
            battle_->playback.ClearSoundQueue();
        ViewScreenTest::TearDown();
        platform::UseVirtualClock(false);
        SetUnitAiHooks(nullptr);
        SetBattleOpponentHooks(nullptr);
    }

    BattlePanel* Panel() { return dynamic_cast<BattlePanel*>(BattleScreenOf(*battle_).battlePanel); }

    // What the strip shows of both sides: FORCES and VICTOIRE.
    std::string Shown()
    {
        return "forces " + std::to_string(static_cast<int32_t>(battle_->remainingStrength[0] * 100.0f)) + " " +
               std::to_string(static_cast<int32_t>(battle_->remainingStrength[1] * 100.0f)) + " victory " +
               std::to_string(static_cast<int32_t>(Panel()->VictoryBalance(0))) + " " +
               std::to_string(static_cast<int32_t>(Panel()->VictoryBalance(1)));
    }
    // The figures the units as they stand now give.
    std::string OfTheUnits()
    {
        battle_->ComputeRemainingStrength();
        battle_->ComputeVictoryBalance(true, nullptr, nullptr);
        return Shown();
    }

    // The playback's clock goes on until it shows the tick, frame by frame.
    void PlayTo(int32_t tick)
    {
        BattlePlayback& playback = battle_->playback;
        while (playback.Clock() < tick) {
            const int32_t next = std::min(playback.Clock() + 13, tick);
            platform::AdvanceVirtualClock(static_cast<uint32_t>(next - playback.Clock()) * 25);
            playback.Step();
        }
        playback.Step();
        ASSERT_EQ(playback.Clock(), tick);
    }
    void PlayToTheEnd()
    {
        BattlePlayback& playback = battle_->playback;
        for (int32_t i = 0; i < 10000 && playback.State() == BattlePlayback::kPlaying; ++i) {
            platform::AdvanceVirtualClock(13 * 25);
            playback.Step();
        }
        ASSERT_TRUE(playback.Ended());
    }
    // The players change places and back, as the hand-over swaps them.
    void SwapAndBack()
    {
        for (int32_t i = 0; i < 2; ++i)
            controller->SwapSides();
        ASSERT_EQ(controller->localSide, 0);
        ASSERT_EQ(controller->screenMode, kScreenModePlayback);
    }
};

TEST_F(HotSeatFiguresTest, ASwapShowsTheFiguresOfThePointTheTurnHasReached)
{
    const int32_t unitsAtStart = battle_->units.Count();
    const std::string start = OfTheUnits();
    battle_->RunActionPhase(true, false);
    ASSERT_EQ(Shown(), start);

    // In the middle of the turn, once its fire has cost something: the
    // figures of that moment, not the turn's start, however the playback
    // got there.
    PlayTo(1600);
    SwapAndBack();
    const std::string middle = Shown();
    EXPECT_NE(middle, start);
    battle_->HandleCommand(kBattleCommandRewind);
    battle_->HandleCommand(kBattleCommandPlay);
    PlayTo(1600);
    SwapAndBack();
    EXPECT_EQ(Shown(), middle) << "after a rewind";

    // At the end: the crews the turn put out of their tanks count, though
    // they were not there as the turn began.
    PlayToTheEnd();
    ASSERT_GT(battle_->units.Count(), unitsAtStart);
    SwapAndBack();
    const std::string shown = Shown();
    EXPECT_EQ(shown, OfTheUnits());
}

}  // namespace
}  // namespace viewtest
