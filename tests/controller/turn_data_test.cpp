/*
 * Checks the byte layout of a battle's turn data and what reading it does to the controller. Each
 * test builds a three-unit battle with Sender, turns it into bytes with Written and feeds them,
 * sometimes patched, to Received, which reads into a separate battle. Host flag, side, passwords,
 * seed and tie-break live in the one controller, which plays both machines, so tests change its
 * fields between writing and reading. Patched offsets depend on whether a password was written,
 * since its text shifts everything behind it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_test_support.h"
#include "controller/controller_fixture.h"
#include "game/game_database.h"
#include "game/game_database_block.h"

namespace battletest {
namespace {

// The turn data reads and writes the controller's session values, so these
// run with the controller started in an application.
class TurnDataTest : public gametest::ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A failure here ends SetUp and skips the test body, yet TearDown still runs.
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        ResetUnitGlobals();
        SetRandomSeed(77);
        InstallBattle();
        Start();
        controller->localSide = 0;
    }
    void TearDown() override
    {
        // The base class tears down first, while the unit services and the database are still
        // there; the database goes last, as it came first.
        ControllerTest::TearDown();
        SetUnitServices(nullptr);
        ResetUnitGlobals();
        FreeGameDatabase();
    }

    // The current battle, with three units; the last aims at the first.
    Battle& Sender()
    {
        controller->SetBattle(nullptr);
        auto* battle = new Battle(controller);
        battle->Clear();
        battle->cleared = false;
        controller->SetBattle(battle);
        for (int32_t i = 0; i < 3; ++i) {
            auto* unit = dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kMachineGunTeam,
                                                                   i == 1 ? kForceGermanArmy : kForceUsArmy, 2));
            // Positions 100, 110 and 120 differ, so a unit read back in the wrong place in the
            // list would show.
            unit->x = 100.0f + 10.0f * static_cast<float>(i);
            battle->units.Append(unit);
        }
        UnitOf(battle->units, 2)->target = UnitOf(battle->units, 0);
        return *battle;
    }

    std::vector<uint8_t> Written(Battle& battle)
    {
        return scratch_.Written([&](FileStream& s) { battle.WriteTurnData(s); });
    }

    // Read into a fresh battle, as the merge does; null when it failed.
    std::unique_ptr<Battle> Received(const std::vector<uint8_t>& bytes, bool ownData)
    {
        // This battle is not handed to the controller, so the sender's battle stays current and
        // can be compared with it afterwards.
        auto battle = std::make_unique<Battle>(controller);
        battle->Clear();
        battle->cleared = false;
        bool atEnd = false;
        // Bytes left over count as a failure too: a read must succeed and also stop exactly at the
        // end.
        if (!scratch_.Read(bytes, [&](FileStream& s) { battle->ReadTurnData(s, ownData); }, &atEnd) || !atEnd)
            return nullptr;
        return battle;
    }

    static void SetTieBreak(std::vector<uint8_t>& bytes, size_t at, int32_t value)
    {
        // High byte first: 0x01020304 is stored as 01 02 03 04. The cast to unsigned makes the
        // shift well defined for negative values as well.
        for (int32_t i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
    }

    ScratchStream scratch_;
};

TEST_F(TurnDataTest, RoundTripKeepsUnitsLinksAndOrderKeys)
{
    Battle& battle = Sender();
    battle.setupPhase = false;
    battle.surrenderState[0] = 1;
    battle.surrenderState[1] = 2;
    controller->turnSeed = 0x1234;
    std::vector<uint8_t> bytes = Written(battle);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0);  // no password from the host
    auto read = Received(bytes, false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->surrenderState[0], 1);
    EXPECT_EQ(read->surrenderState[1], 2);
    ASSERT_EQ(read->units.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        // Indices run against the list order: of three units the first gets 2 and the last 0.
        EXPECT_EQ(UnitOf(read->units, i)->streamIndex, 2 - i);
        EXPECT_FLOAT_EQ(UnitOf(read->units, i)->x, UnitOf(battle.units, i)->x);
    }
    // The link must lead to the unit in the list just read, not to the sender's unit.
    EXPECT_EQ(UnitOf(read->units, 2)->target, UnitOf(read->units, 0));
    // The host keeps its own seed; a joining machine takes the host's.
    controller->turnSeed = 7;
    ASSERT_NE(Received(bytes, false), nullptr);
    EXPECT_EQ(controller->turnSeed, 7);
    controller->isHost = false;
    ASSERT_NE(Received(bytes, false), nullptr);
    EXPECT_EQ(controller->turnSeed, 0x1234);
}

TEST_F(TurnDataTest, TieBreakGivesTheComputationToTheHigherValueAndTheHostOnATie)
{
    Battle& battle = Sender();
    const int32_t ours = app->ProcessorSpeed();
    struct Case {
        bool host;
        int32_t theirs;
        bool won;
    };
    // A tie goes to the host, so equal values give true for the host and false for the joiner; one
    // more or one less decides it whatever the role.
    for (Case c : {Case{true, ours, true}, Case{false, ours, false}, Case{true, ours + 1, false},
                   Case{false, ours - 1, true}, Case{false, ours + 1, false}}) {
        SCOPED_TRACE(testing::Message() << "host " << c.host << ", theirs " << c.theirs);
        // Written as host outside the set-up turn, the data holds no password. The tie-break then
        // starts at byte 5, after two seed bytes, the password flag and two surrender states. The
        // role under test is set only afterwards.
        controller->isHost = true;
        battle.setupPhase = false;
        std::vector<uint8_t> bytes = Written(battle);
        SetTieBreak(bytes, 5, c.theirs);
        controller->isHost = c.host;
        // Starts at the opposite of the expected result, so a read that leaves it untouched fails.
        controller->tieBreakWon = !c.won;
        ASSERT_NE(Received(bytes, false), nullptr);
        EXPECT_EQ(controller->tieBreakWon, c.won);
    }
}

TEST_F(TurnDataTest, PasswordOnlyFromTheJoinerInTheSetUpTurn)
{
    Battle& battle = Sender();
    controller->sidePasswords[0].AssignView("abc");
    struct Case {
        bool host;
        bool setup;
        uint8_t present;
    };
    for (Case c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "host " << c.host << ", set-up " << c.setup);
        controller->isHost = c.host;
        battle.setupPhase = c.setup;
        std::vector<uint8_t> bytes = Written(battle);
        EXPECT_EQ(bytes[2], c.present);
        // The text follows its length: 3, then the characters of "abc".
        if (c.present == 1) {
            EXPECT_EQ(bytes[3], 3);
            EXPECT_EQ(bytes[4], 'a');
        }
        // The receiving machine plays the other side.
        controller->localSide = 1;
        controller->sidePasswords[0].AssignView("old");
        ASSERT_NE(Received(bytes, false), nullptr);
        EXPECT_EQ(controller->sidePasswords[0].View(), c.present == 1 ? "abc" : "old");
        // Back to the sending side and its password, as the next case writes from the same
        // controller.
        controller->localSide = 0;
        controller->sidePasswords[0].AssignView("abc");
    }
}

TEST_F(TurnDataTest, OwnDataLeavesPasswordsAndTieBreakAlone)
{
    Battle& battle = Sender();
    controller->isHost = false;
    controller->sidePasswords[0].AssignView("abc");
    std::vector<uint8_t> bytes = Written(battle);
    // The joiner's password moves the tie-break to byte 9: three bytes of seed and flag, four for
    // the length and "abc", two surrender states. A value one below ours would win for either
    // role, so a false flag afterwards shows that it was not evaluated.
    SetTieBreak(bytes, 3 + 4 + 2, app->ProcessorSpeed() - 1);
    controller->localSide = 1;
    controller->sidePasswords[0].AssignView("old");
    controller->tieBreakWon = false;
    auto read = Received(bytes, true);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(controller->sidePasswords[0].View(), "old");
    EXPECT_FALSE(controller->tieBreakWon);
    EXPECT_EQ(read->units.Count(), 3);
}

TEST_F(TurnDataTest, DamagedTurnDataIsRefused)
{
    Battle& battle = Sender();
    battle.setupPhase = false;
    const std::vector<uint8_t> bytes = Written(battle);
    // Tries each length from nothing to one byte short, so a cut inside any field has to be
    // noticed.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Received(cut, false), nullptr) << "cut at " << n;
    }
    std::vector<uint8_t> surrender = bytes;
    // Without a password the surrender states sit at bytes 3 and 4; 5 is outside the accepted
    // values.
    surrender[3] = 5;
    EXPECT_EQ(Received(surrender, false), nullptr);
    std::vector<uint8_t> count = bytes;
    // The count now claims far more units than the three that follow.
    count[10] = 0x40;  // the unit count's high byte
    EXPECT_EQ(Received(count, false), nullptr);
}

}  // namespace
}  // namespace battletest
