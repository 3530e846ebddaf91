/*
 * Exercises the random map generator's frame: the size measure, the centre point, whole maps,
 * refused arguments and the early phases on their own. The generator draws from one shared random
 * state, so each test sets the seed just before the call it measures and, where the number of
 * draws matters, compares the state afterwards. Whole maps are flattened to bytes, either to
 * compare two runs directly or to be digested and matched against checked-in golden files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "early_phases_test_support.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "mapgen/early_phases.h"
#include "mapgen/random_map.h"

namespace {

// Installs itself as the global map services for as long as it lives. The destructor installs null
// rather than what was there before, so two of these must not overlap.
class AttackerEdgeServices : public NullMapServices {
public:
    explicit AttackerEdgeServices(int32_t edge) : edge_(edge) { SetMapServices(this); }
    ~AttackerEdgeServices() override { SetMapServices(nullptr); }
    int32_t AttackerHomeEdge() override { return edge_; }

private:
    int32_t edge_;
};

// Three bytes a cell, with x as the outer loop. The golden digests are taken over this order, so
// changing the order or adding a byte changes them. The map's size is not part of the bytes.
std::vector<uint8_t> MapBytes(const BattleMap& map)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < map.Width(); ++i) {
        for (int32_t j = 0; j < map.Height(); ++j) {
            const MapCell& cell = map.Cell(i, j);
            // The cast wraps a negative level: -1 becomes 255, which stays distinct from the
            // levels 0 to 18.
            bytes.push_back(static_cast<uint8_t>(map.CellElevationLevel(i, j)));
            bytes.push_back(cell.cellCode);
            bytes.push_back(cell.overlayCode);
        }
    }
    return bytes;
}

}  // namespace

TEST(RandomMapFrame, SizeMeasureIsTheTruncatedRootOfTheArea)
{
    struct Case {
        float width;
        float height;
        int32_t n;
    };
    // Rounding would give 490 for 600 by 400 and 1000 for 999.9 by 1000, so these two rows tell
    // truncation from rounding.
    const Case cases[] = {
        {1000.0f, 1000.0f, 1000}, {600.0f, 400.0f, 489},  // 489.897...
        {20.0f, 20.0f, 20},       {5000.0f, 5000.0f, 5000}, {999.9f, 1000.0f, 999},  // just below a whole number
        {1000.5f, 1000.5f, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RandomMapSizeMeasure(c.width, c.height), c.n) << c.width << " x " << c.height;
}

TEST(RandomMapFrame, CentreLiesSeventyPercentAwayFromTheAttackersEdge)
{
    struct Case {
        int32_t edge;  // -1: no battle or no attacker
        double fx;
        double fy;
    };
    const Case cases[] = {
        {-1, 0.5, 0.5}, {0, 0.7, 0.5}, {1, 0.5, 0.3}, {2, 0.3, 0.5}, {3, 0.5, 0.7},
    };
    // 1,000 by 600 metres: the centre is trunc(50 fx + 1.5), trunc(30 fy + 1.5).
    for (const Case& c : cases) {
        // Must outlive the seed loop, because the pick asks the installed services for the
        // attacker's edge.
        AttackerEdgeServices services(c.edge);
        // The starting values lie outside any centre on a map of 50 by 30 cells, so the first seed
        // replaces all four.
        int32_t minX = 999, maxX = -999, minY = 999, maxY = -999;
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SetRandomSeed(seed);
            RandomMapContext context;
            PickCentrePoint(1000.0f, 600.0f, context);
            minX = std::min(minX, context.centreX);
            maxX = std::max(maxX, context.centreX);
            minY = std::min(minY, context.centreY);
            maxY = std::max(maxY, context.centreY);
        }
        SCOPED_TRACE(c.edge);
        // The jitter moves each fraction by at most 0.1 either way. For edge 0 the x fraction is
        // 0.7, so the bounds are trunc(50 * 0.6 + 1.5) = 31 and trunc(50 * 0.8 + 1.5) = 41.
        EXPECT_GE(minX, TruncateToInt32(50 * (c.fx - 0.1) + 1.5));
        EXPECT_LE(maxX, TruncateToInt32(50 * (c.fx + 0.1) + 1.5));
        EXPECT_GE(minY, TruncateToInt32(30 * (c.fy - 0.1) + 1.5));
        EXPECT_LE(maxY, TruncateToInt32(30 * (c.fy + 0.1) + 1.5));
        // The jitter spreads the centre over the whole band.
        EXPECT_GE(maxX - minX, 8);
        // The bounds allow a spread of 10 cells in x and 6 in y. Asking for 8 and 4 leaves room
        // for extremes that the 300 seeds do not reach.
        EXPECT_GE(maxY - minY, 4);
    }
}

TEST(RandomMapFrame, CentreTakesTwoFloatDrawsXFirst)
{
    // Takes the same two draws by hand first, to learn both the jitter values and the state the
    // generator must end in.
    SetRandomSeed(77);
    const float jx = RandomFloat(0.2f);
    const float jy = RandomFloat(0.2f);
    const uint32_t after = GetRandomSeed();

    SetRandomSeed(77);
    RandomMapContext context;
    PickCentrePoint(2000.0f, 2000.0f, context);
    EXPECT_EQ(GetRandomSeed(), after);
    // The mix of float and double is deliberate: the fraction is narrowed to float before it is
    // multiplied, and leaving that out could move a result across a cell boundary. With jx at 0.1
    // the fraction is 0.5, and 100 * 0.5 + 1.5 truncates to 51.
    EXPECT_EQ(context.centreX, TruncateToInt32(2000.0f * 0.05 * static_cast<float>(0.5f + (jx - 0.1)) + 1.5));
    EXPECT_EQ(context.centreY, TruncateToInt32(2000.0f * 0.05 * static_cast<float>(0.5f + (jy - 0.1)) + 1.5));
}

TEST(RandomMapFrame, ReplacesTheWholeMapAndFlatReliefIsLevelSix)
{
    BattleMap map;
    SetRandomSeed(5);
    // A larger map with the strongest relief comes first, so that anything the second call failed
    // to replace would show as a wrong size or uneven ground.
    map.GenerateRandomMap(1200.0f, 900.0f, 0, 3, 4);
    SetRandomSeed(5);
    map.GenerateRandomMap(600.0f, 400.0f, 3, 0, 0);
    ASSERT_EQ(map.Width(), 30);
    ASSERT_EQ(map.Height(), 20);
    // Computed in double and narrowed once at the end, so that the elevations can be compared
    // exactly.
    const float flat = static_cast<float>(6 * (static_cast<double>(map.ElevationScale()) * 3.0));
    for (int32_t i = 0; i < map.Width(); ++i)
        for (int32_t j = 0; j < map.Height(); ++j)
            ASSERT_EQ(map.CellElevation(i, j), flat) << i << "," << j;
}

TEST(RandomMapFrame, ElevationsAreWholeLevelsInRange)
{
    BattleMap map;
    SetRandomSeed(11);
    map.GenerateRandomMap(1000.0f, 800.0f, 1, 2, 4);
    const double step = static_cast<double>(map.ElevationScale()) * 3.0;
    int32_t lo = 99, hi = -99;
    for (int32_t i = 0; i < map.Width(); ++i) {
        for (int32_t j = 0; j < map.Height(); ++j) {
            const int32_t level = map.CellElevationLevel(i, j);
            // Exact equality holds only if the stored elevation is a whole level times the step,
            // narrowed to float in this same way.
            ASSERT_EQ(map.CellElevation(i, j), static_cast<float>(level * step)) << i << "," << j;
            lo = std::min(lo, level);
            hi = std::max(hi, level);
        }
    }
    EXPECT_GE(lo, -1);
    EXPECT_LE(hi, 18);
    EXPECT_LT(lo, hi);  // the strongest relief is not flat
}

TEST(RandomMapFrame, RefusesWhatItCannotBuildAndDrawsNothing)
{
    struct Case {
        float width;
        float height;
        int32_t mapType;
        int32_t treeDensity;
        int32_t relief;
    };
    // Each row breaks a single rule. Type 4 and relief 5 are one past the highest values used
    // elsewhere, and density -1 is one below the lowest.
    const Case cases[] = {
        {6000.0f, 600.0f, 0, 0, 0},  // wider than the height field allows
        {600.0f, 0.0f, 0, 0, 0},  // no cells
        {600.0f, 600.0f, 4, 0, 0},  {600.0f, 600.0f, 0, -1, 0}, {600.0f, 600.0f, 0, 0, 5},
    };
    for (const Case& c : cases) {
        BattleMap map;
        MakeBlankMap(map, 7, 9);
        // A marked cell on an odd-sized map: a resize or a clear before the refusal would show in
        // the checks below.
        map.Cell(3, 3).cellCode = 60;
        SetRandomSeed(9);
        map.GenerateRandomMap(c.width, c.height, c.mapType, c.treeDensity, c.relief);
        // An unchanged state means the arguments are judged before the first draw, so a refused
        // call does not shift a caller's later random numbers.
        EXPECT_EQ(GetRandomSeed(), 9u);
        EXPECT_EQ(map.Width(), 7);
        EXPECT_EQ(map.Height(), 9);
        EXPECT_EQ(map.Cell(3, 3).cellCode, 60);
    }
}

TEST(RandomMapFrame, SameSeedSameMap)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        BattleMap a;
        BattleMap b;
        SetRandomSeed(1234);
        a.GenerateRandomMap(800.0f, 700.0f, mapType, 2, 2);
        // The first run has advanced the shared state, so the seed must be set again.
        SetRandomSeed(1234);
        b.GenerateRandomMap(800.0f, 700.0f, mapType, 2, 2);
        EXPECT_EQ(MapBytes(a), MapBytes(b)) << mapType;
    }
}

// The whole generator, later phases included: rewrite with
// GAME_UPDATE_GOLDEN=1 when a phase's output changes on purpose.
TEST(RandomMapFrame, GoldenDigestPerMapType)
{
    std::ostringstream text;
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        BattleMap map;
        // Seeding inside the loop keeps each type's digest independent of the types before it.
        SetRandomSeed(2024);
        map.GenerateRandomMap(700.0f, 500.0f, mapType, 1, 2);
        text << "type " << mapType << " " << HexDigest(MapBytes(map)) << "\n";
    }
    ExpectMatchesMapgenGolden("random_map_frame.txt", text.str());
}

// The largest map at every relief that has hills, and an odd size: the
// relief of the largest is summed from thousands of bumps.
TEST(RandomMapFrame, GoldenDigestOfTheLargestMaps)
{
    struct Case {
        float width;
        float height;
        int32_t mapType;
        int32_t relief;
    };
    // At 20 metres a cell the last row is 123.5 by 81.5 cells, so neither side is a whole number
    // of cells.
    const Case cases[] = {
        {5000.0f, 5000.0f, 0, 1}, {5000.0f, 5000.0f, 1, 2}, {5000.0f, 5000.0f, 2, 3},
        {5000.0f, 5000.0f, 3, 4}, {2470.0f, 1630.0f, 0, 4},
    };
    std::ostringstream text;
    for (const Case& c : cases) {
        BattleMap map;
        SetRandomSeed(1944);
        map.GenerateRandomMap(c.width, c.height, c.mapType, 2, c.relief);
        text << c.width << " x " << c.height << " type " << c.mapType << " relief " << c.relief << " "
             << HexDigest(MapBytes(map)) << "\n";
    }
    ExpectMatchesMapgenGolden("largest_maps.txt", text.str());
}

// The first four phases alone; later phases do not change this one.
TEST(RandomMapFrame, GoldenDigestOfTheEarlyPhases)
{
    std::ostringstream text;
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        EarlyPhasesRun run;
        run.Run(900.0f, 600.0f, mapType, 2, 4321);
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < run.map.Width(); ++i) {
            for (int32_t j = 0; j < run.map.Height(); ++j) {
                // The height comes from the run's own field, not from the map's cell elevations;
                // the codes come from the map.
                bytes.push_back(static_cast<uint8_t>(run.field.Get(i, j)));
                bytes.push_back(run.map.Cell(i, j).cellCode);
                bytes.push_back(run.map.Cell(i, j).overlayCode);
            }
        }
        text << "type " << mapType << " " << HexDigest(bytes) << "\n";
    }
    ExpectMatchesMapgenGolden("early_phases.txt", text.str());
}

// The seed also serves as the run's fourth argument, so that argument takes the values 1 to 4 as
// well.
TEST(RandomMapFrame, EarlyPhasesLeaveCodesInTheirRanges)
{
    for (int32_t mapType = 0; mapType < 4; ++mapType) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            EarlyPhasesRun run;
            run.Run(1400.0f, 1000.0f, mapType, static_cast<int32_t>(seed), seed);
            SCOPED_TRACE(testing::Message() << "type " << mapType << " seed " << seed);
            for (int32_t i = 0; i < run.map.Width(); ++i) {
                for (int32_t j = 0; j < run.map.Height(); ++j) {
                    const MapCell& cell = run.map.Cell(i, j);
                    ASSERT_TRUE(cell.cellCode == 0 || (cell.cellCode >= 47 && cell.cellCode <= 90));
                    if (cell.overlayCode != 0) {
                        // Buildings and paving never keep a road under them.
                        ASSERT_EQ(cell.cellCode, 0);
                        // Fifty road pieces follow the first code: 96 to 145 for type 0, 45 to 94
                        // for the others.
                        const int32_t first = mapType == 0 ? 96 : 45;
                        ASSERT_TRUE(cell.overlayCode >= first && cell.overlayCode <= first + 49);
                    }
                    // Codes 47 to 58 pass the range check above but may appear only on type 0.
                    if (mapType != 0) {
                        ASSERT_FALSE(cell.cellCode >= 47 && cell.cellCode <= 58);
                    }
                }
            }
        }
    }
}
