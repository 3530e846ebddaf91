// The application's drawing: pixel formats, lines, frames, text and
// pictures in 2D, what goes to the renderer in 3D, and the switch between
// the two displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text_renderer.h"
#include "shell/shell_test_support.h"

using namespace shelltest;
using platform::PixelFormat;

namespace {

// Draws on the 1024 by 768 back surface of the test display and reads the pixels back. Tests give
// each shape a colour of its own, so that Count and InkOf can pick it out among the others.
class Draw2D : public ShellTest {
protected:
    void UseFormat(PixelFormat format)
    {
        // The mode has to be set first: ReadPixelFormat takes over the format of the display as it
        // is then, and the packing functions of the application follow it.
        ASSERT_TRUE(backend->SetDisplayMode({1024, 768}, format));
        app->ReadPixelFormat();
    }
    platform::Surface16& Back() { return backend->BackSurface(); }
    void Clear(uint16_t colour = 0) { std::fill(Back().pixels.begin(), Back().pixels.end(), colour); }
    int Count(uint16_t colour)
    {
        return static_cast<int>(std::count(Back().pixels.begin(), Back().pixels.end(), colour));
    }
    // Does no range check, so x and y must lie on the surface.
    uint16_t At(int x, int y) { return Back().Row(y)[x]; }

    // Ink of one colour: its extent on the back surface.
    struct Extent {
        // Both ends are inclusive. The starting values are turned round so that the first pixel
        // found replaces them all; if the colour is absent, right and bottom stay at -1, which is
        // how a test notices missing ink.
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    };
    Extent InkOf(uint16_t colour)
    {
        Extent e;
        for (int y = 0; y < Back().height; ++y) {
            for (int x = 0; x < Back().width; ++x) {
                if (At(x, y) == colour) {
                    e.left = std::min(e.left, x);
                    e.right = std::max(e.right, x);
                    e.top = std::min(e.top, y);
                    e.bottom = std::max(e.bottom, y);
                }
            }
        }
        return e;
    }
};

}  // namespace

// Packing keeps the top bits of each channel. For 128 that is 16 in five bits and 32 in six,
// giving 0x8410 in 5-6-5, and 16 three times, giving 0x4210 in 5-5-5. Unpacking always sets the
// alpha byte to 0xFF.
TEST_F(Draw2D, ColoursPackAndUnpackInBothScreenFormats)
{
    struct Case {
        PixelFormat format;
        uint16_t white, key, grey;
        uint32_t unpackedKey;
    } cases[] = {
        {PixelFormat::k565, 0xFFFF, 0xF81F, 0x8410, 0xFFFF00FF},
        {PixelFormat::k555, 0x7FFF, 0x7C1F, 0x4210, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        UseFormat(c.format);
        EXPECT_EQ(app->PackColour16(255, 255, 255), c.white);
        EXPECT_EQ(app->PackColour16(255, 0, 255), c.key);
        EXPECT_EQ(app->PackColour16(128, 128, 128), c.grey);
        EXPECT_EQ(app->PackColour16(0, 0, 0), 0);
        EXPECT_EQ(app->UnpackColour16(c.key), c.unpackedKey);
        EXPECT_EQ(app->UnpackColour16(c.white), 0xFFFFFFFFu);
        EXPECT_EQ(app->ColourKey(), c.key);
        EXPECT_EQ(gColourWhite, c.white);
        EXPECT_EQ(gColourBlack, 0);
    }
    UseFormat(PixelFormat::k565);
    // One step of each channel: the integer part of 255 / 31 and 255 / 63.
    EXPECT_EQ(app->UnpackColour16(0x0821), 0xFF080408u);
    // Full green must come back as 255. The whole channel is scaled, 63 * 255 / 63; adding up 63
    // rounded steps of 4 would reach only 252.
    EXPECT_EQ(app->UnpackColour16(0x07E0), 0xFF00FF00u);
}

// Unpacking a colour and packing it again must give back the same value, for all values of both
// formats. Otherwise a colour that passes through 8-bit channels on its way to the screen would
// differ from a fill that writes the packed value directly.
TEST_F(Draw2D, LinesHaveTheColourOfFillsOfTheSameValue)
{
    for (PixelFormat format : {PixelFormat::k565, PixelFormat::k555}) {
        UseFormat(format);
        const uint32_t valid = format == PixelFormat::k565 ? 0xFFFF : 0x7FFF;
        // The counter is wider than 16 bits because a uint16_t would wrap round at 0xFFFF and the
        // loop would never end.
        for (uint32_t c = 0; c <= valid; ++c) {
            const uint32_t rgb = app->UnpackColour16(static_cast<uint16_t>(c));
            ASSERT_EQ(app->PackColour16(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)), c);
        }
        for (uint16_t colour : {uint16_t{0x0001}, uint16_t{0x0421}, uint16_t{0x7BDE}, static_cast<uint16_t>(valid)}) {
            Clear();
            // The edges of a filled rectangle are inclusive, so four zeros still cover one pixel.
            app->FillRect({0, 0, 0, 0}, colour);
            app->DrawLine(0, 5, 9, 5, colour, 1);
            EXPECT_EQ(At(0, 0), colour);
            EXPECT_EQ(At(4, 5), colour);
        }
    }
}

