#pragma once
// Two machines of a network game in one process, each a program with the
// game's screens, its own program folder, transport and random generator,
// playing the real battle: the host opens the duel fixture and hosts it, the
// joiner types the address and receives it. Time is the virtual clock,
// shared as it would be by two machines side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/battle_view.h"
#include "battle/stream_digest.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/scratch_folder.h"
#include "controller/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/game_machine.h"
#include "game/net_protocol.h"
#include "controller/network_screens.h"
#include "controller/screen_probe.h"
#include "controller/setup_screens.h"
#include "game/string_table.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "platform/sockets.h"
#include "shell/application.h"
#include "ui/text_field.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_strip.h"

namespace netgame {

// The battle view of a machine, as far as the session asks it: shown unless
// the test closes it; it keeps the scene states it was given.
class MachineView final : public StripOnlyView {
public:
    bool HasBattleView() override { return shown; }
    bool IsBattleViewVisible() override { return shown; }
    void SetSceneState(Battle&, int32_t state) override { scenes.push_back(state); }

    // The action phases computed on this machine: each hides the scene while
    // it runs, which nothing else of a network turn does.
    size_t ActionPhasesComputed() const { return static_cast<size_t>(std::count(scenes.begin(), scenes.end(), 0)); }

    bool shown = true;
    std::vector<int32_t> scenes;
};

class Player : public gametest::GameMachine {
public:
    using GameMachine::GameMachine;

    // The version the machine's string table gives, when a test changes it.
    const char* versionText = nullptr;
    MachineView battleView;
    // The session states the machine was in after its passes, each change.
    std::vector<int32_t> states;
};

inline const char* gRunningVersionText = nullptr;

inline std::optional<std::string_view> VersionedStrings(int32_t id)
{
    if (id == 9999 && gRunningVersionText != nullptr)
        return std::string_view(gRunningVersionText);
    return FindString(id);
}

// The host plays side 0 (German), the joiner side 1.
class NetGameTest : public ::testing::Test {
protected:
    static constexpr uint32_t kClockStart = 10000000;
    static constexpr uint32_t kPassMs = 10;
    static constexpr char kPassword[] = "secret";

    void SetUp() override
    {
        InstallStringTable();
        SetStringTableLookup(&VersionedStrings);
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
        platform::UseVirtualClock(true, kClockStart);
        platform::InstallHeadlessBackend(platform::Size{1024, 768});
        for (Player* m : {&host, &joiner})
            Boot(*m);
    }
    void TearDown() override
    {
        for (Player* m : {&host, &joiner})
            m->Shut();
        platform::InstallBackend(nullptr);
        platform::UseVirtualClock(false);
        SetUnitServices(nullptr);
        FreeGameDatabase();
        gRunningVersionText = nullptr;
        InstallStringTable();
    }

    void Boot(Player& m)
    {
        m.view = &m.battleView;
        m.Boot();
        // Ten pixels a character, so that widths are easy to follow.
        On(m, [&] {
            m.controller->SetChatMeasure([](const PString& text) { return text.Length() * 10; });
            m.controller->chatLog.SetLayout(640, 480);
        });
    }

