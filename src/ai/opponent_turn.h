#pragma once
// The computer opponent's turn: the side-level plan it makes at the
// deployment GO and at every orders GO, with its progress window.
#include <cstdint>

#include "shell/pane.h"

class Battle;

// The small window that shows the opponent planning. It draws synchronously:
// no window message is handled while the opponent plans, and it draws no
// random number, so the plan is the same with or without a screen.
class OpponentProgressWindow : public Pane {
public:
    // battle: the one planned, which the frame shows as its player sees it;
    // null for none.
    explicit OpponentProgressWindow(Battle* battle) : battle_(battle) {}
    void Open();
    void Draw() override;
    void SetStepCount(int32_t n);
    void Advance();
    void AdvanceBy(int32_t n);

    float Step() const { return step_; }
    float Progress() const { return progress_; }

private:
    Battle* battle_;
    float step_ = 1.0f;
    float progress_ = 0.0f;
};

// The open window while the opponent plans; null otherwise.
extern OpponentProgressWindow* gOpponentProgress;
// One step of the open window, when there is one.
void AdvanceOpponentProgress();

void OpponentTurn(Battle& battle, int32_t side);
// The chance that a defending side's hidden units show themselves this turn.
float UnhideChance(Battle& battle, int32_t side);
// The planned side, when it defends, draws once against that chance; on
// success its hidden units that are steady enough show themselves.
void UnhideDefenders(Battle& battle, int32_t side);

// Gives the battle the computer opponent.
void InstallOpponent();
