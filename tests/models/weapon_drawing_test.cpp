// Which crew-weapon model a unit gets, and the state its drawing leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "model_test_support.h"
#include "models/weapon_drawing.h"
#include "models/weapon_models.h"
#include "render_fixture.h"

namespace {

// Sets up a small view with a camera and a fake unit, then records what DrawWeaponModel does. A
// test changes the unit's fields, calls Draw and reads the log. The global renderer is set for the
// lifetime of the scene, so scenes must not overlap if both are to draw.
struct Scene {
    RenderFixture f{160, 120};
    CallLog log;
    FakeUnit unit;
    EntryPictures pictures;

    Scene()
    {
        gRenderer = f.renderer.get();
        // A camera well back from the unit's place, looking down on it.
        f.renderer->SetPerspective(0, 0, 160, 120, 60.0f, 1.0f, 5000.0f);
        f.renderer->LoadIdentity();
        f.renderer->LookAt(0.0f, -600.0f, 500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        unit.log = &log;
        unit.sets[2] = pictures.set;
    }
    ~Scene() { gRenderer = nullptr; }
    void Draw()
    {
        // Tracing covers only the draw itself, so the camera set-up in the constructor cannot be
        // mistaken for the model's transforms.
        f.renderer->SetTrace(&log);
        DrawWeaponModel(unit);
        f.renderer->SetTrace(nullptr);
    }
    // Sums the triangles of all draw calls. The >= test relies on TraceOp listing its draw
    // operations from kStrip onwards, so an operation added after kStrip would be counted too.
    int Triangles() const
    {
        int n = 0;
        for (const Event& e : log.events)
            if (e.who == Event::kRenderer && e.call.op >= TraceOp::kStrip)
                n += e.call.n;
        return n;
    }
    // Returns the earliest renderer call of one kind, or null if there was none. The pointer leads
    // into the log and must not be kept past another Draw.
    const Event* First(TraceOp op) const
    {
        for (const Event& e : log.events)
            if (e.who == Event::kRenderer && e.call.op == op)
                return &e;
        return nullptr;
    }
    // The generic gun opens with its move forward of the unit.
    bool DrewGenericGun() const
    {
        const Event* t = First(TraceOp::kTranslate);
        return t && t->call.values[1] == 115.0f;
    }
};

// The triangles a builder draws, from its contract's facts, plus nothing.
int BuilderTriangles(int model) { return kWeaponModelFacts[model].triangles; }

}  // namespace

TEST(WeaponDrawing, ModelIndexAndSpotLevelChooseTheModel)
{
    struct Case {
        int32_t model, spot;
        int32_t wantBuilder;  // -1 the generic gun
    };
    // At spot level 4, indices 0, 13 and 22 get their own builder, while 23, 25, -1 and 1000 fall
    // back to builder 2. Index 24 gives the generic gun. At the lower levels tried, 3 and 0, the
    // generic gun is drawn whatever the index.
    const Case cases[] = {
        {0, 4, 0}, {13, 4, 13}, {22, 4, 22}, {23, 4, 2}, {25, 4, 2}, {-1, 4, 2}, {1000, 4, 2},
        {24, 4, -1}, {13, 3, -1}, {24, 3, -1}, {0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " spot " << c.spot);
        Scene s;
        s.unit.modelIndex = c.model;
        s.unit.spotLevel = c.spot;
        s.Draw();
        EXPECT_EQ(s.DrewGenericGun(), c.wantBuilder < 0);
        if (c.wantBuilder >= 0) {
            // The triangle count stands in for the builder's identity, so two builders with equal
            // counts would not be told apart here.
            EXPECT_EQ(s.Triangles(), BuilderTriangles(c.wantBuilder));
            EXPECT_EQ(gModelTextureSet, &s.unit.TextureSetOf(2));
            EXPECT_EQ(gModelUnit, &s.unit);  // stays after the call
        }
    }
}

TEST(WeaponDrawing, MortarSizeClassFollowsShellWeightOrSide)
{
    struct Case {
        int32_t spot;
        uint8_t side;
        float weight;
        float scale;
    };
    // The rows sit on either side of each limit. At spot level 4, weight 3.99 gives 0.564 and 4.0
    // gives 0.9; 17.9 still gives 0.9 and 18.0 gives 1.1. At levels 3 and 0 the weight is ignored:
    // side 1 gets 0.9 and side 0 gets 0.564, even with a weight of 30.
    const Case cases[] = {
        {4, 1, 3.99f, 0.564f}, {4, 1, 4.0f, 0.9f}, {4, 0, 17.9f, 0.9f}, {4, 0, 18.0f, 1.1f},
        {3, 1, 30.0f, 0.9f},   {3, 0, 30.0f, 0.564f}, {0, 0, 1.0f, 0.564f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spot " << c.spot << " side " << int(c.side) << " weight " << c.weight);
        Scene s;
        s.unit.weaponClass = kMortarClass;
        s.unit.spotLevel = c.spot;
        s.unit.side = c.side;
        s.unit.shellWeight = c.weight;
        s.Draw();
        const Event* scale = s.First(TraceOp::kScale);
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->call.values[0], c.scale);
        EXPECT_EQ(scale->call.values[2], c.scale);
        // The same 33 triangles for every row: the size class changes the scale, not the shape.
        EXPECT_EQ(s.Triangles(), 2 + 6 + 6 + 6 + 10 + 3);
        EXPECT_EQ(s.First(TraceOp::kBackFace), nullptr);  // the mortar keeps the test on
    }
}

TEST(WeaponDrawing, OutOfPlayGunsPointDownAndScaleIsExact)
{
    Scene s;
    s.unit.modelIndex = 4;
    s.unit.inPlay = false;
    s.unit.elevation = 25.0f;
    s.unit.modelScale = 0.00045f;
    s.Draw();
    // The unit's own elevation of 25 is replaced by -10 while it is out of play.
    EXPECT_EQ(gModelGunElevation, -10.0f);
    const Event* scale = s.First(TraceOp::kScale);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->call.values[0], 1.0f);  // 0.00045 draws at 1:1

