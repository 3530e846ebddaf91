// Reading Windows bitmaps: every layout a picture may come in, and damaged
// files refused.
#include <gtest/gtest.h>

#include <string>

#include "picture_files.h"
#include "render/bitmap_file.h"

using namespace picturetest;

namespace {

// Few enough colours for a 4-bit table, odd width for row padding.
uint32_t Sample(int x, int y)
{
    // Steps of 3 along a row and 5 between rows give neighbouring pixels different colours, so a
    // shifted or flipped picture shows. At (2, 1) the index is (6 + 5) % 8 = 3, which is 0x123456.
    static const uint32_t kColours[] = {0xFF00FF, 0x000000, 0xFFFFFF, 0x123456, 0xF0E0D0, 0x0080FF, 0x7F7F7F, 0xC0FFEE};
    return kColours[(x * 3 + y * 5) % 8];
}

uint32_t TwoColours(int x, int y)
{
    // A 1-bit file has a table of two colours, so the eight of Sample would not fit.
    return (x + y) % 3 == 0 ? 0x204060u : 0xE0C0A0u;
}

}  // namespace

TEST(BitmapFile, ReadsEveryUncompressedLayout)
{
    struct Case {
        const char* name;
        BmpLayout layout;
        ColourAt colour;
        // A 5-bit channel keeps its top five bits (0xF8) and a 6-bit one its top six (0xFC). Both
        // sides are masked, so only what the layout can hold has to match.
        uint32_t keep;  // bits of each channel that survive the file
    } cases[] = {
        {"24 bits bottom-up", {24}, Sample, 0xFFFFFF},
        {"24 bits top-down", {24, true}, Sample, 0xFFFFFF},
        {"32 bits", {32}, Sample, 0xFFFFFF},
        {"8 bits", {8}, Sample, 0xFFFFFF},
        {"4 bits", {4}, Sample, 0xFFFFFF},
        {"1 bit", {1}, TwoColours, 0xFFFFFF},
        {"16 bits 5-5-5", {16}, Sample, 0xF8F8F8},
        {"16 bits with 5-6-5 masks", {16, false, true}, Sample, 0xF8FCF8},
        {"old header, 24 bits", {24, false, false, true}, Sample, 0xFFFFFF},
        {"old header, 8 bits", {8, false, false, true}, Sample, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // Bitmap rows are padded to four bytes: seven pixels take 21 bytes stored as 24 at 24
        // bits, and 7 stored as 8 at 8 bits.
        const std::vector<uint8_t> file = EncodeBmp(7, 5, c.colour, c.layout);
        Bitmap bitmap;
        ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), bitmap)) << c.name;
        ASSERT_EQ(bitmap.width, 7) << c.name;
        ASSERT_EQ(bitmap.height, 5) << c.name;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(bitmap.At(x, y) & c.keep, c.colour(x, y) & c.keep) << c.name << " at " << x << "," << y;
    }
}

TEST(BitmapFile, NarrowChannelsWidenToFullIntensity)
{
    // 0x080408 is the value 1 in each channel of 5-6-5. Widening copies the top bits into the gap
    // below, so 31 becomes 0xFF instead of 0xF8, while 1 stays 0x08 because its top bits are zero.
    const std::vector<uint8_t> file = EncodeBmp(2, 1, [](int x, int) { return x == 0 ? 0xFFFFFFu : 0x080408u; }, {16, false, true});
    Bitmap bitmap;
    ASSERT_TRUE(DecodeBitmap(file.data(), file.size(), bitmap));
    EXPECT_EQ(bitmap.At(0, 0), 0xFFFFFFu);
    // One step of 5, 6 and 5 bits: the top bits repeated below.
    EXPECT_EQ(bitmap.At(1, 0), 0x080408u);
}

TEST(BitmapFile, DamagedOrUnsupportedFilesAreRefused)
{
    const std::vector<uint8_t> good = EncodeBmp(4, 3, Sample, {8});
    ASSERT_FALSE(good.empty());
    // Overwrites bytes in a copy of the good file and leaves its length alone, so a patch has to
    // end inside the file.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        return f;
    };
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                    static_cast<uint8_t>(v >> 24)};
    };
    // The patched offsets count from the start of the file: pixel offset at 10, header size at 14,
    // width at 18, height at 22, planes at 26, depth at 28, compression at 30, colours used at 46.
    // A negative height means top-down rows, and 0x80000000 has no positive counterpart in 32
    // bits.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"wrong magic", with(0, {'B', 'N'})},
        {"pixel data cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"zero width", with(18, le32(0))},
        {"zero height", with(22, le32(0))},
        {"absurd width", with(18, le32(100000))},
        {"absurd height", with(22, le32(0x7FFFFFFF))},
        {"most negative height", with(22, le32(0x80000000u))},
        {"two planes", with(26, {2, 0})},
        {"unsupported depth", with(28, {7, 0})},
        {"run-length compressed", with(30, le32(1))},
        {"colour table too long", with(46, le32(300))},
        {"colour table past the end", with(46, le32(256))},
        {"unknown header size", with(14, le32(20))},
        {"header larger than the file", with(14, le32(4000))},
        {"pixels past the end", with(10, le32(0xFFFFFFF0u))},
        {"masks on 24 bits", [] {
             std::vector<uint8_t> f = EncodeBmp(4, 3, Sample, {16, false, true});
             // Only the depth changes; the compression field still announces masks.
             f[28] = 24;
             return f;
         }()},
        {"mask with a hole", [] {
             std::vector<uint8_t> f = EncodeBmp(4, 3, Sample, {16, false, true});
             f[54] = 0x0F;  // red mask 0xF80F
             return f;
         }()},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        EXPECT_FALSE(DecodeBitmap(c.file.data(), c.file.size(), bitmap)) << c.name;
        // A refusal must leave no pixels behind either, even when the damage lies beyond a header
        // that reads well.
        EXPECT_TRUE(bitmap.pixels.empty()) << c.name;
    }
}

TEST(BitmapFile, MissingFileIsNotRead)
{
    Bitmap bitmap;
    EXPECT_FALSE(ReadBitmapFile(std::string(GAME_BINARY_DIR) + "/no such folder/1.bmp", bitmap));
}
