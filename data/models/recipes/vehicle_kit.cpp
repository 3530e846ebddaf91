/*
 * Turns queued part descriptions into faces paid for from the current group's budget, lays the
 * running gear's strips and gives the finished model its texture coordinates. A recipe fills parts
 * through the makers at the end; the queue then tries them in order against the shop, where a
 * placer checks the cost before it spends, and parts that do not fit wait for a later call. What
 * remains in a budget can be used up as plain boxes, discs and triangles over a region. Texture
 * mapping reads the extents of the whole model, so it has to come after the faces it should cover
 * are in place.
 */
#include "vehicle_kit.h"

#include <algorithm>
#include <cmath>

#include "gen_common/vehicle_atlas.h"

namespace modelgen {

namespace {

// A point in the side plane of the vehicle; x is added when a strip is laid across the width of
// the gear.
struct P2 {
    double y = 0, z = 0;
};

double Dist(P2 a, P2 b) { return std::hypot(a.y - b.y, a.z - b.z); }

// A polyline brought to `segments` segments: the longest split in half, or
// the flattest corner dropped.
std::vector<P2> Resample(std::vector<P2> p, int segments)
{
    // Needs at least two points. Segments of length 4 and 1 brought to four become 2, 2, 1 and
    // then 1, 1, 2, 1: on a tie the earlier segment is split.
    while (static_cast<int>(p.size()) - 1 < segments) {
        size_t best = 0;
        for (size_t i = 1; i + 1 < p.size(); ++i)
            if (Dist(p[i], p[i + 1]) > Dist(p[best], p[best + 1]))
                best = i;
        p.insert(p.begin() + static_cast<long>(best) + 1, {(p[best].y + p[best + 1].y) / 2, (p[best].z + p[best + 1].z) / 2});
    }
    // The two ends are not candidates, so runs that meet at shared junctions still meet after
    // thinning.
    while (static_cast<int>(p.size()) - 1 > segments && p.size() > 2) {
        size_t best = 1;
        double least = 1e30;
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            // Twice the area of the triangle a corner makes with its neighbours; a corner in line
            // with them scores zero and goes first.
            const double area = std::fabs((p[i].y - p[i - 1].y) * (p[i + 1].z - p[i - 1].z) -
                                          (p[i].z - p[i - 1].z) * (p[i + 1].y - p[i - 1].y));
            if (area < least) {
                least = area;
                best = i;
            }
        }
        p.erase(p.begin() + static_cast<long>(best));
    }
    return p;
}

// A run of a track loop from the rear junction to the front one: the low run
// round the rear idler, along the ground and up to the sprocket; the top run
// up the rear and along the return rollers.
std::vector<P2> TrackRun(const Gear& g, bool low)
{
    // All offsets are fractions of the gear's height, so the rounded ends keep their shape on a
    // longer track. The ground points stay in order only while the length exceeds 0.92 of the
    // height (0.42 at the rear plus 0.5 at the front).
    const double h = g.z1 - g.z0, y0 = g.y0, y1 = g.y1, z0 = g.z0, z1 = g.z1;
    const P2 rear{y0, z0 + 0.5 * h}, front{y1 - 0.12 * h, z1};
    if (low)
        return {rear, {y0 + 0.1 * h, z0 + 0.14 * h}, {y0 + 0.42 * h, z0}, {y1 - 0.5 * h, z0},
                {y1 - 0.14 * h, z0 + 0.3 * h}, {y1, z0 + 0.68 * h}, front};
    return {rear, {y0 + 0.06 * h, z0 + 0.86 * h}, {y0 + 0.3 * h, z1}, front};
}

// A point of a wheel's octagon at angle a (degrees from the bottom, toward +y).
P2 WheelPoint(const Gear& g, double a)
{
    // Dividing by the cosine of half a side's angle puts the flats of the octagon, not its
    // corners, on the gear's box: at 22.5 degrees the cosine cancels and z is exactly z0.
    const double c = std::cos(M_PI / 8);
    const double ry = (g.y1 - g.y0) / 2 / c, rz = (g.z1 - g.z0) / 2 / c;
    const double r = a * M_PI / 180;
    return {(g.y0 + g.y1) / 2 + ry * std::sin(r), (g.z0 + g.z1) / 2 - rz * std::cos(r)};
}

// Lays n triangles as a zigzag of n + 2 points, inner edge first, two for each path point. The
// path needs at least (n + 1) / 2 + 1 points: four triangles use three points, five use four. V
// grows by vPerStep for each new path point when that is positive, otherwise by the distance
// covered times vPerUnit.
Face StripAlong(const std::vector<P2>& path, const Gear& g, int n, double vPerUnit, double vPerStep)
{
    Face f;
    f.kind = ItemKind::kStrips;
    f.n = n;
    // Which x bound faces the hull depends on the side, so U is 0 at the inner edge and 1 at the
    // outer on both sides.
    const double inner = g.side > 0 ? g.x0 : g.x1, outer = g.side > 0 ? g.x1 : g.x0;
    double v = 0;
    for (int k = 0; k < n + 2; ++k) {
        const size_t i = static_cast<size_t>(k / 2);
        if (k >= 2 && k % 2 == 0)
            v += vPerStep > 0 ? vPerStep : vPerUnit * Dist(path[i - 1], path[i]);
        f.p.push_back({k % 2 ? outer : inner, path[i].y, path[i].z});
        f.uv.push_back({k % 2 ? 1.0 : 0.0, v});
    }
    return f;
}

// Fewer corners: the flattest dropped.
std::vector<V3> ReduceTo(std::vector<V3> p, size_t corners)
{
    while (p.size() > corners && p.size() > 3) {
        size_t best = 0;
        double least = 1e30;
        for (size_t i = 0; i < p.size(); ++i) {
            const V3 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
            // The outline keeps its extent: a point alone at a far end stays.
            bool extreme = false;
            // A corner counts itself in both tallies, so a tally of one means that nothing else
            // reaches as far along that axis. Where two corners share the extreme, either may go,
            // because the other still holds the extent.
            for (int axis = 0; axis < 3; ++axis) {
                auto at = [axis](const V3& q) { return axis == 0 ? q.x : axis == 1 ? q.y : q.z; };
                int below = 0, above = 0;
                for (const V3& q : p) {
                    below += at(q) < at(b) + 1e-12;
                    above += at(q) > at(b) - 1e-12;
                }
                extreme = extreme || below == 1 || above == 1;
            }
            if (extreme)
                continue;
            const double area = Length(Cross(b - a, c - a));
            if (area < least) {
                least = area;
                best = i;
            }
        }
        p.erase(p.begin() + static_cast<long>(best));
    }
    return p;
}

// Gives unit axes with u x v = n, so an outline that is counter-clockwise in (u, v) is
// counter-clockwise about n. Expects n of unit length. The helper changes to x when n is nearly
// vertical, since its cross product with z would shrink toward zero and could not be normalised.
void InPlane(V3 n, V3* u, V3* v)
{
    const V3 helper = std::fabs(n.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    *u = Cross(helper, n);
    *u = *u * (1.0 / Length(*u));
    *v = Cross(n, *u);
}

// The size of fan a part of `need` equal plates can take: the largest size
// left at least `need` times, with `quads` quads besides for its sides.
int PlateSize(const Budget& b, int need, int extraQuads)
{
    // Relies on the fans being sorted largest first. A fan of n triangles has n + 2 edges and so
    // needs that many side quads: for two plates, fans {8, 6, 6} with 8 quads give 6, as the 8 is
    // there only once.
    for (size_t i = 0; i < b.large.size(); ++i) {
        const int n = b.large[i];
        const int have = static_cast<int>(std::count(b.large.begin(), b.large.end(), n));
        if (have >= need && b.quads >= n + 2 + extraQuads)
            return n;
    }
    // With no suitable fans the plates become quads themselves: four sides and two plates cost six
    // quads, and the answer 2 stands for a plate of two triangles. Zero means the part cannot be
    // paid for.
    return b.quads >= 4 + need + extraQuads ? 2 : 0;
}

// Pays for one plate of n triangles; a size of 2 comes out of the quads, because the fan list
// holds larger sizes only. Returns false and leaves the budget alone when none is left.
bool TakeLarge(Budget& b, int n)
{
    if (n == 2) {
        if (b.quads <= 0)
            return false;
        --b.quads;
        return true;
    }
    auto it = std::find(b.large.begin(), b.large.end(), n);
    if (it == b.large.end())
        return false;
    b.large.erase(it);
    return true;
}

// Builds a shell by scaling one outline about its centre at successive heights along p.up and
// joining the levels with bands of quads. The corner count follows from the fans the group has
// left, so the same part can come out rounder or squarer. All refusals come before anything is
// spent or declared, which lets the caller try another shape with the same budget.
bool PlaceFrustum(GunShop& shop, const VehiclePart& p)
{
    Budget& b = shop.Left();
    // Standing on a deck it may go without its bottom where the group cannot pay for it.
    bool openBottom = p.openBottom;
    int n = PlateSize(b, openBottom ? 1 : 2, 0);
    if (n == 0 && !openBottom && p.onDeck) {
        openBottom = true;
        n = PlateSize(b, 1, 0);
    }
    int plates = openBottom ? 1 : 2;
    if (p.openTop) {
        // Walls alone, as many as the group's quads allow.
        if (b.quads < 4)
            return false;
        openBottom = true;
        plates = 0;
        // Without plates the corner count is free: it equals the number of quads, from 4 to 10.
        // Seven quads make one band of seven walls.
        n = std::min(b.quads, 10) - 2;
    }
    if (n == 0)
        return false;
    const size_t corners = static_cast<size_t>(n) + 2;
    // The outline is brought to the corner count of the plate that was chosen, by dropping corners
    // or adding them on the long edges.
    std::vector<V3> base = p.bottom.size() > corners ? ReduceTo(p.bottom, corners) : Outline(p.bottom, static_cast<int>(corners));
    if (base.size() != corners)
        return false;
    // Counter-clockwise about the way up, whichever way the outline was given.
    V3 normal{};
    for (size_t i = 0; i < corners; ++i)
        normal = normal + Cross(base[i], base[(i + 1) % corners]);
    if (Dot(normal, p.up) < 0)
        std::reverse(base.begin(), base.end());
    V3 centre{};
    for (const V3& q : base)
        centre = centre + q * (1.0 / static_cast<double>(corners));
    // The outlines from the bottom up; the rings only where their bands are paid for.
    std::vector<std::pair<double, double>> levels{{1.0, 0.0}};
    const int bands = static_cast<int>(p.rings.size()) + 1;
    // Quad plates come out of the same quads as the walls, so they are set aside first. A
    // four-cornered shell with two quad plates and one ring needs 2 + 2 * 4 = 10 quads; with fewer
    // the ring is left out and the walls run straight from bottom to top.
    if (b.quads - (n == 2 ? plates : 0) >= bands * static_cast<int>(corners))
        levels.insert(levels.end(), p.rings.begin(), p.rings.end());
    levels.push_back({p.topScale, 1.0});
    std::vector<std::vector<V3>> rings;
    for (const auto& [scale, share] : levels) {
        rings.emplace_back();
        for (const V3& q : base)
            rings.back().push_back(centre + (q - centre) * scale + p.up * share);
    }
    // A shell lacking its bottom or top is not declared closed and goes in under part 0.
    const int part = openBottom ? 0 : shop.NewPart(p.name);
    for (int k = 0; k < plates; ++k)
        TakeLarge(b, n);
    b.quads -= static_cast<int>(corners * (levels.size() - 1));
    if (!p.openTop)
        shop.Put(Polygon(rings.back()), part);
    if (!openBottom) {
        // The base runs counter-clockwise about up, so it is reversed for a plate that faces the
        // other way.
        std::vector<V3> down(base.rbegin(), base.rend());
        shop.Put(Polygon(down), part);
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (size_t i = 0; i < corners; ++i) {
            const size_t j = (i + 1) % corners;
            shop.Put(Polygon({rings[r][i], rings[r][j], rings[r + 1][j], rings[r + 1][i]}), part);
        }
    return true;
}

// Bottom and top plates of the outlines' own corner count, a plane quad
// between each pair of their edges.
bool PlaceLoft(GunShop& shop, const VehiclePart& p)
{
    Budget& b = shop.Left();
    const size_t corners = p.bottom.size();
    // Corner i of the top belongs above corner i of the bottom. Unlike the frustum, a loft is not
    // resampled, so it needs two fans of exactly its own size; four-cornered ends use quads
    // instead, six in all with the sides.
    if (corners < 4 || p.top.size() != corners)
        return false;
    const int n = static_cast<int>(corners) - 2;
    const bool plateIsQuad = n == 2;
    const int large = plateIsQuad ? 0 : static_cast<int>(std::count(b.large.begin(), b.large.end(), n));
    if ((!plateIsQuad && large < 2) || b.quads < static_cast<int>(corners) + (plateIsQuad ? 2 : 0))
        return false;
    std::vector<V3> base = p.bottom, top = p.top;
    V3 normal{};
    for (size_t i = 0; i < corners; ++i)
        normal = normal + Cross(base[i], base[(i + 1) % corners]);
    V3 bc{}, tc{};
    for (size_t i = 0; i < corners; ++i)
        bc = bc + base[i] * (1.0 / static_cast<double>(corners)), tc = tc + top[i] * (1.0 / static_cast<double>(corners));
    // The direction from bottom to top decides the winding. Both outlines are reversed together,
    // or the side quads would join the wrong corners.
    if (Dot(normal, tc - bc) < 0) {
        std::reverse(base.begin(), base.end());
        std::reverse(top.begin(), top.end());
    }
    const int part = shop.NewPart(p.name);
    TakeLarge(b, n);
    TakeLarge(b, n);
    b.quads -= static_cast<int>(corners);
    shop.Put(Polygon(top), part);
    shop.Put(Polygon(std::vector<V3>(base.rbegin(), base.rend())), part);
    for (size_t i = 0; i < corners; ++i) {
        const size_t j = (i + 1) % corners;
        shop.Put(Polygon({base[i], base[j], top[j], top[i]}), part);
    }
    return true;
}

// Takes the largest fan of up to eight triangles, else the smallest there is, else a quad unless
// the part must be round. Fans {12, 8, 6} give 8 and a disc of ten corners; {14, 10} give 10.
bool PlaceDisc(GunShop& shop, const VehiclePart& p)
{
    Budget& b = shop.Left();
    int n = 0;
    for (int size : b.large)
        if (size <= 8) {
            n = size;
            break;
        }
    if (n == 0 && !b.large.empty())
        n = b.large.back();
    if (n == 0 && b.quads > 0 && !p.round)
        n = 2;
    if (n == 0)
        return false;
    TakeLarge(b, n);
    V3 u, v;
    InPlane(p.normal * (1.0 / Length(p.normal)), &u, &v);
    shop.Put(Disc(p.centre, u, v, p.radius, n + 2));
    return true;
}

// A thin tube for a group without the quads for one: two plates crossed
// along the axis, each a long rounded outline of a whole fan.
bool PlaceCross(GunShop& shop, const VehiclePart& p)
{
    Budget& b = shop.Left();
    // Two plates are needed, and fans and quads may be mixed: with one fan and one quad left, the
    // first plate takes the fan and the second the quad. The check comes first so that a lone
    // plate is not spent.
    if (b.large.size() + static_cast<size_t>(b.quads) < 2)
        return false;
    const V3 axis = p.to - p.from;
    const V3 along = axis * (1.0 / Length(axis));
    V3 u, v;
    InPlane(along, &u, &v);
    for (const V3& side : {u, v}) {
        const int n = b.large.empty() ? 2 : b.large.front();
        TakeLarge(b, n);
        // Square ends, so that the plates reach the tube's ends exactly.
        std::vector<V3> outline{p.from + side * p.radius, p.from - side * p.radius, p.to - side * p.radius,
                                p.to + side * p.radius};
        shop.Put(Polygon(Outline(outline, n + 2, 0.02)));
    }
    return true;
}

}  // namespace

// Builds the strips of the current tread group straight into its face list, in the order of the
// contract's items, then turns its single triangles into hub gussets. A first pass adds up what
// the strips of a gear, side and run have between them; the second uses those sums to give a strip
// its stretch. The current group must be set, and the gear an item names must exist in the
// contract.
void VehicleTreads(GunShop& shop, const Contract& c)
{
    ModelGroup* out = shop.Faces();
    out->wheels = true;
    const Group& g = *shop.current;
    // Each gear's runs are shared by its strips in proportion to their triangles.
    struct Share {
        // The first pass fills all but `done`, which counts the triangles already laid on the run
        // and so marks where the next strip begins.
        int total = 0, done = 0, largest = 0, pieces = 0, segments = 0;
    };
    std::vector<std::pair<std::string, Share>> shares;
    auto share = [&](const Item& it) -> Share& {
        const std::string key = it.gear + (it.side > 0 ? "+" : "-") + it.run;
        for (auto& s : shares)
            if (s.first == key)
                return s.second;
        shares.push_back({key, {}});
        return shares.back().second;
    };
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kStrips) {
            // Looked up afresh each time, because adding a new key can move the entries and leave
            // an older reference dangling.
            share(it).total += it.strips[0];
            share(it).largest = std::max(share(it).largest, it.strips[0]);
            share(it).pieces += 1;
            share(it).segments += (it.strips[0] + 1) / 2;
        }
    }
    for (const Item& it : g.items) {
        if (it.kind != ItemKind::kStrips)
            continue;
        const Gear& gear = *c.FindGear(it.gear, it.side);
        const int n = it.strips[0];
        // Holding the reference is sound here: the first pass has created all the keys, so the
        // list no longer grows.
        Share& s = share(it);
        const int segments = (n + 1) / 2;
        Face f;
        if (!gear.wheel) {
            const std::vector<P2> run = TrackRun(gear, it.run == "low");
            if (s.pieces == 2) {
                // A run split in two: the later piece from the rear, the earlier on to
                // the front, both on the ground. They share one segment, on the same
                // points with the same V, so that the doubled faces draw alike.
                const std::vector<P2> all = Resample(run, s.segments - 1);
                // Strips of 6 and 4 triangles have 3 and 2 segments on a run cut into 4. The first
                // listed takes points 1 to 4, the second points 0 to 2, and the segment from 1 to
                // 2 is covered by both.
                const size_t from = s.done == 0 ? all.size() - 1 - static_cast<size_t>(segments) : 0;
                const std::vector<P2> mine(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from) + segments + 1);
                f = StripAlong(mine, gear, n, 50.0, 0);
                // V starts at the length of run skipped before this piece, so both pieces have the
                // same V on the segment they share.
                double v = 0;
                for (size_t k = 0; k < from; ++k)
                    v += 50.0 * Dist(all[k], all[k + 1]);
                for (V2& t : f.uv)
                    t.v += v;
            } else {
                // A run split among several strips: each takes its share of the points.
                std::vector<P2> all = Resample(run, std::max(segments * s.total / n, segments));
                // Three strips of 4 triangles cut the run into 6 segments; the second has 4 of 12
                // triangles before it and starts at point 2. Rounding can leave a piece short at
                // the end, so it is brought back to its own segment count before it is laid.
                const size_t from = static_cast<size_t>(all.size() - 1) * static_cast<size_t>(s.done) / static_cast<size_t>(s.total);
                std::vector<P2> mine(all.begin() + static_cast<long>(from),
                                     all.begin() + static_cast<long>(std::min(all.size(), from + static_cast<size_t>(segments) + 1)));
                f = StripAlong(Resample(mine, segments), gear, n, 50.0, 0);
            }
        } else {
            // The low faces run from the lower rear diagonal forward and up
            // the front, leaving out the face on the ground; the top ones from
            // the rear side over the top.
            const bool low = it.run == "low";
            const double span = 180.0, start = low ? 292.5 : 292.5;
            // Angles count from the bottom toward the front, so the low run rises from 292.5
            // through 360 to 472.5, which is 112.5, while the top run falls from 292.5 over 180 to
            // 112.5. The two meet at both ends.
            const double a0 = start + (low ? 1 : -1) * span * s.done / s.total;
            const double a1 = start + (low ? 1 : -1) * span * (s.done + n) / s.total;
            std::vector<P2> path;
            // More strips than the tread has faces: the longest covers the
            // run and the others repeat its first triangles (a low strip of
            // 2 keeps the lower rear diagonal).
            const bool crowded = s.total > (low ? 6 : 8);
            // Walks the ellipse in `steps` equal parts but stops after `keep` of them. Taking the
            // steps from the longest strip makes a shorter one land on the same points: with a
            // longest of 8 on a low run, a strip of 4 goes from 22.5 to 67.5 degrees in the same
            // steps of 22.5.
            auto round = [&](double from, double to, int steps, int keep) {
                const double ry = (gear.y1 - gear.y0) / 2, rz = (gear.z1 - gear.z0) / 2;
                std::vector<P2> out;
                for (int k = 0; k <= keep; ++k) {
                    const double a = (from + (to - from) * k / steps) * M_PI / 180;
                    out.push_back({(gear.y0 + gear.y1) / 2 + ry * std::sin(a), (gear.z0 + gear.z1) / 2 - rz * std::cos(a)});
                }
                return out;
            };
            if (crowded && low && n == 2) {
                path = {WheelPoint(gear, 292.5), WheelPoint(gear, 337.5)};
            } else if (crowded) {
                path = round(low ? 22.5 : 292.5, 112.5, (s.largest + 1) / 2, segments);
            } else if (low && s.total == 6 && n == 2 && s.done == 0) {
                path = {WheelPoint(gear, 292.5), WheelPoint(gear, 337.5)};
            } else if (low && s.total == 6 && n == 4) {
                path = {WheelPoint(gear, 22.5), WheelPoint(gear, 67.5), WheelPoint(gear, 112.5)};
            } else {
                // Other cuts go round the tread's inscribed ellipse, which keeps to its box.
                const double ry = (gear.y1 - gear.y0) / 2, rz = (gear.z1 - gear.z0) / 2;
                for (int k = 0; k <= segments; ++k) {
                    const double a = (a0 + (a1 - a0) * k / segments) * M_PI / 180;
                    path.push_back({(gear.y0 + gear.y1) / 2 + ry * std::sin(a), (gear.z0 + gear.z1) / 2 - rz * std::cos(a)});
                }
            }
            // A wheel's V advances by a fixed amount for each segment, whatever its length.
            f = StripAlong(path, gear, n, 0, 1.45);
        }
        if (it.reversed) {
            const double length = f.uv.back().v;
            for (V2& t : f.uv)
                t.v = length - t.v;
        }
        // Must follow the uses of `done` above, which read it as the triangles laid before this
        // strip.
        s.done += n;
        f.side = it.side;
        f.sign = it.sign;
        out->faces.push_back(f);
    }
    // Hub gussets for the group's single triangles, on the wheels' outer sides.
    for (int k = 0; shop.Left().singles > 0; ++k) {
        const Gear& w = c.gear[static_cast<size_t>(k) % c.gear.size()];
        // The gusset stands slightly off the wheel's outer face, so the two do not lie in one
        // plane.
        const double x = w.side > 0 ? w.x1 + 0.0004 : w.x0 - 0.0004, cy = (w.y0 + w.y1) / 2, cz = (w.z0 + w.z1) / 2;
        const double r = 0.25 * (w.z1 - w.z0);
        const V3 a{x, cy - r, cz - 0.5 * r}, b{x, cy + r, cz - 0.5 * r}, t{x, cy, cz + r};
        // Seen from +x the order a, b, t is counter-clockwise; on the other side two corners
        // change places to keep the triangle facing outward.
        if (w.side > 0)
            shop.Tri(a, b, t);
        else
            shop.Tri(a, t, b);
    }
}

