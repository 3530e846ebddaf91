/*
 * Checks how well one side knows an enemy unit, on a scale from 0 to 4, and how repeated spotting
 * passes change that level. The tests place units at known distances, set the battle's conditions
 * in the shared SpotServices object, and either ask SpreadFiringSignature for a single answer or
 * drive UpdateSpotting through Pass. A pass reaches SpreadFiringSignature through
 * SpotUnit::ComputeSpottedLevel, which also records that it was asked. Expected countdowns, jitter
 * and shouts are found by setting the same seed again and repeating the draws in order, so a
 * change in the order of draws shows up as a failure.
 */
#include <cmath>
#include <limits>

#include "foundation/truncate.h"
#include "game/game_options.h"
#include "unit_test_support.h"

namespace {

// A unit that announces itself with a fixed hearing radius and strength, as
// the infantry and vehicle classes do with theirs.
class SpotUnit : public TestUnit {
public:
    using TestUnit::TestUnit;
    // In metres. With 0 the unit makes no noise of its own and can be heard only through its
    // firing.
    float hearingRadius = 0.0f;
    float strength = 1.0f;
    // This flag and the two below are handed back by the overrides, so a test can turn a plain
    // unit into a support weapon, a gun vehicle or a tank without giving it real equipment.
    bool support = false;
    bool gun = false;
    bool armoured = false;

    // Answers for the unit's real position or, with atLastKnown, for the point where the enemy
    // still believes it to be. Each call leaves an entry in calls, which lets a test prove that a
    // pass asked nothing.
    int32_t ComputeSpottedLevel(bool atLastKnown, Unit* observerUnit) override
    {
        calls.push_back(atLastKnown ? "Compute at last known" : "Compute");
        if (!atLastKnown)
            return SpreadFiringSignature(hearingRadius, strength, observerUnit);
        // SpreadFiringSignature measures from x and y, so the unit is moved to the false point for
        // the length of one call. The real position has to be saved before it is overwritten.
        const float savedX = x;
        const float savedY = y;
        x = falseX;
        y = falseY;
        const int32_t level = SpreadFiringSignature(hearingRadius, strength, observerUnit);
        // Without this the unit would stay at its marker, and later passes would measure from the
        // wrong place.
        x = savedX;
        y = savedY;
        return level;
    }
    bool IsSupportWeapon() override { return support; }
    bool HasGun(bool includeMortars) override
    {
        (void)includeMortars;
        return gun;
    }
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return armoured;
    }
};

// The battle's conditions that spotting reads beyond the common ones.
class SpotServices : public FakeUnitServices {
public:
    // Options other than the uncertainty read as 0, so none of them can colour a result.
    int32_t Option(int32_t which) override { return which == kOptionUncertainty ? uncertainty : 0; }
    int32_t Weather() override { return weather; }
    float VisibilityLimit() override { return limit; }

    // 2 lets levels vary by distance, 1 turns a mere contact into full knowledge, and 0 makes each
    // unit known without looking.
    int32_t uncertainty = 2;
    int32_t weather = 0;
    // Far above the 600 m sighting distances used here, so it cuts nothing until a test lowers it.
    float limit = 10000.0f;
};

// These factors shrink a distance to the range at which detail is made out. For S = 600, X is 420,
// so a novice reaches level 4 on infantry out to 420 * 0.1077 = 45.2 m, and on a vehicle out to
// 420 * 0.2 = 84 m.
constexpr float kInfantryK0 = static_cast<float>(0.1077);  // infantry seen by experience 0
constexpr float kVehicleK0 = static_cast<float>(0.2);      // a vehicle seen by experience 0

// The next float up is the smallest possible step past a boundary. A pair of cases at d and
// Above(d) therefore tells "at most" from "less than", which a step of a whole metre could not do
// as sharply.
float Above(float d) { return std::nextafter(d, std::numeric_limits<float>::infinity()); }

}  // namespace

class SpottingTest : public UnitFixture {
protected:
    // Puts a new unit in play at the given point in metres. Units stay in the fixture until the
    // test ends, so those made in a loop pile up, and their order of making is the order in which
    // ArmourCallOut expects candidates to be counted.
    SpotUnit* Make(int32_t unitKind, SideByte unitSide, float px, float py)
    {
        auto* unit = Add(new SpotUnit(unitKind));
        unit->inPlay = true;
        unit->side = unitSide;
        unit->x = px;
        unit->y = py;
        return unit;
    }

