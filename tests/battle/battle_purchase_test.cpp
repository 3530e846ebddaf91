/*
 * Runs Battle::PurchaseLimits over a table of battles and compares the whole limit record of each
 * row. A row gives the side that buys, the attacker, the force type and the points, which the loop
 * writes into one shared battle before the call.
 */
#include <gtest/gtest.h>

#include "battle_test_support.h"

namespace battletest {
namespace {

using PurchaseLimitsTest = BattleFixture;

TEST_F(PurchaseLimitsTest, LimitsBySideForceTypeAndRole)
{
    struct Case {
        int32_t side, attacker, forceType;
        bool alternate;
        int16_t points;
        Battle::PurchaseLimitRecord expected;  // infantry, support, vehicles, armour, artillery, fortifications, points
    };
    // Expected limits are whole numbers below the exact share: a quarter of 1010 is 252.5 and the
    // first row expects 252 vehicles, a tenth of 907 is 90.7 and the armour row expects 90
    // fortifications.
    const Case cases[] = {
        {0, 1, 0, false, 1010, {626, 375, 252, 202, 202, 202, 1010}},  // side 0 defending, combined arms
        {1, 1, 1, false, 1010, {1010, 454, 0, 0, 252, 0, 1010}},       // side 1 attacking, infantry only
        {0, 2, 4, false, 810, {810, 810, 810, 810, 212, 0, 810}},      // meeting engagement, no restriction
        {1, 2, 4, false, 810, {810, 810, 810, 810, 212, 0, 810}},
        {1, 0, 3, true, 907, {362, 271, 181, 907, 272, 90, 907}},      // side 1 defending, armour, alternate
        {0, 1, 2, false, 1000, {720, 432, 300, 0, 200, 150, 1000}},    // mechanised defender
        {1, 1, 2, false, 1000, {660, 297, 400, 0, 250, 0, 1000}},      // mechanised attacker
        {0, 0, 0, false, 0, {0, 0, 0, 0, 0, 0, 0}},
        {1, 0, 1, true, 0, {0, 0, 0, 0, 0, 0, 0}},
    };
    // One battle serves the whole table, so the other side's entries still hold what earlier rows
    // wrote.
    Battle& battle = NewBattle();
    for (const Case& c : cases) {
        battle.attacker = c.attacker;
        battle.forceType[c.side] = static_cast<int8_t>(c.forceType);
        battle.purchasePoints[c.side] = c.points;
        Battle::PurchaseLimitRecord out;
        // No row expects -1, so a call that left the field unwritten would show up.
        out.infantry = -1;
        battle.PurchaseLimits(c.side, out, c.alternate);
        const Battle::PurchaseLimitRecord& e = c.expected;
        SCOPED_TRACE(testing::Message() << "side " << c.side << " attacker " << c.attacker << " type "
                                        << c.forceType << " points " << c.points);
        EXPECT_EQ(out.infantry, e.infantry);
        EXPECT_EQ(out.support, e.support);
        EXPECT_EQ(out.vehicles, e.vehicles);
        EXPECT_EQ(out.armour, e.armour);
        EXPECT_EQ(out.artillery, e.artillery);
        EXPECT_EQ(out.fortifications, e.fortifications);
        EXPECT_EQ(out.points, e.points);
    }
}

}  // namespace
}  // namespace battletest
