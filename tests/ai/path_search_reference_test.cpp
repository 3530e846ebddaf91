// The searcher against a plain reference search: the same moves, prices,
// estimate, order of the open set and node pool model, written with
// ordered containers and nothing cached. Small random maps full of ties,
// collapsed blocks, avoided and impassable cells, and pools that run out;
// every expanded cell, the result, the points, the cost and the nodes used
// must agree. Without the estimate the reference is Dijkstra's search, whose
// costs the searcher's routes must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "ai/cost_map.h"
#include "ai/path_search.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/cost_maps.h"

namespace {

struct RefNode {
    int64_t g = 0;
    bool open = false;
    bool hasParent = false;
    PathCell parent;
};

struct RefOutcome {
    PathSearchResult result = kPathNoPath;
    std::vector<PathCell> trace;
    PathPoints points;
    int32_t goalCost = -1;
    int32_t nodesUsed = 0;
};

struct RefMove {
    int32_t x;
    int32_t y;
    int64_t weight;
};

int32_t Snap(int32_t v)
{
    const int32_t r = v % 10;
    return v - r + (r < 5 ? 2 : 7);
}

int64_t SnapWeight(int32_t dx, int32_t dy)
{
    static const int64_t kWeights[4][4] = {{0, 20, 40, 60}, {20, 28, 45, 63}, {40, 45, 57, 72}, {60, 63, 72, 85}};
    return kWeights[std::min(std::abs(dx), 3)][std::min(std::abs(dy), 3)];
}

std::vector<RefMove> Moves(const MapGrid<uint8_t>& map, int32_t x, int32_t y)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    std::vector<RefMove> moves;
    auto in = [&](int32_t cx, int32_t cy) { return cx >= 0 && cy >= 0 && cx < w && cy < h; };
    if (map.At(x / 10 * 10, y / 10 * 10) != kCostCollapsed) {
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) {
                int32_t cx = x + dx;
                int32_t cy = y + dy;
                if ((dx == 0 && dy == 0) || !in(cx, cy))
                    continue;
                int64_t weight = dx != 0 && dy != 0 ? 28 : 20;
                if (map.At(cx, cy) == kCostCollapsed) {
                    cx = Snap(cx);
                    cy = Snap(cy);
                    weight = SnapWeight(x - cx, y - cy);
                }
                moves.push_back({cx, cy, weight});
            }
        return moves;
    }
    const int32_t dirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int64_t fan[5][2] = {{-2, 72}, {-1, 63}, {0, 60}, {1, 63}, {2, 72}};
    bool jumped[4] = {};
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t ax = dirs[d][0];
        const int32_t ay = dirs[d][1];
        if (!in(x + 5 * ax, y + 5 * ay))
            continue;
        if (map.At(x + 3 * ax, y + 3 * ay) == kCostCollapsed) {
            jumped[d] = true;
            moves.push_back({x + 5 * ax, y + 5 * ay, 100});
            continue;
        }
        for (const auto& f : fan) {
            const auto side = static_cast<int32_t>(f[0]);
            moves.push_back({x + 3 * ax + (ay != 0 ? side : 0), y + 3 * ay + (ax != 0 ? side : 0), f[1]});
        }
    }
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t e = (d + 1) % 4;
        const int32_t ax = dirs[d][0] + dirs[e][0];
        const int32_t ay = dirs[d][1] + dirs[e][1];
        if (jumped[d] && jumped[e] && map.At(x + 3 * ax, y + 3 * ay) == kCostCollapsed)
            moves.push_back({x + 5 * ax, y + 5 * ay, 141});
    }
    return moves;
}

// The collapsed block holding a cell is filled with its kept cost.
void OpenBlockAround(MapGrid<uint8_t>& map, int32_t x, int32_t y)
{
    const int32_t bx = x / 10 * 10;
    const int32_t by = y / 10 * 10;
    if (bx + 10 > map.SizeX() || by + 10 > map.SizeY() || map.At(bx + 1, by + 1) != kCostCollapsed)
        return;
    const uint8_t v = map.At(bx + 2, by + 2);
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            map.At(bx + i, by + j) = v;
}

// Dijkstra's search: no estimate.
enum class RefEstimate { kSearchers, kNone };

