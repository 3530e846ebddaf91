// Two game controllers playing one battle over the in-memory network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <limits>
#include <string>
#include <vector>

#include "foundation/splay_pack.h"
#include "controller/game_file.h"
#include "controller/net_game_fixture.h"
#include "controller/screen_probe.h"
#include "units/unit.h"
#include "view/battle_strip.h"

using namespace netgame;
using gametest::Text;

namespace {

// The far end of a connection held by a test: it reads what the machine
// sends and writes frames of its own.
void BreakLink(gametest::GameMachine& m)
{
    dynamic_cast<platform::MemorySocket&>(*m.net.endpoint).Break();
}

bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

size_t TemporaryFiles(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

// --- Opening the game

TEST_F(NetGameTest, TheHostSendsTheWholeGameAndTheJoinerOpensItForTheOtherSide)
{
    memory.localAddresses = {PackAddress(192, 168, 1, 5), PackAddress(10, 0, 0, 7)};
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(H().localAddressCount, 2);
    EXPECT_EQ(H().localAddresses[1], PackAddress(10, 0, 0, 7));
    EXPECT_EQ(NetworkTexts(host), (std::vector<std::string>{Text(1680) + Text(1720), "192.168.1.5", "10.0.0.7"}));
    Join();
    EXPECT_EQ(NetworkTexts(joiner), (std::vector<std::string>{Text(1690), Text(1691)}));
    // The host's screen says when the opponent is there.
    ASSERT_TRUE(RunUntil([&] { return H().sessionState != kNetStateIdle; }));
    EXPECT_TRUE(Has(NetworkTexts(host), Text(1681)));
    ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr; }));
    // The host's battle screen opens once the file has gone.
    EXPECT_EQ(H().sessionState, kNetStateAwaitJoiner);
    EXPECT_NE(BattleScreenOf(B(host)).screenStrip, nullptr);
    EXPECT_EQ(H().localSide, 0);
    // The joiner has the host's battle.
    EXPECT_EQ(BattleDigest(joiner), BattleDigest(host));

    EXPECT_FALSE(J().isHost);
    EXPECT_EQ(J().linkType, kLinkNetwork);
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    EXPECT_EQ(J().localSide, 1);
    EXPECT_EQ(J().scenarioName.View(), "Arnhem");
    EXPECT_EQ(J().title.View(), "Arnhem");
    EXPECT_EQ(J().turnSeed, 4321);
    // The address typed is offered next time.
    EXPECT_EQ(J().options[kOptionOpponentAddress], 127);
    EXPECT_EQ(J().options[kOptionOpponentAddress + 3], 1);
    EXPECT_EQ(J().opponentAddress, PackAddress(127, 0, 0, 1));
    // Neither machine keeps a file of the transfer.
    EXPECT_EQ(H().outgoingFile, nullptr);
    EXPECT_EQ(J().incomingFile, nullptr);
    EXPECT_EQ(TemporaryFiles(scratch.TempFolder()), 0u);

    // The joiner's battle screen, opened by its password, lets the host's
    // orders phase begin.
    H().chatLog.SetLayout(2000, 480);
    EXPECT_EQ(BattleScreenOf(B(joiner)).screenStrip, nullptr);
    GivePassword(joiner);
    EXPECT_NE(BattleScreenOf(B(joiner)).screenStrip, nullptr);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
    EXPECT_TRUE(BattleScreenOf(B(host)).goPane != nullptr && BattleScreenOf(B(host)).goPane->IsVisible());
    ASSERT_EQ(H().chatLog.Count(), 1);
    EXPECT_EQ(H().chatLog.Side(0), ChatLog::kSystemSide);
    EXPECT_EQ(H().chatLog.Text(0).View(), "Passez en mode Radio avec ` (ALT-7).");
}

TEST_F(NetGameTest, TheWaitingScreenShowsAtMostThreeAddressesAndStartsFromTheFirstEachTime)
{
    memory.localAddresses = {PackAddress(1, 1, 1, 11), PackAddress(1, 1, 1, 22), PackAddress(1, 1, 1, 33),
                             PackAddress(1, 1, 1, 44), PackAddress(1, 1, 1, 55)};
    const std::vector<std::string> shown{Text(1680) + Text(1720), "1.1.1.11", "1.1.1.22", "1.1.1.33"};
    On(host, [&] {
        ASSERT_TRUE(H().HostNetworkGame());
        EXPECT_EQ(H().localAddressCount, 3);
        EXPECT_EQ(NetworkTexts(host), shown);
        // Cancelling the waiting screen closes the listening link, so that
        // hosting works again and lists the same addresses.
        ASSERT_NE(gametest::ButtonFor(host.Screens().Network().NetworkScreen(), kCommandAbandonToMenu), nullptr);
        H().Command(kCommandAbandonToMenu);
        EXPECT_EQ(H().localAddressCount, 0);
        EXPECT_EQ(host.Screens().Network().NetworkScreen(), nullptr);
        ASSERT_TRUE(H().HostNetworkGame());
        EXPECT_EQ(NetworkTexts(host), shown);
    });
}

TEST_F(NetGameTest, LinksThatCannotBeOpenedShowTheirBoxes)
{
    const int32_t address[4] = {10, 1, 2, 3};
    On(joiner, [&] { EXPECT_FALSE(J().JoinNetworkGame(address)); });
    ExpectOneBox(joiner, kMessageBoxCannotJoin);
    EXPECT_TRUE(J().isHost);
    EXPECT_EQ(J().linkType, kLinkSameMachine);
    // The address is kept even so.
    EXPECT_EQ(J().options[kOptionOpponentAddress], 10);

    On(host, [&] { ASSERT_TRUE(H().HostNetworkGame()); });
    Player other{"other", &memory, std::filesystem::path(scratch.Folder()) / "other"};
    Boot(other);
    On(other, [&] { EXPECT_FALSE(other.controller->HostNetworkGame()); });
    ExpectOneBox(other, kMessageBoxCannotHost);
    other.Shut();
}

struct VersionCase {
    const char* hostVersion;
    bool accepted;
};

class SessionVersion : public NetGameTest, public ::testing::WithParamInterface<VersionCase> {};

