#pragma once
#include <cstdint>

// Road kinds of the road corner flags.
enum RoadKind : int32_t {
    kRoadKindPaved = 0,
    kRoadKindDirt = 1,
    kRoadKindRails = 2,
};

// One 20-unit cell of the battle map: the codes painted in the editor and
// what loading derives from them.
struct MapCell {
    int32_t areaType = 0;  // TerrainType of the cell's area, 0 when none
    int32_t roadType = 0;  // 8 dirt road, 9 paved road, 10 rails, 0 none
    int16_t areaShape = 0;  // area pattern 0..6
    int16_t roadShape = 0;  // road pattern 0..14
    uint8_t areaMirror = 0;
    uint8_t roadMirror = 0;
    uint8_t areaRotation = 0;  // quarter turns
    uint8_t roadRotation = 0;
    uint8_t roadCorners[4][3] = {};  // [corner][RoadKind]
    // 0 none, 1 side 0, 4 side 1, 2 and 5 their promoted forms, 99 both
    // sides; the editor also paints 3 and 6.
    uint8_t setupZone = 0;
    uint8_t cellCode = 0;  // as painted
    uint8_t overlayCode = 0;
};

constexpr uint8_t kSetupZoneContested = 99;
