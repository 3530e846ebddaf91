#include "ai/cost_map.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/terrain_type.h"

namespace {

constexpr int32_t kTerrainTypes = 45;

// Price of entering a fine cell, per terrain type and movement class.
//   class:  0    1    2    3    4       type  word
constexpr uint8_t kTerrainCosts[kTerrainTypes][kMovementClassCount] = {
    {80, 80, 12, 12, 12},         // 0   terrain clair
    {28, 28, 18, 18, 28},         // 1   cratere / trou individuel
    {10, 10, 220, 220, 220},      // 2   cratere / trou individuel
    {10, 10, 255, 255, 255},      // 3   cratere / trou individuel
    {140, 255, 255, 255, 255},    // 4   barrage
    {220, 255, 18, 255, 255},     // 5   barbeles
    {220, 255, 80, 255, 255},     // 6   barbeles
    {220, 255, 255, 255, 255},    // 7   barbeles
    {80, 80, 10, 10, 10},         // 8   route
    {80, 80, 10, 10, 10},         // 9   route
    {110, 110, 110, 110, 110},    // 10  rails
    {80, 80, 10, 10, 10},         // 11  paves
    {140, 255, 255, 255, 255},    // 12  marais
    {18, 18, 45, 45, 80},         // 13  arbres
    {10, 10, 255, 255, 255},      // 14  bois
    {10, 10, 255, 255, 255},      // 15  foret
    {28, 28, 18, 18, 28},         // 16  champ cultive
    {28, 28, 18, 18, 28},         // 17  broussailles
    {18, 18, 255, 255, 255},      // 18  terr. accidente
    {18, 255, 255, 255, 255},     // 19  gravats
    {110, 110, 255, 255, 255},    // 20  pente
    {18, 18, 255, 255, 255},      // 21  arbres en pente
    {18, 18, 255, 255, 255},      // 22  bois en pente
    {18, 18, 255, 255, 255},      // 23  foret en pente
    {255, 255, 255, 255, 255},    // 24  falaise
    {255, 255, 255, 255, 255},    // 25  eau
    {220, 255, 255, 255, 255},    // 26  gue
    {110, 110, 255, 255, 255},    // 27  glace
    {220, 255, 255, 255, 255},    // 28  bocage
    {140, 255, 80, 255, 255},     // 29  mur
    {140, 255, 80, 80, 255},      // 30  haie
    {12, 255, 255, 255, 255},     // 31  batiment leger
    {10, 255, 255, 255, 255},     // 32  batiment lourd
    {12, 255, 255, 255, 255},     // 33  batiment leger / etage superieur
    {10, 255, 255, 255, 255},     // 34  batiment lourd / etage superieur
    {255, 255, 255, 255, 255},    // 35  batiment lourd
    {80, 80, 10, 10, 10},         // 36  pont
    {80, 80, 10, 10, 10},         // 37  pont
    {80, 80, 10, 10, 10},         // 38  pont
    {80, 80, 10, 10, 10},         // 39  pont
    {80, 80, 10, 10, 10},         // 40  pont
    {80, 80, 10, 10, 10},         // 41  pont
    {80, 80, 10, 10, 10},         // 42  pont
    {255, 255, 255, 255, 255},    // 43  pont detruit
    {255, 255, 255, 255, 255},    // 44  pont detruit
};
static_assert(kTerrainTypes == kTerrainDestroyedBridge + 2);

constexpr int32_t kBocageOpenDate = 4407;  // Allied tanks cut through from July 1944
constexpr uint8_t kRoadEdgeCost = 18;
constexpr uint8_t kMarginCost = 220;
constexpr uint8_t kCollapseLimit = 128;  // dear blocks stay cell by cell
constexpr int32_t kAreaSize = 11;  // fine cells a fire or a minefield covers per axis

// The kept cells of a collapsed block, as offsets from its origin.
constexpr int32_t kKeptOffsets[2] = {2, 7};

int32_t TerrainTypeOf(uint16_t fineWord)
{
    return fineWord >> 10;
}

// How much the ground condition slows vehicles: 0, 1 or 2 steps.
int32_t GroundSteps(int32_t groundCondition)
{
    switch (groundCondition) {
    case 3:
    case 4:
    case 6:
    case 7:
        return 1;
    case 5:
    case 8:
        return 2;
    default:
        return 0;
    }
}

// A vehicle class's price after the ground adjustment (steps 1 or 2).
uint8_t SoftGroundCost(int32_t type, int32_t movementClass, int32_t steps, uint8_t cost)
{
    const bool two = steps == 2;
    const bool tracked = movementClass != 4;  // classes 2 and 3
    switch (type) {
    case kTerrainOpen:
        return two ? 28 : 18;
    case kTerrainDirtRoad:
        return two ? 12 : cost;
    case kTerrainTrees:
        return tracked ? (two ? 140 : 110) : (two ? 220 : 140);
    case kTerrainHoleOpen:
    case kTerrainField:
    case kTerrainBrush:
        return tracked ? (two ? 45 : 28) : (two ? 80 : 45);
    case kTerrainWireTrees:
        return movementClass == 2 ? (two ? 220 : 140) : cost;
    default:
        return cost;
    }
}

bool IsBridgeDeck(int32_t type)
{
    return type >= kTerrainBridge && type <= kTerrainBridge + 3;
}

// Calls f(x, y) for the grid cells of the 3 x 3 neighbourhood of (x, y).
template <class F>
bool AnyNeighbour(int32_t x, int32_t y, int32_t w, int32_t h, F f)
{
    const int32_t x0 = std::max(x - 1, 0);
    const int32_t x1 = std::min(x + 1, w - 1);
    const int32_t y0 = std::max(y - 1, 0);
    const int32_t y1 = std::min(y + 1, h - 1);
    for (int32_t i = x0; i <= x1; ++i)
        for (int32_t j = y0; j <= y1; ++j)
            if (f(i, j))
                return true;
    return false;
}

// Each 0/1 byte as 0x00/0xff, to select bytes without a branch.
inline uint8_t AllBits(uint8_t flag)
{
    return static_cast<uint8_t>(0u - flag);
}

// Sixteen bytes of a column at once: the passes are byte for byte the same
// rule over runs of a column, and a map holds a million bytes a class. A
// comparison gives 0xff or 0x00 per byte.
using Lanes = uint8_t __attribute__((vector_size(16)));
constexpr int32_t kLanes = static_cast<int32_t>(sizeof(Lanes));

inline Lanes Load(const uint8_t* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(uint8_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

inline Lanes Splat(uint8_t b) { return Lanes{} + b; }

// 0xff where the byte is a wall.
inline Lanes Walls(Lanes v) { return reinterpret_cast<Lanes>(v == Splat(kCostImpassable)); }

inline Lanes Larger(Lanes a, Lanes b)
{
    const Lanes bigger = reinterpret_cast<Lanes>(b > a);
    return a ^ ((a ^ b) & bigger);
}

// The passes read each column (x) of the map as a run of bytes over y.
// Scratch columns carry pad bytes at both ends (never a wall, never dear),
// so the first and the last rows need no bounds test; a column beyond the
// grid's edge is a column of pads.
class Columns {
public:
    Columns(int32_t h, int32_t pad, int32_t count)
        : pad_(pad), stride_(static_cast<size_t>(h) + 2 * static_cast<size_t>(pad)),
          bytes_(stride_ * static_cast<size_t>(count + 1), 0)
    {
    }
    // The first row of scratch column k; rows -pad..h-1+pad are readable.
    uint8_t* Row0(int32_t k) { return bytes_.data() + stride_ * static_cast<size_t>(k + 1) + static_cast<size_t>(pad_); }
    // Rows of a column beyond the grid.
    const uint8_t* Outside() const { return bytes_.data() + pad_; }

private:
    int32_t pad_;
    size_t stride_;
    std::vector<uint8_t> bytes_;
};

// Raises the cells of [xa, xb) x [ya, yb), inside the grid, to 254. A
// collapsed block the area reaches is first opened again (every cell back
// to the block's common cost): marks then give what they would have given
// before the collapse, and the block would not have collapsed.
void MarkAvoidArea(MapGrid<uint8_t>& map, int32_t x0, int32_t y0)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    const int32_t xa = std::max(x0, 0);
    const int32_t xb = std::min(x0 + kAreaSize, w);
    const int32_t ya = std::max(y0, 0);
    const int32_t yb = std::min(y0 + kAreaSize, h);
    if (xa >= xb || ya >= yb)
        return;
    // Only whole blocks collapse; no terrain price is 5, so cell (1, 1)
    // tells a collapsed block.
    for (int32_t bx = xa - xa % kCostBlock; bx < xb && bx + kCostBlock <= w; bx += kCostBlock) {
        for (int32_t by = ya - ya % kCostBlock; by < yb && by + kCostBlock <= h; by += kCostBlock) {
            if (map.At(bx + 1, by + 1) != kCostCollapsed)
                continue;
            const uint8_t v = map.At(bx + kKeptOffsets[0], by + kKeptOffsets[0]);
            for (int32_t i = 0; i < kCostBlock; ++i)
                std::memset(&map.At(bx + i, by), v, kCostBlock);
        }
    }
    for (int32_t x = xa; x < xb; ++x) {
        uint8_t* column = &map.At(x, 0);
        for (int32_t y = ya; y < yb; ++y)
            column[y] = std::max(column[y], kCostAvoid);
    }
}

// Only the inner cells of a bridge deck stay open.
void CloseDeckEdges(const MapGrid<uint16_t>& fine, int32_t x, uint8_t* out)
{
    const int32_t w = fine.SizeX();
    const int32_t h = fine.SizeY();
    const uint16_t* types = &fine.At(x, 0);
    for (int32_t y = 0; y < h; ++y)
        if (IsBridgeDeck(TerrainTypeOf(types[y])) && AnyNeighbour(x, y, w, h, [&](int32_t i, int32_t j) {
                return !IsBridgeType(TerrainTypeOf(fine.At(i, j)));
            }))
            out[y] = kCostImpassable;
}

void TerrainPass(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& in)
{
    const MapGrid<uint16_t>& fine = *in.fine;
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    // Every type's price under the battle's conditions, then one look-up a
    // cell; bit 8 flags a deck type, so that only columns holding a deck
    // look at neighbours.
    const int32_t steps = GroundSteps(in.groundCondition);
    constexpr uint16_t kDeckFlag = 0x100;
    uint16_t entries[64];
    for (int32_t type = 0; type < 64; ++type) {
        uint8_t cost = TerrainCost(type, movementClass);
        if (movementClass >= 2) {
            if (type == kTerrainBocage) {
                if (movementClass == 2 && in.ownSide == 1 && in.date >= kBocageOpenDate)
                    cost = 80;
            } else if (steps != 0) {
                cost = SoftGroundCost(type, movementClass, steps, cost);
            }
        }
        entries[type] = static_cast<uint16_t>(cost | (IsBridgeDeck(type) ? kDeckFlag : 0));
    }
    // Two cells a look-up: both prices, and the deck flags of both above.
    constexpr uint32_t kPairDeckFlag = 1u << 16;
    std::vector<uint32_t> pairs(64 * 64);
    for (int32_t second = 0; second < 64; ++second) {
        for (int32_t first = 0; first < 64; ++first) {
            const uint16_t a = entries[first];
            const uint16_t b = entries[second];
            pairs[static_cast<size_t>(second * 64 + first)] = static_cast<uint32_t>(a & 0xff) |
                                                              static_cast<uint32_t>(b & 0xff) << 8 |
                                                              (((a | b) & kDeckFlag) != 0 ? kPairDeckFlag : 0u);
        }
    }
    const auto pairOf = [&](uint32_t twoWords) {
        return pairs[(twoWords >> 10 & 0x3fu) | (twoWords >> 20 & 0xfc0u)];
    };
    for (int32_t x = 0; x < w; ++x) {
        const uint16_t* types = &fine.At(x, 0);
        uint8_t* out = &map.At(x, 0);
        uint32_t flags = 0;
        int32_t y = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Four words read and four prices written at once.
            const auto takeFour = [&](uint64_t words, int32_t at) {
                const uint32_t low = pairOf(static_cast<uint32_t>(words));
                const uint32_t high = pairOf(static_cast<uint32_t>(words >> 32));
                flags |= low | high;
                const uint32_t prices = (low & 0xffffu) | high << 16;
                std::memcpy(out + at, &prices, sizeof prices);
            };
            // Most runs of eight cells are of one type: one look-up serves
            // them all.
            constexpr uint64_t kTypeBits = 0xfc00fc00fc00fc00ull;
            constexpr uint64_t kEveryWord = 0x0001000100010001ull;
            for (; y + 7 < h; y += 8) {
                uint64_t words[2];
                std::memcpy(words, types + y, sizeof words);
                const uint64_t first = (words[0] & 0xfc00u) * kEveryWord;
                if (((words[0] & kTypeBits) ^ first) == 0 && ((words[1] & kTypeBits) ^ first) == 0) {
                    const uint16_t entry = entries[TerrainTypeOf(static_cast<uint16_t>(words[0]))];
                    flags |= (entry & kDeckFlag) != 0 ? kPairDeckFlag : 0u;
                    const uint64_t prices = static_cast<uint64_t>(entry & 0xffu) * 0x0101010101010101ull;
                    std::memcpy(out + y, &prices, sizeof prices);
                } else {
                    takeFour(words[0], y);
                    takeFour(words[1], y + 4);
                }
            }
            for (; y + 3 < h; y += 4) {
                uint64_t words;
                std::memcpy(&words, types + y, sizeof words);
                takeFour(words, y);
            }
        }
        for (; y < h; ++y) {
            const uint16_t entry = entries[TerrainTypeOf(types[y])];
            flags |= (entry & kDeckFlag) != 0 ? kPairDeckFlag : 0u;
            out[y] = static_cast<uint8_t>(entry);
        }
        if ((flags & kPairDeckFlag) != 0)
            CloseDeckEdges(fine, x, out);
    }
}

// Column x's corners from the bytes of x - 1 and x as they were before
// the pass (marks do not count during it) and of x + 1, not reached yet.
void CornerColumn(uint8_t* __restrict out, const uint8_t* __restrict self, const uint8_t* __restrict left,
                  const uint8_t* __restrict right, int32_t h)
{
    int32_t y = 0;
    for (; y + kLanes <= h; y += kLanes) {
        const Lanes alongX = Walls(Load(left + y)) | Walls(Load(right + y));
        const Lanes alongY = Walls(Load(self + y - 1)) | Walls(Load(self + y + 1));
        Store(out + y, Load(self + y) | (alongX & alongY));
    }
    for (; y < h; ++y) {
        const uint8_t alongX = static_cast<uint8_t>((left[y] == kCostImpassable) | (right[y] == kCostImpassable));
        const uint8_t alongY =
            static_cast<uint8_t>((self[y - 1] == kCostImpassable) | (self[y + 1] == kCostImpassable));
        out[y] = static_cast<uint8_t>(self[y] | AllBits(alongX & alongY));
    }
}

// A cell with impassable neighbours on both axes is a corner that a
// diagonal step would cut.
void CornerPass(MapGrid<uint8_t>& map)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    Columns scratch(h, 1, 2);
    uint8_t* before = scratch.Row0(0);
    uint8_t* self = scratch.Row0(1);
    for (int32_t x = 0; x < w; ++x) {
        uint8_t* column = &map.At(x, 0);
        std::memcpy(self, column, static_cast<size_t>(h));
        CornerColumn(column, self, x > 0 ? before : scratch.Outside(), x + 1 < w ? column + h : scratch.Outside(), h);
        std::swap(before, self);
    }
}

