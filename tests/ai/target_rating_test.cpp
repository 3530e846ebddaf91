// Target ratings and the choice of rounds, on real units of the database.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/fire_effect_estimate.h"
#include "ai/target_rating.h"
#include "ai_test_support.h"
#include "foundation/random.h"
#include "game/database_layout.h"

using namespace aitest;

namespace {

constexpr int32_t kCasematePak40 = 208;

}  // namespace

class TargetRatingTest : public AiFixture {};

TEST_F(TargetRatingTest, RatingsStayBetweenZeroAndOne)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 200.0f, 0.0f);
    Infantry* bazooka = Team(13, kForceUsArmy, 100.0f, 300.0f, 0.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 400.0f, 150.0f, 180.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 250.0f, 250.0f, 180.0f);
    Infantry* pak = Team(kPak40Crew, kForceGermanArmy, 600.0f, 300.0f, 180.0f);
    panzer->target = sherman;
    squad->target = rifles;
    for (Unit* shooter : {static_cast<Unit*>(sherman), static_cast<Unit*>(rifles), static_cast<Unit*>(bazooka)}) {
        for (Unit* target : {static_cast<Unit*>(panzer), static_cast<Unit*>(squad), static_cast<Unit*>(pak)}) {
            for (int32_t kind = kAmmoHe; kind <= kAmmoSmoke; ++kind) {
                const float r = RateTarget(*shooter, *target, kind);
                EXPECT_TRUE(r >= 0.0f && r <= 1.0f) << "type " << shooter->typeIndex << " on " << target->typeIndex
                                                    << " kind " << kind << ": " << r;
            }
        }
    }
}

// Smoke is judged on a fixed small effect: level 1 at 0.85, level 2 at 0.15,
// which plenty of rounds (level 4) lift to levels 3 and 4.
TEST_F(TargetRatingTest, SmokeUsesTheFixedEffect)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f + 300.0f, 100.0f, 180.0f);
    sherman->aimTime = 0.0f;
    FuzzySet plenty = FuzzySet::Single(4);
    FuzzySet weapon;
    FuzzifyWeaponEffect(*sherman, *squad, kAmmoSmoke, plenty, weapon);
    EXPECT_EQ(weapon.Count(), 2);
    EXPECT_NEAR(weapon.MembershipOf(3), 0.85f, 1e-6f);
    EXPECT_NEAR(weapon.MembershipOf(4), 0.15f, 1e-6f);
}

TEST_F(TargetRatingTest, HighExplosiveRatingIsCutBeforeArmourPiercingAgainstATank)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    sherman->ammunition[kAmmoTungsten] = 0;
    sherman->ammunition[kAmmoHeat] = 0;
    ASSERT_GT(sherman->ammunition[kAmmoHe], 0);
    ASSERT_GT(sherman->ammunition[kAmmoAp], 0);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 500.0f, 100.0f, 180.0f);
    Vehicle* casemate = Tank(kCasematePak40, kForceGermanArmy, 500.0f, 300.0f, 180.0f);

    int32_t kind = -1;
    const float he = RateTarget(*sherman, *panzer, kAmmoHe);
    const float ap = RateTarget(*sherman, *panzer, kAmmoAp);
    EXPECT_EQ(RateAmmunitionKinds(*sherman, *panzer, kind), std::max(0.75f * he, ap));
    EXPECT_EQ(kind, ap > 0.75f * he ? kAmmoAp : kAmmoHe);

    // A casemate is met with high explosive, whole.
    ASSERT_TRUE(casemate->IsArmoured(1));
    EXPECT_EQ(RateAmmunitionKinds(*sherman, *casemate, kind), RateTarget(*sherman, *casemate, kAmmoHe));
    EXPECT_EQ(kind, kAmmoHe);

    // The order's target gets the round of the choice.
    sherman->target = panzer;
    sherman->useMainGun = true;
    sherman->ammunitionKind = kAmmoNone;
    ChooseAmmoForTarget(*sherman);
    EXPECT_EQ(sherman->ammunitionKind, ap > 0.75f * he ? kAmmoAp : kAmmoHe);
}

// The half load behind the hollow-charge corners of a vehicle comes from
// its own type.
TEST_F(TargetRatingTest, VehicleHollowChargeAgainstSoftTargetsUsesItsOwnLoad)
{
    namespace dbv = dblayout::vehicle;
    for (int32_t load : {3, 97}) {
        SCOPED_TRACE(load);
        SetInt(dblayout::kTableVehicles, kShermanM4, dbv::kAmmunitionLoad, 2, load);
        ASSERT_TRUE(Reload());
        Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
        Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 400.0f, 100.0f, 180.0f);
        sherman->ammunition[kAmmoHeat] = 2;
        FuzzySet left;
        FuzzifyAmmunitionLeft(*sherman, kAmmoHeat, *squad, left);
        // Two rounds: level 1 at a half load of 2, level 0 at one of 4 or more.
        EXPECT_EQ(left.MembershipOf(load == 3 ? 1 : 0), 1.0f);
    }
}

// Within a scan the units aiming at each candidate are looked up once; who
// they are follows every new scan and every change of the unit list, and the
// fire a candidate draws is the plain walk's, bit for bit.
TEST_F(TargetRatingTest, FireDrawnWithinAScanFollowsWhoAimsAtTheCandidate)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* aimer = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 160.0f, 0.0f);
    Infantry* idle = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 220.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 220.0f, 160.0f, 180.0f);
    Infantry* other = Team(kGermanRifleSquad, kForceGermanArmy, 220.0f, 260.0f, 180.0f);
    aimer->target = squad;
    idle->target = other;
    // The rating unit's own fire never counts.
    rifles->target = squad;

    const FuzzySet value = FuzzySet::Single(1);
    const FuzzySet level = FuzzySet::Single(3);
    const auto saturation = [&](bool inScan) {
        FuzzySet out;
        SetRandomSeed(77);
        gFireScan.depth += inScan ? 1 : 0;
        FuzzifyTargetSaturation(*rifles, *squad, value, level, out);
        gFireScan.depth -= inScan ? 1 : 0;
        return out;
    };
    const SharedRatingCheck saved = gSharedRatingCheck;
    gSharedRatingCheck = SharedRatingCheck{true, 0, 0};

    ++gFireScan.serial;
    const FuzzySet one = saturation(true);
    EXPECT_TRUE(SameSet(one, saturation(false)));
    EXPECT_TRUE(SameSet(saturation(true), one));

    // A new scan: the idle unit has turned to the candidate.
    idle->target = squad;
    ++gFireScan.serial;
    const FuzzySet two = saturation(true);
    EXPECT_TRUE(SameSet(two, saturation(false)));
    EXPECT_FALSE(SameSet(two, one));

    // Within the same scan, a unit joins the list aiming at the candidate.
    Infantry* late = Team(kUsRifleSquad, kForceUsArmy, 160.0f, 100.0f, 0.0f);
    late->target = squad;
    const FuzzySet three = saturation(true);
    EXPECT_TRUE(SameSet(three, saturation(false)));
    EXPECT_FALSE(SameSet(three, two));

    const SharedRatingCheck checked = gSharedRatingCheck;
    gSharedRatingCheck = saved;
    EXPECT_EQ(checked.reused, 4u);
    EXPECT_EQ(checked.mismatches, 0u);
}
