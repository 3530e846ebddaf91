// The database packer and validator: the shipped tables pass and make the
// block built into the game; a table that breaks a rule is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbpack.h"
#include "game/game_database_block.h"

namespace {

namespace fs = std::filesystem;
using dblayout::kTableCount;
using dblayout::Table;

// GAME_SOURCE_DIR comes from the build as a string literal. Both paths lead into the source tree,
// so the tests only read them; the test that writes tables works on copies.
const fs::path kTables = fs::path(GAME_SOURCE_DIR) / "data" / "db";
const fs::path kSoundList = fs::path(GAME_SOURCE_DIR) / "data" / "sounds.tsv";

// Reads in binary so that line ends reach the parsers unchanged. A file that cannot be opened
// gives an empty string and no error, so callers that depend on the file check for that.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a whole set of inputs, the tables indexed by their Table value. It is a plain value:
// a copy can be broken for one case without touching the next.
struct PackTexts {
    std::string table[kTableCount];
    std::string sounds;
};

PackTexts ShippedTexts()
{
    PackTexts texts;
    for (int32_t t = 0; t < kTableCount; ++t)
        texts.table[t] = ReadText(kTables / dbpack::TableFileName(static_cast<Table>(t)));
    texts.sounds = ReadText(kSoundList);
    return texts;
}

// A line end closes a line and does not open another, so "a\nb\n" gives two lines and an empty
// text gives none. Blank lines inside the text are kept, and a carriage return stays on its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits at every tab and keeps empty cells: "a\t\tb" gives "a", "" and "b", and a tab at the end
// gives a last empty cell. The result has at least one cell, even for an empty line, so cells[0]
// may be read without a check.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

// The sound list without the line of one number.
// The list without a sound's line, or with a one-shot line of that number
// whose recipe is "-" (listed, not made) when unmade is set.
std::string WithoutSound(const std::string& text, int32_t number, bool unmade = false)
{
    std::string out;
    bool found = false;
    for (const std::string& line : Lines(text)) {
        // The tab is part of the prefix so that 60 does not match the line of 600. Searching
        // backwards from position 0 tests the start of the line only.
        if (line.rfind(std::to_string(number) + "\t", 0) != 0) {
            out += line + "\n";
            continue;
        }
        found = true;
        if (unmade)
            out += std::to_string(number) + "\tmono\tone-shot\t-\t-\tnot made\n";
    }
    // A number that is not in the list would leave the text as it was, and the caller would then
    // test an intact list; this reports it at the source.
    EXPECT_TRUE(found) << "sound " << number;
    return out;
}

// Sets one cell of a row (by its id), or removes the row when column is null.
std::string Edit(const std::string& text, int32_t row, const char* column, const std::string& value)
{
    // The text is rebuilt line by line, with comments, blank lines, the header and the other rows
    // copied through, so the only difference from the input is the one under test.
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> header;
    std::string out;
    bool found = false;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#') {
            out += line + "\n";
            continue;
        }
        std::vector<std::string> cells = Cells(line);
        // The first line that is neither blank nor a comment names the columns; it must come
        // before any row, since cells are found by their place in it.
        if (header.empty()) {
            header = cells;
            out += line + "\n";
            continue;
        }
        // Ids are compared as text, so the row must be written without leading zeros or spaces.
        if (cells[0] != std::to_string(row)) {
            out += line + "\n";
            continue;
        }
        found = true;
        // Skipping the append is what removes the row.
        if (column == nullptr)
            continue;
        size_t c = 0;
        while (c < header.size() && header[c] != column)
            ++c;
        EXPECT_LT(c, header.size()) << column;
        // EXPECT_LT reports an unknown column but does not stop the function, so the index is
        // tested again before use. The row itself must have as many cells as the header.
        if (c < header.size())
            cells[c] = value;
        std::string joined;
        for (size_t i = 0; i < cells.size(); ++i)
            joined += (i ? "\t" : "") + cells[i];
        out += joined + "\n";
    }
    EXPECT_TRUE(found) << "row " << row;
    return out;
}

