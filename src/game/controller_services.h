#pragma once
// What the game controller and the shared helpers use of the battle, the
// operation, the battle view, the scenario editor and the front-end screens,
// which are built above the game library or after it. Each of them gives its
// own class deriving from these.
#include <cstdint>

#include "foundation/base_object.h"

class FileStream;
class GameController;
class HandleList;
class PString;

// The part the battle and the operation share: the units and the
// reinforcement groups that unit references number.
class BattleDataServices : public BaseObject {
public:
    // The unit list; null when there is none.
    virtual HandleList* UnitList() = 0;
    // Side 0 or 1.
    virtual int32_t ReinforcementGroupCount(int32_t side) = 0;
    // The units of one group; null when there is no such group.
    virtual HandleList* ReinforcementGroupUnits(int32_t side, int32_t group) = 0;
    // The author's briefing texts.
    virtual bool HasGeneralBriefing() = 0;
    virtual bool HasSideBriefing(int32_t side) = 0;
};

// The battle in progress, with the parts of its map that belong to the view.
class BattleServices : public BattleDataServices {
public:
    // Commands below 53.
    virtual void HandleCommand(int32_t command) = 0;
    virtual void HandleKey(uint8_t key, bool alt, bool keypad) = 0;
    virtual void PlayQueuedSounds() = 0;
    virtual void StartAmbientSound() = 0;
    virtual void ReleaseGraphics() = 0;
    virtual void LoadGraphics(int32_t flag) = 0;
    // The battle panel's unit icons.
    virtual void LoadUnitIcons() = 0;
    // The four per-side purchase bytes.
    virtual void ClearPurchaseBytes() = 0;
    // The battle screen is open: its control panel exists.
    virtual bool HasControlPanel() = 0;

    // The battle map; the rest of the list is only asked when it exists.
    virtual bool HasMap() = 0;
    virtual bool HasOpenOrdersMenu() = 0;
    // A TCP/IP game's chat line.
    virtual bool HasChatLine() = 0;
    virtual void ShowChatLine() = 0;
    // A transient message over the battle view.
    virtual void ShowViewMessage(const PString& text) = 0;
    // The view settings changed: the scene is built again.
    virtual void MarkViewDirty() = 0;

    // --- What the screen flow asks of the battle
    // The control panel takes input only in the orders phase and the playback.
    virtual void EnableControlPanel(bool enabled) = 0;
    // The key help over the battle view goes before a message box.
    virtual void CloseKeyHelpOverlay() = 0;
    // Per side: 0 none, 1 cease-fire proposed, 2 surrender.
    virtual int32_t SurrenderState(int32_t side) = 0;
    virtual void SetSurrenderState(int32_t side, int32_t state) = 0;
    // side 0 or 1 gives up; 2: both agreed a cease-fire.
    virtual void EndBySurrender(int32_t side) = 0;
    virtual void HideReportPanel() = 0;
    virtual void DeleteReportPane() = 0;
    // The flow passes 1, and whether the turn starts afresh (no recorded
    // turn waits to be played back first).
    virtual void OpenBattleScreen(int32_t mode, bool freshTurn) = 0;
    virtual void RunActionPhase(bool compute) = 0;
    virtual void CheckBattleEnd(bool againstComputerOrMail) = 0;
    virtual bool IsOver() = 0;
    virtual int32_t RecordedEventCount() = 0;
    virtual bool IsAtSetUp() = 0;
    // The side still has to buy its forces.
    virtual bool PurchasePending(int32_t side) = 0;
    // The turn goes to the other player once the results are read.
    virtual bool HandOverPending() = 0;
    virtual void ShowBattleView(bool show) = 0;
    // The map's scene state: 0 nothing, 1 background only, 2 drawn.
    virtual void SetSceneState(int32_t state) = 0;
    // Extra troops in percent; 2500 and above: value - 5000 percent of the
    // initial force.
    virtual int32_t Handicap() = 0;
};

class OperationServices : public BattleDataServices {
public:
    virtual bool IsOver() = 0;
    virtual bool IsAtFirstBattle() = 0;
    // The finished battle's results go into the operation.
    virtual void MergeBattle() = 0;
    virtual void StartNextBattle() = 0;
};

