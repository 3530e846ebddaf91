/*
 * Turns polygons into exactly the fans and single triangles a contract group asks for, without
 * changing their outline or texture. FitModel walks the contract's groups in order and hands each
 * one to FitGroup, which settles the single triangles first, then the number of fans, then the fan
 * sizes. That order matters: merging and splitting change how many fans there are, while the last
 * stage only adds vertices and so can raise triangle totals but not lower them. Fans are drawn
 * from their first corner, so the helpers keep choosing a start that leaves no flat triangle
 * there. A group's faces are replaced only once every check has passed.
 */
#include "fit.h"

#include <algorithm>
#include <cmath>

namespace modelgen {

namespace {

bool Same(V3 a, V3 b)
{
    // The tolerance scales with the largest coordinate of a; the 1e-3 floor keeps it at 1e-12 near
    // the origin, where a purely relative one would shrink to zero.
    const double s = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), 1e-3});
    return Length(a - b) <= 1e-9 * s;
}

bool Collinear(V3 a, V3 b, V3 c)
{
    // Dividing out both lengths leaves the sine of the turn at b, so the limit does not depend on
    // scale. An edge of zero length counts as collinear, which makes repeated points fail as
    // corners.
    const double ab = Length(b - a), bc = Length(c - b);
    return Length(Cross(b - a, c - b)) <= 1e-7 * ab * bc;
}

size_t Corners(const Face& f) { return f.p.size(); }

bool TrueCorner(const Face& f, size_t i)
{
    const size_t n = Corners(f);
    return !Collinear(f.p[(i + n - 1) % n], f.p[i], f.p[(i + 1) % n]);
}

V3 Normal(const Face& f)
{
    // Sums the cross products of the fan triangles, so the length is twice the polygon's area and
    // the direction follows its winding. It is not normalised; callers scale their tolerances by
    // it.
    V3 n{};
    for (size_t i = 1; i + 1 < f.p.size(); ++i)
        n = n + Cross(f.p[i] - f.p[0], f.p[i + 1] - f.p[0]);
    return n;
}

Face Rotated(const Face& f, size_t start)
{
    Face r = f;
    // Positions and UVs turn together, and the cyclic order is kept, so the winding does not
    // change.
    for (size_t i = 0; i < Corners(f); ++i) {
        r.p[i] = f.p[(start + i) % Corners(f)];
        r.uv[i] = f.uv[(start + i) % Corners(f)];
    }
    return r;
}

Face AsFan(Face f)
{
    f.kind = ItemKind::kFans;
    // A polygon of k corners is a fan of k - 2 triangles; n has to be refreshed whenever corners
    // come or go.
    f.n = static_cast<int>(Corners(f)) - 2;
    return f;
}

// The union of two coplanar polygons across an edge they share in opposite
// directions, when it is convex; the shared corners stay as corners.
bool Merge(const Face& a, const Face& b, Face* out)
{
    if (a.part != b.part)
        return false;
    const V3 na = Normal(a), nb = Normal(b);
    // Faces pointing opposite ways are refused even when coplanar, as is a face without area,
    // whose dot product is zero.
    if (Dot(na, nb) <= 0 || Length(Cross(na, nb)) > 1e-6 * Length(na) * Length(nb))
        return false;
    const size_t ka = Corners(a), kb = Corners(b);
    for (size_t i = 0; i < ka; ++i)
        for (size_t j = 0; j < kb; ++j) {
            // Two faces wound the same way run along a common edge in opposite directions, so a's
            // edge i to i+1 must match b's edge j to j+1 reversed.
            if (!Same(a.p[i], b.p[(j + 1) % kb]) || !Same(a.p[(i + 1) % ka], b.p[j]))
                continue;
            Face m = a;
            m.p.clear();
            m.uv.clear();
            // Starts just past the seam and walks all of a, ending at corner i; b then adds only
            // its corners off the seam. That gives ka + kb - 2 corners, so triangle counts add up:
            // two quads make 6 corners, a fan of 4.
            for (size_t s = 0; s < ka; ++s) {
                m.p.push_back(a.p[(i + 1 + s) % ka]);
                m.uv.push_back(a.uv[(i + 1 + s) % ka]);
            }
            for (size_t s = 2; s < kb; ++s) {
                m.p.push_back(b.p[(j + s) % kb]);
                m.uv.push_back(b.uv[(j + s) % kb]);
            }
            // Every turn must agree with the overall normal, since a fan from one corner covers
            // only a convex polygon reliably. Straight runs give a zero cross product and pass
            // within the scaled tolerance.
            const V3 n = Normal(m);
            const double size = Length(m.p[1] - m.p[0]) + Length(m.p[2] - m.p[1]);
            for (size_t s = 0; s < Corners(m); ++s) {
                const V3 e0 = m.p[(s + 1) % Corners(m)] - m.p[s];
                const V3 e1 = m.p[(s + 2) % Corners(m)] - m.p[(s + 1) % Corners(m)];
                if (Dot(Cross(e0, e1), n) < -1e-9 * size * size * Length(n))
                    return false;
            }
            // Where the seam's ends run straight on, they stop being corners.
            if (!StartAtTrueCorner(&m)) {
                // Two unit squares side by side give 6 corners, of which the two seam ends lie on
                // straight edges and leave no usable start. Dropping them leaves a quad, so 2 + 2
                // triangles become 2. The index stays put after an erase because the next corner
                // slides into its place.
                for (size_t s = 0; s < Corners(m);) {
                    if (!TrueCorner(m, s)) {
                        m.p.erase(m.p.begin() + static_cast<long>(s));
                        m.uv.erase(m.uv.begin() + static_cast<long>(s));
                    } else {
                        ++s;
                    }
                }
                if (Corners(m) < 3 || !StartAtTrueCorner(&m))
                    return false;
            }
            m = AsFan(m);
            *out = m;
            return true;
        }
    return false;
}

