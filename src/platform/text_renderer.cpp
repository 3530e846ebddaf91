/*
 * Draws Windows-1252 text into 16-bit surfaces with FreeType, each pixel either inked or left
 * alone. Font::Create opens a face and works out its pixel size; glyphs are then rendered on first
 * use and cached. TextWidth and DrawText step by the same cached advances, so a measured width
 * matches the drawn pen movement. All fonts share one counted FreeType library, and neither that
 * count nor the glyph cache is locked, so fonts belong on one thread.
 */
#include "platform/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cmath>
#include <vector>

#include "platform/codepage.h"

namespace platform {

namespace {

// One FreeType library for every font, gone with the last of them.
FT_Library gLibrary = nullptr;
int gLibraryUsers = 0;

bool AcquireLibrary()
{
    // A failed start leaves the count alone, so it must not be paired with ReleaseLibrary.
    if (gLibrary == nullptr && FT_Init_FreeType(&gLibrary) != 0) {
        gLibrary = nullptr;
        return false;
    }
    ++gLibraryUsers;
    return true;
}

void ReleaseLibrary()
{
    if (--gLibraryUsers == 0) {
        FT_Done_FreeType(gLibrary);
        gLibrary = nullptr;
    }
}

const char* FileOf(FontFace face)
{
    switch (face) {
    case FontFace::kSans:
        return "LiberationSans-Regular.ttf";
    case FontFace::kSansBold:
        return "LiberationSans-Bold.ttf";
    case FontFace::kFixed:
        return "LiberationMono-Regular.ttf";
    }
    return "";
}

// A rendered glyph: one byte per pixel, 1 where it is inked.
struct Glyph {
    bool ready = false;
    int advance = 0;
    int left = 0;   // from the pen to the first column
    int top = 0;    // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> ink;
};

}  // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    int pixelSize = 0;
    int ascent = 0;
    int descent = 0;
    // Filled in by const methods, hence mutable; there is one slot for each byte value.
    mutable std::array<Glyph, 256> glyphs;

    // The face goes first, because closing the library would free it as well. The release is
    // unconditional, so an Impl may only be made after AcquireLibrary succeeded; Create's early
    // returns then give the library back through here.
    ~Impl()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        ReleaseLibrary();
    }

    const Glyph& GlyphOf(uint8_t code) const
    {
        Glyph& g = glyphs[code];
        if (g.ready)
            return g;
        // Set before loading, so a glyph that fails is not tried again and stays blank with no
        // advance. Control characters end up the same way.
        g.ready = true;
        if (code < 32)
            return g;
        // FreeType looks characters up by Unicode value, so the byte is converted first: 0x80, the
        // euro sign, is U+20AC.
        if (FT_Load_Char(face, Cp1252CodePoint(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return g;
        const FT_GlyphSlot slot = face->glyph;
        // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 610 gives 642 >>
        // 6, which is 10. The slot is reused by the next load, so all that is needed is copied
        // out.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.rows = static_cast<int>(bitmap.rows);
        g.ink.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
        for (int y = 0; y < g.rows; ++y) {
            // Rows lie pitch bytes apart, which can be more than the width needs.
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            // Eight pixels share a byte, leftmost in the highest bit: x = 10 is in byte 1, shifted
            // right by 5.
            for (int x = 0; x < g.width; ++x)
                g.ink[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
                    (row[x / 8] >> (7 - x % 8)) & 1;
        }
        return g;
    }
};

std::string FontFolder()
{
    return "/usr/share/fonts/truetype/liberation/";
}

std::unique_ptr<Font> Font::Create(FontFace face, int height)
{
    // Height is tested first, so that a zero does not take a library use that nobody would
    // release.
    if (height == 0 || !AcquireLibrary())
        return nullptr;
    auto impl = std::make_unique<Impl>();
    std::string path = FontFolder() + FileOf(face);
    if (FT_New_Face(gLibrary, path.c_str(), 0, &impl->face) != 0) {
        impl->face = nullptr;
        return nullptr;
    }
    FT_Face f = impl->face;
    // The cell of a size asked for by height is the face's Windows ascent
    // and descent together.
    double cellUnits = static_cast<double>(f->ascender - f->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)))
        cellUnits = static_cast<double>(os2->usWinAscent) + static_cast<double>(os2->usWinDescent);
    // A negative height asks for the em size itself, so -16 gives 16. A positive one is the cell
    // height and is scaled: 20 with 2048 units per em and a cell of 2560 units gives 16.
    int em = -height;
    if (height > 0)
        em = static_cast<int>(std::lround(height * static_cast<double>(f->units_per_EM) / cellUnits));
    // A tiny height can round to an em of 0, which counts as a failure.
    if (em <= 0 || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(em)) != 0)
        return nullptr;
    impl->pixelSize = em;
    // Both values are rounded up to whole pixels so that nothing is cut: 900 / 64 gives 15. The
    // descender is negative below the baseline, so it is negated first.
    impl->ascent = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
    impl->descent = static_cast<int>((-f->size->metrics.descender + 63) >> 6);
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() = default;

int Font::TextWidth(std::string_view text) const
{
    int width = 0;
    for (char c : text)
        width += impl_->GlyphOf(static_cast<uint8_t>(c)).advance;
    return width;
}

// x is the pen's start and y the baseline, not the top of the text. Pixels outside the target are
// skipped one by one, and colour is stored as it is, so it must already be in the target's pixel
// format.
void Font::DrawText(Surface16& target, std::string_view text, int x, int y, uint16_t colour) const
{
    int pen = x;
    for (char c : text) {
        const Glyph& g = impl_->GlyphOf(static_cast<uint8_t>(c));
        for (int row = 0; row < g.rows; ++row) {
            const int ty = y - g.top + row;
            if (ty < 0 || ty >= target.height)
                continue;
            uint16_t* dst = target.Row(ty);
            const uint8_t* ink = g.ink.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width);
            for (int col = 0; col < g.width; ++col) {
                const int tx = pen + g.left + col;
                if (ink[col] != 0 && tx >= 0 && tx < target.width)
                    dst[tx] = colour;
            }
        }
        pen += g.advance;
    }
}

int Font::PixelSize() const
{
    return impl_->pixelSize;
}

int Font::Ascent() const
{
    return impl_->ascent;
}

int Font::Descent() const
{
    return impl_->descent;
}

}  // namespace platform
