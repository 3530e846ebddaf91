// The fixed shapes that painted cell codes stand for: road pieces, paved
// area patterns, building and bridge footprints and barrier quads. The map
// builds its terrain from them and the tile palette is drawn from them.
#pragma once
#include <cstdint>

#include "map/map_geometry.h"

struct RoadPiece {
    uint8_t shape, rotation, mirror;
};

// Road, path and rail pieces by piece number (the overlay code less the
// first code of its road type).
extern const RoadPiece kRoadPieces[56];

struct AreaPattern {
    uint8_t shape, rotation;
};

constexpr int32_t kFirstPavedCode = 47;
constexpr int32_t kLastPavedCode = 58;
// Paved area patterns by cell code less kFirstPavedCode.
extern const AreaPattern kPavedAreaPatterns[kLastPavedCode - kFirstPavedCode + 1];

// Corners around the cell centre, before rotation.
struct Footprint {
    MapPoint corners[4];
    uint8_t creationByte;
};

extern const Footprint kFootprintDiamond;
extern const Footprint kFootprintSquare;
extern const Footprint kFootprintBar;
extern const Footprint kFootprintBlock;
extern const Footprint kFootprintFull;
extern const Footprint kFootprintDeckAlongX;
extern const Footprint kFootprintDeckAlongY;

// The footprint of a building or bridge code (59..98) and its quarter
// turns; null for any other code.
const Footprint* FeatureFootprint(int32_t code, int32_t& rotation);

// A barrier quad in cell-local units 0..20 with its thick and long-texture bytes.
struct BarrierQuad {
    MapPoint corners[4];
    uint8_t thick, longTexture;
};

// The quads of a barrier shape, null after the last.
struct BarrierShape {
    const BarrierQuad* quads[3];
};

extern const BarrierShape kBarrierShapes[12];

struct BarrierLayout {
    uint8_t shape, rotation;
};

// Shape and quarter turns of each barrier piece number (the cell code less
// the first code of its barrier type).
extern const BarrierLayout kBarrierPieces[30];
