// Every vehicle builder present against its shape contract, through the
// Renderer's call trace; the dispatch by model id and the scrolled strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "contract.h"
#include "model_test_support.h"
#include "models/vehicle_models.h"
#include "render_fixture.h"

// The small contracts of tests/fixtures/models, made into builders of ids
// above the game's, that prove the features no game model of ours uses.
extern const VehicleModelFacts kTestVehicleModelFacts[];
// The table above is declared without a size, so its length has to come from here; AllBuilders
// uses it to walk the rows.
extern const int32_t kTestVehicleModelFactCount;

namespace {

// The id alone decides the directory: below kVehicleModelIds it is the game's data, from there on
// the test fixtures. Id 7 gives vehicle07.shape; the two digits are a minimum width, so a longer
// id is printed in full.
std::string ContractPath(int id)
{
    // Room for the longest int: 7 letters, 11 characters of number, 6 of suffix and the terminator
    // make 25.
    char name[32];
    std::snprintf(name, sizeof name, "vehicle%02d.shape", id);
    return std::string(GAME_SOURCE_DIR) + (id < kVehicleModelIds ? "/data/models/" : "/tests/fixtures/models/") + name;
}

// Every builder present, the game's and the tests' own.
std::vector<const VehicleModelFacts*> AllBuilders()
{
    // Holds pointers to the rows of the two global tables, not copies, so they stay good after the
    // vector is gone. The game's rows come first.
    std::vector<const VehicleModelFacts*> out;
    for (int i = 0; i < kVehicleModelFactCount; ++i)
        out.push_back(&kVehicleModelFacts[i]);
    for (int i = 0; i < kTestVehicleModelFactCount; ++i)
        out.push_back(&kTestVehicleModelFacts[i]);
    return out;
}

// A linear search in AllBuilders' order, so a game row would win over a test row with the same id.
// The vector lasts for the loop only, but the pointer returned is into a global table. Null means
// that neither table has the id.
const VehicleModelFacts* FindAnyFacts(int id)
{
    for (const VehicleModelFacts* f : AllBuilders())
        if (f->id == id)
            return f;
    return nullptr;
}

// The call log plus what the trace alone cannot keep: the V values a strip
// was drawn with and the shadow rectangle when the first face came.
struct VehicleLog : CallLog {
    // One inner vector per strip, in drawing order, which is also the order Strips gives for the
    // contract; the tests pair the two by index.
    std::vector<std::vector<float>> stripV;
    // Latches at the first face, so that later faces cannot replace the rectangle copied then.
    bool sawFace = false;
    float shadowAtFirstFace[4] = {};
    // Every strip and fan as drawn, with the picture bound for it.
    struct Drawn {
        // The picture of the latest bind before the face, or null if nothing had been bound yet.
        const Picture* picture;
        TraceOp op;
        std::vector<float> positions, uvs;
    };
    // Holds strips and textured fans; single triangles, quads and flat fans are left out.
    std::vector<Drawn> drawn;
    const Picture* bound = nullptr;
    // Runs inside the renderer's call, so the rectangle, the matrix and the vertex arrays are read
    // as they stand at that moment. The vertex values are copied because the call carries plain
    // pointers, and a scrolled strip's coordinates are a changed copy of the table's.
    void Record(const TraceCall& call) override
    {
        // The base class logs the event with its matrix first; without this call the events that
        // CheckSequence walks would be missing.
        CallLog::Record(call);
        if (call.op == TraceOp::kTexture)
            bound = call.picture;
        // A strip or fan of n triangles has n + 2 vertices, with three position floats and two UV
        // floats apiece. For n = 2 that is 4 vertices, 12 position floats and 8 UV floats.
        if (call.op == TraceOp::kStrip || call.op == TraceOp::kFan)
            drawn.push_back({bound, call.op, std::vector<float>(call.positions, call.positions + 3 * (call.n + 2)),
                             std::vector<float>(call.uvs, call.uvs + 2 * (call.n + 2))});
        // Relies on the order of TraceOp: the face operations must be numbered from kStrip up and
        // the state changes below it. A bind or a matrix call numbered above kStrip would take the
        // rectangle too early.
        if (call.op >= TraceOp::kStrip && !sawFace) {
            sawFace = true;
            std::memcpy(shadowAtFirstFace, gModelShadowRect, sizeof shadowAtFirstFace);
        }
        if (call.op == TraceOp::kStrip) {
            std::vector<float> v;
            // UVs are stored as u, v pairs, so vertex i has its V at 2 * i + 1.
            for (int i = 0; i < call.n + 2; ++i)
                v.push_back(call.uvs[2 * i + 1]);
            stripV.push_back(v);
        }
    }
};

// Angles are in degrees, right and left are the track travels, and timer is the unit's firing
// timer. A default Pose is the rest pose: no turn, no travel and no recoil.
struct Pose {
    float bearing = 0, elevation = 0, tilt = 0, right = 0, left = 0, timer = 0;
};

// Draws one model once, in its constructor, and keeps what was traced for the test to read
// afterwards. The globals it sets point into its own members, so runs are made one after another,
// each in its own scope, and whatever a test takes from the log by pointer is good only while the
// run lives.
struct VehicleRun {
    RenderFixture f;
    VehicleLog log;
    FakeUnit unit;
    EntryPictures pictures;
    // The matrix as the builder finds it; CheckSequence compares it with the one current after the
    // builder returns.
    Matrix4 before;
    // The address of the current matrix, not its value. Finding the same address after the builder
    // shows that its pushes and pops balance, even where two levels of the stack hold equal
    // matrices.
    const Matrix4* depthBefore = nullptr;

