// Vehicle damage and crew losses, direct hits of shells, and blast,
// small-arms and flame hits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/vehicle/effect_fields.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
namespace wl = dblayout::weapon;
using dblayout::kTableVehicles;
using dblayout::kTableWeapons;


// The battle's answers with the outcome bytes and ricochet marks kept.
class HitServices : public FakeUnitServices {
public:
    void SetHitOutcome(int32_t index, bool value) override
    {
        if (index >= 0 && index < 7)
            outcome[index] = value;
    }
    void AddImpactScatter(BattleEvent* shotEvent, bool large) override
    {
        (void)shotEvent;
        scatters.push_back(large);
    }
    void Clear()
    {
        outcome.fill(false);
        scatters.clear();
    }

    std::array<bool, 7> outcome = {};
    std::vector<bool> scatters;
};

// A carried team that records its share of each hit.
class Rider : public TestUnit {
public:
    void ApplyPassengerHit(float chance) override { hits.push_back(chance); }
    bool IsRiding(bool open) override { return open && exposed; }
    bool exposed = true;
    std::vector<float> hits;
};

class VehicleDamageTest : public UnitFixture {
protected:
    Vehicle* Make(int32_t type)
    {
        auto* v = Keep(new Vehicle);
        v->InitFromType(type, kForceGermanArmy, 2, 1000.0f, 1000.0f, 0.0f);
        v->inPlay = true;
        return v;
    }

    ScheduledEffect Shell(int32_t weapon, int32_t ammoKind, int32_t fireKind, float fromX, float fromY)
    {
        ScheduledEffect e;
        e.effectKind = fireKind;
        e.weapon = weapon;
        e.ammoKind = ammoKind;
        e.sourcePoint[0] = fromX;
        e.sourcePoint[1] = fromY;
        e.impactPoint[0] = 1000.0f;
        e.impactPoint[1] = 1000.0f;
        e.value = 0.8f;
        return e;
    }

    // The random fraction the next draw gives.
    static float NextFraction()
    {
        const uint32_t seed = GetRandomSeed();
        const float r = RandomFraction();
        SetRandomSeed(seed);
        return r;
    }

    int32_t GunWithCalibre(float calibre, float minVelocity)
    {
        for (int32_t w = 0; w < WeaponTypeCount(); ++w) {
            const WeaponType* t = FindWeaponType(w);
            if (t != nullptr && t->weaponClass == kWeaponClassGun && t->calibre == calibre &&
                t->muzzleVelocity[kAmmoAp] > minVelocity && t->shellWeight[kAmmoAp] > 0.0f)
                return w;
        }
        return -1;
    }

    HitServices hits;
};

TEST_F(VehicleDamageTest, ImmobilisationChanceByTypeClass)
{
    struct Case {
        int32_t typeClass;
        bool smallArms;
        float expected;
    } const cases[] = {
        {0, false, 0.3f},  {1, false, 0.25f}, {2, false, 0.2f}, {3, true, 0.15f},
        {4, false, 0.1f},  {4, true, 0.0f},   {5, false, 0.0f}, {6, true, 0.1f},
    };
    Vehicle* v = Make(kPanzerIvH);
    for (const Case& c : cases) {
        SetInt(kTableVehicles, kPanzerIvH, vl::kTypeClass, 4, c.typeClass);
        ASSERT_TRUE(Reload());
        float chance = 0.1f;
        v->ImmobilisationFactor(chance, c.smallArms);
        EXPECT_FLOAT_EQ(chance, c.expected) << c.typeClass << " " << c.smallArms;
    }
}

