// Spending rounds and laying the gun.
#include <gtest/gtest.h>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"

namespace {


// A unit that mans a gun.
class GunUnit : public TestUnit {
public:
    bool HasGun(bool flag) override
    {
        (void)flag;
        return true;
    }
    bool HasWeapon(int32_t mode) override
    {
        (void)mode;
        return armed;
    }
    bool armed = true;
};

}  // namespace

class AimingTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        services.battle = true;
        services.actionPhase = true;
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        UseMap(b);
    }

    GunUnit* Gun()
    {
        auto* gun = Add(new GunUnit);
        gun->x = 30.0f;
        gun->y = 100.0f;
        gun->inPlay = true;
        gun->forceCode = kForceGermanArmy;
        gun->side = SideByte::kGerman;
        gun->weaponId = kPak40;
        gun->weaponClass = kWeaponClassGun;
        gun->ammunition[kAmmoHe] = 20;
        gun->ammunitionKind = kAmmoHe;
        return gun;
    }
};

TEST_F(AimingTest, TheGunIsLaidOncePerAimingCycle)
{
    GunUnit* gun = Gun();
    for (int32_t targetKind : {kUnitKindInfantry, kUnitKindAircraft}) {
        SCOPED_TRACE(targetKind);
        auto* target = Add(new TestUnit(targetKind));
        target->x = 830.0f;
        target->y = 100.0f;
        target->inPlay = true;
        gun->target = target;
        gun->aimTime = 2.0f;
        int32_t laid = 0;
        float laidAt = 0.0f;
        while (gun->aimTime > 0.0f) {
            const float before = gun->aimTime;
            gun->elevationGoal = 999.0f;
            gun->ElevateGun();
            if (gun->elevationGoal != 999.0f) {
                ++laid;
                laidAt = before;
                EXPECT_GT(gun->elevationGoal, 0.0f);
                EXPECT_LE(gun->elevationGoal, 20.0f);
            }
            EXPECT_NEAR(gun->aimTime, before > 0.025f ? before - 0.025f : 0.0f, 1e-6);
        }
        EXPECT_EQ(laid, 1);
        const float laying = targetKind == kUnitKindAircraft ? 0.5f : 1.5f;
        EXPECT_GE(laidAt, laying);
        EXPECT_LT(laidAt, laying + 0.025f);
    }
    // Without a gun the aim time only runs down.
    TestUnit* rifles = Add(new TestUnit);
    rifles->aimTime = 1.51f;
    rifles->elevationGoal = 3.0f;
    rifles->ElevateGun();
    EXPECT_FLOAT_EQ(rifles->aimTime, 1.485f);
    EXPECT_FLOAT_EQ(rifles->elevationGoal, 3.0f);
}

TEST_F(AimingTest, SpendingRounds)
{
    // The observer's last round ends its fire.
    GunUnit* observer = Gun();
    observer->observer = true;
    for (int16_t& count : observer->ammunition)
        count = 0;
    observer->ammunition[kAmmoHe] = 1;
    observer->areaFire = true;
    gUnitStateChanged = false;
    observer->SpendAmmunition(kAmmoHe);
    EXPECT_FALSE(observer->areaFire);
    EXPECT_EQ(observer->target, nullptr);
    EXPECT_TRUE(gUnitStateChanged);
    // ... and with no round left of any kind, it stops reloading and aiming.
    EXPECT_FLOAT_EQ(observer->aimTime, 0.0f);
    EXPECT_FLOAT_EQ(observer->reloadCountdown, 0.0f);

    // A kind without rounds and kind 6 spend nothing.
    GunUnit* gun = Gun();
    gun->ammunition[kAmmoSmoke] = 0;
    gun->SpendAmmunition(kAmmoSmoke);
    gun->SpendAmmunition(kAmmoNone);
    EXPECT_EQ(gun->ammunition[kAmmoSmoke], 0);
    EXPECT_EQ(gun->ammunition[kAmmoHe], 20);

    // A team without a weapon 0 calls for ammunition as its rounds run low:
    // the call-out draws only then.
    gun->armed = false;
    gun->ammunition[kAmmoHe] = 12;
    SetRandomSeed(8);
    gun->SpendAmmunition(kAmmoHe);
    EXPECT_EQ(GetRandomSeed(), 8u);
    gun->SpendAmmunition(kAmmoHe);  // 10 left
    EXPECT_NE(GetRandomSeed(), 8u);
    // An armed gun does not call.
    gun->armed = true;
    SetRandomSeed(8);
    gun->SpendAmmunition(kAmmoHe);
    EXPECT_EQ(GetRandomSeed(), 8u);
    EXPECT_EQ(gun->ammunition[kAmmoHe], 9);
}
