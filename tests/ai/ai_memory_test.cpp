/*
 * Takes the computer opponent's groups through their byte form and back, then through the changes
 * a battle makes to them. Writing turns the units of a group into 16-bit references; reading only
 * stores those references, and ResolveAiMemory turns them into units once the lists hang in
 * battle.aiGroups. Cut and falsified streams must make the read fail, and the last test follows
 * units that arrive and leave.
 */
#include <gtest/gtest.h>

#include <vector>

#include "opponent_test_support.h"

namespace aitest {
namespace {

class AiMemoryTest : public OpponentFixture {
protected:
    std::vector<uint8_t> Memory(Battle& battle)
    {
        return scratch.Written([&](FileStream& s) { WriteAiMemory(battle, s); });
    }

    // Reads the bytes into fresh slots; false when the stream failed.
    bool ReadMemory(const std::vector<uint8_t>& bytes, OrderedHandleList* sides[2])
    {
        return scratch.Read(bytes, [&](FileStream& s) { ReadAiMemory(s, sides); });
    }

    // High byte first, as in Put32: -3 goes out as 0xFF 0xFD, the two bytes a sign-extending read
    // turns back into -3.
    static void Put16(std::vector<uint8_t>& out, int32_t v)
    {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    static void Put32(std::vector<uint8_t>& out, int32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
};

TEST_F(AiMemoryTest, WritesEachSidesGroupsWithUnitReferences)
{
    Battle& battle = NewBattle();
    Unit* a = AddSquad(battle, 1, 50, 50);
    Unit* b = AddSquad(battle, 1, 60, 50);
    Unit* c = AddSquad(battle, 1, 70, 50);
    AiGroup* sent = AddGroup(battle, 1, kAiModeTakeArea + 1);
    sent->Append(a);
    sent->Append(b);
    AddGroup(battle, 1, kAiModeReserve)->Append(c);
    // References count from 1 because 0 means no unit: the first unit added is 1. A list is a
    // presence byte, the owning byte and a 32-bit group count; a group is its 16-bit mode, a
    // 32-bit unit count and the references.
    const std::vector<uint8_t> expected = {
        0,                                          // side 0: no list
        1, 1, 0, 0, 0, 2,                           // side 1: owning, two groups
        0x27, 0x16, 0, 0, 0, 2, 0, 1, 0, 2,         // mode 10006, units 1 and 2
        0, 4, 0, 0, 0, 1, 0, 3,                     // mode 4, unit 3
    };
    EXPECT_EQ(Memory(battle), expected);

    OrderedHandleList* sides[2] = {};
    ASSERT_TRUE(ReadMemory(expected, sides));
    EXPECT_EQ(sides[0], nullptr);
    ASSERT_NE(sides[1], nullptr);
    ASSERT_EQ(sides[1]->Count(), 2);
    EXPECT_EQ(GroupAt(*sides[1], 0)->mode, kAiModeTakeArea + 1);
    EXPECT_EQ(GroupAt(*sides[1], 0)->storedRefs, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(GroupAt(*sides[1], 1)->storedRefs, (std::vector<int32_t>{3}));
    DeleteAndNull(sides[1]);
}

// The first claim on a unit wins, in stream order: 1, 0, 99, 1, 2 leaves a and b in the first
// group, so the 2 of the second group is dropped and only c remains there.
TEST_F(AiMemoryTest, ResolutionDropsUnknownAndRepeatedUnits)
{
    Battle& battle = NewBattle();
    Unit* a = AddSquad(battle, 0, 50, 50);
    Unit* b = AddSquad(battle, 0, 60, 50);
    Unit* c = AddSquad(battle, 0, 70, 50);
    // Unit 1 twice, "none", a unit past the list's end; unit 2 again in the
    // second group.
    std::vector<uint8_t> bytes = {1, 0};
    Put32(bytes, 2);
    Put16(bytes, kAiModeReserve);
    Put32(bytes, 5);
    for (int32_t ref : {1, 0, 99, 1, 2})
        Put16(bytes, ref);
    Put16(bytes, -3);  // read back sign-extended
    Put32(bytes, 2);
    for (int32_t ref : {2, 3})
        Put16(bytes, ref);
    bytes.push_back(0);
    OrderedHandleList* sides[2] = {};
    ASSERT_TRUE(ReadMemory(bytes, sides));
    battle.aiGroups[0] = sides[0];
    ResolveAiMemory(battle);
    AiGroup* first = GroupAt(*battle.aiGroups[0], 0);
    AiGroup* second = GroupAt(*battle.aiGroups[0], 1);
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->UnitAt(0), a);
    EXPECT_EQ(first->UnitAt(1), b);
    ASSERT_EQ(second->Count(), 1);
    EXPECT_EQ(second->UnitAt(0), c);
    EXPECT_EQ(second->mode, -3);
}

TEST_F(AiMemoryTest, DamagedMemoriesFailTheStream)
{
    Battle& battle = NewBattle();
    AddGroup(battle, 0, kAiModeStatic)->Append(AddSquad(battle, 0, 50, 50));
    AddGroup(battle, 1, kAiModeUnassigned);
    const std::vector<uint8_t> good = Memory(battle);
    // Stops one byte short of the full length, so each n is a true cut, the empty stream included.
    for (size_t n = 0; n < good.size(); ++n) {
        OrderedHandleList* sides[2] = {};
        EXPECT_FALSE(ReadMemory(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), sides))
            << "cut at " << n;
        // A failed read can leave a partly built list in a slot, which the test has to free
        // itself.
        DeleteAndNull(sides[0]);
        DeleteAndNull(sides[1]);
    }
    struct Case {
        const char* what;
        int32_t groups;
        int32_t units;
    };
    // Each stream holds the bytes of one group without units, so a count of 1000000 groups or
    // 0x7FFFFFFF units runs past the end, while the negative counts are wrong in themselves.
    for (const Case& c : {Case{"negative group count", -1, 0}, Case{"group count past the end", 1000000, 0},
                          Case{"negative unit count", 1, -5}, Case{"unit count past the end", 1, 0x7FFFFFFF}}) {
        // Header byte 0: the list owns its groups all the same (no leak).
        std::vector<uint8_t> bytes = {1, 0};
        Put32(bytes, c.groups);
        Put16(bytes, 0);
        Put32(bytes, c.units);
        bytes.push_back(0);
        OrderedHandleList* sides[2] = {};
        EXPECT_FALSE(ReadMemory(bytes, sides)) << c.what;
        DeleteAndNull(sides[0]);
        DeleteAndNull(sides[1]);
    }
}

TEST_F(AiMemoryTest, ArrivalsAndDepartures)
{
    Battle& battle = NewBattle();
    battle.attacker = 0;
    Unit* german = AddSquad(battle, 0, 50, 50);
    Unit* allied = AddSquad(battle, 1, 60, 50);
    OrderedHandleList arrived;
    arrived.InitDerived();
    // The battle holds these units too, so this list must not delete them.
    arrived.SetNotOwning();
    arrived.Append(allied);
    // Nobody plans side 1 yet: nothing happens.
    AddAiGroup(battle, arrived);
    EXPECT_EQ(battle.aiGroups[1], nullptr);
    // An existing list, even an empty one, is what marks a side as planned: the same call now adds
    // a group.
    battle.aiGroups[1] = NewAiGroupList();
    battle.aiGroups[0] = NewAiGroupList();
    AddAiGroup(battle, arrived);
    ASSERT_EQ(battle.aiGroups[1]->Count(), 1);
    EXPECT_EQ(GroupAt(*battle.aiGroups[1], 0)->mode, kAiModeReserve);  // side 0 attacks: side 1 defends
    arrived.Clear(false);
    arrived.Append(german);
    AddAiGroup(battle, arrived);
    EXPECT_EQ(GroupAt(*battle.aiGroups[0], 0)->mode, kAiModeUnassigned);

    // A unit leaving the battle leaves its group.
    OrderedHandleList doomed;
    doomed.InitDerived();
    doomed.Append(allied);
    battle.DeleteUnits(doomed);
    // The group itself stays in the list, only empty.
    EXPECT_EQ(GroupAt(*battle.aiGroups[1], 0)->Count(), 0);
}

}  // namespace
}  // namespace aitest
