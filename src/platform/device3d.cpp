#include "platform/device3d.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/rasterizer.h"

namespace platform {

namespace {

// A vertex in screen-linear form for clipping: x, y, z, rhw, u * rhw, v * rhw.
struct LinearVertex {
    float c[6];
};

LinearVertex ToLinear(const raster::Vertex& v)
{
    return {{v.x, v.y, v.z, v.rhw, v.u * v.rhw, v.v * v.rhw}};
}

raster::Vertex FromLinear(const LinearVertex& l)
{
    return {l.c[0], l.c[1], l.c[2], l.c[3], l.c[4] / l.c[3], l.c[5] / l.c[3]};
}

bool Before(const LinearVertex& a, const LinearVertex& b)
{
    for (int k = 0; k < 6; ++k) {
        if (a.c[k] != b.c[k])
            return a.c[k] < b.c[k];
    }
    return false;
}

// Where edge s-e meets coordinate axis == bound. Computed from the edge's
// lesser end so that two triangles sharing the edge get the same point.
LinearVertex Intersect(const LinearVertex& s, const LinearVertex& e, int axis, float bound)
{
    const LinearVertex& a = Before(s, e) ? s : e;
    const LinearVertex& b = Before(s, e) ? e : s;
    const float t = (bound - a.c[axis]) / (b.c[axis] - a.c[axis]);
    LinearVertex r;
    for (int k = 0; k < 6; ++k)
        r.c[k] = a.c[k] + t * (b.c[k] - a.c[k]);
    r.c[axis] = bound;
    return r;
}

// Clips a convex polygon to one side of a line; returns the new count.
int ClipAgainst(const LinearVertex* in, int n, LinearVertex* out, int axis, float bound, bool keepBelow)
{
    auto inside = [&](const LinearVertex& v) { return keepBelow ? v.c[axis] <= bound : v.c[axis] >= bound; };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const LinearVertex& s = in[(i + n - 1) % n];
        const LinearVertex& e = in[i];
        const bool si = inside(s);
        const bool ei = inside(e);
        if (si != ei)
            out[m++] = Intersect(s, e, axis, bound);
        if (ei)
            out[m++] = e;
    }
    return m;
}

bool Finite(const raster::Vertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) && std::isfinite(v.v) &&
           std::isfinite(v.rhw) && v.rhw > 0.0f;
}

void DrawOne(const raster::Pipeline& p, const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c)
{
    // Vertices behind the eye or at infinity never reach the screen.
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    const float lo = -static_cast<float>(Device3D::kGuardBand);
    const float hiX = static_cast<float>(p.target.width + Device3D::kGuardBand);
    const float hiY = static_cast<float>(p.target.height + Device3D::kGuardBand);
    const float w = static_cast<float>(p.target.width);
    const float h = static_cast<float>(p.target.height);
    const raster::Vertex* v[3] = {&a, &b, &c};
    bool inGuard = true;
    bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
    for (const raster::Vertex* x : v) {
        inGuard = inGuard && x->x >= lo && x->x <= hiX && x->y >= lo && x->y <= hiY;
        allLeft = allLeft && x->x < -1.0f;
        allRight = allRight && x->x > w;
        allAbove = allAbove && x->y < -1.0f;
        allBelow = allBelow && x->y > h;
    }
    if (allLeft || allRight || allAbove || allBelow)
        return;
    if (inGuard) {
        raster::DrawTriangle(p, a, b, c);
        return;
    }
    LinearVertex poly[2][8] = {{ToLinear(a), ToLinear(b), ToLinear(c)}};
    int n = 3;
    int cur = 0;
    const struct {
        int axis;
        float bound;
        bool keepBelow;
    } planes[4] = {{0, lo, false}, {0, hiX, true}, {1, lo, false}, {1, hiY, true}};
    for (const auto& pl : planes) {
        n = ClipAgainst(poly[cur], n, poly[1 - cur], pl.axis, pl.bound, pl.keepBelow);
        cur = 1 - cur;
        if (n < 3)
            return;
    }
    const raster::Vertex first = FromLinear(poly[cur][0]);
    for (int i = 1; i + 1 < n; ++i) {
        const raster::Vertex v1 = FromLinear(poly[cur][i]);
        const raster::Vertex v2 = FromLinear(poly[cur][i + 1]);
        if (Finite(first) && Finite(v1) && Finite(v2))
            raster::DrawTriangle(p, first, v1, v2);
    }
}

