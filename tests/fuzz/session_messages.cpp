// Feeds arbitrary session messages to a game controller in any session
// state, with idle steps and the clock moving between them: the session must
// neither crash nor hang, keep its state in range and leave no file behind
// once the main menu is built again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/controller_services.h"
#include "controller/game_controller.h"
#include "game/net_protocol.h"
#include "game/null_services.h"
#include "game/string_table.h"
#include "net/net_session.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

class PeerBattle final : public NullBattle {
public:
    explicit PeerBattle(GameController& controller) : controller_(controller) { units_.Init(); }
    HandleList* UnitList() override { return &units_; }
    void HandleCommand(int32_t command) override
    {
        if (command == 9 && controller_.SendOrders())
            controller_.SeedSharedRandom();
        else if (command == 10)
            controller_.NetworkPlaybackEnded();
    }
    bool HasControlPanel() override { return true; }
    bool HasMap() override { return true; }
    bool HasChatLine() override { return true; }
    bool HasBattleView() override { return true; }
    bool IsBattleViewVisible() override { return true; }
    int32_t EndState(int32_t side) override { return ends_[side & 1]; }
    void WriteTurnData(FileStream& stream) override
    {
        stream.WriteShort(controller_.turnSeed);
        stream.WriteByte(static_cast<uint8_t>(ends_[0]));
        stream.WriteByte(static_cast<uint8_t>(ends_[1]));
    }
    // Reads what a turn file of this battle holds, as strictly as a real one.
    bool MergeReceivedBattle(FileStream& stream, bool, bool) override
    {
        int16_t seed = stream.ReadShort();
        int32_t a = static_cast<int8_t>(stream.ReadByte());
        int32_t b = static_cast<int8_t>(stream.ReadByte());
        if (stream.ReadByte() == 1) {
            int32_t count = stream.ReadCount(4);
            for (int32_t i = 0; i < count; ++i)
                stream.ReadLong();
        }
        if (stream.Failed() || a < 0 || a > 2 || b < 0 || b > 2)
            return false;
        if (!controller_.isHost)
            controller_.turnSeed = seed;
        ends_[0] = a;
        ends_[1] = b;
        return true;
    }

private:
    GameController& controller_;
    HandleList units_;
    int32_t ends_[2] = {0, 0};
};

// A game the peer sends is read into this battle.
BattleServices* MakePeerBattle(BattleHost* game)
{
    return new PeerBattle(*dynamic_cast<GameController*>(game));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static bool installed = [] {
        InstallStringTable();
        SetBattleMakers(MakePeerBattle, nullptr);
        return true;
    }();
    (void)installed;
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
        Check(net.Open(false, 0, kNetGamePort, [&](const uint8_t* p, uint32_t n) { controller.HandleGameMessage(p, n); },
                       [&](bool closedByPeer) { controller.LinkLost(closedByPeer); }));
        std::unique_ptr<platform::Socket> peer = listener->Accept();
        controller.linkType = kLinkNetwork;
        controller.isHost = (data[1] & 1) != 0;
        controller.localSide = (data[1] >> 1) & 1;
        controller.orderTimeLimit = (data[1] & 4) ? 60000 : 0;
        controller.sessionState = data[0] % 24;
        controller.timerStart = platform::TickCount();
        gBattle = (data[1] & 8) ? nullptr : new PeerBattle(controller);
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
    platform::UseVirtualClock(false);
    return 0;
}
