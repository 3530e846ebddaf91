#pragma once
#include <cstdint>

// The editor's and the map generator's working copy of a map, 250 x 250
// cells, cell (x, y) at k = 250x + y. An in-memory image: the tile indexes
// are in the machine's own byte order.
struct MapBuildBuffer {
    static constexpr int32_t kCells = 250;
    static constexpr int32_t kCount = kCells * kCells;

    uint16_t tiles[kCount] = {};  // editor terrain tile indexes
    int8_t levels[kCount] = {};  // elevation levels
    uint8_t zones[kCount] = {};  // set-up zone flags

    static int32_t Index(int32_t x, int32_t y) { return kCells * x + y; }
};

static_assert(sizeof(MapBuildBuffer) == 250000, "the buffer is 250,000 bytes");