void MarginColumn(uint8_t* __restrict column, uint8_t* __restrict near, const uint8_t* __restrict left,
                  const uint8_t* __restrict right, int32_t h)
{
    // near is 0xff where a wall is across or at the cell, else 0, as its
    // pad bytes are.
    int32_t y = 0;
    for (; y + kLanes <= h; y += kLanes)
        Store(near + y, Walls(Load(left + y)) | Walls(Load(column + y)) | Walls(Load(right + y)));
    for (; y < h; ++y)
        near[y] = AllBits(static_cast<uint8_t>((left[y] == kCostImpassable) | (column[y] == kCostImpassable) |
                                               (right[y] == kCostImpassable)));
    const Lanes margin = Splat(kMarginCost);
    for (y = 0; y + kLanes <= h; y += kLanes) {
        const Lanes beside = Load(near + y - 1) | Load(near + y) | Load(near + y + 1);
        Store(column + y, Larger(Load(column + y), beside & margin));
    }
    for (; y < h; ++y) {
        const uint8_t beside = static_cast<uint8_t>((near[y - 1] | near[y] | near[y + 1]) & kMarginCost);
        column[y] = std::max(column[y], beside);
    }
}

void MarginPass(MapGrid<uint8_t>& map)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    // Raising cells to 220 makes no new 255, so the columns' walls can be
    // read as the pass goes.
    Columns scratch(h, 1, 1);
    for (int32_t x = 0; x < w; ++x) {
        uint8_t* column = &map.At(x, 0);
        MarginColumn(column, scratch.Row0(0), x > 0 ? column - h : scratch.Outside(),
                     x + 1 < w ? column + h : scratch.Outside(), h);
    }
}

