/*
 * Checks how an infantry squad divides into two halves and joins up again. The tests put a rifle
 * squad on a painted map, set losses, items or stress on it by hand, and read back what CanSplit,
 * SplitSquad and RejoinSplitTeam make of them. Where table values are patched, Reload comes before
 * the squad is created, so that it is built from the new values.
 */
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {


}  // namespace

class InfantrySplitTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        // Held in a member, so the builder lives through the whole test body and not just through
        // SetUp.
        builder_ = std::make_unique<PaintBuilder>(10, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
    }

    Infantry* Squad(float px = 100.0f, float py = 100.0f)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kRifleSquad, kUsForce, 3)));
        unit->x = px;
        unit->y = py;
        return unit;
    }

    // The second half joins the unit list by itself; the fixture deletes it.
    Infantry* Split(Infantry& squad)
    {
        Infantry* half = squad.SplitSquad();
        Keep(half);
        return half;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(InfantrySplitTest, NineMenSplitIntoFiveAndFour)
{
    // 9 men in entries of 5 and 4.
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kMen, 2, 9);
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kSmallArmsCount, 2, 2);
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kSmallArmsMen, 2, 5);
    // The second entry's count lies 2 past the first, matching the width of 2 in the fourth
    // argument.
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kSmallArmsMen + 2, 2, 4);
    ASSERT_TRUE(Reload());
    Infantry* squad = Squad();
    squad->antiTankItems = 3;
    squad->charges = 1;
    squad->tally.menOutOfAction = 4;
    ASSERT_TRUE(squad->CanSplit());
    Infantry* half = Split(*squad);
    // Odd numbers favour the first half, entry by entry: 9 men give 5 and 4, the entry of 5 gives
    // 3 and 2, 3 items give 2 and 1, and the single charge stays.
    EXPECT_EQ(squad->MenRemaining(), 5);
    EXPECT_EQ(half->MenRemaining(), 4);
    EXPECT_EQ(squad->menByWeapon[0], 3);
    EXPECT_EQ(squad->menByWeapon[1], 2);
    EXPECT_EQ(half->menByWeapon[0], 2);
    EXPECT_EQ(half->menByWeapon[1], 2);
    EXPECT_EQ(squad->antiTankItems, 2);
    EXPECT_EQ(half->antiTankItems, 1);
    EXPECT_EQ(squad->charges, 1);
    EXPECT_EQ(half->charges, 0);
    EXPECT_EQ(half->tally.menOutOfAction, 0);
    EXPECT_EQ(squad->tally.menOutOfAction, 4);
    EXPECT_TRUE(squad->isFirstHalf);
    EXPECT_FALSE(half->isFirstHalf);
    EXPECT_EQ(squad->splitPartner, half);
    EXPECT_EQ(half->splitPartner, squad);
    EXPECT_EQ(half->nameIndex, squad->secondLeaderName);
    EXPECT_EQ(half->waypointCount, 0);
    // Stands beside the first half, right after it in the list.
    EXPECT_EQ(operation.units.IndexOf(half), operation.units.IndexOf(squad) + 1);
    EXPECT_LE(squad->DistanceToUnit(half), 20.0f);
    EXPECT_FALSE(squad->CanSplit());
    EXPECT_FALSE(half->CanSplit());
}

TEST_F(InfantrySplitTest, TwoThirdsOfTheMenAtLeast)
{
    Infantry* squad = Squad();
    squad->casualties = 4;  // 8 of 12
    EXPECT_TRUE(squad->CanSplit());
    // 7 of 12 falls below the two thirds that 8 just meets. The last check is back at full
    // strength, so the stress of 250 alone refuses the split.
    squad->casualties = 5;
    EXPECT_FALSE(squad->CanSplit());
    squad->casualties = 0;
    squad->stress = 250.0f;
    EXPECT_FALSE(squad->CanSplit());
}

TEST_F(InfantrySplitTest, RejoiningSumsTheHalves)
{
    Infantry* squad = Squad();
    squad->antiTankItems = 2;
    Infantry* half = Split(*squad);
    // Both halves get 2 after the split, so their sum of 4 runs into the limit.
    half->antiTankItems = 2;
    squad->antiTankItems = 2;
    TestUnit* enemy = Add(new TestUnit());
    enemy->target = half;
    half->tally.menOutOfAction = 3;
    half->casualties += 1;
    // Lowered together with the casualty above, so that the weapon entries still add up to the
    // men: 6 + 5 = 11.
    half->menByWeapon[0] -= 1;
    half->fatigue = 100.0f;
    squad->fatigue = 0.0f;
    const int32_t men = squad->MenRemaining() + half->MenRemaining();
    squad->RejoinSplitTeam();
    EXPECT_EQ(squad->MenRemaining(), men);
    EXPECT_EQ(squad->splitPartner, nullptr);
    EXPECT_EQ(squad->antiTankItems, 3);  // at most 3
    EXPECT_EQ(enemy->target, squad);
    EXPECT_EQ(squad->tally.menOutOfAction, 3);
    int32_t entries = 0;
    for (uint8_t m : squad->menByWeapon)
        entries += m;
    EXPECT_EQ(entries, men);
    // Fatigue is averaged by men: 6 of 11 at 0 and 5 of 11 at 100 give about 45.45.
    const float w = 6.0f / 11.0f;
    EXPECT_NEAR(squad->fatigue, 100.0f * (1.0f - w), 0.02f);  // less a tick of rest

    // The rejoin pass removes and deletes the second half: no double free.
    operation.units.Remove(half, false);
}
