#pragma once
#include "battle/controller_battle_host.h"
#include "editor/editor_host.h"

class GameController;

// The game's answers to the scenario editor, taken from the game's
// controller. Kept until the controller sits above the editor and answers
// itself. The editor owns it: the calls that delete the editor return
// without touching it again.
class ControllerEditorHost final : public EditorHost {
public:
    explicit ControllerEditorHost(GameController& controller) : controller_(controller), battleHost_(controller) {}

    // --- BattleHost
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

    // --- EditorHost
    FileServices& Files() override;
    Battle* CurrentBattle() override;
    Operation* CurrentOperation() override;
    Battle* CreateBattle() override;
    Operation* CreateOperation() override;
    void SetBattle(Battle* battle) override;
    void SetOperation(Operation* operation) override;
    bool ReloadViaTempFile() override;
    void SaveGame(FileStream& stream) override;
    bool LoadGame(FileStream& stream, GameFileHeader* header) override;
    void DeleteEditor() override;
    void CloseEditor(bool keep) override;
    void StartQuickBattle() override;
    bool HostNetworkGame() override;
    void EnterPurchasedBattle() override;

private:
    GameController& controller_;
    ControllerBattleHost battleHost_;
};
