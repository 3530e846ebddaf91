/*
 * Bounds-checked lookups over the generated surname and rank arrays; a bad nationality counts 0
 * surnames, so SurnameEntry rejects it through its index test alone.
 */
#include "units/leader_name_tables.h"

using namespace leader_name_data;

int SurnameCount(int nationality)
{
    if (nationality < 0 || nationality >= kSurnameNationalities)
        return 0;
    return kSurnameTables[nationality].count;
}

const char* SurnameEntry(int nationality, int index)
{
    if (index < 0 || index >= SurnameCount(nationality))
        return nullptr;
    const SurnameTableData& table = kSurnameTables[nationality];
    // Entries have a fixed width: at 12 bytes each, index 3 starts 36 bytes in.
    return table.entries + static_cast<int64_t>(index) * table.entryWidth;
}

const char* RankAbbreviation(int row, int column)
{
    if (row < 0 || row >= kRankRows || column < 0 || column >= kRankColumns)
        return "";
    return kRankAbbreviations[row][column];
}
