#pragma once
// Two machines of a network game in one process: two game controllers, each
// with its own transport on one in-memory network, its own battle, its own
// random generator and its own screens. What the program keeps in globals
// (the current battle and operation, the random seed) is swapped in while a
// machine runs, as if each ran in its own process. Time is the virtual
// clock, shared as it would be by two machines side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/scratch_folder.h"
#include "game/controller_fixture.h"
#include "controller/game_controller.h"
#include "game/net_protocol.h"
#include "game/null_services.h"
#include "game/string_table.h"
#include "net/net_session.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace sessiontest {

using gametest::Log;

// A battle reduced to what the session moves between machines: the orders
// of each side, their end states, the set-up flag and the events of the
// action phase, which come from the shared random generator. GO, the
// playback and the battle screen call the controller as the battle does.
class SessionBattle final : public gametest::FakeBattleData<NullBattle> {
public:
    SessionBattle(GameController& controller, Log& log) : controller_(controller), log_(log) {}
    ~SessionBattle() override { log_.push_back("~battle"); }

    void HandleCommand(int32_t command) override
    {
        log_.push_back("battle command " + std::to_string(command));
        if (command == 9)
            Go();
        else if (command == 14)
            StartPlayback();
        else if (command == 10)
            EndPlayback();
    }
    void HandleKey(uint8_t key, bool alt, bool) override
    {
        log_.push_back(std::string("battle key ") + static_cast<char>(key) + (alt ? " alt" : ""));
    }
    // In a game file the battle is its set-up flag and both sides' orders.
    // An autosave notes whether it carries the mark that no orders are to
    // be given when the game is resumed from it.
    void Write(FileStream& stream) override
    {
        stream.WriteByte(setup ? 1 : 0);
        stream.WriteLong(orders[0]);
        stream.WriteLong(orders[1]);
        if (stream.Mode() == kFileModeWritePackedHeader)
            log_.push_back(controller_.resumedFromNetAutosave ? "autosave marked" : "autosave");
        else
            log_.push_back("game saved");
    }
    void LoadOrCreate(FileStream* stream, AiMemoryLists*) override
    {
        if (stream == nullptr)
            return;
        setup = stream->ReadByte() != 0;
        orders[0] = stream->ReadLong();
        orders[1] = stream->ReadLong();
        log_.push_back("game loaded");
    }
    void ReleaseGraphics() override { log_.push_back("ReleaseGraphics"); }
    void LoadGraphics(int32_t) override { log_.push_back("LoadGraphics"); }
    bool HasControlPanel() override { return true; }
    bool HasMap() override { return true; }
    bool HasChatLine() override { return true; }

    void OpenBattleScreen(bool, bool) override
    {
        log_.push_back("battle screen");
        controller_.NetworkBattleScreenOpened();
    }
    void CheckBattleEnd(bool) override { log_.push_back("check end"); }
    bool ApplyAgreedEnd() override
    {
        bool agreed = endStates[0] == 2 || endStates[1] == 2 || (endStates[0] == 1 && endStates[1] == 1);
        if (agreed) {
            over = true;
            log_.push_back("results");
            controller_.NetworkResultsShown();
        }
        return agreed;
    }
    bool IsInSetupPhase() override { return setup; }
    int32_t EndState(int32_t side) override { return endStates[side]; }
    bool IsOver() override { return over; }
    void SelectUnit(Unit* unit) override
    {
        if (unit == nullptr)
            log_.push_back("deselect");
    }
    void RunActionPhase(bool compute, bool) override
    {
        if (!compute)
            log_.push_back("prepare playback");
    }
    bool HasBattleView() override { return view; }
    bool IsBattleViewVisible() override { return view; }
    bool IsReportPaneOpen() override { return reportPane; }
    void ShowOrdersControls() override { log_.push_back("orders controls"); }
    void ShowPlaybackControls() override { log_.push_back("playback controls"); }
    bool ArePlaybackControlsVisible() override { return playing; }
    void SetSceneState(int32_t state) override { log_.push_back("scene " + std::to_string(state)); }
    bool HandicapFlag(int32_t side) override { return handicap[side]; }
    void ClearHandicapFlag(int32_t side) override { handicap[side] = false; }