    VehicleRun(int id, bool clip, const Pose& pose)
    {
        // Builders take no renderer argument and reach it through this global, so it has to be set
        // before anything is drawn.
        gRenderer = f.renderer.get();
        f.renderer->LoadIdentity();
        // Starting from a matrix other than the identity exposes a builder that loads its own
        // matrix instead of multiplying onto the caller's. In exchange, code that wants model
        // coordinates back has to undo these 20 degrees.
        f.renderer->RotateZ(20.0f);
        unit.log = &log;
        unit.firingTimer = pose.timer;
        gModelTextureSet = &pictures.set;
        gModelTurretBearing = pose.bearing;
        gModelGunElevation = pose.elevation;
        gModelTurretTilt = pose.tilt;
        gModelTrackScrollRight = pose.right;
        gModelTrackScrollLeft = pose.left;
        gModelVehicle = &unit;
        // The empty value that SetVehicleModelState also leaves. A builder with a shadow
        // overwrites it, and one without leaves it for CheckSequence to find.
        gModelShadowRect[0] = kNoShadowRect;
        // As the vehicle's drawing leaves it before every builder.
        f.renderer->SetBackFaceCulling(false);
        before = f.renderer->CurrentMatrix();
        depthBefore = &f.renderer->CurrentMatrix();
        // Attached after the setup, so that the log's first event is the builder's own first call
        // and not one of the matrix or culling calls above.
        f.renderer->SetTrace(&log);
        if (id < kVehicleModelIds) {
            // The last argument of 0 keeps the variant flag clear, as the false passed to a test
            // builder below does. EXPECT is used because googletest's fatal assertions do not
            // compile in a constructor.
            EXPECT_TRUE(BuildVehicleModelById(id, clip, 0));
        } else if (const VehicleModelFacts* facts = FindAnyFacts(id)) {
            // A row with a variantBuilder takes the flag as a second argument; the others go
            // through the builder that takes clip alone.
            if (facts->variantBuilder)
                facts->variantBuilder(clip, false);
            else
                facts->builder(clip);
        }
        // Detached here because log is declared after f and is therefore destroyed before the
        // renderer that would still point to it.
        f.renderer->SetTrace(nullptr);
    }
    // The renderer belongs to f, so the global must not outlast this object.
    ~VehicleRun() { gRenderer = nullptr; }
};

// Has to accept one event for each face call the contract lists, since the pose tests number the
// faces by it to find their blocks. A drawing operation left out here would shift every later face
// to the wrong block.
bool IsFace(TraceOp op)
{
    return op == TraceOp::kStrip || op == TraceOp::kFan || op == TraceOp::kArrayTriangle || op == TraceOp::kTriangle ||
           op == TraceOp::kQuad || op == TraceOp::kFlatFan;
}

// Where the bearing turns the turret frame about: the origin, the turn point
// or, for a pivot mount, the pivot.
std::array<double, 2> TurnAxis(const modelgen::Contract& c)
{
    if (c.turret == modelgen::TurretKind::kPivotMount)
        return {c.pivot[0], c.pivot[1]};
    if (c.hasTurretPoint)
        return {c.turretPoint[0], c.turretPoint[1]};
    // A turret with no point of its own turns about the model's vertical axis through the origin.
    return {0.0, 0.0};
}

// Expects the exact call sequence the contract implies, and checks the
// calls' arguments on the way.
void CheckSequence(const modelgen::Contract& c, const VehicleRun& run, bool clip, const Pose& pose)
{
    using modelgen::BlockKind;
    using modelgen::TurretKind;
    // The log is read with one cursor, at. Each expectation below takes the next event, so a call
    // that is missing, added or out of order shows up as a mismatch, and the check after the
    // blocks requires the cursor to have reached the end.
    const std::vector<Event>& ev = run.log.events;
    size_t at = 0;
    auto next = [&]() -> const Event* { return at < ev.size() ? &ev[at++] : nullptr; };
    // The event is used up even when it does not match, so a single missing call makes the
    // expectations after it fail as well: the first failure reported is the one to read. The test
    // of who comes first because blast and recoil events leave call unfilled.
    auto expectOp = [&](TraceOp op, const char* what) -> const Event* {
        const Event* e = next();
        if (!e || e->who != Event::kRenderer || e->call.op != op) {
            ADD_FAILURE() << "expected " << what << " at call " << at - 1;
            return nullptr;
        }
        return e;
    };
    // A move to a point and, later, its bit-exact negation.
    auto expectMove = [&](const double* point, const char* what) -> const Event* {
        // Returns the event so that expectBack can compare the later move with what was really
        // sent. If the event was wrong, e is null and the loop does not run.
        const Event* e = expectOp(TraceOp::kTranslate, what);
        for (int k = 0; e && k < 3; ++k) {
            EXPECT_EQ(e->call.values[k], static_cast<float>(point[k])) << what;
        }
        return e;
    };
    // Both moves must cancel without any rounding of their own, hence the comparison of bytes. A
    // null to means that the first move has already failed, and there is nothing to compare with.
    auto expectBack = [&](const Event* to, const char* what) {
        const Event* e = expectOp(TraceOp::kTranslate, what);
        if (!e || !to)
            return;
        for (int k = 0; k < 3; ++k) {
            // A component a partial move leaves out is a plain 0 both ways.
            const float neg = -to->call.values[k];
            // Negating 0.0f gives -0.0f, whose sign bit differs, so comparing bytes would reject a
            // plain 0 here. The == treats the two zeros as equal.
            if (neg == 0.0f)
                EXPECT_EQ(e->call.values[k], 0.0f) << what;
            else
                EXPECT_EQ(std::memcmp(&e->call.values[k], &neg, sizeof neg), 0) << what << ": bit-exact negation";
        }
    };
    // Both 0.0f and -0.0f compare equal to 0 and expect no call at all; an angle as small as 1e-6
    // expects its rotation.
    auto expectTilt = [&]() {
        if (pose.tilt == 0.0f)
            return;
        const Event* ry = expectOp(TraceOp::kRotateY, "tilt");
        if (ry) {
            EXPECT_EQ(ry->call.values[0], pose.tilt);
        }
    };
    auto expectBearing = [&]() {
        const Event* rz = expectOp(TraceOp::kRotateZ, "bearing");
        if (rz) {
            EXPECT_EQ(rz->call.values[0], pose.bearing);
        }
    };
    auto expectElevation = [&]() {
        const Event* rx = expectOp(TraceOp::kRotateX, "elevation");
        if (rx) {
            EXPECT_EQ(rx->call.values[0], pose.elevation);
        }
    };
    // A fatal assertion in this lambda leaves the lambda only, so CheckSequence goes on to its
    // next expectation after a failure. The same holds for expectBlockStart.
    auto expectBlast = [&]() {
        const Event* blast = next();
        ASSERT_TRUE(blast && blast->who == Event::kBlast) << "a muzzle blast";
        // args holds the size first and then x, y and z, which is why the point is read from k +
        // 1.
        EXPECT_EQ(blast->args[0], kVehicleBlastSize);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(blast->args[k + 1], static_cast<float>(c.MuzzleAxis(k)));
    };
    // The turret block's start, up to its first faces.
    auto expectBlockStart = [&]() {
        ASSERT_TRUE(expectOp(TraceOp::kPush, "turret push"));
        // The order of rotations and moves is the substance of this switch: a later call acts on
        // the points earlier, so the same calls in another order put the turret somewhere else.
        switch (c.turret) {
        case TurretKind::kPivotMount: {
            const Event* to = expectMove(c.pivot, "pivot");
            // On a pivot mount bearing and elevation share one move to the pivot. The gun's frame
            // is complete after this block start, and no second elevation is expected at the first
            // gun block.
            expectBearing();
            expectElevation();
            expectBack(to, "pivot negated");
            break;
        }
        case TurretKind::kTurret:
        case TurretKind::kBearingOnly:
            expectBearing();
            if (c.Tilts())
                expectTilt();
            break;
        case TurretKind::kOffset:
        case TurretKind::kNoGun: {
            // Tilting before the move back turns the points about the turn point; tilting after it
            // turns them about the model's origin, ahead of the bearing. A turret without a gun
            // uses the second order, whatever tiltAfterShift says.
            const bool tiltFirst = c.turret == TurretKind::kOffset && !c.tiltAfterShift;
            // Without a turn point neither move is expected, and to stays null.
            const Event* to = c.hasTurretPoint ? expectMove(c.turretPoint, "turn point") : nullptr;
            expectBearing();
            if (c.Tilts() && tiltFirst)
                expectTilt();
            if (c.hasTurretPoint)
                expectBack(to, "turn point negated");
            if (c.Tilts() && !tiltFirst)
                expectTilt();
            break;
        }
        case TurretKind::kNone:
            break;
        }
    };
    // A builder marked keepsBackFace must not touch the test at all, so both this call and the one
    // at the end are left out for it.
    if (!c.keepsBackFace) {
        const Event* off = expectOp(TraceOp::kBackFace, "back-face test off");
        ASSERT_TRUE(off);
        EXPECT_FALSE(off->call.flag);
    }
    // Variant triangles are not drawn in these runs but are part of the contract's total, so they
    // are counted apart and added back at the end.
    int triangles = 0, skipped = 0;
    // Each of these lets its step happen once, at the first block that needs it. elevated starts
    // out true for a pivot mount because expectBlockStart has already taken its elevation.
    bool pushed = false, elevated = c.turret == TurretKind::kPivotMount, blasted = false;
    for (const modelgen::Block& b : c.blocks) {
        // The push waits for the first block outside the hull that has groups; an empty block
        // changes nothing.
        if (b.kind != BlockKind::kFixed && !b.groups.empty() && !pushed) {
            pushed = true;
            expectBlockStart();
        }
        // Both the elevating and the recoiling blocks lie in the gun's frame. Whichever has faces
        // first brings the elevation, and the other one inherits it.
        const bool gunFrame = b.kind == BlockKind::kElevating || b.kind == BlockKind::kRecoiling;
        if (c.HasGun() && gunFrame && !b.groups.empty() && !elevated) {
            elevated = true;
            // Some builders give the gun a matrix level of its own inside the turret's. The
            // matching pop is then expected before the turret's.
            if (c.gunPushed) {
                ASSERT_TRUE(expectOp(TraceOp::kPush, "the gun's own push"));
            }
            const Event* to = expectMove(c.pivot, "gun pivot");
            expectElevation();
            expectBack(to, "gun pivot negated");
        }
        // The blast and the recoil come after the elevation and before the barrel's first bind.
        // The blast point is thus raised with the gun but not moved by the recoil, which shifts
        // the barrel's faces alone.
        if (c.HasGun() && b.kind == BlockKind::kRecoiling && !b.groups.empty() && !blasted) {
            blasted = true;
            if (c.blasts)
                expectBlast();
            const Event* recoil = next();
            ASSERT_TRUE(recoil && recoil->who == Event::kRecoil);
            // Parsed here from the contract's text and narrowed to float, then compared exactly
            // with the length the builder passed on.
            EXPECT_EQ(recoil->args[0], static_cast<float>(std::strtod(c.recoilText.c_str(), nullptr)));
            // The move is made by the unit during its recoil call and reaches the log as a
            // translation right after it. With the timer at 0 no translation is expected, not even
            // one of zero length.
            if (pose.timer > 0) {
                ASSERT_TRUE(expectOp(TraceOp::kTranslate, "the recoil's move"));
            }
        }
        for (const modelgen::Group& g : b.groups) {
            // The runs pass a clear variant flag: neither the bind nor the faces.
            if (g.variant) {
                for (const modelgen::Item& it : g.items)
                    skipped += it.kind == modelgen::ItemKind::kFans ? it.total : it.count;
                continue;
            }
            // A flat group sets a colour in place of a picture. A continued group expects neither,
            // since the picture of the group before it is still bound.
            if (g.flat) {
                const Event* colour = expectOp(TraceOp::kColour, "a colour");
                ASSERT_TRUE(colour);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(colour->call.values[k], static_cast<float>(g.colour[k]));
            } else if (!g.continued) {
                const Event* bind = expectOp(TraceOp::kTexture, "a bind");
                ASSERT_TRUE(bind);
                // Every entry of the run's texture set has its own Picture object, so the pointer
                // bound tells which entry the builder chose. A picture from outside the set gives
                // -1.
                EXPECT_EQ(run.pictures.EntryOf(bind->call.picture), g.entry) << "line " << g.line;
            }
            for (const modelgen::Item& it : g.items) {
                // A strip item stands for one call whose length is in strips[0]; for the other
                // kinds count is the number of calls.
                const int faces = it.kind == modelgen::ItemKind::kStrips ? 1 : it.count;
                // A flat fan has an operation of its own because it carries no UVs. Array
                // triangles read the position tables, while quads and single triangles carry their
                // vertices in the call itself.
                const TraceOp op = it.kind == modelgen::ItemKind::kStrips  ? TraceOp::kStrip
                                   : it.kind == modelgen::ItemKind::kFans  ? (g.flat ? TraceOp::kFlatFan : TraceOp::kFan)
                                   : it.kind == modelgen::ItemKind::kArrays ? TraceOp::kArrayTriangle
                                   : it.kind == modelgen::ItemKind::kQuads  ? TraceOp::kQuad
                                                                            : TraceOp::kTriangle;
                int total = 0;
                for (int k = 0; k < faces; ++k) {
                    const Event* face = expectOp(op, "a face");
                    ASSERT_TRUE(face) << "line " << g.line;
                    // The clip flag reaches strips and both kinds of fan. The single faces are
                    // expected to report false whichever way the builder was called.
                    EXPECT_EQ(face->call.flag, (op == TraceOp::kStrip || op == TraceOp::kFan || op == TraceOp::kFlatFan) && clip);
                    if (op == TraceOp::kStrip) {
                        EXPECT_EQ(face->call.n, it.strips[0]);
                    }
                    // Fans are held to the sum of their sizes, not to each size: two fans of 2 and
                    // 4 triangles fit a total of 6 as well as two of 3 do.
                    total += face->call.n;
                    triangles += face->call.n;
                }
                if (op == TraceOp::kFan || op == TraceOp::kFlatFan) {
                    EXPECT_EQ(total, it.total) << "line " << g.line;
                }
            }
        }
    }
    // This kind has no faces in its turret block, so the loop above never pushes for it. Its push,
    // bearing and blast follow the last hull face.
    if (c.turret == TurretKind::kBearingOnly) {
        pushed = true;
        expectBlockStart();
        expectBlast();
    }
    // The inner level is popped first. Exchanging the two would make no difference in the trace,
    // but a missing one shows up here or in the address check below.
    if (c.gunPushed && elevated) {
        ASSERT_TRUE(expectOp(TraceOp::kPop, "the gun's own pop"));
    }
    if (pushed) {
        ASSERT_TRUE(expectOp(TraceOp::kPop, "turret pop"));
    }
    if (!c.keepsBackFace) {
        const Event* on = expectOp(TraceOp::kBackFace, "back-face test on");
        ASSERT_TRUE(on);
        EXPECT_TRUE(on->call.flag);
    }
    EXPECT_EQ(at, ev.size()) << "calls after the end";
    // Holds because the contract's total includes the variant groups. With 100 triangles listed
    // and 8 of them in a variant group, 92 must have been drawn.
    EXPECT_EQ(triangles + skipped, c.triangles);
    // The address shows that the stack is back at its old depth, and the comparison after it shows
    // that the matrix there was left unchanged.
    EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depthBefore);
    EXPECT_TRUE(SameMatrix(run.f.renderer->CurrentMatrix(), run.before));
    // Set again, unless the builder leaves it as the caller did: cleared.
    EXPECT_EQ(run.f.renderer->BackFaceCulling(), !c.keepsBackFace);
    // The shadow is in place before anything is drawn; without one, x min
    // keeps the empty value the caller preset.
    for (int k = 0; k < (c.hasShadow ? 4 : 1); ++k)
        EXPECT_EQ(run.log.shadowAtFirstFace[k], c.hasShadow ? static_cast<float>(c.shadow[k]) : kNoShadowRect);
}

