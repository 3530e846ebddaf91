/*
 * Checks what an infantry unit is given when it is created from its type, force and experience,
 * and what it then answers about itself. Units come from the same factory call with the unit kind
 * fixed, and many expectations sit in case tables that pair a type and force with the expected
 * values. Creation draws from the shared random generator, so tests of drawn values set the seed
 * first and go through many seeds. Tests that patch the type table call Reload before they create
 * the unit.
 */
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kGrW34Team = 150;        // 8 cm GrW 34

}  // namespace

class InfantryTest : public UnitFixture {
protected:
    Infantry* Make(int32_t type, int32_t force, int32_t experience = 3)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, experience)));
    }
};

TEST_F(InfantryTest, SetUpFromTheType)
{
    Infantry* squad = Make(kRifleSquad, kUsForce);
    EXPECT_EQ(squad->kind, kUnitKindInfantry);
    EXPECT_TRUE(squad->inPlay);
    EXPECT_EQ(squad->side, SideByte::kAllied);
    EXPECT_EQ(squad->MenRemaining(), 12);
    EXPECT_EQ(squad->menByWeapon[0], 10);
    EXPECT_EQ(squad->menByWeapon[2], 1);
    EXPECT_EQ(squad->menByWeapon[3], 0);
    EXPECT_EQ(squad->ammunition[kAmmoHe], 30);
    for (float pace : squad->animationPace) {
        // The pace is drawn from 0.9 up to, but not including, 1.1.
        EXPECT_GE(pace, 0.9f);
        EXPECT_LT(pace, 1.1f);
    }
    Infantry* german = Make(kGermanSquad, kGermanForce);
    EXPECT_EQ(german->side, SideByte::kGerman);

    // No per-man entries: all four counts stay 0.
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kSmallArmsCount, 2, 0);
    ASSERT_TRUE(Reload());
    Infantry* bare = Make(kMachineGunTeam, kUsForce);
    for (uint8_t men : bare->menByWeapon)
        EXPECT_EQ(men, 0);
}

TEST_F(InfantryTest, TypeQueries)
{
    // The mortar column is the answer of HasGun(true), which counts guns as well as mortars; that
    // is why the Pak team is true in both columns. The marker class does not separate the two, as
    // both get 2.
    const struct {
        int32_t type;
        int32_t marker;
        bool squad, headquarters, gun, mortar, observer, foot;
    } cases[] = {
        {kRifleSquad, 0, true, false, false, false, false, true},
        {kCompanyHeadquarters, 1, false, true, false, false, false, true},
        {kObserver105, 3, false, false, false, false, true, true},
        {kGrW34Team, 2, false, false, false, true, false, true},
        {kPak36Team, 2, false, false, true, true, false, false},
        {kMachineGunTeam, 10, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The force follows from the row number: the types above 100 in this table are made as
        // German.
        Infantry* unit = Make(c.type, c.type > 100 ? kGermanForce : kUsForce);
        EXPECT_EQ(unit->MarkerClass(), c.marker);
        EXPECT_EQ(unit->IsSquad(), c.squad);
        EXPECT_EQ(unit->IsHeadquarters(nullptr), c.headquarters);
        EXPECT_EQ(unit->HasGun(false), c.gun);
        EXPECT_EQ(unit->HasGun(true), c.mortar);
        EXPECT_EQ(unit->IsArtilleryObserver(), c.observer);
        EXPECT_EQ(unit->IsFootInfantry(), c.foot);
        EXPECT_EQ(unit->MovementClass(), c.foot ? 0 : 1);
    }
}

TEST_F(InfantryTest, CloseRangeOfASquad)
{
    Infantry* squad = Make(kRifleSquad, kUsForce);
    Infantry* team = Make(kMachineGunTeam, kUsForce);
    const struct {
        float range, squad;
    } cases[] = {{0.0f, 1.0f}, {200.0f, 1.0f}, {300.0f, 0.5f}, {390.0f, 0.05f}, {400.0f, 0.0f}, {900.0f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(squad->CloseRangeFactor(c.range), c.squad, 1e-6f) << c.range;
        EXPECT_EQ(team->CloseRangeFactor(c.range), 1.0f) << c.range;
    }
}

TEST_F(InfantryTest, AntiTankItemsByDateAndSide)
{
    const struct {
        const char* what;
        int32_t type, force, date;
        int32_t fewest, most, kind;
    } cases[] = {
        {"Volkssturm squad, June 1944", kGermanSquad, kVolkssturm, 4406, 1, 1, 55},
        {"Volkssturm squad, May 1945", kGermanSquad, kVolkssturm, 4505, 2, 2, 57},
        {"German squad, any draw", kGermanSquad, kGermanForce, 4412, 0, 2, 56},
        {"US squad", kRifleSquad, kUsForce, 4406, 0, 2, 52},
        {"US airborne squad", kAirborneSquad, kUsAirborne, 4406, 0, 3, 52},
        {"British squad", kRifleSquad, kBritishForce, 4406, 0, 0, 52},
        {"German team", kPak36Team, kGermanForce, 4409, 0, 0, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.date = c.date;
        int32_t seen[4] = {};
        // Fixed seeds make the 60 draws the same on every run, so the check that both ends turn up
        // cannot fail by chance.
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SetRandomSeed(seed);
            Infantry* unit = Make(c.type, c.force);
            EXPECT_GE(unit->antiTankItems, c.fewest);
            EXPECT_LE(unit->antiTankItems, c.most);
            EXPECT_EQ(unit->antiTankItemKind, c.kind);
            // The mask keeps the index within the four counters even if a count is out of range;
            // the bounds above report that case.
            ++seen[unit->antiTankItems & 3];
        }
        // Where a range is allowed, the draws reach both of its ends.
        EXPECT_GT(seen[c.fewest], 0);
        EXPECT_GT(seen[c.most], 0);
    }
}

TEST_F(InfantryTest, ChargesAndGammonBombs)
{
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        // Engineers get 2 charges under every seed, while airborne squads draw theirs and may end
        // with none. The Gammon bomb answer does not depend on that draw.
        EXPECT_EQ(Make(kEngineerSquad, kUsForce)->charges, 2);
        EXPECT_LE(Make(kAirborneSquad, kUsAirborne)->charges, 1);
        EXPECT_TRUE(Make(kAirborneSquad, kUsAirborne)->CarriesGammonBombs());
        EXPECT_EQ(Make(kRifleSquad, kUsForce)->charges, 0);
    }
}

TEST_F(InfantryTest, LeadershipIsRolledForAnyHeadquartersLevel)
{
    // A negative level rolls the four values but makes no headquarters.
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kHeadquartersLevel, 1, -1);
    ASSERT_TRUE(Reload());
    SetRandomSeed(5);
    Infantry* negative = Make(kMachineGunTeam, kUsForce);
    // Taken straight after creation, before anything else can draw. From the same seed the same
    // team is then made at level 0; a different end state shows that the negative level used up
    // extra draws.
    const uint32_t afterNegative = GetRandomSeed();
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kHeadquartersLevel, 1, 0);
    ASSERT_TRUE(Reload());
    SetRandomSeed(5);
    Make(kMachineGunTeam, kUsForce);
    EXPECT_NE(GetRandomSeed(), afterNegative);
    EXPECT_FALSE(negative->IsHeadquarters(nullptr));
    EXPECT_FALSE(negative->IsInCommand());

    Infantry* hq = Make(kCompanyHeadquarters, kUsForce, 5);
    for (int32_t field = 0; field < 4; ++field)
        EXPECT_LE(hq->LeaderBonus(field), 2);
    EXPECT_TRUE(hq->IsInCommand());
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        SetRandomSeed(seed);
        // Even from the lowest arguments tried here the roll stays within 0 to 2, the same upper
        // limit that the headquarters' four values keep.
        const int32_t bonus = RollLeaderBonus(0, 1);
        EXPECT_GE(bonus, 0);
        EXPECT_LE(bonus, 2);
    }
}

