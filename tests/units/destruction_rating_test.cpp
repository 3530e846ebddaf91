// The destruction read-out of the aiming line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/string_table.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/firing_formulas.h"
#include "units/vehicle/vehicle.h"

namespace {

// Checks the rating and the French word that a gun's crew is shown for its chance of destroying a
// vehicle. Each test places a target, writes its armour profile by hand, and compares the result
// of FormatDestructionRating with a figure worked out from exposed share, kill chance and the
// factor 100.489998. The gun stays at one spot and targets stand 500 units away along x, so
// penetration depends on the profile-free inputs alone. Tests that scale armour to the penetration
// must fetch that penetration before they fill the profile.
constexpr int32_t kPantherD = 168;  // vehicle flag bit 1

// A vehicle whose armour profile the test sets.
class ProfiledVehicle : public Vehicle {
public:
    ArmourProfile profile;
    // All arguments are ignored, so heading and range cannot alter the armour returned. Any
    // difference between two targets with equal profiles therefore comes from the rating rule
    // itself.
    void ArmourProfileAgainst(int32_t view, Unit* shooter, int32_t approach, float bearing, bool hullDown,
                              ArmourProfile* out, float calibre) override
    {
        (void)view, (void)shooter, (void)approach, (void)bearing, (void)hullDown, (void)calibre;
        *out = profile;
    }
};

}  // namespace

class DestructionRatingTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        UseMap(b);
        gun = Add(new TestUnit(kUnitKindInfantry));
        gun->x = 100.0f;
        gun->y = 100.0f;
        gun->inPlay = true;
        gun->experience = 2;
        gun->weaponId = kPak40;
        gun->weaponClass = kWeaponClassGun;
        gun->ammunition[kAmmoAp] = 10;
    }

    ProfiledVehicle* Target(int32_t type, float heading)
    {
        auto* v = Add(new ProfiledVehicle);
        // Every type but the Sherman joins the German side, so another American type would need
        // this condition widened.
        v->InitFromType(type, type == kShermanM4 ? kForceUsArmy : kForceGermanArmy, 2, 600.0f, 100.0f, heading);
        v->inPlay = true;
        return v;
    }

    // The penetration the rule computes for the gun at the target.
    float Penetration(Unit& target)
    {
        // The first argument turns the random spread off, which lets the tests set armour as an
        // exact multiple of the result.
        return ResolvePenetration(false, gun->DistanceToUnit(&target), kPak40, kAmmoAp, 0, 260, 1.0f, nullptr);
    }

    std::string Text(Unit& target, float* rating = nullptr)
    {
        PString255 out;
        const float k = gun->FormatDestructionRating(&out, kAmmoAp, &target);
        if (rating != nullptr)
            *rating = k;
        return std::string(out.View());
    }

    TestUnit* gun = nullptr;
};

