/*
 * Declares the adapter through which a battle reaches the game, built around the GameController it
 * is given. The controller is only forward-declared, so code that includes this header does not
 * pull in the controller's own.
 */
#pragma once
#include "battle/battle_host.h"

class GameController;

// The game's answers to a battle, taken from the game's controller. Kept
// until the controller sits above the battle and answers itself.
class ControllerBattleHost final : public BattleHost {
public:
    explicit ControllerBattleHost(GameController& controller) : controller_(controller) {}

    GameController& Controller() const { return controller_; }

    GameSession& Session() override;
    void AutoSave() override;
    void HandOverTurn() override;
    void SwapSides() override;
    void SetScreenMode(int32_t mode) override;
    void ShowMessageBox(int32_t kind) override;
    void OpenSaveNamePanel() override;
    void ShowPasswordPanel() override;
    void ShowBriefing(int32_t side, int32_t continueCommand) override;
    void OpenPurchaseScreen(int32_t side) override;
    void CloseOverlayScreen() override;
    bool SendOrders() override;
    void Reached(BattleStage stage) override;
    void ShowRadioHint() override;
    void ToggleTimeLimitRequest() override;
    void SendChatText(const PString& text) override;
    bool InEditorMode() override;
    void LeaveTestPlay() override;
    void FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability, float& x,
                                float& y) override;

private:
    // Not owned, and a reference cannot be pointed elsewhere later: the controller must outlive
    // this host.
    GameController& controller_;
};
