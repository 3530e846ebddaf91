#include <gtest/gtest.h>

#include <vector>

#include "battle/objective_point.h"
#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "battle_test_support.h"
#include "editor_open_services.h"
#include "text_golden.h"

namespace battletest {
namespace {

class BattleStreamTest : public BattleFixture {
protected:
    // Two units on the list (the tank aims at the squad), one group a side,
    // two objectives, a purchase still to make and a handicap.
    Battle& SmallBattle()
    {
        Battle& battle = NewBattle();
        battle.date = 4412;
        battle.season = 3;
        battle.turn = 3;
        battle.lastTurn = 12;
        battle.attacker = 0;
        battle.groundCondition = 6;
        battle.fanaticism[0] = 2;
        battle.fanaticism[1] = 1;
        battle.aiExperienceBonus = 3;
        battle.reinforcementsArrived[1] = true;
        battle.setupPhase = false;
        battle.surrenderState[1] = 1;
        battle.weather = 1;
        battle.timeOfDay = 1;
        battle.ComputeVisibility();
        battle.autoObjective = false;
        battle.vehiclesCanDigIn = true;
        battle.objectiveValue = 750;
        battle.bonusPoints[0] = 100;
        battle.scoreMultiplier[1] = 1.25f;
        battle.exitAllowed[1] = true;
        battle.purchasePoints[0] = 1200;
        battle.quietTurns[0] = 2;
        battle.stillToPurchase[0] = true;
        battle.forceType[0] = 3;
        battle.handicap = 25;
        battle.handicapNotice[1] = true;
        battle.crewLost[1] = 4;
        Infantry* squad = Squad(battle.units, kPlatoonHeadquarters, kForceGermanArmy, 40.0f, 60.0f);
        Vehicle* tank = Tank(battle.units, kShermanM4, kForceUsArmy, 120.0f, 100.0f);
        tank->target = squad;
        for (int32_t side = 0; side < 2; ++side) {
            auto* group = new ReinforcementGroup;
            group->Init();
            group->arrivalTurn = 5 + side;
            group->probability = 0.5f;
            group->x = 80.0f;
            group->y = 20.0f * static_cast<float>(side + 1);
            if (side == 0)
                Squad(group->units, kPlatoonHeadquarters, kForceGermanArmy, 0.0f, 0.0f);
            else
                Tank(group->units, kShermanM4, kForceUsArmy, 0.0f, 0.0f);
            battle.reinforcementGroups[side].Append(group);
        }
        for (int32_t i = 0; i < 2; ++i) {
            auto* point = new ObjectivePoint;
            point->kind = i;
            point->dynamic = i == 1;
            battle.objectives.Append(point);
        }
        return battle;
    }

    // The set-up byte, both surrender states, the conditions' presence byte,
    // season, visibility, light, weather, two flags and the objective value.
    static constexpr size_t kConditionsHead = 15;
    static constexpr size_t kSideRow = 12;

    size_t DataPartSize(Battle& battle)
    {
        return scratch.Written([&](FileStream& s) { battle.Battle::BattleData::Write(s); }).size();
    }

