// Every crew-weapon builder against its shape contract, through the
// Renderer's call trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "contract.h"
#include "model_test_support.h"
#include "models/weapon_models.h"
#include "render_fixture.h"

namespace {

// Builds the path of builder i's contract file. The number is padded to two digits, so builder 3
// reads weapon03.shape and the names sort in builder order.
std::string WeaponContractPath(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "weapon%02d.shape", i);
    return std::string(GAME_SOURCE_DIR) + "/data/models/" + name;
}

// True for the builders that wrap their elevating parts in a push and pop of their own. The six
// listed make neither call, so their elevation and recoil stay in the current matrix after the
// builder returns. The first test relies on this for the gun push, the gun pop and the final
// matrix comparison.
bool PushesOwnGun(int i) { return !(i == 2 || i == 3 || i == 5 || i == 6 || i == 14 || i == 15); }

// Runs one builder once, inside the constructor, and keeps its call trace with the matrix state
// from just before the call. The builders take their inputs from globals, so the constructor fills
// those first. The globals point at this object's own members, so the run has to stay alive while
// anything reads them.
struct BuilderRun {
    RenderFixture f;
    CallLog log;
    FakeUnit unit;
    EntryPictures pictures;
    Matrix4 before;
    const Matrix4* depthBefore = nullptr;

    BuilderRun(int i, bool clip, float heading, float elevation, float timer)
    {
        gRenderer = f.renderer.get();
        // The unit's frame, turned by its heading; model coordinates come out as they are.
        f.renderer->LoadIdentity();
        // Turned before the trace is attached, so this rotation never appears in the log, and the
        // first event belongs to the builder.
        f.renderer->RotateZ(heading);
        unit.log = &log;
        unit.firingTimer = timer;
        gModelTextureSet = &pictures.set;
        gModelTurretBearing = heading;
        gModelGunElevation = elevation;
        gModelUnit = &unit;
        // The copy keeps the matrix values and the pointer keeps the matrix's place on the stack.
        // Comparing the address afterwards shows whether pushes and pops balanced, even where the
        // values are meant to differ.
        before = f.renderer->CurrentMatrix();
        depthBefore = &f.renderer->CurrentMatrix();
        f.renderer->SetTrace(&log);
        // The trace is on for this one call, so the log holds the builder's calls from first to
        // last, and a test can check that nothing follows the final one.
        WeaponBuilder(i)(clip);
        f.renderer->SetTrace(nullptr);
    }
    // Clears the global before the fixture that owns the renderer is destroyed, since members go
    // after the destructor body has run.
    ~BuilderRun() { gRenderer = nullptr; }
};

}  // namespace

