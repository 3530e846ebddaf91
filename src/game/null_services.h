#pragma once
// The answers of the controller's seams where there is no screen, no editor
// and no game files: the headless battle runner and the tests install these,
// and a test's own double derives from one and overrides what it watches.
#include "game/controller_services.h"

// Without an application there is no screen to show anything on: nothing
// is shown, and what the flow asks of a screen lets it go on.
class ScreenlessScreens : public GameScreens {
public:
    void BuildMainMenu(bool /*firstTime*/) override {}
    void ShowMessageBox(int32_t /*kind*/) override {}
    void Attach(GameController& /*controller*/) override {}
    void BuildMultiplayerScreen() override {}
    void BuildSelectionScreen() override {}
    FileStream* ChosenFile(bool& quickBattle, bool& failed) override
    {
        quickBattle = false;
        failed = false;
        return nullptr;
    }
    bool HasFrontEnd() override { return false; }
    void DeleteFrontEnd() override {}
    void SetFrontEndVisible(bool /*visible*/) override {}
    void ForgetFrontEnd() override {}
    bool IsMessageBoxOpen() override { return false; }
    void CloseMessageBox() override {}
    void OpenSaveNamePanel(bool /*mail*/) override {}
    bool SaveNameFromField(PString& /*name*/) override { return false; }
    void SetSavePanelVisible(bool /*visible*/) override {}
    void CloseSavePanel() override {}
    void ShowBriefing(int32_t /*side*/, bool /*generalFirst*/, bool /*keepPanes*/, int32_t /*continueCommand*/,
                      bool /*blank*/) override
    {
    }
    void TurnBriefingPage(bool /*forward*/) override {}
    void CloseBriefing() override {}
    void ShowPlayersScreen() override {}
    void ShowConnectionScreen() override {}
    bool AcceptConnectionScreen() override { return true; }
    void SetTimeLimitVisible(bool /*visible*/) override {}
    void ShowPasswordPanel() override {}
    bool CheckPassword() override { return true; }
    void ForgetPasswordField() override {}
    void ForgetScreenRoot() override {}
    void DeleteScreenRoot() override {}
    void ShowAddressScreen() override {}
    void JoinFromAddressScreen() override {}
    void DeleteNetworkScreen() override {}
    void ShowHostWaitingScreen() override {}
    void AddWaitingScreenLine(int32_t /*stringId*/) override {}
    void ShowJoinWaitingScreen() override {}
    void ShowNextBattleWaitingScreen() override {}
    void OpenTransferPanel() override {}
    void DrawTransferPanel() override {}
    void CloseTransferPanel() override {}
    FileStream* OpenMailFile(bool& failed) override
    {
        failed = false;
        return nullptr;
    }
};

// No editor is open: commands and keys go nowhere, nothing is filled in.
class NullEditor : public EditorServices {
public:
    void HandleCommand(int32_t /*command*/) override {}
    void HandleElevationKey(uint8_t /*key*/, bool /*alt*/) override {}
    bool HasHandedControlToBattle() override { return false; }
    void OpenMainScreen(bool /*quickBattle*/, bool /*purchaseOnly*/, int32_t /*side*/) override {}
    bool MakesTournamentSave() override { return false; }
    bool InEditorMode() override { return false; }
    void Leave() override {}
    void FillReinforcementGroup(int32_t /*side*/, int32_t /*slot*/, int32_t& /*arrivalTurn*/, float& /*probability*/,
                                float& /*x*/, float& /*y*/) override
    {
    }
};

// No game files: nothing is written, and nothing can be read.
class NullGameFiles : public GameFileServices {
public:
    void SaveGame(FileStream& /*stream*/) override {}
    bool StartChosenGame(FileStream& /*stream*/) override { return false; }
    void AutoSave(bool /*reload*/) override {}
    bool LoadGame(FileStream& /*stream*/) override { return false; }
};
