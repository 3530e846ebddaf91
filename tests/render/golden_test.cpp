// Canonical scenes rendered headless and compared exactly with checked-in
// images. GAME_UPDATE_GOLDEN=1 rewrites the images instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "render/bitmap_font.h"
#include "render/picture.h"
#include "golden.h"
#include "render_fixture.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Planks with dark seams and a transparent knot hole.
platform::Texture CrateTexture()
{
    platform::Texture t;
    t.Resize(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool seam = y % 8 == 0 || x == 0 || x == 31;
            const int grain = (x * 3 + y * 7 + (x * y) % 5) % 4;
            int r = 22 + grain, g = 14 + grain, b = 6;
            if (seam) {
                r = 9;
                g = 5;
                b = 2;
            }
            const bool hole = (x - 20) * (x - 20) + (y - 12) * (y - 12) < 9;
            t.At(x, y) = static_cast<uint16_t>((hole ? 0 : 0x8000) | r << 10 | g << 5 | b);
        }
    }
    return t;
}

platform::Texture GrassTexture()
{
    platform::Texture t;
    t.Resize(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int n = (x * 13 + y * 29 + x * y * 7) % 6;
            const bool stripe = (x / 4 + y / 4) % 2 == 0;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | (6 + n) << 10 | ((stripe ? 18 : 14) + n) << 5 | 4);
        }
    }
    return t;
}

// Flat square tiles on z = 0, each repeating its texture uvRepeat times.
void DrawGround(Renderer& r, int iFrom, int iTo, int jFrom, int jTo, float size, float uvRepeat)
{
    for (int j = jFrom; j < jTo; ++j) {
        for (int i = iFrom; i < iTo; ++i) {
            const float x0 = static_cast<float>(i) * size, y0 = static_cast<float>(j) * size;
            r.DrawTexturedQuad(x0, y0, 0, 0, 0, x0, y0 + size, 0, 0, -uvRepeat, x0 + size, y0 + size, 0, uvRepeat, -uvRepeat, x0 + size,
                               y0, 0, uvRepeat, 0);
        }
    }
}

void Background(RenderFixture& f, uint32_t colour)
{
    f.device.ClearColour(colour);
    f.device.SetObserver(nullptr);
    ASSERT_TRUE(f.renderer->BeginRenderFrame());
}

// A cube's six faces as quads, clockwise seen from outside (the front face).
void DrawCube(Renderer& r, float h)
{
    const float faces[6][4][3] = {
        {{-h, -h, -h}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}},  // y = -h
        {{h, h, -h}, {h, h, h}, {-h, h, h}, {-h, h, -h}},      // y = h
        {{h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}},      // x = h
        {{-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h}},  // x = -h
        {{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}},      // z = h
        {{-h, h, -h}, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}},  // z = -h
    };
    for (const auto& q : faces) {
        r.DrawTexturedQuad(q[0][0], q[0][1], q[0][2], 0, 0, q[1][0], q[1][1], q[1][2], 0, -1, q[2][0], q[2][1], q[2][2], 1, -1, q[3][0],
                           q[3][1], q[3][2], 1, 0);
    }
}

}  // namespace

TEST(Golden, TexturedCube)
{
    RenderFixture f(kWidth, kHeight);
    Renderer& r = *f.renderer;
    const MemoryPicture crate(CrateTexture());
    Background(f, 0xFF203040);
    r.LookAt(4.0f, -6.0f, 3.5f, -0.8f, 0, 0, 0, 0, 1);
    r.PushMatrix();
    r.RotateZ(20.0f);
    r.SetTexture(&crate);
    DrawCube(r, 1.6f);
    r.PopMatrix();
    // A second, smaller cube through the batch path, partly behind the first.
    r.PushMatrix();
    r.Translate(-2.6f, -2.2f, 0.2f);
    r.RotateXThenY(20.0f, 15.0f);
    const float s = 0.7f;
    // A band round four sides, seen from outside and, through the gap, inside.
    const float strip[10 * 3] = {-s, -s, -s, -s, -s, s, s, -s, -s, s, -s, s, s, s, -s, s, s, s, -s, s, -s, -s, s, s, -s, -s, -s, -s, -s, s};
    const float uv[10 * 2] = {0, 0, 0, -1, 1, 0, 1, -1, 2, 0, 2, -1, 3, 0, 3, -1, 4, 0, 4, -1};
    r.DrawTriangleStrip(false, 8, strip, uv);
    r.PopMatrix();
    EXPECT_EQ(r.EndRenderFrame(), 0);
    CompareWithGolden(f.target, "textured_cube");
}

