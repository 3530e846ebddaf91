/*
 * Checks how leaders are given surnames and how their names are shown. PickSurname draws an index
 * and marks it in the surnameUsed row of the unit's nationality; FormatLeaderName then turns the
 * index, or a custom name, into text with or without a rank. The marks are shared by all units
 * through the unit services, so one unit's picks limit what the next can get. Random use is
 * checked by comparing generator states, which makes the number of draws part of the expected
 * behaviour.
 */
#include <set>

#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/leader_name_tables.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kWaffenSs = 8;

// Gives the state the generator reaches from seed after that many raw draws, then restores the
// state it found, so calling it inside an expectation does not disturb the test.
uint32_t StateAfter(uint32_t seed, int32_t rawDraws)
{
    const uint32_t saved = GetRandomSeed();
    SetRandomSeed(seed);
    for (int32_t i = 0; i < rawDraws; ++i)
        RawRandom();
    const uint32_t state = GetRandomSeed();
    SetRandomSeed(saved);
    return state;
}

}  // namespace

class LeaderNamesTest : public UnitFixture {
protected:
    Infantry* Make(int32_t type, int32_t force)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
    }
    static std::string Name(Unit& unit, bool withRank)
    {
        PString63 name;
        // Text left over from before would show up in the result if FormatLeaderName failed to
        // replace it.
        name.AssignCString("stale");
        unit.FormatLeaderName(name, withRank);
        return std::string(name.View());
    }
};

TEST_F(LeaderNamesTest, SurnamesStayUniqueUntilTheRowRunsOut)
{
    const int32_t count = SurnameCount(kNationalityGerman);
    ASSERT_EQ(count, 430);
    TestUnit unit(kUnitKindVehicle);
    unit.forceCode = kGermanForce;
    std::set<int32_t> taken;
    // One unit picks again and again. Its earlier names stay marked, so 430 picks use up all 430
    // surnames without a repeat.
    for (int32_t i = 0; i < count; ++i) {
        unit.PickSurname();
        EXPECT_TRUE(taken.insert(unit.nameIndex).second) << "unit " << i;
    }
    // Every surname is in use: all 5,000 draws miss, the unit keeps its last
    // draw and the row starts afresh.
    const uint32_t seed = 777;
    SetRandomSeed(seed);
    unit.PickSurname();
    // Each of the 5,000 tries costs two raw draws, so the state must lie 10,000 draws past the
    // seed.
    EXPECT_EQ(GetRandomSeed(), StateAfter(seed, 2 * 5000));
    EXPECT_TRUE(taken.count(unit.nameIndex));
    // The reset clears the kept name's mark as well; the next pick is the first to mark the row
    // again.
    for (int32_t i = 0; i < count; ++i)
        EXPECT_FALSE(GetUnitServices().Naming().surnameUsed[kNationalityGerman][i]) << i;
    unit.PickSurname();
    EXPECT_TRUE(GetUnitServices().Naming().surnameUsed[kNationalityGerman][unit.nameIndex]);
    // Other rows are untouched by the German reset.
    TestUnit american;
    american.PickSurname();
    EXPECT_TRUE(GetUnitServices().Naming().surnameUsed[kNationalityUs][american.nameIndex]);
}

TEST_F(LeaderNamesTest, SquadsDrawASecondNameAndCustomNamesNone)
{
    Infantry* squad = Make(kRifleSquad, kUsForce);
    squad->PickSurname();
    EXPECT_NE(squad->nameIndex, squad->secondLeaderName);
    EXPECT_TRUE(GetUnitServices().Naming().surnameUsed[kNationalityUs][squad->secondLeaderName]);

    Infantry* named = Make(kMachineGunTeam, kUsForce);
    named->nameIndex = -1;
    named->customName = new PString15("Kowalski");
    const uint32_t seed = GetRandomSeed();
    named->PickSurname();
    // An equal state shows that a unit with a custom name makes no draw at all.
    EXPECT_EQ(GetRandomSeed(), seed);
    EXPECT_EQ(named->nameIndex, -1);
    EXPECT_EQ(Name(*named, true), std::string(RankAbbreviation(2, 0)) + " Kowalski");
    EXPECT_EQ(Name(*named, false), "Kowalski");

    // Without rank: the bare surname.
    squad->nameIndex = 12;
    EXPECT_EQ(Name(*squad, false), SurnameEntry(kNationalityUs, 12));
}