    std::vector<uint8_t> Bytes(Battle& battle)
    {
        return scratch.Written([&](FileStream& s) { battle.Write(s); });
    }
};

TEST_F(BattleStreamTest, SmallBattleIsWrittenAsItsGoldenAndReadBack)
{
    std::vector<uint8_t> bytes;
    Battle* read = RoundTrip(SmallBattle(), &bytes);
    ExpectMatchesTextGolden("battle", "small_battle.hex", HexDump(bytes));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->date, 4412);
    EXPECT_EQ(read->turn, 3);
    EXPECT_EQ(read->lastTurn, 12);
    EXPECT_EQ(read->groundCondition, 6);
    EXPECT_EQ(read->fanaticism[0], 2);
    EXPECT_EQ(read->fanaticism[1], 1);
    EXPECT_EQ(read->aiExperienceBonus, 3);
    EXPECT_FALSE(read->reinforcementsArrived[0]);
    EXPECT_TRUE(read->reinforcementsArrived[1]);
    EXPECT_FALSE(read->setupPhase);
    EXPECT_EQ(read->surrenderState[1], 1);
    EXPECT_EQ(read->objectiveValue, 750);
    EXPECT_FLOAT_EQ(read->scoreMultiplier[1], 1.25f);
    EXPECT_EQ(read->purchasePoints[0], 1200);
    EXPECT_TRUE(read->stillToPurchase[0]);
    EXPECT_EQ(read->forceType[0], 3);
    EXPECT_EQ(read->handicap, 25);
    EXPECT_TRUE(read->handicapNotice[1]);
    EXPECT_EQ(read->crewLost[1], 4);
    ASSERT_EQ(read->units.Count(), 2);
    EXPECT_EQ(UnitOf(read->units, 1)->target, UnitOf(read->units, 0));
    ASSERT_EQ(read->ReinforcementGroupCount(SideIndex::kGerman), 1);
    ASSERT_EQ(read->ReinforcementGroupCount(SideIndex::kAllied), 1);
    EXPECT_EQ(read->Group(1, 0)->arrivalTurn, 6);
    EXPECT_EQ(read->Group(1, 0)->units.Count(), 1);
    ASSERT_EQ(read->objectives.Count(), 2);
    EXPECT_TRUE(read->objectives.GetAs<ObjectivePoint>(1)->dynamic);
    ASSERT_NE(read->map, nullptr);
    EXPECT_EQ(read->map->Width(), 8);
    // Nothing is lost on the way: the copy writes the same bytes.
    EXPECT_EQ(Bytes(*read), bytes);
}

// The multiplier's fixed-point field: 1.25 is 125, and values past the
// field's range are held at its end instead of wrapping.
TEST_F(BattleStreamTest, ScoreMultiplierIsFixedPointAndClamped)
{
    struct Case {
        float value;
        int16_t stored;
        float read;
    };
    for (Case c : {Case{1.25f, 125, 1.25f}, Case{327.67f, 32767, 327.67f}, Case{500.0f, 32767, 327.67f},
                   Case{-400.0f, -32768, -327.68f}}) {
        SCOPED_TRACE(c.value);
        Battle& battle = NewBattle();
        battle.scoreMultiplier[0] = c.value;
        std::vector<uint8_t> bytes = Bytes(battle);
        // Side 1's row comes first; side 0's multiplier follows its bonus.
        const size_t at = DataPartSize(battle) + kConditionsHead + kSideRow + 4;
        EXPECT_EQ(static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]), c.stored);
        Battle* read = ReadBattle(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->scoreMultiplier[0], c.read);
    }
}

// The presence bytes: an absent unit list reads as empty and goes on with
// the flag byte; an absent group list still carries its fanaticism byte.
TEST_F(BattleStreamTest, AbsentPartsReadAsCleared)
{
    // A battle without units or groups: the unit list's presence byte is at
    // 15, the flag byte at 21, side 1's group block at 22 and its
    // fanaticism at 28.
    Battle& battle = NewBattle();
    battle.fanaticism[1] = 3;
    battle.reinforcementsArrived[0] = true;
    const std::vector<uint8_t> bytes = Bytes(battle);
    ASSERT_EQ(bytes[15], 1);
    ASSERT_EQ(bytes[28], 3);

    std::vector<uint8_t> noUnits(bytes.begin(), bytes.begin() + 15);
    noUnits.push_back(0);
    noUnits.insert(noUnits.end(), bytes.begin() + 21, bytes.end());
    Battle* read = ReadBattle(noUnits);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->units.Count(), 0);
    EXPECT_TRUE(read->reinforcementsArrived[0]);

    std::vector<uint8_t> noGroups(bytes.begin(), bytes.begin() + 22);
    noGroups.push_back(0);
    noGroups.insert(noGroups.end(), bytes.begin() + 28, bytes.end());
    read = ReadBattle(noGroups);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->fanaticism[1], 3);
    EXPECT_EQ(read->ReinforcementGroupCount(SideIndex::kAllied), 0);
}

// A game saved outside the scenario editor cannot be edited again; the
// editor keeps the flag and marks the tactical uncertainty as total.
TEST_F(BattleStreamTest, EditableBitAndUncertaintyFollowTheEditor)
{
    Battle& battle = NewBattle();
    battle.editable = true;
    std::vector<uint8_t> plain = Bytes(battle);
    std::vector<uint8_t> edited;
    {
        EditorOpenServices editorOpen;
        edited = Bytes(battle);
    }
    const size_t flags = 21;
    EXPECT_EQ(plain[flags] & 1, 0);
    EXPECT_EQ(edited[flags] & 1, 1);
    // The uncertainty byte lies 1 + 115 + 4 + 1 bytes before the end.
    EXPECT_EQ(edited[edited.size() - 121], 2);
    EXPECT_EQ(plain[plain.size() - 121], 0);
    Battle* read = ReadBattle(plain);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->editable);
    read = ReadBattle(edited);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->editable);
}

