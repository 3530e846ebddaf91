/*
 * Checks the text armour that carries binary data through e-mail, by writing it, reading it back
 * and damaging it in between. The text is a header line, a marker with the data right behind it, a
 * semicolon, a six-character checksum and a trailer. Three source bytes become four characters,
 * and the source is filled up with zeros, so the tests compare what comes back with the filled
 * source. The reader looks for the marker, not the header, and gives a reason when it refuses a
 * text.
 */
#include "foundation/mail_armour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kHeader = "----------------- Play-By-Email Data Follows This Line -----------------\r\n";
const std::string kMarker = "/1^7890-=q$wree$k.dj+Wgbv.Uhcty*u23iU(op[]'klkjBh456-nz,k56yHBS)";
const std::string kTrailer = "---------------------- End of Play-By-Email Data -----------------------\r\n";

std::string Armour(const Bytes& data)
{
    Bytes text = MailArmourBytes(data.data(), data.size());
    return std::string(text.begin(), text.end());
}

struct ReadResult {
    bool ok = false;
    Bytes data;
    uint32_t checksum = 0;
    std::string reason;
};

ReadResult Unarmour(const std::string& text)
{
    ReadResult r;
    const char* reason = nullptr;
    r.ok = MailUnarmourBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), r.data, r.checksum, &reason);
    // A failure that sets no reason shows up as "(no reason)", which matches none of the expected
    // texts.
    if (!r.ok)
        r.reason = reason ? reason : "(no reason)";
    return r;
}

Bytes Sample(size_t size)
{
    // A fixed pattern that wraps at 256: the bytes start 0, 7, 14, 21, 28, 36, and index 36 gives
    // 252 + 7 = 259, stored as 3.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 5);
    return bytes;
}

// The source filled up with zero bytes to whole groups.
Bytes Filled(Bytes bytes)
{
    // Rounds up to a multiple of 3: 4 bytes become 6, while 3 stay 3.
    bytes.resize((bytes.size() + 2) / 3 * 3, 0);
    return bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Anything after the last break would be missing from the result, so it is reported here.
    EXPECT_EQ(start, text.size()) << "text does not end with a line break";
    return lines;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text; otherwise replacing a line break by two would
    // find its own output again and never end.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Checksums worked out separately: CRC-32 from 0, not inverted, over each group reversed.
TEST(MailArmour, ExactLayoutOfSmallSources)
{
    struct Case {
        Bytes source;
        std::string data;
        std::string checksum;
        uint32_t crc;
    };
    // The bits are taken from the top, six at a time: 00 10 83 splits into 0, 1, 2, 3. A lone 'A'
    // is filled to 41 00 00, which splits into 16, 16, 0, 0 and gives "EE00".
    const Case cases[] = {
        {{0x00, 0x10, 0x83}, "0123", "eP6rW0", 0xA9B1B788},
        {{'A'}, "EE00", "0Rhl1U", 0x01DB7106},
        {{'P', 'a', 'n', 'z', 'e', 'r'}, "I65iSaJm", "ccu4Wk", 0xA28E848B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::string text = Armour(c.source);
        EXPECT_EQ(text, kHeader + kMarker + c.data + ";\r\n" + c.checksum + "\r\n" + kTrailer);
        ReadResult r = Unarmour(text);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.data, Filled(c.source));
        EXPECT_EQ(r.checksum, c.crc);
    }
}

// The marker line takes 2 groups, every further line 18; ";" follows the last group.
TEST(MailArmour, LineBreaksAfterTwoGroupsThenEveryEighteen)
{
    // The sizes sit on both sides of a full line: 6 bytes are 2 groups, 60 are 2 + 18, 114 are 2 +
    // 18 + 18, and one byte more starts a new line.
    for (size_t size : {6u, 7u, 60u, 61u, 63u, 114u, 115u, 1000u}) {
        SCOPED_TRACE(size);
        std::vector<std::string> lines = Lines(Armour(Sample(size)));
        size_t groups = (size + 2) / 3;
        // Rounds up the groups left after the marker line: 61 bytes are 21 groups, so 1 + (19 +
        // 17) / 18 = 3 data lines.
        size_t dataLines = groups <= 2 ? 1 : 1 + (groups - 2 + 17) / 18;
        ASSERT_EQ(lines.size(), 1 + dataLines + 2);
        EXPECT_EQ(lines[1].substr(0, 64), kMarker);
        size_t left = groups;
        for (size_t i = 0; i < dataLines; ++i) {
            size_t room = i == 0 ? 2 : 18;
            size_t here = std::min(left, room);
            left -= here;
            // For 61 bytes the line lengths are 64 + 8 = 72, then 72, then 4 + 1 = 5 with the
            // semicolon.
            size_t expected = (i == 0 ? 64 : 0) + 4 * here + (left == 0 ? 1 : 0);
            EXPECT_EQ(lines[1 + i].size(), expected) << "line " << i;
        }
        EXPECT_EQ(lines[1 + dataLines - 1].back(), ';');
        EXPECT_EQ(lines[1 + dataLines].size(), 6u);
        EXPECT_EQ(lines.back() + "\r\n", kTrailer);
    }
}

TEST(MailArmour, RoundTripsAnyByteValues)
{
    for (size_t size : {1u, 2u, 3u, 4u, 255u, 16383u, 16384u, 40000u}) {
        SCOPED_TRACE(size);
        Bytes source = Sample(size);
        ReadResult r = Unarmour(Armour(source));
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.data, Filled(source));
    }
}

