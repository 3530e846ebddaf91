// The fire decision of a unit against one candidate, and its target scan.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "ai/fire_decision.h"
#include "ai/target_rating.h"
#include "ai_test_support.h"
#include "foundation/random.h"
#include "map/sight_trace_count.h"
#include "units/unit_sight.h"

using namespace aitest;

namespace {

constexpr int32_t kFlak38Crew = 161;  // 2 cm Flak 38 on its pedestal, 0..2200 m

// A scan whose decision records the first candidate it is asked about with
// the kind the test sets.
class FirstCandidateAnswers : public UnitAiAnswers {
public:
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override
    {
        (void)flag;
        ++asked;
        if (candidate == nullptr || !record || bestUnit != nullptr)
            return;
        bestUnit = candidate;
        bestScore = 1.0f;
        unit.ammunitionKind = kind;
    }
    bool record = true;
    int32_t kind = kAmmoHe;
    int32_t asked = 0;
};

}  // namespace

class FireDecisionTest : public AiFixture {
protected:
    // The unit's decision on one candidate from a fresh start: the score
    // recorded, or -1 when nothing was.
    float Decide(Unit& unit, Unit& candidate, bool scanning)
    {
        UnitAiHooks& shared = GetUnitAiHooks();
        shared.bestUnit = nullptr;
        shared.bestScore = -1.0f;
        FireDecision(unit, candidate, scanning);
        return shared.bestUnit == &candidate ? shared.bestScore : -1.0f;
    }
};

// A target kept only by the keep-target flag never rates above 0.5; one the
// unit already fires at is favoured.
TEST_F(FireDecisionTest, CurrentTargetIsCappedOrFavoured)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 250.0f, 100.0f, 180.0f);
    const float raw = Decide(*sherman, *squad, false);
    ASSERT_GT(raw, 0.5f);
    sherman->target = squad;
    sherman->keepTarget = true;
    EXPECT_EQ(Decide(*sherman, *squad, true), 0.5f);
    sherman->keepTarget = false;
    sherman->rangingCount = 2;
    EXPECT_FLOAT_EQ(Decide(*sherman, *squad, true), raw * (1.15f + 0.2f));
}

TEST_F(FireDecisionTest, ThresholdsOfAScan)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* far = Team(kGermanRifleSquad, kForceGermanArmy, 500.0f, 100.0f, 180.0f);
    const float raw = Decide(*rifles, *far, false);
    ASSERT_GT(raw, 0.08f);
    ASSERT_LT(raw, 0.4f);
    EXPECT_EQ(Decide(*rifles, *far, true), raw);

    // Barely made out by the enemy, infantry needs 0.4; outside a scan any
    // rating above the best so far is taken.
    rifles->spotLevel = kSpotContact;
    EXPECT_EQ(Decide(*rifles, *far, true), -1.0f);
    EXPECT_EQ(Decide(*rifles, *far, false), raw);

    // An ordered target is raised to 0.4.
    rifles->orderedTarget = far;
    EXPECT_EQ(Decide(*rifles, *far, true), 0.4f);
}

// A unit hiding unseen holds its fire but for the closest enemies and the
// best chances; friends firing nearby widen both.
TEST_F(FireDecisionTest, HiddenUnitHoldsItsFire)
{
    struct Case {
        float distance;
        bool friendFiring;
        bool recorded;
    };
    const Case cases[] = {
        {30.0f, false, true}, {45.0f, false, false},  // beyond 40 without a main weapon
        {45.0f, true, true},  {90.0f, true, true},  {105.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.friendFiring ? " friend firing" : ""));
        Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 200.0f, 0.0f);
        Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f + c.distance, 200.0f, 180.0f);
        const float raw = Decide(*rifles, *squad, false);
        ASSERT_GT(raw, 0.7f);
        rifles->moveMode = kMoveStayHidden;
        rifles->hiding = true;
        rifles->spotLevel = kSpotNone;
        Infantry* friendly = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 230.0f, 0.0f);
        friendly->target = c.friendFiring ? squad : nullptr;
        EXPECT_EQ(Decide(*rifles, *squad, true) > 0.0f, c.recorded);
        for (Unit* u : {static_cast<Unit*>(rifles), static_cast<Unit*>(squad), static_cast<Unit*>(friendly)})
            u->inPlay = false;
    }

    // Once an enemy aims at it, a hiding unit needs no more than 0.375.
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 300.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 130.0f, 300.0f, 180.0f);
    rifles->moveMode = kMoveStayHidden;
    rifles->hiding = true;
    rifles->spotLevel = kSpotNone;
    squad->target = rifles;
    EXPECT_GT(Decide(*rifles, *squad, true), 0.375f);
}

