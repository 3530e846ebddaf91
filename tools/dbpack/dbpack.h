#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/database_layout.h"

// The game database packer: reads the readable tables of data/db/, checks
// every rule the program relies on, and writes the block the game loads.
namespace dbpack {

struct Diagnostics {
    std::vector<std::string> errors;

    void Error(const std::string& where, const std::string& text) { errors.push_back(where + ": " + text); }
    bool Ok() const { return errors.empty(); }
};

// One table: every row of the table (rows not given stay zero) and the line
// each given row came from, for messages.
struct ParsedTable {
    std::string file;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> lineOfRow;  // 0: the row was not given

    int32_t Rows() const { return static_cast<int32_t>(lineOfRow.size()); }
    bool Given(int32_t row) const { return row >= 0 && row < Rows() && lineOfRow[static_cast<size_t>(row)] != 0; }
    const uint8_t* Record(int32_t row) const;
    std::string Where(int32_t row) const;
};

struct Database {
    ParsedTable tables[dblayout::kTableCount];

    const ParsedTable& operator[](dblayout::Table t) const { return tables[t]; }
};

const char* TableFileName(dblayout::Table table);

// Parses one table from its text; the file name only labels messages.
bool ParseTable(dblayout::Table table, std::string_view text, const std::string& fileName, ParsedTable* out,
                Diagnostics* diag);

// Reads the seven tables from a folder.
bool ReadDatabase(const std::filesystem::path& folder, Database* db, Diagnostics* diag);

// One line of the sound list (data/sounds.tsv): how the number is played
// ("one-shot", "loop" or "stream") and whether a recipe makes it.
struct ListedSound {
    std::string use;
    bool made = false;
};

struct SoundList {
    std::string file;
    std::map<int32_t, ListedSound> sounds;
};

// Parses the sound list from its text; the file name only labels messages.
bool ParseSoundList(std::string_view text, const std::string& fileName, SoundList* out, Diagnostics* diag);
bool ReadSoundList(const std::filesystem::path& path, SoundList* out, Diagnostics* diag);

// Checks the rules across and inside the tables, and that every sound number
// they name is made by the sound list. The tables must have parsed.
bool ValidateDatabase(const Database& db, const SoundList& sounds, Diagnostics* diag);

// The block: the seven tables as big-endian length-prefixed chunks.
std::vector<uint8_t> PackDatabase(const Database& db);

// The block as a C++ source defining kGameDatabaseBlock.
std::string BlockAsSource(const std::vector<uint8_t>& block);

// Little-endian field access on packed records.
int32_t ReadField(const uint8_t* record, int32_t offset, int32_t width);
float ReadFloat(const uint8_t* record, int32_t offset);

}  // namespace dbpack