TEST_F(BattleStreamTest, BlankBattleHasOneCentreObjectiveOutsideAnOperation)
{
    Battle* battle = PutInForce(new Battle);
    battle->LoadOrCreate(nullptr, nullptr);
    ASSERT_NE(battle->map, nullptr);
    ASSERT_EQ(battle->objectives.Count(), 1);
    auto* point = battle->objectives.GetAs<ObjectivePoint>(0);
    EXPECT_EQ(point->kind, 1);
    EXPECT_FLOAT_EQ(point->x, battle->map->SizeX() * 0.5f);
    EXPECT_FLOAT_EQ(point->y, battle->map->SizeY() * 0.5f);

    // A blank battle of an operation gets its points from the operation.
    Operation operation;
    battle->operation = &operation;
    battle->LoadOrCreate(nullptr, nullptr);
    EXPECT_EQ(battle->operation, &operation);
    EXPECT_EQ(battle->objectives.Count(), 0);
    EXPECT_NE(battle->map, nullptr);
}

TEST_F(BattleStreamTest, ObjectivePointRecordReadsFlagsAsOnes)
{
    ObjectivePoint made;
    EXPECT_GE(made.x, 50.0f);
    EXPECT_LT(made.x, 150.0f);
    EXPECT_GE(made.y, 50.0f);
    EXPECT_LT(made.y, 150.0f);
    const std::vector<uint8_t> bytes = {0x43, 0x48, 0, 0, 0x42, 0xc8, 0, 0, 1, 7, 0xff, 2, 9};
    ObjectivePoint point;
    ASSERT_TRUE(scratch.Read(bytes, [&](FileStream& s) { point.Read(s); }));
    EXPECT_FLOAT_EQ(point.x, 200.0f);
    EXPECT_FLOAT_EQ(point.y, 100.0f);
    EXPECT_EQ(point.kind, 1);
    EXPECT_TRUE(point.contested);
    EXPECT_EQ(point.holder, -1);
    EXPECT_TRUE(point.dynamic);
    EXPECT_TRUE(point.active);
    std::vector<uint8_t> written = scratch.Written([&](FileStream& s) { point.Write(s); });
    EXPECT_EQ(written, (std::vector<uint8_t>{0x43, 0x48, 0, 0, 0x42, 0xc8, 0, 0, 1, 1, 0xff, 1, 1}));
}

// Every shorter file fails the read, and nothing read so far leaks (the
// sanitizer's leak check runs at exit).
TEST_F(BattleStreamTest, FileCutAtEveryByteIsRefused)
{
    const std::vector<uint8_t> bytes = Bytes(SmallBattle());
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(ReadBattle(cut), nullptr) << "cut at " << n;
    }
    EXPECT_NE(ReadBattle(bytes), nullptr);
}

TEST_F(BattleStreamTest, BadCountKindOrReferenceIsRefused)
{
    // Both battles below are made from one seed, so that they differ only
    // where the test changes them.
    constexpr uint32_t kSeed = 77;
    SetRandomSeed(kSeed);
    Battle& battle = SmallBattle();
    const std::vector<uint8_t> bytes = Bytes(battle);
    // The unit count at 17, the first unit's kind byte at 21.
    ASSERT_EQ(bytes[20], 2);
    ASSERT_EQ(bytes[21], kUnitKindInfantry);
    std::vector<uint8_t> count = bytes;
    count[17] = 0x7f;
    EXPECT_EQ(ReadBattle(count), nullptr);
    std::vector<uint8_t> negative = bytes;
    negative[17] = 0xff;
    EXPECT_EQ(ReadBattle(negative), nullptr);
    std::vector<uint8_t> kind = bytes;
    kind[21] = 9;
    EXPECT_EQ(ReadBattle(kind), nullptr);

    // The tank's target is reference 1; pointing it at the tank itself (2)
    // is a link the unit cannot hold.
    SetRandomSeed(kSeed);
    Battle& plain = SmallBattle();
    UnitOf(plain.units, 1)->target = nullptr;
    const std::vector<uint8_t> untargeted = Bytes(plain);
    ASSERT_EQ(untargeted.size(), bytes.size());
    // The reference is the 16-bit 1 where the untargeted file has 0.
    size_t at = 1;
    while (at < bytes.size() && !(bytes[at - 1] == 0 && bytes[at] == 1 && untargeted[at] == 0))
        ++at;
    ASSERT_LT(at, bytes.size());
    std::vector<uint8_t> self = bytes;
    self[at] = 2;
    EXPECT_EQ(ReadBattle(self), nullptr);
    // A ground condition or an attacker outside its table fails too.
    std::vector<uint8_t> ground = bytes;
    ground[0] = 9;
    EXPECT_EQ(ReadBattle(ground), nullptr);
    std::vector<uint8_t> attacker = bytes;
    attacker[3] = 3;
    EXPECT_EQ(ReadBattle(attacker), nullptr);
}