TEST_F(VehicleDamageTest, DamageIsReportedOnceAndTheRunningGearCountsFiftyTons)
{
    Vehicle* v = Make(kPanzerIvH);
    v->waypointCount = 3;
    v->ApplyDamage(kHitRunningGear);
    EXPECT_TRUE(v->immobilised);
    EXPECT_EQ(v->waypointCount, 0);
    EXPECT_TRUE(hits.outcome[kOutcomeImmobilised]);
    hits.Clear();
    v->ApplyDamage(kHitRunningGear);
    v->ApplyDamage(kHitGun);
    EXPECT_FALSE(hits.outcome[kOutcomeImmobilised]);
    EXPECT_TRUE(v->gunDestroyed);
    EXPECT_TRUE(hits.outcome[kOutcomeGunDisabled]);
    hits.Clear();
    v->ApplyDamage(kHitGun);
    EXPECT_FALSE(hits.outcome[kOutcomeGunDisabled]);

    // A 60-ton tracked vehicle (x 1.5): the running gear takes the hit as
    // 50 tons, the gun as 60. Strengths are set just around the next draw.
    SetInt(kTableVehicles, kPanzerIvH, vl::kWeight, 2, 60);
    SetInt(kTableVehicles, kPanzerIvH, vl::kTypeClass, 4, 3);
    ASSERT_TRUE(Reload());
    for (bool above : {false, true}) {
        Vehicle* gear = Make(kPanzerIvH);
        const float r = NextFraction();
        const float p = above ? r + 0.002f : r - 0.002f;
        gear->CheckRunningGearHit(p * 120.0f / (1.4f * 1.5f), kHitRunningGear, 1.0f);
        EXPECT_EQ(gear->immobilised, above);
        Vehicle* gun = Make(kPanzerIvH);
        const float q = NextFraction();
        const float pq = above ? q + 0.002f : q - 0.002f;
        gun->CheckRunningGearHit(pq * 130.0f / (1.4f * 0.75f), kHitGun, 1.0f);
        EXPECT_EQ(gun->gunDestroyed, above);
    }
    // A boat is never immobilised by a damage roll.
    SetInt(kTableVehicles, kPanzerIvH, vl::kTypeClass, 4, 5);
    ASSERT_TRUE(Reload());
    Vehicle* boat = Make(kPanzerIvH);
    boat->CheckRunningGearHit(1e9f, kHitRunningGear, 1.0f);
    EXPECT_FALSE(boat->immobilised);
}

TEST_F(VehicleDamageTest, CrewLossesAndWhenTheCrewLeaves)
{
    // Two casualties empty a tank; a casemate holds until three.
    for (int32_t type : {kPanzerIvH, kCasemate88}) {
        Vehicle* v = Make(type);
        const int32_t holdUntil = type == kCasemate88 ? 3 : 2;
        for (int32_t lost = 1; lost <= holdUntil; ++lost) {
            v->ApplyCrewHit(false, false, false, 1.0f, true, true, 0.0f);
            // Leaving play counts the whole crew lost.
            if (lost < holdUntil) {
                EXPECT_EQ(v->casualties, lost);
            }
            EXPECT_EQ(v->inPlay, lost < holdUntil) << type << " after " << lost;
        }
    }
    // A single draw never makes the crew leave by chance and hurts no rider.
    for (int32_t i = 0; i < 200; ++i) {
        Vehicle* v = Make(kPanzerIvH);
        Rider rider;
        v->passenger = &rider;
        v->ApplyCrewHit(false, false, false, 0.6f, false, true, 1.0f);
        EXPECT_LE(v->casualties, 1);
        EXPECT_TRUE(v->inPlay);
        EXPECT_TRUE(rider.hits.empty());
        v->passenger = nullptr;
    }
    // With one man left any casualty stuns the gun crew.
    Vehicle* last = Make(kPanzerIvH);
    last->casualties = 3;
    last->buttonedUp = true;
    last->ApplyCrewHit(false, false, false, 1.0f, false, true, 0.0f);
    EXPECT_EQ(last->gunCrewShock, 30.0f);
    EXPECT_EQ(last->driverShock, 30.0f);
    // A boat's crew stays aboard unless the boat is lost; it never burns.
    SetInt(kTableVehicles, kOpelBlitz, vl::kTypeClass, 4, 5);
    ASSERT_TRUE(Reload());
    Vehicle* boat = Make(kOpelBlitz);
    boat->ApplyCrewHit(false, false, false, 1.0f, false, false, 1.0f);
    EXPECT_TRUE(boat->inPlay);
    boat->ApplyCrewHit(true, true, true, 0.0f, false, false, 1.0f);
    EXPECT_FALSE(boat->burningWreck);
    EXPECT_TRUE(boat->knockedOut);
    EXPECT_FALSE(boat->inPlay);
}

