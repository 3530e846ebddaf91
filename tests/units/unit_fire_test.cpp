// Firing: the shot event, the scheduled effect and where the round lands,
// the firer's counters, muzzle blast and the order of the random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/random.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kKwk40 = 8;             // 75 mm tank gun
constexpr int32_t kLeFH18Battery = 37;    // artillery, 105 mm
constexpr int32_t kSniperRifle = 95;
// Unlike the three numbers above, which are used as weapon ids, this one is an infantry type and
// goes to InitFromType.
constexpr int32_t kGermanMachineGunTeam = 146;  // sMG 42: fire kind 1

// Nine significant digits are enough to tell any two different floats apart, so even a change in
// the last bit of a result shows up in a golden.
std::string Real(float f)
{
    // The longest finite result has a sign, nine digits, a point and a two-digit exponent, as in
    // -1.23456789e-38, so 32 characters leave room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
    return text;
}

// Writes a unit as its place in the list, since a pointer value would differ from run to run. A
// null unit gives "-", and a unit that is not in the list gives "?", so an unexpected target is
// still visible in the golden.
std::string Name(const Unit* unit, const Unit* const* units, int32_t count)
{
    if (unit == nullptr)
        return "-";
    for (int32_t i = 0; i < count; ++i)
        if (units[i] == unit)
            return "u" + std::to_string(i);
    return "?";
}

}  // namespace

// A vehicle whose weapon the test sets.
class ArmedVehicle : public Vehicle {
public:
    int32_t weaponId = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    // Gives the same weapon for every index. Either out pointer may be null and is then skipped,
    // and the return value is 0 whatever weapon is set.
    int32_t GetWeapon(int32_t index, int32_t* id, int32_t* cls) override
    {
        (void)index;
        if (id != nullptr)
            *id = weaponId;
        if (cls != nullptr)
            *cls = weaponClass;
        return 0;
    }
};

