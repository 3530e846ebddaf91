/*
 * Turns a tab-separated UTF-8 text of surnames and rank abbreviations into C++ source holding them
 * as fixed-width character arrays. Parsing goes line by line: each line is split into cells, then
 * checked and converted to Windows-1252 before it is stored, and the first problem stops the run
 * with a message. Completeness is judged only after the last line, because rows may come in any
 * order. Generation repeats none of these checks, so it needs a table that parsed successfully.
 * Both halves share one rule table, indexed by nationality number, which sets the counts and
 * widths.
 */
#include "surnamegen/surname_source.h"

#include "gen_common/gen_common.h"
#include "platform/codepage.h"

namespace surnamegen {

namespace {

using gencommon::AppendLiteral;
using gencommon::Fail;

// The position of a row is the nationality digit used in the source text. Each entryWidth exceeds
// longest by at least one, leaving room for the terminating zero that a string literal brings: a
// 12-letter German name takes 13 of its 14 bytes. Keep that margin when changing a length.
constexpr NationalityRule kRules[kNationalities] = {
    {"German", 430, 12, 14},  {"US", 547, 11, 12},     {"British", 431, 12, 13},
    {"Canadian", 238, 11, 12}, {"Polish", 267, 12, 13}, {"French", 320, 12, 13},
};

constexpr size_t kShortestSurname = 3;
constexpr size_t kShortestRank = 2;
constexpr size_t kLongestRank = 3;

std::vector<std::string_view> SplitTabs(std::string_view text)
{
    // The result has at least one cell, even for empty text, so callers may read cells[0]
    // unchecked. Empty cells are kept: "0\t" gives "0" and "". The views point into the caller's
    // text and must not outlive it.
    std::vector<std::string_view> cells;
    for (;;) {
        size_t tab = text.find('\t');
        cells.push_back(text.substr(0, tab));
        if (tab == std::string_view::npos)
            return cells;
        text.remove_prefix(tab + 1);
    }
}

bool IsLetter(unsigned char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
        return true;
    // Windows-1252: Š Œ Ž š œ ž Ÿ and the Latin-1 letters, without × and ÷.
    if (b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F)
        return true;
    return b >= 0xC0 && b != 0xD7 && b != 0xF7;
}

// The Windows-1252 form of a UTF-8 cell; false when a character has none or
// the bytes are not UTF-8.
bool ToCp1252(std::string_view utf8, std::string& out)
{
    // The round trip detects loss: a character that was replaced or dropped on the way cannot come
    // back as the same bytes. The output is overwritten even when the answer is false.
    out = platform::Utf8ToCp1252(utf8);
    return platform::Cp1252ToUtf8(out) == utf8;
}

std::string Quoted(std::string_view utf8)
{
    // Appended: GCC 12's overlap check misreads the concatenation.
    std::string quoted(1, '"');
    quoted.append(utf8).push_back('"');
    return quoted;
}

// Letters, with an apostrophe, a hyphen or one blank only between letters.
bool CheckCharacters(const std::string& name, std::string& problem)
{
    // One byte is one character in Windows-1252, so i + 1 is the character position a reader would
    // count. "O'Neil" passes, "Smith-" fails at character 6, and "A--B" fails at character 2
    // because its right neighbour is no letter. An empty name passes here and is caught by the
    // caller's length check.
    for (size_t i = 0; i < name.size(); ++i) {
        auto b = static_cast<unsigned char>(name[i]);
        if (IsLetter(b))
            continue;
        bool joiner = b == '\'' || b == '-' || b == ' ';
        bool between = i > 0 && i + 1 < name.size() && IsLetter(static_cast<unsigned char>(name[i - 1])) &&
                       IsLetter(static_cast<unsigned char>(name[i + 1]));
        if (!joiner || !between) {
            problem = "character " + std::to_string(i + 1) + " is not a letter" +
                      (joiner ? " and joins no two letters" : "");
            return false;
        }
    }
    return true;
}

bool ParseNationality(std::string_view cell, int32_t& nationality)
{
    // Comparing a single character limits this scheme to ten nationalities; with six, '0' to '5'
    // are accepted.
    if (cell.size() != 1 || cell[0] < '0' || cell[0] >= '0' + kNationalities)
        return false;
    nationality = cell[0] - '0';
    return true;
}

bool ParseRank(int line, const std::vector<std::string_view>& cells, SurnameTable& table, bool (&seen)[kRankRows],
               std::string& error)
{
    // Eight cells in all: the word "rank", the row digit and six abbreviations, so column 0 is
    // read from cells[2].
    if (cells.size() != 2 + kRankColumns)
        return Fail(error, line, "a rank row needs its row number and " + std::to_string(kRankColumns) + " abbreviations");
    if (cells[1].size() != 1 || cells[1][0] < '0' || cells[1][0] >= '0' + kRankRows)
        return Fail(error, line, "rank row " + Quoted(cells[1]) + " is not 0.." + std::to_string(kRankRows - 1));
    int32_t row = cells[1][0] - '0';
    if (seen[row])
        return Fail(error, line, "rank row " + std::to_string(row) + " appears twice");
    seen[row] = true;
    for (int32_t column = 0; column < kRankColumns; ++column) {
        std::string_view cell = cells[2 + column];
        std::string text;
        // The loop can only turn the flag off, so a failed conversion stays a failure whatever
        // letters it left in the text.
        bool letters = ToCp1252(cell, text);
        for (char c : text)
            letters = letters && IsLetter(static_cast<unsigned char>(c));
        if (!letters || text.size() < kShortestRank || text.size() > kLongestRank)
            return Fail(error, line, "rank abbreviation " + Quoted(cell) + " is not 2 or 3 letters");
        table.ranks[row][column] = text;
    }
    return true;
}

}  // namespace

// The index is not range-checked; the caller must pass 0 to kNationalities - 1.
const NationalityRule& RuleOf(int32_t nationality) { return kRules[nationality]; }

bool ParseSurnameTable(std::string_view source, SurnameTable& table, std::string& error)
{
    // Results of an earlier parse are dropped first. After a failure the table may hold the rows
    // read so far and must not be used.
    table = SurnameTable{};
    // Runs parallel to table.surnames: element i is the line where surname i was read, which lets
    // the duplicate message point to it.
    std::vector<int> firstLine[kNationalities];
    bool seenRank[kRankRows] = {};
    int line = 0;
    size_t start = 0;
    while (start < source.size()) {
        // A last line without a newline is still read: end becomes the text size, and start then
        // passes it and ends the loop. Only '\n' ends a line, so a carriage return stays in the
        // last cell and is rejected there.
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view text = source.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // file.
        ++line;
        if (text.empty() || text[0] == '#')
            continue;

        std::vector<std::string_view> cells = SplitTabs(text);
        // Rank rows must be picked out before the nationality check, which would reject the word
        // "rank".
        if (cells[0] == "rank") {
            if (!ParseRank(line, cells, table, seenRank, error))
                return false;
            continue;
        }
        int32_t nationality = 0;
        if (!ParseNationality(cells[0], nationality))
            return Fail(error, line, "nationality " + Quoted(cells[0]) + " is not 0..5 (or \"rank\")");
        if (cells.size() != 2)
            return Fail(error, line, "a surname line is the nationality, a tab and one surname");
        const NationalityRule& rule = kRules[nationality];
        std::string name, problem;
        if (!ToCp1252(cells[1], name))
            return Fail(error, line, Quoted(cells[1]) + " is not UTF-8 with a Windows-1252 form");
        if (!CheckCharacters(name, problem))
            return Fail(error, line, Quoted(cells[1]) + ": " + problem);
        // Measured after conversion, since the limit is in Windows-1252 bytes: "Müller" is 7 bytes
        // in UTF-8 but 6 here.
        if (name.size() < kShortestSurname || name.size() > static_cast<size_t>(rule.longest))
            return Fail(error, line, Quoted(cells[1]) + " has " + std::to_string(name.size()) + " characters, not 3.." +
                                         std::to_string(rule.longest) + " as " + rule.name + " surnames have");
        // Duplicates are sought within one nationality only, by exact bytes, so the same surname
        // may appear under two nationalities.
        std::vector<std::string>& names = table.surnames[nationality];
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return Fail(error, line, Quoted(cells[1]) + " is already a " + std::string(rule.name) +
                                             " surname (line " + std::to_string(firstLine[nationality][i]) + ")");
        names.push_back(name);
        firstLine[nationality].push_back(line);
    }
    for (int32_t row = 0; row < kRankRows; ++row)
        if (!seenRank[row]) {
            error = "rank row " + std::to_string(row) + " is missing";
            return false;
        }
    // The count must match exactly because it becomes an array dimension: too few names would
    // leave zero-filled entries, and too many would not compile.
    for (int32_t n = 0; n < kNationalities; ++n)
        if (table.surnames[n].size() != static_cast<size_t>(kRules[n].count)) {
            error = std::string(kRules[n].name) + " surnames: " + std::to_string(table.surnames[n].size()) + ", not " +
                    std::to_string(kRules[n].count);
            return false;
        }
    return true;
}

std::string GenerateSurnameSource(const SurnameTable& table)
{
    std::string out =
        "// Generated by surnamegen from data/surnames.tsv; edit that file instead.\n"
        "#include \"units/leader_name_tables.h\"\n"
        "\n"
        "namespace {\n";
    for (int32_t n = 0; n < kNationalities; ++n) {
        const NationalityRule& rule = kRules[n];
        out += "\n// " + std::string(rule.name) + "\n";
        // Dimensions come from the rule, not from the table's size. German yields
        // kSurnames0[430][14].
        out += "constexpr char kSurnames" + std::to_string(n) + "[" + std::to_string(rule.count) + "][" +
               std::to_string(rule.entryWidth) + "] = {\n";
        for (const std::string& name : table.surnames[n]) {
            out += "    ";
            AppendLiteral(out, name);
            out += ",\n";
        }
        out += "};\n";
    }
    out += "\n}  // namespace\n\nnamespace leader_name_data {\n\nconst SurnameTableData kSurnameTables[kSurnameNationalities] = {\n";
    // These rows refer to the arrays by name, so the arrays must be written first. Each row gives
    // the first character, the count and the width; entries lie back to back, so German entry 2
    // starts at byte 28.
    for (int32_t n = 0; n < kNationalities; ++n)
        out += "    {&kSurnames" + std::to_string(n) + "[0][0], " + std::to_string(kRules[n].count) + ", " +
               std::to_string(kRules[n].entryWidth) + "},\n";
    // The rank dimensions are written as names, not numbers, so they are resolved by what the
    // generated source includes.
    out += "};\n\nconst char kRankAbbreviations[kRankRows][kRankColumns][kRankEntryWidth] = {\n";
    for (int32_t row = 0; row < kRankRows; ++row) {
        out += "    {";
        for (int32_t column = 0; column < kRankColumns; ++column) {
            out += column ? ", " : "";
            AppendLiteral(out, table.ranks[row][column]);
        }
        out += "},\n";
    }
    out += "};\n\n}  // namespace leader_name_data\n";
    return out;
}

}  // namespace surnamegen
