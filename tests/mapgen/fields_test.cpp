#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"
#include "mapgen/random_map.h"
#include "prepared_map.h"

namespace {

constexpr uint32_t kSeed = 20261212;

// Draws of a field attempt on a map at least two cells wide and high: the
// choice, then x and y or an angle and a distance, then four extents.
constexpr int64_t kAttemptDraws = 7;

int32_t FieldCount(uint32_t seed, int32_t base)
{
    SetRandomSeed(seed);
    return TruncateToInt32(static_cast<double>(RandomFraction()) * base);
}

}  // namespace

TEST(Fields, TownFieldsKeepToTheRingWhileFarmlandFieldsFillTheMiddle)
{
    // The ring starts at half the placement radius (87 cells here) and a
    // field reaches at most ten cells back towards the centre from its start.
    constexpr int32_t kClearRadius = 30;
    for (int32_t mapType : {0, 2}) {
        SCOPED_TRACE(mapType);
        BattleMap map;
        MakeBlankMap(map, 100, 100);
        RandomMapContext context = ContextFor(map, mapType);
        context.n = 4000;  // many fields
        SetRandomSeed(kSeed);
        PlaceFields(map, context);
        int32_t nearCentre = 0;
        for (int32_t x = 0; x < 100; ++x)
            for (int32_t y = 0; y < 100; ++y)
                if (map.Cell(x, y).cellCode == kTerrainField && std::hypot(x - 50, y - 50) < kClearRadius)
                    ++nearCentre;
        EXPECT_GT(CountCode(map, kTerrainField), 0);
        if (mapType == 0) {
            EXPECT_EQ(nearCentre, 0);
        } else {
            EXPECT_GT(nearCentre, 0);
        }
    }
}

TEST(Fields, RingFieldsOffTheMapCountAsPlacedAndNegativeOnesHugTheEdge)
{
    BattleMap map;
    MakeBlankMap(map, 30, 30);
    RandomMapContext context = ContextFor(map, 1);
    context.n = 3000;
    const int32_t count = FieldCount(kSeed, TruncateToInt32(3000.0 * 3000.0 * 1.25e-05));
    ASSERT_GT(count, 0);

    // Far beyond the high corner: every field is an empty rectangle at its
    // first attempt.
    context.centreX = 1000;
    context.centreY = 1000;
    SetRandomSeed(kSeed);
    PlaceFields(map, context);
    EXPECT_EQ(CountCode(map, kTerrainField), 0);
    EXPECT_EQ(DrawsSince(kSeed), 1 + count * kAttemptDraws);

    // Far beyond the low corner: every field is laid from (0, 0).
    context.centreX = -1000;
    context.centreY = -1000;
    SetRandomSeed(kSeed);
    PlaceFields(map, context);
    EXPECT_EQ(DrawsSince(kSeed), 1 + count * kAttemptDraws);
    EXPECT_EQ(map.Cell(0, 0).cellCode, kTerrainField);
    EXPECT_EQ(map.Cell(1, 1).cellCode, kTerrainField);
    for (int32_t x = 0; x < 30; ++x)
        for (int32_t y = 0; y < 30; ++y)
            if (x > 9 || y > 9) {
                EXPECT_EQ(map.Cell(x, y).cellCode, 0) << x << "," << y;
            }
}

TEST(Fields, AttemptsPerFieldDependOnWhatTheyMeet)
{
    // Farmland: every field placed anywhere; base n^2/32,000.
    struct Case {
        const char* name;
        int32_t w, h;
        uint8_t cellCode, overlayCode;
        int64_t attemptsPerField;
        int64_t drawsPerAttempt;
    };
    const Case cases[] = {
        {"fields may overlap fields", 20, 20, kTerrainField, 0, 1, kAttemptDraws},
        {"roads everywhere: given up", 20, 20, 0, 3, 300, kAttemptDraws},
        {"buildings everywhere: given up", 20, 20, 60, 0, 300, kAttemptDraws},
        {"one cell wide: no draw for x", 1, 20, 0, 3, 300, kAttemptDraws - 1},
        {"one cell in all: no position draws", 1, 1, 60, 0, 300, kAttemptDraws - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleMap map;
        MakeBlankMap(map, c.w, c.h);
        for (int32_t x = 0; x < c.w; ++x) {
            for (int32_t y = 0; y < c.h; ++y) {
                map.Cell(x, y).cellCode = c.cellCode;
                map.Cell(x, y).overlayCode = c.overlayCode;
            }
        }
        const auto before = Snapshot(map);
        RandomMapContext context = ContextFor(map, 2);
        context.n = 1000;
        const int32_t count = FieldCount(kSeed, TruncateToInt32(1000.0 * 1000.0 * 3.125e-05));
        ASSERT_GT(count, 0);
        SetRandomSeed(kSeed);
        PlaceFields(map, context);
        EXPECT_EQ(DrawsSince(kSeed), 1 + count * c.attemptsPerField * c.drawsPerAttempt);
        EXPECT_TRUE(Snapshot(map) == before);
    }
}

TEST(Fields, TheCountIsDrawnEvenWhenTheBaseIsZero)
{
    BattleMap map;
    MakeBlankMap(map, 10, 10);
    RandomMapContext context = ContextFor(map, 0);  // 200 m: n^2/320,000 < 1
    SetRandomSeed(kSeed);
    PlaceFields(map, context);
    EXPECT_EQ(DrawsSince(kSeed), 1);
    EXPECT_EQ(CountCode(map, kTerrainField), 0);
}
