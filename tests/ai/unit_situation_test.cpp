// How the computer judges a unit's situation while it plans.
#include <gtest/gtest.h>

#include <vector>

#include "ai/fire_effect_estimate.h"
#include "ai/unit_situation.h"
#include "ai_test_support.h"
#include "foundation/random.h"

using namespace aitest;

namespace {

constexpr int32_t kUsHeadquarters = 0;
constexpr int32_t kUsSniper = 29;
constexpr int32_t kUsBazooka = 13;

}  // namespace

class UnitSituationTest : public AiFixture {};

TEST_F(UnitSituationTest, VehicleOnABridgeMovesAtOnce)
{
    Vehicle* truck = Tank(kShermanM4, kForceUsArmy, 300.0f, 100.0f, 0.0f);
    services.terrainAt = [](float px, float) { return px < 400.0f ? 37 : 0; };
    float fire = -1.0f, move = -1.0f;
    EvaluateUnitSituation(*truck, 500.0f, &fire, &move);
    EXPECT_EQ(move, 9999.0f);
}

TEST_F(UnitSituationTest, ArmouredDuelGivesNothingToPlan)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 500.0f, 100.0f, 180.0f);
    sherman->target = panzer;
    float fire = -1.0f, move = -1.0f;
    EvaluateUnitSituation(*sherman, 500.0f, &fire, &move);
    EXPECT_EQ(fire, 0.0f);
    EXPECT_EQ(move, 0.0f);
    EXPECT_EQ(sherman->target, panzer);
    EXPECT_TRUE(sherman->useMainGun);
}

TEST_F(UnitSituationTest, InputsOfTheStandoffAndTheEffect)
{
    // A sniper likes to stay 100 back: its standoff input is that of d + 100.
    Infantry* sniper = Team(kUsSniper, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    UnitSituationInputs inputs;
    FuzzifyUnitInputs(*sniper, inputs, 150.0f);
    EXPECT_NEAR(inputs.standoff.MembershipOf(1), 0.875f, 1e-6f);
    EXPECT_NEAR(inputs.standoff.MembershipOf(2), 0.125f, 1e-6f);
    // Nobody aims at it: no threat.
    EXPECT_EQ(inputs.threat.Count(), 1);
    EXPECT_EQ(inputs.threat.MembershipOf(0), 1.0f);

    // A headquarters close to its target gets the strongest effect level.
    Infantry* hq = Team(kUsHeadquarters, kForceUsArmy, 100.0f, 300.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 240.0f, 300.0f, 180.0f);
    hq->target = squad;
    UnitSituationInputs close;
    FuzzifyUnitInputs(*hq, close, 300.0f);
    EXPECT_EQ(close.effect.Count(), 1);
    EXPECT_EQ(close.effect.MembershipOf(3), 1.0f);
    squad->x = 260.0f;
    UnitSituationInputs farther;
    FuzzifyUnitInputs(*hq, farther, 300.0f);
    EXPECT_LT(farther.effect.MembershipOf(3), 1.0f);
}

// With enough effect on its own target a unit looks for no better one.
TEST_F(UnitSituationTest, GoodTargetSkipsTheBestEffectScan)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 700.0f, kBuildingLineY, 0.0f);
    // Behind the building: spotted, in range, out of sight.
    Infantry* hidden = Team(kGermanRifleSquad, kForceGermanArmy, 1030.0f, kBuildingLineY, 180.0f);
    ASSERT_FALSE(rifles->TraceSightToUnit(hidden, nullptr));
    Infantry* near = Team(kGermanRifleSquad, kForceGermanArmy, 760.0f, kBuildingLineY - 40.0f, 180.0f);
    Infantry* far = Team(kGermanRifleSquad, kForceGermanArmy, 700.0f, 20.0f, 180.0f);
    const auto effect = [&](Unit* t) {
        return rifles->FireEffectEstimate(t, rifles->ChooseAmmunition(t, false), 1, 0, 0, 0, 1);
    };
    ASSERT_GE(effect(near), 0.25f);
    ASSERT_LT(effect(far), 0.25f);

    UnitSituationInputs inputs;
    rifles->target = near;
    FuzzifyUnitInputs(*rifles, inputs, 300.0f);
    InferFirepowerValue(*rifles, inputs);
    EXPECT_EQ(gEvaluation.bestEffect, 0.0f);
    rifles->target = far;
    InferFirepowerValue(*rifles, inputs);
    EXPECT_GT(gEvaluation.bestEffect, 0.0f);
}

// The trial copy chooses a target as the unit would; the battle is left as
// it was, the random generator aside.
TEST_F(UnitSituationTest, TrialCopyLeavesTheBattleAsItWas)
{
    Infantry* bazooka = Team(kUsBazooka, kForceUsArmy, 300.0f, 200.0f, 0.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 400.0f, 200.0f, 180.0f);
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 200.0f, 260.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 380.0f, 260.0f, 180.0f);
    panzer->target = sherman;
    squad->target = bazooka;
    const auto before = Digest();
    UnitSituationInputs inputs;
    FuzzifyUnitInputs(*bazooka, inputs, 200.0f);
    EXPECT_GT(inputs.effect.TotalMembership(), 0.0f);
    EXPECT_LT(inputs.effect.MembershipOf(0), 1.0f);  // the copy found its target
    EXPECT_FALSE(inputs.armouredDuel);
    EXPECT_EQ(bazooka->target, nullptr);  // a launcher is not given it
    EXPECT_TRUE(Digest() == before);

    // A tank is given the target its copy chose; nothing else changes.
    sherman->target = nullptr;
    const auto withoutTarget = Digest();
    float fire = -1.0f, move = -1.0f;
    EvaluateUnitSituation(*sherman, 300.0f, &fire, &move);
    ASSERT_NE(sherman->target, nullptr);
    const auto after = Digest();
    for (size_t i = 0; i < after.size(); ++i) {
        if (operation.units.GetAs<Unit>(static_cast<int32_t>(i)) != sherman) {
            EXPECT_TRUE(after[i] == withoutTarget[i]) << "unit " << i;
        }
    }
}
