// Units come inside game files and turn files from other players: a list of
// any bytes must either read completely, with its links resolved, or be
// refused, never crash, hang or run away with memory. What reads is written
// back.
#include <cstdint>

#include "fuzz_input_file.h"
#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "platform/files.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/unit_roster.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kMostUnits = 64;

// The operation the units are read into: their links are numbered in its
// list, which is the current one.
class FuzzOperation final : public NullUnitServices, public UnitRoster {
public:
    FuzzOperation() { units.Init(); }
    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(SideIndex) override { return 0; }
    HandleList* ReinforcementGroupUnits(SideIndex, int32_t) override { return nullptr; }

    HandleList* CurrentUnitList() override { return &units; }
    UnitRoster* CurrentRoster() override { return this; }
    UnitRoster* OperationRoster() override { return this; }
    bool OperationExists() override { return true; }
    HandleList* OperationUnitList() override { return &units; }

    HandleList units;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("fuzz_unit_stream");
    static const FuzzInputFile output("fuzz_unit_stream_out");
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !input.Write(data, size))
        return 0;
    const std::string& in = input.Path();
    const std::string& out = output.Path();
    ResetUnitGlobals();
    FuzzOperation operation;
    SetUnitServices(&operation);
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
    SetUnitServices(nullptr);
    return 0;
}
