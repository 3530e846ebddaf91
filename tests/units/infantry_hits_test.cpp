#include <cmath>

#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kRifle = 1;
constexpr int32_t kBar = 9;

struct Entries {
    int32_t light = 0;
    int32_t heavy = 0;
};

}  // namespace

class InfantryHitsTest : public UnitFixture {
protected:
    Infantry* Make(int32_t type, int32_t experience = 3)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, kUsForce, experience)));
    }

    // The rifle squad's record made into men riflemen and heavy BAR men.
    void ShapeSquad(int32_t light, int32_t heavy)
    {
        const int32_t row = kRifleSquad;
        SetInt(dblayout::kTableInfantry, row, dbi::kMen, 2, light + heavy);
        SetInt(dblayout::kTableInfantry, row, dbi::kSmallArmsCount, 2, 2);
        SetInt(dblayout::kTableInfantry, row, dbi::kSmallArms, 4, kRifle);
        SetInt(dblayout::kTableInfantry, row, dbi::kSmallArms + 4, 4, kBar);
        SetInt(dblayout::kTableInfantry, row, dbi::kSmallArmsMen, 2, light);
        SetInt(dblayout::kTableInfantry, row, dbi::kSmallArmsMen + 2, 2, heavy);
        ASSERT_TRUE(Reload());
    }

    static Entries Count(const Infantry& unit) { return {unit.menByWeapon[0], unit.menByWeapon[1]}; }

    static int32_t EntrySum(Infantry& unit)
    {
        const InfantryType* type = unit.Type();
        int32_t sum = 0;
        for (int32_t i = 0; i < type->smallArmsCount && i < kPerManEntries; ++i)
            sum += unit.menByWeapon[i];
        return sum;
    }

    ScheduledEffect Effect(int32_t fireKind, float sx, float sy)
    {
        ScheduledEffect e;
        e.effectKind = fireKind;
        e.sourcePoint[0] = sx;
        e.sourcePoint[1] = sy;
        return e;
    }
};

TEST_F(InfantryHitsTest, HeavyWeaponMenFallLast)
{
    // 8 riflemen and 2 BAR men; chance 1 makes every trial a hit.
    ShapeSquad(8, 2);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        Infantry* toOne = Make(kRifleSquad);
        ASSERT_TRUE(toOne->TakeCasualties(9, 1.0f, true));
        EXPECT_EQ(Count(*toOne).heavy, 0) << seed;  // both fall first
        EXPECT_EQ(Count(*toOne).light, 1) << seed;

        Infantry* toThree = Make(kRifleSquad);
        toThree->TakeCasualties(7, 1.0f, true);
        EXPECT_LE(Count(*toThree).heavy, 1) << seed;  // one fell before the rest
        EXPECT_EQ(EntrySum(*toThree), 3) << seed;
    }

    // Four survivors: no heavy-weapon man first; with a steady halted unit
    // one falls only when drawn three times in a row, so rarely.
    int32_t heavyLost = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SetRandomSeed(seed);
        Infantry* toFour = Make(kRifleSquad);
        toFour->TakeCasualties(6, 1.0f, true);
        ASSERT_EQ(EntrySum(*toFour), 4);
        heavyLost += 2 - Count(*toFour).heavy;
    }
    EXPECT_LT(heavyLost, 40);
    // A moving, shaken unit draws once: heavy men fall in proportion.
    int32_t heavyLostMoving = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SetRandomSeed(seed);
        Infantry* toFour = Make(kRifleSquad);
        toFour->speed = 0.5f;
        toFour->stress = 250.0f;
        toFour->TakeCasualties(6, 1.0f, true);
        heavyLostMoving += 2 - Count(*toFour).heavy;
    }
    EXPECT_GT(heavyLostMoving, 2 * heavyLost);
}

