// Opening a message box: one at a time, network failures replacing the open
// one, the quit question only where there is something to lose.
#include "game/message_box.h"

#include "game/controller_services.h"
#include "game/game_controller.h"

namespace {

constexpr int32_t kLastNetworkFailure = 5;

}  // namespace

void GameController::ShowMessageBox(int32_t kind)
{
    if (gBattle != nullptr)
        gBattle->CloseKeyHelpOverlay();
    if (screens_->HasMessageBox()) {
        if (kind > kLastNetworkFailure || kind < 0)
            return;
        screens_->CloseMessageBox();
    }
    // Away from the battle screen and the editor there is nothing to lose.
    if (kind == kMessageBoxQuit && gScenarioEditor == nullptr && (gBattle == nullptr || !gBattle->HasControlPanel())) {
        Command(kCommandQuitConfirmed);
        return;
    }
    MessageBoxTexts texts;
    if (!MessageBoxKindTexts(kind, gBattle != nullptr ? gBattle->Handicap() : 0, texts))
        return;
    int32_t restoreMode = screenMode;
    SetScreenMode(kScreenModeMessageBox);
    screens_->ShowMessageBox(kind, restoreMode);
}