    // The same model in play, where elevation and heading must reach the globals unchanged.
    Scene in;
    in.unit.modelIndex = 4;
    in.unit.elevation = 25.0f;
    in.unit.heading = 135.0f;
    in.Draw();
    EXPECT_EQ(gModelGunElevation, 25.0f);
    EXPECT_EQ(gModelTurretBearing, 135.0f);

    // The generic gun: 13 degrees down out of play, level in play whatever the elevation.
    for (bool inPlay : {false, true}) {
        Scene g;
        g.unit.modelIndex = kWeaponModelNone;
        g.unit.inPlay = inPlay;
        g.unit.elevation = 25.0f;
        g.Draw();
        const Event* down = g.First(TraceOp::kRotateX);
        // In play there must be no X rotation at all, not merely one of zero degrees.
        EXPECT_EQ(down != nullptr, !inPlay);
        if (down) {
            EXPECT_EQ(down->call.values[0], -13.0f);
        }
    }
}

TEST(WeaponDrawing, WhollyOutsideDrawsNothingAndLeavesTheState)
{
    for (int32_t model : {4, kWeaponModelNone}) {
        Scene s;
        // Replaces the constructor's view. The new camera stands at Y 600 and faces Y 1200, which
        // puts the unit at the origin behind it.
        s.f.renderer->LoadIdentity();
        s.f.renderer->LookAt(0.0f, 600.0f, 500.0f, 0.0f, 1200.0f, 500.0f, 0.0f, 0.0f, 1.0f);  // looking away
        s.unit.modelIndex = model;
        FakeUnit other;
        TextureSet set;
        // Marker values the unit would not supply, so any write to the globals before the
        // visibility check would show.
        gModelUnit = &other;
        gModelTextureSet = &set;
        gModelTurretBearing = 1.0f;
        gModelGunElevation = 2.0f;
        s.Draw();
        EXPECT_EQ(s.Triangles(), 0);
        EXPECT_EQ(gModelUnit, &other);
        EXPECT_EQ(gModelTextureSet, &set);
        EXPECT_EQ(gModelTurretBearing, 1.0f);
        EXPECT_EQ(gModelGunElevation, 2.0f);
        EXPECT_EQ(s.First(TraceOp::kBackFace), nullptr);
        EXPECT_EQ(s.First(TraceOp::kTexture), nullptr);
    }
}

