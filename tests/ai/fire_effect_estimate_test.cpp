// What a minute of fire would achieve, on real units of the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/fire_effect_estimate.h"
#include "ai_test_support.h"
#include "game/database_layout.h"
#include "units/firing_formulas.h"

using namespace aitest;

namespace {

// A shooter whose weapon and times the test sets.
class Gunner : public TestUnit {
public:
    // Seconds for a reload, handed out unchanged by ReloadTime. It ignores both arguments, the
    // random factor among them, so repeated estimates see the same rate of fire.
    float reload = 0.1f;
    float ReloadTime(bool randomFactor, bool second) override
    {
        (void)randomFactor, (void)second;
        return reload;
    }
};

// A vehicle whose armour profile the test gives.
class PlateTank : public Vehicle {
public:
    // Handed to the estimate as it stands, whatever shooter, view or calibre is asked about. A
    // test thus decides the share of hits and the armour each entry carries, free of the target's
    // facing and type data.
    ArmourProfile plates;
    void ArmourProfileAgainst(int32_t view, Unit* shooter, int32_t approach, float hitChance, bool hullDown,
                              ArmourProfile* out, float calibre) override
    {
        (void)view, (void)shooter, (void)approach, (void)hitChance, (void)hullDown, (void)calibre;
        *out = plates;
    }
};

// Infantry that no fire can see.
class HiddenTeam : public Infantry {
public:
    // Zero exposure from every firing point. This is the input that tells a weighed exposure from
    // an ignored one in GuardedCasesStayFinite.
    float ExposureAt(float ox, float oy, float oz, bool a, bool b, bool c, int32_t option) override
    {
        (void)ox, (void)oy, (void)oz, (void)a, (void)b, (void)c, (void)option;
        return 0.0f;
    }
};

// Options for one question. Approach and exposure are the terms the tests vary, the view is fixed
// at 1, and the remaining options keep their defaults.
EstimateOptions With(bool approach, bool exposure = false)
{
    EstimateOptions o;
    o.approach = approach;
    o.exposure = exposure;
    o.targetView = 1;
    return o;
}

}  // namespace

class FireEffectEstimateTest : public AiFixture {
protected:
    // Places a Gunner without loading a unit type: the weapon, its class and the position come
    // from the caller. Reload and aiming times stay at their defaults unless the test overwrites
    // them afterwards.
    Gunner* Shooter(int32_t weapon, int32_t weaponClass, float px, float py)
    {
        auto* g = Add(new Gunner);
        g->weaponId = weapon;
        g->weaponClass = weaponClass;
        g->x = px;
        g->y = py;
        g->inPlay = true;
        g->experience = 2;
        return g;
    }
};

// Cases settled by the kind of unit or ammunition. An aircraft on exactly one side gives the fixed
// 3.4, whether it shoots or is shot at, but two aircraft give 0. A fortification as the shooter
// gives 0, and so does a tank asked with no ammunition.
TEST_F(FireEffectEstimateTest, AircraftFortificationsAndNoAmmunition)
{
    auto* plane = Add(new TestUnit(kUnitKindAircraft));
    auto* plane2 = Add(new TestUnit(kUnitKindAircraft));
    auto* bunker = Add(new TestUnit(kUnitKindFortification));
    Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 200.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 300.0f, 100.0f, 180.0f);
    EXPECT_EQ(FireEffectEstimate(*plane, *tank, kAmmoHe, With(false)), 3.4f);
    EXPECT_EQ(FireEffectEstimate(*squad, *plane, kAmmoHe, With(false)), 3.4f);
    EXPECT_EQ(FireEffectEstimate(*plane, *plane2, kAmmoHe, With(false)), 0.0f);
    EXPECT_EQ(FireEffectEstimate(*bunker, *squad, kAmmoHe, With(false)), 0.0f);
    EXPECT_EQ(FireEffectEstimate(*tank, *squad, kAmmoNone, With(false)), 0.0f);
}