// Two rings along each edge of a cheap road cost 18, so that vehicles keep
// to its middle. The second ring is what the first ring's marks reach, so
// together: a cheap cell with a dear one at most two steps away on both
// axes becomes 18.
// A byte threshold keeps the comparisons on bytes.
void RoadEdgePass(MapGrid<uint8_t>& map, uint8_t threshold)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    constexpr int32_t kReach = 2;
    constexpr int32_t kWindow = 2 * kReach + 1;
    // Whether each cell of the columns x - 2 .. x + 2 was dear before the
    // pass; a column's flags are taken before the column is marked.
    Columns scratch(h, kReach, kWindow + 1);
    uint8_t* window[kWindow];
    for (int32_t k = 0; k < kWindow; ++k)
        window[k] = scratch.Row0(k);
    uint8_t* nearby = scratch.Row0(kWindow);
    // Flags and sums are 0x00 or 0xff per byte.
    const Lanes limit = Splat(threshold);
    const Lanes edgeCost = Splat(kRoadEdgeCost);
    const auto takeDear = [&](uint8_t* dear, int32_t x) {
        if (x >= w) {
            std::memset(dear, 0, static_cast<size_t>(h));
            return;
        }
        const uint8_t* column = &map.At(x, 0);
        int32_t y = 0;
        for (; y + kLanes <= h; y += kLanes)
            Store(dear + y, reinterpret_cast<Lanes>(Load(column + y) > limit));
        for (; y < h; ++y)
            dear[y] = AllBits(static_cast<uint8_t>(column[y] > threshold));
    };
    for (int32_t k = kReach; k < kWindow; ++k)
        takeDear(window[k], k - kReach);
    for (int32_t x = 0; x < w; ++x) {
        uint8_t* __restrict column = &map.At(x, 0);
        uint8_t* __restrict across = nearby;
        const uint8_t* __restrict d0 = window[0] - kReach;
        const uint8_t* __restrict d1 = window[1] - kReach;
        const uint8_t* __restrict d2 = window[2] - kReach;
        const uint8_t* __restrict d3 = window[3] - kReach;
        const uint8_t* __restrict d4 = window[4] - kReach;
        const int32_t rows = h + 2 * kReach;
        int32_t y = 0;
        for (; y + kLanes <= rows; y += kLanes)
            Store(across + y - kReach,
                  Load(d0 + y) | Load(d1 + y) | Load(d2 + y) | Load(d3 + y) | Load(d4 + y));
        for (; y < rows; ++y)
            across[y - kReach] = static_cast<uint8_t>(d0[y] | d1[y] | d2[y] | d3[y] | d4[y]);
        for (y = 0; y + kLanes <= h; y += kLanes) {
            const Lanes dear = Load(across + y - 2) | Load(across + y - 1) | Load(across + y) |
                               Load(across + y + 1) | Load(across + y + 2);
            const Lanes cell = Load(column + y);
            const Lanes edge = dear & reinterpret_cast<Lanes>(cell <= limit);
            Store(column + y, (cell & ~edge) | (edgeCost & edge));
        }
        for (; y < h; ++y) {
            const uint8_t dear = static_cast<uint8_t>(across[y - 2] | across[y - 1] | across[y] | across[y + 1] |
                                                      across[y + 2]);
            const uint8_t edge = static_cast<uint8_t>(dear & AllBits(static_cast<uint8_t>(column[y] <= threshold)));
            column[y] = static_cast<uint8_t>((column[y] & ~edge) | (kRoadEdgeCost & edge));
        }
        uint8_t* oldest = window[0];
        for (int32_t k = 0; k + 1 < kWindow; ++k)
            window[k] = window[k + 1];
        window[kWindow - 1] = oldest;
        takeDear(oldest, x + kReach + 1);
    }
}

