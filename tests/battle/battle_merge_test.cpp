#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle_test_support.h"
#include "recording_battle_host.h"

namespace battletest {
namespace {

// Two battles as the two machines hold them: ours is the current one, the
// opponent's a copy read from our game file that it then plays.
class BattleMergeTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        Build(nullptr, nullptr);
    }

    // Our battle, of our game, and the sender's copy of it, of the
    // sender's; null: of no game.
    void Build(BattleHost* ourGame, BattleHost* senderGame)
    {
        theirs.reset();
        Battle& ours = NewBattle(16, 16, ourGame);
        ours.attacker = 1;
        germanSquad = Squad(ours.units, kPlatoonHeadquarters, kForceGermanArmy, 60.0f, 60.0f);
        germanTank = Tank(ours.units, kPanzerIvH, kForceGermanArmy, 80.0f, 60.0f);
        alliedSquad = Squad(ours.units, kPlatoonHeadquarters, kForceUsArmy, 200.0f, 200.0f);
        alliedTank = Tank(ours.units, kShermanM4, kForceUsArmy, 220.0f, 200.0f);
        for (int32_t i = 0; i < ours.units.Count(); ++i)
            AssignUnitIdentity(*ours.units.GetAs<Unit>(i));
        current = &ours;
        gameBytes = scratch.Written([&](FileStream& s) { ours.Write(s); });
        theirs.reset(ReadAside(gameBytes, senderGame));
        ASSERT_NE(theirs, nullptr);
    }

    void TearDown() override
    {
        theirs.reset();
        BattleFixture::TearDown();
    }

    // A battle read from the bytes while the current one stays current.
    Battle* ReadAside(const std::vector<uint8_t>& bytes, BattleHost* game = nullptr)
    {
        auto* read = new Battle(game);
        StandIn(read);
        const bool ok = scratch.Read(bytes, [&](FileStream& s) { read->LoadOrCreate(&s, nullptr); });
        StandIn(current);
        if (!ok) {
            delete read;
            return nullptr;
        }
        return read;
    }

    // Puts the battle in force for a while; the one before stays its owner's.
    static void StandIn(Battle* battle) { GetCurrentParts().ExchangeBattle(battle); }

    Unit* Theirs(int32_t index) { return theirs->units.GetAs<Unit>(index); }

    // The opponent's turn file: its turn data and, for a result, its events.
    std::vector<uint8_t> TurnFile(bool withEvents)
    {
        StandIn(theirs.get());
        std::vector<uint8_t> bytes = scratch.Written([&](FileStream& s) {
            theirs->WriteTurnData(s);
            s.WriteByte(withEvents ? 1 : 0);
            if (withEvents)
                theirs->WriteEvents(s);
        });
        StandIn(current);
        return bytes;
    }

    bool Merge(const std::vector<uint8_t>& bytes, bool bothSides)
    {
        bool merged = false;
        scratch.Read(bytes, [&](FileStream& s) { merged = current->MergeReceivedBattle(s, bothSides, false); });
        return merged;
    }

    // Our battle as a game file writes it.
    std::vector<uint8_t> Snapshot() { return scratch.Written([&](FileStream& s) { current->Write(s); }); }

    Battle* current = nullptr;
    std::unique_ptr<Battle> theirs;
    std::vector<uint8_t> gameBytes;
    Infantry* germanSquad = nullptr;
    Vehicle* germanTank = nullptr;
    Infantry* alliedSquad = nullptr;
    Vehicle* alliedTank = nullptr;
};

// We play the German side; the file is the Allied player's.
TEST_F(BattleMergeTest, PlainTurnFileTakesTheOpponentsUnitsOnly)
{
    Unit* theirAlliedSquad = Theirs(2);
    theirAlliedSquad->x = 150.0f;
    theirAlliedSquad->GiveOrder(120.0f, 90.0f, 20, nullptr, true, false, false, false);
    theirAlliedSquad->target = Theirs(1);  // their copy of our tank
    Theirs(0)->x = 10.0f;                  // our squad as they think it is
    const float ourSquadX = germanSquad->x;
    const std::vector<uint8_t> file = TurnFile(false);

    ASSERT_TRUE(Merge(file, false));
    ASSERT_EQ(current->units.Count(), 4);
    EXPECT_EQ(germanSquad->x, ourSquadX);
    EXPECT_EQ(alliedSquad->x, 150.0f);
    ASSERT_EQ(alliedSquad->waypointCount, theirAlliedSquad->waypointCount);
    EXPECT_EQ(alliedSquad->waypoints[0].x, 120.0f);
    // The reference points into our battle.
    EXPECT_EQ(alliedSquad->target, germanTank);
    for (int32_t i = 0; i < current->units.Count(); ++i)
        EXPECT_EQ(current->units.GetAs<Unit>(i)->linkCopy, nullptr);
}

// A plain turn file decides the sender's end state only: a surrender of the
// opponent is learnt, one the file claims for our side is not taken, and our
// own state (a cease-fire proposal here) stays.
TEST_F(BattleMergeTest, PlainTurnFileTakesTheOpponentsEndStateOnly)
{
    // Each machine's game knows the side it plays.
    RecordingBattleHost sender;
    RecordingBattleHost ours;
    Build(&ours, &sender);
    struct Case {
        int32_t local;
        int32_t surrendering;  // in the file
    };
    for (const Case& c : {Case{0, 1}, Case{0, 0}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "local side " << c.local << ", surrendering " << c.surrendering);
        theirs->surrenderState[c.surrendering] = kEndStateSurrendered;
        theirs->surrenderState[1 - c.surrendering] = kEndStateNone;
        sender.session.localSide = 1 - c.local;
        const std::vector<uint8_t> file = TurnFile(false);
        ours.session.localSide = c.local;
        current->surrenderState[0] = current->surrenderState[1] = kEndStateCeaseFire;
        ASSERT_TRUE(Merge(file, false));
        const int32_t opponent = 1 - c.local;
        EXPECT_EQ(current->surrenderState[c.local], kEndStateCeaseFire);
        EXPECT_EQ(current->surrenderState[opponent],
                  opponent == c.surrendering ? kEndStateSurrendered : kEndStateNone);
    }
    // The battles go before their games.
    theirs.reset();
    PutInForce(nullptr);
}

