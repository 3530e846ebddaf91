/*
 * Checks a built model against its contract and gathers a message for each breach, so one run can
 * report many. RoundToFloats is meant to run first, as the tool's main does, so that the
 * measurements are made on the rounded values. Validate walks the contract's groups and the
 * model's groups in step, checks counts and face shapes, and sorts the groups into lists for the
 * gun, mount and carriage. The vehicle, closed part and extent checks follow, the last of them
 * reading those lists. The checks share one Checker, whose fault list becomes the result.
 */
#include "validate.h"

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <sstream>

namespace modelgen {

// The fields stay doubles, but each now holds a value that a float can represent, so a later
// narrowing changes nothing more.
void RoundToFloats(Model* model)
{
    for (ModelGroup& g : model->groups)
        for (Face& f : g.faces) {
            for (V3& p : f.p)
                p = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            for (V2& t : f.uv)
                t = {static_cast<float>(t.u), static_cast<float>(t.v)};
        }
}

namespace {

// The return after the switch serves only a value outside the listed kinds.
const char* KindName(ItemKind k)
{
    switch (k) {
    case ItemKind::kStrips:
        return "strip";
    case ItemKind::kFans:
        return "fan";
    case ItemKind::kArrays:
        return "array triangle";
    case ItemKind::kInline:
        return "inline triangle";
    case ItemKind::kQuads:
        return "quad";
    case ItemKind::kTracks:
        return "track triangle";
    }
    return "?";
}

// Carries the contract and the growing fault list through the checks. It keeps a reference to the
// contract, so it must not outlive the one given to Validate.
struct Checker {
    const Contract& c;
    std::vector<std::string> faults;

    void Fault(const std::string& what) { faults.push_back(c.file + ": " + what); }

    // Compares the span of the groups' vertices on one axis with the contract's. Each end has its
    // own tolerance, derived by PrintedTolerance from the text of that bound, which is why both
    // the number and its text are passed.
    void Range(const char* what, const std::vector<const ModelGroup*>& groups, int axis, double lo, double hi,
               const std::string& loText, const std::string& hiText)
    {
        double a = 1e30, b = -1e30;
        for (const ModelGroup* g : groups)
            for (const Face& f : g->faces)
                for (const V3& p : f.p) {
                    const double v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
                    a = std::min(a, v);
                    b = std::max(b, v);
                }
        // A contract without such groups has nothing to measure. Groups that exist but hold no
        // vertices go on, and fail with the starting values 1e30 and -1e30.
        if (groups.empty())
            return;
        if (std::fabs(a - lo) > PrintedTolerance(loText) || std::fabs(b - hi) > PrintedTolerance(hiText)) {
            std::ostringstream s;
            s << what << " on axis " << "xyz"[axis] << " runs " << a << " to " << b << ", not " << loText << " to "
              << hiText;
            Fault(s.str());
        }
    }

    void BoxRange(const char* what, const std::vector<const ModelGroup*>& groups, const Box& box)
    {
        for (int axis = 0; axis < 3; ++axis)
            Range(what, groups, axis, box.lo[axis], box.hi[axis], box.loText[axis], box.hiText[axis]);
    }

