// The game database block is made by our own packer at build time, but a
// damaged or hostile build could hand the loader any bytes: it must take a
// block whole or leave every table empty, and every record it takes must
// decode and look up without reaching outside its table.
//
// An input is either a whole block (first byte even) or edits to the real
// block (first byte odd): three bytes of offset and one of value each, and
// a last byte that may cut the block short. Edits reach the records deep in
// the block that a byte-level mutation of 143 KB would hardly find.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/database_layout.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "units/database_records.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> EditedBlock(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(kGameDatabaseBlock, kGameDatabaseBlock + kGameDatabaseBlockSize);
    size_t i = 1;
    for (; i + 4 <= size; i += 4) {
        const size_t at = (size_t{data[i]} << 16 | size_t{data[i + 1]} << 8 | data[i + 2]) % block.size();
        block[at] = data[i + 3];
    }
    if (i < size && data[i] != 0)
        block.resize(block.size() - data[i] % 64);
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block = size > 0 && data[0] % 2 == 1 ? EditedBlock(data, size)
                                                               : std::vector<uint8_t>(data, data + size);
    if (!LoadGameDatabaseFromBlock(block.data(), block.size())) {
        for (int32_t t = 0; t < dblayout::kTableCount; ++t)
            Check(GameDatabaseTable(static_cast<dblayout::Table>(t)).bytes.empty());
        Check(FindVehicleType(0) == nullptr && VehicleTypeCount() == 0);
        return 0;
    }
    for (int32_t t = 0; t < dblayout::kTableCount; ++t) {
        const DatabaseChunk& chunk = GameDatabaseTable(static_cast<dblayout::Table>(t));
        Check(chunk.RecordCount(dblayout::kRecordSize[t]) >= dblayout::kTableRows[t]);
    }
    // Every record decodes, and the numbers one record gives for another
    // find it or nothing.
    for (int32_t n = -1; n <= VehicleTypeCount(); ++n) {
        const VehicleType* vehicle = FindVehicleType(n);
        Check((vehicle != nullptr) == (n >= 0 && n < VehicleTypeCount()));
    }
    for (int32_t n = -1; n <= InfantryTypeCount(); ++n)
        Check((FindInfantryType(n) != nullptr) == (n >= 0 && n < InfantryTypeCount()));
    for (int32_t n = -1; n <= WeaponTypeCount(); ++n) {
        int32_t model = 0;
        float scale = 0.0f;
        const bool found = WeaponModelOf(n, &model, &scale);
        Check(found || FindWeaponType(n) == nullptr);
    }
    for (int32_t n = -1; n <= SmallArmsTypeCount(); ++n)
        Check((FindSmallArmsType(n) != nullptr) == (n >= 0 && n < SmallArmsTypeCount()));
    for (int32_t n = -1; n <= VehicleModelCount(); ++n)
        Check((FindVehicleModelInfo(n) != nullptr) == (n >= 0 && n < VehicleModelCount()));
    for (int32_t n = -1; n <= WeaponModelCount(); ++n)
        Check((FindWeaponModelInfo(n) != nullptr) == (n >= 0 && n < WeaponModelCount()));
    for (int32_t n = -1; n <= FormationTypeCount(); ++n)
        Check((FindFormationType(n) != nullptr) == (n >= 0 && n < FormationTypeCount()));
    FreeGameDatabase();
    return 0;
}