// Binds, faces, transforms, blast and recoil, in contract order, for every
// builder with the clip flag set and clear.
TEST(WeaponBuilders, DrawTheirContractInOrder)
{
    // Walks the contract and the trace side by side. Each expected call takes one event from the
    // log, so a missing, extra or swapped call shows up at the place where the two part.
    for (int i = 0; i < kWeaponBuilderCount; ++i) {
        modelgen::Contract c;
        std::string error;
        // Asserted, not just expected, because every later check is read out of the contract.
        ASSERT_TRUE(modelgen::ReadContract(WeaponContractPath(i), &c, &error)) << error;
        for (bool clip : {true, false}) {
            SCOPED_TRACE(c.builder + (clip ? " clip" : " no clip"));
            // Heading, elevation and timer are nonzero and differ from one another, so a builder
            // that mixed up its inputs or skipped a transform would not match by chance.
            BuilderRun run(i, clip, 33.0f, 7.5f, 2.0f);
            const std::vector<Event>& ev = run.log.events;
            size_t at = 0;
            // Hands out the next event and moves on, or returns null once the log is used up.
            auto next = [&]() -> const Event* { return at < ev.size() ? &ev[at++] : nullptr; };
            // Takes one event and checks that it is a renderer call of the given kind. A mismatch
            // is recorded here and gives null, so the caller's ASSERT_TRUE stops the test before
            // the event is read. Blasts and recoils share the same log, so one standing where a
            // renderer call belongs also fails.
            auto expectOp = [&](TraceOp op, const char* what) -> const Event* {
                const Event* e = next();
                if (!e || e->who != Event::kRenderer || e->call.op != op) {
                    ADD_FAILURE() << "expected " << what << " at call " << at - 1;
                    return nullptr;
                }
                return e;
            };
            // Builder 12 is expected to open without switching the back-face test off, yet it must
            // still end with the call that switches it on.
            if (i != 12) {
                const Event* e = expectOp(TraceOp::kBackFace, "back-face test off");
                ASSERT_TRUE(e);
                EXPECT_FALSE(e->call.flag);
            }
            // Where the next array face must begin. Both pointers live across groups and blocks,
            // so the whole model has to read its vertex data as one unbroken run. They are null
            // until the first array face sets them.
            const float* nextPositions = nullptr;
            const float* nextUvs = nullptr;
            int triangles = 0;
            bool inMount = false;
            // Starts as kFixed so that a recoiling block counts as newly entered even if it comes
            // first.
            modelgen::BlockKind previous = modelgen::BlockKind::kFixed;
            for (const modelgen::Block& b : c.blocks) {
                if (b.kind == modelgen::BlockKind::kMount) {
                    ASSERT_TRUE(expectOp(TraceOp::kPush, "mount push"));
                    const Event* rot = expectOp(TraceOp::kRotateZ, "mount rotation");
                    ASSERT_TRUE(rot);
                    // The mount turns back by the unit's heading: 33 degrees in the frame and -33
                    // here cancel out.
                    EXPECT_EQ(rot->call.values[0], -33.0f);
                    inMount = true;
                } else if (inMount) {
                    // The first block after the mount must begin by dropping the mount's rotation,
                    // or the gun would lose the unit's heading.
                    ASSERT_TRUE(expectOp(TraceOp::kPop, "mount pop"));
                    inMount = false;
                }
                if (b.kind == modelgen::BlockKind::kElevating) {
                    if (PushesOwnGun(i)) {
                        ASSERT_TRUE(expectOp(TraceOp::kPush, "gun push"));
                    }
                    // Move to the pivot, turn about X, move back: this order turns the gun about
                    // its pivot instead of the model's origin.
                    const Event* t = expectOp(TraceOp::kTranslate, "pivot");
                    const Event* r = expectOp(TraceOp::kRotateX, "elevation");
                    const Event* back = expectOp(TraceOp::kTranslate, "pivot negated");
                    ASSERT_TRUE(t && r && back);
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(t->call.values[k], static_cast<float>(c.pivot[k]));
                        const float neg = -t->call.values[k];
                        // EXPECT_EQ treats 0.0 and -0.0 as equal, so the bytes are compared
                        // instead. A pivot coordinate of 0.0 must come back as -0.0.
                        EXPECT_EQ(std::memcmp(&back->call.values[k], &neg, sizeof neg), 0) << "bit-exact negation";
                    }
                    EXPECT_EQ(r->call.values[0], 7.5f);
                }
                // Only the first of several recoiling blocks in a row brings the blast and the
                // recoil; the following ones draw under the same move.
                if (b.kind == modelgen::BlockKind::kRecoiling && previous != b.kind) {
                    // The blast comes before the recoil's translation, so it is placed at the
                    // muzzle of the gun at rest. Its position takes X and Z from the pivot and Y
                    // from the contract's muzzle.
                    const Event* blast = next();
                    ASSERT_TRUE(blast && blast->who == Event::kBlast);
                    EXPECT_EQ(blast->args[0], kWeaponBlastSize);
                    EXPECT_EQ(blast->args[1], static_cast<float>(c.pivot[0]));
                    EXPECT_EQ(blast->args[2], static_cast<float>(c.muzzle));
                    EXPECT_EQ(blast->args[3], static_cast<float>(c.pivot[2]));
                    const Event* recoil = next();
                    ASSERT_TRUE(recoil && recoil->who == Event::kRecoil);
                    EXPECT_EQ(recoil->args[0], -0.012f);
                    ASSERT_TRUE(expectOp(TraceOp::kTranslate, "the recoil's move"));
                    // This checks the contract itself: the recoiling part has to open with picture
                    // entry 5.
                    EXPECT_EQ(b.groups.front().entry, 5);
                }
                previous = b.kind;
                for (const modelgen::Group& g : b.groups) {
                    // Every group starts with exactly one bind, even if the group before it used
                    // the same entry. The bound picture is mapped back to its entry number for the
                    // comparison.
                    const Event* bind = expectOp(TraceOp::kTexture, "a bind");
                    ASSERT_TRUE(bind);
                    EXPECT_EQ(run.pictures.EntryOf(bind->call.picture), g.entry) << "line " << g.line;
                    for (const modelgen::Item& it : g.items) {
                        // One element per expected draw call, holding its triangle count, or 0
                        // where the contract doesn't give one. Strips {4, 2} mean two calls of 4
                        // and 2 triangles. Three fans become {0, 0, 0}, and only their smallest,
                        // largest and total are checked afterwards.
                        std::vector<int> sizes;
                        TraceOp op = TraceOp::kFan;
                        if (it.kind == modelgen::ItemKind::kStrips) {
                            sizes = it.strips;
                            op = TraceOp::kStrip;
                        } else if (it.kind == modelgen::ItemKind::kFans) {
                            sizes.assign(static_cast<size_t>(it.count), 0);
                        } else {
                            sizes.assign(static_cast<size_t>(it.count), 1);
                            op = it.kind == modelgen::ItemKind::kArrays ? TraceOp::kArrayTriangle : TraceOp::kTriangle;
                        }
                        int smallest = 1 << 20, largest = 0, total = 0;
                        for (int n : sizes) {
                            const Event* face = expectOp(op, "a face");
                            ASSERT_TRUE(face) << "line " << g.line;
                            const bool array = op != TraceOp::kTriangle;
                            const bool stripOrFan = op == TraceOp::kStrip || op == TraceOp::kFan;
                            // The clip flag is passed on for strips and fans alone; single
                            // triangles must carry false even when the builder was called with
                            // true.
                            EXPECT_EQ(face->call.flag, stripOrFan && clip);
                            if (n > 0) {
                                EXPECT_EQ(face->call.n, n);
                            }
                            smallest = std::min(smallest, face->call.n);
                            largest = std::max(largest, face->call.n);
                            total += face->call.n;
                            triangles += face->call.n;
                            if (array) {
                                // Each face starts where the one before ended.
                                if (nextPositions) {
                                    EXPECT_EQ(face->call.positions, nextPositions);
                                    EXPECT_EQ(face->call.uvs, nextUvs);
                                }
                                // A strip or fan of n triangles has n + 2 vertices. With n = 4
                                // that is 6 vertices, so positions advance by 18 floats and
                                // texture coordinates by 12.
                                const int vertices = stripOrFan ? face->call.n + 2 : 3;
                                nextPositions = face->call.positions + 3 * vertices;
                                nextUvs = face->call.uvs + 2 * vertices;
                            }
                        }
                        if (it.kind == modelgen::ItemKind::kFans) {
                            EXPECT_EQ(smallest, it.smallest);
                            EXPECT_EQ(largest, it.largest);
                            EXPECT_EQ(total, it.total);
                        }
                    }
                }
            }
            // A mount that is the last block has no following block to trigger its pop, so the pop
            // is expected here.
            if (inMount) {
                ASSERT_TRUE(expectOp(TraceOp::kPop, "mount pop"));
            }
            // The gun's push stays open through the recoiling blocks and closes only after the
            // last face.
            if (PushesOwnGun(i)) {
                ASSERT_TRUE(expectOp(TraceOp::kPop, "gun pop"));
            }
            const Event* on = expectOp(TraceOp::kBackFace, "back-face test on");
            ASSERT_TRUE(on);
            EXPECT_TRUE(on->call.flag);
            EXPECT_EQ(at, ev.size()) << "calls after the end";
            EXPECT_EQ(triangles, c.triangles);
            // The trace, the contract file and the table compiled into the game must all agree on
            // the count.
            EXPECT_EQ(triangles, kWeaponModelFacts[i].triangles);
            // Same stack position for every builder, including those that leave the matrix
            // changed.
            EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depthBefore);
            // Checked in both directions: builders with their own push must restore the matrix,
            // and the other six must leave it altered. The elevation of 7.5 makes that difference
            // visible.
            EXPECT_EQ(SameMatrix(run.f.renderer->CurrentMatrix(), run.before), PushesOwnGun(i));
        }
    }
}

