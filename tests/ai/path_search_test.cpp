#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include "ai/cost_map.h"
#include "ai/path_search.h"
#include "foundation/random.h"

namespace {

MapGrid<uint8_t> RawMap(int32_t w, int32_t h, uint8_t cost)
{
    MapGrid<uint8_t> map;
    map.Allocate(w, h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            map.At(x, y) = cost;
    return map;
}

// Collapses the 10 x 10 block at (bx, by) as the cost map build would.
void CollapseBlock(MapGrid<uint8_t>& map, int32_t bx, int32_t by, uint8_t v)
{
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            map.At(bx + i, by + j) = (i == 2 || i == 7) && (j == 2 || j == 7) ? v : kCostCollapsed;
}

// A search between two cells' centres on a map of the cost map's size.
PathRequest Cells(const MapGrid<uint8_t>& map, int32_t sx, int32_t sy, int32_t gx, int32_t gy)
{
    PathRequest r;
    r.sizeX = 2.0f * static_cast<float>(map.SizeX());
    r.sizeY = 2.0f * static_cast<float>(map.SizeY());
    r.startX = 2.0f * static_cast<float>(sx);
    r.startY = 2.0f * static_cast<float>(sy);
    r.goalX = 2.0f * static_cast<float>(gx);
    r.goalY = 2.0f * static_cast<float>(gy);
    return r;
}

std::string Points(const PathPoints& p)
{
    std::string s;
    for (int32_t i = 0; i < p.count; ++i)
        s += (i ? " " : "") + std::string("(") + std::to_string(static_cast<int>(p.x[i])) + "," +
             std::to_string(static_cast<int>(p.y[i])) + ")";
    return s;
}

TEST(PathSearch, SameCellIsFoundWithoutPoints)
{
    MapGrid<uint8_t> map = RawMap(40, 40, 10);
    PathPoints out;
    out.x[0] = 7.0f;
    PathRequest r = Cells(map, 20, 20, 20, 20);
    r.startX = -10.0f;  // both clamp into cell (1, 20)
    r.goalX = -5.0f;
    r.leaveMap = true;
    PathSearcher searcher;
    EXPECT_EQ(searcher.Search(map, r, out), kPathFound);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.x[0], 7.0f);  // no leave-map move without a point
}

TEST(PathSearch, LeaveMapMovesTheLastPointOffWhereTheGoalWasClamped)
{
    struct Case {
        float goalX;
        float goalY;
        bool leaveMap;
        const char* expected;
    };
    // An 80 x 80 map; the start is (40, 40).
    const Case cases[] = {
        {100.0f, 40.0f, true, "(82,40)"},
        {-5.0f, 40.0f, true, "(-2,40)"},
        {100.0f, 40.0f, false, "(76,40)"},
        {80.0f, 40.0f, true, "(76,40)"},  // x at the width is not clamped
        {40.0f, 80.0f, true, "(40,82)"},  // y at the height is
        {40.0f, -0.5f, true, "(40,-2)"},
        {100.0f, 100.0f, true, "(82,82)"},
    };
    MapGrid<uint8_t> map = RawMap(40, 40, 10);
    PathSearcher searcher;
    for (const Case& c : cases) {
        PathRequest r = Cells(map, 20, 20, 0, 0);
        r.goalX = c.goalX;
        r.goalY = c.goalY;
        r.leaveMap = c.leaveMap;
        PathPoints out;
        ASSERT_EQ(searcher.Search(map, r, out), kPathFound) << c.goalX << "," << c.goalY;
        EXPECT_EQ(Points(out), c.expected) << c.goalX << "," << c.goalY;
    }
}

// A wall across the straight line leaves two mirrored routes of one cost:
// the search takes the one through smaller x, then smaller y.
TEST(PathSearch, TiesGoToSmallerXThenSmallerY)
{
    struct Case {
        bool wallAlongX;
        PathCell start;
        PathCell goal;
        const char* expected;
    };
    const Case cases[] = {
        {true, {5, 2}, {5, 8}, "(4,10) (10,16)"},
        {false, {2, 5}, {8, 5}, "(10,4) (16,10)"},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(11, 11, 10);
        for (int32_t i = 3; i <= 7; ++i)
            (c.wallAlongX ? map.At(i, 5) : map.At(5, i)) = kCostImpassable;
        PathSearcher searcher;
        PathPoints out;
        ASSERT_EQ(searcher.Search(map, Cells(map, c.start.x, c.start.y, c.goal.x, c.goal.y), out), kPathFound);
        EXPECT_EQ(Points(out), c.expected);
    }
}

// A corridor one cell wide whose only way crosses n cells of 254.
TEST(PathSearch, AvoidedCellsReachTheUnreachableCost)
{
    struct Case {
        int32_t avoided;
        PathSearchResult result;
        int32_t cost;
    };
    const Case cases[] = {
        {49, kPathFound, 8 * 200 + 49 * 20 * 100000},
        {50, kPathNoPath, -1},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(60, 3, kCostImpassable);
        for (int32_t x = 0; x < 60; ++x)
            map.At(x, 1) = x >= 5 && x < 5 + c.avoided ? kCostAvoid : 10;
        PathSearcher searcher;
        PathPoints out;
        EXPECT_EQ(searcher.Search(map, Cells(map, 1, 1, 58, 1), out), c.result) << c.avoided;
        EXPECT_EQ(searcher.GoalCost(), c.cost) << c.avoided;
    }
}

// The first searches counted by hand: one entry node per cell seen, one
// inner node per insertion into a non-empty open set, freed nodes first.
TEST(PathSearch, NodePoolRunsOutAtExactlyTheModelledCount)
{
    struct Case {
        int32_t width;
        PathCell goal;
        int32_t nodes;
    };
    const Case cases[] = {
        {4, {2, 1}, 16},  // the start, then eight neighbours
        {5, {3, 1}, 21},  // three more, one of them from the freed stack
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(c.width, 3, 10);
        const PathRequest r = Cells(map, 1, 1, c.goal.x, c.goal.y);
        PathPoints out;
        PathSearcher enough(c.nodes + 1);  // the pool's last node is never handed out
        EXPECT_EQ(enough.Search(map, r, out), kPathFound) << c.width;
        EXPECT_EQ(enough.NodesUsed(), c.nodes) << c.width;
        PathSearcher short_(c.nodes);
        EXPECT_EQ(short_.Search(map, r, out), kPathOutOfNodes) << c.width;
    }
}

// Collapsed country with a wall, searched from one collapsed block to
// another.
MapGrid<uint8_t> CollapsedCountry()
{
    MapGrid<uint8_t> map = RawMap(60, 60, 28);
    for (int32_t bx = 0; bx < 60; bx += 10)
        for (int32_t by = 0; by < 60; by += 10)
            if (bx != 30)
                CollapseBlock(map, bx, by, by == 20 ? 10 : 28);
    for (int32_t y = 0; y < 55; ++y)
        map.At(33, y) = kCostImpassable;
    return map;
}

TEST(PathSearch, CostMapIsRestoredAfterEveryResult)
{
    struct Case {
        const char* what;
        PathCell goal;
        int32_t capacity;
        PathSearchResult result;
    };
    const Case cases[] = {
        {"found", {52, 13}, PathSearcher::kPoolCapacity, kPathFound},
        {"start and goal in one block", {14, 17}, PathSearcher::kPoolCapacity, kPathFound},
        {"no route to a walled cell", {33, 12}, PathSearcher::kPoolCapacity, kPathNoPath},
        {"out of nodes", {52, 13}, 40, kPathOutOfNodes},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = CollapsedCountry();
        const MapGrid<uint8_t> before = map;
        PathSearcher searcher(c.capacity);
        PathPoints out;
        EXPECT_EQ(searcher.Search(map, Cells(map, 12, 13, c.goal.x, c.goal.y), out), c.result) << c.what;
        ASSERT_EQ(map.Count(), before.Count());
        EXPECT_TRUE(std::equal(map.Data(), map.Data() + map.Count(), before.Data())) << c.what;
    }
}

// With its count taken from one search, a pool one node smaller fails the
// same search and a pool just large enough finds the same route.
TEST(PathSearch, PoolJustLargeEnoughFindsTheSameRoute)
{
    MapGrid<uint8_t> map = CollapsedCountry();
    const PathRequest r = Cells(map, 12, 13, 52, 44);
    PathSearcher big;
    PathPoints route;
    ASSERT_EQ(big.Search(map, r, route), kPathFound);
    const int32_t used = big.NodesUsed();

    PathSearcher exact(used + 1);
    PathPoints again;
    ASSERT_EQ(exact.Search(map, r, again), kPathFound);
    EXPECT_EQ(Points(again), Points(route));
    PathSearcher short_(used);
    PathPoints none;
    none.count = 99;
    EXPECT_EQ(short_.Search(map, r, none), kPathOutOfNodes);
    EXPECT_EQ(none.count, 99);  // left as it was
}

// The top right block is not collapsed and walls its inside off from the
// blocks below and left of it. A diagonal jump from (17, 17) would land on
// (22, 22) inside, crossing the wall's corner unseen.
TEST(PathSearch, DiagonalJumpNeedsACollapsedDiagonalBlock)
{
    struct Case {
        const char* what;
        bool wall;
        PathSearchResult result;
    };
    const Case cases[] = {
        {"walled corner", true, kPathNoPath},
        {"open block", false, kPathFound},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(30, 30, 10);
        for (int32_t bx = 0; bx < 30; bx += 10)
            for (int32_t by = 0; by < 30; by += 10)
                if (bx != 20 || by != 20)
                    CollapseBlock(map, bx, by, 10);
        if (c.wall)
            for (int32_t x = 20; x < 30; ++x)
                for (int32_t y = 20; y < 30; ++y)
                    if (x <= 21 || y <= 21)
                        map.At(x, y) = kCostImpassable;
        PathSearcher searcher;
        PathPoints out;
        EXPECT_EQ(searcher.Search(map, Cells(map, 2, 2, 25, 25), out), c.result) << c.what;
    }
}

// A serpentine of walls makes a route of far more than 50 points.
TEST(PathSearch, LongRouteKeepsTheFiftyPointsNearestTheStart)
{
    const int32_t walls = 30;
    const int32_t w = 3 * walls + 3;
    MapGrid<uint8_t> map = RawMap(w, 12, 10);
    for (int32_t x = 0; x < w; ++x) {
        map.At(x, 0) = kCostImpassable;
        map.At(x, 11) = kCostImpassable;
    }
    for (int32_t i = 1; i <= walls; ++i)
        for (int32_t y = 1; y <= 10; ++y)
            if (y != (i % 2 == 1 ? 10 : 1))
                map.At(3 * i, y) = kCostImpassable;
    PathSearcher searcher;
    PathPoints out;
    ASSERT_EQ(searcher.Search(map, Cells(map, 1, 1, w - 2, 5), out), kPathFound);
    EXPECT_EQ(out.count, kMaxPathPoints);
    EXPECT_LE(out.x[0], 8.0f);
    // The cut route ends short of the goal.
    EXPECT_LT(out.x[kMaxPathPoints - 1], 2.0f * static_cast<float>(w - 5));
}

// Plain Dijkstra over the same eight moves and prices, for maps without
// collapsed blocks.
int32_t DijkstraCost(const MapGrid<uint8_t>& map, PathCell start, PathCell goal)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    std::vector<int64_t> dist(static_cast<size_t>(w * h), INT64_MAX);
    using Item = std::pair<int64_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[static_cast<size_t>(start.x * h + start.y)] = 0;
    queue.push({0, start.x * h + start.y});
    while (!queue.empty()) {
        const auto [d, i] = queue.top();
        queue.pop();
        if (d != dist[static_cast<size_t>(i)])
            continue;
        const int32_t x = i / h;
        const int32_t y = i % h;
        if (x == goal.x && y == goal.y)
            return static_cast<int32_t>(d);
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) {
                const int32_t cx = x + dx;
                const int32_t cy = y + dy;
                if ((dx == 0 && dy == 0) || cx < 0 || cy < 0 || cx >= w || cy >= h)
                    continue;
                const int64_t weight = dx != 0 && dy != 0 ? 28 : 20;
                const uint8_t k = map.At(cx, cy);
                const int64_t step = k == 255 ? 100000000 : (k == 254 ? weight * 100000 : weight * k);
                const int64_t nd = d + step;
                if (nd >= 100000000 || nd >= dist[static_cast<size_t>(cx * h + cy)])
                    continue;
                dist[static_cast<size_t>(cx * h + cy)] = nd;
                queue.push({nd, cx * h + cy});
            }
    }
    return -1;
}

