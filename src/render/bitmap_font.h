#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "foundation/rect.h"
#include "platform/surface.h"
#include "render/picture.h"
#include "render/renderer.h"

// The three bitmap fonts of 3D mode. Each font picture holds its glyphs in
// rows of 32, black on any other colour; one glyph index serves all three.
constexpr int32_t kFirstFontPicture = 30000;
constexpr int kGlyphsPerRow = 32;
constexpr int kFixedGlyphWidth = 7;  // font 2

struct BitmapFontMetrics {
    int32_t ascent;     // from the reference line up to the top of the glyph row
    int32_t rowHeight;
};
extern const BitmapFontMetrics kBitmapFontMetrics[Renderer::kFontCount];

// Width in pixels of a character in font 0, 1 or 2. Codes below 32 have
// width 0 in fonts 0 and 1.
int32_t GlyphWidth(int font, uint8_t code);
// Codes 32 to 255 with a glyph are numbered in order; the rest get 0.
uint8_t GlyphIndex(uint8_t code);

// A font picture: a keyed screen picture whose black pixels are the glyphs,
// with the x of every glyph in its row.
class FontPicture : public Picture {
public:
    explicit FontPicture(int font);
    // Loaded as a screen picture with black as its source key, whatever
    // kind is asked for.
    bool Load(int32_t kind, int32_t number, int32_t detail) override;
    int Font() const { return font_; }
    // Where the glyph of a code begins in its row.
    int32_t GlyphX(uint8_t code) const;

private:
    int font_;
    uint16_t glyphX_[224] = {};
};

// One text drawn at the end of the frame, over the opaque scene.
class QueuedText : public BaseObject {
public:
    PString255 text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t alignment = 0;
    int32_t font = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

// Copies the source rectangle to (x, y), leaving out pixels equal to the key
// when one is given. Like the display's blits it fails, copying nothing,
// when either rectangle does not lie wholly on its surface.
bool BlitSurface(const platform::Surface16& source, const Rect& sourceRect, platform::Surface16& target, int32_t x, int32_t y,
                 const uint16_t* key);
