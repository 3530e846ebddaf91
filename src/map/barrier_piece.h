#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "map/map_geometry.h"

class BattleMap;
class HandleList;

// The box that stands for an object when the view decides whether to draw
// it: centre and half extents, as the view's culling box sets them.
struct CullBounds {
    float centre[3] = {};
    float half[3] = {};

    // (x, y, z) is the base point on the ground.
    void Set(float x, float y, float z, float width, float length, float height);
};

// One straight piece of wall, hedge or bocage.
class BarrierPiece : public BaseObject {
public:
    BarrierPiece() = default;
    BarrierPiece& operator=(const BarrierPiece&) = delete;

    // Corners in cell-local units 0..20.
    void Init(int32_t type, uint8_t thick, uint8_t longTexture, const MapPoint corners[4]);
    void Rotate(int32_t quarterTurns);
    void Translate(int32_t col, int32_t row);
    void FitToGround(const BattleMap& map);
    void StampTerrain(BattleMap& map);
    // Cuts the piece in two where the ground under it bends; the new piece
    // goes into the list.
    void SplitOnSlope(const BattleMap& map, HandleList& list);
    // Draws the piece in the pass of its own type (28, 29 or 30), with the
    // texture bound by the caller.
    void Draw(int32_t passType, bool snow) const;

    CullBounds box;
    int32_t type = 0;  // 28 bocage, 29 wall, 30 hedge
    uint8_t longTexture = 0;
    uint8_t thick = 0;
    MapPoint corners[4];
    float groundHeights[4] = {};
    float height = 0.0f;

private:
    BarrierPiece(const BarrierPiece&) = default;
};