RefOutcome ReferenceSearch(MapGrid<uint8_t> map, const PathRequest& r, int32_t capacity, PathPoints points,
                           RefEstimate estimated = RefEstimate::kSearchers)
{
    RefOutcome out;
    out.points = points;
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    const float sx = std::clamp(r.startX, 0.0f, r.sizeX);
    const float sy = std::clamp(r.startY, 0.0f, r.sizeY);
    const int32_t clampX = r.goalX < 0.0f ? -1 : r.goalX > r.sizeX ? 1 : 0;
    const int32_t clampY = r.goalY < 0.0f ? -1 : r.goalY >= r.sizeY ? 1 : 0;
    const float gxw = std::clamp(r.goalX, 0.0f, r.sizeX);
    const float gyw = std::clamp(r.goalY, 0.0f, r.sizeY);
    auto toCell = [](float v, int32_t size) {
        return std::clamp(TruncateToInt32(static_cast<double>(v) * 0.5 + 0.5), 1, size - 2);
    };
    const PathCell start{toCell(sx, w), toCell(sy, h)};
    const PathCell goal{toCell(gxw, w), toCell(gyw, h)};
    OpenBlockAround(map, start.x, start.y);
    OpenBlockAround(map, goal.x, goal.y);

    // The pool: freed nodes first, then fresh ones but the last.
    int32_t fresh = 0;
    int32_t freed = 0;
    int32_t openCount = 0;
    auto take = [&] {
        if (freed > 0) {
            --freed;
            return true;
        }
        if (fresh >= capacity - 1)
            return false;
        ++fresh;
        return true;
    };
    auto estimate = [&](PathCell c) {
        if (estimated == RefEstimate::kNone)
            return int64_t{0};
        const int64_t dx = std::abs(goal.x - c.x);
        const int64_t dy = std::abs(goal.y - c.y);
        return 10 * (20 * std::max(dx, dy) + 3 * std::min(dx, dy));
    };
    std::map<std::pair<int32_t, int32_t>, RefNode> nodes;
    std::set<std::tuple<int64_t, int32_t, int32_t>> open;
    auto push = [&](PathCell c, int64_t g) {
        if (openCount > 0 && !take())
            return false;
        open.insert({g + estimate(c), c.x, c.y});
        ++openCount;
        return true;
    };
    auto removed = [&] {
        if (openCount >= 2 && freed < 2000)
            ++freed;
        --openCount;
    };
    auto finish = [&](PathSearchResult result) {
        out.result = result;
        out.nodesUsed = fresh;
        return out;
    };

    if (!take())
        return finish(kPathOutOfNodes);
    nodes[{start.x, start.y}] = RefNode{0, true, false, {}};
    push(start, 0);
    while (openCount > 0) {
        const auto [f, x, y] = *open.begin();
        open.erase(open.begin());
        removed();
        RefNode& current = nodes[{x, y}];
        if (x == goal.x && y == goal.y) {
            std::vector<PathCell> chain;
            PathCell c{x, y};
            for (;;) {
                chain.push_back(c);
                const RefNode& n = nodes[{c.x, c.y}];
                if (!n.hasParent)
                    break;
                c = n.parent;
            }
            CompressPath(chain, map, r.sizeX, r.sizeY, out.points);
            if (r.leaveMap && out.points.count > 0) {
                const int32_t last = out.points.count - 1;
                if (clampX != 0)
                    out.points.x[last] = clampX < 0 ? -2.0f : static_cast<float>(r.sizeX + 2.0);
                if (clampY != 0)
                    out.points.y[last] = clampY < 0 ? -2.0f : static_cast<float>(r.sizeY + 2.0);
            }
            out.goalCost = static_cast<int32_t>(current.g);
            return finish(kPathFound);
        }
        out.trace.push_back({x, y});
        const int64_t g = current.g;
        for (const RefMove& m : Moves(map, x, y)) {
            const uint8_t k = map.At(m.x, m.y);
            const int64_t step = k == kCostImpassable ? 100000000 : k == kCostAvoid ? m.weight * 100000 : m.weight * k;
            const int64_t ng = g + step;
            const auto key = std::make_pair(m.x, m.y);
            auto it = nodes.find(key);
            if (it == nodes.end()) {
                if (!take())
                    return finish(kPathOutOfNodes);
                if (ng >= 100000000) {
                    nodes[key] = RefNode{100000000, false, false, {}};
                    continue;
                }
                nodes[key] = RefNode{ng, true, true, {x, y}};
                if (!push({m.x, m.y}, ng))
                    return finish(kPathOutOfNodes);
                continue;
            }
            RefNode& n = it->second;
            if (ng >= n.g)
                continue;
            if (n.open) {
                open.erase({n.g + estimate({m.x, m.y}), m.x, m.y});
                removed();
            }
            n.g = ng;
            n.open = true;
            n.hasParent = true;
            n.parent = {x, y};
            if (!push({m.x, m.y}, ng))
                return finish(kPathOutOfNodes);
        }
        nodes[{x, y}].open = false;
    }
    return finish(kPathNoPath);
}

// Uniform blocks below 128 collapse as the cost map build collapses them.
void CollapseUniformBlocks(MapGrid<uint8_t>& map)
{
    for (int32_t bx = 0; bx + 10 <= map.SizeX(); bx += 10)
        for (int32_t by = 0; by + 10 <= map.SizeY(); by += 10) {
            const uint8_t v = map.At(bx, by);
            bool uniform = v < 128;
            for (int32_t i = 0; i < 10 && uniform; ++i)
                for (int32_t j = 0; j < 10 && uniform; ++j)
                    uniform = map.At(bx + i, by + j) == v;
            if (!uniform)
                continue;
            for (int32_t i = 0; i < 10; ++i)
                for (int32_t j = 0; j < 10; ++j)
                    map.At(bx + i, by + j) = (i == 2 || i == 7) && (j == 2 || j == 7) ? v : kCostCollapsed;
        }
}

// Patches of a few costs, so that uniform blocks and equal keys abound.
MapGrid<uint8_t> RandomPatches(int32_t w, int32_t h)
{
    static const uint8_t kCosts[] = {10, 10, 10, 18, 28, 80, 220, 254, 255};
    MapGrid<uint8_t> map;
    map.Allocate(w, h);
    const uint8_t ground = kCosts[RandomInt(4)];
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            map.At(x, y) = ground;
    const int32_t patches = RandomInt(12);
    for (int32_t p = 0; p < patches; ++p) {
        const uint8_t cost = kCosts[RandomInt(static_cast<int32_t>(sizeof kCosts))];
        const int32_t x0 = RandomInt(w);
        const int32_t y0 = RandomInt(h);
        const int32_t pw = 1 + RandomInt(12);
        const int32_t ph = 1 + RandomInt(12);
        for (int32_t x = x0; x < std::min(w, x0 + pw); ++x)
            for (int32_t y = y0; y < std::min(h, y0 + ph); ++y)
                map.At(x, y) = cost;
    }
    return map;
}

