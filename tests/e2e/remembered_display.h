#pragma once
// The preferences of a start after the first: the display of this size was
// accepted then, so that no display test is put up; the options are at their
// defaults.
#include <cstdint>
#include <string>

#include "display/display_selection.h"
#include "display/display_settings.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "game/game_options.h"

namespace e2e {

// Writes the preferences file into the program folder; false when it cannot.
inline bool WriteRememberedDisplay(const std::string& folder, int32_t width, int32_t height)
{
    DisplayChoice choice;
    choice.threeDRemembered = true;
    choice.devicePrimary = true;
    choice.direct3DId = kPlatformDevice3DId;
    choice.width3D = width;
    choice.height3D = height;
    DisplaySettings record;
    EncodeDisplayChoice(choice, record);
    GameOptions options;
    SetDefaultOptions(options);
    FileServices files;
    files.SetProgramFolder(PString255(folder));
    FileStream* file = files.OpenProgramFile("Varnholt Pradix Prefs", false);
    if (file == nullptr)
        return false;
    WritePreferences(*file, record, options);
    bool written = file->Close();
    delete file;
    return written;
}

}  // namespace e2e
