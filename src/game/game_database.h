#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/database_layout.h"

// One table of the game database: its chunk's bytes, records back to back.
struct DatabaseChunk {
    std::vector<uint8_t> bytes;

    int32_t RecordCount(int32_t recordSize) const
    {
        return static_cast<int32_t>(bytes.size() / static_cast<size_t>(recordSize));
    }
};

// The seven tables, in the order of their chunks. Filled once at start-up
// and read-only afterwards; empty until a load succeeds.
extern DatabaseChunk gVehicleTypes;
extern DatabaseChunk gInfantryTypes;
extern DatabaseChunk gWeaponTypes;
extern DatabaseChunk gSmallArmsTypes;
extern DatabaseChunk gVehicleModelInfo;
extern DatabaseChunk gWeaponModels;
extern DatabaseChunk gFormationTypes;

// Raised by every load and free, so that readers holding decoded copies of
// the records know when to decode again.
extern uint32_t gGameDatabaseGeneration;

// The chunk that holds a table, in chunk order.
DatabaseChunk& GameDatabaseTable(dblayout::Table table);

// Reads one chunk (big-endian length, then that many bytes) at *cursor and
// advances it. False when the chunk runs past the end or its length is not a
// whole number of records; nothing is allocated then.
bool ReadDatabaseChunk(const uint8_t** cursor, const uint8_t* end, int32_t recordSize, DatabaseChunk* out);

// Loads the seven chunks of a database block. A damaged block (short,
// overlong, a table too small for the rows the program addresses) loads
// nothing and leaves every table empty.
bool LoadGameDatabaseFromBlock(const uint8_t* data, size_t size);

// Loads the database built into the program.
bool LoadGameDatabase();

void FreeGameDatabase();
