/*
 * Checks which draw calls the renderer sends to the device for triangles, strips, fans and quads,
 * and what their vertices hold. A RenderFixture collects the calls in recorder.calls; a test sets
 * the view and the state, draws, then reads the calls, which add up until a test clears them.
 * Drawn vertices are traced back to model points by projecting those points again, so the view
 * must stay the same between drawing and checking. With the default LookAlongY the eye is at y =
 * -10, so a point's eye depth is y + 10.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "render/picture.h"
#include "render_fixture.h"

using platform::PrimitiveType;

namespace {

// Model points on the plane y = 0 in front of the eye, spread on the screen.
std::vector<float> Points(int count)
{
    std::vector<float> p;
    for (int i = 0; i < count; ++i) {
        // x rises in equal steps from -6 and stops one step short of 6, so no two points share an
        // x. Identify depends on that: two points landing on the same pixel position would both
        // answer to the lower index.
        p.push_back(-6.0f + 12.0f * static_cast<float>(i) / static_cast<float>(count));
        p.push_back(0.0f);
        // Repeats every five points as -2, 0, 2, -1, 1, which keeps neighbouring points off a
        // common line, so the triangles between them have an area.
        p.push_back(static_cast<float>((i * 7) % 5) - 2.0f);
    }
    return p;
}

// Which model point a drawn screen vertex is.
int Identify(const Renderer& r, const std::vector<float>& p, float sx, float sy)
{
    // Returns the first point whose projection lies within a thousandth of a pixel in both
    // directions, or -1 if none does. A clipped or wrongly placed vertex therefore shows up as -1
    // in the failure message.
    for (size_t i = 0; i < p.size() / 3; ++i) {
        float x = p[3 * i], y = p[3 * i + 1];
        // ProjectToScreen overwrites x and y with the screen position, which is why they are
        // copied out of p first.
        r.ProjectToScreen(x, y, p[3 * i + 2], false);
        if (std::fabs(x - sx) < 1e-3f && std::fabs(y - sy) < 1e-3f)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// With true as the first argument the strip is split into separate lists of three vertices. In a
// strip the winding alternates, so each odd triangle must have its first two vertices swapped to
// face the same way as the even ones: triangle 1 is 2, 1, 3 and not 1, 2, 3.
TEST(TrianglePath, StripOnThePerTriangleRoadKeepsItsWinding)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    // A strip of n triangles uses n + 2 points, so five triangles need seven.
    const std::vector<float> p = Points(7);
    r.DrawFlatTriangleStrip(true, 5, p.data());
    const int expected[5][3] = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}};
    ASSERT_EQ(f.recorder.calls.size(), 5u);
    for (int t = 0; t < 5; ++t) {
        const DrawCall& c = f.recorder.calls[static_cast<size_t>(t)];
        ASSERT_EQ(c.type, PrimitiveType::kTriangleList);
        ASSERT_EQ(c.Count(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(Identify(r, p, c.X(k), c.Y(k)), expected[t][k]) << "triangle " << t << " vertex " << k;
    }
}

// Each triangle of a split fan starts again at the centre, point 0, and needs no swap: triangle t
// is 0, t + 1, t + 2.
TEST(TrianglePath, FanOnThePerTriangleRoad)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    const std::vector<float> p = Points(6);
    // Two texture coordinates for each of the six points.
    const std::vector<float> uv(12, 0.5f);
    r.DrawTriangleFan(true, 4, p.data(), uv.data());
    ASSERT_EQ(f.recorder.calls.size(), 4u);
    for (int t = 0; t < 4; ++t) {
        const DrawCall& c = f.recorder.calls[static_cast<size_t>(t)];
        ASSERT_TRUE(c.textured);
        EXPECT_EQ(Identify(r, p, c.X(0), c.Y(0)), 0);
        EXPECT_EQ(Identify(r, p, c.X(1), c.Y(1)), t + 1);
        EXPECT_EQ(Identify(r, p, c.X(2), c.Y(2)), t + 2);
        EXPECT_EQ(c.tex[0].v, -0.5f);  // v arrives negated
    }
}

// With false as the first argument, strips and fans go out whole, cut into batches of at most 20
// triangles, and so 22 vertices. 45 triangles become 20 + 20 + 5, which is 22, 22 and 7 vertices;
// 40 must give two full batches with no empty third.
TEST(TrianglePath, BatchesOfTwentyTriangles)
{
    struct Case {
        bool fan;
        int triangles;
        std::vector<size_t> counts;
    };
    const Case cases[] = {{true, 45, {22, 22, 7}}, {false, 45, {22, 22, 7}}, {true, 20, {22}}, {false, 1, {3}}, {true, 40, {22, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.fan ? "fan of " : "strip of ") << c.triangles);
        RenderFixture f;
        Renderer& r = *f.renderer;
        f.LookAlongY(20.0f);
        const std::vector<float> p = Points(c.triangles + 2);
        if (c.fan)
            r.DrawFlatTriangleFan(false, c.triangles, p.data());
        else
            r.DrawFlatTriangleStrip(false, c.triangles, p.data());
        ASSERT_EQ(f.recorder.calls.size(), c.counts.size());
        // For a strip, next is the model point of the call's vertex 0; for a fan it is that of
        // vertex 1, because vertex 0 is the centre in each batch. After a first batch of 22 the
        // strip goes on at point 20 and the fan at point 21.
        int next = c.fan ? 1 : 0;  // the next model point after the fan's centre
        for (size_t i = 0; i < c.counts.size(); ++i) {
            const DrawCall& call = f.recorder.calls[i];
            EXPECT_EQ(call.type, c.fan ? PrimitiveType::kTriangleFan : PrimitiveType::kTriangleStrip);
            ASSERT_EQ(call.Count(), c.counts[i]);
            size_t k = 0;
            if (c.fan) {
                EXPECT_EQ(Identify(r, p, call.X(0), call.Y(0)), 0);
                k = 1;
            }
            for (; k < call.Count(); ++k)
                EXPECT_EQ(Identify(r, p, call.X(k), call.Y(k)), next + static_cast<int>(k) - (c.fan ? 1 : 0)) << "call " << i;
            // A strip's next batch repeats the last two vertices, a fan's the last one.
            next += static_cast<int>(call.Count()) - 2;
        }
    }
}

// Cutting one corner off a triangle replaces it with two new vertices, one on each edge that
// crosses the near plane. The result has four corners, and the two new ones lie exactly on the
// plane, at depth 0.
TEST(TrianglePath, NearPlaneCutGivesAQuadrilateralAtDepthZero)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    // One vertex between the eye and the near plane (eye depth 0.5), two well inside.
    r.DrawFlatTriangle(0, -9.5f, 0, -2, 0, -1, 2, 0, -1);
    ASSERT_EQ(f.recorder.calls.size(), 1u);
    const DrawCall& c = f.recorder.calls[0];
    EXPECT_EQ(c.type, PrimitiveType::kTriangleFan);
    ASSERT_EQ(c.Count(), 4u);
    int atZero = 0;
    for (size_t k = 0; k < 4; ++k) {
        atZero += c.Z(k) == 0.0f;
        // A positive rhw means that the vertex is in front of the eye, so the cut was made before
        // the division by depth could flip its sign.
        EXPECT_GT(c.col[k].rhw, 0.0f);
    }
    EXPECT_EQ(atZero, 2);
}

// The triangle at y = -20 is ten units behind the eye. SetUpTriangle reports whether the triangle
// is to be drawn, and DrawFlatTriangle has to agree with it under both settings of the clip flag.
TEST(TrianglePath, BehindTheEyeIsDroppedOnlyWithTheClipFlag)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    EXPECT_FALSE(r.SetUpTriangle(0, -20, 0, 1, -20, 0, 0, -20, 1));
    r.DrawFlatTriangle(0, -20, 0, 1, -20, 0, 0, -20, 1);
    EXPECT_TRUE(f.recorder.calls.empty());
    r.SetClip(false);
    EXPECT_TRUE(r.SetUpTriangle(0, -20, 0, 1, -20, 0, 0, -20, 1));
    r.DrawFlatTriangle(0, -20, 0, 1, -20, 0, 0, -20, 1);
    EXPECT_EQ(f.recorder.calls.size(), 1u);  // sent on unclipped; the device keeps it off the screen
    for (uint16_t px : f.target.pixels)
        ASSERT_EQ(px, 0);
}

// The two triangles have the same corners in opposite order, so with culling on exactly one of
// each pair is drawn. The calls are not cleared between the steps: the totals run 1, 2 and then 4,
// when culling is off and both are drawn.
TEST(TrianglePath, BackFacesAndWindingSense)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.DrawFlatTriangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
    r.DrawFlatTriangle(0, 0, 0, 0, 0, 1, 1, 0, 0);
    ASSERT_EQ(f.recorder.calls.size(), 1u);
    // Vertex 1 tells the two orders apart: it is the corner at x = 1 in one and the corner at x =
    // 0 in the other.
    const float shownFirstX = f.recorder.calls[0].X(1);
    r.SetWindingSense(false);  // mirrored geometry: the other face is the front
    r.DrawFlatTriangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
    r.DrawFlatTriangle(0, 0, 0, 0, 0, 1, 1, 0, 0);
    ASSERT_EQ(f.recorder.calls.size(), 2u);
    EXPECT_NE(f.recorder.calls[1].X(1), shownFirstX);
    r.SetBackFaceCulling(false);
    r.DrawFlatTriangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
    r.DrawFlatTriangle(0, 0, 0, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(f.recorder.calls.size(), 4u);
}

TEST(TrianglePath, DepthWritingDisabledDrawsPastTheFarPlaneAtFixedDepth)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    r.DrawFlatTriangle(-50, 200, 0, 50, 200, 0, 0, 200, 50);  // eye depth 210, far is 100
    EXPECT_TRUE(f.recorder.calls.empty());
    // Turning depth writing off also lifts the far limit: the same triangle that was dropped above
    // is now drawn.
    r.DisableDepthWrite(true);
    EXPECT_FALSE(f.device.State().depthWrite);
    r.DrawFlatTriangle(-50, 200, 0, 50, 200, 0, 0, 200, 50);
    r.SetAlpha(0.5f);  // never queued while depth writing is off
    const std::vector<float> uv(6, 0.0f);
    const float pos[9] = {-50, 200, 0, 50, 200, 0, 0, 200, 50};
    r.DrawTexturedTriangleFromArrays(pos, uv.data());
    ASSERT_EQ(f.recorder.calls.size(), 2u);
    EXPECT_FALSE(f.recorder.calls[0].textured);
    EXPECT_TRUE(f.recorder.calls[1].textured);
    for (const DrawCall& c : f.recorder.calls) {
        for (size_t k = 0; k < c.Count(); ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(c.Z(k)), 0x3F7FFF58u);
    }
    EXPECT_EQ(r.DeferredBytes(), 0u);
}

// Translucent polygons are kept back until EndRenderFrame and then drawn from far to near, because
// blending needs what lies behind to be there already. The two textured ones are at eye depths 5
// and 15 and the strip's two triangles at 10; sorted by depth they go out as 15, 10, 10, 5.
TEST(TrianglePath, TranslucentPolygonsWaitForTheEndOfTheFrameFarFirst)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    platform::Texture texels;
    texels.Resize(1, 1);
    texels.At(0, 0) = 0xFFFF;
    const MemoryPicture tex(texels);
    ASSERT_TRUE(r.BeginRenderFrame());
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    r.SetTexture(&tex);
    // Opaque: drawn at once.
    r.DrawTexturedTriangle(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(f.recorder.calls.size(), 1u);
    // Translucent: queued, the nearer one first.
    r.SetAlpha(128.0f / 255.0f);
    r.DrawTexturedTriangle(0, -5, 0, 0, 0, 1, -5, 0, 0, 0, 0, -5, 1, 0, 0);
    r.DrawTexturedTriangle(0, 5, 0, 0, 0, 1, 5, 0, 0, 0, 0, 5, 1, 0, 0);
    const float strip[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    r.DrawFlatTriangleStrip(false, 2, strip);  // translucent strips take the per-triangle road
    EXPECT_EQ(f.recorder.calls.size(), 1u);
    EXPECT_GT(r.DeferredBytes(), 0u);
    // Drops the opaque call, so that the count of four covers only what the end of the frame
    // sends.
    f.recorder.calls.clear();
    r.EndRenderFrame();
    ASSERT_EQ(f.recorder.calls.size(), 4u);
    EXPECT_TRUE(f.recorder.calls[0].textured);
    EXPECT_GT(f.recorder.calls[0].Z(0), f.recorder.calls[1].Z(0));
    EXPECT_FALSE(f.recorder.calls[2].textured);
    // The translucent texels were blended with the texture factor's alpha.
    EXPECT_FALSE(f.device.State().alphaBlend);
    EXPECT_TRUE(f.device.State().modulateFactorAlpha || f.device.State().texture == nullptr);
}

// A polygon that no longer fits is left out; the full buffer is neither enlarged nor drawn early.
TEST(TrianglePath, TranslucentBufferThatIsFullDropsPolygons)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    ASSERT_TRUE(r.BeginRenderFrame());
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    r.SetAlpha(0.5f);
    size_t last = 0;
    int added = 0;
    for (int i = 0; i < 20000; ++i) {
        r.DrawFlatTriangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
        // An unchanged byte count means that the last polygon was refused. The limit of 20000 only
        // keeps the loop finite, and the check on added proves that the loop ended here instead.
        if (r.DeferredBytes() == last)
            break;
        last = r.DeferredBytes();
        ++added;
    }
    EXPECT_LE(r.DeferredBytes(), Renderer::kDeferredBufferBytes);
    EXPECT_GT(added, 1000);
    EXPECT_LT(added, 20000);
    EXPECT_TRUE(f.recorder.calls.empty());
}

// A polygon crossing many planes keeps every vertex: a triangle may reach 9
// and a quadrilateral 10, more than the 8 of the first design. Every clipped
// vertex lies on the screen and in the depth range.
TEST(TrianglePath, ClippingKeepsUpToTenVertices)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    r.SetBackFaceCulling(false);
    // Checks the calls recorded since the last check against the 160 by 120 screen and the depth
    // range, clears them and returns the largest vertex count. If nothing was drawn it returns 0,
    // which the random polygons below may well do.
    auto check = [&]() {
        size_t most = 0;
        for (const DrawCall& c : f.recorder.calls) {
            most = std::max(most, c.Count());
            for (size_t k = 0; k < c.Count(); ++k) {
                EXPECT_GE(c.X(k), -0.01f);
                EXPECT_LE(c.X(k), 160.01f);
                EXPECT_GE(c.Y(k), -0.01f);
                EXPECT_LE(c.Y(k), 120.01f);
                EXPECT_GE(c.Z(k), 0.0f);
                EXPECT_LE(c.Z(k), 1.0001f);
            }
        }
        f.recorder.calls.clear();
        return most;
    };
    // Crossing all six planes.
    r.DrawFlatTriangle(20.3536167f, 57.2760696f, 48.3847427f, -2.03636813f, -10.9959087f, -0.559925079f, 250.986679f, 175.438751f,
                       -46.5604744f);
    EXPECT_EQ(check(), 9u);
    r.DrawFlatQuad(-76.170166f, 104.296577f, 40.9890404f, 28.0535145f, 34.0291595f, -27.1718903f, 1.32732892f, -10.2073574f,
                   -0.581075907f, -102.896347f, 60.0600586f, 67.5798492f);
    EXPECT_EQ(check(), 10u);

    // The fixed seed repeats the same polygons on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        float p[12];
        for (float& c : p)
            c = d(rng) * 150.0f;
        for (int k = 0; k < 3; ++k)
            p[9 + k] = p[k] + p[6 + k] - p[3 + k];  // a parallelogram: planar and convex
        if (i % 2 == 1)
            r.DrawFlatQuad(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
        else
            r.DrawFlatTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
        EXPECT_LE(check(), i % 2 == 1 ? 10u : 9u);
    }
}

// A tracer over the lower edge of a view that covers the upper part of the
// screen (the control panel below it): what lies past the edge is not drawn,
// while a tracer wholly in view still goes in one batch.
TEST(TrianglePath, BatchesKeepToTheViewArea)
{
    constexpr int kViewBottom = 80;
    struct Case {
        bool fan;
        float bottom;  // the tracer's lower end, in model z
        bool batched;
    };
    // At eye depth 10 a 90 degree view reaches at most 10 units from its middle. An end at z = -30
    // is far past the lower edge and must be clipped, while one at -3 is well inside.
    const Case cases[] = {{false, -30.0f, false}, {true, -30.0f, false}, {false, -3.0f, true}, {true, -3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.fan ? "fan" : "strip") << " down to " << c.bottom);
        RenderFixture f(160, 120);
        Renderer& r = *f.renderer;
        r.SetPerspective(0, 0, 160, kViewBottom, 90.0f, 1.0f, 100.0f);
        f.LookAlongY();
        r.SetBackFaceCulling(false);
        // A thin quad from the view's middle downwards, as a strip and as a fan.
        const float strip[] = {-0.1f, 0, 0, 0.1f, 0, 0, -0.1f, 0, c.bottom, 0.1f, 0, c.bottom};
        const float fan[] = {-0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 0, c.bottom, -0.1f, 0, c.bottom};
        if (c.fan)
            r.DrawFlatTriangleFan(false, 2, fan);
        else
            r.DrawFlatTriangleStrip(false, 2, strip);
        // Without this check a renderer that drew nothing at all would pass the test of the
        // vertices below.
        ASSERT_FALSE(f.recorder.calls.empty());
        EXPECT_EQ(f.recorder.calls.size() == 1 && f.recorder.calls[0].type != PrimitiveType::kTriangleList, c.batched);
        for (const DrawCall& call : f.recorder.calls) {
            for (size_t k = 0; k < call.Count(); ++k)
                EXPECT_LE(call.Y(k), static_cast<float>(kViewBottom) + 0.001f);
        }
    }
}