TEST_F(InfantryTest, ApparentTypes)
{
    // In mode 1 the type shown depends on the spotted level: the Pak team passes for 146 when only
    // heard and for 183 once seen. At level 3 the squad shows its own type again.
    const struct {
        int32_t type, force, spot, mode, apparent;
    } cases[] = {
        {kRifleSquad, kUsForce, 1, 0, kRifleSquad},       // mode 0: always its own
        {kRifleSquad, kUsForce, 1, 1, 4},                 // US: generic team
        {kRifleSquad, kBritishForce, 2, 1, 81},
        {kRifleSquad, kUsForce, 3, 1, kRifleSquad},
        {kPak36Team, kGermanForce, 2, 1, 183},          // a gun team seen
        {kPak36Team, kGermanForce, 1, 1, 146},          // heard only
        {kGrW34Team, kGermanForce, 2, 1, 177},
    };
    for (const auto& c : cases) {
        Infantry* unit = Make(c.type, c.force);
        unit->spotLevel = c.spot;
        EXPECT_EQ(unit->ApparentTypeIndex(c.mode), c.apparent) << c.type << " at " << c.spot;
    }
}

TEST_F(InfantryTest, CountedCasualtiesOfHalvesAndHousedCrews)
{
    Infantry* squad = Make(kRifleSquad, kUsForce);  // 12 men
    squad->casualties = 3;
    squad->casualtiesCounted = 1;
    EXPECT_EQ(squad->CountedCasualties(), 2);
    // Created directly instead of by SplitSquad, so no men are moved and the squad keeps its
    // figures of 12 men and 3 casualties. Only the link and the flag make it count as a half.
    Infantry* half = Make(kRifleSquad, kUsForce);
    squad->splitPartner = half;
    squad->isFirstHalf = true;
    // A half takes its share of the missing men off, so negative results are valid: 3 - 6 = -3 for
    // the first half and 3 - 5 = -2 for the second.
    EXPECT_EQ(squad->CountedCasualties(), 3 - (6 - 0));
    squad->isFirstHalf = false;
    EXPECT_EQ(squad->CountedCasualties(), 3 - (6 - 1));
    // Housing outranks the split, whose link is still set: all 12 men come off, and 3 - 12 = -9.
    squad->housing = half;
    EXPECT_EQ(squad->CountedCasualties(), -9);
}
