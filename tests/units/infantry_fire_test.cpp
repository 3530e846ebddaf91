#include <cmath>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;
namespace dbw = dblayout::weapon;

namespace {

constexpr int32_t kHeavyMgTeam = 12;     // .50 M2, fire kind 2, speed class 2
constexpr int32_t kObserverWeapon = 87;
constexpr int32_t kBankLevel = 5;

}  // namespace

class InfantryFireTest : public UnitFixture {
protected:
    Infantry* Make(int32_t type, int32_t force = kUsForce, int32_t experience = 3)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, experience)));
    }
    TestUnit* Target(float px, float py)
    {
        auto* unit = Add(new TestUnit());
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->side = SideByte::kGerman;
        return unit;
    }
};

TEST_F(InfantryFireTest, AimTimes)
{
    Infantry* mortar = Make(kMortarTeam);
    EXPECT_FLOAT_EQ(mortar->AimTime(false, false), 6.0f);  // not yet ranged
    EXPECT_FLOAT_EQ(mortar->AimTime(false, true), 2.5f);
    mortar->rangingCount = 1;
    EXPECT_FLOAT_EQ(mortar->AimTime(false, false), 2.5f);
    mortar->stress = 100.0f;
    EXPECT_FLOAT_EQ(mortar->AimTime(false, false), 5.0f);

    Infantry* launcher = Make(kBazookaTeam);
    EXPECT_FLOAT_EQ(launcher->AimTime(false, false), 4.5f);
    launcher->rangingCount = 3;
    EXPECT_FLOAT_EQ(launcher->AimTime(false, true), 4.5f);

    Infantry* squad = Make(kRifleSquad);
    EXPECT_FLOAT_EQ(squad->AimTime(false, false), 0.1f);
    squad->turnRate = 5.0f;
    squad->waypointCount = 1;
    EXPECT_FLOAT_EQ(squad->AimTime(false, false), 0.2f);

    // The random factor lies in [0.8, 1.2).
    for (int32_t i = 0; i < 50; ++i) {
        const float t = mortar->AimTime(true, false);
        EXPECT_GE(t, 5.0f * 0.8f);
        EXPECT_LT(t, 5.0f * 1.2f);
    }
}

TEST_F(InfantryFireTest, ObserverAimTimeByDelayClassAndExperience)
{
    SetInt(dblayout::kTableWeapons, kObserverWeapon, dbw::kAimingClass, 2, 0);
    ASSERT_TRUE(Reload());
    Infantry* green = Make(kObserver105, kUsForce, 0);
    green->stress = 150.0f;  // observers ignore it
    EXPECT_FLOAT_EQ(green->AimTime(false, false), 480.0f);

    SetInt(dblayout::kTableWeapons, kObserverWeapon, dbw::kFireClass, 2, 2);
    ASSERT_TRUE(Reload());
    Infantry* veteran = Make(kObserver105, kUsForce, 8);
    EXPECT_FLOAT_EQ(veteran->AimTime(false, false), 54.0f);
}

TEST_F(InfantryFireTest, ReloadTimes)
{
    // Small arms: the fire interval, scaled by stress.
    Infantry* squad = Make(kRifleSquad);
    EXPECT_FLOAT_EQ(squad->ReloadTime(false, false), 6.0f);
    squad->stress = 50.0f;
    EXPECT_FLOAT_EQ(squad->ReloadTime(false, false), 6.0f * 1.6f);

    // A team with nothing to fire waits at least 39 s, 31.2 s after the
    // random factor.
    Infantry* unarmed = Make(kRifleSquad);
    unarmed->ammunition[kAmmoHe] = 0;
    EXPECT_TRUE(unarmed->IsUnarmed());
    EXPECT_TRUE(unarmed->HasAmmunition());
    EXPECT_EQ(unarmed->ChooseAmmunition(nullptr, false), kAmmoHe);
    EXPECT_FLOAT_EQ(unarmed->ReloadTime(false, false), 39.0f);
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_GE(unarmed->ReloadTime(true, false), 31.2f);

    // A gun crew that lost men reloads slower by sqrt((men + 1) / left); a
    // portable weapon only when down to its last man.
    Infantry* gun = Make(kHeavyAntiTankGun);  // 7 men, speed class 1
    const float full = gun->ReloadTime(false, false);
    gun->casualties = 3;
    EXPECT_NEAR(gun->ReloadTime(false, false), full * std::sqrt(8.0f / 4.0f), 1e-4f);
    Infantry* mortar = Make(kMortarTeam);  // 4 men, portable
    const float mortarFull = mortar->ReloadTime(false, false);
    mortar->casualties = 2;
    EXPECT_FLOAT_EQ(mortar->ReloadTime(false, false), mortarFull);
    mortar->casualties = 3;
    EXPECT_FLOAT_EQ(mortar->ReloadTime(false, false), 2.0f * mortarFull);
}

