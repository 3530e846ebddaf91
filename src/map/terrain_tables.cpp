/*
 * Maps cell codes and piece numbers to fixed geometry. The road, paving and barrier tables are
 * indexed by position, so moving a row gives its shape to another code. A barrier piece names a
 * shape with its quarter turns, and the shape points to up to three quads that meet without
 * overlapping. Building and bridge codes go through FeatureFootprint instead, which works out
 * outline and turns by arithmetic.
 */
#include "map/terrain_tables.h"

// The turns of a shape do not follow in order: piece 12 is shape 3 unturned, piece 14 the same
// shape mirrored with two turns.
const RoadPiece kRoadPieces[56] = {
    {0, 0, 0},  {0, 1, 0},  {1, 0, 0},  {1, 1, 0},  {2, 0, 0},  {2, 1, 0},  {2, 2, 0},  {2, 3, 0},  {2, 0, 1},  {2, 1, 1},
    {2, 2, 1},  {2, 3, 1},  {3, 0, 0},  {3, 0, 1},  {3, 2, 1},  {3, 2, 0},  {3, 3, 0},  {3, 1, 1},  {3, 3, 1},  {3, 1, 0},
    {4, 0, 0},  {4, 0, 1},  {4, 1, 0},  {4, 1, 1},  {5, 0, 0},  {5, 2, 0},  {5, 3, 0},  {5, 1, 0},  {6, 0, 0},  {7, 0, 1},
    {7, 1, 0},  {7, 3, 0},  {7, 2, 1},  {7, 0, 0},  {7, 1, 1},  {7, 3, 1},  {7, 2, 0},  {8, 0, 0},  {8, 2, 0},  {8, 1, 0},
    {8, 3, 0},  {9, 0, 0},  {10, 0, 0}, {10, 3, 0}, {10, 2, 0}, {10, 1, 0}, {11, 0, 0}, {11, 3, 0}, {11, 2, 0}, {11, 1, 0},
    {13, 0, 0}, {13, 1, 0}, {13, 2, 0}, {13, 3, 0}, {14, 0, 0}, {14, 1, 0},
};

const AreaPattern kPavedAreaPatterns[kLastPavedCode - kFirstPavedCode + 1] = {
    {0, 0}, {0, 1},                  // 47, 48
    {3, 0}, {3, 1}, {3, 2}, {3, 3},  // 49..52
    {4, 0}, {4, 1}, {4, 2}, {4, 3},  // 53..56
    {2, 0}, {1, 0},                  // 57, 58
};

// Corners run clockwise with y up, as in the footprints below. Each lies 10 / sqrt 2 from the
// centre, which makes the sides 10 long.
const Footprint kFootprintDiamond = {{{0, -7.07107f}, {-7.07107f, 0}, {0, 7.07107f}, {7.07107f, 0}}, 1};
const Footprint kFootprintSquare = {{{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}}, 0};
// Nearly the 16 by 12.3 rectangle of kFootprintBlock, but set diagonally and centred on the cell.
const Footprint kFootprintBar = {{{-1.3f, -10}, {-10, -1.3f}, {1.3f, 10}, {10, 1.3f}}, 1};
// Spans -10 to 6 in x, so it is off centre and each quarter turn moves it to another side of the
// cell.
const Footprint kFootprintBlock = {{{-10, -6.15f}, {-10, 6.15f}, {6.0f, 6.15f}, {6.0f, -6.15f}}, 0};
const Footprint kFootprintFull = {{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}, 0};
const Footprint kFootprintDeckAlongX = {{{-10, -4.5f}, {-10, 4.5f}, {10, 4.5f}, {10, -4.5f}}, 0};
const Footprint kFootprintDeckAlongY = {{{-4.5f, 10}, {4.5f, 10}, {4.5f, -10}, {-4.5f, -10}}, 0};

const Footprint* FeatureFootprint(int32_t code, int32_t& rotation)
{
    rotation = 0;
    if (code >= 59 && code <= 82) {
        // Three runs of eight codes; the middle run has the larger footprints.
        const int32_t first = code < 67 ? 59 : (code < 75 ? 67 : 75);
        const bool odd = ((code - first) & 1) != 0;
        // Two neighbouring codes share a turn: 72 is 5 past 67, so it gets rotation 2 and, being
        // odd, the block.
        rotation = (code - first) / 2;
        if (first == 67)
            return odd ? &kFootprintBlock : &kFootprintBar;
        return odd ? &kFootprintSquare : &kFootprintDiamond;
    }
    if (code >= 83 && code <= 90) {
        rotation = (code - 83) % 4;
        return &kFootprintFull;
    }
    // The direction lies in the choice of footprint, so rotation stays 0.
    if (code >= 91 && code <= 98)
        return (code & 1) != 0 ? &kFootprintDeckAlongX : &kFootprintDeckAlongY;
    return nullptr;
}