TEST(PathSearch, RouteCostMatchesDijkstraWithoutCollapsedBlocks)
{
    const uint8_t costs[] = {10, 10, 10, 12, 18, 28, 45, 80, 110, 220, 254, 255, 255};
    PathSearcher searcher;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SetRandomSeed(seed);
        const int32_t w = 5 + RandomInt(30);
        const int32_t h = 5 + RandomInt(30);
        MapGrid<uint8_t> map;
        map.Allocate(w, h);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                map.At(x, y) = costs[RandomInt(static_cast<int32_t>(sizeof costs))];
        const int32_t sx = 1 + RandomInt(w - 2);
        const int32_t sy = 1 + RandomInt(h - 2);
        const int32_t gx = 1 + RandomInt(w - 2);
        const int32_t gy = 1 + RandomInt(h - 2);
        PathPoints out;
        const PathSearchResult result = searcher.Search(map, Cells(map, sx, sy, gx, gy), out);
        const int32_t expected = DijkstraCost(map, {sx, sy}, {gx, gy});
        ASSERT_EQ(result, expected < 0 ? kPathNoPath : kPathFound) << "seed " << seed;
        ASSERT_EQ(searcher.GoalCost(), expected) << "seed " << seed;
    }
}

TEST(CompressPath, MergesStraightRunsAndUniformStretches)
{
    struct Case {
        const char* what;
        std::vector<PathCell> chain;  // goal first
        PathCell odd;  // a cell given the odd cost
        uint8_t oddCost;
        const char* expected;
    };
    const Case cases[] = {
        {"no parent", {{5, 5}}, {0, 0}, 10, ""},
        {"unit steps in a row", {{9, 5}, {8, 5}, {7, 5}, {6, 5}, {5, 5}}, {0, 0}, 10, "(18,10)"},
        // A single-cell step equals a jump of five the same way.
        {"jumps then steps", {{17, 5}, {12, 5}, {7, 5}, {6, 5}, {5, 5}}, {0, 0}, 10, "(34,10)"},
        {"a three-cell step differs", {{15, 5}, {12, 5}, {7, 5}, {6, 5}}, {9, 5}, 12, "(24,10) (30,10)"},
        {"uniform rectangle", {{10, 10}, {10, 4}, {4, 4}}, {0, 0}, 10, "(20,20)"},
        {"collapsed cells inside", {{10, 10}, {10, 4}, {4, 4}}, {7, 7}, kCostCollapsed, "(20,20)"},
        {"a wall inside", {{10, 10}, {10, 4}, {4, 4}}, {7, 7}, 255, "(20,8) (20,20)"},
        {"the middle costs more", {{10, 10}, {10, 4}, {4, 4}}, {10, 4}, 12, "(20,8) (20,20)"},
        {"the middle outside", {{10, 10}, {12, 4}, {4, 4}}, {0, 0}, 10, "(24,8) (20,20)"},
        // Dropping the middle, the test goes on with the same node.
        {"twice over", {{10, 10}, {10, 6}, {6, 2}, {2, 2}}, {0, 0}, 10, "(20,20)"},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(20, 20, 10);
        map.At(c.odd.x, c.odd.y) = c.oddCost;
        PathPoints out;
        out.count = 9;
        const int32_t count = CompressPath(c.chain, map, 40.0f, 40.0f, out);
        EXPECT_EQ(count, out.count) << c.what;
        EXPECT_EQ(Points(out), c.expected) << c.what;
    }
}