// The fire of coarse cell (x, y) covers fine cells 10x..10x+10 by
// 10y..10y+10.
void FirePass(MapGrid<uint8_t>& map, const MapGrid<uint8_t>& fire)
{
    for (int32_t x = fire.SizeX() - 1; x >= 0; --x) {
        const uint8_t* burning = &fire.At(x, 0);
        for (int32_t y = fire.SizeY() - 1; y >= 0; --y)
            if (burning[y] != 0)
                MarkAvoidArea(map, kCostBlock * x, kCostBlock * y);
    }
}

// Whether every cell of the 10 x 10 block holds v.
bool UniformBlock(const MapGrid<uint8_t>& map, int32_t bx, int32_t by, uint8_t v)
{
    // A block's column as one 8-byte and one 2-byte word against v in
    // every byte.
    static_assert(kCostBlock == 8 + 2);
    const uint64_t every = 0x0101010101010101ull * v;
    for (int32_t i = 0; i < kCostBlock; ++i) {
        const uint8_t* cells = &map.At(bx + i, by);
        uint64_t head;
        uint16_t tail;
        std::memcpy(&head, cells, sizeof head);
        std::memcpy(&tail, cells + sizeof head, sizeof tail);
        if (head != every || tail != static_cast<uint16_t>(every))
            return false;
    }
    return true;
}

