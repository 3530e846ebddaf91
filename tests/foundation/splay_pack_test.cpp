#include "foundation/splay_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Like a game file: a text header, runs of zeros, small big-endian numbers
// and some noise.
Bytes GameLikeBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes bytes;
    const std::string header = "vhx0 Bataille de la Haie\r\n";
    while (bytes.size() < size) {
        switch (rng() % 4) {
        case 0:
            bytes.insert(bytes.end(), header.begin(), header.end());
            break;
        case 1:
            bytes.insert(bytes.end(), rng() % 40, 0);
            break;
        case 2:
            for (int i = 0; i < 8; ++i) {
                bytes.push_back(0);
                bytes.push_back(static_cast<uint8_t>(rng() % 16));
            }
            break;
        default:
            for (int i = 0; i < 12; ++i)
                bytes.push_back(static_cast<uint8_t>(rng()));
        }
    }
    bytes.resize(size);
    return bytes;
}

Bytes Pack(const Bytes& in, bool plainHeader = false)
{
    return SplayPackBytes(in.data(), in.size(), plainHeader);
}

Bytes Unpack(const Bytes& in, bool plainHeader = false)
{
    return SplayUnpackBytes(in.data(), in.size(), plainHeader);
}

// "0101..." to bytes, most significant bit first, the last byte filled with 0.
Bytes BitsToBytes(const std::string& bits)
{
    Bytes bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return bytes;
}

std::string LeadingBits(const Bytes& bytes, size_t count)
{
    std::string bits;
    for (size_t i = 0; i < count && i / 8 < bytes.size(); ++i)
        bits += (bytes[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return bits;
}

TEST(SplayPack, RoundTripsAroundHeaderAndBlockSizes)
{
    struct Case {
        size_t size;
        bool plainHeader;
    };
    for (Case c : {Case{1, false}, Case{1023, false}, Case{1024, false}, Case{1025, false}, Case{16385, false},
                   Case{1025, true}, Case{16385, true}}) {
        SCOPED_TRACE(testing::Message() << c.size << (c.plainHeader ? " with plain header" : ""));
        Bytes source = GameLikeBytes(c.size, static_cast<uint32_t>(c.size));
        Bytes packed = Pack(source, c.plainHeader);
        EXPECT_EQ(Unpack(packed, c.plainHeader), source);
        if (c.plainHeader) {
            ASSERT_GE(packed.size(), 1024u);
            EXPECT_TRUE(std::equal(source.begin(), source.begin() + 1024, packed.begin()));
        }
    }
}

TEST(SplayPack, EveryByteValueRoundTrips)
{
    Bytes source;
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v)
            source.push_back(static_cast<uint8_t>(round == 1 ? 255 - v : v));
    EXPECT_EQ(Unpack(Pack(source)), source);
}

TEST(SplayPack, FrequentBytesGetShortCodes)
{
    Bytes zeros(16384, 0);
    Bytes packed = Pack(zeros);
    EXPECT_LT(packed.size(), zeros.size() / 4);
    EXPECT_EQ(Unpack(packed), zeros);
}

// In the fresh tree a code is the leaf number in binary without its leading 1.
TEST(SplayPack, FreshTreeCodes)
{
    struct Case {
        int symbol;
        const char* code;
    };
    const Case cases[] = {{0, "00000001"}, {254, "11111111"}, {255, "000000000"}, {256, "000000001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        std::string code = c.code;
        if (c.symbol < 256) {
            Bytes packed = Pack(Bytes{static_cast<uint8_t>(c.symbol)});
            EXPECT_EQ(LeadingBits(packed, code.size()), code);
            EXPECT_EQ(Unpack(BitsToBytes(code)), Bytes{static_cast<uint8_t>(c.symbol)});
        } else {
            EXPECT_EQ(Unpack(BitsToBytes(code)), Bytes{});
        }
    }
}

// After one 0 the splay lifts leaf 257 to depth 4 on the right edge of the tree.
TEST(SplayPack, SplayingShortensTheCodeOfARepeatedByte)
{
    Bytes packed = Pack(Bytes{0, 0});
    EXPECT_EQ(LeadingBits(packed, 12), "000000011111");
    // Without an end code: after two splays 0 is coded 00, so the four filler
    // bits give one more 0 and then an incomplete code, which is dropped.
    EXPECT_EQ(Unpack(BitsToBytes("000000011111")), (Bytes{0, 0, 0}));
}

TEST(SplayPack, EmptyInEmptyOut)
{
    for (bool plainHeader : {false, true}) {
        EXPECT_TRUE(Pack(Bytes{}, plainHeader).empty());
        EXPECT_TRUE(Unpack(Bytes{}, plainHeader).empty());
        EXPECT_TRUE(SplayPackBytes(nullptr, 0, plainHeader).empty());
        EXPECT_TRUE(SplayUnpackBytes(nullptr, 0, plainHeader).empty());
    }
}

// Data cut anywhere unpacks to a beginning of the source, never more.
TEST(SplayPack, TruncatedDataGivesAPrefix)
{
    Bytes source = GameLikeBytes(3000, 5);
    for (bool plainHeader : {false, true}) {
        Bytes packed = Pack(source, plainHeader);
        for (size_t cut = 0; cut < packed.size(); cut += 37) {
            SCOPED_TRACE(cut);
            Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
            Bytes out = Unpack(part, plainHeader);
            ASSERT_LE(out.size(), source.size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin()));
            if (plainHeader) {
                EXPECT_GE(out.size(), std::min<size_t>(cut, 1024));
            }
        }
        // Without the last byte at most its 8 bits' worth of codes are lost.
        Bytes almost(packed.begin(), packed.end() - 1);
        EXPECT_GE(Unpack(almost, plainHeader).size(), source.size() - 8);
    }
}

TEST(SplayPack, GarbageUnpacksToBoundedOutput)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        Bytes garbage(1 + rng() % 4000);
        for (uint8_t& b : garbage)
            b = static_cast<uint8_t>(rng());
        // Every code takes at least one bit.
        EXPECT_LE(Unpack(garbage).size(), garbage.size() * 8);
    }
}