    // The turn file: seed, password, end states, speed score, then the
    // orders of both sides standing in for the units.
    void WriteTurnData(FileStream& stream) override
    {
        stream.WriteShort(controller_.turnSeed);
        bool password = !controller_.isHost && setup;
        stream.WriteByte(password ? 1 : 0);
        if (password)
            controller_.sidePasswords[controller_.localSide].WriteContents(stream);
        stream.WriteByte(static_cast<uint8_t>(endStates[0]));
        stream.WriteByte(static_cast<uint8_t>(endStates[1]));
        stream.WriteLong(speedScore);
        stream.WriteLong(orders[0]);
        stream.WriteLong(orders[1]);
        stream.WriteLong(static_cast<int32_t>(padding.size()));
        stream.WriteBytes(padding.data(), padding.size());
    }
    void WriteEvents(FileStream& stream) override
    {
        stream.WriteLong(static_cast<int32_t>(events.size()));
        for (int32_t event : events)
            stream.WriteLong(event);
    }
    bool MergeReceivedBattle(FileStream& stream, bool bothSides, bool ownFile) override
    {
        int16_t seed = stream.ReadShort();
        if (!controller_.isHost)
            controller_.turnSeed = seed;
        if (stream.ReadByte() != 0) {
            PString63 password;
            password.ReadContents(stream);
            if (!ownFile)
                controller_.sidePasswords[1 - controller_.localSide] = password;
        }
        int32_t ends[2];
        ends[0] = static_cast<int8_t>(stream.ReadByte());
        ends[1] = static_cast<int8_t>(stream.ReadByte());
        int32_t score = stream.ReadLong();
        if (!ownFile)
            controller_.tieBreakWon = score < speedScore || (score == speedScore && controller_.isHost);
        int32_t received[2];
        received[0] = stream.ReadLong();
        received[1] = stream.ReadLong();
        std::vector<uint8_t> bulk(static_cast<size_t>(stream.ReadCount(1)));
        stream.ReadBytes(bulk.data(), bulk.size());
        if (stream.ReadByte() == 1) {
            int32_t count = stream.ReadCount(4);
            std::vector<int32_t> read(static_cast<size_t>(count));
            for (int32_t& event : read)
                event = stream.ReadLong();
            if (stream.Failed())
                return false;
            events = std::move(read);
        }
        if (stream.Failed())
            return false;
        int32_t opponent = 1 - controller_.localSide;
        for (int32_t side = 0; side < 2; ++side) {
            if (bothSides || side == opponent) {
                orders[side] = received[side];
                endStates[side] = ends[side];
            }
        }
        mergeLog.push_back(std::string(bothSides ? "all" : "opponent's") + (ownFile ? " own" : "") + " in state " +
                           std::to_string(controller_.sessionState) + ", " + std::to_string(bulk.size()) + " padding");
        ++merges;
        return true;
    }

    // What GO does in a network game: nothing until the exchange is done;
    // then the set-up ends, or the action phase is computed from the shared
    // seed.
    void Go()
    {
        if (!controller_.SendOrders())
            return;
        controller_.SeedSharedRandom();
        if (setup) {
            setup = false;
            log_.push_back("set-up ended");
            controller_.NetworkSetupEnded();
            return;
        }
        events.clear();
        for (int32_t i = 0; i < eventCount; ++i)
            events.push_back(RandomInt(0x7FFFFFFF) ^ (orders[0] << 8) ^ (orders[1] << 16));
        log_.push_back("computed");
    }
    void StartPlayback()
    {
        playing = true;
        controller_.screenMode = kScreenModePlayback;
    }
    void EndPlayback()
    {
        playing = false;
        controller_.screenMode = kScreenModeOrders;
        ++turn;
        controller_.NetworkPlaybackEnded();
    }

    int32_t orders[2] = {0, 0};
    int32_t endStates[2] = {0, 0};
    bool setup = false;
    bool over = false;
    bool view = true;
    bool reportPane = false;
    bool playing = false;
    bool handicap[2] = {false, false};
    int32_t speedScore = 100;
    int32_t eventCount = 8;
    int32_t turn = 0;
    int32_t merges = 0;
    std::vector<int32_t> events;
    // Bytes that make the turn file long; they do not pack smaller.
    std::vector<uint8_t> padding;
    Log mergeLog;

