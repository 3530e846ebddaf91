// The vehicle class: creation from a type, its type queries, identification
// by the enemy and the names it is shown under.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "foundation/random.h"
#include "game/string_table.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "vehicle_test_support.h"

// The fixture creates plain Vehicle objects, so a pure virtual function left without an override
// is reported here and not at some use further down.
static_assert(!std::is_abstract_v<Vehicle>);

namespace {

constexpr int32_t kTetrarch = 62;       // keeps the force it was made with
constexpr int32_t kCromwellIv = 78;
constexpr int32_t kForceBritishAirborne = 4;
constexpr int32_t kForcePolish = 14;
// Raw draws of making the Panzer IV below: construction 18, smoke radius 2,
// ammunition 6 (armour-piercing and smoke shares, tungsten rounds), aim time
// 2, reaction delay 2, misidentification 2, machine-gun timers 6.
constexpr int32_t kExpectedTankDraws = 38;

class VehicleTest : public UnitFixture {
protected:
    // The display names come from the string table, so it is installed after the base fixture is
    // ready and before a test asks for a name.
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
    }

    Vehicle* Make(int32_t type, int32_t force = kForceGermanArmy, int32_t experience = 2)
    {
        auto* v = Keep(new Vehicle);
        v->InitFromType(type, force, experience, 100.0f, 200.0f, 30.0f);
        return v;
    }

    // Starts from an empty string because GetDisplayName appends to what is already there.
    std::string Name(Vehicle& v, bool longForm = false)
    {
        PString255 name;
        v.GetDisplayName(name, longForm);
        return std::string(name.View());
    }
};

// Construction makes nine draws and creation its own; the order is part of
// the replay, so a seed makes the same tank every time.
TEST_F(VehicleTest, ATankMadeTwiceFromOneSeedIsTheSameAndUsesItsDraws)
{
    SetRandomSeed(4242);
    Vehicle* first = Make(kPanzerIvH);
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(4242);
    Vehicle* second = Make(kPanzerIvH);
    // The same end state means that both tanks used the same number of draws. Equal fields alone
    // would miss a draw whose result is thrown away.
    EXPECT_EQ(GetRandomSeed(), after);
    EXPECT_EQ(VehicleFieldsText(*first), VehicleFieldsText(*second));

    // Construction: wreck elevation, tilt and its sign, then a phase and a
    // rate per crew figure (9 calls of two raw draws each); creation: the
    // smoke radius, the set-up's ammunition, aim and reaction draws, the
    // misidentification and three machine-gun timers.
    SetRandomSeed(4242);
    // A bare construction, without InitFromType, separates the constructor's draws from those of
    // creation.
    Keep(new Vehicle);
    const uint32_t constructed = GetRandomSeed();
    SetRandomSeed(4242);
    // The draws are counted by stepping the generator from the same seed: 9 calls of two raw draws
    // make 18. If the states agree, construction took exactly that many.
    for (int32_t i = 0; i < 18; ++i)
        RawRandom();
    EXPECT_EQ(GetRandomSeed(), constructed);
    SetRandomSeed(4242);
    // Counted from the seed again, so the 38 contain the 18 of construction and leave 20 for
    // creation.
    for (int32_t i = 0; i < kExpectedTankDraws; ++i)
        RawRandom();
    EXPECT_EQ(GetRandomSeed(), after);
}

