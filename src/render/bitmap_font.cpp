#include "render/bitmap_font.h"

#include <algorithm>
#include <array>

namespace {

// Widths of codes 32 to 126.
constexpr uint8_t kAsciiWidths[2][95] = {
    {6, 4, 7, 11, 8, 13, 10, 4, 6, 6, 8,  8, 4, 7, 4, 7, 8, 5, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 6, 7, 6, 7, 12, 8,
     9, 7, 9, 7,  6, 9,  9,  4, 6, 8, 6,  12, 9, 9, 8, 9, 8, 7, 6, 9, 8, 12, 8, 8, 8, 5, 7, 5, 8, 6, 6, 8, 8,
     7, 8, 8, 6,  8, 8,  4,  5, 7, 4, 12, 8,  8, 8, 8, 6, 7, 6, 8, 7, 11, 7, 8, 7, 6, 4, 6, 9},
    {3, 3, 5, 7, 6, 9, 8, 3, 4, 4, 7, 6, 4, 5, 3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 6,
     8, 7, 6, 6, 6, 5, 5, 6, 6, 3, 6, 6, 5, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8, 6, 6, 5, 4, 6, 4, 4, 6,
     3, 5, 5, 5, 5, 5, 4, 5, 5, 3, 4, 5, 3, 8, 5, 5, 5, 5, 5, 5, 4, 5, 6, 8, 6, 6, 5, 4, 2, 4, 6},
};

// Codes above 126 that have a glyph: first code, last code, width in font 0
// and in font 1.
struct UpperRange {
    uint8_t first, last, font0, font1;
};
constexpr UpperRange kUpperWidths[] = {
    {149, 149, 7, 5}, {159, 159, 6, 6}, {161, 161, 4, 3}, {176, 176, 5, 5}, {191, 191, 7, 5}, {192, 197, 6, 7},
    {199, 199, 7, 6}, {200, 203, 6, 5}, {204, 205, 4, 3}, {206, 207, 4, 4}, {209, 214, 9, 6}, {216, 216, 8, 7},
    {217, 220, 8, 6}, {223, 223, 7, 6}, {224, 229, 8, 5}, {231, 231, 7, 5}, {232, 235, 8, 5}, {236, 236, 4, 4},
    {237, 237, 4, 3}, {238, 239, 6, 4}, {241, 246, 8, 5}, {248, 248, 8, 6}, {249, 252, 8, 5}, {255, 255, 8, 6},
};

struct Tables {
    std::array<std::array<uint8_t, 256>, 2> width{};
    std::array<uint8_t, 256> index{};
};

constexpr Tables MakeTables()
{
    Tables t;
    for (int c = 32; c <= 126; ++c) {
        t.width[0][static_cast<size_t>(c)] = kAsciiWidths[0][c - 32];
        t.width[1][static_cast<size_t>(c)] = kAsciiWidths[1][c - 32];
    }
    for (const UpperRange& r : kUpperWidths) {
        for (int c = r.first; c <= r.last; ++c) {
            t.width[0][static_cast<size_t>(c)] = r.font0;
            t.width[1][static_cast<size_t>(c)] = r.font1;
        }
    }
    uint8_t next = 0;
    for (int c = 32; c < 256; ++c) {
        if (t.width[0][static_cast<size_t>(c)] != 0)
            t.index[static_cast<size_t>(c)] = next++;
    }
    return t;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables.index[255] == 153, "154 glyphs in five rows");

}  // namespace

const BitmapFontMetrics kBitmapFontMetrics[Renderer::kFontCount] = {{8, 15}, {8, 12}, {10, 14}};

int32_t GlyphWidth(int font, uint8_t code)
{
    if (font == 2)
        return kFixedGlyphWidth;
    if (font < 0 || font > 2)
        return 0;
    return kTables.width[static_cast<size_t>(font)][code];
}

uint8_t GlyphIndex(uint8_t code) { return kTables.index[code]; }

FontPicture::FontPicture(int font) : font_(font)
{
    if (font_ == 2)
        return;
    // A glyph starts where the glyphs before it in its row end.
    int32_t rowWidth[8] = {};
    for (int c = 32; c < 256; ++c) {
        const uint8_t code = static_cast<uint8_t>(c);
        const int32_t width = GlyphWidth(font_, code);
        if (width == 0)
            continue;
        int32_t& x = rowWidth[GlyphIndex(code) / kGlyphsPerRow];
        glyphX_[c - 32] = static_cast<uint16_t>(x);
        x += width;
    }
}

bool FontPicture::Load(int32_t, int32_t number, int32_t detail)
{
    const bool loaded = Picture::Load(kPictureScreenKeyed, number, detail);
    if (Surface() != nullptr)
        SetColourKey(0);  // black
    return loaded;
}

int32_t FontPicture::GlyphX(uint8_t code) const
{
    if (font_ == 2)
        return GlyphIndex(code) % kGlyphsPerRow * kFixedGlyphWidth;
    return code < 32 ? 0 : glyphX_[code - 32];
}

bool BlitSurface(const platform::Surface16& source, const Rect& sourceRect, platform::Surface16& target, int32_t x, int32_t y,
                 const uint16_t* key)
{
    const int32_t w = sourceRect.Width(), h = sourceRect.Height();
    if (w <= 0 || h <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || sourceRect.right > source.width ||
        sourceRect.bottom > source.height || x < 0 || y < 0 || w > target.width - x || h > target.height - y)
        return false;
    // The target may be a 3D device's, with triangles still queued.
    platform::FinishPendingDrawing();
    for (int32_t row = 0; row < h; ++row) {
        const uint16_t* from = source.Row(sourceRect.top + row) + sourceRect.left;
        uint16_t* to = target.Row(y + row) + x;
        if (key == nullptr) {
            std::copy(from, from + w, to);
            continue;
        }
        for (int32_t i = 0; i < w; ++i) {
            if (from[i] != *key)
                to[i] = from[i];
        }
    }
    return true;
}