// Fixture for all the firing tests. A test lays out the ground, adds a shooter and perhaps a
// target, sets the random seed and fires; the shot leaves its events, effects, counters and blasts
// in services, where the test checks them directly or through Recorded. The units are handed to
// Add, and nothing here removes them before the test ends.
class FireTest : public UnitFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the values assigned below are the ones that stand.
        UnitFixture::SetUp();
        services.battle = true;
        services.actionPhase = true;
        // Start ticks and due ticks are absolute and count from here: an event created with a
        // delay of 12 is expected at tick 112.
        services.tick = 100;
    }

    // 40 x 10 cells of open ground; with a ridge, a high bank 20 to 40 m
    // east of x = 30.
    void OpenGround(bool ridge = false)
    {
        // The map is painted completely before UseMap gets it. The bank fills column 2 in all ten
        // rows at level 9 against 2 elsewhere, so a round fired east along y = 100 cannot pass
        // beside it.
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        if (ridge)
            for (int32_t y = 0; y < 10; ++y)
                b.Level(2, y, 9);
        UseMap(b);
    }

    // Puts a German unit at (30, 100) with the given weapon. It has no target yet: the caller must
    // set either target or areaFire with areaX and areaY before calling Fire. Targets placed at y
    // = 100 are due east, so their distance is simply their x less 30.
    TestUnit* Shooter(int32_t weapon, int32_t weaponClass, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new TestUnit(unitKind));
        unit->x = 30.0f;
        unit->y = 100.0f;
        unit->inPlay = true;
        unit->experience = 2;
        unit->side = SideByte::kGerman;
        unit->forceCode = kForceGermanArmy;
        unit->spotLevel = kSpotIdentified;
        unit->weaponId = weapon;
        unit->weaponClass = weaponClass;
        // This is the value that aimTime is expected to hold after a shot; see
        // TheFirerAfterTheShot.
        unit->aimTimeValue = 3.0f;
        // Every kind of ammunition gets 20 rounds, so no test runs dry or fires its last round by
        // accident. The number is also even, which matters for the ranging count of a mortar.
        for (int16_t& count : unit->ammunition)
            count = 20;
        return unit;
    }

    // A real Vehicle rather than a TestUnit, set up from its type data. It is put in play after
    // InitFromType, so that the flag holds whatever the initialisation writes.
    Vehicle* Tank(float px, float py, float heading)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(kShermanM4, kForceUsArmy, 2, px, py, heading);
        v->inPlay = true;
        return v;
    }

    // An identified Allied infantry target. Unlike Shooter it sets no weapon, ammunition or
    // experience, because the tests only fire at it.
    TestUnit* Soldiers(float px, float py)
    {
        auto* unit = Add(new TestUnit(kUnitKindInfantry));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->forceCode = kForceUsArmy;
        unit->side = SideByte::kAllied;
        unit->spotLevel = kSpotIdentified;
        return unit;
    }

    // Everything the shot recorded and scheduled, as text; units are named
    // by their place in the list given.
    std::string Recorded(std::initializer_list<const Unit*> named)
    {
        // The order of the arguments fixes the names: Recorded({gun, tank}) makes the gun u0 and
        // the tank u1. Swapping them changes the golden text although the shot is the same.
        const std::vector<const Unit*> units(named);
        const Unit* const* list = units.data();
        const int32_t n = static_cast<int32_t>(units.size());
        std::ostringstream out;
        // Events and effects are written in the order they were recorded, so a change of that
        // order alone makes a golden differ.
        for (const auto& e : services.events) {
            out << "event kind " << int(e->kind) << " tick " << e->tick << " at " << Real(e->x) << " " << Real(e->y)
                << " " << Real(e->z) << "\n";
            // Only shots and sounds have a detail line. An event of another kind still leaves its
            // header line, so it cannot slip in unnoticed.
            if (e->kind == kBattleEventShot) {
                const ShotRecord& s = e->shot;
                out << "  shot " << Name(s.shooter, list, n) << " -> " << Name(s.target, list, n) << " end "
                    << Real(s.endX) << " " << Real(s.endY) << " " << Real(s.endZ) << " ticks " << s.flightTicks
                    << " code " << s.effectType << " blast " << Real(s.burstSize) << " muzzle "
                    << Real(s.muzzleHeight) << " hit " << s.raisedImpact << " flame " << s.noImpactCloud
                    << " visible " << s.alwaysVisible << "\n";
            } else if (e->kind == kBattleEventSound) {
                const SoundRecord& s = e->sound;
                out << "  sound " << s.soundNumber << " kind " << s.soundKind << " loop " << s.looping << " unit "
                    << Name(s.soundUnit, list, n) << " loudness " << Real(s.loudness);
                for (int32_t i = 0; i < 2; ++i)
                    out << " | " << s.audible[i] << " " << Real(s.sidePoints[i][0]) << " "
                        << Real(s.sidePoints[i][1]) << " " << Real(s.sidePoints[i][2]);
                out << "\n";
            }
        }
        // The link from an effect to its shot event is written as yes or no, because the address
        // itself would not be repeatable.
        for (const auto& f : services.effects) {
            out << "effect due " << f->dueTick << " kind " << f->effectKind << " weapon " << f->weapon << " ammo "
                << f->ammoKind << " " << Name(f->sourceUnit, list, n) << " -> " << Name(f->targetUnit, list, n)
                << " hit " << Name(f->hitUnit, list, n) << " value " << Real(f->value) << " out " << f->valueOut
                << "\n  from " << Real(f->sourcePoint[0]) << " " << Real(f->sourcePoint[1]) << " "
                << Real(f->sourcePoint[2]) << " impact " << Real(f->impactPoint[0]) << " "
                << Real(f->impactPoint[1]) << " " << Real(f->impactPoint[2]) << " scatter " << Real(f->scatterX)
                << " " << Real(f->scatterY) << " flags " << f->treeBurst << f->softenExposure << f->doubleRadius
                << f->directFlag << " " << f->reservedValue << " event "
                << (f->shotEvent != nullptr ? "yes" : "no") << "\n";
        }
        // Only the German counter is written, as the shooters in the golden tests are all German.
        out << "shot counter " << services.SideShotCounter(SideIndex::kGerman) << "\n";
        for (const auto& b : services.blasts)
            out << "blast " << b.strength << " at " << Real(b.x) << " " << Real(b.y) << "\n";
        return out.str();
    }

    void ExpectGolden(const std::string& name, const std::string& text)
    {
        ExpectMatchesTextGolden("units/shots", name, text);
    }
};