MapGrid<uint8_t> RandomCostMap(int32_t w, int32_t h)
{
    MapGrid<uint8_t> map = RandomPatches(w, h);
    CollapseUniformBlocks(map);
    return map;
}

void ExpectSame(PathSearcher& searcher, MapGrid<uint8_t>& map, const PathRequest& r, int32_t capacity,
                const char* what, uint32_t seed)
{
    PathPoints seeded;
    seeded.count = 77;
    seeded.x[0] = 3.0f;
    const RefOutcome expected = ReferenceSearch(map, r, capacity, seeded);
    const MapGrid<uint8_t> before = map;
    std::vector<PathCell> trace;
    searcher.SetExpansionTrace(&trace);
    PathPoints out = seeded;
    const PathSearchResult result = searcher.Search(map, r, out);
    searcher.SetExpansionTrace(nullptr);
    ASSERT_EQ(result, expected.result) << what << " seed " << seed;
    ASSERT_EQ(trace, expected.trace) << what << " seed " << seed;
    ASSERT_EQ(searcher.GoalCost(), expected.goalCost) << what << " seed " << seed;
    ASSERT_EQ(searcher.NodesUsed(), expected.nodesUsed) << what << " seed " << seed;
    ASSERT_EQ(searcher.Expansions(), static_cast<int64_t>(expected.trace.size())) << what << " seed " << seed;
    ASSERT_EQ(out.count, expected.points.count) << what << " seed " << seed;
    for (int32_t i = 0; i < kMaxPathPoints; ++i) {
        ASSERT_EQ(out.x[i], expected.points.x[i]) << what << " seed " << seed << " point " << i;
        ASSERT_EQ(out.y[i], expected.points.y[i]) << what << " seed " << seed << " point " << i;
    }
    ASSERT_TRUE(std::equal(map.Data(), map.Data() + map.Count(), before.Data())) << what << " seed " << seed;
}

PathRequest RandomRequest(const MapGrid<uint8_t>& map)
{
    PathRequest r;
    r.sizeX = 2.0f * static_cast<float>(map.SizeX());
    r.sizeY = 2.0f * static_cast<float>(map.SizeY());
    // Now and then a point off the map, clamped onto it.
    r.startX = static_cast<float>(RandomInt(static_cast<int32_t>(r.sizeX) + 8) - 4);
    r.startY = static_cast<float>(RandomInt(static_cast<int32_t>(r.sizeY) + 8) - 4);
    r.goalX = static_cast<float>(RandomInt(static_cast<int32_t>(r.sizeX) + 8) - 4);
    r.goalY = static_cast<float>(RandomInt(static_cast<int32_t>(r.sizeY) + 8) - 4);
    r.leaveMap = RandomInt(2) == 0;
    return r;
}

// One searcher for every case, so that its grids are reused across searches
// and map sizes as in play.
TEST(PathSearchReference, RandomMapsAgreeCellByCell)
{
    PathSearcher searcher;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SetRandomSeed(seed);
        const int32_t w = 3 + RandomInt(58);
        const int32_t h = 3 + RandomInt(58);
        MapGrid<uint8_t> map = RandomCostMap(w, h);
        for (int32_t n = 0; n < 3; ++n) {
            const PathRequest r = RandomRequest(map);
            ExpectSame(searcher, map, r, PathSearcher::kPoolCapacity, "full pool", seed);
        }
    }
}

// Pools from a handful of nodes up to about what a search needs, so that
// searches stop at every point of their course.
TEST(PathSearchReference, SmallPoolsRunOutAtTheSameStep)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SetRandomSeed(seed);
        const int32_t w = 10 + RandomInt(40);
        const int32_t h = 10 + RandomInt(40);
        MapGrid<uint8_t> map = RandomCostMap(w, h);
        const PathRequest r = RandomRequest(map);
        const int32_t capacity = 1 + RandomInt(w * h);
        PathSearcher searcher(capacity);
        ExpectSame(searcher, map, r, capacity, "small pool", seed);
    }
}

// Uniform country: every cell on the diagonal band ties with its mirror.
TEST(PathSearchReference, UniformCountryTiesAgree)
{
    PathSearcher searcher;
    for (uint8_t cost : {uint8_t{10}, uint8_t{28}, uint8_t{80}}) {
        for (bool collapsed : {false, true}) {
            MapGrid<uint8_t> map;
            map.Allocate(40, 30);
            for (int32_t x = 0; x < 40; ++x)
                for (int32_t y = 0; y < 30; ++y)
                    map.At(x, y) = cost;
            if (collapsed)
                CollapseUniformBlocks(map);
            PathRequest r;
            r.sizeX = 80.0f;
            r.sizeY = 60.0f;
            const float points[][4] = {{4, 4, 70, 50}, {70, 50, 4, 4}, {4, 50, 70, 4}, {40, 30, 41, 31}};
            for (const auto& p : points) {
                r.startX = p[0];
                r.startY = p[1];
                r.goalX = p[2];
                r.goalY = p[3];
                ExpectSame(searcher, map, r, PathSearcher::kPoolCapacity, collapsed ? "collapsed" : "open", cost);
            }
        }
    }
}

}  // namespace

