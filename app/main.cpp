// The game binary. So far it only starts on the SDL backend and exits.
#include "platform/backend.h"
#include "platform/sdl/create_sdl_backend.h"

int main()
{
    platform::InstallBackend(platform::CreateSdlBackend());
    platform::InstallBackend(nullptr);
    return 0;
}
