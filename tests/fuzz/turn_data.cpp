// Turn data comes from the other machine of a network game every turn: any
// bytes must either read completely, units and links resolved, or be
// refused, never crash, hang or run away with memory. What reads is written
// back.
#include <cstdint>
#include <string>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/current_game.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "platform/files.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("fuzz_turn_data");
    static const FuzzInputFile output("fuzz_turn_data_out");
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !input.Write(data, size))
        return 0;
    InstallBattle();
    ResetUnitGlobals();
    for (bool ownData : {false, true}) {
        auto* battle = new Battle;
        battle->Clear();
        battle->cleared = false;
        gBattle = battle;
        bool read = false;
        {
            FileStream stream;
            if (stream.Open(platform::File::OpenExisting(input.Path(), false), input.Path().c_str(),
                            kFileModeReadPlain)) {
                battle->ReadTurnData(stream, ownData);
                read = !stream.Failed();
            }
        }
        if (read) {
            FileStream stream;
            if (stream.Open(platform::File::Create(output.Path()), output.Path().c_str(), kFileModeWritePlain)) {
                battle->WriteTurnData(stream);
                stream.Close();
            }
        }
        DeleteAndNull(gBattle);
    }
    SetUnitServices(nullptr);
    return 0;
}