// A wide field strewn with costly cells, which linger in the open set long
// after the cheap ground around them is done, so that the open set grows to
// thousands and drains into a full freed-node stack while cells still open
// are reached more cheaply; the goal lies beyond a one-cell costly gap in a
// wall, whose side is searched while the field drains. A miscount of the
// full stack shows in the nodes used (these seeds catch one; others heal
// when the stack fills again).
TEST(PathSearchReference, FullFreedStackKeepsItsCount)
{
    constexpr int32_t kSize = 400;
    constexpr int32_t kWall = 330;
    PathSearcher searcher;
    for (uint32_t seed : {7u, 9u, 13u}) {
        SetRandomSeed(seed);
        MapGrid<uint8_t> map;
        map.Allocate(kSize, kSize);
        for (int32_t x = 0; x < kSize; ++x) {
            for (int32_t y = 0; y < kSize; ++y) {
                const int32_t roll = RandomInt(10);
                map.At(x, y) = roll < 2 ? kCostAvoid : roll < 4 ? uint8_t{28} : uint8_t{10};
                if (x == kWall)
                    map.At(x, y) = y == kSize / 2 ? kCostAvoid : kCostImpassable;
            }
        }
        PathRequest r;
        r.sizeX = 2.0f * kSize;
        r.sizeY = 2.0f * kSize;
        r.startX = 330.0f;
        r.startY = 400.0f;
        r.goalX = 780.0f;
        r.goalY = 780.0f;
        ExpectSame(searcher, map, r, PathSearcher::kPoolCapacity, "full freed stack", seed);
    }
}

namespace {

// Random country with rings of impassable cells, some with a gap (straight
// or diagonal), so that goals fall inside closed pockets, inside open ones
// and outside, and starts now and then on a ring.
MapGrid<uint8_t> PocketedMap(int32_t w, int32_t h)
{
    MapGrid<uint8_t> map = RandomPatches(w, h);
    const int32_t rings = 1 + RandomInt(6);
    for (int32_t n = 0; n < rings; ++n) {
        const int32_t x0 = RandomInt(w);
        const int32_t y0 = RandomInt(h);
        const int32_t x1 = std::min(w - 1, x0 + 2 + RandomInt(14));
        const int32_t y1 = std::min(h - 1, y0 + 2 + RandomInt(14));
        const int32_t gap = RandomInt(3);  // 0 closed, 1 a cell open, 2 a corner open
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
                if (x == x0 || x == x1 || y == y0 || y == y1)
                    map.At(x, y) = kCostImpassable;
        if (gap == 1)
            map.At(x0, (y0 + y1) / 2) = 28;
        else if (gap == 2)
            map.At(x1, y1) = 10;
    }
    CollapseUniformBlocks(map);
    return map;
}

}  // namespace

// A goal said to be walled off is never reached by the search, whatever
// the pool; and closed pockets are found often enough to matter.
TEST(PathSearchReference, WalledOffGoalsAreNeverReached)
{
    PathSearcher searcher;
    int32_t walledOff = 0;
    int32_t found = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SetRandomSeed(seed);
        const int32_t w = 10 + RandomInt(50);
        const int32_t h = 10 + RandomInt(50);
        MapGrid<uint8_t> map = PocketedMap(w, h);
        for (int32_t n = 0; n < 4; ++n) {
            const PathRequest r = RandomRequest(map);
            const bool walled = searcher.GoalWalledOff(map, r);
            const RefOutcome expected = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{});
            if (walled) {
                ++walledOff;
                ASSERT_NE(expected.result, kPathFound) << "seed " << seed << " request " << n;
            } else if (expected.result == kPathFound) {
                ++found;
            }
        }
    }
    EXPECT_GT(walledOff, 100);
    EXPECT_GT(found, 100);
}

namespace {

// Country of 12 x 9 blocks and more: woods, fields and open ground in
// patches of uniform blocks that collapse, crossed by a river with a ford
// and a bridge, a wall of impassable blocks, a hedge line with a one-cell
// gap and a diagonal one, and avoided cells.
MapGrid<uint8_t> AwkwardCountry(int32_t variant)
{
    MapGrid<uint8_t> map;
    const int32_t w = 120 + 10 * variant;
    const int32_t h = 90 + 7 * variant;
    map.Allocate(w, h);
    static const uint8_t kGround[] = {80, 80, 10, 28, 18, 80, 12};
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            map.At(x, y) = kGround[(x / 30 * 3 + y / 20 * 5 + variant) % 7];
    // A river across the map, three cells wide, with a ford and a bridge.
    const int32_t river = 40 + 7 * variant;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = river; x < river + 3; ++x)
            map.At(x, y) = y >= 20 && y < 22 ? uint8_t{220} : y == h - 15 ? uint8_t{10} : kCostImpassable;
    // Impassable blocks, a wall of them.
    for (int32_t x = 70; x < 80; ++x)
        for (int32_t y = 10; y < std::min(h, 70); ++y)
            map.At(x, y) = kCostImpassable;
    // A hedge line with a one-cell gap; where it steps aside, two of its
    // cells touch only at a corner, a diagonal gap.
    for (int32_t y = 0; y < h; ++y)
        map.At(y <= 60 ? 100 : 101, y) = y == 33 ? uint8_t{28} : kCostImpassable;
    // A minefield's avoided square.
    for (int32_t x = 15; x < 26; ++x)
        for (int32_t y = 50; y < 61; ++y)
            map.At(x, y) = kCostAvoid;
    CollapseUniformBlocks(map);
    return map;
}

