/*
 * Checks the game's numbered texts at three stages: loading them into fixed-capacity strings, the
 * compiled table itself, and the parser and code generator that turn a tab-separated source into
 * such a table. The StringTable tests run inside a fixture, because the string class reaches the
 * table through a lookup that has to be installed first. The StringTableData tests query the table
 * directly and need no installed lookup. The StringSource tests feed small in-memory sources to
 * the stringgen functions. The two halves meet where the repository's source file is parsed and
 * compared entry by entry with the compiled table.
 */
#include "game/string_table.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/pstring.h"
#include "stringgen/string_source.h"

namespace {

// The lookup is shared state outside the fixture, so each test installs it and clears it again;
// otherwise it would still be in place for tests that run without this fixture.
class StringTable : public ::testing::Test {
protected:
    void SetUp() override { InstallStringTable(); }
    void TearDown() override { SetStringTableLookup(nullptr); }
};

// Binary mode hands the parser the bytes as stored; a text-mode read on Windows would drop the
// carriage returns that the parser rejects. A file that cannot be opened gives an empty string, so
// the caller has to check for that.
std::string ReadSource()
{
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/data/strings.tsv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parameter must be unsigned: where plain char is signed, a byte such as 0x81 is negative and
// would match none of these values.
bool IsUnassignedCp1252(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

}  // namespace

TEST_F(StringTable, LoadsKnownIds)
{
    PString255 s;
    s.LoadResourceString(1540);
    EXPECT_EQ(s.View(), "Varnholt Pradix Prefs");
    s.LoadResourceString(310);
    EXPECT_EQ(s.View(), "OK");
    // Loading replaced the earlier text with "OK", while appending puts the "OUI" of id 311 behind
    // it.
    s.AppendResourceString(311);
    EXPECT_EQ(s.View(), "OKOUI");

    // The version is compared as a number between two programs.
    PString15 version;
    version.LoadResourceString(9999);
    EXPECT_EQ(version.ToInt(), 112);
}

TEST_F(StringTable, AbsentIdGivesEmptyText)
{
    // Id 204 is a gap between the existing ids 203 and 205; the others lie outside the table, up
    // to both limits of the type.
    for (int32_t id : {-1, 0, 204, 100000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(FindString(id).has_value());
        // Starts with text in it, so the test passes only if loading an absent id clears the
        // string rather than leaving it alone. Appending an absent id, below, must change nothing.
        PString31 s("before");
        s.LoadResourceString(id);
        EXPECT_EQ(s.Length(), 0);
        EXPECT_EQ(s.CStr()[0], '\0');
        PString31 kept("kept");
        kept.AppendResourceString(id);
        EXPECT_EQ(kept.View(), "kept");
    }
    // The ids on either side of the table's ends.
    auto entries = StringTableEntries();
    // Calling front() or back() on an empty table would be undefined, so the test has to stop
    // here.
    ASSERT_FALSE(entries.empty());
    // Entries ascend by id, so the first one has the lowest id and the number below it cannot be
    // present.
    EXPECT_FALSE(FindString(entries.front().id - 1).has_value());
    EXPECT_TRUE(FindString(entries.front().id).has_value());
    EXPECT_TRUE(FindString(entries.back().id).has_value());
}

TEST_F(StringTable, ClipsAtCapacity)
{
    const std::string_view full = "Cliquez pour charger un fichier de jeu par Email ou joindre un jeu sur internet";
    // The expectations below are cut from this literal, so it must first be shown to equal the
    // stored text.
    ASSERT_EQ(FindString(1521), full);

    PString15 small;
    small.LoadResourceString(1521);
    EXPECT_EQ(small.View(), full.substr(0, 15));
    // Fifteen characters fill indexes 0 to 14 with "Cliquez pour ch", and the terminator needs one
    // more place behind them.
    EXPECT_EQ(small.CStr()[15], '\0');

    PString63 help;
    help.LoadResourceString(1521);
    EXPECT_EQ(help.View(), full.substr(0, 63));

    PString15 appended("Bataille #");
    // "Bataille #" takes 10 of the 15 places, so 5 characters of the second text fit: "Cliqu".
    appended.AppendResourceString(1521);
    EXPECT_EQ(appended.View(), "Bataille #Cliqu");
}

TEST_F(StringTable, AccentsComeOutAsWindows1252)
{
    struct Case {
        int32_t id;
        std::string_view bytes;
    };
    // Some literals are split after \xE9 because a hex escape takes in every hex digit that
    // follows it. In "D\xE9" "cembre" the letters "ce" would otherwise become part of the escape.
    const Case cases[] = {
        {131, "Alli\xE9s"},
        {1534, "Jeu enregistr\xE9"},
        {234, "Tr\xE8s bas"},
        {5004, "for\xEAt"},
        {504, "Fallschirmj\xE4ger"},
        {607, "D\xE9" "cembre  1944"},
        {603, "Ao\xFBt  1944"},
        {1681, "Connection \xE9tablie.  Envoi des donn\xE9"
               "es du sc\xE9nario en cours..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PString255 s;
        s.LoadResourceString(c.id);
        EXPECT_EQ(s.View(), c.bytes);
    }
}

// Blanks at either end are part of texts that are joined with others, and
// names that the program gives files and folders must not drift.
TEST(StringTableData, KeepsExactTexts)
{
    struct Case {
        int32_t id;
        std::string_view text;
    };
    // The views are compared with their full length, so a trimmed or added blank fails as surely
    // as a changed letter.
    const Case cases[] = {
        {330, " disposent de "},
        {370, ") Entrez "},
        {1611, " sur "},
        {1623, "le contenu du sc\xE9nario avant de le jouer, mais VOUS interdira \xE9galement d'\xE9" "diter le fichier. "},
        {1680, "En attente de votre adversaire.  "},
        {1689, "Temps restant: "},
        {1719, "Votre adresse IP est: "},
        {1720, "Vos adresses IP sont: "},
        {333, "Le fichier existe d\xE9j\xE0.  Ecrire par dessus?"},
        {1540, "Varnholt Pradix Prefs"},
        {1541, "Scenarios"},
        {1542, "Saved Games"},
        {1543, "PBEM"},
        {390, "Sauvegarde automatique"},
        {9998, "Version 1.12F"},
        {9999, "112"},
        {1253, "/          Rotation point de vue 180\xB0"},
        {1261, "\\          Inverser les camps (Editeur)"},
        {9210, "   (FAIT FEU)"},
        {9270, " tonnes US  ("},
        {9299, "   (Sch\xFCrzen)"},
        {9327, "Arme         Port\xE9" "e: 40m  100m  250m  500m 1000m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FindString(c.id), c.text);
    }
}

// Ids that the shell, the front-end screens, the message boxes and the network
// game load; a missing one would show as an empty line.
TEST(StringTableData, HoldsTheIdsTheFrontEndUses)
{
    // Id 204 is left out between 203 and 205, since AbsentIdGivesEmptyText expects it to have no
    // entry.
    std::vector<int32_t> ids = {130, 131, 200, 201, 202, 203, 205, 310, 311, 312, 317, 318, 319, 320, 321, 322, 323,
                                324, 325, 326, 327, 328, 330, 331, 332, 333, 336, 337, 338, 339, 340, 341, 360, 361,
                                362, 363, 364, 365, 370, 371, 372, 380, 381, 382, 383, 384, 390, 391, 961, 1500, 1501,
                                1502, 1530, 1531, 1533, 1534, 1610, 1611, 1689, 1690, 1691, 1692, 1693, 1694, 1718,
                                1719, 1720, 9998, 9999};
    // Both ends are included: range(234, 238) adds five ids.
    auto range = [&](int32_t first, int32_t last) {
        for (int32_t id = first; id <= last; ++id)
            ids.push_back(id);
    };
    range(234, 238);    // gamma levels
    range(241, 243);    // tactical uncertainty
    range(342, 354);    // balance of forces
    range(1520, 1528);  // main menu help lines
    range(1540, 1543);  // preferences file and folders
    range(1560, 1564);  // unit-count size names
    range(1670, 1686);  // time limits, network waiting lines and states
    range(1695, 1716);  // network states and failures
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(FindString(id).has_value());
    }
}

// The key help overlay draws rows 0..22 of two columns from 1200 + 50 x
// column + row; three rows are blank. Its keys line up in one column.
TEST(StringTableData, KeyHelpRowsLineUpAndLeaveTheBlankRowsOut)
{
    for (int32_t column = 0; column < 2; ++column)
        for (int32_t row = 0; row < 23; ++row) {
            // The first column covers 1200 to 1222 and the second 1250 to 1272. The blank rows are
            // thus rows 21 and 22 of the first column, and row 14 of the second: 1200 + 50 + 14 =
            // 1264.
            int32_t id = 1200 + 50 * column + row;
            SCOPED_TRACE(id);
            std::optional<std::string_view> text = FindString(id);
            if (id == 1221 || id == 1222 || id == 1264) {
                EXPECT_FALSE(text.has_value());
                continue;
            }
            ASSERT_TRUE(text.has_value());
            // Guards the two index accesses below, which would read past the end of a shorter
            // text.
            ASSERT_GT(text->size(), 12u);
            // The key takes up indexes 0 to 9 at most and its description starts at index 11. In
            // the text of id 1253, "/" is followed by ten blanks, which puts the "R" of "Rotation"
            // at 11.
            EXPECT_EQ((*text)[10], ' ');
            EXPECT_NE((*text)[11], ' ');
        }
}

// The compiled table obeys the table's rules whatever the generator did.
TEST(StringTableData, CompiledEntriesAreWellFormed)
{
    auto entries = StringTableEntries();
    ASSERT_FALSE(entries.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        const StringTableEntry& entry = entries[i];
        SCOPED_TRACE(entry.id);
        EXPECT_GE(entry.id, 0);
        // Strictly ascending ids rule out duplicates as well as disorder. The first entry has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(entries[i - 1].id, entry.id);
        }
        EXPECT_FALSE(entry.text.empty());
        EXPECT_LE(entry.text.size(), stringgen::kMaxTextBytes);
        for (char ch : entry.text) {
            // Without the cast an accented byte such as 0xE9 would be negative where char is
            // signed, and would fail the lower bound below.
            auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b >= 0x20 || b == '\t' || b == '\n') << "byte " << int(b);
            EXPECT_NE(b, 0x7F);
            EXPECT_FALSE(IsUnassignedCp1252(b)) << "byte " << int(b);
        }
    }
}

// The source in the repository passes the generator's checks and is what the
// program holds.
TEST(StringTableData, SourceMatchesCompiledTable)
{
    std::string source = ReadSource();
    ASSERT_FALSE(source.empty());
    std::vector<stringgen::Entry> parsed;
    std::string error;
    // On failure the parser's message is printed, which names the faulty line of the source.
    ASSERT_TRUE(stringgen::ParseStringTable(source, parsed, error)) << error;
    auto compiled = StringTableEntries();
    // Equal sizes must hold before the loop, which uses one index for both lists. A source edited
    // without regenerating the table fails here or in the loop.
    ASSERT_EQ(parsed.size(), compiled.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].id, compiled[i].id);
        EXPECT_EQ(parsed[i].text, compiled[i].text);
    }
}