// Takes the texts through parsing and validation in memory and returns what was reported. An error
// may come from either stage; callers look only at the collected messages.
dbpack::Diagnostics Check(const PackTexts& texts)
{
    dbpack::Database db;
    dbpack::SoundList sounds;
    dbpack::Diagnostics diag;
    bool parsed = dbpack::ParseSoundList(texts.sounds, "sounds.tsv", &sounds, &diag);
    // The call stands before "&& parsed" so that it runs for each table even after an earlier
    // failure; the other way round, the first bad table would hide the errors of those after it.
    for (int32_t t = 0; t < kTableCount; ++t)
        parsed = dbpack::ParseTable(static_cast<Table>(t), texts.table[t], dbpack::TableFileName(static_cast<Table>(t)),
                                    &db.tables[t], &diag) &&
                 parsed;
    // Validation compares rows across tables and against the sound list, so it runs only when all
    // of them were parsed.
    if (parsed)
        dbpack::ValidateDatabase(db, sounds, &diag);
    return diag;
}

// Joins the errors one to a line, so that a test can search for a part of a message and print the
// whole text when it is not found.
std::string AllErrors(const dbpack::Diagnostics& diag)
{
    std::string all;
    for (const std::string& e : diag.errors)
        all += e + "\n";
    return all;
}

TEST(DatabasePack, ShippedTablesPassAndMakeTheBuiltInBlock)
{
    dbpack::Database db;
    dbpack::SoundList sounds;
    dbpack::Diagnostics diag;
    // Each step is an ASSERT because the next one uses its result: there is nothing sensible to
    // validate after a failed read, or to pack after a failed validation.
    ASSERT_TRUE(dbpack::ReadDatabase(kTables, &db, &diag)) << AllErrors(diag);
    ASSERT_TRUE(dbpack::ReadSoundList(kSoundList, &sounds, &diag)) << AllErrors(diag);
    ASSERT_TRUE(dbpack::ValidateDatabase(db, sounds, &diag)) << AllErrors(diag);
    std::vector<uint8_t> block = dbpack::PackDatabase(db);
    // The sizes must agree before the bytes are compared: std::equal takes its length from the new
    // block alone and would read past the end of a longer-than-built-in comparison.
    ASSERT_EQ(block.size(), kGameDatabaseBlockSize);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), kGameDatabaseBlock));
}

// One edit to the shipped tables and a part of the message it must cause. For example "80/30/0" in
// mix0 is refused because 80 + 30 = 110 is above 100, and "1:10,9:1" because 10 + 1 = 11 does not
// match 12 men.
struct BrokenRule {
    Table table;
    // The id in the first cell, not the position of the line in the file.
    int32_t row;
    const char* column;  // null: the row is removed
    const char* value;
    const char* message;
};

