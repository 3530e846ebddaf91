/*
 * Checks the length-prefixed strings of fixed capacity, together with their number, random letter
 * and resource text functions, and the deletion helper for BaseObject. Strings of different
 * capacities mix freely, and text that doesn't fit is cut without an error. Most results go
 * through Text, which also checks that the length byte and the closing NUL agree. The random seed
 * and the string table are shared state, so the tests that use them set them first.
 */
#include "foundation/pstring.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/random.h"

namespace {

std::string Text(const PString& s)
{
    // The NUL after the characters is part of the invariant.
    EXPECT_EQ(std::strlen(s.CStr()), static_cast<size_t>(s.Length()));
    EXPECT_EQ(s.Data()[0], s.Length());
    return std::string(s.View());
}

}  // namespace

TEST(PString, AppendsClipAtCapacity)
{
    PString15 s("0123456789");
    s.AppendCString("abcdefghij");
    EXPECT_EQ(Text(s), "0123456789abcde");
    // Full: nothing changes.
    s.AppendChar('x');
    s.AppendNumber(7);
    s.PadWithSpaces(3);
    // The capacity is 15, so the first append kept only "abcde" and these calls find no room.
    s.Append(PString15("zz"));
    EXPECT_EQ(Text(s), "0123456789abcde");

    PString15 pad("ab");
    pad.PadWithSpaces(40);
    EXPECT_EQ(Text(pad), "ab             ");

    PString31 self("abc");
    // The source grows while it is being appended, so its length must be taken before the copy.
    self.Append(self);
    EXPECT_EQ(Text(self), "abcabc");
}

TEST(PString, AssignClipsToTheSmallerCapacity)
{
    // 101 characters, so the "!" at the end is lost in each cut to 63.
    PString255 big(std::string(100, 'q') + "!");
    PString63 small;
    small.Assign(big);
    EXPECT_EQ(Text(small), std::string(63, 'q'));
    PString63 copy(big);
    EXPECT_EQ(copy.Length(), 63);
    small.Assign(small);
    EXPECT_EQ(small.Length(), 63);

    // The length byte says 3, so the 'd' behind the text must not be read.
    const uint8_t pascal[] = {3, 'a', 'b', 'c', 'd'};
    small.AssignPascal(pascal);
    EXPECT_EQ(Text(small), "abc");
    small.AssignPascal(nullptr);
    EXPECT_EQ(Text(small), "");
    small.AssignCString("xy");
    small.AssignCString(nullptr);
    EXPECT_EQ(Text(small), "");
}

TEST(PString, Numbers)
{
    struct Case {
        int32_t n;
        // INT32_MIN has no positive counterpart in 32 bits, so negating it as an int32_t would
        // overflow.
        const char* text;
    } cases[] = {{0, "0"}, {-5, "-5"}, {1234567, "1234567"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        PString15 s;
        s.AssignNumber(c.n);
        EXPECT_EQ(Text(s), c.text);
        PString15 t("n=");
        t.AppendNumber(c.n);
        EXPECT_EQ(Text(t), std::string("n=") + c.text);
    }
}

TEST(PString, AppendFixed)
{
    // Digits are cut, not rounded: 0.29f is stored slightly below 0.29 and gives "0.28". With 0
    // decimals one is still written, as in "100.0".
    struct Case {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.05f, 2, "12.05"}, {3.5f, 1, "3.5"},   {0.5f, 3, "0.500"}, {7.0f, 2, "7.00"},
        {0.29f, 2, "0.28"},   {100.0f, 0, "100.0"}, {-3.5f, 1, "-3.5"},
    };
    for (const auto& c : cases) {
        PString31 s;
        s.AppendFixed(c.value, c.decimals);
        EXPECT_EQ(Text(s), c.text) << c.value << " " << c.decimals;
    }
}

TEST(PString, Compare)
{
    // Results are exactly -1, 0 or 1, and a prefix sorts before the longer text. Bytes count as
    // unsigned, so 0xE9 comes after 'z'.
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int result;
    } cases[] = {
        {"abc", "ABD", false, -1}, {"ab", "abc", false, -1}, {"", "", false, 0},     {"", "a", true, -1},
        {"a", "", true, 1},        {"abc", "ABC", false, 0}, {"abc", "ABC", true, 1}, {"\xE9", "z", true, 1},
        {"\xE9", "\xC9", false, 1},  // only a to z fold
    };
    for (const auto& c : cases) {
        PString31 a(c.a), b(c.b);
        EXPECT_EQ(a.Compare(b, c.caseSensitive), c.result) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(PString31("Ab").Equals(PString15("Ab")));
    EXPECT_FALSE(PString31("Ab").Equals(PString15("ab")));
    EXPECT_FALSE(PString31("Ab").Equals(PString15("Ab ")));
}