TEST(StringSource, AcceptsCommentsEscapesAndWindows1252Characters)
{
    // "\t" in these literals is the real tab that ends the id, while "\\t" reaches the parser as a
    // backslash and a letter for it to decode. A "#" opens a comment at the start of a line but is
    // plain text after the tab, as id 70 shows.
    const std::string source =
        "# a comment\n"
        "\n"
        "1\tplain\n"
        "2\t  blanks kept  \n"
        "3\ttab\\there\\nnew line \\\\ backslash\n"
        "4\t\xE2\x82\xAC \xC5\x93 \xE2\x80\x99 \xC3\xBF\n"  // euro, oe, right quote, y diaeresis
        "70\t#not a comment here\n"
        "2147483647\tlast, no new line at the end";
    std::vector<stringgen::Entry> entries;
    std::string error;
    ASSERT_TRUE(stringgen::ParseStringTable(source, entries, error)) << error;
    // Eight source lines, less the comment and the empty one, leave six entries.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].id, 1);
    EXPECT_EQ(entries[0].text, "plain");
    EXPECT_EQ(entries[1].text, "  blanks kept  ");
    EXPECT_EQ(entries[2].text, "tab\there\nnew line \\ backslash");
    // Each UTF-8 sequence shrinks to one byte: the three bytes of the euro sign become 0x80, the
    // two of the y with diaeresis become 0xFF.
    EXPECT_EQ(entries[3].text, "\x80 \x9C \x92 \xFF");
    EXPECT_EQ(entries[4].text, "#not a comment here");
    EXPECT_EQ(entries[5].id, 2147483647);
}

