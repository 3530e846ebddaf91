// A network game of the real battle between two machines in one process:
// two game controllers, each with its own program folder, transport,
// battle and random generator, over the in-memory network or over TCP on
// 127.0.0.1. The host opens the duel fixture; the game, the deployment, the
// orders and the computed turn cross through the game's own files and the
// battle's merge. What the program keeps in globals (the current battle,
// its controller, the random seed) is swapped in while a machine runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "battle/battle.h"
#include "battle/battle_test_support.h"
#include "battle/operation.h"
#include "battle/stream_digest.h"
#include "controller/game_controller.h"
#include "controller/game_machine.h"
#include "controller/screen_probe.h"
#include "foundation/haval.h"
#include "game/game_options.h"
#include "game/net_protocol.h"
#include "net/net_session.h"
#include "platform/clock.h"
#include "ui/file_chooser.h"
#include "ui/text_field.h"
#include "units/unit.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    return HavalDigestHex(bytes.data(), bytes.size());
}

using gametest::GameMachine;

class TwoMachinesTest : public BattleFixture {
protected:
    bool Loopback() const { return loopback_; }

    // loopback: TCP on 127.0.0.1 in real time, else the in-memory network
    // on the virtual clock; mail: the machines of an e-mail game.
    void Start(bool loopback, bool mail)
    {
        loopback_ = loopback;
        if (!loopback)
            platform::UseVirtualClock(true, 10000000);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        root = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "battle_net" / name;
        std::filesystem::remove_all(root);
        platform::MemoryNetwork* link = loopback ? nullptr : &memory;
        host = std::make_unique<GameMachine>("host", link, root / "host");
        joiner = std::make_unique<GameMachine>("joiner", link, root / "joiner");
        // The players of an e-mail game work the game's screens; the network
        // machines' screens are not looked at.
        if (mail)
            backend_ = &platform::InstallHeadlessBackend(platform::Size{1024, 768});
        for (GameMachine* m : {host.get(), joiner.get()}) {
            // Each e-mail player's screen has its strip, as the program's.
            if (mail)
                m->view = &screens_[m == host.get() ? 0 : 1];
            if (mail)
                m->Boot();
            else
                m->BootWithoutScreens();
        }
    }
    void TearDown() override
    {
        for (GameMachine* m : {host.get(), joiner.get()})
            if (m != nullptr)
                m->Shut();
        if (backend_ != nullptr)
            platform::InstallBackend(nullptr);
        platform::UseVirtualClock(false);
        std::filesystem::remove_all(root);
        BattleFixture::TearDown();
    }

    void On(GameMachine& m, const std::function<void()>& code)
    {
        m.Enter();
        code();
        m.Leave();
    }
    void Pass(GameMachine& m)
    {
        On(m, [&] {
            m.net.Poll();
            m.controller->Idle();
        });
    }
    bool RunUntil(const std::function<bool()>& done, int passes = 20000)
    {
        for (int i = 0; i < passes; ++i) {
            if (done())
                return true;
            Pass(*host);
            Pass(*joiner);
            if (Loopback())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            else
                platform::AdvanceVirtualClock(10);
        }
        return done();
    }

    GameController& H() { return *host->controller; }
    GameController& J() { return *joiner->controller; }
    Battle& B(GameMachine& m) { return *dynamic_cast<Battle*>(m.battle); }
    // Inside On(m, ...): the battle and operation the machine's game has in force.
    static Battle& InForce(GameMachine& m) { return *m.controller->CurrentBattle(); }
    static Operation& OperationInForce(GameMachine& m) { return *m.controller->CurrentOperation(); }

