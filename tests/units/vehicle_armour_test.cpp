// Armour at the point of impact: the side and part struck, the slope law,
// the plate's effective thickness and hardness, and hull-down tests.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "map/battle_map.h"
#include "map/sight_trace_count.h"
#include "map/terrain_type.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_armour.h"

namespace {

namespace vl = dblayout::vehicle;
using dblayout::kTableVehicles;

constexpr float kRange = 300.0f;
constexpr double kRadians = 3.14159265358979 / 180.0;

class VehicleArmourTest : public UnitFixture {
protected:
    Vehicle* Make(int32_t type)
    {
        auto* v = Keep(new Vehicle);
        v->InitFromType(type, kForceGermanArmy, 2, 1000.0f, 1000.0f, 30.0f);
        return v;
    }

    // A point at the bearing off the vehicle's hull heading.
    static void PointAt(const Vehicle& v, float bearing, float& px, float& py)
    {
        const double a = (v.heading + bearing) * kRadians;
        px = v.x + static_cast<float>(kRange * std::cos(a));
        py = v.y + static_cast<float>(kRange * std::sin(a));
    }

    float Armour(Vehicle& v, int32_t location, int32_t facing, float calibre, int32_t ammoKind,
                 int32_t fireKind = kWeaponClassGun, int32_t* hardness = nullptr, bool deterministic = true)
    {
        float px, py;
        PointAt(v, facing == kFacingFront ? 0.0f : facing == kFacingSide ? 90.0f : 180.0f, px, py);
        return v.EffectiveArmourAtHit(px, py, 0.0f, false, location, facing, false, calibre, fireKind, ammoKind, 0,
                                      PlateOutputs{nullptr, hardness, nullptr, nullptr}, deterministic);
    }

