// Sound events of units: unit sounds by type, shot reports, explosions by
// shell size, call-outs; and the exposure and concealment rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/random.h"
#include "media/sound_data.h"
#include "media/sound_voice.h"
#include "media/wave_file.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/unit_sounds.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kForceCanadian = 12;
constexpr int32_t kLeFH18 = 19;
constexpr int32_t kSmokeLauncher = 42;

}  // namespace

class UnitSoundsTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        services.battle = true;
        services.actionPhase = true;
        services.tick = 200;
        PaintBuilder b(20, 10);
        b.AllLevels(2);
        UseMap(b);
    }

    TestUnit* Soldiers(int32_t force, SideByte unitSide)
    {
        auto* unit = Add(new TestUnit(kUnitKindInfantry));
        unit->x = 100.0f;
        unit->y = 100.0f;
        unit->inPlay = true;
        unit->forceCode = force;
        unit->side = unitSide;
        unit->spotLevel = kSpotIdentified;
        return unit;
    }

    const SoundRecord& LastSound()
    {
        EXPECT_FALSE(services.events.empty());
        EXPECT_EQ(services.events.back()->kind, kBattleEventSound);
        return services.events.back()->sound;
    }
};

TEST_F(UnitSoundsTest, ExplosionsBySize)
{
    struct Case {
        const char* what;
        int32_t weapon, ammo;
        int32_t lowest, highest, kind;
        float loudness;
    } cases[] = {
        {"a shell of 12.65", kPak40, kAmmoHe, 209, 213, 13, 0.38f},
        {"armour piercing", kPak40, kAmmoAp, 200, 202, 9, 0.1f},
        {"smoke", kMortar81, kAmmoSmoke, 200, 202, 9, 0.1f},
        {"a shell under 1.8 is quiet", 1, kAmmoHe, 200, 202, 9, 0.0f},
        {"grenade bundle", 100, kAmmoHe, 200, 202, 9, 0.0f},
        {"magnetic charge", 102, kAmmoHe, 219, 221, 13, 0.0f},
        {"no weapon: a vehicle blowing up", kWeaponNone, kAmmoHe, 219, 221, 13, 0.84f},
        {"a 150 mm shell of 83.8", 20, kAmmoHe, 228, 230, 13, 1.21f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SetRandomSeed(seed);
            BattleEvent* e = RecordExplosionSound(30, c.weapon, c.ammo, 150.0f, 120.0f);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->tick, 230);
            EXPECT_GE(e->sound.soundNumber, c.lowest);
            EXPECT_LE(e->sound.soundNumber, c.highest);
            EXPECT_EQ(e->sound.soundKind, c.kind);
            EXPECT_FLOAT_EQ(e->sound.loudness, c.loudness);
            EXPECT_TRUE(e->sound.audible[0] && e->sound.audible[1]);
            EXPECT_FLOAT_EQ(e->sound.sidePoints[1][0], 150.0f);
        }
    }
    // A shell between 5.5 and 10 is of size 1 half the time.
    std::set<int32_t> kinds;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        kinds.insert(RecordExplosionSound(0, kMortar81, kAmmoHe, 150.0f, 120.0f)->sound.soundKind);
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{9, 13}));
}

