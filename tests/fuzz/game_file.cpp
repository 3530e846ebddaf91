// Game files come from other players (scenarios, saved games, e-mail turns):
// any bytes, read as a plain, a packed or an e-mail file, must either load
// completely or be refused, never crash, hang or run away with memory. Each
// input is read twice: with the game's own battle and units, and with the
// test fakes of the battle, operation and opponent memory, which read the
// way the real ones must (bounded counts, a short file fails the stream).
#include <cstdint>
#include <string>

#include "../game/game_file_fakes.h"
#include "battle/battle_services.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/controller_services.h"
#include "game/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/game_file.h"
#include "platform/files.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

void ReadAs(GameController& controller, const std::string& path, int32_t mode)
{
    FileStream stream;
    if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), mode))
        return;
    GameFileHeader header;
    if (controller.LoadGame(stream, &header)) {
        stream.Rewind();
        stream.ClearError();
        controller.LoadGame(stream, nullptr);
    }
    DeleteAndNull(gOperation);
    DeleteAndNull(gBattle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_game_file");
    if (!file.Write(data, size))
        return 0;
    const std::string& path = file.Path();
    static GameController* controller = new GameController(nullptr, nullptr);
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (loaded) {
        // The real battle; operations are not built yet, so the fake reads
        // them.
        InstallBattle();
        SetBattleMakers(MakeBattleWithoutController, gametest::MakeStreamingOperation);
        ResetUnitGlobals();
        for (int32_t mode : {kFileModeReadPlain, kFileModeReadPackedHeader, kFileModeReadMail})
            ReadAs(*controller, path, mode);
        SetUnitServices(nullptr);
    }
    gametest::InstallStreamingMakers();
    for (int32_t mode : {kFileModeReadPlain, kFileModeReadPackedHeader, kFileModeReadMail})
        ReadAs(*controller, path, mode);
    gametest::RemoveStreamingMakers();
    return 0;
}
