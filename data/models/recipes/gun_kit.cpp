/*
 * Builds the faces of a model group by group, within the triangle counts that the contract's items
 * set. GunShop::Next opens the next group and refills left_; the shape methods then spend left_
 * and append faces to that group, so Next must have succeeded before they run. Their return values
 * tell the caller how much was really placed. Treads works from a group's strips instead and does
 * not touch left_. Rounded and Outline produce corner lists, and FitToBox maps finished groups
 * into a target extent.
 */
#include "gun_kit.h"

#include <algorithm>
#include <cmath>

namespace modelgen {

GunShop::GunShop(const Contract& c, Model* m) : contract(c), model(m) { model->builder = c.builder; }

// Walks the contract strictly in order: the cursor moves on even when the entry does not match, so
// a failed call is not retried on the same group.
bool GunShop::Next(int entry, std::string* error)
{
    // A loop rather than a single step, so that blocks without groups are skipped too.
    while (block_ < contract.blocks.size() && next_ >= contract.blocks[block_].groups.size()) {
        ++block_;
        next_ = 0;
    }
    if (block_ >= contract.blocks.size()) {
        *error = "the recipe draws more groups than the contract lists";
        return false;
    }
    const Group& g = contract.blocks[block_].groups[next_++];
    current = &g;
    if (g.entry != entry) {
        *error = "line " + std::to_string(g.line) + ": the recipe binds entry " + std::to_string(entry) +
                 " where the contract binds " + std::to_string(g.entry);
        return false;
    }
    ModelGroup mg;
    mg.block = contract.blocks[block_].kind;
    mg.entry = entry;
    mg.variant = g.variant;
    model->groups.push_back(mg);
    // Points into the vector, so a later push_back may invalidate it; it is taken afresh for each
    // group.
    group_ = &model->groups.back();
    left_ = {};
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kFans) {
            std::vector<int> sizes;
            // Fans of sizes 6, 2 and 1 become one plate of 6, one quad and one single. Strips get
            // no budget here.
            FanSizes(it, &sizes);
            for (int n : sizes) {
                if (n == 2)
                    ++left_.quads;
                else if (n > 2)
                    left_.large.push_back(n);
                else
                    ++left_.singles;
            }
        } else if (it.kind != ItemKind::kStrips) {
            left_.singles += it.count;
        }
    }
    // Sorting through reverse iterators puts the largest fan first, which Plate relies on.
    std::sort(left_.large.rbegin(), left_.large.rend());
    return true;
}

void GunShop::Add(Face f, int part)
{
    f.part = part;
    group_->faces.push_back(std::move(f));
}

// Places up to six sides and returns how many. The order list ranks the sides by importance and
// needs at least as many entries as are placed: with four quads left, its first four are kept.
int GunShop::Box(const Region& r, int most, const std::vector<int>& order)
{
    const int n = std::min({most, left_.quads, 6});
    if (n <= 0)
        return 0;
    std::vector<Face> faces;
    BoxFaces(r, &faces);
    std::vector<int> keep(order.begin(), order.begin() + n);
    // Ranking only decides which sides survive; they are emitted in the order BoxFaces gives.
    std::sort(keep.begin(), keep.end());
    int part = 0;
    if (n == 6) {
        // Only a full set of six is registered as a closed part. Ids start at 1, as 0 marks faces
        // that belong to none.
        part = static_cast<int>(model->closed.size()) + 1;
        model->closed.push_back({part, "box", {}});
    }
    for (int k : keep)
        Add(faces[static_cast<size_t>(k)], part);
    left_.quads -= n;
    return n;
}

