/*
 * Wraps binary data in plain characters for a mail body, and gets it back. MailArmourBytes writes
 * a header line, a marker, groups of four characters for three bytes each, a semicolon, a checksum
 * and a trailer line. MailUnarmourBytes finds the marker, decodes groups up to the semicolon and
 * compares its own checksum with the stored one; it checks neither header nor trailer. Both
 * directions share the alphabet, the group layout and CrcGroup, so a change must suit both.
 */
#include "foundation/mail_armour.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kHeaderLine =
    "----------------- Play-By-Email Data Follows This Line -----------------";
constexpr std::string_view kMarker = "/1^7890-=q$wree$k.dj+Wgbv.Uhcty*u23iU(op[]'klkjBh456-nz,k56yHBS)";
constexpr std::string_view kTrailerLine =
    "---------------------- End of Play-By-Email Data -----------------------";
static_assert(kHeaderLine.size() == 72 && kMarker.size() == 64 && kTrailerLine.size() == 72);

// Groups on the marker line, then groups on every further line.
constexpr size_t kGroupsOnMarkerLine = 2;
// 64 marker characters and 2 groups of 4 make 72, as do 18 groups, so full data lines are as wide
// as the header and trailer.
constexpr size_t kGroupsPerLine = 18;

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The checksum takes each group's bytes last first.
uint32_t CrcGroup(uint32_t crc, uint8_t b0, uint8_t b1, uint8_t b2)
{
    for (uint8_t b : {b2, b1, b0})
        crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Values 0 to 9 become digits, 10 to 37 the characters from ? to Z, and 38 to 63 the small
// letters. The semicolon is in none of these ranges, so it can end the data.
uint8_t ArmourChar(uint32_t v)
{
    if (v < 10)
        return static_cast<uint8_t>(v + 48);
    if (v < 38)
        return static_cast<uint8_t>(v + 53);
    return static_cast<uint8_t>(v + 59);
}

// Characters outside the alphabet are not refused; a value they change shows
// in the checksum.
uint32_t ArmourValue(uint8_t c)
{
    if (c < 58)
        return static_cast<uint8_t>(c - 48);
    if (c >= 91)
        return static_cast<uint8_t>(c - 59);
    return static_cast<uint8_t>(c - 53);
}

void Append(std::vector<uint8_t>& out, std::string_view text)
{
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c));
}

void AppendLineBreak(std::vector<uint8_t>& out)
{
    Append(out, "\r\n");
}

// Cuts 24 bits into four values of six: 0x4D 0x61 0x6E give 19, 22, 5 and 46, written HK5i. The
// masks drop the bits that belong to the neighbouring character.
void AppendGroup(std::vector<uint8_t>& out, uint8_t b0, uint8_t b1, uint8_t b2)
{
    out.push_back(ArmourChar(b0 >> 2));
    out.push_back(ArmourChar(((b0 << 4) | (b1 >> 4)) & 63));
    out.push_back(ArmourChar(((b1 << 2) | (b2 >> 6)) & 63));
    out.push_back(ArmourChar(b2 & 63));
}

bool IsLineBreak(uint8_t c)
{
    return c == '\r' || c == '\n';
}

// Four characters back to three bytes; false when a line break splits them.
bool DecodeGroup(const uint8_t* chars, uint8_t bytes[3])
{
    uint32_t s[4];
    for (int k = 0; k < 4; ++k) {
        if (IsLineBreak(chars[k]))
            return false;
        s[k] = ArmourValue(chars[k]);
    }
    bytes[0] = static_cast<uint8_t>((s[0] << 2) | (s[1] >> 4));
    bytes[1] = static_cast<uint8_t>((s[1] << 4) | (s[2] >> 2));
    bytes[2] = static_cast<uint8_t>((s[2] << 6) | s[3]);
    return true;
}

}  // namespace