// The tank is 400 m due east. The seed is set right before Fire, so that no draw made during the
// set-up can shift the result, and seed 3 is one that gives a hit.
TEST_F(FireTest, AGunRoundThatHitsATank)
{
    OpenGround();
    TestUnit* gun = Shooter(kPak40, kWeaponClassGun);
    Vehicle* tank = Tank(430.0f, 100.0f, 90.0f);
    gun->target = tank;
    gun->rangingCount = 3;
    SetRandomSeed(3);
    gun->Fire(kAmmoAp);
    // This is an ASSERT because the next line indexes the list; with an empty list the test stops
    // here instead of reading past the end.
    ASSERT_EQ(services.effects.size(), 1u);
    EXPECT_EQ(services.effects[0]->hitUnit, tank);
    // One shot at the same target raises the ranging count by one, from 3 to 4.
    EXPECT_EQ(gun->rangingCount, 4);
    ExpectGolden("gun_hit.txt", Recorded({gun, tank}));
}

// With the bank in the way and the tank 670 m off, the first round falls short into the bank and
// is worked out a second time. The retry must replace the first result, so a single effect is
// left, and with seed 11 it hits nothing either.
TEST_F(FireTest, AGunRoundThatMissesShortIntoABankIsRetriedOnce)
{
    OpenGround(true);
    TestUnit* gun = Shooter(kPak40, kWeaponClassGun);
    Vehicle* tank = Tank(700.0f, 100.0f, 0.0f);
    gun->target = tank;
    SetRandomSeed(11);
    gun->Fire(kAmmoAp);
    ASSERT_EQ(services.effects.size(), 1u);
    EXPECT_EQ(services.effects[0]->hitUnit, nullptr);
    // A round at armour counts once, retried or not.
    EXPECT_EQ(services.SideShotCounter(SideIndex::kGerman), 3000);
    ExpectGolden("gun_miss_retried.txt", Recorded({gun, tank}));
}

// The same gun adds 3000 for each time a round is counted. Here both the first try and the retry
// count, 2 x 3000 = 6000, while the armour-piercing round in the test above stays at 3000.
TEST_F(FireTest, AHighExplosiveRoundIntoABankCountsTwice)
{
    OpenGround(true);
    TestUnit* gun = Shooter(kPak40, kWeaponClassGun);
    TestUnit* men = Soldiers(500.0f, 100.0f);
    gun->target = men;
    SetRandomSeed(5);
    gun->Fire(kAmmoHe);
    EXPECT_EQ(services.SideShotCounter(SideIndex::kGerman), 6000);
    ExpectGolden("he_retried.txt", Recorded({gun, men}));
}

TEST_F(FireTest, SmallArmsSniperMortarAndFlame)
{
    OpenGround();
    struct Case {
        const char* golden;
        int32_t weapon, weaponClass, ammo;
        float distance;
    } cases[] = {
        {"small_arms.txt", kWeaponNone, kWeaponClassNone, kAmmoHe, 150.0f},
        {"sniper.txt", kSniperRifle, kWeaponClassSniperRifle, kAmmoHe, 300.0f},
        {"mortar.txt", kMortar81, kWeaponClassMortar, kAmmoHe, 400.0f},
        {"flamethrower.txt", kFlamethrower, kWeaponClassFlamethrower, kAmmoHe, 25.0f},
    };
    // Each case adds a new pair of units while the earlier pairs stay on the field, all at y =
    // 100. The recorded lists and the counter are therefore emptied, so that each golden holds one
    // shot only. Reordering the cases could still change what stands near a later shot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        services.events.clear();
        services.effects.clear();
        services.blasts.clear();
        services.shotCounter[0] = 0;
        TestUnit* shooter = Shooter(c.weapon, c.weaponClass);
        TestUnit* men = Soldiers(30.0f + c.distance, 100.0f);
        shooter->target = men;
        // Seeding inside the loop keeps the draws of one case from depending on how many the case
        // before it made.
        SetRandomSeed(21);
        shooter->Fire(c.ammo);
        ExpectGolden(c.golden, Recorded({shooter, men}));
    }
}

// No seed is set, so the landing point has to be exact whatever the generator holds. The target is
// off the east line at y = 120, which makes both coordinates mean something.
TEST_F(FireTest, ASniperShotLandsWhereItIsAimedWithoutAnExplosion)
{
    OpenGround();
    TestUnit* sniper = Shooter(kSniperRifle, kWeaponClassSniperRifle);
    TestUnit* men = Soldiers(330.0f, 120.0f);
    sniper->target = men;
    sniper->Fire(kAmmoHe);
    ASSERT_EQ(services.effects.size(), 1u);
    EXPECT_FLOAT_EQ(services.effects[0]->impactPoint[0], 330.0f);
    EXPECT_FLOAT_EQ(services.effects[0]->impactPoint[1], 120.0f);
    for (const auto& e : services.events) {
        // The numbers 200 to 231 are those of the explosion sounds. Other sounds are let through,
        // since the shot itself is heard.
        if (e->kind == kBattleEventSound) {
            // the report, no explosion
            EXPECT_FALSE(e->sound.soundNumber >= 200 && e->sound.soundNumber <= 231) << e->sound.soundNumber;
        }
    }
}

