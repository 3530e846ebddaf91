#include "game/terrain_tiles.h"

#include <cstddef>

namespace {

// Name numbers (string 5000 + n).
enum TileName : uint8_t {
    kNameOpen = 0,            // terrain clair
    kNameMarsh = 1,           // marais
    kNameTrees = 2,           // arbres
    kNameWoods = 3,           // bois
    kNameForest = 4,          // forêt
    kNameField = 5,           // champ cultivé
    kNameBrush = 6,           // broussailles
    kNameRough = 7,           // terrain accidenté
    kNameWater = 8,           // eau
    kNameFord = 9,            // gué
    kNameChurch = 10,         // église
    kNameLight = 11,          // bâtiment léger
    kNameBigLight = 12,       // grand bâtiment léger
    kNameHeavy = 13,          // bâtiment lourd
    kNameBigHeavy = 14,       // grand bâtiment lourd
    kNameBigStoneBridge = 15, // grand pont en pierre
    kNameBigLandBridge = 16,  // grand pont terrestre
    kNameRubble = 17,         // gravats
    kNameLightFire = 18,      // bâtiment en feu
    kNameBigLightFire = 19,   // grand bâtiment léger en feu
    kNameBigHeavyFire = 20,   // grand bâtiment lourd en feu
    kNameTreesFire = 21,      // arbres en feu
    kNameWoodsFire = 22,      // bois en feu
    kNameForestFire = 23,     // forêt en feu
    kNameFieldFire = 24,      // champ cultivé en feu
    kNameStoneBridge = 25,    // pont en pierre
    kNameLandBridgeRoad = 26, // grand pont terrestre avec route
    kNamePath = 27,           // chemin
    kNamePaved = 28,          // pavés
    kNameWoodBridge = 29,     // pont en bois
    kNameCrossing = 30,       // croisement route et chemin
    kNamePathTrees = 31,      // chemin avec arbres
    kNameCrossingTrees = 32,  // croisement avec arbres
    kNamePathWoods = 33,      // chemin dans bois
    kNameCrossingWoods = 34,  // croisement dans bois
    kNamePathForest = 35,     // chemin forestier
    kNameCrossingForest = 36, // croisement dans forêt
    kNameRoad = 37,           // route
    kNameRoadTrees = 38,      // route avec arbres
    kNameRoadWoods = 39,      // route dans bois
    kNameRoadForest = 40,     // route forestière
    kNameWall = 41,           // mur en pierre
    kNameHedge = 42,          // haie
    kNameBocage = 43,         // bocage
    kNameRails = 44,          // rails de chemin de fer
};

// The four recurring sequences of path pieces; the same pieces as roads are
// these plus 51.
constexpr int16_t kPath1[] = {45, 54, 52, 51, 55, 79, 76, 81, 77, 59, 60, 64, 63};
constexpr int16_t kPath2[] = {46, 50, 56, 53, 49, 75, 80, 74, 78, 57, 58, 62, 61};
constexpr int16_t kPath3[] = {48, 83, 85, 87, 90, 72, 93, 91, 92, 65, 66, 73};
constexpr int16_t kPath4[] = {47, 84, 82, 88, 89, 71, 69, 70, 94, 67, 68, 86};
// Barrier pieces of the wall rows; hedges are these plus 31, bocage plus 62.
constexpr int16_t kBarrier1[] = {100, 101, 109, 107, 106, 110, 118, 120, 122, 125, 115, 128, 126, 127, 116};
constexpr int16_t kBarrier2[] = {102, 103, 105, 111, 108, 104, 119, 117, 123, 124, 114, 112, 113, 129, 121};
constexpr int16_t kRails1[] = {153, 154, 162, 160, 159, 163, 187, 184, 189, 185, 172, 171, 167, 168, 181};
constexpr int16_t kRails2[] = {155, 156, 158, 164, 161, 157, 183, 188, 182, 186, 170, 169, 165, 166, 194};

using Table = std::array<TerrainTile, kTerrainTileCount>;

constexpr void Put(Table& t, int row, int column, int cellCode, int overlayCode, int fireLevel, uint8_t name)
{
    t[static_cast<size_t>(row * kTerrainTileColumns + column)] =
        TerrainTile{static_cast<int16_t>(cellCode), static_cast<int16_t>(overlayCode), static_cast<uint8_t>(fireLevel), name};
}

template <size_t N>
constexpr void PutPaths(Table& t, int row, int cellCode, const int16_t (&pieces)[N], int shift, uint8_t name)
{
    for (size_t i = 0; i < N; ++i)
        Put(t, row, static_cast<int>(i), cellCode, pieces[i] + shift, 0, name);
}

template <size_t N>
constexpr void PutBarriers(Table& t, int row, const int16_t (&pieces)[N], int shift, uint8_t name)
{
    for (size_t i = 0; i < N; ++i)
        Put(t, row, static_cast<int>(i), pieces[i] + shift, 0, 0, name);
}

// Rows 8 to 11 of the palette (paths through trees), and their forms in woods
// and forest, which lack the paving tiles.
constexpr void PutPathsThrough(Table& t, int firstRow, int cellCode, uint8_t pathName, uint8_t crossingName, bool withPaving)
{
    PutPaths(t, firstRow, cellCode, kPath1, 0, pathName);
    PutPaths(t, firstRow + 1, cellCode, kPath2, 0, pathName);
    PutPaths(t, firstRow + 2, cellCode, kPath3, 0, pathName);
    PutPaths(t, firstRow + 3, cellCode, kPath4, 0, pathName);
    Put(t, firstRow, 14, cellCode, 147, 0, crossingName);
    Put(t, firstRow, 15, cellCode, 149, 0, crossingName);
    Put(t, firstRow + 1, 14, cellCode, 146, 0, crossingName);
    Put(t, firstRow + 1, 15, cellCode, 148, 0, crossingName);
    Put(t, firstRow + 2, 14, cellCode, 151, 0, crossingName);
    Put(t, firstRow + 2, 15, cellCode, 150, 0, crossingName);
    if (withPaving) {
        Put(t, firstRow, 13, 49, 0, 0, kNamePaved);
        Put(t, firstRow + 1, 13, 50, 0, 0, kNamePaved);
        Put(t, firstRow + 2, 12, 56, 0, 0, kNamePaved);
        Put(t, firstRow + 2, 13, 53, 0, 0, kNamePaved);
        Put(t, firstRow + 3, 12, 54, 0, 0, kNamePaved);
        Put(t, firstRow + 3, 13, 55, 0, 0, kNamePaved);
    }
}

constexpr void PutRoads(Table& t, int firstRow, int cellCode, uint8_t name)
{
    PutPaths(t, firstRow, cellCode, kPath1, 51, name);
    PutPaths(t, firstRow + 1, cellCode, kPath2, 51, name);
    PutPaths(t, firstRow + 2, cellCode, kPath3, 51, name);
    PutPaths(t, firstRow + 3, cellCode, kPath4, 51, name);
}

constexpr Table BuildTerrainTiles()
{
    Table t{};
    for (TerrainTile& tile : t)
        tile = TerrainTile{-1, 0, 0, 0};

    // Row 0: the plain areas and the churches.
    const int areas[] = {0, 12, 13, 14, 15, 17, 16, 18, 45, 46, 25};
    const uint8_t areaNames[] = {kNameOpen, kNameMarsh, kNameTrees, kNameWoods, kNameForest, kNameBrush,
                                 kNameField, kNameRough, kNameFord, kNameFord, kNameWater};
    for (int c = 0; c < 11; ++c)
        Put(t, 0, c, areas[c], 0, 0, areaNames[c]);
    for (int c = 12; c < 16; ++c)
        Put(t, 0, c, 87 + c - 12, 0, 0, kNameChurch);

    // Rows 1 and 2: buildings and the big bridges.
    for (int c = 0; c < 8; ++c) {
        Put(t, 1, c, 59 + c, 0, 0, kNameLight);
        Put(t, 1, 8 + c, 67 + c, 0, 0, kNameBigLight);
        Put(t, 2, c, 75 + c, 0, 0, kNameHeavy);
    }
    for (int c = 8; c < 12; ++c)
        Put(t, 2, c, 83 + c - 8, 0, 0, kNameBigHeavy);
    Put(t, 2, 12, 95, 0, 0, kNameBigStoneBridge);
    Put(t, 2, 13, 96, 0, 0, kNameBigStoneBridge);
    Put(t, 2, 14, 97, 0, 0, kNameBigLandBridge);
    Put(t, 2, 15, 98, 0, 0, kNameBigLandBridge);

    // Row 3: rubble, burning tiles, stone bridges, land bridges with a road.
    Put(t, 3, 0, 19, 0, 0, kNameRubble);
    Put(t, 3, 1, 59, 0, 1, kNameLightFire);
    Put(t, 3, 2, 60, 0, 1, kNameLightFire);
    for (int c = 3; c < 7; ++c)
        Put(t, 3, c, 67 + c - 3, 0, 1, kNameBigLightFire);
    Put(t, 3, 7, 83, 0, 2, kNameBigHeavyFire);
    Put(t, 3, 8, 13, 0, 3, kNameTreesFire);
    Put(t, 3, 9, 14, 0, 3, kNameWoodsFire);
    Put(t, 3, 10, 15, 0, 3, kNameForestFire);
    Put(t, 3, 11, 16, 0, 3, kNameFieldFire);
    Put(t, 3, 12, 93, 0, 0, kNameStoneBridge);
    Put(t, 3, 13, 94, 0, 0, kNameStoneBridge);
    Put(t, 3, 14, 97, 96, 0, kNameLandBridgeRoad);
    Put(t, 3, 15, 98, 97, 0, kNameLandBridgeRoad);

    // Rows 4 to 7: paths on open ground, paving, wooden bridges, crossings.
    PutPaths(t, 4, 0, kPath1, 0, kNamePath);
    PutPaths(t, 5, 0, kPath2, 0, kNamePath);
    PutPaths(t, 6, 0, kPath3, 0, kNamePath);
    PutPaths(t, 7, 0, kPath4, 0, kNamePath);
    Put(t, 4, 13, 47, 0, 0, kNamePaved);
    Put(t, 4, 14, 91, 0, 0, kNameWoodBridge);
    Put(t, 4, 15, 92, 0, 0, kNameWoodBridge);
    Put(t, 5, 13, 48, 0, 0, kNamePaved);
    Put(t, 5, 14, 0, 147, 0, kNameCrossing);
    Put(t, 5, 15, 0, 149, 0, kNameCrossing);
    Put(t, 6, 12, 57, 0, 0, kNamePaved);
    Put(t, 6, 13, 58, 0, 0, kNamePaved);
    Put(t, 6, 14, 0, 146, 0, kNameCrossing);
    Put(t, 6, 15, 0, 148, 0, kNameCrossing);
    Put(t, 7, 12, 51, 0, 0, kNamePaved);
    Put(t, 7, 13, 52, 0, 0, kNamePaved);
    Put(t, 7, 14, 0, 151, 0, kNameCrossing);
    Put(t, 7, 15, 0, 150, 0, kNameCrossing);

    // Rows 8 to 19: paths through trees, woods and forest.
    PutPathsThrough(t, 8, 13, kNamePathTrees, kNameCrossingTrees, true);
    PutPathsThrough(t, 12, 14, kNamePathWoods, kNameCrossingWoods, false);
    PutPathsThrough(t, 16, 15, kNamePathForest, kNameCrossingForest, false);

    // Rows 20 to 35: roads on open ground and through trees, woods, forest.
    PutRoads(t, 20, 0, kNameRoad);
    PutRoads(t, 24, 13, kNameRoadTrees);
    PutRoads(t, 28, 14, kNameRoadWoods);
    PutRoads(t, 32, 15, kNameRoadForest);

    // Rows 36 to 43: walls, hedges, bocage and rails.
    PutBarriers(t, 36, kBarrier1, 0, kNameWall);
    PutBarriers(t, 37, kBarrier2, 0, kNameWall);
    PutBarriers(t, 38, kBarrier1, 31, kNameHedge);
    PutBarriers(t, 39, kBarrier2, 31, kNameHedge);
    PutBarriers(t, 40, kBarrier1, 62, kNameBocage);
    PutBarriers(t, 41, kBarrier2, 62, kNameBocage);
    PutPaths(t, 42, 0, kRails1, 0, kNameRails);
    PutPaths(t, 43, 0, kRails2, 0, kNameRails);
    return t;
}

}  // namespace

constinit const std::array<TerrainTile, kTerrainTileCount> kTerrainTiles = BuildTerrainTiles();

int32_t FindTerrainTile(int32_t cellCode, int32_t overlayCode, int32_t fireLevel)
{
    if (cellCode == 27)
        cellCode = 25;
    for (int32_t i = 0; i < kTerrainTileCount; ++i) {
        const TerrainTile& tile = kTerrainTiles[static_cast<size_t>(i)];
        if (tile.cellCode >= 0 && tile.cellCode == cellCode && tile.overlayCode == overlayCode && tile.fireLevel == fireLevel)
            return i;
    }
    return 0;
}

void TerrainTileFromIndex(int32_t index, uint8_t& cellCode, uint8_t& overlayCode, uint8_t& fireLevel)
{
    // The index comes from an editor buffer; outside the table is tile 0.
    int16_t i = static_cast<int16_t>(index);
    if (i < 0 || i >= kTerrainTileCount)
        i = 0;
    const TerrainTile& tile = kTerrainTiles[static_cast<size_t>(i)];
    cellCode = static_cast<uint8_t>(tile.cellCode);
    overlayCode = static_cast<uint8_t>(tile.overlayCode);
    fireLevel = tile.fireLevel;
}