// The strips of a contract in drawing order.
std::vector<const modelgen::Item*> Strips(const modelgen::Contract& c)
{
    // The pointers are to items inside c, so the contract must outlive the result.
    std::vector<const modelgen::Item*> out;
    for (const modelgen::Block& b : c.blocks)
        for (const modelgen::Group& g : b.groups)
            for (const modelgen::Item& it : g.items)
                if (it.kind == modelgen::ItemKind::kStrips)
                    out.push_back(&it);
    return out;
}

}  // namespace

// Binds, faces, transforms, blast and recoil in contract order, for every
// present builder with the clip flag set and clear and the tracks running
// on either side; each strip's V moves by its own side's travel only, with
// its own sign, and nothing is left changed for the next draw.
TEST(VehicleBuilders, DrawTheirContractInOrder)
{
    // Without this an empty game table would let the test pass on the fixtures alone.
    ASSERT_GT(kVehicleModelFactCount, 0);
    for (const VehicleModelFacts* facts : AllBuilders()) {
        const int id = facts->id;
        modelgen::Contract c;
        std::string error;
        ASSERT_TRUE(modelgen::ReadContract(ContractPath(id), &c, &error)) << error;
        // The count in the facts table is held against the one the contract states, apart from
        // what is drawn.
        EXPECT_EQ(facts->triangles, c.triangles);
        const auto strips = Strips(c);
        Pose rest;
        // The V values at zero travel serve as the baseline for the runs below. The inner scope
        // ends this run before the next one sets the same globals.
        std::vector<std::vector<float>> stored;
        {
            VehicleRun run(id, false, rest);
            stored = run.log.stripV;
        }
        // From here on strip k of the contract is taken to be strip k of the log, which needs
        // equal counts first.
        ASSERT_EQ(stored.size(), strips.size());
        const float s = 3.71f;
        // Either side moves alone first, so a strip that follows the wrong track fails at once.
        // The last row moves both, by different amounts and in opposite directions.
        const struct {
            float right, left;
        } travels[] = {{0.0f, 0.0f}, {s, 0.0f}, {0.0f, s}, {-s, 2 * s}};
        for (bool clip : {true, false}) {
            for (const auto& t : travels) {
                SCOPED_TRACE(c.builder + (clip ? " clip" : " no clip") + " travel " + std::to_string(t.right) + "/" +
                             std::to_string(t.left));
                // Tilt and timer stay at 0 here; TiltAndRecoilCases varies those two.
                Pose pose;
                pose.bearing = 33.0f;
                pose.elevation = 7.5f;
                pose.right = t.right;
                pose.left = t.left;
                VehicleRun run(id, clip, pose);
                CheckSequence(c, run, clip, pose);
                ASSERT_EQ(run.log.stripV.size(), strips.size());
                for (size_t k = 0; k < strips.size(); ++k) {
                    // A positive side is the +x, right-hand track.
                    const float travel = strips[k]->side > 0 ? t.right : t.left;
                    for (size_t v = 0; v < stored[k].size(); ++v) {
                        // A stored V of 0.5 with a travel of 3.71 becomes 4.21 on a strip that
                        // adds and -3.21 on one that subtracts. Exact equality works because both
                        // sides do the same single float operation.
                        const float want = strips[k]->sign > 0 ? stored[k][v] + travel : stored[k][v] - travel;
                        EXPECT_EQ(run.log.stripV[k][v], want) << "strip " << k << " vertex " << v;
                    }
                }
            }
        }
        // A builder that scrolled its own table instead of a copy would have piled up the travels
        // of the runs before, and would show it here.
        VehicleRun again(id, false, rest);
        EXPECT_EQ(again.log.stripV, stored) << c.builder << ": the stored V values changed";
    }
}

// The tilt is applied only when it is not zero, however small; the recoil
// and blast follow the gun in order with a bind right after.
TEST(VehicleBuilders, TiltAndRecoilCases)
{
    for (const VehicleModelFacts* facts : AllBuilders()) {
        const int id = facts->id;
        modelgen::Contract c;
        std::string error;
        ASSERT_TRUE(modelgen::ReadContract(ContractPath(id), &c, &error)) << error;
        // The first two are both zeros to a comparison, so the one with the sign bit set must not
        // cause a rotation either.
        for (float tilt : {0.0f, -0.0f, 1e-6f, -7.0f}) {
            // 0 is a gun at rest, without a recoil move; 2.25 is the moment at which
            // GunRecoilFactor gives 1, the full recoil.
            for (float timer : {0.0f, 2.25f}) {
                SCOPED_TRACE(c.builder + " tilt " + std::to_string(tilt));
                Pose pose;
                pose.bearing = 90.0f;
                pose.elevation = -10.0f;
                pose.tilt = tilt;
                pose.timer = timer;
                VehicleRun run(id, true, pose);
                CheckSequence(c, run, true, pose);
                // Counted over the whole log and apart from CheckSequence, which looks for the
                // rotation at one place only. The tilt is the one use of RotateY the contracts
                // allow.
                int rotateY = 0;
                for (const Event& e : run.log.events)
                    rotateY += e.who == Event::kRenderer && e.call.op == TraceOp::kRotateY;
                EXPECT_EQ(rotateY, c.Tilts() && tilt != 0.0f ? 1 : 0);
            }
        }
    }
}

// Where the faces go under a pose: the hull never moves; the turret block
// turns with the bearing about its point; the gun turns about its pivot and
// only the barrel recoils.
TEST(VehicleBuilders, PosesMoveOnlyTheirFrames)
{
    for (const VehicleModelFacts* facts : AllBuilders()) {
        const int id = facts->id;
        modelgen::Contract c;
        std::string error;
        ASSERT_TRUE(modelgen::ReadContract(ContractPath(id), &c, &error)) << error;
        SCOPED_TRACE(c.builder);
        // The contract flattened to one entry per face call, so that the n-th face in the log
        // finds its block at index n. A strip item adds one entry and the others add count;
        // variant groups are left out because the runs do not draw them.
        std::vector<modelgen::BlockKind> blockOfFace;
        for (const modelgen::Block& b : c.blocks)
            for (const modelgen::Group& g : b.groups)
                for (const modelgen::Item& it : g.items)
                    if (!g.variant)  // drawn with the flag clear
                        blockOfFace.insert(blockOfFace.end(),
                                           static_cast<size_t>(it.kind == modelgen::ItemKind::kStrips ? 1 : it.count),
                                           b.kind);
        // Every vertex of every face, through the matrix it was drawn with.
        auto points = [&](const Pose& pose) {
            // A fresh run for each pose, with the points computed before it ends, since the events
            // point to vertex data and only the resulting coordinates are returned.
            VehicleRun run(id, false, pose);
            std::vector<std::pair<modelgen::BlockKind, std::array<float, 3>>> out;
            size_t face = 0;
            const Matrix4 model = run.before;
            for (const Event& e : run.log.events) {
                if (e.who != Event::kRenderer || !IsFace(e.call.op))
                    continue;
                // Inline faces hold five floats a vertex in the call, x, y, z, u, v, so vertex k
                // starts at 5 * k. The others point into a position table with three floats a
                // vertex.
                const bool inlined = e.call.op == TraceOp::kTriangle || e.call.op == TraceOp::kQuad;
                // Single triangles have three vertices whatever n says. For the rest n counts
                // triangles: a quad has n = 2 and so 4 vertices.
                const int n = e.call.op == TraceOp::kTriangle || e.call.op == TraceOp::kArrayTriangle ? 3 : e.call.n + 2;
                for (int k = 0; k < n; ++k) {
                    const float* p = inlined ? e.call.values + 5 * k : e.call.positions + 3 * k;
                    // Back into the model's own frame: the fixture turned it by 20 degrees.
                    auto w = Apply(e.matrix, p[0], p[1], p[2]);
                    // The factor turns degrees into radians. Turning by -20 about the vertical
                    // axis leaves z as it is.
                    const float a = -20.0f * 0.017453292f;
                    const float x = w[0] * std::cos(a) - w[1] * std::sin(a), y = w[0] * std::sin(a) + w[1] * std::cos(a);
                    out.push_back({blockOfFace[face], {x, y, w[2]}});
                }
                // Advanced for face events only; binds, moves and unit calls were skipped above
                // and have no entry in blockOfFace.
                ++face;
                (void)model;
            }
            return out;
        };
        const auto rest = points({});
        // At rest every vertex lies within the extent, to half a unit of its
        // printed last digit.
        for (const auto& [block, p] : rest)
            for (int a = 0; a < 3; ++a) {
                // A bound printed with few digits may be off by half a unit of its last one. The
                // floor of 1e-5 covers the rounding of the float matrices when a bound is printed
                // more finely than that.
                const double below = std::max(1e-5, modelgen::PrintedTolerance(c.extent.loText[a]));
                const double above = std::max(1e-5, modelgen::PrintedTolerance(c.extent.hiText[a]));
                EXPECT_GE(p[static_cast<size_t>(a)], c.extent.lo[a] - below);
                EXPECT_LE(p[static_cast<size_t>(a)], c.extent.hi[a] + above);
            }
        // Half a turn keeps the expected values simple: a point p about an axis q goes to 2q - p
        // in x and y. The tilt stays 0, so that the mount's heights do not change.
        Pose turned;
        turned.bearing = 180.0f;
        turned.elevation = 10.0f;
        // GunRecoilFactor is 1 here, so the barrel is shifted by the contract's whole recoil
        // length.
        turned.timer = 2.25f;
        const auto posed = points(turned);
        // The vertices are paired by index below, so both poses must have drawn the same number.
        ASSERT_EQ(posed.size(), rest.size());
        const auto [qx, qy] = TurnAxis(c);
        // Start values outside any model, so the first mount vertex replaces both. If a model had
        // no mount faces, they would remain and fail the span checks for models 2 and 22.
        double mountLo = 1e9, mountHi = -1e9;
        for (size_t k = 0; k < rest.size(); ++k) {
            const auto& [block, p0] = rest[k];
            const auto& p1 = posed[k].second;
            if (block == modelgen::BlockKind::kFixed) {
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(p1[static_cast<size_t>(a)], p0[static_cast<size_t>(a)], 1e-6f);
            } else if (block == modelgen::BlockKind::kMount) {
                // Half a turn about the turn point.
                EXPECT_NEAR(p1[0], 2 * qx - p0[0], 1e-5);
                // With the axis at y = 0.01, a vertex at y = 0.05 lands at 0.02 - 0.05 = -0.03.
                EXPECT_NEAR(p1[1], 2 * qy - p0[1], 1e-5);
                EXPECT_NEAR(p1[2], p0[2], 1e-5);
                mountLo = std::min<double>(mountLo, p1[1]);
                mountHi = std::max<double>(mountHi, p1[1]);
            } else {
                // The gun raised about its pivot, then turned half round about the turn axis.
                const double dy = p0[1] - c.pivot[1], dz = p0[2] - c.pivot[2];
                const double e = 10.0 * M_PI / 180;
                // The elevating part turns with the gun but does not slide, so its shift is 0.
                const double recoil =
                    block == modelgen::BlockKind::kRecoiling ? std::strtod(c.recoilText.c_str(), nullptr) : 0.0;
                // The recoil is added before the rotation, so the barrel slides along its own
                // raised axis. With -0.012 at 10 degrees it moves by about -0.0118 in y and
                // -0.0021 in z before the half turn.
                const double y = c.pivot[1] + (dy + recoil) * std::cos(e) - dz * std::sin(e);
                const double z = c.pivot[2] + (dy + recoil) * std::sin(e) + dz * std::cos(e);
                EXPECT_NEAR(p1[0], 2 * qx - p0[0], 1e-5);
                EXPECT_NEAR(p1[1], 2 * qy - y, 1e-5);
                EXPECT_NEAR(p1[2], z, 1e-5);
            }
        }
        // Literal spans, which check the mount apart from the contract's own numbers. They are
        // measured along y after the half turn, so model 2's mount lies wholly at negative y and
        // model 22's wholly at positive y.
        if (id == 2) {
            EXPECT_NEAR(mountLo, -0.083, 0.0005);
            EXPECT_NEAR(mountHi, -0.051, 0.0005);
        }
        if (id == 22) {
            EXPECT_NEAR(mountLo, 0.003, 0.0005);
            EXPECT_NEAR(mountHi, 0.036, 0.0005);
        }
    }
}

