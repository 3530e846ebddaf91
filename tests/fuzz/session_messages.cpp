// Feeds arbitrary session messages to a game controller in any session
// state, with idle steps and the clock moving between them: the session must
// neither crash nor hang, keep its state in range and leave no file behind
// once the main menu is built again. The game is the duel fixture, read
// afresh for each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/battle_services.h"
#include "controller/game_controller.h"
#include "foundation/file_stream.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/net_protocol.h"
#include "game/string_table.h"
#include "net/net_session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sockets.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The duel as the controller's game, read as the game reads a file.
void ReadDuel(GameController& controller)
{
    const std::string path = std::string(GAME_BATTLE_FIXTURES) + "/duel.vhx";
    FileStream stream;
    Check(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
    Check(controller.LoadGame(stream, nullptr));
    stream.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static bool installed = [] {
        InstallStringTable();
        return true;
    }();
    (void)installed;
    // A controller frees the game's database as it goes, as the program does
    // at its end; the units the next input reads need it again, and start
    // from the unit rules' shared state of a new program.
    Check(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
    InstallBattle();
    ResetUnitGlobals();
    // The autosaves of a lost link go to a program folder of the fuzzer's own.
    static const std::string folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "fuzz_session_messages";
        std::filesystem::create_directories(path / "Saved Games");
        return path.string() + "/";
    }();
    platform::UseVirtualClock(true, 0xFFFF0000u);
    static platform::MemoryNetwork memory;
    NetSession net;
    net.UseNetwork(&memory);
    std::unique_ptr<platform::Socket> listener = memory.Listen(0, kNetGamePort);
    {
        GameController controller(nullptr, nullptr);
        controller.Files().SetProgramFolder(PString255(folder));
        controller.UseNetSession(&net);
        controller.SetChatMeasure([](const PString& text) { return text.Length() * 7; });
        controller.chatLog.SetLayout(data[2] * 4, 480);
        if ((data[1] & 8) == 0)
            ReadDuel(controller);
        Check(net.Open(false, 0, kNetGamePort, [&](const uint8_t* p, uint32_t n) { controller.HandleGameMessage(p, n); },
                       [&](bool closedByPeer) { controller.LinkLost(closedByPeer); }));
        std::unique_ptr<platform::Socket> peer = listener->Accept();
        controller.linkType = kLinkNetwork;
        controller.playerMode = 2;
        controller.isHost = (data[1] & 1) != 0;
        controller.localSide = (data[1] >> 1) & 1;
        controller.orderTimeLimit = (data[1] & 4) ? 60000 : 0;
        controller.sessionState = data[0] % 24;
        controller.timerStart = platform::TickCount();
        data += 3;
        size -= 3;

        // Each message: a length byte, then that many bytes (or what is left).
        uint8_t drain[4096];
        while (size > 0) {
            size_t n = data[0];
            ++data;
            --size;
            if (n > size)
                n = size;
            if (n > 0)
                controller.HandleGameMessage(data, static_cast<uint32_t>(n));
            data += n;
            size -= n;
            controller.Idle();
            platform::AdvanceVirtualClock(20000);
            net.Poll();
            while (peer->Receive(drain, sizeof drain) > 0) {
            }
            Check(controller.sessionState >= 0 && controller.sessionState <= kNetStateEnded);
            Check(controller.chatLog.Count() <= ChatLog::kLines);
            Check(controller.transfer.Fraction() >= 0.0f && controller.transfer.Fraction() <= 1.0f);
            Check(controller.bytesToSend >= 0 && controller.chunkLength >= 0 &&
                  controller.chunkLength <= kNetChunkSize);
        }
        controller.BuildMainMenu(false);
        Check(controller.incomingFile == nullptr && controller.outgoingFile == nullptr);
        Check(net.endpoint == nullptr);
    }
    SetUnitServices(nullptr);
    platform::UseVirtualClock(false);
    return 0;
}
