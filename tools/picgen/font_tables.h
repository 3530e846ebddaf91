// Glyph layout of the three bitmap font pictures: the renderer finds each
// glyph from these widths, so they are fixed to the pixel.
#pragma once

#include <array>

namespace picgen {

struct FontLayout {
    int picture;    // picture number
    int ascent;     // reference line below the top of a glyph row
    int rowHeight;
    int fixedWidth; // every glyph this wide; 0 for the proportional fonts
};

inline constexpr std::array<FontLayout, 3> kFonts = {{
    {30000, 8, 15, 0},
    {30001, 8, 12, 0},
    {30002, 10, 14, 7},
}};

inline constexpr int kGlyphsPerRow = 32;

namespace detail {

inline constexpr std::array<unsigned char, 95> kLowWidths0 = {
    6, 4, 7, 11, 8, 13, 10, 4, 6, 6, 8, 8, 4, 7, 4, 7, 8, 5, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 6, 7, 6, 7,
    12, 8, 9, 7, 9, 7, 6, 9, 9, 4, 6, 8, 6, 12, 9, 9, 8, 9, 8, 7, 6, 9, 8, 12, 8, 8, 8, 5, 7, 5, 8, 6,
    6, 8, 8, 7, 8, 8, 6, 8, 8, 4, 5, 7, 4, 12, 8, 8, 8, 8, 6, 7, 6, 8, 7, 11, 7, 8, 7, 6, 4, 6, 9};

inline constexpr std::array<unsigned char, 95> kLowWidths1 = {
    3, 3, 5, 7, 6, 9, 8, 3, 4, 4, 7, 6, 4, 5, 3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 6,
    8, 7, 6, 6, 6, 5, 5, 6, 6, 3, 6, 6, 5, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8, 6, 6, 5, 4, 6, 4, 4, 6,
    3, 5, 5, 5, 5, 5, 4, 5, 5, 3, 4, 5, 3, 8, 5, 5, 5, 5, 5, 5, 4, 5, 6, 8, 6, 6, 5, 4, 2, 4, 6};

struct HighRange {
    int first, last, width0, width1;
};

// Codes 127 to 255 that have glyphs; every other code there has none.
inline constexpr std::array<HighRange, 24> kHigh = {{
    {149, 149, 7, 5}, {159, 159, 6, 6}, {161, 161, 4, 3}, {176, 176, 5, 5}, {191, 191, 7, 5},
    {192, 197, 6, 7}, {199, 199, 7, 6}, {200, 203, 6, 5}, {204, 205, 4, 3}, {206, 207, 4, 4},
    {209, 214, 9, 6}, {216, 216, 8, 7}, {217, 220, 8, 6}, {223, 223, 7, 6}, {224, 229, 8, 5},
    {231, 231, 7, 5}, {232, 235, 8, 5}, {236, 236, 4, 4}, {237, 237, 4, 3}, {238, 239, 6, 4},
    {241, 246, 8, 5}, {248, 248, 8, 6}, {249, 252, 8, 5}, {255, 255, 8, 6},
}};

}  // namespace detail

// Width of a character code (Windows-1252) in font 0, 1 or 2; 0 = not drawn.
constexpr int GlyphWidth(int font, int code) {
    if (code < 32 || code > 255) return 0;
    int w0 = 0, w1 = 0;
    if (code <= 126) {
        w0 = detail::kLowWidths0[code - 32];
        w1 = detail::kLowWidths1[code - 32];
    } else {
        for (const auto& r : detail::kHigh)
            if (code >= r.first && code <= r.last) w0 = r.width0, w1 = r.width1;
    }
    if (w0 == 0) return 0;
    if (font == 0) return w0;
    if (font == 1) return w1;
    return kFonts[2].fixedWidth;
}

// Place of a code among the drawn glyphs (the same in all three fonts), or -1.
constexpr int GlyphIndex(int code) {
    if (GlyphWidth(0, code) == 0) return -1;
    int index = 0;
    for (int c = 32; c < code; ++c)
        if (GlyphWidth(0, c) != 0) ++index;
    return index;
}

constexpr int GlyphCount() {
    int n = 0;
    for (int c = 32; c <= 255; ++c)
        if (GlyphWidth(0, c) != 0) ++n;
    return n;
}

struct GlyphCell {
    int x, y, width, height;
};

constexpr GlyphCell CellOf(int font, int code) {
    int index = GlyphIndex(code);
    if (index < 0) return {0, 0, 0, 0};
    int row = index / kGlyphsPerRow;
    int x = 0;
    for (int c = 32; c < code; ++c) {
        int i = GlyphIndex(c);
        if (i >= 0 && i / kGlyphsPerRow == row) x += GlyphWidth(font, c);
    }
    const FontLayout& f = kFonts[font];
    return {x, row * f.rowHeight, GlyphWidth(font, code), f.rowHeight};
}

constexpr int FontPictureWidth(int font) {
    int widest = 0;
    for (int c = 32; c <= 255; ++c) {
        GlyphCell cell = CellOf(font, c);
        if (cell.width > 0 && cell.x + cell.width > widest) widest = cell.x + cell.width;
    }
    return widest;
}

constexpr int FontPictureHeight(int font) {
    return (GlyphCount() + kGlyphsPerRow - 1) / kGlyphsPerRow * kFonts[font].rowHeight;
}

// Windows-1252 code to the Unicode character drawn for it.
constexpr char32_t UnicodeOf(int code) {
    switch (code) {
        case 149: return U'\u2022';
        case 159: return U'\u0178';
        default: return static_cast<char32_t>(code);
    }
}

}  // namespace picgen
