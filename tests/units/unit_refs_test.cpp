#include "units/unit_refs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/scratch_folder.h"
#include "unit_test_support.h"

namespace {

class Piece : public BaseObject {};

// The battle's and the operation's units as the installed services give
// them; either may be missing.
class RosterServices final : public NullUnitServices {
public:
    RosterServices() { SetUnitServices(this); }
    ~RosterServices() override { SetUnitServices(nullptr); }
    RosterServices(const RosterServices&) = delete;
    RosterServices& operator=(const RosterServices&) = delete;

    UnitRoster* BattleRoster() override { return battle; }
    UnitRoster* OperationRoster() override { return operation; }

    UnitRoster* battle = nullptr;
    UnitRoster* operation = nullptr;
};

}  // namespace

class UnitReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.battle = &battle;
        for (auto& unit : listed)
            battle.units.Append(&unit);
        battle.AddGroup(0).Append(&groupUnits[0]);
        HandleList& second = battle.AddGroup(0);
        second.Append(&groupUnits[1]);
        second.Append(&groupUnits[2]);
        battle.AddGroup(1).Append(&groupUnits[3]);
    }

    RosterServices services;
    FakeRoster battle;
    Piece listed[3];
    Piece groupUnits[4];
    Piece stranger;
};

TEST_F(UnitReferences, NumbersOfTheListAndTheGroups)
{
    struct Case {
        const BaseObject* unit;
        int32_t ref;
    };
    const Case cases[] = {
        {nullptr, 0},          {&listed[0], 1},         {&listed[2], 3},         {&groupUnits[0], 10000},
        {&groupUnits[1], 10500}, {&groupUnits[2], 10501}, {&groupUnits[3], 20000}, {&stranger, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitRefOf(c.unit), c.ref);
        EXPECT_EQ(UnitFromRef(&battle, c.ref), c.ref == 0 ? nullptr : c.unit) << c.ref;
    }
    // Numbers that name nothing.
    for (int32_t ref : {4, 9999, 10001, 11000, 19999, 20001, 20500, 29999, 30000, 65535, -1})
        EXPECT_EQ(UnitFromRef(&battle, ref), nullptr) << ref;
    EXPECT_EQ(UnitFromRef(nullptr, 1), nullptr);
}

TEST_F(UnitReferences, TheOperationsGroupsCountWhenThereIsOne)
{
    FakeRoster operation;
    services.operation = &operation;
    Piece inOperation;
    operation.AddGroup(1);
    operation.AddGroup(1).Append(&inOperation);
    EXPECT_EQ(UnitRefOf(&inOperation), 20500);
    EXPECT_EQ(UnitRefOf(&groupUnits[0]), 0);   // the battle's groups are not searched now
    EXPECT_EQ(UnitRefOf(&listed[1]), 2);       // but the battle's list is
    // Without a battle, the operation's list.
    services.battle = nullptr;
    operation.units.Append(&inOperation);
    EXPECT_EQ(UnitRefOf(&inOperation), 1);
    // Without either, nothing is numbered.
    services.operation = nullptr;
    EXPECT_EQ(UnitRefOf(&inOperation), 0);
}

// A long list asked again and again (past the few plain searches after
// which the places are laid out) answers as its own order does, and follows
// the list as it changes.
TEST_F(UnitReferences, ALongListAskedOftenFollowsItsOrderAndItsChanges)
{
    std::vector<Piece> many(300);
    HandleList& units = battle.units;
    for (Piece& unit : many)
        units.Append(&unit);
    auto expectListOrder = [&](const char* when) {
        for (int round = 0; round < 3; ++round) {
            for (Piece& unit : many) {
                const int32_t index = units.IndexOf(&unit);
                EXPECT_EQ(UnitRefOf(&unit), index >= 0 ? index + 1 : 0) << when;
            }
            EXPECT_EQ(UnitRefOf(&listed[1]), 2) << when;
            EXPECT_EQ(UnitRefOf(&groupUnits[2]), 10501) << when;  // not in the list: its group
            EXPECT_EQ(UnitRefOf(&stranger), 0) << when;
        }
    };
    expectListOrder("as built");
    units.Remove(&many[0], false);  // everything after it moves up
    expectListOrder("one removed");
    units.Append(&many[0]);
    units.Append(&many[10]);        // twice: its first place counts
    units.Append(&groupUnits[3]);   // in a group and now in the list
    expectListOrder("appended");
    EXPECT_EQ(UnitRefOf(&many[10]), units.IndexOf(&many[10]) + 1);
    EXPECT_EQ(UnitRefOf(&groupUnits[3]), units.Count());
    units.Clear(false);
    EXPECT_EQ(UnitRefOf(&many[10]), 0);
}

TEST_F(UnitReferences, WrittenAndReadBackThroughAStream)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("refs");
    {
        FileStream out;
        ASSERT_TRUE(out.Open(platform::File::Create(path), path.c_str(), kFileModeWritePlain));
        for (const BaseObject* unit : {static_cast<const BaseObject*>(&listed[1]),
                                       static_cast<const BaseObject*>(&groupUnits[3]),
                                       static_cast<const BaseObject*>(nullptr)})
            WriteUnitRef(out, unit);
        ASSERT_TRUE(out.Close());
    }
    EXPECT_EQ(ScratchFolder::ReadFile(path), (std::vector<uint8_t>{0x00, 0x02, 0x4E, 0x20, 0x00, 0x00}));
    FileStream in;
    ASSERT_TRUE(in.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain));
    EXPECT_EQ(ReadUnitRef(in), 2);
    EXPECT_EQ(ReadResolvedUnitRef(in), &groupUnits[3]);
    EXPECT_EQ(ReadResolvedUnitRef(in), nullptr);
    // Resolved through the battle only: without one, nothing.
    FileStream again;
    ASSERT_TRUE(again.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain));
    FakeRoster operation;
    operation.units.Append(&listed[0]);
    operation.units.Append(&listed[1]);
    services.operation = &operation;
    services.battle = nullptr;
    EXPECT_EQ(ReadResolvedUnitRef(again), nullptr);
}
