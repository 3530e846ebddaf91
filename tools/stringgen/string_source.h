#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stringgen {

// One entry of the string table with its text in Windows-1252.
struct Entry {
    int32_t id;
    std::string text;
};

// The longest text a string of the program can hold.
inline constexpr size_t kMaxTextBytes = 255;

// Reads the readable table (see data/strings.tsv for its rules). On failure
// returns false and sets error to "line N: what is wrong"; entries is then
// unspecified.
bool ParseStringTable(std::string_view source, std::vector<Entry>& entries, std::string& error);

// The C++ source that defines StringTableEntries() over the entries, which
// must be in rising id order. The same entries always give the same text.
std::string GenerateTableSource(const std::vector<Entry>& entries);

}  // namespace stringgen