TEST(WeaponDrawing, NearPlaneTestIsRestoredExceptWhilePicking)
{
    for (bool before : {false, true}) {
        Scene s;
        // Kept as an address, to check that drawing leaves the matrix stack at the same depth.
        const Matrix4* depth = &s.f.renderer->CurrentMatrix();
        s.f.renderer->SetClip(before);
        s.unit.modelIndex = 2;
        s.Draw();
        EXPECT_EQ(s.f.renderer->Clip(), before);
        // The first near-plane call is the one made for the model; the check above it shows that
        // the earlier setting came back, whether it was on or off.
        const Event* set = s.First(TraceOp::kNearPlane);
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->call.flag);  // forced on for the model
        EXPECT_EQ(&s.f.renderer->CurrentMatrix(), depth);
    }
    Scene p;
    p.f.renderer->BeginPicking(80, 60, 160, 120, 60.0f, 1.0f, 5000.0f);
    p.f.renderer->LookAt(0.0f, -600.0f, 500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // Turned off before tracing starts. If the draw forced the test on while picking, both the log
    // and the final setting could show it.
    p.f.renderer->SetClip(false);
    p.unit.modelIndex = 2;
    p.Draw();
    EXPECT_EQ(p.First(TraceOp::kNearPlane), nullptr);
    EXPECT_FALSE(p.f.renderer->Clip());
    p.f.renderer->EndPicking();
}

// Drawing a gun between two vehicles leaves nothing a vehicle builder reads.
TEST(WeaponDrawing, AGunBetweenTwoVehiclesDoesNotDisturbTheSecond)
{
    TextureSet sets[3];
    FakeUnit first, second;
    VehicleModelValues a;
    a.spotLevel = 4;
    a.turretRotation = 40.0f;
    a.gunElevation = 3.0f;
    a.trackTravelRight = 5.0f;
    a.vehicle = &first;
    a.textureSets[2] = &sets[2];
    // Starts as a copy, so the second vehicle shares the spot level, right track travel and
    // texture set, and differs only in the fields set below.
    VehicleModelValues b = a;
    b.turretRotation = -20.0f;
    b.gunElevation = 1.0f;
    b.trackTravelLeft = 7.0f;
    b.vehicle = &second;

    SetVehicleModelState(b);
    // The expected values come from setting the second vehicle's state with no gun drawn before
    // it.
    const float want[6] = {gModelTurretBearing, gModelGunElevation, gModelTurretTilt, gModelTrackScrollRight,
                           gModelTrackScrollLeft, gModelShadowRect[0]};
    SetVehicleModelState(a);
    {
        Scene s;
        s.unit.modelIndex = 13;
        s.unit.heading = 77.0f;
        s.unit.elevation = 30.0f;
        s.Draw();
        // Confirms that the gun really overwrote a global the vehicles share, replacing the first
        // vehicle's 40. Otherwise the comparison below would prove little.
        EXPECT_EQ(gModelTurretBearing, 77.0f);
    }
    // Disturbs the shadow value as well, so the next call has to write it afresh for the results
    // to match.
    gModelShadowRect[0] = 0.5f;
    SetVehicleModelState(b);
    const float got[6] = {gModelTurretBearing, gModelGunElevation, gModelTurretTilt, gModelTrackScrollRight,
                          gModelTrackScrollLeft, gModelShadowRect[0]};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(got[k], want[k]) << k;
    // The gun draw pointed the texture set at its own unit's, so the pointers must be set again
    // along with the numbers.
    EXPECT_EQ(gModelVehicle, &second);
    EXPECT_EQ(gModelTextureSet, &sets[2]);
}
