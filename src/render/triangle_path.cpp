// The two roads of a primitive: per triangle (facing, rejection, clipping,
// then drawn, queued or picked) and in batches (models wholly in view).
#include <algorithm>

#include "render/renderer.h"

namespace {

// Places in the six floats of a polygon vertex. ClipTriangle interpolates the first four for a
// coloured polygon, so kU and kV must stay last.
enum Field { kX, kY, kZ, kW, kU, kV };

}  // namespace

// The third result of Transform is stored as w. The kZ place keeps an old value until
// DrawClippedTriangle works it out from w.
void Renderer::PrepareVertex(int i, const float* p)
{
    float c[3];
    Transform(p[0], p[1], p[2], c);
    polygon_.v[i][kX] = c[0];
    polygon_.v[i][kY] = c[1];
    polygon_.v[i][kW] = c[2];
}

// False means that clipping is on and all three corners have a negative w, so there is nothing to
// draw; one corner at zero or above keeps the triangle. A textured caller fills in kU and kV
// afterwards, before DrawClippedTriangle.
bool Renderer::SetUpTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    for (int i = 0; i < 3; ++i)
        PrepareVertex(i, p[i]);
    polygon_.count = 3;
    return !(clip_ && polygon_.v[0][kW] < 0.0f && polygon_.v[1][kW] < 0.0f && polygon_.v[2][kW] < 0.0f);
}

