// The cost map builder against a plain one written cell by cell from the
// rules: every pass in its scan order, marks kept apart until their scan
// ends, the road edges as two separate rings, fires and minefields before
// the collapse. Random patchworks of every terrain type, grid sizes that
// are and are not multiples of a block, all classes, ground conditions,
// dates and sides, fires and minefields across the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "ai/cost_map.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"

namespace plain_cost_map {

using Grid = MapGrid<uint8_t>;

// How far the ground changes prices: 1 for wet, 2 for very muddy; 0, which any code not listed
// gives, leaves the table as it is.
int32_t Steps(int32_t ground)
{
    if (ground == 5 || ground == 8)
        return 2;
    if (ground == 3 || ground == 4 || ground == 6 || ground == 7)
        return 1;
    return 0;
}

// The cost of one cell before any pass. Classes 0 and 1 take the table's value whatever the
// ground; bocage is settled before the ground is looked at, so mud never changes it. Where a type
// has no rule for the present step, the table's value stands, as for a dirt road at step 1.
uint8_t TerrainPrice(int32_t t, int32_t c, const CostMapInputs& in)
{
    uint8_t cost = TerrainCost(t, c);
    if (c < 2)
        return cost;
    if (t == kTerrainBocage)
        return c == 2 && in.ownSide == 1 && in.date >= 4407 ? 80 : cost;
    const int32_t s = Steps(in.groundCondition);
    if (s == 0)
        return cost;
    const bool tracked = c == 2 || c == 3;
    if (t == kTerrainOpen)
        return s == 1 ? 18 : 28;
    if (t == kTerrainDirtRoad && s == 2)
        return 12;
    if (t == kTerrainTrees)
        return s == 1 ? (tracked ? 110 : 140) : (tracked ? 140 : 220);
    if (t == kTerrainHoleOpen || t == kTerrainField || t == kTerrainBrush)
        return s == 1 ? (tracked ? 28 : 45) : (tracked ? 45 : 80);
    if (t == kTerrainWireTrees && c == 2)
        return s == 1 ? 140 : 220;
    return cost;
}

// Calls f on the grid cells of the 3 x 3 neighbourhood; true when f is.
template <class F>
bool Near(const Grid& m, int32_t x, int32_t y, F f)
{
    // The cell itself is tested too, and cells outside the grid are skipped, so the map's border
    // alone never makes an edge.
    for (int32_t i = x - 1; i <= x + 1; ++i)
        for (int32_t j = y - 1; j <= y + 1; ++j)
            if (m.Contains(i, j) && f(i, j))
                return true;
    return false;
}

// Eleven cells a side, one more than a block: from (20, 0) it covers x 20 to 30 and y 0 to 10, cut
// at the grid. Only lower costs are raised, so a 255 stays impassable.
void RaiseArea(Grid& m, int32_t x0, int32_t y0)
{
    for (int32_t x = x0; x < x0 + 11; ++x)
        for (int32_t y = y0; y < y0 + 11; ++y)
            if (m.Contains(x, y) && m.At(x, y) < 254)
                m.At(x, y) = 254;
}

// Each pass works on what the one before left, so their order is part of the result: prices and
// deck edges, corners, margins, road edges, fires and minefields, collapse.
Grid Build(const MapGrid<uint16_t>& fine, int32_t c, const CostMapInputs& in)
{
    const int32_t w = fine.SizeX(), h = fine.SizeY();
    Grid m;
    m.Allocate(w, h);
    const auto type = [&](int32_t x, int32_t y) { return fine.At(x, y) >> 10; };
    for (int32_t x = w - 1; x >= 0; --x)
        for (int32_t y = h - 1; y >= 0; --y) {
            m.At(x, y) = TerrainPrice(type(x, y), c, in);
            // A deck cell (36 to 39) closes when a neighbour is neither deck nor approach. The
            // types come from fine, which this loop does not write, so the closing of one cell
            // cannot close the next.
            if (type(x, y) >= 36 && type(x, y) <= 39 &&
                Near(m, x, y, [&](int32_t i, int32_t j) { return type(i, j) < 36 || type(i, j) > 44; }))
                m.At(x, y) = 255;
        }
    std::vector<std::pair<int32_t, int32_t>> marks;
    const auto wall = [&](int32_t x, int32_t y) { return m.Contains(x, y) && m.At(x, y) == 255; };
    // Closes diagonal gaps: with walls at (4, 2) and (3, 3), the cells (3, 2) and (4, 3) each have
    // a wall beside them on both axes. Writing them during the scan would make them walls for
    // cells still to come.
    for (int32_t x = w - 1; x >= 0; --x)
        for (int32_t y = h - 1; y >= 0; --y)
            if (m.At(x, y) != 255 && (wall(x - 1, y) || wall(x + 1, y)) && (wall(x, y - 1) || wall(x, y + 1)))
                marks.emplace_back(x, y);
    for (const auto& [x, y] : marks)
        m.At(x, y) = 255;
    // Needs no marks: it writes 220 and looks for 255, so a margin cannot spread. It follows the
    // corner pass so that closed corners get a margin too.
    for (int32_t x = w - 1; x >= 0; --x)
        for (int32_t y = h - 1; y >= 0; --y)
            if (m.At(x, y) == 255)
                for (int32_t i = x - 1; i <= x + 1; ++i)
                    for (int32_t j = y - 1; j <= y + 1; ++j)
                        if (m.Contains(i, j) && m.At(i, j) < 220)
                            m.At(i, j) = 220;
    if (c >= 2) {
        // The threshold follows the dirt road's price, which is 12 at step 2 and would otherwise
        // not count as road.
        const int32_t t = Steps(in.groundCondition) == 2 ? 12 : 10;
        // The 18 written by the first ring is above t, so the second scan sees it as roadside and
        // takes the next cells in. A road four cells wide goes from 10 10 10 10 to 18 10 10 18 and
        // then to 18 18 18 18.
        for (int ring = 0; ring < 2; ++ring) {
            marks.clear();
            for (int32_t x = w - 1; x >= 0; --x)
                for (int32_t y = h - 1; y >= 0; --y)
                    if (m.At(x, y) <= t && Near(m, x, y, [&](int32_t i, int32_t j) { return m.At(i, j) > t; }))
                        marks.emplace_back(x, y);
            // Written at once, an 18 would turn its neighbour into an edge and one scan could eat
            // the whole road.
            for (const auto& [x, y] : marks)
                m.At(x, y) = 18;
        }
    }
    if (in.fire != nullptr)
        for (int32_t i = in.fire->SizeX() - 1; i >= 0; --i)
            for (int32_t j = in.fire->SizeY() - 1; j >= 0; --j)
                if (in.fire->At(i, j) != 0)
                    RaiseArea(m, 10 * i, 10 * j);
    for (const MinefieldRecord& f : in.minefields) {
        const bool felt = (f.subtype == 4 && c <= 1) || ((f.subtype == 5 || f.subtype == 6) && c >= 2);
        // A sideByte of 0 belongs to side 1, so the comparison is true for one's own field; the
        // other side's counts only from spotted level 2.
        const bool known = (f.sideByte == 0) == (in.ownSide == 1) || f.spottedLevel >= 2;
        // Ten back from the field's position, at two per cell: x 30 gives cell 10, and x 9 gives
        // -0.5, which truncates to 0.
        if (felt && known)
            RaiseArea(m, TruncateToInt32((static_cast<double>(f.x) - 10.0) * 0.5),
                      TruncateToInt32((static_cast<double>(f.y) - 10.0) * 0.5));
    }
    // Comes last so that a fire or minefield reaching into a block keeps it from collapsing. Only
    // whole blocks are taken: with w 37 they start at 20, 10 and 0, and with w 9 the loop does not
    // run.
    for (int32_t bx = (w / 10 - 1) * 10; bx >= 0; bx -= 10)
        for (int32_t by = (h / 10 - 1) * 10; by >= 0; by -= 10) {
            const uint8_t v = m.At(bx + 1, by + 1);
            bool uniform = v < 128;
            for (int32_t i = 0; i < 10; ++i)
                for (int32_t j = 0; j < 10; ++j)
                    uniform = uniform && m.At(bx + i, by + j) == v;
            if (!uniform)
                continue;
            for (int32_t i = 0; i < 10; ++i)
                for (int32_t j = 0; j < 10; ++j)
                    m.At(bx + i, by + j) = 5;
            for (int32_t i : {2, 7})
                for (int32_t j : {2, 7})
                    m.At(bx + i, by + j) = v;
        }
    return m;
}

// A patchwork: a ground type, rectangles of other types (roads wide and
// narrow, water, bridge decks with their approaches, woods, buildings),
// then scattered single cells of any type, the unknown ones included.
MapGrid<uint16_t> Patchwork(int32_t w, int32_t h)
{
    static const int32_t kPatches[] = {
        kTerrainOpen,  kTerrainDirtRoad, kTerrainPavedRoad, kTerrainPaved,     kTerrainField, kTerrainTrees,
        kTerrainWater, kTerrainBridge,   kTerrainBridge + 3, kTerrainBridgeApproach, kTerrainBocage,
        kTerrainWoods, kTerrainHoleOpen, kTerrainWireTrees,  kTerrainLightBuilding,  kTerrainBrush,
    };
    constexpr int32_t kPatchKinds = static_cast<int32_t>(std::size(kPatches));
    MapGrid<uint16_t> fine;
    fine.Allocate(w, h);
    const int32_t ground = kPatches[RandomInt(kPatchKinds)];
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            fine.At(x, y) = static_cast<uint16_t>(ground << 10);
    const int32_t patches = RandomInt(12);
    for (int32_t n = 0; n < patches; ++n) {
        const int32_t type = kPatches[RandomInt(kPatchKinds)];
        const int32_t x0 = RandomInt(w);
        const int32_t y0 = RandomInt(h);
        const int32_t dx = 1 + RandomInt(14);
        const int32_t dy = 1 + RandomInt(14);
        // The low ten bits get a varying value that the prices must ignore; the remainder by 1024
        // keeps it out of the type bits.
        for (int32_t x = x0; x < std::min(w, x0 + dx); ++x)
            for (int32_t y = y0; y < std::min(h, y0 + dy); ++y)
                fine.At(x, y) = static_cast<uint16_t>(type << 10 | (x + y) % 1024);
    }
    const int32_t specks = RandomInt(w * h / 40 + 2);
    for (int32_t n = 0; n < specks; ++n) {
        const int32_t x = RandomInt(w);
        const int32_t y = RandomInt(h);
        const int32_t type = RandomInt(64);
        fine.At(x, y) = static_cast<uint16_t>(type << 10);
    }
    return fine;
}

std::string FirstDifference(const Grid& a, const Grid& b)
{
    for (int32_t x = 0; x < a.SizeX(); ++x)
        for (int32_t y = 0; y < a.SizeY(); ++y)
            if (a.At(x, y) != b.At(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.At(x, y)) +
                       " against " + std::to_string(b.At(x, y));
    return "";
}

TEST(CostMapReference, BuilderGivesThePlainPassesBytes)
{
    struct Size {
        int32_t w;
        int32_t h;
    };
    // Columns shorter than, as long as and longer than a run of 16 bytes
    // the passes take at once, with and without a remainder.
    const Size sizes[] = {{1, 1},  {1, 23},  {19, 1},  {2, 3},   {10, 10}, {20, 30},
                          {37, 24}, {60, 61}, {4, 16}, {3, 17}, {12, 15}, {9, 50}};
    SetRandomSeed(160);
    for (const Size& size : sizes) {
        for (int32_t round = 0; round < 6; ++round) {
            const MapGrid<uint16_t> fine = Patchwork(size.w, size.h);
            MapGrid<uint8_t> fire;
            // The extra coarse cell covers a remainder; for a width of 20 it starts at 20, beyond
            // the grid, and a fire there is cut away entirely.
            fire.Allocate(size.w / 10 + 1, size.h / 10 + 1);
            const int32_t fires = RandomInt(3);
            for (int32_t n = 0; n < fires; ++n) {
                const int32_t x = RandomInt(fire.SizeX());
                const int32_t y = RandomInt(fire.SizeY());
                fire.At(x, y) = 1;
            }
            std::vector<MinefieldRecord> fields(static_cast<size_t>(RandomInt(4)));
            for (MinefieldRecord& f : fields) {
                f.subtype = 4 + RandomInt(3);
                f.sideByte = RandomInt(2);
                f.spottedLevel = RandomInt(3);
                // Beyond every edge now and then: the area is cut at the grid.
                f.x = RandomFloat(2.0f * static_cast<float>(size.w) + 40.0f) - 20.0f;
                f.y = RandomFloat(2.0f * static_cast<float>(size.h) + 40.0f) - 20.0f;
            }
            for (int32_t c = 0; c < kMovementClassCount; ++c) {
                // One condition for each of the steps 0, 1 and 2.
                for (int32_t ground : {0, 4, 8}) {
                    CostMapInputs in;
                    in.fine = &fine;
                    in.fire = round % 2 == 0 ? &fire : nullptr;
                    in.groundCondition = ground;
                    in.ownSide = RandomInt(2);
                    in.date = RandomInt(2) == 0 ? 4406 : 4407;
                    in.minefields = fields;
                    Grid fast;
                    fast.Allocate(size.w, size.h);
                    ComputeCostMap(fast, c, in);
                    const std::string diff = FirstDifference(fast, Build(fine, c, in));
                    ASSERT_EQ(diff, "") << size.w << " x " << size.h << " round " << round << " class " << c
                                        << " ground " << ground;
                }
            }
        }
    }
}

}  // namespace plain_cost_map
