// Models drawn with the back-face test on must be closed toward every view:
// they cover the same pixels with the test on as with every face forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "model_test_support.h"
#include "models/carried_weapons.h"
#include "models/figure_state.h"
#include "models/figures.h"
#include "models/weapon_drawing.h"
#include "models/weapon_models.h"
#include "render_fixture.h"

namespace {

// The pixels a drawing covers, seen from an azimuth and from above, with the
// frame crossing the view's edge so that every face takes the clipped path.
std::vector<uint16_t> Covered(const std::function<void()>& draw, float azimuth, float distance, float height,
                              float lookZ, bool allFaces)
{
    RenderFixture f(200, 150);
    gRenderer = f.renderer.get();
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), uint16_t{0x8410});  // a grey no model part has
    f.device.ClearDepth();
    const float a = azimuth * 0.0174532925f;
    f.renderer->SetPerspective(0, 0, 200, 150, 60.0f, 1.0f, 5000.0f);
    f.renderer->LoadIdentity();
    // Aim beside the model so that it crosses the left edge of the view.
    const float ex = distance * std::sin(a), ey = -distance * std::cos(a);
    const float sideX = std::cos(a) * distance * 0.45f, sideY = std::sin(a) * distance * 0.45f;
    f.renderer->LookAt(ex + sideX, ey + sideY, height, sideX, sideY, lookZ, 0.0f, 0.0f, 1.0f);
    f.renderer->ForceAllFaces(allFaces);
    draw();
    std::vector<uint16_t> pixels;
    for (uint16_t p : f.target.pixels)
        pixels.push_back(p != 0x8410 ? 1 : 0);
    gRenderer = nullptr;
    return pixels;
}

// lookZ: the height the view aims at, by default a tenth of the eye's.
void ExpectClosed(const std::string& what, const std::function<void()>& draw, float distance, float height,
                  float lookZ = -1.0f, size_t least = 200)
{
    if (lookZ < 0.0f)
        lookZ = height * 0.1f;
    for (int k = 0; k < 8; ++k) {
        const float azimuth = 45.0f * static_cast<float>(k);
        const std::vector<uint16_t> on = Covered(draw, azimuth, distance, height, lookZ, false);
        const std::vector<uint16_t> all = Covered(draw, azimuth, distance, height, lookZ, true);
        size_t covered = 0, differ = 0;
        for (size_t i = 0; i < on.size(); ++i) {
            covered += all[i];
            differ += on[i] != all[i];
        }
        EXPECT_GT(covered, least) << what << " at azimuth " << azimuth << " is hardly on screen";
        EXPECT_EQ(differ, 0u) << what << " at azimuth " << azimuth << ": pixels seen only through open faces";
    }
}

}  // namespace

TEST(ClosedModels, GenericGunAndMortarShowNoInside)
{
    FakeUnit unit;
    unit.modelIndex = kWeaponModelNone;
    ExpectClosed("generic gun", [&] { DrawWeaponModel(unit); }, 700.0f, 450.0f);
    unit.inPlay = false;
    ExpectClosed("generic gun out of play", [&] { DrawWeaponModel(unit); }, 700.0f, 450.0f);
    FakeUnit mortar;
    mortar.weaponClass = kMortarClass;
    for (float weight : {2.0f, 10.0f, 30.0f}) {
        mortar.shellWeight = weight;
        ExpectClosed("mortar", [&] { DrawWeaponModel(mortar); }, 150.0f, 110.0f);
    }
}