PathRequest CellRequest(const MapGrid<uint8_t>& map, PathCell from, PathCell to)
{
    PathRequest r;
    r.sizeX = 2.0f * static_cast<float>(map.SizeX());
    r.sizeY = 2.0f * static_cast<float>(map.SizeY());
    r.startX = 2.0f * static_cast<float>(from.x);
    r.startY = 2.0f * static_cast<float>(from.y);
    r.goalX = 2.0f * static_cast<float>(to.x);
    r.goalY = 2.0f * static_cast<float>(to.y);
    return r;
}

PathCell RandomCell(const MapGrid<uint8_t>& map)
{
    const int32_t x = 1 + RandomInt(map.SizeX() - 2);
    const int32_t y = 1 + RandomInt(map.SizeY() - 2);
    return {x, y};
}

}  // namespace

// Rivers, walls, gaps and collapsed country: every route the searcher finds
// costs what Dijkstra's search finds, and it finds one exactly when
// Dijkstra's does.
TEST(PathSearchReference, RoutesCostWhatDijkstraFinds)
{
    PathSearcher searcher;
    for (int32_t variant = 0; variant < 3; ++variant) {
        MapGrid<uint8_t> map = AwkwardCountry(variant);
        SetRandomSeed(static_cast<uint32_t>(variant) + 1);
        for (int32_t n = 0; n < 12; ++n) {
            const PathRequest r = CellRequest(map, RandomCell(map), RandomCell(map));
            const RefOutcome plain = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
            PathPoints out;
            const PathSearchResult result = searcher.Search(map, r, out);
            ASSERT_EQ(result, plain.result) << "variant " << variant << " request " << n;
            ASSERT_EQ(searcher.GoalCost(), plain.goalCost) << "variant " << variant << " request " << n;
        }
    }
}

// The same request gives the same cells and points from a fresh searcher
// and from one that has searched other maps since, with root distances or
// without: kept ones, or ones measured again after others took their place.
TEST(PathSearchReference, SearchesRepeatWhateverCameBefore)
{
    const MapGrid<uint8_t> first = AwkwardCountry(1);
    SetRandomSeed(5);
    // Two roots where two are allowed: the first lies nearer the goal along
    // x than along y, the second a square on along x, the way it is crossed.
    const PathRequest r = CellRequest(first, {125, 90}, {105, 40});
    auto run = [&](PathSearcher& searcher, std::vector<PathCell>& trace, PathPoints& out) {
        MapGrid<uint8_t> map = first;
        searcher.SetExpansionTrace(&trace);
        EXPECT_EQ(searcher.Search(map, r, out), kPathFound);
        searcher.SetExpansionTrace(nullptr);
    };
    // No tree, one tree a search, two.
    for (const int32_t perSearch : {0, 1, 2}) {
        const bool trees = perSearch > 0;
        const int32_t minCells = trees ? 0 : PathSearcher::kTreeMinCells;
        PathSearcher fresh;
        fresh.SetTreeThresholds(minCells, 0, 0);
        fresh.SetTreesPerSearch(perSearch);
        std::vector<PathCell> expected;
        PathPoints expectedPoints;
        run(fresh, expected, expectedPoints);
        EXPECT_EQ(fresh.UsedTree(), trees);
        EXPECT_EQ(fresh.TreesUsed(), perSearch);
        // Searches over maps of other sizes, and over ones of the same size,
        // whose slots are left behind, enough for the stamps to wrap.
        for (const bool sameSize : {false, true}) {
            PathSearcher reused;
            reused.SetTreeThresholds(minCells, 0, 0);
            reused.SetTreesPerSearch(perSearch);
            for (int32_t others : {0, 3, 10, 40}) {
                for (int32_t k = 0; k < others; ++k) {
                    MapGrid<uint8_t> other = sameSize ? RandomCostMap(first.SizeX(), first.SizeY()) : RandomCostMap(30 + k % 10, 40);
                    PathPoints ignored;
                    reused.Search(other, RandomRequest(other), ignored);
                }
                std::vector<PathCell> trace;
                PathPoints out;
                run(reused, trace, out);
                ASSERT_EQ(trace, expected) << others << " trees " << perSearch << " same size " << sameSize;
                ASSERT_EQ(out.count, expectedPoints.count) << others << " trees " << perSearch;
                for (int32_t i = 0; i < out.count; ++i) {
                    EXPECT_EQ(out.x[i], expectedPoints.x[i]) << others;
                    EXPECT_EQ(out.y[i], expectedPoints.y[i]) << others;
                }
            }
        }
    }
}

