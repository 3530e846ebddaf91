// The model generator's budget fitter and its closed-part check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fit.h"
#include "validate.h"

namespace modelgen {
namespace {

Face Quad(V3 a, V3 b, V3 c, V3 d) { return Polygon({a, b, c, d}); }

// A w x 1 strip of unit squares in the z = 0 plane, facing up.
std::vector<Face> Squares(int w)
{
    std::vector<Face> out;
    for (int i = 0; i < w; ++i)
        out.push_back(Quad({double(i), 0, 0}, {i + 1.0, 0, 0}, {i + 1.0, 1, 0}, {double(i), 1, 0}));
    return out;
}

Face Octagon()
{
    std::vector<V3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({std::cos(i * M_PI / 4), std::sin(i * M_PI / 4), 0});
    return Polygon(p);
}

Item Fans(int count, int lo, int hi, int total)
{
    Item it;
    it.kind = ItemKind::kFans;
    it.count = count, it.smallest = lo, it.largest = hi, it.total = total;
    return it;
}

Item Singles(int count)
{
    Item it;
    it.kind = ItemKind::kArrays;
    it.count = count;
    return it;
}

// No fan triangle is flat, whatever the edits.
void ExpectNoFlatTriangle(const ModelGroup& g)
{
    for (const Face& f : g.faces)
        for (int k = 0; k < f.n; ++k) {
            const V3 a = f.p[0], b = f.p[static_cast<size_t>(k) + 1], c = f.p[static_cast<size_t>(k) + 2];
            EXPECT_GT(Length(Cross(b - a, c - a)), 1e-9) << "fan of " << f.n;
        }
}

TEST(ModelgenFit, ReshapesFacesToTheBudgetWithoutFlatTriangles)
{
    struct Case {
        const char* name;
        std::vector<Face> authored;
        std::vector<Item> items;
        int filler;
    };
    const std::vector<Case> cases = {
        {"two coplanar squares merge into one quad", Squares(2), {Fans(1, 2, 2, 2)}, 0},
        {"a square and a triangle merge into a pentagon",
         {Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}), Polygon({{1, 0, 0}, {2, 0.5, 0}, {1, 1, 0}})},
         {Fans(1, 3, 3, 3)}, 0},
        {"an octagon splits into two", {Octagon()}, {Fans(2, 2, 4, 6)}, 0},
        {"one collinear vertex tops up seven quads", Squares(7), {Fans(7, 2, 3, 15)}, 1},
        {"a quad becomes two single triangles", Squares(3), {Fans(2, 2, 2, 4), Singles(2)}, 0},
        {"a spare triangle is taken as the single", {Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}),
                                                     Polygon({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}})},
         {Fans(1, 2, 2, 2), Singles(1)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Group g;
        g.entry = 3;
        g.items = c.items;
        ModelGroup mg;
        mg.faces = c.authored;
        int filler = -1;
        std::string error;
        ASSERT_TRUE(FitGroup(g, &mg, &filler, &error)) << error;
        EXPECT_EQ(filler, c.filler);
        size_t at = 0;
        for (const Item& it : c.items) {
            int count = 0, lo = 1 << 20, hi = 0, total = 0;
            for (; at < mg.faces.size() && mg.faces[at].kind == it.kind; ++at, ++count) {
                lo = std::min(lo, mg.faces[at].n);
                hi = std::max(hi, mg.faces[at].n);
                total += mg.faces[at].n;
            }
            EXPECT_EQ(count, it.count);
            if (it.kind == ItemKind::kFans) {
                EXPECT_EQ(lo, it.smallest);
                EXPECT_EQ(hi, it.largest);
                EXPECT_EQ(total, it.total);
            }
        }
        EXPECT_EQ(at, mg.faces.size());
        ExpectNoFlatTriangle(mg);
    }
}

TEST(ModelgenFit, RefusesFillerBeyondItsShareAndExcess)
{
    Group g;
    g.entry = 8;
    g.line = 12;
    ModelGroup mg;
    mg.faces = Squares(10);
    int filler = 0;
    std::string error;
    // Twelve of 32 triangles would be filler.
    g.items = {Fans(13, 2, 4, 32)};
    EXPECT_FALSE(FitGroup(g, &mg, &filler, &error));
    EXPECT_EQ(error, "entry 8 (line 12): need 13 fans / 32 triangles, have 10 / 20");
    // More authored than the budget is never cut away.
    // More authored than the budget is never cut away, and faces at an angle never merge.
    g.items = {Fans(5, 2, 2, 10)};
    mg.faces.clear();
    BoxFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, &mg.faces);
    EXPECT_FALSE(FitGroup(g, &mg, &filler, &error));
    EXPECT_EQ(error, "entry 8 (line 12): need 5 fans / 10 triangles, have 6 / 12");
}