std::vector<uint8_t> MailArmourBytes(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    size_t groups = (size + 2) / 3;
    out.reserve(kHeaderLine.size() + kMarker.size() + kTrailerLine.size() + groups * 4 + groups / 9 + 32);
    Append(out, kHeaderLine);
    AppendLineBreak(out);
    Append(out, kMarker);
    // Starting at zero, with no inversion at the end, this differs from the usual CRC-32, so a
    // library routine cannot simply take its place.
    uint32_t crc = 0;
    for (size_t g = 0; g < groups; ++g) {
        if (g >= kGroupsOnMarkerLine && (g - kGroupsOnMarkerLine) % kGroupsPerLine == 0)
            AppendLineBreak(out);
        size_t i = g * 3;
        // The last group is filled up with zero bytes.
        uint8_t b0 = data[i];
        // The text does not carry the size: 4 bytes come back as 6, the last two zero.
        uint8_t b1 = i + 1 < size ? data[i + 1] : 0;
        uint8_t b2 = i + 2 < size ? data[i + 2] : 0;
        AppendGroup(out, b0, b1, b2);
        crc = CrcGroup(crc, b0, b1, b2);
    }
    out.push_back(';');
    AppendLineBreak(out);
    AppendGroup(out, static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8));
    uint8_t c0 = static_cast<uint8_t>(crc);
    // The low byte needs only two characters, six bits and then two moved to the top: 0xA7 gives
    // 41 and 48, written dk.
    out.push_back(ArmourChar(c0 >> 2));
    out.push_back(ArmourChar((c0 & 3) << 4));
    AppendLineBreak(out);
    Append(out, kTrailerLine);
    AppendLineBreak(out);
    return out;
}

// On failure out is empty and checksum keeps its former value; reason may be null and is written
// only on failure.
bool MailUnarmourBytes(const uint8_t* text, size_t size, std::vector<uint8_t>& out, uint32_t& checksum,
                       const char** reason)
{
    out.clear();
    auto fail = [&](const char* why) {
        out.clear();
        if (reason)
            *reason = why;
        return false;
    };

    // Mail programs may put anything before the armour, so the marker is
    // searched for wherever it stands, also right after a partial marker.
    const uint8_t* end = text + size;
    const uint8_t* p = std::search(text, end, kMarker.begin(), kMarker.end(),
                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (p == end)
        return fail("marker not found");
    p += kMarker.size();

    out.reserve(static_cast<size_t>(end - p) / 4 * 3);
    uint32_t crc = 0;
    for (;;) {
        if (p == end)
            return fail("data ends before the checksum");
        // Line breaks are skipped between groups only, so a text may be wrapped anew as long as
        // each four characters stay together.
        if (IsLineBreak(*p)) {
            ++p;
            continue;
        }
        // Tested before four characters are read, since the semicolon stands alone where a group
        // would begin.
        if (*p == ';')
            break;
        uint8_t b[3];
        if (end - p < 4)
            return fail("data ends inside a group");
        if (!DecodeGroup(p, b))
            return fail("line break inside a group");
        p += 4;
        out.insert(out.end(), b, b + 3);
        crc = CrcGroup(crc, b[0], b[1], b[2]);
    }

    // The checksum: its three high bytes as a group, the low byte in two more characters.
    ++p;
    while (p != end && IsLineBreak(*p))
        ++p;
    if (end - p < 6)
        return fail("checksum missing");
    uint8_t c[3];
    if (!DecodeGroup(p, c) || IsLineBreak(p[4]) || IsLineBreak(p[5]))
        return fail("line break inside the checksum");
    // Undoes the two-character form: 41 << 2 | 48 >> 4 is 0xA7 again.
    uint8_t c0 = static_cast<uint8_t>((ArmourValue(p[4]) << 2) | (ArmourValue(p[5]) >> 4));
    uint32_t stored = static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
                      static_cast<uint32_t>(c[2]) << 8 | c0;
    if (stored != crc)
        return fail("checksum mismatch");
    checksum = crc;
    return true;
}
