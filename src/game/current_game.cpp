#include "game/controller_services.h"

// The controller owns these; they are defined down here because the battle's
// record of what is in force, for programs without a controller, reads them.
BattleServices* gBattle = nullptr;
OperationServices* gOperation = nullptr;