TEST_F(FireTest, ArtilleryWithAndWithoutAReferencePointOrSight)
{
    struct Case {
        const char* golden;
        bool reference, ridge;
    } cases[] = {
        {"artillery_reference.txt", true, false},
        {"artillery_seen.txt", false, false},
        {"artillery_unseen.txt", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The ground is rebuilt for each case, because only the last one needs the bank that hides
        // the aiming point at x = 500 from the observer at x = 30.
        OpenGround(c.ridge);
        services.events.clear();
        services.effects.clear();
        services.blasts.clear();
        services.shotCounter[0] = 0;
        TestUnit* observer = Shooter(kLeFH18Battery, kWeaponClassArtillery);
        observer->observer = true;
        observer->areaFire = true;
        observer->areaX = 500.0f;
        observer->areaY = 100.0f;
        TestUnit* reference = nullptr;
        if (c.reference) {
            // The reference point lies 5 m beyond the aiming point and is on the firer's side. It
            // is not in the list given to Recorded, so it would appear as "?" if the shot ever
            // named it.
            reference = Add(new TestUnit(kUnitKindFortification));
            reference->typeIndex = 2;
            reference->side = SideByte::kGerman;
            reference->x = 505.0f;
            reference->y = 100.0f;
        }
        SetRandomSeed(9);
        observer->Fire(kAmmoHe);
        ExpectGolden(c.golden, Recorded({observer}));
        if (reference != nullptr)
            reference->side = SideByte::kAllied;  // out of the next cases' way
    }
}

// Smoke is fired at a point and not at a unit, so target is left unset and the golden has only the
// mortar to name.
TEST_F(FireTest, SmokeAtAnArea)
{
    OpenGround();
    TestUnit* mortar = Shooter(kMortar81, kWeaponClassMortar);
    mortar->areaFire = true;
    mortar->areaX = 330.0f;
    mortar->areaY = 140.0f;
    mortar->ammunition[kAmmoSmoke] = 3;
    SetRandomSeed(4);
    mortar->Fire(kAmmoSmoke);
    ExpectGolden("smoke_area.txt", Recorded({mortar}));
}

// The flight time given is not always the duration recorded: small arms stretch it by 2.2, a rapid
// fire gun doubles it from 10 to 20, and the others keep it. The effect code comes from the fire
// kind, and for some kinds also from the weapon's flags or the side of the shooter.
TEST_F(FireTest, ShotDurationsAndEffectCodes)
{
    OpenGround();
    struct Case {
        int32_t fireKind, weapon, flightTicks;
        int32_t duration, code;
    } cases[] = {
        {kWeaponClassNone, kWeaponNone, 7, 15, 15},  // 2.2 x 7 = 15.4
        {kWeaponClassRocketLauncher, kBazooka, 10, 10, 1},
        {kWeaponClassRocketLauncher, 77, 10, 10, 2},  // PIAT: weapon flag bit 2
        {kWeaponClassGun, kPak40, 10, 10, 0},
        {kWeaponClassGun, 20, 10, 10, 1},  // slow weapon flag
        {kWeaponClassRapidFireGun, 1, 10, 20, 5},
        {kWeaponClassMortar, kMortar81, 320, 320, 6},
        {kWeaponClassArtillery, kLeFH18Battery, 80, 80, 7},
        {kWeaponClassFlamethrower, kFlamethrower, 30, 30, 11},
        {kWeaponClassSniperRifle, kSniperRifle, 30, 30, 14},
        {8, 101, 30, 30, 10},
        {8, 99, 30, 30, 9},  // side byte 1
    };
    TestUnit* shooter = Shooter(kPak40, kWeaponClassGun);
    TestUnit* men = Soldiers(200.0f, 100.0f);
    shooter->target = men;
    for (const Case& c : cases) {
        // Packs both keys into one number for the failure message: fire kind 8 with weapon 101
        // reads 8101.
        SCOPED_TRACE(c.fireKind * 1000 + c.weapon);
        // The arguments after the weapon are the flight time, the delay of 12 ticks before the
        // shot and the distance, 200 - 30 = 170.
        BattleEvent* e = shooter->CreateShotEvent(c.fireKind, c.weapon, c.flightTicks, 12, 170.0f);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, kBattleEventShot);
        EXPECT_EQ(e->tick, 112);
        EXPECT_EQ(e->shot.flightTicks, c.duration);
        EXPECT_EQ(e->shot.effectType, c.code);
        EXPECT_EQ(e->shot.noImpactCloud, c.fireKind == kWeaponClassFlamethrower);
        EXPECT_FLOAT_EQ(e->shot.muzzleHeight, 1.0f);
    }
    // The table expects code 9 for this weapon from a German shooter. The same call from an Allied
    // one gives 8, so here the side alone decides.
    shooter->side = SideByte::kAllied;
    EXPECT_EQ(shooter->CreateShotEvent(8, 99, 30, 0, 170.0f)->shot.effectType, 8);
}

