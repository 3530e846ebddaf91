// The game binary: the SDL platform, then the program until it quits.
#include "ai/unit_path.h"
#include "game/game_subsystems.h"
#include "platform/backend.h"
#include "platform/sdl/create_sdl_backend.h"
#include "shell/application.h"
#include "units/unit_factory.h"
#include "units/unit_services.h"

int main()
{
    platform::InstallBackend(platform::CreateSdlBackend());
    // The units answer the map's questions about them until a battle
    // installs its own services.
    SetUnitServices(nullptr);
    InstallUnitMaker();
    InstallPathSearchHooks();
    int status = 0;
    {
        GameSubsystems subsystems;
        status = RunProgram(subsystems);
    }
    platform::InstallBackend(nullptr);
    return status;
}