TEST(Golden, FoggedGroundPlane)
{
    RenderFixture f(kWidth, kHeight);
    Renderer& r = *f.renderer;
    const MemoryPicture grass(GrassTexture());
    Background(f, 0xFF909090);
    r.SetPerspective(0, 0, kWidth, kHeight, 70.0f, 1.0f, 200.0f);
    r.LookAt(0, -20, 6, 0, 40, 0, 0, 0, 1);
    f.device.State().magFilter = platform::TextureFilter::kBilinear;
    r.EnableFog(true);
    r.SetFogColour(0.5647f, 0.5647f, 0.5647f);
    r.SetFogRange(10.0f, 150.0f);
    r.SetTexture(&grass);
    DrawGround(r, -10, 10, -2, 18, 10.0f, 2.0f);
    r.EnableFog(false);
    EXPECT_EQ(r.EndRenderFrame(), 0);
    CompareWithGolden(f.target, "fogged_ground");
}

TEST(Golden, OverlappingTranslucentQuads)
{
    RenderFixture f(kWidth, kHeight);
    Renderer& r = *f.renderer;
    const MemoryPicture crate(CrateTexture());
    Background(f, 0xFF000000);
    f.LookAlongY(12.0f);
    r.SetBackFaceCulling(false);
    // An opaque wall behind everything.
    r.SetColour(0.9f, 0.9f, 0.8f);
    r.DrawFlatQuad(-20, 10, -2, 20, 10, -2, 20, 10, 20, -20, 10, 20);
    // Translucent quads submitted nearest first; they are drawn far to near.
    r.SetAlpha(0.5f);
    r.SetColour(0, 0, 1);
    r.DrawFlatQuad(-1, -4, -4, 7, -4, -4, 7, -4, 3, -1, -4, 3);
    r.SetColour(0, 1, 0);
    r.DrawFlatQuad(-4, 0, -2, 4, 0, -2, 4, 0, 5, -4, 0, 5);
    r.SetColour(1, 0, 0);
    r.DrawFlatQuad(-7, 4, -6, 1, 4, -6, 1, 4, 1, -7, 4, 1);
    // A textured translucent quad crossing the others in depth.
    r.SetAlpha(0.75f);
    r.SetTexture(&crate);
    r.DrawTexturedQuad(-8, -6, -7, 0, 0, 8, 6, -7, 2, 0, 8, 6, -4, 2, -1, -8, -6, -4, 0, -1);
    r.SetAlpha(1.0f);
    EXPECT_EQ(r.EndRenderFrame(), 0);
    CompareWithGolden(f.target, "translucent_quads");
}

TEST(Golden, FanOfThinTriangles)
{
    RenderFixture f(kWidth, kHeight);
    Renderer& r = *f.renderer;
    Background(f, 0xFF000000);
    f.LookAlongY(10.0f);
    r.SetBackFaceCulling(false);
    // A wheel of 90 slivers on the batch path, in one colour...
    const int n = 90;
    std::vector<float> fan{-4.5f, 0, 0};
    for (int i = 0; i <= n; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / n;
        fan.insert(fan.end(), {-4.5f + 4.2f * std::cos(a), 0, 4.2f * std::sin(a)});
    }
    r.SetColour(0.2f, 0.8f, 1.0f);
    r.DrawFlatTriangleFan(false, n, fan.data());
    // ...and one slice by slice in alternating colours, translucent, so that
    // a pixel drawn twice or missed shows.
    r.SetAlpha(0.5f);
    for (int i = 0; i < n; ++i) {
        const float a0 = static_cast<float>(i) * 6.2831853f / n, a1 = static_cast<float>(i + 1) * 6.2831853f / n;
        r.SetColour(i % 2 ? 1.0f : 0.3f, i % 3 ? 0.9f : 0.2f, 0.1f);
        r.DrawFlatTriangle(4.5f, 0, 0, 4.5f + 4.2f * std::cos(a0), 0, 4.2f * std::sin(a0), 4.5f + 4.2f * std::cos(a1), 0,
                           4.2f * std::sin(a1));
    }
    EXPECT_EQ(r.EndRenderFrame(), 0);
    CompareWithGolden(f.target, "thin_fan");
}