TEST_F(VehicleTest, CreationFromTheTypeSetsUpTheVehicle)
{
    Vehicle* tank = Make(kPanzerIvH);
    EXPECT_EQ(tank->kind, kUnitKindVehicle);
    EXPECT_TRUE(tank->inPlay);
    EXPECT_FALSE(tank->buttonedUp);
    EXPECT_FALSE(tank->immobilised);
    EXPECT_EQ(tank->activeMgId, kSmallArmsNone);
    EXPECT_EQ(tank->hitReport.tick, -1);
    EXPECT_EQ(tank->MarkerClass(), 4);
    EXPECT_TRUE(tank->HasTurret());
    EXPECT_TRUE(tank->HasGun(false));
    EXPECT_TRUE(tank->IsArmoured(0));
    EXPECT_EQ(tank->RoofOpenness(0), 0);
    EXPECT_EQ(tank->MovementClass(), 2);
    EXPECT_EQ(tank->MenRemaining(), tank->Type().crewSize);
    EXPECT_EQ(tank->FightingWeight(), 20.0f);
    EXPECT_EQ(tank->DefaultMoveOrder(), kOrderMoveFast);
    for (int32_t i = 0; i < kVehicleMgClasses; ++i)
        EXPECT_EQ(tank->mgAmmo[i], tank->Type().mgAmmunitionLoad[i]) << i;
    // The gun's class is the record's, as the tables are now.
    const int32_t gun = tank->Type().mainWeapon;
    // Kept as a plain number, so that the record can be put back after the table has been changed
    // and reloaded.
    const int32_t gunClass = FindWeaponType(gun)->weaponClass;
    SetInt(dblayout::kTableWeapons, gun, dblayout::weapon::kClass, 4, kWeaponClassMortar);
    ASSERT_TRUE(Reload());
    // The tank was made before the reload, yet its answer changes, so HasGun looks the weapon up
    // at each call instead of remembering it from creation. The argument tells whether a mortar
    // counts as a gun.
    EXPECT_FALSE(tank->HasGun(false));
    EXPECT_TRUE(tank->HasGun(true));
    SetInt(dblayout::kTableWeapons, gun, dblayout::weapon::kClass, 4, gunClass);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(tank->HasGun(false));
    // The elevation is drawn during construction, so the test checks its range, -11 to -6, and not
    // one value.
    EXPECT_GE(tank->wreckGunElevation, -11.0f);
    EXPECT_LE(tank->wreckGunElevation, -6.0f);

    // A casemate starts closed and fixed, and files with the fortifications.
    Vehicle* casemate = Make(kCasemate88);
    EXPECT_TRUE(casemate->buttonedUp);
    EXPECT_TRUE(casemate->immobilised);
    EXPECT_FALSE(casemate->CanMove());
    EXPECT_EQ(casemate->MarkerClass(), 8);
    EXPECT_EQ(casemate->FightingWeight(), 30.0f);
    EXPECT_TRUE(casemate->IsSupportWeapon());

    Vehicle* lorry = Make(kOpelBlitz);
    EXPECT_EQ(lorry->MarkerClass(), 9);
    EXPECT_EQ(lorry->FightingWeight(), 5.0f);

    // Out of play an intact armoured vehicle still stands on the field; a
    // lorry, a wreck or a casemate does not.
    for (Vehicle* v : {tank, lorry, casemate})
        v->inPlay = false;
    EXPECT_TRUE(tank->IsPresent());
    // Abandoned here means out of play without being knocked out. The tank is still intact at this
    // point, so it is present as well.
    EXPECT_TRUE(tank->IsAbandoned());
    EXPECT_FALSE(lorry->IsPresent());
    EXPECT_FALSE(casemate->IsPresent());
    // The two flags act on different queries: wrecked takes the tank off the field, knockedOut
    // ends its being abandoned.
    tank->wrecked = true;
    EXPECT_FALSE(tank->IsPresent());
    tank->knockedOut = true;
    EXPECT_FALSE(tank->IsAbandoned());
}

TEST_F(VehicleTest, TheForceCodeBecomesTheNationsVehicleForce)
{
    // The result depends on the type as well as on the force: British airborne, 4, becomes 5 for a
    // Cromwell but stays 4 for a Tetrarch.
    struct Case {
        int32_t type, force, expected;
    } const cases[] = {
        {kShermanV, kForcePolish, 16},
        {kCromwellIv, kForceBritishAirborne, 5},
        {kTetrarch, kForceBritishAirborne, kForceBritishAirborne},
        {kPanzerIvH, 8, 9},
        {kPanzerIvH, 99, 2},  // an unknown force counts as American
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type, c.force)->forceCode, c.expected) << c.type << " " << c.force;
}