    void SetPlate(int32_t type, int32_t facing, int32_t location, int32_t thickness, int32_t slope)
    {
        const int32_t at = vl::kPlates + 12 * facing + 4 * location;
        SetInt(kTableVehicles, type, at, 2, thickness);
        SetInt(kTableVehicles, type, at + 2, 2, slope);
    }
};

TEST_F(VehicleArmourTest, TheSideStruckFollowsTheBearingBands)
{
    Vehicle* v = Make(kPanzerIvH);
    struct Case {
        float bearing;
        bool detailed;
        int32_t facing;
        float sideChance;
    } const cases[] = {
        {10, true, kFacingFront, 0.0f},          {25, true, kFacingFront, 5.0f / 30.0f},
        {45, true, kFacingFront, 45.0f / 70.0f}, {100, true, kFacingSide, 1.0f},
        {135, true, kFacingRear, 45.0f / 70.0f}, {165, true, kFacingRear, 0.0f},
        {300, true, kFacingFront, 1.0f - 0.0f},  // 60 off the bow on the other side
        {100, false, kFacingRear, 0.0f},         {80, false, kFacingFront, 0.0f},
    };
    for (const Case& c : cases) {
        float px, py;
        PointAt(*v, c.bearing, px, py);
        float p = -1.0f;
        const uint32_t seed = GetRandomSeed();
        const int32_t facing = v->HitFacing(px, py, false, c.detailed, &p);
        EXPECT_EQ(GetRandomSeed(), seed) << "with the output nothing is drawn";
        const float expected = c.bearing == 300 ? 60.0f / 70.0f : c.sideChance;
        EXPECT_EQ(facing, c.facing) << c.bearing << " " << c.detailed;
        EXPECT_NEAR(p, expected, 1e-4) << c.bearing << " " << c.detailed;
    }

    // Drawn: 45 degrees off the bow is a side hit 45 times in 70; without
    // detail never.
    float px, py;
    PointAt(*v, 45.0f, px, py);
    int32_t sides = 0, plainSides = 0;
    for (int32_t i = 0; i < 4000; ++i) {
        sides += v->HitFacing(px, py, false, true, nullptr) == kFacingSide;
        plainSides += v->HitFacing(px, py, false, false, nullptr) == kFacingSide;
    }
    EXPECT_NEAR(sides / 4000.0, 45.0 / 70.0, 0.03);
    EXPECT_EQ(plainSides, 0);
}

TEST_F(VehicleArmourTest, TheTurretFacingFollowsTheTurret)
{
    Vehicle* v = Make(kPanzerIvH);
    v->turretBearing = 180.0f;
    float px, py;
    PointAt(*v, 0.0f, px, py);
    EXPECT_EQ(v->HitFacing(px, py, false, true, nullptr), kFacingFront);
    EXPECT_EQ(v->HitFacing(px, py, true, true, nullptr), kFacingRear);
}

TEST_F(VehicleArmourTest, PartsStruck)
{
    Vehicle* v = Make(kPanzerIvH);
    // A dug-in vehicle shows neither lower hull nor running gear.
    v->dugIn = true;
    for (int32_t i = 0; i < 2000; ++i) {
        const HitLocation l = v->RollHitPart(true, false, 1.0f, true, 0.5f);
        EXPECT_NE(l, kHitLowerHull);
        EXPECT_NE(l, kHitRunningGear);
    }
    v->dugIn = false;
    // A high-explosive shell goes for the running gear or gun one time in
    // ten before the table; hull-down, that is the gun.
    int32_t guns = 0;
    for (int32_t i = 0; i < 5000; ++i)
        guns += v->RollHitPart(true, true, 0.0f, false, 0.5f) == kHitGun;
    EXPECT_NEAR(guns / 5000.0, 0.1, 0.015);
    // Without the gun allowed, the table never answers it; from dead ahead
    // half the running-gear results are drawn again (8 in 100 -> about 4).
    int32_t gear = 0;
    for (int32_t i = 0; i < 5000; ++i) {
        const HitLocation l = v->RollHitPart(false, false, 0.0f, false, 0.5f);
        EXPECT_NE(l, kHitGun);
        gear += l == kHitRunningGear;
    }
    EXPECT_NEAR(gear / 5000.0, 0.04 / 0.96, 0.012);
}

TEST_F(VehicleArmourTest, ObliquityFactorsFollowTheSlopeLaws)
{
    struct Case {
        float calibre, angle, ratio;
        bool los;
        int32_t ammoKind;
        float expected, tolerance;
    } const cases[] = {
        // The overmatching polynomial.
        {0, 20, 0, false, kAmmoAp, 1.13f, 0.01f},
        {0, 30, 0, false, kAmmoAp, 1.35f, 0.01f},
        {0, 45, 0, false, kAmmoAp, 2.23f, 0.01f},
        {0, 60, 0, false, kAmmoAp, 4.48f, 0.01f},
        {0, 80, 0, false, kAmmoAp, 19.99f, 0.01f},
        {75, 45, 3.0f, false, kAmmoAp, 2.23f, 0.01f},
        {75, 60, 1.0f, false, kAmmoTungsten, 4.48f, 0.01f},
        // Thickness equal to the calibre.
        {75, 45, 1.0f, false, kAmmoAp, 1.79f, 0.01f},
        {75, 60, 1.0f, false, kAmmoAp, 2.74f, 0.01f},
        {75, 80, 1.0f, false, kAmmoAp, 6.14f, 0.01f},
        {75, 30, 1.0f, false, kAmmoAp, 1.2464f, 0.001f},
        // Straight on, and where the curves dip below 1.
        {75, 0, 1.0f, false, kAmmoAp, 1.0f, 0.0f},
        {0, 0, 0, false, kAmmoAp, 1.00033f, 1e-5f},
        {0, 1, 0, false, kAmmoAp, 1.0f, 0.0f},
        // Line of sight only.
        {75, 60, 1.0f, true, kAmmoHeat, 2.0f, 0.001f},
        // Grazing: never past 90 degrees, at most 1000 on the line of sight.
        {75, 90, 1.0f, true, kAmmoHeat, 1000.0f, 0.0f},
        {75, 135, 1.0f, true, kAmmoHeat, 1000.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ArmourObliquityFactor(c.calibre, c.angle, c.ratio, c.los, c.ammoKind), c.expected, c.tolerance)
            << c.calibre << " " << c.angle << " " << c.ratio << " " << c.los;
    EXPECT_EQ(ArmourObliquityFactor(0, 120, 0, false, kAmmoAp), ArmourObliquityFactor(0, 90, 0, false, kAmmoAp));
    EXPECT_TRUE(std::isfinite(ArmourObliquityFactor(0, 90, 0, false, kAmmoAp)));
    EXPECT_EQ(ArmourObliquityFactor(75, NAN, 1.0f, true, kAmmoAp), 1.0f);
}

TEST_F(VehicleArmourTest, QualityRoofsAndTheCasemateClamp)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kArmourQuality, 4, 2);
    SetInt(kTableVehicles, kPanzerIvH, vl::kSpacedArmourKind, 4, 0);
    SetPlate(kPanzerIvH, kFacingFront, kHitTurret, 50, 10);
    SetPlate(kPanzerIvH, kFacingSide, kHitTurret, 30, 25);
    SetPlate(kPanzerIvH, kFacingFront, kHitUpperHull, 80, 10);
    SetInt(kTableVehicles, kPanzerIvH, vl::kRoofArmour, 2, 18);
    SetInt(kTableVehicles, kPanzerIvH, vl::kRoofArmour + 2, 2, 11);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kPanzerIvH);
    // The turret front keeps its thickness; every other plate loses a tenth.
    EXPECT_FLOAT_EQ(Armour(*v, kHitTurret, kFacingFront, 75, kAmmoAp), 50.0f);
    EXPECT_FLOAT_EQ(Armour(*v, kHitTurret, kFacingSide, 75, kAmmoAp), 27.0f);
    EXPECT_FLOAT_EQ(Armour(*v, kHitUpperHull, kFacingFront, 75, kAmmoAp), 72.0f);
    // Roofs are taken as they stand, whatever the shot.
    EXPECT_FLOAT_EQ(Armour(*v, kHitRoofFirst, kFacingSide, 75, kAmmoHe), 18.0f);
    EXPECT_FLOAT_EQ(Armour(*v, kHitRoofSecond, kFacingRear, 75, kAmmoHeat), 11.0f);

    // A casemate meets a heavy high-explosive shell with at most 80 mm, a
    // lighter one with its full armour.
    Vehicle* casemate = Make(kCasemate88);
    const float full = Armour(*casemate, kHitUpperHull, kFacingFront, 95, kAmmoHe);
    EXPECT_GT(full, 80.0f);
    EXPECT_FLOAT_EQ(Armour(*casemate, kHitUpperHull, kFacingFront, 105, kAmmoHe), 80.0f);
    EXPECT_FLOAT_EQ(Armour(*casemate, kHitUpperHull, kFacingFront, 105, kAmmoAp), full);
    EXPECT_FLOAT_EQ(Armour(*casemate, kHitUpperHull, kFacingFront, 105, kAmmoHe, kWeaponClassMortar), full);
}