    void Pad(size_t bytes)
    {
        padding.resize(bytes);
        uint32_t x = 12345;
        for (uint8_t& b : padding) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
    }

private:
    GameController& controller_;
    Log& log_;
};

class SessionScreens final : public ScreenlessScreens {
public:
    explicit SessionScreens(Log& log) : log_(log) {}
    void BuildMainMenu(bool) override { log_.push_back("main menu"); }
    void ShowMessageBox(int32_t kind) override
    {
        boxes.push_back(kind);
        log_.push_back("message box " + std::to_string(kind));
    }
    bool IsMessageBoxOpen() override { return boxOpen; }
    void ShowHostWaitingScreen() override { log_.push_back("host waiting"); }
    void AddWaitingScreenLine(int32_t id) override { log_.push_back("waiting line " + std::to_string(id)); }
    void ShowJoinWaitingScreen() override { log_.push_back("join waiting"); }
    void ShowNextBattleWaitingScreen() override { log_.push_back("next battle waiting"); }
    void OpenTransferPanel() override { log_.push_back("transfer panel"); }
    void DrawTransferPanel() override { ++panelDraws; }
    void CloseTransferPanel() override { log_.push_back("transfer panel closed"); }

    std::vector<int32_t> boxes;
    bool boxOpen = false;
    int32_t panelDraws = 0;

private:
    Log& log_;
};

class Machine;

// The version this machine's string table gives, when a test changes it.
inline const char* gVersionText = nullptr;

inline std::optional<std::string_view> SessionStrings(int32_t id)
{
    if (id == 9999 && gVersionText != nullptr)
        return std::string_view(gVersionText);
    return FindString(id);
}

class Machine {
public:
    Machine(const char* name, platform::MemoryNetwork& memory, const std::string& folder) : name(name)
    {
        net.UseNetwork(&memory);
        auto owned = std::make_unique<SessionScreens>(log);
        screens = owned.get();
        controller = std::make_unique<GameController>(nullptr, std::move(owned));
        controller->Files().SetProgramFolder(PString255(folder));
        controller->UseNetSession(&net);
        // Ten pixels a character, so that widths are easy to follow.
        controller->SetChatMeasure([](const PString& text) { return text.Length() * 10; });
        controller->chatLog.SetLayout(640, 480);
    }

    SessionBattle* Battle() const { return static_cast<SessionBattle*>(battle); }
    // The autosaves written so far, each with its no-orders mark.
    std::vector<bool> Autosaves() const
    {
        std::vector<bool> marks;
        for (const std::string& entry : log) {
            if (entry == "autosave" || entry == "autosave marked")
                marks.push_back(entry == "autosave marked");
        }
        return marks;
    }

    std::string name;
    const char* versionText = nullptr;
    Log log;
    NetSession net;
    SessionScreens* screens = nullptr;
    std::unique_ptr<GameController> controller;
    // The globals of this machine while it is not running.
    BattleServices* battle = nullptr;
    OperationServices* operation = nullptr;
    uint32_t seed = 1;
};

// The machine running now: a game file it reads makes its battle, and an
// operation that only holds it.
inline Machine* gRunningMachine = nullptr;

inline BattleServices* ReadSessionBattle(BattleHost* game)
{
    return new SessionBattle(*dynamic_cast<GameController*>(game), gRunningMachine->log);
}

inline OperationServices* ReadSessionOperation()
{
    return new gametest::FakeBattleData<NullOperation>;
}

// The host plays side 0 (German), the joiner side 1.
class SessionTest : public ::testing::Test {
protected:
    static constexpr uint32_t kClockStart = 10000000;
    static constexpr uint32_t kPassMs = 10;