// Wraps quads around the line between two distinct points, with radius r0 at one end and r1 at the
// other. Fewer than three quads place nothing and spend nothing.
int GunShop::Band(V3 from, V3 to, double r0, double r1, int most, double phase)
{
    const int sides = std::min(most, left_.quads);
    if (sides < 3)
        return 0;
    const V3 axis = (to - from) * (1.0 / Length(to - from));
    // The helper must not be near parallel to the axis, or the cross product below would shrink
    // towards zero.
    const V3 helper = std::fabs(axis.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 u = Cross(helper, axis) * (1.0 / Length(Cross(helper, axis)));
    const V3 v = Cross(axis, u);
    // Full rings when given the quads for one, else the upper part of one.
    const int ring = most;
    // The step depends on the requested count, not the affordable one: 5 quads out of 8 cover 225
    // degrees and leave the rest open. With the axis along +x, angles run from +y towards +z.
    auto at = [&](V3 c, double r, int i) {
        const double a = phase + 2.0 * M_PI * i / ring;
        return c + u * (r * std::cos(a)) + v * (r * std::sin(a));
    };
    for (int i = 0; i < sides; ++i)
        Add(Polygon({at(from, r0, i), at(from, r0, i + 1), at(to, r1, i + 1), at(to, r1, i)}));
    left_.quads -= sides;
    return sides;
}

bool GunShop::Quad(V3 a, V3 b, V3 c, V3 d)
{
    if (left_.quads <= 0)
        return false;
    Add(Polygon({a, b, c, d}));
    --left_.quads;
    return true;
}

bool GunShop::HasLarge(int triangles) const
{
    return std::find(left_.large.begin(), left_.large.end(), triangles) != left_.large.end();
}

// A fan of n triangles has n + 2 corners, so a size of 6 asks the outline for 8. The size must
// match exactly, and it is spent before the outline is built.
bool GunShop::PlateOf(int triangles, const std::function<std::vector<V3>(int)>& outline)
{
    auto it = std::find(left_.large.begin(), left_.large.end(), triangles);
    if (it == left_.large.end())
        return false;
    left_.large.erase(it);
    Add(Polygon(outline(triangles + 2)));
    return true;
}

bool GunShop::Plate(const std::function<std::vector<V3>(int)>& outline)
{
    return !left_.large.empty() && PlateOf(left_.large.front(), outline);
}

bool GunShop::Tri(V3 a, V3 b, V3 c)
{
    if (left_.singles <= 0)
        return false;
    // One inline item in the group makes all its single triangles inline.
    ItemKind kind = ItemKind::kArrays;
    for (const Item& it : current->items)
        if (it.kind == ItemKind::kInline)
            kind = ItemKind::kInline;
    Add(Polygon({a, b, c}, kind));
    --left_.singles;
    return true;
}

void Treads(const Group& g, const std::vector<Wheel>& wheels, ModelGroup* out)
{
    out->wheels = true;
    const size_t count = wheels.size();
    // Strips go round-robin to the wheels: the long ones over the axle, the
    // short ones sharing the lower half of the tread between them.
    std::vector<int> lowTotal(count, 0);
    size_t next = 0;
    for (const Item& it : g.items) {
        if (it.kind != ItemKind::kStrips)
            continue;
        // This first pass sums the short strips per wheel, since their angles below depend on the
        // total. Both passes must deal strips out in the same order.
        for (int n : it.strips) {
            if (n < 8)
                lowTotal[next % count] += n;
            ++next;
        }
    }
    std::vector<int> lowDone(count, 0);
    next = 0;
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kStrips) {
            for (int n : it.strips) {
                const size_t w = next++ % count;
                if (n >= 8) {
                    out->faces.push_back(TreadStrip(wheels[w], n, -M_PI / 2, M_PI / 2));
                } else {
                    // Short strips split the half turn from 90 to 270 degrees by length: with 4
                    // and 2 on one wheel, the first covers 120 degrees and the second the last 60.
                    const double a0 = M_PI / 2 + M_PI * lowDone[w] / lowTotal[w];
                    lowDone[w] += n;
                    const double a1 = M_PI / 2 + M_PI * lowDone[w] / lowTotal[w];
                    out->faces.push_back(TreadStrip(wheels[w], n, a0, a1));
                }
            }
        } else {
            // Hub plates on the outer side of the wheels.
            for (int k = 0; k < it.count; ++k) {
                const Wheel& wheel = wheels[static_cast<size_t>(k) % count];
                // The radius is half the smaller extent, and the centre is measured down from the
                // top, so a region reaching lower does not shift the hub.
                const double r = std::min((wheel.y1 - wheel.y0), wheel.top - wheel.bottom) / 2;
                const double cy = (wheel.y0 + wheel.y1) / 2, cz = wheel.top - r;
                const double x = wheel.x0 < 0 ? wheel.x0 : wheel.x1;
                Region t{{x, cy - 0.5 * r, cz - 0.5 * r}, {0, r, 0}, {0.0001, 0, 0}, {0, 0, r}};
                out->faces.push_back(Gusset(t, it.kind));
            }
        }
    }
}

// Places corners on a superellipse: p = 2 gives an ellipse, and larger values fill it out towards
// a rectangle.
std::vector<V3> Rounded(V3 centre, V3 u, V3 v, double a, double b, int corners, double p, double phase)
{
    std::vector<V3> out;
    for (int i = 0; i < corners; ++i) {
        // The half step puts four corners at 45, 135, 225 and 315 degrees when phase is 0, so flat
        // edges face u and v.
        const double t = phase + 2.0 * M_PI * (i + 0.5) / corners;
        const double c = std::cos(t), s = std::sin(t);
        // The power is taken of the absolute value and the sign restored, because a negative base
        // with a fractional exponent gives NaN.
        const double x = std::copysign(std::pow(std::fabs(c), 2.0 / p), c);
        const double y = std::copysign(std::pow(std::fabs(s), 2.0 / p), s);
        out.push_back(centre + u * (a * x) + v * (b * y));
    }
    return out;
}

