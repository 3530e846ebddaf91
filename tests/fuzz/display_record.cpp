// The display record of the preferences file, whatever bytes it holds:
// the display selection restores it, offers it for testing or refuses it,
// and the screen never takes a size that the machine does not offer. Each
// input starts the game's window, which costs far more than reading the
// file (the preferences target): the record is the input's first bytes,
// and its last byte picks the desktop.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The start-up measures the processor for a tenth of a second of real
    // time; on the virtual clock it is a fixed number of steps.
    static const bool virtualClock = (platform::UseVirtualClock(true, 1000000), true);
    (void)virtualClock;
    DisplaySettings display;
    std::memcpy(display.bytes, data, std::min<size_t>(size, DisplaySettings::kSize));
    const platform::Size desktops[] = {{1024, 768}, {800, 600}};
    const platform::Size desktop = desktops[size > 0 ? data[size - 1] % 2 : 0];
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend(desktop);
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
    platform::InstallBackend(nullptr);
    return 0;
}
