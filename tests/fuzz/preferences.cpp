// The preferences file lies beside the program, where anything may have
// written it. Any bytes must give options inside their ranges (what was kept
// reads back the same once written again) and a display record that the
// display selection restores, offers for testing or refuses: the screen
// never takes a size that the machine does not offer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_selection.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/game_options.h"
#include "platform/backend.h"
#include "platform/files.h"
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

bool Read(const std::string& path, DisplaySettings& display, GameOptions& options)
{
    FileStream stream;
    if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain))
        return false;
    return ReadPreferences(&stream, display, options);
}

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
    static const FuzzInputFile file("fuzz_preferences");
    if (!file.Write(data, size))
        return 0;
    DisplaySettings display;
    GameOptions options;
    const bool taken = Read(file.Path(), display, options);
    if (!taken) {
        // Nothing of a refused file is kept.
        for (uint8_t b : display.bytes)
            Check(b == 0);
    }

    {
        FileStream stream;
        Check(stream.Open(platform::File::Create(file.Path()), file.Path().c_str(), kFileModeWritePlain));
        WritePreferences(stream, display, options);
        stream.Close();
    }
    DisplaySettings displayAgain;
    GameOptions optionsAgain;
    Check(Read(file.Path(), displayAgain, optionsAgain));
    for (int i = 0; i < DisplaySettings::kSize; ++i)
        Check(displayAgain.bytes[i] == display.bytes[i]);
    for (int i = 0; i < GameOptions::kSize; ++i)
        Check(optionsAgain.bytes[i] == options.bytes[i]);

    // The record on a desktop the last byte picks.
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
