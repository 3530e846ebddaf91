/*
 * Checks how a unit's load of rounds is split into ammunition kinds and topped up, and what
 * placing a unit or starting the next battle clears. The allocation tests write one weapon and one
 * team type into the database tables, reload them, make a team of that type and let it allocate.
 * The random generator is shared global state: expected counts are drawn from the same seed as the
 * unit's own, so the number and order of draws matter as much as the results. The reset tests fill
 * a unit with marked values and look at which survive.
 */
#include "unit_test_support.h"
#include "units/firing_formulas.h"

namespace dbi = dblayout::infantry;
namespace dbw = dblayout::weapon;

namespace {

constexpr int32_t kTeamType = 11;  // a machine-gun team whose weapon the tests set
constexpr int32_t kWeapon = 4;     // 3.7 cm PaK 36, its values set by the tests

}  // namespace

class AmmunitionTest : public UnitFixture {
protected:
    // The team type fires the weapon with the given load and mix 0.
    void Arm(int32_t load, int32_t ap, int32_t smoke, int32_t tungsten, int32_t roundKind, int32_t flags)
    {
        SetInt(dblayout::kTableInfantry, kTeamType, dbi::kWeapon, 4, kWeapon);
        SetInt(dblayout::kTableInfantry, kTeamType, dbi::kAmmunitionLoad, 2, load);
        SetInt(dblayout::kTableInfantry, kTeamType, dbi::kAmmunitionMix, 4, 0);
        SetInt(dblayout::kTableWeapons, kWeapon, dbw::kMixes, 1, ap);
        SetInt(dblayout::kTableWeapons, kWeapon, dbw::kMixes + 1, 1, smoke);
        SetInt(dblayout::kTableWeapons, kWeapon, dbw::kMixes + 4, 4, tungsten);
        SetInt(dblayout::kTableWeapons, kWeapon, dbw::kApRoundKind, 4, roundKind);
        SetInt(dblayout::kTableWeapons, kWeapon, dbw::kFlags, 2, flags);
        // A failed ASSERT returns from Arm alone; the calling test records the failure and runs
        // on.
        ASSERT_TRUE(Reload());
    }

    // Both sides get the same type and so the same weapon and load; side and force code are all
    // that differ. A new unit for each call keeps the counts of one case out of the next.
    TestUnit* Team(bool german)
    {
        auto* unit = Add(new TestUnit(kUnitKindInfantry));
        unit->typeIndex = kTeamType;
        unit->side = german ? SideByte::kGerman : SideByte::kAllied;
        unit->forceCode = german ? 6 : 3;
        return unit;
    }
};