// Cuts a fan along the diagonal from its first corner to corner j.
void Split(const Face& f, size_t j, Face* first, Face* second)
{
    *first = f;
    *second = f;
    // Both halves keep corner 0 and corner j. With k corners the first gets j - 1 triangles and
    // the second k - j - 1, together the k - 2 of the whole. The outputs must not alias f, which
    // is still being read here.
    first->p.assign(f.p.begin(), f.p.begin() + static_cast<long>(j) + 1);
    first->uv.assign(f.uv.begin(), f.uv.begin() + static_cast<long>(j) + 1);
    second->p.assign(1, f.p[0]);
    second->uv.assign(1, f.uv[0]);
    second->p.insert(second->p.end(), f.p.begin() + static_cast<long>(j), f.p.end());
    second->uv.insert(second->uv.end(), f.uv.begin() + static_cast<long>(j), f.uv.end());
    *first = AsFan(*first);
    *second = AsFan(*second);
}

// Splits f into two fans of sizes within [lo, hi]; the cut ends at a true
// corner so that neither half starts beside a collinear vertex.
bool SplitWithin(const Face& f, int lo, int hi, bool wantSmallest, Face* a, Face* b)
{
    const int n = f.n;
    // Cut off a fan of the smallest size while none has it, else cut evenly.
    const int from = wantSmallest ? lo : n / 2;
    for (int d = 0; d <= n; ++d)
        for (int sign : {1, -1}) {
            // Tries sizes outward from the preferred one. With n = 7, lo = 2, hi = 5 and an even
            // cut, the order is 3/4, 4/3, then 2/5.
            const int left = from + sign * d;
            const int right = n - left;
            if (left < lo || right < lo || left > hi || right > hi)
                continue;
            // A first half of left triangles ends at corner left + 1.
            const size_t j = static_cast<size_t>(left) + 1;
            if (j < 2 || j + 1 > Corners(f) - 1 || !TrueCorner(f, j))
                continue;
            Split(f, j, a, b);
            if (StartAtTrueCorner(a) && StartAtTrueCorner(b))
                return true;
        }
    return false;
}

// Adds a vertex at the middle of the longest edge away from the first corner.
bool Insert(Face* f)
{
    const size_t k = Corners(*f);
    size_t best = 0;
    double longest = 0;
    // Skips the two edges touching corner 0, where a new vertex would make a flat fan triangle. On
    // any other edge it cuts one fan triangle in two, raising n by one.
    for (size_t i = 1; i + 1 < k; ++i) {
        const double l = Length(f->p[i + 1] - f->p[i]);
        if (l > longest) {
            longest = l;
            best = i;
        }
    }
    if (best == 0)
        return false;
    const V3 m = (f->p[best] + f->p[best + 1]) * 0.5;
    // The averaged UV matches what interpolation already gave at that point, so the texture does
    // not shift.
    const V2 t{(f->uv[best].u + f->uv[best + 1].u) / 2, (f->uv[best].v + f->uv[best + 1].v) / 2};
    f->p.insert(f->p.begin() + static_cast<long>(best) + 1, m);
    f->uv.insert(f->uv.begin() + static_cast<long>(best) + 1, t);
    f->n = static_cast<int>(Corners(*f)) - 2;
    return true;
}

