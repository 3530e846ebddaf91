/*
 * Checks what the base unit class settles for itself: the values a new unit starts with, the
 * answers its default queries give, when stopping raises the global change flag, and how a unit
 * tells its concrete kind. The tests of the defaults use TestUnit, a concrete class on top of the
 * abstract Unit. The kind queries are held against dynamic_cast, so they must follow the real
 * class and not the stored kind value.
 */
#include <iterator>
#include <type_traits>

#include "unit_test_support.h"
#include "units/aircraft.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

// A class must supply the hit, the name and the drawing itself.
static_assert(std::is_abstract_v<Unit>);
static_assert(!std::is_abstract_v<Infantry>);
static_assert(!std::is_abstract_v<TestUnit>);

using UnitClassTest = UnitFixture;

TEST_F(UnitClassTest, ConstructionClearsTheRootFields)
{
    TestUnit unit;
    EXPECT_EQ(unit.deadlineTick, 999999);
    EXPECT_TRUE(unit.positionValid);
    EXPECT_EQ(unit.weaponStates[0], 2);
    EXPECT_EQ(unit.weaponStates[2], 2);
    EXPECT_FALSE(unit.needsTextures);
    EXPECT_EQ(unit.customName, nullptr);
    EXPECT_FALSE(unit.tally.HasEntries());
}

TEST_F(UnitClassTest, ConstantRootsAnswerForEveryKind)
{
    TestUnit unit;
    // 7 is neither answer, so the 0 below must have been written by the call; a null pointer is
    // accepted as well.
    uint8_t buttoned = 7;
    EXPECT_FALSE(unit.HasHatches(&buttoned));
    EXPECT_EQ(buttoned, 0);
    EXPECT_FALSE(unit.HasHatches(nullptr));
    int32_t a = -1, b = -1, c = -1;
    unit.WeaponAnimation(3, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(unit.MarkerClass(), 5);
    EXPECT_EQ(unit.MobilityClass(), 4);
    unit.immobilised = true;
    EXPECT_EQ(unit.MobilityClass(), 0);
    EXPECT_EQ(unit.DefaultMoveOrder(), kOrderMoveFast);
    unit.immobilised = false;
    // Fatigue 2 still gives a run and 3 no longer does.
    unit.fatigueLevel = 2;
    EXPECT_EQ(unit.DefaultMoveOrder(), kOrderRun);
    unit.fatigueLevel = 3;
    EXPECT_EQ(unit.DefaultMoveOrder(), kOrderMoveFast);
}

TEST_F(UnitClassTest, StoppingAStoppedUnitLeavesTheChangeFlagAlone)
{
    TestUnit unit;
    // The flag is global and may be left set by an earlier test, so it is lowered first.
    gUnitStateChanged = false;
    unit.StopMoving();
    EXPECT_FALSE(gUnitStateChanged);
    unit.speed = 2.0f;
    unit.StopMoving();
    EXPECT_EQ(unit.speed, 0.0f);
    EXPECT_TRUE(gUnitStateChanged);
}

namespace {

class TowingTractor : public Vehicle {};
class PinnedSquad : public Infantry {};

}  // namespace

TEST_F(UnitClassTest, KindQueryAnswersAsTheCastDoes)
{
    // Stand-ins that only claim a kind are neither; derived classes are
    // still their base.
    TestUnit claimsVehicle(kUnitKindVehicle);
    TestUnit claimsInfantry(kUnitKindInfantry);
    Vehicle vehicle;
    Infantry team;
    Fortification bunker;
    Aircraft plane;
    TowingTractor tractor;
    PinnedSquad squad;
    Unit* const units[] = {&claimsVehicle, &claimsInfantry, &vehicle, &team, &bunker, &plane, &tractor, &squad};
    for (size_t i = 0; i < std::size(units); ++i) {
        Unit* unit = units[i];
        SCOPED_TRACE(testing::Message() << "unit " << i);
        // Null results count too: a TestUnit that claims to be a vehicle must give null, as the
        // cast does.
        EXPECT_EQ(unit->AsVehicle(), dynamic_cast<Vehicle*>(unit));
        EXPECT_EQ(unit->AsInfantry(), dynamic_cast<Infantry*>(unit));
        const Unit* constant = unit;
        EXPECT_EQ(constant->AsVehicle(), dynamic_cast<const Vehicle*>(constant));
        EXPECT_EQ(constant->AsInfantry(), dynamic_cast<const Infantry*>(constant));
    }
    EXPECT_EQ(tractor.AsVehicle(), &tractor);
    EXPECT_EQ(squad.AsInfantry(), &squad);
    EXPECT_EQ(claimsVehicle.AsVehicle(), nullptr);
}
