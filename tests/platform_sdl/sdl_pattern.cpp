// Shows a test pattern through the SDL backend and holds it on screen until
// the screenshot is taken. Arguments: the file to create once the pattern is
// shown, and the file whose appearance ends the program. With --fatal it
// ends the program through the backend's fatal exit instead.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/sdl/create_sdl_backend.h"

namespace {

using platform::Size;

constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kYellow = 0xFFE0;

void FillRect(platform::Surface16& s, int left, int top, int right, int bottom, uint16_t colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            s.Row(y)[x] = colour;
}

int Fail(int status, const char* what)
{
    std::fprintf(stderr, "sdl_pattern: %s\n", what);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InstallBackend(platform::CreateSdlBackend());
    platform::Backend& backend = *platform::gBackend;
    if (argc == 2 && std::string_view(argv[1]) == "--fatal") {
        backend.FatalExit("Impossible d'initialiser les graphiques DirectX \xE9");
        return 0;
    }
    if (argc != 3)
        return Fail(2, "usage: sdl_pattern READY-FILE DONE-FILE | --fatal");

    Size desktop = backend.DesktopSize();
    if (desktop.width < 640 || desktop.height < 480)
        return Fail(3, "no desktop size");
    if (!backend.OpenWindow("Varnholt \xE9preuve"))
        return Fail(3, "no window");
    // The second largest mode, so that the picture is scaled up to the window.
    auto modes = backend.DisplayModes();
    Size mode = modes.size() > 1 ? modes[modes.size() - 2] : modes.back();
    if (!backend.SetDisplayMode(mode))
        return Fail(4, "no display mode");

    platform::AudioDevice& audio = backend.Audio();
    if (!audio.Open())
        return Fail(5, "no audio device");
    int mixes = 0;
    audio.SetMixer([&mixes](int16_t*, int) { ++mixes; });
    backend.Beep();

    // Frame 1 is yellow; frame 2, the pattern, is what must show.
    FillRect(backend.BackSurface(), 0, 0, mode.width, mode.height, kYellow);
    backend.Flip();
    auto& back = backend.BackSurface();
    int w = mode.width, h = mode.height;
    FillRect(back, 0, 0, w / 2, h / 2, kRed);
    FillRect(back, w / 2, 0, w, h / 2, kGreen);
    FillRect(back, 0, h / 2, w / 2, h, kBlue);
    FillRect(back, w / 2, h / 2, w, h, kWhite);
    backend.Flip();
    if (backend.BackSurface().Row(0)[0] != kYellow)
        return Fail(6, "the back buffer does not hold the frame before last");

    // Blue at half strength: the gamma ramp must reach the screen.
    platform::GammaRamp ramp = platform::GammaRamp::Identity();
    ramp.blue[255] = 0x8000;
    backend.SetGammaRamp(ramp);

    backend.SetCursorPosition({10, 10});
    std::FILE* ready = std::fopen(argv[1], "w");
    if (!ready)
        return Fail(2, "cannot write the ready file");
    std::fclose(ready);

    bool warped = false;
    uint32_t start = platform::TickCount();
    while (!std::filesystem::exists(argv[2])) {
        if (platform::TickCount() - start > 20000)
            return Fail(7, "no screenshot taken");
        platform::Input in = backend.TakeInput(true);
        if (in.kind == platform::InputKind::kMessage && in.message.kind == platform::MessageKind::kCloseRequest)
            return Fail(7, "closed");
        warped = warped || backend.CursorPosition() == platform::Point{10, 10};
        backend.Present();
        platform::Delay(20);
    }
    if (!warped)
        return Fail(8, "the cursor did not move to the warp target");
    {
        platform::AudioLock lock(audio);
        if (mixes == 0 || audio.PlayPosition() == 0)
            return Fail(9, "the audio device never ran");
    }
    platform::InstallBackend(nullptr);
    return 0;
}
