#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game_database.h"
#include "game/game_database_block.h"
#include "condition_services.h"
#include "units/firing_formulas.h"

// A private copy of the built-in database block whose records a test can
// patch field by field before loading it.
class DatabaseBlock {
protected:
    void CopyBuiltInBlock() { block_.assign(kGameDatabaseBlock, kGameDatabaseBlock + kGameDatabaseBlockSize); }

    bool Reload() { return LoadGameDatabaseFromBlock(block_.data(), block_.size()); }

    uint8_t* Record(dblayout::Table table, int32_t row)
    {
        size_t pos = 0;
        for (int32_t t = 0;; ++t) {
            uint32_t length = (uint32_t(block_[pos]) << 24) | (uint32_t(block_[pos + 1]) << 16) |
                              (uint32_t(block_[pos + 2]) << 8) | uint32_t(block_[pos + 3]);
            pos += 4;
            if (t == table)
                return block_.data() + pos + static_cast<size_t>(row) * dblayout::kRecordSize[table];
            pos += length;
        }
    }

    void SetInt(dblayout::Table table, int32_t row, int32_t offset, int32_t width, int32_t value)
    {
        uint8_t* r = Record(table, row);
        for (int32_t i = 0; i < width; ++i)
            r[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }

    void SetFloat(dblayout::Table table, int32_t row, int32_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        SetInt(table, row, offset, 4, static_cast<int32_t>(bits));
    }

    std::vector<uint8_t> block_;
};

// The built-in database, loaded from a private copy of the block so that a
// test can change single fields of a record before loading it.
class DatabaseFixture : public ::testing::Test, protected DatabaseBlock {
protected:
    void SetUp() override
    {
        CopyBuiltInBlock();
        SetFrontArmourService(nullptr);
        ASSERT_TRUE(Reload());
    }

    void TearDown() override
    {
        FreeGameDatabase();
        SetFrontArmourService(nullptr);
    }

    // The conditions of the battle in force.
    ConditionServices conditions;
};