// The quad stays one polygon of four corners, given in order round its edge. It therefore has one
// facing test, one pick number and one place in the translucency queue.
bool Renderer::SetUpQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                         float z3)
{
    const float p[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    for (int i = 0; i < 4; ++i)
        PrepareVertex(i, p[i]);
    polygon_.count = 4;
    return !(clip_ && polygon_.v[0][kW] < 0.0f && polygon_.v[1][kW] < 0.0f && polygon_.v[2][kW] < 0.0f && polygon_.v[3][kW] < 0.0f);
}

// Takes the polygon left in polygon_ by SetUpTriangle or SetUpQuad and changes it in place, so it
// must be set up again before another call. Facing comes first because it needs neither the
// scaling nor the clipping.
void Renderer::DrawClippedTriangle()
{
    float(*v)[6] = polygon_.v;
    const int n0 = polygon_.count;

    if (backFaceTest_) {
        const float x0 = v[0][kX], y0 = v[0][kY], w0 = v[0][kW];
        const float x1 = v[1][kX], y1 = v[1][kY], w1 = v[1][kW];
        const float x2 = v[2][kX], y2 = v[2][kY], w2 = v[2][kW];
        // This is the determinant of the first three corners as (x, y, w), so it needs no divide
        // and also holds for corners behind the eye. Corners (0,0,1), (1,0,1) and (0,1,1) give d =
        // 1, which is dropped when windingSense_ is set. An edge-on polygon gives 0 and is dropped
        // under either sense. A quad is judged by its first three corners.
        const float d = y0 * ((x2 - x1) * (w1 - w0) - (x1 - x0) * (w2 - w1)) + x0 * ((w2 - w1) * (y1 - y0) - (y2 - y1) * (w1 - w0)) +
                        w0 * ((x1 - x0) * (y2 - y1) - (x2 - x1) * (y1 - y0));
        if (windingSense_ ? d >= 0.0f : d <= 0.0f)
            return;
    }

    // After this step the view is -w < x < w, -w < y < w and 0 < z < w, the form that the tests
    // below and the planes of ClipTriangle expect.
    for (int i = 0; i < n0; ++i) {
        v[i][kX] *= sx_;
        v[i][kY] *= sy_;
        v[i][kZ] = v[i][kW] * fz_ + fo_;
    }

    // A polygon is rejected when all its corners are outside the same plane: with w = 2 and x = -3
    // at each corner, allLeft holds. Corners outside different planes prove nothing, and such a
    // polygon goes on to ClipTriangle. With depthWriteDisabled_ the far plane counts neither for
    // rejection nor for being inside.
    if (clip_) {
        bool allNear = true, allLeft = true, allRight = true, allBelow = true, allAbove = true, allFar = true, allInside = true;
        for (int i = 0; i < n0; ++i) {
            const float x = v[i][kX], y = v[i][kY], z = v[i][kZ], w = v[i][kW];
            allNear = allNear && z <= 0.0f;
            allLeft = allLeft && x <= -w;
            allRight = allRight && x >= w;
            allBelow = allBelow && y <= -w;
            allAbove = allAbove && y >= w;
            allFar = allFar && z >= w;
            allInside = allInside && -w < x && x < w && -w < y && y < w && z > 0.0f && (z < w || depthWriteDisabled_);
        }
        if (allNear || allLeft || allRight || allBelow || allAbove || (allFar && !depthWriteDisabled_))
            return;
        if (!allInside && !ClipTriangle())
            return;
    }

    // Read again, since clipping may have changed the count. `v` still holds good because
    // ClipTriangle leaves its result in polygon_.
    const int n = polygon_.count;
    const platform::PrimitiveType type = n == 3 ? platform::PrimitiveType::kTriangleList : platform::PrimitiveType::kTriangleFan;
    // The perspective divide and the move to pixels. With x = 1, w = 2 and both halfWidth_ and
    // centreX_ at 320, sx is 0.5 * 320 + 320 = 480. Screen y grows downwards, hence the
    // subtraction.
    auto screen = [&](int i, float& sx, float& sy, float& depth, float& rhw) {
        rhw = 1.0f / v[i][kW];
        sx = rhw * v[i][kX] * halfWidth_ + centreX_;
        sy = centreY_ - rhw * v[i][kY] * halfHeight_;
        depth = rhw * v[i][kZ];
    };

    // First picking pass: the polygon is drawn in a colour that is its own number, under an alpha
    // of 255, so that a pixel read back names the polygon.
    if (pickMode_ == 1) {
        for (int i = 0; i < n; ++i) {
            ColouredScreenVertex& o = coloured_[i];
            screen(i, o.x, o.y, o.z, o.rhw);
            if (depthWriteDisabled_)
                o.z = fixedPickDepth_;
            // The bounds must be widened before the clamp below, which would squeeze them into the
            // pick area.
            if (trackBounds_)
                WidenBounds(o.x, o.y);
            o.x = std::clamp(o.x, 0.0f, 6.99f);
            o.y = std::clamp(o.y, 0.0f, 6.99f);
            o.colour = pickCounter_ | 0xFF000000u;
        }
        ++pickCounter_;
        pickDevice_.Draw(type, coloured_, n);
        return;
    }
    // Second picking pass: nothing is drawn, and the polygons are counted again until the number
    // found comes up. Both passes must step pickCounter_ for the same polygons, so a rejection
    // added for one pass alone would point LocatePickHit at the wrong one.
    if (pickMode_ == 2) {
        if (pickCounter_ == foundIdentifier_)
            LocatePickHit();
        ++pickCounter_;
        return;
    }

    if (texturedDrawing_) {
        for (int i = 0; i < n; ++i) {
            TexturedScreenVertex& o = textured_[i];
            screen(i, o.x, o.y, o.z, o.rhw);
            if (depthWriteDisabled_)
                o.z = fixedDepth_;
            o.u = v[i][kU];
            o.v = -v[i][kV];
            if (trackBounds_)
                WidenBounds(o.x, o.y);
        }
        // With depthWriteDisabled_ all corners share fixedDepth_, which says nothing about
        // distance, so the polygon is drawn in call order and bypasses the translucency queue even
        // when it is translucent.
        if (depthWriteDisabled_)
            DrawAtOnce(n, textured_);
        else if (n == 3)
            SubmitTexturedTriangle();
        else
            SubmitTexturedPolygon(n, type, textured_);
    } else {
        for (int i = 0; i < n; ++i) {
            ColouredScreenVertex& o = coloured_[i];
            screen(i, o.x, o.y, o.z, o.rhw);
            if (depthWriteDisabled_)
                o.z = fixedDepth_;
            o.colour = colour_;
            if (trackBounds_)
                WidenBounds(o.x, o.y);
        }
        if (depthWriteDisabled_)
            DrawAtOnce(n, coloured_);
        else if (n == 3)
            SubmitColouredTriangle();
        else
            SubmitColouredPolygon(n, type, coloured_);
    }
}

// Cuts polygon_ by one plane after another, the output of each being the input of the next, and
// leaves the result in polygon_. It works before the divide by w. False means that nothing is left
// to draw or that the result would not fit kCapacity.
bool Renderer::ClipTriangle()
{
    // `t` gives how far along the edge from s to e the plane is met, and `pin` then puts the new
    // corner exactly on the plane, free of rounding.
    struct Plane {
        bool (*inside)(const float*);
        float (*t)(const float*, const float*);
        void (*pin)(float*);
    };
    // Near plane with s at z = 3 and e at z = -1: t = 3 / (3 + 1) = 0.75. The divisor is not zero,
    // because `t` is called only for an edge with one end on each side.
    static const Plane kPlanes[6] = {
        // near
        {[](const float* p) { return p[kZ] > 0.0f; }, [](const float* s, const float* e) { return s[kZ] / (s[kZ] - e[kZ]); },
         [](float* p) { p[kZ] = 0.0f; }},
        // left
        {[](const float* p) { return -p[kW] < p[kX]; },
         [](const float* s, const float* e) { return (s[kX] + s[kW]) / ((s[kX] + s[kW]) - (e[kX] + e[kW])); },
         [](float* p) { p[kX] = -p[kW]; }},
        // right
        {[](const float* p) { return p[kX] < p[kW]; },
         [](const float* s, const float* e) { return (s[kX] - s[kW]) / ((s[kX] - s[kW]) - (e[kX] - e[kW])); },
         [](float* p) { p[kX] = p[kW]; }},
        // bottom
        {[](const float* p) { return -p[kW] < p[kY]; },
         [](const float* s, const float* e) { return (s[kY] + s[kW]) / ((s[kY] + s[kW]) - (e[kY] + e[kW])); },
         [](float* p) { p[kY] = -p[kW]; }},
        // top
        {[](const float* p) { return p[kY] < p[kW]; },
         [](const float* s, const float* e) { return (s[kY] - s[kW]) / ((s[kY] - s[kW]) - (e[kY] - e[kW])); },
         [](float* p) { p[kY] = p[kW]; }},
        // far
        {[](const float* p) { return p[kZ] <= p[kW]; },
         [](const float* s, const float* e) { return (s[kZ] - s[kW]) / ((s[kZ] - s[kW]) - (e[kZ] - e[kW])); },
         [](float* p) { p[kZ] = p[kW]; }},
    };
    const int fields = texturedDrawing_ ? 6 : 4;
    // Five planes leave out the far one, so it must stay last in the table.
    const int planes = depthWriteDisabled_ ? 5 : 6;
    ClipPolygon* in = &polygon_;
    ClipPolygon* out = &scratch_;
    for (int p = 0; p < planes; ++p) {
        const Plane& plane = kPlanes[p];
        const int n = in->count;
        bool inside[ClipPolygon::kCapacity];
        int insideCount = 0;
        for (int i = 0; i < n; ++i) {
            inside[i] = plane.inside(in->v[i]);
            insideCount += inside[i];
        }
        // Nothing to cut: the buffers are not swapped, and the same input goes on to the next
        // plane.
        if (insideCount == n)
            continue;
        if (insideCount == 0)
            return false;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            // Starts with the edge from the last corner to the first, so the closing edge is cut
            // too.
            const int si = i == 0 ? n - 1 : i - 1;
            const float* s = in->v[si];
            const float* e = in->v[i];
            // The crossing point is added before the end corner, which keeps the corners in order
            // round the polygon. A triangle with one corner outside becomes two kept corners and
            // two crossings, four in all. A convex polygon gains at most one corner per plane, so
            // six planes can take a triangle to nine.
            if (inside[si] != inside[i]) {
                if (m >= ClipPolygon::kCapacity)
                    return false;
                const float t = plane.t(s, e);
                float* r = out->v[m++];
                for (int k = 0; k < fields; ++k)
                    r[k] = s[k] + t * (e[k] - s[k]);
                plane.pin(r);
            }
            if (inside[i]) {
                if (m >= ClipPolygon::kCapacity)
                    return false;
                std::copy(e, e + 6, out->v[m++]);
            }
        }
        out->count = m;
        std::swap(in, out);
    }
    if (in->count < 3)
        return false;
    // Interpolation at a later plane can move x or y slightly past an edge that was pinned
    // earlier; this brings them back inside the view.
    for (int i = 0; i < in->count; ++i) {
        float* p = in->v[i];
        p[kX] = std::clamp(p[kX], -p[kW], p[kW]);
        p[kY] = std::clamp(p[kY], -p[kW], p[kW]);
    }
    // The result is in scratch_ after an odd number of swaps, while DrawClippedTriangle reads
    // polygon_.
    if (in != &polygon_)
        polygon_ = *in;
    return true;
}

