#pragma once
#include <cstdint>

// The surnames and rank abbreviations of leader names, built from
// data/surnames.tsv. Nationalities: 0 German, 1 US, 2 British, 3 Canadian,
// 4 Polish, 5 French. Texts are Windows-1252.

// Surnames of a nationality; 0 outside 0..5.
int SurnameCount(int nationality);
// One surname, NUL-terminated; nullptr when either number is out of range.
const char* SurnameEntry(int nationality, int index);
// Row 0 German army, 1 Waffen-SS (force code 8), 2 every other army; columns
// corporal, sergeant, lieutenant, captain, major, colonel. "" out of range.
const char* RankAbbreviation(int row, int column);

// --- The generated data behind them (leader_name_tables_data.cpp) ---

namespace leader_name_data {

inline constexpr int32_t kSurnameNationalities = 6;
inline constexpr int32_t kRankRows = 3;
inline constexpr int32_t kRankColumns = 6;
inline constexpr int32_t kRankEntryWidth = 4;

// count entries of entryWidth bytes, each NUL-padded.
struct SurnameTableData {
    const char* entries;
    int32_t count;
    int32_t entryWidth;
};

extern const SurnameTableData kSurnameTables[kSurnameNationalities];
extern const char kRankAbbreviations[kRankRows][kRankColumns][kRankEntryWidth];

}  // namespace leader_name_data