// Both limits are exclusive. For the bazooka against a tank, fire counts at 149 m but not at 150
// m; with approach allowed the limit moves out by 50 m, so 150 and 199 m count and 200 m does not.
TEST_F(FireEffectEstimateTest, MaximumRangeAndTheApproachLimit)
{
    struct Case {
        float distance;
        bool approach;
        bool effect;
    };
    const Case cases[] = {
        {149.0f, false, true}, {150.0f, false, false}, {150.0f, true, true},
        {199.0f, true, true},  {200.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.approach ? " with approach" : ""));
        // The rocket launcher stays at x = 300 and the tank is put c.distance further along the
        // same y, so the difference in x is the range being tested.
        Gunner* bazooka = Shooter(kBazooka, kWeaponClassRocketLauncher, 300.0f, 100.0f);
        Vehicle* tank = Tank(kPanzerIvH, kForceGermanArmy, 300.0f + c.distance, 100.0f, 180.0f);
        const float e = FireEffectEstimate(*bazooka, *tank, kAmmoHeat, With(c.approach));
        EXPECT_EQ(e > 0.0f, c.effect) << e;
    }
}

// Penetration between 0.95 and 1.05 times the armour counts linearly.
TEST_F(FireEffectEstimateTest, PenetrationEqualToTheArmourCountsHalfTheShare)
{
    Gunner* gun = Shooter(9, kWeaponClassGun, 200.0f, 100.0f);  // 7.5 cm PaK 40
    // A fixed aiming time, with the fixed reload, gives all three estimates below the same number
    // of rounds. Only the armour differs between them.
    gun->aimTimeValue = 2.9f;
    auto* tank = Add(new PlateTank);
    tank->InitFromType(kShermanM4, kForceUsArmy, 2, 700.0f, 100.0f, 180.0f);
    tank->inPlay = true;
    tank->spotLevel = kSpotIdentified;
    const float d = gun->DistanceToUnit(tank);
    // The penetration at this very distance, worked out first so that the armour can be set as an
    // exact ratio to it. The 80 in 80 / 75 is the same figure as perCalibre[0] below; change the
    // two together or the ratios no longer hold.
    const float pen = ResolvePenetration(false, d, 9, kAmmoAp, 0, 260, 80.0f / 75.0f, nullptr);
    tank->plates.count = 1;
    // A tenth of the hits meet the single plate. The comparison by halves at the end needs a
    // result that stays proportional to the chance of getting through, so a share large enough to
    // reach a ceiling would spoil it.
    tank->plates.share[0] = 0.1f;
    tank->plates.perCalibre[0] = 80.0f;

    // Ratio 1.0, the middle of the band: (1.0 - 0.95) / (1.05 - 0.95) = 0.5 of the full effect.
    tank->plates.armour[0] = pen;
    const float half = FireEffectEstimate(*gun, *tank, kAmmoAp, With(false));
    // Thinner armour gives a ratio of 1.06, just past the upper end of the band, so every hit on
    // the plate gets through.
    tank->plates.armour[0] = pen / 1.06f;
    const float whole = FireEffectEstimate(*gun, *tank, kAmmoAp, With(false));
    // Thicker armour gives a ratio of 0.94, just under the lower end, so only the floor is left.
    tank->plates.armour[0] = pen / 0.94f;
    const float none = FireEffectEstimate(*gun, *tank, kAmmoAp, With(false));

    EXPECT_GT(half, none);  // above the floor of a shot that does not get through
    EXPECT_NEAR(half, whole * 0.5f, whole * 1e-5f);
}

