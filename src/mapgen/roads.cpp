/*
 * Draws a map's roads on a work grid and turns the marked cells into overlay codes. GenerateRoads
 * walks roads out from the centre and in from the edges, then mends, clears and writes, in that
 * order. Those three steps judge a cell by a mask of its neighbours, where bit d stands for
 * direction d. The work grid has a border ring around the map, so work cell (x, y) is map cell (x
 * - 1, y - 1).
 */
#include <array>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "mapgen/early_phases.h"

// The index doubles as the mask bit, so reordering the entries breaks the piece masks and joints.
// Even entries are straight and odd ones diagonal, one step is an eighth of a turn, and d + 4 is
// the opposite of d.
const MapGenDirection kMapGenDirections[8] = {
    {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1},
};

namespace {

constexpr std::array<int8_t, 256> MakeRoadPieceTable()
{
    // The mask of each piece 1..50.
    constexpr uint8_t kPieceMasks[50] = {
        17, 68,  34, 136, 33,  132, 18,  72,  9,  36, 144, 66, 19,  145, 25,  49,  196,
        70, 100, 76, 51,  153, 204, 102, 21,  81, 69, 84,  85, 137, 140, 200, 152, 35,
        38, 98,  50, 162, 42,  138, 168, 170, 20, 5,  65,  80, 160, 40,  10,  130,
    };
    // Masks that no piece draws keep 0, which callers read as "no piece". Mask 17, bits 0 and 4,
    // is the straight along y and gives piece 1.
    std::array<int8_t, 256> table{};
    for (int p = 0; p < 50; ++p)
        table[kPieceMasks[p]] = static_cast<int8_t>(p + 1);
    return table;
}

// The three-neighbour shapes that no piece draws, and the straight
// neighbour that makes them drawable.
struct RoadJoint {
    int32_t mask;
    int32_t fill;
};
// Mask 146 has neighbours in directions 1, 4 and 7. Filling direction 0 puts a straight cell
// between the two diagonals, and the reduced mask becomes 17, a plain straight.
constexpr RoadJoint kRoadJoints[8] = {
    {146, 0}, {74, 2}, {41, 4}, {164, 6}, {73, 4}, {37, 6}, {148, 0}, {82, 2},
};

// Keeps the current direction within one step of the road's base
// direction, so that every walk leaves the grid.
int32_t TurnRoad(int32_t base, int32_t current)
{
    // Adding 7 modulo 8 is one step back, so base 0 gives 7, 0 or 1.
    if (current == base)
        return (base + 7 + RandomInt(3)) % 8;
    return RandomInt(2) == 0 ? current : base;
}

bool HoldsRoad(const MapWorkGrid& grid, int32_t x, int32_t y, uint8_t value)
{
    // The bounds test must come first, since neighbours of a border cell can lie outside the grid.
    return grid.Contains(x, y) && grid.At(x, y) == value;
}

}  // namespace

const std::array<int8_t, 256> kRoadPieceByMask = MakeRoadPieceTable();

int32_t FullRoadMask(const MapWorkGrid& grid, int32_t x, int32_t y, uint8_t value)
{
    int32_t mask = 0;
    for (int32_t d = 0; d < 8; ++d)
        if (HoldsRoad(grid, x + kMapGenDirections[d].dx, y + kMapGenDirections[d].dy, value))
            mask |= 1 << d;
    return mask;
}

// Drops a diagonal neighbour when a straight neighbour next to it also holds road, because the
// road already reaches it that way. A full mask of 3 becomes 1, while a lone diagonal, mask 2,
// stays 2.
int32_t ReducedRoadMask(const MapWorkGrid& grid, int32_t x, int32_t y, uint8_t value)
{
    const int32_t full = FullRoadMask(grid, x, y, value);
    int32_t mask = full & 0x55;
    for (int32_t d = 1; d < 8; d += 2) {
        // The modulo wraps direction 7 round to 0, so its two sides are bits 6 and 0.
        const int32_t beside = (1 << (d - 1)) | (1 << ((d + 1) % 8));
        if ((full & (1 << d)) != 0 && (full & beside) == 0)
            mask |= 1 << d;
    }
    return mask;
}

// Repeats until a pass fills nothing, since a filled cell changes the masks around it. It ends
// because each fill marks a cell that did not hold the value, and no mark is removed here.
void MendRoadJoints(MapWorkGrid& grid, uint8_t value)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t x = grid.MapWidth(); x >= 1; --x) {
            for (int32_t y = grid.MapHeight(); y >= 1; --y) {
                if (grid.At(x, y) != value)
                    continue;
                const int32_t mask = FullRoadMask(grid, x, y, value);
                for (const RoadJoint& joint : kRoadJoints) {
                    if (mask == joint.mask) {
                        grid.At(x + kMapGenDirections[joint.fill].dx, y + kMapGenDirections[joint.fill].dy) = value;
                        changed = true;
                        break;
                    }
                }
            }
        }
    }
}

void ClearRoadEnds(MapWorkGrid& grid, uint8_t value)
{
    for (int32_t x = grid.MapWidth(); x >= 1; --x)
        for (int32_t y = grid.MapHeight(); y >= 1; --y)
            if (grid.At(x, y) == value && kRoadPieceByMask[ReducedRoadMask(grid, x, y, value)] == 0)
                grid.At(x, y) = 0;
}

