#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "foundation/remembered_display.h"

class FileStream;

// The byte of each option in GameOptions.
enum GameOption : int32_t {
    kOptionSound = 0,            // 0 off, 1 on, 2 on with ambient sounds
    kOptionUnitBases = 1,
    kOptionTrees = 2,            // 0 none, 1 sparse, 2 moderate, 3 full
    kOptionThirdMan = 3,
    kOptionUnitScale = 4,        // 0 realistic, 1..4 enlarged
    kOptionHideRoofs = 5,
    kOptionReserved = 6,
    kOptionRouteLines = 7,       // 0 neither, 1 routes, 2 lines of fire, 3 both
    kOptionCameraShake = 8,
    kOptionHorizon = 9,          // 0 unlimited, n: (n + 1) x 500 m
    kOptionUncertainty = 10,     // 0 none, 1 partial, 2 full
    kOptionFreeDeployment = 11,
    kOptionWeather = 12,         // 0 none, 1 partial, 2 full
    kOptionStatusLabels = 13,
    kOptionDamageTexts = 14,
    kOptionSmoke = 15,           // 0 none, 1 fast, 2 high quality
    kOptionLandmarks = 16,
    kOptionSeeThroughBuildings = 17,
    kOptionGamma = 18,           // 0..4
    kOptionIntroMovie = 19,
    kOptionOrbit = 20,
    kOptionOpponentAddress = 21, // four bytes, one per part of the address
    kOptionCameraAngle = 40,     // -10..2
    kOptionZoom = 41,            // 1, 2, 4, 8
    kOptionVictoryFlags = 42,
    kOptionExitZone = 43,
    kOptionVehicles = 44,
};

// The player's options: signed bytes, of which the first kSavedBytes live in
// the preferences file and the rest are set afresh at every start.
struct GameOptions {
    static constexpr int kSize = 45;
    static constexpr int kSavedBytes = 40;

    int8_t bytes[kSize] = {};

    int8_t& operator[](int32_t option) { return bytes[option]; }
    int8_t operator[](int32_t option) const { return bytes[option]; }
};

// The preferences file: a zero byte, the display settings record as it lies
// in memory, the saved option bytes.
constexpr int kPreferencesFileSize = 1 + DisplaySettings::kSize + GameOptions::kSavedBytes;

// The saved bytes at their defaults (the rest of the file's bytes zero).
void SetDefaultOptions(GameOptions& options);
// The bytes that every start sets whatever the file held.
void SetStartOptions(GameOptions& options);
// Brings every saved byte with a meaning into its range.
void ClampSavedOptions(GameOptions& options);

// Reads a preferences file (null: none). A file that is missing, shorter
// than a whole one, unreadable or whose first byte is not 0 gives the
// defaults and no remembered display; otherwise its record and options,
// clamped. The start bytes are set in either case. True when the file was
// taken.
bool ReadPreferences(FileStream* file, DisplaySettings& display, GameOptions& options);
void WritePreferences(FileStream& file, const DisplaySettings& display, const GameOptions& options);

// The names loaded at start-up from the string table: the preferences file
// and the three folders of the program folder.
extern PString31 gPreferencesFileName;
extern PString31 gScenariosFolder;
extern PString31 gSavedGamesFolder;
extern PString31 gMailFolder;