TEST_F(VehicleTest, HatchesRoofAndTurretBearing)
{
    Vehicle* tank = Make(kPanzerIvH);
    // The expected answer comes from the model table, so the test holds whether or not this model
    // has hatches.
    const bool modelHatches = FindVehicleModelInfo(tank->Type().modelId)->hasHatches != 0;
    // A value the call does not give, so that the 0 below proves the output was written.
    uint8_t closed = 9;
    EXPECT_EQ(tank->HasHatches(&closed), modelHatches);
    EXPECT_EQ(closed, 0);
    // A buttoned-up crew that has lost more men than it has outside guns
    // cannot open up.
    tank->buttonedUp = true;
    // The smallest loss that trips the rule: with one outside gun it takes two casualties. The
    // crew must be buttoned up as well.
    tank->casualties = tank->Type().externalMgCount + 1;
    EXPECT_FALSE(tank->HasHatches(&closed));
    EXPECT_EQ(closed, 1);
    tank->casualties = 0;
    // The tank is still buttoned up here, so being closed does not by itself rule out hatches. A
    // caller that does not want the second answer may pass null.
    EXPECT_EQ(tank->HasHatches(nullptr), modelHatches);

    // Heading and turret bearing are added and brought into 0 up to, but not including, 360: 350 +
    // 20 = 370 gives 10, 10 - 30 = -20 gives 340, and 180 + 180 gives 0.
    struct Bearing {
        float heading, turret, expected;
    } const bearings[] = {
        {350.0f, 20.0f, 10.0f}, {10.0f, -30.0f, 340.0f}, {90.0f, 0.0f, 90.0f}, {0.0f, -180.0f, 180.0f},
        {180.0f, 180.0f, 0.0f},
    };
    for (const Bearing& b : bearings) {
        tank->heading = b.heading;
        tank->turretBearing = b.turret;
        EXPECT_FLOAT_EQ(tank->TurretBearing(), b.expected) << b.heading << " " << b.turret;
        // For a vehicle with a turret, facing follows the turret and not the hull.
        EXPECT_FLOAT_EQ(tank->Facing(), b.expected);
    }
}

TEST_F(VehicleTest, RoofOpennessCountsTheOpenPlates)
{
    Vehicle* tank = Make(kPanzerIvH);
    // The type record is constant to its users. The cast lets the test change the armour in place,
    // and the old values are put back at the end because the record belongs to the type, not to
    // this tank.
    VehicleType& type = const_cast<VehicleType&>(tank->Type());
    const int16_t saved[2] = {type.roofArmour[0], type.roofArmour[1]};
    // Each plate of zero thickness counts as one opening: 12 and 0 give 1, 0 and 0 give 2. How
    // thick a closed plate is makes no difference.
    struct Case {
        int16_t turret, hull;
        int32_t expected;
    } const cases[] = {{12, 0, 1}, {0, 12, 1}, {12, 10, 0}, {0, 0, 2}};
    for (const Case& c : cases) {
        type.roofArmour[0] = c.turret;
        type.roofArmour[1] = c.hull;
        EXPECT_EQ(tank->RoofOpenness(0), c.expected) << c.turret << " " << c.hull;
    }
    type.roofArmour[0] = saved[0];
    type.roofArmour[1] = saved[1];
}

// A vehicle with a value, so that the root's score is not zero.
struct ValuedVehicle : Vehicle {
    // A constant value keeps the root score above zero, so that the factors applied to it can be
    // measured.
    float EstimateValue(bool option, Unit* temporary) override
    {
        (void)option, (void)temporary;
        return 40.0f;
    }
};

