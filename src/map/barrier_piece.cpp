/*
 * Carries a barrier from an outline inside one cell to its place on the map. Rotate works on
 * cell-local corners, so it has to come before Translate, which moves them into map units.
 * FitToGround then reads the ground under the corners, and SplitOnSlope compares against those
 * stored readings.
 */
#include "map/barrier_piece.h"

#include <algorithm>

#include "foundation/handle_list.h"
#include "map/battle_map.h"

void CullBounds::Set(float x, float y, float z, float width, float length, float height)
{
    constexpr float kHalf = 10.0f / 19.0f;  // a little more than half the extent
    centre[0] = x;
    centre[1] = y;
    centre[2] = z + height * 0.5f;
    half[0] = width * kHalf;
    half[1] = length * kHalf;
    half[2] = height * kHalf;
}

void BarrierPiece::Init(int32_t barrierType, uint8_t isThick, uint8_t isLong, const MapPoint local[4])
{
    type = barrierType;
    thick = isThick;
    longTexture = isLong;
    for (int k = 0; k < 4; ++k)
        corners[k] = local[k];
    height = type == 28 ? 4.5f : 0.99f;
}

// Turns about the cell centre (10, 10): one turn takes corner (0, 0) to (0, 20). The mask also
// folds negative counts, so -1 acts as 3.
void BarrierPiece::Rotate(int32_t quarterTurns)
{
    static const float kTurns[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    const float c = kTurns[quarterTurns & 3][0];
    const float s = kTurns[quarterTurns & 3][1];
    for (MapPoint& p : corners) {
        const float dx = p.x - 10.0f;
        const float dy = p.y - 10.0f;
        p = {10.0f + c * dx - s * dy, 10.0f + c * dy + s * dx};
    }
}

void BarrierPiece::Translate(int32_t col, int32_t row)
{
    for (MapPoint& p : corners) {
        p.x += 20.0f * static_cast<float>(col);
        p.y += 20.0f * static_cast<float>(row);
    }
}

// Must run again whenever corners move. The box reaches from the lowest ground to the full height
// above the highest: ground 2 to 3 under a 0.99 wall gives a box 1.99 high.
void BarrierPiece::FitToGround(const BattleMap& map)
{
    float lo = 0, hi = 0, minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int k = 0; k < 4; ++k) {
        groundHeights[k] = map.GroundHeightAt(corners[k].x, corners[k].y);
        lo = k == 0 ? groundHeights[k] : std::min(lo, groundHeights[k]);
        hi = k == 0 ? groundHeights[k] : std::max(hi, groundHeights[k]);
        minX = std::min(minX, corners[k].x);
        maxX = std::max(maxX, corners[k].x);
        minY = std::min(minY, corners[k].y);
        maxY = std::max(maxY, corners[k].y);
    }
    box.Set((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, lo, maxX - minX, maxY - minY, height + (hi - lo));
}

void BarrierPiece::StampTerrain(BattleMap& map)
{
    FitToGround(map);
    static const float kShifts[4][2] = {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}};
    // Each shift is 2 units, one step of the fine grid, so a thick piece widens towards lower x
    // and y.
    const int passes = thick != 0 ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        MapPoint c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {corners[k].x + kShifts[pass][0], corners[k].y + kShifts[pass][1]};
        map.RasteriseTriangle({{c[0], c[1], c[2]}}, type, 0.0f);
        map.RasteriseTriangle({{c[0], c[3], c[2]}}, type, 0.0f);
    }
}

void BarrierPiece::SplitOnSlope(const BattleMap& map, HandleList& list)
{
    auto mid = [](MapPoint a, MapPoint b) { return MapPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; };
    const MapPoint middle = mid(corners[0], corners[2]);
    const double g = map.GroundHeightAt(middle.x, middle.y);
    const double m = (static_cast<double>(groundHeights[0]) + groundHeights[2]) * 0.5;
    // With corner heights 3 and 5 the mean is 4, and a middle between 3.9 and 4.5 leaves the piece
    // whole.
    if (g >= m - 0.1 && g <= m + 0.5)
        return;
    const MapPoint mid01 = mid(corners[0], corners[1]);
    const MapPoint mid23 = mid(corners[2], corners[3]);
    // Both halves keep the corner order, so corners 0 and 2 stay diagonal.
    auto* other = new BarrierPiece(*this);
    other->corners[0] = mid01;
    other->corners[3] = mid23;
    list.Append(other);
    corners[1] = mid01;
    corners[2] = mid23;
    FitToGround(map);
    other->FitToGround(map);
}