// More than three corners are drawn as a fan round the first one, which fits because a clipped
// triangle stays convex.
void Renderer::DrawAtOnce(int count, const ColouredScreenVertex* vertices)
{
    if (device_)
        device_->Draw(count == 3 ? platform::PrimitiveType::kTriangleList : platform::PrimitiveType::kTriangleFan, vertices, count);
}

void Renderer::DrawAtOnce(int count, const TexturedScreenVertex* vertices)
{
    if (device_)
        device_->Draw(count == 3 ? platform::PrimitiveType::kTriangleList : platform::PrimitiveType::kTriangleFan, vertices, count);
}

void Renderer::SubmitColouredTriangle() { SubmitColouredPolygon(3, platform::PrimitiveType::kTriangleList, coloured_); }

// The primitive type is not used, as DrawAtOnce finds it from the count. Queued polygons wait for
// DrawTranslucentQueue; a device that sorts translucency itself gets them straight away.
void Renderer::SubmitColouredPolygon(int count, platform::PrimitiveType, const ColouredScreenVertex* vertices)
{
    if (!deviceSortsTranslucency_ && IsTranslucent())
        Defer(count, false, vertices);
    else
        DrawAtOnce(count, vertices);
}

void Renderer::SubmitTexturedTriangle() { SubmitTexturedPolygon(3, platform::PrimitiveType::kTriangleList, textured_); }