// The version travels as a number: the text's form does not matter.
TEST_P(SessionVersion, TheJoinerComparesTheVersionAsANumber)
{
    host.versionText = GetParam().hostVersion;
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    Join();
    Run(50);
    if (GetParam().accepted) {
        EXPECT_EQ(BoxesShown(host), 0u);
        EXPECT_EQ(BoxesShown(joiner), 0u);
        EXPECT_EQ(J().sessionState, kNetStateOrders);
        ASSERT_NE(joiner.battle, nullptr);
    } else {
        ExpectOneBox(host, kMessageBoxOtherVersion);
        ExpectOneBox(joiner, kMessageBoxOtherVersion);
        // Nothing was sent; both stay where they are.
        EXPECT_EQ(H().sessionState, kNetStateVersionSent);
        EXPECT_EQ(J().sessionState, kNetStateJoining);
        EXPECT_EQ(joiner.battle, nullptr);
        EXPECT_EQ(BattleScreenOf(B(host)).screenStrip, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SessionVersion,
                         ::testing::Values(VersionCase{"112", true}, VersionCase{"0112", true},
                                           VersionCase{"113", false}, VersionCase{"11", false}));

// --- Orders, the tie-break and the result

namespace {

// Where the players send their tanks: the host's German one from 100 200,
// the joiner's American one from 300 200. A tank covers some 80 m a turn:
// the orders of the next turn send it back the way it came.
const MapPoint kHostOrders{100, 60};
const MapPoint kHostChangedOrders{60, 100};
const MapPoint kHostNextOrders{100, 340};
const MapPoint kJoinerOrders{300, 60};
const MapPoint kJoinerChangedOrders{340, 100};
const MapPoint kJoinerNextOrders{300, 340};

}  // namespace

enum class FirstGo { kHost, kJoiner, kBoth };

class SessionOrders : public NetGameTest, public ::testing::WithParamInterface<FirstGo> {};

// Whoever gives GO first, and even when both give it in the same moment,
// both battles end up with both sides' orders and the same events.
TEST_P(SessionOrders, TheOrdersOfBothSidesReachBothBattles)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Order(host, kHostOrders);
    Order(joiner, kJoinerOrders);
    // A byte a pass, so that each file is seen coming in.
    SlowLink(1);
    host.states.clear();
    joiner.states.clear();
    switch (GetParam()) {
    case FirstGo::kHost:
        Go(host);
        ASSERT_TRUE(RunUntil([&] { return J().sessionState == kNetStateOrdersReceived; }));
        EXPECT_EQ(H().sessionState, kNetStateOrdersSent);
        EXPECT_EQ(OrdersOf(joiner, 0), Points({kHostOrders}));
        // The joiner can still change its orders.
        Order(joiner, kJoinerChangedOrders);
        Go(joiner);
        break;
    case FirstGo::kJoiner:
        Go(joiner);
        ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrdersReceived; }));
        EXPECT_EQ(J().sessionState, kNetStateOrdersSent);
        EXPECT_EQ(OrdersOf(host, 1), Points({kJoinerOrders}));
        Order(host, kHostChangedOrders);
        Go(host);
        break;
    case FirstGo::kBoth:
        GoAtOnce();
        break;
    }
    ASSERT_TRUE(RunUntil(
        [&] { return H().sessionState >= kNetStateExchangeDone && J().sessionState >= kNetStateExchangeDone; },
        4000));
    SlowLink(0);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    // The second to give GO took the first one's orders as they came in;
    // the first took the merged file; the host computed and sent the result
    // the joiner waited for.
    const std::vector<int32_t> hostFirst{kNetStateOrdersSent, kNetStateReceivingMerged, kNetStateResultSent,
                                         kNetStatePlayback};
    switch (GetParam()) {
    case FirstGo::kHost:
        EXPECT_EQ(host.states, hostFirst);
        EXPECT_EQ(joiner.states, (std::vector<int32_t>{kNetStateOrders, kNetStateOrdersArriving,
                                                       kNetStateOrdersReceived, kNetStateAwaitResult,
                                                       kNetStatePlayback}));
        break;
    case FirstGo::kJoiner:
        EXPECT_EQ(host.states, (std::vector<int32_t>{kNetStateOrders, kNetStateOrdersArriving, kNetStateOrdersReceived,
                                                     kNetStateSendingResult, kNetStateResultSent, kNetStatePlayback}));
        EXPECT_EQ(joiner.states, (std::vector<int32_t>{kNetStateOrdersSent, kNetStateReceivingMerged,
                                                       kNetStateAwaitResult, kNetStatePlayback}));
        break;
    case FirstGo::kBoth:
        EXPECT_EQ(host.states, hostFirst);
        EXPECT_EQ(joiner.states, (std::vector<int32_t>{kNetStateOrdersSent, kNetStateGoReceiving,
                                                       kNetStateAwaitResult, kNetStatePlayback}));
        break;
    }
    const auto hostOrders = Points({GetParam() == FirstGo::kJoiner ? kHostChangedOrders : kHostOrders});
    const auto joinerOrders = Points({GetParam() == FirstGo::kHost ? kJoinerChangedOrders : kJoinerOrders});
    for (Player* m : {&host, &joiner}) {
        EXPECT_EQ(OrdersOf(*m, 0), hostOrders) << m->name;
        EXPECT_EQ(OrdersOf(*m, 1), joinerOrders) << m->name;
    }
    // Equal speed scores: the host computes, the joiner plays its result.
    EXPECT_TRUE(H().tieBreakWon);
    EXPECT_FALSE(J().tieBreakWon);
    EXPECT_EQ(host.battleView.ActionPhasesComputed(), 1u);
    EXPECT_EQ(joiner.battleView.ActionPhasesComputed(), 0u);
    EXPECT_GT(B(joiner).RecordedEventCount(), 0);
    EXPECT_EQ(EventDigest(host), EventDigest(joiner));
    for (Player* m : {&host, &joiner})
        EXPECT_EQ(B(*m).playback.State(), BattlePlayback::kPlaying) << m->name;
    EXPECT_EQ(TemporaryFiles(scratch.TempFolder()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Crossing, SessionOrders, ::testing::Values(FirstGo::kHost, FirstGo::kJoiner, FirstGo::kBoth));

// The two turn files cross on the wire, the joiner's whole or still to go:
// the host's orders are taken, the joiner's first file is dropped by both.
TEST_F(NetGameTest, WhenBothGiveGoAtOnceTheJoinerDropsItsOwnFileAndTheHostIgnoresIt)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    for (bool joinerStillSending : {false, true}) {
        SCOPED_TRACE(joinerStillSending ? "joiner still sending" : "both files sent");
        if (joinerStillSending) {
            EndPlayback(host);
            EndPlayback(joiner);
            ASSERT_TRUE(RunUntil(
                [&] { return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders; }));
        }
        const MapPoint hostOrders = joinerStillSending ? kHostNextOrders : kHostOrders;
        const MapPoint joinerOrders = joinerStillSending ? kJoinerNextOrders : kJoinerOrders;
        Order(host, hostOrders);
        Order(joiner, joinerOrders);
        GoAtOnce(!joinerStillSending);
        EXPECT_EQ(H().sessionState, kNetStateOrdersSent);
        EXPECT_EQ(J().sessionState, joinerStillSending ? kNetStateSendingOrders : kNetStateOrdersSent);
        host.states = {H().sessionState};
        joiner.states = {J().sessionState};
        // The host's file comes in before the joiner's next idle step.
        if (joinerStillSending)
            Pass(joiner);
        // A byte a pass, so that each file is seen coming in.
        SlowLink(1);
        ASSERT_TRUE(RunUntil(
            [&] { return H().sessionState >= kNetStateExchangeDone && J().sessionState >= kNetStateExchangeDone; },
            4000));
        SlowLink(0);
        ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
        // The host ignored the joiner's first file and took its merged one;
        // the joiner took the host's orders with its own file dropped or
        // forgotten, and the result.
        EXPECT_EQ(host.states, (std::vector<int32_t>{kNetStateOrdersSent, kNetStateReceivingMerged,
                                                     kNetStateResultSent, kNetStatePlayback}));
        if (joinerStillSending)
            EXPECT_EQ(joiner.states,
                      (std::vector<int32_t>{kNetStateSendingOrders, kNetStateAwaitResult, kNetStatePlayback}));
        else
            EXPECT_EQ(joiner.states, (std::vector<int32_t>{kNetStateOrdersSent, kNetStateGoReceiving,
                                                           kNetStateAwaitResult, kNetStatePlayback}));
        EXPECT_EQ(OrdersOf(host, 1), Points({joinerOrders}));
        EXPECT_EQ(OrdersOf(joiner, 0), Points({hostOrders}));
        EXPECT_EQ(EventDigest(host), EventDigest(joiner));
        EXPECT_EQ(BoxesShown(host) + BoxesShown(joiner), 0u);
    }
}

