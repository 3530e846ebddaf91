#pragma once
// The geometry kit: primitives whose face counts map straight onto a
// contract's fans and strips. Every face is wound clockwise as seen from
// outside.
#include <string>
#include <vector>
#include <utility>

#include "contract.h"

namespace modelgen {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b);
double Dot(V3 a, V3 b);
double Length(V3 a);

struct V2 {
    double u = 0, v = 0;
};

// One draw call: a strip or fan of n triangles (n + 2 vertices), or one
// triangle from the arrays or from 15 constants (n = 1, 3 vertices).
struct Face {
    ItemKind kind = ItemKind::kFans;
    int n = 0;
    std::vector<V3> p;
    std::vector<V2> uv;
    int part = 0;  // the closed part it belongs to, 0 for none
    int side = 0, sign = 0;  // a vehicle's scrolled strip: its side and sign
};

struct ModelGroup {
    BlockKind block = BlockKind::kFixed;
    int entry = 0;
    bool wheels = false;  // tread strips: V may leave 0..1
    bool variant = false;  // drawn only with the builder's variant flag set
    bool ownExtent = false;  // its pictures laid out by its own extent, so that near-twins' like groups match
    std::vector<Face> faces;
};

// A part declared closed: its faces (tagged with its id) must share every
// edge but the open ones listed, and wind outward.
struct ClosedPart {
    int id = 0;
    std::string name;
    std::vector<std::pair<V3, V3>> open;
};

struct Model {
    std::string builder;
    bool placeholder = false;
    std::vector<ModelGroup> groups;
    std::vector<ClosedPart> closed;
};

// A parallelepiped region: origin plus three edge vectors.
struct Region {
    V3 o, a, b, c;
    V3 At(double s, double t, double u) const { return o + a * s + b * t + c * u; }
};

// A convex polygon of corners given counter-clockwise about `outward`,
// turned into a clockwise fan, UVs projected onto its plane.
Face Polygon(const std::vector<V3>& ccwAboutOutward, ItemKind kind = ItemKind::kFans);
// Regular polygon of `corners` in the plane through centre spanned by u, v
// (unit vectors), facing u x v.
Face Disc(V3 centre, V3 u, V3 v, double radius, int corners);
// The six faces of a region, outward.
void BoxFaces(const Region& r, std::vector<Face>* out);
// `sides` quads around the axis from `from` to `to`.
void TubeBand(V3 from, V3 to, double radius, int sides, double phase, std::vector<Face>* out);
// A triangle standing in the region.
Face Gusset(const Region& r, ItemKind kind);
// A strip of n triangles around a wheel tread from angle a0 to a1 (radians,
// 0 at the top, positive toward +y).
Face TreadStrip(const Wheel& w, int n, double a0, double a1);

// Maps every vertex coordinate of the groups along one axis affinely.
void MapAxis(std::vector<ModelGroup*>& groups, int axis, double fromLo, double fromHi, double toLo, double toHi);
void Bounds(const std::vector<ModelGroup*>& groups, double lo[3], double hi[3]);

}  // namespace modelgen
