#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/rect.h"
#include "render/picture.h"
#include "render_fixture.h"

namespace {

constexpr int kPickWidth = 160;
constexpr int kPickHeight = 120;

// A flat quad in world space and the pick group it is drawn in.
struct Object {
    int group;
    float corners[4][3];
};

struct Camera {
    float eye[3];
    float target[3];
};

struct PickResult {
    uint32_t found = 0;
    int picked = -1;  // index of the object whose hit byte was set
    bool hasPoint = false;
    float point[3] = {};
};

// Sets up the view as for a frame: in pick mode the perspective call does
// nothing and the camera goes onto the aimed pick view.
void DrawScene(Renderer& r, const Camera& c, const std::vector<Object>& objects, bool endGroups, int* picked)
{
    r.SetPerspective(0, 0, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    r.LookAt(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], 0, 0, 1);
    r.SetBackFaceCulling(false);
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto& q = objects[i].corners;
        r.ClearObjectHit();
        r.DrawFlatQuad(q[0][0], q[0][1], q[0][2], q[1][0], q[1][1], q[1][2], q[2][0], q[2][1], q[2][2], q[3][0], q[3][1], q[3][2]);
        if (picked && r.ObjectHit())
            *picked = static_cast<int>(i);
        if (endGroups && (i + 1 == objects.size() || objects[i + 1].group != objects[i].group))
            r.EndPickGroup();
    }
}

// The battlefield view's order of calls for one pick.
PickResult Pick(Renderer& r, int mouseX, int mouseY, const Camera& c, const std::vector<Object>& objects, bool endGroups = true)
{
    PickResult result;
    r.PushMatrix();
    r.BeginPicking(mouseX, mouseY, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    DrawScene(r, c, objects, endGroups, nullptr);
    r.ReadPickResult();
    result.found = r.FoundIdentifier();
    DrawScene(r, c, objects, endGroups, &result.picked);
    r.EndPicking();
    r.SetPerspective(0, 0, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    r.PopMatrix();
    result.hasPoint = r.GetPickPoint(result.point[0], result.point[1], result.point[2]);
    return result;
}

// A wall facing the eye at y, spanning x0..x1 and z0..z1.
Object Wall(int group, float y, float x0, float x1, float z0, float z1)
{
    return {group, {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}}};
}

const Camera kAlongY{{0, -10, 0}, {0, 0, 0}};

}  // namespace

TEST(Picking, PickAtTheCentreIsNotAimed)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    r.BeginPicking(kPickWidth / 2, kPickHeight / 2, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    EXPECT_EQ(r.PickAimX(), 0.0f);
    EXPECT_EQ(r.PickAimY(), 0.0f);
    EXPECT_EQ(r.PickMode(), 1);
    r.EndPicking();
    EXPECT_EQ(r.PickMode(), 0);
}

// A unit drawn in an earlier group wins over the ground of a later one, even
// where the ground is nearer; within one group the nearest pixel wins.
TEST(Picking, EarlierGroupsWinOverNearerLaterOnes)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    // Both cover part of the 7 by 7 pixels round the centre: the unit far and
    // left of it, the ground near and right of it.
    auto unit = [](int group) { return Wall(group, 5.0f, -5.0f, -0.2f, -5.0f, 5.0f); };
    auto ground = [](int group) { return Wall(group, 0.0f, 0.2f, 5.0f, -5.0f, 5.0f); };
    struct Case {
        const char* name;
        std::vector<Object> objects;
        bool endGroups;
        int expected;
    };
    const Case cases[] = {
        {"unit first, groups", {unit(0), ground(1)}, true, 0},
        {"unit first, one group", {unit(0), ground(0)}, true, 1},
        {"unit first, no group ended", {unit(0), ground(1)}, false, 1},
        {"ground first, groups", {ground(0), unit(1)}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Object>& objects = c.objects;
        const PickResult p = Pick(r, kPickWidth / 2, kPickHeight / 2, kAlongY, objects, c.endGroups);
        EXPECT_EQ(p.found, static_cast<uint32_t>(c.expected) + 1);  // each quad is one polygon
        EXPECT_EQ(p.picked, c.expected);
        ASSERT_TRUE(p.hasPoint);
        EXPECT_NEAR(p.point[1], objects[static_cast<size_t>(c.expected)].corners[0][1], 1e-3f);
    }
}

// The pick view is aimed through the mouse point: the located point lies on
// the picked polygon and projects back onto the mouse in the normal view.
TEST(Picking, HitPointLiesUnderTheMouse)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    const Camera slanted{{3, -20, 12}, {0, 0, 0}};
    const std::vector<Object> ground{{0, {{-60, -60, 0}, {60, -60, 0}, {60, 60, 0}, {-60, 60, 0}}}};
    const int mice[][2] = {{80, 60}, {20, 100}, {150, 90}, {40, 75}, {130, 119}, {0, 64}, {159, 70}, {81, 61}};
    for (const auto& m : mice) {
        SCOPED_TRACE(testing::Message() << m[0] << "," << m[1]);
        const PickResult p = Pick(r, m[0], m[1], slanted, ground);
        EXPECT_EQ(p.found, 1u);
        EXPECT_EQ(p.picked, 0);
        ASSERT_TRUE(p.hasPoint);
        EXPECT_NEAR(p.point[2], 0.0f, 1e-3f);
        r.LookAt(slanted.eye[0], slanted.eye[1], slanted.eye[2], 0, 0, 0, 0, 0, 1);
        float x = p.point[0], y = p.point[1];
        r.ProjectToScreen(x, y, p.point[2], false);
        EXPECT_NEAR(x, static_cast<float>(m[0]), 0.02f);
        EXPECT_NEAR(y, static_cast<float>(m[1]), 0.02f);
        r.LoadIdentity();
    }
}