    // The host opens the duel (or another fixture) and waits; the joiner
    // connects and receives the game; both open the battle screen and reach
    // the orders.
    void Connect(const char* fixture = "duel")
    {
        LoadFixture(*host, fixture);
        On(*host, [&] {
            GameController& c = H();
            c.linkType = kLinkNetwork;
            c.playerMode = 2;
            c.localSide = 0;
            c.turnSeed = 4321;
            c.scenarioName = PString31(std::string_view("Duel"));
            // A scenario as the editor leaves it: both sides still to deploy.
            B(*host).setupPhase = true;
            if (Loopback())
                c.port = 0;
            ASSERT_TRUE(c.HostNetworkGame());
        });
        ASSERT_NE(host->battle, nullptr);
        On(*joiner, [&] {
            if (Loopback())
                J().port = host->net.LocalPort();
            const int32_t address[4] = {127, 0, 0, 1};
            ASSERT_TRUE(J().JoinNetworkGame(address));
        });
        ASSERT_TRUE(RunUntil([&] { return joiner->battle != nullptr; }));
        EXPECT_EQ(J().localSide, 1);
        On(*joiner, [&] { InForce(*joiner).OpenBattleScreen(true, true); });
        ASSERT_TRUE(RunUntil([&] {
            return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders;
        }));
    }
    void Go(GameMachine& m)
    {
        On(m, [&] { InForce(m).HandleCommand(9); });
    }
    void Command(GameMachine& m, int32_t command)
    {
        On(m, [&] { InForce(m).HandleCommand(command); });
    }
    // The units as a game file holds them.
    std::string UnitsDigest(GameMachine& m)
    {
        std::vector<uint8_t> bytes;
        On(m, [&] {
            bytes = scratch.Written([&](FileStream& s) {
                HandleList& units = B(m).units;
                for (int32_t i = 0; i < units.Count(); ++i)
                    units.Get(i)->Write(s);
            });
        });
        return Hex(bytes);
    }
    std::string EventsDigest(GameMachine& m)
    {
        std::string digest;
        On(m, [&] { digest = B(m).EventDigest(); });
        return digest;
    }

    // The duel fixture as the machine's current game.
    void LoadDuel(GameMachine& m) { LoadFixture(m, "duel"); }
    void LoadFixture(GameMachine& m, const std::string& name)
    {
        On(m, [&] {
            const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + name + ".vhx";
            FileStream stream;
            ASSERT_TRUE(
                stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
            ASSERT_TRUE(m.controller->LoadGame(stream, nullptr));
            stream.Close();
        });
    }

    platform::MemoryNetwork memory;
    std::filesystem::path root;
    StripOnlyView screens_[2];
    std::unique_ptr<GameMachine> host;
    std::unique_ptr<GameMachine> joiner;

private:
    bool loopback_ = false;
    platform::HeadlessBackend* backend_ = nullptr;
};

class NetworkTurnTest : public TwoMachinesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TwoMachinesTest::SetUp();
        Start(GetParam(), false);
    }
};

TEST_P(NetworkTurnTest, BothMachinesDeployGiveOrdersAndPlayTheSameTurn)
{
    Connect();
    ASSERT_FALSE(HasFailure());
    // The deployment: GO on both waits for the exchange, then the set-up
    // ends on both without an action phase.
    ASSERT_TRUE(B(*joiner).setupPhase);
    Go(*host);
    EXPECT_TRUE(B(*host).setupPhase);  // waits for the joiner's file
    Go(*joiner);
    ASSERT_TRUE(RunUntil([&] { return !B(*host).setupPhase && !B(*joiner).setupPhase; }));
    ASSERT_TRUE(RunUntil([&] {
        return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders;
    }));
    EXPECT_EQ(B(*host).RecordedEventCount(), 0);
    EXPECT_EQ(UnitsDigest(*host), UnitsDigest(*joiner));

    // The orders of turn 1: only the tie-break winner computes, the other
    // plays back the events it receives.
    Go(*joiner);
    Go(*host);
    EXPECT_EQ(B(*host).RecordedEventCount(), 0);
    ASSERT_TRUE(RunUntil([&] {
        return H().sessionState == kNetStatePlayback && J().sessionState == kNetStatePlayback;
    }));
    EXPECT_NE(H().tieBreakWon, J().tieBreakWon);
    const std::string hostEvents = EventsDigest(*host);
    EXPECT_GT(B(*host).RecordedEventCount(), 0);
    EXPECT_EQ(hostEvents, EventsDigest(*joiner));

    // The watcher skips through the playback with its buttons (the screen
    // mode is the strip's to set; there is no window here); both end the
    // turn and reach the orders of turn 2 with the same units.
    GameMachine& watcher = H().tieBreakWon ? *joiner : *host;
    watcher.controller->screenMode = kScreenModePlayback;
    Command(watcher, 12);
    Command(watcher, 15);
    Command(*host, 10);
    Command(*joiner, 10);
    ASSERT_TRUE(RunUntil([&] {
        return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders;
    }));
    EXPECT_EQ(B(*host).turn, 2);
    EXPECT_EQ(B(*joiner).turn, 2);
    EXPECT_EQ(UnitsDigest(*host), UnitsDigest(*joiner));
    EXPECT_EQ(B(*host).RecordedEventCount(), 0);
    // The next seed came from the host and reached the joiner with the next
    // orders; until then each keeps what it had.
    EXPECT_EQ(H().linkType, kLinkNetwork);
    EXPECT_EQ(J().linkType, kLinkNetwork);
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkTurnTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Loopback") : std::string("InMemory");
                         });