TEST_F(NetGameTest, GoWhileTheOpponentsFileArrivesSendsNothingUntilItIsInThenTheMergedFileAtOnce)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Order(host, kHostOrders);
    Order(joiner, kJoinerOrders);
    // A byte a pass: the host's file takes its time to come in.
    SlowLink(1);
    Go(host);
    ASSERT_TRUE(RunUntil([&] { return J().sessionState == kNetStateOrdersArriving; }));
    Go(joiner);
    EXPECT_EQ(J().sessionState, kNetStateGoReceiving);
    EXPECT_EQ(J().outgoingFile, nullptr);
    EXPECT_TRUE(J().IsWaitingForOpponent());
    EXPECT_TRUE(OrdersOf(joiner, 0).empty());
    ASSERT_TRUE(RunUntil([&] { return J().sessionState != kNetStateGoReceiving; }));
    // The host's file came whole; the joiner took its orders, wrote its
    // merged file at once, and took that too once it had gone.
    EXPECT_EQ(J().sessionState, kNetStateAwaitResult);
    EXPECT_EQ(OrdersOf(joiner, 0), Points({kHostOrders}));
    EXPECT_EQ(J().outgoingFile, nullptr);
    SlowLink(0);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    EXPECT_EQ(OrdersOf(host, 1), Points({kJoinerOrders}));
}

struct TieBreakCase {
    int32_t hostScore;
    int32_t joinerScore;
    bool hostComputes;
};

class SessionTieBreak : public NetGameTest, public ::testing::WithParamInterface<TieBreakCase> {};

TEST_P(SessionTieBreak, TheFasterMachineComputesAndTheOtherWaitsFromItsAutosave)
{
    SetProcessorSpeed(host, GetParam().hostScore);
    SetProcessorSpeed(joiner, GetParam().joinerScore);
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Order(host, kHostOrders);
    Order(joiner, kJoinerOrders);
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    Player& computer = GetParam().hostComputes ? host : joiner;
    Player& other = GetParam().hostComputes ? joiner : host;
    EXPECT_TRUE(computer.controller->tieBreakWon);
    EXPECT_FALSE(other.controller->tieBreakWon);
    EXPECT_EQ(computer.battleView.ActionPhasesComputed(), 1u);
    EXPECT_EQ(other.battleView.ActionPhasesComputed(), 0u);
    // Each autosaved at its GO; the waiting machine saved again once both
    // sides' orders were in, with the mark that lets no orders be given
    // when the game is resumed from it.
    EXPECT_EQ(AutosaveMark(other), std::optional<bool>(true));
    EXPECT_EQ(AutosaveOrders(other, computer.controller->localSide),
              Points({GetParam().hostComputes ? kHostOrders : kJoinerOrders}));
    EXPECT_FALSE(other.controller->resumedFromNetAutosave);
    EXPECT_EQ(EventDigest(host), EventDigest(joiner));
}

INSTANTIATE_TEST_SUITE_P(Scores, SessionTieBreak,
                         ::testing::Values(TieBreakCase{100, 100, true}, TieBreakCase{100, 200, false},
                                           TieBreakCase{300, 200, true}));

// Over a slow link the result file comes in pieces, and both machines show
// how far it has got.
TEST_F(NetGameTest, ALargeResultFileGoesInPiecesWithItsProgressOnBothPanels)
{
    // A hundred units a side: a result of more than one piece.
    StartGame(false, 0, "village_100");
    ASSERT_FALSE(HasFatalFailure());
    SlowLink(1024);
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateResultSent; }));
    EXPECT_NE(host.Screens().Network().GetTransferPanel(), nullptr);
    EXPECT_TRUE(H().IsWaitingForOpponent());
    const int32_t size = H().transfer.Total();
    EXPECT_GT(size, kNetChunkSize);
    ASSERT_TRUE(RunUntil([&] { return J().sessionState == kNetStateReceivingResult; }));
    EXPECT_NE(joiner.Screens().Network().GetTransferPanel(), nullptr);
    EXPECT_EQ(J().transfer.Total(), size);
    EXPECT_LT(J().transfer.progress, size);
    // The sender's bar follows the receiver's counts to the whole file.
    std::vector<int32_t> sendersCounts;
    ASSERT_TRUE(RunUntil([&] {
        if (sendersCounts.empty() || sendersCounts.back() != H().transfer.progress)
            sendersCounts.push_back(H().transfer.progress);
        return BothPlaying();
    }));
    EXPECT_GT(sendersCounts.size(), 2u);
    EXPECT_EQ(H().transfer.progress, size);
    EXPECT_EQ(J().transfer.progress, size);
    for (Player* m : {&host, &joiner}) {
        EXPECT_EQ(m->Screens().Network().GetTransferPanel(), nullptr) << m->name;
        EXPECT_FALSE(m->controller->transferPanelOpen) << m->name;
    }
    EXPECT_EQ(EventDigest(host), EventDigest(joiner));
}

// --- The shared random generator

TEST_F(NetGameTest, BothMachinesDrawTheSameNumbersFromTheSharedSeedTurnAfterTurn)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Draws(host, 20), Draws(joiner, 20));
    int16_t first = H().turnSeed;
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_NO_FATAL_FAILURE(PlayTurn());
        // The host draws the next seed; the joiner takes it with the orders.
        Go(host);
        ASSERT_TRUE(RunUntil([&] { return J().sessionState == kNetStateOrdersReceived; }));
        EXPECT_EQ(J().turnSeed, H().turnSeed);
        EXPECT_EQ(Draws(host, 20), Draws(joiner, 20));
        Go(joiner);
        ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
        EXPECT_EQ(EventDigest(host), EventDigest(joiner));
        EndPlayback(host);
        EndPlayback(joiner);
    }
    EXPECT_NE(H().turnSeed, first);
    // Only in a network game.
    On(host, [&] {
        H().linkType = kLinkSameMachine;
        SetRandomSeed(77);
        H().SeedSharedRandom();
        EXPECT_EQ(GetRandomSeed(), 77u);
    });
}

// --- Set-up, surrender and the playback

TEST_F(NetGameTest, TheSetupTurnEndsWithoutAnActionPhaseAndTheJoinersPasswordTravels)
{
    StartGame(true, 60000);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(B(joiner).setupPhase);
    On(joiner, [&] { J().sidePasswords[1] = PString63(std::string_view("secret")); });
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return !B(host).setupPhase && !B(joiner).setupPhase; }));
    Run(5);
    EXPECT_EQ(H().sessionState, kNetStateOrders);
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    EXPECT_EQ(B(host).RecordedEventCount(), 0);
    EXPECT_EQ(B(joiner).RecordedEventCount(), 0);
    EXPECT_EQ(H().sidePasswords[1].View(), "secret");
    // The orders phase after the set-up has exactly the limit.
    EXPECT_EQ(H().TurnSecondsLeft(), 60);
    EXPECT_EQ(J().TurnSecondsLeft(), 60);
}

TEST_F(NetGameTest, AnOpponentWhoSurrenderedMakesGoHappenByItselfAndTheBattleEnds)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    On(host, [&] { H().CurrentBattle()->SetEndState(0, kEndStateSurrendered); });
    // Only the host gives GO: the joiner's comes by itself.
    Go(host);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateEnded && J().sessionState == kNetStateEnded; }));
    // Both show their results, without an action phase.
    EXPECT_TRUE(B(host).IsOver());
    EXPECT_TRUE(B(joiner).IsOver());
    EXPECT_NE(BattleScreenOf(B(host)).reportPanel, nullptr);
    EXPECT_NE(BattleScreenOf(B(joiner)).reportPanel, nullptr);
    EXPECT_EQ(B(host).RecordedEventCount(), 0);
    // Both showed their final results: a link closed now says nothing.
    Run(5);
    EXPECT_TRUE(H().opponentGameOver);
    EXPECT_TRUE(J().opponentGameOver);
    On(joiner, [&] { J().Command(kCommandAbandonToMenu); });
    Run(5);
    EXPECT_EQ(BoxesShown(host), 0u);
}