TEST(MailArmour, EmptySourceGivesNothing)
{
    // No data means no text at all, not a header and trailer around nothing.
    EXPECT_TRUE(MailArmourBytes(nullptr, 0).empty());
}

// What mail programs do to a message must not matter.
TEST(MailArmour, ReadsThroughMailDamageThatLeavesTheDataAlone)
{
    Bytes source = Sample(500);
    std::string text = Armour(source);
    // The two cases before the last make the marker search restart: after a false start the reader
    // must still accept the "/" that begins the real marker.
    const std::pair<const char*, std::string> cases[] = {
        {"LF-only line breaks", Replace(text, "\r\n", "\n")},
        {"quoted text before, signature after",
         "> Ton tour.\r\n> A+\r\n\r\n" + text + "-- \r\nPierre\r\nEnvoye de mon poste\r\n"},
        {"text between header and marker", kHeader + "(forwarded)\r\n" + text.substr(kHeader.size())},
        {"marker after a partial marker", kMarker.substr(0, 20) + text.substr(kHeader.size())},
        {"marker right after its own first character", "/" + text.substr(kHeader.size())},
        {"blank lines between groups", Replace(text, "\r\n", "\r\n\r\n")},
    };
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        ReadResult r = Unarmour(damaged);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.data, Filled(source));
    }
}

TEST(MailArmour, RefusesBrokenArmour)
{
    std::string text = Armour(Sample(200));
    size_t semicolon = text.find(';');
    // Skips the semicolon and the two characters of its line break.
    size_t checksumAt = semicolon + 3;
    size_t secondLine = text.find("\r\n", kHeader.size()) + 2;

    std::string badChecksum = text;
    badChecksum[checksumAt + 2] = badChecksum[checksumAt + 2] == 'a' ? 'b' : 'a';
    std::string badData = text;
    // Swapping in 'a' or 'b', whichever differs, makes sure that the character really changes.
    badData[secondLine + 5] = badData[secondLine + 5] == 'a' ? 'b' : 'a';
    std::string splitGroup = text;
    // Groups are four characters long, so offset 6 is the middle of the line's second group.
    splitGroup.insert(secondLine + 6, "\r\n");
    std::string splitChecksum = text;
    splitChecksum.insert(checksumAt + 3, "\n");
    // A whole line is 18 complete groups, so the rest still splits correctly and only the checksum
    // can tell.
    std::string lostLine = text.substr(0, secondLine) + text.substr(text.find("\r\n", secondLine) + 2);

    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"empty", "", "marker not found"},
        {"no marker", "Bonjour, voici mon tour.\r\n", "marker not found"},
        {"marker only", kMarker, "data ends before the checksum"},
        {"damaged marker", Replace(text, "klkjBh", "klkjbh"), "marker not found"},
        {"checksum changed", badChecksum, "checksum mismatch"},
        {"data changed", badData, "checksum mismatch"},
        {"line lost", lostLine, "checksum mismatch"},
        {"line break inside a group", splitGroup, "line break inside a group"},
        {"line break inside the checksum", splitChecksum, "line break inside the checksum"},
        {"no checksum", text.substr(0, semicolon + 1), "checksum missing"},
        {"short checksum", text.substr(0, checksumAt + 5), "checksum missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = Unarmour(c.text);
        EXPECT_FALSE(r.ok);
        // This also holds for a checksum mismatch, which is found only after the data has been
        // read.
        EXPECT_TRUE(r.data.empty());
        EXPECT_EQ(r.reason, c.reason);
    }
}

// Every cut before the end of the checksum fails; none crashes.
TEST(MailArmour, RefusesEveryTruncation)
{
    std::string text = Armour(Sample(100));
    size_t checksumEnd = text.find(';') + 3 + 6;
    for (size_t cut = 0; cut < checksumEnd; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Unarmour(text.substr(0, cut)).ok);
    }
    // The text is complete with the last checksum character; neither its line break nor the
    // trailer is needed.
    EXPECT_TRUE(Unarmour(text.substr(0, checksumEnd)).ok);
}

}  // namespace
