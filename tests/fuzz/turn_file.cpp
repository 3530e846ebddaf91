// A turn file comes from the other machine of a network or e-mail game and
// is merged into the battle on the screen: any bytes must either merge or be
// refused, never crash, hang or run away with memory, and a refused file
// must leave the battle exactly as it was. The battle is the duel fixture.
//
// The seeds are the duel's own turn files: FUZZ_TURN_FILE_SEEDS=FOLDER
// writes them there (a plain turn file and a result with its events) and
// exits. FUZZ_TURN_DATA_SEEDS=FOLDER writes the turn data of every fixture
// battle there instead, the seeds of the turn-data target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/current_game.h"
#include "controller/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "platform/files.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

const FuzzInputFile& Scratch()
{
    static const FuzzInputFile file("fuzz_turn_file_scratch");
    return file;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a writer puts in a plain file, as bytes.
template <class Writer>
std::vector<uint8_t> Written(Writer write)
{
    const std::string& path = Scratch().Path();
    FileStream stream;
    if (!stream.Open(platform::File::Create(path), path.c_str(), kFileModeWritePlain))
        return {};
    write(stream);
    stream.Close();
    return ReadAll(path);
}

// A fixture's battle part, loaded through the game's own reader.
std::vector<uint8_t> LoadFixtureBattle(const std::string& name)
{
    const std::string path = std::string(GAME_BATTLE_FIXTURES) + "/" + name;
    // Kept for the process's life, as the program keeps its own.
    static GameController* controller = new GameController(nullptr, nullptr);
    controller->ComputeWithoutGame(true);
    FileStream stream;
    std::vector<uint8_t> written;
    if (stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader) &&
        controller->LoadGame(stream, nullptr) && Battle::Current() != nullptr) {
        Battle* battle = Battle::Current();
        written = Written([&](FileStream& s) { battle->Write(s); });
    }
    stream.Close();
    DeleteAndNull(gBattle);
    return written;
}

const std::vector<uint8_t>& FixtureBattle()
{
    static const std::vector<uint8_t> bytes = LoadFixtureBattle("duel.vhx");
    return bytes;
}

// A new current battle read from battle bytes; null when it fails.
Battle* BattleFrom(const std::vector<uint8_t>& bytes)
{
    const std::string& path = Scratch().Path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto* battle = new Battle;
    gBattle = battle;
    FileStream stream;
    bool read = false;
    if (stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain)) {
        battle->LoadOrCreate(&stream, nullptr);
        read = !stream.Failed();
    }
    if (!read)
        DeleteAndNull(gBattle);
    return Battle::Current();
}

Battle* FreshBattle()
{
    return BattleFrom(FixtureBattle());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteSeeds(const char* folder)
{
    Battle* battle = FreshBattle();
    if (battle == nullptr)
        std::exit(1);
    battle->setupPhase = false;
    const std::vector<uint8_t> plain = Written([&](FileStream& s) {
        battle->WriteTurnData(s);
        s.WriteByte(0);
    });
    battle->RunActionPhase(true, false);
    const std::vector<uint8_t> result = Written([&](FileStream& s) {
        battle->WriteTurnData(s);
        s.WriteByte(1);
        battle->WriteEvents(s);
    });
    WriteFile(std::string(folder) + "/plain", plain);
    WriteFile(std::string(folder) + "/result", result);
    DeleteAndNull(gBattle);
    std::exit(0);
}

// The turn data of every fixture battle, the seeds of the turn-data target.
void WriteTurnDataSeeds(const char* folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(GAME_BATTLE_FIXTURES)) {
        if (entry.path().extension() != ".vhx")
            continue;
        Battle* battle = BattleFrom(LoadFixtureBattle(entry.path().filename().string()));
        if (battle == nullptr)
            std::exit(1);
        WriteFile(std::string(folder) + "/" + entry.path().stem().string(),
                  Written([&](FileStream& s) { battle->WriteTurnData(s); }));
        DeleteAndNull(gBattle);
    }
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("fuzz_turn_file");
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !input.Write(data, size))
        return 0;
    InstallBattle();
    ResetUnitGlobals();
    if (FixtureBattle().empty())
        std::abort();
    if (const char* seeds = std::getenv("FUZZ_TURN_FILE_SEEDS"))
        WriteSeeds(seeds);
    if (const char* seeds = std::getenv("FUZZ_TURN_DATA_SEEDS"))
        WriteTurnDataSeeds(seeds);
    struct Merge {
        bool bothSides, ownFile;
    };
    // One battle per kind of merge, read again only after a merge changed
    // it: reading a whole battle costs far more than a refused merge, and a
    // refused merge must leave the battle as it was anyway.
    static Battle* battles[3] = {};
    static std::vector<uint8_t> before[3];
    const Merge merges[3] = {{false, false}, {true, false}, {false, true}};
    for (int m = 0; m < 3; ++m) {
        if (battles[m] == nullptr) {
            battles[m] = FreshBattle();
            if (battles[m] == nullptr)
                std::abort();
            before[m] = Written([&](FileStream& s) { battles[m]->Write(s); });
        }
        Battle* battle = battles[m];
        gBattle = battle;
        bool merged = false;
        {
            FileStream stream;
            if (stream.Open(platform::File::OpenExisting(input.Path(), false), input.Path().c_str(),
                            kFileModeReadPlain))
                merged = battle->MergeReceivedBattle(stream, merges[m].bothSides, merges[m].ownFile);
        }
        const std::vector<uint8_t> after = Written([&](FileStream& s) { battle->Write(s); });
        if (merged) {
            // What merged can be played and written; the next input gets a
            // battle read afresh.
            DeleteAndNull(gBattle);
            battles[m] = nullptr;
        } else if (after != before[m]) {
            std::fprintf(stderr, "a refused turn file changed the battle\n");
            std::abort();
        }
        gBattle = nullptr;
    }
    SetUnitServices(nullptr);
    return 0;
}
