/*
 * Turns UTF-8 into code points, measures and fits labels, and renders them through FreeType,
 * either blended into an image or as 1-bit glyphs. The constructor opens the faces, and Ok() must
 * be true before anything is measured or drawn, because Handle indexes the face list unchecked.
 * Size and glyph slot are state of the shared FT_Face, so each operation sets its own pixel size
 * first and reads the slot before loading another character.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace picgen {

namespace {

// Indexed by the value of Face, so the order must match that enum: kNarrowBold is 4, the fifth
// file.
const char* const kFaceFiles[] = {
    "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationMono-Regular.ttf",
    "LiberationMono-Bold.ttf",    "LiberationSansNarrow-Bold.ttf",
};

FT_Face AsFace(void* p) { return static_cast<FT_Face>(p); }

}  // namespace

// The lead byte gives the count of continuation bytes, each adding six bits: C3 A9 becomes (3 <<
// 6) | 0x29 = 0xE9. Input is not validated; a sequence cut off by the end yields the bits read so
// far.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        int extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out.push_back(code);
    }
    return out;
}

Text::Text(const std::string& fontDir) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error_ = "cannot start FreeType";
        return;
    }
    library_ = lib;
    for (const char* file : kFaceFiles) {
        FT_Face face = nullptr;
        std::string path = fontDir + "/" + file;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            error_ = "cannot open " + path;
            return;
        }
        faces_.push_back(face);
    }
    ok_ = true;
}

Text::~Text() {
    // Faces go before the library, since FT_Done_FreeType would destroy any that are still open.
    for (void* f : faces_) FT_Done_Face(AsFace(f));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void* Text::Handle(Face face) { return faces_[static_cast<std::size_t>(face)]; }

int Text::Measure(Face face, int pixelSize, const std::u32string& text) {
    FT_Face f = AsFace(Handle(face));
    FT_Set_Pixel_Sizes(f, 0, pixelSize);
    long width = 0;
    for (char32_t c : text) {
        if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) != 0) continue;
        width += f->glyph->advance.x;
    }
    // Advances are in 1/64 pixel and the sum is rounded up: 650 becomes 713 >> 6 = 11 pixels.
    return static_cast<int>((width + 63) >> 6);
}

int Text::FitSize(Face face, int pixelSize, int minSize, const std::u32string& text, int maxWidth) {
    // Stops at minSize even if the text is still too wide there.
    int size = pixelSize;
    while (size > minSize && Measure(face, size, text) > maxWidth) --size;
    return size;
}

int Text::CapHeight(Face face, int pixelSize) {
    FT_Face f = AsFace(Handle(face));
    FT_Set_Pixel_Sizes(f, 0, pixelSize);
    if (FT_Load_Char(f, U'H', FT_LOAD_RENDER) != 0) return pixelSize * 7 / 10;
    return f->glyph->bitmap_top;
}

void Text::Draw(Image& image, Face face, int pixelSize, int x, int y, const std::u32string& text, Rgb colour,
                int align, double alpha) {
    if (align >= 0) {
        int w = Measure(face, pixelSize, text);
        x -= align == 0 ? w / 2 : w;
    }
    FT_Face f = AsFace(Handle(face));
    FT_Set_Pixel_Sizes(f, 0, pixelSize);
    // The pen keeps its 1/64 pixel fraction between glyphs, so rounding to whole pixels does not
    // add up along the line.
    long pen = static_cast<long>(x) << 6;
    for (char32_t c : text) {
        if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int ox = static_cast<int>(pen >> 6) + g->bitmap_left;
        int oy = y - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                unsigned char v = bm.buffer[r * bm.pitch + col];
                if (v) image.Blend(ox + static_cast<int>(col), oy + static_cast<int>(r), colour, alpha * v / 255.0);
            }
        pen += g->advance.x;
    }
}

bool Text::RenderMono(Face face, int pixelSize, char32_t code, MonoGlyph& out) {
    FT_Face f = AsFace(Handle(face));
    FT_Set_Pixel_Sizes(f, 0, pixelSize);
    // Index 0 is the font's missing-glyph box; refusing it leaves out untouched.
    if (FT_Get_Char_Index(f, code) == 0) return false;
    if (FT_Load_Char(f, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return false;
    const FT_GlyphSlot g = f->glyph;
    const FT_Bitmap& bm = g->bitmap;
    out.width = static_cast<int>(bm.width);
    out.rows = static_cast<int>(bm.rows);
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.ink.assign(static_cast<std::size_t>(out.width) * out.rows, 0);
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.width; ++c) {
            // Pixels are packed eight to a byte, leftmost in the high bit: column 10 is bit 5 of
            // byte 1.
            unsigned char byte = bm.buffer[r * bm.pitch + c / 8];
            out.ink[static_cast<std::size_t>(r) * out.width + c] = (byte >> (7 - c % 8)) & 1;
        }
    return true;
}

}  // namespace picgen