TEST(VehicleBuilders, DispatchByModelId)
{
    // Some ids borrow a neighbour's builder: 5 uses 4, 32 and 33 use 31, 69 uses 68, 95 uses 94
    // and 97 uses 96. Ids on either side of the range give -1, which no builder has.
    const struct {
        int id, builder;
    } cases[] = {{0, 0}, {4, 4}, {5, 4}, {31, 31}, {32, 31}, {33, 31}, {69, 68}, {95, 94}, {96, 96}, {97, 96},
                 {98, 98}, {-1, -1}, {99, -1}, {1000, -1}, {14, 14}};
    for (const auto& k : cases)
        EXPECT_EQ(VehicleBuilderId(k.id), k.builder) << "id " << k.id;
    // An id without a builder present, or out of range, draws nothing and says so.
    RenderFixture f;
    // The renderer and its trace are live for the calls below, so a builder run by mistake would
    // leave events behind instead of passing unseen.
    gRenderer = f.renderer.get();
    CallLog log;
    f.renderer->SetTrace(&log);
    // -1 and 99 lie just outside the range, and the last one far beyond it.
    std::vector<int> absent = {-1, 99, 100000};
    // The first id still without a builder, while there is one.
    for (int id = 0; id < kVehicleModelIds; ++id)
        if (!FindVehicleModelFacts(id)) {
            // At most one id is added; when every id has its facts, the list stays at the three
            // fixed ones.
            absent.push_back(id);
            break;
        }
    for (int id : absent)
        EXPECT_FALSE(BuildVehicleModelById(id, true, 0)) << id;
    EXPECT_TRUE(log.events.empty());
    f.renderer->SetTrace(nullptr);
    gRenderer = nullptr;
    // Comparing addresses also rejects two rows with the same id, because the lookup could return
    // only one of them.
    for (int i = 0; i < kVehicleModelFactCount; ++i)
        EXPECT_EQ(FindVehicleModelFacts(kVehicleModelFacts[i].id), &kVehicleModelFacts[i]);
    // The spaced-armour kind sets the variant flag: 63 on kind 1 only, the others on any kind.
    const struct {
        int id, value;
        bool flag;
    } variants[] = {{63, 1, true}, {63, 2, false}, {63, 0, false}, {63, -1, false}, {66, 2, true}, {66, 0, false},
                    {68, -1, true}, {69, 1, true}, {69, 0, false}, {70, 3, true}, {18, 1, false}, {67, 1, false},
                    {99, 1, false}};
    // In these rows 66, 68, 69 and 70 take a value other than 0, even -1, as set, while 63 wants
    // exactly 1. The flag stays clear for 18, 67 and 99, though their value is 1.
    for (const auto& k : variants)
        EXPECT_EQ(VehicleVariantFlag(k.id, k.value), k.flag) << k.id << " " << k.value;
}

TEST(VehicleBuilders, RunningGearPictureByClassFlagAndWeather)
{
    // The wanted pictures form three groups of three. Classes 0 to 2 start at 4026 whatever the
    // flags; from class 3 on, bit 0x1000 picks 4023 and its absence 4020. The weather then adds 0,
    // 1 or 2. Class 4 with the bit set in weather 5 gives 4023 + 1 = 4024, while 0x0FFF lacks the
    // bit and gives 4020 + 1 = 4021.
    const struct {
        int typeClass;
        uint32_t flags;
        int weather, picture;
    } cases[] = {{0, 0, 0, 4026}, {2, 0x1000, 4, 4027}, {1, 0, 7, 4028}, {3, 0x1000, 0, 4023}, {4, 0x1000, 5, 4024},
                 {3, 0, 8, 4022}, {3, 0, 2, 4020}, {6, 0x0FFF, 3, 4021}, {3, 0, 9, 4020}};
    for (const auto& k : cases)
        EXPECT_EQ(RunningGearPicture(k.typeClass, k.flags, k.weather), k.picture)
            << k.typeClass << " " << k.flags << " " << k.weather;
}

// A strip of more triangles than a tread may have is refused, not drawn
// past the end of the copy.
TEST(VehicleBuilders, ScrolledStripRefusesOverlongStrips)
{
    RenderFixture f;
    gRenderer = f.renderer.get();
    CallLog log;
    f.renderer->SetTrace(&log);
    // Nineteen vertices, enough for a strip of 17 triangles, so the refusal below is about the
    // length and not about short input.
    std::vector<float> positions(3 * 19, 0.0f), uvs(2 * 19, 0.5f);
    // 17 is one past the limit and 0 is an empty strip; both must return without a single renderer
    // call.
    DrawScrolledStrip(true, 17, positions.data(), uvs.data(), 1.0f, kScrollAdd);
    DrawScrolledStrip(true, 0, positions.data(), uvs.data(), 1.0f, kScrollAdd);
    EXPECT_TRUE(log.events.empty());
    // 16 is the longest strip that is drawn, with 18 vertices.
    DrawScrolledStrip(true, 16, positions.data(), uvs.data(), 1.0f, kScrollSubtract);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].call.n, 16);
    // The first V still has the value it was filled with, although the strip was drawn with the
    // travel subtracted: the change was made to the copy.
    EXPECT_EQ(uvs[1], 0.5f);
    f.renderer->SetTrace(nullptr);
    gRenderer = nullptr;
}

// A malformed vehicle contract fails with its file and line.
TEST(VehicleContracts, MalformedLinesNameFileAndLine)
{
    // The lines differ from a usable one in a single word or number. The totals written below suit
    // a strip of 12 triangles, which has 14 vertices, so the counts do not account for the last
    // three refusals.
    const char* bad[] = {
        "strip +x track low 17 +",   // longer than any strip
        "strip 0x track low 12 +",   // no side
        "strip +x track side 12 +",  // neither run
        "strip +x nowhere low 12 +", // gear not placed
    };
    for (const char* item : bad) {
        const std::string path = ::testing::TempDir() + "bad_vehicle.shape";
        {
            // The inner scope closes the stream, which writes the text out before ReadContract
            // opens the file.
            std::ofstream out(path);
            out << "builder BuildVehicleModel90\nfeatures T-----S\nshadow -1 -1 1 1\nturret none\n"
                   "total vertices 14 triangles 12 inline 0\nblock hull\n"
                   "gear track +x track 0.01 0.02 -0.1 0.1 0 0.03\n"
                << "group 0 " << item << "\nextent 0 1 0 1 0 1\n";
        }
        modelgen::Contract c;
        std::string error;
        EXPECT_FALSE(modelgen::ReadContract(path, &c, &error)) << item;
        // The colon after the file name is where the line number follows, so a message with the
        // bare name would not do.
        EXPECT_NE(error.find("bad_vehicle.shape:"), std::string::npos) << error;
        std::remove(path.c_str());
    }
}