TEST_F(UnitSoundsTest, CallOutsInTheirOwnLanguage)
{
    struct Case {
        const char* what;
        int32_t force;
        int32_t situation;
        std::set<int32_t> numbers;
    } cases[] = {
        {"British, mine", kForceBritish, 9, {6090, 6091}},
        {"Canadian, mine", kForceCanadian, 9, {1090, 1091}},
        {"German, armour spotted", kForceGermanArmy, 13, {2130, 2131}},
        {"American, target down", kForceUsArmy, 2, {1020, 1021, 1022, 1023, 1024, 1025, 1026}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnit* unit = Soldiers(c.force, c.force == kForceGermanArmy ? SideByte::kGerman : SideByte::kAllied);
        std::set<int32_t> heard;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            services.events.clear();
            SetRandomSeed(seed);
            unit->MaybeShout(c.situation, 100, 0.5f, 1.0f);
            ASSERT_EQ(services.events.size(), 1u);
            const BattleEvent& e = *services.events[0];
            EXPECT_GE(e.tick, 220);
            EXPECT_LE(e.tick, 240);
            EXPECT_EQ(e.sound.soundKind, 6);
            heard.insert(e.sound.soundNumber);
        }
        EXPECT_EQ(heard, c.numbers);
    }

    // The shared cries of a man hit come 40 in 100 times; the enemy hears
    // them only from a unit it has identified.
    TestUnit* unit = Soldiers(kForceBritish, SideByte::kAllied);
    unit->spotLevel = kSpotClassKnown;
    int32_t shared = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        services.events.clear();
        SetRandomSeed(seed);
        unit->MaybeShout(3, 100, 0.0f, 0.0f);
        const SoundRecord& s = LastSound();
        if (s.soundNumber >= 500 && s.soundNumber <= 510)
            ++shared;
        else
            EXPECT_TRUE(s.soundNumber >= 6030 && s.soundNumber <= 6034) << s.soundNumber;
        EXPECT_FALSE(s.audible[0]);
        EXPECT_TRUE(s.audible[1]);
    }
    EXPECT_GT(shared, 50);
    EXPECT_LT(shared, 110);

    // Fortifications and aircraft keep quiet, and draw nothing.
    for (int32_t silentKind : {kUnitKindFortification, kUnitKindAircraft}) {
        auto* silent = Add(new TestUnit(silentKind));
        services.events.clear();
        SetRandomSeed(5);
        silent->MaybeShout(2, 100, 0.0f, 1.0f);
        EXPECT_TRUE(services.events.empty());
        EXPECT_EQ(GetRandomSeed(), 5u);
    }
}

