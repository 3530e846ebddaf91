// Crews leaving lost vehicles and guns, and the elimination of a unit.
#include <gtest/gtest.h>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kCasemate = 207;   // crew 6
constexpr int32_t kTick = 300;

}  // namespace

class UnitCrewTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        services.battle = true;
        services.actionPhase = true;
        services.tick = kTick;
    }

    Vehicle* MakeVehicle(int32_t type, int32_t force)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 3, 400.0f, 500.0f, 90.0f);
        v->inPlay = true;
        return v;
    }

    // The crew the unit hands to the battle; the test owns it from here.
    Infantry* Dismount(Unit& unit, bool underFire)
    {
        const size_t before = services.pendingUnits.size();
        Unit* crew = unit.DismountCrew(underFire);
        if (crew == nullptr) {
            EXPECT_EQ(services.pendingUnits.size(), before);
            return nullptr;
        }
        EXPECT_EQ(services.pendingUnits.size(), before + 1);
        EXPECT_EQ(services.pendingUnits.back().get(), crew);
        services.pendingUnits.back().release();
        services.pendingUnits.pop_back();
        auto* team = dynamic_cast<Infantry*>(Keep(crew));
        EXPECT_NE(team, nullptr);
        return team;
    }

    std::vector<BattleEvent*> StateEventsOf(Unit* unit)
    {
        std::vector<BattleEvent*> found;
        for (auto& e : services.events)
            if (e->kind == kBattleEventUnitState && e->state.unit == unit)
                found.push_back(e.get());
        return found;
    }

    int32_t SoundEventCount()
    {
        int32_t n = 0;
        for (auto& e : services.events)
            n += e->kind == kBattleEventSound ? 1 : 0;
        return n;
    }
};

// The crew of a tank with men already lost keeps the whole crew's row and
// the losses; it waits inside until its deadline and the tank leaves play.
TEST_F(UnitCrewTest, AGermanTankWithTwoMenLostYieldsTheFiveManRowWithTwoCasualties)
{
    Vehicle* tank = MakeVehicle(kPanzerIvH, kForceGermanArmy);
    tank->casualties = 2;
    tank->spotLevel = kSpotIdentified;
    tank->SetDesignation('C', 7);
    tank->nameIndex = 12;
    tank->stress = 40.0f;

    Infantry* crew = Dismount(*tank, false);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->typeIndex, 208);
    EXPECT_EQ(crew->casualties, 2);
    EXPECT_EQ(crew->MenRemaining(), 3);
    EXPECT_EQ(crew->designation, tank->designation);
    EXPECT_EQ(crew->nameIndex, 12);
    EXPECT_EQ(crew->spotLevel, kSpotIdentified);
    EXPECT_EQ(crew->housing, tank);
    EXPECT_TRUE(crew->brokenOnce);
    EXPECT_FALSE(crew->countsForScore);
    EXPECT_FALSE(crew->inPlay);
    EXPECT_EQ(crew->stress, 90.0f);
    EXPECT_EQ(crew->side, SideByte::kGerman);
    EXPECT_GE(crew->commandDelay, 5.0f);
    EXPECT_LE(crew->commandDelay, 8.0f);

    EXPECT_FALSE(tank->inPlay);
    EXPECT_EQ(tank->casualties, 5);

    // Inside before the turn starts, out between 4 and 8.9 seconds later,
    // with the hatches heard as the crew climbs out.
    const auto states = StateEventsOf(crew);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->tick, -2);
    EXPECT_EQ(crew->tickCounter, kTick);
    EXPECT_EQ(states[1]->state.presence, 0);
    EXPECT_GE(crew->deadlineTick, kTick + 160);
    EXPECT_LE(crew->deadlineTick, kTick + 356);
    EXPECT_EQ(states[1]->tick, crew->deadlineTick - 1);
    ASSERT_EQ(SoundEventCount(), 1);
    for (auto& e : services.events)
        if (e->kind == kBattleEventSound) {
            EXPECT_EQ(e->sound.soundKind, 7);
            EXPECT_EQ(e->tick, crew->deadlineTick);
        }
}

// The row follows the nationality and the size is capped by side; a gun's
// crew takes the gun's stress.
TEST_F(UnitCrewTest, CrewRowsByNationalityAndTheSideCaps)
{
    struct Case {
        int32_t force;
        SideByte side;
        int32_t men;
        int32_t expectedType;
    };
    const Case cases[] = {
        {kForceUsArmy, SideByte::kAllied, 9, 46},       // cut to 7
        {kForceBritish, SideByte::kAllied, 9, 111},     // cut to 7
        {kForceGermanArmy, SideByte::kGerman, 9, 211},  // cut to 8
        {kForceUsArmy, SideByte::kAllied, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedType);
        auto* gun = Add(new TestUnit(kUnitKindInfantry));
        gun->men = c.men;
        gun->forceCode = c.force;
        gun->side = c.side;
        gun->inPlay = true;
        gun->stress = 55.0f;
        Infantry* crew = Dismount(*gun, false);
        ASSERT_NE(crew, nullptr);
        EXPECT_EQ(crew->typeIndex, c.expectedType);
        EXPECT_EQ(crew->casualties, 0);
        EXPECT_EQ(crew->stress, 55.0f);
        EXPECT_FALSE(gun->inPlay);
        // No hatches and no delay for a gun's crew.
        EXPECT_EQ(crew->deadlineTick, kTick);
        EXPECT_EQ(SoundEventCount(), 0);
    }
}

