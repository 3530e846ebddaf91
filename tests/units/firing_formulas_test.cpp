#include "units/firing_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "condition_services.h"
#include "database_fixture.h"
#include "foundation/float_bits.h"
#include "foundation/random.h"
#include "unit_test_ids.h"

namespace {

using dblayout::kTableWeapons;
namespace wl = dblayout::weapon;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Weapon numbers of the shipped tables used below.
constexpr int32_t kKwK40 = 8;       // 7.5 cm KwK 40 L/48
constexpr int32_t kPaK40 = 9;
constexpr int32_t kKwK36 = 13;      // 8.8 cm KwK 36 L/56
constexpr int32_t kSIG33 = 20;      // slow reload
constexpr int32_t kFlameSmallArms = 29;
constexpr int32_t kGrW34 = 30;      // 8 cm mortar
constexpr int32_t kLeFHBattery = 37;
constexpr int32_t kM3Gun = 49;      // 75 mm M3 of the Sherman
constexpr int32_t k17Pdr = 61;
constexpr int32_t kFlakvierling = 2;
constexpr int32_t kKwK38 = 0;       // 2 cm

// Small arms: Kar 98k (fire-on-the-move class 1), MP 40 (class 2), the
// tripod MG 42 (class 0) and a vehicle MG 42 (class 3).
constexpr int32_t kKar98k = 0;
constexpr int32_t kMP40 = 5;
constexpr int32_t kMG42Tripod = 14;
constexpr int32_t kMG42Vehicle = 16;

using Formulas = DatabaseFixture;

TEST(SmallCurves, KillProbabilityCurve)
{
    struct Case {
        float x, y, expected;
    } const cases[] = {
        {0.0f, 0.0f, 0.0625f},  {0.5f, 0.0f, 0.0625f + 0.0735294f * 0.5f},
        {0.85f, 0.0f, 0.125f},  {1.0f, 0.0f, 1.0f},
        {1.0f, 0.5f, 0.5f},     {0.9f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KillProbabilityCurve(c.x, c.y), c.expected, 1e-5f) << c.x << " " << c.y;
    // The two pieces meet at 0.85.
    EXPECT_NEAR(KillProbabilityCurve(0.8499999f, 0.0f), KillProbabilityCurve(0.85f, 0.0f), 1e-5f);
}

TEST(SmallCurves, ProximityFactor)
{
    struct Case {
        float d, expected;
    } const cases[] = {{0, 1}, {100, 0.5f}, {199, 0.005f}, {200, 0}, {250, 0}, {kNaN, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(ProximityFactor(c.d), c.expected, 1e-6f) << c.d;
}

TEST(SmallCurves, CommandRadiusAndMachineGunClass)
{
    EXPECT_FLOAT_EQ(CommandRadius(0, 0), 40.0f);
    EXPECT_FLOAT_EQ(CommandRadius(2, 2), 100.0f);
    EXPECT_FLOAT_EQ(CommandRadius(3, 5), 162.5f);
    struct Case {
        int32_t id, cls;
    } const cases[] = {{0, 0}, {24, 0}, {25, 1}, {28, 1}, {29, 2}, {32, 2}, {33, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(MachineGunClass(c.id), c.cls) << c.id;
}

TEST(SmallCurves, ClampEffectiveArmour)
{
    struct Case {
        int32_t fireKind, ammo;
        float in, out;
    } const cases[] = {
        {2, kAmmoHe, 120, 80},    {3, kAmmoHe, 120, 80},    {8, kAmmoHe, 60, 60},
        {2, kAmmoHeat, 400, 300}, {8, kAmmoHeat, 250, 250}, {2, kAmmoAp, 400, 400},
        {4, kAmmoHe, 120, 120},   {0, kAmmoHeat, 400, 400},
    };
    for (const Case& c : cases) {
        float v = c.in;
        ClampEffectiveArmour(c.fireKind, c.ammo, &v);
        EXPECT_EQ(v, c.out) << c.fireKind << " " << c.ammo;
    }
}

TEST(SmallCurves, FlankExposureByDayAndAtNight)
{
    struct Case {
        float angle, day, night;
    } const cases[] = {
        {0, 1, 1}, {45, 1, 1}, {67.5f, 1.5f, 2}, {90, 2, 3}, {134, 134.0f / 45.0f, 2 * 134.0f / 45.0f - 1},
        {135, 3, 5}, {180, 3, 5}, {kNaN, 1, 1},
    };
    ConditionServices conditions;
    for (const Case& c : cases) {
        conditions.light = 0;
        EXPECT_FLOAT_EQ(FlankExposureFactor(c.angle), c.day) << c.angle;
        conditions.light = 2;
        EXPECT_FLOAT_EQ(FlankExposureFactor(c.angle), c.night) << c.angle;
    }
}

TEST(SmallCurves, CyclePhase)
{
    struct Case {
        int32_t a, b, c, expected;
    } const cases[] = {
        {3, 0, 0, 0}, {3, -2, 1, 0}, {4, 4, 0, 2}, {5, 4, 0, 1}, {6, 4, 0, 0},
        {2, 3, 1, 2}, {3, 3, 1, 1},  {7, 2, 1, 2}, {8, 2, 1, 0}, {1, 1, 5, 2},
    };
    ConditionServices conditions;
    for (const Case& c : cases)
        EXPECT_EQ(CyclePhase(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
    // A period of 2 alternates night and day, with no dawn between.
    for (int32_t a = 0; a < 20; ++a)
        EXPECT_NE(CyclePhase(a, 2, 0), 1) << a;
    conditions.editor = true;
    EXPECT_EQ(CyclePhase(4, 4, 0), 0);
}

int32_t TerrainUnderTest(float x, float)
{
    return static_cast<int32_t>(x);
}

TEST(SmallCurves, AirConcealmentByTerrainAndSeason)
{
    struct Case {
        int32_t type;
        float summer, winter;
    } const cases[] = {
        {0, 1, 1},        {2, 0.25f, 0.7f}, {13, 0.25f, 0.7f}, {3, 0.1f, 0.4f}, {22, 0.1f, 0.4f},
        {15, 0.1f, 0.1f}, {33, 0.1f, 0.1f}, {12, 0.8f, 0.8f},  {30, 0.8f, 0.8f}, {17, 0.7f, 0.7f},
        {36, 1, 1},       {-1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(AirConcealmentOfTerrain(c.type, 1), c.summer) << c.type;
        EXPECT_FLOAT_EQ(AirConcealmentOfTerrain(c.type, 3), c.winter) << c.type;
    }
    ConditionServices conditions;
    EXPECT_FLOAT_EQ(AirConcealmentFactor(14.0f, 0.0f), 1.0f);  // no map: open ground
    conditions.terrainAt = TerrainUnderTest;
    conditions.season = 3;
    EXPECT_FLOAT_EQ(AirConcealmentFactor(14.0f, 0.0f), 0.4f);
}

TEST_F(Formulas, SmallArmsFirepowerByRangeBand)
{
    struct Case {
        int32_t arm;
        float range;
        int32_t move;
        float expected;
    } const cases[] = {
        // Kar 98k: 16, 12, 8.5, 6, 3.8, 2.4, 1.4, 0.7, 0.2, 0 per minute; range 800 m.
        {kKar98k, 0, 0, 16},
        {kKar98k, 40, 0, 16},
        {kKar98k, 70, 0, 14},
        {kKar98k, 100, 0, 12},
        {kKar98k, 137.5f, 0, 10.25f},
        {kKar98k, 799, 0, (149.0f * 0.7f + 51.0f * 1.4f) / 200.0f},
        {kKar98k, 800, 0, 0},
        {kKar98k, 70, 1, 14 * 0.4f},
        {kKar98k, 70, 2, 0},
        // MP 40 fires on the move: x0.7 moving, x0.5 running.
        {kMP40, 70, 0, 32},
        {kMP40, 70, 1, 32 * 0.7f},
        {kMP40, 70, 2, 16},
        {kMP40, 200, 0, 0},
        // A tripod MG does not fire on the move; it reaches to just short of 1800 m.
        {kMG42Tripod, 100, 1, 0},
        {kMG42Tripod, 1799, 0, 14.0f / 600.0f},
        {kMG42Tripod, 1800, 0, 0},
        {kMG42Vehicle, 100, 2, 100},
        {kKar98k, kNaN, 0, 0},
        {-1, 100, 0, 0},
        {34, 100, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SmallArmsFirepowerAtRange(c.arm, c.range, c.move), c.expected, 1e-5f)
            << "arm " << c.arm << " at " << c.range << " move " << c.move;
}

TEST_F(Formulas, ReloadTime)
{
    struct Case {
        int32_t weapon, cls;
        float w;
        int32_t experience;
        float expected;
    } const cases[] = {
        // A flamethrower takes 5 s before the experience factor.
        {kFlameSmallArms, 6, 0, 2, 5.0f},
        {kFlameSmallArms, 6, 0, 1, 5.75f},
        {kFlameSmallArms, 6, 0, 0, 6.5f},
        {kFlameSmallArms, 6, 0, 5, 3.125f},
        // 2.831 + 0.3116 w - 0.0005464 w^2, each step in single precision.
        {kPaK40, 2, 10, 2, 5.892360210418701f},
        {kPaK40, 2, 10, 5, 3.682725191116333f},
        {kPaK40, 2, 10, 3, 4.5665788650512695f},
        {kPaK40, 2, 10, 0, 7.660068035125732f},
        {kPaK40, 2, 33, 2, 12.518770217895508f},
        {kGrW34, 4, 10, 2, 4.124651908874512f},
        {kSIG33, 2, 10, 2, 10.017012596130371f},
        {kKwK38, 3, 10, 2, 3.5354163646698f},
        {kPanzerschreck, 1, 10, 2, 9.427776336669922f},
        {kPaK40, 2, 150, 2, 37.277000427246094f},
        {kPaK40, 2, 150.01f, 2, 115.0f},
        {kPaK40, 2, kNaN, 2, 115.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ReloadTime(c.weapon, c.cls, c.w, c.experience), c.expected)
            << "weapon " << c.weapon << " w " << c.w << " e " << c.experience;
}

TEST_F(Formulas, FragmentationAndBlast)
{
    struct Case {
        int32_t weapon, kind;
        float fragmentation, blast;
    } const cases[] = {
        {kKwK36, kAmmoHe, 113.92998504638672f, 25.79180908203125f},
        {kKwK36, kAmmoAp, 37.78483200073242f, 6.6950860023498535f},
        {kKwK38, kAmmoHe, 13.772623062133789f, 10.41579818725586f},    // rapid fire: x4 and x1.5
        {kFlakvierling, kAmmoHe, 55.090492248535156f, 10.41579818725586f},  // four barrels
        {kKwK40, kAmmoTungsten, 6.4486002922058105f, -1},
        {kPanzerschreck, kAmmoHeat, 31.96428108215332f, -1},
        {kKwK40, kAmmoSmoke, -1, 3.2441117763519287f},
        {kM3Gun, kAmmoHeat, 0, 0},  // no such round
        {kKwK36, 5, 0, 0},
        {500, kAmmoHe, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.fragmentation >= 0) {
            EXPECT_FLOAT_EQ(FragmentationValue(c.weapon, c.kind), c.fragmentation) << c.weapon << " " << c.kind;
        }
        if (c.blast >= 0) {
            EXPECT_FLOAT_EQ(HeBlastValue(c.weapon, c.kind), c.blast) << c.weapon << " " << c.kind;
        }
    }
}

TEST_F(Formulas, AnExplosiveShareAtOrAbove0625GivesNoFragmentation)
{
    for (float share : {0.625f, 0.7f, 1.0f}) {
        SetFloat(kTableWeapons, kKwK36, wl::kExplosiveShare, share);
        ASSERT_TRUE(Reload());
        float f = FragmentationValue(kKwK36, kAmmoHe);
        EXPECT_EQ(f, 0.0f) << share;
        EXPECT_GT(HeBlastValue(kKwK36, kAmmoHe), 0.0f);
    }
    // Just below the limit the value falls toward 0 continuously.
    SetFloat(kTableWeapons, kKwK36, wl::kExplosiveShare, 0.62f);
    ASSERT_TRUE(Reload());
    EXPECT_GT(FragmentationValue(kKwK36, kAmmoHe), 0.0f);
    EXPECT_LT(FragmentationValue(kKwK36, kAmmoHe), 5.0f);
    // A negative share (damaged record) leaves the blast at 0, not NaN.
    SetFloat(kTableWeapons, kKwK36, wl::kExplosiveShare, -0.2f);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(HeBlastValue(kKwK36, kAmmoHe), 0.0f);
}

TEST_F(Formulas, ProjectileFlight)
{
    float v = 0;
    EXPECT_EQ(ProjectileFlight(kKwK36, kAmmoAp, 0, &v), 0.0f);
    EXPECT_FLOAT_EQ(v, 773.0f);
    // 8.8 cm PzGr 39 over 1000 m: about 1.45 s, arriving near 620 m/s.
    float t = ProjectileFlight(kKwK36, kAmmoAp, 1000, &v);
    EXPECT_NEAR(t, 1.45f, 0.02f);
    EXPECT_NEAR(v, 621.6f, 2.0f);
    float t2 = ProjectileFlight(kKwK36, kAmmoAp, 2000, nullptr);
    EXPECT_GT(t2, 2 * t);
    EXPECT_EQ(ProjectileFlight(kKwK36, kAmmoAp, kNaN, &v), 0.0f);
    EXPECT_EQ(ProjectileFlight(500, kAmmoAp, 100, &v), 0.0f);
    EXPECT_EQ(v, 0.0f);

    // A round without a weight flies as 14 lb; without a velocity at 1 m/s.
    float v14 = 0;
    float t14 = 0;
    SetFloat(kTableWeapons, kKwK36, wl::kShellWeight + 4 * kAmmoAp, 14.0f);
    ASSERT_TRUE(Reload());
    t14 = ProjectileFlight(kKwK36, kAmmoAp, 800, &v14);
    SetFloat(kTableWeapons, kKwK36, wl::kShellWeight + 4 * kAmmoAp, 0.0f);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(ProjectileFlight(kKwK36, kAmmoAp, 800, &v), t14);
    EXPECT_EQ(v, v14);
    SetFloat(kTableWeapons, kKwK36, wl::kMuzzleVelocity + 4 * kAmmoAp, 0.0f);
    ASSERT_TRUE(Reload());
    EXPECT_NEAR(ProjectileFlight(kKwK36, kAmmoAp, 1, &v), 1.0f, 0.02f);
    EXPECT_LE(v, 1.0f);
}

// Flights asked again, after enough others to push many out of memory, come
// out to the bit as they were worked out the first time.
TEST_F(Formulas, RememberedFlightsAreTheFlightsWorkedOut)
{
    struct Answer {
        float time, velocity;
    };
    const int32_t weapons[] = {kKwK40, kPaK40, kKwK36, kM3Gun, k17Pdr, kKwK38, 500};
    const int32_t kinds[] = {kAmmoHe, kAmmoAp, kAmmoTungsten, kAmmoHeat};
    std::vector<std::tuple<int32_t, int32_t, float>> questions;
    for (int32_t weapon : weapons)
        for (int32_t kind : kinds)
            for (float range = 0.0f; range < 2000.0f; range += 37.3f)
                questions.emplace_back(weapon, kind, range);
    questions.emplace_back(kKwK36, kAmmoAp, -0.0f);
    questions.emplace_back(kKwK36, kAmmoAp, kNaN);
    std::vector<Answer> first;
    for (const auto& [weapon, kind, range] : questions) {
        Answer a{};
        a.time = ProjectileFlight(weapon, kind, range, &a.velocity);
        first.push_back(a);
    }
    for (size_t i = questions.size(); i-- > 0;) {
        const auto& [weapon, kind, range] = questions[i];
        float velocity = -1.0f;
        const float time = ProjectileFlight(weapon, kind, range, &velocity);
        EXPECT_TRUE(SameBits(time, first[i].time) && SameBits(velocity, first[i].velocity))
            << weapon << " " << kind << " " << range;
        EXPECT_TRUE(SameBits(ProjectileFlight(weapon, kind, range, nullptr), first[i].time));
    }
}

// A frontal plate of 80 mm at 30 degrees, struck straight on: the slope law
// gives 1.2464 at 30 degrees, so the shot meets 99.7 mm; a German plate of
// 80 mm has hardness 250 + 45 / 2 = 272.
constexpr float kPlate80At30 = 80.0f * 1.2464274f;
constexpr int32_t kHardness80 = 272;

TEST_F(Formulas, PenetrationOf75And88mmGunsAgainst80mmAt30DegreesAt500m)
{
    struct Case {
        int32_t weapon;
        const char* name;
        float low, high;
        bool penetrates;
    } const cases[] = {
        {kM3Gun, "75 mm M3 (Sherman)", 80, 95, false},
        {kKwK40, "7.5 cm KwK 40", 100, 118, true},
        {kKwK36, "8.8 cm KwK 36", 118, 140, true},
        {k17Pdr, "17-pdr", 140, 165, true},
    };
    const float ratio = 80.0f / 75.0f;
    for (const Case& c : cases) {
        uint8_t shattered = 9;
        float p = ResolvePenetration(false, 500, c.weapon, kAmmoAp, 0, kHardness80, ratio, &shattered);
        EXPECT_GE(p, c.low) << c.name;
        EXPECT_LE(p, c.high) << c.name;
        EXPECT_EQ(p >= kPlate80At30, c.penetrates) << c.name << ": " << p;
        EXPECT_EQ(shattered, 0) << c.name;
        // Without a spread the answer never changes, and no number is drawn.
        SetRandomSeed(77);
        EXPECT_EQ(ResolvePenetration(false, 500, c.weapon, kAmmoAp, 0, kHardness80, ratio, nullptr), p);
        EXPECT_EQ(GetRandomSeed(), 77u);
    }
    // Penetration falls with range.
    EXPECT_GT(ResolvePenetration(false, 100, kKwK36, kAmmoAp, 0, kHardness80, 1, nullptr),
              ResolvePenetration(false, 1000, kKwK36, kAmmoAp, 0, kHardness80, 1, nullptr));
}

TEST_F(Formulas, PenetrationSpecialCases)
{
    const int32_t kKinds[] = {kAmmoSmoke, kAmmoNone, 5, -1};
    for (int32_t k : kKinds)
        EXPECT_EQ(ResolvePenetration(true, 100, kKwK36, k, 0, 260, 1, nullptr), 0.0f) << k;
    EXPECT_EQ(ResolvePenetration(false, 100, dblayout::kWeaponGrenadeBundle, kAmmoHe, 0, 260, 1, nullptr), 9999.0f);
    EXPECT_EQ(ResolvePenetration(false, 100, dblayout::kWeaponShapedCharge, kAmmoAp, 0, 260, 1, nullptr), 9999.0f);
    EXPECT_EQ(ResolvePenetration(false, 100, 95, kAmmoHe, 0, 260, 1, nullptr), 0.0f);             // sniper rifle
    EXPECT_EQ(ResolvePenetration(false, 100, kFlameSmallArms, kAmmoHe, 0, 260, 1, nullptr), 0.0f);
    EXPECT_EQ(ResolvePenetration(false, 100, 500, kAmmoAp, 0, 260, 1, nullptr), 0.0f);

    // Hollow charge: the weapon's figure, spread 0.85 .. 1.15.
    EXPECT_EQ(ResolvePenetration(false, 100, kPanzerschreck, kAmmoHeat, 0, 260, 1, nullptr), 160.0f);
    EXPECT_EQ(ResolvePenetration(false, 100, kKwK40, kAmmoHeat, 0, 260, 1, nullptr), 0.0f);  // no such round
    SetRandomSeed(5);
    for (int i = 0; i < 50; ++i) {
        float p = ResolvePenetration(true, 100, kPanzerschreck, kAmmoHeat, 0, 260, 1, nullptr);
        EXPECT_GE(p, 160.0f * 0.85f);
        EXPECT_LE(p, 160.0f * 1.15f);
    }

    // Artillery: 9.75 sqrt(share x weight) whatever the kind; a mortar's high explosive 11.3 sqrt(..).
    const WeaponType* battery = FindWeaponType(kLeFHBattery);
    const float artillery = 9.75f * std::sqrt(battery->explosiveShare * battery->shellWeight[kAmmoHe]);
    EXPECT_NEAR(ResolvePenetration(false, 0, kLeFHBattery, kAmmoAp, 0, 260, 1, nullptr), artillery, 1e-4f);
    const WeaponType* mortar = FindWeaponType(kGrW34);
    EXPECT_NEAR(ResolvePenetration(false, 0, kGrW34, kAmmoHe, 0, 260, 1, nullptr),
                11.3f * std::sqrt(mortar->explosiveShare * mortar->shellWeight[kAmmoHe]), 1e-4f);
    EXPECT_FLOAT_EQ(ResolvePenetration(false, 0, kGrW34, kAmmoAp, 0, 260, 1, nullptr), 0.01f);

    // High explosive from a gun adds the charge to a fraction of the kinetic figure.
    float he = ResolvePenetration(false, 100, kKwK36, kAmmoHe, 0, 260, 1, nullptr);
    EXPECT_GT(he, 13.8f * std::sqrt(0.1f * 19.84f));
    EXPECT_LT(he, ResolvePenetration(false, 100, kKwK36, kAmmoAp, 0, 260, 1, nullptr));
}

TEST_F(Formulas, ArmourPiercingSpreadStaysWithinFivePercent)
{
    const float exact = ResolvePenetration(false, 300, kKwK40, kAmmoAp, 0, 260, 0.5f, nullptr);
    SetRandomSeed(1234);
    for (int i = 0; i < 100; ++i) {
        float p = ResolvePenetration(true, 300, kKwK40, kAmmoAp, 0, 260, 0.5f, nullptr);
        EXPECT_GE(p, exact * 0.95f - 1e-3f);
        EXPECT_LE(p, exact * 1.05f + 1e-3f);
    }
}

TEST_F(Formulas, ShotShatterByRoundKind)
{
    // The 8.8 cm KwK 36 strikes at about 2500 ft/s at 100 m, above every
    // velocity threshold; the round kind is changed for each case.
    struct Case {
        int32_t roundKind;
        uint8_t hardFaced;
        float ratio;
        float divisor;  // 1: no shatter
    } const cases[] = {
        {3, 0, 1.08f, 1.14f}, {3, 0, 1.07f, 1.0f}, {1, 0, 1.5f, 1.0f},  {4, 1, 1.5f, 1.0f},
        {0, 1, 0.5f, 1.35f},  {0, 1, 0.49f, 1.0f}, {2, 0, 0.8f, 1.22f}, {2, 0, 0.79f, 1.0f},
        {5, 1, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SetInt(kTableWeapons, kKwK36, wl::kApRoundKind, 4, c.roundKind);
        ASSERT_TRUE(Reload());
        // The same plate with a ratio that cannot shatter gives the whole figure.
        float whole = ResolvePenetration(false, 100, kKwK36, kAmmoAp, c.hardFaced, 260, 0.1f, nullptr);
        uint8_t shattered = 9;
        float p = ResolvePenetration(false, 100, kKwK36, kAmmoAp, c.hardFaced, 260, c.ratio, &shattered);
        EXPECT_EQ(shattered, c.divisor != 1.0f ? 1 : 0) << "kind " << c.roundKind << " ratio " << c.ratio;
        EXPECT_FLOAT_EQ(p, whole / c.divisor) << "kind " << c.roundKind << " ratio " << c.ratio;
    }
    // Round kinds 1 and 4 shatter only by chance (one draw in ten), with the spread on.
    SetInt(kTableWeapons, kKwK36, wl::kApRoundKind, 4, 1);
    ASSERT_TRUE(Reload());
    SetRandomSeed(99);
    int shatters = 0;
    for (int i = 0; i < 400; ++i) {
        uint8_t s = 0;
        ResolvePenetration(true, 100, kKwK36, kAmmoAp, 0, 260, 1.5f, &s);
        shatters += s;
    }
    EXPECT_GT(shatters, 15);
    EXPECT_LT(shatters, 70);
}

TEST_F(Formulas, PenetrationWithoutACalibreOrHardnessStaysFinite)
{
    SetFloat(kTableWeapons, kKwK36, wl::kCalibre, 0.0f);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(ResolvePenetration(false, 100, kKwK36, kAmmoAp, 0, 260, 1, nullptr), 0.0f);
    float he = ResolvePenetration(false, 100, kKwK36, kAmmoHe, 0, 260, 1, nullptr);
    EXPECT_TRUE(std::isfinite(he));
    EXPECT_NEAR(he, 13.8f * std::sqrt(0.1f * 19.84f), 0.01f);
    ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
    for (int32_t hardness : {0, -50, 100000})
        EXPECT_TRUE(std::isfinite(ResolvePenetration(false, 100, kKwK36, kAmmoAp, 0, hardness, 1, nullptr)))
            << hardness;
}

TEST_F(Formulas, AntiTankItems)
{
    EXPECT_FLOAT_EQ(AntiTankItemPenetration(0, 30, 0, 260, 1), 0.1f);
    EXPECT_FLOAT_EQ(AntiTankItemPenetration(3, 30, 0, 260, 1), 0.1f);
    SetRandomSeed(3);
    for (int i = 0; i < 20; ++i) {
        float rifleGrenade = AntiTankItemPenetration(1, 30, 0, 260, 1);
        float panzerfaust = AntiTankItemPenetration(2, 30, 0, 260, 1);
        EXPECT_NEAR(rifleGrenade, 105.0f, 10.0f);
        EXPECT_NEAR(panzerfaust, 210.0f, 15.0f);
    }
    // Each item draws exactly one number (its spread): two per pair above.
    SetRandomSeed(3);
    AntiTankItemPenetration(1, 30, 0, 260, 1);
    uint32_t afterOne = GetRandomSeed();
    SetRandomSeed(3);
    RandomFloat(0.1f);
    EXPECT_EQ(GetRandomSeed(), afterOne);
    // An item that penetrates nothing still counts 0.1 mm.
    SetFloat(kTableWeapons, dblayout::kWeaponAntiTankItem1, wl::kShellWeight + 4 * kAmmoAp, 0.0f);
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(AntiTankItemPenetration(1, 30, 0, 260, 1), 0.1f);
}

// The plain line-of-sight thickness of the front plate, hardness 260.
FrontArmour LineOfSightArmour(const VehicleType& type, int32_t, float, float calibre, int32_t)
{
    FrontArmour a;
    const float t = type.plateThickness[0][1];
    a.armour = t / std::cos(type.plateSlope[0][1] * 3.14159265f / 180.0f);
    a.hardness = 260;
    a.ratio = calibre > 0 ? t / calibre : 0;
    return a;
}

int gServiceCalls = 0;

FrontArmour UnusableArmour(const VehicleType&, int32_t, float, float, int32_t)
{
    ++gServiceCalls;
    FrontArmour a;
    a.armour = kNaN;
    a.hardness = 260;
    return a;
}

FrontArmour CountingLineOfSightArmour(const VehicleType& type, int32_t force, float range, float calibre, int32_t k)
{
    ++gServiceCalls;
    return LineOfSightArmour(type, force, range, calibre, k);
}

int32_t gLastForce = -1;
int32_t gLastSlope = -1;

FrontArmour RecordingArmour(const VehicleType& type, int32_t force, float range, float calibre, int32_t k)
{
    gLastForce = force;
    gLastSlope = type.plateSlope[0][1];
    return LineOfSightArmour(type, force, range, calibre, k);
}

TEST_F(Formulas, MaxPenetratedArmourFindsTheThickestPlate)
{
    EXPECT_EQ(MaxPenetratedArmour(true, 500, 30, 88, kAmmoAp, kKwK36), 0.0f);  // no service installed
    SetFrontArmourService(LineOfSightArmour);
    for (float slope : {0.0f, 30.0f, 60.0f}) {
        float p = ResolvePenetration(false, 500, kKwK36, kAmmoAp, 0, 260, 1, nullptr);
        float best = MaxPenetratedArmour(true, 500, slope, 88, kAmmoAp, kKwK36);
        EXPECT_NEAR(best, p * std::cos(slope * 3.14159265f / 180.0f), 1.5f) << slope;
    }
    SetFrontArmourService(RecordingArmour);
    MaxPenetratedArmour(true, 500, 35.7f, 88, kAmmoAp, kKwK36);
    EXPECT_EQ(gLastForce, kForceGermanVehicle);
    EXPECT_EQ(gLastSlope, 35);
    MaxPenetratedArmour(false, 500, 35, 88, kAmmoAp, kKwK36);
    EXPECT_EQ(gLastForce, kForceUsVehicle);
    // The shared reference record itself is left as it was.
    EXPECT_EQ(FindVehicleType(dblayout::kReferenceVehicle)->plateThickness[0][1], 0);
}

// A probe whose making draws like a vehicle's: more for one force than the
// other, and more once the date passes a threshold.
class DrawingProbe : public ArmourProbe {
public:
    explicit DrawingProbe(const VehicleType& reference) : record_(reference) {}
    VehicleType& Record() override { return record_; }
    FrontArmour FrontArmourAt(float range, float calibre, int32_t k) override
    {
        return LineOfSightArmour(record_, 0, range, calibre, k);
    }

private:
    VehicleType record_;
};

std::unique_ptr<ArmourProbe> MakeDrawingProbe(int32_t typeIndex, int32_t force)
{
    const int32_t draws = (force == kForceGermanVehicle ? 3 : 1) + (GetUnitServices().Date() >= 4501 ? 2 : 0);
    for (int32_t i = 0; i < draws; ++i)
        (void)RandomInt(7);
    return std::make_unique<DrawingProbe>(*FindVehicleType(typeIndex));
}

// A known answer is given without a probe, yet the generator moves as far
// as making the probe moves it, whichever question and date.
TEST_F(Formulas, RememberedPenetrationSearchesTakeTheProbesDraws)
{
    struct Case {
        bool german;
        float slope;
        int32_t date;
        uint64_t steps;
    } const cases[] = {{true, 30, 4406, 6}, {false, 30, 4406, 2}, {true, 45, 4406, 6},
                       {true, 30, 4501, 10}, {false, 30, 4501, 6}, {true, 30, 4406, 6}};
    // The same plate rule on a bare record gives the answers.
    SetFrontArmourService(LineOfSightArmour);
    float expected[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        conditions.date = cases[i].date;
        expected[i] = MaxPenetratedArmour(cases[i].german, 500, cases[i].slope, 88, kAmmoAp, kKwK36);
    }
    SetArmourProbeMaker(MakeDrawingProbe);
    for (int32_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            conditions.date = c.date;
            const uint64_t before = RandomStepCount();
            EXPECT_EQ(MaxPenetratedArmour(c.german, 500, c.slope, 88, kAmmoAp, kKwK36), expected[i]) << i;
            EXPECT_EQ(RandomStepCount() - before, c.steps) << i << " round " << round;
        }
    }
    // A new rule forgets the steps of the old one's probes with its answers.
    SetFrontArmourService(LineOfSightArmour);
    const uint64_t before = RandomStepCount();
    EXPECT_EQ(MaxPenetratedArmour(true, 500, 30, 88, kAmmoAp, kKwK36), expected[0]);
    EXPECT_EQ(RandomStepCount(), before);
}

// A weapon's remembered value comes with the steps its searches' probes take:
// the same value and steps as working it out afresh (each first round's case
// after a change of rule), whatever was asked in between.
TEST_F(Formulas, RememberedWeaponValuesTakeTheirSearchesDraws)
{
    struct Case {
        int32_t weapon;
        float rate;
        bool german;
        int32_t date;
    } const cases[] = {{kKwK40, 12, true, 4406},  {kKwK40, 12, false, 4406}, {kKwK40, 6, true, 4406},
                       {kKwK40, 12, true, 4501},  {k17Pdr, 6, false, 4409},  {kM3Gun, 10, false, 4501},
                       {kKwK40, 12, true, 4406}};
    float value[std::size(cases)];
    uint64_t steps[std::size(cases)];
    for (int32_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            conditions.date = c.date;
            if (round == 0)
                SetArmourProbeMaker(MakeDrawingProbe);
            const uint64_t before = RandomStepCount();
            const float v = WeaponEffectivenessAtRange(c.weapon, c.rate, 60, 0, c.german, c.german ? 0 : 2);
            const uint64_t taken = RandomStepCount() - before;
            if (round == 0) {
                value[i] = v;
                steps[i] = taken;
                EXPECT_GT(taken, 0u) << i;
            }
            EXPECT_EQ(v, value[i]) << i << " round " << round;
            EXPECT_EQ(taken, steps[i]) << i << " round " << round;
        }
    }
}

TEST_F(Formulas, MaxPenetratedArmourStopsAfterABoundedSearch)
{
    // An unlimited penetration climbs to 9999 mm and settles there.
    gServiceCalls = 0;
    SetFrontArmourService(CountingLineOfSightArmour);
    float best = MaxPenetratedArmour(false, 10, 0, 100, kAmmoHe, dblayout::kWeaponGrenadeBundle);
    EXPECT_NEAR(best, 9999.0f, 1.0f);
    EXPECT_LE(gServiceCalls, 256);
    // An answer that never compares ends the search instead of hanging it.
    gServiceCalls = 0;
    SetFrontArmourService(UnusableArmour);
    EXPECT_EQ(MaxPenetratedArmour(false, 500, 30, 88, kAmmoAp, kKwK36), 0.0f);
    EXPECT_LE(gServiceCalls, 256);
}

TEST_F(Formulas, TungstenAvailabilityByDateSideAndNationality)
{
    struct Case {
        int32_t code;
        bool german;
        int32_t nationality, date, expected;
    } const cases[] = {
        {2, false, 1, 4408, 0}, {2, false, 1, 4409, 2}, {2, false, 2, 4408, 2}, {2, false, 1, 4412, 2},
        {2, false, 1, 4501, 3}, {4, false, 2, 4503, 4}, {2, true, 0, 4501, 1},  {1, true, 0, 4412, 1},
        {0, false, 2, 4501, 0}, {0, true, 0, 4501, 0},
        // Damaged codes from the tables.
        {INT32_MAX, false, 2, 4501, 4}, {INT32_MIN, true, 0, 4501, INT32_MIN}, {-3, true, 0, 4501, -3},
    };
    for (const Case& c : cases) {
        conditions.date = c.date;
        EXPECT_EQ(TungstenAvailability(c.code, c.german, c.nationality), c.expected)
            << c.code << " " << c.german << " " << c.nationality << " " << c.date;
    }
}

TEST_F(Formulas, WeaponFirepowerRating)
{
    struct Case {
        int32_t weapon;
        bool artillery;
        int32_t expected;
    } const cases[] = {
        {95, false, 0},  {kFlameSmallArms, false, 300}, {kKwK36, false, 48}, {kKwK40, false, 34},
        {kM3Gun, false, 39}, {kGrW34, false, 20}, {kPanzerschreck, false, 10},  // mix all hollow charge
        {kKwK38, false, 6}, {kFlakvierling, false, 25}, {k17Pdr, false, 39},
        {kLeFHBattery, false, 246}, {kLeFHBattery, true, 304}, {500, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeaponFirepower(c.weapon, c.artillery), c.expected) << c.weapon;
}

TEST_F(Formulas, WeaponEffectivenessAtRange)
{
    EXPECT_FLOAT_EQ(WeaponEffectivenessAtRange(kFlameSmallArms, 1, 6, 0, true, 0), 33.0f);
    EXPECT_FLOAT_EQ(WeaponEffectivenessAtRange(95, 3, 30, 0, true, 0), 16.5f);
    // Artillery: load x rating / 3225, x0.875 for aiming class 1.
    EXPECT_FLOAT_EQ(WeaponEffectivenessAtRange(kLeFHBattery, 1, 10, 0, true, 0), 73.4186019897461f);
    // A mortar: soft value from the rating and rate, armour value 0.15, both by endurance.
    EXPECT_FLOAT_EQ(WeaponEffectivenessAtRange(kGrW34, 12, 30, 0, true, 0), 16.92186737060547f);
    EXPECT_EQ(WeaponEffectivenessAtRange(kKwK40, 0, 30, 0, true, 0), 0.0f);
    EXPECT_EQ(WeaponEffectivenessAtRange(500, 5, 30, 0, true, 0), 0.0f);

    // The 17-pdr fires no high explosive before September 1944: its soft value
    // is 0 then, and without an armour service its armour value is 0 too.
    conditions.date = 4408;
    EXPECT_EQ(WeaponEffectivenessAtRange(k17Pdr, 6, 60, 0, false, 2), 0.0f);
    conditions.date = 4409;
    const float soft = WeaponEffectivenessAtRange(k17Pdr, 6, 60, 0, false, 2);
    EXPECT_GT(soft, 0.0f);
    // With an armour service the armour-piercing rounds add their part.
    SetFrontArmourService(LineOfSightArmour);
    EXPECT_GT(WeaponEffectivenessAtRange(k17Pdr, 6, 60, 0, false, 2), soft);
}

}  // namespace