// One broken cell each; the message names the rule.
const BrokenRule kBrokenRules[] = {
    {dblayout::kTableWeapons, 9, "explosive_share", "0.625", "explosive share"},
    {dblayout::kTableWeapons, 9, "explosive_share", "0.7", "explosive share"},
    {dblayout::kTableWeapons, 9, "calibre", "0", "calibre must be above 0"},
    {dblayout::kTableWeapons, 9, "min_range", "3500", "minimum range above maximum range"},
    {dblayout::kTableWeapons, 9, "mix0", "80/30/0", "armour-piercing plus smoke above 100"},
    {dblayout::kTableWeapons, 49, "mix0", "40/10/2", "tungsten rounds the weapon does not have"},
    {dblayout::kTableWeapons, 9, "mv_ap", "0", "no muzzle velocity"},
    {dblayout::kTableWeapons, 9, "model", "25", "outside 0..24"},
    {dblayout::kTableWeapons, 107, nullptr, nullptr, "row 107 (no weapon) is missing"},
    {dblayout::kTableWeapons, 95, "class", "2", "sniper rifle"},
    {dblayout::kTableVehicles, 10, "crew", "0", "crew 0 outside 1..15"},
    {dblayout::kTableVehicles, 10, "crew", "16", "outside 0..15"},
    {dblayout::kTableVehicles, 10, "main_weapon", "106", "main weapon 106 is not in the weapon table"},
    {dblayout::kTableVehicles, 10, "main_weapon", "108", "outside 0..107"},
    {dblayout::kTableVehicles, 10, "model", "99", "outside 0..98"},
    {dblayout::kTableVehicles, 10, "role", "24", "outside 0..23"},
    {dblayout::kTableVehicles, 10, "hull_mg", "34", "outside 0..33"},
    {dblayout::kTableVehicles, 10, "coax_count", "0", "count does not match its id"},
    {dblayout::kTableVehicles, 10, "upper_front", "51/91", "outside 0..500 mm, 0..90 degrees"},
    {dblayout::kTableVehicles, 10, "first_month", "4513", "not a YYMM month"},
    {dblayout::kTableVehicles, 10, "weight", "0", "weight must be above 0"},
    {dblayout::kTableVehicles, 207, "weight", "0", "weight must be above 0"},
    {dblayout::kTableVehicles, 10, "top_speed", "0", "needs a top speed above 0"},
    {dblayout::kTableVehicles, 46, "engine_power", "0", "needs an engine power above 0"},
    {dblayout::kTableVehicles, 145, "look_alike", "1", "typical vehicle of look-alike kind 0"},
    {dblayout::kTableVehicles, 225, "look_alike", "9", "another category"},
    {dblayout::kTableVehicles, 226, nullptr, nullptr, "reference target"},
    {dblayout::kTableInfantry, 3, "hq_level", "5", "outside -1..4"},
    {dblayout::kTableInfantry, 3, "small_arms", "1:10,9:1", "per-man counts add up to 11 for 12 men"},
    {dblayout::kTableInfantry, 3, "small_arms", "1:10,33:2", "33 outside 0..32"},
    {dblayout::kTableInfantry, 40, "men", "2", "crew team of 1 men"},
    {dblayout::kTableInfantry, 209, nullptr, nullptr, "row 209 (crew of 6) is missing"},
    {dblayout::kTableInfantry, 242, "forces", "6", "never bought"},
    {dblayout::kTableSmallArms, 33, "fp40", "5", "means none"},
    {dblayout::kTableFormations, 0, "members", "0:1:3;0:3:999", "is not in its table"},
    {dblayout::kTableFormations, 4, "members", "0:1:1;4:1:4", "contains itself"},
    {dblayout::kTableVehicleModels, 98, nullptr, nullptr, "row 98 (vehicle model) is missing"},
    {dblayout::kTableWeaponModels, 0, "textures", "8000,-1", "-1 outside 0..32767"},
    // Sound numbers: listed, made, and played the way the list makes them.
    {dblayout::kTableWeapons, 9, "sound", "599", "firing sound 599 is not in sounds.tsv"},
    {dblayout::kTableWeapons, 9, "sound", "130", "firing sound 130 is a loop sound, not a one-shot"},
    {dblayout::kTableVehicleModels, 3, "engine_sound", "139", "engine sound 139 is not in sounds.tsv"},
    {dblayout::kTableVehicleModels, 3, "engine_sound", "604", "engine sound 604 is a one-shot sound, not a loop"},
};

TEST(DatabasePack, EachBrokenRuleIsRefused)
{
    const PackTexts shipped = ShippedTexts();
    for (const BrokenRule& b : kBrokenRules) {
        // Starts from the shipped texts again, so faults do not add up from case to case.
        PackTexts texts = shipped;
        // A removed row has a null value as well, and a std::string must not be made from a null
        // pointer, so an empty one takes its place; Edit does not use it then.
        texts.table[b.table] = Edit(texts.table[b.table], b.row, b.column, b.value ? b.value : "");
        dbpack::Diagnostics diag = Check(texts);
        std::string errors = AllErrors(diag);
        EXPECT_FALSE(diag.Ok()) << b.message;
        // Being refused is not enough: without the message a case could pass because of some other
        // rule.
        EXPECT_NE(errors.find(b.message), std::string::npos) << "expected \"" << b.message << "\" in:\n" << errors;
    }
}

