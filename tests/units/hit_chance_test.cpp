// The chance that an aimed shot hits a vehicle, and the small rules it rests
// on: flight ticks, skill factors and the ranging level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/firing_formulas.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kTigerB = 167;          // no stabiliser
constexpr int32_t kPiat = 77;             // rocket launcher, weapon flag bit 2 only
constexpr int32_t kAircraftCannon = 105;  // rapid-fire gun, 0..1000 m
constexpr int32_t kSilhouetteOffset = 208;

}  // namespace

class HitChanceTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        UseMap(b);
    }

    // A firer at (100, 100) with the weapon, aiming at the target.
    TestUnit* Firer(int32_t weapon, int32_t weaponClass, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new TestUnit(unitKind));
        unit->x = 100.0f;
        unit->y = 100.0f;
        unit->inPlay = true;
        unit->experience = 2;
        unit->weaponId = weapon;
        unit->weaponClass = weaponClass;
        return unit;
    }

    Vehicle* Target(float px, float py, float heading, int32_t type = kShermanM4, int32_t force = kForceUsArmy)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        v->inPlay = true;
        return v;
    }
};

TEST_F(HitChanceTest, FlightTicksByFireKind)
{
    TestUnit* firer = Firer(kPak40, kWeaponClassGun);
    struct Case {
        const char* what;
        int32_t weapon, fireKind;
        float distance;
        int32_t ticks, preparation;
    } cases[] = {
        {"small arms over 100 m: 0.27 s", kWeaponNone, kWeaponClassNone, 100.0f, 10, 40},
        {"sniper rifle", 95, kWeaponClassSniperRifle, 370.0f, 40, 40},
        {"any shot takes at least 2 ticks", kWeaponNone, kWeaponClassNone, 1.0f, 2, 40},
        {"a mortar always takes 320 ticks", kMortar81, kWeaponClassMortar, 50.0f, 320, 0},
        {"a mortar far away too", kMortar81, kWeaponClassMortar, 2000.0f, 320, 0},
        {"flamethrower", kFlamethrower, kWeaponClassFlamethrower, 25.0f, 31, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t preparation = -1;
        float distance = 0.0f;
        EXPECT_EQ(firer->ShotFlightTicks(c.weapon, c.fireKind, kAmmoHe, &preparation, 100.0f + c.distance, 100.0f,
                                         firer->Elevation(), &distance),
                  c.ticks);
        EXPECT_EQ(preparation, c.preparation);
        EXPECT_FLOAT_EQ(distance, c.distance);
    }

    // Guns and rockets fly as the firing formulas say; a gun without the
    // slow-reload flag takes 0.55 s to fire, a rocket 0.2 s.
    int32_t preparation = 0;
    const float flight = ProjectileFlight(kPak40, kAmmoAp, 800.0f, nullptr);
    EXPECT_EQ(firer->ShotFlightTicks(kPak40, kWeaponClassGun, kAmmoAp, &preparation, 900.0f, 100.0f,
                                     firer->Elevation(), nullptr),
              static_cast<int32_t>(40.0f * flight));
    EXPECT_EQ(preparation, 22);
    firer->ShotFlightTicks(kBazooka, kWeaponClassRocketLauncher, kAmmoHeat, &preparation, 150.0f, 100.0f,
                           firer->Elevation(), nullptr);
    EXPECT_EQ(preparation, 8);

    // Artillery waits a random 0 to 12 s, one draw even when nobody asks.
    SetRandomSeed(77);
    const float expectedPreparation = RandomFraction() * 12.0f;
    SetRandomSeed(77);
    EXPECT_EQ(firer->ShotFlightTicks(37, kWeaponClassArtillery, kAmmoHe, &preparation, 900.0f, 100.0f, 0.0f,
                                     nullptr),
              80);
    EXPECT_EQ(preparation, static_cast<int32_t>(40.0f * expectedPreparation));
    SetRandomSeed(77);
    firer->ShotFlightTicks(37, kWeaponClassArtillery, kAmmoHe, nullptr, 900.0f, 100.0f, 0.0f, nullptr);
    RandomFraction();
    const uint32_t afterOneDraw = GetRandomSeed();
    SetRandomSeed(77);
    RandomFraction();
    RandomFraction();
    EXPECT_EQ(afterOneDraw, GetRandomSeed());
}

TEST_F(HitChanceTest, SkillFactorsByLevel)
{
    TestUnit* unit = Firer(kPak40, kWeaponClassGun);
    struct Case {
        int32_t level;
        float aimError, experience;
    } cases[] = {
        {0, 2.0f, 0.8f}, {1, 1.4f, 0.9f}, {2, 1.0f, 1.0f}, {3, 0.83f, 1.1f},
        {4, 0.65f, 1.2f}, {5, 0.5f, 1.3f}, {6, 0.45f, 1.375f}, {8, 0.35f, 1.525f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        unit->experience = c.level;
        EXPECT_FLOAT_EQ(unit->AimErrorFactor(), c.aimError);
        EXPECT_FLOAT_EQ(unit->ExperienceFactor(10.0f, true), 10.0f * c.experience);
        EXPECT_FLOAT_EQ(unit->ExperienceFactor(10.0f, false), 10.0f * c.experience);
    }
    // The level the experience factor reads without skill includes the
    // computer's bonus for the computer's units.
    services.experienceBonus = 2;
    services.localSide = 0;
    unit->side = SideByte::kAllied;
    unit->experience = 2;
    EXPECT_FLOAT_EQ(unit->ExperienceFactor(1.0f, false), 1.2f);
}

TEST_F(HitChanceTest, RangingLevelRules)
{
    auto* tank = Target(100.0f, 100.0f, 0.0f, kShermanM4);  // stabilised
    auto* heavy = Target(100.0f, 100.0f, 0.0f, kTigerB, kForceGermanArmy);
    auto* casemate = Target(100.0f, 100.0f, 0.0f, kCasematePak40, kForceGermanArmy);
    TestUnit* infantry = Firer(kPak40, kWeaponClassGun);
    auto* vehicleTarget = Target(300.0f, 100.0f, 0.0f, kShermanM4);
    auto* soldiers = Firer(kWeaponNone, kWeaponClassNone);
    soldiers->x = 300.0f;

    struct Case {
        const char* what;
        Unit* firer;
        int16_t count;
        float firerSpeed;
        Unit* target;
        float targetSpeed;
        bool targetInPlay;
        int32_t fireKind;
        int32_t level;
    } cases[] = {
        {"1: moving, unstabilised", heavy, 3, 0.1f, vehicleTarget, 0.0f, true, 2, 1},
        {"1 does not hold at a count of 1", heavy, 1, 0.1f, vehicleTarget, 0.0f, true, 2, 1},
        {"1 does not hold standing", heavy, 3, 0.0f, vehicleTarget, 0.0f, true, 2, 3},
        {"2: rocket launcher", infantry, 3, 0.0f, vehicleTarget, 0.0f, true, 1, 1},
        {"3: mortar at a fast target", infantry, 4, 0.0f, vehicleTarget, 0.2f, true, 4, 1},
        {"3: mortar at a slow target", infantry, 4, 0.0f, vehicleTarget, 0.05f, true, 4, 2},
        {"4: moving, stabilised", tank, 4, 0.1f, vehicleTarget, 0.0f, true, 2, 2},
        {"4 needs a count above 2", tank, 2, 0.1f, vehicleTarget, 0.0f, true, 2, 2},
        {"5: a fast vehicle", infantry, 4, 0.0f, vehicleTarget, 0.2f, true, 2, 2},
        {"5 not for fast infantry: 6", infantry, 4, 0.0f, soldiers, 0.2f, true, 2, 3},
        {"6: a slow mover", infantry, 4, 0.0f, vehicleTarget, 0.05f, true, 2, 3},
        {"7: out of play, low count", infantry, 1, 0.0f, vehicleTarget, 0.0f, false, 2, 2},
        {"7: out of play, high count", infantry, 3, 0.0f, vehicleTarget, 0.0f, false, 2, 3},
        {"8: the count", infantry, 3, 0.0f, vehicleTarget, 0.0f, true, 2, 3},
        {"8 without a target", infantry, 2, 0.0f, nullptr, 0.0f, true, 2, 2},
        {"a casemate has at least 1", casemate, 0, 0.0f, vehicleTarget, 0.0f, true, 2, 1},
        {"other firers may have 0", heavy, 0, 0.0f, vehicleTarget, 0.0f, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.firer->rangingCount = c.count;
        c.firer->speed = c.firerSpeed;
        if (c.target != nullptr) {
            c.target->speed = c.targetSpeed;
            c.target->inPlay = c.targetInPlay;
        }
        EXPECT_EQ(c.firer->RangingLevel(c.target, c.fireKind), c.level);
    }

    // A target standing on a reference point of the other side is ranged
    // for guns and mortars, not for small arms or rockets.
    auto* reference = Add(new TestUnit(kUnitKindFortification));
    reference->typeIndex = 2;
    reference->side = SideByte::kGerman;
    reference->x = 310.0f;
    reference->y = 100.0f;
    vehicleTarget->speed = 0.0f;
    vehicleTarget->inPlay = true;
    infantry->speed = 0.0f;
    infantry->rangingCount = 1;
    EXPECT_EQ(infantry->RangingLevel(vehicleTarget, kWeaponClassGun), 4);
    EXPECT_EQ(infantry->RangingLevel(vehicleTarget, kWeaponClassMortar), 4);
    EXPECT_EQ(infantry->RangingLevel(vehicleTarget, kWeaponClassNone), 1);
    EXPECT_EQ(infantry->RangingLevel(vehicleTarget, kWeaponClassRocketLauncher), 1);
    // A reference point of the target's own side does nothing.
    reference->side = SideByte::kAllied;
    EXPECT_EQ(infantry->RangingLevel(vehicleTarget, kWeaponClassGun), 1);
}

TEST_F(HitChanceTest, RangeLimits)
{
    struct Case {
        const char* what;
        int32_t unitKind, weapon, weaponClass, itemMode;
        float distance;
        bool allowed;
    } cases[] = {
        {"the maximum range is allowed", kUnitKindInfantry, kBazooka, 1, 0, 150.0f, true},
        {"0.1 m over gives 0", kUnitKindInfantry, kBazooka, 1, 0, 150.1f, false},
        {"a vehicle's gun at 7 m", kUnitKindVehicle, kPak40, 2, 0, 7.0f, false},
        {"a vehicle's gun at 8 m", kUnitKindVehicle, kPak40, 2, 0, 8.0f, true},
        {"the same gun on foot at 7 m", kUnitKindInfantry, kPak40, 2, 0, 7.0f, true},
        {"an item from a vehicle at 7 m", kUnitKindVehicle, kPak40, 2, 1, 7.0f, true},
        {"a mortar's own minimum range", kUnitKindInfantry, kMortar81, 4, 0, 89.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnit* firer = Firer(c.weapon, c.weaponClass, c.unitKind);
        Vehicle* target = Target(100.0f + c.distance, 100.0f, 180.0f);
        firer->target = target;
        const float chance = firer->HitChance(kAmmoAp, 4, target, 0, c.itemMode);
        if (c.allowed)
            EXPECT_GT(chance, 0.0f);
        else
            EXPECT_EQ(chance, 0.0f);
    }
}

// Expected values computed from the stated inputs outside the code, with the
// formula in double precision.
TEST_F(HitChanceTest, WorkedShots)
{
    struct Case {
        const char* what;
        int32_t unitKind, weapon, weaponClass;
        float targetHeading;  // the target stands 400 m east of the firer
        int16_t rangingCount;
        int32_t flightTicks;
        float targetSpeed, firerSpeed, stress;
        bool movedWhileAiming, night;
        double expected;
    } cases[] = {
        // S 0.88 x 1.5, range 400 x 6.5, r 0.4 s.
        {"gun at a tank head-on", 0, kPak40, 2, 180.0f, 0, 16, 0, 0, 0, false, false, 0.6090386717980216},
        // S 0.88 x 2.5, ranging level 2: range 400 x 2.5.
        {"broadside", 0, kPak40, 2, 90.0f, 2, 16, 0, 0, 0, false, false, 0.9272874569060701},
        {"tail-on is head-on", 0, kPak40, 2, 0.0f, 0, 16, 0, 0, 0, false, false, 0.6090386717980216},
        // 30 degrees off the nose: facing 2.0 + 15 x 0.025.
        {"30 degrees off", 0, kPak40, 2, 150.0f, 2, 16, 0, 0, 0, false, false, 0.9202449818027599},
        // r 1.5 s: the angle halved, then exp(-((1.0 / 1.82)^1.2)).
        {"at night, long flight", 0, kPak40, 2, 90.0f, 2, 60, 0, 0, 0, false, true, 0.6824455947923596},
        // The moving firer drops to ranging level 1 (range x 4); target 4 m/s:
        // x 10 / (10 + 1.2 x 4 x 0.6); firer 2 m/s: x 10 / (10 + 6 x 2 x 0.5).
        {"both moving", 0, kPak40, 2, 90.0f, 2, 16, 0.1f, 0.05f, 0, false, false, 0.4116736476718263},
        // Standing, but it moved while aiming: 4 m/s.
        {"moved while aiming", 0, kPak40, 2, 90.0f, 2, 16, 0, 0, 0, true, false, 0.4214942985936682},
        // r 0.5: exp(-0.5556 x 0.5^1.8) x (1 - 0.005 x 20) x sqrt(0.88).
        {"rocket launcher", 0, kBazooka, 1, 90.0f, 0, 20, 0, 0, 20, false, false, 0.7197643566854972},
        // An aircraft's cannon: head-on as above, then 1 - (1 - P)^3; its
        // own speed does not count.
        {"aircraft cannon", 3, kAircraftCannon, 3, 180.0f, 0, 16, 0, 2.0f, 0, false, false, 0.940241263795287},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnit* firer = Firer(c.weapon, c.weaponClass, c.unitKind);
        const float distance = c.weapon == kBazooka ? 100.0f : 400.0f;
        Vehicle* target = Target(100.0f + distance, 100.0f, c.targetHeading);
        firer->target = target;
        firer->rangingCount = c.rangingCount;
        firer->speed = c.firerSpeed;
        firer->stress = c.stress;
        firer->movedWhileAiming = c.movedWhileAiming;
        target->speed = c.targetSpeed;
        services.light = c.night ? 2 : 0;
        const float chance = firer->HitChance(kAmmoAp, c.flightTicks, target, 0, 0);
        EXPECT_NEAR(chance, c.expected, 1e-5 * c.expected);
    }
}

TEST_F(HitChanceTest, WorkedExamplesOfTheRules)
{
    Vehicle* target = Target(500.0f, 100.0f, 90.0f);

    // A rapid-fire gun scores 1 - (1 - p)^3 of the single shot.
    TestUnit* single = Firer(kPak40, kWeaponClassGun);
    TestUnit* rapid = Firer(kPak40, kWeaponClassRapidFireGun);
    single->target = rapid->target = target;
    const float p = single->HitChance(kAmmoAp, 16, target, 0, 0);
    EXPECT_NEAR(rapid->HitChance(kAmmoAp, 16, target, 0, 0), 1.0 - std::pow(1.0 - p, 3.0), 1e-6);
    EXPECT_NEAR(1.0 - std::pow(1.0 - 0.5, 3.0), 0.875, 1e-12);

    // An anti-tank item aims as at 100 m wherever the target is.
    TestUnit* team = Firer(kPak40, kWeaponClassGun);
    Vehicle* nearTarget = Target(130.0f, 100.0f, 90.0f);
    Vehicle* farTarget = Target(270.0f, 100.0f, 90.0f);
    const float nearChance = team->HitChance(kAmmoAp, 10, nearTarget, 0, 1);
    EXPECT_GT(nearChance, 0.0f);
    EXPECT_FLOAT_EQ(team->HitChance(kAmmoAp, 10, farTarget, 0, 1), nearChance);
    EXPECT_FLOAT_EQ(team->HitChance(kAmmoAp, 10, nearTarget, 0, 2), nearChance);
    // (the second item reaches 100 m only)
    EXPECT_EQ(team->HitChance(kAmmoAp, 10, farTarget, 0, 2), 0.0f);
    // ... but the flight time still counts.
    EXPECT_LT(team->HitChance(kAmmoAp, 60, nearTarget, 0, 1), nearChance);

    // A rocket team firing its second weapon aims worse.
    TestUnit* rocket = Firer(kPanzerschreck, kWeaponClassRocketLauncher);
    Vehicle* close = Target(110.0f, 100.0f, 90.0f);
    rocket->target = close;
    const float calm = rocket->HitChance(kAmmoHeat, 40, close, 0, 0);
    ASSERT_LT(calm, 0.7f);
    rocket->secondaryWeapon = true;
    EXPECT_FLOAT_EQ(rocket->HitChance(kAmmoHeat, 40, close, 0, 0), calm * 0.75f);
    rocket->secondaryWeapon = false;
    // Weapon flag bit 2 (no backblast) changes nothing here.
    TestUnit* piat = Firer(kPiat, kWeaponClassRocketLauncher);
    piat->target = close;
    EXPECT_FLOAT_EQ(piat->HitChance(kAmmoHeat, 40, close, 0, 0), calm);
}

TEST_F(HitChanceTest, ARocketFromAPoorShotIsCapped)
{
    // A large target close by: the chance would pass 1 without the cap of
    // 0.85 + 0.05 x 0.7^2.
    SetFloat(dblayout::kTableVehicles, kShermanM4, kSilhouetteOffset, 4.0f);
    ASSERT_TRUE(Reload());
    TestUnit* rocket = Firer(kBazooka, kWeaponClassRocketLauncher);
    rocket->experience = 0;
    Vehicle* target = Target(110.0f, 100.0f, 0.0f);
    rocket->target = target;
    EXPECT_FLOAT_EQ(rocket->HitChance(kAmmoHeat, 2, target, 0, 0), 0.8745f);
    rocket->experience = 5;
    EXPECT_FLOAT_EQ(rocket->HitChance(kAmmoHeat, 2, target, 0, 0), 0.85f + 0.05f * 1.4f * 1.4f);
}

TEST_F(HitChanceTest, NothingSeenNothingHit)
{
    TestUnit* firer = Firer(kPak40, kWeaponClassGun);
    Vehicle* target = Target(500.0f, 100.0f, 90.0f);
    firer->target = target;
    EXPECT_GT(firer->HitChance(kAmmoAp, 16, target, 0, 0), 0.0f);
    // Without a map nothing is seen.
    services.map = nullptr;
    EXPECT_EQ(firer->HitChance(kAmmoAp, 16, target, 0, 0), 0.0f);
    // Only vehicles are targets of this rule.
    TestUnit* soldiers = Firer(kWeaponNone, kWeaponClassNone);
    EXPECT_EQ(firer->HitChance(kAmmoAp, 16, soldiers, 0, 0), 0.0f);
}

TEST_F(HitChanceTest, TheRollDrawsOnceAgainstTheChance)
{
    TestUnit* firer = Firer(kPak40, kWeaponClassGun);
    Vehicle* target = Target(500.0f, 100.0f, 90.0f);
    firer->target = target;
    const float chance = firer->HitChance(kAmmoAp, 16, target, 0, 0);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        const bool expected = RandomFraction() < chance;
        const uint32_t after = GetRandomSeed();
        SetRandomSeed(seed);
        float written = -1.0f;
        EXPECT_EQ(firer->RollToHit(kAmmoAp, 16, &written), expected);
        EXPECT_FLOAT_EQ(written, chance);
        EXPECT_EQ(GetRandomSeed(), after);
    }
}
