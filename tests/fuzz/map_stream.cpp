// A battle map comes from game files and turn files: any bytes must either
// load completely or be refused, never crash, hang or run away with memory.
#include "foundation/file_stream.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = (std::filesystem::temp_directory_path() / "fuzz_map_stream.bin").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    MapServices services;
    SetMapServices(&services);
    {
        FileStream stream;
        if (stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain)) {
            BattleMap map;
            map.Load(&stream);
        }
    }
    SetMapServices(nullptr);
    return 0;
}