// The strict unpack takes exactly what the packer wrote: no more, no less,
// and never more than its limit, however few bytes stand for it.
TEST(SplayPack, StrictUnpackTellsCompleteCutExtendedAndTooLarge)
{
    const Bytes source = GameLikeBytes(5000, 8);
    const Bytes zeros(1 << 20, 0);
    const Bytes packedZeros = Pack(zeros);
    ASSERT_LT(packedZeros.size(), zeros.size() / 6) << "zeros pack to about a bit each";
    for (bool plainHeader : {false, true}) {
        SCOPED_TRACE(plainHeader);
        const Bytes packed = Pack(source, plainHeader);
        Bytes cut(packed.begin(), packed.end() - 1);
        Bytes extended = packed;
        extended.push_back(0);
        struct Case {
            const char* what;
            const Bytes* in;
            size_t limit;
            UnpackResult result;
            size_t outSize;
        };
        const Case cases[] = {
            {"whole", &packed, source.size(), UnpackResult::kComplete, source.size()},
            {"cut", &cut, source.size(), UnpackResult::kNoEndCode, 0},
            {"a byte after the end", &extended, source.size(), UnpackResult::kBytesAfterEnd, source.size()},
            {"one byte over the limit", &packed, source.size() - 1, UnpackResult::kTooLarge, source.size() - 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Bytes out;
            EXPECT_EQ(SplayUnpackBytesWithin(c.in->data(), c.in->size(), plainHeader, c.limit, out), c.result);
            if (c.outSize > 0) {
                EXPECT_EQ(out.size(), c.outSize);
                EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin()));
            }
        }
        Bytes out;
        EXPECT_EQ(SplayUnpackBytesWithin(nullptr, 0, plainHeader, 0, out), UnpackResult::kComplete);
        EXPECT_TRUE(out.empty());
    }
    // A megabyte of zeros from a few kilobytes stops at a kilobyte.
    Bytes out;
    EXPECT_EQ(SplayUnpackBytesWithin(packedZeros.data(), packedZeros.size(), false, 1024, out), UnpackResult::kTooLarge);
    EXPECT_EQ(out.size(), 1024u);
    EXPECT_LE(out.capacity(), 1024u);
}

}  // namespace