TEST_F(VehicleArmourTest, SlopeMeetsTheShotAtItsCompoundAngle)
{
    SetInt(kTableVehicles, kShermanV, vl::kArmourQuality, 4, 0);
    SetInt(kTableVehicles, kShermanV, vl::kRoundedFront, 1, 0);
    SetPlate(kShermanV, kFacingFront, kHitUpperHull, 50, 60);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kShermanV);
    float px, py;
    PointAt(*v, 0.0f, px, py);
    float factor = 0.0f;
    const float ground = v->Elevation();
    const float straight = v->EffectiveArmourAtHit(px, py, ground, false, kHitUpperHull, kFacingFront, true, 75,
                                                   kWeaponClassGun, kAmmoAp, 0, PlateOutputs{nullptr, nullptr,
                                                                                             nullptr, &factor},
                                                   true);
    EXPECT_NEAR(factor, ArmourObliquityFactor(75, 60, 50.0f / 75.0f, false, kAmmoAp), 1e-3);
    EXPECT_NEAR(straight, 50.0f * factor, 1e-3);
    // The same plate 30 degrees off the bow: cos c = cos 30 cos 60.
    PointAt(*v, 30.0f, px, py);
    v->EffectiveArmourAtHit(px, py, ground, false, kHitUpperHull, kFacingFront, true, 75, kWeaponClassGun, kAmmoAp,
                            0, PlateOutputs{nullptr, nullptr, nullptr, &factor}, true);
    const float c = static_cast<float>(std::acos(std::cos(30 * kRadians) * std::cos(60 * kRadians)) / kRadians);
    EXPECT_NEAR(factor, ArmourObliquityFactor(75, c, 50.0f / 75.0f, false, kAmmoAp), 1e-3);
    // A hollow charge meets the line-of-sight thickness.
    PointAt(*v, 0.0f, px, py);
    const float heat = v->EffectiveArmourAtHit(px, py, ground, false, kHitUpperHull, kFacingFront, true, 75,
                                               kWeaponClassGun, kAmmoHeat, 0, PlateOutputs{}, true);
    EXPECT_NEAR(heat, 100.0f, 0.01f);
    // A shot from far above a steep lower plate meets it grazing, not square.
    v->pitch = 0.0f;
    const float steep = v->EffectiveArmourAtHit(px, py, ground + 5000.0f, true, kHitLowerHull, kFacingFront, true, 75,
                                                kWeaponClassGun, kAmmoHeat, 0, PlateOutputs{}, true);
    EXPECT_GT(steep, static_cast<float>(v->Type().plateThickness[0][2]));
}

