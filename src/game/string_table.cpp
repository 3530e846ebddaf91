/*
 * Binary-searches the generated string table by id and registers that search as PString's lookup.
 */
#include "game/string_table.h"

#include <algorithm>

#include "foundation/pstring.h"

std::optional<std::string_view> FindString(int32_t id)
{
    std::span<const StringTableEntry> entries = StringTableEntries();
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const StringTableEntry& entry, int32_t key) { return entry.id < key; });
    // For a missing id, lower_bound stops at the next larger one or the end.
    if (it == entries.end() || it->id != id)
        return std::nullopt;
    return it->text;
}

void InstallStringTable()
{
    SetStringTableLookup(&FindString);
}