    // Runs a spotting pass now.
    void Pass(Unit& unit)
    {
        // A countdown of 1 runs out on the next update. The cycle is left alone on purpose: it
        // decides whether the pass is a full or a reduced one, so tests that care set or check
        // spottingCycle themselves.
        unit.spottingCountdown = 1;
        unit.UpdateSpotting();
    }

    // Settings last until the test changes them, so the table-driven tests assign the conditions
    // they vary again for each case.
    SpotServices spot;
};

// One observer at the origin looks at a unit d metres east of it.
TEST_F(SpottingTest, ObserverLevelAtItsBoundaries)
{
    // The defaults describe a novice on foot looking at quiet infantry in clear daylight, and each
    // row names only what differs. Designated initialisers must follow the order of declaration,
    // so moving a field here means reordering the rows too.
    struct Case {
        const char* name;
        bool vehicle = false;          // the observed unit
        // Such an observer keeps level 3 at 590 m, where one on foot drops to 2 just past 2.5 *
        // 600 * 0.2 = 300 m. Level 4 still needs the usual 84 m.
        bool observerVehicle = false;  // with a gun
        // Set on the observer, which then makes out less. Infantry 20 m away gives 3 although 45.2
        // m would do for level 4, and at 60 m it gives 2 although level 3 normally reaches 2 * 600
        // * 0.1077 = 129.2 m.
        bool support = false;
        // Belongs to the observer. At 8 it reaches level 4 at 101 m, more than twice a novice's
        // range. From 2 on, it also lifts firing infantry at 590 m from level 2 to 3.
        int32_t experience = 0;
        // Copied into threat. It also works together with hearing: a heard unit counts as seen
        // once this exceeds d / 2, so 300 gives level 1 at 600 m but 2 at 599 m.
        float sighting = 600.0f;  // the observed unit's sighting distance
        float hearing = 0.0f;
        float d = 0.0f;
        // 0 is unknown and 1 a contact by sound alone; from 2 up the unit is seen, in growing
        // detail.
        int32_t expected = 0;
        // 2 is night, when level 4 ends at 100 m even for an observer who has it at 101 m by day.
        int32_t light = 0;
        // Some weather shortens hearing. A radius of 1000 m still reaches 590 m but not 610 m in
        // rain (2), 790 but not 810 in thick fog (4), and 690 but not 710 in snow (5), while fog
        // (3) leaves 990 m audible.
        int32_t weather = 0;
        // Snow lying on the ground muffles as well, so 1000 m no longer reaches 710 m. Together
        // with falling snow it does not even reach 500 m.
        int32_t ground = 0;
        // Caps sight and not hearing: a sighting distance of 600 m under a limit of 150 m shows
        // nothing at 160 m.
        float limit = 10000.0f;
        bool fired = false;  // the observed unit's recent-fire countdown runs
    };
    // S = 600 gives X = 0.7 (S + 5 S) / 6 = 420.
    const Case cases[] = {
        {.name = "X k = d", .d = 420.0f * kInfantryK0, .expected = 4},
        {.name = "past X k", .d = Above(420.0f * kInfantryK0), .expected = 3},
        {.name = "2 S k = d", .d = 2.0f * 600.0f * kInfantryK0, .expected = 3},
        {.name = "past 2 S k", .d = Above(2.0f * 600.0f * kInfantryK0), .expected = 2},
        {.name = "vehicle X k = d", .vehicle = true, .d = 420.0f * kVehicleK0, .expected = 4},
        {.name = "vehicle 2.5 S k = d", .vehicle = true, .d = 2.5f * 600.0f * kVehicleK0, .expected = 3},
        {.name = "vehicle past 2.5 S k", .vehicle = true, .d = Above(2.5f * 600.0f * kVehicleK0), .expected = 2},
        {.name = "gun vehicle never below 3", .vehicle = true, .observerVehicle = true, .d = 590.0f, .expected = 3},
        {.name = "gun vehicle X k = d", .vehicle = true, .observerVehicle = true, .d = 420.0f * kVehicleK0,
         .expected = 4},
        {.name = "d = S", .d = 600.0f, .expected = 2},
        {.name = "past S, nothing heard", .d = Above(600.0f), .expected = 0},
        {.name = "d = H", .sighting = 0.0f, .hearing = 700.0f, .d = 700.0f, .expected = 1},
        {.name = "past H", .sighting = 0.0f, .hearing = 700.0f, .d = Above(700.0f), .expected = 0},
        {.name = "S at d / 2 is only heard", .sighting = 300.0f, .hearing = 1000.0f, .d = 600.0f, .expected = 1},
        {.name = "S above d / 2 is seen by ear", .sighting = 300.0f, .hearing = 1000.0f, .d = 599.0f,
         .expected = 2},
        {.name = "a veteran hears infantry firing", .experience = 2, .sighting = 100.0f, .hearing = 1000.0f,
         .d = 590.0f, .expected = 3, .fired = true},
        {.name = "a novice does not", .experience = 1, .sighting = 100.0f, .hearing = 1000.0f, .d = 590.0f,
         .expected = 2, .fired = true},
        {.name = "day at 101 m", .experience = 8, .d = 101.0f, .expected = 4},
        {.name = "night at 100 m", .experience = 8, .d = 100.0f, .expected = 4, .light = 2},
        {.name = "night past 100 m", .experience = 8, .d = 101.0f, .expected = 3, .light = 2},
        // Firing adds 250 m of sight that the limit does not cut.
        {.name = "within the visibility limit", .vehicle = true, .d = 149.0f, .expected = 3, .limit = 150.0f,
         .fired = true},
        {.name = "past the visibility limit", .vehicle = true, .d = 160.0f, .expected = 2, .limit = 150.0f,
         .fired = true},
        {.name = "limit caps the sighting distance", .sighting = 600.0f, .d = 160.0f, .expected = 0,
         .limit = 150.0f},
        {.name = "clear", .sighting = 0.0f, .hearing = 1000.0f, .d = 990.0f, .expected = 1},
        {.name = "fog does not muffle", .sighting = 0.0f, .hearing = 1000.0f, .d = 990.0f, .expected = 1,
         .weather = 3},
        {.name = "rain in", .sighting = 0.0f, .hearing = 1000.0f, .d = 590.0f, .expected = 1, .weather = 2},
        {.name = "rain out", .sighting = 0.0f, .hearing = 1000.0f, .d = 610.0f, .expected = 0, .weather = 2},
        {.name = "thick fog in", .sighting = 0.0f, .hearing = 1000.0f, .d = 790.0f, .expected = 1, .weather = 4},
        {.name = "thick fog out", .sighting = 0.0f, .hearing = 1000.0f, .d = 810.0f, .expected = 0, .weather = 4},
        {.name = "snow in", .sighting = 0.0f, .hearing = 1000.0f, .d = 690.0f, .expected = 1, .weather = 5},
        {.name = "snow out", .sighting = 0.0f, .hearing = 1000.0f, .d = 710.0f, .expected = 0, .weather = 5},
        {.name = "snow on the ground", .sighting = 0.0f, .hearing = 1000.0f, .d = 710.0f, .expected = 0,
         .ground = 7},
        {.name = "snowing on snow", .sighting = 0.0f, .hearing = 1000.0f, .d = 500.0f, .expected = 0,
         .weather = 5, .ground = 6},
        {.name = "support weapon, infantry", .support = true, .d = 20.0f, .expected = 3},
        {.name = "support weapon, infantry far", .support = true, .d = 60.0f, .expected = 2},
        {.name = "support weapon, vehicle", .vehicle = true, .support = true, .d = 50.0f, .expected = 3},
        {.name = "support weapon, vehicle far", .vehicle = true, .support = true, .d = 160.0f, .expected = 2},
    };
    // Observers and targets of earlier rows are still in the list. They cannot disturb a row
    // because the call below names its one observer instead of passing null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spot.light = c.light;
        spot.weather = c.weather;
        spot.ground = c.ground;
        spot.limit = c.limit;
        SpotUnit* observer = Make(c.observerVehicle ? kUnitKindVehicle : kUnitKindInfantry, SideByte::kGerman, 0, 0);
        observer->experience = c.experience;
        observer->support = c.support;
        observer->gun = c.observerVehicle;
        SpotUnit* observed = Make(c.vehicle ? kUnitKindVehicle : kUnitKindInfantry, SideByte::kAllied, c.d, 0);
        observed->threat = c.sighting;
        // Any running countdown marks the unit as having fired lately, which adds sight and
        // hearing to its own values.
        observed->countdown = c.fired ? 100 : 0;
        EXPECT_EQ(observed->SpreadFiringSignature(c.hearing, 1.0f, observer), c.expected);
    }
}

