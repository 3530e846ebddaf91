#include "game/controller_services.h"

// The controller owns these; they are defined down here because the libraries below it still read them.
BattleServices* gBattle = nullptr;
OperationServices* gOperation = nullptr;
EditorServices* gScenarioEditor = nullptr;