// A hidden unit's own target counts as fire nearby: with an enemy ordered as
// its target it fires at it out to 100, no farther.
TEST_F(FireDecisionTest, HiddenUnitTakesItsOwnTargetOutTo100)
{
    struct Case {
        float distance;
        float score;  // -1: not taken
    } const cases[] = {{30.0f, 0.0f}, {45.0f, 0.0f}, {80.0f, 1.556f}, {95.0f, 1.532f}, {105.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 200.0f, 0.0f);
        Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f + c.distance, 200.0f, 180.0f);
        rifles->moveMode = kMoveStayHidden;
        rifles->hiding = true;
        rifles->spotLevel = kSpotNone;
        rifles->target = squad;
        rifles->orderedTarget = squad;
        const float score = Decide(*rifles, *squad, true);
        if (c.score < 0.0f)
            EXPECT_EQ(score, -1.0f);
        else if (c.score == 0.0f)
            EXPECT_GT(score, 0.5f);
        else
            EXPECT_NEAR(score, c.score, 0.0005f);
        // Out of the way of the next case, fire nearby included.
        rifles->target = rifles->orderedTarget = nullptr;
        rifles->inPlay = false;
        squad->inPlay = false;
    }
}

// High explosive is not fired beside the unit's own soft units; the machine
// gun may be.
TEST_F(FireDecisionTest, NoHighExplosiveBesideFriends)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 250.0f, 100.0f, 180.0f);
    Infantry* friendly = Team(kUsRifleSquad, kForceUsArmy, 262.0f, 110.0f, 0.0f);
    const uint8_t mgAmmo[kVehicleMgClasses] = {sherman->mgAmmo[0], sherman->mgAmmo[1], sherman->mgAmmo[2]};
    for (uint8_t& a : sherman->mgAmmo)
        a = 0;  // no machine gun to choose
    EXPECT_EQ(Decide(*sherman, *squad, true), -1.0f);
    EXPECT_EQ(gFireScan.decidingUnit, sherman);
    friendly->x = 275.0f;  // 25 away: no longer beside it
    EXPECT_GT(Decide(*sherman, *squad, true), 0.0f);
    EXPECT_EQ(sherman->ammunitionKind, kAmmoHe);

    friendly->x = 262.0f;
    for (int32_t i = 0; i < kVehicleMgClasses; ++i)
        sherman->mgAmmo[i] = mgAmmo[i];
    sherman->ammunition[kAmmoHe] = 1;  // the last round is kept for better targets
    const float score = Decide(*sherman, *squad, true);
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(sherman->ammunitionKind, kAmmoNone);
    EXPECT_FALSE(sherman->secondaryWeapon);
    EXPECT_FALSE(gFireScan.machineGunRating);
}