TEST_F(InfantryHitsTest, HeavyWeaponLossesStopAtTheHits)
{
    // One of two heavy-weapon men falls when one man is hit: the other
    // stays with the rifleman, and the entries still hold every survivor.
    ShapeSquad(1, 2);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        Infantry* unit = Make(kRifleSquad);
        unit->TakeCasualties(1, 1.0f, true);
        EXPECT_EQ(Count(*unit).heavy, 1) << seed;
        EXPECT_EQ(Count(*unit).light, 1) << seed;
    }
    // One heavy-weapon man and one rifleman: the heavy one always falls.
    ShapeSquad(1, 1);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        Infantry* unit = Make(kRifleSquad);
        unit->TakeCasualties(1, 1.0f, true);
        EXPECT_EQ(Count(*unit).heavy, 0) << seed;
        EXPECT_EQ(Count(*unit).light, 1) << seed;
    }
}

TEST_F(InfantryHitsTest, EntriesHoldTheSurvivorsOfEveryTrackedType)
{
    for (int32_t type = 0; FindInfantryType(type) != nullptr; ++type) {
        const InfantryType* record = FindInfantryType(type);
        if (record->tracksMenByWeapon == 0 || record->men <= 0)
            continue;
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SetRandomSeed(seed * 7 + static_cast<uint32_t>(type));
            Infantry* unit = Make(type);
            ASSERT_EQ(EntrySum(*unit), unit->MenRemaining()) << type;
            for (int32_t round = 0; round < 4 && unit->inPlay; ++round) {
                unit->TakeCasualties(unit->MenRemaining(), 0.3f, round % 2 == 0);
                if (unit->inPlay) {
                    EXPECT_EQ(EntrySum(*unit), unit->MenRemaining()) << type << " seed " << seed;
                    EXPECT_LE(unit->charges + unit->antiTankItems, unit->MenRemaining()) << type;
                }
            }
        }
    }
}

TEST_F(InfantryHitsTest, DrawsOfTheCasualtyRule)
{
    // 6 men, nothing heavy, no items: a draw per trial and one per man lost.
    Infantry* hq = Make(kPlatoonHeadquarters);
    ASSERT_EQ(hq->charges + hq->antiTankItems, 0);
    uint64_t before = RandomStepCount();
    EXPECT_TRUE(hq->TakeCasualties(2, 1.0f, true));
    EXPECT_EQ(RandomStepCount() - before, 2u * (2 + 2));
    EXPECT_EQ(hq->casualties, 2);

    before = RandomStepCount();
    EXPECT_FALSE(hq->TakeCasualties(3, 0.0f, true));
    EXPECT_EQ(RandomStepCount() - before, 2u * 3);
    before = RandomStepCount();
    EXPECT_FALSE(hq->TakeCasualties(0, 1.0f, false));
    EXPECT_FALSE(hq->TakeCasualties(-4, 1.0f, false));
    EXPECT_EQ(RandomStepCount(), before);
    EXPECT_FALSE(hq->lostMenThisTick);

    // Not silent: the loss is marked for the state record.
    EXPECT_TRUE(hq->TakeCasualties(1, 1.0f, false));
    EXPECT_TRUE(hq->lostMenThisTick);
}

TEST_F(InfantryHitsTest, ChargesAreLostWithTheMen)
{
    // Half the men lost by a steady halted unit: p = 0.25, each charge
    // survives three times in four.
    int32_t kept = 0;
    constexpr int32_t kRuns = 400;
    for (uint32_t seed = 1; seed <= kRuns; ++seed) {
        SetRandomSeed(seed);
        Infantry* engineers = Make(kEngineerSquad);  // 12 men
        ASSERT_EQ(engineers->charges, 2);
        engineers->TakeCasualties(6, 1.0f, true);
        kept += engineers->charges;
    }
    EXPECT_NEAR(kept / (2.0 * kRuns), 0.75, 0.05);

    // Whatever the draws, no more charges than men to carry them.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        Infantry* engineers = Make(kEngineerSquad);
        engineers->TakeCasualties(11, 1.0f, true);
        EXPECT_LE(engineers->charges, 1);
    }
}