// Root distances belong to the costs they were measured on: after a map of
// the same size with other costs, the same root is measured again (on these
// small maps every goal reached from below on both axes has the same root,
// the far corner), both are kept, and every route still costs what
// Dijkstra's search finds; whether the search works out each map's key
// itself or keeps it in the map's own slot.
TEST(PathSearchReference, RootDistancesAreNotTakenForAnotherMapOfTheSameSize)
{
    for (const bool slots : {false, true}) {
        int32_t searches = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            // Afresh each time: a map of an earlier seed may come again.
            PathSearcher searcher;
            searcher.SetTreeThresholds(0, 0, 0);
            SetRandomSeed(seed);
            const MapGrid<uint8_t> first = RandomCostMap(90, 90);
            const MapGrid<uint8_t> second = RandomCostMap(90, 90);
            uint64_t keys[2] = {};
            for (int32_t n = 0; n < 4; ++n) {
                const PathCell a = RandomCell(first);
                const PathCell b = RandomCell(first);
                const PathCell from{std::min(a.x, b.x), std::min(a.y, b.y)};
                const PathCell to{std::max(a.x, b.x), std::max(a.y, b.y)};
                for (int32_t m = 0; m < 2; ++m) {
                    MapGrid<uint8_t> map = m == 0 ? first : second;
                    const PathRequest r = CellRequest(map, from, to);
                    const RefOutcome plain =
                        ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
                    PathPoints out;
                    ASSERT_EQ(searcher.Search(map, r, out, slots ? &keys[m] : nullptr), plain.result)
                        << "seed " << seed << " request " << n;
                    ASSERT_EQ(searcher.GoalCost(), plain.goalCost) << "seed " << seed << " request " << n;
                    searches += searcher.UsedTree() ? 1 : 0;
                }
            }
            // Now and then the two maps come out the same: then they share.
            const bool same = std::equal(first.Data(), first.Data() + first.Count(), second.Data());
            EXPECT_EQ(CostMapKey(first) == CostMapKey(second), same) << "seed " << seed;
            EXPECT_EQ(searcher.TreesMeasured(), same ? 1 : 2) << "seed " << seed;
            if (slots) {
                EXPECT_EQ(keys[0], CostMapKey(first));
                EXPECT_EQ(keys[1], CostMapKey(second));
            }
        }
        EXPECT_GT(searches, 0);
    }
}

// The kept root distances stay within their budget, the least recently
// used going first, and routes cost the least whichever were kept; a map
// whose distances alone would not fit is searched without them.
TEST(PathSearchReference, KeptDistancesStayWithinTheirBudget)
{
    PathSearcher searcher;
    searcher.SetTreeThresholds(0, 0, 0);
    // Room for two trees of a 90 x 90 map (45 x 45 groups, three bytes each),
    // not three.
    constexpr size_t kBudget = 2 * 45 * 45 * 3 + 2 * 256;
    searcher.SetTreeBudget(kBudget);
    SetRandomSeed(17);
    std::vector<MapGrid<uint8_t>> maps;
    for (int32_t i = 0; i < 3; ++i)
        maps.push_back(RandomCostMap(90, 90));
    int64_t measured = 0;
    for (int32_t round = 0; round < 3; ++round) {
        for (MapGrid<uint8_t>& map : maps) {
            const PathRequest r = CellRequest(map, {5, 5}, {84, 84});
            const RefOutcome plain = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
            PathPoints out;
            ASSERT_EQ(searcher.Search(map, r, out), plain.result) << "round " << round;
            ASSERT_EQ(searcher.GoalCost(), plain.goalCost) << "round " << round;
            EXPECT_LE(searcher.TreeBytes(), kBudget);
            EXPECT_GT(searcher.TreeBytes(), 0u);
        }
        // Three maps round two places: every search measures again.
        measured += 3;
        EXPECT_EQ(searcher.TreesMeasured(), measured) << "round " << round;
    }
    // Two maps fit: the second round measures nothing.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t i = 0; i < 2; ++i) {
            const PathRequest r = CellRequest(maps[static_cast<size_t>(i)], {5, 5}, {84, 84});
            PathPoints out;
            ASSERT_EQ(searcher.Search(maps[static_cast<size_t>(i)], r, out), kPathFound);
        }
    }
    EXPECT_EQ(searcher.TreesMeasured(), measured + 2);

    searcher.SetTreeBudget(100);
    MapGrid<uint8_t> map = maps[0];
    const PathRequest r = CellRequest(map, {5, 5}, {84, 84});
    const RefOutcome plain = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
    PathPoints out;
    ASSERT_EQ(searcher.Search(map, r, out), plain.result);
    EXPECT_EQ(searcher.GoalCost(), plain.goalCost);
    EXPECT_FALSE(searcher.UsedTree());
}

// On an even field the root distances give the exact cost wherever the
// root lies beyond the goal as seen from the start, and the search keeps to
// the cells of the cheapest routes; a root short of the goal would leave
// the estimate short by twice the cost between them, over a wide front. The goal lies
// well past the middle of its lattice square as seen from the west, and
// short of it as seen from the east: the two ways take two roots, and each
// goal reached from one side shares one.
TEST(PathSearchReference, TreeRootLiesBeyondTheGoal)
{
    MapGrid<uint8_t> map;
    map.Allocate(2 * PathSearcher::kTreeSpacing, PathSearcher::kTreeSpacing);
    std::fill(map.Data(), map.Data() + map.Count(), uint8_t{30});
    PathSearcher searcher;
    searcher.SetTreeThresholds(0, 0, 0);
    constexpr int32_t kMiddle = PathSearcher::kTreeSpacing / 2;
    const struct {
        PathCell from;
        PathCell to;
        int64_t trees;  // measured in all, after the search
    } cases[] = {
        {{20, kMiddle}, {200, kMiddle}, 1},
        {{20, kMiddle + 8}, {200, kMiddle + 3}, 1},
        {{380, kMiddle}, {200, kMiddle}, 2},
        {{380, kMiddle - 5}, {210, kMiddle - 1}, 2},
        // Along y, beyond the goal to the map's edge; along x, not crossed,
        // the goal's own square.
        {{140, 20}, {140, 200}, 3},
    };
    for (const auto& c : cases) {
        const PathRequest r = CellRequest(map, c.from, c.to);
        const RefOutcome plain = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
        PathPoints out;
        ASSERT_EQ(searcher.Search(map, r, out), kPathFound);
        EXPECT_EQ(searcher.GoalCost(), plain.goalCost) << c.from.x << "," << c.from.y;
        EXPECT_TRUE(searcher.UsedTree());
        EXPECT_EQ(searcher.TreesMeasured(), c.trees) << c.from.x << "," << c.from.y;
        PathSearcher plainSearcher;
        PathPoints plainOut;
        ASSERT_EQ(plainSearcher.Search(map, r, plainOut), kPathFound);
        EXPECT_FALSE(plainSearcher.UsedTree());
        EXPECT_LT(8 * searcher.Expansions(), plainSearcher.Expansions()) << c.from.x << "," << c.from.y;
    }
}

