/*
 * Checks what infantry gets back between battles: men through RecoverCasualties, items and charges
 * through ReplenishAmmunition. Results depend on random draws, so most checks repeat over a run of
 * fixed seeds and test bounds, which also makes a failure repeatable. Where the men of each weapon
 * matter, Lose takes them from the casualty count and the weapon entries together, and EntrySum is
 * then compared with MenRemaining to show that both still agree after recovery.
 */
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {


}  // namespace

class InfantryUpkeepTest : public UnitFixture {
protected:
    Infantry* Make(int32_t type, int32_t force = kUsForce)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
    }

    // Entries emptied from the last down, as a loss would.
    static void Lose(Infantry& unit, int32_t men)
    {
        // The full number is booked even if the entries run empty first, so ask for no more men
        // than the unit has.
        unit.casualties += men;
        for (int32_t i = kPerManEntries - 1; i >= 0 && men > 0; --i) {
            while (unit.menByWeapon[i] > 0 && men > 0) {
                --unit.menByWeapon[i];
                --men;
            }
        }
    }

    static int32_t EntrySum(const Infantry& unit)
    {
        int32_t sum = 0;
        for (uint8_t men : unit.menByWeapon)
            sum += men;
        return sum;
    }
};

TEST_F(InfantryUpkeepTest, RecoveredMenBetweenBattles)
{
    // Indexed by the men recovered, 0 to 2. The two ASSERT lines end the test before a value
    // outside that range could be used as an index.
    int32_t seen[3] = {};
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SetRandomSeed(seed);
        Infantry* squad = Make(kRifleSquad);
        Lose(*squad, 5);
        squad->RecoverCasualties(1);
        const int32_t back = 5 - squad->casualties;
        ASSERT_GE(back, 0);
        ASSERT_LE(back, 2);
        ++seen[back];
        EXPECT_EQ(EntrySum(*squad), squad->MenRemaining()) << seed;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[2], 0);

    // The second list recovers nobody at random.
    Infantry* squad = Make(kRifleSquad);
    // The same five losses as above, so an unchanged count of 5 comes from passing list 0 instead
    // of 1.
    Lose(*squad, 5);
    squad->RecoverCasualties(0);
    EXPECT_EQ(squad->casualties, 5);
    // Nor does a team out of play or inside a vehicle or gun.
    Infantry* housed = Make(kMachineGunTeam);
    Lose(*housed, 4);
    // A squad serves as the housing. List 1 is passed, which may return men at random, so the
    // housing alone has to stop the recovery.
    housed->housing = squad;
    housed->RecoverCasualties(1);
    EXPECT_EQ(housed->casualties, 4);
}

TEST_F(InfantryUpkeepTest, CrewedWeaponsGetTheirCrewBack)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        Infantry* team = Make(kMachineGunTeam);
        // Set directly, leaving the weapon entries full, since this test compares no entry sum.
        // List 0 recovers nobody at random, so the fall from 4 to 2 or less is the crew rule at
        // work.
        team->casualties = 4;
        team->RecoverCasualties(0);
        EXPECT_LE(team->casualties, 2) << seed;
        EXPECT_GE(team->MenRemaining(), 2) << seed;

        // A launcher keeps at most two casualties but is not filled to two.
        Infantry* bazooka = Make(kBazookaTeam);
        bazooka->casualties = 1;
        bazooka->RecoverCasualties(0);
        EXPECT_EQ(bazooka->casualties, 1) << seed;
    }
    // A one-man weapon that lost nobody gets nobody.
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kMen, 2, 1);
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kSmallArmsCount, 2, 1);
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kSmallArmsMen, 2, 1);
    ASSERT_TRUE(Reload());
    // Made after Reload, so that it is built from the changed table row.
    Infantry* single = Make(kMachineGunTeam);
    single->RecoverCasualties(1);
    EXPECT_EQ(single->casualties, 0);
}

TEST_F(InfantryUpkeepTest, SplitHalvesKeepTheirPartnersMenLost)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        Infantry* half = Make(kRifleSquad);
        Infantry* other = Make(kRifleSquad);
        half->splitPartner = other;
        other->splitPartner = half;
        Lose(*half, 7);  // six held by the partner, one lost
        half->RecoverCasualties(1);
        // The count may go from 7 to 6, but going lower would return men who are standing in the
        // other half.
        EXPECT_GE(half->casualties, 6) << seed;
        EXPECT_EQ(EntrySum(*half), half->MenRemaining()) << seed;
    }
}

TEST_F(InfantryUpkeepTest, ItemsAndChargesTopUp)
{
    services.resupply[1] = 0;  // 0.95
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        Infantry* airborne = Make(kAirborneSquad, kUsAirborne);
        airborne->antiTankItems = 3;  // as issued: kept, never raised
        airborne->charges = 2;
        airborne->ReplenishAmmunition();
        EXPECT_EQ(airborne->antiTankItems, 3);
        EXPECT_EQ(airborne->charges, 2);

        Infantry* engineers = Make(kEngineerSquad);
        engineers->antiTankItems = 0;
        engineers->charges = 0;
        engineers->ReplenishAmmunition();
        // Starting from zero, one call adds at most one of each.
        EXPECT_LE(engineers->antiTankItems, 1);
        EXPECT_LE(engineers->charges, 1);
    }
    // At the best setting charges nearly always come back.
    int32_t charged = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        Infantry* engineers = Make(kEngineerSquad);
        engineers->charges = 0;
        engineers->ReplenishAmmunition();
        charged += engineers->charges;
    }
    // With a chance of 0.95, 40 tries give 38 on average; 34 leaves room for the luck of these
    // seeds.
    EXPECT_GE(charged, 34);
}
