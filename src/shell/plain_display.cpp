/*
 * Takes the last 2D mode the platform backend lists and passes its size on to the application; a
 * true result means that the set-up failed.
 */
#include "shell/plain_display.h"

#include "platform/backend.h"
#include "shell/application.h"

bool PlainDisplay::SelectDisplayDevice()
{
    gApplication->SetThreeDMode(false);
    return SetUp2DDisplay();
}

bool PlainDisplay::SetUp2DDisplay()
{
    platform::Backend& backend = *platform::gBackend;
    auto modes = backend.DisplayModes();
    // Emptiness is tested first, since back() needs at least one mode.
    if (modes.empty() || !backend.SetDisplayMode(modes.back())) {
        backend.FatalExit("Impossible d'initialiser les graphiques DirectX");
        return true;
    }
    gApplication->SetScreenSize(modes.back().width, modes.back().height);
    gApplication->ReadPixelFormat();
    return false;
}

void PlainDisplay::SwitchDisplayMode(bool accepted, bool)
{
    // 3D mode goes off even when the switch was refused.
    gApplication->SetThreeDMode(false);
    if (!accepted)
        return;
    gApplication->FinishDisplaySetUp();
    gApplication->AddDirtyPane(gApplication->RootPane());
}

void PlainDisplay::ReleaseDisplay(bool)
{
    platform::gBackend->ReleaseDisplay();
}