// A line of width 1 covers its first point but not its last: from x = 10 to 20 it sets the ten
// pixels 10 to 19, and the diagonal from (40,10) to (44,6) stops at (43,7). Lines can thus be
// joined without drawing the shared point twice.
TEST_F(Draw2D, ThinLinesLeaveTheirLastPointOutAndWideOnesAreRound)
{
    Clear();
    app->DrawLine(10, 5, 20, 5, 0x1111, 1);
    app->DrawLine(30, 0, 30, 10, 0x2222, 1);
    app->DrawLine(40, 10, 44, 6, 0x3333, 1);
    EXPECT_EQ(Count(0x1111), 10);
    EXPECT_EQ(At(10, 5), 0x1111);
    EXPECT_EQ(At(19, 5), 0x1111);
    EXPECT_EQ(At(20, 5), 0);
    EXPECT_EQ(Count(0x2222), 10);
    EXPECT_EQ(At(30, 10), 0);
    EXPECT_EQ(Count(0x3333), 4);
    EXPECT_EQ(At(43, 7), 0x3333);
    EXPECT_EQ(At(44, 6), 0);

    // A width of 3 reaches one pixel past the line on all sides, the two ends included, so 100 to
    // 110 becomes 99 to 111.
    app->DrawLine(100, 50, 110, 50, 0x4444, 3);
    const Extent e = InkOf(0x4444);
    EXPECT_EQ(e.left, 99);
    EXPECT_EQ(e.right, 111);
    EXPECT_EQ(e.top, 49);
    EXPECT_EQ(e.bottom, 51);

    // Off the screen: only what is on it.
    app->DrawLine(-5, 700, 1030, 700, 0x5555, 1);
    EXPECT_EQ(Count(0x5555), 1024);
}

TEST_F(Draw2D, FramesTakeInAllFourEdges)
{
    Clear();
    app->FrameRect({10, 10, 20, 15}, 0x6666);
    // Columns 10 to 20 make 11 pixels for the top and again for the bottom; rows 11 to 14 add 4
    // for each side, with the corners already counted.
    EXPECT_EQ(Count(0x6666), 2 * 11 + 2 * 4);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{20, 10}, std::pair{20, 15}, std::pair{10, 15}})
        EXPECT_EQ(At(x, y), 0x6666);
    EXPECT_EQ(At(15, 12), 0);

    // A pane's frame is clipped to the pane.
    auto* pane = Probe("pane", nullptr, 100, 100, 20, 10);
    Clear();
    pane->FrameRect({-5, 2, 30, 5}, 0x7777);
    const Extent e = InkOf(0x7777);
    EXPECT_EQ(e.left, 100);
    // Clipping for frames counts the pane's far edge as inside: a pane 20 wide at x = 100 lets the
    // frame reach x = 120. Pictures stop one pixel earlier.
    EXPECT_EQ(e.right, 120);
    EXPECT_EQ(e.top, 102);
    EXPECT_EQ(e.bottom, 105);
}