    void Faces(const ModelGroup& g, const std::string& where)
    {
        for (const Face& f : g.faces) {
            const bool fanLike = f.kind == ItemKind::kFans || f.kind == ItemKind::kQuads;
            // Strips, fans and quads share vertices between triangles, so n triangles take n + 2;
            // the remaining kinds are single triangles of 3. A fan of 4 triangles therefore needs
            // 6 positions and 6 UVs.
            const size_t need = f.kind == ItemKind::kStrips || fanLike ? static_cast<size_t>(f.n) + 2 : 3;
            // The tests below index corners by triangle number, so a face with the wrong count is
            // reported and left.
            if (f.p.size() != need || f.uv.size() != need) {
                Fault(where + ": a " + KindName(f.kind) + " with the wrong number of vertices");
                continue;
            }
            for (size_t i = 0; i < need; ++i) {
                const V3& p = f.p[i];
                const V2& t = f.uv[i];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(t.u) ||
                    !std::isfinite(t.v))
                    Fault(where + ": a value that is not a number");
                // A NaN makes each of these comparisons false, so the finite test above is what
                // reports it.
                if (!g.wheels && (t.u < 0 || t.u > 1 || t.v < 0 || t.v > 1))
                    Fault(where + ": a UV outside 0..1");
            }
            // Every triangle has an area, whatever its size.
            for (int k = 0; k < f.n; ++k) {
                V3 a, b, cc;
                // A fan's triangles all start at corner 0, while a strip's are three consecutive
                // vertices. The alternating winding of a strip does not matter here, as only the
                // length of the cross product is used.
                if (fanLike) {
                    a = f.p[0], b = f.p[static_cast<size_t>(k) + 1], cc = f.p[static_cast<size_t>(k) + 2];
                } else {
                    a = f.p[static_cast<size_t>(k)], b = f.p[static_cast<size_t>(k) + 1],
                    cc = f.p[static_cast<size_t>(k) + 2];
                }
                // The limit grows with the square of the longer side from a, so small triangles
                // are judged like large ones. With a base of 2 as that side the limit is 4e-6, and
                // a height of 2e-6 or less fails. The 1e-12 floor keeps the limit above zero when
                // all three points coincide, so that case is caught too.
                const double scale = std::max({Length(b - a), Length(cc - a), 1e-12});
                if (Length(Cross(b - a, cc - a)) <= 1e-6 * scale * scale)
                    Fault(where + ": a degenerate triangle");
            }
            // A single triangle is flat and convex by nature, so only larger fans are tested.
            if (fanLike && f.n > 1) {
                const V3 n = Cross(f.p[1] - f.p[0], f.p[2] - f.p[0]);
                const double len = Length(n);
                double size = 0;
                for (const V3& p : f.p)
                    size = std::max(size, Length(p - f.p[0]));
                bool planar = true, convex = true;
                for (size_t i = 0; i < f.p.size(); ++i) {
                    // Dividing by the normal's length turns the product into a distance from the
                    // first triangle's plane. A fan reaching 2 from its first corner may stray
                    // 0.0002.
                    if (std::fabs(Dot(f.p[i] - f.p[0], n)) / len > 1e-4 * size)
                        planar = false;
                    const V3 e0 = f.p[(i + 1) % f.p.size()] - f.p[i];
                    const V3 e1 = f.p[(i + 2) % f.p.size()] - f.p[(i + 1) % f.p.size()];
                    // Two successive edges that turn against the normal mark a reflex corner. For
                    // (0,0), (2,0), (0.5,0.5), (0,2) the normal is +1 along z and the turn at the
                    // third corner is -2, so the fan is not convex.
                    if (Dot(Cross(e0, e1), n) < -1e-9 * size * size)
                        convex = false;
                }
                // A fan may wrap round a corner of a convex solid, its
                // triangles on several faces, as long as none of them turns
                // away from the side the whole fan faces.
                if (!planar) {
                    V3 sum;
                    std::vector<V3> normals;
                    for (int t = 0; t < f.n; ++t) {
                        const V3 m = Cross(f.p[static_cast<size_t>(t) + 1] - f.p[0], f.p[static_cast<size_t>(t) + 2] - f.p[0]);
                        // Unit normals give each triangle the same weight in the sum, whatever its
                        // area.
                        normals.push_back(m * (1.0 / std::max(Length(m), 1e-30)));
                        sum = sum + normals.back();
                    }
                    const double along = Length(sum);
                    bool folds = along < 1e-9;
                    // A normal more than about 78 degrees from the summed direction (cosine below
                    // 0.2) counts as folded. Two triangles at a right angle pass, each 45 degrees
                    // off; two whose normals are 160 degrees apart fail at 80. A sum of almost no
                    // length means the normals cancel, which fails outright.
                    for (const V3& m : normals)
                        folds = folds || Dot(m, sum) < 0.2 * along;
                    if (folds)
                        Fault(where + ": a fan that is not planar and folds back");
                } else if (!convex) {
                    Fault(where + ": a fan that is not convex");
                }
            }
        }
    }
};

// Every edge of a closed part is met once in each direction (so it is shared
// and the winding agrees), an edge split by a vertex of the part counting by
// its segments; and the part winds clockwise seen from outside, which makes
// its signed volume negative.
void CheckClosed(Checker& k, const Model& m, const ClosedPart& part)
{
    // Strips are left out even when tagged with the part's id. The points keep one copy per face
    // corner, so a corner shared by three faces appears three times.
    std::vector<const Face*> faces;
    std::vector<V3> points;
    for (const ModelGroup& g : m.groups)
        for (const Face& f : g.faces)
            if (f.part == part.id && f.kind != ItemKind::kStrips) {
                faces.push_back(&f);
                points.insert(points.end(), f.p.begin(), f.p.end());
            }
    if (faces.empty()) {
        k.Fault("closed part " + part.name + " has no faces");
        return;
    }
    double size = 0;
    for (const V3& p : points)
        size = std::max(size, Length(p - points[0]));
    // The tolerance scales with the part: one reaching 2 from its first point welds within 2e-6.
    // The inner floor keeps it above zero.
    const double eps = 1e-6 * std::max(size, 1e-6);
    // Corners are welded to the first point of the part within eps rather than
    // rounded to a grid: the same corner reached by different arithmetic can
    // differ in its last bits, and a grid line between the two would split it.
    auto weld = [&](const V3& p) {
        // The index of the first point within eps serves as the corner's identity. Each position
        // passed in is itself in `points`, so the search ends at its own entry at the latest.
        size_t i = 0;
        while (i + 1 < points.size() && Length(points[i] - p) > eps)
            ++i;
        return i;
    };
    // Counts how often each edge is walked from one welded corner to another; the two directions
    // are separate keys.
    std::map<std::pair<size_t, size_t>, int> directed;
    double volume = 0;
    for (const Face* f : faces) {
        const size_t n = f->p.size();
        // Sums signed tetrahedra from the origin over the face's fan triangles. A closed 1 by 2 by
        // 3 box wound clockwise from outside gives -6.
        for (size_t i = 1; i + 1 < n; ++i)
            volume += Dot(f->p[0], Cross(f->p[i], f->p[i + 1])) / 6;
        for (size_t i = 0; i < n; ++i) {
            const V3 a = f->p[i], b = f->p[(i + 1) % n];
            const V3 d = b - a;
            const double len2 = Dot(d, d);
            // Cuts the edge at each point of the part lying on it. A long edge of length 4 with a
            // neighbour's corner at 1 is cut at t = 0.25 and becomes two segments, which can then
            // match the two shorter edges on the other side.
            std::vector<std::pair<double, size_t>> cuts{{0.0, weld(a)}, {1.0, weld(b)}};
            for (size_t q = 0; q < points.size(); ++q) {
                const double t = Dot(points[q] - a, d) / len2;
                if (t > 1e-6 && t < 1 - 1e-6 && Length(a + d * t - points[q]) <= eps)
                    cuts.emplace_back(t, weld(points[q]));
            }
            std::sort(cuts.begin(), cuts.end());
            // The same corner is often found several times, once per face that has it. Pieces of
            // no length, or between copies of one corner, are skipped so that they do not count as
            // edges.
            for (size_t c = 0; c + 1 < cuts.size(); ++c)
                if (cuts[c + 1].first - cuts[c].first > 1e-9 && cuts[c].second != cuts[c + 1].second)
                    ++directed[{cuts[c].second, cuts[c + 1].second}];
        }
    }
    auto open = [&](size_t a, size_t b) {
        for (const auto& segment : part.open) {
            // An open edge may be met in pieces: both ends on the listed segment.
            const V3& p = segment.first;
            const V3 d = segment.second - p;
            auto on = [&](size_t s) {
                const V3& v = points[s];
                const double t = Dot(v - p, d) / Dot(d, d);
                // The listed segment is matched in either direction. The distance allowed is twice
                // eps because a welded point may already lie eps away from the corner it stands
                // for.
                return t > -1e-6 && t < 1 + 1e-6 && Length(p + d * t - v) <= 2 * eps;
            };
            if (on(a) && on(b))
                return true;
        }
        return false;
    };
    // Counts directed segments, so a box lacking one of its six faces reports 4. An edge walked
    // twice one way and once the other is counted from both sides.
    int unshared = 0;
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        const int reverse = back == directed.end() ? 0 : back->second;
        if ((count != 1 || reverse != 1) && !open(edge.first, edge.second))
            ++unshared;
    }
    if (unshared)
        k.Fault("closed part " + part.name + ": " + std::to_string(unshared) +
                " edges not shared by two faces of opposite direction");
    // Zero is refused as well, so a part without thickness also ends here.
    if (volume >= 0)
        k.Fault("closed part " + part.name + " winds inward");
}