TEST_F(UnitSoundsTest, UnitSoundsByType)
{
    TestUnit* unit = Soldiers(kForceGermanArmy, SideByte::kGerman);
    unit->spotLevel = kSpotNone;  // the Allies do not know it
    struct Case {
        int32_t type;
        int32_t lowest, highest, kind, delay;
    } cases[] = {
        {8, 710, 711, 8, 0},   {14, 900, 904, 14, 0}, {17, 700, 700, 17, 0}, {18, 311, 312, 18, 20},
        {19, 320, 322, 19, 0}, {20, 323, 323, 19, 0}, {21, 330, 330, 21, 0}, {3, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        BattleEvent* e = unit->RecordSoundEvent(c.type);
        ASSERT_NE(e, nullptr);
        EXPECT_GE(e->sound.soundNumber, c.lowest);
        EXPECT_LE(e->sound.soundNumber, c.highest);
        EXPECT_EQ(e->sound.soundKind, c.kind);
        EXPECT_EQ(e->tick, 200 + c.delay);
        EXPECT_FALSE(e->sound.looping);
        EXPECT_TRUE(e->sound.audible[0]);
        EXPECT_FALSE(e->sound.audible[1]);
    }
    // A fire that follows its unit and loops, heard even by a side that has
    // not seen the unit; at the start of a turn it waits up to a second.
    unit->tickCounter = 0;
    BattleEvent* fire = unit->RecordSoundEvent(5);
    EXPECT_EQ(fire->sound.soundNumber, 300);
    EXPECT_TRUE(fire->sound.looping);
    EXPECT_EQ(fire->sound.soundUnit, unit);
    EXPECT_TRUE(fire->sound.audible[1]);
    EXPECT_GE(fire->tick, 200);
    EXPECT_LT(fire->tick, 240);
    unit->tickCounter = 7;
    EXPECT_EQ(unit->RecordSoundEvent(5)->tick, 200);
}

TEST_F(UnitSoundsTest, ShotReports)
{
    // A rifle squad's burst sounds as one of its men's weapons.
    auto* squad = Add(new Infantry);
    squad->InitFromType(0, kForceGermanArmy, 2, 100.0f, 100.0f, 0.0f);
    squad->inPlay = true;
    squad->spotLevel = kSpotIdentified;
    std::set<int32_t> numbers;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        services.events.clear();
        SetRandomSeed(seed);
        squad->RecordFiringSound(kWeaponClassNone, kWeaponNone, 50.0f);
        const SoundRecord& s = LastSound();
        EXPECT_EQ(services.events.back()->tick, 224);
        EXPECT_TRUE(s.soundKind == 10 || s.soundKind == 11);
        EXPECT_FLOAT_EQ(s.loudness, 0.0f);
        numbers.insert(s.soundNumber);
    }
    EXPECT_GT(numbers.size(), 1u);
    for (int32_t n : numbers)
        EXPECT_TRUE(n >= 400 && n <= 473) << n;

    // Beyond every weapon's reach the burst is taken for small arms 1.
    services.events.clear();
    squad->RecordFiringSound(kWeaponClassNone, kWeaponNone, 5000.0f);
    EXPECT_GE(LastSound().soundNumber, 401);
    EXPECT_LE(LastSound().soundNumber, 405);

    // A gun's report is as loud as its calibre; a slow-firing piece and
    // other kinds shake nothing.
    TestUnit* gun = Soldiers(kForceGermanArmy, SideByte::kGerman);
    gun->RecordFiringSound(kWeaponClassGun, kPak40, 300.0f);
    EXPECT_EQ(LastSound().soundNumber, 604);
    EXPECT_EQ(LastSound().soundKind, 16);
    EXPECT_FLOAT_EQ(LastSound().loudness, 75.0f * 0.0022f);
    gun->RecordFiringSound(kWeaponClassGun, 20, 300.0f);
    EXPECT_FLOAT_EQ(LastSound().loudness, 0.0f);
    gun->RecordFiringSound(kWeaponClassGun, kLeFH18, 300.0f);
    EXPECT_FLOAT_EQ(LastSound().loudness, 105.0f * 0.0022f);

    // A mortar is heard by a side that knows at least its class; a side
    // that has not seen the firer hears it from somewhere near, and low.
    gun->spotLevel = kSpotSeen;
    const size_t before = services.events.size();
    gun->RecordFiringSound(kWeaponClassMortar, kMortar81, 300.0f);
    ASSERT_EQ(services.events.size(), before + 1);
    EXPECT_EQ(LastSound().soundKind, 4);
    EXPECT_TRUE(LastSound().audible[0]);
    EXPECT_FALSE(LastSound().audible[1]);
    gun->spotLevel = kSpotNone;
    gun->RecordFiringSound(kWeaponClassGun, kPak40, 300.0f);
    const SoundRecord& unseen = LastSound();
    EXPECT_FLOAT_EQ(unseen.sidePoints[0][0], 100.0f);
    EXPECT_LE(std::fabs(unseen.sidePoints[1][0] - 100.0f), 100.0f);
    EXPECT_LE(std::fabs(unseen.sidePoints[1][1] - 100.0f), 100.0f);
    EXPECT_FLOAT_EQ(unseen.sidePoints[1][2], unseen.sidePoints[0][2] - 200.0f);

    // A weapon without a sound records nothing.
    services.events.clear();
    gun->RecordFiringSound(kWeaponClassRocketLauncher, 99, 30.0f);
    EXPECT_TRUE(services.events.empty());
    (void)kSmokeLauncher;
}