// An operation over the network: the host merges the battle, sets up the
// next one and sends the whole game; the joiner plays on with what it gets.
class NetworkOperationTest : public TwoMachinesTest {
protected:
    void SetUp() override
    {
        TwoMachinesTest::SetUp();
        Start(false, false);
    }
    std::string StreamOf(GameMachine& m, bool operation)
    {
        std::string digest;
        On(m, [&] {
            digest = StreamDigest([&](FileStream& s) {
                if (operation)
                    OperationInForce(m).Write(s);
                else
                    InForce(m).Write(s);
            });
        });
        return digest;
    }
};

TEST_F(NetworkOperationTest, TheJoinerReceivesTheHostsNextBattle)
{
    Connect("operation_small");
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(host->operation, nullptr);
    ASSERT_NE(joiner->operation, nullptr);
    EXPECT_EQ(StreamOf(*host, true), StreamOf(*joiner, true));
    // A battle of one turn on both.
    for (GameMachine* m : {host.get(), joiner.get()})
        On(*m, [&] { B(*m).lastTurn = 1; });
    Go(*host);
    Go(*joiner);
    ASSERT_TRUE(RunUntil([&] { return !B(*host).setupPhase && !B(*joiner).setupPhase; }));
    ASSERT_TRUE(RunUntil([&] {
        return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders;
    }));
    Go(*joiner);
    Go(*host);
    ASSERT_TRUE(RunUntil([&] {
        return H().sessionState == kNetStatePlayback && J().sessionState == kNetStatePlayback;
    }));
    GameMachine& watcher = H().tieBreakWon ? *joiner : *host;
    watcher.controller->screenMode = kScreenModePlayback;
    Command(watcher, 12);
    Command(watcher, 15);
    Command(*host, 10);
    Command(*joiner, 10);
    ASSERT_TRUE(RunUntil([&] { return B(*host).IsOver() && B(*joiner).IsOver(); }));
    On(*host, [&] { EXPECT_EQ(OperationInForce(*host).BattleNumber(), 2); });
    On(*joiner, [&] { EXPECT_EQ(OperationInForce(*joiner).BattleNumber(), 2); });

    // Both read the results: the host makes the next battle and waits; the
    // joiner asks for it and reads what comes.
    On(*host, [&] { H().Command(kCommandResultsRead); });
    On(*joiner, [&] { J().Command(kCommandResultsRead); });
    EXPECT_EQ(joiner->battle, nullptr);
    EXPECT_EQ(joiner->operation, nullptr);
    ASSERT_TRUE(RunUntil([&] { return joiner->battle != nullptr && joiner->operation != nullptr; }));
    ASSERT_TRUE(RunUntil([&] { return H().sessionState != kNetStateSendingGame; }));
    On(*host, [&] { EXPECT_EQ(OperationInForce(*host).BattleNumber(), 2); });
    On(*joiner, [&] { EXPECT_EQ(OperationInForce(*joiner).BattleNumber(), 2); });
    EXPECT_TRUE(B(*joiner).setupPhase);
    EXPECT_EQ(StreamOf(*host, true), StreamOf(*joiner, true));
    EXPECT_EQ(StreamOf(*host, false), StreamOf(*joiner, false));
}

}  // namespace
}  // namespace battletest

namespace battletest {
namespace {

// An e-mail game between two program folders: each turn half travels as the
// file "PBEM.txt" of the mail folder, written by the game's own save and read by
// its own mail load, through the game's screens.
class MailTurnTest : public TwoMachinesTest {
protected:
    void SetUp() override
    {
        TwoMachinesTest::SetUp();
        Start(false, true);
        for (GameMachine* m : {host.get(), joiner.get()})
            On(*m, [&] { m->controller->Files().EnsureFolder(gMailFolder.CStr()); });
        // The program's file chooser, which takes the file sent.
        InstallFileChooser();
        FileChooser::SetPassHook([](FileChooser& chooser) {
            for (int32_t i = 0; i < chooser.EntryCount(); ++i)
                if (chooser.EntryAt(i)->name.View() == "PBEM.txt")
                    chooser.ClickEntry(i, true);
        });
    }
    void TearDown() override
    {
        FileChooser::SetPassHook(nullptr);
        InstallFileChooser(false);
        TwoMachinesTest::TearDown();
    }

    std::filesystem::path MailFile(GameMachine& m) { return m.folder / gMailFolder.CStr() / "PBEM.txt"; }

