#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/group_orders.h"
#include "opponent_test_support.h"

namespace aitest {
namespace {

// A squad that counts the reactions it is asked for and, given a log,
// notes the order they come in.
class CountingSquad : public Infantry {
public:
    bool React(bool, bool) override
    {
        ++reactions;
        if (log != nullptr)
            log->push_back(this);
        return false;
    }
    int32_t reactions = 0;
    std::vector<const Unit*>* log = nullptr;
};

// Every member keen to fire and to stay.
void KeenToFire(Unit&, float, float* firepower, float* movement)
{
    *firepower = 5.0f;
    if (movement != nullptr)
        *movement = 0.0f;
}

// Ratings given by unit; the movement only when the plan asks for it.
struct Rating {
    const Unit* unit;
    float firepower;
    float movement;
};
std::vector<Rating> gRatings;

void RatedByTable(Unit& unit, float, float* firepower, float* movement)
{
    for (const Rating& r : gRatings) {
        if (r.unit != &unit)
            continue;
        *firepower = r.firepower;
        if (movement != nullptr)
            *movement = r.movement;
    }
}

class GroupOrdersTest : public OpponentFixture {
protected:
    void TearDown() override
    {
        SetMemberRatingForTests(nullptr);
        gRatings.clear();
        OpponentFixture::TearDown();
    }

    Battle& Planned(int32_t side, bool defends)
    {
        Battle& battle = NewBattle(20, 20);
        battle.attacker = defends ? 1 - side : side;
        battle.turn = 1;
        battle.lastTurn = 10;
        SetPlannedSide(side, defends);
        battle.objectiveAreas = new OrderedHandleList;
        battle.objectiveAreas->InitDerived();
        battle.aiGroups[side] = NewAiGroupList();
        return battle;
    }

    // An area of one uncontested point held by the other side.
    ObjectiveArea* AddArea(Battle& battle, float x, float y, float value)
    {
        ObjectivePoint* point = AddPoint(battle, x, y, 0);
        point->contested = false;
        point->holder = PlannedSide() == 0 ? 2 : 0;
        auto* area = new ObjectiveArea;
        area->InitFromPoint(point);
        area->value = value;
        area->index = battle.objectiveAreas->Count();
        battle.objectiveAreas->Append(area);
        return area;
    }