// A vehicle's strips lie wholly on their side, the low runs on the ground and
// the top runs clear of it; the shadow rectangle is the hull's own extent.
void CheckVehicle(Checker& k, const Contract& c, const Model& m)
{
    // Gathers the x and y span of the fixed block alone, for the shadow comparison at the end.
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const ModelGroup& g : m.groups) {
        for (const Face& f : g.faces) {
            if (g.block == BlockKind::kFixed)
                for (const V3& p : f.p) {
                    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
                    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
                }
            if (f.kind != ItemKind::kStrips && f.kind != ItemKind::kTracks)
                continue;
            double zmin = 1e30;
            // A strip or track whose side was left at 0 fails at once. Otherwise x times side must
            // be above zero for each vertex, so a vertex exactly on x = 0 fails too.
            bool sided = f.side != 0;
            for (const V3& p : f.p) {
                zmin = std::min(zmin, p.z);
                sided = sided && p.x * f.side > 0;
            }
            if (!sided)
                k.Fault("a strip crosses x = 0 or lies on the other side");
            if (f.kind == ItemKind::kTracks)
                continue;  // a whole loop: its run is by vertex, not by face
            // A positive sign marks a low run, whose lowest vertex must be within 0.0015 of z = 0;
            // a negative one marks a top run, which must stay at 0.0055 or higher. With sign 0
            // neither test applies.
            if (f.sign > 0 && std::fabs(zmin) > 0.0015)
                k.Fault("a low strip does not reach the ground");
            if (f.sign < 0 && zmin < 0.0055)
                k.Fault("a top strip comes down to the ground");
        }
    }
    // The shadow holds the low x and y first, then the high x and y, hence a and a + 2.
    if (c.hasShadow)
        for (int a = 0; a < 2; ++a)
            if (std::fabs(lo[a] - c.shadow[a]) > 0.0011 || std::fabs(hi[a] - c.shadow[a + 2]) > 0.0011) {
                std::ostringstream s;
                s << "the hull runs " << lo[a] << " to " << hi[a] << " on axis " << "xy"[a]
                  << ", off its shadow rectangle";
                k.Fault(s.str());
            }
}

}  // namespace