namespace {

bool CollapsedCell(const MapGrid<uint8_t>& map, int32_t x, int32_t y)
{
    return map.At(x, y) == kCostCollapsed;
}

int64_t MovePrice(uint8_t k, int64_t weight)
{
    return k == kCostImpassable ? 100000000 : k == kCostAvoid ? weight * 100000 : weight * k;
}

}  // namespace

// The distances to a root against the searcher's own moves, as the plain
// reference makes them: no move from a cell leads to a cell whose distance
// plus the move's price is below the cell's, and every cell with a distance
// but the root has a move that makes it up. Maps of open and collapsed
// country, pockets, avoided and impassable cells, roots anywhere.
TEST(PathSearchReference, DistancesToACellAreLeastCosts)
{
    DistanceBuckets queue;
    std::vector<int32_t> distances;
    int32_t reached = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SetRandomSeed(seed);
        const int32_t w = 3 + RandomInt(58);
        const int32_t h = 3 + RandomInt(58);
        const MapGrid<uint8_t> map = seed % 2 == 0 ? RandomCostMap(w, h) : PocketedMap(w + 7, h + 7);
        PathCell root = RandomCell(map);
        if (seed % 3 == 0 && CollapsedCell(map, root.x, root.y))
            root = {Snap(root.x), Snap(root.y)};
        DistancesToCell(map, root, distances, queue);
        const int32_t mh = map.SizeY();
        auto at = [&](int32_t x, int32_t y) { return distances[static_cast<size_t>(x) * static_cast<size_t>(mh) + static_cast<size_t>(y)]; };
        ASSERT_EQ(at(root.x, root.y), 0) << "seed " << seed;
        for (int32_t x = 0; x < map.SizeX(); ++x) {
            for (int32_t y = 0; y < mh; ++y) {
                // A collapsed cell is never stood on but as a search's start,
                // whose block is opened.
                if (CollapsedCell(map, x, y))
                    continue;
                const int32_t own = at(x, y);
                bool madeUp = own == 0 && x == root.x && y == root.y;
                for (const RefMove& m : Moves(map, x, y)) {
                    const uint8_t k = map.At(m.x, m.y);
                    const int32_t there = at(m.x, m.y);
                    if (k == kCostImpassable || there == kNoDistance)
                        continue;
                    const int64_t via = there + MovePrice(k, m.weight);
                    if (via >= 100000000)
                        continue;
                    ASSERT_NE(own, kNoDistance) << "seed " << seed << " cell " << x << "," << y;
                    ASSERT_LE(own, via) << "seed " << seed << " cell " << x << "," << y;
                    madeUp = madeUp || own == via;
                }
                ASSERT_TRUE(own == kNoDistance || madeUp) << "seed " << seed << " cell " << x << "," << y;
                reached += own != kNoDistance ? 1 : 0;
            }
        }
    }
    EXPECT_GT(reached, 100000);
}

namespace {

// Plain Dijkstra's search over every move of every cell but the collapsed
// ones, from the root along the moves reversed, with ordered containers.
std::vector<int32_t> ReferenceDistances(const MapGrid<uint8_t>& map, PathCell root)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    auto slot = [h](int32_t x, int32_t y) { return static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y); };
    std::vector<std::vector<std::pair<size_t, int64_t>>> into(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            if (CollapsedCell(map, x, y))
                continue;
            for (const RefMove& m : Moves(map, x, y))
                into[slot(m.x, m.y)].push_back({slot(x, y), MovePrice(map.At(m.x, m.y), m.weight)});
        }
    std::vector<int64_t> best(into.size(), INT64_MAX);
    std::set<std::pair<int64_t, size_t>> open;
    best[slot(root.x, root.y)] = 0;
    open.insert({0, slot(root.x, root.y)});
    while (!open.empty()) {
        const auto [d, at] = *open.begin();
        open.erase(open.begin());
        for (const auto& [from, price] : into[at]) {
            const int64_t via = d + price;
            if (via >= 100000000 || via >= best[from])
                continue;
            open.erase({best[from], from});
            best[from] = via;
            open.insert({via, from});
        }
    }
    std::vector<int32_t> out(best.size(), kNoDistance);
    for (size_t i = 0; i < best.size(); ++i)
        if (best[i] != INT64_MAX)
            out[i] = static_cast<int32_t>(best[i]);
    return out;
}

}  // namespace

