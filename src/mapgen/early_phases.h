#pragma once
#include <array>
#include <cstdint>

#include "foundation/array_2d.h"
#include "mapgen/random_map.h"

class BattleMap;

// Degrees to radians, with pi as 3.1415926535.
constexpr double kDegreesToRadians = 0.017453292519444445;

// The byte grid over the map with a one-cell border: work cell (x, y) lies
// over map cell (x - 1, y - 1); roads run out through the border ring.
class MapWorkGrid {
public:
    // (W + 2) x (H + 2) cells, all 0; the first index runs along the width.
    void Allocate(int32_t mapWidth, int32_t mapHeight);
    void Clear();
    int32_t MapWidth() const { return mapWidth_; }
    int32_t MapHeight() const { return mapHeight_; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x <= mapWidth_ + 1 && y <= mapHeight_ + 1; }
    // Callers keep (x, y) inside the grid.
    uint8_t& At(int32_t x, int32_t y) { return *grid_.Element(x, y); }
    uint8_t At(int32_t x, int32_t y) const { return *grid_.Element(x, y); }

private:
    Array2D grid_;
    int32_t mapWidth_ = 0;
    int32_t mapHeight_ = 0;
};

// The relief's sum of bumps, indexed by map cell; it limits a random map to
// kSide cells along each side.
class HeightField {
public:
    static constexpr int32_t kSide = 256;

    // kSide x kSide values, all 0.
    void Allocate();
    float Get(int32_t i, int32_t j) const;
    void Set(int32_t i, int32_t j, float value);

private:
    Array2D grid_;
};

// trunc(sqrt(width x height)) of a size in metres.
int32_t RandomMapSizeMeasure(float width, float height);
// Sets the context's centre point: the middle of the map, moved toward the
// far side from the attacker's home edge, then jittered (two draws).
void PickCentrePoint(float width, float height, RandomMapContext& context);

// --- Relief
int32_t ElevationBumpCount(int32_t n, int32_t relief);
// Adds h x exp(-2 (d / r)^2) to every cell of a W x H map.
void AddElevationBump(HeightField& field, int32_t width, int32_t height, int32_t ci, int32_t cj, float r, float h);
// Turns the sums into whole levels -1..18 and flattens single-cell spikes.
void CutElevationLevels(HeightField& field, int32_t width, int32_t height);
// log2 of the gap between |v| and the next float toward zero (2^-149 for 0
// and NaN): a bump adding at most a quarter of it leaves the cell alone.
int FloatGapBelowExponent(float v);
// Leaves the level of every map cell in the field.
void GenerateElevation(HeightField& field, int32_t width, int32_t height, int32_t n, int32_t relief);

// --- Roads
constexpr uint8_t kDirtRoadValue = 8;
constexpr uint8_t kPavedRoadValue = 9;
struct MapGenDirection {
    int32_t dx;
    int32_t dy;
};
// The eight neighbours, from +y clockwise seen with y up; the roads and the
// loose walks step by them.
extern const MapGenDirection kMapGenDirections[8];
// The road piece 1..50 that joins a cell to the neighbours of a mask
// (bit d for direction d); 0 when no piece draws that shape.
extern const std::array<int8_t, 256> kRoadPieceByMask;
// Bit d set when the neighbour in direction d holds the value.
int32_t FullRoadMask(const MapWorkGrid& grid, int32_t x, int32_t y, uint8_t value);
// As the full mask, but a diagonal counts only when neither straight
// neighbour beside it holds the value.
int32_t ReducedRoadMask(const MapWorkGrid& grid, int32_t x, int32_t y, uint8_t value);
// Fills in the junctions that no piece can draw, until none is left.
void MendRoadJoints(MapWorkGrid& grid, uint8_t value);
// One pass that clears road cells no piece can draw.
void ClearRoadEnds(MapWorkGrid& grid, uint8_t value);
void WriteRoadPieces(BattleMap& map, const MapWorkGrid& grid, uint8_t value);
void GenerateRoads(BattleMap& map, const RandomMapContext& context, MapWorkGrid& grid);

// --- Town core and scattered buildings
// The paving cell code by a 4-bit mask of straight neighbours (1 +y, 2 +x,
// 4 -y, 8 -x).
extern const std::array<uint16_t, 16> kPavingPieceByMask;
constexpr uint8_t kTownPaving = 1;
// Clears the work grid and drops the core's large buildings on it.
void PlaceTownCoreBuildings(const RandomMapContext& context, MapWorkGrid& grid);
// Rings each building with paving and copies buildings and paving into the
// map, over the roads there.
void PaveTownCore(BattleMap& map, MapWorkGrid& grid);
void BuildTownCore(BattleMap& map, const RandomMapContext& context, MapWorkGrid& grid);
void PlaceScatteredBuildings(BattleMap& map, const RandomMapContext& context);
