// Units come inside game files and turn files from other players: a list of
// any bytes must either read completely, with its links resolved, or be
// refused, never crash, hang or run away with memory. What reads is written
// back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/controller_services.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/game_helpers.h"
#include "platform/files.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kMostUnits = 64;

class FuzzOperation final : public OperationServices {
public:
    FuzzOperation() { units.Init(); }
    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(int32_t) override { return 0; }
    HandleList* ReinforcementGroupUnits(int32_t, int32_t) override { return nullptr; }
    HandleList units;
};

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = (std::filesystem::temp_directory_path() / "fuzz_unit_stream.bin").string();
    static const std::string out = (std::filesystem::temp_directory_path() / "fuzz_unit_stream.out").string();
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !WriteFile(in, data, size))
        return 0;
    SetUnitServices(nullptr);
    InstallUnitMaker();
    ResetUnitGlobals();
    FuzzOperation operation;
    gOperation = &operation;
    {
        FileStream stream;
        if (stream.Open(platform::File::OpenExisting(in, false), in.c_str(), kFileModeReadPlain)) {
            const int32_t count = stream.ReadByte();
            bool good = !stream.Failed() && count <= kMostUnits;
            for (int32_t i = 0; good && i < count; ++i) {
                BaseObject* unit = CreateUnitFromStream(stream);
                good = unit != nullptr;
                if (good)
                    operation.units.Append(unit);
            }
            for (int32_t i = 0; good && i < operation.units.Count(); ++i)
                good = operation.units.GetAs<Unit>(i)->ResolveStreamLinks(&operation);
            if (good) {
                FileStream written;
                if (written.Open(platform::File::Create(out), out.c_str(), kFileModeWritePlain)) {
                    written.WriteByte(static_cast<uint8_t>(count));
                    for (int32_t i = 0; i < operation.units.Count(); ++i)
                        operation.units.Get(i)->Write(written);
                    written.Close();
                }
            }
        }
    }
    operation.units.Clear(true);
    gOperation = nullptr;
    SetUnitMaker(nullptr);
    return 0;
}