// A squad the opponent ordered onto its tank still heads for it in our
// battle after the merge, and after our game is saved and read back.
TEST_F(BattleMergeTest, ABoardingOrderTravelsInTheTurnFileAndTheGameFile)
{
    auto* theirSquad = dynamic_cast<Infantry*>(Theirs(2));
    theirSquad->GiveOrder(0.0f, 0.0f, 20, Theirs(3), true, false, false, false);
    ASSERT_EQ(theirSquad->boardingTarget, Theirs(3));
    ASSERT_TRUE(Merge(TurnFile(false), false));
    EXPECT_EQ(alliedSquad->boardingTarget, alliedTank);
    ASSERT_EQ(alliedSquad->waypointCount, 1);
    EXPECT_EQ(alliedSquad->waypoints[0].x, alliedTank->x);

    std::unique_ptr<Battle> read(ReadAside(Snapshot()));
    ASSERT_NE(read, nullptr);
    auto* readSquad = dynamic_cast<Infantry*>(read->units.GetAs<Unit>(2));
    ASSERT_NE(readSquad, nullptr);
    EXPECT_EQ(readSquad->boardingTarget, read->units.Get(3));
    EXPECT_EQ(readSquad->waypointCount, 1);
}

TEST_F(BattleMergeTest, AUnitOnlyInTheFileJoins)
{
    Infantry* newcomer = Squad(theirs->units, kMachineGunTeam, kForceUsArmy, 250.0f, 250.0f);
    StandIn(theirs.get());
    AssignUnitIdentity(*newcomer);
    StandIn(current);
    ASSERT_TRUE(Merge(TurnFile(false), false));
    ASSERT_EQ(current->units.Count(), 5);
    auto* joined = current->units.GetAs<Unit>(4);
    EXPECT_EQ(joined->typeIndex, kMachineGunTeam);
    EXPECT_EQ(joined->x, 250.0f);
    EXPECT_FALSE(joined->needsTextures);
}

TEST_F(BattleMergeTest, OwnSurrenderedUnitTakesTheOpponentsState)
{
    auto* ourSquadThere = dynamic_cast<Infantry*>(Theirs(0));
    ourSquadThere->surrendered = true;
    ourSquadThere->target = Theirs(3);
    ourSquadThere->x = 70.0f;
    const std::vector<uint8_t> file = TurnFile(false);
    theirs.reset();  // nothing of theirs may be left pointed at

    ASSERT_TRUE(Merge(file, false));
    EXPECT_TRUE(germanSquad->HasSurrendered());
    EXPECT_EQ(germanSquad->x, 70.0f);
    EXPECT_EQ(germanSquad->target, alliedTank);
    // Still usable: its references live in our battle.
    EXPECT_EQ(germanSquad->target->x, alliedTank->x);
}

TEST_F(BattleMergeTest, ResultFileRestoresTheSendersOrder)
{
    // The computing machine's list in another order.
    theirs->units.Swap(0, 3);
    theirs->units.Swap(1, 2);
    const std::vector<uint8_t> file = TurnFile(true);
    ASSERT_TRUE(Merge(file, true));
    ASSERT_EQ(current->units.Count(), 4);
    EXPECT_EQ(current->units.Get(0), alliedTank);
    EXPECT_EQ(current->units.Get(1), alliedSquad);
    EXPECT_EQ(current->units.Get(2), germanTank);
    EXPECT_EQ(current->units.Get(3), germanSquad);
}

TEST_F(BattleMergeTest, DamagedFilesChangeNothing)
{
    Theirs(2)->x = 150.0f;
    const std::vector<uint8_t> file = TurnFile(true);
    const std::vector<uint8_t> before = Snapshot();
    for (size_t cut = 0; cut < file.size(); cut += 7) {
        std::vector<uint8_t> damaged(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Merge(damaged, true)) << cut;
        ASSERT_EQ(Snapshot(), before) << cut;
    }
    // A unit of no known kind: the file's first unit record starts after
    // the seed, the password flag, the end states, the speed score, the
    // ownership byte and the count.
    std::vector<uint8_t> badUnit = file;
    badUnit[14] = 9;
    EXPECT_FALSE(Merge(badUnit, true));
    EXPECT_EQ(Snapshot(), before);
}

// A body of zeros reads as a turn without units; bytes after a whole turn
// are none of the turn's. Neither is taken once the set-up is over.
TEST_F(BattleMergeTest, ZerosAndBytesAfterTheTurnAreNoTurn)
{
    current->setupPhase = false;
    const std::vector<uint8_t> good = TurnFile(true);
    std::vector<uint8_t> extended = good;
    extended.push_back(0);
    const std::vector<uint8_t> before = Snapshot();
    const std::vector<std::vector<uint8_t>> refused = {
        std::vector<uint8_t>(1024, 0),   // what 130 packed bytes unpack to
        std::vector<uint8_t>(15, 0),     // exactly a turn of no units and no events
        extended,
    };
    for (const std::vector<uint8_t>& file : refused) {
        SCOPED_TRACE(file.size());
        EXPECT_FALSE(Merge(file, true));
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_TRUE(Merge(good, true));
}

}  // namespace
}  // namespace battletest