// A unit already known keeps what the enemy knew while it stays near.
TEST_F(SpottingTest, KnownUnitsHoldTheirLevelNearby)
{
    // At 1100 m the unit lies past S = 600, so a fresh look would give 0. Its earlier level 3
    // survives only because 1100 is within 2 S = 1200; at 1300 m it is lost.
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* observed = Make(kUnitKindInfantry, SideByte::kAllied, 1100.0f, 0);
    observed->threat = 600.0f;
    observed->spotLevel = 3;
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, observer), 3) << "within 2 S";
    observed->x = 1300.0f;
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, observer), 0) << "past 2 S";

    // The same rule for sound uses a narrower margin: H = 1000 holds an old contact to 1200 m, so
    // 1150 keeps it and 1250 does not.
    observed->threat = 0.0f;
    observed->spotLevel = 1;
    observed->x = 1150.0f;
    EXPECT_EQ(observed->SpreadFiringSignature(1000.0f, 1.0f, observer), 1) << "a contact within 1.2 H";
    observed->x = 1250.0f;
    EXPECT_EQ(observed->SpreadFiringSignature(1000.0f, 1.0f, observer), 0);
}

TEST_F(SpottingTest, ObserversThatCannotTell)
{
    // The target stands 100 m from all the others, well inside S, so a result of 0 can only come
    // from their being refused as observers: a friend, a unit out of play, a fortification, an
    // aircraft and one that has surrendered.
    SpotUnit* observed = Make(kUnitKindInfantry, SideByte::kAllied, 100.0f, 0);
    observed->threat = 600.0f;
    SpotUnit* friendly = Make(kUnitKindInfantry, SideByte::kAllied, 0, 0);
    SpotUnit* gone = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    gone->inPlay = false;
    SpotUnit* bunker = Make(kUnitKindFortification, SideByte::kGerman, 0, 0);
    SpotUnit* plane = Make(kUnitKindAircraft, SideByte::kGerman, 0, 0);
    SpotUnit* givenUp = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    givenUp->surrendered = true;
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, nullptr), 0);

    // Its own side watches a unit that gave itself up.
    observed->surrendered = true;
    // 100 m lies between 45.2 m and 129.2 m, which makes level 3. The null call finds the same
    // friend by searching the list.
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, friendly), 3);
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, nullptr), 3);
    (void)bunker, (void)plane;

    // Every observer of the list counts; the best wins.
    observed->surrendered = false;
    // 550 m from the target, so within S but past the ranges for detail: level 2.
    SpotUnit* far = Make(kUnitKindInfantry, SideByte::kGerman, 650.0f, 0);
    // Stands 44.2 m from the target, one metre inside the range for level 4. It comes later in the
    // list than weaker observers, so the null call must keep the best answer and not the first.
    SpotUnit* nearer = Make(kUnitKindInfantry, SideByte::kGerman, 100.0f + 420.0f * kInfantryK0 - 1.0f, 0);
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, far), 2);
    EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, nullptr), 4);
    (void)nearer;
}