std::vector<std::string> Validate(const Contract& c, const Model& m)
{
    Checker k{c, {}};
    // Counts and order, group by group.
    size_t gi = 0;
    // `gi` runs through the model's groups across all blocks, as the model has one flat list where
    // the contract nests groups in blocks. The four lists point into the model.
    std::vector<const ModelGroup*> all, gun, mount, carriage;
    for (const Block& b : c.blocks) {
        for (const Group& g : b.groups) {
            const std::string where = "group of entry " + std::to_string(g.entry) + " (line " + std::to_string(g.line) + ")";
            // Groups are paired by position, so after one mismatch later pairs would mean nothing.
            // This is the one early exit, and the remaining checks are not run.
            if (gi >= m.groups.size() || m.groups[gi].entry != g.entry || m.groups[gi].block != b.kind) {
                k.Fault(where + ": missing or out of order");
                return k.faults;
            }
            const ModelGroup& mg = m.groups[gi++];
            size_t fi = 0;
            bool ok = true;
            for (const Item& it : g.items) {
                // The triangle count wanted for each face, in drawing order: listed for strips,
                // worked out by FanSizes for fans, 2 per quad and 1 per single triangle.
                std::vector<int> want;
                if (it.kind == ItemKind::kStrips) {
                    want = it.strips;
                } else if (it.kind == ItemKind::kFans) {
                    FanSizes(it, &want);
                } else {
                    want.assign(static_cast<size_t>(it.count), it.kind == ItemKind::kQuads ? 2 : 1);
                }
                int smallest = 1 << 20, largest = 0, total = 0;
                // `fi` continues from item to item, so the group's faces must follow the order of
                // the contract's items.
                for (size_t w = 0; w < want.size(); ++w, ++fi) {
                    if (fi >= mg.faces.size() || mg.faces[fi].kind != it.kind ||
                        (it.kind != ItemKind::kFans && mg.faces[fi].n != want[w])) {
                        ok = false;
                        break;
                    }
                    smallest = std::min(smallest, mg.faces[fi].n);
                    largest = std::max(largest, mg.faces[fi].n);
                    total += mg.faces[fi].n;
                }
                // Fans need not match FanSizes one by one: only their number, smallest, largest
                // and total are fixed. Three fans of 4, 4, 2 and of 2, 4, 4 both satisfy smallest
                // 2, largest 4, total 10.
                if (ok && it.kind == ItemKind::kFans &&
                    (smallest != it.smallest || largest != it.largest || total != it.total))
                    ok = false;
            }
            // The second condition catches faces left over once the items are used up.
            if (!ok || fi != mg.faces.size())
                k.Fault(where + ": faces do not match the contract's counts and order");
            k.Faces(mg, where);
            all.push_back(&mg);
            // With recoil the barrel's extent is measured on the recoiling block alone; without it
            // the elevating block stands for the gun.
            const bool gunBlock = c.Recoils() ? b.kind == BlockKind::kRecoiling : b.kind == BlockKind::kElevating;
            if (gunBlock)
                gun.push_back(&mg);
            if (b.kind == BlockKind::kMount)
                mount.push_back(&mg);
            if (b.kind == BlockKind::kFixed && c.hasCarriageExtent)
                carriage.push_back(&mg);
        }
    }
    if (gi != m.groups.size())
        k.Fault("more groups than the contract lists");
    if (c.vehicle)
        CheckVehicle(k, c, m);
    for (const ClosedPart& part : m.closed)
        CheckClosed(k, m, part);
    k.BoxRange("the model", all, c.extent);
    if (c.hasGunExtentY)
        k.Range("the gun", gun, 1, c.gunY[0], c.gunY[1], c.gunYText[0], c.gunYText[1]);
    // The barrel is measured from the gun's stated low y or, where the contract gives none, from
    // the pivot, up to the muzzle.
    if (c.hasMuzzle && !gun.empty())
        k.Range("the barrel (muzzle)", gun, 1, c.hasGunExtentY ? c.gunY[0] : c.pivot[1], c.muzzle,
                c.hasGunExtentY ? c.gunYText[0] : c.pivotText[1], c.muzzleText);
    if (c.hasMountExtent)
        k.BoxRange("the mount", mount, c.mountExtent);
    if (c.hasCarriageExtent)
        k.BoxRange("the upper carriage", carriage, c.carriageExtent);
    return k.faults;
}

}  // namespace modelgen