// Aircraft are rated at their distance less 900, as if no scan ran, and
// only by anti-aircraft mounts.
TEST_F(FireDecisionTest, AircraftAreRatedAtTheirDistanceLess900)
{
    Infantry* flak = Team(kFlak38Crew, kForceGermanArmy, 100.0f, 100.0f, 0.0f);
    Infantry* pak = Team(kPak40Crew, kForceGermanArmy, 100.0f, 200.0f, 0.0f);
    auto* plane = Add(new TestUnit(kUnitKindAircraft));
    plane->x = 2600.0f;
    plane->y = 100.0f;
    plane->inPlay = true;
    plane->side = SideByte::kAllied;
    Infantry* squad = Team(kUsRifleSquad, kForceUsArmy, 2600.0f, 140.0f, 0.0f);
    EXPECT_GT(Decide(*flak, *plane, true), 0.0f);
    EXPECT_EQ(Decide(*flak, *squad, false), -1.0f);  // 2500 is out of its range
    plane->y = 200.0f;
    EXPECT_EQ(Decide(*pak, *plane, false), -1.0f);
}

// A scan leaves out a candidate only where asking the decision would have
// changed nothing: no unit, no best value, no trace (so no sight-cache
// entry), no draw. Where the decision would trace, the answer is yes.
TEST_F(FireDecisionTest, CandidatesLeftOutOfAScanChangeNothing)
{
    enum Setup { kPinned, kOutOfReach, kAircraftWithoutMount, kHiddenAlone, kHiddenMachineGun, kHiddenFriendNear,
                 kHiddenFriendClose, kInTheOpen };
    struct Case {
        const char* name;
        Setup setup;
        bool mayTake;
        bool traces;  // the decision traces: never where the scan leaves it out
    };
    const Case cases[] = {
        {"pinned, a tank candidate", kPinned, false, false},
        {"2,500 m off", kOutOfReach, false, false},
        {"aircraft, no pedestal mount", kAircraftWithoutMount, false, false},
        {"hidden, unseen, nobody near", kHiddenAlone, false, false},
        {"hidden tank's machine gun", kHiddenMachineGun, false, false},
        {"hidden, a friend firing 70 m off", kHiddenFriendNear, true, true},
        {"hidden, a friend firing 30 m off", kHiddenFriendClose, true, true},
        {"in the open", kInTheOpen, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* unit = nullptr;
        Unit* candidate = nullptr;
        Unit* helper = nullptr;
        switch (c.setup) {
        case kPinned:
            unit = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
            unit->stress = 150.0f;
            candidate = Tank(kPanzerIvH, kForceGermanArmy, 160.0f, 100.0f, 180.0f);
            break;
        case kOutOfReach:
            unit = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
            candidate = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f + 2500.0f, 100.0f, 180.0f);
            break;
        case kAircraftWithoutMount: {
            unit = Team(kPak40Crew, kForceGermanArmy, 100.0f, 200.0f, 0.0f);
            auto* plane = Add(new TestUnit(kUnitKindAircraft));
            plane->x = 1100.0f;
            plane->y = 200.0f;
            plane->inPlay = true;
            plane->side = SideByte::kAllied;
            candidate = plane;
            break;
        }
        case kHiddenMachineGun: {
            auto* sherman = Tank(kShermanM4, kForceUsArmy, 100.0f, 200.0f, 0.0f);
            sherman->secondaryWeapon = true;
            sherman->activeMgId = sherman->Type().coaxMgId;
            unit = sherman;
            candidate = Team(kGermanRifleSquad, kForceGermanArmy, 160.0f, 200.0f, 180.0f);
            break;
        }
        default: {
            unit = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 200.0f, 0.0f);
            const float distance = c.setup == kInTheOpen ? 150.0f : 45.0f;
            candidate = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f + distance, 200.0f, 180.0f);
            if (c.setup == kHiddenFriendNear || c.setup == kHiddenFriendClose) {
                helper = Team(kUsRifleSquad, kForceUsArmy, 100.0f, c.setup == kHiddenFriendNear ? 270.0f : 230.0f,
                              0.0f);
                helper->target = candidate;
            }
            break;
        }
        }
        if (c.setup == kHiddenAlone || c.setup == kHiddenMachineGun || c.setup == kHiddenFriendNear ||
            c.setup == kHiddenFriendClose) {
            if (auto* team = dynamic_cast<Infantry*>(unit))
                team->moveMode = kMoveStayHidden;
            unit->hiding = true;
            unit->spotLevel = kSpotNone;
        }

        UnitAiHooks& shared = GetUnitAiHooks();
        shared.bestUnit = nullptr;
        shared.bestScore = -1.0f;
        gFireScan.decidingUnit = nullptr;
        const std::vector<std::vector<uint8_t>> units = Digest();
        const uint64_t draws = RandomStepCount();
        const uint64_t traces = gSightTraceCount;
        EXPECT_EQ(MayTakeCandidate(*unit, *candidate, true), c.mayTake);
        EXPECT_EQ(GetUnitAiHooks().MayTakeCandidate(*unit, *candidate, true), c.mayTake);
        // The question itself changes nothing.
        EXPECT_EQ(RandomStepCount(), draws);
        EXPECT_EQ(gSightTraceCount, traces);
        EXPECT_TRUE(Digest() == units);

        FireDecision(*unit, *candidate, true);
        EXPECT_EQ(gSightTraceCount != traces, c.traces);
        if (!c.mayTake) {
            EXPECT_TRUE(Digest() == units);
            EXPECT_EQ(RandomStepCount(), draws);
            EXPECT_EQ(shared.bestUnit, nullptr);
            EXPECT_EQ(shared.bestScore, -1.0f);
            EXPECT_EQ(gFireScan.decidingUnit, nullptr);
        }
        for (Unit* u : {unit, candidate, helper}) {
            if (u != nullptr) {
                u->inPlay = false;
                u->target = nullptr;
            }
        }
    }
}