TEST_F(NetGameTest, TheOpponentsNextOrdersArrivingDuringThePlaybackAreMergedWhenItEnds)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Order(joiner, kJoinerOrders);
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    EndPlayback(joiner);
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    Order(joiner, kJoinerNextOrders);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStatePlaybackOrdersReceived; }));
    EXPECT_EQ(OrdersOf(host, 1), Points({kJoinerOrders}));
    EndPlayback(host);
    EXPECT_EQ(H().sessionState, kNetStateOrdersReceived);
    EXPECT_EQ(OrdersOf(host, 1), Points({kJoinerNextOrders}));
    Go(host);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    EXPECT_EQ(OrdersOf(joiner, 1), Points({kJoinerNextOrders}));
    EXPECT_EQ(EventDigest(host), EventDigest(joiner));
}

// --- The orders timer

TEST_F(NetGameTest, TheFirstOrdersPhaseHasTwiceTheLimitThenTheTimerGivesGo)
{
    StartGame(false, 60000);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(J().TurnSecondsLeft(), 120);
    EXPECT_EQ(H().TurnSecondsLeft(), 120);
    // A unit each player has in hand when the time runs out.
    for (Player* m : {&host, &joiner})
        On(*m, [&] { B(*m).SelectUnit(dynamic_cast<Unit*>(B(*m).units.Get(0))); });
    Run(11000);   // 110 s
    EXPECT_EQ(H().sessionState, kNetStateOrders);
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    EXPECT_NE(B(host).selectedUnit, nullptr);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }, 2000));
    EXPECT_EQ(B(host).selectedUnit, nullptr);
    EXPECT_EQ(B(joiner).selectedUnit, nullptr);
    // The playback runs in the grace; ended within it, the next phase has
    // the limit.
    Run(3000);
    EndPlayback(host);
    EndPlayback(joiner);
    EXPECT_EQ(H().TurnSecondsLeft(), 60);
    EXPECT_EQ(J().TurnSecondsLeft(), 60);
}

TEST_F(NetGameTest, APlaybackLeftRunningIsEndedWhenTheTimeIsUp)
{
    StartGame(false, 60000);
    ASSERT_FALSE(HasFatalFailure());
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    const int32_t turn = B(host).turn;
    EXPECT_EQ(J().TurnSecondsLeft(), 135);
    // Nobody ends it: the timer does, on both machines.
    ASSERT_TRUE(RunUntil([&] { return B(host).turn == turn + 1 && B(joiner).turn == turn + 1; }, 14000));
    for (Player* m : {&host, &joiner})
        EXPECT_FALSE(B(*m).ArePlaybackControlsVisible()) << m->name;
}

TEST_F(NetGameTest, TheTimerWaitsWhileAMessageBoxIsOpen)
{
    StartGame(false, 60000);
    ASSERT_FALSE(HasFatalFailure());
    On(joiner, [&] { J().ShowMessageBox(kMessageBoxReinforcements); });
    ASSERT_NE(joiner.MessageBox(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState != kNetStateOrders; }, 13000));
    Run(100);
    EXPECT_EQ(J().sessionState, kNetStateOrdersReceived);
    // The player's OK.
    On(joiner, [&] { joiner.Screens().CloseMessageBox(); });
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
}

TEST_F(NetGameTest, TheTimeLimitIsIgnoredOnlyWhenBothPlayersAsk)
{
    StartGame(false, 60000);
    ASSERT_FALSE(HasFatalFailure());
    On(host, [&] { H().ToggleTimeLimitRequest(); });
    Run(5);
    EXPECT_TRUE(H().ownLimitRequest);
    EXPECT_TRUE(J().opponentLimitRequest);
    EXPECT_NE(H().timerStart, 0u);
    // Withdrawn.
    On(host, [&] { H().ToggleTimeLimitRequest(); });
    Run(5);
    EXPECT_FALSE(J().opponentLimitRequest);
    On(host, [&] { H().ToggleTimeLimitRequest(); });
    Run(5);
    On(joiner, [&] { J().ToggleTimeLimitRequest(); });
    Run(5);
    for (Player* m : {&host, &joiner}) {
        EXPECT_EQ(m->controller->timerStart, 0u) << m->name;
        EXPECT_FALSE(m->controller->ownLimitRequest) << m->name;
        EXPECT_FALSE(m->controller->opponentLimitRequest) << m->name;
    }
    // Switched off, the timer gives no GO.
    Run(14000);
    EXPECT_EQ(H().sessionState, kNetStateOrders);
    // And cannot be asked about again this turn.
    EXPECT_FALSE(H().CanRequestNoTimeLimit());
}

// --- Chat

TEST_F(NetGameTest, AChatLineReachesTheOpponentWithTheWritersSide)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    // The radio hints.
    H().chatLog.Clear();
    J().chatLog.Clear();
    On(joiner, [&] { J().SendChatText(PString255(std::string_view("Bonjour"))); });
    Run(3);
    ASSERT_EQ(J().chatLog.Count(), 1);
    EXPECT_EQ(J().chatLog.Side(0), 1);
    ASSERT_EQ(H().chatLog.Count(), 1);
    EXPECT_EQ(H().chatLog.Text(0).View(), "Bonjour");
    EXPECT_EQ(H().chatLog.Side(0), 1);

    // Wrapped to the receiver's width: 160 pixels, 16 characters here.
    On(host, [&] { H().SendChatText(PString255(std::string_view("Les chars arrivent par la route du nord"))); });
    Run(3);
    ASSERT_EQ(J().chatLog.Count(), 6);
    EXPECT_EQ(J().chatLog.Text(1).View(), "Les chars ");
    EXPECT_EQ(J().chatLog.Text(2).View(), "      arrivent ");
    EXPECT_EQ(J().chatLog.Text(5).View(), "      nord");
    EXPECT_EQ(J().chatLog.Side(5), 0);

    // Without its battle view the receiver drops the line.
    host.battleView.shown = false;
    On(joiner, [&] { J().SendChatText(PString255(std::string_view("Encore?"))); });
    Run(3);
    EXPECT_EQ(H().chatLog.Count(), 6);   // only its own lines
}

// --- Losing the link

class SessionLinkLost : public NetGameTest, public ::testing::WithParamInterface<int32_t> {};

// Whatever the host was doing, a broken link gives one message and the main
// menu afterwards leaves no file, no link and no state behind.
TEST_P(SessionLinkLost, EveryStateReportsTheLossOnceAndTheMainMenuCleansUp)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    int32_t state = GetParam();
    On(host, [&] {
        H().sessionState = state;
        if (state == kNetStateSendingGame || state == kNetStateSendingOrders || state == kNetStateSendingMerged ||
            state == kNetStateSendingResult)
            H().WriteTurnFile(false);
        if (state == kNetStateAwaitResult || state == kNetStateReceivingResult)
            H().HandleGameMessage(std::vector<uint8_t>{kNetMsgFileSize, 0, 0, 1, 0}.data(), 5);
        BreakLink(host);
    });
    Run(20);
    ExpectOneBox(host, kMessageBoxLinkLost);
    ExpectOneBox(joiner, kMessageBoxLinkLost);
    // The boxes' OK.
    for (Player* m : {&host, &joiner})
        AnswerBox(*m);
    for (Player* m : {&host, &joiner}) {
        GameController& c = *m->controller;
        EXPECT_EQ(c.sessionState, kNetStateIdle) << m->name;
        EXPECT_EQ(c.outgoingFile, nullptr) << m->name;
        EXPECT_EQ(c.incomingFile, nullptr) << m->name;
        EXPECT_FALSE(c.transferPanelOpen) << m->name;
        EXPECT_EQ(m->Screens().Network().GetTransferPanel(), nullptr) << m->name;
        EXPECT_EQ(m->MessageBox(), nullptr) << m->name;
        EXPECT_EQ(m->net.endpoint, nullptr) << m->name;
    }
    EXPECT_EQ(TemporaryFiles(scratch.TempFolder()), 0u);
    On(host, [&] { EXPECT_TRUE(H().HostNetworkGame()); });
}

