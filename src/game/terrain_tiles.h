#pragma once
#include <array>
#include <cstdint>

// One paintable terrain tile of the editor's palette: the cell codes it
// stands for and the name shown for it (string 5000 + name).
struct TerrainTile {
    int16_t cellCode;     // -1: an empty slot of the palette
    int16_t overlayCode;  // road, path, crossing or rail piece; 0 none
    uint8_t fireLevel;    // 0 not burning, 1..3
    uint8_t name;
};

constexpr int32_t kTerrainTileCount = 704;
constexpr int32_t kTerrainTileColumns = 16;  // the palette picture's layout

// Index order is the palette's: row x 16 + column. Editor buffers store these
// indexes, so the order never changes.
extern const std::array<TerrainTile, kTerrainTileCount> kTerrainTiles;

// The first tile with these codes and fire level, 0 ("terrain clair") when
// none has them. Ice is not paintable and is found as water.
int32_t FindTerrainTile(int32_t cellCode, int32_t overlayCode, int32_t fireLevel);

// The codes of a tile. An index outside the table gives tile 0's codes.
void TerrainTileFromIndex(int32_t index, uint8_t& cellCode, uint8_t& overlayCode, uint8_t& fireLevel);