std::string Deficit(const Group& g, int needFans, int needTriangles, int haveFans, int haveTriangles)
{
    return "entry " + std::to_string(g.entry) + " (line " + std::to_string(g.line) + "): need " +
           std::to_string(needFans) + " fans / " + std::to_string(needTriangles) + " triangles, have " +
           std::to_string(haveFans) + " / " + std::to_string(haveTriangles);
}

}  // namespace

bool StartAtTrueCorner(Face* face)
{
    const size_t k = Corners(*face);
    // A collinear neighbour would flatten the first or last fan triangle, hence the test on both
    // sides. Triangles pass whatever their corners; a larger face without such a corner is left
    // unturned.
    for (size_t s = 0; s < k; ++s)
        if (TrueCorner(*face, s) && TrueCorner(*face, (s + 1) % k) && TrueCorner(*face, (s + k - 1) % k)) {
            if (s != 0)
                *face = Rotated(*face, s);
            return true;
        }
    return k == 3;
}

bool FitGroup(const Group& group, ModelGroup* mg, int* filler, std::string* error)
{
    *filler = 0;
    const Item* fans = nullptr;
    const Item* singles = nullptr;
    for (const Item& it : group.items) {
        if (it.kind == ItemKind::kStrips || it.kind == ItemKind::kQuads || it.kind == ItemKind::kTracks)
            return true;  // the treads, quads and track triangles are made to measure
        (it.kind == ItemKind::kFans ? fans : singles) = &it;
    }
    const int needFans = fans ? fans->count : 0;
    const int needSingles = singles ? singles->count : 0;
    const int lo = fans ? fans->smallest : 0, hi = fans ? fans->largest : 0;
    const int budget = (fans ? fans->total : 0) + needSingles;

    // Authored triangles marked single come first as singles.
    std::vector<Face> pool, single;
    int authoredTriangles = 0;
    for (const Face& f : mg->faces) {
        authoredTriangles += static_cast<int>(Corners(f)) - 2;
        if (f.kind != ItemKind::kFans && Corners(f) == 3)
            single.push_back(f);
        else
            pool.push_back(AsFan(f));
    }
    // Taken before any edit, so a failure message describes what was authored rather than a
    // half-fitted pool.
    const int haveFans = static_cast<int>(pool.size());
    const int haveTriangles = authoredTriangles - static_cast<int>(single.size());
    auto fail = [&]() {
        *error = Deficit(group, needFans, budget - needSingles, haveFans, haveTriangles);
        if (needSingles)
            *error += ", and " + std::to_string(needSingles) + " single triangles";
        return false;
    };
    // Singles: spare triangles from the pool, then quads cut in two.
    while (static_cast<int>(single.size()) < needSingles) {
        auto tri = std::find_if(pool.begin(), pool.end(), [](const Face& f) { return f.n == 1; });
        if (tri != pool.end()) {
            single.push_back(*tri);
            pool.erase(tri);
            continue;
        }
        auto quad = std::find_if(pool.begin(), pool.end(), [](const Face& f) { return f.n == 2; });
        if (quad == pool.end())
            return fail();
        Face a, b;
        // A quad yields two singles and may overshoot by one; the next loop hands the surplus back
        // to the pool as a one-triangle fan.
        Split(*quad, 2, &a, &b);
        pool.erase(quad);
        single.push_back(a);
        single.push_back(b);
    }
    while (static_cast<int>(single.size()) > needSingles) {
        pool.push_back(AsFan(single.back()));
        single.pop_back();
    }
    // Fan count: merge coplanar neighbours, or cut large fans.
    while (static_cast<int>(pool.size()) > needFans) {
        bool merged = false;
        for (size_t i = 0; i < pool.size() && !merged; ++i)
            for (size_t j = 0; j < pool.size() && !merged; ++j) {
                Face m;
                if (i != j && Merge(pool[i], pool[j], &m) && m.n <= hi) {
                    // The union goes to the lower index, which erasing the higher one does not
                    // move. The search then restarts, because the new face may have new
                    // neighbours.
                    pool[std::min(i, j)] = m;
                    pool.erase(pool.begin() + static_cast<long>(std::max(i, j)));
                    merged = true;
                }
            }
        if (!merged)
            return fail();
    }
    while (static_cast<int>(pool.size()) < needFans) {
        // pool.size() stands for no candidate. Only a fan of at least 2 * lo triangles can give
        // two halves of legal size, and the largest such fan is taken.
        size_t best = pool.size();
        for (size_t i = 0; i < pool.size(); ++i)
            if (pool[i].n >= 2 * lo && (best == pool.size() || pool[i].n > pool[best].n))
                best = i;
        bool smallest = false;
        for (const Face& f : pool)
            smallest = smallest || f.n == lo;
        Face a, b;
        if (best == pool.size() || !SplitWithin(pool[best], lo, hi, !smallest, &a, &b))
            return fail();
        pool[best] = a;
        pool.insert(pool.begin() + static_cast<long>(best) + 1, b);
    }
    // Sizes: raise the small ones, make one fan the largest, spread the rest.
    int total = 0;
    // The steps below only add triangles, so a fan already above hi cannot be brought back.
    for (const Face& f : pool) {
        if (f.n > hi)
            return fail();
        total += f.n;
    }
    auto grow = [&](Face& f) {
        if (!Insert(&f))
            return false;
        ++total;
        ++*filler;
        return true;
    };
    for (Face& f : pool)
        while (f.n < lo)
            if (!grow(f))
                return fail();
    if (fans && !pool.empty()) {
        auto largest = std::max_element(pool.begin(), pool.end(), [](const Face& a, const Face& b) { return a.n < b.n; });
        while (largest->n < hi && total < fans->total)
            if (!grow(*largest))
                return fail();
        while (total < fans->total) {
            // The fan with the longest free edge, keeping one fan at the smallest size.
            int atLo = 0;
            for (const Face& f : pool)
                atLo += f.n == lo;
            Face* pick = nullptr;
            // Picks the fan with the fewest triangles, the first on a tie, but passes over the
            // last one at lo. With sizes 2, 3, 4, lo 2, hi 5 and total 12, the 4 first grows to 5,
            // then the 3 grows to 5, giving 2, 5, 5.
            for (Face& f : pool)
                if (f.n < hi && !(f.n == lo && atLo == 1 && lo < hi) && (!pick || f.n < pick->n))
                    pick = &f;
            if (!pick || !grow(*pick))
                return fail();
        }
        // The contract fixes the total and both extremes, so a surplus of triangles, or no fan at
        // either limit, fails here.
        int smallest = hi, largestSize = lo;
        for (const Face& f : pool) {
            smallest = std::min(smallest, f.n);
            largestSize = std::max(largestSize, f.n);
        }
        if (total != fans->total || smallest != lo || largestSize != hi)
            return fail();
    }
    // Inserted vertices add triangles but no shape, so they are capped: a budget of 50 allows 7
    // and refuses 8.
    if (*filler > kMaxFillerShare * budget)
        return fail();
    const ItemKind singleKind = singles ? singles->kind : ItemKind::kArrays;
    mg->faces.clear();
    // Faces are written in the order of the contract's items, not in the order they were authored.
    for (const Item& it : group.items) {
        if (it.kind == ItemKind::kFans)
            mg->faces.insert(mg->faces.end(), pool.begin(), pool.end());
        else
            for (Face f : single) {
                f.kind = singleKind;
                f.n = 1;
                mg->faces.push_back(f);
            }
    }
    return true;
}

bool FitModel(const Contract& contract, Model* model, std::string* error)
{
    size_t gi = 0;
    std::string faults;
    // Blocks are flattened into one running index, so the model's groups must follow contract
    // order. A failed group does not stop the loop; one run reports every misfit, and groups that
    // did fit stay fitted. Running out of model groups ends it at once, replacing the faults
    // gathered so far.
    for (const Block& b : contract.blocks)
        for (const Group& g : b.groups) {
            if (gi >= model->groups.size()) {
                *error = contract.file + ": the recipe made fewer groups than the contract lists";
                return false;
            }
            int filler = 0;
            std::string why;
            if (!FitGroup(g, &model->groups[gi++], &filler, &why))
                faults += (faults.empty() ? "" : "\n") + contract.file + ": " + why;
        }
    *error = faults;
    return faults.empty();
}

}  // namespace modelgen
