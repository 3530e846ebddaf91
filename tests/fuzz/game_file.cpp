// Game files come from other players (scenarios, saved games, e-mail turns):
// any bytes, read as a plain, a packed or an e-mail file, must either load
// completely or be refused, never crash, hang or run away with memory. Each
// input is read with the game's own battle, operation, units and opponent
// memory. The seeds include the fixture battles, saved in each way the game
// stores a game, and the files the game-file tests write.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "ai/opponent_turn.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_services.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "controller/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/game_file.h"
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
    controller.SetOperation(nullptr);
    controller.SetBattle(nullptr);
}

// FUZZ_GAME_FILE_SEEDS=FOLDER writes every fixture battle there as the game
// stores it, packed with its header plain, plain, and as an e-mail turn
// (the events' gap before the battle, packed and armoured), and exits.
void WriteSeeds(GameController& controller, const char* folder)
{
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(GAME_BATTLE_FIXTURES)) {
        if (entry.path().extension() != ".vhx")
            continue;
        const std::string path = entry.path().string();
        const std::string stem = std::string(folder) + "/fixture_" + entry.path().stem().string();
        FileStream in;
        if (!in.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader) ||
            !controller.LoadGame(in, nullptr))
            std::exit(1);
        in.Close();
        fs::copy_file(path, stem + ".vhx", fs::copy_options::overwrite_existing);
        const int32_t linkType = controller.linkType;
        for (auto [suffix, mode] : {std::pair{"_plain.vhx", kFileModeWritePlain}, {"_mail.txt", kFileModeWriteMail}}) {
            const std::string name = stem + suffix;
            controller.linkType = mode == kFileModeWriteMail ? kLinkMail : linkType;
            FileStream out;
            if (!out.Open(platform::File::Create(name), name.c_str(), mode))
                std::exit(1);
            controller.SaveGame(out);
            if (!out.Close())
                std::exit(1);
        }
        controller.linkType = linkType;
        controller.SetOperation(nullptr);
        controller.SetBattle(nullptr);
    }
    std::exit(0);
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
    if (!loaded)
        return 0;
    InstallBattle();
    InstallOpponent();
    controller->ComputeWithoutGame(true);
    ResetUnitGlobals();
    if (const char* seeds = std::getenv("FUZZ_GAME_FILE_SEEDS"))
        WriteSeeds(*controller, seeds);
    for (int32_t mode : {kFileModeReadPlain, kFileModeReadPackedHeader, kFileModeReadMail})
        ReadAs(*controller, path, mode);
    SetBattleOpponentHooks(nullptr);
    SetUnitServices(nullptr);
    return 0;
}
