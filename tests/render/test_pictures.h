#pragma once
#include <cstdint>
#include <vector>

#include "picture_files.h"

// Bitmap fonts and a cursor laid out as the game's pictures are, with simple
// glyph shapes of the tests' own.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first

    TestImage(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Black glyphs on white, rows of 32 glyphs where the font tables put them.
TestImage MakeFontImage(int font);
// An arrow with its tip at the top left: black edge, white inside, magenta
// around it.
TestImage MakeCursorImage();

// Pictures 30000 to 30002 and 30010 into the folder.
void WriteFontsAndCursor(const picturetest::PictureFolder& folder);