// Each model against the published size of the vehicle it is mainly drawn
// for: hull length and width (the faces outside the turret block) and the
// overall height, at 28.867 m a model unit, within 15%. A size the model's
// fixed extent cannot meet is listed with its reason instead.
TEST(VehicleBuilders, RealSizes)
{
    constexpr double kMetres = 28.867;
    // A model may have several rows, one for each vehicle it stands for, and its one set of sizes
    // is held against each of them. Model 16 has five.
    const struct {
        int id;
        const char* vehicle;
        double length, width, height;  // m
        // The text is searched for the words length, width and height, and each one found excuses
        // that dimension. A reason must therefore not use one of these words for a dimension that
        // does fit.
        const char* misfit;            // the dimension that may differ, and why; null for none
    } cases[] = {
        {0, "M3 half-track", 6.18, 2.22, 2.26, nullptr},
        {1, "M3A1 half-track", 6.18, 2.22, 2.69, nullptr},
        {2, "M16 MGMC", 6.50, 2.16, 2.34, nullptr},
        {3, "M4 Sherman", 5.84, 2.62, 2.74, nullptr},
        {4, "M4A1 Sherman", 5.84, 2.62, 2.74, nullptr},
        {6, "Sherman Crocodile and its trailer", 10.5, 2.62, 2.74, nullptr},
        {7, "M4 (105 mm)", 5.89, 2.62, 2.74, nullptr},
        {8, "M4A3E2", 5.89, 2.90, 2.97, nullptr},
        {9, "M4A1 (76 mm)", 5.84, 2.62, 2.97, nullptr},
        {10, "M4A3 (76 mm)", 5.90, 2.62, 2.97, nullptr},
        {11, "M4A3E8", 5.90, 2.99, 2.97, nullptr},
        {12, "Sherman V", 6.06, 2.62, 2.74, nullptr},
        {13, "M4A2 (76 mm)", 5.90, 2.62, 2.97, nullptr},
        {14, "M5A1 Stuart", 4.84, 2.29, 2.32, nullptr},
        {15, "M8 HMC", 4.41, 2.24, 2.32, nullptr},
        {16, "M7 Priest", 6.02, 2.88, 2.54, "height: the model's fixed top (3.0 m) is the pulpit's machine gun"},
        {16, "M12 GMC", 6.73, 2.67, 2.88, nullptr},
        {16, "Sexton II", 6.12, 2.72, 2.44, "height: the model's fixed top (3.0 m) is the Priest's pulpit, which the Sexton lacks"},
        {16, "Hummel", 7.17, 2.97, 2.81, "length: the published figure is overall, with the howitzer's overhang"},
        {16, "Nashorn", 8.44, 2.95, 2.65, "length: the published figure is overall, with the gun's overhang"},
        {17, "M8 armoured car", 5.00, 2.54, 2.25, nullptr},
        {18, "M3A3 Stuart", 4.53, 2.52, 2.57, nullptr},
        {19, "M10", 5.97, 3.05, 2.57, nullptr},
        {20, "Panzer IV G", 5.92, 2.88, 2.68, nullptr},
        {21, "M20 utility car", 5.00, 2.54, 2.31, nullptr},
        {22, "M21 mortar carrier", 6.18, 2.22, 2.26, nullptr},
        {23, "M24 Chaffee", 4.99, 2.95, 2.77, "height: the published figure is to the roof machine gun, which the model does not carry"},
        {24, "M26 Pershing", 6.33, 3.51, 2.78, nullptr},
        {25, "T26E4", 6.33, 3.51, 2.78, nullptr},
        {26, "M36", 5.88, 3.05, 2.72, nullptr},
        {27, "Wasp IIC", 3.76, 2.06, 1.60, "length and height: the model's fixed extent is a larger carrier's"},
        {28, "Dodge WC-51", 4.24, 2.10, 2.07, "length: the model's fixed extent (5.6 m) is longer than any light truck it serves"},
        {29, "jeep", 3.33, 1.57, 1.77, nullptr},
        {30, "Kuebelwagen", 3.74, 1.60, 1.65, nullptr},
        {31, "GMC CCKW", 6.90, 2.24, 2.79, "height: the model's fixed top (2.1 m) is the cab's, lower than the real tilt"},
        {34, "storm boat", 6.10, 1.83, 0.80, "length: the model's fixed extent is 4.6 m"},
        {35, "M18 Hellcat", 5.44, 2.87, 2.57, nullptr},
        {36, "Achilles IC", 5.97, 3.05, 2.57, nullptr},
        {37, "Sherman V", 5.94, 2.62, 2.74, nullptr},
        {38, "Sherman VC Firefly", 5.89, 2.64, 2.74, nullptr},
        {39, "Sherman IC Firefly", 5.89, 2.62, 2.74, nullptr},
        {40, "Cromwell IV", 6.35, 2.91, 2.49, nullptr},
        {41, "Cromwell VI", 6.35, 2.91, 2.49, nullptr},
        {42, "Challenger", 6.60, 2.91, 2.78, nullptr},
        {43, "Churchill VII", 7.44, 3.25, 2.49, nullptr},
        {44, "Churchill IV", 7.44, 3.25, 2.49, nullptr},
        {45, "Churchill AVRE", 7.44, 3.25, 2.49, nullptr},
        {46, "Churchill Crocodile and its trailer", 11.2, 3.25, 2.49, nullptr},
        {47, "Comet I", 6.55, 3.05, 2.67, nullptr},
        {48, "M3 Lee", 5.64, 2.72, 3.12, "height: the model's fixed top (2.5 m) stands below the real turret's cupola"},
        {49, "T16 Carrier", 3.86, 2.11, 1.60, nullptr},
        {50, "Ram Kangaroo", 5.79, 2.77, 1.90, nullptr},
        {50, "Priest Kangaroo", 6.02, 2.88, 2.03, nullptr},
        {50, "Buffalo (LVT-4)", 7.95, 3.25, 2.46,
         "length, width and height: no amphibian's model exists; it borrows the nearest tracked troop carrier's"},
        {51, "Loyd Carrier", 4.14, 2.06, 1.42, "height: the model's fixed top (1.7 m) is the driver's screen, above the hull sides"},
        {52, "Carrier, Machine Gun", 3.65, 2.06, 1.57, nullptr},
        {53, "Universal Carrier", 3.65, 2.06, 1.57, nullptr},
        {54, "Carrier, 3-in Mortar", 3.65, 2.06, 1.57, nullptr},
        {55, "Tetrarch", 4.11, 2.31, 2.12, nullptr},
        {55, "Locust", 3.94, 2.16, 1.74, "height: the model's fixed top (2.0 m) is the Tetrarch's turret, above the Locust's"},
        {56, "Pz.Kpfw. 38(t) Ausf. G", 4.61, 2.14, 2.40, "width: the model's fixed rectangle (2.5 m) is the Luchs's, the other type it serves"},
        {57, "Marder III Ausf. M", 4.65, 2.35, 2.48, nullptr},
        {57, "Flakpanzer 38(t)", 4.61, 2.15, 2.25, nullptr},
        {57, "Archer", 5.54, 2.76, 2.25, "width: the model's fixed rectangle (2.2 m) is the Marder's narrower hull"},
        {58, "Marder II", 4.81, 2.28, 2.20, nullptr},
        {58, "Marder III Ausf. H", 4.95, 2.15, 2.48, nullptr},
        {58, "Grille Ausf. H", 4.61, 2.16, 2.40, nullptr},
        {59, "Jagdpanzer 38(t)", 4.87, 2.63, 2.10, nullptr},
        {60, "Pz.Kpfw. 38H 735(f)", 4.22, 1.95, 2.14, nullptr},
        {61, "Jagdpanzer IV", 5.92, 2.93, 1.86, "height: the model's fixed top (2.5 m) stands above the real casemate roof"},
        {62, "Panzer IV/70 (V)", 5.92, 2.93, 1.85, "height: the model's fixed top (2.5 m) stands above the real casemate roof"},
        {63, "Panzer IV H", 5.89, 2.88, 2.68, nullptr},
        {64, "Panzer III N", 5.52, 2.95, 2.50, "height: the model's fixed top (3.1 m) stands above the real turret roof"},
        {65, "Panzer III M", 5.52, 2.95, 2.50, nullptr},
        {66, "StuH 42", 5.38, 2.95, 2.16, "height: the model's fixed top (1.7 m) is the casemate roof, below the real one"},
        {67, "StuG III Ausf. G", 5.38, 2.95, 2.16, "height: the model's fixed top (1.7 m) is the casemate roof, below the real one"},
        {68, "StuG IV", 5.93, 2.95, 2.20, nullptr},
        {68, "Moebelwagen", 5.92, 2.95, 2.70, "height: the model's fixed top (2.2 m) is the walls' folded down, lower than raised"},
        {70, "Brummbaer", 5.93, 2.88, 2.52, "width: the skirts stand out from the model's fixed rectangle"},
        {71, "Tiger I", 6.32, 3.56, 3.00, nullptr},
        {72, "Tiger II", 7.38, 3.76, 3.09, nullptr},
        {73, "Jagdtiger", 7.62, 3.63, 2.95, nullptr},
        {74, "Panther D", 6.87, 3.27, 2.99, nullptr},
        {75, "Panther A", 6.87, 3.42, 2.99, nullptr},
        {76, "Panther G", 6.87, 3.42, 2.98, nullptr},
        {77, "Jagdpanther", 6.87, 3.42, 2.72, nullptr},
        {77, "Sturmtiger", 6.28, 3.57, 2.85, nullptr},
        {78, "Wespe", 4.81, 2.28, 2.30, "width: the model's fixed rectangle (2.6 m) is wider than the light chassis it serves"},
        {78, "Marder I", 5.38, 1.88, 2.00, "width: the model's fixed rectangle (2.6 m) is wider than the light chassis it serves"},
        {78, "15 cm sFH 13/1 (Sf)", 5.31, 1.83, 2.23,
         "width: the model's fixed rectangle (2.6 m) is wider than the light chassis it serves"},
        {79, "Sd.Kfz. 231 (8-Rad)", 5.85, 2.20, 2.35, nullptr},
        {80, "Sd.Kfz. 234/2 Puma", 6.00, 2.33, 2.38, nullptr},
        {81, "Sd.Kfz. 234/3", 6.00, 2.33, 2.21, nullptr},
        {82, "Sd.Kfz. 250/1", 4.56, 1.95, 1.66, "height: the model's fixed top is the machine gun shield's, above the hull"},
        {83, "Sd.Kfz. 250/7", 4.56, 1.95, 1.66, nullptr},
        {84, "Sd.Kfz. 250/9", 4.56, 1.95, 2.08, nullptr},
        {85, "Sd.Kfz. 250/8", 4.56, 1.95, 1.97, nullptr},
        {85, "Sd.Kfz. 250/10", 4.56, 1.95, 1.97, nullptr},
        {86, "Sd.Kfz. 251/1 Ausf. C", 5.80, 2.10, 1.75, "height: the model's fixed top is the machine gun shield's, above the hull"},
        {87, "Sd.Kfz. 251/2", 5.80, 2.10, 1.75, nullptr},
        {88, "Sd.Kfz. 251/9", 5.80, 2.10, 2.07, nullptr},
        {89, "Sd.Kfz. 251/7", 5.80, 2.10, 1.75, "height: the assault bridges ride above the hull"},
        {90, "Universal Carrier Mk II", 3.65, 2.06, 1.57, "width: the model's fixed rectangle is 1.65 m wide"},
        {91, "Sd.Kfz. 7", 6.85, 2.40, 2.62, nullptr},
        {92, "Sd.Kfz. 7/1", 6.85, 2.40, 2.62, "width: the gun platform's sides are folded down"},
        {93, "Sd.Kfz. 7/2", 6.85, 2.40, 2.62, "width: the gun platform's sides are folded down"},
        {96, "Sd.Kfz. 10", 4.75, 1.93, 1.62, nullptr},
    };
    for (const auto& k : cases) {
        const VehicleModelFacts* facts = FindVehicleModelFacts(k.id);
        ASSERT_NE(facts, nullptr) << k.id;
        // Length and width leave out the turret block, so a long gun does not count; the height
        // takes in the whole model. Parts below z = 0 add nothing to the height, while a model
        // whose lowest point is above 0 is measured from there.
        const double sizes[3] = {(facts->hullMaxY - facts->hullMinY) * kMetres, (facts->hullMaxX - facts->hullMinX) * kMetres,
                                 (facts->maxZ - std::max(0.0f, facts->minZ)) * kMetres};
        const double real[3] = {k.length, k.width, k.height};
        const char* names[3] = {"length", "width", "height"};
        for (int a = 0; a < 3; ++a) {
            const bool excused = k.misfit && std::string(k.misfit).find(names[a]) != std::string::npos;
            // For a real length of 6.18 m, anything from about 5.25 to 7.11 m fits.
            const bool fits = std::fabs(sizes[a] / real[a] - 1.0) <= 0.15;
            // A listed misfit must really be one, so that the list does not outlive its reason.
            EXPECT_EQ(fits, !excused) << "model " << k.id << " (" << k.vehicle << ") " << names[a] << " " << sizes[a]
                                      << " m, real " << real[a] << " m";
        }
    }
}

