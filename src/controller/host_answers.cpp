// The controller's answers to its battles and its editor, beyond those that
// are its own steps of the game under the same name.
#include "battle/battle.h"
#include "battle/operation.h"
#include "editor/scenario_editor.h"
#include "controller/game_controller.h"
#include "foundation/base_object.h"
#include "shell/application.h"

void GameController::ShowPasswordPanel()
{
    if (screens_ != nullptr)
        screens_->ShowPasswordPanel();
}

void GameController::ShowBriefing(int32_t side, int32_t continueCommand)
{
    if (screens_ != nullptr)
        screens_->ShowBriefing(side, true, true, continueCommand, true);
}

void GameController::Reached(BattleStage stage)
{
    // The battle reports its stages whatever the link is. The steps test for a network link
    // themselves, though NetworkResultsShown marks the session as ended before it does so.
    switch (stage) {
    case BattleStage::kScreenOpened:
        NetworkBattleScreenOpened();
        break;
    case BattleStage::kSetupEnded:
        NetworkSetupEnded();
        break;
    case BattleStage::kPlaybackEnded:
        NetworkPlaybackEnded();
        break;
    case BattleStage::kResultsShown:
        NetworkResultsShown();
        break;
    }
}

void GameController::ToggleDisplayMode(bool threeD)
{
    if (gApplication != nullptr)
        gApplication->ToggleDisplayMode(threeD);
}

bool GameController::IsThreeDMode()
{
    return gApplication != nullptr && gApplication->IsThreeDMode();
}

void GameController::RequestQuit()
{
    if (gApplication != nullptr)
        gApplication->RequestQuit();
}

int32_t GameController::ProcessorSpeed()
{
    return gApplication != nullptr ? gApplication->ProcessorSpeed() : 0;
}

void GameController::ResetActivityCounter(bool flag)
{
    if (gApplication != nullptr)
        gApplication->ResetActivityCounter(flag);
}

bool GameController::InEditorMode()
{
    return gScenarioEditor != nullptr && gScenarioEditor->InEditorMode();
}

void GameController::LeaveTestPlay()
{
    if (gScenarioEditor != nullptr)
        gScenarioEditor->Leave();
}

void GameController::FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability,
                                            float& x, float& y)
{
    if (gScenarioEditor != nullptr)
        gScenarioEditor->FillReinforcementGroup(side, slot, arrivalTurn, probability, x, y);
}

// SetBattle, SetOperation and SetEditor delete the object they replace, so a pointer handed to
// them belongs to the controller from then on.
Battle* gBattle = nullptr;
Operation* gOperation = nullptr;
ScenarioEditor* gScenarioEditor = nullptr;

ScenarioEditor* GameController::CurrentEditor() const
{
    return gScenarioEditor;
}

void GameController::SetEditor(ScenarioEditor* editor)
{
    // Setting the editor already in force must not delete it, as the same pointer is stored again
    // below. A null editor closes the current one.
    if (editor != gScenarioEditor)
        delete gScenarioEditor;
    gScenarioEditor = editor;
}

Battle* GameController::CurrentBattle()
{
    return gBattle;
}

Operation* GameController::CurrentOperation()
{
    return gOperation;
}

EditorInForce GameController::EditorState()
{
    // Without an editor the fields keep the defaults of EditorInForce.
    EditorInForce editor;
    if (gScenarioEditor != nullptr) {
        editor.open = true;
        editor.editorProper = gScenarioEditor->InEditorMode();
        editor.battleInControl = gScenarioEditor->HasHandedControlToBattle();
    }
    return editor;
}

// Swaps the current battle without deleting either one. Nothing here refers to the returned battle
// any more, so the caller has to keep it, put it back or delete it.
Battle* GameController::ExchangeBattle(Battle* battle)
{
    Battle* before = CurrentBattle();
    gBattle = battle;
    return before;
}

// The new battle answers to this controller but is not yet the current one; SetBattle or
// ExchangeBattle makes it so.
Battle* GameController::CreateBattle()
{
    return new Battle(this);
}

Operation* GameController::CreateOperation()
{
    return new Operation;
}

void GameController::SetBattle(Battle* battle)
{
    // The battle already in force is left alone; going on would delete it and then store the
    // dangling pointer.
    if (gBattle == battle)
        return;
    DeleteAndNull(gBattle);
    gBattle = battle;
}

// Takes ownership as SetBattle does, with the same guard against deleting the operation just
// handed in. Passing null deletes the current operation and leaves none.
void GameController::SetOperation(Operation* operation)
{
    if (gOperation == operation)
        return;
    DeleteAndNull(gOperation);
    gOperation = operation;
}

void GameController::DeleteEditor()
{
    DeleteAndNull(gScenarioEditor);
}