TEST_F(VehicleTest, AirAttackScoresByRoofArmourPlayAndKind)
{
    auto* tank = Keep(new ValuedVehicle);
    tank->InitFromType(kPanzerIvH, kForceGermanArmy, 2, 100.0f, 200.0f, 30.0f);
    VehicleType& type = const_cast<VehicleType&>(tank->Type());
    // Saved because the cases below overwrite the armour in the shared type record.
    const int16_t saved[2] = {type.roofArmour[0], type.roofArmour[1]};
    // For attack kind 2 a roof of 16 leaves a tenth of the score, 12 gives 3 x 0.15 + 0.1 = 0.55,
    // and 9 gives it whole. Kind 3 has lower limits, while kind 1 takes the full score even at 30.
    // The final 2 is the doubling that the tank gets and a casemate does not.
    struct Case {
        int16_t roof;
        int32_t attackKind;
        bool inPlay, knockedOut;
        double factor;  // of the root score
    } const cases[] = {
        {16, 2, true, false, 0.1 * 2},  {12, 2, true, false, (3 * 0.15 + 0.1) * 2},
        {9, 2, true, false, 2},         {7, 3, true, false, 0.1 * 2},
        {5, 3, true, false, (0.45 + 0.1) * 2}, {4, 3, true, false, 2},
        {30, 1, true, false, 2},        {30, 1, false, false, 0.4 * 2},
        {30, 1, false, true, 0.0},
    };
    for (const Case& c : cases) {
        type.roofArmour[0] = c.roof;
        // The hull roof is made 5 thicker than the turret's, and the expected factors are those of
        // the turret value. With 9 and 14 the full score still comes out, so the thicker plate
        // does not lower it.
        type.roofArmour[1] = static_cast<int16_t>(c.roof + 5);
        tank->inPlay = c.inPlay;
        tank->knockedOut = c.knockedOut;
        SetRandomSeed(31);
        // The qualified call skips the vehicle's override and gives the score before its factors.
        // The same seed is set before each of the two calls, so that any draws inside them match.
        const float root = tank->Unit::AirTargetScore(c.attackKind);
        // With a root of zero, each factor would give the same result and the comparison below
        // would pass for nothing.
        ASSERT_GT(root, 0.0f);
        SetRandomSeed(31);
        // The tolerance grows with the root score, since the expected product is worked out in
        // double and the score in float.
        EXPECT_NEAR(tank->AirTargetScore(c.attackKind), root * c.factor, 1e-4 * (1 + root))
            << c.roof << " " << c.attackKind << " " << c.inPlay << c.knockedOut;
    }
    type.roofArmour[0] = saved[0];
    type.roofArmour[1] = saved[1];
    // A casemate is not doubled.
    auto* casemate = Keep(new ValuedVehicle);
    casemate->InitFromType(kCasemate88, kForceGermanArmy, 2, 100.0f, 200.0f, 30.0f);
    SetRandomSeed(31);
    const float root = casemate->Unit::AirTargetScore(1);
    SetRandomSeed(31);
    EXPECT_FLOAT_EQ(casemate->AirTargetScore(1), root);
}

TEST_F(VehicleTest, PartTexturesByIdentification)
{
    // Up to level 3 the expected indices are fixed numbers. At level 4 the index is the one
    // ForceTextureId gives for force 9, the vehicle's own force code.
    struct Case {
        int32_t type, force, level, expected;
    } const cases[] = {
        {kPanzerIvH, kForceGermanArmy, 3, 2},   {kShermanV, kForcePolish, 2, 15}, {kCromwellIv, 5, 0, 15},
        {kShermanV, 12, 3, 25},                 {10, 0, 1, 10},                    {10, 17, 3, 22},
        {kPanzerIvH, kForceGermanArmy, 4, ForceTextureId(9, false, false)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type, c.force)->PartTextureIndex(c.level), c.expected) << c.type << " " << c.level;
}

