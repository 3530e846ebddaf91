// Glyph layout of the three bitmap font pictures, taken from the renderer's
// own tables: it finds each glyph from these widths to the pixel.
#pragma once

#include <array>
#include <cstdint>

#include "render/bitmap_font.h"

namespace picgen {

struct FontLayout {
    int picture;    // picture number
    int ascent;     // reference line below the top of a glyph row
    int rowHeight;
    int fixedWidth; // every glyph this wide; 0 for the proportional fonts
};

inline const std::array<FontLayout, 3> kFonts = {{
    {kFirstFontPicture, kBitmapFontMetrics[0].ascent, kBitmapFontMetrics[0].rowHeight, 0},
    {kFirstFontPicture + 1, kBitmapFontMetrics[1].ascent, kBitmapFontMetrics[1].rowHeight, 0},
    {kFirstFontPicture + 2, kBitmapFontMetrics[2].ascent, kBitmapFontMetrics[2].rowHeight, kFixedGlyphWidth},
}};

// Width of a character code (Windows-1252) in font 0, 1 or 2; 0 = not drawn.
inline int GlyphWidth(int font, int code) {
    if (code < 32 || code > 255 || ::GlyphWidth(0, static_cast<uint8_t>(code)) == 0) return 0;
    return ::GlyphWidth(font, static_cast<uint8_t>(code));
}

// Place of a code among the drawn glyphs (the same in all three fonts), or -1.
inline int GlyphIndex(int code) {
    if (GlyphWidth(0, code) == 0) return -1;
    return ::GlyphIndex(static_cast<uint8_t>(code));
}

inline int GlyphCount() {
    int n = 0;
    for (int c = 32; c <= 255; ++c)
        if (GlyphWidth(0, c) != 0) ++n;
    return n;
}

struct GlyphCell {
    int x, y, width, height;
};

inline GlyphCell CellOf(int font, int code) {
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

inline int FontPictureWidth(int font) {
    int widest = 0;
    for (int c = 32; c <= 255; ++c) {
        GlyphCell cell = CellOf(font, c);
        if (cell.width > 0 && cell.x + cell.width > widest) widest = cell.x + cell.width;
    }
    return widest;
}

inline int FontPictureHeight(int font) {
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