// The other direction: a line taken out of the sound list, or no longer made,
// while a table still names its number.
TEST(DatabasePack, ASoundLeavingTheListRefusesTheTablesNamingIt)
{
    PackTexts texts = ShippedTexts();
    texts.sounds = WithoutSound(texts.sounds, 604);
    std::string errors = AllErrors(Check(texts));
    // The error must name the table that uses the number, since that is where the dangling
    // reference stands.
    EXPECT_NE(errors.find("weapons.tsv"), std::string::npos) << errors;
    EXPECT_NE(errors.find("firing sound 604 is not in sounds.tsv"), std::string::npos) << errors;

    texts = ShippedTexts();
    texts.sounds = WithoutSound(texts.sounds, 134);
    errors = AllErrors(Check(texts));
    EXPECT_NE(errors.find("vehicle_models.tsv"), std::string::npos) << errors;
    EXPECT_NE(errors.find("engine sound 134 is not in sounds.tsv"), std::string::npos) << errors;

    texts = ShippedTexts();
    // The replacement line is still a one-shot, which is what a firing sound has to be, so the "-"
    // recipe is the only thing wrong with it.
    texts.sounds = WithoutSound(texts.sounds, 604, true);
    errors = AllErrors(Check(texts));
    EXPECT_NE(errors.find("firing sound 604 is listed in sounds.tsv but not made"), std::string::npos) << errors;

    texts = ShippedTexts();
    // Sound 134 is an engine sound and must be a loop, while WithoutSound can only put in a
    // one-shot line. The unmade loop line is therefore added by hand at the end.
    texts.sounds = WithoutSound(texts.sounds, 134) + "134\tmono\tloop\t-\t-\tnot made\n";
    errors = AllErrors(Check(texts));
    EXPECT_NE(errors.find("engine sound 134 is listed in sounds.tsv but not made"), std::string::npos) << errors;
}

TEST(DatabasePack, MalformedSoundListsAreRefused)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"600\tmono\tone-shot\tgun\tcalibre=20\n", "5 fields for 6"},
        {"600\tmono\tone-shot\tgun\tcalibre=20\tx\ty\n", "7 fields for 6"},
        {"0\tmono\tone-shot\tgun\t-\tx\n", "sound number \"0\" not in 1..65535"},
        {"65536\tmono\tone-shot\tgun\t-\tx\n", "sound number \"65536\" not in 1..65535"},
        {"six\tmono\tone-shot\tgun\t-\tx\n", "sound number \"six\" not in 1..65535"},
        {"600\tmono\tlooping\tgun\t-\tx\n", "use \"looping\" is not one-shot, loop or stream"},
        {"600\tmono\tone-shot\t\t-\tx\n", "no recipe"},
        {"# c\n600\tmono\tone-shot\tgun\t-\tx\n\n600\tmono\tloop\t-\t-\ty\n", "sounds.tsv:4: sound 600 listed twice"},
    };
    for (const Case& c : cases) {
        dbpack::SoundList list;
        dbpack::Diagnostics diag;
        EXPECT_FALSE(dbpack::ParseSoundList(c.text, "sounds.tsv", &list, &diag)) << c.text;
        std::string errors = AllErrors(diag);
        EXPECT_NE(errors.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << errors;
    }
    // Comments, blank lines and Windows line ends are read as the tools read them.
    dbpack::SoundList list;
    dbpack::Diagnostics diag;
    ASSERT_TRUE(dbpack::ParseSoundList("# number\tchannels\r\n\r\n133\tmono\tloop\tengine\ttype=idle\tidling\r\n"
                                       "5000\tstereo\tstream\t-\t-\tambience\r\n",
                                       "sounds.tsv", &list, &diag))
        << AllErrors(diag);
    // Two sounds from four lines: the comment and the blank line, which holds only a carriage
    // return, add nothing.
    ASSERT_EQ(list.sounds.size(), 2u);
    EXPECT_EQ(list.sounds.at(133).use, "loop");
    EXPECT_TRUE(list.sounds.at(133).made);
    EXPECT_EQ(list.sounds.at(5000).use, "stream");
    // A "-" recipe is accepted by the parser and marks the sound as not made. It becomes an error
    // only when a table names such a sound.
    EXPECT_FALSE(list.sounds.at(5000).made);
}