void CollapsePass(MapGrid<uint8_t>& map)
{
    for (int32_t bx = (map.SizeX() / kCostBlock - 1) * kCostBlock; bx >= 0; bx -= kCostBlock) {
        for (int32_t by = (map.SizeY() / kCostBlock - 1) * kCostBlock; by >= 0; by -= kCostBlock) {
            const uint8_t v = map.At(bx + 1, by + 1);
            if (v >= kCollapseLimit || !UniformBlock(map, bx, by, v))
                continue;
            for (int32_t i = 0; i < kCostBlock; ++i)
                std::memset(&map.At(bx + i, by), kCostCollapsed, kCostBlock);
            for (int32_t i : kKeptOffsets)
                for (int32_t j : kKeptOffsets)
                    map.At(bx + i, by + j) = v;
        }
    }
}

// Passes 1 to 4 and the collapse: what the terrain, the class and the
// conditions give, before fires and minefields.
void ComputeGroundCosts(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& inputs)
{
    TerrainPass(map, movementClass, inputs);
    CornerPass(map);
    MarginPass(map);
    if (movementClass >= 2)
        RoadEdgePass(map, static_cast<uint8_t>(GroundSteps(inputs.groundCondition) == 2 ? 12 : 10));
    CollapsePass(map);
}

// Fires and minefields on a map of ground costs. Their marks go on after
// the collapse, which opens the blocks they reach: the bytes are those of
// marking first and collapsing after, since a block with a mark is never
// uniform below 128.
void MarkFiresAndMinefields(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& inputs)
{
    if (inputs.fire != nullptr)
        FirePass(map, *inputs.fire);
    for (const MinefieldRecord& minefield : inputs.minefields)
        MarkMinefieldInCostMap(map, movementClass, inputs.ownSide, minefield);
}

}  // namespace