// Defer notes boundPicture_ and the alpha of colour_ at this moment, so both must be set before
// the drawing call.
void Renderer::SubmitTexturedPolygon(int count, platform::PrimitiveType, const TexturedScreenVertex* vertices)
{
    if (!deviceSortsTranslucency_ && IsTranslucent())
        Defer(count, true, vertices);
    else
        DrawAtOnce(count, vertices);
}

// ---- Entry points ----

void Renderer::DrawStripOrFan(bool fan, bool textured, bool force, int n, const float* positions, const float* uvs)
{
    // `n` counts triangles, not vertices: `positions` holds n + 2 points of three floats and `uvs`
    // n + 2 pairs.
    if (n <= 0 || !positions || (textured && !uvs))
        return;
    texturedDrawing_ = textured;
    // Picking needs a number per triangle and the queue a depth per triangle, so both take the
    // single road, as does a primitive that needs clipping. WhollyInView comes last because it
    // transforms all the vertices.
    if (force || pickMode_ != 0 || (IsTranslucent() && !deviceSortsTranslucency_) ||
        !WhollyInView(n + 2, positions)) {
        for (int i = 0; i < n; ++i) {
            int a, b, c;
            if (fan) {
                a = 0;
                b = i + 1;
                c = i + 2;
            } else if (i % 2 == 0) {
                a = i;
                b = i + 1;
                c = i + 2;
            } else {
                // Odd triangles of a strip swap their first two corners to keep the winding for
                // the facing test: triangle 0 is 0, 1, 2 and triangle 1 is 2, 1, 3.
                a = i + 1;
                b = i;
                c = i + 2;
            }
            const float* pa = positions + 3 * a;
            const float* pb = positions + 3 * b;
            const float* pc = positions + 3 * c;
            if (!SetUpTriangle(pa[0], pa[1], pa[2], pb[0], pb[1], pb[2], pc[0], pc[1], pc[2]))
                continue;
            if (textured) {
                const int idx[3] = {a, b, c};
                for (int k = 0; k < 3; ++k) {
                    polygon_.v[k][kU] = uvs[2 * idx[k]];
                    polygon_.v[k][kV] = uvs[2 * idx[k] + 1];
                }
            }
            DrawClippedTriangle();
        }
    } else {
        DrawBatches(fan, textured, n, positions, uvs);
    }
    // The flat triangle and quad calls do not set this flag themselves; left on, it would make
    // them draw with stale texture coordinates.
    texturedDrawing_ = false;
}

