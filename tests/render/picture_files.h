/*
 * Builds bitmap files in memory and puts them where the picture loader will look for them, so that
 * a test controls each pixel it loads. A colour function is encoded as bytes for a chosen layout,
 * and a folder object writes those bytes under a picture number and points the loader at itself
 * for as long as it lives. The loader's folder and the surface failure switch are global state,
 * which the folder object resets when it goes. A separate helper starts a whole application for
 * tests that need its own texture cache and picture list.
 */
#pragma once
// Bitmap files made by the tests, and a pictures folder of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/picture.h"
#include "shell/application.h"
#include "shell/subsystems.h"

namespace picturetest {

using ColourAt = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB

struct BmpLayout {
    int depth = 24;         // 1, 4, 8, 16 (5-5-5), 24 or 32
    bool topDown = false;
    bool masks565 = false;  // 16 bits with channel masks
    bool coreHeader = false;
};

// Keeps the low 16 bits of the value and stores the low byte first, the byte order of every
// multi-byte field in a bitmap file.
inline void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A Windows bitmap file. Paletted depths take their table from the colours
// in order of first use (at most 2^depth of them).
inline std::vector<uint8_t> EncodeBmp(int width, int height, const ColourAt& colour, BmpLayout layout = {})
{
    std::vector<uint32_t> palette;
    if (layout.depth <= 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::find(palette.begin(), palette.end(), colour(x, y)) == palette.end())
                    palette.push_back(colour(x, y));
    }
    // The old header has no colour count: its table is always full.
    const std::vector<uint32_t> used = palette;
    // Indices are still looked up in the unpadded copy. At depth 4 the padded table has 16
    // entries, the unused ones black.
    if (layout.coreHeader && layout.depth <= 8)
        palette.resize(size_t{1} << layout.depth, 0);
    const uint32_t infoSize = layout.coreHeader ? 12 : 40;
    const uint32_t masksSize = layout.masks565 ? 12 : 0;
    const uint32_t entry = layout.coreHeader ? 3 : 4;
    // Pixels start after the 14-byte file header, the info header, the masks and the table. Each
    // part pushed below must match its size here, or the stored offset points at the wrong byte.
    const uint32_t offset = 14 + infoSize + masksSize + static_cast<uint32_t>(palette.size()) * entry;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 *
    // 4 gives 12 bytes.
    const uint32_t stride = (static_cast<uint32_t>(width) * static_cast<uint32_t>(layout.depth) + 31) / 32 * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + stride * static_cast<uint32_t>(height));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, infoSize);
    if (layout.coreHeader) {
        Put16(b, static_cast<uint32_t>(width));
        Put16(b, static_cast<uint32_t>(height));
        Put16(b, 1);
        Put16(b, static_cast<uint32_t>(layout.depth));
    } else {
        Put32(b, static_cast<uint32_t>(width));
        // A negative height is how the format marks rows stored from the top down.
        Put32(b, static_cast<uint32_t>(layout.topDown ? -height : height));
        Put16(b, 1);
        Put16(b, static_cast<uint32_t>(layout.depth));
        // Compression 3 says that channel masks follow the header; 0 is plain uncompressed data.
        Put32(b, layout.masks565 ? 3 : 0);
        Put32(b, stride * static_cast<uint32_t>(height));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, static_cast<uint32_t>(palette.size()));
        Put32(b, 0);
    }
    if (layout.masks565) {
        Put32(b, 0xF800);
        Put32(b, 0x07E0);
        Put32(b, 0x001F);
    }
    // Pushing the low byte of 0xRRGGBB first gives the blue, green, red order of the table. The
    // longer header's entries carry a fourth, reserved byte.
    for (uint32_t c : palette) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        if (!layout.coreHeader)
            b.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        const int y = layout.topDown ? row : height - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
            switch (layout.depth) {
            case 1:
            case 4:
            case 8: {
                const auto index = static_cast<uint32_t>(std::find(used.begin(), used.end(), c) - used.begin());
                const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(layout.depth);
                // The leftmost pixel takes the highest bits of its byte. At depth 4 pixel 0 is
                // shifted by 4 and pixel 1 by 0, so both share byte 0.
                line[bit / 8] = static_cast<uint8_t>(line[bit / 8] | index << (8 - layout.depth - bit % 8));
                break;
            }
            case 16: {
                // Low bits are cut off, not rounded: 0x336699 becomes 6, 25, 19 or 0x3333 with the
                // masks, and 6, 12, 19 or 0x1993 without.
                const uint32_t v = layout.masks565 ? (r >> 3) << 11 | (g >> 2) << 5 | bl >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3;
                line[2 * static_cast<size_t>(x)] = static_cast<uint8_t>(v);
                line[2 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            default: {
                // At 32 bits the step is 4 bytes and the fourth byte keeps the zero the line was
                // filled with.
                const size_t at = static_cast<size_t>(x) * static_cast<size_t>(layout.depth / 8);
                line[at] = static_cast<uint8_t>(bl);
                line[at + 1] = static_cast<uint8_t>(g);
                line[at + 2] = static_cast<uint8_t>(r);
                break;
            }
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

inline ColourAt Solid(uint32_t rgb)
{
    return [rgb](int, int) { return rgb; };
}

// A pictures folder for one test, read by the picture loader until the
// test ends.
class PictureFolder {
public:
    // Needs a running test, since the folder is named after its suite and name; two tests
    // therefore never share files. Anything left by an earlier run that broke off is removed
    // first.
    PictureFolder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "render" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        SetPictureFolder(root_.string() + "/");
    }
    // Also turns surface creation back on, so a test that stops at a failed assertion between the
    // two switches does not make later tests fail.
    ~PictureFolder()
    {
        SetPictureFolder("");
        SetSurfaceCreationFails(false);
        std::filesystem::remove_all(root_);
    }
    // A copy would delete the folder while the other object still uses it.
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // The stream closes on return, so the file is complete before the test loads it. Writing the
    // same number again replaces the file.
    void Write(int32_t number, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(root_ / (std::to_string(number) + ".bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(int32_t number, int width, int height, const ColourAt& colour, BmpLayout layout = {}) const
    {
        Write(number, EncodeBmp(width, height, colour, layout));
    }
    std::string Folder() const { return root_.string() + "/"; }

private:
    std::filesystem::path root_;
};

// The libraries above the shell as far as pictures need them.
class PictureSubsystems : public Subsystems {
public:
    // Each call makes a new cache and hands over the bare pointer; nothing here deletes it.
    TextureService* CreateTextureCache() override { return new TextureCache; }
};

// An application on the installed backend, its display set up and its
// default game started, ready for its run loop.
inline std::unique_ptr<Application> StartApplication(Subsystems& subsystems)
{
    gFirstDisplaySetUp = 1;
    auto app = std::make_unique<Application>(subsystems);
    bool success = false;
    app->CreateMainWindow(success);
    EXPECT_TRUE(success);
    if (success)
        app->StartGame(new GameClient);
    return app;
}

}  // namespace picturetest