// Only the flight is scaled; the time before it is kept. The flight goes from 40 to 20, the
// preparation stays 60 - 40 = 20, so the arrival becomes 20 + 20 = 40. The due tick moves by the
// same 20 as the arrival, from 160 to 140.
TEST_F(FireTest, RescaledTimingKeepsThePreparation)
{
    BattleEvent event;
    event.shot.flightTicks = 40;
    ScheduledEffect effect;
    effect.dueTick = 100 + 60;
    int32_t flight = 40;
    int32_t arrival = 60;  // 20 ticks of preparation
    RescaleShotTiming(0.5f, &event, &effect, flight, arrival);
    EXPECT_EQ(event.shot.flightTicks, 20);
    EXPECT_EQ(flight, 20);
    EXPECT_EQ(arrival, 40);
    EXPECT_EQ(effect.dueTick, 140);
    // Halves round up.
    flight = 5;
    arrival = 5;
    // The event and the effect may both be null; the two counts are still updated in place. Here 5
    // x 0.5 = 2.5 becomes 3, and with no preparation the arrival equals the flight.
    RescaleShotTiming(0.5f, nullptr, nullptr, flight, arrival);
    EXPECT_EQ(flight, 3);
    EXPECT_EQ(arrival, 3);
}

// Four firers in turn show which counters a shot touches: a gun changes all of them, a mortar
// counts its ranging by the parity of its rounds, and an artillery observer and a secondary weapon
// leave their timers as they were.
TEST_F(FireTest, TheFirerAfterTheShot)
{
    OpenGround();
    TestUnit* gun = Shooter(kPak40, kWeaponClassGun);
    TestUnit* men = Soldiers(300.0f, 100.0f);
    gun->target = men;
    // Set so that the check after the shot proves that firing gives up hiding.
    gun->hiding = true;
    gun->Fire(kAmmoHe);
    EXPECT_FALSE(gun->hiding);
    EXPECT_EQ(gun->countdown, 800);
    EXPECT_EQ(gun->rangingCount, 1);
    EXPECT_FLOAT_EQ(gun->firingTimer, 2.5f);
    EXPECT_FLOAT_EQ(gun->aimTime, 3.0f);
    // A 75 mm gun shakes its surroundings with 7500.
    ASSERT_EQ(services.blasts.size(), 1u);
    EXPECT_EQ(services.blasts[0].strength, 7500);

    // The ranging count of a mortar grows only on an even count of rounds.
    TestUnit* mortar = Shooter(kMortar81, kWeaponClassMortar);
    mortar->target = men;
    // The rounds are set by hand before each shot. With 7 the ranging count stays at 0 and with 6
    // it rises, so the parity is that of the count as it stands when Fire is called, before this
    // round is used up.
    mortar->ammunition[kAmmoHe] = 7;
    mortar->Fire(kAmmoHe);
    EXPECT_EQ(mortar->rangingCount, 0);
    mortar->ammunition[kAmmoHe] = 6;
    mortar->Fire(kAmmoHe);
    EXPECT_EQ(mortar->rangingCount, 1);

    // Artillery sends no blast; its observer keeps its timers.
    services.blasts.clear();
    TestUnit* observer = Shooter(kLeFH18Battery, kWeaponClassArtillery);
    observer->observer = true;
    observer->areaFire = true;
    observer->areaX = 300.0f;
    observer->areaY = 100.0f;
    observer->Fire(kAmmoHe);
    EXPECT_TRUE(services.blasts.empty());
    EXPECT_EQ(observer->countdown, 0);
    EXPECT_FLOAT_EQ(observer->firingTimer, 0.0f);

    // A second weapon leaves the counters alone.
    TestUnit* second = Shooter(kPak40, kWeaponClassGun);
    second->target = men;
    // Everything else matches the gun at the top of the test, so this flag alone accounts for the
    // counters staying at zero.
    second->secondaryWeapon = true;
    second->Fire(kAmmoHe);
    EXPECT_EQ(second->rangingCount, 0);
    EXPECT_FLOAT_EQ(second->firingTimer, 0.0f);
}