TEST_F(InfantryFireTest, FireRateFactorByDistance)
{
    Infantry* squad = Make(kRifleSquad);
    EXPECT_FLOAT_EQ(squad->FireRateFactor(), 1.0f);  // no target
    const struct {
        float distance, factor;
    } cases[] = {{0.5f, 0.25002f}, {10.0f, 0.25002f}, {119.99f, 1.00015f}, {120.0f, 1.0f}, {500.0f, 1.0f}};
    for (const auto& c : cases) {
        squad->target = Target(c.distance, 0.0f);
        EXPECT_NEAR(squad->FireRateFactor(), c.factor, 1e-5f) << c.distance;
    }
    // The small-arms interval follows it while a target is set.
    squad->target = Target(10.0f, 0.0f);
    EXPECT_NEAR(squad->ReloadTime(false, false), 6.0f * 0.25002f, 1e-5f);
    EXPECT_FLOAT_EQ(squad->ReloadTime(false, true), 6.0f);
}

// The team running in the open is looked at from the ground the firer
// stands on, not from the floor it fires from: a bank that hides the runner
// from the street leaves the rate as the distance gives it.
TEST_F(InfantryFireTest, FireRateAtARunnerIsJudgedFromTheGround)
{
    for (const int32_t bank : {2, kBankLevel}) {
        SCOPED_TRACE(bank);
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        for (int32_t y = 0; y < 10; ++y)
            b.Level(4, y, bank);
        UseMap(b);
        Infantry* squad = Make(kRifleSquad);
        squad->x = 30.0f;
        squad->y = 100.0f;
        Infantry* runner = Make(kGermanRifleSquad, kGermanForce);
        runner->x = 180.0f;
        runner->y = 100.0f;
        runner->moveMode = kMoveRun;
        runner->speed = 0.05f;
        squad->target = runner;
        const float level = squad->FireRateFactor();
        squad->heightAboveGround = 2.0f;
        const float upstairs = squad->FireRateFactor();
        if (bank == 2) {
            // In the open the runner's exposure speeds the fire up, from
            // either floor.
            EXPECT_LT(level, 0.75f);
            EXPECT_LT(upstairs, 0.75f);
        } else {
            EXPECT_EQ(level, 1.0f);
            EXPECT_EQ(upstairs, 1.0f);
        }
        squad->inPlay = runner->inPlay = false;
    }
}

TEST_F(InfantryFireTest, FirepowerWhileMovingAndByMode)
{
    Infantry* team = Make(kMachineGunTeam);
    const float raw = team->FirepowerAtRange(100.0f, nullptr, 1, false);
    EXPECT_GT(raw, 0.0f);
    team->speed = 0.5f;
    EXPECT_EQ(team->FirepowerAtRange(100.0f, nullptr, 0, false), 0.0f);
    EXPECT_EQ(team->FirepowerAtRange(100.0f, nullptr, 1, false), raw);
    team->speed = 0.0f;
    const struct {
        int32_t mode, moveState;
    } cases[] = {{kMoveNone, 0}, {kMoveFast, 1}, {kMoveRun, 2}, {kMoveSneak, -1}, {kMoveCrawl, -1},
                 {kMoveStayHidden, -1}};
    for (const auto& c : cases) {
        team->moveMode = c.mode;
        int32_t kind = -1;
        const float f = team->FirepowerAtRange(100.0f, &kind, 0, false);
        if (c.moveState < 0) {
            EXPECT_EQ(f, 0.0f) << c.mode;
            continue;
        }
        // One gunner (id 17) and four carbines (id 3).
        const float expected = (4.0f * SmallArmsFirepowerAtRange(3, 100.0f, c.moveState) +
                                1.0f * SmallArmsFirepowerAtRange(17, 100.0f, c.moveState)) *
                               5.0f / 60.0f;
        EXPECT_NEAR(f, expected, 1e-4f * expected) << c.mode;
        // The kind is the machine gun's while it can fire at all.
        EXPECT_EQ(kind, SmallArmsFirepowerAtRange(17, 100.0f, c.moveState) > 0.0f ? 1 : 0) << c.mode;
    }
}

