#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/random.h"
#include "mapgen/early_phases.h"

namespace {

// A field of w x h cells filled row by row (i outer) from the values.
void Fill(HeightField& field, int32_t w, int32_t h, const std::vector<float>& values)
{
    field.Allocate();
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j)
            field.Set(i, j, values[static_cast<size_t>(i * h + j)]);
}

}  // namespace

TEST(Elevation, BumpCountScalesWithAreaAndRelief)
{
    struct Case {
        int32_t n;
        int32_t relief;
        int32_t bumps;
    };
    const Case cases[] = {
        {1000, 0, 0},  {5000, 0, 0},  // "Aucun": none at any size
        {1000, 1, 14},  // 0.8^1.5 = 0.7155
        {1000, 2, 40},  // 1.6^1.5 = 2.0239
        {1000, 3, 88}, {1000, 4, 184},  // 4.4366, 9.2297
        {500, 2, 10},  {2000, 2, 161},  // n squared
        {100, 2, 0},  // 0.40 truncates to nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElevationBumpCount(c.n, c.relief), c.bumps) << c.n << " relief " << c.relief;
}

TEST(Elevation, FlatReliefDrawsNothingAndGivesLevelSix)
{
    HeightField field;
    field.Allocate();
    SetRandomSeed(3);
    GenerateElevation(field, 40, 30, 1000, 0);
    EXPECT_EQ(GetRandomSeed(), 3u);
    for (int32_t i = 0; i < 40; ++i)
        for (int32_t j = 0; j < 30; ++j)
            ASSERT_EQ(field.Get(i, j), 6.0f);
}

TEST(Elevation, LevelsTruncateTowardZeroAndStayInRange)
{
    // Every cell of a 3 x 3 field alike, so that the spike clamp keeps it.
    struct Case {
        float v;
        float level;
    };
    const Case cases[] = {
        {0.0f, 6.0f},   {0.49f, 6.0f},  {0.5f, 7.0f},    {-6.49f, 0.0f},  {-5.5f, 1.0f},  {-5.51f, 0.0f},
        {-7.49f, 0.0f}, {-7.5f, -1.0f}, {-50.0f, -1.0f}, {11.49f, 17.0f}, {11.5f, 18.0f}, {400.0f, 18.0f},
    };
    for (const Case& c : cases) {
        HeightField field;
        Fill(field, 3, 3, std::vector<float>(9, c.v));
        CutElevationLevels(field, 3, 3);
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j)
                EXPECT_EQ(field.Get(i, j), c.level) << "v " << c.v;
    }
}

TEST(Elevation, SpikesAndPitsMeetTheirNeighbours)
{
    // Levels 6 + v: a peak of 15 amid 6..8 drops to 8, a pit of 0 amid 5..7
    // rises to 5, a slope keeps its shape.
    HeightField field;
    Fill(field, 3, 3, {0, 1, 2, 0, 9, 1, 0, 0, 0});
    CutElevationLevels(field, 3, 3);
    EXPECT_EQ(field.Get(1, 1), 8.0f);
    EXPECT_EQ(field.Get(0, 2), 8.0f);

    HeightField pit;
    Fill(pit, 3, 3, {0, 1, 0, -1, -6, 0, 0, 1, 1});
    CutElevationLevels(pit, 3, 3);
    EXPECT_EQ(pit.Get(1, 1), 5.0f);

    HeightField slope;
    Fill(slope, 3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2});
    CutElevationLevels(slope, 3, 3);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(slope.Get(i, j), static_cast<float>(6 + i));

    // At the end of a line a cell has one neighbour and takes its level.
    HeightField line;
    Fill(line, 3, 1, {0, 1, 2});
    CutElevationLevels(line, 3, 1);
    EXPECT_EQ(line.Get(0, 0), 7.0f);
    EXPECT_EQ(line.Get(2, 0), 7.0f);
}

TEST(Elevation, ClampSeesCellsAlreadyClamped)
{
    // Levels 6, 14, 8 in a line. The first cell's only neighbour is 14, so
    // it rises to 14; the middle then lies between 14 and 8 and keeps its
    // 14 (against the unclamped 6 it would drop to 8); the last rises to 14.
    HeightField line;
    Fill(line, 3, 1, {0, 8, 2});
    CutElevationLevels(line, 3, 1);
    EXPECT_EQ(line.Get(0, 0), 14.0f);
    EXPECT_EQ(line.Get(1, 0), 14.0f);
    EXPECT_EQ(line.Get(2, 0), 14.0f);
}

