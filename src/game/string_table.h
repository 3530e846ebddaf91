#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One entry of the string table built into the program; the text is
// Windows-1252, never empty and at most 255 bytes.
struct StringTableEntry {
    int32_t id;
    std::string_view text;
};

// Every entry, by rising id. Defined by the source that the build generates
// from data/strings.tsv.
std::span<const StringTableEntry> StringTableEntries();

// The text of an id, or nothing when the table has no such id.
std::optional<std::string_view> FindString(int32_t id);

// Makes PString's resource loads read this table.
void InstallStringTable();