TEST_F(InfantryFireTest, DefendersLongRangeBonus)
{
    Infantry* team = Make(kHeavyMgTeam);  // speed class 2, fire kind 2
    auto ratio = [&](float range) {
        services.attacker = 1;  // the unit's own side attacks: no bonus
        const float base = team->FirepowerAtRange(range, nullptr, 0, false);
        services.attacker = 0;
        const float bonus = team->FirepowerAtRange(range, nullptr, 0, false);
        return base > 0.0f ? bonus / base : -1.0f;
    };
    EXPECT_NEAR(ratio(301.0f), 1.0030f, 1e-4f);
    EXPECT_NEAR(ratio(1500.0f), 1.3946f, 1e-4f);
    EXPECT_FLOAT_EQ(ratio(1600.0f), 1.4f);
    EXPECT_FLOAT_EQ(ratio(300.0f), 1.0f);
    team->hasMoved = true;
    EXPECT_FLOAT_EQ(ratio(800.0f), 1.0f);
    // Fire kind 0 never gets it.
    Infantry* squad = Make(kRifleSquad);
    services.attacker = 2;
    const float withoutAttacker = squad->FirepowerAtRange(400.0f, nullptr, 0, false);
    services.attacker = 1;
    EXPECT_EQ(squad->FirepowerAtRange(400.0f, nullptr, 0, false), withoutAttacker);
}

TEST_F(InfantryFireTest, WeaponRangeBounds)
{
    // A squad of speed class 3 fires on the move only close in.
    SetInt(dblayout::kTableInfantry, kRifleSquad, dbi::kSpeedClass, 4, 3);
    ASSERT_TRUE(Reload());
    Infantry* squad = Make(kRifleSquad);
    squad->speed = 0.4f;
    EXPECT_TRUE(squad->IsInWeaponRange(40.0f, true, 1.0f));
    EXPECT_FALSE(squad->IsInWeaponRange(40.1f, true, 1.0f));
    Infantry* team = Make(kMachineGunTeam);
    team->speed = 0.4f;
    EXPECT_TRUE(team->IsInWeaponRange(0.0f, true, 1.0f));
    EXPECT_FALSE(team->IsInWeaponRange(0.1f, true, 1.0f));
    team->speed = 0.0f;
    EXPECT_TRUE(team->IsInWeaponRange(500.0f, true, 1.0f));

    // A crewed weapon: both bounds accepted, only the upper one scaled.
    Infantry* mortar = Make(kMortarTeam);  // 70 to 1,800 m
    EXPECT_FALSE(mortar->IsInWeaponRange(69.9f, false, 1.5f));
    EXPECT_TRUE(mortar->IsInWeaponRange(70.0f, false, 1.0f));
    EXPECT_TRUE(mortar->IsInWeaponRange(1800.0f, false, 1.0f));
    EXPECT_FALSE(mortar->IsInWeaponRange(1800.1f, false, 1.0f));
    EXPECT_TRUE(mortar->IsInWeaponRange(2700.0f, false, 1.5f));

    // No men left on any per-man weapon: no reach at all.
    for (uint8_t& men : squad->menByWeapon)
        men = 0;
    squad->speed = 0.0f;
    EXPECT_TRUE(squad->IsInWeaponRange(0.0f, false, 1.0f));
    EXPECT_FALSE(squad->IsInWeaponRange(1.0f, false, 1.0f));
}

