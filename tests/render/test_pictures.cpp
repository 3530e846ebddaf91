/*
 * Paints font sheets and a mouse cursor in memory and writes them out as numbered pictures for the
 * render tests. Each glyph's place and cell width come from the renderer's own font tables, while
 * its ink comes from a small shape table here. A character code is folded to a base letter, looked
 * up, then stretched into its cell. The tests call the same painting functions again to work out
 * which pixels must appear on screen, so the painting has to give the same result each time.
 */
#include "test_pictures.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "render/bitmap_font.h"

namespace {

// Three by five glyph shapes, rows from the top, '1' for ink.
struct Shape {
    char code;
    // Fifteen characters without separators; the pixel in row y, column x is rows[y * 3 + x].
    const char* rows;
};
constexpr Shape kShapes[] = {
    {'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"}, {'D', "110101101101110"},
    {'E', "111100110100111"}, {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
    {'I', "111010010010111"}, {'J', "001001001101010"}, {'K', "101101110101101"}, {'L', "100100100100111"},
    {'M', "101111111101101"}, {'N', "110101101101101"}, {'O', "010101101101010"}, {'P', "110101110100100"},
    {'Q', "010101101110011"}, {'R', "110101110101101"}, {'S', "011100010001110"}, {'T', "111010010010010"},
    {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"}, {'X', "101101010101101"},
    {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
    {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
    {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
    {'.', "000000000000010"}, {',', "000000000010100"}, {':', "000010000010000"}, {'!', "010010010000010"},
    {'-', "000000111000000"}, {'\'', "010010000000000"}, {'?', "110001010000010"}, {'(', "001010010010001"},
    {')', "100010010010100"}, {'/', "001001010100100"}, {'+', "000010111010000"}, {'=', "000111000111000"},
    {'%', "101001010100101"}, {' ', "000000000000000"},
};
constexpr const char* kBox = "111101101101111";

// Accented capitals and small letters of Windows-1252 drawn as their base.
char BaseLetter(uint8_t code)
{
    // The cast is in range for toupper because the code is unsigned and below 128.
    if (code < 128)
        return static_cast<char>(std::toupper(code));
    // The small x at 215 has no entry in the shape table, so that code, and 247 with it, is drawn
    // as the box.
    constexpr std::string_view kUpper = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPS";  // 192..223
    // Folding comes before the lookup: 233 becomes 201, which is entry 9 of the string, an E.
    if (code >= 224)
        code = static_cast<uint8_t>(code - 32);
    if (code >= 192)
        return kUpper[code - 192];
    // Codes 128 to 191 end here; zero matches no shape, so they get the box.
    return 0;
}

const char* ShapeOf(uint8_t code)
{
    const char base = BaseLetter(code);
    for (const Shape& s : kShapes) {
        if (s.code == base)
            return s.rows;
    }
    return kBox;
}

}  // namespace

TestImage MakeFontImage(int font)
{
    const FontPicture layout(font);
    const int32_t rowHeight = kBitmapFontMetrics[font].rowHeight;
    int32_t width = 0;
    for (int c = 32; c < 256; ++c) {
        const uint8_t code = static_cast<uint8_t>(c);
        // Font 0 decides which codes have a glyph, since the fixed font also gives a width to
        // codes without one.
        if (GlyphWidth(0, code) != 0)
            width = std::max(width, layout.GlyphX(code) + GlyphWidth(font, code));
    }
    TestImage image(width, 5 * rowHeight, 0xFFFFFF);
    for (int c = 32; c < 256; ++c) {
        const uint8_t code = static_cast<uint8_t>(c);
        const int32_t cell = GlyphWidth(font, code);
        if (GlyphWidth(0, code) == 0 || cell == 0)
            continue;
        const char* shape = ShapeOf(code);
        // Doubled shapes are 6 pixels wide, so only cells of 7 or more take them.
        const int scaleX = font != 1 && cell >= 7 ? 2 : 1;
        // Centres the shape: a cell of 10 with a doubled shape starts 2 pixels in. Cells narrower
        // than the shape start at their left edge.
        const int left = layout.GlyphX(code) + std::max(0, (cell - 3 * scaleX) / 2);
        const int top = GlyphIndex(code) / kGlyphsPerRow * rowHeight + (font == 1 ? 1 : 2);
        // Each of the five shape rows is drawn twice, giving ten pixel rows.
        for (int py = 0; py < 10; ++py) {
            for (int px = 0; px < 3 * scaleX; ++px) {
                const int x = left + px;
                // The first condition cuts a shape off at its own cell, so that no ink lands in
                // the next glyph.
                if (x < layout.GlyphX(code) + cell && shape[(py / 2) * 3 + px / scaleX] == '1')
                    image.At(x, top + py) = 0x000000;
            }
        }
    }
    return image;
}

TestImage MakeCursorImage()
{
    TestImage image(12, 19, 0xFF00FF);
    // The head: a triangle with its tip at the top left.
    for (int y = 0; y < 12; ++y) {
        const int end = std::min(y, 8);
        for (int x = 0; x <= end; ++x)
            image.At(x, y) = x == 0 || x == end || y == 11 ? 0x000000 : 0xFFFFFF;
    }
    // The tail, slanting down to the right.
    for (int y = 9; y < 19; ++y) {
        // The tail moves right by one pixel every two rows, from x 2 at row 9 to x 6 at row 18. It
        // is drawn after the head and overwrites it in rows 9 to 11, which opens the head's black
        // bottom edge at x 4.
        const int x = 2 + (y - 9) / 2;
        image.At(x, y) = 0x000000;
        image.At(x + 1, y) = y == 18 ? 0x000000 : 0xFFFFFF;
        image.At(x + 2, y) = 0x000000;
    }
    return image;
}

void WriteFontsAndCursor(const picturetest::PictureFolder& folder)
{
    auto write = [&](int32_t number, const TestImage& image) {
        folder.Write(number, image.width, image.height, [&image](int x, int y) { return image.At(x, y); });
    };
    for (int font = 0; font < Renderer::kFontCount; ++font)
        write(kFirstFontPicture + font, MakeFontImage(font));
    write(Renderer::kCursorPicture, MakeCursorImage());
}
