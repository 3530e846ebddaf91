/*
 * Converts text between UTF-8 and Windows-1252 by way of single code points. One table serves both
 * directions: indexed by byte on the way out to UTF-8, searched by value on the way in. Malformed
 * UTF-8 is skipped, not reported, so the result can be shorter than the input suggests.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace platform {

namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Returns the byte for a code point, or -1 when there is none; 0x20AC sits at index 0 of the table
// and so gives 0x80.
int ToCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c)
            return 0x80 + i;
    // Only the unassigned slots map to themselves: 0x81 gives 0x81, but 0x80 gives -1, as that
    // byte already stands for 0x20AC.
    if (c >= 0x80 && c < 0xA0 && kHighControls[c - 0x80] == 0)
        return static_cast<int>(c);
    return -1;
}

// Three bytes are enough because the largest code point passed in is 0x2122; 0x20AC becomes E2 82
// AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<uint8_t>(utf8[i]);
        char32_t c;
        size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            ++i;  // stray continuation or invalid lead byte
            continue;
        }
        bool valid = true;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        }
        if (!valid) {
            // Steps over the lead byte alone, so what follows is read afresh: C3 41 loses C3 but
            // keeps the letter A.
            ++i;
            continue;
        }
        i += extra + 1;
        int mapped = ToCp1252(c);
        if (mapped >= 0)
            out += static_cast<char>(mapped);
    }
    return out;
}

char32_t Cp1252CodePoint(uint8_t byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    char32_t c = kHighControls[byte - 0x80];
    // Unassigned bytes keep their C1 control point so names round-trip.
    return c != 0 ? c : byte;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    for (char ch : text)
        AppendUtf8(out, Cp1252CodePoint(static_cast<uint8_t>(ch)));
    return out;
}

}  // namespace platform