INSTANTIATE_TEST_SUITE_P(States, SessionLinkLost, ::testing::Range(0, 24));

TEST_F(NetGameTest, AnOpponentWhoQuitsIsReportedAsSuch)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    // The joiner's player leaves for the main menu.
    On(joiner, [&] { J().Command(kCommandAbandonToMenu); });
    Run(5);
    EXPECT_TRUE(H().opponentQuit);
    ExpectOneBox(host, kMessageBoxOpponentQuit);
}

TEST_F(NetGameTest, ASilentOpponentTimesOut)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    // The joiner's machine stops; only the host turns.
    for (int i = 0; i < 1900; ++i) {
        Pass(host);
        platform::AdvanceVirtualClock(100);
    }
    ExpectOneBox(host, kMessageBoxLinkTimedOut);
}

TEST_F(NetGameTest, ALossWhileTheReportPaneIsOpenSaysNothing)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    // The host's player reads the battle's report.
    On(host, [&] { B(host).ShowBattleResults(false, false); });
    ASSERT_TRUE(B(host).IsReportPaneOpen());
    On(host, [&] { BreakLink(host); });
    Run(5);
    EXPECT_EQ(BoxesShown(host), 0u);
    ExpectOneBox(joiner, kMessageBoxLinkLost);
}

struct LossCase {
    const char* name;
    bool setup;
    bool goGiven;
    bool turnPlayed;
    std::vector<bool> autosaves;   // the host's, each with its no-orders mark
};

class SessionLossAutosave : public NetGameTest, public ::testing::WithParamInterface<LossCase> {};

// The loss's box sends the player to the autosave: a battle without one yet
// gets it, marked when the orders were given; one already written stays the
// last.
TEST_P(SessionLossAutosave, ALostLinkLeavesTheAutosaveItsBoxPromises)
{
    const LossCase& c = GetParam();
    StartGame(c.setup);
    ASSERT_FALSE(HasFatalFailure());
    if (c.turnPlayed) {
        ASSERT_NO_FATAL_FAILURE(PlayTurn());
    }
    if (c.goGiven)
        Go(host);
    On(host, [&] { BreakLink(host); });
    Run(5);
    ExpectOneBox(host, kMessageBoxLinkLost);
    EXPECT_EQ(AutosaveMark(host), std::optional<bool>(c.autosaves.back()));
}

INSTANTIATE_TEST_SUITE_P(Turns, SessionLossAutosave,
                         ::testing::Values(LossCase{"SetUp", true, false, false, {false}},
                                           LossCase{"SetUpAfterGo", true, true, false, {true}},
                                           LossCase{"FirstOrders", false, false, false, {false}},
                                           LossCase{"AfterATurn", false, false, true, {false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetGameTest, ADamagedTurnFileEndsTheGameOnBothMachinesAndLeavesTheBattleAlone)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = BattleDigest(joiner);
    On(host, [&] {
        uint8_t piece[] = {kNetMsgOrdersData, 0xFF, 0x00, 0x13, 0x37};
        uint8_t end[] = {kNetMsgOrdersEnd};
        ASSERT_EQ(host.net.Send(piece, sizeof piece), 0);
        ASSERT_EQ(host.net.Send(end, sizeof end), 0);
    });
    Run(10);
    ExpectOneBox(joiner, kMessageBoxLinkLost);
    ExpectOneBox(host, kMessageBoxLinkLost);
    EXPECT_EQ(BattleDigest(joiner), before);
    EXPECT_EQ(J().incomingFile, nullptr);
}

TEST_F(NetGameTest, ShortOrUnexpectedMessagesAreDropped)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    On(joiner, [&] {
        const std::vector<std::vector<uint8_t>> messages = {
            {kNetMsgVersion, 0, 0},             // a number cut short
            {kNetMsgFileSize, 1},
            {kNetMsgBytesReceived, 0, 0, 0},
            {kNetMsgTimeLimitAnswer},
            {kNetMsgResultReceived},            // not awaited in this state
            {kNetMsgSetupEnd},
            {kNetMsgBattleScreen},
            {200, 1, 2, 3},                     // no such tag
        };
        for (const auto& m : messages)
            J().HandleGameMessage(m.data(), static_cast<uint32_t>(m.size()));
        J().HandleGameMessage(nullptr, 0);
    });
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    EXPECT_EQ(BoxesShown(joiner), 0u);
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
}

TEST_F(NetGameTest, APeersByteCountCannotWrapTheReceiversCount)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    On(joiner, [&] {
        J().sessionState = kNetStateAwaitResult;
        const std::vector<std::vector<uint8_t>> messages = {
            {kNetMsgFileSize, 0, 0, 0, 100},
            {kNetMsgBytesReceived, 0x7F, 0xFF, 0xFF, 0xF0},
            {kNetMsgResultData, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
            {kNetMsgResultData, 21, 22, 23},
        };
        for (const auto& m : messages)
            J().HandleGameMessage(m.data(), static_cast<uint32_t>(m.size()));
        EXPECT_EQ(J().sessionState, kNetStateReceivingResult);
        EXPECT_EQ(J().transfer.progress, std::numeric_limits<int32_t>::max());
        EXPECT_FLOAT_EQ(J().transfer.Fraction(), 1.0f);
    });
}

// --- An operation's next battle

// The operation's next battle comes over the link already open: a joiner
// whose version has changed meanwhile is not asked again.
TEST_F(NetGameTest, TheNextBattleOfAnOperationIsSentAgainWithoutAVersionCheck)
{
    StartGame(true, 0, "operation_small");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(host.operation, nullptr);
    ASSERT_NE(joiner.operation, nullptr);
    // A battle of one turn: the set-up, then the turn.
    for (Player* m : {&host, &joiner})
        On(*m, [&] { B(*m).lastTurn = 1; });
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return !B(host).setupPhase && !B(joiner).setupPhase; }));
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders && J().sessionState == kNetStateOrders; }));
    ASSERT_NO_FATAL_FAILURE(PlayTurn());
    ASSERT_TRUE(RunUntil([&] { return B(host).IsOver() && B(joiner).IsOver(); }));
    Run(5);
    // The operation goes on: no final results were announced.
    EXPECT_FALSE(H().opponentGameOver);
    EXPECT_FALSE(J().opponentGameOver);
    EXPECT_TRUE(H().timerPaused);

    // The host has read the results: it merges the battle into the
    // operation, makes the next one and waits.
    On(host, [&] { H().Command(kCommandResultsRead); });
    EXPECT_EQ(H().sessionState, kNetStateAwaitNextBattle);
    On(host, [&] { EXPECT_EQ(H().CurrentOperation()->BattleNumber(), 2); });
    Run(5);
    EXPECT_EQ(H().sessionState, kNetStateAwaitNextBattle);
    joiner.versionText = "113";
    On(joiner, [&] { J().Command(kCommandResultsRead); });
    EXPECT_EQ(joiner.battle, nullptr);
    EXPECT_EQ(joiner.operation, nullptr);
    EXPECT_EQ(NetworkTexts(joiner), (std::vector<std::string>{Text(1712), Text(1713)}));
    ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr && joiner.operation != nullptr; }));
    EXPECT_EQ(J().sessionState, kNetStateOrders);
    EXPECT_EQ(BoxesShown(host), 0u);
    EXPECT_EQ(BoxesShown(joiner), 0u);
    On(joiner, [&] { EXPECT_EQ(J().CurrentOperation()->BattleNumber(), 2); });
    GivePassword(joiner);
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
    Go(host);
    Go(joiner);
    ASSERT_TRUE(RunUntil([&] { return !B(host).setupPhase && !B(joiner).setupPhase; }));
    EXPECT_EQ(BattleDigest(host), BattleDigest(joiner));
}

// --- The idle step's duties in any game

