// The orders timer's countdown and what the battle view shows of it, and the
// result file's progress bar.
#include "game/orders_timer.h"

#include <gtest/gtest.h>

#include "game/net_protocol.h"
#include "game/transfer_progress.h"

namespace {

// Far enough from 0 that taking off the longest elapsed time, 400000 ms, does not wrap; the wrap
// has its own check.
constexpr uint32_t kNow = 50000000;

}  // namespace

struct SecondsCase {
    int32_t limitMs;
    uint32_t elapsedMs;
    int32_t seconds;
};

class TurnSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(TurnSeconds, CountDownTheLimitAndTheGraceInWholeSecondsRoundedUp)
{
    const SecondsCase& c = GetParam();
    // The time left is the limit plus a grace of 75000 ms, less the time since the start: 60000 +
    // 75000 - 1000 gives 134 s. A started second counts as whole, so 134001 ms elapsed still shows
    // 1. Past the end it stays at 0 instead of going negative.
    EXPECT_EQ(TurnSecondsLeft(c.limitMs, kNow - c.elapsedMs, kNow), c.seconds);
    // Across the wrap of the clock.
    EXPECT_EQ(TurnSecondsLeft(c.limitMs, 0xFFFFF000u, 0xFFFFF000u + c.elapsedMs), c.seconds);
}

// For the wrap check the start lies 4096 ms before the clock's wrap, so the cases from 74001 ms up
// cross it and the short ones do not. With a limit of 0 only the grace counts: 75000 - 74001 = 999
// ms, shown as 1.
INSTANTIATE_TEST_SUITE_P(Cases, TurnSeconds,
                         ::testing::Values(SecondsCase{60000, 0, 135}, SecondsCase{60000, 1, 135},
                                           SecondsCase{60000, 999, 135}, SecondsCase{60000, 1000, 134},
                                           SecondsCase{60000, 134001, 1}, SecondsCase{60000, 135000, 0},
                                           SecondsCase{60000, 400000, 0}, SecondsCase{0, 74001, 1},
                                           SecondsCase{1800000, 0, 1875}));

TEST(OrdersTimer, TheFirstPhaseHasTwiceTheLimitTheOthersAtMostTheLimit)
{
    const int32_t minute = 60000;
    // The start is shifted, not the limit: 120 s left out of 135 puts it 15 s before kNow, and 60
    // s left means the whole grace is already spent.
    EXPECT_EQ(TurnSecondsLeft(minute, FirstPhaseTimerStart(minute, kNow), kNow), 120);
    EXPECT_EQ(TurnSecondsLeft(minute, LimitOnlyTimerStart(kNow), kNow), 60);
    // The result came at kNow; the playback ended 30 s later: a full minute.
    uint32_t start = TimerStartAfterPlayback(kNow, kNow + 30000);
    // The start is the earlier of the result's arrival and the playback's end less the grace. Here
    // that is kNow + 30000 - 75000 = kNow - 45000, so 75 of the 135 s are spent.
    EXPECT_EQ(TurnSecondsLeft(minute, start, kNow + 30000), 60);
    // Ended 100 s later: the playback took 25 s of the orders phase.
    start = TimerStartAfterPlayback(kNow, kNow + 100000);
    // The end less the grace would be kNow + 25000, later than the result, so the result's time
    // stands and 135 - 100 leaves 35 s.
    EXPECT_EQ(start, kNow);
    EXPECT_EQ(TurnSecondsLeft(minute, start, kNow + 100000), 35);
    // Earlier on the wrapping clock.
    EXPECT_EQ(TimerStartAfterPlayback(0x100u, 0xFFFFFF00u + kOrdersGraceMs), 0xFFFFFF00u);
    // As plain numbers 0x300 is the smaller, but on the wrapping clock 0xFFFFFF00 lies 1024 ms
    // before it.
    EXPECT_EQ(TimerStartAfterPlayback(0xFFFFFF00u, 0x300u + kOrdersGraceMs), 0xFFFFFF00u);
}

TEST(OrdersTimer, TheViewShowsTheSecondsOnlyWithinTheLimit)
{
    OrdersTimerView view;
    view.limitMs = 60000;
    view.timerStart = kNow;
    view.sessionState = kNetStateOrders;
    // In the grace the time left is above the limit: nothing.
    OrdersTimerText text = OrdersTimerDisplay(view, kNow);
    EXPECT_EQ(text.kind, OrdersTimerText::kNothing);
    // At set-up it shows all the same.
    view.setupPhase = true;
    text = OrdersTimerDisplay(view, kNow);
    EXPECT_EQ(text.kind, OrdersTimerText::kSecondsLeft);
    EXPECT_EQ(text.seconds, 135);
    view.setupPhase = false;
    text = OrdersTimerDisplay(view, kNow + 75000);
    EXPECT_EQ(text.kind, OrdersTimerText::kSecondsLeft);
    EXPECT_EQ(text.seconds, 60);
    EXPECT_EQ(text.green, 220);
    // 15999 ms left show as 16, the last second in the normal colour; at 15 the text changes.
    text = OrdersTimerDisplay(view, kNow + 75000 + 44001);
    EXPECT_EQ(text.seconds, 16);
    EXPECT_EQ(text.green, 220);
    text = OrdersTimerDisplay(view, kNow + 75000 + 45000);
    EXPECT_EQ(text.seconds, 15);
    EXPECT_EQ(text.red, 255);
    EXPECT_EQ(text.green, 125);
    EXPECT_EQ(text.blue, 125);
}