// A battle screen as a frame puts it together: the scene, an interface panel
// of screen rectangles and lines, text in the game's three bitmap fonts
// queued while the panes draw, a translucent veil drawn after the text, and
// the game's cursor.
TEST(Golden, TextAndCursorOverAScene)
{
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    TextureCache cache;
    const int width = 320, height = 240;
    RenderFixture f(width, height);
    Renderer& r = *f.renderer;
    r.LoadCursorPicture(true);
    for (int n = 0; n < Renderer::kFontCount; ++n)
        ASSERT_NE(r.Font(n)->Surface(), nullptr) << "fonts in " << GAME_PROGRAM_DIR << "/BMP (built by picgen)";
    ASSERT_NE(r.CursorPicture()->Surface(), nullptr);
    const MemoryPicture crate(CrateTexture());
    const MemoryPicture grass(GrassTexture());
    Background(f, 0xFF6080A0);

    // The view above the panel.
    r.SetPerspective(0, 0, width, 180, 75.0f, 1.0f, 200.0f);
    r.LookAt(6, -14, 6, 0, 4, 0, 0, 0, 1);
    r.SetTexture(&grass);
    DrawGround(r, -4, 4, -2, 6, 8.0f, 1.0f);
    r.PushMatrix();
    r.Translate(0, 2, 1.5f);
    r.RotateZ(25.0f);
    r.SetTexture(&crate);
    DrawCube(r, 1.5f);
    r.PopMatrix();
    r.DrawText("Caisse 7", 0, 0, 0, 0, 255, 255, 255);  // above the ascent: refused
    float labelX = 0, labelY = 2;
    r.ProjectToScreen(labelX, labelY, 4.0f, true);
    r.DrawText("Caisse \xE0 munitions", static_cast<int32_t>(labelX), static_cast<int32_t>(labelY), 0, 0, 255, 255, 255);
    // Smoke in front of the crate, queued: it covers the label too.
    r.SetBackFaceCulling(false);
    r.SetAlpha(0.45f);
    r.SetColour(0.25f, 0.25f, 0.22f);
    r.DrawFlatQuad(-5, -4, 0, 1, -4, 0, 1, -4, 7, -5, -4, 7);
    r.SetAlpha(1.0f);
    r.SetBackFaceCulling(true);

    // The panel.
    r.SetViewport(0, 0, width, height);
    r.FillScreenRect(Rect{0, 180, width - 1, height - 1}, 0x2945);
    r.FrameScreenRect(Rect{4, 184, width - 4, height - 4}, 0xC618);
    r.DrawScreenLine(205, 186, 205, 232, 0x8410, 2);
    r.DrawText("PANZER IV/H  -  5 HOMMES", 10, 200, -1, 0, 255, 220, 120);
    r.DrawText("Moral: bon, \xE9quipage pr\xEAt", 10, 216, -1, 1, 200, 230, 200);
    r.DrawText("Munitions 87/87", 10, 230, -1, 1, 200, 230, 200);
    r.DrawText("TOUR 3/15", 310, 200, 1, 2, 255, 255, 255);
    r.DrawText("00:42", 240, 226, 0, 2, 255, 80, 80);
    r.DrawText("Titre du sc\xE9nario trop long pour l'\xE9" "cran, coup\xE9 au bord", 170, 14, -1, 0, 255, 255, 0);

    r.DrawCursor(205, 120);
    EXPECT_EQ(r.EndRenderFrame(), 0);
    CompareWithGolden(f.target, "text_and_cursor");
    f.renderer.reset();
    SetPictureFolder("");
}

// Every 5-6-5 value survives the round trip through the image file.
TEST(Golden, SnapshotsReadBackExactly)
{
    platform::Surface16 all;
    all.Resize(256, 256);
    for (size_t i = 0; i < all.pixels.size(); ++i)
        all.pixels[i] = static_cast<uint16_t>(i);
    const std::string path = std::string(GAME_BINARY_DIR) + "/snapshot_round_trip.ppm";
    ASSERT_TRUE(WriteSnapshot(path, all));
    platform::Surface16 back;
    ASSERT_TRUE(ReadSnapshot(path, back));
    EXPECT_EQ(back.pixels, all.pixels);
    EXPECT_FALSE(ReadSnapshot(path + ".missing", back));
}