TEST(Picking, NothingUnderTheMouse)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    const std::vector<Object> wall{Wall(0, 0.0f, -2.0f, 2.0f, -2.0f, 2.0f)};
    ASSERT_TRUE(Pick(r, 80, 60, kAlongY, wall).hasPoint);
    // The old point goes with the next pick.
    const PickResult p = Pick(r, 5, 5, kAlongY, wall);
    EXPECT_EQ(p.found, 0u);
    EXPECT_EQ(p.picked, -1);
    EXPECT_FALSE(p.hasPoint);
}

// The pick passes leave the screen and the drawing state alone.
TEST(Picking, PassesDrawNothingOnTheScreen)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    r.SetColour(0.2f, 0.4f, 0.6f);
    const uint32_t colour = r.Colour();
    const platform::Surface16 before = f.target;
    r.PushMatrix();
    r.BeginPicking(80, 60, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    r.SetColour(1, 0, 0);
    r.SetAlpha(0.5f);
    platform::Texture texels;
    texels.Resize(1, 1);
    const MemoryPicture tex(texels);
    r.SetTexture(&tex);
    r.FillScreenRect(Rect{0, 0, 50, 50}, 0xFFFF);
    r.FrameScreenRect(Rect{0, 0, 50, 50}, 0xFFFF);
    r.DrawScreenLine(0, 0, 100, 100, 0xFFFF, 3);
    DrawScene(r, kAlongY, {Wall(0, 0.0f, -2.0f, 2.0f, -2.0f, 2.0f)}, true, nullptr);
    r.ReadPickResult();
    DrawScene(r, kAlongY, {Wall(0, 0.0f, -2.0f, 2.0f, -2.0f, 2.0f)}, true, nullptr);
    r.EndPicking();
    r.PopMatrix();
    EXPECT_TRUE(f.recorder.calls.empty());
    EXPECT_EQ(f.target.pixels, before.pixels);
    EXPECT_EQ(r.Colour(), colour);
    EXPECT_EQ(r.BoundPicture(), nullptr);
}

// The plane meets the view axis where the polygon's first three corners say;
// when clipping has left those three on one line the other corners are used,
// and a polygon seen edge-on gives the object but no point.
TEST(Picking, LocatingSurvivesDegeneratePolygons)
{
    struct Case {
        const char* name;
        float p[4][3];
        int count;
        bool hasPoint;
        float y;
    };
    const Case cases[] = {
        {"plain", {{-1, 5, 0}, {1, 5, -1}, {0, 5, 1}}, 3, true, 5.0f},
        {"slanted", {{-1, 4, -1}, {1, 6, -1}, {1, 6, 1}}, 3, true, 5.0f},
        {"first three in a line", {{-1, 5, 0}, {0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, 4, true, 5.0f},
        {"edge-on", {{0, 5, 0}, {0, 6, 1}, {0, 7, -1}}, 3, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderFixture f(100, 100);
        Renderer& r = *f.renderer;
        f.LookAlongY();
        ASSERT_NEAR(r.ScaleX(), 1.0f, 1e-6f);
        ASSERT_NEAR(r.ScaleY(), 1.0f, 1e-6f);
        // With both scales 1 the set-up polygon reads as a scaled one.
        const auto& p = c.p;
        if (c.count == 3)
            ASSERT_TRUE(r.SetUpTriangle(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]));
        else
            ASSERT_TRUE(r.SetUpQuad(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2], p[3][0], p[3][1],
                                    p[3][2]));
        r.LocatePickHit();
        EXPECT_TRUE(r.ObjectHit());
        float x = 0, y = 0, z = 0;
        EXPECT_EQ(r.GetPickPoint(x, y, z), c.hasPoint);
        if (c.hasPoint) {
            EXPECT_NEAR(x, 0.0f, 1e-4f);
            EXPECT_NEAR(y, c.y, 1e-4f);
            EXPECT_NEAR(z, 0.0f, 1e-4f);
        }
    }
}

TEST(Picking, GroupTableDoesNotOverflow)
{
    RenderFixture f(kPickWidth, kPickHeight);
    Renderer& r = *f.renderer;
    r.BeginPicking(80, 60, kPickWidth, kPickHeight, 90.0f, 1.0f, 100.0f);
    for (int i = 0; i < 150; ++i)
        r.EndPickGroup();
    EXPECT_EQ(r.PickGroupCount(), Renderer::kMaxPickGroups);
    r.ReadPickResult();
    EXPECT_EQ(r.FoundIdentifier(), 0u);
    r.EndPicking();
}