// The second roof weighs double and the sum is divided by three. If an open roof is worth a, the
// first alone gives a / 3, the second alone 2a / 3 and both together a, which is where the factors
// 2 and 3 in the checks come from.
TEST_F(FireEffectEstimateTest, MortarCountsTheSecondRoofTwiceAndDividesByThree)
{
    namespace dbv = dblayout::vehicle;
    // Writes both roof values on each call, so nothing is left over from the call before, and
    // returns the mortar's estimate against a tank built from them. The arguments are armour: 500
    // closes a roof to the bomb and 0 leaves it open.
    const auto roofs = [&](int32_t first, int32_t second) {
        SetInt(dblayout::kTableVehicles, kShermanM4, dbv::kRoofArmour, 2, first);
        SetInt(dblayout::kTableVehicles, kShermanM4, dbv::kRoofArmour + 2, 2, second);
        // The reload has to come before the tank is made, so that its type carries the values just
        // written.
        EXPECT_TRUE(Reload());
        Gunner* mortar = Shooter(kMortar81, kWeaponClassMortar, 200.0f, 100.0f);
        Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 500.0f, 100.0f, 0.0f);
        return FireEffectEstimate(*mortar, *tank, kAmmoHe, With(false));
    };
    const float both = roofs(0, 0);
    // The first roof is closed here, so what remains is the share of the second one; the next line
    // is the reverse.
    const float secondOnly = roofs(500, 0);
    const float firstOnly = roofs(0, 500);
    EXPECT_GT(firstOnly, 0.0f);
    EXPECT_NEAR(secondOnly, 2.0f * firstOnly, 1e-6f);
    EXPECT_NEAR(both, 3.0f * firstOnly, 1e-6f);
    EXPECT_LT(both, 1.0f);  // a third of three values of at most 1
    // With both roofs closed the result is exactly 0. The mortar gets no floor value here, unlike
    // the armour-piercing shot at a tank in RealEngagements.
    EXPECT_EQ(roofs(500, 500), 0.0f);
}

// The vehicle estimate adds the machine gun's effect to the main weapon's and may exceed 3.4, the
// value a single weapon gets for a sure result. The tank must come out of it with the same weapon
// selected as before.
TEST_F(FireEffectEstimateTest, VehicleAddsItsMachineGunToItsMainWeapon)
{
    Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 200.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kPak40Crew, kForceGermanArmy, 290.0f, 100.0f, 180.0f);
    squad->immobilised = true;
    // Remembered to show that the machine gun in use is the same after the estimate.
    const int32_t mg = tank->activeMgId;
    // Asked before the main weapon alone. If this call left the machine gun selected, the next
    // line would rate the wrong weapon.
    const float both = VehicleFireEffectEstimate(*tank, *squad, kAmmoHe, With(false));
    const float main = FireEffectEstimate(*tank, *squad, kAmmoHe, With(false));
    EXPECT_GT(both, 3.4f);
    EXPECT_GT(both, main);
    EXPECT_FALSE(tank->secondaryWeapon);
    EXPECT_EQ(tank->activeMgId, mg);
    // The slot of the unit gives the same sum.
    EXPECT_EQ(tank->FireEffectEstimate(squad, kAmmoHe, 0, 0, 0, 0, 1), both);
}

// An immobilised gun within 100 m of a tank is worth the full 3.4. Farther off, at 225 m, the tank
// still gets at least half of that, 1.7. The two distances lie on either side of the limit.
TEST_F(FireEffectEstimateTest, ArmourMakesShortWorkOfAnImmobileGun)
{
    for (float d : {90.0f, 225.0f}) {
        SCOPED_TRACE(d);
        Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 200.0f, 100.0f, 0.0f);
        Infantry* gun = Team(kPak40Crew, kForceGermanArmy, 200.0f + d, 100.0f, 180.0f);
        gun->immobilised = true;
        tank->secondaryWeapon = true;  // judged on the machine gun: the distance counts
        // Goes with secondaryWeapon: the flag selects the machine gun and this id says which one,
        // so both are set before the estimate.
        tank->activeMgId = tank->Type().coaxMgId;
        const float e = FireEffectEstimate(*tank, *gun, kAmmoHe, With(false));
        if (d < 100.0f)
            EXPECT_EQ(e, 3.4f);
        else
            EXPECT_GE(e, 1.7f);
    }
}

