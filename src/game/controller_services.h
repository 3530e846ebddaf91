#pragma once
// What the game controller and the shared helpers use of the battle, the
// operation, the battle view, the scenario editor and the front-end screens,
// which are built above the game library or after it. Each of them gives its
// own class deriving from these.
#include <cstdint>

#include "foundation/base_object.h"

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
};

class OperationServices : public BattleDataServices {};

class EditorServices : public BaseObject {
public:
    // Command 53, 65 to 69, or 99 and above.
    virtual void HandleCommand(int32_t command) = 0;
    virtual void HandleElevationKey(uint8_t key, bool alt) = 0;
    // While the editor has handed control to a battle, keys go to the battle.
    virtual bool HasHandedControlToBattle() = 0;
};

// The controller's screens: the main menu and the message boxes.
class GameScreens {
public:
    virtual ~GameScreens() = default;
    virtual void BuildMainMenu(bool firstTime) = 0;
    // Kind 15 (the quit question) is answered by the controller when there
    // is nothing to ask about; every other kind reaches here.
    virtual void ShowMessageBox(int32_t kind) = 0;
};

// The current battle, operation and editor; the game controller owns them.
extern BattleServices* gBattle;
extern OperationServices* gOperation;
extern EditorServices* gScenarioEditor;
