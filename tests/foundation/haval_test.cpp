/*
 * Checks the HAVAL digest against fixed 32-byte results in three ways: hashed in one call, fed
 * piece by piece through a state, and as the raw byte string made from a password. Digests are
 * compared as hex text so that a failure can be read. Piecewise hashing needs HavalInit first,
 * then the HavalUpdate calls in message order, then HavalFinal, which also clears the state.
 */
#include "foundation/haval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The high four bits come first, so 0x4f gives "4f", and a zero byte still gives two digits.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

std::string DigestHex(const std::string& text)
{
    uint8_t digest[32];
    HavalDigest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    const std::string hex = Hex(digest, sizeof digest);
    // The library's own hex form must agree with the one built here, so each known digest checks
    // both functions.
    EXPECT_EQ(HavalDigestHex(reinterpret_cast<const uint8_t*>(text.data()), text.size()), hex);
    return hex;
}

// The empty message is the published vector; the lengths around 118 and 128
// cross the padding and block boundaries.
TEST(Haval, KnownDigests)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17"},
        {"a", "47c838fbb4081d9525a0ff9b1e2c05a98f625714e72db289010374e27db021d8"},
        {"abc", "8699f1e3384d05b2a84b032693e2b6f46df85a13a50d93808d6874bb8fb9e86c"},
        {"message digest", "911d1aad699e1b4a3a0e783bd5e68ba45392cc4915b1a17eca8a49da70879912"},
        {"abcdefghijklmnopqrstuvwxyz", "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76"},
        {"The quick brown fox jumps over the lazy dog",
         "9446028f42b3768a41bd873ca69b0c006341d986613567f39eb61f96ca683300"},
        {std::string(118, 'a'), "712f49ede266ce71c1421c5c90b898d20d96ee712b2c139fc7ff1830919f44f9"},
        {std::string(128, 'a'), "13faa4d94db48282d58e05b69be23ec24d1bf5c724dfdd7f2a1c17763f3d355f"},
        {std::string(1000, 'a'), "283a1cd61df7df0890b57228064ea8539955fcbffc4c8b7697ce8ce7b641c8af"},
    };
    for (const auto& [text, hex] : cases) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(DigestHex(text), hex);
    }
}

TEST(Haval, PiecewiseUpdatesEqualOneUpdate)
{
    std::string text(1000, 'a');
    // Pieces of 127 and 129 bytes meet the 128-byte block boundary at a different offset each
    // time; 333 leaves a last piece of one byte, as 3 * 333 = 999.
    for (size_t piece : {1u, 7u, 127u, 128u, 129u, 333u}) {
        SCOPED_TRACE(piece);
        HavalState state;
        HavalInit(state);
        for (size_t at = 0; at < text.size(); at += piece)
            HavalUpdate(state, reinterpret_cast<const uint8_t*>(text.data()) + at, std::min(piece, text.size() - at));
        uint8_t digest[32];
        HavalFinal(state, digest);
        // The same digest as the 1000-byte case of KnownDigests, so the two must change together.
        EXPECT_EQ(Hex(digest, 32), "283a1cd61df7df0890b57228064ea8539955fcbffc4c8b7697ce8ce7b641c8af");
        // Nothing of the message stays behind.
        EXPECT_EQ(state.count[0], 0u);
        EXPECT_EQ(state.fingerprint[0], 0u);
    }
}

// Digests starting with a zero byte (mot105, mot192) or with one as their
// fifth byte (mot473) must not shrink: two different passwords whose digests
// both start with 0 would otherwise match each other.
TEST(PasswordDigest, KeepsAllDigestBytes)
{
    // The empty password gives the digest of the empty message in KnownDigests: nothing is added
    // to it before hashing.
    const std::pair<const char*, const char*> cases[] = {
        {"mot105", "008429c6842cb6cdf552f7a2757a8938f0dbf8f299c3fb01f22f4c147fd3b4e9"},
        {"mot192", "0095afce67b68311cee7a2bdd5dcef118b4506b47843866b25c864166a5cdcbb"},
        {"mot473", "1621a50e0036d7513f40342d1fcb1c08e6beb9ec750a7dbee1f43ba6771ca1d0"},
        {"", "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17"},
    };
    for (const auto& [text, hex] : cases) {
        SCOPED_TRACE(text);
        std::string digest = PasswordDigestBytes(text);
        // The length has to come from size(), since a zero byte would end a C string early.
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(digest.data()), digest.size()), hex);
        EXPECT_EQ(PasswordDigestBytes(text), digest);
    }
    EXPECT_NE(PasswordDigestBytes("mot105"), PasswordDigestBytes("mot192"));
}

}  // namespace
