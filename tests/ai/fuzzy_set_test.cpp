#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ai/fuzzy_set.h"

namespace {

// Two rows (own members 0, 1) by three columns (argument members 0..2).
constexpr uint8_t kSumTable[] = {0, 1, 2,  //
                                 1, 2, 3};
const FuzzyRule kSum{kSumTable, 2, 3};

}  // namespace

TEST(FuzzySet, TrapezoidFeetPeaksAndShoulders)
{
    struct Case {
        float x, a1, a2, a3, a4;
        int32_t count;
        float membership;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0, 0.0f},   // at the left foot
        {4.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0, 0.0f},   // at the right foot
        {2.0f, 1.0f, 2.0f, 3.0f, 4.0f, 1, 1.0f},   // rising edge ends at a2
        {3.0f, 1.0f, 2.0f, 3.0f, 4.0f, 1, 1.0f},   // falling edge starts at a3
        {1.5f, 1.0f, 2.0f, 3.0f, 4.0f, 1, 0.5f},
        {3.75f, 1.0f, 2.0f, 3.0f, 4.0f, 1, 0.25f},
        {2.0f, 1.0f, 2.0f, 2.0f, 4.0f, 1, 1.0f},   // triangle peak
        {nan, 1.0f, 2.0f, 3.0f, 4.0f, 0, 0.0f},
        // Left shoulder: full up to a3, then falling to the foot.
        {-1.0e30f, kOpenLow, kOpenLowInner, 0.0f, 5.0f, 1, 1.0f},
        {0.0f, kOpenLow, kOpenLowInner, 0.0f, 5.0f, 1, 1.0f},
        {2.0f, kOpenLow, kOpenLowInner, 0.0f, 5.0f, 1, 0.6f},
        // Right shoulder.
        {1.0e30f, 0.0f, 5.0f, kOpenHighInner, kOpenHigh, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " corners " << c.a1 << " " << c.a2 << " " << c.a3 << " "
                                        << c.a4);
        FuzzySet set;
        set.AddTrapezoid(7, c.x, c.a1, c.a2, c.a3, c.a4);
        ASSERT_EQ(set.Count(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(set.MemberAt(0), 7);
            EXPECT_FLOAT_EQ(set.MembershipAt(0), c.membership);
        }
    }
}

TEST(FuzzySet, ElevenPairsAtMost)
{
    FuzzySet set;
    for (int32_t i = 0; i < 12; ++i)
        set.AddTrapezoid(i, 0.5f, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(set.Count(), kFuzzyCapacity);
    EXPECT_EQ(set.MembershipOf(11), 0.0f);

    // A twelfth member is ignored; an existing one still adds or replaces.
    set.Accumulate(20, 1.0f, true);
    EXPECT_EQ(set.Count(), kFuzzyCapacity);
    set.Accumulate(3, 0.25f, true);
    EXPECT_FLOAT_EQ(set.MembershipOf(3), 0.75f);
    set.Accumulate(3, 0.125f, false);
    EXPECT_FLOAT_EQ(set.MembershipOf(3), 0.125f);

    // The trapezoid add never merges: the same level twice makes two pairs.
    FuzzySet twice;
    twice.AddTrapezoid(1, 0.5f, 0.0f, 1.0f, 1.0f, 2.0f);
    twice.AddTrapezoid(1, 0.5f, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(twice.Count(), 2);
}

TEST(FuzzySet, CombinationSumsProductsPerLevel)
{
    FuzzySet own;
    own.Accumulate(0, 0.8f, false);
    own.Accumulate(1, 0.6f, false);
    FuzzySet argument;
    argument.Accumulate(1, 1.0f, false);
    argument.Accumulate(0, 0.9f, false);
    argument.Accumulate(2, 0.0f, false);  // skipped: no membership

    FuzzySet out;
    out.Accumulate(5, 1.0f, false);  // the old content is lost
    own.CombineByRule(kSum, argument, out);
    // (own 0, arg 1) and (own 1, arg 0) both give level 1: 0.8 + 0.54.
    EXPECT_EQ(out.Count(), 3);
    EXPECT_FLOAT_EQ(out.MembershipOf(1), 0.8f * 1.0f + 0.6f * 0.9f);
    EXPECT_GT(out.MembershipOf(1), 1.0f);
    EXPECT_FLOAT_EQ(out.MembershipOf(2), 0.6f);
    EXPECT_FLOAT_EQ(out.MembershipOf(0), 0.72f);
    EXPECT_EQ(out.MembershipOf(5), 0.0f);
    // Pairs come in the order the argument's pairs are visited.
    EXPECT_EQ(out.MemberAt(0), 1);
    EXPECT_EQ(out.MemberAt(1), 2);
    EXPECT_EQ(out.MemberAt(2), 0);

    FuzzySet empty;
    empty.CombineByRule(kSum, argument, out);
    EXPECT_EQ(out.Count(), 0);
    own.CombineByRule(kSum, empty, out);
    EXPECT_EQ(out.Count(), 0);
}

TEST(FuzzySet, Averages)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    FuzzySet empty;
    EXPECT_EQ(empty.TotalMembership(), 0.0f);
    EXPECT_EQ(empty.AverageOfValues(values, 3), 0.0f);
    EXPECT_EQ(empty.AverageMember(), 0.0f);

    FuzzySet set;
    set.Accumulate(2, 0.5f, false);
    set.Accumulate(1, 1.5f, false);
    EXPECT_FLOAT_EQ(set.TotalMembership(), 2.0f);
    EXPECT_FLOAT_EQ(set.AverageOfValues(values, 3), (0.5f + 0.75f) / 2.0f);
    EXPECT_FLOAT_EQ(set.AverageMember(), (1.0f + 1.5f) / 2.0f);
}