TEST_F(VehicleArmourTest, SpacedPlatesInFrontOfAHollowCharge)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kSpacedArmourKind, 4, 1);
    SetInt(kTableVehicles, kPanzerIvH, vl::kArmourQuality, 4, 0);
    SetPlate(kPanzerIvH, kFacingFront, kHitTurret, 50, 0);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kPanzerIvH);
    // Turret screens: missed, met at no stand-off (only the 5 mm), or met at
    // 2.5 calibres (the plate behind counts as T / 0.305 + 5).
    std::set<float> seen;
    for (int32_t i = 0; i < 200; ++i)
        seen.insert(Armour(*v, kHitTurret, kFacingFront, 88, kAmmoHeat, kWeaponClassGun, nullptr, false));
    EXPECT_EQ(seen, (std::set<float>{50.0f, 55.0f, 50.0f / 0.305f + 5.0f}));
    // Deterministic: the screen counts (0.675 of cover) at 1.25 calibres.
    EXPECT_NEAR(Armour(*v, kHitTurret, kFacingFront, 88, kAmmoHeat), 50.0f / (0.98f - 0.3f * 1.25f) + 5.0f, 1e-3);
    EXPECT_FLOAT_EQ(Armour(*v, kHitTurret, kFacingFront, 88, kAmmoHe), 100.0f);
    EXPECT_FLOAT_EQ(Armour(*v, kHitTurret, kFacingFront, 88, kAmmoAp), 53.0f);
}

TEST_F(VehicleArmourTest, HardnessByTypeRangeThicknessAndDate)
{
    for (int32_t type : {kHalfTrack, kShermanV, kPanzerIvH})
        SetInt(kTableVehicles, type, vl::kArmourQuality, 4, 0);
    SetPlate(kHalfTrack, kFacingFront, kHitUpperHull, 13, 0);
    SetPlate(kShermanV, kFacingFront, kHitUpperHull, 51, 0);
    SetPlate(kPanzerIvH, kFacingFront, kHitUpperHull, 80, 0);
    SetInt(kTableVehicles, kPanzerIvH, vl::kRoofArmour, 2, 12);
    ASSERT_TRUE(Reload());
    auto hardness = [&](Vehicle* v, int32_t location) {
        int32_t h = 0;
        Armour(*v, location, kFacingFront, 75, kAmmoAp, kWeaponClassGun, &h);
        return h;
    };
    Vehicle* halfTrack = Make(kHalfTrack);
    Vehicle* sherman = Make(kShermanV);
    Vehicle* panzer = Make(kPanzerIvH);
    Vehicle* casemate = Make(kCasemate88);
    services.date = 4406;
    EXPECT_EQ(hardness(halfTrack, kHitUpperHull), 320 + 35);
    EXPECT_EQ(hardness(sherman, kHitUpperHull), 262 + 30);
    EXPECT_EQ(hardness(panzer, kHitUpperHull), 250 + 22);
    EXPECT_EQ(hardness(panzer, kHitRoofFirst), 441 + 30);  // by the roof's own thickness
    EXPECT_EQ(hardness(casemate, kHitUpperHull), 220);
    services.date = 4503;
    EXPECT_EQ(hardness(panzer, kHitUpperHull), 221 + 22);
    // Poorer plate of the first range is softer (the spread unscaled).
    SetInt(kTableVehicles, kHalfTrack, vl::kArmourQuality, 4, 1);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(hardness(halfTrack, kHitUpperHull), 288 + 35);
    // Drawn: within the spread.
    for (int32_t i = 0; i < 200; ++i) {
        int32_t h = 0;
        Armour(*sherman, kHitUpperHull, kFacingFront, 75, kAmmoAp, kWeaponClassGun, &h, false);
        EXPECT_GE(h, 262);
        EXPECT_LT(h, 262 + 60);
    }
}

