// The display record of the preferences file, whatever bytes it holds:
// the display selection restores it, offers it for testing or refuses it,
// and the screen never takes a size that the machine does not offer. Each
// input starts the game's window, which costs far more than reading the
// file (the preferences target): the record is the input's first bytes,
// and its last byte picks the desktop. One backend serves every input, put
// back as a new one would be: under the address sanitizer each large buffer
// freshly mapped costs more than the start-up's own work, and a new backend
// maps its colour table and its copy of the screen again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "display/display_selection.h"
#include "display/display_settings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "shell/subsystems.h"

namespace {

// The game as the display sees it: the record from the file.
class StoredGame : public GameClient {
public:
    explicit StoredGame(const DisplaySettings& stored) : stored_(stored) {}
    void GetDisplayChoice(DisplaySettings& settings) override { settings = stored_; }

private:
    DisplaySettings stored_;
};

class SelectionSubsystems : public Subsystems {
public:
    TextureService* CreateTextureCache() override { return new TextureCache; }
    DisplayService* CreateDisplay() override { return new DisplaySelection; }
};

bool Offered(platform::Backend& backend, platform::Size size)
{
    if (size == backend.DesktopSize())
        return true;
    for (platform::Size mode : backend.DisplayModes())
        if (mode == size)
            return true;
    return false;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What a start-up may leave in the backend and the next one would see, as a
// new backend has it; the display itself goes with the application. The
// gamma ramp stays: it only colours the frames shown, and no start-up reads
// it back.
platform::HeadlessBackend& FreshBackend(platform::Size desktop)
{
    static platform::HeadlessBackend& backend = platform::InstallHeadlessBackend(desktop);
    backend.SetDesktopSize(desktop);
    platform::UseVirtualClock(true, 0);
    backend.SetCursorPosition({});
    backend.ShowCursor(true);
    return backend;
}

}  // namespace

// The sanitizer clears the shadow of each large buffer by mapping fresh
// pages over it, a system call that costs more than writing them here.
extern "C" const char* __asan_default_options()
{
    return "clear_shadow_mmap_threshold=1073741824";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DisplaySettings display;
    std::memcpy(display.bytes, data, std::min<size_t>(size, DisplaySettings::kSize));
    // The screen's buffers are fresh memory each input and cost by their
    // size: beside a desktop whose three modes meet every rule of the
    // candidates' order, the smallest, where the one mode is the last hope.
    const platform::Size desktops[] = {{1024, 768}, {640, 480}};
    const platform::Size desktop = desktops[size > 0 ? data[size - 1] % 2 : 0];
    platform::HeadlessBackend& backend = FreshBackend(desktop);
    gFirstDisplaySetUp = 1;
    gPendingDisplayChange = 0;
    gHoverPane = nullptr;
    {
        SelectionSubsystems subsystems;
        auto app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        if (success) {
            app->StartGame(new StoredGame(display));
            app->MainLoopStep();
            // No size at all once a fatal error let the display go.
            const platform::Size shown = backend.DisplaySize();
            Check((shown.width == 0 && shown.height == 0) || Offered(backend, shown));
        }
    }
    // Freed by the input that made them, so that libFuzzer suspects no leak
    // and runs the input again.
    backend.ForgetFatalMessages();
    return 0;
}