TEST_F(InfantryFireTest, WeaponsAsReported)
{
    Infantry* squad = Make(kRifleSquad);
    int32_t id = -1, cls = -1;
    EXPECT_EQ(squad->GetWeapon(0, &id, &cls), 0);  // rifles: kind 0
    EXPECT_EQ(id, kWeaponNone);
    EXPECT_EQ(cls, kWeaponClassNone);
    EXPECT_EQ(Make(kHeavyMgTeam)->GetWeapon(0, nullptr, nullptr), 2);
    squad->secondaryWeapon = true;  // firing an anti-tank item
    EXPECT_EQ(squad->GetWeapon(0, &id, &cls), 0);
    EXPECT_EQ(id, squad->antiTankItemKind);
    EXPECT_EQ(cls, kWeaponClassRocketLauncher);
    EXPECT_EQ(squad->ChooseAmmunition(nullptr, true), kAmmoHeat);

    EXPECT_TRUE(Make(kBazookaTeam)->HasAntiArmourWeapon());
    EXPECT_TRUE(Make(kAntiTankGun)->HasAntiArmourWeapon());
    EXPECT_FALSE(Make(kMortarTeam)->HasAntiArmourWeapon());
    EXPECT_FALSE(Make(kRifleSquad)->HasAntiArmourWeapon());

    const struct {
        int32_t type;
        bool crewed, portable, launcher;
    } cases[] = {
        {kRifleSquad, false, false, false}, {kMachineGunTeam, true, true, false},  // figure kind 3
        {kBazookaTeam, true, true, true},   {kMortarTeam, true, true, false},
        {kAntiTankGun, true, true, false},  {kObserver105, false, false, false},
    };
    for (const auto& c : cases) {
        bool portable = false, launcher = false;
        EXPECT_EQ(Make(c.type)->CrewedWeaponTraits(&portable, &launcher), c.crewed) << c.type;
        EXPECT_EQ(portable, c.portable) << c.type;
        EXPECT_EQ(launcher, c.launcher) << c.type;
    }
}

TEST_F(InfantryFireTest, SmokeAndKeptAmmunition)
{
    Infantry* observer = Make(kObserver105);
    observer->areaFireVariant = true;
    observer->ammunition[kAmmoSmoke] = 0;
    observer->ammunition[kAmmoHe] = 4;
    EXPECT_EQ(observer->ChooseAmmunition(nullptr, true), kAmmoSmoke);
    observer->ammunition[kAmmoHe] = 0;
    EXPECT_EQ(observer->ChooseAmmunition(nullptr, true), kAmmoNone);

    Infantry* gun = Make(kAntiTankGun);
    TestUnit* tank = Target(300.0f, 0.0f);
    gun->target = tank;
    gun->ammunitionKind = kAmmoHe;
    gun->ammunition[kAmmoHe] = 5;
    EXPECT_EQ(gun->ChooseAmmunition(tank, false), kAmmoHe);  // keeps what it fires
    gun->ammunition[kAmmoHe] = 0;
    EXPECT_NE(gun->ChooseAmmunition(tank, false), kAmmoHe);
}

TEST_F(InfantryFireTest, FigureCountsAndWeaponKinds)
{
    Infantry* squad = Make(kRifleSquad);  // 12 men
    const struct {
        int32_t casualties, level, figures;
    } cases[] = {
        {0, 4, 3}, {3, 4, 3},  // 75 %
        {4, 4, 2},             // 67 %, 8 men
        {8, 4, 2},             // 4 men
        {9, 4, 1},             // 3 men
        {0, 2, 1},             // not identified
    };
    for (const auto& c : cases) {
        squad->casualties = c.casualties;
        EXPECT_EQ(squad->FigureCountAtLevel(c.level), c.figures) << c.casualties << " at " << c.level;
    }
    EXPECT_EQ(Make(kMachineGunTeam)->FigureCountAtLevel(4), 1);

    // A gun whose crew has left it stands empty.
    Infantry* gun = Make(kAntiTankGun);
    gun->inPlay = false;
    EXPECT_EQ(gun->FigureCountAtLevel(4), 1);
    Infantry* crew = Make(kMachineGunTeam);
    crew->housing = gun;
    EXPECT_EQ(gun->FigureCountAtLevel(4), 0);

    // Figure weapon kinds 8, 8, 8 of the gun crew; 0, 2, 1 of the squad.
    Infantry* manned = Make(kAntiTankGun);
    const struct {
        int32_t level, gunKind, squadKind;
    } kinds[] = {{4, 8, 2}, {3, 7, 0}, {2, 7, 0}, {1, 7, 0}, {0, 7, 2}};
    for (const auto& c : kinds) {
        EXPECT_EQ(manned->FigureWeaponKindAtLevel(1, c.level), c.gunKind) << c.level;
        EXPECT_EQ(squad->FigureWeaponKindAtLevel(1, c.level), c.squadKind) << c.level;
    }
    Infantry* heavy = Make(kHeavyMgTeam);  // fire kind 2: shown at level 3
    EXPECT_EQ(heavy->FigureWeaponKindAtLevel(0, 3), 3);
}

