/*
 * Answers the scenario editor's requests by passing them on. What a battle also asks for goes to
 * battleHost_, while files, saving, loading and changes of game state go to the controller. The
 * current battle, operation and editor live in globals of base types, so they are narrowed with
 * dynamic_cast on the way out and deleted and replaced here on the way in.
 */
#include "editor/controller_editor_host.h"

#include "battle/battle.h"
#include "battle/operation.h"
#include "editor/scenario_editor.h"
#include "game/game_controller.h"

// The game keeps its battle, operation and editor under the stand-in types
// until it owns typed ones: this adapter is where the editor's library tells
// them apart.

ScenarioEditor* ScenarioEditor::Current()
{
    // Null when there is no editor and also when the global holds an object of another type, so
    // callers have to check.
    return dynamic_cast<ScenarioEditor*>(gScenarioEditor);
}

GameSession& ControllerEditorHost::Session()
{
    // battleHost_ was built on the same controller as this object, so both routes act on the same
    // game.
    return battleHost_.Session();
}

void ControllerEditorHost::AutoSave()
{
    battleHost_.AutoSave();
}

void ControllerEditorHost::HandOverTurn()
{
    battleHost_.HandOverTurn();
}

void ControllerEditorHost::SwapSides()
{
    battleHost_.SwapSides();
}

void ControllerEditorHost::SetScreenMode(int32_t mode)
{
    battleHost_.SetScreenMode(mode);
}

void ControllerEditorHost::ShowMessageBox(int32_t kind)
{
    battleHost_.ShowMessageBox(kind);
}

void ControllerEditorHost::OpenSaveNamePanel()
{
    battleHost_.OpenSaveNamePanel();
}

void ControllerEditorHost::ShowPasswordPanel()
{
    battleHost_.ShowPasswordPanel();
}

void ControllerEditorHost::ShowBriefing(int32_t side, int32_t continueCommand)
{
    battleHost_.ShowBriefing(side, continueCommand);
}

void ControllerEditorHost::OpenPurchaseScreen(int32_t side)
{
    battleHost_.OpenPurchaseScreen(side);
}

void ControllerEditorHost::CloseOverlayScreen()
{
    battleHost_.CloseOverlayScreen();
}

bool ControllerEditorHost::SendOrders()
{
    return battleHost_.SendOrders();
}

void ControllerEditorHost::Reached(BattleStage stage)
{
    battleHost_.Reached(stage);
}

void ControllerEditorHost::ShowRadioHint()
{
    battleHost_.ShowRadioHint();
}

void ControllerEditorHost::ToggleTimeLimitRequest()
{
    battleHost_.ToggleTimeLimitRequest();
}

void ControllerEditorHost::SendChatText(const PString& text)
{
    battleHost_.SendChatText(text);
}

bool ControllerEditorHost::InEditorMode()
{
    return battleHost_.InEditorMode();
}

void ControllerEditorHost::LeaveTestPlay()
{
    battleHost_.LeaveTestPlay();
}

void ControllerEditorHost::FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn,
                                                  float& probability, float& x, float& y)
{
    // The four references are outputs, passed straight through for battleHost_ to fill.
    battleHost_.FillReinforcementGroup(side, slot, arrivalTurn, probability, x, y);
}

FileServices& ControllerEditorHost::Files()
{
    return controller_.Files();
}

Battle* ControllerEditorHost::CurrentBattle()
{
    // Null does not prove that gBattle is empty: it may hold an object that is not a Battle.
    return dynamic_cast<Battle*>(gBattle);
}

Operation* ControllerEditorHost::CurrentOperation()
{
    return dynamic_cast<Operation*>(gOperation);
}

Battle* ControllerEditorHost::CreateBattle()
{
    // Not yet the current battle: the caller holds it until it goes to SetBattle, which makes it
    // the global one.
    return new Battle(&controller_);
}

Operation* ControllerEditorHost::CreateOperation()
{
    OperationServices* made = MakeOperation();
    auto* operation = dynamic_cast<Operation*>(made);
    // An operation of another type is of no use to the editor, and since only null is returned,
    // nobody else could free it. When nothing was made, the delete does nothing.
    if (operation == nullptr)
        delete made;
    return operation;
}

void ControllerEditorHost::SetBattle(Battle* battle)
{
    // Setting the current battle again must change nothing; without this test the battle would be
    // deleted and then stored as a dangling pointer.
    if (gBattle == battle)
        return;
    // The global owns its battle, so the old one is freed before it is replaced. Passing null just
    // removes the current battle.
    DeleteAndNull(gBattle);
    gBattle = battle;
}

void ControllerEditorHost::SetOperation(Operation* operation)
{
    // As in SetBattle: the same operation again must not be deleted, and a different one replaces
    // and frees the old.
    if (gOperation == operation)
        return;
    DeleteAndNull(gOperation);
    gOperation = operation;
}

bool ControllerEditorHost::ReloadViaTempFile()
{
    return controller_.ReloadViaTempFile();
}

void ControllerEditorHost::SaveGame(FileStream& stream)
{
    controller_.SaveGame(stream);
}

bool ControllerEditorHost::LoadGame(FileStream& stream, GameFileHeader* header)
{
    return controller_.LoadGame(stream, header);
}

void ControllerEditorHost::DeleteEditor()
{
    // The editor owns this host, so this object is gone once the delete returns. Nothing after
    // this line may use a member; the pointer being cleared is a global, not part of the host.
    DeleteAndNull(gScenarioEditor);
}

void ControllerEditorHost::CloseEditor(bool keep)
{
    controller_.CloseEditor(keep);
}

void ControllerEditorHost::StartQuickBattle()
{
    controller_.StartQuickBattle();
}

bool ControllerEditorHost::HostNetworkGame()
{
    return controller_.HostNetworkGame();
}

void ControllerEditorHost::EnterPurchasedBattle()
{
    controller_.EnterPurchasedBattle();
}
