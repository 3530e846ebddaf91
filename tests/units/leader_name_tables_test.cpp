// The leader-name tables: the build refuses a bad surname file, and what the
// units library reads is the checked file.
#include "units/leader_name_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "surnamegen/surname_source.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char kRanks[] =
    "rank\t0\tUff\tFw\tLt\tHpt\tMaj\tObs\n"
    "rank\t1\tUsf\tOsf\tUst\tHst\tStb\tSta\n"
    "rank\t2\tCpl\tSgt\tLt\tCpt\tMaj\tCol\n";

TEST(LeaderNameTables, EachFaultOfTheSurnameFileIsRefused)
{
    // Most sources lack the rank rows and still expect the message about their own line, so faults
    // within a line must be reported before the checks on the whole file. Positions in messages
    // count from one: the digit in Smith2 is character 6.
    struct Case {
        std::string source;
        const char* message;
    } const cases[] = {
        // Counts are checked once the whole file is read.
        {std::string(kRanks) + "0\tMüller\n", "German surnames: 1, not 430"},
        {"rank\t0\tUff\tFw\tLt\tHpt\tMaj\tObs\n", "rank row 1 is missing"},
        // Lengths by nationality: 12 for German, 11 for US and Canadian.
        {"0\tSchwarzenbach\n", "\"Schwarzenbach\" has 13 characters, not 3..12"},
        {"1\tSchwarzenbac\n", "\"Schwarzenbac\" has 12 characters, not 3..11"},
        {"3\tAb\n", "\"Ab\" has 2 characters, not 3..11"},
        // A letter counts once whatever its UTF-8 length.
        {"0\tSchönemänner\n0\tSchönemännerz\n", "line 2: \"Schönemännerz\" has 13 characters"},
        // Characters.
        {"4\tŁukasiewicz\n", "line 1: \"Łukasiewicz\" is not UTF-8 with a Windows-1252 form"},
        {"2\tSm\xC3th\n", "is not UTF-8"},
        {"2\tSmith2\n", "character 6 is not a letter"},
        {"2\t-Smith\n", "character 1 is not a letter and joins no two letters"},
        {"5\tLe  Gall\n", "character 3 is not a letter and joins no two letters"},
        {"5\tLe\tGall\n", "the nationality, a tab and one surname"},
        // Duplicates within a nationality only.
        {"2\tSmith\n1\tSmith\n\n# comment\n2\tSmith\n", "line 5: \"Smith\" is already a British surname (line 1)"},
        {"6\tSmith\n", "nationality \"6\" is not 0..5"},
        // Rank abbreviations.
        {"rank\t0\tUffz\tFw\tLt\tHpt\tMaj\tObs\n", "rank abbreviation \"Uffz\" is not 2 or 3 letters"},
        {"rank\t2\tC\tSgt\tLt\tCpt\tMaj\tCol\n", "rank abbreviation \"C\" is not 2 or 3 letters"},
        {"rank\t2\tCpl\tSgt\tLt\tCpt\tMaj\n", "needs its row number and 6 abbreviations"},
        {"rank\t3\tCpl\tSgt\tLt\tCpt\tMaj\tCol\n", "rank row \"3\" is not 0..2"},
        {std::string(kRanks) + kRanks, "line 4: rank row 0 appears twice"},
    };
    for (const Case& c : cases) {
        surnamegen::SurnameTable table;
        std::string error;
        EXPECT_FALSE(surnamegen::ParseSurnameTable(c.source, table, error)) << c.message;
        // The message need only occur somewhere in the error, so a case can leave out the line
        // number.
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << error;
    }
}

// The build runs the generator; a refused file leaves no source behind.
TEST(LeaderNameTables, TheGeneratorFailsOnABadFileAndWritesNothing)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("surnamegen_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path input = dir / "surnames.tsv";
    fs::path output = dir / "names.cpp";
    fs::path errors = dir / "errors.txt";
    std::ofstream(input) << kRanks << "0\tMüller\n0\tMüller\n";
    // An output from an earlier build must not survive a refused input, or the build could go on
    // with old names.
    std::ofstream(output) << "stale";

    // The paths are quoted in case they hold spaces, and the error stream goes to a file so that
    // the message can be read back.
    std::string command = std::string("\"") + SURNAMEGEN_PATH + "\" \"" + input.string() + "\" \"" + output.string() +
                          "\" 2>\"" + errors.string() + "\"";
    int status = std::system(command.c_str());
    // A command that could not be started also gives a status other than zero; the message check
    // below shows that the generator really ran.
    EXPECT_NE(status, 0);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_NE(ReadText(errors).find("line 5: \"Müller\" is already a German surname (line 4)"), std::string::npos)
        << ReadText(errors);
    fs::remove_all(dir);
}

TEST(LeaderNameTables, TheLibraryReadsTheShippedFile)
{
    surnamegen::SurnameTable shipped;
    std::string error;
    // The test parses the file itself and uses the result as the expected content of the library's
    // tables.
    ASSERT_TRUE(surnamegen::ParseSurnameTable(ReadText(fs::path(GAME_SOURCE_DIR) / "data" / "surnames.tsv"), shipped,
                                              error))
        << error;
    // One count for each nationality, 0 to 5. Adding or removing a surname in the data file means
    // changing its count here.
    const int expectedCounts[] = {430, 547, 431, 238, 267, 320};
    for (int n = 0; n < 6; ++n) {
        ASSERT_EQ(SurnameCount(n), expectedCounts[n]) << n;
        std::set<std::string> seen;
        for (int i = 0; i < SurnameCount(n); ++i) {
            const char* name = SurnameEntry(n, i);
            // ASSERT, because building a std::string from null on the next line is undefined.
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::string(name), shipped.surnames[n][i]) << n << " " << i;
            // The set is new for each nationality, so the same surname may still occur in two of
            // them.
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
        // Valid indices run from 0 to the count less one; the neighbours on both sides give null.
        EXPECT_EQ(SurnameEntry(n, -1), nullptr);
        EXPECT_EQ(SurnameEntry(n, SurnameCount(n)), nullptr);
    }
    for (int n : {-1, 6})
        EXPECT_EQ(SurnameCount(n), 0) << n;
    EXPECT_EQ(SurnameEntry(6, 0), nullptr);

    // The German table carries the umlauts in their Windows-1252 bytes.
    for (char umlaut : {'\xE4', '\xF6', '\xFC'}) {
        bool found = false;
        for (int i = 0; i < SurnameCount(0) && !found; ++i)
            found = std::strchr(SurnameEntry(0, i), umlaut) != nullptr;
        // Through unsigned char the failure text shows 228 for the byte E4, even where char is
        // signed.
        EXPECT_TRUE(found) << int(static_cast<unsigned char>(umlaut));
    }

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(std::string(RankAbbreviation(row, column)), shipped.ranks[row][column]) << row << column;
    // Fixed literals, which would catch an error that the parser makes alike in the test and in
    // the build.
    EXPECT_STREQ(RankAbbreviation(2, 0), "Cpl");
    EXPECT_STREQ(RankAbbreviation(0, 2), "Lt");
    // A rank outside the table gives an empty string, where a surname outside it gives null.
    for (auto [row, column] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, -1}, std::pair{0, 6}})
        EXPECT_STREQ(RankAbbreviation(row, column), "") << row << " " << column;
}

}  // namespace