TEST_F(InfantryFireTest, GunsFacingTheRearOfTheirCarrier)
{
    Infantry* gun = Make(kAntiTankGun);  // weapon 45
    EXPECT_TRUE(gun->FacesRearWhenCarried());
    SetInt(dblayout::kTableWeapons, 45, dbw::kFlags, 2, 0x11);
    ASSERT_TRUE(Reload());
    EXPECT_FALSE(gun->FacesRearWhenCarried());
    SetInt(dblayout::kTableWeapons, 45, dbw::kFlags, 2, 0x01);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(gun->FacesRearWhenCarried());
    EXPECT_FALSE(Make(kMortarTeam)->FacesRearWhenCarried());
}

TEST_F(InfantryFireTest, WeaponAnimationTable)
{
    EXPECT_EQ(AnimationVariantCount(0, 4), 18);
    EXPECT_EQ(AnimationBaseDuration(0, 4, 17), 140);
    EXPECT_EQ(AnimationVariantCount(1, 3), 16);
    EXPECT_EQ(AnimationBaseDuration(1, 3, 0), 400);
    EXPECT_EQ(AnimationBaseDuration(1, 3, 14), 100);
    EXPECT_EQ(AnimationBaseDuration(1, 3, 15), 1999);
    EXPECT_EQ(AnimationVariantCount(9, 6), 2);  // fewer than pattern 3 has
    EXPECT_EQ(AnimationVariantCount(10, 6), 3);
    EXPECT_EQ(AnimationBaseDuration(11, 6, 3), 2400);
    EXPECT_EQ(AnimationBaseDuration(0, 9, 2), 9999);
    for (int32_t a = 0; a < 10; ++a) {
        EXPECT_EQ(AnimationVariantCount(14, a), 2);
        EXPECT_EQ(AnimationBaseDuration(14, a, 1), 100);
    }
    // Outside the table: kind 0, activity 0.
    EXPECT_EQ(AnimationVariantCount(40, -3), 8);
}

// The figures' stances by kind and activity: standing, kneeling, on the
// belly, on the back, hands up; a stride that changes from frame to frame.
TEST_F(InfantryFireTest, KeyPosesByKindAndActivity)
{
    constexpr int32_t kHip = 2, kSecondHip = 4, kSwing = 7, kSecondSwing = 11, kHeight = 18, kPitch = 19;
    struct Case {
        int32_t kind, activity;
        float height, pitch;
        const char* what;
    };
    const Case cases[] = {
        {0, 2, 0.0f, 0.0f, "a rifleman standing"},
        {0, 3, -39.0f, 0.0f, "a rifleman kneeling to fire"},
        {3, 3, -62.0f, -90.0f, "a machine gunner on his belly"},
        {0, 5, -62.0f, -90.0f, "a hidden rifleman"},
        {0, 7, -62.0f, -90.0f, "a crawling rifleman"},
        {14, 4, -61.0f, 90.0f, "a man out of play on his back"},
        {12, 2, 0.0f, 0.0f, "a man who surrendered"},
    };
    for (const Case& c : cases) {
        const float* pose = AnimationKeyPose(c.kind * 10 + c.activity, 0);
        EXPECT_EQ(pose[kHeight], c.height) << c.what;
        EXPECT_EQ(pose[kPitch], c.pitch) << c.what;
    }
    EXPECT_GT(AnimationKeyPose(120 + 2, 0)[kSwing], 150.0f);  // hands up
    EXPECT_GT(AnimationKeyPose(120 + 2, 0)[kSecondSwing], 150.0f);
    // A stride: the legs trade places half a cycle on; frames past the
    // row's count repeat it.
    const float* first = AnimationKeyPose(0, 0);
    const float* half = AnimationKeyPose(0, 4);
    EXPECT_GT(first[kHip], 0.0f);
    EXPECT_EQ(half[kHip], first[kSecondHip]);
    EXPECT_EQ(AnimationKeyPose(0, 8)[kHip], first[kHip]);
    for (int32_t row = 0; row < kAnimRows; ++row)
        for (int32_t frame = 0; frame < kAnimFrames; ++frame)
            for (int32_t j = 0; j < kAnimPoseValues; ++j)
                ASSERT_TRUE(std::fabs(AnimationKeyPose(row, frame)[j]) <= 180.0f) << row << " " << frame << " " << j;
}

