// Recorded events come inside saved games, e-mail turns and TCP/IP results
// from other machines: a list of any bytes must either read completely or
// be refused with nothing left in the list, never crash, hang or run away
// with memory. What reads is sorted as the playback does and written back.
#include <cstdint>

#include "battle/battle.h"
#include "battle/battle_events.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "parts_in_force.h"
#include "platform/files.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// A few units of each layout the records depend on.
void AddUnits(HandleList& units)
{
    const int32_t infantry[] = {0, 3, 11};  // headquarters, squad, machine-gun team
    for (int32_t type : infantry) {
        auto* unit = new Infantry;
        unit->InitFromType(type, 0, 2, 100.0f, 100.0f, 0.0f);
        units.Append(unit);
    }
    auto* tank = new Vehicle;
    tank->InitFromType(10, 0, 2, 200.0f, 100.0f, 0.0f);
    units.Append(tank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("fuzz_event_list");
    static const FuzzInputFile output("fuzz_event_list_out");
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !input.Write(data, size))
        return 0;
    const std::string& in = input.Path();
    const std::string& out = output.Path();
    SetUnitServices(nullptr);
    ResetUnitGlobals();
    Battle battle;
    battle.Clear();
    AddUnits(battle.units);
    TestParts parts(&battle);
    {
        BattleEventList events;
        FileStream stream;
        if (stream.Open(platform::File::OpenExisting(in, false), in.c_str(), kFileModeReadPlain)) {
            events.Read(stream);
            if (stream.Failed() && events.Count() != 0)
                __builtin_trap();
            if (!stream.Failed()) {
                events.SortForPlayback();
                (void)events.LastEventTick(false);
                FileStream written;
                if (written.Open(platform::File::Create(out), out.c_str(), kFileModeWritePlain)) {
                    events.Write(written);
                    written.Close();
                }
            }
        }
    }
    return 0;
}
