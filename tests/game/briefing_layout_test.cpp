/*
 * Checks how a briefing text becomes lines and pages. Wrap feeds one text to WrapBriefingText, and
 * the cases compare the lines that come out. Lines are split at seventy characters and a page
 * holds thirty-two lines; LayOutBriefing depends on both to put a side's text at the top of a
 * page. The later cases take finished lines further: into a handle list whose strings differ in
 * capacity, and into BriefingPages, which counts pages from zero but shows them from one.
 */
#include "game/briefing_layout.h"

#include <gtest/gtest.h>

#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "game/string_table.h"

#include <string>
#include <vector>

namespace {

// Starts from an empty list, which matters because WrapBriefingText keeps the lines already in the
// list it is given.
std::vector<std::string> Wrap(const std::string& text)
{
    std::vector<std::string> lines;
    WrapBriefingText(text, lines);
    return lines;
}

struct WrapCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(BriefingLayout, WrapsCharactersAndLineEnds)
{
    const std::string word68(68, 'a');
    const std::string word75(75, 'b');
    // The literal with \x01 is in two pieces because c is a hexadecimal digit and would otherwise
    // become part of the escape. With a blank before 75 letters, the first line takes the blank
    // and 69 letters, which leaves 6.
    const std::vector<WrapCase> cases = {
        {"plain text is one line", "Hello", {"Hello"}},
        {"carriage return ends a line", "one\rtwo", {"one", "two"}},
        {"tab is three blanks", "a\tb", {"a   b"}},
        {"line feeds and other controls are dropped", "a\nb\x01" "c\rd", {"abc", "d"}},
        {"empty lines stay", "a\r\rb", {"a", "", "b"}},
        {"trailing line feed still ends the text with an empty line", "a\r\n", {"a", ""}},
        {"split at the last blank", word68 + " xyz", {word68, "xyz"}},
        {"a long word is cut at the width", word75, {std::string(70, 'b'), std::string(5, 'b')}},
        {"a blank at the very start does not split", " " + word75,
         {" " + std::string(69, 'b'), std::string(6, 'b')}},
        {"high characters are printable", "caf\xe9", {"caf\xe9"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(Wrap(c.text), c.lines) << c.name;
}

TEST(BriefingLayout, NoLineEndsIsOneParagraphWrappedAtSeventy)
{
    std::string text;
    // With the line feeds dropped this is "word " a hundred times, 500 characters, which needs at
    // least eight lines of seventy.
    for (int i = 0; i < 100; ++i)
        text += "word\n ";
    std::vector<std::string> lines = Wrap(text);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 70u);
        // The added blank parts the lines, so a word cut by a split would not be found below and
        // the count would fall short of 100.
        joined += line + " ";
    }
    EXPECT_GT(lines.size(), 5u);
    // Only the blanks at the splits are gone.
    size_t words = 0;
    for (size_t at = joined.find("word"); at != std::string::npos; at = joined.find("word", at + 1))
        ++words;
    EXPECT_EQ(words, 100u);
}

// 60 letters, a blank and 9 letters make exactly 70: the split comes when a line reaches the
// width, not when it passes it.
TEST(BriefingLayout, TextEndingMidSplitKeepsItsLastWord)
{
    // The last character brings the line to the width; the word after the
    // blank must not be lost.
    std::string text = std::string(60, 'a') + " " + std::string(9, 'z');
    EXPECT_EQ(Wrap(text), (std::vector<std::string>{std::string(60, 'a'), std::string(9, 'z')}));
}

// 69 letters and the tab's three blanks make 72 characters. The split takes the last blank, so 71
// stay on the line, one more than the width.
TEST(BriefingLayout, TabAtTheWidthGivesALongLine)
{
    std::vector<std::string> lines = Wrap(std::string(69, 'w') + "\tnext");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(69, 'w') + "  ");
    EXPECT_EQ(lines[1], "next");
}

TEST(BriefingLayout, StopsAtTwoThousandLines)
{
    std::string text;
    for (int i = 0; i < 2100; ++i)
        text += "line\r";
    std::vector<std::string> lines = Wrap(text);
    // 2,000 lines fill 62 pages of 32, which is 1,984 lines, and the other 16 need a 63rd page.
    EXPECT_EQ(lines.size(), 2000u);
    EXPECT_EQ(BriefingPageCount(2000), 63);
    // A second text adds nothing once the list is full.
    WrapBriefingText("more", lines);
    EXPECT_EQ(lines.size(), 2000u);
}

TEST(BriefingLayout, PageCounts)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {2000, 63}};
    for (const auto& c : cases)
        EXPECT_EQ(BriefingPageCount(c[0]), c[1]) << c[0];
}

