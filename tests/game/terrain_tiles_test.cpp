/*
 * Pins down the terrain tile table, the search from a tile's codes to its index, the way back from
 * index to codes, and the test for plain ground types. The table is a flat array read as rows of
 * 16 columns, in which a cell code of -1 marks an empty slot. Cell code, overlay code and fire
 * level together form the search key, while the name number is carried along as data.
 */
#include "game/terrain_tiles.h"

#include <map>

#include <gtest/gtest.h>

#include "game/plain_ground.h"

TEST(TerrainTiles, FirstRowsAndCounts)
{
    // The order is part of what is tested: code 17 stands before 16, so the row is sorted neither
    // by cell code nor by name.
    const TerrainTile first[] = {{0, 0, 0, 0},  {12, 0, 0, 1}, {13, 0, 0, 2}, {14, 0, 0, 3},
                                 {15, 0, 0, 4}, {17, 0, 0, 6}, {16, 0, 0, 5}, {18, 0, 0, 7},
                                 {45, 0, 0, 9}, {46, 0, 0, 9}, {25, 0, 0, 8}, {-1, 0, 0, 0}};
    for (size_t i = 0; i < std::size(first); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kTerrainTiles[i].cellCode, first[i].cellCode);
        EXPECT_EQ(kTerrainTiles[i].overlayCode, first[i].overlayCode);
        EXPECT_EQ(kTerrainTiles[i].fireLevel, first[i].fireLevel);
        EXPECT_EQ(kTerrainTiles[i].name, first[i].name);
    }

    std::map<int, int> perCode;
    int maxName = 0;
    for (const TerrainTile& tile : kTerrainTiles) {
        // A code seen for the first time starts at zero, so this also counts the empty slots,
        // under -1.
        ++perCode[tile.cellCode];
        maxName = std::max<int>(maxName, tile.name);
        EXPECT_LE(tile.fireLevel, 3);
        EXPECT_LE(tile.overlayCode, 194);
    }
    EXPECT_EQ(perCode[-1], 83);
    EXPECT_EQ(perCode[0], 137);
    EXPECT_EQ(perCode[13], 108);
    EXPECT_EQ(perCode[14], 108);
    EXPECT_EQ(perCode[15], 108);
    EXPECT_EQ(maxName, 44);
}

TEST(TerrainTiles, PaletteRowsSpotChecks)
{
    // (row, column) -> expected entry
    struct Case {
        int row, column;
        TerrainTile tile;
    } cases[] = {
        {0, 12, {87, 0, 0, 10}},  {2, 15, {98, 0, 0, 16}},  {3, 7, {83, 0, 2, 20}},   {3, 14, {97, 96, 0, 26}},
        {4, 0, {0, 45, 0, 27}},   {5, 14, {0, 147, 0, 30}}, {7, 11, {0, 86, 0, 27}},  {8, 13, {49, 0, 0, 28}},
        {11, 13, {55, 0, 0, 28}}, {12, 13, {-1, 0, 0, 0}},  {16, 14, {15, 147, 0, 36}}, {20, 0, {0, 96, 0, 37}},
        {35, 11, {15, 137, 0, 40}}, {36, 0, {100, 0, 0, 41}}, {39, 14, {152, 0, 0, 42}}, {41, 14, {183, 0, 0, 43}},
        {41, 15, {-1, 0, 0, 0}},  {43, 14, {0, 194, 0, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        // Row and column give the flat index: row 3, column 7 is 3 * 16 + 7 = 55.
        const TerrainTile& tile = kTerrainTiles[static_cast<size_t>(c.row * 16 + c.column)];
        EXPECT_EQ(tile.cellCode, c.tile.cellCode);
        EXPECT_EQ(tile.overlayCode, c.tile.overlayCode);
        EXPECT_EQ(tile.fireLevel, c.tile.fireLevel);
        EXPECT_EQ(tile.name, c.tile.name);
    }
}

TEST(TerrainTiles, FindAndBack)
{
    EXPECT_EQ(FindTerrainTile(27, 0, 0), 10);  // ice is found as water
    EXPECT_EQ(FindTerrainTile(25, 0, 0), 10);
    // Same cell and overlay as the next check but another fire level, which leads to index 49
    // instead of 16.
    EXPECT_EQ(FindTerrainTile(59, 0, 1), 3 * 16 + 1);
    EXPECT_EQ(FindTerrainTile(59, 0, 0), 16);
    EXPECT_EQ(FindTerrainTile(13, 96, 0), 24 * 16);
    // Zero is also the index of a real tile, the one with all codes 0, so a caller cannot tell
    // "not found" from that tile by the result alone.
    EXPECT_EQ(FindTerrainTile(-1, 0, 0), 0);  // empty slots are never found
    EXPECT_EQ(FindTerrainTile(200, 0, 0), 0);

    // Every non-empty tile is the first of its codes or a later duplicate of one.
    for (int32_t i = 0; i < kTerrainTileCount; ++i) {
        const TerrainTile& tile = kTerrainTiles[static_cast<size_t>(i)];
        // The codes come back as uint8_t, which can never equal -1, so empty slots have to be
        // skipped.
        if (tile.cellCode < 0)
            continue;
        uint8_t cell = 0, overlay = 0, fire = 0;
        TerrainTileFromIndex(i, cell, overlay, fire);
        EXPECT_EQ(cell, tile.cellCode);
        EXPECT_EQ(overlay, tile.overlayCode);
        EXPECT_EQ(fire, tile.fireLevel);
        // The search gives the first match, so a repeated tile yields an index below its own.
        EXPECT_LE(FindTerrainTile(cell, overlay, fire), i);
    }

    // Starting from 9 shows that the call really writes all three outputs, since tile 0 has only
    // zeros.
    uint8_t cell = 9, overlay = 9, fire = 9;
    TerrainTileFromIndex(-5, cell, overlay, fire);  // outside the table: tile 0
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(overlay, 0);
    EXPECT_EQ(fire, 0);
    // 44 rows of 16 make 704, the first index past row 43.
    TerrainTileFromIndex(704, cell, overlay, fire);
    EXPECT_EQ(cell, 0);
}

TEST(PlainGround, Types)
{
    // Both lists are samples: types in neither, such as 2, 6 or 7, are not pinned down here. The
    // numbers 23 and 24 mark a change, with 24 to 31 all not plain.
    const int notPlain[] = {4, 12, 18, 24, 25, 26, 27, 28, 29, 30, 31, 35, 44, 63};
    const int plain[] = {0, 1, 3, 5, 8, 9, 11, 13, 17, 19, 20, 23};
    for (int t : notPlain)
        EXPECT_FALSE(IsPlainGroundType(t)) << t;
    for (int t : plain)
        EXPECT_TRUE(IsPlainGroundType(t)) << t;
}