// Goes through the queue in order, so earlier parts have first call on the budget. For a part its
// own shape is tried first and then its alternatives; the first that can be placed removes the
// whole entry. Parts that do not fit stay queued for the next group, and the walk ends early once
// nothing is left to spend.
void PartQueue::Buy(GunShop& shop)
{
    for (auto it = parts_.begin(); it != parts_.end() && !shop.Done();) {
        bool placed = false;
        for (size_t shape = 0; shape <= it->otherwise.size() && !placed; ++shape) {
        const VehiclePart& p = shape == 0 ? *it : it->otherwise[shape - 1];
        switch (p.kind) {
        case VehiclePart::kBox:
            // A box is wanted whole, so the quads are counted before the shop may start on it; a
            // slab is content with whatever faces it gets.
            placed = shop.Left().quads >= 6 && shop.Box(p.box) == 6;
            break;
        case VehiclePart::kSlab:
            placed = shop.Left().quads >= 1 && shop.Box(p.box) > 0;
            break;
        case VehiclePart::kFrustum:
            placed = PlaceFrustum(shop, p);
            break;
        case VehiclePart::kLoft:
            placed = PlaceLoft(shop, p);
            break;
        case VehiclePart::kDisc:
            placed = PlaceDisc(shop, p);
            break;
        case VehiclePart::kCross:
            placed = PlaceCross(shop, p);
            break;
        case VehiclePart::kQuad:
            placed = shop.Left().quads >= 1 && p.bottom.size() == 4 && shop.Quad(p.bottom[0], p.bottom[1], p.bottom[2], p.bottom[3]);
            break;
        case VehiclePart::kTube:
            // A band needs at least three quads. A negative second radius means the tube keeps the
            // first one along its length.
            placed = shop.Left().quads >= 3 &&
                     shop.Band(p.from, p.to, p.radius, p.radiusTo < 0 ? p.radius : p.radiusTo, p.sides) > 0;
            break;
        }
        }
        it = placed ? parts_.erase(it) : it + 1;
    }
}