TEST(StringSource, AcceptsTextsUpToTheLongestString)
{
    // The limit counts converted bytes, not source bytes: 254 letters and a two-byte character
    // make 256 bytes of UTF-8 but exactly 255 in Windows-1252.
    std::string longest(stringgen::kMaxTextBytes - 1, 'a');
    longest += "\xC3\xA9";  // one byte in Windows-1252
    std::vector<stringgen::Entry> entries;
    std::string error;
    ASSERT_TRUE(stringgen::ParseStringTable("7\t" + longest + "\n", entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text.size(), stringgen::kMaxTextBytes);
}

TEST(StringSource, RejectsFaultsWithTheirLine)
{
    struct Case {
        std::string_view name;
        std::string source;
        std::string_view message;
    };
    const Case cases[] = {
        {"duplicate id", "1\ta\n1\tb\n", "line 2: id 1 appears twice"},
        {"falling id", "5\ta\n# gap\n4\tb\n", "line 3: id 4 is not above"},
        {"no tab", "1 text\n", "line 1: no tab"},
        {"empty id", "\ttext\n", "line 1: the id"},
        {"letters in id", "1a\ttext\n", "line 1: the id"},
        {"negative id", "-1\ttext\n", "line 1: the id"},
        {"leading zero", "010\ttext\n", "line 1: the id"},
        {"id too large", "2147483648\ttext\n", "line 1: the id"},
        {"blank before tab", "1 \ttext\n", "line 1: the id"},
        {"empty text", "1\ta\n2\t\n", "line 2: empty text"},
        {"unknown escape", "1\tbad \\x41\n", "line 1: unknown escape \\x"},
        {"lone backslash", "1\tends with \\\n", "line 1: backslash at the end"},
        {"carriage return", "1\tdos line\r\n", "line 1: control character 13"},
        {"raw tab in text", "1\ta\tb\n", "line 1: control character 9"},
        {"delete", "1\ta\x7F\n", "line 1: control character 127"},
        {"stray continuation", "1\ta\x80\n", "line 1: invalid UTF-8"},
        {"truncated sequence", "1\t\xC3\n", "line 1: invalid UTF-8"},
        {"overlong slash", "1\t\xC0\xAF\n", "line 1: invalid UTF-8"},
        {"surrogate", "1\t\xED\xA0\x80\n", "line 1: invalid UTF-8"},
        {"beyond unicode", "1\t\xF4\x90\x80\x80\n", "line 1: invalid UTF-8"},
        {"latin a macron", "1\t\xC4\x80\n", "line 1: character U+0100 has no Windows-1252 form"},
        {"emoji", "1\t\xF0\x9F\x98\x80\n", "line 1: character U+01F600 has no Windows-1252 form"},
        {"unassigned c1", "1\t\xC2\x81\n", "line 1: control character U+0081"},
        {"assigned c1 code point", "1\t\xC2\x80\n", "line 1: control character U+0080"},
        {"too long", "1\t" + std::string(stringgen::kMaxTextBytes + 1, 'a') + "\n", "line 1: text longer than 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<stringgen::Entry> entries;
        std::string error;
        EXPECT_FALSE(stringgen::ParseStringTable(c.source, entries, error));
        // Searching backwards from position 0 can match nowhere but at the start, so the expected
        // message is a prefix and the rest of the error text is left open.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(StringSource, GeneratedLiteralsKeepEveryByte)
{
    // A high byte followed by a digit must not merge into one escape.
    std::vector<stringgen::Entry> entries = {{3, "\xE9" "1 \"q\" \\ \t\n\x80"}, {40, "?"}};
    // Octal escapes end after three digits, so \351 followed by the digit 1 stays two bytes. The
    // 12 is the byte count of the decoded text, not of the escaped literal.
    std::string code = stringgen::GenerateTableSource(entries);
    EXPECT_NE(code.find("{3, std::string_view(\"\\3511 \\042q\\042 \\134 \\011\\012\\200\", 12)},"), std::string::npos)
        << code;
    // Nor may a question mark start a trigraph.
    EXPECT_NE(code.find("{40, std::string_view(\"\\077\", 1)},"), std::string::npos) << code;
    // The same entries must give the same source on every call.
    EXPECT_EQ(code, stringgen::GenerateTableSource(entries));
}
