// The battle and operation in force as the program's globals hold them:
// what answers until a game installs itself, and what the tools and tests
// that compute without a game keep using.
#include "battle/battle.h"
#include "battle/current_parts.h"
#include "battle/operation.h"
#include "game/current_game.h"

namespace {

class GlobalParts final : public CurrentParts {
public:
    Battle* CurrentBattle() override { return gBattle; }
    Operation* CurrentOperation() override { return gOperation; }

    // The editor belongs to the game: without one installed, none is open.
    EditorInForce EditorState() override { return {}; }

    Battle* ExchangeBattle(Battle* battle) override
    {
        Battle* before = CurrentBattle();
        gBattle = battle;
        return before;
    }
};

GlobalParts gGlobalParts;

}  // namespace

CurrentParts& GlobalCurrentParts()
{
    return gGlobalParts;
}
