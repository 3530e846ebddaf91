/*
 * Checks the conversions between UTF-8 and Windows code page 1252: chosen strings, malformed ones
 * among them, then a round trip through both directions, then the code points of single bytes.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, Utf8ToCp1252Cases)
{
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},        // été
        {"\xE2\x82\xAC", "\x80"},                  // euro sign
        {"\xC5\x93uvre", "\x9Cuvre"},              // œuvre
        {"a\xE4\xB8\xADz", "az"},                  // CJK has no form: dropped
        {"a\xF0\x9F\x98\x80z", "az"},              // emoji dropped
        {"a\xC3", "a"},                            // truncated sequence
        {"\x80x", "x"},                            // stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Codepage, EveryByteRoundTrips)
{
    std::string all;
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // Unassigned bytes such as 0x81 survive only if Utf8ToCp1252 takes back what Cp1252ToUtf8
    // makes of them.
    EXPECT_EQ(platform::Utf8ToCp1252(platform::Cp1252ToUtf8(all)), all);
}

TEST(Codepage, CodePointOfEachKindOfByte)
{
    // Only 0x80 to 0x9F can differ from their code points; the rows on either side guard the edges
    // of that range.
    struct Case {
        uint8_t byte;
        char32_t codePoint;
    } cases[] = {
        {0x41, U'A'},
        {0x7F, 0x7F},
        {0x80, 0x20AC},  // euro sign
        {0x81, 0x81},    // unassigned: its C1 control point
        {0x9C, 0x0153},  // œ
        {0x9F, 0x0178},  // Ÿ
        {0xA0, 0xA0},
        {0xE9, 0xE9},    // é
        {0xFF, 0xFF},
    };
    // The int makes a failure print the byte as a number, not a character.
    for (const auto& c : cases)
        EXPECT_EQ(platform::Cp1252CodePoint(c.byte), c.codePoint) << int{c.byte};
}