uint8_t TerrainCost(int32_t terrainType, int32_t movementClass)
{
    if (terrainType < 0 || terrainType >= kTerrainTypes || movementClass < 0 || movementClass >= kMovementClassCount)
        return kCostImpassable;
    return kTerrainCosts[terrainType][movementClass];
}

void MarkMinefieldInCostMap(MapGrid<uint8_t>& map, int32_t movementClass, int32_t ownSide,
                            const MinefieldRecord& minefield)
{
    const bool antiPersonnel = minefield.subtype == 4;
    const bool antiTank = minefield.subtype == 5 || minefield.subtype == 6;
    if (!(antiPersonnel && movementClass <= 1) && !(antiTank && movementClass >= 2))
        return;
    const bool ownField = (minefield.sideByte == 0) == (ownSide == 1);
    if (!ownField && minefield.spottedLevel < 2)
        return;
    MarkAvoidArea(map, TruncateToInt32((static_cast<double>(minefield.x) - 10.0) * 0.5),
                  TruncateToInt32((static_cast<double>(minefield.y) - 10.0) * 0.5));
}

void ComputeCostMap(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& inputs)
{
    if (inputs.fine == nullptr || inputs.fine->SizeX() != map.SizeX() || inputs.fine->SizeY() != map.SizeY())
        return;
    ComputeGroundCosts(map, movementClass, inputs);
    MarkFiresAndMinefields(map, movementClass, inputs);
}

