// Models drawn headless and compared exactly with checked-in images in
// tests/fixtures/models (GAME_UPDATE_GOLDEN=1 rewrites them). Plain test
// pictures keep the goldens independent of the game's own pictures, except
// for the vehicles' sheet, which shows them as the game paints them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_test_support.h"
#include "models/figures.h"
#include "models/vehicle_models.h"
#include "models/weapon_drawing.h"
#include "models/weapon_models.h"
#include "render/game_textures.h"
#include "render/golden.h"
#include "render/picture.h"
#include "render_fixture.h"

namespace {

// A flat colour framed by a darker line, so that every textured face shows
// its outline. colour is 1-5-5-5 with the opaque bit.
platform::Texture PlainTexture(uint16_t colour)
{
    platform::Texture t;
    t.Resize(16, 16);
    const uint16_t dark = static_cast<uint16_t>(0x8000 | ((colour >> 1) & 0x3DEF));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            t.At(x, y) = x == 0 || y == 0 ? dark : colour;
    return t;
}

constexpr uint16_t Rgb(int r, int g, int b)
{
    return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Uniform entries 0..16 in colours far apart, a face and a tyre.
struct PlainPictures : FigureScene {
    MemoryPicture entries[kTextureSetEntries] = {
        MemoryPicture{PlainTexture(Rgb(60, 60, 60))},    MemoryPicture{PlainTexture(Rgb(200, 190, 150))},
        MemoryPicture{PlainTexture(Rgb(110, 120, 80))},  MemoryPicture{PlainTexture(Rgb(90, 110, 150))},
        MemoryPicture{PlainTexture(Rgb(150, 100, 70))},  MemoryPicture{PlainTexture(Rgb(130, 150, 90))},
        MemoryPicture{PlainTexture(Rgb(170, 90, 110))},  MemoryPicture{PlainTexture(Rgb(80, 160, 160))},
        MemoryPicture{PlainTexture(Rgb(180, 170, 60))},  MemoryPicture{PlainTexture(Rgb(100, 80, 160))},
        MemoryPicture{PlainTexture(Rgb(160, 60, 60))},   MemoryPicture{PlainTexture(Rgb(60, 160, 60))},
        MemoryPicture{PlainTexture(Rgb(60, 60, 160))},   MemoryPicture{PlainTexture(Rgb(200, 120, 40))},
        MemoryPicture{PlainTexture(Rgb(40, 120, 200))},  MemoryPicture{PlainTexture(Rgb(120, 200, 40))},
        MemoryPicture{PlainTexture(Rgb(200, 40, 120))}};
    MemoryPicture face{PlainTexture(Rgb(225, 180, 150))};
    MemoryPicture tyre{PlainTexture(Rgb(40, 40, 40))};
    Renderer* renderer = nullptr;

    void Fill(TextureSet& set)
    {
        for (int k = 0; k < kTextureSetEntries; ++k)
            set.entries[k] = &entries[k];
    }
    const Picture* WeaponPicture(int32_t) const override { return nullptr; }
    const Picture* FacePicture(int32_t) const override { return &face; }
    void BindFigureSpriteTexture() override { gRenderer->SetTexture(&tyre); }
    FigureUnit* TemplateInfantry(int32_t) override { return nullptr; }
};

// Draws into one panel of the image: a camera at azimuth (0 looks at the
// model's front, from +y) and elevation, distance away, aimed at centreZ.
void Panel(RenderFixture& f, int x, int width, float azimuth, float elevation, float distance, float centreZ,
           const std::function<void()>& draw)
{
    f.renderer->SetPerspective(x, 0, width, f.target.height, 40.0f, distance * 0.02f, distance * 10.0f);
    f.renderer->LoadIdentity();
    const float a = azimuth * 0.0174532925f, e = elevation * 0.0174532925f;
    f.renderer->LookAt(distance * std::cos(e) * std::sin(a), distance * std::cos(e) * std::cos(a),
                       centreZ + distance * std::sin(e), 0.0f, 0.0f, centreZ, 0.0f, 0.0f, 1.0f);
    draw();
}

void Clear(RenderFixture& f)
{
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), uint16_t{0xB5F9});  // pale blue-grey
    f.device.ClearDepth();
}

// Three views of a crew weapon side by side: front three-quarter, side, high.
void ThreeViews(RenderFixture& f, FakeUnit& unit, float distance, float centreZ)
{
    Clear(f);
    const int w = f.target.width / 3;
    Panel(f, 0, w, 35.0f, 22.0f, distance, centreZ, [&] { DrawWeaponModel(unit); });
    Panel(f, w, w, 90.0f, 4.0f, distance, centreZ, [&] { DrawWeaponModel(unit); });
    Panel(f, 2 * w, w, 210.0f, 55.0f, distance, centreZ, [&] { DrawWeaponModel(unit); });
}

}  // namespace

