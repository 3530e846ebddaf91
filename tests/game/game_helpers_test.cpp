/*
 * Checks the angle, bearing, falloff and season helpers against tables of worked values, with a
 * tolerance for the float results. The angle helper has a second test that compares its remembered
 * answers bit for bit with the uncached computation, since a slightly wrong one would pass a
 * tolerance.
 */
#include "game/game_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

TEST(GameHelpers, AngleOfVector)
{
    struct Case {
        float dx, dy, degrees;
    };
    // Angles run from 0 through 90 at +y and stay below 360: (1, -1) gives 315, not -45. The zero
    // vector has no direction and is given 90.
    const Case cases[] = {
        {0, 0, 90},       {0, 5, 90},      {0, -0.001f, 270}, {1, 0, 0},      {-1, 0, 180},
        {1, -1, 315},     {1, 1, 45},      {-1, 1, 135},      {-1, -1, 225},  {2, -0.0f, 0},
        {3, 4, 53.130102f}, {-3, -4, 233.130102f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AngleOfVector(c.dx, c.dy), c.degrees, 1e-4) << c.dx << ", " << c.dy;
}

// The kept answers are the computed ones to the bit: each vector asked
// twice over a set far larger than the memo, so that slots are taken over,
// with signed zeros, tiny, huge and non-finite parts among them.
TEST(GameHelpers, AngleOfVectorKeepsExactlyItsComputedAnswers)
{
    std::vector<std::pair<float, float>> vectors = {
        {0.0f, 0.0f},    {-0.0f, 1.0f},      {1.0f, -0.0f},      {-1.0f, 0.0f},      {1e-30f, 1e30f},
        {-1e30f, 1e-30f}, {INFINITY, 1.0f},  {1.0f, -INFINITY},  {NAN, 1.0f},        {1.0f, NAN},
    };
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 65536.0f - 128.0f;
    };
    for (int i = 0; i < 20000; ++i) {
        const float dx = next();
        const float dy = next();
        vectors.emplace_back(dx, dy);
    }
    // Comparing bytes lets a NaN match itself and tells -0 from 0; == would do neither.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [dx, dy] : vectors) {
            ASSERT_TRUE(same(AngleOfVector(dx, dy), AngleOfVectorUncached(dx, dy))) << dx << ", " << dy;
            // Asked again at once, so that this answer can come from what the first call kept.
            ASSERT_TRUE(same(AngleOfVector(dx, dy), AngleOfVectorUncached(dx, dy))) << dx << ", " << dy;
        }
}

TEST(GameHelpers, BearingOffset)
{
    struct Case {
        float heading, x1, y1, x2, y2;
        float signedOffset, absoluteOffset;
    };
    // The signed offset is the heading minus the bearing to the target, folded into -180..180: 350
    // - 0 becomes -10, while 90 - 270 stays -180.
    const Case cases[] = {
        {-30, 0, 0, 10, 0, -30, 30},     // a negative heading
        {710, 0, 0, 10, 0, -10, 10},     // taken as 350
        {350, 0, 0, 10, 0, -10, 10},
        {10, 0, 0, 10, 0, 10, 10},
        {0, 5, 5, 5, 15, -90, 90},       // target along +y
        {270, 0, 0, 0, 10, 180, 180},
        {90, 0, 0, 0, -10, -180, 180},   // exactly opposite
        {179, 0, 0, -10, 0.0001f, -1, 1},
        {-720, 0, 0, -10, 0, 180, 180},  // -720 comes out as 360
        {1080, 0, 0, 0, 10, -90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_NEAR(BearingOffset(c.heading, c.x1, c.y1, c.x2, c.y2, false), c.signedOffset, 1e-3);
        EXPECT_NEAR(BearingOffset(c.heading, c.x1, c.y1, c.x2, c.y2, true), c.absoluteOffset, 1e-3);
    }
}

TEST(GameHelpers, RangeFalloff)
{
    struct Case {
        float distance, range, factor;
    };
    // The value is scaled in place: 10 at a quarter of the range becomes 5.0375. A zero range
    // gives 0, as does a target at or past the range.
    const Case cases[] = {
        {0, 100, 1.0f}, {25, 100, 0.50375f}, {50, 100, 0.25575f}, {99.999f, 100, 0.002f},
        {100, 100, 0},  {150, 100, 0},         {0, 0, 0},
    };
    for (const Case& c : cases) {
        float value = 10.0f;
        ApplyRangeFalloff(value, c.distance, c.range);
        EXPECT_NEAR(value, 10.0f * c.factor, 1e-4) << c.distance << " of " << c.range;
    }
}

TEST(GameHelpers, SeasonOfDate)
{
    struct Case {
        int32_t date, season;
    };
    // The last two digits are the month: 4403 is in season 0, 4408 in 1, 4411 in 2, and 4412
    // shares 3 with 4401. Months 0 and 99 and a negative date fall back to 0.
    const Case cases[] = {
        {4412, 3}, {4506, 1}, {4413, 0}, {4401, 3}, {4402, 3}, {4403, 0}, {4405, 0},
        {4408, 1}, {4409, 2}, {4411, 2}, {4400, 0}, {4499, 0}, {-4406, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeasonOfDate(c.date), c.season) << c.date;
}