TEST(CompressPath, KeepsPointsInsideAndTheFiftyNearestTheStart)
{
    MapGrid<uint8_t> map = RawMap(20, 20, 10);
    PathPoints out;
    // Clamped to [2, trunc(size - 2)].
    const std::vector<PathCell> edge = {{19, 19}, {0, 10}, {10, 10}};
    CompressPath(edge, map, 39.5f, 40.0f, out);
    EXPECT_EQ(Points(out), "(2,20) (37,38)");

    // A zigzag whose corners alternate in cost: nothing merges.
    MapGrid<uint8_t> wide = RawMap(70, 10, 10);
    for (int32_t x = 0; x < 70; ++x)
        wide.At(x, 6) = 12;
    std::vector<PathCell> zigzag;
    for (int32_t i = 60; i >= 0; --i)
        zigzag.push_back({i, 5 + i % 2});
    CompressPath(zigzag, wide, 140.0f, 20.0f, out);
    ASSERT_EQ(out.count, kMaxPathPoints);
    EXPECT_EQ(out.x[0], 2.0f);
    EXPECT_EQ(out.y[0], 12.0f);
    EXPECT_EQ(out.x[kMaxPathPoints - 1], 100.0f);
    EXPECT_EQ(out.y[kMaxPathPoints - 1], 10.0f);
}

}  // namespace