// Text that would pack to pure white is lowered by one step of blue. The packed value decides, not
// the channels: 250, 250, 250 gives green 62 of 63 in 5-6-5 and stays 0xFFDF, but packs to white
// in 5-5-5 and becomes 0x7FFE.
TEST_F(Draw2D, TextColoursOffWhiteByTheirPackedValue)
{
    struct Case {
        uint8_t r, g, b;
        uint16_t on565, on555;
    } cases[] = {
        {255, 255, 255, 0xFFFE, 0x7FFE},
        {250, 253, 251, 0xFFFE, 0x7FFE},   // packs to white: nudged too
        {250, 250, 250, 0xFFDF, 0x7FFE},   // white on 5-5-5 only
        {255, 255, 240, 0xFFFE, 0x7FFE},
        {255, 0, 255, 0xF81F, 0x7C1F},
        {0, 0, 0, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        UseFormat(PixelFormat::k565);
        // The casts to int make the message show numbers; a uint8_t would be printed as a
        // character.
        EXPECT_EQ(app->PackTextColour16(c.r, c.g, c.b), c.on565) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        UseFormat(PixelFormat::k555);
        EXPECT_EQ(app->PackTextColour16(c.r, c.g, c.b), c.on555) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST_F(Draw2D, PaneTextIsAlignedOnItsPointAndKeptInsideThePane)
{
    ASSERT_NE(app->FontAt(0), nullptr);
    auto* pane = Probe("pane", nullptr, 200, 100, 300, 40);
    const PString31 text("Bataille");
    const int width = TextWidth(&text, 0);
    EXPECT_EQ(width, app->FontAt(0)->TextWidth("Bataille"));
    EXPECT_EQ(TextWidth(nullptr, 0), 0);
    EXPECT_EQ(TextWidth(&text, 7), 0);

    struct Case {
        int alignment;
        uint16_t colour;
        int expectLeft;   // the pen position
    } cases[] = {{-1, 0x0101, 300}, {0, 0x0202, 300 - width / 2}, {1, 0x0303, 300 - width}};
    Clear();
    for (const Case& c : cases) {
        // DrawText takes 8-bit channels, so the packed colour is unpacked first; it packs back to
        // the same value, which InkOf then looks for.
        const uint32_t rgb = app->UnpackColour16(c.colour);
        pane->DrawText(&text, 100, 20, c.alignment, 0, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb));
        const Extent e = InkOf(c.colour);
        ASSERT_GE(e.right, 0) << c.alignment;
        EXPECT_GE(e.left, c.expectLeft) << c.alignment;
        // Two pixels of play allow for the blank space that the first letter may have on its left.
        EXPECT_LE(e.left, c.expectLeft + 2) << c.alignment;
        EXPECT_LE(e.right, c.expectLeft + width) << c.alignment;
        EXPECT_EQ(e.bottom, 119) << c.alignment;   // the baseline is y 120
    }

    // The point is clamped into the pane.
    Clear();
    pane->DrawText(&text, -50, 500, -1, 2, 255, 0, 0);
    const Extent e = InkOf(0xF800);
    EXPECT_GE(e.left, 200);
    EXPECT_LE(e.left, 202);
    EXPECT_LT(e.top, 139);
    pane->DrawText(nullptr, 0, 0, -1, 0, 255, 0, 0);

    // Shadows one and two pixels right and down, under the text.
    Clear();
    const PString15 dot(".");
    pane->DrawShadowedText(&dot, 50, 20, -1, 0, 255, 255, 255, 0, 0, 255, true);
    // White is looked for as 0xFFFF here, not as the lowered value that PackTextColour16 gives.
    const Extent white = InkOf(0xFFFF), blue = InkOf(0x001F);
    EXPECT_EQ(blue.right, white.right + 2);
    EXPECT_EQ(blue.bottom, white.bottom + 2);
    // The nearer shadow begins one pixel right of the text and one pixel lower, so its first
    // column still shows below the dot.
    EXPECT_EQ(blue.left, white.left + 1);
}

TEST_F(Draw2D, PicturesAreCopiedClippedToThePaneWithoutAKey)
{
    platform::Surface16 picture;
    picture.Resize(3, 3);
    // Each pixel has its own value, 0xF81F minus its index, so a value found on the screen tells
    // which source pixel landed there.
    for (int i = 0; i < 9; ++i)
        picture.pixels[static_cast<size_t>(i)] = static_cast<uint16_t>(0xF81F - i);   // the key is copied like any colour
    auto* pane = Probe("pane", nullptr, 100, 100, 10, 10);
    Clear();
    pane->DrawPicture(&picture, 2, 3);
    EXPECT_EQ(At(102, 103), 0xF81F);
    EXPECT_EQ(At(104, 105), 0xF81F - 8);
    EXPECT_EQ(Count(0), 1024 * 768 - 9);

    // Cut on the left and at the bottom: the source moves with the cut.
    Clear();
    // Column 0 falls left of the pane and row 2 below it, which leaves 2 by 2 pixels. The first
    // one shown is source pixel 1, and one row down and one column right comes pixel 5. A pane of
    // height 10 ends at row 109 for pictures.
    pane->DrawPicturePart(&picture, {0, 0, 3, 3}, -1, 8);
    EXPECT_EQ(At(100, 108), 0xF81F - 1);
    EXPECT_EQ(At(101, 109), 0xF81F - 5);
    EXPECT_EQ(Count(0), 1024 * 768 - 4);

    Clear();
    pane->DrawPicturePart(&picture, {0, 0, 3, 3}, 20, 0);   // wholly outside
    pane->DrawPicture(nullptr, 0, 0);
    EXPECT_EQ(Count(0), 1024 * 768);

    // Straight to the screen's edge: only what fits.
    app->BlitPicture(&picture, 1022, 766, {0, 0, 3, 3});
    EXPECT_EQ(At(1023, 767), 0xF81F - 4);
    EXPECT_EQ(Count(0), 1024 * 768 - 4);

    // From here on drawing goes to the front surface, so the same picture must leave the back
    // surface untouched.
    app->SetDrawToFront();
    app->BlitPicture(&picture, 0, 0, {0, 0, 3, 3});
    EXPECT_EQ(backend->FrontSurface().Row(0)[0], 0xF81F);
    EXPECT_EQ(At(0, 0), 0);
}

namespace {

// Runs the application with a fake display, a renderer and textures whose calls are written to log
// as text, so these tests compare calls and their order instead of pixels.
class Draw3D : public ShellTest {
protected:
    void Configure() override
    {
        subsystems.withFakeDisplay = true;
        subsystems.withRenderer = true;
        subsystems.withTextures = true;
    }
};

}  // namespace

TEST_F(Draw3D, DrawingGoesToTheRendererIn3D)
{
    ASSERT_TRUE(app->IsThreeDMode());
    auto* pane = Probe("pane", nullptr, 100, 50, 200, 100);
    log.clear();
    const PString31 text("Feu");
    pane->FillRect({0, 0, 10, 10}, 0x0F0F);
    pane->FrameRect({1, 2, 3, 4}, 7);
    pane->DrawLine(-10, 5, 500, 5, 9, 2);
    pane->DrawText(&text, 10, 20, 0, 1, 255, 255, 255);
    // The pane adds its origin (100,50) to all coordinates. The frame becomes four lines, each
    // starting where the one before ends; the long line is cut to x from 100 to 300, while the
    // text's alignment and font are passed on as given. Colours are logged in decimal: 0x0F0F is
    // 3855.
    EXPECT_EQ(log, (Log{"Fill 100,50 3855", "Line 101,52 103,52 7 1", "Line 103,52 103,54 7 1", "Line 103,54 101,54 7 1",
                        "Line 101,54 101,52 7 1", "Line 100,55 300,55 9 2", "Text Feu 110,70 0 1 255,255,255"}));
    EXPECT_EQ(TextWidth(&text, 1), 6);
    // The surfaces are the display's: nothing was drawn on them.
    EXPECT_EQ(std::count(backend->BackSurface().pixels.begin(), backend->BackSurface().pixels.end(), 0), 1024 * 768);
}

// With a shared display a switch changes only the mode flag. The empty log shows that nothing is
// released or loaded again, even when the mode asked for is already set.
TEST_F(Draw3D, OneDisplayServesBothModesUnlessThe3DDeviceIsSeparate)
{
    log.clear();
    app->ToggleDisplayMode(true);
    EXPECT_TRUE(log.empty());
    app->ToggleDisplayMode(false);
    EXPECT_FALSE(app->IsThreeDMode());
    EXPECT_TRUE(log.empty());
    app->ToggleDisplayMode(true);
    EXPECT_TRUE(app->IsThreeDMode());
    EXPECT_TRUE(log.empty());
}

TEST_F(Draw3D, ASeparate3DDeviceRebuildsTheDisplayAndReloadsTextures)
{
    app->SetSeparate3DDevice(true);
    // Hides the cursor and moves it away from the middle, so that the checks below can only pass
    // if the switch shows and centres it.
    backend->ShowCursor(false);
    backend->SetCursorPosition({3, 4});
    log.clear();
    app->ToggleDisplayMode(false);
    // The order matters: textures and renderer go before the display they belong to, and textures
    // are loaded again only once the new display is up.
    EXPECT_EQ(log, (Log{"ReleaseTextures", "DeleteRenderer", "ReleaseDisplay", "SetUp2DDisplay", "ReloadTextures"}));
    EXPECT_FALSE(app->IsThreeDMode());
    EXPECT_TRUE(backend->IsCursorVisible());
    EXPECT_EQ(backend->CursorPosition().x, 512);
    EXPECT_EQ(backend->CursorPosition().y, 384);
    EXPECT_EQ(app->RootPane()->GetScreenBounds(), (Rect{0, 0, 1024, 768}));

    // In 2D the panes draw themselves on the back buffer.
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    pane->SetBackgroundColour(0x0A0A);
    log.clear();
    Pass();
    EXPECT_TRUE(LogOf("Fill").empty());
    EXPECT_EQ(backend->FrontSurface().Row(5)[5], 0x0A0A);

    log.clear();
    app->ToggleDisplayMode(true);
    // The way back has no DeleteRenderer, since the switch to 2D has already removed the renderer.
    EXPECT_EQ(log, (Log{"ReleaseTextures", "ReleaseDisplay", "SelectDisplayDevice", "ReportVideoMemory", "ReloadTextures"}));
    log.clear();
    Pass();
    // The same pane and background as before, now sent to the renderer: 0x0A0A is 2570.
    EXPECT_EQ(LogOf("Fill"), (Log{"Fill 0,0 2570"}));

    log.clear();
    app->RestoreSurfaces();
    EXPECT_EQ(log, (Log{"RestoreAll", "RestoreSurfaces"}));
}
