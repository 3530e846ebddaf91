/*
 * Checks the renderer's arithmetic and the state it sends to the device, mostly without looking at
 * pixels. Each test builds its own RenderFixture, and the transform table builds one per case, so
 * no matrix, light or bound texture carries over. Points go through the current matrix by way of
 * Camera or ProjectToScreen and are compared with positions worked out by hand. To show that a
 * call sends nothing, a test overwrites the device state directly and then expects that value to
 * survive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/picture.h"
#include "render_fixture.h"

namespace {

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
    }
}

// The camera-space point of a model point through the current matrix.
void Camera(const Renderer& r, float x, float y, float z, float out[3])
{
    // TransformToCamera works in place, so out is first loaded with the model point. The third
    // result is the depth -c2, positive in front of the eye.
    out[0] = x;
    out[1] = y;
    out[2] = z;
    r.TransformToCamera(out[0], out[1], out[2]);
}

}  // namespace

TEST(Renderer, PerspectiveLimits)
{
    RenderFixture f(200, 100);
    Renderer& r = *f.renderer;

    r.SetPerspective(0, 0, 200, 100, 90.0f, 0.0f, 50.0f);  // near 0 becomes 1e-07
    // The scale is far / (far - near) and the offset is -near times that, so a near plane of
    // exactly 0 would leave no offset at all.
    EXPECT_FLOAT_EQ(r.DepthScale(), 50.0f / (50.0f - 1e-07f));
    EXPECT_FLOAT_EQ(r.DepthOffset(), -1e-07f * r.DepthScale());
    EXPECT_NEAR(r.ScaleX(), 1.0f, 1e-6);
    EXPECT_NEAR(r.ScaleY(), 2.0f, 1e-5);  // square pixels: 2:1 viewport

    // Far equal to near would divide by zero, so far becomes 8: the scale is 8 / (8 - 4) = 2 and
    // the offset -4 * 2 = -8.
    r.SetPerspective(0, 0, 200, 100, 90.0f, 4.0f, 4.0f);  // far = 2 near
    EXPECT_FLOAT_EQ(r.DepthScale(), 2.0f);
    EXPECT_FLOAT_EQ(r.DepthOffset(), -8.0f);

    r.SetPerspective(0, 0, 200, 100, 180.0f, 1.0f, 10.0f);
    const float wide = r.ScaleX();
    // At 180 degrees the tangent of the half angle has no finite value. Equal results for 180 and
    // 179.9 show that the angle is limited, which keeps the scale above zero.
    r.SetPerspective(0, 0, 200, 100, 179.9f, 1.0f, 10.0f);
    EXPECT_EQ(wide, r.ScaleX());
    EXPECT_GT(wide, 0.0f);

    // The perspective resets the current matrix.
    r.Translate(1, 2, 3);
    r.SetPerspective(0, 0, 200, 100, 60.0f, 1.0f, 10.0f);
    ExpectMatrixNear(r.CurrentMatrix(), Matrix4(), 0.0f);
}

TEST(Renderer, MatrixStackRestoresExactly)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    r.LookAt(3, -7, 2, 0, 1, 0.5f, 0, 0, 1);
    r.RotateZ(33);
    const Matrix4 before = r.CurrentMatrix();
    r.PushMatrix();
    r.Translate(5, 6, 7);
    r.RotateXThenY(10, 20);
    r.Scale(2, 3, 4);
    r.Mirror(true, false, true);
    // The second push needs a slot of its own: with a single saved matrix the last pop would bring
    // back the mirrored one.
    r.PushMatrix();
    r.RotateYThenZ(1, 2);
    r.PopMatrix();
    r.PopMatrix();
    // A byte comparison leaves no room for rounding, so popping has to restore a saved copy;
    // undoing the transforms by inverse steps would fail here.
    EXPECT_EQ(std::memcmp(&before, &r.CurrentMatrix(), sizeof before), 0);
}

// The newest transform reaches the point first. In "translate then rotate", (1, 0, 0) turns into
// (0, 1, 0) and only then moves to (5, 1, 0). The third output has its sign turned: translating z
// from 1 to 4 reads as -4.
TEST(Renderer, TransformsActOnModelSpace)
{
    struct Case {
        const char* name;
        void (*apply)(Renderer&);
        float in[3];
        float out[3];
    };
    // Model point -> camera space (c0, c1, w = -c2) from the identity.
    const Case cases[] = {
        {"translate", [](Renderer& r) { r.Translate(1, 2, 3); }, {1, 1, 1}, {2, 3, -4}},
        {"scale", [](Renderer& r) { r.Scale(2, 3, 4); }, {1, 1, 1}, {2, 3, -4}},
        {"rotate x 90", [](Renderer& r) { r.RotateX(90); }, {0, 1, 0}, {0, 0, -1}},
        {"rotate y 90", [](Renderer& r) { r.RotateY(90); }, {1, 0, 0}, {0, 0, 1}},
        {"rotate z 90", [](Renderer& r) { r.RotateZ(90); }, {1, 0, 0}, {0, 1, 0}},
        {"translate then rotate", [](Renderer& r) { r.Translate(5, 0, 0); r.RotateZ(90); }, {1, 0, 0}, {5, 1, 0}},
        {"mirror x", [](Renderer& r) { r.Mirror(true, false, false); }, {1, 2, 3}, {-1, 2, -3}},
        {"scale z", [](Renderer& r) { r.ScaleZ(-2); }, {1, 2, 3}, {1, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderFixture f;
        f.renderer->LoadIdentity();
        c.apply(*f.renderer);
        float p[3];
        Camera(*f.renderer, c.in[0], c.in[1], c.in[2], p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.out[k], 1e-5f) << k;
    }
}

TEST(Renderer, LookAtAndItsInverse)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    r.LookAt(10, -20, 30, 2, 4, 6, 0, 0, 1);
    float p[3];
    // The target lies straight ahead at its distance.
    Camera(r, 2, 4, 6, p);
    // Target minus eye is (-8, 24, -24), which gives a distance of about 34.87.
    const float distance = std::sqrt(8.0f * 8 + 24 * 24 + 24 * 24);
    EXPECT_NEAR(p[0], 0, 1e-4);
    EXPECT_NEAR(p[1], 0, 1e-4);
    EXPECT_NEAR(p[2], distance, 1e-4);
    // Up in the world is up on the screen; the eye sits at the origin.
    float up[3];
    // One unit above the target. The view is tilted, so only the sign of the vertical result is
    // checked.
    Camera(r, 2, 4, 7, up);
    EXPECT_GT(up[1], 0.0f);
    EXPECT_NEAR(up[0], 0, 1e-4);
    Camera(r, 10, -20, 30, p);
    EXPECT_NEAR(p[0], 0, 1e-4);
    EXPECT_NEAR(p[1], 0, 1e-4);
    EXPECT_NEAR(p[2], 0, 1e-4);
    // The inverse maps camera space back: its last row is the eye, and a
    // point on the view axis at depth d is d along the backward axis.
    const Matrix4& inv = r.InverseCameraMatrix();
    EXPECT_NEAR(inv.m[3][0], 10, 1e-4);
    EXPECT_NEAR(inv.m[3][1], -20, 1e-4);
    EXPECT_NEAR(inv.m[3][2], 30, 1e-4);
    // Points ahead have a negative c2. For x, the backward axis holds 8 / 34.87, so -34.87 times
    // it is -8, and adding the eye's 10 gives the target's 2.
    const float c2 = -distance;
    for (int k = 0; k < 3; ++k) {
        const float target[3] = {2, 4, 6};
        EXPECT_NEAR(c2 * inv.m[2][k] + inv.m[3][k], target[k], 1e-3);
    }
}

TEST(Renderer, ProjectToScreen)
{
    RenderFixture f(200, 100);
    Renderer& r = *f.renderer;
    f.LookAlongY();
    float x = 0, y = 0;
    // x and y carry the model point in and the screen point out, so they are set again before each
    // later call.
    EXPECT_TRUE(r.ProjectToScreen(x, y, 0, false));
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 50);
    x = 10;  // at 45 degrees: the right edge
    y = 0;
    EXPECT_TRUE(r.ProjectToScreen(x, y, 0, false));
    EXPECT_NEAR(x, 200, 1e-3);
    // Exactly at the eye's depth: (0, 0) and false.
    x = 3;
    y = -10;
    // The eye stands at y = -10, so the depth is 0 and there is nothing to divide by.
    EXPECT_FALSE(r.ProjectToScreen(x, y, 1, false));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Behind the eye: false even though the screen point lies inside.
    x = 0.5f;
    y = -20;
    // The depth is -20 + 10 = -10; its sign, not the screen position, has to decide the result.
    EXPECT_FALSE(r.ProjectToScreen(x, y, 0.2f, false));
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 200);
    // Outside and clamped to the nearer edge, still false.
    x = 50;
    y = 0;
    // Unclamped, the point would land at x = 100 + 100 * 50 / 10 = 600 and y = 50 + 100 * 30 / 10
    // = 350, past the right and bottom edges.
    EXPECT_FALSE(r.ProjectToScreen(x, y, -30, true));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
}

TEST(Renderer, ColourAlphaAndLight)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    EXPECT_EQ(r.Colour(), 0xFFFFFFFFu);
    r.SetLightLevel(0.5f);
    // 2 * 0.5 is exactly full brightness, so the input must not be cut to 1 before the light is
    // applied.
    r.SetColour(2, 2, 2);
    EXPECT_EQ(r.Colour(), 0xFFFFFFFFu);
    r.SetColour(-1, 0.5f, 1);  // 0.5 * 0.5 * 255 = 63.75
    // Channels are cut to 0..1 and truncated, not rounded: 63.75 becomes 0x3F and 127.5 becomes
    // 0x7F.
    EXPECT_EQ(r.Colour(), 0xFF003F7Fu);
    r.SetAlpha(0.5f);
    EXPECT_EQ(r.Colour(), 0x7F003F7Fu);
    EXPECT_TRUE(r.IsTranslucent());
    r.SetAlpha(7);
    EXPECT_FALSE(r.IsTranslucent());
    LightColour old, bright{1, 0.25f, 1};
    r.SwapLightColour(&bright, &old);
    EXPECT_EQ(old.green, 0.5f);
    // The swapped light shows up once a colour is set again: green is 0.25 * 255 = 63.75, or 0x3F.
    r.SetColour(1, 1, 1);
    EXPECT_EQ(r.Colour(), 0xFFFF3FFFu);
    LightColour now;
    r.GetLightColour(now);
    EXPECT_EQ(now.green, 0.25f);
}

TEST(Renderer, TextureBindingSendsOnlyChanges)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    platform::Texture t;
    t.Resize(2, 2);
    const MemoryPicture a(t), b(t);
    r.SetTexture(&a);
    EXPECT_EQ(f.device.State().texture, a.TextureHandle());
    // The same picture again, or none, sends nothing.
    f.device.State().texture = b.TextureHandle();
    // The device now holds b's handle behind the renderer's back, so sending a again would
    // overwrite it.
    r.SetTexture(&a);
    r.SetTexture(nullptr);
    EXPECT_EQ(f.device.State().texture, b.TextureHandle());
    EXPECT_EQ(r.BoundPicture(), &a);
    EXPECT_EQ(r.BoundTexture(), a.TextureHandle());
    // A colour unbinds the texture.
    r.SetColour(1, 0, 0);
    EXPECT_EQ(r.BoundPicture(), nullptr);
    EXPECT_EQ(r.BoundTexture(), nullptr);
    EXPECT_EQ(f.device.State().texture, nullptr);
}

TEST(Renderer, FogSwitchIsRememberedAndSentOnChange)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    r.EnableFog(false);
    // The return value is the previous setting, which lets a caller restore it later.
    EXPECT_FALSE(r.EnableFog(true));
    EXPECT_TRUE(f.device.State().fog);
    f.device.State().fog = false;  // a second call with the same value sends nothing
    EXPECT_TRUE(r.EnableFog(true));
    EXPECT_FALSE(f.device.State().fog);
    EXPECT_TRUE(r.EnableFog(false));
    r.SetFogColour(0.25f, 0.5f, 1.0f);  // the third value is red
    // Blue comes first: 0.25 gives 0x3F in the low byte, 0.5 gives 0x7F for green and 1.0 gives
    // 0xFF for red.
    EXPECT_EQ(f.device.State().fogColour, 0xFF7F3Fu);
    r.SetFogRange(100, 900);
    EXPECT_EQ(f.device.State().fogStart, 100);
    EXPECT_EQ(f.device.State().fogEnd, 900);
}

TEST(Renderer, FrameClearsOnlyDepth)
{
    RenderFixture f(8, 8);
    Renderer& r = *f.renderer;
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), 0x1234);
    f.device.ClearDepth(7);
    int flips = 0;
    // Initialising again on the same device installs a flip callback, whose result EndRenderFrame
    // passes on.
    r.Initialise(&f.device, [&] {
        ++flips;
        return 42;
    });
    ASSERT_TRUE(r.BeginRenderFrame());
    // The depth was 7 and is now the farthest 16-bit value, while the old pixel stays in place.
    EXPECT_EQ(f.device.DepthRow(7)[7], 0xFFFF);
    EXPECT_EQ(f.target.Row(7)[7], 0x1234);
    EXPECT_EQ(r.EndRenderFrame(), 42);
    EXPECT_EQ(flips, 1);
    EXPECT_FALSE(r.DeviceSortsTranslucency());
}

TEST(Renderer, ScreenBoundsFollowDrawnVertices)
{
    RenderFixture f(200, 100);
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.ResetScreenBounds();
    r.SetBackFaceCulling(false);
    // At depth 10 the corner x = 5 lands at 100 + 100 * 0.5 = 150, and the corner z = 5 at 50 -
    // 100 * 0.5 = 0.
    r.DrawFlatTriangle(0, 0, 0, 5, 0, 0, 0, 0, 5);
    Rect b;
    r.TakeScreenBounds(b);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.right, 150);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.bottom, 50);
}