// A vehicle still rolling holds its crew in until it could have stopped.
TEST_F(UnitCrewTest, ARollingVehicleDelaysItsCrewByItsSpeed)
{
    Vehicle* tank = MakeVehicle(kShermanV, kForceUsArmy);
    tank->speed = 0.2f;
    Infantry* crew = Dismount(*tank, false);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->typeIndex, 44);
    EXPECT_EQ(crew->deadlineTick, kTick + 534);
}

TEST_F(UnitCrewTest, NoCrewFromABoatOrAnEmptyUnitButBothLeavePlay)
{
    Vehicle* boat = MakeVehicle(kGermanStormBoat, kForceGermanArmy);
    EXPECT_EQ(Dismount(*boat, true), nullptr);
    EXPECT_FALSE(boat->inPlay);

    Vehicle* tank = MakeVehicle(kPanzerIvH, kForceGermanArmy);
    tank->casualties = 5;
    EXPECT_EQ(Dismount(*tank, true), nullptr);
    EXPECT_FALSE(tank->inPlay);
    EXPECT_TRUE(services.events.empty());
}

// Under fire the crew throws away its explosives, and a steady crew is
// shaken at least to panic.
TEST_F(UnitCrewTest, UnderFireTheCrewDropsItsExplosivesAndPanics)
{
    auto* gun = Add(new TestUnit(kUnitKindInfantry));
    gun->men = 4;
    gun->forceCode = kForceGermanArmy;
    gun->side = SideByte::kGerman;
    gun->inPlay = true;
    Infantry* crew = Dismount(*gun, true);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->ammunition[kAmmoHe], 0);
    EXPECT_GE(crew->stress, 100.0f);
    EXPECT_LE(crew->stress, 700.0f);
}

// A casemate's crew turns its back on it and is heard leaving no hatch.
TEST_F(UnitCrewTest, ACasemateCrewHeadsOutBehindIt)
{
    Vehicle* bunker = MakeVehicle(kCasemate, kForceGermanArmy);
    Infantry* crew = Dismount(*bunker, false);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->typeIndex, 209);
    EXPECT_FLOAT_EQ(crew->heading, 270.0f);
    EXPECT_EQ(SoundEventCount(), 0);
}

// After the battle ends the crew is simply there: in play, nothing recorded.
TEST_F(UnitCrewTest, AfterTheBattleTheCrewIsInPlayAtOnce)
{
    services.over = true;
    Vehicle* tank = MakeVehicle(kPanzerIvH, kForceGermanArmy);
    tank->nameIndex = -1;
    tank->customName = new PString15;
    tank->customName->AppendCString("Lisa");
    Infantry* crew = Dismount(*tank, false);
    ASSERT_NE(crew, nullptr);
    EXPECT_TRUE(crew->inPlay);
    EXPECT_TRUE(services.events.empty());
    ASSERT_NE(crew->customName, nullptr);
    EXPECT_NE(crew->customName, tank->customName);
    EXPECT_EQ(crew->customName->View(), "Lisa");
}

TEST_F(UnitCrewTest, EliminatingTwiceChangesNothingTheSecondTime)
{
    Vehicle* tank = MakeVehicle(kPanzerIvH, kForceGermanArmy);
    auto* enemy = Add(new TestUnit(kUnitKindInfantry));
    tank->target = enemy;
    tank->areaFire = true;
    tank->spotLevel = kSpotContact;
    tank->gunElevation = 3.0f;
    tank->Eliminate();
    EXPECT_FALSE(tank->inPlay);
    EXPECT_EQ(tank->target, nullptr);
    EXPECT_FALSE(tank->areaFire);
    EXPECT_EQ(tank->spotLevel, kSpotNone);
    EXPECT_EQ(tank->elevationGoal, 3.0f);
    EXPECT_EQ(tank->casualties, 5);
    EXPECT_TRUE(tank->stateChanged);

    tank->stateChanged = false;
    tank->target = enemy;
    tank->casualties = 1;
    tank->Eliminate();
    EXPECT_FALSE(tank->stateChanged);
    EXPECT_EQ(tank->target, enemy);
    EXPECT_EQ(tank->casualties, 1);
}
