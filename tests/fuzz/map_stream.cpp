// A battle map comes from game files and turn files: any bytes must either
// load completely or be refused, never crash, hang or run away with memory.
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "platform/files.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_map_stream");
    if (!file.Write(data, size))
        return 0;
    const std::string& path = file.Path();
    NullMapServices services;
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