TEST_F(NetGameTest, TheIdleStepTellsOfReinforcementsAndHandicapsAndOpensAPendingBriefing)
{
    LoadFixture(host, "duel");
    ASSERT_FALSE(HasFatalFailure());
    On(host, [&] {
        GameController& c = H();
        Battle& battle = B(host);
        battle.OpenBattleScreen(true, true);
        battle.ShowPlaybackControls();
        battle.handicapNotice[1] = true;
        host.battleView.scenes.clear();
        c.localSide = 1;
        c.briefingPending = true;
        c.reinforcementsArrived = true;
        // One duty per pass, and none while a box is open.
        c.ShowMessageBox(kMessageBoxDamagedFile);
        const uint32_t shown = c.messageBoxesShown;
        c.Idle();
        EXPECT_EQ(c.screenMode, kScreenModeMessageBox);
        EXPECT_TRUE(c.briefingPending);
        // The player's OK of each box.
        host.Screens().CloseMessageBox();
        c.Idle();
        EXPECT_EQ(c.screenMode, kScreenModePlayback);
        EXPECT_FALSE(c.briefingPending);
        EXPECT_EQ(host.battleView.scenes, (std::vector<int32_t>{2}));
        c.Idle();
        EXPECT_EQ(c.lastMessageBoxKind, kMessageBoxReinforcements);
        EXPECT_NE(host.MessageBox(), nullptr);
        host.Screens().CloseMessageBox();
        c.Idle();
        EXPECT_EQ(c.lastMessageBoxKind, kMessageBoxHandicap);
        EXPECT_FALSE(battle.HandicapFlag(1));
        host.Screens().CloseMessageBox();
        c.Idle();
        EXPECT_EQ(c.messageBoxesShown, shown + 2);
        // Back from a box to the orders once the playback is over.
        c.ShowMessageBox(kMessageBoxDamagedFile);
        host.Screens().CloseMessageBox();
        battle.ShowOrdersControls();
        c.Idle();
        EXPECT_EQ(c.screenMode, kScreenModeOrders);
    });
}

// --- Hostile peers

TEST_F(NetGameTest, ATurnFileThatUnpacksPastTheLargestGameIsRefused)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = BattleDigest(joiner);
    std::vector<uint8_t> zeros(static_cast<size_t>(FileStream::kMaxGameFileSize) + 1);
    const std::vector<uint8_t> packed = SplayPackBytes(zeros.data(), zeros.size(), false);
    ASSERT_LT(packed.size(), zeros.size() / 6);
    size_t sent = 0;
    bool ended = false;
    // As many pieces as the link takes in each pass.
    ASSERT_TRUE(RunUntil(
        [&] {
            On(host, [&] {
                while (sent < packed.size()) {
                    const size_t n = std::min<size_t>(packed.size() - sent, kNetChunkSize);
                    std::vector<uint8_t> piece{kNetMsgOrdersData};
                    piece.insert(piece.end(), packed.begin() + static_cast<long>(sent),
                                 packed.begin() + static_cast<long>(sent + n));
                    if (host.net.Send(piece.data(), static_cast<uint32_t>(piece.size())) != 0)
                        return;
                    sent += n;
                }
                const uint8_t end = kNetMsgOrdersEnd;
                if (!ended)
                    ended = host.net.Send(&end, 1) == 0;
            });
            return BoxesShown(joiner) != 0;
        },
        4000));
    ExpectOneBox(joiner, kMessageBoxLinkLost);
    EXPECT_EQ(BattleDigest(joiner), before);
    EXPECT_EQ(J().incomingFile, nullptr);
}

TEST_F(NetGameTest, AStrangerWhoTricklesTheHandshakeIsDroppedAndTheHostListensAgain)
{
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<platform::Socket> stranger = memory.Connect(0, static_cast<uint16_t>(H().port), 0);
    ASSERT_NE(stranger, nullptr);
    // A frame that announces the most a frame may carry, then one byte a
    // second of it.
    const uint8_t header[] = {kFrameData, 0x00, 0x04, 0x00, 0x00};
    ASSERT_EQ(stranger->Send(header, sizeof header), 5);
    uint8_t drained[4096];
    bool dropped = false;
    for (int second = 0; second < 120 && !dropped; ++second) {
        const uint8_t byte = kNetMsgVersionOk;
        dropped = stranger->Send(&byte, 1) == platform::kSocketFailed;
        for (int pass = 0; pass < 100 / static_cast<int>(kPassMs); ++pass) {
            Pass(host);
            platform::AdvanceVirtualClock(kPassMs * 10);
        }
        while (stranger->Receive(drained, sizeof drained) > 0) {
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(H().sessionState, kNetStateIdle);
    // The waiting screen says the host waits again.
    EXPECT_TRUE(Has(NetworkTexts(host), Text(1680)));
    EXPECT_EQ(BoxesShown(host), 0u);
    // The real opponent.
    Join();
    ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr; }));
    EXPECT_EQ(BoxesShown(host), 0u);
    EXPECT_FALSE(H().Net().InHandshake());
}

// The run loop polls the link in every pass but runs the idle step only in
// the passes that draw: between two idle steps the link may drop a stranger
// and take the next peer. That peer is sent the version all the same.
class SessionNextPeer : public NetGameTest, public ::testing::WithParamInterface<int> {};

TEST_P(SessionNextPeer, APeerTakenBetweenTwoIdleStepsIsSentTheVersion)
{
    const int pollsBetweenIdleSteps = GetParam();
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<platform::Socket> stranger = memory.Connect(0, static_cast<uint16_t>(H().port), 0);
    ASSERT_NE(stranger, nullptr);
    Pass(host);
    ASSERT_EQ(H().sessionState, kNetStateVersionSent);
    // The real opponent knocks while the stranger holds the handshake, which
    // the stranger never answers.
    Join();
    platform::AdvanceVirtualClock(kNetHandshakeMs + 1);
    On(host, [&] {
        for (int i = 0; i < pollsBetweenIdleSteps; ++i)
            host.net.Poll();
    });
    ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr || BoxesShown(joiner) != 0; }, 3000));
    EXPECT_NE(joiner.battle, nullptr);
    EXPECT_EQ(BoxesShown(joiner), 0u);
    EXPECT_EQ(BoxesShown(host), 0u);
}

INSTANTIATE_TEST_SUITE_P(Polls, SessionNextPeer, ::testing::Values(1, 2, 5));

// A version answer from a peer the host did not ask is no answer.
TEST_F(NetGameTest, AVersionAnswerFromAPeerNotAskedIsIgnored)
{
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<platform::Socket> stranger = memory.Connect(0, static_cast<uint16_t>(H().port), 0);
    ASSERT_NE(stranger, nullptr);
    Pass(host);
    ASSERT_EQ(H().sessionState, kNetStateVersionSent);
    std::unique_ptr<platform::Socket> second = memory.Connect(0, static_cast<uint16_t>(H().port), 0);
    ASSERT_NE(second, nullptr);
    platform::AdvanceVirtualClock(kNetHandshakeMs + 1);
    // The second peer answers at once, before it was asked anything.
    const uint8_t ok[] = {kFrameData, 0, 0, 0, 1, kNetMsgVersionOk};
    ASSERT_EQ(second->Send(ok, sizeof ok), static_cast<int32_t>(sizeof ok));
    On(host, [&] {
        host.net.Poll();
        host.net.Poll();
    });
    Pass(host);
    // The host asks it, and sends no game until it answers.
    EXPECT_EQ(H().sessionState, kNetStateVersionSent);
    EXPECT_TRUE(H().Net().InHandshake());
}

// A joiner whose game never arrived whole has no game and no autosave of
// it: its box says what went wrong and nothing of an autosave.
struct NoGameCase {
    const char* name;
    int32_t box;
};

class SessionJoinerWithoutGame : public NetGameTest, public ::testing::WithParamInterface<NoGameCase> {};

