// The kept bearings of offsets: the same answers as the plain rules.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "game/game_helpers.h"
#include "unit_test_support.h"
#include "units/vehicle/bearing_memo.h"

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Offsets that share places in the memo, asked in an order that both finds
// and replaces kept answers, give AngleOfVector's bearing to the bit.
TEST(BearingMemoTest, TheKeptBearingIsTheComputedOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::pair<float, float>> offsets = {
        {0.0f, 0.0f},   {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {0.0f, -5.0f}, {0.0f, 5.0f},
        {-3.0f, 0.0f},  {-3.0f, -0.0f}, {3.0f, 4.0f}, {-3.0f, -4.0f}, {1e-30f, 1e30f}, {-1e-30f, -1e30f},
        {nan, 1.0f},    {1.0f, nan},   {inf, 1.0f},  {-inf, 1.0f},   {1.0f, inf},    {2.5e-3f, -7.75f},
    };
    for (int32_t i = 0; i < 6000; ++i) {
        const auto dx = static_cast<float>((i * 37) % 2001 - 1000) * 0.37f;
        const auto dy = static_cast<float>((i * 91) % 1601 - 800) * 0.53f;
        offsets.emplace_back(dx, dy);
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < offsets.size(); ++k) {
            const auto [dx, dy] = offsets[pass == 0 ? k : offsets.size() - 1 - k];
            EXPECT_EQ(Bits(BearingOfOffset(dx, dy)), Bits(AngleOfVector(dx, dy))) << dx << ", " << dy;
        }
    }
}

// The arc and offset questions through the kept bearings answer as the
// unit's own.
TEST(BearingMemoTest, ArcsAndOffsetsAnswerAsTheUnitsOwn)
{
    TestUnit unit;
    unit.x = 100.0f;
    unit.y = 50.0f;
    const float headings[] = {0.0f, 45.0f, 179.9f, 180.0f, 270.0f, -30.0f, 359.99f, 725.0f};
    const float arcs[] = {0.03f, 0.4f, 5.0f, 16.5f, 90.0f, 181.0f};
    for (int32_t i = 0; i < 400; ++i) {
        const float px = unit.x + static_cast<float>((i * 53) % 401 - 200) * 0.25f;
        const float py = unit.y + static_cast<float>((i * 17) % 301 - 150) * 0.5f;
        for (const float h : headings) {
            for (const bool absolute : {false, true}) {
                EXPECT_EQ(Bits(OffsetFromHeading(unit, h, px, py, absolute)),
                          Bits(unit.AngleOffHeading(h, px, py, absolute)));
            }
            for (const float arc : arcs)
                EXPECT_EQ(PointInArcOf(unit, h, arc, px, py), unit.IsPointInArc(h, arc, px, py));
        }
    }
}

}  // namespace