raster::Vertex Convert(const TexturedVertex& v) { return {v.x, v.y, v.z, v.rhw, v.u, v.v}; }
raster::Vertex Convert(const ColouredVertex& v) { return {v.x, v.y, v.z, v.rhw, 0.0f, 0.0f}; }

}  // namespace

void Device3D::SetTarget(Surface16* target)
{
    target16_ = target;
    target32_ = nullptr;
    ResizeDepth(target ? target->width : 0, target ? target->height : 0);
}

void Device3D::SetTarget(Surface32* target)
{
    target16_ = nullptr;
    target32_ = target;
    ResizeDepth(target ? target->width : 0, target ? target->height : 0);
}

void Device3D::ResizeDepth(int width, int height)
{
    width_ = width;
    height_ = height;
    depth_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFFFF);
}

void Device3D::ClearDepth(uint16_t value) { std::fill(depth_.begin(), depth_.end(), value); }

void Device3D::ClearColour(uint32_t argb)
{
    if (target32_) {
        for (int y = 0; y < height_; ++y)
            std::fill(target32_->Row(y), target32_->Row(y) + width_, argb);
    } else if (target16_) {
        raster::Pipeline p;
        p.target.format = target16_->format == PixelFormat::k565 ? raster::TargetFormat::k565 : raster::TargetFormat::k555;
        raster::SetFlatColour(p, argb);
        for (int y = 0; y < height_; ++y)
            std::fill(target16_->Row(y), target16_->Row(y) + width_, static_cast<uint16_t>(p.packed));
    }
}

void Device3D::Draw(PrimitiveType type, const TexturedVertex* vertices, int count) { DrawPrimitives(type, vertices, count); }

void Device3D::Draw(PrimitiveType type, const ColouredVertex* vertices, int count) { DrawPrimitives(type, vertices, count); }

template <class Vertex>
void Device3D::DrawPrimitives(PrimitiveType type, const Vertex* vertices, int count)
{
    if (observer_)
        observer_->OnDraw(type, vertices, count);
    if (!vertices || count < 3 || width_ <= 0 || height_ <= 0)
        return;
    constexpr bool kTextured = std::is_same_v<Vertex, TexturedVertex>;
    raster::Target target;
    target.width = width_;
    target.height = height_;
    target.depth = depth_.data();
    if (target32_) {
        target.pixels = target32_->pixels.data();
        target.pitch = target32_->pitch;
        target.format = raster::TargetFormat::k8888;
    } else {
        target.pixels = target16_->pixels.data();
        target.pitch = target16_->pitch;
        target.format = target16_->format == PixelFormat::k565 ? raster::TargetFormat::k565 : raster::TargetFormat::k555;
    }
    raster::Pipeline p;
    if (!raster::Prepare(p, target, state_, kTextured))
        return;
    uint32_t flat = 0xFFFFFFFFu;
    // Flat shading takes the colour of each triangle's first vertex.
    auto triangle = [&](const Vertex& lead, const Vertex& a, const Vertex& b, const Vertex& c) {
        if constexpr (!kTextured) {
            if (lead.colour != flat) {
                flat = lead.colour;
                raster::SetFlatColour(p, flat);
            }
        }
        DrawOne(p, Convert(a), Convert(b), Convert(c));
    };
    switch (type) {
    case PrimitiveType::kTriangleList:
        for (int i = 0; i + 2 < count; i += 3)
            triangle(vertices[i], vertices[i], vertices[i + 1], vertices[i + 2]);
        break;
    case PrimitiveType::kTriangleStrip:
        for (int i = 0; i + 2 < count; ++i)
            triangle(vertices[i], vertices[i], vertices[i + 1], vertices[i + 2]);
        break;
    case PrimitiveType::kTriangleFan:
        for (int i = 1; i + 1 < count; ++i)
            triangle(vertices[i], vertices[0], vertices[i], vertices[i + 1]);
        break;
    }
}

}  // namespace platform