TEST(ModelgenFit, ClosedPartsShareEveryEdgeAndWindOutward)
{
    Contract c;
    c.file = "box.shape";
    c.extent.lo[0] = c.extent.lo[1] = c.extent.lo[2] = 0;
    c.extent.hi[0] = c.extent.hi[1] = c.extent.hi[2] = 1;
    for (int a = 0; a < 3; ++a)
        c.extent.loText[a] = "0", c.extent.hiText[a] = "1";
    Block b;
    Group g;
    g.entry = 1;
    g.items = {Fans(6, 2, 2, 12)};
    b.groups = {g};
    c.blocks = {b};
    auto model = [&]() {
        Model m;
        ModelGroup mg;
        mg.entry = 1;
        BoxFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, &mg.faces);
        for (Face& f : mg.faces)
            f.part = 1;
        m.groups = {mg};
        m.closed = {{1, "box", {}}};
        return m;
    };
    auto closedFaults = [&](const Model& m) {
        int n = 0;
        for (const std::string& f : Validate(c, m))
            n += f.find("closed part") != std::string::npos;
        return n;
    };
    EXPECT_EQ(closedFaults(model()), 0);

    Model open = model();
    open.groups[0].faces.erase(open.groups[0].faces.begin());  // the bottom
    EXPECT_EQ(closedFaults(open), 1);
    open.closed[0].open = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}};
    EXPECT_EQ(closedFaults(open), 0);

    Model inward = model();
    for (Face& f : inward.groups[0].faces)
        std::reverse(f.p.begin() + 1, f.p.end());
    EXPECT_EQ(closedFaults(inward), 1);

    // A vertex inserted on one face's edge: the neighbour's edge counts by its two segments.
    Model split = model();
    Face& top = split.groups[0].faces[1];
    top.p.insert(top.p.begin() + 2, (top.p[1] + top.p[2]) * 0.5);
    top.uv.insert(top.uv.begin() + 2, top.uv[1]);
    top.n = 3;
    EXPECT_EQ(closedFaults(split), 0);

    // One face's copy of a corner a fraction of the tolerance off, as when two
    // faces reach it by different arithmetic: still one corner.
    Model nudged = model();
    for (V3& p : nudged.groups[0].faces[0].p)
        if (p.x == 1 && p.y == 0 && p.z == 0)
            p.x += 5e-7;
    EXPECT_EQ(closedFaults(nudged), 0);
}

// A fan may run round a corner of a solid, over the three faces that meet
// there, but a fan one of whose triangles turns away from the rest is refused.
TEST(ModelgenFit, FansMayWrapACornerButNeverFoldBack)
{
    Contract c;
    c.file = "corner.shape";
    for (int a = 0; a < 3; ++a) {
        c.extent.lo[a] = -1, c.extent.hi[a] = 1;
        c.extent.loText[a] = "-1", c.extent.hiText[a] = "1";
    }
    Block b;
    Group g;
    g.entry = 1;
    g.items = {Fans(2, 6, 6, 12)};
    b.groups = {g};
    c.blocks = {b};
    auto fanFaults = [&](std::vector<Face> faces) {
        Model m;
        ModelGroup mg;
        mg.entry = 1;
        mg.faces = std::move(faces);
        m.groups = {mg};
        std::vector<std::string> out;
        for (const std::string& f : Validate(c, m))
            if (f.find("a fan that") != std::string::npos)
                out.push_back(f);
        return out;
    };
    // A unit box as two fans of six, each round one of two opposite corners.
    const Face corner = Polygon({{1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}});
    const Face opposite = Polygon({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}});
    EXPECT_TRUE(fanFaults({corner, opposite}).empty());
    // Two triangles facing up, the third turned down under them.
    const Face folded = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0.5, 0.5}});
    const std::vector<std::string> faults = fanFaults({folded, opposite});
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("folds back"), std::string::npos) << faults[0];
}

}  // namespace
}  // namespace modelgen