TEST_F(DestructionRatingTest, WordsAtTheirThresholds)
{
    ProfiledVehicle* tank = Target(kShermanM4, 180.0f);
    const float kill = tank->PenetrationKillChance(kPak40, kAmmoAp);
    // One exposed location whose armour the round defeats outright, with the
    // least share that reaches the rating.
    auto shareFor = [&](float rating) {
        // The division may round down and leave the product just under the threshold, which would
        // give the next lower word. The loop then raises the share one float at a time,
        // multiplying in the same order as the check, until the rating is reached.
        float b = rating / (100.489998f * kill);
        while (b * kill * 100.489998f < rating)
            b = std::nextafter(b, 2.0f);
        return b;
    };
    struct Case {
        float rating;
        const char* word;
    } cases[] = {
        {70.0f, "Excellente"}, {69.9f, "Bonne"}, {45.0f, "Bonne"}, {44.9f, "OK"}, {20.0f, "OK"},
        {19.9f, "Faible"},     {10.0f, "Faible"}, {9.9f, "Rare"},  {1.0f, "Rare"}, {0.99f, "Aucune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rating);
        // Clearing the profile keeps the previous case's armour and shares out of this one.
        tank->profile = {};
        tank->profile.count = 6;
        tank->profile.armour[1] = 10.0f;
        tank->profile.share[1] = shareFor(c.rating);
        float rating = 0.0f;
        EXPECT_EQ(Text(*tank, &rating), std::string("Destruction: ") + c.word);
        EXPECT_NEAR(rating, c.rating, 1e-4);
    }
}

TEST_F(DestructionRatingTest, LocationsCountByHowNearlyTheRoundDefeatsThem)
{
    ProfiledVehicle* tank = Target(kShermanM4, 180.0f);
    const float P = Penetration(*tank);
    ASSERT_GT(P, 20.0f);
    const float kill = tank->PenetrationKillChance(kPak40, kAmmoAp);
    // Armour up to 0.95 of the penetration counts in full, then 0.75, 0.25 and nothing as it
    // grows. At 0.99 the share of 0.4 counts as 0.4 * 0.75 = 0.3, before the kill chance and
    // scale.
    struct Case {
        float armourOverPenetration;
        float counted;
    } cases[] = {
        {0.5f, 1.0f}, {0.95f, 1.0f}, {0.99f, 0.75f}, {1.0f, 0.75f}, {1.02f, 0.25f}, {1.05f, 0.25f}, {1.1f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armourOverPenetration);
        tank->profile = {};
        tank->profile.count = 6;
        tank->profile.armour[2] = c.armourOverPenetration * P;
        tank->profile.share[2] = 0.4f;
        // A location not exposed counts nothing however thin.
        tank->profile.armour[4] = 1.0f;
        tank->profile.share[4] = 0.0f;
        EXPECT_NEAR(gun->FormatDestructionRating(nullptr, kAmmoAp, tank), 0.4f * c.counted * kill * 100.489998f,
                    1e-4);
    }
}

TEST_F(DestructionRatingTest, AWeakTurretFaceShownToTheFirer)
{
    // Vehicle flag bit 1 marks the weak turret face; it counts only toward
    // a firer in front of the turret and a round that could half pierce it.
    ProfiledVehicle* facing = Target(kPantherD, 180.0f);
    ProfiledVehicle* away = Target(kPantherD, 0.0f);
    ASSERT_NE(facing->Type().vehicleFlags & 0x2, 0);
    const float P = Penetration(*facing);
    for (ProfiledVehicle* v : {facing, away}) {
        v->profile = {};
        v->profile.count = 6;
        // At 1.5 times the penetration the plate counts nothing by the ordinary steps, so whatever
        // rating appears comes from the weak face.
        v->profile.armour[0] = 1.5f * P;
        v->profile.share[0] = 0.5f;
    }
    const float kill = facing->PenetrationKillChance(kPak40, kAmmoAp);
    // The bonus is 0.12 of the face's share, here 0.06, and it is also added to the divisor: 0.06
    // / 1.06 gives about 0.0566 of the kill chance.
    const float e = 0.12f * 0.5f;
    EXPECT_NEAR(gun->FormatDestructionRating(nullptr, kAmmoAp, facing),
                e / (1.0f + e) * kill * 100.489998f, 1e-4);
    // A round that could not half pierce the face gains nothing.
    facing->profile.armour[0] = 2.1f * P;
    EXPECT_NEAR(gun->FormatDestructionRating(nullptr, kAmmoAp, facing), 0.0f, 1e-6);
    EXPECT_NEAR(gun->FormatDestructionRating(nullptr, kAmmoAp, away), 0.0f, 1e-6);
}

TEST_F(DestructionRatingTest, AUnitWithoutAWeaponRatesACasemateAtNothing)
{
    ProfiledVehicle* casemate = Target(kCasematePak40, 180.0f);
    casemate->profile.count = 6;
    // Thin armour with the full share exposed leaves the missing weapon as the reason for a zero.
    casemate->profile.armour[1] = 0.5f;
    casemate->profile.share[1] = 1.0f;
    gun->weaponId = kWeaponNone;
    gun->weaponClass = kWeaponClassNone;
    // Starting at -1 shows that the zero was really returned.
    float rating = -1.0f;
    EXPECT_EQ(Text(*casemate, &rating), "Destruction: Aucune");
    EXPECT_EQ(rating, 0.0f);
}
