#pragma once
// The battle and operation the game has in force. The game controller owns
// them; they are declared down here because the battle's record of what is
// in force, for programs without a controller, reads them.

class Battle;
class Operation;

extern Battle* gBattle;
extern Operation* gOperation;
