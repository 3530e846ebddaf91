#include <gtest/gtest.h>

#include <string>

#include "foundation/haval.h"
#include "foundation/pstring.h"
#include "shell/application.h"

TEST(PasswordDigest, AllThirtyTwoBytesZerosIncluded)
{
    // Find a password whose digest has a zero byte early on: a string cut
    // there would let other passwords with the same first bytes match.
    std::string text;
    std::string digest;
    for (int i = 0; i < 100000; ++i) {
        text = "pw" + std::to_string(i);
        digest = PasswordDigestBytes(text);
        if (digest.find('\0') < 8)
            break;
    }
    ASSERT_LT(digest.find('\0'), 8u);

    PString63 typed(text);
    PString63 stored;
    Application::PasswordDigest(typed, stored);
    EXPECT_EQ(stored.Length(), 32);
    EXPECT_EQ(std::string(stored.View()), digest);

    // The same text on either machine gives an equal string; another does not.
    PString63 again;
    Application::PasswordDigest(typed, again);
    EXPECT_TRUE(again.Equals(stored));
    PString63 other;
    Application::PasswordDigest(PString63(text + "x"), other);
    EXPECT_FALSE(other.Equals(stored));

    // The empty password has a digest too.
    PString63 empty;
    Application::PasswordDigest(PString63(), empty);
    EXPECT_EQ(empty.Length(), 32);
}