TEST_F(VehicleDamageTest, RidersShareTheHitAndTheKill)
{
    Vehicle* v = Make(kPanzerIvH);
    Rider exposed, inside;
    inside.exposed = false;
    v->passenger = &exposed;
    v->towedUnit = &inside;
    v->ApplyCrewHit(false, false, false, 0.25f, false, false, 0.0f);
    EXPECT_EQ(exposed.hits, std::vector<float>{0.25f});
    EXPECT_TRUE(inside.hits.empty());
    v->ApplyCrewHit(true, true, true, 0.25f, false, false, 1.0f);
    EXPECT_EQ(exposed.hits.back(), 1.0f);
    EXPECT_EQ(inside.hits, std::vector<float>{1.0f});
    EXPECT_TRUE(v->burningWreck);
    EXPECT_FALSE(v->inPlay);
    v->passenger = v->towedUnit = nullptr;

    Vehicle* killed = Make(kPanzerIvH);
    Rider r;
    killed->passenger = &r;
    killed->KnockOut();
    EXPECT_EQ(r.hits, std::vector<float>{0.5f});
    EXPECT_TRUE(killed->wrecked);
    EXPECT_FALSE(killed->inPlay);
    killed->passenger = nullptr;
}

TEST_F(VehicleDamageTest, MinesHurtNoCrewUnderAHundredAndFiftyTons)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kWeight, 2, 150);
    ASSERT_TRUE(Reload());
    for (int32_t i = 0; i < 100; ++i) {
        Vehicle* v = Make(kPanzerIvH);
        v->TakeMineHit(false);
        EXPECT_TRUE(v->immobilised);
        EXPECT_EQ(v->casualties, 0);
    }
    // A soft vehicle is lost to a mine, burning half the time.
    // A lost vehicle's crew bails out and reseeds the generator for its
    // appearance, so each trial starts from its own seed.
    int32_t burning = 0;
    for (int32_t i = 0; i < 400; ++i) {
        SetRandomSeed(static_cast<uint32_t>(1000 + i));
        Vehicle* truck = Make(kOpelBlitz);
        truck->TakeMineHit(true);
        EXPECT_TRUE(truck->knockedOut);
        burning += truck->burningWreck;
    }
    EXPECT_NEAR(burning / 400.0, 0.5, 0.08);
}

TEST_F(VehicleDamageTest, KillChancesStayWithinTheirBounds)
{
    Vehicle* v = Make(kPanzerIvH);
    const int32_t weapon = v->Type().mainWeapon;
    // 28 tons, a 20-pound armour-piercing shell: 5.17552 x 0.145978.
    SetFloat(kTableWeapons, weapon, wl::kShellWeight + 4 * kAmmoAp, 20.0f);
    ASSERT_TRUE(Reload());
    EXPECT_NEAR(v->PenetrationKillChance(weapon, kAmmoAp), 5.17552f * 0.145978f, 1e-4);
    for (int32_t type : {kPanzerIvH, kCasemate88, kOpelBlitz})
        for (int32_t w = 0; w < WeaponTypeCount(); ++w)
            for (int32_t k : {kAmmoHe, kAmmoAp, kAmmoTungsten, kAmmoHeat, kAmmoSmoke}) {
                Vehicle* t = Make(type);
                const float p = t->PenetrationKillChance(w, k);
                EXPECT_GE(p, 0.05f);
                EXPECT_LE(p, 0.95f);
                EXPECT_LE(HitKillChance(*t, 99, k), 0.4f);
            }
}

// A penetration of a vehicle without gun that cannot move knocks it out on
// the first draw, or half the time on the second.
TEST_F(VehicleDamageTest, APenetrationOfAWreckedGunAndTracksEndsItHalfTheTime)
{
    Vehicle* probe = Make(kPanzerIvH);
    const int32_t weapon = probe->Type().mainWeapon;
    const float p = HitKillChance(*probe, weapon, kAmmoAp);
    int32_t knocked = 0;
    constexpr int32_t kTrials = 3000;
    for (int32_t i = 0; i < kTrials; ++i) {
        SetRandomSeed(static_cast<uint32_t>(1000 + i)); // the bailing crew reseeds
        Vehicle* v = Make(kPanzerIvH);
        v->gunDestroyed = v->immobilised = true;
        ScheduledEffect e = Shell(weapon, kAmmoAp, kWeaponClassGun, 1300.0f, 1000.0f);
        v->ResolveExplosiveHit(&e, kHitLowerHull);
        knocked += v->knockedOut;
    }
    EXPECT_NEAR(static_cast<double>(knocked) / kTrials, p + (1.0f - p) * p * 0.5f, 0.03);
}

