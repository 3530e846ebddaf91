/*
 * Checks how boxes are tested against the view volume. A CullBox turns a position and full sizes
 * into a centre and slightly enlarged half sizes; the renderer sorts such a box into inside,
 * crossing or outside. The last test joins the two through gRenderer, which must be set before
 * IsVisible is called.
 */
#include <gtest/gtest.h>

#include "render/cull_box.h"
#include "render_fixture.h"

TEST(CullBox, SetMakesTheBoxABitLargerThanHalf)
{
    CullBox box;
    // The third argument is the bottom of the box, not its middle: 10 plus half the height of 2
    // gives centreZ 11. The half height is 20 / 19, about 1.05 instead of 1.
    box.Set(1, 2, 10, 4, 6, 2);
    EXPECT_EQ(box.centreX, 1);
    EXPECT_EQ(box.centreY, 2);
    EXPECT_EQ(box.centreZ, 11);
    EXPECT_FLOAT_EQ(box.halfZ, 10.0f / 19.0f * 2.0f);
    EXPECT_FLOAT_EQ(box.halfX, 10.0f / 19.0f * 4.0f);
    EXPECT_FLOAT_EQ(box.halfY, 10.0f / 19.0f * 6.0f);
}

TEST(CullBox, Classification)
{
    struct Case {
        const char* name;
        float centre[3];
        float half[3];
        bool depthWriteDisabled;
        // 1 is wholly inside, 0 partly, -1 outside. With depth writing off the far plane, at y =
        // 90, does not count.
        int expected;
    };
    // Eye at (0, -10, 0) looking along +y; near 1, far 100, 90 degrees.
    const Case cases[] = {
        {"wholly inside", {0, 0, 0}, {1, 1, 1}, false, 1},
        {"around the eye", {0, -10, 0}, {2, 2, 2}, false, 0},
        {"wholly behind the eye", {0, -30, 0}, {2, 2, 2}, false, -1},
        {"past the far plane", {0, 150, 0}, {2, 2, 2}, false, -1},
        {"past the far plane, depth writing off", {0, 150, 0}, {2, 2, 2}, true, 1},
        {"crossing the far plane, depth writing off", {0, 90, 0}, {1, 5, 1}, true, 1},
        {"crossing the far plane", {0, 90, 0}, {1, 5, 1}, false, 0},
        {"wholly left", {-40, 0, 0}, {2, 2, 2}, false, -1},
        {"wholly above", {0, 0, 40}, {2, 2, 2}, false, -1},
        {"crossing the left plane", {-10, 0, 0}, {2, 2, 2}, false, 0},
        // No corner passes every test, but every test is passed by some corner:
        // treated as partly visible.
        {"from behind the near plane to past the far plane", {0, 42.25f, 0}, {0.2f, 52.75f, 0.2f}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderFixture f;
        f.LookAlongY();
        f.renderer->DisableDepthWrite(c.depthWriteDisabled);
        EXPECT_EQ(f.renderer->ClassifyBox(c.centre[0], c.centre[1], c.centre[2], c.half[0], c.half[1], c.half[2]), c.expected);
    }
}

TEST(CullBox, VisibilityThroughTheGlobalRenderer)
{
    RenderFixture f;
    f.LookAlongY();
    // IsVisible takes no renderer, so the global has to point at this one; it is cleared again
    // before the fixture is destroyed.
    gRenderer = f.renderer.get();
    struct Case {
        float x, y, z;
        bool visible, notWhollyInside;
    };
    // A size of 1.9 gives half sizes of exactly 1, and the bottom at -0.5 puts the centre at z =
    // 0.45. The flag means not wholly inside, so it is also set for the box behind the eye.
    const Case cases[] = {{0, 0, -0.5f, true, false}, {-10, 0, -0.5f, true, true}, {0, -30, 0, false, true}};
    for (const Case& c : cases) {
        CullBox box;
        box.Set(c.x, c.y, c.z, 1.9f, 1.9f, 1.9f);
        bool partly = false;
        EXPECT_EQ(box.IsVisible(&partly), c.visible);
        EXPECT_EQ(partly, c.notWhollyInside);
        EXPECT_EQ(box.IsVisible(), c.visible);
    }
    gRenderer = nullptr;
}