TEST_F(InfantryFireTest, WeaponAnimationDraws)
{
    Infantry* squad = Make(kRifleSquad);  // figure kinds 0, 2, 1
    squad->weaponStates[0] = 4;
    for (int32_t i = 0; i < 40; ++i) {
        int32_t variant = -1, duration = -1, count = -1;
        const uint64_t before = RandomStepCount();
        squad->WeaponAnimation(0, variant, duration, count);
        EXPECT_EQ(RandomStepCount() - before, 4u);  // variant and duration
        EXPECT_EQ(count, 18);
        ASSERT_GE(variant, 0);
        ASSERT_LT(variant, 18);
        const int32_t t = AnimationBaseDuration(0, 4, variant);
        EXPECT_GE(duration, t / 5 + 2);
        EXPECT_LT(duration, t / 5 + 2 + 4 * t / 5);
    }
    // A zero duration makes no second draw.
    Infantry* gun = Make(kAntiTankGun);
    gun->weaponStates[2] = 8;  // kind 8, activity 8: pattern 12
    int32_t variant = -1, duration = -1, count = -1;
    const uint64_t before = RandomStepCount();
    gun->WeaponAnimation(2, variant, duration, count);
    EXPECT_EQ(RandomStepCount() - before, 2u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(duration, 2);
    // Out of play every figure uses kind 14.
    gun->inPlay = false;
    gun->WeaponAnimation(2, variant, duration, count);
    EXPECT_EQ(count, 2);
    EXPECT_GE(duration, 22);
    EXPECT_LT(duration, 102);
}

// The frames the view draws at moments of the wall clock come from the
// figures' own generator: however many there are, the battle's draws do not
// move. Placement, at a fixed point of a battle, still draws from the game's.
TEST_F(InfantryFireTest, FiguresAnimatedByTheViewLeaveTheBattlesDrawsAlone)
{
    FigureAnimationRandom().Seed(5);
    Infantry* squad = Make(kRifleSquad);
    EXPECT_EQ(FigureAnimationRandom().State(), 5u);
    EXPECT_NE(squad->weaponCounters[0], 0);  // placement started the one figure shown

    SetRandomSeed(77);
    const uint64_t steps = RandomStepCount();
    for (int32_t n = 0; n < 50; ++n) {
        // A figure with no frame running, as after a read, restarts at once.
        for (int32_t& end : squad->weaponCounters)
            end = 0;
        squad->UpdateAnimation();
        EXPECT_NE(squad->weaponCounters[0], 0);
    }
    // Figures left more than two seconds behind restart too.
    uint32_t now = 0xFFFFF000u;  // across the clock's wrap
    for (int32_t n = 0; n < 50; ++n) {
        now += 2500;
        squad->AnimateFigures(now, 16, &FigureAnimationRandom());
    }
    EXPECT_EQ(RandomStepCount(), steps);
    EXPECT_EQ(GetRandomSeed(), 77u);
    EXPECT_NE(FigureAnimationRandom().State(), 5u);

    // Without a generator of its own a restart draws from the game's.
    for (int32_t& end : squad->weaponCounters)
        end = 0;
    squad->AnimateFigures(now, 16, nullptr);
    EXPECT_EQ(RandomStepCount() - steps, 4u);
}