TEST_F(FireEffectEstimateTest, RealEngagements)
{
    // A 75 mm tank gun at 500 m against the front of a Panzer IV and of a
    // King Tiger: the first gets through now and then, the second never.
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 600.0f, 100.0f, 180.0f);
    Vehicle* tiger = Tank(kTigerB, kForceGermanArmy, 600.0f, 300.0f, 180.0f);
    sherman->heading = 0.0f;
    const float onPanzer = FireEffectEstimate(*sherman, *panzer, kAmmoAp, With(false));
    // Moves the Sherman level with the second tank. The distance stays 500 m and the shot still
    // comes from straight ahead, so only the target's armour differs between the two results.
    sherman->y = 300.0f;
    const float onTiger = FireEffectEstimate(*sherman, *tiger, kAmmoAp, With(false));
    EXPECT_GT(onPanzer, onTiger);
    EXPECT_LT(onPanzer, 3.4f);
    EXPECT_GT(onTiger, 0.0f);  // the floor of an AP shot at a tank
    EXPECT_LT(onTiger, 0.2f);

    // A rifle squad against a squad in the open and one just inside the
    // edge of the woods, at the same range, weighing exposure; fifty metres
    // of trees hide a squad from the rifles altogether.
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 400.0f, 100.0f, 0.0f);
    Infantry* open = Team(kGermanRifleSquad, kForceGermanArmy, 600.0f, 100.0f, 180.0f);
    const float onOpen = FireEffectEstimate(*rifles, *open, kAmmoHe, With(false, true));
    // 46 m before kWoodsX, a point still among the trees but near their edge. The rifles move
    // along with it to keep the range at 200 m, as against the squad in the open.
    const float edgeX = kWoodsX - 46.0f;
    rifles->x = edgeX - 200.0f;
    Infantry* edge = Team(kGermanRifleSquad, kForceGermanArmy, edgeX, 100.0f, 180.0f);
    const float atEdge = FireEffectEstimate(*rifles, *edge, kAmmoHe, With(false, true));
    EXPECT_GT(onOpen, atEdge);
    EXPECT_GT(atEdge, 0.0f);
    // Again 200 m from the target, this time on another line, with the squad at kWoodsX itself.
    rifles->x = kWoodsX - 200.0f;
    rifles->y = 300.0f;
    Infantry* deep = Team(kGermanRifleSquad, kForceGermanArmy, kWoodsX, 300.0f, 180.0f);
    EXPECT_EQ(FireEffectEstimate(*rifles, *deep, kAmmoHe, With(false, true)), 0.0f);
    // The same shot without weighing exposure has an effect. The 0 just above therefore comes from
    // the trees hiding the squad and not from range or weapon.
    EXPECT_GT(FireEffectEstimate(*rifles, *deep, kAmmoHe, With(false, false)), 0.0f);
}

// No time to fire, no miss, no exposure: all give finite numbers.
TEST_F(FireEffectEstimateTest, GuardedCasesStayFinite)
{
    Gunner* mortar = Shooter(kMortar81, kWeaponClassMortar, 200.0f, 100.0f);
    // With no reload and no aiming time a round would take no time at all, and a plain division of
    // the minute by it would be infinite. The rate expected is 6000 a minute, one round every 0.01
    // s.
    mortar->reload = 0.0f;
    mortar->aimTimeValue = 0.0f;
    EXPECT_EQ(RoundsPerMinute(*mortar), 6000.0f);
    Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 500.0f, 100.0f, 0.0f);
    auto* hidden = Add(new HiddenTeam);
    hidden->InitFromType(kGermanRifleSquad, kForceGermanArmy, 2, 500.0f, 200.0f, 0.0f);
    hidden->inPlay = true;
    // The casts give both pointers the one type that a braced list in a range-for needs.
    for (Unit* target : {static_cast<Unit*>(tank), static_cast<Unit*>(hidden)}) {
        for (bool exposure : {false, true}) {
            const float e = FireEffectEstimate(*mortar, *target, kAmmoHe, With(false, exposure));
            EXPECT_TRUE(std::isfinite(e)) << e;
            EXPECT_GE(e, 0.0f);
        }
    }
    // With exposure weighed, a target that cannot be seen is worth exactly 0. Without it, the loop
    // above asks only for a finite value that is not negative.
    EXPECT_EQ(FireEffectEstimate(*mortar, *hidden, kAmmoHe, With(false, true)), 0.0f);
}