// What the near-twins share: 17 and 21 their strips and the fans of the
// entries that dress their hull sides and wheels, value for value; 29 and 30
// their treads, to 0.00005 with the same UVs; 0 and 22 their rectangle and
// hull extents.
TEST(VehicleBuilders, NearTwinsShareTheirParts)
{
    // The strips, or the fans bound to one entry, in drawing order.
    auto drawn = [](int id, TraceOp op, int entry) {
        // The run ends with this lambda, so the results are copies that own their vertex values.
        // The picture pointers in them must not be followed afterwards; they are matched to an
        // entry here, while the set still exists.
        VehicleRun run(id, true, Pose{});
        std::vector<VehicleLog::Drawn> out;
        // A negative entry means any picture, which the strips helper uses.
        for (const VehicleLog::Drawn& d : run.log.drawn)
            if (d.op == op && (entry < 0 || run.pictures.EntryOf(d.picture) == entry))
                out.push_back(d);
        return out;
    };
    auto strips = [&](int id) { return drawn(id, TraceOp::kStrip, -1); };
    const auto s17 = strips(17), s21 = strips(21);
    // A fixed number rather than the two counts against each other, so that two empty lists cannot
    // pass as equal.
    ASSERT_EQ(s17.size(), 18u);
    ASSERT_EQ(s21.size(), 18u);
    for (size_t i = 0; i < s17.size(); ++i) {
        EXPECT_EQ(s17[i].positions, s21[i].positions) << "strip " << i;
        EXPECT_EQ(s17[i].uvs, s21[i].uvs) << "strip " << i;
    }
    for (int entry : {7, 8, 11, 12, 13}) {
        // Model 21's mount binds entry 11 again after its hull: the hull's fans come first.
        const auto f17 = drawn(17, TraceOp::kFan, entry), f21 = drawn(21, TraceOp::kFan, entry);
        ASSERT_GE(f21.size(), f17.size()) << "entry " << entry;
        // Goes by model 17's count; what model 21 draws beyond it belongs to its mount.
        for (size_t i = 0; i < f17.size(); ++i) {
            EXPECT_EQ(f17[i].positions, f21[i].positions) << "entry " << entry << " fan " << i;
            EXPECT_EQ(f17[i].uvs, f21[i].uvs) << "entry " << entry << " fan " << i;
        }
    }
    const auto a = strips(29), b = strips(30);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The sizes are checked before the loop below indexes both vectors with one counter.
        ASSERT_EQ(a[i].positions.size(), b[i].positions.size()) << "tread " << i;
        for (size_t k = 0; k < a[i].positions.size(); ++k)
            EXPECT_NEAR(a[i].positions[k], b[i].positions[k], 0.00005f) << "tread " << i;
        EXPECT_EQ(a[i].uvs, b[i].uvs) << "tread " << i;
    }
    modelgen::Contract c0, c22;
    std::string error;
    ASSERT_TRUE(modelgen::ReadContract(ContractPath(0), &c0, &error)) << error;
    ASSERT_TRUE(modelgen::ReadContract(ContractPath(22), &c22, &error)) << error;
    // The rectangles come from the contracts, the hull extents below from the facts table; both
    // are compared exactly.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(c0.shadow[k], c22.shadow[k]);
    const VehicleModelFacts *f0 = FindVehicleModelFacts(0), *f22 = FindVehicleModelFacts(22);
    EXPECT_EQ(f0->hullMinX, f22->hullMinX);
    EXPECT_EQ(f0->hullMaxX, f22->hullMaxX);
    EXPECT_EQ(f0->hullMinY, f22->hullMinY);
    EXPECT_EQ(f0->hullMaxY, f22->hullMaxY);
}

// The turret kinds, moves and unbound groups the reader refuses, each with
// the contract's file named.
TEST(VehicleContracts, TurretKindsRefuseWhatTheyCannotDraw)
{
    // The cases are put together from these pieces, so a good row and its refused neighbour mostly
    // differ in one line of text.
    const std::string head = "builder BuildVehicleModel90\nfeatures TBAERMS\nshadow -1 -1 1 1\n";
    const std::string gun = "pivot 0.001 0.02 0.07\nmuzzle 0.1\nrecoil -0.012\n";
    const std::string hull = "total vertices 12 triangles 4 inline 0\nblock hull\ngroup 1 fans 2 2 2 4\n";
    const std::string turret = "block turret\ngroup 3 fans 1 2 2 2\n";
    const std::string barrel = "block barrel\ngroup 5 fans 1 2 2 2\n";
    const std::string tail = "extent 0 1 0 1 0 1\n";
    // Counts for a contract whose faces are fans of two triangles with four vertices each: three
    // fans give 12 vertices and 6 triangles. The totals thus follow the faces a case adds or
    // drops.
    auto totals = [](int fans) {
        return "total vertices " + std::to_string(4 * fans) + " triangles " + std::to_string(2 * fans) + " inline 0\n";
    };
    // Accepted rows stand beside the refused ones to show that a rule does not reach too far. The
    // yz pivot mount, for instance, is refused with its pivot at x = 0.001 and accepted at x = 0.
    const struct {
        const char* why;
        std::string text;
        bool good;
    } cases[] = {
        {"pivot mount with a gun", head + "turret pivot_mount\n" + gun + totals(2) + "block hull\ngroup 1 fans 1 2 2 2\n" + barrel + tail, true},
        {"pivot mount with turret faces", head + "turret pivot_mount\n" + gun + totals(3) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + barrel + tail, false},
        {"pivot moved by y and z off x = 0", head + "turret pivot_mount yz\n" + gun + totals(2) + "block hull\ngroup 1 fans 1 2 2 2\n" + barrel + tail, false},
        {"pivot moved by y and z", head + "turret pivot_mount yz\npivot 0 0.02 0.07\nmuzzle 0.1\nrecoil -0.012\n" + totals(2) + "block hull\ngroup 1 fans 1 2 2 2\n" + barrel + tail, true},
        {"offset turret without a muzzle", head + "turret offset\npivot 0.001 0.02 0.07\nrecoil -0.012\n" + totals(3) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + barrel + tail, false},
        {"offset along y", head + "turret offset y -0.03\n" + gun + totals(3) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + barrel + tail, true},
        {"turret without gun with a barrel", head + "turret no_gun roll\n" + totals(3) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + barrel + tail, false},
        {"turret without gun about an xy point", head + "turret no_gun no_roll xy -0.018 0.0356\n" + totals(2) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + tail, true},
        {"bearing only without its muzzle point", head + "turret bearing_only\nmuzzle 0.04\n" + hull + tail, false},
        {"bearing only with faces in its block", head + "turret bearing_only\nmuzzle 0 0.04 0.025\n" + totals(3) + "block hull\ngroup 1 fans 2 2 2 4\n" + turret + tail, false},
        {"quads", head + "turret none\ntotal vertices 0 triangles 6 inline 6\nblock hull\ngroup 1 quads 3\n" + tail, true},
        {"continued after its own entry", head + "turret none\n" + totals(3) + "block hull\ngroup 1 fans 2 2 2 4\ngroup 1 continued fans 1 2 2 2\n" + tail, true},
        {"continued after another entry", head + "turret none\n" + totals(3) + "block hull\ngroup 1 fans 2 2 2 4\ngroup 2 continued fans 1 2 2 2\n" + tail, false},
        {"continued first", head + "turret none\n" + totals(1) + "block hull\ngroup 1 continued fans 1 2 2 2\n" + tail, false},
        {"continued after the muzzle blast", head + "turret turret\n" + gun + totals(3) + "block hull\ngroup 1 fans 1 2 2 2\n" + turret + "block barrel\ngroup 3 continued fans 1 2 2 2\n" + tail, false},
    };
    for (const auto& k : cases) {
        const std::string path = ::testing::TempDir() + "turret_kind.shape";
        {
            std::ofstream out(path);
            out << k.text;
        }
        modelgen::Contract c;
        std::string error;
        // The reader's message is printed with the case, which matters when a contract that should
        // be accepted is refused.
        EXPECT_EQ(modelgen::ReadContract(path, &c, &error), k.good) << k.why << ": " << error;
        if (!k.good) {
            EXPECT_NE(error.find("turret_kind.shape"), std::string::npos) << k.why << ": " << error;
        }
        // The same path serves every case, so the file is removed before the next one is written.
        std::remove(path.c_str());
    }
}