TEST_F(InfantryHitsTest, LossesOfACrewedWeapon)
{
    Infantry* mortar = Make(kMortarTeam);  // 4 men, portable
    mortar->reloadCountdown = 3.0f;
    mortar->waypointCount = 1;
    mortar->TakeCasualties(2, 1.0f, true);
    EXPECT_FLOAT_EQ(mortar->reloadCountdown, 13.0f);
    EXPECT_FALSE(mortar->immobilised);
    mortar->TakeCasualties(1, 1.0f, true);
    EXPECT_TRUE(mortar->immobilised);  // one man cannot carry it
    EXPECT_EQ(mortar->waypointCount, 0);
    EXPECT_TRUE(mortar->inPlay);
}

TEST_F(InfantryHitsTest, EliminationCreditsTheShooterOnce)
{
    TestUnit* shooter = Add(new TestUnit());
    gCreditedUnit = shooter;
    Infantry* squad = Make(kRifleSquad);
    squad->spotLevel = kSpotIdentified;
    squad->heightAboveGround = 0.7f;
    squad->TakeCasualties(5, 1.0f, true);
    EXPECT_EQ(shooter->tally.menOutOfAction, 5);
    squad->TakeCasualties(40, 1.0f, true);
    EXPECT_FALSE(squad->inPlay);
    EXPECT_EQ(squad->casualties, 12);
    EXPECT_EQ(shooter->tally.menOutOfAction, 12);
    EXPECT_EQ(squad->heightAboveGround, 1.0f);
    EXPECT_EQ(services.commandLinkUpdates, 0);

    Infantry* hq = Make(kPlatoonHeadquarters);
    hq->spotLevel = kSpotClassKnown;  // men not booked below level 4
    hq->TakeCasualties(6, 1.0f, true);
    EXPECT_FALSE(hq->inPlay);
    EXPECT_EQ(shooter->tally.menOutOfAction, 12);
    EXPECT_EQ(services.commandLinkUpdates, 1);

    // A gun team lost whole books a gun.
    Infantry* gun = Make(kAntiTankGun);
    gun->spotLevel = kSpotClassKnown;
    gun->Eliminate();
    EXPECT_EQ(shooter->tally.guns, 1);
    gun->Eliminate();  // once only
    EXPECT_EQ(shooter->tally.guns, 1);
}

TEST_F(InfantryHitsTest, NearMissesAndMines)
{
    Infantry* squad = Make(kRifleSquad);
    const struct {
        float before, after;
    } cases[] = {{0.0f, 0.0f}, {6.0f, 6.0f}, {6.5f, 16.0f}, {15.9f, 16.0f}, {16.0f, 16.0f}, {40.0f, 40.0f}};
    for (const auto& c : cases) {
        squad->stress = c.before;
        squad->TakeNearMiss();
        EXPECT_EQ(squad->stress, c.after) << c.before;
    }

    // A mine kills one man; a known minefield frightens a third as much.
    SetRandomSeed(77);
    Infantry* unknown = Make(kRifleSquad);
    SetRandomSeed(77);
    Infantry* known = Make(kRifleSquad);
    const uint32_t seed = 901;
    SetRandomSeed(seed);
    unknown->TakeMineHit(false);
    SetRandomSeed(seed);
    known->TakeMineHit(true);
    EXPECT_EQ(unknown->casualties, 1);
    EXPECT_EQ(known->casualties, 1);
    EXPECT_GT(unknown->stress, 0.0f);
    EXPECT_NEAR(known->stress, unknown->stress * 0.33f, 1e-3f);
}