// The range at which a unit that has just fired is heard (H) and the sight
// it adds (s), found by moving one observer out.
TEST_F(SpottingTest, FiringSignatures)
{
    // Fed into the two power laws in the table. 12.65 gives 1600 * 12.65^0.28455, about 3294 m of
    // hearing, and 175 * 12.65^0.38, about 459 m of sight.
    const double wHe = 12.65;  // weapon 9's HE shell
    const double wAp = 14.99;
    struct Case {
        const char* name;
        int32_t weapon;
        int32_t weaponClass;
        // A gun with no round chosen gives the HE signature, whereas asking for a kind it lacks
        // gives the AP one.
        int32_t ammo;
        SideByte side;
        // Darkness makes the flash carry further but not the sound. At night 250 m of sight
        // becomes 625 and a sniper's 100 becomes 250; at dusk the German 125 becomes 375.
        int32_t light;
        float hearing;
        float sight;
    };
    const Case cases[] = {
        {"bazooka", 75, kWeaponClassRocketLauncher, kAmmoNone, SideByte::kAllied, 0, 600.0f, 300.0f},
        {"quiet launcher", 77, kWeaponClassRocketLauncher, kAmmoNone, SideByte::kAllied, 0, 50.0f, 30.0f},
        {"gun, HE", 9, kWeaponClassGun, kAmmoHe, SideByte::kGerman, 0,
         static_cast<float>(1600.0 * std::pow(wHe, 0.28455)), static_cast<float>(175.0 * std::pow(wHe, 0.38))},
        {"gun, no round chosen", 9, kWeaponClassGun, kAmmoNone, SideByte::kGerman, 0,
         static_cast<float>(1600.0 * std::pow(wHe, 0.28455)), static_cast<float>(175.0 * std::pow(wHe, 0.38))},
        {"gun, a round it lacks", 9, kWeaponClassRapidFireGun, kAmmoHeat, SideByte::kGerman, 0,
         static_cast<float>(1600.0 * std::pow(wAp, 0.28455)), static_cast<float>(175.0 * std::pow(wAp, 0.38))},
        {"mortar", 30, kWeaponClassMortar, kAmmoHe, SideByte::kAllied, 0, 200.0f, 200.0f},
        {"artillery", 37, kWeaponClassArtillery, kAmmoHe, SideByte::kAllied, 0, 30.0f, 0.0f},
        {"flamethrower", 84, kWeaponClassFlamethrower, kAmmoNone, SideByte::kAllied, 0, 200.0f, 400.0f},
        {"sniper", 95, kWeaponClassSniperRifle, kAmmoNone, SideByte::kAllied, 0, 400.0f, 100.0f},
        {"grenades", 99, 8, kAmmoNone, SideByte::kAllied, 0, 50.0f, 30.0f},
        {"Allied small arms", kWeaponNone, kWeaponClassNone, kAmmoNone, SideByte::kAllied, 0, 600.0f, 250.0f},
        {"German small arms", kWeaponNone, kWeaponClassNone, kAmmoNone, SideByte::kGerman, 0, 600.0f, 125.0f},
        {"German small arms at dusk", kWeaponNone, kWeaponClassNone, kAmmoNone, SideByte::kGerman, 1, 600.0f,
         375.0f},
        {"Allied small arms at night", kWeaponNone, kWeaponClassNone, kAmmoNone, SideByte::kAllied, 2, 600.0f,
         625.0f},
        {"sniper at night", 95, kWeaponClassSniperRifle, kAmmoNone, SideByte::kAllied, 2, 400.0f, 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spot.light = c.light;
        SpotUnit* observed = Make(kUnitKindVehicle, c.side, 0, 0);
        observed->weaponId = c.weapon;
        observed->weaponClass = c.weaponClass;
        observed->ammunitionKind = c.ammo;
        // Has to be running for the shot to count at all; the end of the loop sets it to 0 to show
        // that.
        observed->countdown = 800;
        // The observer must be of the other side, since a friend would report 0.
        SpotUnit* observer = Make(kUnitKindInfantry, c.side == SideByte::kGerman ? SideByte::kAllied : SideByte::kGerman,
                                  0, 0);
        // Heard: out to H, not beyond; a louder unit's own radius wins.
        observed->threat = 0.0f;
        // Steps of a tenth of a percent stay clear of float rounding on either side of H.
        observer->x = c.hearing * 0.999f;
        EXPECT_EQ(observed->SpreadFiringSignature(10.0f, 1.0f, observer), 1);
        observer->x = c.hearing * 1.001f;
        EXPECT_EQ(observed->SpreadFiringSignature(10.0f, 1.0f, observer), 0);
        EXPECT_EQ(observed->SpreadFiringSignature(c.hearing * 1.01f, 1.0f, observer), 1);
        // Seen: a sighting distance of 1 m makes S = s + 1; by ear it is then
        // more than a contact within 2 S.
        observed->threat = 1.0f;
        // The bare 1 m is needed because a sighting distance of 0 leaves nothing to see by. For
        // the bazooka S = 301, so the step from seen to merely heard falls at 602 m.
        const float s = c.sight + 1.0f;
        observer->x = 2.0f * s - 0.01f;
        // The radius of 5000 m keeps the unit audible at both distances, so only the sight it adds
        // can change the answer.
        EXPECT_EQ(observed->SpreadFiringSignature(5000.0f, 1.0f, observer), 2);
        observer->x = 2.0f * s + 0.01f;
        EXPECT_EQ(observed->SpreadFiringSignature(5000.0f, 1.0f, observer), 1);
        // Nothing once the countdown has run out.
        observed->countdown = 0;
        // With threat and radius both 0, the firing signature would be the sole reason to notice
        // the unit at 5 m.
        observed->threat = 0.0f;
        observer->x = 5.0f;
        EXPECT_EQ(observed->SpreadFiringSignature(0.0f, 1.0f, observer), 0);
    }
}

// AdjustTargeting changes the two ranges it is given in place. Starting both at 100 lets the table
// read as percentages, and the observer's state is set afresh for each row.
TEST_F(SpottingTest, ObserverStateNarrowsItsRanges)
{
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* observed = Make(kUnitKindInfantry, SideByte::kAllied, 100.0f, 0);
    // 200 m from the observed unit, so firing at it counts as looking elsewhere and halves sight.
    SpotUnit* other = Make(kUnitKindInfantry, SideByte::kAllied, 100.0f, 200.0f);

    struct Case {
        const char* name;
        Unit* target;
        int32_t countdown;
        int16_t recentFire;
        float stress;
        float sight;
        float hearing;
    };
    // The stress curve gives 1 - 0.771 + 0.182 = 0.411 at 100, and 0.185 at 200. It bends upward
    // again soon after, to 0.225 at 260, so without the cap at 200 a more shaken observer would
    // see better.
    const float f100 = static_cast<float>(1.0 - 0.0077091 * 100.0 + 0.000018182 * 100.0 * 100.0);
    const float f200 = static_cast<float>(1.0 - 0.0077091 * 200.0 + 0.000018182 * 200.0 * 200.0);
    const Case cases[] = {
        {"calm", nullptr, 0, 0, 0.0f, 100.0f, 100.0f},
        {"its own target", observed, 0, 0, 0.0f, 200.0f, 100.0f},
        {"its own target while firing", observed, 50, 0, 0.0f, 200.0f, 100.0f},
        {"firing at another more than 50 m off", other, 50, 0, 0.0f, 50.0f, 100.0f},
        {"another target, not firing", other, 0, 0, 0.0f, 100.0f, 100.0f},
        {"recent fire", nullptr, 0, 2500, 0.0f, 100.0f, 75.0f},
        {"deafened", nullptr, 0, 15000, 0.0f, 100.0f, 0.0f},
        {"stress 100", nullptr, 0, 0, 100.0f, 100.0f * f100, 100.0f * f100},
        {"stress 200", nullptr, 0, 0, 200.0f, 100.0f * f200, 100.0f * f200},
        {"stress past 200 counts as 200", nullptr, 0, 0, 260.0f, 100.0f * f200, 100.0f * f200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer->target = c.target;
        observer->countdown = c.countdown;
        observer->recentFire = c.recentFire;
        observer->stress = c.stress;
        float sight = 100.0f;
        float hearing = 100.0f;
        observer->AdjustTargeting(observed, sight, hearing);
        EXPECT_FLOAT_EQ(sight, c.sight);
        EXPECT_FLOAT_EQ(hearing, c.hearing);
    }
    // Firing at a target within 50 m of the observed unit keeps the range.
    other->y = 40.0f;
    observer->target = other;
    observer->countdown = 50;
    observer->recentFire = 0;
    observer->stress = 0.0f;
    float sight = 100.0f;
    float hearing = 100.0f;
    observer->AdjustTargeting(observed, sight, hearing);
    EXPECT_EQ(sight, 100.0f);
}

TEST_F(SpottingTest, WithoutUncertaintyEveryUnitIsKnown)
{
    spot.uncertainty = 0;
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 0, 0);
    // Out of play, shown elsewhere and hidden at once: with uncertainty off, none of this may keep
    // the unit from being known, and the false marker and hidden flag must be cleared.
    unit->inPlay = false;
    unit->shownElsewhere = true;
    unit->hiddenFlag = true;
    SetRandomSeed(77);
    unit->UpdateSpotting();
    EXPECT_EQ(unit->spotLevel, 4);
    EXPECT_FALSE(unit->shownElsewhere);
    EXPECT_FALSE(unit->hiddenFlag);
    EXPECT_EQ(GetRandomSeed(), 77u) << "no draws";
    // The level is set outright, without asking any observer.
    EXPECT_TRUE(unit->calls.empty());
}

TEST_F(SpottingTest, PartialUncertaintyKnowsAllOrNothing)
{
    spot.uncertainty = 1;
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 500.0f, 0);
    // Heard at 500 m but not seen, which would be level 1 under full uncertainty.
    unit->hearingRadius = 1000.0f;  // a contact only
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 4);
    (void)observer;
}