// Direct hits of solid shot on a heavy plate: outcome bytes agree with what
// happened, spalling takes one man at most, a shatter never reads as a
// ricochet.
TEST_F(VehicleDamageTest, DirectHitsReportWhatHappened)
{
    const int32_t gun = GunWithCalibre(75.0f, 700.0f);
    ASSERT_GE(gun, 0);
    int32_t penetrations = 0, ricochets = 0;
    for (int32_t i = 0; i < 600; ++i) {
        Vehicle* v = Make(kPanzerIvH);
        v->buttonedUp = true;
        const float range = 200.0f + static_cast<float>(i % 12) * 150.0f;
        ScheduledEffect e = Shell(gun, i % 3 == 0 ? kAmmoTungsten : kAmmoAp, kWeaponClassGun, 1000.0f + range, 1000.0f);
        hits.Clear();
        int32_t facing = -1;
        bool test = false;
        const HitLocation location = v->DetermineHitLocation(&e, &facing, &test);
        if (!test) {
            EXPECT_TRUE(location == kHitRunningGear || location == kHitGun);
            EXPECT_EQ(facing, -1);
            continue;
        }
        const int32_t before = v->casualties;
        v->TakeEventHit(&e, location, facing);
        const auto& o = hits.outcome;
        EXPECT_FALSE(o[kOutcomeShattered] && o[kOutcomeRicochet]);
        if (o[kOutcomePenetrated]) {
            ++penetrations;
            EXPECT_FALSE(o[kOutcomeRicochet]);
            EXPECT_FALSE(o[kOutcomeSpalling]);
            EXPECT_TRUE(hits.scatters.empty());
        } else {
            EXPECT_EQ(hits.scatters.size(), 1u);
            EXPECT_LE(v->casualties - before, 1);
            ricochets += o[kOutcomeRicochet];
            EXPECT_TRUE(o[kOutcomeShattered] || o[kOutcomeRicochet]);
        }
    }
    EXPECT_GT(penetrations, 0);
    EXPECT_GT(ricochets, 0);
}

TEST_F(VehicleDamageTest, WeakPointsByTheirRatesPerThousand)
{
    const int32_t gun = GunWithCalibre(75.0f, 700.0f);
    ASSERT_GE(gun, 0);
    struct Case {
        int32_t type, location;
        bool aircraft;
        double rate;
    } const cases[] = {
        {kPanzerIvH, kHitUpperHull, false, 0.008},
        {kPanzerIvH, kHitRoofFirst, false, 0.040},
        {kPanzerIvH, kHitRoofSecond, false, 0.100},
        {kPanzerIvH, kHitUpperHull, true, 0.100},
        {kCasemate88, kHitUpperHull, false, 0.0},
    };
    for (const Case& c : cases) {
        int32_t weak = 0;
        constexpr int32_t kTrials = 6000;
        Vehicle* v = Make(c.type);
        for (int32_t i = 0; i < kTrials; ++i) {
            ScheduledEffect e = Shell(gun, kAmmoAp, kWeaponClassGun, 1500.0f, 1000.0f);
            e.directFlag = c.aircraft;
            hits.Clear();
            bool shattered = false;
            v->TestEventPenetration(&e, c.location, kFacingFront, &shattered, nullptr);
            weak += hits.outcome[kOutcomeWeakPoint];
        }
        EXPECT_NEAR(static_cast<double>(weak) / kTrials, c.rate, c.rate * 0.35 + 0.001) << c.type << " " << c.location;
    }
}

