// pathmap: draws a generated map's cost map of one movement class as a PGM
// picture, one pixel per fine cell with the map's top (largest y) at the
// top, and a route searched over it in white.
//
//   pathmap OUT.pgm [--cells N] [--seed S] [--class C] [--date YYMM]
//                   [--own 0|1] [--route SX SY GX GY]
//
// Cheap cells are light grey, dear ones dark; collapsed cells a shade darker
// than the cheapest, cells to avoid (254) nearly black, impassable ones (255)
// black.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/cost_map.h"
#include "ai/path_search.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "mapgen/loaded_random_map.h"

namespace {

// The defaults apply to options not given; only `out` has to come from the command line. `from`
// and `to` are in map units, two to a fine cell.
struct Options {
    const char* out = nullptr;
    int32_t cells = 100;
    uint32_t seed = 1944;
    int32_t movementClass = 2;
    int32_t date = 4407;
    int32_t ownSide = 1;
    bool route = false;
    float from[2] = {};
    float to[2] = {};
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Tells whether n more arguments follow. An option short of its values matches no branch
        // and, since it starts with a dash, ends in the refusal below.
        auto next = [&](int n) { return i + n < argc; };
        if (a == "--cells" && next(1))
            o.cells = std::atoi(argv[++i]);
        else if (a == "--seed" && next(1))
            o.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--class" && next(1))
            o.movementClass = std::atoi(argv[++i]);
        else if (a == "--date" && next(1))
            o.date = std::atoi(argv[++i]);
        else if (a == "--own" && next(1))
            o.ownSide = std::atoi(argv[++i]) != 0 ? 1 : 0;
        else if (a == "--route" && next(4)) {
            // The four values are taken by position, so negative coordinates are not mistaken for
            // options.
            o.route = true;
            o.from[0] = std::strtof(argv[++i], nullptr);
            o.from[1] = std::strtof(argv[++i], nullptr);
            o.to[0] = std::strtof(argv[++i], nullptr);
            o.to[1] = std::strtof(argv[++i], nullptr);
        } else if (a[0] != '-' && o.out == nullptr)
            o.out = argv[i];
        else
            return false;
    }
    // Checked once after parsing, so the order of options does not matter. atoi gives 0 for text
    // without a number, which the lower bound on cells refuses.
    return o.out != nullptr && o.cells >= 1 && o.cells <= 250 && o.movementClass >= 0 &&
           o.movementClass < kMovementClassCount;
}

// A generated map, loaded the way a saved one is.
uint8_t Shade(uint8_t cost)
{
    // The special costs must be picked out before the clamp below, which would turn 254 and 255
    // into 220 and draw them as an ordinary dear cell.
    if (cost == kCostImpassable)
        return 0;
    if (cost == kCostAvoid)
        return 15;
    if (cost == kCostCollapsed)
        return 190;
    // Runs from 200 at cost 10 down to 50 at cost 220; cost 115 gives 200 - 105 * 150 / 210 = 125.
    // White, 255, is thus left to the route.
    return static_cast<uint8_t>(200 - (std::clamp<int32_t>(cost, 10, 220) - 10) * 150 / 210);
}

// The route from its start through its points, in fine cells.
void DrawRoute(std::vector<uint8_t>& pixels, int32_t w, int32_t h, const float from[2], const PathPoints& points)
{
    // Two map units make one pixel, and rows count down from the top. With h = 100 the point (10,
    // 6) becomes x 5, y 3 and lands in row 96. Pixels outside the picture are dropped.
    auto plot = [&](float wx, float wy) {
        const int32_t x = static_cast<int32_t>(std::lround(wx * 0.5f));
        const int32_t y = static_cast<int32_t>(std::lround(wy * 0.5f));
        if (x >= 0 && y >= 0 && x < w && y < h)
            pixels[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 255;
    };
    float px = from[0];
    float py = from[1];
    for (int32_t i = 0; i < points.count; ++i) {
        const float dx = points.x[i] - px;
        const float dy = points.y[i] - py;
        // One step per unit of the larger difference, rounded up, moves at most half a pixel along
        // each axis, so the line has no gaps: 7.2 by 3 takes 8 steps of 0.9 by 0.375. The minimum
        // of 1 avoids dividing by zero when a point repeats.
        const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
        for (int32_t s = 0; s <= steps; ++s)
            plot(px + dx * static_cast<float>(s) / static_cast<float>(steps),
                 py + dy * static_cast<float>(s) / static_cast<float>(steps));
        px = points.x[i];
        py = points.y[i];
    }
}

}  // namespace

// Builds the map and its costs, shades them, lays the route on top and writes the picture last.
// Returns 2 for bad arguments and 1 when the map or the file fails; a route that is not found
// still leaves a picture and returns 0.
int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: pathmap OUT.pgm [--cells 1..250] [--seed S] [--class 0..4] [--date YYMM] [--own 0|1]"
                     " [--route SX SY GX GY]\n");
        return 2;
    }
    std::unique_ptr<BattleMap> map = LoadedRandomMap(o.cells, o.seed);
    if (map == nullptr) {
        std::fprintf(stderr, "pathmap: the map was not built\n");
        return 1;
    }
    // Must come before the cost grid is read for shading and searching.
    BuildCostMaps(*map, o.ownSide, o.movementClass, o.date, {});
    MapGrid<uint8_t>& cost = *map->PathCostMaps().Map(o.movementClass);
    const int32_t w = cost.SizeX();
    const int32_t h = cost.SizeY();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The picture's first row is the map's largest y, the same flip as in DrawRoute, so the two
    // line up.
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            pixels[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                Shade(cost.At(x, y));

    if (o.route) {
        PathRequest request;
        request.sizeX = map->SizeX();
        request.sizeY = map->SizeY();
        request.startX = o.from[0];
        request.startY = o.from[1];
        request.goalX = o.to[0];
        request.goalY = o.to[1];
        PathSearcher& searcher = SharedPathSearcher();
        PathPoints points;
        const PathSearchResult result = searcher.Search(cost, request, points);
        // Indexed by the search result, so the order of the texts must follow the values of
        // PathSearchResult.
        static const char* const kResults[] = {"no path", "out of nodes", "found"};
        std::printf("%s: %d points, cost %d, %lld cells expanded, %d nodes\n", kResults[result], points.count,
                    searcher.GoalCost(), static_cast<long long>(searcher.Expansions()), searcher.NodesUsed());
        if (result == kPathFound)
            DrawRoute(pixels, w, h, o.from, points);
    }

    // Binary mode keeps pixel bytes equal to a newline from being translated on platforms that do
    // so.
    FILE* f = std::fopen(o.out, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "pathmap: cannot write %s\n", o.out);
        return 1;
    }
    // The header gives the binary grey format, the width and height, and 255 as white; the pixels
    // follow as one byte each.
    std::fprintf(f, "P5\n%d %d\n255\n", w, h);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // can also report buffered data that failed to reach the disk.
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "pathmap: cannot write %s\n", o.out);
        return 1;
    }
    return 0;
}
