/*
 * Computes the orders countdown from a start time on a wrapping millisecond clock, and chooses
 * what the view shows of it. Nothing is stored here: callers keep the start time and pass it back.
 */
#include "game/orders_timer.h"

#include "game/net_protocol.h"

namespace {

constexpr int32_t kRedderBelowSeconds = 16;

}  // namespace

int32_t TurnSecondsLeft(int32_t limitMs, uint32_t timerStart, uint32_t now)
{
    int64_t phase = int64_t(limitMs) + kOrdersGraceMs;
    // The subtraction is done in 32 unsigned bits before widening, so it stays right when the
    // clock wraps.
    int64_t elapsed = now - timerStart;
    if (elapsed >= phase)
        return 0;
    int64_t left = phase - elapsed;
    return static_cast<int32_t>((left + 999) / 1000);
}

uint32_t FirstPhaseTimerStart(int32_t limitMs, uint32_t now)
{
    return now - kOrdersGraceMs + static_cast<uint32_t>(limitMs);
}

uint32_t LimitOnlyTimerStart(uint32_t now)
{
    return now - kOrdersGraceMs;
}

// After 30 seconds of playback the start moves back to use up the grace, leaving exactly the
// limit; after 90 the start stays, and 15 seconds of the limit are gone.
uint32_t TimerStartAfterPlayback(uint32_t timerStart, uint32_t now)
{
    uint32_t latest = now - kOrdersGraceMs;
    // Earlier on the wrapping clock.
    return static_cast<int32_t>(latest - timerStart) < 0 ? latest : timerStart;
}

OrdersTimerText OrdersTimerDisplay(const OrdersTimerView& view, uint32_t now)
{
    OrdersTimerText text;
    if (view.limitMs == 0)
        return text;
    if (view.timerStart != 0) {
        int32_t seconds = TurnSecondsLeft(view.limitMs, view.timerStart, now);
        if (seconds <= view.limitMs / 1000 || view.setupPhase) {
            text.kind = OrdersTimerText::kSecondsLeft;
            text.seconds = seconds;
            text.red = 255;
            text.green = text.blue = seconds < kRedderBelowSeconds ? 125 : 220;
        }
        return text;
    }
    // This range test relies on the order of the NetSessionState values.
    bool exchanging = view.sessionState >= kNetStateExchangeDone && view.sessionState <= kNetStateReceivingResult;
    if (!view.timerPaused && !exchanging && !view.actionPhase)
        text.kind = OrdersTimerText::kSwitchedOff;
    return text;
}
