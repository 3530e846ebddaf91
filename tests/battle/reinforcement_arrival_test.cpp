/*
 * Checks how reinforcement groups wait beside a battle and enter it. Tests build groups with units
 * inside, set the battle's turn and run the reinforcement check, then look at what moved from the
 * group lists to the battle's units, where it stands and who rides on whom. Later tests cover the
 * order of waiting groups and the step that turns purchased units into a starting force plus
 * groups. Units must be put in a group before the check runs, because a due group without units is
 * dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/reinforcement_group.h"
#include "battle_test_support.h"
#include "recording_battle_host.h"

namespace battletest {
namespace {

constexpr int32_t kDodgeWc51 = 42;  // capacity 5
constexpr int32_t kGmcCckw = 45;    // capacity 8
constexpr int32_t kHalfTrack = 0;   // armoured, open to passengers
// A seed whose first RandomFraction is exactly 0.0.
constexpr uint32_t kSeedDrawingZero = 12113098;

// A vehicle that takes a unit while one of its two carry links is free; the
// vehicle model's own rule comes with its riding code.
class RoomyVehicle : public Vehicle {
public:
    bool CanCarry(Unit* other, bool atHand, bool setup) override
    {
        (void)other, (void)atHand, (void)setup;
        // Only the two links count, so a vehicle takes two units and refuses a third, whatever
        // their size or its type.
        return passenger == nullptr || towedUnit == nullptr;
    }
};

class ReinforcementTest : public BattleFixture {
protected:
    // The group joins its side's list at once; callers fill it through the returned pointer before
    // the next check.
    ReinforcementGroup* AddGroup(Battle& battle, int32_t side, int32_t turn, float probability)
    {
        auto* group = new ReinforcementGroup;
        group->Init();
        // Set after Init, so no default given there can replace these values.
        group->arrivalTurn = turn;
        group->probability = probability;
        group->x = 60.0f;
        group->y = 70.0f;
        battle.reinforcementGroups[side].Append(group);
        return group;
    }

    static RoomyVehicle* Carrier(HandleList& list, int32_t type)
    {
        auto* v = new RoomyVehicle;
        v->InitFromType(type, kForceUsArmy, 2, 0.0f, 0.0f, 90.0f);
        list.Append(v);
        return v;
    }
};

TEST_F(ReinforcementTest, ArrivesFromItsTurnAndWithItsChance)
{
    Battle& battle = NewBattle();
    ReinforcementGroup* group = AddGroup(battle, 1, 10, 1.0f);
    Infantry* squad = Squad(group->units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    AddGroup(battle, 1, -1, 1.0f);  // conditional: never by the ordinary test
    // Turn 9 is one short of the group's turn 10, so the two checks test both sides of the limit.
    // A probability of 1.0 takes chance out of the result.
    battle.turn = 9;
    battle.CheckReinforcements();
    EXPECT_EQ(battle.reinforcementGroups[1].Count(), 2);
    EXPECT_EQ(battle.units.Count(), 0);
    battle.turn = 10;
    battle.CheckReinforcements();
    ASSERT_EQ(battle.reinforcementGroups[1].Count(), 1);
    EXPECT_EQ(battle.reinforcementGroups[1].GetAs<ReinforcementGroup>(0)->arrivalTurn, -1);
    ASSERT_EQ(battle.units.Count(), 1);
    // The same pointer is expected, since the unit itself moves from the group to the battle and
    // no copy is made.
    EXPECT_EQ(battle.units.Get(0), squad);
    EXPECT_TRUE(battle.reinforcementsArrived[1]);
    EXPECT_FALSE(battle.reinforcementsArrived[0]);
    // The squad was made at 0, 0, which lies outside this tolerance: 60 - 40 is 20. Passing
    // therefore proves that it was placed around the group's point, with room for scatter.
    EXPECT_NEAR(squad->x, 60.0f, 40.0f);
    EXPECT_NEAR(squad->y, 70.0f, 40.0f);
}

TEST_F(ReinforcementTest, ChanceIsADrawNotAboveTheProbability)
{
    Battle& battle = NewBattle();
    battle.turn = 12;
    ReinforcementGroup* never = AddGroup(battle, 0, 1, 0.0f);
    Squad(never->units, kRifleSquad, kForceGermanArmy, 0.0f, 0.0f);
    // A chance of 0 keeps the group waiting here because the draw is above 0.0.
    battle.CheckReinforcements();
    EXPECT_EQ(battle.reinforcementGroups[0].Count(), 1);

    // A draw of exactly 0.0 still lets a group of chance 0 arrive.
    SetRandomSeed(kSeedDrawingZero);
    battle.CheckReinforcements();
    EXPECT_EQ(battle.reinforcementGroups[0].Count(), 0);
    EXPECT_EQ(battle.units.Count(), 1);

    // With one half, about half the checks let a group arrive.
    int32_t arrived = 0;
    // Each new group is tested once by a direct call, so groups left from earlier passes are not
    // drawn again and the count stays at one draw per pass.
    for (int32_t i = 0; i < 200; ++i)
        arrived += CheckReinforcementArrival(*AddGroup(battle, 0, 1, 0.5f), &battle, nullptr) ? 1 : 0;
    // 200 draws at one half average 100 with a standard deviation of about 7, so both bounds lie
    // more than four deviations away and a chance failure is rare.
    EXPECT_GT(arrived, 70);
    EXPECT_LT(arrived, 130);
}

TEST_F(ReinforcementTest, EmptyGroupGoesAtItsFirstDueTest)
{
    Battle& battle = NewBattle();
    battle.turn = 10;
    AddGroup(battle, 0, 10, 1.0f);
    AddGroup(battle, 0, 11, 1.0f);
    battle.CheckReinforcements();
    ASSERT_EQ(battle.reinforcementGroups[0].Count(), 1);
    EXPECT_EQ(battle.reinforcementGroups[0].GetAs<ReinforcementGroup>(0)->arrivalTurn, 11);
    // The empty group left the list but brought no unit, so the side is not marked as having
    // received reinforcements.
    EXPECT_FALSE(battle.reinforcementsArrived[0]);
}

TEST_F(ReinforcementTest, InfantryArrivesAboardTheGroupsTrucksLargestFirst)
{
    Battle& battle = NewBattle(20, 20);
    battle.turn = 10;
    ReinforcementGroup* group = AddGroup(battle, 1, 1, 1.0f);
    group->x = group->y = 150.0f;
    std::vector<Infantry*> squads;
    for (int32_t i = 0; i < 3; ++i)
        squads.push_back(Squad(group->units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f));
    // The small truck goes in before the large one, so filling in list order would load the wrong
    // truck first and fail below. Capacity, 8 against 5, has to decide.
    RoomyVehicle* small = Carrier(group->units, kDodgeWc51);
    RoomyVehicle* large = Carrier(group->units, kGmcCckw);
    Squad(group->units, kPlatoonHeadquarters, kForceUsArmy, 0.0f, 0.0f);
    battle.CheckReinforcements();

    // Vehicles enter first, each class in the group's order.
    ASSERT_EQ(battle.units.Count(), 6);
    EXPECT_EQ(battle.units.Get(0), small);
    EXPECT_EQ(battle.units.Get(1), large);
    EXPECT_EQ(battle.units.Get(2), squads[0]);
    // The larger truck filled first, both links used; the smaller takes
    // the rest that fit.
    ASSERT_NE(large->passenger, nullptr);
    ASSERT_NE(large->towedUnit, nullptr);
    ASSERT_NE(small->passenger, nullptr);
    ASSERT_NE(small->towedUnit, nullptr);
    int32_t aboard = 0;
    // Starts at 2 because the two trucks hold places 0 and 1; from there on every unit is
    // infantry, as the cast requires. Three squads and one headquarters match the four links, so
    // all four must be aboard.
    for (int32_t i = 2; i < battle.units.Count(); ++i)
        aboard += battle.units.GetAs<Infantry>(i)->carrier != nullptr ? 1 : 0;
    EXPECT_EQ(aboard, 4);
    // Riding is linked both ways, so the passenger must also name its carrier.
    EXPECT_EQ(static_cast<Infantry*>(large->passenger)->carrier, large);
    // Headquarters board after the rifle squads.
    EXPECT_NE(large->passenger, battle.units.Get(5));
}

TEST_F(ReinforcementTest, ClosedArmourTakesNoFullyMobileInfantry)
{
    Battle& battle = NewBattle(20, 20);
    battle.turn = 10;
    ReinforcementGroup* group = AddGroup(battle, 1, 1, 1.0f);
    Infantry* squad = Squad(group->units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    ASSERT_GE(squad->MobilityClass(), 4);
    // A Sherman has room for riders but is armoured and closed.
    RoomyVehicle* tank = Carrier(group->units, kShermanM4);
    battle.CheckReinforcements();
    EXPECT_EQ(squad->carrier, nullptr);
    EXPECT_EQ(tank->passenger, nullptr);

    group = AddGroup(battle, 1, 1, 1.0f);
    squad = Squad(group->units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    RoomyVehicle* halfTrack = Carrier(group->units, kHalfTrack);
    battle.CheckReinforcements();
    EXPECT_EQ(squad->carrier, halfTrack);
}

TEST_F(ReinforcementTest, SortPutsTurnsAscendingThenConditionalGroups)
{
    Battle& battle = NewBattle();
    // Turn 0 counts as an ordinary turn and comes first. Negative turns go last in descending
    // order; -2 is added before -1 here, so merely keeping their order would fail.
    for (int32_t turn : {3, -2, 0, 7, -1})
        AddGroup(battle, 0, turn, 1.0f);
    battle.SortReinforcementGroups();
    std::vector<int32_t> order;
    for (int32_t i = 0; i < battle.reinforcementGroups[0].Count(); ++i)
        order.push_back(battle.reinforcementGroups[0].GetAs<ReinforcementGroup>(i)->arrivalTurn);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 3, 7, -1, -2}));
}

TEST_F(ReinforcementTest, AddForcesFillsTheBattleAndTheGroupsFromThePurchase)
{
    RecordingBattleHost host;  // its editor sets each group's arrival
    Battle& battle = NewBattle(8, 8, &host);
    OrderedHandleList lists[2][Battle::kPurchaseSlots];
    HandleList* side0[Battle::kPurchaseSlots];
    HandleList* side1[Battle::kPurchaseSlots];
    for (int32_t s = 0; s < 2; ++s) {
        for (int32_t k = 0; k < Battle::kPurchaseSlots; ++k) {
            lists[s][k].Init();
            // The same units end up in the battle or its groups, so these lists must not own them
            // too, or they could be deleted twice.
            lists[s][k].SetNotOwning();
            (s == 0 ? side0 : side1)[k] = &lists[s][k];
        }
    }
    // Slot 0 holds units present from the start, while a later slot becomes a waiting group. That
    // leaves one unit of each side in the battle.
    Infantry* present = Squad(lists[0][0], kRifleSquad, kForceGermanArmy, 10.0f, 10.0f);
    Infantry* later = Squad(lists[0][3], kRifleSquad, kForceGermanArmy, 10.0f, 10.0f);
    later->target = present;  // a link out of its group goes
    Squad(lists[1][0], kRifleSquad, kForceUsArmy, 30.0f, 30.0f);
    AddGroup(battle, 0, 4, 1.0f);  // an old group is replaced
    battle.AddForces(side0, side1, false);

    EXPECT_EQ(battle.units.Count(), 2);
    ASSERT_EQ(battle.reinforcementGroups[0].Count(), 1);
    EXPECT_EQ(battle.reinforcementGroups[1].Count(), 0);
    auto* group = battle.reinforcementGroups[0].GetAs<ReinforcementGroup>(0);
    // The host returns 100 * 0 + 2 for side 0. A result of 4 would mean that the old group was
    // still there.
    EXPECT_EQ(group->arrivalTurn, 2);  // slot 3 is the editor's slot 2
    EXPECT_FLOAT_EQ(group->probability, 0.25f);
    ASSERT_EQ(group->units.Count(), 1);
    EXPECT_EQ(group->units.Get(0), later);
    EXPECT_EQ(later->target, nullptr);
    EXPECT_NE(present->designation, 0);
    // The lists let go of their pointers while the units still exist in the battle and its group,
    // which outlive these locals.
    for (auto& side : lists)
        for (auto& list : side)
            list.Clear(false);
}

}  // namespace
}  // namespace battletest