TEST_F(FireEffectEstimateTest, FuzzyInputs)
{
    struct Case {
        float effect;
        float members[4];
    };
    // Memberships need not add up to 1. At 0.15 members 1 and 2 share equally, halfway from 0.05
    // to 0.25. At 1.97 member 2 still has 0.03 / 1.75 = 0.0171429, as on a line falling from 1 at
    // 0.25 to 0 at 2, while member 3 is already full.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 0}},
        {0.05f, {0, 1, 0, 0}},
        {0.15f, {0, 0.5f, 0.5f, 0}},
        {1.97f, {0, 0, 0.0171429f, 1}},  // member 3 is full before member 2 ends
        {3.4f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        FuzzySet set;
        FuzzifyEffectValue(set, c.effect);
        for (int32_t m = 0; m < 4; ++m)
            EXPECT_NEAR(set.MembershipOf(m), c.members[m], 1e-6f) << "member " << m;
    }

    // An unidentified target is worth what it looks like.
    Vehicle* tank = Tank(kTigerB, kForceGermanArmy, 500.0f, 100.0f, 0.0f);
    // Below kSpotIdentified, so the value goes by the apparent kind and not by the real type.
    tank->spotLevel = kSpotSeen;
    tank->apparentKind = 0;
    FuzzySet worth;
    FuzzifyTargetValue(*tank, worth, false, true);
    EXPECT_EQ(worth.MembershipOf(2), 1.0f);  // a tank: 175
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 300.0f, 100.0f, 0.0f);
    squad->spotLevel = kSpotSeen;
    FuzzySet looks;
    FuzzifyTargetValue(*squad, looks, false, true);  // 30
    // A value of 30 lies between 3 and 50: member 0 keeps (50 - 30) / 47 and member 1 has (30 - 3)
    // / 47.
    EXPECT_NEAR(looks.MembershipOf(0), 20.0f / 47.0f, 1e-6f);
    EXPECT_NEAR(looks.MembershipOf(1), 27.0f / 47.0f, 1e-6f);
    FuzzySet doubled;
    FuzzifyTargetValue(*squad, doubled, true, true);  // 75
    // The third argument raises the same squad from 30 to 75. Member 1 is then falling, (200 - 75)
    // / 150, while member 2 is rising, (75 - 50) / 70.
    EXPECT_NEAR(doubled.MembershipOf(1), 125.0f / 150.0f, 1e-6f);
    EXPECT_NEAR(doubled.MembershipOf(2), 25.0f / 70.0f, 1e-6f);
}