TEST(PString, ToInt)
{
    // Leading spaces and one minus sign are accepted, then digits up to the first other character.
    // A space after the sign leaves no digits, which gives 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"  -42x", -42}, {"x42", 0}, {"-", 0}, {"", 0}, {"007", 7}, {"12 34", 12}, {" - 5", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PString31(c.text).ToInt(), c.value) << c.text;
}

TEST(PString, ShortenAndDrop)
{
    // n is the number of characters kept, from the head or the tail; below 0 counts as 0, and
    // beyond the length nothing changes.
    struct Case {
        int n;
        bool keepHead;
        const char* text;
    } cases[] = {{3, false, "def"}, {3, true, "abc"}, {0, true, ""}, {-1, false, ""}, {6, true, "abcdef"},
                 {9, false, "abcdef"}};
    for (const auto& c : cases) {
        PString15 s("abcdef");
        s.Shorten(c.n, c.keepHead);
        EXPECT_EQ(Text(s), c.text) << c.n;
    }
    PString15 s("abcdef");
    // Unlike Shorten, this takes the number of characters to remove.
    s.DropLast(2);
    EXPECT_EQ(Text(s), "abcd");
    s.DropLast(10);
    EXPECT_EQ(Text(s), "");
}

TEST(PString, CharAccess)
{
    PString15 s("abc");
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharFromEnd(0), 'c');
    s.SetCharAt(1, 'X');
    s.SetCharAt(3, 'Y');  // past the end: ignored
    s.SetCharAt(-1, 'Y');
    EXPECT_EQ(Text(s), "aXc");
    // Reading outside the text gives 0, just as writing there does nothing.
    EXPECT_EQ(s.CharAt(-1), 0);
    EXPECT_EQ(s.CharAt(400), 0);
}

TEST(PString, RandomLettersFillTheCapacityFromTheEnd)
{
    // Case then letter, from the last position down: a different order would
    // change every name drawn in a network game.
    SetRandomSeed(5);
    PString31 s("x");
    s.SetRandomLetters();
    EXPECT_EQ(Text(s), "zTmeDFqNOqENZqJZJiOMzqcFVRIVkfZ");
    SetRandomSeed(5);
    // Four raw draws for each of the 31 positions. Using more or fewer would shift every random
    // number drawn afterwards.
    for (int i = 0; i < 124; ++i)
        RawRandom();
    uint32_t after = GetRandomSeed();
    SetRandomSeed(5);
    s.SetRandomLetters();
    EXPECT_EQ(GetRandomSeed(), after);
}

TEST(PString, ResourceStringsComeFromTheInstalledTable)
{
    // Without a table a load empties the string instead of keeping the old text.
    SetStringTableLookup(nullptr);
    PString15 s("keep");
    s.LoadResourceString(100);
    EXPECT_EQ(Text(s), "");

    SetStringTableLookup([](int32_t id) -> std::optional<std::string_view> {
        if (id == 100)
            return "Sc\xE9nario de bataille";
        if (id == 101)
            return "";
        return std::nullopt;
    });
    s.LoadResourceString(100);
    EXPECT_EQ(Text(s), "Sc\xE9nario de bat");
    s.LoadResourceString(999);
    EXPECT_EQ(Text(s), "");
    PString31 t("> ");
    t.AppendResourceString(100);
    // An unknown id appends nothing and keeps the text, whereas loading one empties it.
    t.AppendResourceString(999);
    EXPECT_EQ(Text(t), "> Sc\xE9nario de bataille");
    // The lookup outlives this test, so it is taken out again for the tests that follow.
    SetStringTableLookup(nullptr);
}

namespace {
// Counts its destructions in the caller's variable, which must outlive it. The count rises through
// a BaseObject pointer only because the destructor is virtual.
struct Tracked : BaseObject {
    explicit Tracked(int& deaths) : deaths_(deaths) {}
    ~Tracked() override { ++deaths_; }
    int& deaths_;
};
}  // namespace

TEST(BaseObject, DeleteAndNull)
{
    int deaths = 0;
    BaseObject* p = nullptr;
    DeleteAndNull(p);
    EXPECT_EQ(p, nullptr);
    p = new Tracked(deaths);
    DeleteAndNull(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(deaths, 1);
    BaseObject root;
    EXPECT_EQ(root.Clone(), nullptr);
}
