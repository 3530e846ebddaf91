#include <gtest/gtest.h>

#include <cmath>

#include "view/battle_map_view.h"

namespace {

float Flat(float, float) { return 0.0f; }

// A ridge across the x axis between x = 40 and 60, 10 high at x = 50.
float Hill(float x, float)
{
    return std::max(0.0f, 10.0f - std::fabs(x - 50.0f));
}

TEST(GroundLine, ShortLinesAreOnePieceRaisedOffTheGround)
{
    const auto pieces = PlanGroundLine(10.0f, 10.0f, 0.0f, 13.0f, 12.0f, 0.0f, 0.4f, 0.2f, Flat);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FLOAT_EQ(pieces[0].z1, 0.4f);
    EXPECT_FLOAT_EQ(pieces[0].z2, 0.4f);
    EXPECT_FLOAT_EQ(pieces[0].x2, 13.0f);

    // Over flat ground a long line is one piece too, drawn from its low end
    // on the major axis.
    const auto flat = PlanGroundLine(0.0f, 90.0f, 0.0f, 2.0f, 10.0f, 0.0f, 0.7f, 0.4f, Flat);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_FLOAT_EQ(flat[0].y1, 10.0f);
    EXPECT_FLOAT_EQ(flat[0].y2, 90.0f);
    EXPECT_FLOAT_EQ(flat[0].z1, 0.7f);
}

TEST(GroundLine, AHillBendsTheLineUpWhereItComesTooClose)
{
    const auto pieces = PlanGroundLine(0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.4f, 0.2f, Hill);
    ASSERT_GE(pieces.size(), 3u);
    // The first sample within the clearance is at x = 45 (5 up the slope).
    EXPECT_FLOAT_EQ(pieces[0].x1, 0.0f);
    EXPECT_FLOAT_EQ(pieces[0].x2, 45.0f);
    EXPECT_FLOAT_EQ(pieces[0].z2, 5.4f);
    // Every piece starts where the last ended, and no end lies under the
    // clearance over the ground.
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_FLOAT_EQ(pieces[i].x1, pieces[i - 1].x2);
        EXPECT_FLOAT_EQ(pieces[i].z1, pieces[i - 1].z2);
        EXPECT_GE(pieces[i].z2 - Hill(pieces[i].x2, 0.0f), 0.2f - 1e-4f);
    }
    EXPECT_FLOAT_EQ(pieces.back().x2, 100.0f);
    EXPECT_FLOAT_EQ(pieces.back().z2, 0.4f);
}

TEST(GroundLine, SamplingStopsAfterThreeThousandSamples)
{
    // Every sample is too low: the line bends at each one, until the count
    // runs out and the rest goes in one piece.
    auto rising = [](float x, float) { return x; };
    const auto pieces = PlanGroundLine(0.0f, 0.0f, 0.0f, 20000.0f, 0.0f, 0.0f, 0.4f, 0.2f, rising);
    ASSERT_EQ(pieces.size(), 3001u);
    EXPECT_FLOAT_EQ(pieces.back().x2, 20000.0f);
}

}  // namespace