TEST_F(VehicleArmourTest, ElevationIsCorrectedForTheHullAttitude)
{
    Vehicle* v = Make(kPanzerIvH);
    float px, py;
    PointAt(*v, 0.0f, px, py);
    const float ground = v->Elevation();
    const float flat = v->ImpactElevationAngle(px, py, ground + static_cast<float>(kRange));
    EXPECT_NEAR(flat, 45.0f, 0.01f);
    v->pitch = 10.0f;
    v->roll = 4.0f;
    EXPECT_NEAR(v->ImpactElevationAngle(px, py, ground + static_cast<float>(kRange)), 35.0f, 0.01f);
    PointAt(*v, 90.0f, px, py);
    EXPECT_NEAR(v->ImpactElevationAngle(px, py, ground), 4.0f, 0.01f);
    PointAt(*v, 180.0f, px, py);
    EXPECT_NEAR(v->ImpactElevationAngle(px, py, ground), 10.0f, 0.01f);
    PointAt(*v, 270.0f, px, py);
    EXPECT_NEAR(v->ImpactElevationAngle(px, py, ground - static_cast<float>(kRange)), -49.0f, 0.01f);
}

// The search for the thickest penetrated plate asks the real rule: a long
// 88 beats more of the reference target than a 75. Every search makes its
// probe vehicle, so it draws what making one draws, whether or not the
// answer comes from memory; the database's record stays as it was.
TEST_F(VehicleArmourTest, TheThickestPlateSearchUsesTheArmourRule)
{
    InstallReferenceArmourRule();
    int32_t kwk40 = -1, kwk43 = -1;
    for (int32_t w = 0; w < WeaponTypeCount(); ++w) {
        const WeaponType* t = FindWeaponType(w);
        if (t == nullptr || t->weaponClass != kWeaponClassGun || t->shellWeight[kAmmoAp] <= 0.0f)
            continue;
        if (kwk40 < 0 && t->calibre == 75.0f && t->muzzleVelocity[kAmmoAp] > 700.0f)
            kwk40 = w;
        if (kwk43 < 0 && t->calibre == 88.0f && t->muzzleVelocity[kAmmoAp] > 950.0f)
            kwk43 = w;
    }
    ASSERT_GE(kwk40, 0);
    ASSERT_GE(kwk43, 0);
    const VehicleType before = *FindVehicleType(dblayout::kReferenceVehicle);

    // What one probe draws: a fresh vehicle of the reference type.
    const uint32_t seed = GetRandomSeed();
    Keep(new Vehicle)->InitFromType(dblayout::kReferenceVehicle, kForceGermanVehicle, 2, 0.0f, 0.0f, 0.0f);
    const uint32_t oneProbe = GetRandomSeed();
    ASSERT_NE(oneProbe, seed);

    SetRandomSeed(seed);
    ForgetPenetratedArmourSearches();
    const float p75 = MaxPenetratedArmour(true, 1000.0f, 30.0f, 75.0f, kAmmoAp, kwk40);
    EXPECT_EQ(GetRandomSeed(), oneProbe);
    const float p88 = MaxPenetratedArmour(true, 1000.0f, 30.0f, 88.0f, kAmmoAp, kwk43);
    EXPECT_GT(p75, 40.0f);
    EXPECT_GT(p88, p75);

    // Remembered: the same answer after the same draws.
    SetRandomSeed(seed);
    EXPECT_EQ(MaxPenetratedArmour(true, 1000.0f, 30.0f, 75.0f, kAmmoAp, kwk40), p75);
    EXPECT_EQ(GetRandomSeed(), oneProbe);
    ForgetPenetratedArmourSearches();
    EXPECT_EQ(MaxPenetratedArmour(true, 1000.0f, 30.0f, 88.0f, kAmmoAp, kwk43), p88);
    // Another slope is another question: a steeper plate, a thinner one.
    EXPECT_LT(MaxPenetratedArmour(true, 1000.0f, 60.0f, 75.0f, kAmmoAp, kwk40), p75);

    const VehicleType& after = *FindVehicleType(dblayout::kReferenceVehicle);
    EXPECT_EQ(after.plateThickness[0][1], before.plateThickness[0][1]);
    EXPECT_EQ(after.plateSlope[0][1], before.plateSlope[0][1]);

    // A changed table is a new question too.
    SetInt(kTableVehicles, dblayout::kReferenceVehicle, vl::kArmourQuality, 4, 3);
    ASSERT_TRUE(Reload());
    EXPECT_GT(MaxPenetratedArmour(true, 1000.0f, 30.0f, 75.0f, kAmmoAp, kwk40), p75);
}