// ApplyMuzzleBlast takes the weapon and the fire kind as arguments, so one unit serves for every
// row. Calibre alone does not set the strength: the 20 mm weapon gives 3000 and the 75 mm gun
// 7500, which is 150 against 100 a millimetre.
TEST_F(FireTest, MuzzleBlastByFireKind)
{
    TestUnit* unit = Shooter(kPak40, kWeaponClassGun);
    struct Case {
        int32_t weapon, fireKind, strength;
    } cases[] = {
        {kWeaponNone, kWeaponClassNone, 15000},
        {kBazooka, kWeaponClassRocketLauncher, 3000},
        {kPak40, kWeaponClassGun, 7500},
        {1, kWeaponClassRapidFireGun, 3000},  // 20 mm
        {kMortar81, kWeaponClassMortar, 3240},
        {kLeFH18Battery, kWeaponClassArtillery, 0},
        {kFlamethrower, kWeaponClassFlamethrower, 4000},
        {kSniperRifle, kWeaponClassSniperRifle, 2000},
        {101, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fireKind);
        services.blasts.clear();
        unit->ApplyMuzzleBlast(c.weapon, c.fireKind);
        // A strength of 0 in the table means that no blast is recorded at all, not that one of
        // strength 0 is.
        if (c.strength == 0) {
            EXPECT_TRUE(services.blasts.empty());
        } else {
            ASSERT_EQ(services.blasts.size(), 1u);
            EXPECT_EQ(services.blasts[0].strength, c.strength);
            // The blast is centred on the firer, not on the target.
            EXPECT_FLOAT_EQ(services.blasts[0].x, 30.0f);
        }
    }
}

// The limit depends on the ammunition. High explosive closes the hatches at 40 m but not at 60,
// and armour-piercing at 20 m but not at 40, so the 40 m rows differ by the round alone.
TEST_F(FireTest, HighExplosiveCloseByClosesTheHatches)
{
    OpenGround();
    struct Case {
        int32_t ammo;
        float distance;
        bool closes;
    } cases[] = {
        {kAmmoHe, 40.0f, true},
        {kAmmoAp, 40.0f, false},
        {kAmmoAp, 20.0f, true},
        {kAmmoHe, 60.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ammo * 1000 + static_cast<int>(c.distance));
        auto* tank = Add(new ArmedVehicle);
        tank->InitFromType(kPanzerIvH, kForceGermanArmy, 2, 30.0f, 100.0f, 0.0f);
        tank->inPlay = true;
        // The hatches must be open before the shot; otherwise the rows that expect them to stay
        // open would fail and the others would prove nothing.
        tank->buttonedUp = false;
        tank->weaponId = kKwk40;
        tank->weaponClass = kWeaponClassGun;
        tank->ammunition[c.ammo] = 10;
        tank->areaFire = true;
        tank->areaX = 30.0f + c.distance;
        tank->areaY = 100.0f;
        uint8_t closed = 0;
        // On a vehicle without hatches the result would say nothing about the distance, so that is
        // ruled out first.
        ASSERT_TRUE(tank->HasHatches(&closed));
        tank->Fire(c.ammo);
        EXPECT_EQ(tank->buttonedUp, c.closes);
    }
}