namespace {

// Compares the turn at each corner with the summed normal. Straight corners fail as well, and the
// threshold scales with the lengths so that model size does not matter.
bool Convex(const std::vector<V3>& p)
{
    V3 n{};
    for (size_t i = 1; i + 1 < p.size(); ++i)
        n = n + Cross(p[i] - p[0], p[i + 1] - p[0]);
    for (size_t i = 0; i < p.size(); ++i) {
        const V3 e0 = p[(i + 1) % p.size()] - p[i], e1 = p[(i + 2) % p.size()] - p[(i + 1) % p.size()];
        if (Dot(Cross(e0, e1), n) <= 1e-12 * Length(e0) * Length(e1) * Length(n))
            return false;
    }
    return true;
}

}  // namespace

// Adds corners one at a time until the count is reached. The result can have fewer when no edge
// accepts another, and a bulge of 0 adds none.
std::vector<V3> Outline(const std::vector<V3>& ccw, int corners, double bulge)
{
    std::vector<V3> p = ccw;
    V3 centre{};
    for (const V3& q : ccw)
        centre = centre + q * (1.0 / ccw.size());
    while (static_cast<int>(p.size()) < corners) {
        // Edges from the longest down; the first whose middle, pushed out a
        // little, keeps the outline convex.
        std::vector<size_t> order(p.size());
        for (size_t i = 0; i < p.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return Length(p[(a + 1) % p.size()] - p[a]) > Length(p[(b + 1) % p.size()] - p[b]);
        });
        bool done = false;
        for (size_t best : order) {
            const V3 a = p[best], b = p[(best + 1) % p.size()];
            const V3 m = (a + b) * 0.5, e = b - a;
            V3 out = m - centre;
            // Removes the part along the edge, so the new corner moves square to it.
            out = out - e * (Dot(out, e) / Dot(e, e));
            // For a unit square with bulge 0.1 the first push is min(0.1, 0.05) = 0.05; it is
            // halved until the outline stays convex or the push becomes negligible.
            for (double push = std::min(bulge * Length(e), 0.1 * Length(out)); push > 1e-4 * Length(out); push *= 0.5) {
                std::vector<V3> q = p;
                q.insert(q.begin() + static_cast<long>(best) + 1, m + out * (push / Length(out)));
                if (Convex(q)) {
                    p = q;
                    done = true;
                    break;
                }
            }
            if (done)
                break;
        }
        if (!done)
            break;
    }
    return p;
}

// Fixed groups are only checked, while adjustable ones are remapped axis by axis. A failure on a
// later axis leaves the earlier axes already remapped.
bool FitToBox(std::vector<ModelGroup*> adjustable, const std::vector<ModelGroup*>& fixed, const Box& target,
              std::string* error)
{
    double alo[3], ahi[3], flo[3], fhi[3];
    Bounds(adjustable, alo, ahi);
    Bounds(fixed, flo, fhi);
    for (int axis = 0; axis < 3; ++axis) {
        const double tlo = target.lo[axis], thi = target.hi[axis];
        const double tolLo = PrintedTolerance(target.loText[axis]), tolHi = PrintedTolerance(target.hiText[axis]);
        if (flo[axis] < tlo - tolLo || fhi[axis] > thi + tolHi) {
            *error = "fixed parts leave the extent on axis " + std::string(1, "xyz"[axis]) + ": " +
                     std::to_string(flo[axis]) + " to " + std::to_string(fhi[axis]);
            return false;
        }
        if (adjustable.empty() || alo[axis] > ahi[axis])
            continue;
        // Where fixed parts already reach a side, adjustable ones are merely clamped to it;
        // otherwise they must stretch to it. With target 0 to 10, fixed 0 to 6 and adjustable 2 to
        // 9, the new range is 2 to 10.
        const double lo = flo[axis] <= tlo + tolLo ? std::max(alo[axis], tlo) : tlo;
        const double hi = fhi[axis] >= thi - tolHi ? std::min(ahi[axis], thi) : thi;
        // The minimum width keeps the range from collapsing or inverting when clamping leaves
        // nothing between lo and hi.
        MapAxis(adjustable, axis, alo[axis], ahi[axis], lo, std::max(hi, lo + 1e-5));
    }
    return true;
}

}  // namespace modelgen
