/*
 * Turns corner positions into drawable faces, and measures or remaps the vertices of groups
 * already built. The planar builders list corners counter-clockwise from outside and hand them to
 * Polygon, which reverses the winding and has PlanarUvs lay out the texture; TreadStrip fills its
 * strip and UVs itself. MapAxis moves positions in place and leaves UVs as they were. Nothing is
 * kept between calls: results are returned or written to the caller's objects.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace modelgen {

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }

namespace {

double& Coord(V3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// UVs of a planar polygon: its own plane axes, scaled into the picture.
std::vector<V2> PlanarUvs(const std::vector<V3>& p)
{
    // The first three corners fix the plane, so they must be distinct and not on one line, or a
    // length divided by below is zero.
    const V3 e0 = p[1] - p[0];
    V3 n = Cross(e0, p[2] - p[0]);
    const V3 u = e0 * (1.0 / Length(e0));
    const V3 v = Cross(n * (1.0 / Length(n)), u);
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    std::vector<V2> uv;
    for (const V3& q : p) {
        const V2 t{Dot(q - p[0], u), Dot(q - p[0], v)};
        uv.push_back(t);
        lo[0] = std::min(lo[0], t.u);
        lo[1] = std::min(lo[1], t.v);
        hi[0] = std::max(hi[0], t.u);
        hi[1] = std::max(hi[1], t.v);
    }
    // One span for both directions keeps the proportions: a 4 by 2 rectangle gets 0.02..0.98 along
    // its long side and 0.02..0.50 along the short one.
    const double span = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    for (V2& t : uv) {
        t.u = 0.02 + 0.96 * (t.u - lo[0]) / span;
        t.v = 0.02 + 0.96 * (t.v - lo[1]) / span;
    }
    return uv;
}

}  // namespace

Face Polygon(const std::vector<V3>& ccw, ItemKind kind)
{
    Face f;
    f.kind = kind;
    f.n = static_cast<int>(ccw.size()) - 2;
    // Clockwise from outside: the first corner stays, the rest run backward.
    f.p.push_back(ccw[0]);
    // Corners 0 1 2 3 come out as 0 3 2 1. At least three are needed.
    for (size_t i = ccw.size() - 1; i >= 1; --i)
        f.p.push_back(ccw[i]);
    f.uv = PlanarUvs(f.p);
    return f;
}

Face Disc(V3 centre, V3 u, V3 v, double radius, int corners)
{
    std::vector<V3> p;
    for (int i = 0; i < corners; ++i) {
        // With four corners the half step puts them at 45, 135, 225 and 315 degrees, so the sides
        // lie square to u and v.
        const double a = 2.0 * M_PI * (i + 0.5) / corners;
        p.push_back(centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a)));
    }
    return Polygon(p);
}

void BoxFaces(const Region& r, std::vector<Face>* out)
{
    const V3 c000 = r.At(0, 0, 0), c100 = r.At(1, 0, 0), c010 = r.At(0, 1, 0), c110 = r.At(1, 1, 0);
    const V3 c001 = r.At(0, 0, 1), c101 = r.At(1, 0, 1), c011 = r.At(0, 1, 1), c111 = r.At(1, 1, 1);
    // Counter-clockwise about the outward normal for a right-handed a, b, c.
    const bool right = Dot(Cross(r.a, r.b), r.c) > 0;
    // A left-handed region mirrors the order, so swapping the second and fourth corners turns the
    // face outward again.
    auto quad = [&](V3 p0, V3 p1, V3 p2, V3 p3) {
        out->push_back(right ? Polygon({p0, p1, p2, p3}) : Polygon({p0, p3, p2, p1}));
    };
    quad(c000, c010, c110, c100);  // -c
    quad(c001, c101, c111, c011);  // +c
    quad(c000, c100, c101, c001);  // -b
    quad(c010, c011, c111, c110);  // +b
    quad(c000, c001, c011, c010);  // -a
    quad(c100, c110, c111, c101);  // +a
}

void TubeBand(V3 from, V3 to, double radius, int sides, double phase, std::vector<Face>* out)
{
    const V3 axis = (to - from) * (1.0 / Length(to - from));
    // A helper nearly parallel to the axis would give a cross product of almost no length, so an
    // axis close to z takes x instead.
    V3 helper = std::fabs(axis.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 u = Cross(helper, axis) * (1.0 / Length(Cross(helper, axis)));
    const V3 v = Cross(axis, u);
    // Corner `sides` is computed at a full turn, not taken from corner 0, so the two can differ in
    // their last bits; CheckClosed welds such corners.
    auto ring = [&](V3 c, int i) {
        const double a = phase + 2.0 * M_PI * i / sides;
        return c + u * (radius * std::cos(a)) + v * (radius * std::sin(a));
    };
    for (int i = 0; i < sides; ++i) {
        // Outward normal points away from the axis; u x v = axis.
        out->push_back(Polygon({ring(from, i), ring(from, i + 1), ring(to, i + 1), ring(to, i)}));
    }
}

Face Gusset(const Region& r, ItemKind kind)
{
    return Polygon({r.At(0, 0.5, 0), r.At(1, 0.5, 0), r.At(0, 0.5, 1)}, kind);
}

Face TreadStrip(const Wheel& w, int n, double a0, double a1)
{
    Face f;
    f.kind = ItemKind::kStrips;
    f.n = n;
    const double r = (w.y1 - w.y0) / 2, cy = (w.y0 + w.y1) / 2;
    // The height is capped by the room between bottom and top, which flattens the circle to an
    // ellipse still touching w.top at angle 0.
    const double rz = std::min(r, (w.top - w.bottom) / 2), cz = w.top - rz;
    const int vertices = n + 2;
    // Vertices pair up at one angle: n = 3 gives 5 vertices and 2 steps, the last holding only its
    // x0 vertex.
    const int steps = (vertices + 1) / 2 - 1;
    for (int k = 0; k < vertices; ++k) {
        const int step = k / 2;
        const double a = a0 + (a1 - a0) * step / std::max(1, steps);
        const bool outer = (k % 2) == 1;
        f.p.push_back({outer ? w.x1 : w.x0, cy + r * std::sin(a), cz + rz * std::cos(a)});
        // V grows with the angle and can leave 0..1, which Checker::Faces accepts only in a group
        // marked `wheels`.
        f.uv.push_back({outer ? 1.0 : 0.0, a * 3.0});
    }
    return f;
}

void MapAxis(std::vector<ModelGroup*>& groups, int axis, double fromLo, double fromHi, double toLo, double toHi)
{
    // A range without width is only shifted. Otherwise 0..2 onto 1..5 has scale 2 and takes 1 to
    // 3.
    const double scale = fromHi > fromLo ? (toHi - toLo) / (fromHi - fromLo) : 1.0;
    for (ModelGroup* g : groups)
        for (Face& f : g->faces)
            for (V3& p : f.p) {
                double& c = Coord(p, axis);
                c = toLo + (c - fromLo) * scale;
            }
}

void Bounds(const std::vector<ModelGroup*>& groups, double lo[3], double hi[3])
{
    for (int a = 0; a < 3; ++a) {
        // Without any vertex the limits stay crossed, lo above hi.
        lo[a] = std::numeric_limits<double>::max();
        hi[a] = -std::numeric_limits<double>::max();
    }
    for (const ModelGroup* g : groups)
        for (const Face& f : g->faces)
            for (V3 p : f.p)
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], Coord(p, a));
                    hi[a] = std::max(hi[a], Coord(p, a));
                }
}

}  // namespace modelgen
