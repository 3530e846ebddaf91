/*
 * Checks that an attached trace receives the model calls in order with their arguments, and that
 * forcing all faces overrides culling without losing the setting the caller asked for. The first
 * test attaches a log, makes one call after another and compares the records by index, so adding a
 * call in the middle shifts the later indices. The second counts the draw calls that reach the
 * fixture's recorder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/renderer_trace.h"
#include "render_fixture.h"

namespace {

// Records are copied, but the array pointers inside them still refer to the caller's data, so that
// data has to outlive the checks.
struct Log : RendererTrace {
    std::vector<TraceCall> calls;
    void Record(const TraceCall& call) override { calls.push_back(call); }
};

}  // namespace

TEST(RendererTrace, SeesEveryModelCallWithItsArguments)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    Log log;
    // Attached after LookAlongY, so the camera set-up leaves no records ahead of the first
    // expected one.
    r.SetTrace(&log);
    // Five points and five uv pairs, enough for a strip of three triangles (3 + 2 vertices).
    const float strip[15] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 2, 0, 0};
    const float uv[10] = {0, 0, 1, 0, 0, 1, 1, 1, 0.5f, 0.25f};

    r.SetBackFaceCulling(false);
    r.SetWindingSense(false);
    r.SetClip(true);
    r.SetTexture(nullptr);
    r.SetColour(0.25f, 0.5f, 0.75f);
    r.PushMatrix();
    r.TranslateYZ(2.0f, 3.0f);
    r.ScaleX(4.0f);
    // One call, two records: z and then x. The 19 traced calls therefore give 20 records.
    r.RotateZThenX(10.0f, 20.0f);
    r.Mirror(true, false, false);
    r.DrawTriangleStrip(true, 3, strip, uv);
    r.DrawTriangleFan(false, 3, strip, uv);
    r.DrawFlatTriangleStrip(false, 1, strip);
    r.DrawFlatTriangleFan(true, 1, strip);
    r.DrawTexturedTriangleFromArrays(strip, uv);
    r.DrawTexturedQuadFromArrays(strip, uv);
    r.DrawTexturedTriangle(0, 0, 0, 0.1f, 0.2f, 1, 0, 0, 0.3f, 0.4f, 0, 0, 1, 0.5f, 0.6f);
    r.DrawFlatQuad(0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1);
    r.PopMatrix();
    r.SetTrace(nullptr);
    r.PushMatrix();  // not seen
    r.PopMatrix();

    const std::vector<TraceOp> expected = {
        TraceOp::kBackFace,  TraceOp::kWindingSense,  TraceOp::kNearPlane, TraceOp::kTexture, TraceOp::kColour,
        TraceOp::kPush,      TraceOp::kTranslate,     TraceOp::kScale,     TraceOp::kRotateZ, TraceOp::kRotateX,
        TraceOp::kMirror,    TraceOp::kStrip,         TraceOp::kFan,       TraceOp::kFlatStrip, TraceOp::kFlatFan,
        TraceOp::kArrayTriangle, TraceOp::kArrayQuad, TraceOp::kTriangle,  TraceOp::kFlatQuad, TraceOp::kPop};
    // Stops the test on a wrong count, since the checks below index the log directly.
    ASSERT_EQ(log.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log.calls[i].op, expected[i]) << "call " << i;
    EXPECT_FALSE(log.calls[0].flag);
    EXPECT_TRUE(log.calls[2].flag);
    EXPECT_EQ(log.calls[3].picture, nullptr);
    EXPECT_EQ(log.calls[4].values[2], 0.75f);
    // The short forms are recorded as full ones: TranslateYZ has 0 for x, and ScaleX has 1 for y.
    EXPECT_EQ(log.calls[6].values[0], 0.0f);
    EXPECT_EQ(log.calls[6].values[2], 3.0f);
    EXPECT_EQ(log.calls[7].values[0], 4.0f);
    EXPECT_EQ(log.calls[7].values[1], 1.0f);
    EXPECT_EQ(log.calls[8].values[0], 10.0f);
    EXPECT_EQ(log.calls[10].values[0], 1.0f);
    EXPECT_EQ(log.calls[10].values[1], 0.0f);
    EXPECT_TRUE(log.calls[11].flag);
    EXPECT_EQ(log.calls[11].n, 3);
    // Compares addresses, not contents: the trace gets the caller's own array.
    EXPECT_EQ(log.calls[11].positions, strip);
    EXPECT_EQ(log.calls[11].uvs, uv);
    EXPECT_FALSE(log.calls[12].flag);
    EXPECT_EQ(log.calls[14].uvs, nullptr);
    EXPECT_EQ(log.calls[15].uvs, uv);
    // Each textured vertex takes five values, x y z u v, so index 4 is the first v and index 14
    // the third. Flat corners take three, which makes index 8 the z of the third corner.
    EXPECT_EQ(log.calls[17].values[4], 0.2f);
    EXPECT_EQ(log.calls[17].values[14], 0.6f);
    EXPECT_EQ(log.calls[18].values[8], 1.0f);
}

TEST(RendererTrace, ForcingAllFacesDrawsBackFacesAndKeepsTheRequestedState)
{
    RenderFixture f;
    Renderer& r = *f.renderer;
    f.LookAlongY();
    // Seen from -y: counter-clockwise on screen for one order, clockwise for the other.
    const float front[9] = {-1, 0, -1, -1, 0, 1, 1, 0, -1};
    // The same corners with the last two exchanged, which reverses the winding.
    const float back[9] = {-1, 0, -1, 1, 0, -1, -1, 0, 1};
    // Clears the recorder first, so the result counts this one triangle: 1 if drawn, 0 if culled.
    auto drawn = [&](const float* p) {
        f.recorder.calls.clear();
        r.DrawFlatTriangleFromArray(p);
        return f.recorder.calls.size();
    };
    r.SetBackFaceCulling(true);
    const size_t frontCount = drawn(front);
    const size_t backCount = drawn(back);
    ASSERT_NE(frontCount, backCount);  // exactly one side passes the test
    r.ForceAllFaces(true);
    EXPECT_EQ(drawn(front), 1u);
    EXPECT_EQ(drawn(back), 1u);
    r.SetBackFaceCulling(false);
    // While forcing is on, the request is only remembered: the getter reports true, yet the back
    // face is still drawn.
    r.SetBackFaceCulling(true);
    EXPECT_TRUE(r.BackFaceCulling());
    EXPECT_EQ(drawn(back), 1u);
    r.ForceAllFaces(false);
    EXPECT_EQ(drawn(front), frontCount);
    EXPECT_EQ(drawn(back), backCount);
    r.SetBackFaceCulling(false);
    // With culling not requested, switching the force on and off must not leave it enabled.
    r.ForceAllFaces(true);
    r.ForceAllFaces(false);
    EXPECT_FALSE(r.BackFaceCulling());
    EXPECT_EQ(drawn(back), 1u);
}