// A pass runs when the countdown runs out; every third asks anew, the
// others may only lower the level.
TEST_F(SpottingTest, PassesAndTheirCountdown)
{
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 40.0f, 0);
    unit->threat = 600.0f;
    // Two updates bring this to 1 without a pass; the third runs one.
    unit->spottingCountdown = 3;
    unit->UpdateSpotting();
    unit->UpdateSpotting();
    EXPECT_TRUE(unit->calls.empty()) << "counting down";

    SetRandomSeed(99);
    unit->UpdateSpotting();
    // Repeats the pass's first draw. A draw of 1.5 gives a countdown of (1.5 + 4) * 40 = 220
    // updates.
    const float draw = [] {
        SetRandomSeed(99);
        return RandomFloat(4.0f);
    }();
    EXPECT_EQ(unit->spottingCountdown, TruncateToInt32((draw + 4.0f) * 40.0f));
    EXPECT_EQ(unit->spotLevel, 4);
    // The full pass ran at cycle 0 and leaves 2, so two reduced passes follow before the next full
    // one.
    EXPECT_EQ(unit->spottingCycle, 2);

    // The reduced passes cannot raise a level that fell.
    unit->spotLevel = 2;
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 2);
    EXPECT_EQ(unit->spottingCycle, 1);
    // A reduced pass at level 0 asks nothing.
    unit->spotLevel = 0;
    unit->calls.clear();
    Pass(*unit);
    EXPECT_TRUE(unit->calls.empty());
    EXPECT_EQ(unit->spotLevel, 0);
    EXPECT_EQ(unit->spottingCycle, 0);
    // The cycle is back at 0, and this full pass may raise the level from nothing again.
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 4);

    // Out of play the countdown is longer.
    unit->inPlay = false;
    unit->spottingCycle = 1;
    SetRandomSeed(99);
    Pass(*unit);
    // The same draw with 10 in place of 4: 1.5 would give 460 updates instead of 220.
    EXPECT_EQ(unit->spottingCountdown, TruncateToInt32((draw + 10.0f) * 40.0f));
    (void)observer;
}