// A scan that leaves out the sight questions of the candidates turned away
// at once rates the others alike: the same best, score and draws, and fewer
// traces. The cache is off, as when the computer plans.
TEST_F(FireDecisionTest, ScanWithoutKeptSightLeavesOutOnlyCandidatesTurnedAway)
{
    Infantry* pak = Team(kPak40Crew, kForceGermanArmy, 300.0f, 100.0f, 0.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 200.0f, 250.0f, 0.0f);
    Infantry* rifles = Team(kGermanRifleSquad, kForceGermanArmy, 100.0f, 300.0f, 0.0f);
    const float enemies[][2] = {{500, 120}, {700, 300}, {1000, 80}, {1060, kBuildingLineY}, {2900, 200}, {600, 50}};
    for (const auto& p : enemies)
        Team(kUsRifleSquad, kForceUsArmy, p[0], p[1], 180.0f);
    Tank(kShermanM4, kForceUsArmy, 900.0f, 250.0f, 180.0f);
    Tank(kShermanM4, kForceUsArmy, 2500.0f, 150.0f, 180.0f);
    services.map->SetLosCacheEnabled(false);
    for (Unit* unit : std::initializer_list<Unit*>{pak, panzer, rifles}) {
        struct Scan {
            Unit* best;
            float score;
            uint64_t draws, traces;
            int32_t next;
        };
        const auto scan = [&](bool shortcut) {
            SetRandomSeed(99);
            UnitAiHooks& shared = GetUnitAiHooks();
            shared.bestUnit = nullptr;
            shared.bestScore = -1.0f;
            const uint64_t draws = RandomStepCount();
            const uint64_t traces = gSightTraceCount;
            const LastingSightEntries kept(*unit);
            ForEachBattleUnit([&](Unit& c) { ScoreTargetCandidate(c, *unit, shortcut ? &kept : nullptr); });
            return Scan{shared.bestUnit, shared.bestScore, RandomStepCount() - draws, gSightTraceCount - traces,
                        RawRandom()};
        };
        const Scan plain = scan(false);
        const Scan shortened = scan(true);
        EXPECT_NE(plain.best, nullptr);
        EXPECT_EQ(shortened.best, plain.best);
        EXPECT_EQ(shortened.score, plain.score);
        EXPECT_EQ(shortened.draws, plain.draws);
        EXPECT_EQ(shortened.next, plain.next);
        // The squad cannot reach the two farthest enemies.
        if (unit == rifles)
            EXPECT_LT(shortened.traces, plain.traces);
        else
            EXPECT_LE(shortened.traces, plain.traces);
    }
}

