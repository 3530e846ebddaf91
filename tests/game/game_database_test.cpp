#include "game/game_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game_database_block.h"

namespace {

using dblayout::kRecordSize;
using dblayout::kTableCount;
using dblayout::kTableRows;

std::vector<uint8_t> EmbeddedBlock()
{
    return std::vector<uint8_t>(kGameDatabaseBlock, kGameDatabaseBlock + kGameDatabaseBlockSize);
}

// Offset of the length word of chunk `table` in a well-formed block.
size_t ChunkOffset(const std::vector<uint8_t>& block, int32_t table)
{
    size_t pos = 0;
    for (int32_t t = 0; t < table; ++t) {
        uint32_t length = (uint32_t(block[pos]) << 24) | (uint32_t(block[pos + 1]) << 16) |
                          (uint32_t(block[pos + 2]) << 8) | uint32_t(block[pos + 3]);
        pos += 4 + length;
    }
    return pos;
}

void SetLength(std::vector<uint8_t>* block, size_t at, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        (*block)[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

bool AllTablesEmpty()
{
    for (int32_t t = 0; t < kTableCount; ++t)
        if (!GameDatabaseTable(static_cast<dblayout::Table>(t)).bytes.empty())
            return false;
    return true;
}

class GameDatabase : public ::testing::Test {
protected:
    void TearDown() override { FreeGameDatabase(); }
};

TEST_F(GameDatabase, LoadsTheBuiltInBlockIntoTheSevenTables)
{
    uint32_t before = gGameDatabaseGeneration;
    ASSERT_TRUE(LoadGameDatabase());
    EXPECT_NE(gGameDatabaseGeneration, before);
    const DatabaseChunk* inOrder[kTableCount] = {&gVehicleTypes,     &gInfantryTypes, &gWeaponTypes,
                                                 &gSmallArmsTypes,   &gVehicleModelInfo, &gWeaponModels,
                                                 &gFormationTypes};
    size_t total = 0;
    for (int32_t t = 0; t < kTableCount; ++t) {
        EXPECT_EQ(inOrder[t], &GameDatabaseTable(static_cast<dblayout::Table>(t)));
        EXPECT_EQ(inOrder[t]->RecordCount(kRecordSize[t]), kTableRows[t]) << "table " << t;
        EXPECT_EQ(inOrder[t]->bytes.size() % static_cast<size_t>(kRecordSize[t]), 0u);
        total += 4 + inOrder[t]->bytes.size();
    }
    EXPECT_EQ(total, kGameDatabaseBlockSize);
    // Chunks are copied as they stand: the first vehicle record starts the first chunk.
    EXPECT_EQ(0, std::memcmp(gVehicleTypes.bytes.data(), kGameDatabaseBlock + 4, kRecordSize[0]));
}

TEST_F(GameDatabase, FreeEmptiesEveryTableAndALoadAfterwardsWorksAgain)
{
    ASSERT_TRUE(LoadGameDatabase());
    FreeGameDatabase();
    EXPECT_TRUE(AllTablesEmpty());
    ASSERT_TRUE(LoadGameDatabase());
    EXPECT_FALSE(AllTablesEmpty());
}

TEST_F(GameDatabase, TruncatedBlockLoadsNothing)
{
    const std::vector<uint8_t> full = EmbeddedBlock();
    const size_t second = ChunkOffset(full, 1);
    const size_t last = ChunkOffset(full, kTableCount - 1);
    // Cuts: empty, inside the first length, just after it, inside the first
    // table, at a chunk boundary, inside the last length, one byte short.
    const size_t cuts[] = {0, 3, 4, 4 + 100, second, last + 2, full.size() - 1};
    for (size_t cut : cuts) {
        ASSERT_TRUE(LoadGameDatabase());
        std::vector<uint8_t> block(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_FALSE(LoadGameDatabaseFromBlock(block.data(), block.size())) << "cut at " << cut;
        EXPECT_TRUE(AllTablesEmpty()) << "cut at " << cut;
    }
}

TEST_F(GameDatabase, DamagedChunksAreRejected)
{
    const std::vector<uint8_t> full = EmbeddedBlock();
    struct Case {
        const char* what;
        int32_t table;
        int64_t lengthDelta;  // added to the chunk's length; the bytes stay
        bool absolute;
        uint32_t length;
    };
    const Case cases[] = {
        {"length past the end", 2, 0, true, 0xFFFFFFF0u},
        {"length not a whole number of records", 0, -1, false, 0},
        {"table shorter than its fixed rows", 6, 0, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = full;
        size_t at = ChunkOffset(block, c.table);
        if (c.absolute) {
            if (c.length == 0) {
                // Drop the chunk's bytes so that the block stays consistent.
                uint32_t old = (uint32_t(block[at]) << 24) | (uint32_t(block[at + 1]) << 16) |
                               (uint32_t(block[at + 2]) << 8) | uint32_t(block[at + 3]);
                block.erase(block.begin() + static_cast<long>(at + 4), block.begin() + static_cast<long>(at + 4 + old));
            }
            SetLength(&block, at, c.length);
        } else {
            uint32_t old = (uint32_t(block[at]) << 24) | (uint32_t(block[at + 1]) << 16) |
                           (uint32_t(block[at + 2]) << 8) | uint32_t(block[at + 3]);
            SetLength(&block, at, static_cast<uint32_t>(old + c.lengthDelta));
        }
        EXPECT_FALSE(LoadGameDatabaseFromBlock(block.data(), block.size())) << c.what;
        EXPECT_TRUE(AllTablesEmpty()) << c.what;
    }
}

TEST_F(GameDatabase, BytesAfterTheSeventhChunkAreRejected)
{
    std::vector<uint8_t> block = EmbeddedBlock();
    block.push_back(0);
    EXPECT_FALSE(LoadGameDatabaseFromBlock(block.data(), block.size()));
    EXPECT_FALSE(LoadGameDatabaseFromBlock(nullptr, 0));
}

TEST(ReadDatabaseChunk, ReadsOneChunkAndAdvances)
{
    const uint8_t bytes[] = {0, 0, 0, 4, 1, 2, 3, 4, 0xAA};
    const uint8_t* cursor = bytes;
    DatabaseChunk chunk;
    ASSERT_TRUE(ReadDatabaseChunk(&cursor, bytes + sizeof bytes, 2, &chunk));
    EXPECT_EQ(chunk.bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(chunk.RecordCount(2), 2);
    EXPECT_EQ(cursor, bytes + 8);
    // What is left is too short for another length word: the cursor stays.
    EXPECT_FALSE(ReadDatabaseChunk(&cursor, bytes + sizeof bytes, 2, &chunk));
    EXPECT_EQ(cursor, bytes + 8);
}

}  // namespace