// The pictures a vehicle asks for: a camouflage by ground and paint, then
// its model's pictures, the snow ones first on snowy ground.
TEST_F(VehicleTest, TexturesFollowTheGroundAndThePaint)
{
    // Notes the picture numbers in the order they are asked for, which is what the test compares.
    struct RecordingHooks : RecordingViewHooks {
        MapTexture LoadTexture(int32_t picture) override
        {
            asked.push_back(picture);
            // Numbers from 10000 on, the snow pictures, come back as missing, so the loader has to
            // go on to the ordinary ones. Other numbers are returned disguised as handles, so that
            // a filled slot can be compared with its picture number.
            return picture >= 10000 ? nullptr : reinterpret_cast<MapTexture>(static_cast<intptr_t>(picture));
        }
        std::vector<int32_t> asked;
    };
    struct Case {
        int32_t type, ground, camouflage;
    } const cases[] = {
        {kPanzerIvH, 0, 4020}, {kPanzerIvH, 3, 4021}, {kPanzerIvH, 7, 4022},
        {10, 0, 4023},         {172, 5, 4027},         {kOpelBlitz, 8, 4028},
    };
    for (const Case& c : cases) {
        Vehicle* v = Make(c.type);
        FakeUnitServices conditions;
        conditions.ground = c.ground;
        RecordingHooks recording;
        v->LoadTextures();
        const VehicleModelInfo& model = *FindVehicleModelInfo(v->Type().modelId);
        std::vector<int32_t> expected = {c.camouflage};
        // Ground 6 and above counts as snow, which the cases with ground 7 and 8 reach.
        const bool snow = c.ground >= 6;
        // One camouflage and five body pictures take six places of a set, so the extra pictures
        // are held to what remains.
        int32_t extras = model.extraTextureCount;
        if (extras > kTexturesPerSet - 6)
            extras = kTexturesPerSet - 6;
        // A snow picture has the number of the ordinary one plus 10000. A zero entry means that
        // the model has no such picture, and none is asked for.
        for (int32_t k = 0; k < 5 && snow; ++k)
            if (model.bodyTextures[k] != 0)
                expected.push_back(model.bodyTextures[k] + 10000);
        for (int32_t j = 0; j < extras && snow; ++j)
            if (model.extraTextures[j] != 0)
                expected.push_back(model.extraTextures[j] + 10000);
        for (int32_t k = 0; k < 5; ++k)
            if (model.bodyTextures[k] != 0)
                expected.push_back(model.bodyTextures[k]);
        // The ordinary extra pictures are asked for from the last to the first, unlike the snow
        // ones, and without skipping zeros.
        for (int32_t j = extras - 1; j >= 0; --j)
            expected.push_back(model.extraTextures[j]);
        // Set 2, the own type, is loaded first.
        ASSERT_GE(recording.asked.size(), expected.size()) << c.type;
        // Only the start of the record is compared, because the requests for the other sets follow
        // it. The size check above keeps the end of the range within the record.
        EXPECT_EQ(std::vector<int32_t>(recording.asked.begin(), recording.asked.begin() + expected.size()), expected)
            << c.type << " ground " << c.ground;
        EXPECT_EQ(v->textures[2][0], reinterpret_cast<MapTexture>(static_cast<intptr_t>(c.camouflage)));
        v->ReleaseTextures();
        // conditions ends with this pass, so the fixture's own services are made current again
        // before the next vehicle is made.
        SetUnitServices(&services);
    }
}

// Every row of the misidentification table, one character per draw.
TEST_F(VehicleTest, MisidentificationIsAPureMappingOfKindDrawAndDate)
{
    // The position in byDraw is the draw and the length is the range to draw from. Kind 0 has 13
    // places: draws 0 to 6 keep it, 7 makes it 1, 8 to 11 make it 2 and 12 makes it 5, so it is
    // mistaken 6 times in 13.
    struct Row {
        int32_t kind;
        std::vector<int32_t> byDraw;
    } const rows[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 5}},
        {1, {0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {2, {1, 2, 2, 2, 2}},
        {3, {0, 3, 3, 3, 3, 3, 4}},
        {4, {3, 4, 4, 4, 4, 4}},
        {5, {0, 5, 5, 5, 5, 5, 7}},
        {6, {5, 6, 6, 6, 6, 6}},
        {7, {5, 7, 7, 7, 7, 7}},
        {8, {4, 4, 4, 5, 8, 8, 8, 8, 8}},
        {11, {11, 11, 11, 11, 11, 11, 13, 13}},
        {12, {11, 12, 12, 12, 12, 13, 13, 13}},
        {13, {11, 11, 11, 13, 13, 13, 13, 13}},
        {15, {11, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 18}},
        {16, {11, 11, 11, 13, 15, 16, 16, 16, 16, 16, 16}},
        {18, {15, 18, 18, 18, 18, 18}},
        {23, {24, 31, 34, 23, 23, 23, 23, 23, 23, 23, 23, 23}},
        {24, {25, 25, 25, 26, 29, 29, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24}},
        {25, {24, 29, 25, 25, 25, 25, 25, 25, 25, 25}},
        {26, {24, 24, 28, 27, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26}},
        {27, {24, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27}},
        {28, {24, 26, 26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28}},
        {29, {25, 25, 25, 24, 24, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29}},
        {34, {23, 34, 34, 34, 34, 34}},
    };
    for (const Row& row : rows) {
        // Asserted before the loop, so that a row of the wrong length stops the test instead of
        // feeding draws outside the range.
        ASSERT_EQ(MisidentificationDrawRange(row.kind), static_cast<int32_t>(row.byDraw.size())) << row.kind;
        for (size_t draw = 0; draw < row.byDraw.size(); ++draw)
            EXPECT_EQ(ApparentKindFor(row.kind, static_cast<int32_t>(draw), 4406), row.byDraw[draw])
                << row.kind << " draw " << draw;
    }
    // The late look-alikes: from December 1944 on.
    EXPECT_EQ(ApparentKindFor(11, 7, 4411), 13);
    // Dates are year and month, 4412 being December 1944. The same kind and draw give 13 one month
    // earlier.
    EXPECT_EQ(ApparentKindFor(11, 7, 4412), 16);
    EXPECT_EQ(ApparentKindFor(15, 10, 4411), 15);
    // Only draw 10 changes with the date. Draw 11 below still gives 18.
    EXPECT_EQ(ApparentKindFor(15, 10, 4505), 16);
    EXPECT_EQ(ApparentKindFor(15, 11, 4505), 18);
    // Kinds without a row keep what they are, without a draw.
    for (int32_t kind : {9, 10, 14, 17, 19, 20, 21, 22, 30, 31, 32, 33, 35, 38, 39, 40, 77, -1}) {
        // A range of 0 tells the caller not to draw at all, which keeps the random sequence
        // unchanged. Unknown kinds such as 77 and -1 are treated the same way.
        EXPECT_EQ(MisidentificationDrawRange(kind), 0) << kind;
        EXPECT_EQ(ApparentKindFor(kind, 0, 4406), kind) << kind;
    }
}