    // The player clicks the e-mail instructions the hand-over left and saves
    // the turn for the other under the name "PBEM"; it arrives in the other's
    // mail folder, and this machine's game is over until the answer.
    void Send(GameMachine& from, GameMachine& to)
    {
        On(from, [&] {
            FrontEndScreens& screens = from.Screens();
            ASSERT_NE(screens.MailInstructions(), nullptr);
            screens.MailInstructions()->MouseDown(0, 0, false, false, false);
            TextField* name = screens.SaveNameField();
            ASSERT_NE(name, nullptr);
            name->Clear();
            name->AppendText(PString255(std::string_view("PBEM")));
            from.controller->Command(kCommandSaveAsked);
            // The file received last is still there: the player writes over it.
            if (Pane* box = from.MessageBox()) {
                EXPECT_EQ(from.controller->lastMessageBoxKind, GameController::kMessageBoxOverwrite);
                BitmapButton* yes = gametest::ButtonFor(box, kCommandSaveWrite);
                ASSERT_NE(yes, nullptr);
                from.controller->Command(yes->CommandNumber());
            }
        });
        EXPECT_EQ(from.battle, nullptr);
        ASSERT_TRUE(std::filesystem::exists(MailFile(from)));
        std::filesystem::rename(MailFile(from), MailFile(to));
    }
    // The player opens the mail file from the main menu and gives the side's
    // password; the battle screen opens on it.
    void Receive(GameMachine& m)
    {
        On(m, [&] {
            m.controller->Command(kCommandLoadMailGame);
            EXPECT_EQ(m.Screens().MailInstructions(), nullptr);
            TextField* password = m.Screens().Setup().PasswordField();
            ASSERT_NE(password, nullptr);
            password->AppendText(PString255(std::string_view("secret")));
            m.controller->Command(kCommandPasswordGiven);
            EXPECT_EQ(m.Screens().ScreenRoot(), nullptr);
        });
        ASSERT_NE(m.battle, nullptr);
    }
    // The hand-over shows the main menu with the e-mail instructions.
    bool HandedOver(GameMachine& m) { return m.Screens().MailInstructions() != nullptr; }
};

TEST_F(MailTurnTest, TheSecondGoComputesAndBothWatchTheSameEvents)
{
    GameMachine& a = *host;
    GameMachine& b = *joiner;
    LoadDuel(a);
    // Player A (German) starts the e-mail game; its GO hands the turn over
    // without computing anything.
    On(a, [&] {
        GameController& c = *a.controller;
        c.linkType = kLinkMail;
        c.playerMode = 2;
        c.localSide = 0;
        c.secondHalf = false;
        // Each player's password, given when the game began.
        for (int32_t side = 0; side < 2; ++side) {
            Application::PasswordDigest(PString63(std::string_view("secret")), c.sidePasswords[side]);
            c.passwordSet[side] = true;
        }
        InForce(a).OpenBattleScreen(true, true);
        InForce(a).HandleCommand(9);
        EXPECT_EQ(B(a).RecordedEventCount(), 0);
    });
    EXPECT_TRUE(HandedOver(a));
    Send(a, b);

    // B opens "PBEM" on its own side; its GO computes the turn and hands the
    // result over.
    Receive(b);
    std::string computed;
    On(b, [&] {
        EXPECT_EQ(b.controller->localSide, 1);
        EXPECT_EQ(b.controller->linkType, kLinkMail);
        InForce(b).HandleCommand(9);
        EXPECT_GT(B(b).RecordedEventCount(), 0);
        computed = B(b).EventDigest();
    });
    EXPECT_TRUE(HandedOver(b));
    Send(b, a);

    // A watches exactly the events B computed; its end of the turn hands
    // over.
    Receive(a);
    On(a, [&] {
        EXPECT_EQ(a.controller->localSide, 0);
        EXPECT_EQ(B(a).EventDigest(), computed);
        InForce(a).HandleCommand(10);
        EXPECT_EQ(B(a).turn, 1);
    });
    EXPECT_TRUE(HandedOver(a));
    Send(a, b);

    // B ends the turn: the orders of turn 2, its events gone.
    Receive(b);
    On(b, [&] {
        EXPECT_EQ(B(b).EventDigest(), computed);
        InForce(b).HandleCommand(10);
        EXPECT_EQ(B(b).turn, 2);
        EXPECT_EQ(B(b).RecordedEventCount(), 0);
        EXPECT_EQ(b.controller->screenMode, kScreenModeOrders);
    });
}

}  // namespace
}  // namespace battletest