// A ring of impassable cells round (20..26, 20..26) on open ground, its
// inside 5 x 5.
TEST(PathSearch, GoalWalledOffByARing)
{
    struct Case {
        const char* what;
        PathCell start;
        PathCell goal;
        PathCell opening;  // a ring cell made passable; (0, 0) for none
        bool walledOff;
        PathSearchResult result;
    };
    const Case cases[] = {
        {"goal inside, start outside", {5, 5}, {23, 23}, {0, 0}, true, kPathNoPath},
        {"start inside too", {21, 21}, {23, 23}, {0, 0}, false, kPathFound},
        {"a straight opening", {5, 5}, {23, 23}, {20, 23}, false, kPathFound},
        {"an opening at a corner", {5, 5}, {23, 23}, {26, 26}, false, kPathFound},
        {"start on the ring", {20, 23}, {23, 23}, {0, 0}, false, kPathFound},
        {"goal on the ring", {5, 5}, {26, 23}, {0, 0}, true, kPathNoPath},
        {"start and goal one impassable cell", {20, 20}, {20, 20}, {0, 0}, false, kPathFound},
    };
    for (const Case& c : cases) {
        MapGrid<uint8_t> map = RawMap(50, 50, 10);
        for (int32_t x = 20; x <= 26; ++x)
            for (int32_t y = 20; y <= 26; ++y)
                if (x == 20 || x == 26 || y == 20 || y == 26)
                    map.At(x, y) = kCostImpassable;
        if (c.opening.x != 0)
            map.At(c.opening.x, c.opening.y) = 10;
        const PathRequest r = Cells(map, c.start.x, c.start.y, c.goal.x, c.goal.y);
        PathSearcher searcher;
        EXPECT_EQ(searcher.GoalWalledOff(map, r), c.walledOff) << c.what;
        PathPoints out;
        EXPECT_EQ(searcher.Search(map, r, out), c.result) << c.what;
    }
}

// A pocket larger than the test looks at is not called walled off: the
// search finds out.
TEST(PathSearch, LargePocketIsLeftToTheSearch)
{
    constexpr int32_t kSide = 80;  // an inside of 78 x 78 cells
    static_assert((kSide - 2) * (kSide - 2) > PathSearcher::kPocketCells);
    MapGrid<uint8_t> map = RawMap(kSide + 10, kSide + 10, 10);
    for (int32_t x = 0; x < kSide; ++x)
        for (int32_t y = 0; y < kSide; ++y)
            if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1)
                map.At(x, y) = kCostImpassable;
    const PathRequest r = Cells(map, kSide + 5, kSide + 5, 40, 40);
    PathSearcher searcher;
    EXPECT_FALSE(searcher.GoalWalledOff(map, r));
    PathPoints out;
    EXPECT_EQ(searcher.Search(map, r, out), kPathNoPath);
}
