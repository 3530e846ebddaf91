// Models drawn with the back-face test on must be closed toward every view:
// they cover the same pixels with the test on as with every face forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "model_test_support.h"
#include "models/weapon_drawing.h"
#include "models/weapon_models.h"
#include "render_fixture.h"

namespace {

// The pixels a drawing covers, seen from an azimuth and from above, with the
// frame crossing the view's edge so that every face takes the clipped path.
std::vector<uint16_t> Covered(const std::function<void()>& draw, float azimuth, float distance, float height,
                              bool allFaces)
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
    f.renderer->LookAt(ex + sideX, ey + sideY, height, sideX, sideY, height * 0.1f, 0.0f, 0.0f, 1.0f);
    f.renderer->ForceAllFaces(allFaces);
    draw();
    std::vector<uint16_t> pixels;
    for (uint16_t p : f.target.pixels)
        pixels.push_back(p != 0x8410 ? 1 : 0);
    gRenderer = nullptr;
    return pixels;
}

void ExpectClosed(const char* what, const std::function<void()>& draw, float distance, float height)
{
    for (int k = 0; k < 8; ++k) {
        const float azimuth = 45.0f * static_cast<float>(k);
        const std::vector<uint16_t> on = Covered(draw, azimuth, distance, height, false);
        const std::vector<uint16_t> all = Covered(draw, azimuth, distance, height, true);
        size_t covered = 0, differ = 0;
        for (size_t i = 0; i < on.size(); ++i) {
            covered += all[i];
            differ += on[i] != all[i];
        }
        EXPECT_GT(covered, 200u) << what << " at azimuth " << azimuth << " is hardly on screen";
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