TEST_F(UnitSoundsTest, CloseRangeBonus)
{
    struct Case {
        float range;
        bool night;
        int32_t bonus;
    } cases[] = {
        {5.0f, false, 35}, {10.0f, false, 35}, {11.0f, false, 34}, {117.5f, false, 8},
        {224.9f, false, 0}, {225.0f, false, 0}, {10.0f, true, 35}, {67.5f, true, 8},
        {124.9f, true, 0}, {125.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        services.light = c.night ? 2 : 0;
        EXPECT_EQ(CloseRangeBonus(c.range), c.bonus);
    }
}

TEST_F(UnitSoundsTest, ExposureAndConcealment)
{
    TestUnit* unit = Soldiers(kForceGermanArmy, SideByte::kGerman);
    // On open ground the whole unit shows, from the ground and from above.
    EXPECT_FLOAT_EQ(unit->ExposureAt(300.0f, 100.0f, 5.0f, false, false, false, 0), 1.0f);
    EXPECT_FLOAT_EQ(unit->ExposureAt(300.0f, 100.0f, 5.0f, false, true, false, 0), 1.0f);
    EXPECT_FALSE(unit->IsInConcealingTerrain(false));
    EXPECT_FALSE(unit->IsConcealed(false, true, 300.0f, 100.0f));

    // Hiding, or ordered to hide at the end of the path.
    EXPECT_FALSE(unit->IsHidingOrOrderedToHide());
    unit->waypointCount = 2;
    EXPECT_FALSE(unit->IsHidingOrOrderedToHide());
    unit->waypoints[1].hideAtEnd = true;
    EXPECT_TRUE(unit->IsHidingOrOrderedToHide());
    unit->waypoints[1].hideAtEnd = false;
    unit->hiding = true;
    EXPECT_TRUE(unit->IsHidingOrOrderedToHide());
}

TEST_F(UnitSoundsTest, ExposureBehindWoodsKeepsAFloor)
{
    // A wood between the observer and the unit hides most of it: the root
    // exposure never drops below 0.72, and the unit counts as concealed
    // from there (below 0.47 it would need a class's own exposure).
    PaintBuilder b(20, 10);
    b.AllLevels(2);
    for (int32_t y = 0; y < 10; ++y)
        b.Code(8, y, 14).Code(9, y, 14);
    UseMap(b);
    TestUnit* unit = Soldiers(kForceGermanArmy, SideByte::kGerman);
    unit->x = 100.0f;
    float v = 1.0f, d = 0.0f;
    services.map->TraceLineOfSight(false, false, false, 300.0f, 100.0f, services.map->GroundHeightAt(300.0f, 100.0f),
                                   unit->x, unit->y, unit->Elevation(), &v, &d);
    ASSERT_LT(v, 0.3f);
    EXPECT_FLOAT_EQ(unit->ExposureAt(300.0f, 100.0f, services.map->GroundHeightAt(300.0f, 100.0f), false, false,
                                     false, 0),
                    0.72f);
    EXPECT_FALSE(unit->IsConcealed(false, true, 300.0f, 100.0f));
    // From above, over the trees, it is seen whole.
    EXPECT_FLOAT_EQ(unit->ExposureAt(110.0f, 100.0f, 5.0f, false, true, false, 0), 1.0f);
}

// Every call-out a unit can pick, and the wounded's cries, is a sound the
// build made: mono, whole in a voice, long enough to be words.
TEST(ShoutSounds, EveryCallOutIsMade)
{
    std::vector<int32_t> numbers = ShoutSoundNumbers();
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<int32_t>(numbers.begin(), numbers.end()).size(), numbers.size());
    for (int32_t n = 900; n <= 904; ++n)
        numbers.push_back(n);
    for (int32_t n : numbers) {
        std::vector<int16_t> samples;
        WaveFormat format;
        ASSERT_EQ(ReadWaveFile(SoundFilePath(GAME_PROGRAM_DIR, n), 1, samples, format), kWaveOk) << n;
        EXPECT_GT(samples.size(), static_cast<size_t>(kWaveRate / 4)) << n;
        EXPECT_LE(samples.size() * 2, kVoiceBytes) << n;
    }
}
