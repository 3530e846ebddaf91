/*
 * Passes a battle's requests on to the GameController, so the battle code needs only the
 * BattleHost interface. Nothing is computed or stored here; results come back as the controller
 * gives them. The calls about the scenario editor go to the global gScenarioEditor instead, which
 * may be null.
 */
#include "battle/controller_battle_host.h"

#include "game/game_controller.h"

GameSession& ControllerBattleHost::Session()
{
    return controller_;
}

void ControllerBattleHost::AutoSave()
{
    controller_.AutoSave(false);
}

void ControllerBattleHost::HandOverTurn()
{
    controller_.HandOverTurn();
}

void ControllerBattleHost::SwapSides()
{
    controller_.SwapSides();
}

void ControllerBattleHost::SetScreenMode(int32_t mode)
{
    controller_.SetScreenMode(mode);
}

void ControllerBattleHost::ShowMessageBox(int32_t kind)
{
    controller_.ShowMessageBox(kind);
}

void ControllerBattleHost::OpenSaveNamePanel()
{
    controller_.OpenSaveNamePanel(false);
}

void ControllerBattleHost::ShowPasswordPanel()
{
    controller_.Screens().ShowPasswordPanel();
}

void ControllerBattleHost::ShowBriefing(int32_t side, int32_t continueCommand)
{
    // The three true flags are fixed here; the battle picks only the side and continueCommand.
    controller_.Screens().ShowBriefing(side, true, true, continueCommand, true);
}

void ControllerBattleHost::OpenPurchaseScreen(int32_t side)
{
    controller_.OpenPurchaseScreen(side);
}

void ControllerBattleHost::CloseOverlayScreen()
{
    controller_.CloseOverlayScreen();
}

bool ControllerBattleHost::SendOrders()
{
    return controller_.SendOrders();
}

void ControllerBattleHost::Reached(BattleStage stage)
{
    // One stage gives one network notice to the controller. There is no default, so a stage added
    // to BattleStage does nothing here until it gets its own case.
    switch (stage) {
    case BattleStage::kScreenOpened:
        controller_.NetworkBattleScreenOpened();
        break;
    case BattleStage::kSetupEnded:
        controller_.NetworkSetupEnded();
        break;
    case BattleStage::kPlaybackEnded:
        controller_.NetworkPlaybackEnded();
        break;
    case BattleStage::kResultsShown:
        controller_.NetworkResultsShown();
        break;
    }
}

void ControllerBattleHost::ShowRadioHint()
{
    controller_.ShowRadioHint();
}

void ControllerBattleHost::ToggleTimeLimitRequest()
{
    controller_.ToggleTimeLimitRequest();
}

void ControllerBattleHost::SendChatText(const PString& text)
{
    controller_.SendChatText(text);
}

bool ControllerBattleHost::InEditorMode()
{
    // The null test comes first, so with no editor the answer is false without a call.
    return gScenarioEditor != nullptr && gScenarioEditor->InEditorMode();
}

void ControllerBattleHost::LeaveTestPlay()
{
    if (gScenarioEditor != nullptr)
        gScenarioEditor->Leave();
}

void ControllerBattleHost::FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn,
                                                  float& probability, float& x, float& y)
{
    // Without an editor the four references keep what the caller put in them, so they need values
    // before the call.
    if (gScenarioEditor != nullptr)
        gScenarioEditor->FillReinforcementGroup(side, slot, arrivalTurn, probability, x, y);
}