TEST_F(VehicleDamageTest, SmallArmsAndSnipersOnSoftAndOpenVehicles)
{
    // A sniper never destroys a soft vehicle, yet wounds its crew.
    int32_t wounded = 0;
    for (int32_t i = 0; i < 300; ++i) {
        Vehicle* truck = Make(kOpelBlitz);
        ScheduledEffect e = Shell(0, kAmmoHe, kFireKindSniper, 1100.0f, 1000.0f);
        truck->ResolveHit(300.0f, 0, &e);
        EXPECT_FALSE(truck->knockedOut);
        wounded += truck->casualties > 0;
    }
    EXPECT_GT(wounded, 0);

    // Bullets never penetrate a tank; an open crew is hit at most 0.8 a man,
    // a buttoned-up one never.
    for (bool closed : {false, true}) {
        int32_t hurt = 0;
        for (int32_t i = 0; i < 300; ++i) {
            Vehicle* tank = Make(kPanzerIvH);
            tank->buttonedUp = closed;
            ScheduledEffect e = Shell(0, kAmmoHe, kFireKindSmallArms, 1100.0f, 1000.0f);
            tank->ResolveHit(5000.0f, 35, &e);
            EXPECT_FALSE(tank->knockedOut);
            EXPECT_FALSE(tank->immobilised);
            hurt += tank->casualties;
        }
        if (closed) {
            EXPECT_EQ(hurt, 0);
        } else {
            EXPECT_NEAR(hurt / 300.0, 0.8, 0.08);
        }
    }

    // A vehicle of 110 tons or more is never overwhelmed by blast.
    SetInt(kTableVehicles, kPanzerIvH, vl::kWeight, 2, 110);
    ASSERT_TRUE(Reload());
    const int32_t gun = GunWithCalibre(75.0f, 0.0f);
    for (int32_t i = 0; i < 100; ++i) {
        Vehicle* heavy = Make(kPanzerIvH);
        ScheduledEffect e = Shell(gun, kAmmoHe, kWeaponClassArtillery, 1100.0f, 1000.0f);
        heavy->ApplyBlastEffects(1e6f, &e, false, 0, 0, 0);
        EXPECT_FALSE(heavy->knockedOut);
    }
}

// Flames meet a casemate's plates with twice their armour or not at all;
// neither they nor bullets reach a crew behind closed hatches or in a
// casemate. A boat keeps a twentieth of a lorry's chance of being lost to
// small arms, and no sniper sinks it.
TEST_F(VehicleDamageTest, FlamesOnCasematesClosedCrewsAndBoatsUnderSmallArms)
{
    // A weak flame hurts no man; it knocks out half the casemates it gets
    // through to, and it gets through half the time.
    int32_t knocked = 0;
    for (int32_t i = 0; i < 400; ++i) {
        Vehicle* casemate = Make(kCasemate88);
        ScheduledEffect e = Shell(0, kAmmoHe, kFireKindFlamethrower, 1100.0f, 1000.0f);
        casemate->ResolveHit(1.0f, 0, &e);
        knocked += casemate->knockedOut;
    }
    EXPECT_NEAR(knocked / 400.0, 0.25, 0.06);

    for (bool flame : {false, true}) {
        Vehicle* closed = Make(kPanzerIvH);
        closed->buttonedUp = true;
        Vehicle* casemate = Make(kCasemate88);
        const uint32_t seed = GetRandomSeed();
        closed->ExposedCrewHit(5000.0f, 35, false, flame);
        casemate->ExposedCrewHit(5000.0f, 35, false, flame);
        EXPECT_EQ(GetRandomSeed(), seed) << "a draw for a crew out of reach";
        EXPECT_EQ(closed->casualties + casemate->casualties, 0);
    }
    int32_t burnt = 0;
    for (int32_t i = 0; i < 300; ++i) {
        Vehicle* open = Make(kPanzerIvH);
        open->ExposedCrewHit(1.0f, 0, false, true);
        burnt += open->casualties;
    }
    EXPECT_NEAR(burnt / 300.0, 0.6, 0.08);

    // Protected soft vehicles lose no crew to the hit itself, so only the
    // chance of being lost shows: 0.007 x 2000 x 0.5 = 7 for the lorry,
    // x 0.2 for a boat, x 0.25 again from small arms.
    SetInt(kTableVehicles, kOpelBlitz, vl::kVehicleFlags, 2, 0x400);
    ASSERT_TRUE(Reload());
    const struct {
        bool boat;
        int32_t fireKind;
        double lost;
    } cases[] = {
        {false, kFireKindSmallArms, 1.0},
        {true, kWeaponClassArtillery, 1.0},
        {true, kFireKindSmallArms, 0.35},
        {true, kFireKindSniper, 0.0},
    };
    for (const auto& c : cases) {
        SetInt(kTableVehicles, kOpelBlitz, vl::kTypeClass, 4, c.boat ? 5 : 1);
        ASSERT_TRUE(Reload());
        int32_t lost = 0;
        for (int32_t i = 0; i < 400; ++i) {
            Vehicle* v = Make(kOpelBlitz);
            ScheduledEffect e = Shell(0, kAmmoHe, c.fireKind, 1100.0f, 1000.0f);
            v->ResolveHit(2000.0f, 0, &e);
            lost += v->knockedOut;
        }
        EXPECT_NEAR(lost / 400.0, c.lost, 0.06) << (c.boat ? "boat" : "lorry") << " fire kind " << c.fireKind;
    }
}

}  // namespace