// Where the parts of the model go: mounts stay on the map whatever the
// unit's heading, the pivot stays put as the gun elevates, and at the peak of
// the recoil only the recoiling groups move, by the full length.
TEST(WeaponBuilders, MountsStayPivotsHoldAndOnlyTheBarrelRecoils)
{
    for (int i = 0; i < kWeaponBuilderCount; ++i) {
        modelgen::Contract c;
        std::string error;
        ASSERT_TRUE(modelgen::ReadContract(WeaponContractPath(i), &c, &error)) << error;
        SCOPED_TRACE(c.builder);
        // The first vertex of every face, through the matrix it was drawn with,
        // with the block each face belongs to.
        auto points = [&](float heading, float elevation, float timer) {
            BuilderRun run(i, false, heading, elevation, timer);
            std::vector<std::pair<modelgen::BlockKind, std::array<float, 3>>> out;
            size_t face = 0;
            // Repeats the contract's block kind once per face, so the n-th draw call in the log
            // can be matched to its block. This depends on faces being drawn in contract order,
            // which the test above checks.
            std::vector<modelgen::BlockKind> blockOfFace;
            for (const modelgen::Block& b : c.blocks)
                for (const modelgen::Group& g : b.groups)
                    for (const modelgen::Item& it : g.items) {
                        const int n = it.kind == modelgen::ItemKind::kStrips ? static_cast<int>(it.strips.size()) : it.count;
                        blockOfFace.insert(blockOfFace.end(), static_cast<size_t>(n), b.kind);
                    }
            for (const Event& e : run.log.events) {
                if (e.who != Event::kRenderer)
                    continue;
                const TraceOp op = e.call.op;
                if (op != TraceOp::kStrip && op != TraceOp::kFan && op != TraceOp::kArrayTriangle && op != TraceOp::kTriangle)
                    continue;
                // A single triangle carries its vertices inside the event, while the other kinds
                // carry a pointer to their positions.
                const float* p = op == TraceOp::kTriangle ? e.call.values : e.call.positions;
                out.push_back({blockOfFace[face++], Apply(e.matrix, p[0], p[1], p[2])});
            }
            return out;
        };
        // The reference pose: no heading, no elevation, no recoil.
        const auto rest = points(0.0f, 0.0f, 0.0f);
        for (float heading : {90.0f, 180.0f}) {
            const auto turned = points(heading, 0.0f, 0.0f);
            for (size_t k = 0; k < rest.size(); ++k)
                if (rest[k].first == modelgen::BlockKind::kMount) {
                    for (int a = 0; a < 3; ++a) {
                        // A tolerance is needed because the heading and its reverse are two
                        // separate float rotations, which need not cancel to the last bit.
                        EXPECT_NEAR(turned[k].second[static_cast<size_t>(a)], rest[k].second[static_cast<size_t>(a)], 1e-5f)
                            << "mount face " << k << " at heading " << heading;
                    }
                }
        }
        // The pivot point stays where it is at elevation +-10.
        for (float elevation : {-10.0f, 10.0f}) {
            const auto up = points(0.0f, elevation, 0.0f);
            bool sawGun = false;
            for (size_t k = 0; k < rest.size(); ++k) {
                const bool gun = rest[k].first == modelgen::BlockKind::kElevating || rest[k].first == modelgen::BlockKind::kRecoiling;
                if (!gun) {
                    // Exact comparison, as elevation must not touch the matrix these parts are
                    // drawn with.
                    for (int a = 0; a < 3; ++a)
                        EXPECT_EQ(up[k].second[static_cast<size_t>(a)], rest[k].second[static_cast<size_t>(a)]);
                    continue;
                }
                sawGun = true;
                // Distance to the pivot is kept by a turn about it.
                const auto& p0 = rest[k].second;
                const auto& p1 = up[k].second;
                auto dist = [&](const std::array<float, 3>& p) {
                    const double dx = p[0] - c.pivot[0], dy = p[1] - c.pivot[1], dz = p[2] - c.pivot[2];
                    return std::sqrt(dx * dx + dy * dy + dz * dz);
                };
                EXPECT_NEAR(dist(p0), dist(p1), 1e-5);
                // A turn about the X axis leaves X alone. Together with the distance, this rules
                // out a turn about another axis.
                EXPECT_NEAR(p0[0], p1[0], 1e-6f);
            }
            // Without this, a contract with no gun blocks would pass the loop with nothing about
            // the pivot tested.
            EXPECT_TRUE(sawGun);
        }
        // Peak of the recoil: a quarter second after a shot that set the timer to 2.5.
        const auto fired = points(0.0f, 0.0f, 2.25f);
        for (size_t k = 0; k < rest.size(); ++k) {
            const float dy = fired[k].second[1] - rest[k].second[1];
            // With heading and elevation at zero, model Y is also the output Y, so the full -0.012
            // shows up directly. Where the contract says the gun doesn't recoil, even its
            // recoiling blocks must stay exactly in place.
            if (rest[k].first == modelgen::BlockKind::kRecoiling && c.Recoils()) {
                EXPECT_NEAR(dy, -0.012f, 1e-6f);
            } else {
                EXPECT_EQ(dy, 0.0f);
            }
        }
    }
}
