/*
 * Checks an operation, the chain of battles fought over one long map, from its file image to its
 * victory level. The first fixture puts an operation in force and writes or reads it as bytes; the
 * second builds a map with units and starts a battle from it. A battle follows one path:
 * SetUpBattle cuts a window out of the operation's map and moves the units in it to the battle,
 * and MergeBattle shifts them back, moves the front and ends the battle. Random results are
 * checked by setting a seed, taking the expected draw, and setting the seed again before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "units/aircraft.h"
#include "units/force_codes.h"
#include "game/terrain_tiles.h"
#include "map/map_label.h"
#include "battle_test_support.h"
#include "editor_open_services.h"
#include "text_golden.h"

namespace battletest {
namespace {

// Puts the operation under test in force, since the code it calls looks the current one up. Both
// NewOperation and ReadOperation put another operation in force, so a test takes the bytes and
// offsets it needs from the old one first and does not go back to it after a read.
class OperationTest : public BattleFixture {
protected:
    // The current operation on a plain map of w x h cells.
    Operation& NewOperation(int32_t w = 100, int32_t h = 40)
    {
        auto* operation = PutOperationInForce(new Operation);
        operation->map = new BattleMap;
        PaintBuilder paint(w, h);
        EXPECT_TRUE(operation->map->LoadPaint(paint.Take()));
        return *operation;
    }

    // The whole file image, with the BattleData part first and the operation's own fields after
    // it.
    std::vector<uint8_t> Bytes(Operation& operation)
    {
        return scratch.Written([&](FileStream& s) { operation.Write(s); });
    }

    // The bytes read into a new current operation; null when the read
    // failed or stopped short.
    Operation* ReadOperation(const std::vector<uint8_t>& bytes)
    {
        // The new operation is put in force before it is read, and taken out again when the read
        // fails, so that a half-read one does not stay current.
        auto* read = PutOperationInForce(new Operation);
        bool atEnd = false;
        // Bytes left over count as a failure too: they would mean that reader and writer disagree
        // about the layout even though each field was read.
        if (!scratch.Read(bytes, [&](FileStream& s) { read->Read(s); }, &atEnd) || !atEnd) {
            PutOperationInForce(nullptr);
            return nullptr;
        }
        return read;
    }

    // The operation part after the BattleData part.
    size_t DataPartSize(Operation& operation)
    {
        // The qualified call picks the base part's Write and not the operation's own. Its size is
        // therefore the offset at which the operation's own fields begin, and the tests count
        // their byte positions from there.
        return scratch.Written([&](FileStream& s) { operation.Operation::BattleData::Write(s); }).size();
    }
};

// --- Stream

TEST_F(OperationTest, SmallOperationIsWrittenAsItsGoldenAndReadBack)
{
    // Almost every setting gets a value of its own, so that two fields swapped in the stream or
    // one left out shows up in the golden or in the values read back.
    Operation& operation = NewOperation(8, 6);
    operation.turn = 3;
    operation.lastTurn = 8;
    operation.attacker = 0;
    operation.operationType = 2;
    operation.expectedProgress = 60;
    operation.maxLossRatio = 1.25f;
    operation.nightPeriod = 3;
    operation.startSlot = 2;
    operation.turnsPerBattle = 20;
    operation.windowSize = 5;
    operation.entryEdge = 3;
    operation.weatherTrend = 2;
    operation.windowColumn = 0;
    operation.windowRow = 1;
    operation.frontPosition = 4;
    operation.noMansLand = 80;
    operation.canStartNightFight[0] = false;
    operation.canStartNightFight[1] = true;
    operation.supply[0] = 4;
    operation.vehicleRecovery[1] = 3;
    operation.nightFightChoice[1] = 2;
    // Side 0 gets 1, 2, 3 and so on, side 1 gets 100, 101, 102 and so on. A byte found in the
    // stream thus tells both its side and its entry.
    for (int32_t k = 0; k < Operation::kTallies; ++k) {
        operation.tallies[0][k] = static_cast<int16_t>(k + 1);
        operation.tallies[1][k] = static_cast<int16_t>(100 + k);
    }
    Squad(operation.units, kPlatoonHeadquarters, kForceGermanArmy, 40.0f, 60.0f);
    auto* group = new ReinforcementGroup;
    group->Init();
    // A negative arrival stands for a conditional group, here of level 2, so the sign must survive
    // the stream.
    group->arrivalTurn = -2;
    Tank(group->units, kShermanM4, kForceUsArmy, 0.0f, 0.0f);
    operation.reinforcementGroups[1].Append(group);

    const std::vector<uint8_t> bytes = Bytes(operation);
    ExpectMatchesTextGolden("battle", "small_operation.hex", HexDump(bytes));
    // The size of the base part is taken from the same operation before ReadOperation replaces it.
    const size_t head = DataPartSize(operation);
    // Seven bytes, five shorts, two 18-byte side blocks, the extension.
    ASSERT_EQ(bytes.size(), head + 7 + 10 + 36 + 1 + 6 + 14 + 1);
    // maxLossRatio as thousandths.
    EXPECT_EQ(bytes[head + 9], 0x04);
    // 1.25 is stored as 1250, which is 4 x 256 + 226, or 0x04 0xe2 with the high byte first. The
    // ratio is the second short: seven single bytes, then the window size at 7 and 8, then this
    // one at 9 and 10.
    EXPECT_EQ(bytes[head + 10], 0xe2);
    // Side 1's block first, its tallies from entry 6 down to 0.
    const size_t side1 = head + 17;
    // A side block is four single bytes and seven shorts, 18 bytes in all. The tallies begin at
    // offset 4, so entry 6 has its low byte at 5 and entry 0 has its low byte at 17.
    EXPECT_EQ(bytes[side1], 1);  // may start a night fight
    EXPECT_EQ(bytes[side1 + 3], 2);  // choice
    EXPECT_EQ(bytes[side1 + 5], 106);
    EXPECT_EQ(bytes[side1 + 17], 100);
    // Entry 7 of side 0, then of side 1, in the extension.
    const size_t extension = head + 17 + 36;
    // The flag byte 1 says that the extension follows. Entry 7 of side 0 takes the next two bytes
    // with its low byte at 2, and that of side 1 the two after them with its low byte at 4.
    EXPECT_EQ(bytes[extension], 1);
    EXPECT_EQ(bytes[extension + 2], 8);
    EXPECT_EQ(bytes[extension + 4], 107);

    Operation* read = ReadOperation(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->turn, 3);
    EXPECT_EQ(read->operationType, 2);
    EXPECT_EQ(read->expectedProgress, 60);
    EXPECT_FLOAT_EQ(read->maxLossRatio, 1.25f);
    EXPECT_EQ(read->entryEdge, 3);
    EXPECT_EQ(read->windowRow, 1);
    EXPECT_EQ(read->frontPosition, 4);
    EXPECT_EQ(read->noMansLand, 80);
    EXPECT_FALSE(read->canStartNightFight[0]);
    EXPECT_TRUE(read->canStartNightFight[1]);
    EXPECT_EQ(read->supply[0], 4);
    EXPECT_EQ(read->vehicleRecovery[1], 3);
    EXPECT_EQ(read->nightFightChoice[1], 2);
    for (int32_t k = 0; k < Operation::kTallies; ++k) {
        EXPECT_EQ(read->tallies[0][k], k + 1);
        EXPECT_EQ(read->tallies[1][k], 100 + k);
    }
    // The squad and the waiting group were in different lists; the tank counts in its group and
    // not among the units on the map.
    EXPECT_EQ(read->units.Count(), 1);
    ASSERT_EQ(read->ReinforcementGroupCount(SideIndex::kAllied), 1);
    EXPECT_EQ(read->Group(1, 0)->arrivalTurn, -2);
    ASSERT_NE(read->map, nullptr);
    EXPECT_EQ(read->map->Width(), 8);
    // Writing the operation again must give the same bytes. This also covers the fields that are
    // not compared one by one above.
    EXPECT_EQ(Bytes(*read), bytes);
}

// Zero needs a stored value of its own, because a stored 0 is read as the standard width of 400.
// So 0 goes out as 1 and comes back as 0, while other widths go through unchanged.
TEST_F(OperationTest, NoMansLandStoredValues)
{
    struct Case {
        int32_t width;
        int16_t stored;
        int32_t readBack;
    };
    // 0 is stored as 1, since a stored 0 stands for files without it.
    for (const Case& c : {Case{0, 1, 0}, Case{80, 80, 80}, Case{400, 400, 400}}) {
        Operation& operation = NewOperation(8, 8);
        operation.noMansLand = c.width;
        std::vector<uint8_t> bytes = Bytes(operation);
        // The width follows 17 bytes of single settings, 36 of side blocks, the flag byte and two
        // tallies of two bytes each.
        const size_t at = DataPartSize(operation) + 17 + 36 + 1 + 4;
        EXPECT_EQ((bytes[at] << 8) | bytes[at + 1], c.stored) << c.width;
        Operation* read = ReadOperation(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->noMansLand, c.readBack) << c.width;
    }
    Operation& operation = NewOperation(8, 8);
    operation.noMansLand = 160;
    std::vector<uint8_t> bytes = Bytes(operation);
    const size_t at = DataPartSize(operation) + 17 + 36 + 1 + 4;
    // Both bytes are cleared by hand, since Write puts 1 there for a width of 0. The reader must
    // then give 400, and not the 160 the operation had when it was written.
    bytes[at] = bytes[at + 1] = 0;
    Operation* read = ReadOperation(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->noMansLand, 400);
}

// A file that ends with a flag byte of 0 has no tally entry 7 and no width. The reader must fill
// in 0 and 400 for them and still take entries 0 to 6 from the side blocks.
TEST_F(OperationTest, FileWithoutTheExtension)
{
    Operation& operation = NewOperation(8, 8);
    operation.noMansLand = 160;
    operation.tallies[0][7] = 12;
    operation.tallies[1][0] = 5;
    std::vector<uint8_t> bytes = Bytes(operation);
    const size_t extension = DataPartSize(operation) + 17 + 36;
    // The flag byte itself stays and is set to 0. ReadOperation also demands that the read ends
    // exactly there, so a reader that went on into the extension would fail.
    bytes.resize(extension + 1);
    bytes[extension] = 0;
    Operation* read = ReadOperation(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->noMansLand, 400);
    EXPECT_EQ(read->tallies[0][7], 0);
    EXPECT_EQ(read->tallies[1][0], 5);
}

// A value out of range must make the whole read fail, not be clamped or taken as it is.
TEST_F(OperationTest, DamagedSettingsFailTheRead)
{
    Operation& operation = NewOperation(8, 8);
    const std::vector<uint8_t> good = Bytes(operation);
    const size_t head = DataPartSize(operation);
    // Operation type, entry edge, window size, a side's supply.
    for (const auto& [offset, value] : {std::pair<size_t, uint8_t>{0, 3}, {5, 4}, {7, 0x80}, {17 + 1, 9}}) {
        // Each case starts again from good bytes, so just one setting is wrong at a time. For the
        // window size the high byte of the short is hit: 0x80 sets its sign bit and makes it
        // negative. Offset 17 + 1 is the supply in side 1's block, which comes first.
        std::vector<uint8_t> bytes = good;
        bytes[head + offset] = value;
        EXPECT_EQ(ReadOperation(bytes), nullptr) << offset;
    }
}

// A file before version 3 counted an observer's rounds on another scale: the
// operation's units and groups are taken to the later one as the battle's
// are, and only observers that have rounds left.
TEST_F(OperationTest, OldFileUpgradeReachesTheUnitsAndGroupsOfOperationAndBattle)
{
    constexpr int32_t kObserver = 24;
    // The lambda takes either owner, as an operation and a battle both have units, reinforcement
    // groups and UpgradeOldUnits. Running the same steps on both shows that they are upgraded
    // alike.
    auto check = [&](auto& data, const char* owner) {
        Infantry* observer = Squad(data.units, kObserver, kForceUsArmy, 40.0f, 40.0f);
        Infantry* spent = Squad(data.units, kObserver, kForceUsArmy, 60.0f, 40.0f);
        Infantry* rifles = Squad(data.units, kRifleSquad, kForceUsArmy, 80.0f, 40.0f);
        auto* group = new ReinforcementGroup;
        group->Init();
        Infantry* arriving = Squad(group->units, kObserver, kForceGermanArmy, 0.0f, 0.0f);
        data.reinforcementGroups[0].Append(group);
        // The type number must really be an observer and the rifle squad must not be one;
        // otherwise the ammunition checks below would prove nothing.
        ASSERT_TRUE(observer->IsArtilleryObserver()) << owner;
        ASSERT_FALSE(rifles->IsArtilleryObserver()) << owner;
        observer->ammunition[0] = 5;
        spent->ammunition[0] = 0;
        rifles->ammunition[0] = 5;
        arriving->ammunition[0] = 7;
        data.UpgradeOldUnits();
        // The new count is four times the old one plus 3: 5 becomes 23, and 7 in the waiting group
        // becomes 31.
        EXPECT_EQ(observer->ammunition[0], 23) << owner;
        // An observer without rounds stays at 0. Put through the same sum he would get 3 rounds
        // back.
        EXPECT_EQ(spent->ammunition[0], 0) << owner;
        EXPECT_EQ(rifles->ammunition[0], 5) << owner;
        EXPECT_EQ(arriving->ammunition[0], 31) << owner;
    };
    check(NewOperation(), "operation");
    check(NewBattle(), "battle");
}

// --- The battle window and the first zones

TEST_F(OperationTest, BattleWindowAroundTheFront)
{
    struct Case {
        int32_t edge, front, size;
        CellWindow expected;
    };
    // The window is centred on the front, counted from the entry edge, and then pushed back inside
    // the map. Front 50 with size 60 starts at 50 - 30 = 20; front 90 would start at 60 and is
    // held at 100 - 60 = 40. From the east, front 30 is column 70, so the window starts at 40.
    // From the north, front 10 is row 30, and 30 - 15 = 15 is held at 40 - 30 = 10.
    const Case cases[] = {
        {0, 30, 60, {0, 0, 60, 40}},
        {0, 90, 60, {40, 0, 60, 40}},
        {0, 50, 60, {20, 0, 60, 40}},
        {2, 30, 60, {40, 0, 60, 40}},
        {2, 90, 60, {0, 0, 60, 40}},
        {3, 10, 30, {0, 0, 100, 30}},
        {1, 10, 30, {0, 10, 100, 30}},
        // A window longer than the map is the whole map.
        {3, 20, 60, {0, 0, 100, 40}},
    };
    Operation& operation = NewOperation(100, 40);
    for (const Case& c : cases) {
        operation.entryEdge = c.edge;
        operation.frontPosition = c.front;
        operation.windowSize = c.size;
        const CellWindow w = operation.BattleWindow();
        EXPECT_EQ(w.column, c.expected.column) << c.edge << " " << c.front;
        EXPECT_EQ(w.row, c.expected.row) << c.edge << " " << c.front;
        EXPECT_EQ(w.columns, c.expected.columns) << c.edge << " " << c.front;
        EXPECT_EQ(w.rows, c.expected.rows) << c.edge << " " << c.front;
    }
}

TEST_F(OperationTest, BattleWindowIsTheWholeMapWithTheEditorOpen)
{
    Operation& operation = NewOperation(100, 40);
    operation.frontPosition = 90;
    CellWindow w;
    {
        // The services answer that an editor is open only inside this block; their destructor puts
        // the former ones back. The window is therefore asked for inside the block and checked
        // after it.
        EditorOpenServices editorOpen;
        w = operation.BattleWindow();
    }
    EXPECT_EQ(w.column, 0);
    EXPECT_EQ(w.columns, 100);
    EXPECT_EQ(w.rows, 40);
}

TEST_F(OperationTest, InitialZonesForEachEntryEdge)
{
    // 400 m of no man's land is 20 cells: the attacker holds 0..20, the
    // defender 40..60 counted from the attacker's edge.
    struct Case {
        int32_t edge;
        int32_t attackerX, attackerY, gapX, gapY, defenderX, defenderY, emptyX, emptyY;
    };
    // Each case looks at one cell in each band: at the attacker's edge, about 25 cells in, about
    // 45 in, and beyond the defender's 60. Edges 2 and 1 are the mirror images of 0 and 3, so a
    // band counted from the wrong side fails.
    const Case cases[] = {
        {0, 0, 50, 25, 50, 45, 50, 70, 50},
        {2, 99, 50, 74, 50, 54, 50, 20, 50},
        {3, 50, 0, 50, 25, 50, 45, 50, 70},
        {1, 50, 99, 50, 74, 50, 54, 50, 20},
    };
    for (const Case& c : cases) {
        Operation& operation = NewOperation(100, 100);
        // The zone codes belong to the sides and not to the roles: side 1 marks its ground with 1,
        // side 0 with 4. With side 1 attacking, the attacker's band is 1 and the defender's is 4.
        operation.attacker = 1;
        operation.entryEdge = c.edge;
        operation.SetInitialZones();
        const BattleMap& map = *operation.map;
        EXPECT_EQ(map.Cell(c.attackerX, c.attackerY).setupZone, 1) << c.edge;
        EXPECT_EQ(map.Cell(c.gapX, c.gapY).setupZone, 0) << c.edge;
        EXPECT_EQ(map.Cell(c.defenderX, c.defenderY).setupZone, 4) << c.edge;
        EXPECT_EQ(map.Cell(c.emptyX, c.emptyY).setupZone, 0) << c.edge;
    }
    // The band edges, from the west: 0..19 attacker, 40..59 defender.
    Operation& operation = NewOperation(100, 10);
    // With side 0 attacking the same two bands change codes: 4 lies at the entry edge and 1 beyond
    // the gap.
    operation.attacker = 0;
    operation.SetInitialZones();
    const BattleMap& map = *operation.map;
    EXPECT_EQ(map.Cell(19, 3).setupZone, 4);
    EXPECT_EQ(map.Cell(20, 3).setupZone, 0);
    EXPECT_EQ(map.Cell(39, 3).setupZone, 0);
    EXPECT_EQ(map.Cell(40, 3).setupZone, 1);
    EXPECT_EQ(map.Cell(59, 3).setupZone, 1);
    EXPECT_EQ(map.Cell(60, 3).setupZone, 0);
}

TEST_F(OperationTest, BlankOperationMapFitsNoMansLandAndAWindow)
{
    auto* operation = PutOperationInForce(new Operation);
    // At 20 m a cell 240 m is 12 cells, and the expected width of 72 leaves 60 cells for the
    // window. The check of cell 0, 0 shows that CreateBlank also sets the first zones.
    operation->noMansLand = 240;
    operation->CreateBlank();
    ASSERT_NE(operation->map, nullptr);
    EXPECT_EQ(operation->map->Width(), 72);
    EXPECT_EQ(operation->map->Cell(0, 0).setupZone, 1);
}

// --- Night fights, the battle count and the cycle

TEST_F(OperationTest, NightFightChoicesOfTheComputer)
{
    // Without a controller this machine plays side 0, against the computer.
    struct Case {
        int32_t attacker;
        bool mayStart;
        int32_t expected1;
    };
    // The computer's side gets 2 only when it attacks and may start a night fight; if either is
    // missing it gets 1, as the second and third cases show.
    for (const Case& c : {Case{1, true, 2}, Case{1, false, 1}, Case{0, true, 1}}) {
        Operation& operation = NewOperation(8, 8);
        operation.attacker = c.attacker;
        operation.canStartNightFight[1] = c.mayStart;
        // A choice left from before must not stay: the player's side starts again at 0.
        operation.nightFightChoice[0] = 2;
        operation.InitNightFightChoices();
        EXPECT_EQ(operation.nightFightChoice[0], 0);
        EXPECT_EQ(operation.nightFightChoice[1], c.expected1) << c.attacker << c.mayStart;
    }
}

// AdvanceTurn and AdvanceBattleNumber share one count per battle: whichever comes first raises it,
// and the other then does nothing. The two halves of the test call them in opposite orders.
TEST_F(OperationTest, BattleCountRisesOncePerBattle)
{
    Operation& operation = NewOperation(8, 8);
    operation.AdvanceTurn();
    operation.AdvanceBattleNumber();
    EXPECT_EQ(operation.turn, 2);
    // The next battle counts again.
    NewBattle();
    // Setting up a battle allows the count to rise once more. Without this call the two advances
    // below would leave the turn at 2.
    operation.SetUpBattle(*GetCurrentParts().CurrentBattle());
    operation.AdvanceBattleNumber();
    operation.AdvanceTurn();
    EXPECT_EQ(operation.turn, 3);
}

TEST_F(OperationTest, DayAndNightByBattleNumber)
{
    Operation& operation = NewOperation(8, 8);
    operation.nightPeriod = 4;
    operation.startSlot = 0;
    // 2 is a night battle, 1 the battle after a night, and 0 a plain day. With period 4 from slot
    // 0, battles 4 and 8 are nights, so 5 and 9 follow one. Battle 1 counts as following a night
    // too.
    const int32_t expected[] = {1, 0, 0, 2, 1, 0, 0, 2, 1};
    for (int32_t n = 1; n <= 9; ++n)
        EXPECT_EQ(operation.PhaseOfBattle(n), expected[n - 1]) << n;
    // Period 0 means that there are no nights, and so no battle that follows one either.
    operation.nightPeriod = 0;
    for (int32_t n = 1; n <= 9; ++n)
        EXPECT_EQ(operation.PhaseOfBattle(n), 0) << n;
}

// --- Weather and ground

TEST_F(OperationTest, WeatherByTrend)
{
    // r is the roll that is compared with the limits of the trend. For trend 0 a roll of 4 gives
    // 2, and 5 gives 3 or 1 depending on the light, up to 29; from 30 on it gives 0. Most pairs
    // lie on both sides of such a limit.
    struct Case {
        int32_t trend, r, light, season, ground, expected;
    };
    // Cases whose answer draws nothing more.
    const Case cases[] = {
        {0, 4, 0, 2, 1, 2},   {0, 5, 1, 2, 1, 3},  {0, 5, 0, 2, 1, 1},  {0, 29, 0, 2, 1, 1},
        {0, 30, 1, 2, 1, 0},  {1, 19, 0, 2, 1, 2}, {1, 19, 0, 2, 6, 5}, {1, 39, 0, 2, 1, 1},
        {1, 60, 1, 2, 1, 0},  {2, 49, 0, 1, 7, 5}, {2, 79, 0, 2, 1, 1}, {2, 89, 0, 2, 1, 1},
        {2, 90, 1, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // These cases must leave the generator where it was. A draw too many would shift every
        // later random result that follows from the same seed.
        const uint64_t before = RandomStepCount();
        EXPECT_EQ(ChooseOperationWeather(c.trend, c.r, c.light, c.season, c.ground), c.expected)
            << c.trend << " " << c.r;
        EXPECT_EQ(RandomStepCount(), before) << c.trend << " " << c.r;
    }
}

// 5 is snow, 2 rain, 3 fog and 4 thick fog. In season 3 rain turns to snow on a draw of 0 out of
// three, and with trend 2 fog in poor light turns thick on a draw of 0 out of four.
TEST_F(OperationTest, WinterRainOrSnowAndThickFogDraw)
{
    int32_t snow = 0, rain = 0, thick = 0, fog = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SetRandomSeed(seed);
        // This takes the draw the function is about to make. The seed is then set again, so that
        // the function gets the same one.
        const int32_t draw3 = RandomInt(3);
        SetRandomSeed(seed);
        const int32_t winter = ChooseOperationWeather(1, 10, 0, 3, 1);
        EXPECT_EQ(winter, draw3 == 0 ? 5 : 2) << seed;
        (winter == 5 ? snow : rain)++;
        // Snow lying on the ground snows whatever the draw.
        SetRandomSeed(seed);
        // With ground 7 the same roll and season give snow for every seed, also for those where
        // the draw above meant rain.
        EXPECT_EQ(ChooseOperationWeather(1, 10, 0, 3, 7), 5);
        SetRandomSeed(seed);
        const int32_t draw4 = RandomInt(4);
        SetRandomSeed(seed);
        const int32_t dusk = ChooseOperationWeather(2, 60, 1, 2, 1);
        EXPECT_EQ(dusk, draw4 == 0 ? 4 : 3) << seed;
        (dusk == 4 ? thick : fog)++;
    }
    // Each outcome must have turned up among the 60 seeds; otherwise one branch of the
    // expectations was not tried at all.
    EXPECT_GT(snow, 0);
    EXPECT_GT(rain, 0);
    EXPECT_GT(thick, 0);
    EXPECT_GT(fog, 0);
}

TEST_F(OperationTest, GroundConditionAfterTheWeather)
{
    struct Case {
        int32_t weather, period, ground;
        float chance;
        int32_t changed;
    };
    // Each row gives the chance that the ground changes and what it changes to. Weather 2 on
    // ground 1 leads to 2 with a chance of 0.45 when the cycle has nights, and 0.2 when it has
    // none. Weather 5 takes the ground up one step at a time: 2 to 6, 6 to 7, 7 to 8. A chance of
    // 0 names the ground itself as the result.
    const Case cases[] = {
        {2, 4, 1, 0.45f, 2},  {2, 0, 1, 0.2f, 2},  {2, 4, 6, 0.0f, 6},  {0, 4, 3, 0.225f, 2},
        {0, 0, 3, 0.0f, 3},   {0, 4, 1, 0.0f, 1},  {4, 4, 1, 1.0f, 2},  {4, 4, 3, 0.0f, 3},
        {5, 4, 2, 0.3375f, 6}, {5, 4, 6, 0.1f, 7}, {5, 4, 7, 0.2f, 8}, {5, 0, 7, 0.08f, 8},
        {1, 4, 1, 0.0f, 1},   {3, 4, 1, 0.0f, 1},
    };
    Operation& operation = NewOperation(8, 8);
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SetRandomSeed(seed);
            // The same seed gives UpdateGroundCondition this very fraction, so the test knows for
            // each seed whether the ground has to change, and not only how often.
            const float draw = RandomFraction();
            SetRandomSeed(seed);
            operation.nightPeriod = c.period;
            operation.groundCondition = c.ground;
            operation.UpdateGroundCondition(c.weather);
            // The change comes when the draw is below the chance. A chance of 0 is thus never met,
            // and 1 is treated as certain whatever was drawn.
            const bool expectChange = c.chance >= 1.0f || draw < c.chance;
            EXPECT_EQ(operation.groundCondition, expectChange ? c.changed : c.ground)
                << c.weather << " " << c.period << " " << c.ground << " seed " << seed;
        }
    }
}

// --- The front and the end

TEST_F(OperationTest, FrontFromAPositionOfTheBattleMap)
{
    struct Case {
        int32_t type, edge;
        float p;
        int32_t expected;
    };
    // Window from column 20 and row 10 of a map of 100 x 40; the front at
    // 50. Outside "Destruction" the front moves 1.6 times as far.
    const Case cases[] = {
        {1, 0, 590.0f, 50},  // cell 30 + 20: where the front is
        {1, 0, 990.0f, 82},  // cell 70: 20 x 1.6
        {1, 0, 390.0f, 34},  // cell 40: -10 x 1.6
        {1, 2, 990.0f, 18},  // 100 - 70 = 30 from the east: -20 x 1.6
        {2, 0, 990.0f, 70},  // exact
        {2, 2, 990.0f, 30},
        {2, 3, 190.0f, 20},  // rows from the south: 10 + 10
        {2, 1, 190.0f, 20},  // from the north: 40 - 20
    };
    // Positions are metres on the battle's map, so the window's start has to be added. 990 m is
    // 49.5 cells, taken as 50; with column 20 that is cell 70. It lies 20 beyond the front at 50,
    // and 20 x 1.6 = 32 gives 82. The window is set by hand here because no battle is set up.
    Operation& operation = NewOperation(100, 40);
    operation.windowColumn = 20;
    operation.windowRow = 10;
    operation.frontPosition = 50;
    for (const Case& c : cases) {
        operation.operationType = c.type;
        operation.entryEdge = c.edge;
        EXPECT_EQ(operation.FrontFromPosition(c.p), c.expected) << c.type << " " << c.edge << " " << c.p;
    }
}

TEST_F(OperationTest, BattleWhereNobodyMovedLeavesTheFront)
{
    Operation& operation = NewOperation(100, 40);
    operation.frontPosition = 50;
    operation.windowSize = 60;
    Battle& battle = NewBattle(60, 40);
    // MoveFrontLine turns places on the battle map into places on the operation's map through this
    // column, which SetUpBattle would otherwise set. Front 50 with size 60 gives 20.
    operation.windowColumn = operation.BattleWindow().column;
    for (int32_t type = 0; type < 3; ++type) {
        operation.operationType = type;
        // The front is put back for each type, so that a shift under one type cannot hide in the
        // next.
        operation.frontPosition = 50;
        operation.MoveFrontLine();
        EXPECT_EQ(operation.frontPosition, 50) << type;
    }
    // An attacker's squad well forward draws the front after it.
    operation.operationType = 1;
    // x = 1000 is cell 50 of the battle map and cell 70 of the operation's, 20 beyond the front.
    // Only the direction is checked, as how far the front follows also depends on the type.
    Infantry* squad = Squad(battle.units, kRifleSquad, kForceUsArmy, 1000.0f, 400.0f);
    squad->inPlay = true;
    operation.MoveFrontLine();
    EXPECT_GT(operation.frontPosition, 50);
}

TEST_F(OperationTest, IsOverByFrontAndCount)
{
    Operation& operation = NewOperation(100, 40);
    operation.lastTurn = 10;
    operation.frontPosition = 0;  // thrown back to the start
    // A front at the start does not end the operation while its first battle is still being
    // counted; from battle 2 on it does.
    operation.turn = 1;
    EXPECT_FALSE(operation.IsOver());
    operation.turn = 2;
    EXPECT_TRUE(operation.IsOver());
    operation.frontPosition = 50;
    EXPECT_FALSE(operation.IsOver());
    // The standard 400 m of no man's land is 20 cells, and 0.7 of that is 14, so the far edge
    // counts as reached from 100 - 14 = 86 on. The check with 85 below is one cell short of it.
    operation.frontPosition = 86;  // the far edge less 0.7 of no man's land
    EXPECT_TRUE(operation.FrontAtFarEdge());
    EXPECT_TRUE(operation.IsOver());
    // Type 2 is not decided by ground: with the front still at the far edge the operation goes on,
    // and it ends only when the battles run out, with battle 11 of 10.
    operation.operationType = 2;
    EXPECT_FALSE(operation.IsOver());
    operation.frontPosition = 85;
    EXPECT_FALSE(operation.FrontAtFarEdge());
    operation.turn = 11;
    EXPECT_TRUE(operation.IsOver());
}

TEST_F(OperationTest, VictoryLevels)
{
    // Levels run from -4 to 4 and are counted for the Allies: below zero is a German success,
    // whoever attacks. The same advance is worth less the later it comes, here -4 after 5 battles
    // and -1 after all 10.
    Operation& operation = NewOperation(100, 40);
    // A German advance to the far edge after 5 of 10 battles and after 10.
    operation.attacker = 0;
    operation.operationType = 0;
    operation.lastTurn = 10;
    operation.frontPosition = 86;
    operation.turn = 5;
    EXPECT_EQ(operation.OperationVictoryLevel(), -4);
    operation.turn = 10;
    EXPECT_EQ(operation.OperationVictoryLevel(), -1);
    // Thrown back to the start.
    operation.frontPosition = 10;
    EXPECT_EQ(operation.OperationVictoryLevel(), 4);

    // An Allied assault expecting 70 %: with 10 m of no man's land on a map
    // of 101 cells the progress in percent is the front in cells.
    Operation& assault = NewOperation(101, 40);
    assault.attacker = 1;
    assault.operationType = 1;
    assault.expectedProgress = 70;
    assault.noMansLand = 10;
    struct Case {
        int32_t front, level;
    };
    // The far edge gives 4; short of it no progress reaches level 3.
    for (const Case& c : {Case{70, 1}, Case{60, 0}, Case{55, -1}, Case{52, -2}, Case{40, -2}, Case{20, -3},
                          Case{10, -4}, Case{80, 2}, Case{100, 2}, Case{101, 4}}) {
        // Reaching the expected 70 gives 1 and 80 gives 2, while ten short gives 0. Front 100
        // still gives only 2, and one cell more, at the far edge, jumps to 4.
        assault.frontPosition = c.front;
        EXPECT_EQ(assault.OperationVictoryLevel(), c.level) << c.front;
    }

    // "Destruction": the loss scores' ratio over the largest ratio.
    Operation& destruction = NewOperation(100, 40);
    destruction.attacker = 1;
    destruction.operationType = 2;
    destruction.frontPosition = 50;
    struct Losses {
        int16_t attackerCasualties, defenderCasualties;
        float maxRatio;
        int32_t level;
    };
    // The attacker's losses are divided by the defender's and then by the largest ratio allowed.
    // 20 to 10 gives 2 and level -2. No losses on either side count as a ratio of 1, so a limit of
    // 0.5 also gives 2 and level -2. Losses against none at all give the worst level for the
    // attacker.
    for (const Losses& c : {Losses{10, 10, 1.0f, 0}, Losses{0, 0, 1.0f, 0}, Losses{0, 0, 0.5f, -2},
                            Losses{5, 0, 1.0f, -4}, Losses{3, 10, 1.0f, 4}, Losses{20, 10, 1.0f, -2}}) {
        destruction.tallies[1][0] = c.attackerCasualties;
        destruction.tallies[0][0] = c.defenderCasualties;
        destruction.maxLossRatio = c.maxRatio;
        EXPECT_EQ(destruction.OperationVictoryLevel(), c.level) << c.attackerCasualties << " " << c.maxRatio;
    }
    // Weights: a knocked-out vehicle counts 15, aircraft nothing.
    destruction.tallies[1][0] = 0;
    destruction.tallies[1][5] = 1;
    destruction.tallies[1][6] = 9;
    // 15 casualties weigh as much as the one vehicle. The ratio is then 1 and the level 0, which
    // would not come out if the nine aircraft counted.
    destruction.tallies[0][0] = 15;
    destruction.maxLossRatio = 1.0f;
    EXPECT_EQ(destruction.LossScore(1), 15);
    EXPECT_EQ(destruction.OperationVictoryLevel(), 0);
}

TEST_F(OperationTest, SurrenderDecidesWhoeverAttacked)
{
    Operation& operation = NewOperation(100, 40);
    // The front stands well forward, which would speak for the attacker. A surrender must decide
    // without regard to it.
    operation.frontPosition = 80;
    Battle& battle = NewBattle();
    for (int32_t attacker : {0, 1}) {
        operation.attacker = attacker;
        // 2 marks a side that has surrendered. The Allied one gives the Germans their best level
        // and the German one the reverse. Each state is cleared before the next, so that only one
        // side has surrendered at a time.
        battle.surrenderState[1] = 2;
        EXPECT_EQ(operation.OperationVictoryLevel(), -4);
        battle.surrenderState[1] = 0;
        battle.surrenderState[0] = 2;
        EXPECT_EQ(operation.OperationVictoryLevel(), 4);
        battle.surrenderState[0] = 0;
    }
}

// --- The next battle

// Terrain tiles with and without a road piece and one on fire; their codes
// go through the map unchanged.
struct PaintedTiles {
    // The braces zero each tile, so a kind the search does not find is a tile without overlay and
    // without fire.
    TerrainTile plain{}, road{}, burning{};
};

// Takes the first tile of each kind from the terrain table. The road tile must not burn and the
// burning one must have no overlay, so that a check on one of them cannot be met by the other.
PaintedTiles FindPaintedTiles()
{
    PaintedTiles found;
    bool haveRoad = false, haveFire = false;
    for (const TerrainTile& tile : kTerrainTiles) {
        if (tile.cellCode < 0 || tile.cellCode == 27)
            continue;
        if (!haveRoad && tile.overlayCode != 0 && tile.fireLevel == 0) {
            found.road = tile;
            haveRoad = true;
        }
        if (!haveFire && tile.fireLevel != 0 && tile.overlayCode == 0) {
            found.burning = tile;
            haveFire = true;
        }
    }
    found.plain = kTerrainTiles[0];
    return found;
}

// Builds an operation and starts its battle. squad and hulk are plain pointers to units that the
// lists own. They stay good while a unit moves between the operation's list and the battle's,
// which the tests use to see where it went.
class NextBattleTest : public OperationTest {
protected:
    // An operation of 100 x 40 cells: a road in column 10, a burning cell,
    // a hill, set-up zones; a squad inside the first window, an immobile
    // tank outside it.
    Operation& FixtureOperation()
    {
        auto* operation = PutOperationInForce(new Operation);
        tiles = FindPaintedTiles();
        PaintBuilder paint(100, 40);
        // Column 10 is the first one of the window when the front is at 40, so the road also shows
        // whether the window is cut one column off.
        for (int32_t y = 0; y < 40; ++y)
            paint.Code(10, y, tiles.road.cellCode).Overlay(10, y, tiles.road.overlayCode);
        paint.Code(20, 7, tiles.burning.cellCode).Fire(20, 7, tiles.burning.fireLevel);
        for (int32_t x = 30; x < 34; ++x)
            for (int32_t y = 20; y < 24; ++y)
                paint.Level(x, y, 9);
        for (int32_t x = 0; x < 20; ++x)
            for (int32_t y = 0; y < 40; ++y)
                paint.Zone(x, y, 1);
        // A single cell of the other side's zone. With the window from column 10 it must turn up
        // in column 35 of the battle map.
        paint.Zone(45, 3, 4);
        operation->map = new BattleMap;
        EXPECT_TRUE(operation->map->LoadPaint(paint.Take()));
        auto* label = new MapLabel;
        label->col = 12;
        label->row = 4;
        label->text.AssignCString("Ferme");
        operation->map->Labels().Append(label);
        // This label lies outside the window of columns 10 to 69 and must not reach the battle
        // map.
        auto* label2 = new MapLabel;
        label2->col = 80;
        operation->map->Labels().Append(label2);
        squad = Squad(operation->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f);
        squad->inPlay = true;
        // The tank stands in cell 75, beyond the first window of columns 0 to 59. The odd
        // fractions would show if a unit that stays behind were shifted or rounded.
        hulk = Tank(operation->units, kShermanM4, kForceUsArmy, 1500.3f, 311.7f);
        hulk->inPlay = true;
        hulk->immobilised = true;
        operation->frontPosition = 30;
        operation->windowSize = 60;
        return *operation;
    }

    Battle& StartBattle(Operation& operation)
    {
        // The former battle goes first. The new one is made before PutInForce is entered, so
        // without this line it would be built while the old one was still in force.
        PutInForce(nullptr);
        auto* battle = PutInForce(new Battle);
        operation.SetUpBattle(*battle);
        return *battle;
    }

    PaintedTiles tiles;
    Infantry* squad = nullptr;
    Vehicle* hulk = nullptr;
};

TEST_F(NextBattleTest, TheWindowOfTheMapBecomesTheBattleMap)
{
    Operation& operation = FixtureOperation();
    operation.frontPosition = 40;  // window columns 10 to 69
    Battle& battle = StartBattle(operation);
    ASSERT_NE(battle.map, nullptr);
    EXPECT_EQ(operation.windowColumn, 10);
    EXPECT_EQ(operation.windowRow, 0);
    const BattleMap& own = *operation.map;
    const BattleMap& map = *battle.map;
    ASSERT_EQ(map.Width(), 60);
    ASSERT_EQ(map.Height(), 40);
    for (int32_t x = 0; x < 60; ++x) {
        for (int32_t y = 0; y < 40; ++y) {
            // Column x of the battle map is column x + 10 of the operation's; the rows match, as
            // the window has the full height.
            const MapCell& a = own.Cell(x + 10, y);
            const MapCell& b = map.Cell(x, y);
            ASSERT_EQ(b.cellCode, a.cellCode) << x << "," << y;
            ASSERT_EQ(b.overlayCode, a.overlayCode) << x << "," << y;
            ASSERT_EQ(b.setupZone, a.setupZone) << x << "," << y;
            ASSERT_EQ(map.CellElevationLevel(x, y), own.CellElevationLevel(x + 10, y)) << x << "," << y;
            ASSERT_EQ(map.FireGrid().At(x, y), own.FireGrid().At(x + 10, y)) << x << "," << y;
        }
    }
    // These fixed places prove that the painted things are really there. The loop above would also
    // pass if both maps were blank.
    EXPECT_NE(map.Cell(0, 5).overlayCode, 0);
    EXPECT_EQ(map.FireGrid().At(10, 7), tiles.burning.fireLevel);
    EXPECT_EQ(map.CellElevationLevel(21, 21), 9);
    EXPECT_EQ(map.Cell(35, 3).setupZone, 4);
    // Labels are copied, shifted; the operation keeps its own.
    ASSERT_EQ(map.Labels().Count(), 1);
    // The label at column 12 moves to 12 - 10 = 2. The operation's map must still have both of its
    // labels, since the window is only a copy.
    EXPECT_EQ(map.Labels().GetAs<MapLabel>(0)->col, 2);
    EXPECT_EQ(operation.map->Labels().Count(), 2);
}

TEST_F(NextBattleTest, UnitsInsideEnterAndAnImmobileOneOutsideStays)
{
    Operation& operation = FixtureOperation();
    operation.turn = 1;
    Battle& battle = StartBattle(operation);
    ASSERT_EQ(battle.units.Count(), 1);
    // The very same object enters the battle, not a copy. Its x stays 300 because this window
    // starts at column 0.
    EXPECT_EQ(battle.units.Get(0), squad);
    EXPECT_FLOAT_EQ(squad->x, 300.0f);
    ASSERT_EQ(operation.units.Count(), 1);
    EXPECT_EQ(operation.units.Get(0), hulk);
    // Compared exactly and not nearly: a unit that stays must not be touched at all.
    EXPECT_EQ(hulk->x, 1500.3f);
    EXPECT_EQ(hulk->y, 311.7f);
    // The battle follows the operation's settings.
    EXPECT_EQ(battle.lastTurn, operation.turnsPerBattle);
    EXPECT_EQ(battle.attacker, operation.attacker);
    EXPECT_FALSE(battle.autoObjective);
    EXPECT_EQ(battle.objectiveValue, 1);
    EXPECT_EQ(battle.objectives.Count(), 0);
}

// Each side's own values reach the battle, never the other side's: the two
// sides are set apart in every case.
TEST_F(NextBattleTest, EachSideTakesItsOwnValues)
{
    struct Case {
        int32_t attacker;
        int32_t fanaticism[2];
    };
    // In the first two cases the value goes with the attacker, in the third with the defender.
    // Code that picked it by role instead of by side would fail in one of them.
    for (const Case& c : {Case{0, {1, 0}}, Case{1, {0, 1}}, Case{1, {1, 0}}}) {
        Operation& operation = FixtureOperation();
        operation.attacker = c.attacker;
        operation.fanaticism[0] = c.fanaticism[0];
        operation.fanaticism[1] = c.fanaticism[1];
        operation.entryEdge = 1;
        Battle& battle = StartBattle(operation);
        SCOPED_TRACE(c.attacker);
        EXPECT_EQ(battle.attacker, c.attacker);
        EXPECT_EQ(battle.fanaticism[0], c.fanaticism[0]);
        EXPECT_EQ(battle.fanaticism[1], c.fanaticism[1]);
        // The attacker owns the edge he enters by, and the other side the one across from it: edge
        // 1 and edge (1 + 2) % 4 = 3.
        EXPECT_EQ(battle.edgeOwner[1], c.attacker);
        EXPECT_EQ(battle.edgeOwner[3], 1 - c.attacker);
    }
}

TEST_F(NextBattleTest, CamerasEdgesAndTimeOfDayByEntryEdge)
{
    struct Case {
        int32_t edge;
        float ax, ay, aHeading, dx, dy, dHeading;
    };
    const float pi = 3.14159265f;
    // Each side's camera stands a fifth of the map in from its own edge, half way along it, and
    // looks across at the other side. From edge 0 the attacker is at 0.2 with heading 0 and the
    // defender at 0.8 with heading pi.
    const Case cases[] = {
        {0, 0.2f, 0.5f, 0.0f, 0.8f, 0.5f, pi},
        {1, 0.5f, 0.8f, 1.5f * pi, 0.5f, 0.2f, 0.5f * pi},
        {2, 0.8f, 0.5f, pi, 0.2f, 0.5f, 0.0f},
        {3, 0.5f, 0.2f, 0.5f * pi, 0.5f, 0.8f, 1.5f * pi},
    };
    for (const Case& c : cases) {
        Operation& operation = FixtureOperation();
        operation.entryEdge = c.edge;
        operation.attacker = 0;
        operation.frontPosition = 20;
        operation.windowSize = 30;
        operation.turn = 4;
        Battle& battle = StartBattle(operation);
        const BattleMap& map = *battle.map;
        // Cameras are kept by side and not by role. The two agree here because side 0 attacks.
        const MapCamera& a = map.Camera(0);
        const MapCamera& d = map.Camera(1);
        EXPECT_FLOAT_EQ(a.x, c.ax * map.SizeX()) << c.edge;
        EXPECT_FLOAT_EQ(a.y, c.ay * map.SizeY()) << c.edge;
        EXPECT_NEAR(a.heading, c.aHeading, 1e-5f) << c.edge;
        EXPECT_FLOAT_EQ(d.x, c.dx * map.SizeX()) << c.edge;
        EXPECT_FLOAT_EQ(d.y, c.dy * map.SizeY()) << c.edge;
        EXPECT_NEAR(d.heading, c.dHeading, 1e-5f) << c.edge;
        EXPECT_EQ(a.heightStep, 2);
        EXPECT_EQ(battle.edgeOwner[c.edge], 0);
        EXPECT_EQ(battle.edgeOwner[(c.edge + 2) % 4], 1);
        // The two edges at the flanks belong to neither side, which is stored as 2.
        EXPECT_EQ(battle.edgeOwner[(c.edge + 1) % 4], 2);
        EXPECT_EQ(battle.edgeOwner[(c.edge + 3) % 4], 2);
        // Period 4 from slot 0: battle 4 is fought at night.
        EXPECT_EQ(battle.timeOfDay, 2);
    }
}

// --- The merge

TEST_F(NextBattleTest, MergeTakesTheBattleBack)
{
    Operation& operation = FixtureOperation();
    operation.frontPosition = 40;  // window from column 10
    // Without nights in the cycle nothing that happens overnight can mix into what the merge
    // itself does.
    operation.nightPeriod = 0;
    Battle& battle = StartBattle(operation);
    ASSERT_EQ(operation.windowColumn, 10);
    // Two weak teams of one company and type, a dead one, fire on a cell
    // and a crater.
    Infantry* weak[2];
    for (int32_t i = 0; i < 2; ++i) {
        weak[i] = Squad(battle.units, kRifleSquad, kForceGermanArmy, 900.0f + 10.0f * static_cast<float>(i), 300.0f);
        weak[i]->inPlay = true;
        // The company letter is in the high byte and the number in the low one, so the teams are
        // 0x4201 and 0x4202. Both belong to company B and differ only in number.
        weak[i]->designation = static_cast<uint16_t>(('B' << 8) | (i + 1));
        // This leaves four men in each team, so the joined one must have 4 + 4 = 8.
        weak[i]->casualties = weak[i]->FullStrength() - 4;
    }
    Infantry* dead = Squad(battle.units, kRifleSquad, kForceGermanArmy, 950.0f, 350.0f);
    dead->inPlay = false;
    battle.map->FireGrid().At(5, 5) = 2;
    battle.map->MakeCrater(100.0f, 100.0f, 260.0f, true, false);
    // Objects and marks are counted together, so it does not matter in which of the two lists a
    // crater ends up.
    const int32_t craters = battle.map->TerrainObjects().Count() + battle.map->Marks().Count();
    const int32_t before = operation.map->TerrainObjects().Count() + operation.map->Marks().Count();
    // 500 m on the battle map is 700 m on the operation's, as the window starts 10 cells of 20 m
    // in.
    squad->x = 500.0f;

    operation.MergeBattle();
    // The merge takes the battle out of force, so the reference to it must not be used from here
    // on. Units that may be gone are only looked up by address below.
    EXPECT_EQ(GetCurrentParts().CurrentBattle(), nullptr);
    EXPECT_EQ(operation.suppliedUnits.Count(), 0);
    EXPECT_EQ(operation.cutOffUnits.Count(), 0);
    // The squad came back shifted by the window; the dead one is gone and
    // the weak teams are one.
    EXPECT_TRUE(operation.units.Contains(squad));
    EXPECT_TRUE(operation.units.Contains(hulk));
    EXPECT_FALSE(operation.units.Contains(dead));
    const bool first = operation.units.Contains(weak[0]);
    const bool second = operation.units.Contains(weak[1]);
    // Exactly one of the two teams is left; the test does not say which takes in the other.
    EXPECT_NE(first, second);
    Infantry* kept = first ? weak[0] : weak[1];
    EXPECT_EQ(kept->MenRemaining(), 8);
    // The squad, the tank that stayed outside and the joined team.
    EXPECT_EQ(operation.units.Count(), 3);
    // The fire was lit in battle cell 5, 5, which is 15, 5 here. Fires from the battle are not
    // brought back, while its craters are.
    EXPECT_EQ(operation.map->FireGrid().At(15, 5), 0);
    EXPECT_EQ(operation.map->TerrainObjects().Count() + operation.map->Marks().Count(), before + craters);
    // The units stand behind their lines: the Allied attacker west of the
    // front, the German defender east of it.
    EXPECT_LT(squad->x, static_cast<float>(operation.frontPosition) * 20.0f);
    EXPECT_GT(kept->x, static_cast<float>(operation.frontPosition) * 20.0f);
}

TEST_F(NextBattleTest, ACutOffUnitGetsNoAmmunition)
{
    Operation& operation = FixtureOperation();
    operation.frontPosition = 40;
    Battle& battle = StartBattle(operation);
    // A German tank deep in the Allied rear, surrounded, and one behind
    // the German lines.
    Vehicle* pocket = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 60.0f, 400.0f);
    Vehicle* home = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 1000.0f, 400.0f);
    for (Vehicle* tank : {pocket, home}) {
        tank->inPlay = true;
        // One round left makes a refill visible: the tank that is cut off must keep exactly 1 and
        // the other must get more.
        tank->ammunition[1] = 1;
    }
    operation.MergeBattle();
    ASSERT_TRUE(operation.units.Contains(pocket));
    ASSERT_TRUE(operation.units.Contains(home));
    EXPECT_EQ(pocket->ammunition[1], 1);
    EXPECT_GT(home->ammunition[1], 1);
}

// Every link a unit of the operation holds points into the operation.
std::string LinkOutside(Operation& operation)
{
    // Contains compares addresses, so a link to a deleted unit can be found without reading
    // through it. An empty link is always allowed.
    auto inside = [&](const BaseObject* other) { return other == nullptr || operation.units.Contains(other); };
    for (int32_t i = 0; i < operation.units.Count(); ++i) {
        const Unit* unit = UnitOf(operation.units, i);
        const std::string name = "unit " + std::to_string(i);
        if (!inside(unit->target) || !inside(unit->pickedTarget) || !inside(unit->orderedTarget))
            return name + " targets a unit that is gone";
        if (const auto* infantry = dynamic_cast<const Infantry*>(unit)) {
            if (!inside(infantry->carrier) || !inside(infantry->splitPartner) || !inside(infantry->commander))
                return name + " rides with or follows a unit that is gone";
        }
        if (const auto* vehicle = dynamic_cast<const Vehicle*>(unit)) {
            if (!inside(vehicle->passenger) || !inside(vehicle->towedUnit))
                return name + " carries a unit that is gone";
        }
    }
    // An empty text means that all links are good. Otherwise the text names the first unit with a
    // bad one, so that a failed check says where to look.
    return {};
}

TEST_F(NextBattleTest, MergeSendsAircraftAwayAndUnloadsWhatVehiclesCarry)
{
    Operation& operation = FixtureOperation();
    operation.frontPosition = 40;  // window from column 10; Allied area to column 30
    Battle& battle = StartBattle(operation);
    auto* plane = new Aircraft;
    plane->Init(kNationalityUs, 2);
    plane->inPlay = true;
    battle.units.Append(plane);
    // A tank with riders and one towing a team, well inside the Allied area.
    Vehicle* carrier = Tank(battle.units, kShermanM4, kForceUsArmy, 200.0f, 300.0f);
    Vehicle* tractor = Tank(battle.units, kShermanM4, kForceUsArmy, 250.0f, 500.0f);
    Infantry* riders = Squad(battle.units, kRifleSquad, kForceUsArmy, 200.0f, 300.0f);
    Infantry* towed = Squad(battle.units, kMachineGunTeam, kForceUsArmy, 250.0f, 500.0f);
    // The list type is written out because the braces mix vehicles and squads, from which no
    // common type would be deduced.
    for (Unit* unit : std::initializer_list<Unit*>{carrier, tractor, riders, towed})
        unit->inPlay = true;
    // Riding and towing are linked from both ends, and the merge has to clear both.
    carrier->passenger = riders;
    riders->carrier = carrier;
    tractor->towedUnit = towed;
    towed->carrier = tractor;
    // Both lists together, so that units already in the battle and those left behind are all
    // counted. Only the plane may be missing afterwards.
    const int32_t before = operation.units.Count() + battle.units.Count();

    operation.MergeBattle();
    EXPECT_FALSE(operation.units.Contains(plane));  // deleted with the battle's list entry
    EXPECT_EQ(operation.units.Count(), before - 1);
    EXPECT_EQ(carrier->passenger, nullptr);
    EXPECT_EQ(tractor->towedUnit, nullptr);
    EXPECT_EQ(riders->carrier, nullptr);
    EXPECT_EQ(towed->carrier, nullptr);
    // Got off 7 to 15 m from where they rode, all shifted by the window.
    for (auto [unit, x, y] : {std::tuple<Unit*, float, float>{riders, 400.0f, 300.0f}, {towed, 450.0f, 500.0f}}) {
        // The window of 10 columns shifts x by 200 m, so the riders start from 200 + 200 = 400 and
        // the towed team from 250 + 200 = 450. The limits leave 0.01 m for rounding.
        const float d = std::hypot(unit->x - x, unit->y - y);
        EXPECT_GE(d, 6.99f);
        EXPECT_LE(d, 15.01f);
    }
    EXPECT_EQ(LinkOutside(operation), "");
}

TEST_F(NextBattleTest, NightRepairsOrRecoversImmobileVehicles)
{
    struct Outcome {
        int32_t repaired = 0, recovered = 0, lost = 0;
    };
    // Battle 4 of a four-battle cycle from slot 0 is fought at night; battle
    // 2 by day.
    auto run = [&](int32_t battleNumber, int32_t recovery) {
        Outcome outcome;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Operation& operation = FixtureOperation();
            operation.frontPosition = 40;
            operation.turn = battleNumber;
            operation.vehicleRecovery[0] = recovery;
            Battle& battle = StartBattle(operation);
            // German vehicles behind the German lines: one immobilised, one
            // wrecked, one immobilised with its crew still aboard.
            Vehicle* stuck = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 1000.0f, 300.0f);
            Vehicle* wreck = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 1000.0f, 500.0f);
            Vehicle* manned = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 1000.0f, 700.0f);
            Infantry* crew = Squad(battle.units, kRifleSquad, kForceGermanArmy, 1000.0f, 700.0f);
            for (Vehicle* v : {stuck, manned})
                v->immobilised = true;
            // A wreck is neither repaired nor sent away. It must stay on the map and be marked as
            // lost in an earlier battle.
            wreck->inPlay = false;
            wreck->wrecked = true;
            crew->carrier = manned;
            // Seeds far apart: the repair draws come soon after the seed.
            SetRandomSeed(seed * 2654435761u);
            operation.MergeBattle();
            int32_t groups = operation.ReinforcementGroupCount(SideIndex::kGerman);
            EXPECT_TRUE(operation.units.Contains(wreck)) << seed;
            EXPECT_TRUE(wreck->lostInEarlierBattle) << seed;
            if (operation.units.Contains(stuck)) {
                // After a night battle no empty vehicle may be left immobile on the map: it is
                // repaired or it goes. By day it may stay as it was.
                EXPECT_FALSE(stuck->immobilised && battleNumber == 4) << seed;
                outcome.repaired += stuck->immobilised ? 0 : 1;
            } else if (groups > 0) {
                // A vehicle that was sent off comes back in a group of its own, the last one
                // added. The group must arrive in a later battle and hold one vehicle of the same
                // type.
                const ReinforcementGroup* group = operation.Group(0, groups - 1);
                EXPECT_GT(group->arrivalTurn, battleNumber) << seed;
                EXPECT_EQ(group->units.Count(), 1);
                if (Unit* copy = UnitOf(group->units, 0)) {
                    EXPECT_EQ(copy->typeIndex, kPanzerIvH);
                }
                ++outcome.recovered;
                // The group of the empty tank is taken off the count. What is left must be 0, or
                // another vehicle was sent away as well.
                --groups;
            } else {
                ++outcome.lost;
            }
            // A vehicle with someone aboard is never sent away.
            EXPECT_TRUE(operation.units.Contains(manned)) << seed;
            EXPECT_EQ(groups, 0) << seed;
            EXPECT_EQ(LinkOutside(operation), "") << seed;
        }
        return outcome;
    };
    // The crew leaving a vehicle that stays immobile seeds the generator
    // from its name, so whether it comes back hangs on the recovery setting
    // alone: "Aucune" (4) never brings it back, the best (0) does here.
    const Outcome best = run(4, 0);
    EXPECT_GT(best.repaired, 0);
    EXPECT_GT(best.recovered, 0);
    EXPECT_EQ(best.lost, 0);
    const Outcome none = run(4, 4);
    EXPECT_GT(none.repaired, 0);
    EXPECT_EQ(none.recovered, 0);
    EXPECT_GT(none.lost, 0);
    // By day vehicles can be repaired, but none is taken off the map, not even with the best
    // recovery.
    const Outcome day = run(2, 0);
    EXPECT_EQ(day.recovered + day.lost, 0);
    EXPECT_GT(day.repaired, 0);
}

TEST_F(NextBattleTest, MergeLeavesNoLinkToAUnitThatIsGone)
{
    Operation& operation = FixtureOperation();
    operation.frontPosition = 40;
    Battle& battle = StartBattle(operation);
    // A dead squad, a tank that left the map with a crew still naming it
    // as its vehicle, and fire and orders aimed at both.
    Infantry* dead = Squad(battle.units, kRifleSquad, kForceGermanArmy, 900.0f, 300.0f);
    dead->inPlay = false;
    Vehicle* gone = Tank(battle.units, kShermanM4, kForceUsArmy, 100.0f, 300.0f);
    // The tank has left the map but is still in the battle's list. Only the crew's end of the link
    // is set, so the merge must find the crew through its carrier and not through the tank's
    // passenger.
    gone->offMapState = 1;
    Infantry* crew = Squad(battle.units, kRifleSquad, kForceUsArmy, 120.0f, 320.0f);
    crew->carrier = gone;
    Infantry* shooter = Squad(battle.units, kRifleSquad, kForceUsArmy, 200.0f, 300.0f);
    Vehicle* gunner = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 1000.0f, 300.0f);
    // Each kind of unit aims at something that will be gone: a dead squad, a vehicle that left,
    // and a crew that goes only because its vehicle does. Links to the last can be cleared only
    // once it is known who leaves.
    shooter->target = dead;
    shooter->orderedTarget = dead;
    gunner->target = gone;
    gunner->pickedTarget = crew;

    operation.MergeBattle();
    EXPECT_FALSE(operation.units.Contains(dead));
    EXPECT_FALSE(operation.units.Contains(gone));
    EXPECT_FALSE(operation.units.Contains(crew));  // went with its vehicle
    ASSERT_TRUE(operation.units.Contains(shooter));
    ASSERT_TRUE(operation.units.Contains(gunner));
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(gunner->pickedTarget, nullptr);
    EXPECT_EQ(LinkOutside(operation), "");
}

TEST_F(OperationTest, RecoveredVehicleReturnBattle)
{
    struct Case {
        int32_t period, recovery;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{4, 2}, Case{4, 4}}) {
        Operation& operation = NewOperation(20, 20);
        operation.turn = 3;
        operation.nightPeriod = c.period;
        operation.vehicleRecovery[1] = c.recovery;
        // One tank is enough for all the seeds: RecoverVehicle leaves it where it is, and each
        // success adds one more group with one vehicle.
        Vehicle* hulk = Tank(operation.units, kShermanM4, kForceUsArmy, 100.0f, 100.0f);
        int32_t returned = 0;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SetRandomSeed(seed);
            operation.RecoverVehicle(*hulk, 1);
        }
        for (int32_t g = 0; g < operation.ReinforcementGroupCount(SideIndex::kAllied); ++g) {
            const ReinforcementGroup* group = operation.Group(1, g);
            ASSERT_EQ(group->units.Count(), 1);
            const int32_t battleBack = group->arrivalTurn;
            // Bounds the extra wait for this setting. With recovery 0, k is 1, and from battle 3
            // the vehicle comes back in battle 3 + 8 = 11 or in 13.
            const int32_t k = c.recovery + 1;
            if (c.period == 0) {
                // Eight battles on, plus up to k further steps of two.
                EXPECT_GE(battleBack, 11);
                EXPECT_LE(battleBack, 11 + 2 * k);
                EXPECT_EQ((battleBack - 11) % 2, 0);
            } else if (c.period == 2) {
                // The first day battle after this one: slot 0, period 2.
                EXPECT_GE(battleBack, 5);
                EXPECT_EQ((battleBack - 5) % 2, 0);
            } else {
                // The dawn after a night: battles 5, 9, ...
                EXPECT_GE(battleBack, 5);
                EXPECT_EQ((battleBack - 5) % 4, 0);
            }
            ++returned;
        }
        // Setting 4 must give no group for any of the 30 seeds. The other settings must give at
        // least one, or the checks in the loop above were never reached.
        if (c.recovery == 4)
            EXPECT_EQ(returned, 0);
        else
            EXPECT_GT(returned, 0) << c.period;
    }
}

TEST_F(OperationTest, ArrivingGroupEntersAtItsSideOfTheWindow)
{
    struct Case {
        int32_t edge, attacker;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
        Operation& operation = NewOperation(100, 80);
        operation.entryEdge = c.edge;
        operation.attacker = c.attacker;
        operation.frontPosition = 30;
        operation.windowSize = 60;
        const CellWindow w = operation.BattleWindow();
        for (int32_t side = 0; side < 2; ++side) {
            HandleList group;
            group.Init();
            // The list must not own its unit, because PlaceArrivingGroup hands it over to the
            // operation, which then keeps it.
            group.SetNotOwning();
            Infantry* unit = Squad(group, kRifleSquad, side == 0 ? kForceGermanArmy : kForceUsArmy, 0.0f, 0.0f);
            // The side's own ground everywhere: the placement stays by the
            // chosen point.
            operation.map->FillSetupZoneRect(static_cast<uint8_t>(operation.MainCode(side)), 0, 100, 0, 80);
            SetRandomSeed(77);
            // The draws in order: row then column from the west and east,
            // column then row from the north and south.
            const int32_t edge = side == c.attacker ? c.edge : (c.edge + 2) % 4;
            // The draws must have the same order and ranges as in PlaceArrivingGroup. For edge 0
            // the window has 80 rows, so the row is 20 plus 0 to 39, and the column is 5 plus 0 to
            // 9.
            const int32_t first = RandomInt(edge == 0 || edge == 2 ? w.rows / 2 : w.columns / 2);
            const int32_t second = RandomInt(10);
            SetRandomSeed(77);
            operation.PlaceArrivingGroup(group);
            int32_t column = 0, row = 0;
            switch (edge) {
            case 0: row = w.row + w.rows / 4 + first; column = w.column + 5 + second; break;
            case 1: column = w.column + w.columns / 4 + first; row = w.row + w.rows - 5 - second; break;
            case 2: row = w.row + w.rows / 4 + first; column = w.column + w.columns - 5 - second; break;
            default: column = w.column + w.columns / 4 + first; row = w.row + 5 + second; break;
            }
            ASSERT_TRUE(operation.units.Contains(unit));
            EXPECT_EQ(unit->setupZone, side == 0 ? 4 : 1);
            EXPECT_TRUE(operation.reinforcementsArrived[side]);
            // Placed near the chosen cell's corner.
            EXPECT_NEAR(unit->x, static_cast<float>(column) * 20.0f, 40.0f) << c.edge << " side " << side;
            EXPECT_NEAR(unit->y, static_cast<float>(row) * 20.0f, 40.0f) << c.edge << " side " << side;
            // 5 to 14 cells in from the edge, in the middle half.
            const float in = edge == 0   ? unit->x / 20.0f - static_cast<float>(w.column)
                             : edge == 2 ? static_cast<float>(w.column + w.columns) - unit->x / 20.0f
                             : edge == 3 ? unit->y / 20.0f - static_cast<float>(w.row)
                                         : static_cast<float>(w.row + w.rows) - unit->y / 20.0f;
            // 5 to 14 cells in, with the two cells allowed above on each side, gives 3 to 16.
            EXPECT_GE(in, 3.0f);
            EXPECT_LE(in, 16.0f);
            // Drops the entries without deleting the unit, which now belongs to the operation.
            group.Clear(false);
        }
    }
}

TEST_F(OperationTest, ConditionalGroupsByStrengthRatio)
{
    Operation& operation = NewOperation(100, 40);
    operation.attacker = 1;
    operation.frontPosition = 50;
    // Strengths 3 : 2 from equal squads.
    for (int32_t i = 0; i < 3; ++i)
        Squad(operation.units, kRifleSquad, kForceUsArmy, 200.0f + 20.0f * static_cast<float>(i), 400.0f)->inPlay =
            true;
    for (int32_t i = 0; i < 2; ++i)
        Squad(operation.units, kRifleSquad, kForceGermanArmy, 1500.0f, 300.0f + 20.0f * static_cast<float>(i))
            ->inPlay = true;
    auto addGroup = [&](int32_t side, int32_t level) {
        auto* group = new ReinforcementGroup;
        group->Init();
        // A conditional group keeps its level as a negative arrival: level 2 is stored as -2.
        group->arrivalTurn = -level;
        // Worth little beside the side: only the ratio can release it.
        Squad(group->units, kMachineGunTeam, side == 1 ? kForceUsArmy : kForceGermanArmy, 0.0f, 0.0f);
        operation.reinforcementGroups[side].Append(group);
    };
    // The order counts, because only the first conditional group of a side is looked at. Level 2
    // stands in front and holds back level 1 behind it, although level 1 would be released at this
    // ratio.
    addGroup(1, 2);
    addGroup(1, 1);
    addGroup(0, 1);
    // The attacker's first conditional group is level 2: 1.5 is not below
    // 1.4, and the defender's level 1 needs a ratio above 2.
    operation.CheckOperationReinforcements();
    EXPECT_EQ(operation.ReinforcementGroupCount(SideIndex::kAllied), 2);
    EXPECT_EQ(operation.ReinforcementGroupCount(SideIndex::kGerman), 1);
    // Level 1 first: released at 1.5.
    operation.reinforcementGroups[1].Swap(0, 1);
    operation.CheckOperationReinforcements();
    EXPECT_EQ(operation.ReinforcementGroupCount(SideIndex::kAllied), 1);
    // The five squads from the start and the team that has just arrived.
    EXPECT_EQ(operation.units.Count(), 6);
    // A defender with nothing left against the attacker: every level goes.
    for (int32_t i = operation.units.Count() - 1; i >= 0; --i)
        if (operation.units.GetAs<Unit>(i)->side == SideByte::kGerman)
            operation.units.RemoveAt(i, true);
    operation.CheckOperationReinforcements();
    EXPECT_EQ(operation.ReinforcementGroupCount(SideIndex::kGerman), 0);
}

}  // namespace
}  // namespace battletest