// The draws in their order (AP spread, hollow-charge cap, smoke spread,
// tungsten) against counts worked out by hand from the same draws.
TEST_F(AmmunitionTest, AllocationCasesAndDrawOrder)
{
    // The date is written as year and month, so 4408 is August and 4409 September 1944. The load
    // is a number of rounds, and ap and smoke are percentages of it.
    struct Case {
        const char* what;
        int32_t load, ap, smoke, tungsten, roundKind, flags, date;
        bool german;
        std::function<void(int32_t (&)[5])> expect;  // draws in order, fills the counts
    };
    // Rounds half up: 47 percent of 40 is 18.8, plus 0.5 is 19.3, cut to 19.
    auto share = [](int32_t percent, int32_t load) { return static_cast<int32_t>(percent * 0.01 * load + 0.5); };
    const Case cases[] = {
        {"all armour piercing, no spread", 40, 100, 0, 0, 0, 0, 4406, false,
         [](int32_t (&c)[5]) { c[1] = 40; }},
        {"no armour piercing", 40, 0, 0, 0, 0, 0, 4406, false, [](int32_t (&c)[5]) { c[0] = 40; }},
        {"spread shares and German tungsten", 40, 50, 10, 4, 0, 0, 4406, true,
         [&](int32_t (&c)[5]) {
             // RandomInt(21) gives 0 to 20, so the share of 50 moves between 40 and 60 percent;
             // smoke moves by at most 5 around 10.
             const int32_t a = 50 + RandomInt(21) - 10;
             const int32_t s = 10 + RandomInt(11) - 5;
             int32_t k = RandomInt(9);
             c[1] = share(a, 40);
             c[4] = share(s, 40);
             // Tungsten is taken out of the armour-piercing rounds, so it may not exceed them.
             // With shares of 50 and 10 and a tungsten draw of 8, 20 rounds become 12 plus 8
             // tungsten, smoke takes 4 and high explosive the remaining 16.
             k = k > c[1] ? c[1] : k;
             c[2] = k;
             c[1] -= k;
             c[0] = 40 - c[1] - c[2] - c[4];
         }},
        {"hollow charge capped at 50..60", 200, 90, 0, 0, 5, 0, 4406, false,
         [&](int32_t (&c)[5]) {
             int32_t a = 90 + RandomInt(21) - 10;
             a = a > 99 ? 99 : a;
             // The cap is drawn before it is known whether it is needed; without the draw the
             // generator would end in a different state.
             const int32_t r = RandomInt(11) + 50;
             // A cap in rounds goes back into a whole percentage and is rounded again: for r = 55,
             // 100 * 55 / 200 cuts 27.5 to 27, and 27 percent of 200 is 54 rounds.
             if (share(a, 200) > r)
                 a = 100 * r / 200;
             c[3] = share(a, 200);
             c[0] = 200 - c[3];
         }},
        {"no high explosive before September 1944", 40, 0, 0, 0, 0, 2, 4408, false,
         [](int32_t (&c)[5]) { c[1] = 40; }},
        {"high explosive from September 1944", 40, 0, 0, 0, 0, 2, 4409, false, [](int32_t (&c)[5]) { c[0] = 40; }},
        {"shares past the load leave no negative count", 40, 99, 99, 0, 0, 0, 4406, false,
         [&](int32_t (&c)[5]) {
             int32_t a = 99 + RandomInt(21) - 10;
             a = a > 99 ? 99 : a;
             // Even the lowest draws, 89 and 94 percent, ask for 36 and 38 of 40 rounds. The
             // remainder would be -34, so high explosive is expected to stay 0 while the other two
             // keep their full counts.
             int32_t s = 99 + RandomInt(11) - 5;
             s = s > 99 ? 99 : s;
             c[1] = share(a, 40);
             c[4] = share(s, 40);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arm(c.load, c.ap, c.smoke, c.tungsten, c.roundKind, c.flags);
        services.date = c.date;
        TestUnit* unit = Team(c.german);
        int32_t expected[5] = {};
        SetRandomSeed(99);
        c.expect(expected);
        const uint32_t after = GetRandomSeed();
        SetRandomSeed(99);
        unit->AllocateAmmunition(unit->ammunition, nullptr, 0);
        // Equal end states show that the unit made as many draws as the calculation, even where a
        // draw did not change a count.
        EXPECT_EQ(GetRandomSeed(), after);
        for (int32_t k = 0; k < kAmmoKinds; ++k)
            EXPECT_EQ(unit->ammunition[k], expected[k]) << "kind " << k;
    }
}

TEST_F(AmmunitionTest, ObserversAndUnarmedTeamsCarryTheirLoadAsHighExplosive)
{
    Arm(12, 50, 10, 0, 0, 0);
    TestUnit* observer = Team(false);
    observer->observer = true;
    const uint32_t seed = GetRandomSeed();
    observer->AllocateAmmunition(observer->ammunition, nullptr, 0);
    EXPECT_EQ(observer->ammunition[kAmmoHe], 12);
    EXPECT_EQ(observer->ammunition[kAmmoAp] + observer->ammunition[kAmmoSmoke], 0);
    // An unchanged seed shows that no draw was made for the observer.
    EXPECT_EQ(GetRandomSeed(), seed);
}

TEST_F(AmmunitionTest, HollowChargeLoadsStayWithinTheCap)
{
    // The cap of 50..60 rounds turns into a share of the load: a whole
    // percentage of 300 rounds comes in steps of 3.
    Arm(300, 95, 0, 0, 5, 0);
    TestUnit* unit = Team(false);
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SetRandomSeed(seed);
        unit->AllocateAmmunition(unit->ammunition, nullptr, 0);
        // The lowest cap, 50, gives 100 * 50 / 300 = 16 percent and so 48 rounds; the highest, 60,
        // gives exactly 20 percent and 60 rounds.
        EXPECT_GE(unit->ammunition[kAmmoHeat], 48);
        EXPECT_LE(unit->ammunition[kAmmoHeat], 60);
        EXPECT_EQ(unit->ammunition[kAmmoAp], 0);
    }
}

TEST_F(AmmunitionTest, ResupplyTopsUpBySetting)
{
    Arm(90, 30, 10, 0, 0, 0);
    const struct {
        int32_t setting;
        int32_t most;  // at most this many rounds after one top-up from empty
    } cases[] = {{0, 90}, {1, 67}, {2, 49}, {3, 36}, {4, 22}, {5, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        TestUnit* unit = Team(false);
        services.resupply[static_cast<int32_t>(SideIndex::kAllied)] = c.setting;
        unit->ReplenishAmmunition();
        int32_t total = 0;
        for (int16_t count : unit->ammunition)
            total += count;
        EXPECT_LE(total, c.most);
        EXPECT_GT(total, 0);
        // Already at its goal: nothing more, and no draws.
        const uint32_t seed = GetRandomSeed();
        // 18 rounds in each of five kinds make the full 90, which reaches the goal of each
        // setting; the top-up must then stop before its first draw.
        for (int32_t k = 0; k < kAmmoKinds; ++k)
            unit->ammunition[k] = 90 / 5;
        unit->ReplenishAmmunition();
        EXPECT_EQ(GetRandomSeed(), seed);
    }
}

// Placing a unit and readying it for the next battle clear the same orders,
// targets, motion and countdowns. Beyond those, placing starts the unit
// afresh while the next battle keeps its damage, losses, height, ammunition
// choice and (immobile) what the enemy saw; the next battle alone clears the
// per-battle timers and flags, which a unit placed anew has never set.
TEST_F(AmmunitionTest, PlacingAndTheNextBattleClearTheSameOrdersAndCountdowns)
{
    TestUnit* other = Team(true);
    // Fields get values that a cleared unit does not have, mostly a different number each, so a
    // field that was skipped or mixed up shows in the checks.
    auto dirty = [other](TestUnit& u) {
        u.waypointCount = 3;
        u.target = other;
        u.pickedTarget = other;
        u.orderedTarget = other;
        u.areaFire = true;
        u.areaFireVariant = true;
        u.speed = 2.0f;
        u.turnRate = 3.0f;
        u.reloadCountdown = 4.0f;
        u.decisionCountdown = 5;
        u.countdown = 6;
        u.spottingCountdown = 7;
        u.spottingCycle = 8;
        u.pauseCount = 9;
        u.commandDelay = 10.0f;
        u.stress = 11.0f;
        u.rangingCount = 12;
        u.shownElsewhere = true;
        u.hiddenFlag = true;
        u.hiding = true;
        u.heightAboveGround = 13.0f;
        u.immobilised = true;
        u.casualties = 2;
        u.ammunitionKind = kAmmoSmoke;
        u.spotLevel = kSpotIdentified;
        u.inPlay = false;
        u.offMapState = 1;
        u.withdrawing = true;
        u.keepTarget = true;
        u.tickCounter = 14;
        u.lastMovingTick = 15;
        u.recentFire = 16;
        u.firingTimer = 17.0f;
    };
    // orderedTarget is not here because the two paths differ on it: placing keeps it, the next
    // battle clears it.
    auto expectShared = [](const TestUnit& u) {
        EXPECT_EQ(u.waypointCount, 0);
        EXPECT_EQ(u.target, nullptr);
        EXPECT_EQ(u.pickedTarget, nullptr);
        EXPECT_FALSE(u.areaFire);
        EXPECT_FALSE(u.areaFireVariant);
        EXPECT_EQ(u.speed, 0.0f);
        EXPECT_EQ(u.turnRate, 0.0f);
        EXPECT_EQ(u.reloadCountdown, 0.0f);
        EXPECT_EQ(u.decisionCountdown, 0);
        EXPECT_EQ(u.countdown, 0);
        EXPECT_EQ(u.spottingCountdown, 0);
        EXPECT_EQ(u.spottingCycle, 0);
        EXPECT_EQ(u.pauseCount, 0);
        EXPECT_EQ(u.commandDelay, 0.0f);
        EXPECT_EQ(u.stress, 0.0f);
        EXPECT_EQ(u.rangingCount, 0);
        EXPECT_FALSE(u.shownElsewhere);
        EXPECT_FALSE(u.hiddenFlag);
        EXPECT_FALSE(u.hiding);
    };

    TestUnit* placed = Team(false);
    dirty(*placed);
    placed->PlaceUnit(50.0f, 60.0f, 90.0f, 3, 2);
    {
        SCOPED_TRACE("placed");
        expectShared(*placed);
        EXPECT_EQ(placed->heightAboveGround, 0.0f);
        EXPECT_FALSE(placed->immobilised);
        EXPECT_EQ(placed->casualties, 0);
        EXPECT_EQ(placed->ammunitionKind, kAmmoHe);
        EXPECT_EQ(placed->spotLevel, kSpotNone);
        EXPECT_TRUE(placed->inPlay);
        EXPECT_EQ(placed->offMapState, 0);
        // From here on placing leaves the fields just as dirty set them; the next battle clears
        // these same seven.
        EXPECT_EQ(placed->orderedTarget, other);
        EXPECT_TRUE(placed->withdrawing);
        EXPECT_TRUE(placed->keepTarget);
        EXPECT_EQ(placed->tickCounter, 14);
        EXPECT_EQ(placed->lastMovingTick, 15);
        EXPECT_EQ(placed->recentFire, 16);
        EXPECT_EQ(placed->firingTimer, 17.0f);
    }

    TestUnit* carried = Team(false);
    // An immobilised vehicle keeps its spot level, while infantry would lose it; dirty sets the
    // flag and this line the kind.
    carried->kind = kUnitKindVehicle;
    dirty(*carried);
    carried->ResetForBattle();
    {
        SCOPED_TRACE("next battle");
        expectShared(*carried);
        EXPECT_EQ(carried->heightAboveGround, 13.0f);
        EXPECT_TRUE(carried->immobilised);
        EXPECT_EQ(carried->casualties, 2);
        EXPECT_EQ(carried->ammunitionKind, kAmmoSmoke);
        EXPECT_EQ(carried->spotLevel, kSpotIdentified);
        EXPECT_FALSE(carried->inPlay);
        EXPECT_EQ(carried->offMapState, 1);
        EXPECT_EQ(carried->orderedTarget, nullptr);
        EXPECT_FALSE(carried->withdrawing);
        EXPECT_FALSE(carried->keepTarget);
        EXPECT_EQ(carried->tickCounter, 0);
        EXPECT_EQ(carried->lastMovingTick, 0);
        EXPECT_EQ(carried->recentFire, 0);
        EXPECT_EQ(carried->firingTimer, 0.0f);
    }
}

TEST_F(AmmunitionTest, BattleResetsKeepAnImmobileGunSpotted)
{
    TestUnit* gun = Team(false);
    TestUnit* mobile = Team(false);
    gun->immobilised = true;
    for (TestUnit* unit : {gun, mobile}) {
        unit->spotLevel = kSpotIdentified;
        unit->casualties = 3;
        unit->stress = 120.0f;
        unit->waypointCount = 4;
        unit->target = mobile;
        unit->deadlineTick = 5;
        unit->weaponStates[1] = 7;
        unit->ResetForBattle();
        EXPECT_EQ(unit->casualtiesCounted, 3);
        EXPECT_EQ(unit->stress, 0.0f);
        EXPECT_EQ(unit->waypointCount, 0);
        EXPECT_EQ(unit->target, nullptr);
        EXPECT_EQ(unit->deadlineTick, 999999);
        EXPECT_EQ(unit->weaponStates[1], 2);
    }
    // A TestUnit has no gun: as infantry it loses its level either way.
    EXPECT_EQ(mobile->spotLevel, kSpotNone);
    // Still immobilised from above, the gun now counts as a vehicle, and the same reset leaves its
    // level alone.
    gun->kind = kUnitKindVehicle;
    gun->spotLevel = kSpotIdentified;
    gun->ResetForBattle();
    EXPECT_EQ(gun->spotLevel, kSpotIdentified);

    gun->side = SideByte::kGerman;
    gun->fanaticismState = 2;
    gun->ClearTargets();
    // The setup zone is set by side: 4 for the German unit, 1 for the Allied one.
    EXPECT_EQ(gun->setupZone, 4);
    EXPECT_EQ(gun->fanaticismState, 0);
    mobile->ClearTargets();
    EXPECT_EQ(mobile->setupZone, 1);
}
