// The chat lines of a network game: wrapping, the fifteenth line and expiry.
#include "game/chat_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pixel a character.
int32_t Characters(const PString& text)
{
    return text.Length();
}

std::vector<std::string> Lines(const ChatLog& log)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < log.Count(); ++i)
        lines.emplace_back(log.Text(i).View());
    return lines;
}

ChatLog LogOfWidth(int32_t width)
{
    ChatLog log;
    log.SetLayout(width * 4, 480);
    return log;
}

}  // namespace

TEST(ChatLog, TheLayoutComesFromTheBattleView)
{
    ChatLog log;
    log.SetLayout(643, 480);
    EXPECT_EQ(log.Width(), 160);
    EXPECT_EQ(log.LinesShown(), 10);
    log.SetLayout(1024, 760);   // 63 lines of 12 pixels, a quarter of them
    EXPECT_EQ(log.LinesShown(), 14);
    log.SetLayout(100, 20);
    EXPECT_EQ(log.LinesShown(), 0);
}

struct ChatWrapCase {
    const char* name;
    int32_t width;
    const char* text;
    std::vector<std::string> lines;
};

class ChatWrap : public ::testing::TestWithParam<ChatWrapCase> {};

// A line breaks after the last blank or mark that fits and keeps the mark;
// the rest follows indented; a word wider than the line is cut.
TEST_P(ChatWrap, LinesBreakAfterTheLastBlankOrMarkThatFits)
{
    ChatLog log = LogOfWidth(GetParam().width);
    log.AddText(PString255(std::string_view(GetParam().text)), 1, 5000, Characters);
    EXPECT_EQ(Lines(log), GetParam().lines);
    for (int32_t i = 0; i < log.Count(); ++i) {
        std::string_view shown = log.Text(i).View();
        while (!shown.empty() && shown.back() == ' ')
            shown.remove_suffix(1);
        EXPECT_LE(static_cast<int32_t>(shown.size()), std::max(GetParam().width, 1)) << i;
        EXPECT_EQ(log.Side(i), 1);
        EXPECT_EQ(log.Time(i), 5000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChatWrap,
    ::testing::Values(ChatWrapCase{"Fits", 10, "abc def gh", {"abc def gh"}},
                      ChatWrapCase{"Blanks", 10, "abc def ghi jkl", {"abc def ", "      ghi ", "      jkl"}},
                      ChatWrapCase{"LongWord", 10, "abcdefghijklmno", {"abcdefghij", "      klmn", "      o"}},
                      ChatWrapCase{"Marks", 10, "one,two;three", {"one,two;", "      thre", "      e"}},
                      // A blank that overflows is the break and stays on the
                      // line; the blanks after it go.
                      ChatWrapCase{"BlanksAfterTheBreakGo", 8, "abcdef     gh", {"abcdef   ", "      gh"}},
                      // The first character is never taken for a word.
                      ChatWrapCase{"FirstCharacter", 10, "a bcdefghijkl", {"a bcdefghi", "      jkl"}},
                      // Too narrow for the indent: the wrap still ends.
                      ChatWrapCase{"NoRoom", 0, "abc", {"a", "b"}},
                      ChatWrapCase{"OneCharacter", 0, "x", {}}),
    [](const ::testing::TestParamInfo<ChatWrapCase>& info) { return std::string(info.param.name); });

TEST(ChatLog, AFifteenthLinePushesOutTheOldest)
{
    ChatLog log = LogOfWidth(100);
    for (int i = 0; i < 15; ++i)
        log.AddText(PString255(std::string_view("line " + std::to_string(i))), i % 3, 1000u + uint32_t(i), Characters);
    ASSERT_EQ(log.Count(), ChatLog::kLines);
    EXPECT_EQ(log.Text(0).View(), "line 1");
    EXPECT_EQ(log.Side(0), 1);
    EXPECT_EQ(log.Time(0), 1001u);
    EXPECT_EQ(log.Text(13).View(), "line 14");
    EXPECT_EQ(log.Side(13), 2);
}

TEST(ChatLog, LinesGoNinetySecondsAfterTheyCameOldestFirst)
{
    ChatLog log = LogOfWidth(100);
    const uint32_t start = 0xFFFF0000u;   // the clock wraps on the way
    log.AddText(PString255(std::string_view("first")), 0, start, Characters);
    log.AddText(PString255(std::string_view("second")), 1, start + 30000, Characters);
    log.AddText(PString255(std::string_view("third")), 2, start + 60000, Characters);
    log.Expire(start + 89999);
    EXPECT_EQ(log.Count(), 3);
    log.Expire(start + 90000);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(log.Side(0), 1);
    EXPECT_EQ(log.Time(1), start + 60000);
    EXPECT_EQ(log.Text(2).Length(), 0);
    // A line added later never goes before an older one.
    log.AddText(PString255(std::string_view("fourth")), 0, start + 1000, Characters);
    log.Expire(start + 120000);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"third", "fourth"}));
    log.Expire(start + 300000);
    EXPECT_EQ(log.Count(), 0);
}