TEST_P(SessionJoinerWithoutGame, TheLossBoxSaysNothingOfAnAutosave)
{
    const NoGameCase& c = GetParam();
    HostDuel();
    ASSERT_FALSE(HasFatalFailure());
    Join();
    const std::string name = c.name;
    On(host, [&] {
        host.net.Poll();   // takes the joiner; the host's game does not turn
        if (name == "DamagedGame") {
            const uint8_t piece[] = {kNetMsgSetupData, 0xFF, 0x00, 0x13, 0x37};
            const uint8_t end = kNetMsgSetupEnd;
            ASSERT_EQ(host.net.Send(piece, sizeof piece), 0);
            ASSERT_EQ(host.net.Send(&end, 1), 0);
        } else if (name == "LinkBroken") {
            BreakLink(host);
        } else if (name == "HostQuits") {
            const uint8_t quit = kNetMsgQuit;
            ASSERT_EQ(host.net.Send(&quit, 1), 0);
            host.net.Close();
        }
    });
    for (int i = 0; i < 2000 && BoxesShown(joiner) == 0; ++i) {
        Pass(joiner);
        platform::AdvanceVirtualClock(100);
    }
    ExpectOneBox(joiner, c.box);
    EXPECT_EQ(joiner.battle, nullptr);
    EXPECT_EQ(AutosaveMark(joiner), std::nullopt);
    On(joiner, [&] {
        const std::vector<std::string> texts = gametest::Texts(joiner.MessageBox());
        EXPECT_FALSE(Has(texts, Text(1704)));
    });
}

INSTANTIATE_TEST_SUITE_P(Failures, SessionJoinerWithoutGame,
                         ::testing::Values(NoGameCase{"DamagedGame", kMessageBoxLinkLostNoSave},
                                           NoGameCase{"LinkBroken", kMessageBoxLinkLostNoSave},
                                           NoGameCase{"HostSilent", kMessageBoxLinkTimedOutNoSave},
                                           NoGameCase{"HostQuits", kMessageBoxOpponentQuitNoSave}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A peer's files must be the peer's, and of this turn

namespace {

struct HostileCase {
    const char* name;
    bool setup;
    int capturedAfter;   // turns played when the file is taken
    int sentAfter;       // turns played when it is sent
    bool toHost;         // the machine that receives it
    bool ownFile;        // the receiver's own file, else one the peer sent earlier
};

class SessionHostileFiles : public NetGameTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    // The turn file the machine would send now, packed as files travel.
    std::vector<uint8_t> TurnFileOf(Player& m)
    {
        std::vector<uint8_t> bytes;
        On(m, [&] {
            std::unique_ptr<FileStream> file(m.controller->Files().OpenTempFile(false));
            ASSERT_NE(file, nullptr);
            m.controller->CurrentBattle()->WriteTurnData(*file);
            file->WriteByte(0);
            ASSERT_TRUE(file->PackNow());
            bytes.resize(static_cast<size_t>(file->Size()));
            file->ReadBytes(bytes.data(), bytes.size());
        });
        return bytes;
    }
    void SendFile(Player& from, uint8_t dataTag, uint8_t endTag, const std::vector<uint8_t>& file)
    {
        On(from, [&] {
            for (size_t at = 0; at < file.size(); at += kNetChunkSize) {
                const size_t n = std::min<size_t>(file.size() - at, kNetChunkSize);
                std::vector<uint8_t> piece{dataTag};
                piece.insert(piece.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + n));
                ASSERT_EQ(from.net.Send(piece.data(), static_cast<uint32_t>(piece.size())), 0);
            }
            ASSERT_EQ(from.net.Send(&endTag, 1), 0);
        });
    }
};

}  // namespace