// Model 95 is drawn by 94's builder: the same quads whatever the clip flag,
// no shadow rectangle, the back-face test left as found, and the blast turned
// with the bearing at height 0.025, 0.04 from the vertical axis.
TEST(VehicleBuilders, CasemateBoxServesBothIds)
{
    // Returns a copy of the events, whose vertex pointers may no longer be good once the run is
    // over. The comparisons below use what the events hold themselves: operation, values, matrix
    // and arguments.
    auto trace = [](int id, bool clip, float bearing) {
        Pose pose;
        pose.bearing = bearing;
        pose.elevation = 12.0f;
        pose.tilt = 5.0f;
        VehicleRun run(id, clip, pose);
        return run.log.events;
    };
    // The two runs differ in both the id and the clip flag, so one comparison covers both claims.
    const auto a = trace(94, false, 0.0f), b = trace(95, true, 0.0f);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].who, b[i].who);
        EXPECT_EQ(a[i].call.op, b[i].call.op);
        EXPECT_EQ(std::memcmp(a[i].call.values, b[i].call.values, sizeof a[i].call.values), 0) << "call " << i;
    }
    for (float bearing : {0.0f, 90.0f, 217.0f}) {
        const auto ev = trace(94, true, bearing);
        int quads = 0, blasts = 0;
        for (const Event& e : ev) {
            // Adding a bool counts 1 for each event that is a renderer's quad; unit events are
            // kept out by the test of who.
            quads += e.who == Event::kRenderer && e.call.op == TraceOp::kQuad;
            EXPECT_FALSE(e.who == Event::kRenderer && e.call.op == TraceOp::kBackFace);
            if (e.who != Event::kBlast)
                continue;
            ++blasts;
            // Back into the model's frame, which the fixture turned by 20 degrees.
            const auto w = Apply(e.matrix, e.args[1], e.args[2], e.args[3]);
            EXPECT_NEAR(std::hypot(w[0], w[1]), 0.04, 1e-6) << bearing;
            EXPECT_NEAR(w[2], 0.025, 1e-6) << bearing;
            // Measured from +y, counter-clockwise positive: a point ahead at (0, r) turned by t
            // lies at (-r sin t, r cos t). At bearing 90 the point is found at 110 degrees, and
            // taking off the fixture's 20 leaves 90.
            const double turned = std::atan2(-w[0], w[1]) * 180.0 / M_PI - 20.0;
            // The arc tangent ends at 180 degrees, so a bearing of 217 comes out as -143. The
            // difference of -360 is brought to 0 by the remainder.
            EXPECT_NEAR(std::remainder(turned - bearing, 360.0), 0.0, 1e-3) << bearing;
        }
        EXPECT_EQ(quads, 8);
        EXPECT_EQ(blasts, 1);
    }
}

// Model 98's tracks are single triangles whose v is drawn as the side's
// travel plus the vertex's constant: the -x loop follows the left travel, the
// +x loop the right one, and nothing of the table changes.
TEST(VehicleBuilders, SimplifiedTankTracksFollowTheirSideTravel)
{
    // Collects the triangles drawn while entry 0 is bound, each as 15 floats: three vertices of x,
    // y, z, u, v.
    auto tracks = [](float right, float left) {
        Pose pose;
        pose.right = right;
        pose.left = left;
        VehicleRun run(98, true, pose);
        std::vector<std::array<float, 15>> out;
        // No entry until the first bind, so a triangle drawn before it would not be taken for a
        // track.
        int entry = -1;
        for (const Event& e : run.log.events) {
            if (e.who == Event::kRenderer && e.call.op == TraceOp::kTexture)
                entry = run.pictures.EntryOf(e.call.picture);
            if (e.who == Event::kRenderer && e.call.op == TraceOp::kTriangle && entry == 0) {
                std::array<float, 15> v;
                std::copy(e.call.values, e.call.values + 15, v.begin());
                out.push_back(v);
            }
        }
        return out;
    };
    const auto rest = tracks(0.0f, 0.0f);
    // Sixteen triangles for each side; the loop below relies on that split.
    ASSERT_EQ(rest.size(), 32u);
    // Right alone, left alone and backward, then both by different amounts, so that neither loop
    // can follow the other's travel unnoticed.
    const struct {
        float right, left;
    } travels[] = {{3.5f, 0.0f}, {0.0f, -2.25f}, {7.0f, 1.0f}};
    for (const auto& t : travels) {
        const auto moved = tracks(t.right, t.left);
        ASSERT_EQ(moved.size(), rest.size());
        for (size_t i = 0; i < rest.size(); ++i) {
            // The first 16 are the -x loop.
            EXPECT_EQ(rest[i][0] < 0, i < 16) << i;
            // The x of the triangle's first vertex tells the side.
            const float travel = rest[i][0] > 0 ? t.right : t.left;
            for (int k = 0; k < 15; ++k) {
                // Values 4, 9 and 14 are the three V coordinates. The other twelve must not
                // change, so a travel added to a position or to U fails too.
                const float want = k % 5 == 4 ? travel + rest[i][k] : rest[i][k];
                EXPECT_EQ(moved[i][k], want) << "triangle " << i << " value " << k;
            }
        }
    }
    // Drawn at rest once more after the moved runs, which would differ if the travel had been
    // written into the stored vertices.
    EXPECT_EQ(tracks(0.0f, 0.0f), rest);
}