    // Runs code as the machine.
    void On(Player& m, const std::function<void()>& code)
    {
        m.Enter();
        gRunningVersionText = m.versionText;
        code();
        gRunningVersionText = nullptr;
        m.Leave();
    }
    // One pass of the machine's run loop: the link, then the idle step.
    void Pass(Player& m)
    {
        On(m, [&] {
            m.net.Poll();
            m.controller->Idle();
        });
        if (m.states.empty() || m.states.back() != m.controller->sessionState)
            m.states.push_back(m.controller->sessionState);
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
    static Battle& B(Player& m) { return *dynamic_cast<Battle*>(m.battle); }

    // The message boxes a machine has shown, and the last one.
    static uint32_t BoxesShown(Player& m) { return m.controller->messageBoxesShown; }
    static void ExpectOneBox(Player& m, int32_t kind)
    {
        EXPECT_EQ(m.controller->messageBoxesShown, 1u) << m.name;
        EXPECT_EQ(m.controller->lastMessageBoxKind, kind) << m.name;
        EXPECT_NE(m.MessageBox(), nullptr) << m.name;
    }
    // The player clicks the OK of the box up, which sends its command.
    void AnswerBox(Player& m)
    {
        On(m, [&] {
            ASSERT_NE(m.MessageBox(), nullptr) << m.name;
            BitmapButton* ok = gametest::ButtonFor(m.MessageBox(), kCommandAbandonToMenu);
            ASSERT_NE(ok, nullptr) << m.name;
            m.controller->Command(ok->CommandNumber());
        });
    }
    // The texts of the network screen up on the machine.
    static std::vector<std::string> NetworkTexts(Player& m)
    {
        return gametest::Texts(m.Screens().Network().NetworkScreen());
    }

    // The duel fixture (or another) as the host's game, hosted over the
    // network.
    void HostDuel(bool setup = false, int32_t limitMs = 0, const std::string& fixture = "duel")
    {
        LoadFixture(host, fixture);
        ASSERT_FALSE(HasFatalFailure());
        On(host, [&] {
            GameController& c = H();
            c.linkType = kLinkNetwork;
            c.playerMode = 2;
            c.localSide = 0;
            c.turnSeed = 4321;
            c.orderTimeLimit = limitMs;
            c.scenarioName = PString31(std::string_view("Arnhem"));
            // The joiner's side has the password its player gave before.
            Application::PasswordDigest(PString63(std::string_view(kPassword)), c.sidePasswords[1]);
            c.passwordSet[1] = true;
            Battle* battle = c.CurrentBattle();
            ASSERT_NE(battle, nullptr);
            battle->setupPhase = setup;
            ASSERT_TRUE(c.HostNetworkGame());
        });
    }
    // A fixture battle read by the machine as its game.
    void LoadFixture(Player& m, const std::string& fixture)
    {
        On(m, [&] {
            const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + fixture + ".vhx";
            FileStream stream;
            ASSERT_TRUE(
                stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
            ASSERT_TRUE(m.controller->LoadGame(stream, nullptr));
            stream.Close();
        });
    }
    void Join()
    {
        On(joiner, [&] {
            const int32_t address[4] = {127, 0, 0, 1};
            ASSERT_TRUE(J().JoinNetworkGame(address));
        });
    }
    // The host has chosen its game and the TCP/IP link; the joiner types
    // the address. Ends when the joiner has the game, before its battle
    // screen opens.
    void ConnectAndSendGame(bool setup = false, int32_t limitMs = 0, const std::string& fixture = "duel")
    {
        HostDuel(setup, limitMs, fixture);
        ASSERT_FALSE(HasFatalFailure());
        Join();
        ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr; }));
    }
    // The player types the side's password in the panel up and gives OK.
    void GivePassword(Player& m)
    {
        On(m, [&] {
            TextField* field = m.Screens().Setup().PasswordField();
            ASSERT_NE(field, nullptr) << m.name;
            field->AppendText(PString255(std::string_view(kPassword)));
            m.controller->Command(kCommandPasswordGiven);
        });
    }
    // The joiner gives its password, which opens its battle screen; both
    // machines then give orders.
    void StartGame(bool setup = false, int32_t limitMs = 0, const std::string& fixture = "duel")
    {
        ConnectAndSendGame(setup, limitMs, fixture);
        ASSERT_FALSE(HasFatalFailure());
        GivePassword(joiner);
        ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
        ASSERT_EQ(J().sessionState, kNetStateOrders);
    }
    void Go(Player& m)
    {
        On(m, [&] { m.controller->CurrentBattle()->HandleCommand(kBattleCommandGo); });
    }
    // Both give GO before either hears of the other; the host's file goes
    // out, and the joiner's too unless the host's comes in first.
    void GoAtOnce(bool joinerSends = true)
    {
        Go(host);
        Go(joiner);
        On(host, [&] { H().Idle(); });
        if (joinerSends)
            On(joiner, [&] { J().Idle(); });
    }
    void EndPlayback(Player& m)
    {
        On(m, [&] { m.controller->CurrentBattle()->HandleCommand(kBattleCommandEndTurn); });
    }
    bool BothPlaying()
    {
        return H().sessionState == kNetStatePlayback && J().sessionState == kNetStatePlayback;
    }
    // Both give GO, play the turn back and end it.
    void PlayTurn()
    {
        Go(host);
        Go(joiner);
        ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
        EndPlayback(host);
        EndPlayback(joiner);
    }
    std::vector<int32_t> Draws(Player& m, int n)
    {
        std::vector<int32_t> draws;
        On(m, [&] {
            m.controller->SeedSharedRandom();
            for (int i = 0; i < n; ++i)
                draws.push_back(RandomInt(100000));
        });
        return draws;
    }
    // The machine's battle as a game file holds it.
    std::string BattleDigest(Player& m)
    {
        std::string digest;
        On(m, [&] { digest = StreamDigest([&](FileStream& s) { m.controller->CurrentBattle()->Write(s); }); });
        return digest;
    }
    // The mark of the machine's autosave that no orders are to be given when
    // the game is resumed from it, as a program reading it finds it; none
    // when there is no autosave.
    static std::optional<bool> AutosaveMark(Player& m)
    {
        std::optional<bool> mark;
        ReadAutosave(m, [&](GameController& reader) { mark = reader.resumedFromNetAutosave; });
        return mark;
    }
    // The waypoints of the side's tank in the machine's autosave.
    static std::vector<std::string> AutosaveOrders(Player& m, int32_t side)
    {
        std::vector<std::string> points;
        ReadAutosave(m, [&](GameController& reader) {
            Battle* battle = reader.CurrentBattle();
            Vehicle* tank = battle != nullptr ? TankOf(*battle, side) : nullptr;
            for (int32_t i = 0; tank != nullptr && i < std::min(tank->waypointCount, kMaxWaypoints); ++i)
                points.push_back(PointText(tank->waypoints[i].x, tank->waypoints[i].y));
        });
        return points;
    }
    // The machine's autosave read by a program of its own, looked at before
    // that program ends.
    static void ReadAutosave(Player& m, const std::function<void(GameController&)>& look)
    {
        const std::filesystem::path path = m.folder / "Saved Games" / "Sauvegarde automatique TCP-IP.vhx";
        if (!std::filesystem::exists(path))
            return;
        {
            GameController reader(nullptr, nullptr);
            reader.Files().SetProgramFolder(PString255(m.folder.string() + "/"));
            FileStream stream;
            const std::string name = path.string();
            if (stream.Open(platform::File::OpenExisting(name, false), name.c_str(), kFileModeReadPackedHeader) &&
                reader.LoadGame(stream, nullptr))
                look(reader);
            else
                ADD_FAILURE() << m.name << ": the autosave cannot be read";
            stream.Close();
        }
        // That program's end freed the game's database, which the machines
        // of this process still read.
        EXPECT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
    }
    std::string EventDigest(Player& m)
    {
        std::string digest;
        On(m, [&] { digest = B(m).EventDigest(); });
        return digest;
    }