TEST(ModelGoldens, GenericGun)
{
    PlainPictures scene;
    gFigureScene = &scene;
    RenderFixture f(360, 120);
    gRenderer = f.renderer.get();
    FakeUnit unit;
    unit.modelIndex = kWeaponModelNone;
    ThreeViews(f, unit, 560.0f, 25.0f);
    CompareWithGolden(f.target, "generic_gun", "models");
    gRenderer = nullptr;
    gFigureScene = nullptr;
}

TEST(ModelGoldens, MortarAtClassOne)
{
    PlainPictures scene;
    gFigureScene = &scene;
    RenderFixture f(360, 120);
    gRenderer = f.renderer.get();
    FakeUnit unit;
    unit.weaponClass = kMortarClass;
    unit.shellWeight = 10.0f;  // between 4 and 18: the middle size
    ThreeViews(f, unit, 290.0f, 40.0f);
    CompareWithGolden(f.target, "mortar_class_1", "models");
    gRenderer = nullptr;
    gFigureScene = nullptr;
}

// One standing figure, arms out from the body, at levels 0 (left) to 6.
TEST(ModelGoldens, FigureLevelLadder)
{
    PlainPictures scene;
    gFigureScene = &scene;
    gFigureForce = 0;
    gFigureTextureSet = 0;
    gFigureFaceIndex = 4;
    RenderFixture f(7 * 80, 200);
    gRenderer = f.renderer.get();
    FakeUnit unit;
    scene.Fill(unit.sets[0]);
    unit.SetKind(7);  // empty hands: the carried weapons are not in this picture
    auto set = [&](int32_t value, float x) { unit.pose[PoseIndex(value, 0)] = x; };
    set(7, 20.0f);
    set(8, -10.0f);
    set(9, 30.0f);
    set(11, 40.0f);
    set(12, -15.0f);
    set(13, 70.0f);
    set(15, 80.0f);
    set(16, 10.0f);
    set(2, 15.0f);  // one stride forward
    set(3, -20.0f);
    Clear(f);
    for (int32_t level = 0; level < kFigureLevels; ++level)
        Panel(f, 80 * level, 80, 20.0f, 12.0f, 230.0f, 62.0f, [&] { DrawFigure(level, unit, 0, false); });
    CompareWithGolden(f.target, "figure_levels", "models");
    gRenderer = nullptr;
    gFigureScene = nullptr;
}

// A few vehicles of every kind as the game paints them, from the front
// three-quarter: Sherman, Panzer IV, half-track, six-wheeled truck, jeep and
// the Crocodile with its trailer.
TEST(ModelGoldens, VehicleSheet)
{
    const struct {
        int id, gear;
    } models[] = {{3, 4020}, {20, 4023}, {0, 4026}, {31, 4026}, {29, 4026}, {6, 4020}};
    std::vector<std::unique_ptr<MemoryPicture>> loaded;
    auto load = [&](int number) -> const Picture* {
        loaded.push_back(LoadGameTexture(number, false));
        return loaded.back().get();
    };
    RenderFixture f(3 * 240, 2 * 180);
    gRenderer = f.renderer.get();
    Clear(f);
    for (int i = 0; i < 6; ++i) {
        const VehicleModelFacts* facts = FindVehicleModelFacts(models[i].id);
        ASSERT_NE(facts, nullptr);
        FakeUnit unit;
        TextureSet& set = unit.sets[2];
        set.entries[0] = load(models[i].gear);
        ASSERT_NE(set.entries[0], nullptr) << "the running gear's picture is missing from " << GAME_PROGRAM_DIR;
        for (int k = 1; k < kTextureSetEntries; ++k)
            set.entries[k] = load(6000 + 20 * models[i].id + k);
        const float size = std::max(facts->maxY - facts->minY, facts->maxX - facts->minX);
        f.renderer->SetPerspective(240 * (i % 3), 180 * (i / 3), 240, 180, 40.0f, size * 0.02f, size * 20.0f);
        f.renderer->LoadIdentity();
        const float a = 35.0f * 0.0174532925f, e = 22.0f * 0.0174532925f, d = size * 1.9f, z = 0.4f * facts->maxZ;
        f.renderer->LookAt(d * std::cos(e) * std::sin(a), d * std::cos(e) * std::cos(a) + 0.5f * (facts->minY + facts->maxY),
                           z + d * std::sin(e), 0.0f, 0.5f * (facts->minY + facts->maxY), z, 0.0f, 0.0f, 1.0f);
        gModelTextureSet = &set;
        gModelVehicle = &unit;
        gModelTurretBearing = 20.0f;
        gModelGunElevation = 4.0f;
        gModelTurretTilt = 0.0f;
        gModelTrackScrollRight = gModelTrackScrollLeft = 0.0f;
        EXPECT_TRUE(BuildVehicleModelById(models[i].id, false, 0));
    }
    CompareWithGolden(f.target, "vehicle_sheet", "models");
    gModelTextureSet = nullptr;
    gModelVehicle = nullptr;
    gRenderer = nullptr;
}