TEST_F(InfantryHitsTest, StressFromTheFlankAndAtNight)
{
    // A hit too weak to kill: the same draws from the front and from 150
    // degrees off the heading (heading 0 faces along x).
    auto gain = [&](float sx, float sy) {
        SetRandomSeed(33);
        Infantry* squad = Make(kRifleSquad);
        squad->x = 0.0f;
        squad->y = 0.0f;
        squad->heading = 0.0f;
        ScheduledEffect e = Effect(kWeaponClassNone, sx, sy);
        SetRandomSeed(4242);
        squad->ResolveHit(0.01f, 0, &e);
        EXPECT_EQ(squad->casualties, 0);
        return squad->stress;
    };
    const float px = std::cos(150.0f * 3.14159265f / 180.0f) * 100.0f;
    const float py = std::sin(150.0f * 3.14159265f / 180.0f) * 100.0f;
    const float front = gain(100.0f, 0.0f);
    const float rear = gain(px, py);
    ASSERT_GT(front, 0.0f);
    ASSERT_LT(rear, 6.0f);  // below the near-miss floor
    EXPECT_NEAR(rear / front, 3.0f, 0.01f);
    services.light = 2;
    EXPECT_NEAR(gain(px, py) / gain(100.0f, 0.0f), 5.0f, 0.01f);
}

TEST_F(InfantryHitsTest, HitsKillWithStrengthOver725)
{
    // Strength 72.5: each of men + 1 trials has a chance of 0.1.
    Infantry* hq = Make(kPlatoonHeadquarters, 8);  // 6 men
    ScheduledEffect e = Effect(kWeaponClassMortar, 0.0f, 100.0f);
    int32_t lost = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SetRandomSeed(seed);
        hq->casualties = 0;
        hq->inPlay = true;
        for (uint8_t i = 0; i < 3; ++i)
            hq->menByWeapon[i] = static_cast<uint8_t>(hq->Type()->smallArmsMen[i]);
        hq->ResolveHit(72.5f, 0, &e);
        lost += hq->casualties;
    }
    EXPECT_NEAR(lost / 300.0, 0.7, 0.12);
}

TEST_F(InfantryHitsTest, CrewedWeaponsKnockedOut)
{
    TestUnit* shooter = Add(new TestUnit());
    gCreditedUnit = shooter;
    Infantry* gun = Make(kAntiTankGun);
    gun->spotLevel = kSpotClassKnown;
    // Small arms only with a mode-two shot.
    ScheduledEffect rifle = Effect(kWeaponClassNone, 0.0f, 100.0f);
    const uint64_t before = RandomStepCount();
    gun->CheckCrewedWeaponKnockedOut(1000.0f, &rifle);
    EXPECT_EQ(RandomStepCount(), before);
    EXPECT_FALSE(gun->knockedOut);
    // A rocket counts four times against a gun: 50 x 4 x 0.005 = 1.
    ScheduledEffect rocket = Effect(kWeaponClassRocketLauncher, 0.0f, 100.0f);
    gun->CheckCrewedWeaponKnockedOut(50.0f, &rocket);
    EXPECT_TRUE(gun->knockedOut);
    EXPECT_EQ(shooter->tally.guns, 1);
    // A squad has no crewed weapon: no draw.
    Infantry* squad = Make(kRifleSquad);
    const uint64_t squadBefore = RandomStepCount();
    squad->CheckCrewedWeaponKnockedOut(1000.0f, &rocket);
    EXPECT_EQ(RandomStepCount(), squadBefore);
}

TEST_F(InfantryHitsTest, PassengerHits)
{
    Infantry* squad = Make(kRifleSquad, 3);
    squad->ApplyPassengerHit(0.0f);
    EXPECT_EQ(squad->stress, 0.0f);
    squad->ApplyPassengerHit(1.0f);
    EXPECT_FALSE(squad->inPlay);  // every man was hit

    Infantry* riders = Make(kRifleSquad, 3);
    riders->ApplyPassengerHit(0.5f);
    ASSERT_GT(riders->casualties, 0);
    EXPECT_GE(riders->stress, 30.0f);  // (6 - 3) x 10..20
    EXPECT_LT(riders->stress, 60.0f);
    EXPECT_FALSE(riders->lostMenThisTick);  // silent
}