// The receiver's own turn file sent back, and a turn file of a turn already
// played sent again, are refused before the battle reads them, and the game
// ends as for any file that cannot be used. The machines' processors differ,
// as two machines' do.
TEST_P(SessionHostileFiles, AFileThatIsNotThePeersOrNotOfThisTurnIsRefused)
{
    const HostileCase& c = GetParam();
    Player& receiver = c.toHost ? host : joiner;
    Player& sender = c.toHost ? joiner : host;
    SetProcessorSpeed(host, 100);
    SetProcessorSpeed(joiner, 90);
    StartGame(c.setup);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> file;
    for (int turn = 0; turn <= c.sentAfter; ++turn) {
        if (turn == c.capturedAfter && !c.ownFile)
            file = TurnFileOf(sender);
        if (turn < c.sentAfter) {
            ASSERT_NO_FATAL_FAILURE(PlayTurn());
        }
    }
    // The own file goes back as the merged file the receiver waits for
    // after its GO; the peer's old one as its orders of the new turn.
    if (c.ownFile) {
        Go(receiver);
        ASSERT_TRUE(RunUntil([&] { return receiver.controller->sessionState == kNetStateOrdersSent; }));
        file = TurnFileOf(receiver);
    }
    const std::string before = BattleDigest(receiver);
    if (c.ownFile)
        SendFile(sender, kNetMsgSetupData, kNetMsgSetupEnd, file);
    else
        SendFile(sender, kNetMsgOrdersData, kNetMsgOrdersEnd, file);
    Run(10);
    ExpectOneBox(receiver, kMessageBoxLinkLost);
    EXPECT_EQ(BattleDigest(receiver), before);
    EXPECT_EQ(receiver.controller->incomingFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SessionHostileFiles,
    ::testing::Values(HostileCase{"HostsOwnSetUpFileBack", true, 0, 0, true, true},
                      HostileCase{"JoinersOwnSetUpFileBack", true, 0, 0, false, true},
                      HostileCase{"HostsOwnFileBack", false, 0, 1, true, true},
                      HostileCase{"JoinersOwnFileBack", false, 0, 1, false, true},
                      HostileCase{"HostsLastTurnAgain", false, 0, 1, false, false},
                      HostileCase{"JoinersTurnBeforeLastAgain", false, 0, 2, true, false},
                      HostileCase{"HostsTurnBeforeLastAgain", false, 1, 3, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A seed the host draws is one no turn of the battle had, so that an old
// turn is told from a new one.
TEST(PeerTurns, TheHostNeverDrawsTheSeedOfATurnAlreadyPlayed)
{
    PeerTurns turns;
    SetRandomSeed(5);
    const auto first = static_cast<int16_t>(RandomInt(65535));
    turns.Played(first);
    SetRandomSeed(5);
    EXPECT_NE(turns.DrawFreshSeed(), first);
}

TEST_F(NetGameTest, APeerThatGrantsNoCreditIsToldWithItsTimeLimit)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    On(host, [&] { H().chatLog.SetLayout(40000, 480); });
    const PString255 line(std::string(200, 'x'));
    // The joiner's machine has stopped: it gives no credit.
    for (int i = 0; i < 2000 && H().Net().IsConnected(); ++i)
        On(host, [&] { H().SendChatText(line); });
    EXPECT_FALSE(H().Net().IsConnected());
    int32_t told = 0;
    for (int32_t i = 0; i < H().chatLog.Count(); ++i)
        told += H().chatLog.Text(i).View() ==
                "TCP/IP: Votre adversaire ne re\xE7oit plus rien. Abandon dans 5 secondes s'il ne r\xE9pond pas.";
    EXPECT_EQ(told, 1);
    Pass(host);
    ExpectOneBox(host, kMessageBoxLinkTimedOut);
}

// --- Hostile peers on the loopback, against the real host

namespace {

// A peer that speaks the frames by hand over TCP on 127.0.0.1.
class TcpPeer {
public:
    struct Frame {
        uint8_t tag;
        uint32_t value;
        std::vector<uint8_t> payload;
    };

    explicit TcpPeer(uint16_t port) : socket_(platform::SystemNetwork().Connect(PackAddress(127, 0, 0, 1), port, 2000))
    {
    }
    bool Connected() const { return socket_ != nullptr && !closed_; }
    void Control(uint8_t tag, uint32_t value) { Put(tag, value, {}); }
    void Data(const std::vector<uint8_t>& message)
    {
        Put(kFrameData, static_cast<uint32_t>(message.size()), message);
    }
    // The frames that have arrived whole.
    std::vector<Frame> Take()
    {
        uint8_t buffer[65536];
        for (int reads = 0; reads < 64 && Connected(); ++reads) {
            const int32_t r = socket_->Receive(buffer, sizeof buffer);
            if (r < 0)
                closed_ = true;
            if (r <= 0)
                break;
            unparsed_.insert(unparsed_.end(), buffer, buffer + r);
        }
        std::vector<Frame> frames;
        size_t pos = 0;
        while (unparsed_.size() - pos >= kFrameHeaderSize) {
            Frame f{unparsed_[pos], uint32_t(unparsed_[pos + 1]) << 24 | uint32_t(unparsed_[pos + 2]) << 16 |
                                        uint32_t(unparsed_[pos + 3]) << 8 | unparsed_[pos + 4],
                    {}};
            size_t length = f.tag == kFrameData ? f.value : 0;
            if (unparsed_.size() - pos - kFrameHeaderSize < length)
                break;
            const auto at = unparsed_.begin() + static_cast<long>(pos + kFrameHeaderSize);
            f.payload.assign(at, at + static_cast<long>(length));
            pos += kFrameHeaderSize + length;
            frames.push_back(std::move(f));
        }
        unparsed_.erase(unparsed_.begin(), unparsed_.begin() + static_cast<long>(pos));
        return frames;
    }

private:
    void Put(uint8_t tag, uint32_t value, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> bytes{tag, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        size_t sent = 0;
        for (int tries = 0; tries < 1000 && sent < bytes.size() && Connected(); ++tries) {
            const int32_t r = socket_->Send(bytes.data() + sent, static_cast<uint32_t>(bytes.size() - sent));
            if (r < 0)
                closed_ = true;
            else
                sent += static_cast<size_t>(r);
            if (sent < bytes.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<platform::Socket> socket_;
    std::vector<uint8_t> unparsed_;
    bool closed_ = false;
};

class HostilePeerTest : public NetGameTest {
protected:
    // The host listens on the machine's own TCP stack, on a free port.
    void HostOnLoopback()
    {
        host.net.UseNetwork(nullptr);
        On(host, [&] { H().port = 0; });
        HostDuel();
        ASSERT_FALSE(HasFatalFailure());
        port = host.net.LocalPort();
        ASSERT_NE(port, 0);
    }
    // One pass of the host with the clock moved on, and a moment for the
    // loopback to carry what was sent.
    void HostPass(uint32_t ms)
    {
        Pass(host);
        platform::AdvanceVirtualClock(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    uint16_t port = 0;
};

}  // namespace

// The peer answers the version, then grants no credit, ever, while it keeps
// the link alive: the host says the peer takes nothing and when it gives up,
// and gives up then rather than waiting for ever.
TEST_F(HostilePeerTest, APeerThatGrantsNoCreditAfterTheVersionIsGivenUpWithNotice)
{
    HostOnLoopback();
    ASSERT_FALSE(HasFatalFailure());
    TcpPeer peer(port);
    ASSERT_TRUE(peer.Connected());
    bool answered = false;
    for (int pass = 0; pass < 1000 && BoxesShown(host) == 0; ++pass) {
        HostPass(100);
        for (const TcpPeer::Frame& f : peer.Take()) {
            if (f.tag == kFrameData && !f.payload.empty() && f.payload[0] == kNetMsgVersion && !answered) {
                answered = true;
                peer.Data({kNetMsgVersionOk});
                peer.Control(kFrameCredit, 0);
            } else if (f.tag == kFrameCreditRequest) {
                peer.Control(kFrameCredit, 0);
            }
        }
        peer.Control(kFrameKeepAlive, 0);
    }
    EXPECT_TRUE(answered);
    ExpectOneBox(host, kMessageBoxLinkTimedOut);
    const std::string notice = Text(1721) + "25" + Text(1722);
    EXPECT_TRUE(Has(NetworkTexts(host), notice));
}

namespace {

struct ReplayCase {
    const char* name;
    int sentAfter;   // turns played when the joiner's first orders come again
};

class SessionReplayedTurn : public HostilePeerTest, public ::testing::WithParamInterface<ReplayCase> {
protected:
    // Both machines on the loopback, up to the first orders phase.
    void StartGameOnLoopback()
    {
        HostOnLoopback();
        ASSERT_FALSE(HasFatalFailure());
        joiner.net.UseNetwork(nullptr);
        On(joiner, [&] { J().port = port; });
        Join();
        ASSERT_TRUE(RunUntil([&] { return joiner.battle != nullptr; }));
        GivePassword(joiner);
        ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
        ASSERT_EQ(J().sessionState, kNetStateOrders);
    }
    // The file the machine is about to send, as it goes on the wire.
    static std::vector<uint8_t> OutgoingBytes(Player& m)
    {
        std::vector<uint8_t> bytes;
        FileStream* file = m.controller->outgoingFile;
        if (file == nullptr)
            return bytes;
        bytes.resize(static_cast<size_t>(file->Size()));
        file->ReadBytes(bytes.data(), bytes.size());
        file->Rewind();
        return bytes;
    }
};

}  // namespace

// What a proxy between the machines can do: keep the joiner's orders of the
// first turn and give them to the host again in a later turn, where they
// would pass for the joiner's new orders. Each turn file says whose it is,
// which of the turn's files and of which turn, and the host refuses it.
TEST_P(SessionReplayedTurn, TheJoinersOldOrdersSentAgainAreRefused)
{
    const ReplayCase& c = GetParam();
    SetProcessorSpeed(host, 100);
    SetProcessorSpeed(joiner, 90);
    StartGameOnLoopback();
    ASSERT_FALSE(HasFatalFailure());
    // The joiner gives GO first: its orders go out as they are.
    Go(joiner);
    const std::vector<uint8_t> first = OutgoingBytes(joiner);
    ASSERT_FALSE(first.empty());
    Go(host);
    ASSERT_TRUE(RunUntil([&] { return BothPlaying(); }));
    EndPlayback(host);
    EndPlayback(joiner);
    for (int turn = 1; turn < c.sentAfter; ++turn) {
        ASSERT_NO_FATAL_FAILURE(PlayTurn());
    }
    ASSERT_TRUE(RunUntil([&] { return H().sessionState == kNetStateOrders; }));
    const std::string before = BattleDigest(host);
    On(joiner, [&] {
        for (size_t at = 0; at < first.size(); at += kNetChunkSize) {
            const size_t n = std::min<size_t>(first.size() - at, kNetChunkSize);
            std::vector<uint8_t> piece{kNetMsgOrdersData};
            piece.insert(piece.end(), first.begin() + static_cast<long>(at), first.begin() + static_cast<long>(at + n));
            ASSERT_EQ(joiner.net.Send(piece.data(), static_cast<uint32_t>(piece.size())), 0);
        }
        const uint8_t end = kNetMsgOrdersEnd;
        ASSERT_EQ(joiner.net.Send(&end, 1), 0);
    });
    for (int pass = 0; pass < 200 && BoxesShown(host) == 0; ++pass)
        HostPass(kPassMs);
    ExpectOneBox(host, kMessageBoxLinkLost);
    EXPECT_EQ(BattleDigest(host), before);
    EXPECT_EQ(H().incomingFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Turns, SessionReplayedTurn,
                         ::testing::Values(ReplayCase{"NextTurn", 1}, ReplayCase{"TurnAfterNext", 2}),
                         [](const auto& info) { return std::string(info.param.name); });
