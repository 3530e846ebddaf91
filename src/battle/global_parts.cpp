// The battle and operation in force as the program's globals hold them:
// what answers until a game installs itself, and what the tools and tests
// that compute without a game keep using.
#include <typeinfo>

#include "battle/battle.h"
#include "battle/current_parts.h"
#include "battle/operation.h"
#include "game/controller_services.h"

namespace {

class GlobalParts final : public CurrentParts {
public:
    // Battle and Operation are final: the exact type tells them apart
    // without a cast's search of the hierarchy.
    Battle* CurrentBattle() override
    {
        return gBattle != nullptr && typeid(*gBattle) == typeid(Battle) ? static_cast<Battle*>(gBattle) : nullptr;
    }

    Operation* CurrentOperation() override
    {
        return gOperation != nullptr && typeid(*gOperation) == typeid(Operation) ? static_cast<Operation*>(gOperation)
                                                                                 : nullptr;
    }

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