TEST_F(LeaderNamesTest, RanksByForceAndTeam)
{
    // A headquarters level past the ranks takes the lowest one.
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kHeadquartersLevel, 1, 9);
    ASSERT_TRUE(Reload());
    // Row and column are the place of the expected rank in the abbreviation table. Level 9 expects
    // row 2, column 0, which is Cpl.
    const struct {
        const char* what;
        int32_t type, force, level;
        int32_t row, column;
    } cases[] = {
        {"German squad", kRifleSquad, kGermanForce, 0, 0, 1},
        {"Waffen-SS squad", kRifleSquad, kWaffenSs, 0, 1, 1},
        {"British squad", kRifleSquad, kBritishForce, 0, 2, 1},
        {"platoon headquarters", kPlatoonHeadquarters, kUsForce, 0, 2, 2},
        {"observer", kObserver105, kUsForce, 0, 2, 2},
        {"headquarters of level 9", kMachineGunTeam, kUsForce, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Infantry* unit = Make(c.type, c.force);
        unit->nameIndex = 3;
        const int32_t nat = unit->Nationality();
        // The remainder keeps the index inside the nationality's list; with the present lists, all
        // longer than 3, it stays 3.
        EXPECT_EQ(Name(*unit, true), std::string(RankAbbreviation(c.row, c.column)) + " " +
                                         SurnameEntry(nat, 3 % SurnameCount(nat)));
    }
    // Level 4 takes the highest rank; the second half of a split squad the
    // lowest.
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kHeadquartersLevel, 1, 4);
    ASSERT_TRUE(Reload());
    Infantry* colonel = Make(kMachineGunTeam, kUsForce);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means the name begins with this rank.
    EXPECT_EQ(Name(*colonel, true).rfind(RankAbbreviation(2, 5), 0), 0u);
    Infantry* first = Make(kRifleSquad, kUsForce);
    Infantry* second = Make(kRifleSquad, kUsForce);
    first->splitPartner = second;
    first->isFirstHalf = true;
    second->splitPartner = first;
    // The blank after the rank keeps a short abbreviation from matching the start of a longer one.
    EXPECT_EQ(Name(*second, true).rfind(std::string(RankAbbreviation(2, 0)) + " ", 0), 0u);
    EXPECT_EQ(Name(*first, true).rfind(std::string(RankAbbreviation(2, 1)) + " ", 0), 0u);
}

TEST_F(LeaderNamesTest, ATeamAboardShowsItsCarriersLeader)
{
    auto* carrier = Add(new TestUnit(kUnitKindVehicle));
    carrier->forceCode = kUsForce;
    carrier->nameIndex = 40;
    Infantry* riders = Make(kRifleSquad, kUsForce);
    riders->nameIndex = 41;
    riders->carrier = carrier;
    // Compared with the rank included, so the rank must come from the carrier too.
    EXPECT_EQ(Name(*riders, true), Name(*carrier, true));
    // A crew still inside its lost vehicle shows that vehicle's leader too.
    riders->carrier = nullptr;
    riders->housing = carrier;
    EXPECT_EQ(Name(*riders, false), SurnameEntry(kNationalityUs, 40));
    // One level only: a team aboard a team aboard a vehicle shows the
    // middle team's own name, not the vehicle's.
    Infantry* outer = Make(kRifleSquad, kUsForce);
    outer->nameIndex = 42;
    // The riders are still housed in the vehicle, so following both links would give name 40;
    // stopping after one gives 41.
    outer->carrier = riders;
    EXPECT_EQ(Name(*outer, false), SurnameEntry(kNationalityUs, 41));
}
