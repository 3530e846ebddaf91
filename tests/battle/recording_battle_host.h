/*
 * Lets a test run battle code without the game around it. Most calls the battle makes through its
 * host become one line of text in a shared log, in call order, which a test can then compare.
 * Answers the battle asks for come from plain fields that the test sets beforehand. Session data
 * lives in one member handed out by reference, so the battle and the test see each other's changes
 * at once.
 */
#pragma once
#include <string>
#include <vector>

#include "battle/battle_host.h"
#include "game/game_session.h"

namespace battletest {

// A game as a battle sees it through its host: plain session data, every
// call written down by name, the editor's answers set by the test.
class RecordingBattleHost final : public BattleHost {
public:
    GameSession& Session() override { return session; }
    // The flag is read at the moment of the call, so the line shows whether it was already set
    // when the save happened.
    void AutoSave() override { Note("AutoSave resumed=" + std::to_string(session.resumedFromNetAutosave)); }
    void HandOverTurn() override { Note("HandOverTurn"); }
    void SwapSides() override { Note("SwapSides"); }
    void SetScreenMode(int32_t mode) override
    {
        session.screenMode = mode;
        Note("SetScreenMode " + std::to_string(mode));
    }
    void ShowMessageBox(int32_t kind) override { Note("ShowMessageBox " + std::to_string(kind)); }
    void OpenSaveNamePanel() override { Note("OpenSaveNamePanel"); }
    void ShowPasswordPanel() override { Note("ShowPasswordPanel"); }
    void ShowBriefing(int32_t side, int32_t) override { Note("ShowBriefing " + std::to_string(side)); }
    void OpenPurchaseScreen(int32_t side) override { Note("OpenPurchaseScreen " + std::to_string(side)); }
    void CloseOverlayScreen() override { Note("CloseOverlayScreen"); }
    // The call is logged even when the answer is false, so a refused send still shows in the log.
    bool SendOrders() override
    {
        Note("SendOrders");
        return ordersSent;
    }
    void Reached(BattleStage stage) override { Note("Reached " + std::to_string(static_cast<int32_t>(stage))); }
    void ShowRadioHint() override { Note("ShowRadioHint"); }
    void ToggleTimeLimitRequest() override { Note("ToggleTimeLimitRequest"); }
    void SendChatText(const PString&) override { Note("SendChatText"); }
    void ToggleDisplayMode(bool) override {}
    bool IsThreeDMode() override { return false; }
    void RequestQuit() override { Note("RequestQuit"); }
    int32_t ProcessorSpeed() override { return processorSpeed; }
    void ResetActivityCounter(bool) override {}
    bool InEditorMode() override { return editorMode; }
    void LeaveTestPlay() override { Note("LeaveTestPlay"); }
    void FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability, float& x,
                                float& y) override
    {
        // Side and slot are packed into the turn so a test can tell which slot a group came from:
        // side 0, slot 2 gives 2, while side 1, slot 2 gives 102.
        arrivalTurn = 100 * side + slot;
        probability = 0.25f;
        x = 10.0f;
        y = 20.0f;
    }

    GameSession session;
    std::vector<std::string> log;
    bool ordersSent = true;
    bool editorMode = false;
    int32_t processorSpeed = 0;

private:
    void Note(const std::string& line) { log.push_back(line); }
};

}  // namespace battletest