namespace {

constexpr float kS = 0.5303325f;  // half of 1.5 / sqrt 2
constexpr float kCentreHigh = 11.0606602f;  // 10 + 2s
constexpr float kCentreLow = 8.9393398f;  // 10 - 2s

constexpr BarrierQuad kStraight = {{{9.25f, 0}, {9.25f, 20}, {10.75f, 20}, {10.75f, 0}}, 0, 1};
constexpr BarrierQuad kHalfLowX = {{{9.25f, 9.25f}, {0, 9.25f}, {0, 10.75f}, {9.25f, 10.75f}}, 0, 0};
constexpr BarrierQuad kHalfHighX = {{{10.75f, 10.75f}, {20, 10.75f}, {20, 9.25f}, {10.75f, 9.25f}}, 0, 0};
// The ends pass the cell corners by kS, which keeps the band 1.5 wide and centred on the corner.
constexpr BarrierQuad kDiagonal = {{{-kS, kS}, {20 - kS, 20 + kS}, {20 + kS, 20 - kS}, {kS, -kS}}, 1, 1};
constexpr BarrierQuad kLowCornerToHighYMiddle = {{{-kS, kS}, {9.25f, 20}, {10.75f, 20}, {kS, -kS}}, 1, 1};
constexpr BarrierQuad kHighXCornerToHighYMiddle = {{{20 - kS, -kS}, {9.25f, 20}, {10.75f, 20}, {20 + kS, kS}}, 1, 1};
// The inner end, from (10, 8.94) to (11.06, 10), lies on the edge of kDiagonal, so the two touch
// without overlapping.
constexpr BarrierQuad kHalfDiagonalFromHighX = {{{20 - kS, -kS}, {10, kCentreLow}, {kCentreHigh, 10}, {20 + kS, kS}}, 1, 0};
constexpr BarrierQuad kHalfDiagonalFromHighY = {{{kS, 20 + kS}, {10, kCentreHigh}, {kCentreLow, 10}, {-kS, 20 - kS}}, 1, 0};
constexpr BarrierQuad kHalfHighXCorner = {{{10.75f, 10.75f}, {20, 10.75f}, {20, 9.25f}, {10.75f, 9.25f}}, 1, 0};
// Runs on to 10.75 to fill the corner of the bend; kHalfHighXCorner starts at its side.
constexpr BarrierQuad kHalfLowY = {{{9.25f, 0}, {9.25f, 10.75f}, {10.75f, 10.75f}, {10.75f, 0}}, 1, 0};
constexpr BarrierQuad kCentreToHighX = {{{10, kCentreHigh}, {20 + kS, kS}, {20 - kS, -kS}, {10, kCentreLow}}, 1, 0};
constexpr BarrierQuad kCentreToOrigin = {{{-kS, kS}, {10, kCentreHigh}, {10, kCentreLow}, {kS, -kS}}, 1, 0};

}  // namespace

// Shapes 4 and 7 do not occur.
const BarrierShape kBarrierShapes[12] = {
    {{&kStraight}},
    {{&kDiagonal}},
    {{&kLowCornerToHighYMiddle}},
    {{&kHighXCornerToHighYMiddle}},
    {{}},
    {{&kStraight, &kHalfHighX}},
    {{&kStraight, &kHalfHighX, &kHalfLowX}},
    {{}},
    {{&kDiagonal, &kHalfDiagonalFromHighY}},
    {{&kDiagonal, &kHalfDiagonalFromHighY, &kHalfDiagonalFromHighX}},
    {{&kHalfLowY, &kHalfHighXCorner}},
    {{&kCentreToOrigin, &kCentreToHighX}},
};

const BarrierLayout kBarrierPieces[30] = {
    {0, 0}, {0, 1}, {1, 0},  {1, 1},  {2, 0},  {2, 1},  {2, 2},  {2, 3},  {3, 0},  {3, 1},
    {3, 2}, {3, 3}, {5, 0},  {5, 2},  {5, 3},  {5, 1},  {6, 0},  {8, 0},  {8, 2},  {8, 1},
    {8, 3}, {9, 0}, {10, 0}, {10, 3}, {10, 2}, {10, 1}, {11, 1}, {11, 0}, {11, 3}, {11, 2},
};
