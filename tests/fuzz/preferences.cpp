// The preferences file lies beside the program, where anything may have
// written it. Any bytes must give options inside their ranges, and what was
// kept reads back the same once written again; nothing of a refused file is
// kept. What the display then does with the record is the display_record
// target's: starting the game's window for every input would cost a
// thousand times the reading tested here.
#include <cstdint>
#include <string>

#include "display/display_settings.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/game_options.h"
#include "platform/files.h"

namespace {

bool Read(const std::string& path, DisplaySettings& display, GameOptions& options)
{
    FileStream stream;
    if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain))
        return false;
    return ReadPreferences(&stream, display, options);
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
    return 0;
}
