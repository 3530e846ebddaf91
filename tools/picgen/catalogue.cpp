/*
 * Reads the tab-separated list of pictures into Entry records and holds the small text parsers
 * that go with it. ReadCatalogue takes the file line by line, splits each row, checks its fields
 * in turn and stops at the first bad one with the path and line number in error.
 */
#include "catalogue.h"

#include <charconv>
#include <fstream>
#include <set>

namespace picgen {

// Keeps empty fields, so columns hold their positions: "a", two tabs and "b" give three fields. An
// empty text gives one empty field.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return fields;
}

// The whole text must be a number: "12x", " 5", "+5" and an empty text all fail. The value may
// still have been changed on failure, as "12x" stores 12.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseUse(const std::string& text, Use& use) {
    if (text == "screen") use = Use::kScreen;
    else if (text == "screen-keyed") use = Use::kScreenKeyed;
    else if (text == "font") use = Use::kFont;
    else if (text == "texture") use = Use::kTexture;
    else if (text == "texture-keyed") use = Use::kTextureKeyed;
    else return false;
    return true;
}

bool UseAllowsKey(Use use) { return use == Use::kScreenKeyed || use == Use::kTextureKeyed; }

// Rows are appended as they pass, so after a failure entries still holds the good rows before the
// bad one.
bool ReadCatalogue(const std::string& path, std::vector<Entry>& entries, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::set<int> seen;
    std::string line;
    int lineNumber = 0;
    bool header = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Drops the carriage return of files saved with Windows line ends, which would otherwise
        // stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto where = [&] { return path + ":" + std::to_string(lineNumber) + ": "; };
        std::vector<std::string> f = Split(line, '\t');
        if (header) {
            header = false;
            // Only the column count and the first name are checked; the other columns are taken by
            // position.
            if (f.size() == 8 && f[0] == "number") continue;
            error = where() + "the first line must name the eight columns";
            return false;
        }
        if (f.size() != 8) {
            error = where() + "expected 8 tab-separated fields, found " + std::to_string(f.size());
            return false;
        }
        Entry e;
        e.line = lineNumber;
        if (!ParseInt(f[0], e.number) || e.number <= 0) {
            error = where() + "bad picture number '" + f[0] + "'";
            return false;
        }
        if (!ParseInt(f[1], e.width) || !ParseInt(f[2], e.height) || e.width < 1 || e.height < 1 ||
            e.width > 2048 || e.height > 2048) {
            error = where() + "bad size";
            return false;
        }
        if (!ParseUse(f[3], e.use)) {
            error = where() + "unknown use '" + f[3] + "'";
            return false;
        }
        if (f[4].empty()) {
            error = where() + "no recipe";
            return false;
        }
        if (!seen.insert(e.number).second) {
            error = where() + "picture " + f[0] + " listed twice";
            return false;
        }
        e.recipe = f[4];
        e.label = f[5];
        e.layout = f[6];
        e.purpose = f[7];
        entries.push_back(std::move(e));
    }
    // Still true when no line but blanks and comments was found. A list with just its header line
    // passes and adds no entries.
    if (header) {
        error = path + ": empty list";
        return false;
    }
    return true;
}

}  // namespace picgen