TEST_F(BattleStreamTest, UnitReferencesNameListAndGroupUnits)
{
    Battle& battle = SmallBattle();
    auto* group = new ReinforcementGroup;
    group->Init();
    for (int32_t i = 0; i < 4; ++i)
        Squad(group->units, kPlatoonHeadquarters, kForceUsArmy, 0.0f, 0.0f);
    battle.reinforcementGroups[1].Append(group);
    struct Case {
        int32_t ref;
        Unit* unit;
    };
    for (Case c : {Case{1, UnitOf(battle.units, 0)}, Case{2, UnitOf(battle.units, 1)}, Case{3, nullptr},
                   Case{0, nullptr}, Case{-1, nullptr}, Case{10000, UnitOf(battle.Group(0, 0)->units, 0)},
                   Case{10001, nullptr}, Case{20503, UnitOf(group->units, 3)}, Case{20504, nullptr},
                   Case{30000, nullptr}, Case{32767, nullptr}}) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(battle.UnitFromRef(c.ref), c.unit);
    }
}

TEST_F(BattleStreamTest, DominantForceCodeMergesCodesAndSkipsBoats)
{
    struct Case {
        int32_t side;
        std::vector<int32_t> codes;  // one unit each; -1 a boat of code 0
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {0, {}, 6},
        {1, {}, 0},
        {0, {9, 9, 9, 9, 6, 6, 6}, 6},
        {0, {9, 9, 7}, 6},
        {0, {7, 7, 9}, 7},
        {1, {-1, -1}, 0},
        {1, {-1, -1, 3}, 3},
        {1, {5, 5, 3, 2}, 3},
        {1, {13, 12, 17, 17}, 12},
    };
    for (const Case& c : cases) {
        Battle& battle = NewBattle();
        for (int32_t code : c.codes) {
            const int32_t force = c.side == 0 ? kForceGermanArmy : kForceUsArmy;
            Unit* unit = code < 0 ? static_cast<Unit*>(Tank(battle.units, 46, force, 0.0f, 0.0f))
                                  : Squad(battle.units, kPlatoonHeadquarters, force, 0.0f, 0.0f);
            if (code >= 0)
                unit->forceCode = code;
            unit->side = c.side == 0 ? SideByte::kGerman : SideByte::kAllied;
            if (code < 0) {
                ASSERT_TRUE(dynamic_cast<Vehicle*>(unit)->IsBoat());
            }
        }
        EXPECT_EQ(battle.DominantForceCode(c.side), c.expected) << "side " << c.side << ", " << c.codes.size() << " units";
    }
}

TEST_F(BattleStreamTest, HandicapAddsUnitsWithinItsShare)
{
    constexpr int32_t kFlagMarker = 8;
    Battle& battle = NewBattle(40, 40);
    for (int32_t i = 0; i < 4; ++i)
        Squad(battle.units, kMachineGunTeam, kForceUsArmy, 200.0f + 40.0f * static_cast<float>(i), 200.0f);
    Squad(battle.units, kMachineGunTeam, kForceGermanArmy, 600.0f, 600.0f);
    auto sideValue = [&](SideByte side) {
        float sum = 0.0f;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* unit = UnitOf(battle.units, i);
            if (unit->side == side)
                sum += unit->EstimateValue(true, nullptr);
        }
        return sum;
    };
    const float allied = sideValue(SideByte::kAllied);
    ASSERT_GT(allied, 0.0f);

    battle.SetHandicap(0);
    EXPECT_EQ(battle.units.Count(), 5);
    EXPECT_FALSE(battle.handicapNotice[0] || battle.handicapNotice[1]);

    battle.SetHandicap(50);
    EXPECT_EQ(battle.handicap, 50);
    EXPECT_TRUE(battle.handicapNotice[0] && battle.handicapNotice[1]);
    EXPECT_GT(battle.units.Count(), 5);
    EXPECT_LE(sideValue(SideByte::kAllied), allied * 1.5f + 1.0f);
    EXPECT_FLOAT_EQ(sideValue(SideByte::kGerman), UnitOf(battle.units, 4)->EstimateValue(true, nullptr));

    // A side whose only unit is worth nothing gets no copies, and the
    // handicap still ends.
    Battle& markers = NewBattle(40, 40);
    Squad(markers.units, kMachineGunTeam, kForceGermanArmy, 600.0f, 600.0f);
    Unit* flag = CreateUnitOfKind(kUnitKindFortification, kFlagMarker, kForceUsArmy, 2);
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->side, SideByte::kAllied);
    ASSERT_EQ(flag->EstimateValue(true, nullptr), 0.0f);
    markers.units.Append(flag);
    markers.SetHandicap(50);
    EXPECT_EQ(markers.units.Count(), 2);
}

}  // namespace
}  // namespace battletest