TEST_F(FireTest, SmallArmsJamButNotOnTheLastRound)
{
    OpenGround();
    auto* squad = Add(new Infantry);
    squad->InitFromType(kGermanMachineGunTeam, kForceGermanArmy, 2, 30.0f, 100.0f, 0.0f);
    squad->inPlay = true;
    int32_t weaponClass = -1;
    // The weapon must exist and be of class none, since it is the small arms rule that is tested.
    // The id is not needed, so null is passed for it.
    ASSERT_NE(squad->GetWeapon(0, nullptr, &weaponClass), 0);
    ASSERT_EQ(weaponClass, kWeaponClassNone);
    TestUnit* men = Soldiers(200.0f, 100.0f);
    // A seed that jams with two rounds left.
    uint32_t jamming = 0;
    // Tries seeds from 1 up to 1999 and stops at the first that jams. The target, rounds and aim
    // time are set again each time, because a shot can change them.
    for (uint32_t seed = 1; seed < 2000 && jamming == 0; ++seed) {
        squad->target = men;
        squad->ammunition[kAmmoHe] = 2;
        squad->aimTime = 1.0f;
        SetRandomSeed(seed);
        squad->Fire(kAmmoHe);
        if (squad->aimTime == kCannotFire)
            jamming = seed;
    }
    // Zero is never tried as a seed, so it can stand for "none found".
    ASSERT_NE(jamming, 0u);
    // A jam also drops the target, besides setting aimTime to kCannotFire.
    EXPECT_EQ(squad->target, nullptr);
    squad->target = men;
    squad->ammunition[kAmmoHe] = 1;
    squad->aimTime = 1.0f;
    // Replays the jamming seed with one round left instead of two. The squad must still be able to
    // fire and must keep its target.
    SetRandomSeed(jamming);
    squad->Fire(kAmmoHe);
    EXPECT_NE(squad->aimTime, kCannotFire);
    EXPECT_EQ(squad->target, men);
}