// Malformed table files, kept as small fixtures.
TEST(DatabasePack, MalformedTablesAreRefused)
{
    struct Case {
        const char* file;
        Table table;
        const char* message;
    };
    // bad_cells.tsv stands here four times with four messages: the parser has to carry on after a
    // bad cell or row and report the others as well.
    const Case cases[] = {
        {"unknown_column.tsv", dblayout::kTableSmallArms, "unknown or repeated column \"fp2000\""},
        {"missing_column.tsv", dblayout::kTableSmallArms, "missing column \"anti_aircraft\""},
        {"rows_out_of_order.tsv", dblayout::kTableSmallArms, "row 1 out of order or repeated"},
        {"bad_cells.tsv", dblayout::kTableSmallArms, "not a number: \"fast\""},
        {"bad_cells.tsv", dblayout::kTableSmallArms, "15 cells for 16 columns"},
        {"bad_cells.tsv", dblayout::kTableSmallArms, "longer than 10 characters"},
        {"bad_cells.tsv", dblayout::kTableSmallArms, "row id outside 0..33"},
    };
    for (const Case& c : cases) {
        dbpack::ParsedTable table;
        dbpack::Diagnostics diag;
        std::string text = ReadText(fs::path(GAME_FIXTURES_DIR) / "db" / c.file);
        // ReadText gives an empty text for a fixture it cannot open; stopping here keeps that
        // apart from a table the parser refused.
        ASSERT_FALSE(text.empty()) << c.file;
        EXPECT_FALSE(dbpack::ParseTable(c.table, text, c.file, &table, &diag)) << c.file;
        std::string errors = AllErrors(diag);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.file << ": expected \"" << c.message << "\" in:\n"
                                                              << errors;
    }
}

TEST(DatabasePack, ParsedFieldsLandAtTheirOffsetsLittleEndian)
{
    dbpack::ParsedTable table;
    dbpack::Diagnostics diag;
    std::string text = ReadText(fs::path(GAME_FIXTURES_DIR) / "db" / "two_small_arms.tsv");
    ASSERT_TRUE(dbpack::ParseTable(dblayout::kTableSmallArms, text, "two_small_arms.tsv", &table, &diag))
        << AllErrors(diag);
    // The table has its full number of rows although the fixture gives only two; Given tells the
    // rows that were in the text from the ones filled in.
    ASSERT_EQ(table.Rows(), dblayout::kTableRows[dblayout::kTableSmallArms]);
    EXPECT_TRUE(table.Given(0));
    EXPECT_TRUE(table.Given(5));
    EXPECT_FALSE(table.Given(1));
    const uint8_t* r = table.Record(5);
    // The name: length byte, Windows-1252 characters, NUL.
    const uint8_t name[] = {6, 'M', 'P', ' ', 0xE9, '4', '0', 0};
    EXPECT_EQ(0, std::memcmp(r + dblayout::smallarms::kName, name, sizeof name));
    EXPECT_EQ(r[dblayout::smallarms::kSoundWeight], 2);
    EXPECT_EQ(r[dblayout::smallarms::kSoundWeight + 1], 0);
    // Four bytes on from the start of the field is the second float of the firepower values.
    EXPECT_FLOAT_EQ(dbpack::ReadFloat(r, dblayout::smallarms::kFirepower + 4), 22.5f);
    // 260 is 1 * 256 + 4, so the low byte 0x04 comes first and 0x01 after it. A value above 255 is
    // needed here to show the byte order.
    EXPECT_EQ(dbpack::ReadField(r, dblayout::smallarms::kMaxRange, 2), 260);
    EXPECT_EQ(r[dblayout::smallarms::kMaxRange], 0x04);
    EXPECT_EQ(r[dblayout::smallarms::kMaxRange + 1], 0x01);
    EXPECT_EQ(dbpack::ReadField(r, dblayout::smallarms::kMoveFireClass, 4), 2);
    // Rows not given stay zero.
    const uint8_t* empty = table.Record(1);
    EXPECT_TRUE(std::all_of(empty, empty + dblayout::kRecordSize[dblayout::kTableSmallArms],
                            [](uint8_t b) { return b == 0; }));
}

