/*
 * Keeps the record tables as raw bytes in globals and fills them from one packed block. A load
 * frees the old tables, parses the chunks into local copies and swaps them in only once the whole
 * block has passed. Freeing and a successful load each raise the generation, so a good load raises
 * it by two and a refused one by one.
 */
#include "game/game_database.h"

#include "game/game_database_block.h"

DatabaseChunk gVehicleTypes;
DatabaseChunk gInfantryTypes;
DatabaseChunk gWeaponTypes;
DatabaseChunk gSmallArmsTypes;
DatabaseChunk gVehicleModelInfo;
DatabaseChunk gWeaponModels;
DatabaseChunk gFormationTypes;
uint32_t gGameDatabaseGeneration = 0;

DatabaseChunk& GameDatabaseTable(dblayout::Table table)
{
    switch (table) {
    case dblayout::kTableVehicles:
        return gVehicleTypes;
    case dblayout::kTableInfantry:
        return gInfantryTypes;
    case dblayout::kTableWeapons:
        return gWeaponTypes;
    case dblayout::kTableSmallArms:
        return gSmallArmsTypes;
    case dblayout::kTableVehicleModels:
        return gVehicleModelInfo;
    case dblayout::kTableWeaponModels:
        return gWeaponModels;
    // kTableCount, and any value outside the enumeration, also ends up at the formations table.
    case dblayout::kTableFormations:
    case dblayout::kTableCount:
        break;
    }
    return gFormationTypes;
}

bool ReadDatabaseChunk(const uint8_t** cursor, const uint8_t* end, int32_t recordSize, DatabaseChunk* out)
{
    const uint8_t* p = *cursor;
    if (end - p < 4 || recordSize <= 0)
        return false;
    // Bytes 00 00 01 2C give 300; with 100-byte records that is three records. A length of zero
    // passes here and yields an empty table. The caller's cursor moves only on success.
    uint32_t length = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                      (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    p += 4;
    // The length is checked against what is left before anything is allocated.
    if (length > static_cast<size_t>(end - p) || length % static_cast<uint32_t>(recordSize) != 0)
        return false;
    out->bytes.assign(p, p + length);
    *cursor = p + length;
    return true;
}

bool LoadGameDatabaseFromBlock(const uint8_t* data, size_t size)
{
    // Done before the null check, so even a null block empties the tables.
    FreeGameDatabase();
    if (data == nullptr)
        return false;
    DatabaseChunk chunks[dblayout::kTableCount];
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    for (int32_t t = 0; t < dblayout::kTableCount; ++t) {
        if (!ReadDatabaseChunk(&cursor, end, dblayout::kRecordSize[t], &chunks[t]))
            return false;
        // More rows than needed are accepted; fewer would let row numbers used by the program run
        // past the table.
        if (chunks[t].RecordCount(dblayout::kRecordSize[t]) < dblayout::kTableRows[t])
            return false;
    }
    if (cursor != end)
        return false;
    for (int32_t t = 0; t < dblayout::kTableCount; ++t)
        GameDatabaseTable(static_cast<dblayout::Table>(t)).bytes.swap(chunks[t].bytes);
    ++gGameDatabaseGeneration;
    return true;
}

bool LoadGameDatabase()
{
    return LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
}

void FreeGameDatabase()
{
    // Freed in the program's own order; the pointers do not dangle afterwards.
    static constexpr dblayout::Table kFreeOrder[] = {
        dblayout::kTableVehicles,  dblayout::kTableVehicleModels, dblayout::kTableInfantry,
        dblayout::kTableWeapons,   dblayout::kTableWeaponModels,  dblayout::kTableSmallArms,
        dblayout::kTableFormations,
    };
    // Swapping with a temporary releases the memory, where clear() would keep the capacity.
    for (dblayout::Table t : kFreeOrder)
        std::vector<uint8_t>().swap(GameDatabaseTable(t).bytes);
    ++gGameDatabaseGeneration;
}
