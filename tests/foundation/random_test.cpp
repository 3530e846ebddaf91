/*
 * Pins the generator to known values from a fixed seed, so that a change in its sequence shows,
 * and checks the ranges of the numbers derived from it.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

TEST(Random, KnownSequenceFromSeedOne)
{
    SetRandomSeed(1);
    EXPECT_EQ(RawRandom(), 16838);
    EXPECT_EQ(RawRandom(), 5758);
    SetRandomSeed(1);
    EXPECT_EQ(RandomInt(100), 26);
}

TEST(Random, NonPositiveRangeDrawsNothing)
{
    for (int32_t n : {0, -5}) {
        SetRandomSeed(7);
        EXPECT_EQ(RandomInt(n), 0);
        // An unchanged seed shows that an empty range used up no draw.
        EXPECT_EQ(GetRandomSeed(), 7u);
    }
}

TEST(Random, ResultsStayInRange)
{
    SetRandomSeed(12345);
    for (int i = 0; i < 1000; ++i) {
        int32_t v = RandomInt(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
        float f = RandomFraction();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        int32_t one = RandomOneToN(3);
        EXPECT_GE(one, 1);
        EXPECT_LE(one, 3);
    }
}
