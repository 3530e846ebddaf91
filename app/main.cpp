// The game binary: the SDL platform, then the program until it quits.
#include "game/game_subsystems.h"
#include "platform/backend.h"
#include "platform/sdl/create_sdl_backend.h"
#include "shell/application.h"

int main()
{
    platform::InstallBackend(platform::CreateSdlBackend());
    int status = 0;
    {
        GameSubsystems subsystems;
        status = RunProgram(subsystems);
    }
    platform::InstallBackend(nullptr);
    return status;
}
