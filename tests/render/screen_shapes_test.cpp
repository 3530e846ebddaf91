/*
 * Draws rectangles, frames and lines given in screen pixels and reads the target back pixel by
 * pixel. ShapeFixture paints the target in one background colour and opens a frame, which leaves
 * those pixels alone; Changed then finds what differs, as a count and a bounding box. Together the
 * two catch gaps as well as shapes of the wrong size. Nothing wipes the target between draws, so a
 * test that needs a fresh picture fills it again or builds a new fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/rect.h"
#include "render/picture.h"
#include "render_fixture.h"

namespace {

// No shape here may use this colour, or its pixels would count as not drawn.
constexpr uint16_t kBackground = 0x0841;

// The pixels that differ from the background, and their bounding box.
struct Drawn {
    int count = 0;
    // Starts inside out so that the first changed pixel sets all four sides. With nothing drawn it
    // stays that way and count is 0.
    Rect box{1 << 20, 1 << 20, -1, -1};  // inclusive
    bool Has(const platform::Surface16& s, int x, int y) const { return s.Row(y)[x] != kBackground; }
};

Drawn Changed(const platform::Surface16& s)
{
    Drawn d;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.Row(y)[x] != kBackground) {
                ++d.count;
                d.box.left = std::min(d.box.left, x);
                d.box.top = std::min(d.box.top, y);
                d.box.right = std::max(d.box.right, x);
                d.box.bottom = std::max(d.box.bottom, y);
            }
        }
    }
    return d;
}

struct ShapeFixture : RenderFixture {
    explicit ShapeFixture(platform::PixelFormat format = platform::PixelFormat::k565) : RenderFixture(100, 80, format)
    {
        std::fill(target.pixels.begin(), target.pixels.end(), kBackground);
        // EXPECT, because a fatal ASSERT returns from its function and cannot be used in a
        // constructor.
        EXPECT_TRUE(renderer->BeginRenderFrame());
    }
};

}  // namespace

TEST(ScreenShapes, FilledRectangleIncludesItsRightAndBottomEdges)
{
    ShapeFixture f;
    f.renderer->FillScreenRect(Rect{10, 10, 20, 20}, 0xF800);
    const Drawn d = Changed(f.target);
    // Both edges belong to the fill, so 10 to 20 is 11 pixels each way, 121 in all.
    EXPECT_EQ(d.count, 11 * 11);
    EXPECT_EQ(d.box, (Rect{10, 10, 20, 20}));
    EXPECT_EQ(f.target.Row(15)[15], 0xF800);
    // Drawn over anything, whatever the depth buffer holds; the depth test
    // is back to normal afterwards.
    f.device.ClearDepth(0);
    f.renderer->FillScreenRect(Rect{30, 30, 31, 31}, 0x001F);
    EXPECT_EQ(f.target.Row(31)[31], 0x001F);
    // If the shape left its own depth setting behind, models drawn later would no longer hide one
    // another correctly.
    EXPECT_EQ(f.device.State().depthFunction, platform::DepthFunction::kLessEqual);
}

TEST(ScreenShapes, FrameOutlinesTenByTen)
{
    ShapeFixture f;
    f.renderer->FrameScreenRect(Rect{10, 10, 20, 20}, 0x07E0);
    const Drawn d = Changed(f.target);
    // Unlike the fill, a frame stops one pixel short of right and bottom.
    EXPECT_EQ(d.box, (Rect{10, 10, 19, 19}));
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) {
            const bool edge = x == 10 || y == 10 || x == 19 || y == 19;
            if (!edge) {
                EXPECT_FALSE(d.Has(f.target, x, y)) << x << "," << y;
            } else if (!(x == 19 && y == 19)) {  // the last corner belongs to no line
                EXPECT_EQ(f.target.Row(y)[x], 0x07E0) << x << "," << y;
            }
        }
    }
}

TEST(ScreenShapes, RectanglesAreClippedToTheViewport)
{
    ShapeFixture f;
    Renderer& r = *f.renderer;
    r.SetViewport(40, 20, 50, 40);  // x 40..90, y 20..60
    // Wholly outside: not even a line along the viewport's edge.
    for (const Rect& outside : {Rect{0, 25, 30, 35}, Rect{95, 25, 99, 35}, Rect{50, 0, 60, 10}, Rect{50, 70, 60, 79}}) {
        // One rectangle lies off each side. Merely clamping the first would squeeze it to 40..40,
        // and with inclusive edges that is a visible column.
        r.FillScreenRect(outside, 0xFFFF);
        r.FrameScreenRect(outside, 0xFFFF);
        EXPECT_EQ(Changed(f.target).count, 0) << outside.left << "," << outside.top;
    }

    Rect across{30, 10, 60, 30};
    ColouredScreenVertex v[4];
    // The rectangle is cut in place: left goes from 30 to 40 and top from 10 to 20, while right
    // and bottom already fit.
    ASSERT_TRUE(r.ClipScreenRect(across, 0xFFFF, v));
    EXPECT_EQ(across, (Rect{40, 20, 60, 30}));
    EXPECT_EQ(v[0].x, 40.0f);
    EXPECT_EQ(v[1].y, 30.0f);
    EXPECT_EQ(v[2].x, 60.0f);
    EXPECT_EQ(v[3].y, 20.0f);
    EXPECT_EQ(v[0].z, 0.0f);
    EXPECT_EQ(v[0].rhw, 900000.0f);
    Rect upsideDown{50, 50, 45, 55};
    // It lies within the viewport but its right, 45, is less than its left, 50, so it is refused
    // for its order.
    EXPECT_FALSE(r.ClipScreenRect(upsideDown, 0xFFFF, v));

    r.FillScreenRect(Rect{30, 10, 60, 30}, 0xFFFF);
    EXPECT_EQ(Changed(f.target).box, (Rect{40, 20, 60, 30}));

    // A frame whose right column is the viewport's first one still shows it.
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), kBackground);
    r.FrameScreenRect(Rect{30, 25, 41, 35}, 0xFFFF);
    // The right column is 41 - 1 = 40 and the bottom row 35 - 1 = 34. The bottom line ends before
    // x = 40 and the last corner is left out, so only rows 25 to 33 of the column remain.
    EXPECT_EQ(Changed(f.target).box, (Rect{40, 25, 40, 33}));
}

TEST(ScreenShapes, LinesHaveTheirWidth)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2, width;
        Rect box;
        int count;
    };
    // The end point is left out in either direction: from 10 to 30 covers rows 10 to 29, so width
    // 3 gives 60 pixels. An even width puts the extra pixel on the lower side: width 2 at y = 40
    // covers rows 39 and 40.
    const Case cases[] = {
        {"vertical, width 3", 20, 10, 20, 30, 3, {19, 10, 21, 29}, 3 * 20},
        {"vertical upwards", 20, 30, 20, 10, 3, {19, 10, 21, 29}, 3 * 20},
        {"horizontal, width 1", 10, 40, 50, 40, 1, {10, 40, 49, 40}, 40},
        {"horizontal leftwards, width 2", 50, 40, 10, 40, 2, {10, 39, 49, 40}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeFixture f;
        f.renderer->DrawScreenLine(c.x1, c.y1, c.x2, c.y2, 0xFFE0, c.width);
        const Drawn d = Changed(f.target);
        EXPECT_EQ(d.box, c.box);
        EXPECT_EQ(d.count, c.count);
    }
    // A diagonal is as wide across as it was asked to be.
    ShapeFixture f;
    f.renderer->DrawScreenLine(10, 10, 60, 60, 0xFFE0, 4);
    int across = 0;
    for (int x = 0; x < 100; ++x)
        across += f.target.Row(35)[x] != kBackground;
    // A row cuts a 45 degree line of width 4 over 4 * 1.414 = 5.66 pixels, hence 5 or 6. Row 35 is
    // halfway along, clear of both ends.
    EXPECT_GE(across, 5);
    EXPECT_LE(across, 6);
}

// Lines unbind the texture and keep the current colour; shapes take the
// screen's own pixel format.
TEST(ScreenShapes, StateAndPixelFormats)
{
    ShapeFixture f;
    Renderer& r = *f.renderer;
    platform::Texture texels;
    texels.Resize(1, 1);
    const MemoryPicture tex(texels);
    r.SetAlpha(0.5f);
    r.SetColour(0.2f, 0.4f, 0.6f);
    const uint32_t colour = r.Colour();
    // Bound after SetColour, which would have unbound it again.
    r.SetTexture(&tex);
    r.DrawScreenLine(1, 1, 30, 1, 0xF81F, 1);
    EXPECT_EQ(r.Colour(), colour);
    EXPECT_EQ(r.BoundPicture(), nullptr);
    // The line's own colour is opaque, although the current alpha is one half.
    EXPECT_EQ(f.recorder.calls.back().col[0].colour, 0xFFFF00FFu);
    EXPECT_EQ(f.target.Row(1)[5], 0xF81F);

    ShapeFixture g(platform::PixelFormat::k555);
    // Full red and blue in 5-5-5; read as 5-6-5 the same bits would be another colour.
    g.renderer->FillScreenRect(Rect{0, 0, 3, 3}, 0x7C1F);
    EXPECT_EQ(g.recorder.calls.back().col[0].colour, 0xFFFF00FFu);
    EXPECT_EQ(g.target.Row(1)[1], 0x7C1F);
    g.renderer->FillScreenRect(Rect{5, 5, 6, 6}, 0x2A55);  // 10, 18, 21 of 31
    // Each 5-bit channel is scaled by 255 / 31 and truncated: 10 gives 82 (0x52), 18 gives 148
    // (0x94) and 21 gives 172 (0xAC). Dropping the low three bits returns 10, 18 and 21, so the
    // pixel keeps its exact value.
    EXPECT_EQ(g.recorder.calls.back().col[0].colour, 0xFF5294ACu);
    EXPECT_EQ(g.target.Row(5)[5], 0x2A55);
}
