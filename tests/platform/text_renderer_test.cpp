// The 2D fonts: sizes, crisp glyphs on a transparent background, the
// baseline, widths and Windows-1252 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/text_renderer.h"

using platform::Font;
using platform::FontFace;

namespace {

// Two distinct colours: a pixel with any third value shows that a glyph edge was smoothed or the
// background was touched.
constexpr uint16_t kBackground = 0x1234;
constexpr uint16_t kInk = 0xF81F;

// The box starts inside out, so the first ink pixel sets all four sides. With no ink it stays that
// way, and only count is meaningful.
struct Ink {
    int count = 0;
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    bool onlyInkOrBackground = true;
};

Ink Scan(const platform::Surface16& s)
{
    Ink ink;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint16_t p = s.Row(y)[x];
            if (p == kInk) {
                ++ink.count;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            } else if (p != kBackground) {
                ink.onlyInkOrBackground = false;
            }
        }
    }
    return ink;
}

// Filled with a colour other than zero, so that text clearing its background to black would be
// noticed.
platform::Surface16 Canvas(int width = 120, int height = 40)
{
    platform::Surface16 s;
    s.Resize(width, height);
    std::fill(s.pixels.begin(), s.pixels.end(), kBackground);
    return s;
}

// Draws on a new canvas each time, so results never mix. The pen starts at column 10 with the
// baseline at 25.
Ink Draw(const Font& font, const std::string& text, int x = 10, int y = 25)
{
    platform::Surface16 s = Canvas();
    font.DrawText(s, text, x, y, kInk);
    return Scan(s);
}

}  // namespace

TEST(TextRenderer, TheThreeFontsOfTheScreens)
{
    // Font 0 by its em size; fonts 1 and 2 by their cell height.
    struct Case {
        FontFace face;
        int height;
        int pixelSize;
    } cases[] = {{FontFace::kSansBold, -12, 12}, {FontFace::kSans, 10, 9}, {FontFace::kFixed, 12, 11}};
    for (const Case& c : cases) {
        std::unique_ptr<Font> font = Font::Create(c.face, c.height);
        ASSERT_NE(font, nullptr) << "fonts in " << platform::FontFolder();
        EXPECT_EQ(font->PixelSize(), c.pixelSize);
    }
    // A height of zero names no size and must give no font.
    EXPECT_EQ(Font::Create(FontFace::kSans, 0), nullptr);
}

TEST(TextRenderer, GlyphsAreCrispOnATransparentBackgroundAtTheBaseline)
{
    for (FontFace face : {FontFace::kSansBold, FontFace::kSans, FontFace::kFixed}) {
        // The bold face is asked for by em size, the others by cell height.
        std::unique_ptr<Font> font = Font::Create(face, face == FontFace::kSansBold ? -12 : 12);
        ASSERT_NE(font, nullptr);
        // The baseline lies between rows 24 and 25, so a letter standing on it has its lowest ink
        // in row 24.
        const Ink capital = Draw(*font, "H");
        EXPECT_TRUE(capital.onlyInkOrBackground);
        ASSERT_GT(capital.count, 0);
        // A capital stands on the baseline and reaches up most of the ascent.
        EXPECT_EQ(capital.bottom, 24);
        EXPECT_GE(capital.top, 25 - font->Ascent());
        // Smaller rows are higher up: at a pixel size of 12 the top must be in row 19 or above.
        EXPECT_LE(capital.top, 25 - font->PixelSize() / 2);
        EXPECT_GE(capital.left, 10);
        // Descenders go below it.
        const Ink descender = Draw(*font, "g");
        // Row 26 or lower is required, so one stray row under the baseline is not enough; Descent
        // limits how far down the ink may go.
        EXPECT_GT(descender.bottom, 25);
        EXPECT_LE(descender.bottom, 24 + font->Descent());
    }
}

TEST(TextRenderer, WidthsAddUpAndTheFixedFontIsFixed)
{
    std::unique_ptr<Font> sans = Font::Create(FontFace::kSans, 10);
    std::unique_ptr<Font> fixed = Font::Create(FontFace::kFixed, 12);
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(fixed, nullptr);
    const std::string text = "Wil 1944";
    // A string must be as wide as its characters measured alone, so there is no kerning between
    // pairs. Callers can then add up widths piece by piece.
    int sum = 0;
    for (char c : text)
        sum += sans->TextWidth(std::string(1, c));
    EXPECT_EQ(sans->TextWidth(text), sum);
    EXPECT_GT(sans->TextWidth("W"), sans->TextWidth("i"));
    const int cell = fixed->TextWidth("M");
    EXPECT_GT(cell, 0);
    // Narrow, wide, accented and blank characters all take the same cell.
    for (const char* s : {"i", "W", ".", "\xE9", " "})
        EXPECT_EQ(fixed->TextWidth(s), cell) << s;
    EXPECT_EQ(fixed->TextWidth("Bonjour"), 7 * cell);
    // Ink stays within the width drawn from the pen.
    const Ink ink = Draw(*sans, text, 10);
    EXPECT_LE(ink.right, 10 + sans->TextWidth(text));
}

TEST(TextRenderer, ControlCharactersTakeNoRoomAndDrawNothing)
{
    std::unique_ptr<Font> font = Font::Create(FontFace::kSans, 10);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->TextWidth("\t\r\n"), 0);
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow the B.
    EXPECT_EQ(font->TextWidth(std::string("A\x01" "B", 3)), font->TextWidth("AB"));
    EXPECT_EQ(Draw(*font, "\t\n").count, 0);
    EXPECT_EQ(font->TextWidth(""), 0);
}

TEST(TextRenderer, WindowsLatinLettersHaveTheirOwnGlyphs)
{
    std::unique_ptr<Font> font = Font::Create(FontFace::kSansBold, -12);
    ASSERT_NE(font, nullptr);
    const Ink plain = Draw(*font, "e");
    const Ink accented = Draw(*font, "\xE9");   // e acute
    // The accent adds ink and raises the top, while the bottom stays put because both letters
    // stand on the same baseline. A fallback to the plain letter would fail the first check.
    ASSERT_GT(accented.count, plain.count);
    EXPECT_LT(accented.top, plain.top);
    EXPECT_EQ(accented.bottom, plain.bottom);
    EXPECT_GT(Draw(*font, "\x80").count, 0);   // the euro sign
}

TEST(TextRenderer, TextRunningOffTheSurfaceIsCut)
{
    std::unique_ptr<Font> font = Font::Create(FontFace::kFixed, 12);
    ASSERT_NE(font, nullptr);
    // On a surface of 120 by 40 these run over the left and top edges, start below the last row,
    // lie wholly outside, and run over the right edge. Ink is not required, only that nothing but
    // ink and background appears.
    for (auto [x, y] : {std::pair{-20, 5}, std::pair{100, 45}, std::pair{-500, -500}, std::pair{110, 3}}) {
        platform::Surface16 s = Canvas();
        font->DrawText(s, "Varnholt", x, y, kInk);
        EXPECT_TRUE(Scan(s).onlyInkOrBackground);
    }
    platform::Surface16 s = Canvas();
    // The row of letters is far longer than the 20 columns left. Ink has to reach column 119, the
    // last one, so cutting must not stop short of the edge.
    font->DrawText(s, "WWWWWWWWWWWWWWWWWWWWWW", 100, 12, kInk);
    const Ink ink = Scan(s);
    EXPECT_GT(ink.count, 0);
    EXPECT_EQ(ink.right, 119);
}