class EditorServices : public BaseObject {
public:
    // Command 53, 65 to 69, or 99 and above.
    virtual void HandleCommand(int32_t command) = 0;
    virtual void HandleElevationKey(uint8_t key, bool alt) = 0;
    // While the editor has handed control to a battle, keys go to the battle.
    virtual bool HasHandedControlToBattle() = 0;
    // Its main screen, or the quick-battle set-up.
    virtual void OpenMainScreen(bool quickBattle) = 0;
};

// Makes the scenario editor, which lives above this library.
using EditorFactory = EditorServices* (*)();

// The controller's screens and the steps of the screen flow that are built
// in other files. The controller decides what comes next; these put panes up
// and take them down. Every body here is the stand-in of a screen that does
// not exist yet: it shows nothing, and what it answers lets the flow go on.
class GameScreens {
public:
    virtual ~GameScreens() = default;
    // The controller hands itself over once it is made.
    virtual void Attach(GameController& /*controller*/) {}

    // --- Front end
    virtual void BuildMainMenu(bool /*firstTime*/) {}
    virtual void BuildMultiplayerScreen() {}
    virtual void BuildSelectionScreen() {}
    // The selection screen's choice: a file, or the quick-battle row (null
    // with the flag set), or nothing.
    virtual FileStream* ChosenFile(bool& quickBattle)
    {
        quickBattle = false;
        return nullptr;
    }
    virtual bool HasFrontEnd() { return false; }
    virtual void DeleteFrontEnd() {}
    virtual void SetFrontEndVisible(bool /*visible*/) {}
    // After the screen was blanked: the panes went with the root's children.
    virtual void ForgetFrontEnd() {}

    // --- Message boxes. The controller has chosen to show kind and has put
    // the screen mode to 9; restoreMode comes back when the box closes.
    virtual void ShowMessageBox(int32_t /*kind*/, int32_t /*restoreMode*/) {}
    virtual bool HasMessageBox() { return false; }
    // The open box goes; its pending command is sent after it.
    virtual void CloseMessageBox() {}

    // --- The save-name panel
    virtual void OpenSaveNamePanel(bool /*mail*/) {}
    // The typed name without a trailing extension; false when it is empty.
    virtual bool SaveNameFromField(PString& /*name*/) { return false; }
    virtual void SetSavePanelVisible(bool /*visible*/) {}
    virtual void CloseSavePanel() {}

    // --- Briefing
    virtual void ShowBriefing(int32_t /*side*/, bool /*generalFirst*/, bool /*keepPanes*/, int32_t /*continueCommand*/,
                              bool /*blank*/)
    {
    }
    virtual void TurnBriefingPage(bool /*forward*/) {}
    // The page view goes with the screen root.
    virtual void CloseBriefing() {}

    // --- Players, connection and passwords
    virtual void ShowPlayersScreen() {}
    virtual void ShowConnectionScreen() {}
    virtual bool AcceptConnectionScreen() { return true; }
    virtual void SetTimeLimitVisible(bool /*visible*/) {}
    virtual void ShowPasswordPanel() {}
    virtual bool CheckPassword() { return true; }
    virtual void ForgetPasswordField() {}
    // The players, connection, password and briefing screens' root; the
    // panes go with the root's children when the screen is blanked.
    virtual void ForgetScreenRoot() {}
    virtual void DeleteScreenRoot() {}

    // --- Network games
    virtual void ShowAddressScreen() {}
    virtual void JoinNetworkGame() {}
    virtual void HostNetworkGame() {}
    virtual void ShowNextBattleWaitingScreen() {}
    virtual void DeleteNetworkScreen() {}

    // --- Game files and turns
    // The opponent's e-mail file from "PBEM", chosen by the player; null
    // with failed clear when nothing was chosen.
    virtual FileStream* OpenMailFile(bool& failed)
    {
        failed = false;
        return nullptr;
    }
    // Reports its own failures to the player.
    virtual bool LoadGame(FileStream& /*file*/) { return false; }
    virtual void SaveGame(FileStream& /*file*/) {}
    virtual void AutoSave() {}
    virtual void HandOverTurn() {}
};

// The current battle, operation and editor; the game controller owns them.
extern BattleServices* gBattle;
extern OperationServices* gOperation;
extern EditorServices* gScenarioEditor;