// The batches go to the device unclipped, and the device keeps only to its
// target: a primitive reaching past the view (onto the control panel below
// it, say) takes the clipped road.
bool Renderer::WhollyInView(int count, const float* positions)
{
    if (!clip_)
        return true;
    for (int i = 0; i < count; ++i) {
        const float* p = positions + 3 * i;
        float c[3];
        Transform(p[0], p[1], p[2], c);
        const float w = c[2];
        const float x = c[0] * sx_;
        const float y = c[1] * sy_;
        const float z = w * fz_ + fo_;
        // The same limits as allInside in DrawClippedTriangle, and the two must agree. Written as
        // a negated test, it also sends a vertex that is not a number to the clipped road. With
        // clip_ on, a vertex that passes has w above zero, which the divide in DrawBatches needs.
        if (!(-w < x && x < w && -w < y && y < w && z > 0.0f && (z < w || depthWriteDisabled_)))
            return false;
    }
    return true;
}

// A batch of b triangles takes b + 2 vertices, so both batch arrays must hold kBatchTriangles + 2.
// The facing test of DrawClippedTriangle is not made here.
void Renderer::DrawBatches(bool fan, bool textured, int n, const float* positions, const float* uvs)
{
    auto convert = [&](int slot, int index) {
        const float* p = positions + 3 * index;
        float c[3];
        Transform(p[0], p[1], p[2], c);
        const float w = c[2];
        const float rhw = 1.0f / w;
        const float x = c[0] * rhw * sx_ * halfWidth_ + centreX_;
        const float y = centreY_ - c[1] * rhw * sy_ * halfHeight_;
        const float z = rhw * (w * fz_ + fo_);
        if (textured)
            batch_[slot] = {x, y, z, rhw, uvs[2 * index], -uvs[2 * index + 1]};
        else
            batchColoured_[slot] = {x, y, z, rhw, colour_};
        if (trackBounds_)
            WidenBounds(x, y);
    };
    const platform::PrimitiveType type = fan ? platform::PrimitiveType::kTriangleFan : platform::PrimitiveType::kTriangleStrip;
    int remaining = n;
    int start = fan ? 1 : 0;  // first vertex of the batch after the fan's centre
    while (remaining > 0) {
        const int b = std::min(remaining, kBatchTriangles);
        int slot = 0;
        if (fan) {
            // Each batch of a fan repeats the centre and the last rim vertex of the batch before.
            // With batches of 4, six triangles go as 0, 1 to 5 and then 0, 5 to 7.
            convert(slot++, 0);
            for (int i = 0; i <= b; ++i)
                convert(slot++, start + i);
        } else {
            // The next batch starts b vertices on and so repeats two of them. kBatchTriangles must
            // be even: after an odd number, the next batch would begin on an odd triangle with its
            // winding reversed.
            for (int i = 0; i < b + 2; ++i)
                convert(slot++, start + i);
        }
        if (device_) {
            if (textured)
                device_->Draw(type, batch_, b + 2);
            else
                device_->Draw(type, batchColoured_, b + 2);
        }
        remaining -= b;
        start += b;
    }
}

// `force` sends the strip down the per-triangle road even when it is wholly in view.
void Renderer::DrawTriangleStrip(bool force, int n, const float* positions, const float* uvs)
{
    if (trace_)
        Trace(TraceOp::kStrip, force, n, nullptr, 0, positions, uvs);
    DrawStripOrFan(false, true, force, n, positions, uvs);
}

void Renderer::DrawTriangleFan(bool force, int n, const float* positions, const float* uvs)
{
    if (trace_)
        Trace(TraceOp::kFan, force, n, nullptr, 0, positions, uvs);
    DrawStripOrFan(true, true, force, n, positions, uvs);
}

