#pragma once
// The computer opponent's turn: the side-level plan it makes at the
// deployment GO and at every orders GO, with its progress.
#include <cstdint>

class Battle;

// How far the opponent's plan has come, which the view shows in a small
// window while it plans. The view draws synchronously (no window message is
// handled while the opponent plans) and draws no random number, so the plan
// is the same with or without a screen.
class OpponentProgress {
public:
    // battle: the one planned; null for none.
    explicit OpponentProgress(Battle* battle) : battle_(battle) {}
    // The window closes with the progress.
    ~OpponentProgress();
    OpponentProgress(const OpponentProgress&) = delete;
    OpponentProgress& operator=(const OpponentProgress&) = delete;
    void Open();
    void SetStepCount(int32_t n);
    void Advance();
    void AdvanceBy(int32_t n);

    float Step() const { return step_; }
    float Progress() const { return progress_; }

private:
    Battle* battle_;
    bool open_ = false;
    float step_ = 1.0f;
    float progress_ = 0.0f;
};

// The progress while the opponent plans; null otherwise.
extern OpponentProgress* gOpponentProgress;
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