namespace {

// The profile asked plate by plate, every entry through the vehicle's own
// armour question.
ArmourProfile PlainProfile(Vehicle& t, int32_t view, Unit& shooter, bool approach, float hitChance, bool hullDown,
                           float calibre)
{
    ArmourProfile out;
    // A dug-in vehicle counts as hull down in everything below, the row weights included, so this
    // has to come first.
    hullDown = hullDown || t.dugIn;
    // Zero or less means no calibre was given, and 75 is used instead.
    if (calibre <= 0.0f)
        calibre = 75.0f;
    const bool casemate = t.IsCasemate();
    const bool turretRow = t.EffectiveVehicleType(view).hasTurretArea != 0;
    // The plates of a casemate are asked with high explosive, those of other vehicles with
    // armour-piercing shot.
    const int32_t ammo = casemate ? kAmmoHe : kAmmoAp;
    const float sz = shooter.Elevation();
    // Fills one entry of the profile. Entries 0 to 2 are the turret, upper and lower hull on the
    // face that is hit, 3 to 5 the same three on the side, and 6 to 8 on the rear. The armour is
    // asked even where the share is 0, which is the work the real profile saves.
    const auto fill = [&](int32_t entry, int32_t location, int32_t facing, float px, float py, float share) {
        float factor = 0.0f;
        PlateOutputs outputs;
        outputs.factor = &factor;
        const float armour =
            t.EffectiveArmourAtHit(px, py, sz, true, location, facing, true, calibre, 2, ammo, view, outputs, true);
        out.armour[entry] = armour;
        out.share[entry] = share;
        // Takes the calibre factor out of the armour again: 90 with a factor of 1.2 gives 75. A
        // factor left at 0 would divide by zero, so the armour is then taken as it is.
        out.perCalibre[entry] = factor > 0.0f ? armour / factor : armour;
    };
    float hullSide = 0.0f;
    for (int32_t location = kHitTurret; location <= kHitLowerHull; ++location) {
        float side = 0.0f;
        const HitFacing facing = t.HitFacing(shooter.x, shooter.y, location == kHitTurret, true, &side);
        // The side share of the upper hull stands for the whole hull in the row weights further
        // down.
        if (location == kHitUpperHull)
            hullSide = side;
        // The turret counts only on a type that has one, the upper hull always, and the lower hull
        // only when the vehicle is not hull down.
        const bool exposed = location == kHitTurret ? turretRow : location == kHitUpperHull || !hullDown;
        // The hits on a row are split between the face and the side. With side = 0.25 the face
        // gets 0.75 and the side entry 0.25, and a row that is not exposed gets 0 in both.
        fill(location, location, facing, shooter.x, shooter.y, exposed ? 1.0f - side : 0.0f);
        fill(location + 3, location, kFacingSide, shooter.x, shooter.y, exposed ? side : 0.0f);
    }
    out.count = 6;
    if (approach) {
        // At least 10 m, so that the point behind the target keeps its distance when the shooter
        // stands almost on top of it.
        const float reach = std::max(shooter.DistanceToUnit(&t), 10.0f);
        for (int32_t location = kHitTurret; location <= kHitLowerHull; ++location) {
            const float bearing = (location == kHitTurret ? t.TurretBearing() : t.heading) * 0.017453292f;
            const bool exposed = location == kHitTurret ? turretRow : location == kHitUpperHull || !hullDown;
            // The rear is asked from a point straight behind the target, not from the shooter's
            // place. With the hull at x = 600, heading 0 and a reach of 140, that is x = 460. The
            // turret's rear follows the turret bearing, so it can be another point than the
            // hull's.
            fill(location + 6, location, kFacingRear, t.x - reach * std::cos(bearing), t.y - reach * std::sin(bearing),
                 exposed ? 1.0f : 0.0f);
        }
        out.count = 9;
    }
    float weights[3];
    ArmourProfileWeights(casemate, hullDown, turretRow, hitChance, hullSide, weights);
    for (int32_t i = 0; i < out.count; ++i)
        out.share[i] = out.share[i] * weights[i % 3];
    return out;
}

}  // namespace

