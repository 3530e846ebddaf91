#pragma once
#include <cstdint>

// The orders timer of a network game. The countdown runs from timerStart;
// a phase lasts the time limit plus a grace during which the remaining time
// is not shown (the playback runs in it).
constexpr uint32_t kOrdersGraceMs = 75000;

// Whole seconds left, rounded up; 0 when the time is up.
int32_t TurnSecondsLeft(int32_t limitMs, uint32_t timerStart, uint32_t now);
// Start values of the countdown: the first orders phase of a battle has
// twice the limit, the one after the set-up exactly the limit.
uint32_t FirstPhaseTimerStart(int32_t limitMs, uint32_t now);
uint32_t LimitOnlyTimerStart(uint32_t now);
// At the end of the playback: the next orders phase has at most the limit.
uint32_t TimerStartAfterPlayback(uint32_t timerStart, uint32_t now);

// What the battle view shows of the timer.
struct OrdersTimerText {
    enum Kind { kNothing, kSecondsLeft, kSwitchedOff };
    Kind kind = kNothing;
    int32_t seconds = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

struct OrdersTimerView {
    int32_t limitMs = 0;
    uint32_t timerStart = 0;
    bool timerPaused = false;
    int32_t sessionState = 0;
    bool setupPhase = false;
    bool actionPhase = false;
};

// "Temps restant: " with the seconds while they are within the limit (or at
// set-up), redder in the last 15 seconds; "Compteur désactivé" when the
// timer was switched off for the turn. A game without a limit shows
// nothing.
OrdersTimerText OrdersTimerDisplay(const OrdersTimerView& view, uint32_t now);