TEST_F(SpottingTest, LostSoundContactDropsAtOnce)
{
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 900.0f, 0);
    unit->hearingRadius = 1000.0f;
    unit->x = 900.0f;

    // The contact is shown at a jittered point: two draws after the
    // countdown's.
    SetRandomSeed(5);
    Pass(*unit);
    ASSERT_EQ(unit->spotLevel, 1);
    // Replays the pass from its seed. The countdown's draw must be thrown away first, or the
    // jitter values would be taken one draw too early.
    SetRandomSeed(5);
    (void)RandomFloat(4.0f);
    // Subtracting 40 centres the 81 values on 0, so a draw of 0 gives -40 and one of 80 gives 40.
    const int32_t jx = RandomInt(81) - 40;
    const int32_t jy = RandomInt(81) - 40;
    const uint32_t after = GetRandomSeed();
    EXPECT_EQ(unit->contactJitterX, jx);
    EXPECT_EQ(unit->contactJitterY, jy);

    // Held within 1.2 H, lost beyond it on the next pass, full or not.
    SetRandomSeed(after);
    unit->x = 1150.0f;
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 1);
    EXPECT_EQ(unit->spottingCycle, 1);
    unit->x = 1250.0f;
    // Cleared so that the check below can only be met by this pass losing the contact.
    gUnitStateChanged = false;
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 0);
    EXPECT_FALSE(unit->shownElsewhere);
    EXPECT_TRUE(gUnitStateChanged);
    (void)observer;
}