// The distances to a root are plain Dijkstra's, cell for cell, whatever
// the map: open and collapsed country with blocks against the edges and
// blocks cut short by them, pockets, rivers and walls, avoided and
// impassable cells, maps a cell wide, roots on every kind of cell and on
// the edges; the scratch is reused from one map to the next.
TEST(PathSearchReference, DistancesToACellAreDijkstras)
{
    DistanceBuckets buckets;
    std::vector<int32_t> distances;
    int32_t reached = 0;
    int32_t avoided = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SetRandomSeed(seed);
        MapGrid<uint8_t> map;
        switch (seed % 4) {
        case 0: map = RandomCostMap(1 + RandomInt(70), 1 + RandomInt(70)); break;
        case 1: map = PocketedMap(10 + RandomInt(60), 10 + RandomInt(60)); break;
        case 2: map = AwkwardCountry(static_cast<int32_t>(seed % 3)); break;
        default: map = RandomCostMap(seed % 8 == 3 ? 1 : 40, seed % 8 == 3 ? 50 : 1); break;
        }
        std::vector<PathCell> roots;
        for (int32_t n = 0; n < 3; ++n)
            roots.push_back({RandomInt(map.SizeX()), RandomInt(map.SizeY())});
        roots.push_back({0, 0});
        roots.push_back({map.SizeX() - 1, RandomInt(map.SizeY())});
        for (PathCell root : roots) {
            if (CollapsedCell(map, root.x, root.y) && RandomInt(2) == 0)
                root = {Snap(root.x), Snap(root.y)};
            DistancesToCell(map, root, distances, buckets);
            const std::vector<int32_t> expected = ReferenceDistances(map, root);
            ASSERT_EQ(distances.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(distances[i], expected[i]) << "seed " << seed << " root " << root.x << "," << root.y << " cell "
                                                     << i / static_cast<size_t>(map.SizeY()) << ","
                                                     << i % static_cast<size_t>(map.SizeY());
                reached += expected[i] != kNoDistance ? 1 : 0;
                avoided += expected[i] >= 2000000 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(reached, 300000);
    EXPECT_GT(avoided, 1000);
}

// Searches that estimate from root distances on maps of every kind: starts
// and goals in collapsed blocks, which the search opens, beside each other
// and far apart, in pockets and beyond walls; from one tree a search and
// from two. Every route costs what Dijkstra's search finds, and most
// searches did use a tree. The estimate is not consistent round the opened
// blocks, so some searches reach closed cells more cheaply and expand them
// again. The second tree's distances raise the estimate where the first
// root lies off the way: the same searches expand fewer cells.
TEST(PathSearchReference, TreeEstimatesKeepRoutesCheapest)
{
    int64_t expanded[3] = {};
    int32_t withTwo = 0;
    for (const int32_t trees : {1, 2}) {
        PathSearcher searcher;
        searcher.SetTreeThresholds(0, 0, 0);
        searcher.SetTreesPerSearch(trees);
        std::vector<PathCell> trace;
        searcher.SetExpansionTrace(&trace);
        int32_t withTree = 0;
        int32_t expandedAgain = 0;
        int32_t searches = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SetRandomSeed(seed);
            MapGrid<uint8_t> map = seed % 3 == 0   ? AwkwardCountry(static_cast<int32_t>(seed % 4))
                                   : seed % 3 == 1 ? RandomCostMap(40 + RandomInt(80), 40 + RandomInt(80))
                                                   : PocketedMap(40 + RandomInt(60), 40 + RandomInt(60));
            for (int32_t n = 0; n < 10; ++n) {
                PathCell from = RandomCell(map);
                PathCell to = RandomCell(map);
                // Now and then ends in neighbouring blocks.
                if (n % 4 == 3)
                    to = {std::clamp(from.x + RandomInt(25) - 12, 1, map.SizeX() - 2),
                          std::clamp(from.y + RandomInt(25) - 12, 1, map.SizeY() - 2)};
                const PathRequest r = CellRequest(map, from, to);
                const RefOutcome plain = ReferenceSearch(map, r, PathSearcher::kPoolCapacity, PathPoints{}, RefEstimate::kNone);
                const MapGrid<uint8_t> before = map;
                PathPoints out;
                trace.clear();
                const PathSearchResult result = searcher.Search(map, r, out);
                ASSERT_EQ(result, plain.result) << "trees " << trees << " seed " << seed << " request " << n;
                ASSERT_EQ(searcher.GoalCost(), plain.goalCost) << "trees " << trees << " seed " << seed << " request " << n;
                ASSERT_TRUE(std::equal(map.Data(), map.Data() + map.Count(), before.Data())) << "seed " << seed;
                EXPECT_LE(searcher.TreesUsed(), trees);
                withTree += searcher.UsedTree() ? 1 : 0;
                withTwo += searcher.TreesUsed() == 2 ? 1 : 0;
                expanded[trees] += searcher.Expansions();
                std::sort(trace.begin(), trace.end(), [](PathCell a, PathCell b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
                expandedAgain += std::adjacent_find(trace.begin(), trace.end()) != trace.end() ? 1 : 0;
                ++searches;
            }
        }
        EXPECT_GT(withTree, searches / 2) << "trees " << trees;
        EXPECT_GT(expandedAgain, 0) << "trees " << trees;
    }
    EXPECT_GT(withTwo, 25);
    EXPECT_LT(expanded[2], expanded[1]);
}