TEST_F(VehicleTest, TypicalAndGenericTypesOfEachKind)
{
    // Indexed by kind, as of June 1944. Kinds can share a type: 11 and 12 both give 10 at this
    // date.
    const int32_t early[40] = {145, 170, 165, 155, 179, 134, 192, 184, 140, 203, 201, 10, 10, 30,
                               23,  21,  21,  0,   24,  29,  45,  43,  46,  63,  73,  74, 81, 81,
                               87,  90,  93,  77,  95,  97,  102, 109, 115, 114, 116, 207};
    for (int32_t kind = 0; kind < 40; ++kind)
        EXPECT_EQ(TypicalTypeOfKind(kind, 4406), early[kind]) << kind;
    // Each row holds the last month of the old type and the first of the new one, which pins the
    // changeover. The months differ by kind: 16 changes in December 1944, 27 in March 1945.
    struct Late {
        int32_t kind, before, dateBefore, after, dateAfter;
    } const lates[] = {
        {12, 10, 4501, 35, 4502}, {13, 30, 4412, 38, 4501}, {16, 21, 4411, 34, 4412},
        {27, 81, 4502, 84, 4503}, {29, 90, 4412, 92, 4501},
    };
    for (const Late& l : lates) {
        EXPECT_EQ(TypicalTypeOfKind(l.kind, l.dateBefore), l.before) << l.kind;
        EXPECT_EQ(TypicalTypeOfKind(l.kind, l.dateAfter), l.after) << l.kind;
    }
    // Kinds outside the table fall back to 145, the type of kind 0.
    for (int32_t kind : {40, 99, -1})
        EXPECT_EQ(TypicalTypeOfKind(kind, 4406), 145) << kind;

    // The generic types stand for their category in the database too.
    for (int32_t kind = 0; kind < 41; ++kind) {
        const VehicleCategory category = CategoryOfKind(kind);
        // A category's number is also the index of a vehicle type, so it can be looked up
        // directly. The loop runs to 40, one past the table, to cover the fallback as well.
        const VehicleType* generic = FindVehicleType(category);
        ASSERT_NE(generic, nullptr) << kind;
        // Goes round once: the generic type's own look-alike kind has to lead back to the category
        // it stands for.
        EXPECT_EQ(CategoryOfKind(generic->lookAlikeKind), category) << kind;
    }
    EXPECT_EQ(CategoryOfKind(39), kCategoryCasemate);
    EXPECT_EQ(CategoryOfKind(35), kCategoryLightArmour);
    EXPECT_EQ(CategoryOfKind(37), kCategorySoft);
    EXPECT_EQ(CategoryOfKind(31), kCategoryTank);
    EXPECT_EQ(CategoryOfKind(40), kCategoryTank);
}