// Uses up the rest of the budget on plain pieces spread along r.a: boxes from the quads, discs
// from the fans on the +b face, then single triangles.
void SpendLeft(GunShop& shop, const Region& r)
{
    Budget& b = shop.Left();
    // Rounded up, so the last box may be incomplete: 14 quads make three boxes of 6, 6 and 2
    // faces. Each takes 0.8 of its slot, with a tenth left free at either end.
    const int boxes = (b.quads + 5) / 6;
    for (int i = 0; b.quads > 0; ++i) {
        Region t = r;
        t.o = r.At((i + 0.1) / std::max(1, boxes), 0, 0);
        t.a = r.a * (0.8 / std::max(1, boxes));
        shop.Box(t);
    }
    // Counted before the loop, because the list shrinks as discs are made and the spacing has to
    // stay the same.
    const int discs = static_cast<int>(b.large.size());
    for (int i = 0; !b.large.empty(); ++i) {
        V3 n = r.b * (1.0 / Length(r.b));
        V3 u, v;
        InPlane(n, &u, &v);
        // The radius is bounded by both the slot's width and the region's c side, so neighbouring
        // discs do not touch.
        const double rad = 0.4 * std::min(Length(r.a) / std::max(1, discs), Length(r.c));
        const int size = b.large.front();
        b.large.erase(b.large.begin());
        shop.Put(Disc(r.At((i + 0.5) / discs, 1.0, 0.5) + n * 0.0003, u, v, rad, size + 2));
    }
    const int singles = b.singles;
    for (int i = 0; b.singles > 0; ++i) {
        const double t = (i + 0.5) / singles;
        shop.Tri(r.At(t - 0.3 / singles, 0.5, 0), r.At(t + 0.3 / singles, 0.5, 0), r.At(t, 0.5, -0.3));
    }
}

