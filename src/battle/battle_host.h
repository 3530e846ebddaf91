#pragma once
#include <cstdint>

#include "foundation/pstring.h"

struct GameSession;

// The moments of a battle that the other machine of a network game must
// hear of.
enum class BattleStage : int32_t {
    kScreenOpened,
    kSetupEnded,
    kPlaybackEnded,
    kResultsShown,
};

// What a battle asks of the game it belongs to. The game gives it to each
// battle and operation it makes; a battle computed without a game (the
// headless runner, tests) has none, and each question keeps its own answer
// for that case where it is asked.
class BattleHost {
public:
    virtual ~BattleHost() = default;

    // Sides, link, options, seeds, timers, chat.
    virtual GameSession& Session() = 0;

    // --- Saves and the hand-over
    virtual void AutoSave() = 0;
    virtual void HandOverTurn() = 0;
    virtual void SwapSides() = 0;

    // --- Screens and message boxes
    virtual void SetScreenMode(int32_t mode) = 0;
    virtual void ShowMessageBox(int32_t kind) = 0;
    // The battle's save key.
    virtual void OpenSaveNamePanel() = 0;
    // An operation's next battle asks for the passwords first.
    virtual void ShowPasswordPanel() = 0;
    // The side's briefings over the battle screen, the general one first.
    virtual void ShowBriefing(int32_t side, int32_t continueCommand) = 0;
    virtual void OpenPurchaseScreen(int32_t side) = 0;
    virtual void CloseOverlayScreen() = 0;

    // --- The program
    // The screen goes to the 3D display mode, or back to the 2D one.
    virtual void ToggleDisplayMode(bool threeD) = 0;
    virtual bool IsThreeDMode() = 0;
    // The program ends: the battle cannot be shown at all.
    virtual void RequestQuit() = 0;
    // This machine's speed figure; the faster machine wins a network tie.
    virtual int32_t ProcessorSpeed() = 0;
    // The player is active: the idle counter starts again (flag: as the
    // program's own counter takes it).
    virtual void ResetActivityCounter(bool flag) = 0;

    // --- The two-player turn
    // GO: true when the battle may go on at once.
    virtual bool SendOrders() = 0;
    virtual void Reached(BattleStage stage) = 0;
    virtual void ShowRadioHint() = 0;
    // Asks, or withdraws the request, that the time limit be ignored; does
    // nothing when the limit cannot be lifted now.
    virtual void ToggleTimeLimitRequest() = 0;
    // A line the player typed in the battle screen's chat.
    virtual void SendChatText(const PString& text) = 0;

    // --- The scenario editor the battle may be tried out from
    // The editor is open in its own mode, not as the quick battle's.
    virtual bool InEditorMode() = 0;
    // GO on a battle tried out from the editor.
    virtual void LeaveTestPlay() = 0;
    // The editor's settings for a reinforcement group read from a file.
    virtual void FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability,
                                        float& x, float& y) = 0;
};
