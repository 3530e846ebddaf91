#include "game/game_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/file_stream.h"
#include "game/controller_fixture.h"

using namespace gametest;

TEST(GameHelpers, AngleOfVector)
{
    struct Case {
        float dx, dy, degrees;
    };
    const Case cases[] = {
        {0, 0, 90},       {0, 5, 90},      {0, -0.001f, 270}, {1, 0, 0},      {-1, 0, 180},
        {1, -1, 315},     {1, 1, 45},      {-1, 1, 135},      {-1, -1, 225},  {2, -0.0f, 0},
        {3, 4, 53.130102f}, {-3, -4, 233.130102f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AngleOfVector(c.dx, c.dy), c.degrees, 1e-4) << c.dx << ", " << c.dy;
}

// The kept answers are the computed ones to the bit: each vector asked
// twice over a set far larger than the memo, so that slots are taken over,
// with signed zeros, tiny, huge and non-finite parts among them.
TEST(GameHelpers, AngleOfVectorKeepsExactlyItsComputedAnswers)
{
    std::vector<std::pair<float, float>> vectors = {
        {0.0f, 0.0f},    {-0.0f, 1.0f},      {1.0f, -0.0f},      {-1.0f, 0.0f},      {1e-30f, 1e30f},
        {-1e30f, 1e-30f}, {INFINITY, 1.0f},  {1.0f, -INFINITY},  {NAN, 1.0f},        {1.0f, NAN},
    };
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 65536.0f - 128.0f;
    };
    for (int i = 0; i < 20000; ++i) {
        const float dx = next();
        const float dy = next();
        vectors.emplace_back(dx, dy);
    }
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [dx, dy] : vectors) {
            ASSERT_TRUE(same(AngleOfVector(dx, dy), AngleOfVectorUncached(dx, dy))) << dx << ", " << dy;
            ASSERT_TRUE(same(AngleOfVector(dx, dy), AngleOfVectorUncached(dx, dy))) << dx << ", " << dy;
        }
}

TEST(GameHelpers, BearingOffset)
{
    struct Case {
        float heading, x1, y1, x2, y2;
        float signedOffset, absoluteOffset;
    };
    const Case cases[] = {
        {-30, 0, 0, 10, 0, -30, 30},     // a negative heading
        {710, 0, 0, 10, 0, -10, 10},     // taken as 350
        {350, 0, 0, 10, 0, -10, 10},
        {10, 0, 0, 10, 0, 10, 10},
        {0, 5, 5, 5, 15, -90, 90},       // target along +y
        {270, 0, 0, 0, 10, 180, 180},
        {90, 0, 0, 0, -10, -180, 180},   // exactly opposite
        {179, 0, 0, -10, 0.0001f, -1, 1},
        {-720, 0, 0, -10, 0, 180, 180},  // -720 comes out as 360
        {1080, 0, 0, 0, 10, -90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_NEAR(BearingOffset(c.heading, c.x1, c.y1, c.x2, c.y2, false), c.signedOffset, 1e-3);
        EXPECT_NEAR(BearingOffset(c.heading, c.x1, c.y1, c.x2, c.y2, true), c.absoluteOffset, 1e-3);
    }
}

TEST(GameHelpers, RangeFalloff)
{
    struct Case {
        float distance, range, factor;
    };
    const Case cases[] = {
        {0, 100, 1.0f}, {25, 100, 0.50375f}, {50, 100, 0.25575f}, {99.999f, 100, 0.002f},
        {100, 100, 0},  {150, 100, 0},         {0, 0, 0},
    };
    for (const Case& c : cases) {
        float value = 10.0f;
        ApplyRangeFalloff(value, c.distance, c.range);
        EXPECT_NEAR(value, 10.0f * c.factor, 1e-4) << c.distance << " of " << c.range;
    }
}

TEST(GameHelpers, SeasonOfDate)
{
    struct Case {
        int32_t date, season;
    };
    const Case cases[] = {
        {4412, 3}, {4506, 1}, {4413, 0}, {4401, 3}, {4402, 3}, {4403, 0}, {4405, 0},
        {4408, 1}, {4409, 2}, {4411, 2}, {4400, 0}, {4499, 0}, {-4406, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeasonOfDate(c.date), c.season) << c.date;
}

class UnitReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        battle = new FakeBattle(log);
        gBattle = battle;
        for (auto& unit : listed)
            battle->units.Append(&unit);
        battle->AddGroup(0)->Append(&groupUnits[0]);
        HandleList* second = battle->AddGroup(0);
        second->Append(&groupUnits[1]);
        second->Append(&groupUnits[2]);
        battle->AddGroup(1)->Append(&groupUnits[3]);
    }
    void TearDown() override
    {
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }

    Log log;
    FakeBattle* battle = nullptr;
    FakeUnit listed[3];
    FakeUnit groupUnits[4];
    FakeUnit stranger;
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
        EXPECT_EQ(UnitFromRef(battle, c.ref), c.ref == 0 ? nullptr : c.unit) << c.ref;
    }
    // Numbers that name nothing.
    for (int32_t ref : {4, 9999, 10001, 11000, 19999, 20001, 20500, 29999, 30000, 65535, -1})
        EXPECT_EQ(UnitFromRef(battle, ref), nullptr) << ref;
    EXPECT_EQ(UnitFromRef(nullptr, 1), nullptr);
}

TEST_F(UnitReferences, TheOperationsGroupsCountWhenThereIsOne)
{
    auto* operation = new FakeOperation(log);
    gOperation = operation;
    FakeUnit inOperation;
    operation->AddGroup(1);
    operation->AddGroup(1)->Append(&inOperation);
    EXPECT_EQ(UnitRefOf(&inOperation), 20500);
    EXPECT_EQ(UnitRefOf(&groupUnits[0]), 0);   // the battle's groups are not searched now
    EXPECT_EQ(UnitRefOf(&listed[1]), 2);       // but the battle's list is
    // Without a battle, the operation's list.
    gBattle = nullptr;
    operation->units.Append(&inOperation);
    EXPECT_EQ(UnitRefOf(&inOperation), 1);
    gBattle = battle;
}

// A long list asked again and again (past the few plain searches after
// which the places are laid out) answers as its own order does, and follows
// the list as it changes.
TEST_F(UnitReferences, ALongListAskedOftenFollowsItsOrderAndItsChanges)
{
    std::vector<FakeUnit> many(300);
    HandleList& units = battle->units;
    for (FakeUnit& unit : many)
        units.Append(&unit);
    auto expectListOrder = [&](const char* when) {
        for (int round = 0; round < 3; ++round) {
            for (FakeUnit& unit : many) {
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
}