TEST(Elevation, SingleCellKeepsItsLevel)
{
    HeightField field;
    Fill(field, 1, 1, {3.0f});
    CutElevationLevels(field, 1, 1);
    EXPECT_EQ(field.Get(0, 0), 9.0f);
}

TEST(Elevation, BumpReachesEveryCellWithItsBellShape)
{
    HeightField field;
    field.Allocate();
    AddElevationBump(field, 30, 20, 4, 5, 3.0f, 2.0f);
    EXPECT_FLOAT_EQ(field.Get(4, 5), 2.0f);
    EXPECT_FLOAT_EQ(field.Get(7, 5), static_cast<float>(2.0 * std::exp(-2.0)));
    EXPECT_FLOAT_EQ(field.Get(4, 8), static_cast<float>(2.0 * std::exp(-2.0)));
    EXPECT_EQ(field.Get(30, 5), 0.0f);  // nothing beyond the map

    // No cut-off distance: a wide bump still lifts the far corner.
    HeightField wide;
    wide.Allocate();
    AddElevationBump(wide, 30, 20, 4, 5, 10.0f, 1.0f);
    EXPECT_GT(wide.Get(29, 19), 0.0f);

    // Only the square of the radius counts: a negative one is the same bump.
    HeightField negative;
    negative.Allocate();
    AddElevationBump(negative, 30, 20, 4, 5, -3.0f, 2.0f);
    for (int32_t i = 0; i < 30; ++i)
        for (int32_t j = 0; j < 20; ++j)
            ASSERT_EQ(negative.Get(i, j), field.Get(i, j));
}

TEST(Elevation, BumpWithoutRadiusAddsNothing)
{
    HeightField field;
    field.Allocate();
    AddElevationBump(field, 10, 10, 4, 4, 0.0f, 3.0f);
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            ASSERT_EQ(field.Get(i, j), 0.0f);
}

TEST(Elevation, StrongestReliefStaysInRangeAndIsNotFlat)
{
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        HeightField field;
        field.Allocate();
        SetRandomSeed(seed);
        GenerateElevation(field, 40, 40, 800, 4);
        float lo = 99.0f, hi = -99.0f;
        for (int32_t i = 0; i < 40; ++i) {
            for (int32_t j = 0; j < 40; ++j) {
                const float level = field.Get(i, j);
                ASSERT_EQ(level, std::trunc(level));
                lo = std::min(lo, level);
                hi = std::max(hi, level);
            }
        }
        EXPECT_GE(lo, -1.0f);
        EXPECT_LE(hi, 18.0f);
        EXPECT_LT(lo, hi);
    }
}

// The gap below a float read from its bits must be the library's answer for
// every float: the relief skips a cell by it, so a wrong gap changes maps.
TEST(Elevation, GapBelowAFloatIsTheLibrarysForEveryKind)
{
    auto expected = [](float v) {
        const float a = std::fabs(v);
        if (!(a >= std::numeric_limits<float>::min()))
            return -149;
        return std::ilogb(a - std::nextafter(a, 0.0f));
    };
    const float table[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           1.5f,
                           2.0f,
                           0.75f,
                           std::numeric_limits<float>::min(),
                           std::nextafter(std::numeric_limits<float>::min(), 1.0f),
                           2.0f * std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float v : table)
        EXPECT_EQ(FloatGapBelowExponent(v), expected(v)) << v;
    // Every exponent, with the mantissas at and beside a power of two and a
    // spread of others.
    for (uint32_t exponent = 0; exponent < 256; ++exponent) {
        for (uint32_t mantissa : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu, 0x123457u}) {
            for (uint32_t sign : {0u, 0x80000000u}) {
                const float v = std::bit_cast<float>(sign | exponent << 23 | mantissa);
                if (std::isnan(v))
                    continue;
                EXPECT_EQ(FloatGapBelowExponent(v), expected(v)) << std::hex << std::bit_cast<uint32_t>(v);
            }
        }
    }
}