struct SwitchedOffCase {
    int32_t limitMs;
    bool paused;
    int32_t state;
    bool actionPhase;
    bool shown;
};

class TimerSwitchedOff : public ::testing::TestWithParam<SwitchedOffCase> {};

TEST_P(TimerSwitchedOff, SaysSoOutsideTheExchangeTheActionAndThePause)
{
    const SwitchedOffCase& c = GetParam();
    // The timer start keeps its default, unlike in the test above; with a limit set, that is what
    // brings up the switched-off text.
    OrdersTimerView view;
    view.limitMs = c.limitMs;
    view.timerPaused = c.paused;
    view.sessionState = c.state;
    view.actionPhase = c.actionPhase;
    OrdersTimerText text = OrdersTimerDisplay(view, kNow);
    EXPECT_EQ(text.kind, c.shown ? OrdersTimerText::kSwitchedOff : OrdersTimerText::kNothing);
}

// The first row is the base case. From the third on, a row changes one field of it, and that alone
// silences the text.
INSTANTIATE_TEST_SUITE_P(Cases, TimerSwitchedOff,
                         ::testing::Values(SwitchedOffCase{60000, false, kNetStateOrders, false, true},
                                           SwitchedOffCase{60000, false, kNetStatePlayback, false, true},
                                           SwitchedOffCase{60000, true, kNetStateOrders, false, false},
                                           SwitchedOffCase{60000, false, kNetStateExchangeDone, false, false},
                                           SwitchedOffCase{60000, false, kNetStateReceivingResult, false, false},
                                           SwitchedOffCase{60000, false, kNetStateOrders, true, false},
                                           SwitchedOffCase{0, false, kNetStateOrders, false, false}));

TEST(TransferProgress, TheBarStaysWithinItsFrame)
{
    TransferProgress transfer;
    transfer.Start(0);   // an empty file still gives a bar
    // A total of at least 1 keeps the fraction from dividing by zero.
    EXPECT_EQ(transfer.Total(), 1);
    EXPECT_EQ(transfer.BarWidth(308), 0);
    transfer.Start(1000);
    transfer.progress = 250;
    // 308 * 250 / 1000 = 77.
    EXPECT_EQ(transfer.BarWidth(308), 77);
    // A count above the size fills the bar and no more.
    transfer.progress = 5000;
    EXPECT_FLOAT_EQ(transfer.Fraction(), 1.0f);
    EXPECT_EQ(transfer.BarWidth(308), 308);
    transfer.progress = -5;
    EXPECT_EQ(transfer.BarWidth(308), 0);
    // The sender's last words, once nearly everything went.
    transfer.progress = 981;
    // Finishing needs more than 98% done, 981 of 1000 but not 980, and the result-sent state as
    // well.
    EXPECT_TRUE(transfer.ShowsFinishing(kNetStateResultSent));
    EXPECT_FALSE(transfer.ShowsFinishing(kNetStateSendingResult));
    transfer.progress = 980;
    EXPECT_FALSE(transfer.ShowsFinishing(kNetStateResultSent));
}

TEST(NetStateText, ShowsTheStateOfTheExchange)
{
    // 0 stands for no text. Sending the orders and sending the merged file share one line.
    EXPECT_EQ(NetStateTextId(kNetStateIdle), 0);
    EXPECT_EQ(NetStateTextId(kNetStateOrders), 0);
    EXPECT_EQ(NetStateTextId(kNetStateSendingOrders), 1682);
    EXPECT_EQ(NetStateTextId(kNetStateSendingMerged), 1682);
    EXPECT_EQ(NetStateTextId(kNetStatePlaybackOrdersReceived), 1685);
    EXPECT_EQ(NetStateTextId(kNetStateResultSent), 1708);
    EXPECT_EQ(NetStateTextId(kNetStateLoadingGraphics), 1695);
    EXPECT_EQ(NetStateTextId(kNetStateAwaitNextBattle), 1715);
    EXPECT_EQ(NetStateTextId(kNetStatePlayback), 0);
    EXPECT_EQ(NetStateTextId(kNetStateEnded), 0);
}
