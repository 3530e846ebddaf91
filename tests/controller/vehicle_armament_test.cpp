/*
 * Checks that a vehicle's machine guns count as real armament: for having ammunition, taking a
 * target order, threatening a point and holding an objective. Each test walks a table of cases,
 * puts vehicles into a fixture battle through one helper and compares the battle code's answer
 * with the row. Emptying the machine guns is the usual counter-check, showing that the answer came
 * from them. The fixture's set-up must run first, since the battles and the controller come from
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/objective_point.h"
#include "controller/battle_controller_fixture.h"
#include "units/vehicle/vehicle_armour.h"

namespace battletest {
namespace {

constexpr int32_t kM3HalfTrack = 0;  // machine guns only
constexpr int32_t kM3A1ScoutCar = 26;  // machine guns only
constexpr int32_t kSdKfz251 = 172;  // Sd.Kfz. 251/1, machine guns only

// What a vehicle armed only with machine guns, or with a wrecked gun, can
// still do in a battle of the game.
class VehicleArmamentTest : public BattleInGameTest {
protected:
    void SetUp() override
    {
        BattleInGameTest::SetUp();
        // The armour rule the game runs with, which a value depends on.
        InstallReferenceArmourRule();
    }
    // Puts the vehicle in play and in the battle's unit list, where it stays: calls on one battle
    // add up, so a test that needs a clean field has to make a new battle for each case.
    static Vehicle* NewVehicle(Battle& battle, int32_t type, int32_t force, float x, float y)
    {
        auto* v = new Vehicle;
        v->InitFromType(type, force, 2, x, y, 90.0f);
        v->inPlay = true;
        battle.units.Append(v);
        return v;
    }
    // Clears only the machine-gun counts; shells, held in the separate ammunition array, remain.
    static void EmptyMachineGuns(Vehicle& v) { std::fill(std::begin(v.mgAmmo), std::end(v.mgAmmo), uint8_t{0}); }
};

TEST_F(VehicleArmamentTest, MachineGunsAreAmmunitionAndAWreckedGunsShellsAreNot)
{
    Battle& battle = NewBattle();
    struct Case {
        const char* name;
        int32_t type;
        int32_t force;
        bool gunDestroyed;
        bool machineGunsEmpty;
        bool answer;
    } const cases[] = {
        {"half-track", kM3HalfTrack, kForceUsArmy, false, false, true},
        {"scout car", kM3A1ScoutCar, kForceUsArmy, false, false, true},
        {"Sd.Kfz. 251/1", kSdKfz251, kForceGermanArmy, false, false, true},
        {"half-track, guns empty", kM3HalfTrack, kForceUsArmy, false, true, false},
        {"tank", kPanzerIvH, kForceGermanArmy, false, false, true},
        {"tank, guns empty", kPanzerIvH, kForceGermanArmy, false, true, true},
        {"tank, gun wrecked", kPanzerIvH, kForceGermanArmy, true, false, true},
        {"tank, gun wrecked, guns empty", kPanzerIvH, kForceGermanArmy, true, true, false},
    };
    for (const Case& c : cases) {
        Vehicle* v = NewVehicle(battle, c.type, c.force, 100.0f, 100.0f);
        v->gunDestroyed = c.gunDestroyed;
        if (c.machineGunsEmpty)
            EmptyMachineGuns(*v);
        // Without shells on board the last row would prove nothing: its false answer must come
        // from the wrecked gun, not from an empty rack.
        if (c.type == kPanzerIvH) {
            ASSERT_GT(v->ammunition[kAmmoHe], 0) << c.name;  // shells on board
        }
        EXPECT_EQ(v->HasAmmunition(), c.answer) << c.name;
    }
}

TEST_F(VehicleArmamentTest, AHalfTrackTakesATargetOrder)
{
    struct Case {
        int32_t type;
        int32_t force;
        int32_t localSide;
    } const cases[] = {{kSdKfz251, kForceGermanArmy, 0}, {kM3HalfTrack, kForceUsArmy, 1}};
    for (const Case& c : cases) {
        // A new battle for each case keeps the first half-track out of the second case, where the
        // local side changes as well.
        Battle& battle = NewBattle();
        battle.setupPhase = false;
        controller->localSide = c.localSide;
        Vehicle* v = NewVehicle(battle, c.type, c.force, 100.0f, 100.0f);
        EXPECT_TRUE(v->CanTakeOrder(kOrderTarget)) << c.type;
        // The same vehicle is asked again with nothing else changed, so the refusal can only come
        // from the empty machine guns.
        EmptyMachineGuns(*v);
        EXPECT_FALSE(v->CanTakeOrder(kOrderTarget)) << c.type;
    }
}

// 10 m from the point, seen by the enemy, in the open.
TEST_F(VehicleArmamentTest, MachineGunVehiclesThreatenAFlag)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    struct Case {
        int32_t type;
        int32_t force;
        float threat;
    } const cases[] = {{kM3HalfTrack, kForceUsArmy, 47.0f}, {kSdKfz251, kForceGermanArmy, 63.5f},
                       {kPanzerIvH, kForceGermanArmy, 108.4f}};
    const uint8_t known[2] = {1, 1};
    for (const Case& c : cases) {
        Vehicle* v = NewVehicle(battle, c.type, c.force, 90.0f, 100.0f);
        v->spotLevel = kSpotIdentified;
        // The expected figures carry one decimal, so the tolerance is half of the last digit: 47.0
        // accepts 46.95 to 47.05.
        EXPECT_NEAR(v->ThreatAtPoint(100.0f, 100.0f, known), c.threat, 0.05f) << c.type;
        EmptyMachineGuns(*v);
        // The tank is left out because its shells remain when its machine guns are empty, so a
        // threat of zero is not expected of it.
        if (c.type != kPanzerIvH) {
            EXPECT_EQ(v->ThreatAtPoint(100.0f, 100.0f, known), 0.0f) << c.type;
        }
    }
}

// The point held by whichever side has a half-track on it, contested when
// both have one.
TEST_F(VehicleArmamentTest, AHalfTrackTakesOrContestsAFlag)
{
    struct Case {
        bool german;
        bool allied;
        bool contested;
    } const cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        Battle& battle = NewBattle();
        battle.setupPhase = false;
        auto* flag = new ObjectivePoint;
        flag->x = 100.0f;
        flag->y = 100.0f;
        battle.objectives.Append(flag);
        if (c.german)
            NewVehicle(battle, kSdKfz251, kForceGermanArmy, 90.0f, 100.0f)->spotLevel = kSpotIdentified;
        if (c.allied)
            NewVehicle(battle, kM3HalfTrack, kForceUsArmy, 110.0f, 100.0f)->spotLevel = kSpotIdentified;
        const ObjectivePoint::Holding now = flag->HoldingBy(battle, battle.units, false);
        EXPECT_EQ(now.contested, c.contested) << c.german << c.allied;
        // In an uncontested row exactly one of the two flags is set, so the german flag alone
        // picks the expected holder: true in the first row, false in the second. The contested row
        // leaves the holder unchecked.
        if (!c.contested) {
            EXPECT_EQ(now.holder, battle.SideNationality(c.german)) << c.german << c.allied;
        }
    }
}

}  // namespace
}  // namespace battletest
