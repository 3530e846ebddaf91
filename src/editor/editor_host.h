#pragma once
#include "battle/battle_host.h"
#include "battle/current_parts.h"

class Battle;
class FileServices;
class FileStream;
class GameFileHeader;
class Operation;

// What the scenario editor asks of the game it was opened in: the battle's
// questions, the battle and operation in force, and the files and the steps
// of the game that follow the editor's. The game gives it to the editor when
// it makes one, and it outlives the editor.
class EditorHost : public BattleHost, public CurrentParts {
public:
    // The file choosers and the program's folders.
    virtual FileServices& Files() = 0;

    // --- Making and replacing the battle and operation in force
    // A battle of this game, empty until it is loaded or made blank.
    virtual Battle* CreateBattle() = 0;
    // An operation of this game, empty until it is loaded or made blank;
    // null when the game plays none.
    virtual Operation* CreateOperation() = 0;
    // Replaces the current battle, deleting the one before; null leaves none.
    virtual void SetBattle(Battle* battle) = 0;
    virtual void SetOperation(Operation* operation) = 0;

    // --- Game files
    // The game as it stands written to a scratch file and read back, as a
    // saved game would be; false when that failed.
    virtual bool ReloadViaTempFile() = 0;
    virtual void SaveGame(FileStream& stream) = 0;
    virtual bool LoadGame(FileStream& stream, GameFileHeader* header) = 0;

    // --- The steps after the editor. Those that delete the editor come last
    // in its code: nothing of it is touched afterwards.
    // Deletes the editor alone: the battle and the operation stay in force.
    virtual void DeleteEditor() = 0;
    // Deletes the editor, the battle and the operation; keep stays on the
    // screen as it is, else the main menu comes back.
    virtual void CloseEditor(bool keep) = 0;
    // The prepared quick battle starts; deletes the editor.
    virtual void StartQuickBattle() = 0;
    // Waits for the other machine of a network game; false when it could
    // not be offered.
    virtual bool HostNetworkGame() = 0;
    // The battle of a network game, its forces bought, gets its pictures
    // again and goes on.
    virtual void EnterPurchasedBattle() = 0;
};