namespace {

// Bounds start inside out, so the first point added sets both ends.
struct Extent {
    V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    void Add(const V3& p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Position of v between a and b as 0 to 1; an extent with no width gives the middle rather
    // than a division by zero.
    double S(double v, double a, double b) const { return b > a ? (v - a) / (b - a) : 0.5; }
};

// Faces are wound clockwise from outside: the outward normal is the
// negated Newell normal.
V3 Outward(const Face& f)
{
    V3 n{};
    for (size_t i = 0; i < f.p.size(); ++i) {
        const V3 a = f.p[i], b = f.p[(i + 1) % f.p.size()];
        n = n + V3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return n * -1.0;
}

// A fan whose corners all lie on one circle: a wheel, a hatch, a light.
bool IsDisc(const Face& f, V3* centre, double* radius)
{
    if (f.kind != ItemKind::kFans || f.p.size() < 6)
        return false;
    V3 c{};
    for (const V3& q : f.p)
        c = c + q * (1.0 / static_cast<double>(f.p.size()));
    double lo = 1e30, hi = 0;
    for (const V3& q : f.p) {
        lo = std::min(lo, Length(q - c));
        hi = std::max(hi, Length(q - c));
    }
    *centre = c;
    *radius = hi;
    // Allows the corners' distances from the centre to differ by up to 4 percent: 0.50 and 0.51
    // pass, 0.50 and 0.53 do not. The centre and radius are written either way and mean something
    // only on true.
    return lo > 0 && hi < 1.04 * lo;
}

// The values index the extents in MapToAtlas, so that array must grow with any new frame.
enum class Frame { kHull, kTurret, kBarrel };

// Projects one face onto a painted view picked by its outward normal, or onto a whole wheel or lid
// when it is a disc. The view is chosen by the face and not by the corner, so a face does not
// straddle two pictures.
void MapFace(Face& f, Frame frame, const Extent& e, double gearTop)
{
    using namespace atlas;
    const V3 n = Outward(f);
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    V3 centre;
    double radius = 0;
    f.uv.resize(f.p.size());
    if (frame != Frame::kBarrel && IsDisc(f, &centre, &radius)) {
        // Round parts show a whole painted wheel or lid, upright as seen.
        const bool wheel = ax >= ay && ax >= az && centre.z < gearTop;
        V3 right, up{0, 0, 1};
        if (wheel)
            right = {0, n.x > 0 ? 1.0 : -1.0, 0};
        else if (az >= ay)
            right = {1, 0, 0}, up = {0, n.z > 0 ? 1.0 : -1.0, 0};
        else
            right = {n.y > 0 ? -1.0 : 1.0, 0, 0};
        for (size_t i = 0; i < f.p.size(); ++i) {
            const V3 d = f.p[i] - centre;
            // Offsets from the centre are divided by the diameter: a corner one radius to the
            // right gets 1, one at the left 0. The second coordinate is subtracted because it runs
            // downward.
            ToUv(wheel ? kWheel : kLid, 0.5 + Dot(d, right) / (2 * radius), 0.5 - Dot(d, up) / (2 * radius), &f.uv[i].u,
                 &f.uv[i].v);
        }
        return;
    }
    for (size_t i = 0; i < f.p.size(); ++i) {
        const V3& q = f.p[i];
        const double along = e.S(q.y, e.lo.y, e.hi.y), across = e.S(q.x, e.lo.x, e.hi.x), down = 1 - e.S(q.z, e.lo.z, e.hi.z);
        View view;
        double s, t;
        if (frame == Frame::kBarrel) {
            view = kBarrel, s = along, t = az > ax ? across : down;
        } else if (az >= ax && az >= ay) {
            view = frame == Frame::kHull ? kHullTop : kTurretTop, s = along, t = across;
        } else if (ax >= ay) {
            const bool right = n.x > 0;
            view = frame == Frame::kHull ? (right ? kHullRight : kHullLeft) : (right ? kTurretRight : kTurretLeft);
            // On the left side and the front end the coordinate is turned round, so that it runs
            // from left to right for someone facing the plate.
            s = right ? along : 1 - along, t = down;
        } else {
            view = frame == Frame::kHull ? kHullEnd : kTurretEnd;
            s = n.y > 0 ? 1 - across : across, t = down;
        }
        ToUv(view, s, t, &f.uv[i].u, &f.uv[i].v);
    }
}

}  // namespace

// Works in two passes, since a face can be placed in its view only when the extent of its whole
// frame is known. Groups of one frame share an extent, so the painting runs on from one to the
// next; a group marked ownExtent is measured alone. Wheel groups keep the coordinates they were
// built with and serve only to give the height of the gear.
void MapToAtlas(Model* model)
{
    auto frameOf = [](const ModelGroup& g) {
        return g.block == BlockKind::kFixed ? Frame::kHull : g.block == BlockKind::kRecoiling ? Frame::kBarrel : Frame::kTurret;
    };
    Extent extents[3];
    double gearTop = 0;
    for (const ModelGroup& g : model->groups)
        for (const Face& f : g.faces)
            for (const V3& q : f.p) {
                if (!g.wheels)
                    extents[static_cast<int>(frameOf(g))].Add(q);
                else if (f.kind == ItemKind::kStrips || f.kind == ItemKind::kTracks)
                    gearTop = std::max(gearTop, q.z);
            }
    for (ModelGroup& g : model->groups) {
        if (g.wheels)
            continue;
        Extent own;
        for (const Face& f : g.faces)
            for (const V3& q : f.p)
                own.Add(q);
        for (Face& f : g.faces)
            if (!f.uv.empty() && f.p.size() >= 3)
                MapFace(f, frameOf(g), g.ownExtent ? own : extents[static_cast<int>(frameOf(g))], gearTop);
    }
}

// --- Part makers

Region Span(V3 lo, V3 hi) { return {lo, {hi.x - lo.x, 0, 0}, {0, hi.y - lo.y, 0}, {0, 0, hi.z - lo.z}}; }

// Queued as a box, this is bought only with six quads in hand. The corners are expected in order,
// lo below hi on all axes, as their differences become the edge vectors.
VehiclePart BoxPart(const std::string& name, V3 lo, V3 hi)
{
    VehiclePart p;
    p.kind = VehiclePart::kBox;
    p.name = name;
    p.box = Span(lo, hi);
    return p;
}

// The outline may run either way round, since PlaceFrustum turns it to suit `up`. `up` carries the
// height as well as the direction, and topScale sizes the top about the outline's centre: 1 gives
// upright walls, 0.5 a top half as wide.
VehiclePart Shell(const std::string& name, std::vector<V3> outline, V3 up, double topScale, bool openBottom)
{
    VehiclePart p;
    p.kind = VehiclePart::kFrustum;
    p.name = name;
    p.bottom = std::move(outline);
    p.up = up;
    p.topScale = topScale;
    p.openBottom = openBottom;
    return p;
}

// The normal may have any length but zero; PlaceDisc normalises it.
VehiclePart DiscPart(V3 centre, V3 normal, double radius)
{
    VehiclePart p;
    p.kind = VehiclePart::kDisc;
    p.centre = centre;
    p.normal = normal;
    p.radius = radius;
    return p;
}

// `sides` is the most quads the tube may take; a group with fewer left can still place it with
// three or more.
VehiclePart TubePart(V3 from, V3 to, double radius, int sides, double radiusTo)
{
    VehiclePart p;
    p.kind = VehiclePart::kTube;
    p.from = from;
    p.to = to;
    p.radius = radius;
    p.radiusTo = radiusTo;
    p.sides = sides;
    return p;
}

// Outline in the side plane at a fixed x, from (y, z) pairs. Order is kept, so the winding is the
// caller's choice.
std::vector<V3> Profile(double x, const std::vector<std::pair<double, double>>& yz)
{
    std::vector<V3> out;
    for (const auto& [y, z] : yz)
        out.push_back({x, y, z});
    return out;
}

// The same across the vehicle at a fixed y, from (x, z) pairs.
std::vector<V3> Section(double y, const std::vector<std::pair<double, double>>& xz)
{
    std::vector<V3> out;
    for (const auto& [x, z] : xz)
        out.push_back({x, y, z});
    return out;
}

// The same seen from above at a fixed height, from (x, y) pairs.
std::vector<V3> Footprint(double z, const std::vector<std::pair<double, double>>& xy)
{
    std::vector<V3> out;
    for (const auto& [x, y] : xy)
        out.push_back({x, y, z});
    return out;
}

}  // namespace modelgen