// The profile asks each plate question once per aim point and none for a
// plate no hit meets: every share, and the armour wherever a share is left,
// must be the plain answer's to the bit.
TEST_F(FireEffectEstimateTest, ArmourProfileMatchesThePlatePlainlyAsked)
{
    // Turreted tanks, a turretless gun, an open half-track, the casemates.
    const int32_t types[] = {kShermanM4, kPanzerIvH, kTigerB, 155, 172, 211, 222};
    // Entries with and without a share are counted, so that the test cannot pass by having
    // compared next to nothing.
    int32_t compared = 0;
    int32_t skipped = 0;
    for (int32_t type : types) {
        for (float heading : {0.0f, 37.0f, 180.0f, 293.5f}) {
            Vehicle* t = Tank(type, kForceGermanArmy, 600.0f, 200.0f, heading);
            // The turret points elsewhere than the hull, so an answer that mixed up the two
            // bearings would show.
            t->turretBearing = 25.0f;
            t->pitch = heading > 100.0f ? 4.5f : 0.0f;
            t->roll = heading > 200.0f ? -3.0f : 1.5f;
            t->spotLevel = heading == 37.0f ? kSpotContact : kSpotIdentified;
            // 24 shooters, one every 15 degrees round the target. The even ones stand 140 m off,
            // the odd ones 6 m, which is under the 10 m floor of the approach distance.
            for (int32_t around = 0; around < 24; ++around) {
                const float a = static_cast<float>(around) * 15.0f * 0.017453292f;
                const float reach = around % 2 == 0 ? 140.0f : 6.0f;
                Gunner* s = Shooter(9, kWeaponClassGun, 600.0f + reach * std::cos(a), 200.0f + reach * std::sin(a));
                s->heightAboveGround = around % 3 == 0 ? 8.0f : 0.0f;
                // Each bit of the mask switches one term of the question, so 0 to 15 covers all
                // combinations of approach, hull down, view and hit chance.
                for (int32_t mask = 0; mask < 16; ++mask) {
                    const bool approach = (mask & 1) != 0;
                    const bool hullDown = (mask & 2) != 0;
                    const int32_t view = (mask & 4) != 0 ? 1 : 0;
                    const float hitChance = (mask & 8) != 0 ? 0.65f : 0.1f;
                    // Shooters 1, 5, 9 and so on ask with calibre 0 and so use the default of 75.
                    const float calibre = around % 4 == 1 ? 0.0f : 88.0f;
                    SCOPED_TRACE(testing::Message() << "type " << type << " heading " << heading << " around "
                                                    << around << " mask " << mask);
                    ArmourProfile fast;
                    ArmourProfileAgainst(*t, view, *s, approach, hitChance, hullDown, fast, calibre);
                    const ArmourProfile plain = PlainProfile(*t, view, *s, approach, hitChance, hullDown, calibre);
                    // Stops the test here on a difference, since the loop below reads both
                    // profiles up to this count.
                    ASSERT_EQ(fast.count, plain.count);
                    for (int32_t i = 0; i < plain.count; ++i) {
                        EXPECT_EQ(fast.share[i], plain.share[i]) << "entry " << i;
                        // Only the share is promised for such an entry. Its armour may never have
                        // been asked, so it is not compared.
                        if (plain.share[i] == 0.0f) {
                            ++skipped;
                            continue;
                        }
                        ++compared;
                        EXPECT_EQ(fast.armour[i], plain.armour[i]) << "entry " << i;
                        EXPECT_EQ(fast.perCalibre[i], plain.perCalibre[i]) << "entry " << i;
                    }
                }
            }
        }
    }
    // Both kinds of entry are met in numbers.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(skipped, 1000);
}