TEST(DatabasePack, PackedChunksAreBigEndianLengthsThenRecords)
{
    dbpack::Database db;
    for (int32_t t = 0; t < kTableCount; ++t) {
        // Table t gets (t + 1) * 3 bytes, so 3, 6, 9 and so on: each length differs, and a chunk
        // out of order shows up in its length.
        db.tables[t].bytes.assign(static_cast<size_t>(t + 1) * 3, static_cast<uint8_t>(t));
        db.tables[t].lineOfRow.assign(1, 0);
    }
    std::vector<uint8_t> block = dbpack::PackDatabase(db);
    size_t pos = 0;
    for (int32_t t = 0; t < kTableCount; ++t) {
        // Makes sure the four length bytes are there before they are indexed.
        ASSERT_LE(pos + 4, block.size());
        EXPECT_EQ(block[pos], 0);
        // Big-endian puts the lowest byte last. Comparing that byte alone works while (t + 1) * 3
        // stays below 256, that is for up to 85 tables.
        EXPECT_EQ(block[pos + 3], (t + 1) * 3);
        // Steps over the length and the records: 4 + 3 = 7 bytes for the first table, then 4 + 6 =
        // 10 more, to 17.
        pos += 4 + static_cast<size_t>(t + 1) * 3;
    }
    // Ending exactly at the size shows that nothing stands between the chunks or after the last
    // one.
    EXPECT_EQ(pos, block.size());
    std::string source = dbpack::BlockAsSource({1, 2, 255});
    EXPECT_NE(source.find("1,2,255,"), std::string::npos);
    // The size is written as a sizeof of the array, so the two cannot disagree in the generated
    // source.
    EXPECT_NE(source.find("kGameDatabaseBlockSize = sizeof(kGameDatabaseBlock)"), std::string::npos);
}

// The build runs the packer: a broken table must stop it, with a message
// and without leaving a block behind.
TEST(DatabasePack, ThePackerProgramFailsOnABrokenTable)
{
    fs::path work = fs::path(GAME_BINARY_DIR) / "dbpack_test_tables";
    // An earlier run that stopped at an ASSERT never reached the clean-up at the end, so its files
    // are removed first.
    fs::remove_all(work);
    fs::create_directories(work);
    for (const fs::directory_entry& e : fs::directory_iterator(kTables))
        if (e.path().extension() == ".tsv")
            fs::copy_file(e.path(), work / e.path().filename());
    fs::path out = work / "block.cpp";
    const fs::path program = fs::path(GAME_BINARY_DIR) / "tools" / "dbpack" / "dbpack";
    ASSERT_TRUE(fs::exists(program));
    fs::path sounds = work / "sounds.tsv";
    fs::copy_file(kSoundList, sounds);
    // The arguments are the table directory, the sound list and the output file, in that order.
    // The quotes keep paths with spaces in one piece.
    std::string run = "\"" + program.string() + "\" \"" + work.string() + "\" \"" + sounds.string() + "\" \"" +
                      out.string() + "\"";

    // The untouched copies must pack first; otherwise the failures below could come from the
    // set-up and not from the broken table.
    ASSERT_EQ(std::system((run + " 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(fs::exists(out));
    // The block of the good run has to go, or the later checks that no block exists would find
    // this one.
    fs::remove(out);

    std::string weapons = Edit(ReadText(kTables / "weapons.tsv"), 13, "explosive_share", "0.8");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the program starts.
    std::ofstream(work / "weapons.tsv", std::ios::binary | std::ios::trunc) << weapons;
    fs::path errors = work / "errors.txt";
    EXPECT_NE(std::system((run + " 2>\"" + errors.string() + "\"").c_str()), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(ReadText(errors).find("weapons.tsv"), std::string::npos);
    EXPECT_NE(ReadText(errors).find("explosive share"), std::string::npos);

    // Sound numbers are checked against the list given on the command line.
    fs::copy_file(kTables / "weapons.tsv", work / "weapons.tsv", fs::copy_options::overwrite_existing);
    // The good weapons table is back in place by now, so the only fault left is the sound that it
    // names and the list no longer has.
    std::ofstream(sounds, std::ios::binary | std::ios::trunc) << WithoutSound(ReadText(kSoundList), 600);
    EXPECT_NE(std::system((run + " 2>\"" + errors.string() + "\"").c_str()), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(ReadText(errors).find("firing sound 600 is not in sounds.tsv"), std::string::npos) << ReadText(errors);
    // With the list gone altogether the program must fail too, and not go on without checking the
    // sounds.
    fs::remove(sounds);
    EXPECT_NE(std::system((run + " 2>\"" + errors.string() + "\"").c_str()), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(ReadText(errors).find("cannot be read"), std::string::npos) << ReadText(errors);
    fs::remove_all(work);
}

}  // namespace
