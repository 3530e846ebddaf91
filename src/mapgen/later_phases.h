#pragma once
#include <cstdint>

#include "map/battle_map.h"
#include "mapgen/early_phases.h"

// Helpers shared by the phases after the buildings.

constexpr int32_t kMapTypeCount = 4;

inline bool IsKnownMapType(int32_t mapType)
{
    return mapType >= 0 && mapType < kMapTypeCount;
}

inline bool IsFreeCell(const BattleMap& map, int32_t x, int32_t y)
{
    const MapCell& cell = map.Cell(x, y);
    return cell.cellCode == 0 && cell.overlayCode == 0;
}

inline bool IsInsideMap(const BattleMap& map, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < map.Width() && y < map.Height();
}

// n squared times a factor, truncated.
int32_t ScaledBySquare(int32_t n, double factor);

// The radius in cells of the disc that fields and tree groups start in: a
// little more than half the map's diagonal, so that it reaches the corners
// from a centre near the middle.
int32_t PlacementRadius(const BattleMap& map);

struct CellPosition {
    int32_t x;
    int32_t y;
};
// The cell at a distance and an angle in degrees from the centre point, not
// necessarily on the map.
CellPosition CellAroundCentre(float angleDegrees, float distance, int32_t centreX, int32_t centreY);

// A random walk of eight-way steps (kMapGenDirections) that marks its cells
// with a kind. It ends on a cell it may not take, off the map, or when a
// fraction drawn after a move is not below the continuation chance.
struct EightWayWalk {
    enum Open { kFreeCellsOnly, kOverRoadsAndOwnKind };
    int32_t x;
    int32_t y;
    uint8_t kind;
    float continuation;
    int32_t stepsPerMove;
    Open open;
};
void WalkEightWays(BattleMap& map, EightWayWalk walk);

// Wall and hedge pieces: thirty stone-wall codes, and the same shapes as
// hedges 31 higher.
constexpr uint8_t kFirstWallPiece = 100;
constexpr uint8_t kLastWallPiece = 129;
constexpr uint8_t kFirstHedgePiece = 131;
constexpr uint8_t kLastHedgePiece = 160;

constexpr int32_t kWallTemplateCount = 17;
// The stone-wall piece of the same shape after a number of quarter turns.
uint8_t TurnedWallPiece(uint8_t piece, int32_t quarterTurns);
// The columns and rows a template covers once turned.
void WallTemplateExtent(int32_t t, int32_t turn, int32_t& fx, int32_t& fy);
// Writes the template's pieces with its lowest corner at (x0, y0); the
// caller has checked that the area lies on the map.
void StampWallTemplate(BattleMap& map, int32_t t, int32_t turn, int32_t x0, int32_t y0, bool hedge);

// Brings every four-connected stretch of water, and of marsh, down to the
// lowest elevation in it.
void LevelWaterAndMarsh(BattleMap& map);

// How many groups of forest, woods and trees a total of groups gives at a
// tree density (any unknown density counts as moderate).
struct TreeGroupCounts {
    int32_t forest;
    int32_t woods;
    int32_t trees;
};
TreeGroupCounts SplitTreeGroups(int32_t total, int32_t treeDensity);