    CountingSquad* AddCounting(Battle& battle, int32_t side, float x, float y)
    {
        auto* unit = new CountingSquad;
        unit->InitFromType(side == 0 ? kGermanSquad : kUsSquad,
                           side == 0 ? battletest::kForceGermanArmy : battletest::kForceUsArmy, 2, x, y, 0.0f);
        unit->inPlay = true;
        battle.units.Append(unit);
        return unit;
    }
};

TEST_F(GroupOrdersTest, DefenderSendsItsReservesByPriority)
{
    Battle& battle = Planned(0, true);
    // Priorities 0.6 and 0.2 (open points count 1.33 times their value).
    ObjectiveArea* first = AddArea(battle, 300.0f, 300.0f, 0.6f / 1.33f);
    AddArea(battle, 100.0f, 300.0f, 0.2f / 1.33f);
    AiGroup* far = AddGroup(battle, 0, kAiModeReserve);
    far->Append(AddSquad(battle, 0, 50.0f, 50.0f));
    AiGroup* near = AddGroup(battle, 0, kAiModeReserve);
    near->Append(AddSquad(battle, 0, 250.0f, 250.0f));
    AiGroup* holding = AddGroup(battle, 0, kAiModeHoldArea + first->index);
    Unit* garrison = AddSquad(battle, 0, 300.0f, 310.0f);
    holding->Append(garrison);
    // 2 x (1/2 + 1/10) x 0.6 x 4 = 2.88 sends the nearest group; then
    // 1 x 0.6 x 0.2 x 4 = 0.48 sends nobody.
    AssignGroupObjectives(battle);
    EXPECT_EQ(near->mode, kAiModeTakeArea + first->index);
    EXPECT_EQ(far->mode, kAiModeReserve);
    EXPECT_TRUE(near->Contains(garrison));
    EXPECT_EQ(FindGroupWithMode(*battle.aiGroups[0], kAiModeHoldArea), nullptr);
}

TEST_F(GroupOrdersTest, OneUnitGroupReactsOnlyWhenSent)
{
    SetMemberRatingForTests(KeenToFire);
    struct Case {
        int32_t mode;
        int32_t reactions;
    };
    for (const Case& c : {Case{kAiModeTakeArea, 1}, Case{kAiModeHoldArea, 0}}) {
        Battle& battle = Planned(1, false);
        AddArea(battle, 300.0f, 300.0f, 1.0f);
        AiGroup* group = AddGroup(battle, 1, c.mode);
        CountingSquad* unit = AddCounting(battle, 1, 100.0f, 100.0f);
        group->Append(unit);
        PlanGroupOrders(battle, *group);
        EXPECT_EQ(unit->reactions, c.reactions) << c.mode;
        if (c.mode == kAiModeHoldArea) {
            EXPECT_EQ(unit->waypointCount, 0);  // stopped
        }
    }
}

// Members are ranked by firepower less half their movement, highest first;
// the first half of them react, in that order. A group sent against an area
// ranks a hiding member like any other; a holding group asks for no movement
// and puts hiding members last. Every firepower here is above 3, so each
// member within the limit reacts without a draw; the area is special and
// near, so no member is held back.
TEST_F(GroupOrdersTest, MembersReactInTheOrderOfTheirPriority)
{
    SetMemberRatingForTests(RatedByTable);
    struct Member {
        float firepower;
        float movement;
        bool hiding;
    };
    struct Case {
        const char* what;
        int32_t mode;
        std::vector<Member> members;
        std::vector<int32_t> reacting;  // member indexes, in order
    } const cases[] = {
        {"firepower alone", kAiModeTakeArea, {{4, 0, false}, {6, 0, false}, {5, 0, false}, {3.5f, 0, false}}, {1, 2}},
        // Priorities 5.25, 5, 4.8, 4.75, 4 and 3.5.
        {"half the movement counts against",
         kAiModeTakeArea,
         {{6, 1.5f, false}, {5, 0, false}, {7, 4.4f, false}, {5.5f, 1.5f, false}, {4, 0, false}, {8, 9, false}},
         {0, 1, 2}},
        {"sent: hiding counts", kAiModeTakeArea, {{7, 0, true}, {5, 0, false}, {6, 0, false}, {4, 0, false}}, {0, 2}},
        {"holding: hiding last, no movement",
         kAiModeHoldArea,
         {{7, 0, true}, {5, 8, false}, {6, 0, false}, {4, 0, false}},
         {2, 1}},
    };
    for (const Case& c : cases) {
        Battle& battle = Planned(1, false);
        battle.turn = battle.lastTurn;  // no early scaling of the firepower
        AddArea(battle, 300.0f, 300.0f, 1.0f)->special = true;
        AiGroup* group = AddGroup(battle, 1, c.mode);
        std::vector<const Unit*> log;
        std::vector<const Unit*> units;
        gRatings.clear();
        for (size_t i = 0; i < c.members.size(); ++i) {
            CountingSquad* unit = AddCounting(battle, 1, 250.0f + 20.0f * static_cast<float>(i), 260.0f);
            if (c.members[i].hiding)
                unit->moveMode = kMoveStayHidden;
            unit->log = &log;
            group->Append(unit);
            units.push_back(unit);
            gRatings.push_back({unit, c.members[i].firepower, c.members[i].movement});
        }
        PlanGroupOrders(battle, *group);
        std::vector<int32_t> reacted;
        for (const Unit* unit : log)
            reacted.push_back(static_cast<int32_t>(std::find(units.begin(), units.end(), unit) - units.begin()));
        EXPECT_EQ(reacted, c.reacting) << c.what;
    }
}

// A group sent against an area moves as a whole only slowly: the members
// nearest the area wait (their movement counts a fifth; for squads the
// nearest quarter), at most three quarters of the members are sent forward,
// by movement, and whoever is not sent is stopped, even on the move. Here
// the nearer a squad, the keener it is to move.
TEST_F(GroupOrdersTest, NearestMembersWaitWhileTheOthersAdvance)
{
    SetMemberRatingForTests(RatedByTable);
    struct Case {
        int32_t members;
        std::vector<int32_t> stopped;  // by nearness, 0 the nearest
    } const cases[] = {{1, {}}, {4, {3}}, {6, {0, 5}}, {9, {0, 1, 8}}};
    for (const Case& c : cases) {
        Battle& battle = Planned(1, false);
        battle.turn = battle.lastTurn;
        ObjectiveArea* area = AddArea(battle, 380.0f, 200.0f, 1.0f);
        AiGroup* group = AddGroup(battle, 1, kAiModeTakeArea + area->index);
        std::vector<Unit*> byNearness;
        gRatings.clear();
        for (int32_t i = 0; i < c.members; ++i) {
            // Already walking away, so a kept route cannot pass for a new one.
            CountingSquad* unit = AddCounting(battle, 1, 180.0f - 20.0f * static_cast<float>(i), 200.0f);
            unit->waypointCount = 1;
            unit->waypoints[0].x = 10.0f;
            unit->waypoints[0].y = 200.0f;
            unit->waypoints[0].moveKind = kMoveFast;
            group->Append(unit);
            byNearness.push_back(unit);
            gRatings.push_back({unit, 0.0f, 5.0f - 0.1f * static_cast<float>(i)});
        }
        PlanGroupOrders(battle, *group);
        for (int32_t i = 0; i < c.members; ++i) {
            Unit* unit = byNearness[static_cast<size_t>(i)];
            if (std::find(c.stopped.begin(), c.stopped.end(), i) != c.stopped.end()) {
                EXPECT_EQ(unit->waypointCount, 0) << c.members << " members, member " << i;
                continue;
            }
            ASSERT_GT(unit->waypointCount, 0) << c.members << " members, member " << i;
            const Waypoint& end = unit->waypoints[unit->waypointCount - 1];
            EXPECT_LT(area->DistanceTo(end.x, end.y), 175.0f) << c.members << " members, member " << i;
        }
    }
}

TEST_F(GroupOrdersTest, CapturedUnitsGoToTheCatchAll)
{
    Battle& battle = Planned(0, false);
    AiGroup* group = AddGroup(battle, 0, kAiModeUnassigned);
    Infantry* taken = AddSquad(battle, 0, 100.0f, 100.0f);
    Infantry* free = AddSquad(battle, 0, 120.0f, 100.0f);
    group->Append(taken);
    group->Append(free);
    taken->released = true;
    Infantry* loose = AddSquad(battle, 0, 140.0f, 100.0f);
    Infantry* prisoner = AddSquad(battle, 1, 160.0f, 100.0f);
    prisoner->surrendered = true;
    prisoner->released = true;
    Infantry* surrendered = AddSquad(battle, 1, 180.0f, 100.0f);
    surrendered->surrendered = true;
    GatherUngroupedUnits(battle);
    AiGroup* catchAll = FindGroupWithMode(*battle.aiGroups[0], kAiModeCatchAll);
    ASSERT_NE(catchAll, nullptr);
    EXPECT_TRUE(catchAll->Contains(taken));
    EXPECT_FALSE(group->Contains(taken));
    EXPECT_TRUE(group->Contains(free));
    EXPECT_TRUE(catchAll->Contains(loose));
    EXPECT_TRUE(catchAll->Contains(surrendered));
    EXPECT_FALSE(catchAll->Contains(prisoner));
}

TEST_F(GroupOrdersTest, EmptiedGroupsPlanWithoutDividingByZero)
{
    for (bool defends : {true, false}) {
        Battle& battle = Planned(0, defends);
        ObjectiveArea* area = AddArea(battle, 300.0f, 300.0f, 0.0f);
        area->PointAt(0)->holder = 0;  // held: the sent group is looked at again
        AiGroup* reserve = AddGroup(battle, 0, kAiModeReserve);
        Unit* gone = AddSquad(battle, 0, 50.0f, 50.0f);
        gone->inPlay = false;
        reserve->Append(gone);
        AiGroup* sent = AddGroup(battle, 0, kAiModeTakeArea);
        Unit* lost = AddSquad(battle, 0, 60.0f, 50.0f);
        lost->inPlay = false;
        sent->Append(lost);
        AddArea(battle, 100.0f, 300.0f, 1.0f);
        AssignGroupObjectives(battle);
        EXPECT_EQ(reserve->Count(), 0);
        EXPECT_EQ(reserve->mode, kAiModeReserve);
        EXPECT_FALSE(std::isnan(reserve->centreX));
        EXPECT_EQ(sent->Count(), 0);
        for (int32_t g = 0; g < battle.aiGroups[0]->Count(); ++g)
            PlanGroupOrders(battle, *GroupAt(*battle.aiGroups[0], g));
    }
}

}  // namespace
}  // namespace aitest
