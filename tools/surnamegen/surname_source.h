#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace surnamegen {

inline constexpr int32_t kNationalities = 6;
inline constexpr int32_t kRankRows = 3;
inline constexpr int32_t kRankColumns = 6;

// What each nationality's table must hold: exactly `count` surnames of 3 to
// `longest` characters, stored in entries of `entryWidth` bytes.
struct NationalityRule {
    const char* name;
    int32_t count;
    int32_t longest;
    int32_t entryWidth;
};

const NationalityRule& RuleOf(int32_t nationality);

// The checked table, texts in Windows-1252.
struct SurnameTable {
    std::vector<std::string> surnames[kNationalities];
    std::string ranks[kRankRows][kRankColumns];
};

// Reads the readable table (see data/surnames.tsv for its rules). On failure
// returns false and sets error to "line N: what is wrong" (or, for a count,
// the nationality that has too few or too many).
bool ParseSurnameTable(std::string_view source, SurnameTable& table, std::string& error);

// The C++ source of the tables declared in units/leader_name_tables.h. The
// same table always gives the same text.
std::string GenerateSurnameSource(const SurnameTable& table);

}  // namespace surnamegen
