/*
 * Checks how the renderer measures, queues and draws bitmap text, and how it draws the software
 * cursor and gives up its pictures. Most drawing tests write known pictures to a folder, build a
 * renderer that loads them, and draw onto a target filled with one background colour. The pixels
 * that changed are then compared, as sorted coordinate lists, with those worked out from the same
 * pictures. Text reaches the target only when the frame ends, whereas the cursor is drawn at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/bitmap_font.h"
#include "render/picture.h"
#include "render_fixture.h"
#include "shell/application.h"
#include "test_pictures.h"

namespace {

// Must differ from the colours the tests draw, black included, because a pixel counts as drawn
// only when it no longer has this value.
constexpr uint16_t kBackground = 0x0841;

// A renderer whose fonts and cursor come from the test's own pictures.
struct TextFixture {
    // Member order matters here: the pictures have to be in the folder before the renderer inside
    // f is built and loads them. Destruction runs the other way, so the renderer goes before the
    // cache and the folder.
    picturetest::PictureFolder folder;
    // The comma expression turns a function without a result into a member initialiser, which
    // makes the writing happen between the folder's construction and the renderer's.
    bool written = (WriteFontsAndCursor(folder), true);
    TextureCache cache;
    RenderFixture f;

    explicit TextFixture(int width = 160, int height = 120) : f(width, height)
    {
        // Each test starts with a plain background and a frame already open, so it can queue text
        // straight away.
        Clear();
        EXPECT_TRUE(f.renderer->BeginRenderFrame());
    }
    void Clear() { std::fill(f.target.pixels.begin(), f.target.pixels.end(), kBackground); }
    uint16_t At(int x, int y) const { return f.target.Row(y)[x]; }
    // Queues the text and ends the frame.
    void Draw(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t r = 255, uint8_t g = 0,
              uint8_t b = 0)
    {
        f.renderer->DrawText(text, x, y, alignment, font, r, g, b);
        f.renderer->EndRenderFrame();
        // Opens the next frame so that Draw can be called again. The target keeps what was drawn,
        // and a test that wants a fresh one calls Clear itself.
        ASSERT_TRUE(f.renderer->BeginRenderFrame());
    }
};

// Where the text's ink goes on a screen of the given width: glyph pixels of
// the font picture, laid side by side from left, the strip's top at top.
std::vector<std::pair<int, int>> ExpectedInk(std::string_view text, int font, int left, int top, int screenWidth, int screenHeight)
{
    const TestImage image = MakeFontImage(font);
    const FontPicture layout(font);
    const int rowHeight = kBitmapFontMetrics[font].rowHeight;
    std::vector<std::pair<int, int>> ink;
    int s = 0;
    for (char ch : text) {
        const uint8_t code = static_cast<uint8_t>(ch);
        const int width = GlyphWidth(font, code);
        // Control codes have no cell in the picture. They still add their width below, which is 7
        // in the fixed font and 0 in font 0.
        if (code >= 32) {
            // The index gives the row by division: 'A' has index 33, so its cell lies in the
            // second row, one row height down.
            const int gx = layout.GlyphX(code), gy = GlyphIndex(code) / kGlyphsPerRow * rowHeight;
            for (int y = 0; y < rowHeight; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int sx = left + s + x, sy = top + y;
                    if (image.At(gx + x, gy + y) == 0 && sx >= 0 && sx < screenWidth && sy < screenHeight)
                        ink.emplace_back(sx, sy);
                }
            }
        }
        s += width;
    }
    return ink;
}

std::vector<std::pair<int, int>> DrawnPixels(const platform::Surface16& s)
{
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.Row(y)[x] != kBackground)
                drawn.emplace_back(x, y);
        }
    }
    // The scan goes row by row, but pairs order by x first, so the list needs sorting before it
    // can equal one from Sorted.
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// Takes its argument by value, so the caller's list keeps its text order.
std::vector<std::pair<int, int>> Sorted(std::vector<std::pair<int, int>> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(BitmapFonts, WidthsAndGlyphPlaces)
{
    struct Case {
        const char* text;
        int font;
        int32_t width;
    };
    // The accented case reads as 8 for the small e, 6 for the capital A and 7 for the bullet in
    // font 0; the sums are left open to show each glyph's share.
    const Case cases[] = {
        {"AB", 0, 17},
        {"AB", 1, 13},
        {"AB", 2, 14},
        {"", 0, 0},
        {"\x01\x1F", 0, 0},          // control codes have no width...
        {"\x01\x1F", 2, 14},         // ...except in the fixed font
        {"A\xA0" "B", 0, 17},        // nor do codes without a glyph
        {"\xE9\xC0\x95", 0, 8 + 6 + 7},
        {"\xE9\xC0\x95", 1, 5 + 7 + 5},
        {"\x7F\x80\xFF", 0, 8},
        {" ~", 0, 6 + 9},
        {"Wm", 1, 8 + 8},
    };
    for (const Case& c : cases) {
        // No folder is written and no frame is begun: widths have to come from the tables alone.
        Renderer r;
        EXPECT_EQ(r.TextWidth(c.text, c.font), c.width) << c.text << " font " << c.font;
    }
    // Index 0 belongs to the space and also stands for codes without a glyph, such as 127, 160 and
    // 198. The numbering skips such gaps, so 199 has 106 although 192 has 100.
    const std::pair<int, int> indexes[] = {{32, 0}, {'A', 33}, {126, 94}, {127, 0}, {149, 95}, {159, 96},
                                           {160, 0}, {161, 97}, {192, 100}, {198, 0}, {199, 106}, {255, 153}};
    for (const auto& [code, index] : indexes)
        EXPECT_EQ(GlyphIndex(static_cast<uint8_t>(code)), index) << code;

    // Glyphs follow one another in their row; the longest rows are as wide
    // as the font pictures: 252, 186 and 224 pixels.
    const int32_t widths[] = {252, 186, 224};
    for (int font = 0; font < Renderer::kFontCount; ++font) {
        const FontPicture layout(font);
        int32_t widest = 0;
        for (int c = 33; c < 256; ++c) {
            const uint8_t code = static_cast<uint8_t>(c);
            if (GlyphIndex(code) == 0)
                continue;
            const uint8_t before = static_cast<uint8_t>(c - 1);
            // An index that divides evenly by the row length opens a new row, so its glyph must
            // start at x 0.
            if (GlyphIndex(code) % kGlyphsPerRow == 0) {
                EXPECT_EQ(layout.GlyphX(code), 0) << c;
            } else if (GlyphIndex(before) + 1 == GlyphIndex(code)) {
                // Only a code whose predecessor holds the previous index can be checked this way.
                // For 199 the code before it has index 0, so the step is passed over.
                EXPECT_EQ(layout.GlyphX(code), layout.GlyphX(before) + GlyphWidth(font, before)) << c;
            }
            widest = std::max(widest, layout.GlyphX(code) + GlyphWidth(font, code));
        }
        EXPECT_EQ(widest, widths[font]) << font;
    }
}

// The game's own font pictures hold a glyph in every cell the tables give,
// and no ink outside them.
TEST(BitmapFonts, GamePicturesFollowTheTables)
{
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    {
        // The cache and renderer live in an inner block so that they are gone before the picture
        // folder is set back below.
        TextureCache cache;
        RenderFixture f;
        const int32_t widths[] = {252, 186, 224};
        for (int font = 0; font < Renderer::kFontCount; ++font) {
            SCOPED_TRACE(font);
            const FontPicture* picture = f.renderer->Font(font);
            const platform::Surface16* glyphs = picture->Surface();
            ASSERT_NE(glyphs, nullptr) << "fonts in " << GAME_PROGRAM_DIR << "/BMP (built by picgen)";
            const int32_t rowHeight = kBitmapFontMetrics[font].rowHeight;
            EXPECT_EQ(glyphs->width, widths[font]);
            // The highest index is 153, and 153 / 32 is 4, which makes five rows of glyphs.
            EXPECT_EQ(glyphs->height, 5 * rowHeight);
            // One flag per pixel, set while the cells are visited; the second pass uses it to find
            // ink that belongs to no cell.
            std::vector<std::vector<bool>> inCell(static_cast<size_t>(glyphs->height),
                                                  std::vector<bool>(static_cast<size_t>(glyphs->width)));
            // Starts after the space, whose cell is blank and would fail the check for ink.
            for (int c = 33; c < 256; ++c) {
                const uint8_t code = static_cast<uint8_t>(c);
                if (GlyphIndex(code) == 0 || c == 160)
                    continue;
                const int32_t left = picture->GlyphX(code), top = GlyphIndex(code) / kGlyphsPerRow * rowHeight;
                int ink = 0;
                for (int32_t y = top; y < top + rowHeight; ++y) {
                    for (int32_t x = left; x < left + GlyphWidth(font, code); ++x) {
                        inCell[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
                        // Black is 0 in the 16-bit surface, so the comparison adds one for each
                        // ink pixel.
                        ink += glyphs->Row(y)[x] == 0;
                    }
                }
                EXPECT_GT(ink, 0) << "code " << c;
            }
            for (int32_t y = 0; y < glyphs->height; ++y) {
                for (int32_t x = 0; x < glyphs->width; ++x) {
                    if (!inCell[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
                        ASSERT_NE(glyphs->Row(y)[x], 0) << x << "," << y;
                    }
                }
            }
        }
    }
    SetPictureFolder("");
}

// Text waits for the end of the frame and is then copied glyph pixel for
// glyph pixel, placed by its alignment.
TEST(BitmapText, QueuedThenDrawnWhereItsAlignmentPutsIt)
{
    struct Case {
        int font;
        int32_t alignment;
        int32_t x;
        int32_t left;  // where the text starts
    };
    // Alignment 0 centres on x and 1 ends at x; both -1 and 2 start at x. Centring halves in whole
    // numbers: 80 - 55 / 2 gives 53.
    const Case cases[] = {
        {0, -1, 20, 20}, {0, 2, 20, 20}, {0, 0, 80, 80 - 55 / 2}, {0, 1, 150, 150 - 55},
        {1, -1, 20, 20}, {1, 1, 150, 150 - 41}, {2, 0, 80, 80 - 56 / 2}, {2, 1, 159, 159 - 56},
    };
    const std::string text = "Tir: 95%";  // widths 55, 41 and 56
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " alignment " << c.alignment);
        TextFixture t;
        Renderer& r = *t.f.renderer;
        ASSERT_NE(r.Font(c.font), nullptr);
        // A font object can exist without a surface, so both are checked before anything is drawn.
        ASSERT_NE(r.Font(c.font)->Surface(), nullptr);
        r.DrawText(text, c.x, 40, c.alignment, c.font, 0, 255, 0);
        EXPECT_EQ(r.QueuedTextCount(), 1);
        // Queueing must leave the target untouched; the ink may appear only after EndRenderFrame,
        // which also empties the queue.
        EXPECT_TRUE(DrawnPixels(t.f.target).empty());
        r.EndRenderFrame();
        EXPECT_EQ(r.QueuedTextCount(), 0);
        // The y given to DrawText is the baseline, so the strip starts one ascent above it.
        const auto ink = Sorted(ExpectedInk(text, c.font, c.left, 40 - kBitmapFontMetrics[c.font].ascent, 160, 120));
        // Without this, two empty lists would compare equal and the case would prove nothing.
        EXPECT_FALSE(ink.empty());
        EXPECT_EQ(DrawnPixels(t.f.target), ink);
        for (const auto& [x, y] : ink)
            ASSERT_EQ(t.At(x, y), 0x07E0);
    }
}

TEST(BitmapText, ClippedAndRefusedPlaces)
{
    struct Case {
        const char* name;
        int32_t x, y, alignment;
        bool drawn;
        int32_t left;
    };
    const int32_t width = 160, height = 120;
    // Refusal depends on more than visible ink. Right-aligned at x 160, the text would cover 120
    // to 159 and fit, yet it is not drawn because x itself is off the screen. Vertically the whole
    // strip must fit: with an ascent of 8, y 7 would start at -1 and is refused, while y 113
    // starts at 105 and just fits. Horizontally a strip may be cut: centred at 3 it starts at -17
    // and still shows its right part.
    const Case cases[] = {
        {"at the screen's width, right-aligned", width, 60, 1, false, 0},
        {"left of the screen", -1, 60, -1, false, 0},
        {"above the ascent", 10, 7, -1, false, 0},
        {"at the ascent", 10, 8, -1, true, 10},
        {"at the screen's height", 10, height, -1, false, 0},
        {"strip past the bottom", 10, height - 1, -1, false, 0},
        {"strip ending at the bottom", 10, height - 7, -1, true, 10},
        {"centred on the left edge", 3, 60, 0, true, 3 - 20},
        {"running off the right edge", 140, 60, -1, true, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFixture t(width, height);
        t.Draw("ABCDE", c.x, c.y, c.alignment, 0);  // 40 wide
        const auto drawn = DrawnPixels(t.f.target);
        if (!c.drawn) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        // ExpectedInk does the cutting at the left and right edges, so c.left may be negative or
        // run past the width.
        EXPECT_EQ(drawn, Sorted(ExpectedInk("ABCDE", 0, c.left, c.y - 8, width, height)));
    }
}

TEST(BitmapText, CharactersWithoutWidthAndControlCodes)
{
    struct Case {
        const char* name;
        int font;
        std::string text, same;
    };
    // The literals are split after the hex escapes because B is itself a hex digit and would be
    // read as part of the code.
    const Case cases[] = {
        {"no-break space advances nothing", 0, "A\xA0" "B", "AB"},
        {"control codes advance nothing", 1, "A\tB\r", "AB"},
        {"fixed font leaves a blank cell", 2, "A\x01" "B", "A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFixture t;
        t.Draw(c.text, 30, 40, -1, c.font);
        const auto drawn = DrawnPixels(t.f.target);
        EXPECT_FALSE(drawn.empty());
        // The second text goes to the same place, so without clearing, the first one's pixels
        // would stay and hide a difference.
        t.Clear();
        t.Draw(c.same, 30, 40, -1, c.font);
        EXPECT_EQ(drawn, DrawnPixels(t.f.target));
    }
}

// White is the key of the strip the text is put together on.
TEST(BitmapText, ColoursOffTheKeyAreMovedAway)
{
    struct Case {
        uint8_t r, g, b;
        uint16_t pixel;
    };
    // The fourth column is the packed 5-6-5 pixel. Both 251 and 250 greys would pack to 0xFFDF,
    // but only the 251 one is moved, its blue falling by one step to 0xFFDE. White loses blue in
    // the same way: 244 / 8 is 30, which gives 0xFFFE.
    const Case cases[] = {
        {255, 255, 255, 0xFFFE},  // drawn as (255, 255, 244)
        {251, 251, 251, 0xFFDE},
        {255, 255, 250, 0xFFFE},  // would pack to white all the same
        {250, 250, 250, 0xFFDF},
        {0, 0, 0, 0x0000},
    };
    for (const Case& c : cases) {
        TextFixture t;
        t.Draw("I", 30, 40, -1, 0, c.r, c.g, c.b);
        const auto drawn = DrawnPixels(t.f.target);
        // An empty list would let the loop below pass without checking a pixel, which is what text
        // lost to the key would produce.
        ASSERT_FALSE(drawn.empty());
        for (const auto& [x, y] : drawn)
            EXPECT_EQ(t.At(x, y), c.pixel) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Over the opaque scene, under the translucent polygons of the same frame.
TEST(BitmapText, BetweenTheOpaqueSceneAndTheTranslucentQueue)
{
    for (const bool veil : {false, true}) {
        SCOPED_TRACE(veil ? "veiled" : "bare");
        TextFixture t;
        Renderer& r = *t.f.renderer;
        t.f.LookAlongY();
        // With culling off, the winding of the two quads does not matter.
        r.SetBackFaceCulling(false);
        r.SetColour(0, 0, 1);
        // The opaque blue backdrop at y 5 lies behind the veil at y 0. The text is queued between
        // the two calls, so the order of calls alone does not explain the veil covering it.
        r.DrawFlatQuad(-20, 5, -20, 20, 5, -20, 20, 5, 20, -20, 5, 20);
        r.DrawText("HH", 30, 40, -1, 0, 255, 0, 0);
        if (veil) {
            r.SetAlpha(0.5f);
            r.SetColour(1, 1, 1);
            r.DrawFlatQuad(-20, 0, -20, 20, 0, -20, 20, 0, 20, -20, 0, 20);
            // Alpha is put back to opaque before the frame ends; the veil keeps the value it was
            // queued with.
            r.SetAlpha(1.0f);
        }
        r.EndRenderFrame();
        // The strip's top is 32, the baseline of 40 less font 0's ascent of 8.
        const auto ink = ExpectedInk("HH", 0, 30, 32, 160, 120);
        ASSERT_FALSE(ink.empty());
        const uint16_t text = t.At(ink[0].first, ink[0].second);
        // A pixel near the corner, clear of the text that starts at x 30, shows the backdrop with
        // or without the veil.
        const uint16_t scene = t.At(5, 5);
        EXPECT_EQ(text, veil ? 0xFBEF : 0xF800);  // red, or half red and half white
        EXPECT_EQ(scene, veil ? 0x7BFF : 0x001F);
        for (const auto& [x, y] : ink)
            EXPECT_EQ(t.At(x, y), text);
    }
}

TEST(BitmapText, NothingWithoutAFontOrInPickMode)
{
    TextFixture t;
    Renderer& r = *t.f.renderer;
    r.PushMatrix();
    // While picking is on, DrawText must not even queue, so the count is read before EndPicking.
    r.BeginPicking(80, 60, 160, 120, 90.0f, 1.0f, 100.0f);
    r.DrawText("AB", 30, 40, -1, 0, 255, 0, 0);
    EXPECT_EQ(r.QueuedTextCount(), 0);
    r.EndPicking();
    r.PopMatrix();
    // The valid fonts are 0 to 2, so 3 and -1 test both sides of the range.
    r.DrawText("AB", 30, 40, -1, 3, 255, 0, 0);
    r.DrawText("AB", 30, 40, -1, -1, 255, 0, 0);
    EXPECT_EQ(r.QueuedTextCount(), 0);

    // A renderer set up while the pictures are missing has fonts that draw
    // nothing.
    std::filesystem::remove(t.folder.Folder() + "30001.bmp");
    TextureCache cache;
    RenderFixture bare;
    std::fill(bare.target.pixels.begin(), bare.target.pixels.end(), kBackground);
    // The font object is still there when its picture is missing; only its surface is null, so
    // callers have to check the surface too.
    ASSERT_NE(bare.renderer->Font(1), nullptr);
    EXPECT_EQ(bare.renderer->Font(1)->Surface(), nullptr);
    // Unlike TextFixture, a plain RenderFixture leaves beginning the frame to the test.
    ASSERT_TRUE(bare.renderer->BeginRenderFrame());
    bare.renderer->DrawText("AB", 30, 40, -1, 1, 255, 0, 0);
    bare.renderer->EndRenderFrame();
    EXPECT_TRUE(DrawnPixels(bare.target).empty());
    EXPECT_EQ(bare.renderer->QueuedTextCount(), 0);
}

TEST(SoftwareCursor, KeyedSpriteAtTheMouse)
{
    // Installed before the renderer is built; the reference is used later to read where the mouse
    // was put.
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend();
    TextFixture t(100, 80);
    Renderer& r = *t.f.renderer;
    EXPECT_EQ(r.CursorPicture(), nullptr);  // the application draws no cursor of its own
    r.DrawCursor(10, 10);
    EXPECT_TRUE(DrawnPixels(t.f.target).empty());

    r.LoadCursorPicture(true);
    ASSERT_NE(r.CursorPicture(), nullptr);
    const TestImage sprite = MakeCursorImage();
    // Lists the sprite's pixels that are not magenta, moved to the given corner and cut at the
    // right and bottom edges of the 100 by 80 target.
    auto expect = [&](int left, int top) {
        std::vector<std::pair<int, int>> ink;
        for (int y = 0; y < sprite.height; ++y) {
            for (int x = 0; x < sprite.width; ++x) {
                if (sprite.At(x, y) != 0xFF00FF && left + x < 100 && top + y < 80)
                    ink.emplace_back(left + x, top + y);
            }
        }
        return Sorted(ink);
    };
    r.DrawCursor(30, 20);
    // No EndRenderFrame is needed: the cursor is on the target as soon as DrawCursor returns.
    EXPECT_EQ(DrawnPixels(t.f.target), expect(30, 20));
    EXPECT_EQ(t.At(30, 20), 0x0000);  // black tip
    EXPECT_EQ(t.At(31, 22), 0xFFFF);  // white inside
    EXPECT_EQ(backend.CursorPosition().x, 0);  // not limited: the mouse stays

    // Past the right and bottom edges: held 2 and 3 pixels inside, and the
    // mouse is put there.
    t.Clear();
    // On a 100 by 80 target the limits are 100 - 2 = 98 and 80 - 3 = 77, so a few pixels at the
    // tip stay visible.
    r.DrawCursor(150, 90);
    EXPECT_EQ(DrawnPixels(t.f.target), expect(98, 77));
    EXPECT_EQ(backend.CursorPosition().x, 98);
    EXPECT_EQ(backend.CursorPosition().y, 77);

    t.Clear();
    // Hiding keeps the picture loaded, so showing it again needs no new load.
    r.ShowCursor(false);
    EXPECT_TRUE(r.CursorHidden());
    r.DrawCursor(30, 20);
    EXPECT_TRUE(DrawnPixels(t.f.target).empty());
    r.ShowCursor(true);
    r.DrawCursor(30, 20);
    EXPECT_EQ(DrawnPixels(t.f.target), expect(30, 20));

    r.LoadCursorPicture(false);
    EXPECT_EQ(r.CursorPicture(), nullptr);
    EXPECT_FALSE(r.CursorHidden());
    platform::InstallBackend(nullptr);
}

// The fonts and the cursor are on the application's live list when they
// loaded: a renderer that goes first deletes them, one that goes after the
// application leaves them to it, and the font that did not load is always
// the renderer's.
TEST(RendererPictures, GoWithTheRendererOrTheApplication)
{
    // Both orders of destruction are run, since either owner may go first and no picture may be
    // deleted twice.
    for (const bool rendererFirst : {true, false}) {
        SCOPED_TRACE(rendererFirst ? "renderer first" : "application first");
        platform::InstallHeadlessBackend({640, 480});
        picturetest::PictureSubsystems subsystems;
        std::unique_ptr<Application> app = picturetest::StartApplication(subsystems);
        ASSERT_NE(gApplication, nullptr);
        app->SetSeparate3DDevice(true);
        picturetest::PictureFolder folder;
        WriteFontsAndCursor(folder);
        // Leaves font 2 without a picture, so one font fails to load while the other pictures
        // succeed.
        std::filesystem::remove(folder.Folder() + "30002.bmp");
        {
            RenderFixture f;
            EXPECT_NE(f.renderer->CursorPicture(), nullptr);
            EXPECT_EQ(app->LivePictures()->Count(), 3);  // fonts 0 and 1 and the cursor
            EXPECT_EQ(f.renderer->Font(2)->Surface(), nullptr);
            if (rendererFirst) {
                // Resetting the pointer early lets the counts be read while the application still
                // exists; the fixture's own destruction then finds no renderer left.
                f.renderer.reset();
                EXPECT_EQ(app->LivePictures()->Count(), 0);
                EXPECT_EQ(gTextureCache->Count(), 0);
            } else {
                app->RequestQuit();
                // The application goes while the renderer is still alive; the renderer follows at
                // the end of the inner block and has to cope with pictures already deleted.
                app.reset();
            }
        }
        // Has an effect only in the renderer-first case; in the other the pointer is already null.
        // The application must be gone before the backend is removed.
        app.reset();
        platform::InstallBackend(nullptr);
    }
}