TEST_F(SpottingTest, SpottedUnitOutOfSightStaysWhereLastSeen)
{
    SpotUnit* observer = Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* hunter = Make(kUnitKindInfantry, SideByte::kGerman, 5000.0f, 0);
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 50.0f, 0);
    // With S = 300, level 4 ends at 22.6 m and level 3 at 64.6 m, so 50 m gives exactly 3.
    unit->threat = 300.0f;
    Pass(*unit);
    ASSERT_EQ(unit->spotLevel, 3);
    hunter->target = unit;

    // Out of sight and hearing: the level stays, shown where it was.
    unit->x = 700.0f;
    unit->y = 0.0f;
    Pass(*unit);
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 3);
    EXPECT_TRUE(unit->shownElsewhere);
    EXPECT_EQ(unit->falseX, 700.0f);
    EXPECT_EQ(unit->falseY, 0.0f);
    EXPECT_EQ(hunter->target, nullptr) << "released as a target";

    // It moves on; the point the enemy watches is still out of its sight.
    unit->x = 1500.0f;
    // A full pass, as the cycle had reached 0. The marker is 700 m from the observer and stays put
    // although the unit has moved on.
    Pass(*unit);
    EXPECT_TRUE(unit->shownElsewhere);
    EXPECT_EQ(unit->falseX, 700.0f);
    // The observer comes close enough to see the place is empty; only a
    // full pass looks there.
    observer->x = 600.0f;
    Pass(*unit);
    Pass(*unit);
    EXPECT_TRUE(unit->shownElsewhere);
    // Guards the setup: two reduced passes must have gone by for the next one to be full.
    ASSERT_EQ(unit->spottingCycle, 0);
    Pass(*unit);
    EXPECT_FALSE(unit->shownElsewhere);
    // The marker is gone but the unit has not been found, so it is hidden while the enemy keeps
    // its level of knowledge.
    EXPECT_TRUE(unit->hiddenFlag);
    EXPECT_EQ(unit->spotLevel, 3);

    // Seen again: the marker ends.
    unit->hiddenFlag = false;
    unit->shownElsewhere = true;
    unit->x = 700.0f;
    // The unit is 100 m from the observer and in sight, and even a reduced pass ends the marker
    // then.
    Pass(*unit);
    EXPECT_FALSE(unit->shownElsewhere);
}