namespace {

// A point drawn with a traced matrix, back in the model's own frame (the
// fixture turns the frame by 20 degrees first).
std::array<double, 3> InModelFrame(const Matrix4& m, double x, double y, double z)
{
    // The point goes through the matrix in float, as it does when drawn; the turn back is done in
    // double and adds no rounding that matters at the 1e-6 used below.
    const auto w = Apply(m, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    const double a = -20.0 * M_PI / 180;
    return {w[0] * std::cos(a) - w[1] * std::sin(a), w[0] * std::sin(a) + w[1] * std::cos(a), w[2]};
}

// Where the gun's pivot lands: through the matrix of the first face drawn
// after the elevation.
std::array<double, 3> PivotImage(const modelgen::Contract& c, const VehicleRun& run)
{
    // The pivot does not move under the elevation, so its image shows where bearing and tilt have
    // taken it. The firing timer has to be 0 in the run: a recoil move before the first gun face
    // would shift the image as well.
    bool elevated = false;
    for (const Event& e : run.log.events) {
        if (e.who != Event::kRenderer)
            continue;
        elevated = elevated || e.call.op == TraceOp::kRotateX;
        if (elevated && IsFace(e.call.op))
            return InModelFrame(e.matrix, c.pivot[0], c.pivot[1], c.pivot[2]);
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and a zero point returned.
    ADD_FAILURE() << c.builder << ": no face after the elevation";
    return {0, 0, 0};
}

// Returns the first blast, or null if there was none. The pointer is into the run's log and must
// not be used after the run has ended.
const Event* FindBlast(const VehicleRun& run)
{
    for (const Event& e : run.log.events)
        if (e.who == Event::kBlast)
            return &e;
    return nullptr;
}

}  // namespace

// The pose cases the models' descriptions name, each for the model it names.
TEST(VehicleBuilders, NamedPoseCases)
{
    // Returned by value, so each case owns its contract. EXPECT stands here because the lambda
    // returns something, which rules out ASSERT.
    auto contract = [](int id) {
        modelgen::Contract c;
        std::string error;
        EXPECT_TRUE(modelgen::ReadContract(ContractPath(id), &c, &error)) << error;
        return c;
    };
    // The pivot stays put however the gun is laid; on a pivot mount the
    // bearing turns about it too, on a turret it turns with the turret.
    const struct {
        // For a pivot mount these are the contract's own pivot coordinates; for a turret, x and y
        // are mirrored through the turn axis by the half turn. The height is the same in both
        // cases.
        int id;
        double x, y, z;  // the pivot at bearing 180
    } pivots[] = {{16, 0.00512112, 0.015359, 0.0717688},  {58, 0, 0.02904, 0.072333},
                  {68, -0.000001496, 0.0287966, 0.052333}, {66, 0.00823805, 0.0642975, 0.0425995},
                  {60, -0.00272585, -0.0192047, 0.0593953}};
    for (const auto& k : pivots) {
        const modelgen::Contract c = contract(k.id);
        // All three elevations are held against the same point, so a gun turned about anything but
        // its pivot would miss at two of them.
        for (float elevation : {-10.0f, 0.0f, 20.0f}) {
            Pose pose;
            pose.bearing = 180.0f;
            pose.elevation = elevation;
            VehicleRun run(k.id, true, pose);
            const auto p = PivotImage(c, run);
            EXPECT_NEAR(p[0], k.x, 1e-6) << k.id << " at " << elevation;
            EXPECT_NEAR(p[1], k.y, 1e-6) << k.id << " at " << elevation;
            EXPECT_NEAR(p[2], k.z, 1e-6) << k.id << " at " << elevation;
        }
    }
    // Model 66's bearing turns about the vertical line through its pivot.
    {
        Pose pose;
        pose.bearing = 90.0f;
        VehicleRun run(66, true, pose);
        const Event* blast = FindBlast(run);
        ASSERT_NE(blast, nullptr);
        const auto m = InModelFrame(blast->matrix, blast->args[1], blast->args[2], blast->args[3]);
        EXPECT_NEAR(m[1], 0.0642975, 1e-6) << "a quarter turn leaves the muzzle level with the pivot";
        // A positive bearing carries +y towards -x, so a muzzle ahead of the pivot ends up at a
        // smaller x than the pivot's.
        EXPECT_LT(m[0], 0.00823805);
    }
    // Model 48's small turret turns about the vertical line through its pivot.
    {
        const modelgen::Contract c = contract(48);
        // The bearings are not multiples of a quarter turn alone, so an axis slightly off the
        // pivot would show in x or y.
        for (float bearing : {37.0f, 180.0f, 301.0f}) {
            Pose pose;
            pose.bearing = bearing;
            VehicleRun run(48, true, pose);
            const auto p = PivotImage(c, run);
            EXPECT_NEAR(p[0], -0.00567, 1e-6) << bearing;
            EXPECT_NEAR(p[1], 0.05429, 1e-6) << bearing;
        }
    }
    // Model 78's muzzle blast at bearing 180, and model 35's muzzle at its
    // barrel's length from the pivot however the gun is laid.
    {
        Pose pose;
        // Elevation and timer stay 0, so the three numbers below depend on the bearing and on the
        // contract's muzzle point alone.
        pose.bearing = 180.0f;
        VehicleRun run(78, true, pose);
        const Event* blast = FindBlast(run);
        ASSERT_NE(blast, nullptr);
        const auto m = InModelFrame(blast->matrix, blast->args[1], blast->args[2], blast->args[3]);
        EXPECT_NEAR(m[0], 0.00821793, 1e-6);
        EXPECT_NEAR(m[1], -0.0360292, 1e-6);
        EXPECT_NEAR(m[2], 0.0496105, 1e-6);
    }
    {
        const modelgen::Contract c = contract(35);
        for (float bearing : {0.0f, 123.0f})
            for (float elevation : {-10.0f, 15.0f}) {
                Pose pose;
                pose.bearing = bearing;
                pose.elevation = elevation;
                VehicleRun run(35, true, pose);
                const Event* blast = FindBlast(run);
                ASSERT_NE(blast, nullptr);
                const auto m = InModelFrame(blast->matrix, blast->args[1], blast->args[2], blast->args[3]);
                const auto p = PivotImage(c, run);
                // Rotations keep distances, so the same length is wanted for each pair of bearing
                // and elevation; a wrong pivot height or a move that is not undone would change
                // it.
                EXPECT_NEAR(std::hypot(m[0] - p[0], m[1] - p[1], m[2] - p[2]), 0.158692, 1e-6) << bearing << " " << elevation;
            }
    }
    // Turned half round, the turning parts cover these lengths: the quad
    // mount over the half-track's rear, the mortar carriers' mounts, the
    // Hetzer's roof mount and the mortar of the light half-track.
    const struct {
        // lo and hi bound the y of the mount's faces, and the tolerance follows how finely each
        // span is given.
        int id;
        double lo, hi, tolerance;
    } spans[] = {{59, -0.0754, -0.0432, 0.00006},  // the printed -0.0754 rounds -0.07535 up
                 {83, 0.00913, 0.0406, 0.000005}};
    for (const auto& k : spans) {
        Pose pose;
        pose.bearing = 180.0f;
        VehicleRun run(k.id, false, pose);
        const modelgen::Contract c = contract(k.id);
        // The same flattening as in PosesMoveOnlyTheirFrames: one entry for each face call that a
        // run with a clear variant flag makes.
        std::vector<modelgen::BlockKind> blockOfFace;
        for (const modelgen::Block& b : c.blocks)
            for (const modelgen::Group& g : b.groups)
                for (const modelgen::Item& it : g.items)
                    if (!g.variant)
                        blockOfFace.insert(blockOfFace.end(),
                                           static_cast<size_t>(it.kind == modelgen::ItemKind::kStrips ? 1 : it.count), b.kind);
        double lo = 1e9, hi = -1e9;
        size_t face = 0;
        for (const Event& e : run.log.events) {
            if (e.who != Event::kRenderer || !IsFace(e.call.op))
                continue;
            // The counter advances for each face, wanted or not, or the blocks would no longer
            // match. at() throws if more faces are drawn than the contract lists.
            if (blockOfFace.at(face++) != modelgen::BlockKind::kMount)
                continue;
            const bool inlined = e.call.op == TraceOp::kTriangle || e.call.op == TraceOp::kQuad;
            const int n = e.call.op == TraceOp::kTriangle || e.call.op == TraceOp::kArrayTriangle ? 3 : e.call.n + 2;
            for (int v = 0; v < n; ++v) {
                const float* q = inlined ? e.call.values + 5 * v : e.call.positions + 3 * v;
                // Element 1 is y, the length of the vehicle.
                const double y = InModelFrame(e.matrix, q[0], q[1], q[2])[1];
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        }
        EXPECT_NEAR(lo, k.lo, k.tolerance) << k.id;
        EXPECT_NEAR(hi, k.hi, k.tolerance) << k.id;
    }
    // Model 71's barrel recoils -0.02 where the others recoil -0.012: five
    // thirds as far back at the same moment of the firing.
    auto recoilMove = [](int id) {
        Pose pose;
        // The recoil factor is 1 at this time, so the move read below is the model's whole recoil
        // length.
        pose.timer = 2.25f;
        VehicleRun run(id, true, pose);
        // Looks for a recoil call directly followed by a translation and returns its y part. The
        // bound stops one event early because the pair is read as i and i + 1.
        for (size_t i = 0; i + 1 < run.log.events.size(); ++i)
            if (run.log.events[i].who == Event::kRecoil && run.log.events[i + 1].call.op == TraceOp::kTranslate)
                return static_cast<double>(run.log.events[i + 1].call.values[1]);
        ADD_FAILURE() << id << ": no recoil move";
        return 0.0;
    };
    const double tiger = recoilMove(71), panzer = recoilMove(63);
    // Guards the division below: a run without a recoil move returns 0.
    ASSERT_LT(panzer, 0.0);
    // -0.02 / -0.012 = 1.6667.
    EXPECT_NEAR(tiger / panzer, 5.0 / 3.0, 1e-5);
    // The 251 with its assault bridges stands out wider than its three twins.
    const VehicleModelFacts* bridges = FindVehicleModelFacts(89);
    ASSERT_NE(bridges, nullptr);
    EXPECT_NEAR(bridges->maxX, 0.037, 0.0005);
    for (int twin : {86, 87, 88}) {
        const VehicleModelFacts* f = FindVehicleModelFacts(twin);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(f->maxX, 0.0365, 0.00005) << twin;
        // Needed besides the two ranges, which meet: 0.037 - 0.0005 is 0.0365, the twins' own
        // value.
        EXPECT_LT(f->maxX, bridges->maxX) << twin;
    }
}

// The T26E4's long gun raised by 10 degrees lifts its muzzle about 0.032
// (its barrel reaches about 0.18 ahead of the pivot).
TEST(VehicleBuilders, LongGunTipRisesWithElevation)
{
    // The blast point, taken through the matrix current at the blast, stands for the muzzle. Null
    // is handled in the return because EXPECT_NE does not stop the lambda.
    auto muzzleZ = [](float elevation) {
        Pose pose;
        pose.elevation = elevation;
        VehicleRun run(25, true, pose);
        const Event* blast = FindBlast(run);
        EXPECT_NE(blast, nullptr);
        return blast ? InModelFrame(blast->matrix, blast->args[1], blast->args[2], blast->args[3])[2] : 0.0;
    };
    // A reach of about 0.18 times sin 10 degrees, 0.1736, is a little over 0.031, within the 0.001
    // allowed.
    EXPECT_NEAR(muzzleZ(10.0f) - muzzleZ(0.0f), 0.032, 0.001);
}

// The Crocodile drawn without clipping while its trailer crosses the near
// plane and the screen's edge: the sanitizers see every write, and the
// tank still fills the view.
TEST(VehicleBuilders, TrailerAcrossTheNearPlane)
{
    RenderFixture f(160, 120);
    gRenderer = f.renderer.get();
    // Marks a pixel as untouched. One that was drawn in exactly this colour would count as empty,
    // which can only lower the number found.
    const uint16_t clear = 0xB5F9;
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), clear);
    f.device.ClearDepth();
    FakeUnit unit;
    EntryPictures pictures;
    gModelTextureSet = &pictures.set;
    gModelVehicle = &unit;
    // This test does not go through VehicleRun, whose last pose is still in these globals.
    gModelTurretBearing = gModelGunElevation = gModelTurretTilt = 0.0f;
    gModelTrackScrollRight = gModelTrackScrollLeft = 0.0f;
    // The eye among the trailer's wheels, looking forward along the tank a
    // little to the side.
    f.renderer->SetPerspective(0, 0, f.target.width, f.target.height, 60.0f, 0.002f, 2.0f);
    f.renderer->LoadIdentity();
    f.renderer->LookAt(0.02f, -0.2f, 0.03f, -0.01f, 0.1f, 0.03f, 0.0f, 0.0f, 1.0f);
    // The false is the clip flag, which leaves the strips and fans to be drawn unclipped although
    // some of them cross the near plane.
    ASSERT_TRUE(BuildVehicleModelById(6, false, 0));
    int drawn = 0;
    for (uint16_t p : f.target.pixels)
        drawn += p != clear;
    // The view has 160 x 120 = 19200 pixels, so more than 4800 must have changed.
    EXPECT_GT(drawn, static_cast<int>(f.target.pixels.size()) / 4) << "the tank fills much of the view";
    // The set and the unit are locals of this test, so the globals are cleared before they go out
    // of scope.
    gModelTextureSet = nullptr;
    gModelVehicle = nullptr;
    gRenderer = nullptr;
}
