// The game binary: the SDL platform, then the program until it quits.
#include "platform/backend.h"
#include "platform/sdl/create_sdl_backend.h"
#include "shell/application.h"
#include "shell/subsystems.h"

int main()
{
    platform::InstallBackend(platform::CreateSdlBackend());
    Subsystems subsystems;
    int status = RunProgram(subsystems);
    platform::InstallBackend(nullptr);
    return status;
}