TEST(BriefingLayout, SideTextStartsOnANewPage)
{
    std::vector<std::string> header = {"Bataille #2 sur 5", ""};
    // Two header lines and two general lines are followed by 28 empty ones, so the side's text
    // lands at index 32, the first line of the second page.
    std::vector<std::string> lines = LayOutBriefing(header, "general\rsecond", true, "side");
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[0], "Bataille #2 sur 5");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "general");
    EXPECT_EQ(lines[3], "second");
    for (size_t i = 4; i < 32; ++i)
        EXPECT_EQ(lines[i], "") << i;
    EXPECT_EQ(lines[32], "side");

    // A general text filling a page exactly needs no padding.
    std::string full;
    for (int i = 0; i < 31; ++i)
        full += "g\r";
    full += "g";
    lines = LayOutBriefing({}, full, true, "side");
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[32], "side");

    // The side's text alone is not padded.
    lines = LayOutBriefing({}, "side", false, "ignored");
    // With the flag false, the last argument is left out of the layout altogether.
    EXPECT_EQ(lines, std::vector<std::string>{"side"});
}

TEST(BriefingLayout, OperationHeaderAndPasswordLine)
{
    InstallStringTable();
    EXPECT_EQ(OperationBriefingHeader(2, 5), (std::vector<std::string>{"Bataille #2 sur 5", ""}));
    PString255 line;
    // The first argument picks the side named in brackets; the second tells whether the present
    // password is asked for or a new one.
    PasswordPanelLine(0, true, line);
    EXPECT_EQ(line.View(), "(Allemands) Entrez votre mot de passe");
    PasswordPanelLine(1, false, line);
    EXPECT_EQ(line.View(), "(Alli\xe9s) Entrez un nouveau mot de passe");
}

TEST(BriefingLayout, LineListKeepsEveryCharacter)
{
    HandleList list;
    list.Init();
    const std::vector<std::string> lines = {"", "short", std::string(63, 'x'), std::string(64, 'y'),
                                            std::string(71, 'z')};
    FillBriefingLineList(lines, list);
    ASSERT_EQ(list.Count(), 5);
    // An empty line gets room for 15 characters; lengths 5 and 63 fit in 63, while 64 is the first
    // that needs 127. A length of 71 is what a tab at the width can produce.
    const int capacities[] = {15, 63, 63, 127, 127};
    for (int32_t i = 0; i < list.Count(); ++i) {
        auto* line = static_cast<PString*>(list.Get(i));
        EXPECT_EQ(line->View(), lines[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(line->Capacity(), capacities[i]) << i;
    }
}

TEST(BriefingLayout, PagesTurnOnlyInsideTheBriefing)
{
    // 65 lines make three pages, 0 to 2, so the third turn forward is refused and leaves the page
    // at 2.
    BriefingPages pages(65);
    PString15 number;
    pages.PageNumberText(number);
    EXPECT_EQ(number.View(), "1");
    EXPECT_FALSE(pages.TurnPage(false));
    EXPECT_TRUE(pages.TurnPage(true));
    EXPECT_TRUE(pages.TurnPage(true));
    EXPECT_FALSE(pages.TurnPage(true));
    EXPECT_EQ(pages.Page(), 2);
    pages.PageNumberText(number);
    EXPECT_EQ(number.View(), "3");
    EXPECT_TRUE(pages.TurnPage(false));
    EXPECT_EQ(pages.Page(), 1);

    // An empty briefing has no page to turn to.
    BriefingPages none(0);
    EXPECT_FALSE(none.TurnPage(true));
    EXPECT_FALSE(none.TurnPage(false));
    EXPECT_EQ(none.Page(), 0);
}

}  // namespace