TEST_F(SpottingTest, SurrenderedUnitOutOfSightIsForgotten)
{
    Make(kUnitKindInfantry, SideByte::kGerman, 0, 0);
    SpotUnit* unit = Make(kUnitKindInfantry, SideByte::kAllied, 2000.0f, 0);
    // A known unit that had not surrendered would keep level 3 and get a marker here; this one
    // falls to 0 with neither.
    unit->spotLevel = 3;
    unit->surrendered = true;
    Pass(*unit);
    EXPECT_EQ(unit->spotLevel, 0);
    EXPECT_FALSE(unit->shownElsewhere);
}

// Enemy infantry that sees armour come into view calls it out.
TEST_F(SpottingTest, ArmourCallOut)
{
    PaintBuilder builder(12, 4);
    builder.AllLevels(2);
    spot.map = &UseMap(builder);
    spot.actionPhase = true;

    SpotUnit* tank = Make(kUnitKindVehicle, SideByte::kAllied, 30.0f, 30.0f);
    tank->armoured = true;
    tank->threat = 600.0f;
    SpotUnit* gunner = Make(kUnitKindVehicle, SideByte::kGerman, 150.0f, 30.0f);  // not infantry
    SpotUnit* first = Make(kUnitKindInfantry, SideByte::kGerman, 100.0f, 40.0f);
    SpotUnit* friendly = Make(kUnitKindInfantry, SideByte::kAllied, 40.0f, 40.0f);
    SpotUnit* second = Make(kUnitKindInfantry, SideByte::kGerman, 120.0f, 50.0f);
    // The call-out needs a clear line of sight, so both candidates are checked first; a blocked
    // one would change the pick and make the draws below misleading.
    ASSERT_TRUE(first->TraceSightToUnit(tank, nullptr));
    ASSERT_TRUE(second->TraceSightToUnit(tank, nullptr));
    (void)gunner, (void)friendly;

    // The draws: the countdown, the pick among the two, then the shout.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // Each seed needs a fresh sighting: the level has to rise from 0, and only a full pass can
        // raise it.
        tank->spotLevel = 0;
        tank->spottingCycle = 0;
        spot.events.clear();
        SetRandomSeed(seed);
        Pass(*tank);
        ASSERT_EQ(tank->spotLevel, 4);

        SetRandomSeed(seed);
        (void)RandomFloat(4.0f);
        // Index 0 is the infantry unit made first. The vehicle and the friend between them are not
        // counted, or the range of this draw would differ.
        const int32_t pick = RandomInt(2);
        // Drawn after the pick even when nobody shouts, with a 75 in 100 chance.
        const bool shouts = RandomInt(100) < 75;
        if (shouts) {
            ASSERT_EQ(spot.events.size(), 1u);
            const BattleEvent& e = *spot.events[0];
            EXPECT_EQ(e.x, pick == 0 ? first->x : second->x);
            // Drops the last digit and keeps the next two, so a number such as 2134 would give 13.
            EXPECT_EQ(e.sound.soundNumber / 10 % 100, 13) << "armour spotted";
        } else {
            EXPECT_TRUE(spot.events.empty());
        }
    }

    // Not when the level was already 3, nor for soft vehicles.
    tank->spotLevel = 3;
    tank->spottingCycle = 0;
    spot.events.clear();
    SetRandomSeed(1);
    Pass(*tank);
    EXPECT_EQ(tank->spotLevel, 4);
    EXPECT_TRUE(spot.events.empty());
    tank->armoured = false;
    tank->spotLevel = 0;
    tank->spottingCycle = 0;
    SetRandomSeed(1);
    Pass(*tank);
    EXPECT_TRUE(spot.events.empty());
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(1);
    (void)RandomFloat(4.0f);
    // Equal seeds mean that the countdown's draw was the only one the pass made.
    EXPECT_EQ(after, GetRandomSeed()) << "no pick for soft vehicles";
}
