#include <gtest/gtest.h>

#include "battle_test_support.h"

namespace battletest {
namespace {

class BattleTurnEndTest : public BattleFixture {};

// At the turn's end the two halves of a split squad join again only when
// both may: standing still (at most a single order to face), steadier than
// panicked, neither surrendered, captured nor riding, and under 10 apart.
// One half that may not keeps both apart; which half it is does not matter.
TEST_F(BattleTurnEndTest, SplitHalvesRejoinOnlyWhenBothMay)
{
    struct Case {
        const char* what;
        void (*change)(Infantry& half, Vehicle& carrier);
        bool rejoins;
    } const cases[] = {
        {"as split", [](Infantry&, Vehicle&) {}, true},
        {"ordered to face",
         [](Infantry& h, Vehicle&) {
             h.waypointCount = 1;
             h.waypoints[0].moveKind = kMoveFace;
         },
         true},
        {"moving",
         [](Infantry& h, Vehicle&) {
             h.waypointCount = 1;
             h.waypoints[0].moveKind = kMoveFast;
         },
         false},
        {"two orders to face",
         [](Infantry& h, Vehicle&) {
             h.waypointCount = 2;
             h.waypoints[0].moveKind = h.waypoints[1].moveKind = kMoveFace;
         },
         false},
        {"one short of panic", [](Infantry& h, Vehicle&) { h.stress = 199.0f; }, true},
        {"panicked", [](Infantry& h, Vehicle&) { h.stress = 200.0f; }, false},
        {"surrendered", [](Infantry& h, Vehicle&) { h.surrendered = true; }, false},
        {"captured", [](Infantry& h, Vehicle&) { h.released = true; }, false},
        {"riding", [](Infantry& h, Vehicle& carrier) { h.carrier = &carrier; }, false},
        {"9.9 apart", [](Infantry& h, Vehicle&) { h.x = h.splitPartner->x + 9.9f; }, true},
        {"10 apart", [](Infantry& h, Vehicle&) { h.x = h.splitPartner->x + 10.0f; }, false},
        {"out of play", [](Infantry& h, Vehicle&) { h.inPlay = false; }, false},
    };
    for (const Case& c : cases) {
        for (int32_t which : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", half " << which);
            Battle& battle = NewBattle(16, 16);
            Vehicle* carrier = Tank(battle.units, kShermanM4, kForceUsArmy, 200.0f, 200.0f);
            Infantry* first = Squad(battle.units, kRifleSquad, kForceUsArmy, 100.0f, 100.0f);
            first->inPlay = true;
            Infantry* second = first->SplitSquad();
            ASSERT_NE(second, nullptr);
            second->x = 104.0f;
            second->y = 100.0f;
            const int32_t men = first->MenRemaining() + second->MenRemaining();
            c.change(which == 0 ? *first : *second, *carrier);

            battle.RejoinSplitTeams();
            ASSERT_NE(battle.units.IndexOf(first), -1);
            if (c.rejoins) {
                EXPECT_EQ(battle.units.IndexOf(second), -1);  // absorbed and deleted
                EXPECT_EQ(first->splitPartner, nullptr);
                EXPECT_EQ(first->MenRemaining(), men);
            } else {
                ASSERT_NE(battle.units.IndexOf(second), -1);
                EXPECT_EQ(first->splitPartner, second);
                EXPECT_EQ(second->splitPartner, first);
            }
        }
    }
}

}  // namespace
}  // namespace battletest