// A profile is kept by its inputs: asked again unchanged it is given from
// the memo, and a change of any one input (either unit's place, the target's
// bearings, tilt, dug-in state or identification, the question's terms)
// gives the plain answer. The checking mode works out every kept one again.
TEST_F(FireEffectEstimateTest, KeptArmourProfileFollowsEveryInput)
{
    struct Question {
        int32_t view = 1;
        bool approach = false;
        bool hullDown = false;
        float hitChance = 0.3f;
        float calibre = 75.0f;
    };
    struct Change {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; whatever they
        // change has to come in through the three arguments.
        void (*apply)(Vehicle& t, Unit& s, Question& q);
    };
    // The changes add up: none is undone before the next, and each starts from the state the
    // earlier ones left. The first changes nothing and sets the starting point. With 16 entries
    // and two types there are 32 repeated questions, the least number of reused profiles expected
    // at the end.
    const Change changes[] = {
        {"none", [](Vehicle&, Unit&, Question&) {}},
        {"target x", [](Vehicle& t, Unit&, Question&) { t.x += 0.5f; }},
        {"target y", [](Vehicle& t, Unit&, Question&) { t.y -= 0.5f; }},
        {"hull heading", [](Vehicle& t, Unit&, Question&) { t.heading += 10.0f; }},
        {"turret bearing", [](Vehicle& t, Unit&, Question&) { t.turretBearing += 30.0f; }},
        {"pitch", [](Vehicle& t, Unit&, Question&) { t.pitch = 4.0f; }},
        {"roll", [](Vehicle& t, Unit&, Question&) { t.roll = -3.0f; }},
        {"dug in", [](Vehicle& t, Unit&, Question&) { t.dugIn = !t.dugIn; }},
        {"identified", [](Vehicle& t, Unit&, Question&) {
             t.spotLevel = t.spotLevel >= kSpotIdentified ? kSpotContact : kSpotIdentified;
         }},
        {"shooter x", [](Vehicle&, Unit& s, Question&) { s.x += 40.0f; }},
        {"shooter y", [](Vehicle&, Unit& s, Question&) { s.y += 25.0f; }},
        {"view", [](Vehicle&, Unit&, Question& q) { q.view = 1 - q.view; }},
        {"approach", [](Vehicle&, Unit&, Question& q) { q.approach = !q.approach; }},
        {"hull down", [](Vehicle&, Unit&, Question& q) { q.hullDown = !q.hullDown; }},
        {"hit chance", [](Vehicle&, Unit&, Question& q) { q.hitChance = q.hitChance > 0.5f ? 0.2f : 0.8f; }},
        {"calibre", [](Vehicle&, Unit&, Question& q) { q.calibre = q.calibre > 80.0f ? 50.0f : 128.0f; }},
    };
    // The checking mode and its counters are global, so the old state is kept and put back once
    // the loops are done.
    const ArmourProfileCheck saved = gArmourProfileCheck;
    gArmourProfileCheck = ArmourProfileCheck{true, 0, 0};
    // A turreted tank and a casemate, whose rows the hit chance weighs.
    for (int32_t type : {kPanzerIvH, 211}) {
        Vehicle* t = Tank(type, kForceGermanArmy, 600.0f, 200.0f, 30.0f);
        t->spotLevel = kSpotIdentified;
        // Off the hull's corner once both have moved, where a casemate's rows
        // share the hits by the hit chance.
        Gunner* s = Shooter(9, kWeaponClassGun, 573.0f, 324.0f);
        // Made anew for each type but outside the loop over the changes, so that the changes to
        // the question add up as those to the units do.
        Question q;
        for (const Change& change : changes) {
            SCOPED_TRACE(testing::Message() << "type " << type << " change " << change.what);
            change.apply(*t, *s, q);
            // The first question meets the changed input and must not get the old profile; the
            // second repeats it unchanged and should come from the memo. Both are held against the
            // plain answer.
            for (int32_t ask = 0; ask < 2; ++ask) {
                ArmourProfile kept;
                ArmourProfileAgainst(*t, q.view, *s, q.approach, q.hitChance, q.hullDown, kept, q.calibre);
                const ArmourProfile plain = PlainProfile(*t, q.view, *s, q.approach, q.hitChance, q.hullDown, q.calibre);
                ASSERT_EQ(kept.count, plain.count);
                for (int32_t i = 0; i < plain.count; ++i) {
                    EXPECT_EQ(kept.share[i], plain.share[i]) << "entry " << i;
                    // No plate is asked where no hit meets it.
                    if (plain.share[i] == 0.0f)
                        continue;
                    EXPECT_EQ(kept.armour[i], plain.armour[i]) << "entry " << i;
                    EXPECT_EQ(kept.perCalibre[i], plain.perCalibre[i]) << "entry " << i;
                }
            }
        }
    }
    // The counters are copied before the old state goes back, as that overwrites them.
    const ArmourProfileCheck checked = gArmourProfileCheck;
    gArmourProfileCheck = saved;
    EXPECT_EQ(checked.mismatches, 0u);
    // Every second question of a pair is the first one's again.
    EXPECT_GE(checked.reused, 2u * std::size(changes));
}