    void SetUp() override
    {
        InstallStringTable();
        SetStringTableLookup(&SessionStrings);
        platform::UseVirtualClock(true, kClockStart);
        SetBattleMakers(ReadSessionBattle, ReadSessionOperation);
        // Where both machines' autosaves go.
        std::filesystem::create_directories(std::filesystem::path(scratch.Folder()) / "Saved Games");
    }
    void TearDown() override
    {
        for (Machine* m : {&host, &joiner}) {
            Enter(*m);
            m->controller.reset();
            Leave(*m);
        }
        platform::UseVirtualClock(false);
        SetBattleMakers(nullptr, nullptr);
        gVersionText = nullptr;
        InstallStringTable();
    }

    void Enter(Machine& m)
    {
        gBattle = m.battle;
        gOperation = m.operation;
        gScenarioEditor = nullptr;
        gVersionText = m.versionText;
        gRunningMachine = &m;
        SetRandomSeed(m.seed);
    }
    void Leave(Machine& m)
    {
        m.battle = gBattle;
        m.operation = gOperation;
        m.seed = GetRandomSeed();
        gBattle = nullptr;
        gOperation = nullptr;
    }
    // Runs code as the machine.
    void On(Machine& m, const std::function<void()>& code)
    {
        Enter(m);
        code();
        Leave(m);
    }
    // One pass of the machine's run loop: the link, then the idle step.
    void Pass(Machine& m)
    {
        On(m, [&] {
            m.net.Poll();
            m.controller->Idle();
        });
    }
    // Both machines turn until the condition holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int passes = 2000)
    {
        for (int i = 0; i < passes; ++i) {
            if (done())
                return true;
            Pass(host);
            Pass(joiner);
            platform::AdvanceVirtualClock(kPassMs);
        }
        return done();
    }
    void Run(int passes)
    {
        RunUntil([] { return false; }, passes);
    }

    GameController& H() { return *host.controller; }
    GameController& J() { return *joiner.controller; }

    // The host has chosen its game and the TCP/IP link; the joiner types
    // the address. Ends when the joiner has the game, before its battle
    // screen opens.
    void ConnectAndSendGame(bool setup = false, int32_t limitMs = 0)
    {
        On(host, [&] {
            GameController& c = H();
            c.linkType = kLinkNetwork;
            c.playerMode = 2;
            c.localSide = 0;
            c.turnSeed = 4321;
            c.orderTimeLimit = limitMs;
            c.scenarioName = PString31(std::string_view("Arnhem"));
            auto* battle = new SessionBattle(c, host.log);
            battle->setup = setup;
            gBattle = battle;
            ASSERT_TRUE(c.HostNetworkGame());
        });
        On(joiner, [&] {
            const int32_t address[4] = {127, 0, 0, 1};
            ASSERT_TRUE(J().JoinNetworkGame(address));
        });
        ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr; }));
    }
    // The joiner went through its screens and opens its battle screen; both
    // machines then give orders.
    void StartGame(bool setup = false, int32_t limitMs = 0)
    {
        ConnectAndSendGame(setup, limitMs);
        On(joiner, [&] { gBattle->OpenBattleScreen(true, true); });
        ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
        ASSERT_EQ(J().sessionState, kNetStateOrders);
    }
    void Give(Machine& m, int32_t orders)
    {
        On(m, [&] { m.Battle()->orders[m.controller->localSide] = orders; });
    }
    void Go(Machine& m)
    {
        On(m, [&] { gBattle->HandleCommand(9); });
    }
    // Both give GO and send their files before either hears of the other.
    void GoAtOnce()
    {
        Go(host);
        Go(joiner);
        On(host, [&] { H().Idle(); });
        On(joiner, [&] { J().Idle(); });
    }
    void EndPlayback(Machine& m)
    {
        On(m, [&] { gBattle->HandleCommand(10); });
    }
    bool BothPlaying()
    {
        return H().sessionState == kNetStatePlayback && J().sessionState == kNetStatePlayback;
    }
    std::vector<int32_t> Draws(Machine& m, int n)
    {
        std::vector<int32_t> draws;
        On(m, [&] {
            m.controller->SeedSharedRandom();
            for (int i = 0; i < n; ++i)
                draws.push_back(RandomInt(100000));
        });
        return draws;
    }

    ScratchFolder scratch;
    platform::MemoryNetwork memory;
    Machine host{"host", memory, scratch.Folder()};
    Machine joiner{"joiner", memory, scratch.Folder()};
};

}  // namespace sessiontest
