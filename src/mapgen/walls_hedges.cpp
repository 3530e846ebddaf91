/*
 * Stamps short stretches of stone wall or hedge onto free ground. PlaceWallsAndHedges sets the
 * number of items and lets TryItem attempt each until one fits. TryItem draws a template, a place
 * and a quarter turn, checks the covered rectangle, and has StampWallTemplate write it. Templates
 * are stored once, as unturned stone walls; turns and hedges are worked out while stamping.
 */
#include <array>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"

namespace {

constexpr int32_t kAttempts = 300;
constexpr double kItemsPerSize[kMapTypeCount] = {0.013333333333333334, 0.013333333333333334, 0.02, 0.00125};

struct WallTemplate {
    // The unturned size: fx columns and fy rows of the array are used. A 0 inside that size leaves
    // the map cell as it is.
    int32_t fx;
    int32_t fy;
    uint8_t rows[4][4];  // row 0 lies at the largest y when unturned
};

constexpr WallTemplate kTemplates[kWallTemplateCount] = {
    {4, 1, {{101, 101, 101, 101}}},
    {3, 1, {{101, 101, 101}}},
    {2, 1, {{101, 101}}},
    {1, 1, {{101}}},
    {2, 2, {{122, 101}, {100, 0}}},
    {4, 2, {{0, 109, 107, 0}, {102, 0, 0, 103}}},
    {2, 1, {{101, 107}}},
    {3, 3, {{122, 101, 125}, {100, 0, 0}, {123, 101, 124}}},
    {1, 1, {{103}}},
    {2, 2, {{103, 0}, {0, 103}}},
    {3, 3, {{103, 0, 0}, {0, 103, 0}, {0, 0, 103}}},
    {4, 4, {{103, 0, 0, 0}, {0, 103, 0, 0}, {0, 0, 103, 0}, {0, 0, 0, 103}}},
    {3, 3, {{103, 0, 102}, {0, 119, 0}, {0, 0, 103}}},
    {3, 2, {{0, 100, 0}, {101, 114, 101}}},
    {3, 2, {{0, 127, 0}, {102, 0, 103}}},
    {2, 2, {{122, 101}, {100, 0}}},
    {3, 2, {{103, 0, 0}, {0, 110, 0}}},
};

// The piece each stone-wall piece 100..129 becomes after one quarter turn.
constexpr std::array<uint8_t, 30> kQuarterTurn = {
    101, 100, 103, 102,            // straights and diagonals
    105, 106, 107, 104,            // 104..107
    109, 110, 111, 108,            // 108..111
    115, 114, 112, 113,            // 112..115
    116,                           // 116
    119, 120, 118, 117,            // 117..120
    121,                           // 121
    125, 122, 123, 124,            // 122..125
    129, 126, 127, 128,            // 126..129
};

// One attempt; true when an item is stamped.
bool TryItem(BattleMap& map)
{
    const int32_t t = RandomInt(kWallTemplateCount);
    const int32_t x = RandomInt(map.Width() - 1);
    const int32_t y = RandomInt(map.Height() - 1);
    const int32_t turn = RandomInt(4);
    int32_t fx = 0;
    int32_t fy = 0;
    WallTemplateExtent(t, turn, fx, fy);

    // The corner lies one cell below the draw, held at 0, so draws of 0 and 1 both start at the
    // map's edge.
    const int32_t x0 = x < 1 ? 0 : x - 1;
    const int32_t y0 = y < 1 ? 0 : y - 1;
    const int32_t x1 = x0 + fx - 1;
    const int32_t y1 = y0 + fy - 1;
    if (x1 > map.Width() - 1 || y1 > map.Height() - 1)
        return false;
    // The whole rectangle must be free, including cells where the template holds 0.
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cy = y0; cy <= y1; ++cy)
            if (!IsFreeCell(map, cx, cy))
                return false;

    const bool hedge = RandomInt(2) != 0;
    StampWallTemplate(map, t, turn, x0, y0, hedge);
    return true;
}

}  // namespace

// The piece must lie within the stone-wall range, since it indexes the table directly. One turn
// makes 122 into 125, and four turns bring it back to 122.
uint8_t TurnedWallPiece(uint8_t piece, int32_t quarterTurns)
{
    for (int32_t k = 0; k < quarterTurns; ++k)
        piece = kQuarterTurn[piece - kFirstWallPiece];
    return piece;
}

// An odd turn swaps the sides, so a 4 by 1 wall covers 1 by 4. TryItem and StampWallTemplate both
// ask here, which keeps the checked rectangle and the stamped one the same.
void WallTemplateExtent(int32_t t, int32_t turn, int32_t& fx, int32_t& fy)
{
    const WallTemplate& item = kTemplates[t];
    const bool across = turn == 1 || turn == 3;
    fx = across ? item.fy : item.fx;
    fy = across ? item.fx : item.fy;
}

void StampWallTemplate(BattleMap& map, int32_t t, int32_t turn, int32_t x0, int32_t y0, bool hedge)
{
    const WallTemplate& item = kTemplates[t];
    int32_t fx = 0;
    int32_t fy = 0;
    WallTemplateExtent(t, turn, fx, fy);
    const int32_t x1 = x0 + fx - 1;
    const int32_t y1 = y0 + fy - 1;
    const int32_t offset = hedge ? kFirstHedgePiece - kFirstWallPiece : 0;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            uint8_t v = 0;
            // Maps each map cell back to its template cell. In template 4, piece 122 lies at (x0,
            // y1) unturned; turn 1 reads rows[0][0] at (x1, y1), so the corner moves clockwise.
            switch (turn) {
            case 0: v = item.rows[y1 - y][x - x0]; break;
            case 1: v = item.rows[x1 - x][y1 - y]; break;
            case 2: v = item.rows[y - y0][x1 - x]; break;
            default: v = item.rows[x - x0][y - y0]; break;
            }
            // Zeros must be skipped, as they have no entry in the turn table. The hedge offset is
            // added after turning because that table covers stone-wall pieces only.
            if (v != 0)
                map.Cell(x, y).cellCode = static_cast<uint8_t>(TurnedWallPiece(v, turn) + offset);
        }
    }
}

void PlaceWallsAndHedges(BattleMap& map, const RandomMapContext& context)
{
    if (!IsKnownMapType(context.mapType) || map.Width() < 1 || map.Height() < 1)
        return;
    // For a town with n = 1600 the base is 21, and a draw of 0.25 then gives 0.75 * 21 = 15.75,
    // hence 15 items.
    const int32_t base = TruncateToInt32(context.n * kItemsPerSize[context.mapType]);
    const float scale = RandomFloat(0.5f);
    const int32_t count = TruncateToInt32((scale + 0.5) * base);
    for (int32_t n = 0; n < count; ++n) {
        // An item that fits nowhere in 300 attempts is dropped, and the next one still gets its
        // full share.
        for (int32_t attempt = 0; attempt < kAttempts; ++attempt)
            if (TryItem(map))
                break;
    }
}
