#include "game/game_options.h"

#include <algorithm>
#include <cstring>

#include "foundation/file_stream.h"

PString31 gPreferencesFileName;
PString31 gScenariosFolder;
PString31 gSavedGamesFolder;
PString31 gMailFolder;

namespace {

struct OptionRule {
    int8_t defaultValue;
    int8_t low;
    int8_t high;
};

// Bytes 0 to 20; the address bytes that follow take any value.
constexpr OptionRule kRules[] = {
    {2, 0, 2},  // sound
    {0, 0, 1},  // unit bases
    {2, 0, 3},  // trees
    {1, 0, 1},  // third man
    {2, 0, 4},  // unit scale
    {0, 0, 1},  // hide roofs
    {0, 0, 0},  // reserved
    {0, 0, 3},  // routes and lines of fire
    {1, 0, 1},  // camera shake
    {0, 0, 4},  // horizon
    {2, 0, 2},  // tactical uncertainty
    {1, 0, 1},  // free deployment
    {1, 0, 2},  // weather
    {0, 0, 1},  // status labels
    {1, 0, 1},  // damage texts
    {2, 0, 2},  // smoke
    {1, 0, 1},  // landmarks
    {1, 0, 1},  // see-through buildings
    {2, 0, 4},  // gamma
    {1, 0, 1},  // intro movie
    {0, 0, 1},  // orbit
};
constexpr int kRuledBytes = static_cast<int>(std::size(kRules));

}  // namespace

void SetDefaultOptions(GameOptions& options)
{
    std::memset(options.bytes, 0, GameOptions::kSavedBytes);
    for (int i = 0; i < kRuledBytes; ++i)
        options.bytes[i] = kRules[i].defaultValue;
}

void SetStartOptions(GameOptions& options)
{
    options[kOptionCameraAngle] = 0;
    options[kOptionZoom] = 1;
    options[kOptionVictoryFlags] = 1;
    options[kOptionExitZone] = 1;
    options[kOptionVehicles] = 1;
    options[kOptionReserved] = 0;
}

void ClampSavedOptions(GameOptions& options)
{
    for (int i = 0; i < kRuledBytes; ++i)
        options.bytes[i] = std::clamp(options.bytes[i], kRules[i].low, kRules[i].high);
}

bool ReadPreferences(FileStream* file, DisplaySettings& display, GameOptions& options)
{
    uint8_t bytes[kPreferencesFileSize] = {};
    bool taken = false;
    if (file != nullptr) {
        file->ReadBytes(bytes, sizeof bytes);
        // A short file reads as zeros past its end and fails the stream.
        taken = !file->Failed() && bytes[0] == 0;
    }
    if (taken) {
        std::memcpy(display.bytes, bytes + 1, DisplaySettings::kSize);
        std::memcpy(options.bytes, bytes + 1 + DisplaySettings::kSize, GameOptions::kSavedBytes);
        ClampSavedOptions(options);
    } else {
        // Nothing of a damaged file is kept: the display test runs again.
        display = DisplaySettings{};
        SetDefaultOptions(options);
    }
    SetStartOptions(options);
    return taken;
}

void WritePreferences(FileStream& file, const DisplaySettings& display, const GameOptions& options)
{
    file.WriteByte(0);
    // The record goes out as it lies in memory: its own layout is little-endian.
    file.WriteBytes(display.bytes, DisplaySettings::kSize);
    file.WriteBytes(options.bytes, GameOptions::kSavedBytes);
}