    // The score the machine's program measured its processor at.
    static void SetProcessorSpeed(Player& m, int32_t score) { m.App().SetProcessorSpeed(score); }
    // A slow link: each pass, a machine reads at most this many bytes of
    // what the other sent; 0 for the whole.
    void SlowLink(uint32_t bytesPerPass)
    {
        dynamic_cast<platform::MemorySocket&>(*host.net.endpoint).SetReceiveLimit(bytesPerPass);
    }

    // The duel's orders as a test gives and reads them: where a side's tank
    // is sent. Across the duel's open ground it is still on its way when
    // the turn ends.
    static Vehicle* TankOf(Battle& battle, int32_t side)
    {
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            auto* tank = dynamic_cast<Vehicle*>(battle.units.Get(i));
            if (tank != nullptr && static_cast<int32_t>(SideIndexOf(tank->side)) == side)
                return tank;
        }
        return nullptr;
    }
    // The machine's player sends its own side's tank to the point, in place
    // of where it was sent before.
    void Order(Player& m, MapPoint to)
    {
        On(m, [&] {
            Vehicle* tank = TankOf(B(m), m.controller->localSide);
            ASSERT_NE(tank, nullptr) << m.name;
            tank->GiveOrder(to.x, to.y, kOrderMove, nullptr, true, true, false, false);
        });
    }
    // The waypoints of the side's tank in the machine's battle, "x y" each.
    std::vector<std::string> OrdersOf(Player& m, int32_t side)
    {
        std::vector<std::string> points;
        On(m, [&] {
            Vehicle* tank = TankOf(B(m), side);
            for (int32_t i = 0; tank != nullptr && i < std::min(tank->waypointCount, kMaxWaypoints); ++i)
                points.push_back(PointText(tank->waypoints[i].x, tank->waypoints[i].y));
        });
        return points;
    }
    static std::string PointText(float x, float y)
    {
        return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y));
    }
    // Waypoints as OrdersOf gives them.
    static std::vector<std::string> Points(std::initializer_list<MapPoint> points)
    {
        std::vector<std::string> texts;
        for (const MapPoint& p : points)
            texts.push_back(PointText(p.x, p.y));
        return texts;
    }

    ScratchFolder scratch;
    platform::MemoryNetwork memory;
    Player host{"host", &memory, std::filesystem::path(scratch.Folder()) / "host"};
    Player joiner{"joiner", &memory, std::filesystem::path(scratch.Folder()) / "joiner"};
};

}  // namespace netgame
