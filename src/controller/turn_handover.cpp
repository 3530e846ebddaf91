// Two players taking turns without a network link: at one machine, or by
// e-mail files.
#include <utility>

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "foundation/pstring.h"
#include "media/sound_manager.h"
#include "shell/application.h"

void GameController::HandOverTurn()
{
    if (linkType == kLinkSameMachine) {
        // Nothing of the battlefield may show while the players change seats.
        if (gBattle != nullptr)
            gBattle->SetSceneState(0);
        SwapSides();
        if (gBattle == nullptr)
            return;
        if (!secondHalf && gBattle->IsInSetupPhase()) {
            briefingPending = true;
            gBattle->SetSceneState(1);
        } else {
            gBattle->SetSceneState(2);
        }
        return;
    }
    if (linkType == kLinkMail) {
        // A cease-fire already agreed when the file came in was counted by
        // the player who sent it.
        if (gOperation != nullptr && !ceaseFireAtMailLoad && BothAgreedCeaseFire())
            gOperation->CountFinishedBattle();
        if (gSoundManager != nullptr)
            gSoundManager->StopAllSounds();
        SetScreenMode(kScreenModeOrders);
        showMailInstructions = true;
        if (gBattle != nullptr)
            gBattle->ShowBattleView(false);
        BuildMainMenu(true);
    }
    // Over the network the session exchanges the turn.
}

void GameController::SwapSides()
{
    secondHalf = !secondHalf;
    localSide = 1 - localSide;
    if (linkType == kLinkSameMachine) {
        // Both players see the battle with the same uncertainty.
        for (int32_t i = 0; i < GameOptions::kSize; ++i) {
            if (i != kOptionUncertainty)
                std::swap(options[i], otherSideOptions[i]);
        }
        for (int32_t i = 0; i < GameOptions::kSize; ++i)
            ApplyOption(i);
    }
    if (gBattle != nullptr)
        gBattle->RefreshAfterSideSwap();
    if (gScenarioEditor == nullptr && playerMode == 2) {
        if (screens_ != nullptr)
            screens_->ShowPasswordPanel();
        if (linkType == kLinkSameMachine && gBattle != nullptr)
            gBattle->ClearVehicleMarkers();
    }
}

bool GameController::TakePassword(const PString& typed)
{
    if (!LocalSideChosen())
        return false;
    PString63 digest;
    Application::PasswordDigest(typed, digest);
    PString63& stored = sidePasswords[localSide];
    if (passwordSet[localSide]) {
        if (!digest.Equals(stored))
            return false;
    } else {
        stored = digest;
    }
    passwordSet[localSide] = true;
    return true;
}