// Expected offsets computed outside the code for a target due east: the
// sense of the bearing error then changes only the sign of dy.
TEST_F(FireTest, ExpectedDeviation)
{
    OpenGround();
    struct Case {
        const char* what;
        int32_t weapon, fireKind, ammo;
        float distance;
        int32_t flightTicks;
        bool night;
        double dx, dy;
    } cases[] = {
        {"gun at 500 m", kPak40, kWeaponClassGun, kAmmoAp, 500.0f, 16, false, 1.0267635448802253,
         0.08421508897877998},
        {"the same at night", kPak40, kWeaponClassGun, kAmmoAp, 500.0f, 16, true, 2.05351315231394,
         0.16877534516367684},
        {"rocket launcher at 100 m", kBazooka, kWeaponClassRocketLauncher, kAmmoHeat, 100.0f, 16, false,
         2.464056842463762, 0.20667234358099396},
        {"mortar at 300 m", kMortar81, kWeaponClassMortar, kAmmoHe, 300.0f, 320, false, 5.544231611086616,
         0.4622169975619304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Light 2 is night and 0 is day. It is set for every case, so the night row does not carry
        // over into the launcher and mortar rows. At night the gun's dx doubles, from about 1.027
        // to 2.054.
        services.light = c.night ? 2 : 0;
        TestUnit* unit = Shooter(c.weapon, c.fireKind);
        unit->rangingCount = 4;
        for (uint32_t seed : {1u, 2u}) {
            SetRandomSeed(seed);
            float dx = 0.0f, dy = 0.0f;
            // With the first argument true the method gives the expected deviation instead of a
            // random one, so the size of the result must not depend on the seed.
            unit->ShotDeviation(true, false, nullptr, 30.0f + c.distance, 100.0f, c.flightTicks, c.fireKind, false,
                                c.ammo, dx, dy);
            // The tolerance is one part in ten thousand plus a small fixed amount: for a dx of
            // 1.0268 it is about 0.000104.
            EXPECT_NEAR(dx, c.dx, 1e-4 * c.dx + 1e-6);
            EXPECT_NEAR(dy, c.dy, 1e-4 * c.dy + 1e-6);
        }
    }
}

// The draws each rule makes, counted in raw draws of the generator.
TEST_F(FireTest, DrawOrder)
{
    OpenGround();
    // Counts draws by replaying them: it notes the generator's state after the tested call, starts
    // again from the same seed, makes the given number of raw draws and compares the states. The
    // state has to be read first, since the replay overwrites it. Each RandomInt costs two raw
    // draws, so the counts below are even.
    auto expectDraws = [](uint32_t seed, int32_t raw) {
        const uint32_t after = GetRandomSeed();
        SetRandomSeed(seed);
        for (int32_t i = 0; i < raw; ++i)
            RawRandom();
        EXPECT_EQ(after, GetRandomSeed()) << raw << " raw draws";
    };
    TestUnit* unit = Shooter(kPak40, kWeaponClassGun);
    unit->rangingCount = 4;
    // The offsets are only somewhere to put the results; this test checks the draws and not the
    // values.
    float dx = 0.0f, dy = 0.0f;

    // Expected deviation: only the sense of the bearing error (RandomInt).
    SetRandomSeed(31);
    unit->ShotDeviation(true, false, nullptr, 500.0f, 100.0f, 16, kWeaponClassGun, false, kAmmoAp, dx, dy);
    expectDraws(31, 2);
    // ... and a flamethrower's two signs, with a cap draw for an offset
    // past half the distance.
    TestUnit* flame = Shooter(kFlamethrower, kWeaponClassFlamethrower);
    SetRandomSeed(31);
    flame->ShotDeviation(true, false, nullptr, 45.0f, 100.0f, 20, kWeaponClassFlamethrower, false, kAmmoHe, dx, dy);
    expectDraws(31, 4);
    SetRandomSeed(31);
    // At 1 m both offsets pass half the distance, so each takes a cap draw: two signs and two
    // caps, 4 x 2 = 8. At 15 m, in the call before, the signs alone make 4.
    flame->ShotDeviation(true, false, nullptr, 31.0f, 100.0f, 20, kWeaponClassFlamethrower, false, kAmmoHe, dx, dy);
    expectDraws(31, 8);
    // A random gun deviation: a, b, long or short, its length, the sense.
    SetRandomSeed(31);
    // Five draws of two raw draws each make 10. The retry below leaves out the choice of long or
    // short, which gives 8.
    unit->ShotDeviation(false, false, nullptr, 500.0f, 100.0f, 16, kWeaponClassGun, false, kAmmoAp, dx, dy);
    expectDraws(31, 10);
    // On a retry the long miss is taken without a draw.
    SetRandomSeed(31);
    unit->ShotDeviation(false, true, nullptr, 500.0f, 100.0f, 16, kWeaponClassGun, false, kAmmoAp, dx, dy);
    expectDraws(31, 8);

    // A call-out: the chance, the variant, the delay.
    SetRandomSeed(31);
    unit->MaybeShout(2, 100, 0.0f, 1.5f);
    expectDraws(31, 6);
    // Situation 3 draws for the shared cries too.
    SetRandomSeed(31);
    // One draw more than situation 2 takes, so 8 raw draws instead of 6.
    unit->MaybeShout(3, 100, 0.0f, 1.5f);
    expectDraws(31, 8);
    // No call-out: only the chance.
    SetRandomSeed(31);
    unit->MaybeShout(2, 0, 0.0f, 1.5f);
    expectDraws(31, 2);

    // The artillery spread: u1, its sign, u2, its sign; then the incoming
    // sound and the explosion (size by shell weight, then its number).
    TestUnit* observer = Shooter(kLeFH18Battery, kWeaponClassArtillery);
    observer->observer = true;
    observer->areaFire = true;
    observer->areaX = 500.0f;
    observer->areaY = 100.0f;
    SetRandomSeed(31);
    // The spread takes four draws, or 8 raw ones, and the two sounds take one draw each, which
    // makes 12. Another draw anywhere in this chain would shift every later random result for the
    // same seed.
    observer->ResolveShot(nullptr, kWeaponClassArtillery, kLeFH18Battery, 0, kAmmoHe, 80, 100, 500.0f, 100.0f, 0.0f);
    // 105 mm: incoming sound 3 + RandomInt(3); its 32.6 lb shell is of
    // size 2 with no draw for the size.
    expectDraws(31, 8 + 2 + 2);

    // Explosions: the size draw only where the weight leaves it open.
    struct Sound {
        int32_t weapon, ammo, raw;
    } sounds[] = {
        {kMortar81, kAmmoHe, 4},      // 6.87: size 1 or 0 by RandomInt(2)
        {kPak40, kAmmoHe, 2},         // 12.65: size 1
        {kPak40, kAmmoAp, 2},         // solid shot: size 0
        {kLeFH18Battery, kAmmoHe, 2}, // 32.63: size 2
        {kWeaponNone, kAmmoHe, 2},    // size 2, loud
        {100, kAmmoHe, 2},
    };
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.weapon);
        SetRandomSeed(31);
        RecordExplosionSound(0, s.weapon, s.ammo, 100.0f, 100.0f);
        expectDraws(31, s.raw);
    }
}