// Open ground with a rise across the map in cell column 8 (x 160 to 180),
// one level (3 m) above the rest: a vehicle in its lee is hull-down to a
// point on the far side, from just under the crest to however far behind it
// stands; on the crest, on the near side, or with the point on the same
// side, it is not. The trace runs from the point to the vehicle.
TEST_F(VehicleArmourTest, HullDownBehindARiseOfTheGround)
{
    PaintBuilder ground(20, 6);
    ground.AllLevels(2);
    for (int32_t j = 0; j < 6; ++j)
        ground.Level(8, j, 3);
    UseMap(ground);
    struct Case {
        const char* what;
        float vehicleX;
        float pointX;
        bool hullDown;
    } const cases[] = {
        {"on the far slope, under the crest", 190.0f, 20.0f, true},
        {"just behind the rise", 200.0f, 20.0f, true},
        {"far behind the rise", 380.0f, 20.0f, true},
        {"in front of the rise", 140.0f, 20.0f, false},
        {"on the crest", 170.0f, 20.0f, false},
        {"the point on its own side", 300.0f, 380.0f, false},
        {"seen from the other side", 20.0f, 380.0f, true},
    };
    for (const Case& c : cases) {
        auto* vehicle = Keep(new Vehicle);
        vehicle->InitFromType(kPanzerIvH, kForceGermanArmy, 2, c.vehicleX, 60.0f, 180.0f);
        EXPECT_EQ(vehicle->IsHullDownToPoint(c.pointX, 60.0f), c.hullDown) << c.what;
    }
}

// A vehicle 6 m behind a wall is hull-down to a point across open ground;
// in the open it is not, unless dug in. Asked from a unit, the answer is
// traced once and kept for both units: the next questions, either way
// round, trace nothing.
TEST_F(VehicleArmourTest, HullDownBehindAWallAndFromTheSightCache)
{
    PaintBuilder ground(20, 6);
    ground.AllLevels(2);
    BattleMap& map = UseMap(ground);
    services.tick = 100;
    // A wall across the map in the fine column 97 (x 194 to 196).
    for (int32_t j = 0; j < map.FineGrid().SizeY(); ++j)
        map.SetFineCellType(97, j, kTerrainWall, kTerrainWall * 1024, map.FineGrid().At(97, j) & 0x3ff);
    ASSERT_EQ(map.TerrainTypeAt(195.0f, 60.0f), kTerrainWall);

    auto* behind = Add(new Vehicle);
    behind->InitFromType(kPanzerIvH, kForceGermanArmy, 2, 200.0f, 60.0f, 180.0f);
    auto* open = Add(new Vehicle);
    open->InitFromType(kShermanV, 0, 2, 20.0f, 60.0f, 0.0f);
    behind->lastMovingTick = 0;
    open->lastMovingTick = 0;

    EXPECT_TRUE(behind->IsHullDownToPoint(20.0f, 60.0f));
    EXPECT_FALSE(open->IsHullDownToPoint(200.0f, 60.0f));
    EXPECT_FALSE(open->IsHullDownToPoint(20.0f, 110.0f));
    open->dugIn = true;
    EXPECT_TRUE(open->IsHullDownToPoint(200.0f, 60.0f));
    open->dugIn = false;

    const uint64_t before = gSightTraceCount;
    EXPECT_TRUE(behind->IsHullDownFrom(open));
    const uint64_t traced = gSightTraceCount;
    EXPECT_GT(traced, before);
    EXPECT_TRUE(behind->IsHullDownFrom(open));
    EXPECT_FALSE(open->IsHullDownFrom(behind));
    EXPECT_EQ(gSightTraceCount, traced) << "answered again by tracing";

    // Without the cache every question traces.
    map.SetLosCacheEnabled(false);
    EXPECT_FALSE(open->IsHullDownFrom(behind));
    EXPECT_GT(gSightTraceCount, traced);
}

}  // namespace