void WriteRoadPieces(BattleMap& map, const MapWorkGrid& grid, uint8_t value)
{
    // Pieces 1 to 50 become overlays 96 to 145 for paved roads and 45 to 94 for dirt roads.
    const int32_t first = value == kPavedRoadValue ? 96 : 45;
    for (int32_t x = grid.MapWidth(); x >= 1; --x) {
        for (int32_t y = grid.MapHeight(); y >= 1; --y) {
            if (grid.At(x, y) != value)
                continue;
            const int32_t piece = kRoadPieceByMask[ReducedRoadMask(grid, x, y, value)];
            // ClearRoadEnds makes one pass, so a cell it kept can lose a neighbour later in that
            // pass and be left without a piece.
            if (piece != 0)
                map.Cell(x - 1, y - 1).overlayCode = static_cast<uint8_t>(first + piece - 1);
        }
    }
}

void GenerateRoads(BattleMap& map, const RandomMapContext& context, MapWorkGrid& grid)
{
    const int32_t width = grid.MapWidth();
    const int32_t height = grid.MapHeight();
    int32_t radials = 0;
    int32_t spacing = 0;
    uint8_t value = kDirtRoadValue;
    switch (context.mapType) {
    case 0:
        radials = 4 + RandomInt(4);
        value = kPavedRoadValue;
        spacing = 600;
        break;
    case 1:
        radials = 3 + RandomInt(4);
        spacing = 800;
        break;
    case 2:
        radials = 2 + RandomInt(2);
        spacing = 1000;
        break;
    default:
        radials = RandomInt(3) == 0 ? 2 : 0;
        spacing = 1200;
        break;
    }
    // In a town with n = 1200 and a draw of 0.5, this is 1.1 * 1200 / 600 = 2.2, hence 2 edge
    // roads.
    const int32_t edgeRoads = TruncateToInt32((0.6 + RandomFloat(0.8f)) * context.n / spacing);
    // Each radial claims its own direction out of eight. A ninth would leave the redraw loop below
    // with nothing to find.
    if (radials > 8)
        radials = 8;

    bool taken[8] = {};
    int32_t previous = -1;
    for (int32_t road = 0; road < radials; ++road) {
        int32_t d;
        // Three times in four a radial first tries the direction opposite the previous one, so
        // that the two form a through road.
        if (previous >= 0 && RandomInt(4) != 0)
            d = (previous + 4) % 8;
        else
            d = RandomInt(8);
        while (taken[d])
            d = RandomInt(8);

        // Later roads branch off a road near the centre.
        int32_t x = context.centreX;
        int32_t y = context.centreY;
        if (road > 0) {
            int32_t m = (width < height ? width : height) / 4;
            if (m > 0)
                m = RandomInt(m);
            // Samples a square reaching m cells from the centre for a road cell, and shrinks it
            // after about half the misses. When m reaches 0 the road starts at the centre.
            while (m > 0) {
                const int32_t tx = context.centreX - m + RandomInt(2 * m + 1);
                const int32_t ty = context.centreY - m + RandomInt(2 * m + 1);
                if (HoldsRoad(grid, tx, ty, value)) {
                    x = tx;
                    y = ty;
                    break;
                }
                if (RandomInt(2) == 0)
                    --m;
            }
        }

        taken[d] = true;
        previous = d;
        int32_t current = d;
        int32_t steps = 0;
        while (grid.Contains(x, y)) {
            ++steps;
            grid.At(x, y) = value;
            // The first seven cells of a radial run straight, which keeps the roads apart near
            // their start.
            if (steps >= 7 && RandomInt(12) == 0)
                current = TurnRoad(d, current);
            x += kMapGenDirections[current].dx;
            y += kMapGenDirections[current].dy;
        }
    }

    for (int32_t road = 0; road < edgeRoads; ++road) {
        int32_t x = 0;
        int32_t y = 0;
        int32_t base = 0;
        // Each case starts on one side of the border ring with a base direction that points
        // inward. On the left side, bases 1 to 3 all have dx = 1.
        switch (RandomInt(4)) {
        case 0:
            y = RandomInt(height + 2);
            base = 1 + RandomInt(3);
            break;
        case 1:
            x = width + 1;
            y = RandomInt(height + 2);
            base = 5 + RandomInt(3);
            break;
        case 2:
            x = RandomInt(width + 2);
            base = (7 + RandomInt(3)) % 8;
            break;
        default:
            x = RandomInt(width + 2);
            y = height + 1;
            base = 3 + RandomInt(3);
            break;
        }
        int32_t current = base;
        while (grid.Contains(x, y)) {
            grid.At(x, y) = value;
            if (RandomInt(18) == 0)
                current = TurnRoad(base, current);
            x += kMapGenDirections[current].dx;
            y += kMapGenDirections[current].dy;
        }
    }

    // Mending must precede clearing, because ClearRoadEnds would erase the undrawable joints that
    // mending can still save.
    MendRoadJoints(grid, value);
    ClearRoadEnds(grid, value);
    WriteRoadPieces(map, grid, value);
}
