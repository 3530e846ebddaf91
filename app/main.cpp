// The game binary: the SDL platform, then the program until it quits.
#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle_services.h"
#include "controller/game_subsystems.h"
#include "platform/backend.h"
#include "platform/memory.h"
#include "platform/sdl/create_sdl_backend.h"
#include "shell/application.h"
#include "view/game_battle_view.h"

int main()
{
    platform::PrepareHeap();
    platform::InstallBackend(platform::CreateSdlBackend());
    // Game files make units and battles; the battle answers the units' and
    // the map's questions, and the view what all three ask of the screen.
    InstallUnitAiHooks();
    InstallBattle();
    InstallOpponent();
    InstallView();
    int status = 0;
    {
        GameSubsystems subsystems;
        status = RunProgram(subsystems);
    }
    platform::InstallBackend(nullptr);
    return status;
}