class TargetScanTest : public AiFixture {
protected:
    void SetUp() override
    {
        AiFixture::SetUp();
        SetUnitAiHooks(&answers_);
    }

    FirstCandidateAnswers answers_;
};

TEST_F(TargetScanTest, UnitThatCannotFireKeepsItsTargetAndAreaFire)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 200.0f, 100.0f, 180.0f);
    Infantry* other = Team(kGermanRifleSquad, kForceGermanArmy, 200.0f, 150.0f, 180.0f);
    rifles->target = squad;
    rifles->areaFire = true;
    rifles->aimTime = kCannotFire;
    EXPECT_FALSE(AcquireTarget(*rifles, true));
    EXPECT_EQ(rifles->target, squad);
    EXPECT_TRUE(rifles->areaFire);
    EXPECT_EQ(answers_.asked, 0);
    (void)other;
}

// Nothing found and the old target hidden at a false position: fire goes on
// at that position, the aim time as it was.
TEST_F(TargetScanTest, HiddenOldTargetBecomesAreaFireAtItsFalsePosition)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 100.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, 300.0f, 100.0f, 180.0f);
    squad->shownElsewhere = true;
    squad->falseX = 320.0f;
    squad->falseY = 140.0f;
    rifles->target = squad;
    rifles->aimTime = 3.25f;
    answers_.record = false;
    gUnitStateChanged = false;
    EXPECT_FALSE(AcquireTarget(*rifles, true));
    EXPECT_EQ(rifles->target, nullptr);
    EXPECT_TRUE(rifles->areaFire);
    float ax = 0.0f, ay = 0.0f;
    squad->ApparentPosition(&ax, &ay, nullptr);
    EXPECT_EQ(rifles->areaX, ax);
    EXPECT_EQ(rifles->areaY, ay);
    EXPECT_EQ(rifles->aimTime, 3.25f);
    EXPECT_TRUE(gUnitStateChanged);

    // Seen where it is, the old target is simply dropped.
    Infantry* seen = Team(kGermanRifleSquad, kForceGermanArmy, 300.0f, 200.0f, 180.0f);
    rifles->areaFire = false;
    rifles->target = seen;
    EXPECT_TRUE(AcquireTarget(*rifles, true));
    EXPECT_EQ(rifles->target, nullptr);
    EXPECT_FALSE(rifles->areaFire);
}

// Smoke lands 8 ahead of the candidate along its facing when the unit sees
// that point, 4 ahead when it sees only that one, else on the candidate.
TEST_F(TargetScanTest, SmokePointAheadOfTheCandidate)
{
    struct Case {
        float x;  // the candidate faces east, toward the building
        float expectX;
    };
    const Case cases[] = {{1000.0f, 1008.0f}, {1006.0f, 1010.0f}, {1010.0f, 1010.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 600.0f, kBuildingLineY, 0.0f);
        Infantry* squad = Team(kGermanRifleSquad, kForceGermanArmy, c.x, kBuildingLineY, 0.0f);
        answers_.kind = kAmmoSmoke;
        EXPECT_TRUE(AcquireTarget(*sherman, true));
        EXPECT_EQ(sherman->target, nullptr);
        EXPECT_TRUE(sherman->areaFire);
        EXPECT_TRUE(sherman->areaFireVariant);
        EXPECT_TRUE(sherman->useMainGun);
        EXPECT_NEAR(sherman->areaX, c.expectX, 1e-3f);
        EXPECT_NEAR(sherman->areaY, kBuildingLineY, 1e-3f);
        sherman->inPlay = false;
        squad->inPlay = false;
    }
}