void Renderer::DrawFlatTriangleStrip(bool force, int n, const float* positions)
{
    if (trace_)
        Trace(TraceOp::kFlatStrip, force, n, nullptr, 0, positions);
    DrawStripOrFan(false, false, force, n, positions, nullptr);
}

void Renderer::DrawFlatTriangleFan(bool force, int n, const float* positions)
{
    if (trace_)
        Trace(TraceOp::kFlatFan, force, n, nullptr, 0, positions);
    DrawStripOrFan(true, false, force, n, positions, nullptr);
}

void Renderer::DrawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1, float v1,
                                    float x2, float y2, float z2, float u2, float v2)
{
    if (trace_) {
        const float v[15] = {x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2};
        Trace(TraceOp::kTriangle, false, 1, v, 15);
    }
    // Set before DrawClippedTriangle, as ClipTriangle interpolates u and v, and the textured
    // vertices are chosen, by this flag.
    texturedDrawing_ = true;
    if (SetUpTriangle(x0, y0, z0, x1, y1, z1, x2, y2, z2)) {
        const float uv[3][2] = {{u0, v0}, {u1, v1}, {u2, v2}};
        for (int k = 0; k < 3; ++k) {
            polygon_.v[k][kU] = uv[k][0];
            polygon_.v[k][kV] = uv[k][1];
        }
        DrawClippedTriangle();
    }
    texturedDrawing_ = false;
}

void Renderer::DrawTexturedTriangleFromArrays(const float* p, const float* uv)
{
    // Traced as what the caller passed, not as the explicit face it becomes.
    RendererTrace* const trace = trace_;
    if (trace)
        Trace(TraceOp::kArrayTriangle, false, 1, nullptr, 0, p, uv);
    // Switched off so that the inner call is not traced a second time, then put back.
    trace_ = nullptr;
    DrawTexturedTriangle(p[0], p[1], p[2], uv[0], uv[1], p[3], p[4], p[5], uv[2], uv[3], p[6], p[7], p[8], uv[4], uv[5]);
    trace_ = trace;
}

void Renderer::DrawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1, float v1,
                                float x2, float y2, float z2, float u2, float v2, float x3, float y3, float z3, float u3, float v3)
{
    if (trace_) {
        const float v[20] = {x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2, x3, y3, z3, u3, v3};
        Trace(TraceOp::kQuad, false, 2, v, 20);
    }
    texturedDrawing_ = true;
    if (SetUpQuad(x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3)) {
        const float uv[4][2] = {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}};
        for (int k = 0; k < 4; ++k) {
            polygon_.v[k][kU] = uv[k][0];
            polygon_.v[k][kV] = uv[k][1];
        }
        DrawClippedTriangle();
    }
    texturedDrawing_ = false;
}

// Expects 12 floats in `p` and 8 in `uv`, corner by corner in order round the quad.
void Renderer::DrawTexturedQuadFromArrays(const float* p, const float* uv)
{
    RendererTrace* const trace = trace_;
    if (trace)
        Trace(TraceOp::kArrayQuad, false, 2, nullptr, 0, p, uv);
    trace_ = nullptr;
    DrawTexturedQuad(p[0], p[1], p[2], uv[0], uv[1], p[3], p[4], p[5], uv[2], uv[3], p[6], p[7], p[8], uv[4], uv[5], p[9], p[10], p[11],
                     uv[6], uv[7]);
    trace_ = trace;
}

void Renderer::DrawFlatTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
{
    if (trace_) {
        const float v[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
        Trace(TraceOp::kFlatTriangle, false, 1, v, 9);
    }
    // Drawn in colour_, with texturedDrawing_ left false by the textured calls.
    if (SetUpTriangle(x0, y0, z0, x1, y1, z1, x2, y2, z2))
        DrawClippedTriangle();
}

// Unlike the textured array calls, this one is traced as the explicit triangle it turns into.
void Renderer::DrawFlatTriangleFromArray(const float* p)
{
    DrawFlatTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
}

void Renderer::DrawFlatQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                            float z3)
{
    if (trace_) {
        const float v[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
        Trace(TraceOp::kFlatQuad, false, 2, v, 12);
    }
    if (SetUpQuad(x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3))
        DrawClippedTriangle();
}
