// What the checks of the program folder's pictures share: the picture list,
// looked up by number, and the files picgen wrote from it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue.h"

namespace picture_list {

// The list is read on the first call and kept until the program ends. A read error is reported as
// a failure of whichever test calls first.
inline const std::vector<picgen::Entry>& Catalogue() {
    static std::vector<picgen::Entry> entries = [] {
        std::vector<picgen::Entry> e;
        std::string error;
        if (!picgen::ReadCatalogue(std::string(GAME_SOURCE_DIR) + "/data/pictures.tsv", e, error)) ADD_FAILURE() << error;
        return e;
    }();
    return entries;
}

// Searches from the front and returns null for an unlisted number. The pointer goes into the
// static list, so it stays valid between calls.
inline const picgen::Entry* Find(int number) {
    for (const picgen::Entry& e : Catalogue())
        if (e.number == number) return &e;
    return nullptr;
}

// A file that cannot be opened gives an empty vector, so two missing files compare equal; callers
// test for empty as well.
inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string PicturePath(int number) {
    return std::string(GAME_PROGRAM_DIR) + "/BMP/" + std::to_string(number) + ".bmp";
}

struct Pixel {
    int r = 0, g = 0, b = 0;
    bool key = false;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The 24-bit bottom-up bitmaps picgen writes (their format is checked elsewhere).
inline bool Load(int number, Picture& out, const std::string& folder = std::string(GAME_PROGRAM_DIR) + "/BMP") {
    std::vector<unsigned char> d = ReadFile(folder + "/" + std::to_string(number) + ".bmp");
    // The header fields read below end at byte 26, well within these 54.
    if (d.size() < 54) return false;
    auto le = [&](std::size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24; };
    out.width = le(18);
    out.height = le(22);
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    std::size_t offset = static_cast<std::size_t>(le(10)), row = (static_cast<std::size_t>(out.width) * 3 + 3) & ~std::size_t{3};
    // Checked before any pixel is read; on this failure width and height are already set but the
    // pixels are untouched.
    if (offset + row * out.height > d.size()) return false;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The file's last row is the picture's top one, and each pixel is stored blue first.
            std::size_t at = offset + row * (out.height - 1 - y) + x * 3;
            Pixel& p = out.pixels[static_cast<std::size_t>(y) * out.width + x];
            p = {d[at + 2], d[at + 1], d[at], false};
            p.key = p.r == 255 && p.g == 0 && p.b == 255;
        }
    return true;
}

}  // namespace picture_list