TEST_F(VehicleTest, AKindNeverMistakenIsPickedWithoutADraw)
{
    Vehicle* lorry = Make(kOpelBlitz);
    // A wrong kind is planted first, so that the 9 below can only come from the new pick.
    lorry->apparentKind = 5;
    SetRandomSeed(99);
    lorry->PickApparentKind();
    // The unchanged seed proves that no random number was used.
    EXPECT_EQ(GetRandomSeed(), 99u);
    EXPECT_EQ(lorry->apparentKind, 9);
    EXPECT_EQ(lorry->partlyIdentifiedType, kOpelBlitz);
    EXPECT_EQ(lorry->genericType, kCategorySoft);

    // A drawn choice follows the battle's date.
    Vehicle* tank = Make(kPanzerIvH);
    // The date changes after creation, so the pick is repeated to take it into account.
    services.date = 4503;
    tank->PickApparentKind();
    // The drawn kind is left open. What must hold is that the type and the category both follow
    // from whichever kind came out.
    EXPECT_EQ(tank->partlyIdentifiedType, TypicalTypeOfKind(tank->apparentKind, 4503));
    EXPECT_EQ(tank->genericType, CategoryOfKind(tank->apparentKind));
}

TEST_F(VehicleTest, TheNameFollowsHowWellTheViewerKnowsTheVehicle)
{
    Vehicle* tank = Make(kPanzerIvH);  // German
    const std::string shortName(tank->Type().shortName.View());
    const std::string longName(tank->Type().longName.View());
    services.localSide = 1;  // the Allied player looks
    // Level 4 shows the real type, level 3 names the apparent kind and lower levels only its
    // category, the last two with a question mark. Kind 31 shows the step: a troop carrier at
    // level 3, but a tank at level 1, because its category is tank.
    struct Case {
        int32_t spotLevel, apparentKind;
        const char* expected;  // null: the short type name
    } const cases[] = {
        {4, 30, nullptr},
        {3, 30, "Canon automoteur?"},
        {2, 30, "Char?"},
        {3, 31, "Transport de troupes blind\xE9?"},
        {1, 31, "Char?"},
        {0, 35, "Blind\xE9 l\xE9ger?"},
        {2, 22, "Blind\xE9 l\xE9ger?"},
        {3, 38, "Bateau d'assaut?"},
        {2, 36, "Camion?"},
        {3, 17, "Semi-chenill\xE9?"},
        {3, 39, nullptr},  // a casemate is shown by its type
        {2, 39, "Casemate?"},
        {3, 0, "Panzer IV?"},
    };
    for (const Case& c : cases) {
        // Level and kind are set by hand, so the expected names do not depend on what creation
        // drew.
        tank->spotLevel = c.spotLevel;
        tank->apparentKind = c.apparentKind;
        EXPECT_EQ(Name(*tank), c.expected != nullptr ? std::string(c.expected) : shortName)
            << c.spotLevel << " " << c.apparentKind;
    }
    tank->spotLevel = 4;
    EXPECT_EQ(Name(*tank, true), longName);
    EXPECT_EQ(tank->ApparentKind(), tank->Type().lookAlikeKind);

    // The name is appended; the own side always sees the real type.
    PString255 text;
    // Text already in the string has to survive, since the name is added behind it.
    text.AppendCString("V-3 ");
    // The lowest level, which would give an enemy only a vague name. The side set below makes the
    // viewer the owner, and the level no longer counts.
    tank->spotLevel = 0;
    services.localSide = 0;
    tank->GetDisplayName(text, false);
    EXPECT_EQ(std::string(text.View()), "V-3 " + shortName);
    EXPECT_EQ(tank->ApparentKind(), tank->Type().lookAlikeKind);
    services.localSide = 1;
    tank->apparentKind = 2;
    // For the other side at level 0 the mistaken kind is returned, not the type's own.
    EXPECT_EQ(tank->ApparentKind(), 2);
}

}  // namespace