namespace {

// The key of a class's ground costs: the fine grid (its stamp changes with
// every write of it and is never the same for two grids) and the
// conditions the passes before fires and minefields read. The own-side
// flag and the date count only through the bocage rule.
void GroundKey(const BattleMap& map, int32_t movementClass, const CostMapInputs& inputs, uint64_t (&key)[2])
{
    const bool bocageOpen = movementClass == 2 && inputs.ownSide == 1 && inputs.date >= kBocageOpenDate;
    key[0] = map.HeightsStamp();
    key[1] = 1u | static_cast<uint64_t>(GroundSteps(inputs.groundCondition)) << 1 |
             static_cast<uint64_t>(bocageOpen) << 3;
}

}  // namespace

CostMapInputs CostMapInputsOf(const BattleMap& map, int32_t ownSide, int32_t date,
                              std::span<const MinefieldRecord> minefields)
{
    CostMapInputs inputs;
    inputs.fine = &map.FineGrid();
    inputs.fire = &map.FireGrid();
    inputs.groundCondition = GetMapServices().WeatherCode();
    inputs.date = date;
    inputs.ownSide = ownSide;
    inputs.minefields = minefields;
    return inputs;
}

void BuildCostMaps(BattleMap& map, int32_t ownSide, int32_t movementClass, int32_t date,
                   std::span<const MinefieldRecord> minefields)
{
    CostMaps& maps = map.PathCostMaps();
    if (movementClass == kAllMovementClasses) {
        for (int32_t c = 0; c < kMovementClassCount; ++c)
            maps.Create(c, map.FineWidth(), map.FineHeight());
        return;
    }
    if (movementClass < 0 || movementClass >= kMovementClassCount || maps.IsComputed(movementClass))
        return;
    MapGrid<uint8_t>* grid = maps.Map(movementClass);
    if (grid == nullptr || grid->SizeX() != map.FineWidth() || grid->SizeY() != map.FineHeight())
        grid = maps.Create(movementClass, map.FineWidth(), map.FineHeight());
    // A map being built already counts as computed.
    maps.SetComputed(movementClass, true);
    const CostMapInputs inputs = CostMapInputsOf(map, ownSide, date, minefields);
    // A map is released after every re-planning, yet its ground costs stay
    // what they were while the terrain and the conditions do: kept bytes
    // under an equal key are the bytes the passes would give.
    uint64_t key[2];
    GroundKey(map, movementClass, inputs, key);
    CostMaps::Kept& kept = *maps.KeptFor(movementClass);
    if (kept.key[0] == key[0] && kept.key[1] == key[1] && kept.bytes.SizeX() == grid->SizeX() &&
        kept.bytes.SizeY() == grid->SizeY()) {
        std::memcpy(grid->Data(), kept.bytes.Data(), grid->Count());
    } else {
        ComputeGroundCosts(*grid, movementClass, inputs);
        if (kept.bytes.SizeX() != grid->SizeX() || kept.bytes.SizeY() != grid->SizeY())
            kept.bytes.Allocate(grid->SizeX(), grid->SizeY());
        std::memcpy(kept.bytes.Data(), grid->Data(), grid->Count());
        kept.key[0] = key[0];
        kept.key[1] = key[1];
    }
    MarkFiresAndMinefields(*grid, movementClass, inputs);
}

void ReleaseCostMaps(BattleMap& map)
{
    map.PathCostMaps().Release();
}

void ForgetKeptCostMaps(BattleMap& map)
{
    for (int32_t c = 0; c < kMovementClassCount; ++c)
        *map.PathCostMaps().KeptFor(c) = CostMaps::Kept{};
}