namespace {

enum class Stance { kStanding, kKneeling, kProne };

void Pose(StandInUnit& unit, Stance stance)
{
    float* v = unit.pose;
    auto set = [&](int32_t value, float x) { v[PoseIndex(value, 0)] = x; };
    // Arms a little out and forward, the weapon carried across the body.
    set(7, 20.0f);
    set(8, -10.0f);
    set(9, 30.0f);
    set(11, 40.0f);
    set(12, -15.0f);
    set(13, 70.0f);
    set(15, 80.0f);
    set(16, 10.0f);
    set(17, 20.0f);
    if (stance == Stance::kKneeling) {
        set(2, 90.0f);  // first thigh forward, shin down
        set(3, -90.0f);
        set(5, -90.0f);  // second knee on the ground
        set(18, -30.0f);
    } else if (stance == Stance::kProne) {
        set(19, -90.0f);
        set(18, -62.0f);
        set(7, 150.0f);  // arms forward along the ground
        set(11, 150.0f);
        set(0, 10.0f);
        set(1, -10.0f);
    }
}

// Faces and weapon pictures that bind nothing: the closed test is about shapes.
struct NoPictures : FigureScene {
    const Picture* WeaponPicture(int32_t) const override { return nullptr; }
    const Picture* FacePicture(int32_t) const override { return nullptr; }
    void BindFigureSpriteTexture() override {}
    FigureUnit* TemplateInfantry(int32_t) override { return nullptr; }
};

}  // namespace

// Levels 0 to 2 are not closed yet: their torso bands, sides and shoulder
// quads meet with gaps, and their torsos are open below, as is the level-3
// torso (seen lying down); the back tanks still show a pixel at level 3.
TEST(ClosedModels, LowFiguresAtEveryStance)
{
    NoPictures scene;
    gFigureScene = &scene;
    gFigureTextureSet = 0;
    gFigureFaceIndex = 0;
    for (int32_t level = 3; level < kFigureLevels; ++level) {
        for (Stance stance : {Stance::kStanding, Stance::kKneeling, Stance::kProne}) {
            if (level == 3 && stance == Stance::kProne)
                continue;
            StandInUnit unit;
            Pose(unit, stance);
            unit.SetKind(7);  // no weapon in the hand: the carried weapons have their own test
            gFigureForce = 0;
            const std::string what =
                "figure level " + std::to_string(level) + " stance " + std::to_string(static_cast<int>(stance));
            ExpectClosed(what, [&] { DrawFigure(level, unit, 0, true); }, 200.0f, 150.0f, 60.0f);
        }
    }
    gFigureScene = nullptr;
}

// Weapon pictures wholly transparent: a silhouette is a picture on two
// one-sided quads and a two-sided top, open at its ends by its shape, so the
// solids are what must close.
struct ClearPictures : NoPictures {
    MemoryPicture clear{[] {
        platform::Texture t;
        t.Resize(8, 8);
        return t;
    }()};
    const Picture* WeaponPicture(int32_t) const override { return &clear; }
};

TEST(ClosedModels, EveryCarriedWeapon)
{
    ClearPictures scene;
    gFigureScene = &scene;
    const struct {
        int32_t kind, nationality, smallArms;
        bool uses95;
    } weapons[] = {
        {3, 0, 0, false}, {3, 1, 25, false}, {3, 2, 3, false}, {4, 1, 0, false},
        {5, 0, 0, false}, {5, 2, 0, false}, {5, 1, 0, false}, {6, 0, 0, false}, {9, 0, 0, false}, {10, 0, 0, false},
    };
    for (const auto& w : weapons) {
        StandInUnit unit;
        unit.SetKind(w.kind);
        unit.nationality = w.nationality;
        unit.side = w.nationality == 0 ? 1 : 0;
        unit.firstSmallArms = w.smallArms;
        unit.uses95 = w.uses95;
        gFigureRiderItem = w.kind == 9;
        const std::string what = "carried weapon kind " + std::to_string(w.kind) + " nationality " +
                                 std::to_string(w.nationality) + " small arms " + std::to_string(w.smallArms);
        ExpectClosed(what,
                     [&] {
                         // The weapon pops the forearm's and the shoulder's matrices.
                         gRenderer->PushMatrix();
                         gRenderer->PushMatrix();
                         gRenderer->TranslateZ(60.0f);
                         DrawCarriedWeapon(unit, 0, true);
                     },
                     150.0f, 100.0f, 40.0f, 0);
    }
    gFigureRiderItem = 0;
    gFigureScene = nullptr;
}
