// Model drawing: triangle rates of every crew-weapon builder, vehicle builder
// and figure level on the batch and the clipped path, and battle-like frames
// of figures, guns and vehicles at 1024 x 768, single-threaded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/figures.h"
#include "models/model_state.h"
#include "models/vehicle_models.h"
#include "models/weapon_drawing.h"
#include "models/weapon_models.h"
#include "platform/device3d.h"
#include "render/picture.h"
#include "render/renderer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The product is about 0.013, so a model 130 units tall stands about 1.7 m high in the scene. The
// vehicle drawing below scales by 28.867 alone, because its models are in far larger units.
constexpr float kFigureScale = 28.867f * 0.00045f;  // model units to metres

platform::Texture Plain(uint16_t colour)
{
    platform::Texture t;
    t.Resize(32, 32);
    for (uint16_t& texel : t.texels)
        texel = colour;
    return t;
}

// A stand-still unit that gives the drawing code fixed answers: a pose of all zeros, in play, not
// surrendered, and three figures visible. The one answer that changes during a run is the weapon
// model, which the gun loop sets before each gun.
struct BenchUnit : FigureUnit {
    float pose[kPoseValueCount] = {};
    TextureSet sets[3];
    int32_t model = 0, weaponClass = 2, kind = 0;
    void ApplyGunRecoil(float) override {}
    void DrawMuzzleBlast(float, float, float, float) override {}
    float* PoseValues() override { return pose; }
    // The index is not checked, so callers must pass 0, 1 or 2.
    const TextureSet& TextureSetOf(int32_t set) const override { return sets[set]; }
    bool InPlay() const override { return true; }
    uint8_t SideByte() const override { return 1; }
    int32_t Nationality() const override { return 0; }
    bool HasSurrendered() const override { return false; }
    bool IsCaptured() const override { return false; }
    int32_t FigureWeaponKind(int32_t) const override { return kind; }
    bool IsRiderTemplate() const override { return false; }
    int32_t FirstSmallArmsId() const override { return 0; }
    bool UsesWeapon95() const override { return false; }
    bool HasMainWeapon() const override { return true; }
    int32_t MainWeaponClass() const override { return weaponClass; }
    float FirstShellWeight() const override { return 10.0f; }
    // Hands out whatever model index was stored last. The scale is written only if the caller
    // passes a place for it, and it is the second factor of kFigureScale.
    int32_t WeaponModelIndex(float* scale) const override
    {
        if (scale)
            *scale = 0.00045f;
        return model;
    }
    int32_t SpotLevelForViewer() const override { return 4; }
    int32_t VisibleFigureCount() const override { return 3; }
    bool RidesVehicle() const override { return false; }
    float Heading() const override { return 0.0f; }
    float GunElevation() const override { return 5.0f; }
    bool ThreeMenOption() const override { return true; }
    void Draw(bool, float) override {}
};

// Owns all that a benchmark draws with. The device, the unit's texture sets and gRenderer are
// given the addresses of members, so a Scene must stay where it was built and not be copied, and
// only one should be live at a time.
struct Scene {
    platform::Surface16 surface;
    platform::Device3D device;
    Renderer renderer;
    // The colour comes to 0xB1C8: the top bit set, then three five-bit fields holding 12, 14 and
    // 8.
    MemoryPicture picture{Plain(0x8000 | 12 << 10 | 14 << 5 | 8)};
    BenchUnit unit;

    explicit Scene(int w = kWidth, int h = kHeight)
    {
        surface.Resize(w, h);
        device.SetTarget(&surface);
        renderer.Initialise(&device);
        gRenderer = &renderer;
        // Each entry of the three sets points to the same picture, so whichever texture a builder
        // picks, it finds one, and the choice does not alter the texels read.
        for (TextureSet& s : unit.sets)
            for (const Picture*& p : s.entries)
                p = &picture;
        renderer.SetPerspective(0, 0, w, h, 60.0f, 1.0f, 3000.0f);
    }
    // gRenderer points into this object, so it is cleared before the renderer member goes away.
    ~Scene() { gRenderer = nullptr; }
};

// Every builder once per iteration, looked at from close by.
void Builders(benchmark::State& state, bool clip)
{
    Scene s;
    int64_t triangles = 0;
    for (auto _ : state) {
        // Each iteration starts from the identity again, so that the camera and scale of the last
        // one do not pile up.
        s.renderer.LoadIdentity();
        // A gun a few metres off fills a good part of the screen.
        s.renderer.LookAt(0.0f, 6.0f, 2.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f);
        s.renderer.Scale(kFigureScale, kFigureScale, kFigureScale);
        // The builders are passed only the clip flag, so the textures and the unit reach them
        // through these globals, which must be set before the first call.
        gModelTextureSet = &s.unit.sets[2];
        gModelUnit = &s.unit;
        for (int m = 0; m < kWeaponBuilderCount; ++m) {
            WeaponBuilder(m)(clip);
            // The count is taken from the facts table, not from what reaches the screen, so
            // triangles that end up out of view are counted too.
            triangles += kWeaponModelFacts[m].triangles;
        }
    }
    // A rate counter is divided by the measured time: 10 iterations of 5,000 triangles in 0.5 s
    // show as 100,000 a second.
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Builders, batch, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Builders, clipped, true)->Unit(benchmark::kMillisecond);

// Every figure level once per iteration.
void FigureLevels(benchmark::State& state, bool clip)
{
    Scene s;
    for (auto _ : state) {
        s.renderer.LoadIdentity();
        s.renderer.LookAt(0.0f, 4.0f, 2.0f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f, 1.0f);
        s.renderer.Scale(kFigureScale, kFigureScale, kFigureScale);
        for (int level = 0; level < kFigureLevels; ++level)
            DrawFigure(level, s.unit, 0, clip);
    }
}
BENCHMARK_CAPTURE(FigureLevels, batch, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FigureLevels, clipped, true)->Unit(benchmark::kMillisecond);

// The battle frames' common start: the camera over the field, then the
// teams of three men and the guns at their places (x, y, heading).
template <typename Place>
void BeginFrameWithMenAndGuns(Scene& s, const std::vector<Place>& men, const std::vector<Place>& guns)
{
    // Opens a frame and leaves it open with the camera matrix current, so that the caller can add
    // more models; the caller must then call EndRenderFrame.
    s.device.ClearColour(0xFF708060);
    s.device.ClearDepth();
    s.renderer.BeginRenderFrame();
    s.renderer.LoadIdentity();
    s.renderer.LookAt(0.0f, -60.0f, 45.0f, 0.0f, 200.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    for (const Place& p : men) {
        // The camera stands at (0, -60, 45), hence the 60 and the 45. A team at (0, 30) is about
        // 100.6 away and gets a size of about 0.0017; one at (0, 1000) gets about 0.00016. The
        // height alone keeps the distance at 45 or more, so the division is never by zero.
        const float dx = p.x, dy = p.y + 60.0f;
        const float size = 1.7f / std::sqrt(dx * dx + dy * dy + 45.0f * 45.0f) * 0.1f;
        // One level serves all three men of the team.
        const int32_t level = FigureLevelForSize(size);
        s.renderer.PushMatrix();
        // Scaling comes last in the code so that it acts on the model alone; put before the move,
        // it would shrink the place on the field as well.
        s.renderer.Translate(p.x, p.y, 0.0f);
        s.renderer.RotateZ(p.heading);
        s.renderer.Scale(kFigureScale, kFigureScale, kFigureScale);
        gFigureForce = 6;
        for (int man = 2; man >= 0; --man)
            DrawFigure(level, s.unit, man, true);
        s.renderer.PopMatrix();
    }
    for (size_t i = 0; i < guns.size(); ++i) {
        const Place& p = guns[i];
        // The remainder keeps the index valid when there are more guns than builders.
        s.unit.model = static_cast<int32_t>(i % kWeaponBuilderCount);
        s.renderer.PushMatrix();
        s.renderer.Translate(p.x, p.y, 0.0f);
        s.renderer.RotateZ(p.heading);
        s.renderer.Scale(kFigureScale, kFigureScale, kFigureScale);
        DrawWeaponModel(s.unit);
        s.renderer.PopMatrix();
    }
}

// A battle frame: 300 figures, levels by distance, and 30 crew weapons over a
// 1 km field under a raised camera.
void BattleFrame(benchmark::State& state)
{
    Scene s;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f), along(30.0f, 1000.0f), turn(0.0f, 360.0f);
    struct Place {
        float x, y, heading;
    };
    std::vector<Place> men(100), guns(30);  // 100 teams of three
    // Values in braces are evaluated left to right, so each place draws x, y and heading in that
    // order. The fixed seed then repeats the same field on every run with the same standard
    // library.
    for (Place& p : men)
        p = {across(rng), along(rng), turn(rng)};
    for (Place& p : guns)
        p = {across(rng), along(rng), turn(rng)};
    for (auto _ : state) {
        BeginFrameWithMenAndGuns(s, men, guns);
        s.renderer.EndRenderFrame();
    }
}
BENCHMARK(BattleFrame)->Unit(benchmark::kMillisecond);

// Every vehicle builder once per iteration: the geometry alone, on a 1 x 1
// target, so that the rate is that of the builders and the vertex path.
void VehicleBuilders(benchmark::State& state, bool clip)
{
    Scene s(1, 1);
    int64_t triangles = 0;
    for (auto _ : state) {
        s.renderer.LoadIdentity();
        s.renderer.LookAt(0.0f, -12.0f, 6.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        s.renderer.Scale(28.867f, 28.867f, 28.867f);
        gModelTextureSet = &s.unit.sets[2];
        gModelVehicle = &s.unit;
        for (int i = 0; i < kVehicleModelFactCount; ++i) {
            // A builder with variant faces draws them all, as its count has them.
            const VehicleModelFacts& facts = kVehicleModelFacts[i];
            // An entry without a plain builder must have a variant builder, since that one is
            // called without a check.
            if (facts.builder != nullptr)
                facts.builder(clip);
            else
                facts.variantBuilder(clip, true);
            triangles += facts.triangles;
        }
    }
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(VehicleBuilders, batch, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VehicleBuilders, clipped, true)->Unit(benchmark::kMillisecond);

// A battle frame with vehicles: 100 of them (every present model in turn,
// seeded poses and track travel) among 300 figures and 30 crew weapons over
// a 1 km field under a raised camera.
void VehicleBattleFrame(benchmark::State& state)
{
    Scene s;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f), along(30.0f, 1000.0f), turn(0.0f, 360.0f),
        small(-5.0f, 5.0f), travel(0.0f, 40.0f);
    struct Place {
        float x, y, heading, bearing, elevation, tilt, right, left;
    };
    // All eight values are drawn for men and guns too, though they use only three. The 130 places
    // before the vehicles thus take 1,040 draws, and drawing fewer would change every vehicle's
    // place and pose.
    auto place = [&] {
        Place p{};
        p.x = across(rng);
        p.y = along(rng);
        p.heading = turn(rng);
        p.bearing = turn(rng);
        p.elevation = small(rng);
        p.tilt = small(rng);
        p.right = travel(rng);
        p.left = travel(rng);
        return p;
    };
    std::vector<Place> men(100), guns(30), vehicles(100);
    for (Place& p : men)
        p = place();
    for (Place& p : guns)
        p = place();
    for (Place& p : vehicles)
        p = place();
    int64_t triangles = 0;
    for (auto _ : state) {
        BeginFrameWithMenAndGuns(s, men, guns);
        gModelTextureSet = &s.unit.sets[2];
        gModelVehicle = &s.unit;
        for (size_t i = 0; i < vehicles.size(); ++i) {
            const Place& p = vehicles[i];
            // The table is gone through in order and started again at its end, so the mix of
            // models is the same in each frame.
            const VehicleModelFacts& facts = kVehicleModelFacts[i % static_cast<size_t>(kVehicleModelFactCount)];
            // The pose is passed through globals, so all five are set before each build; one left
            // out would keep the value of the vehicle before.
            gModelTurretBearing = p.bearing;
            gModelGunElevation = p.elevation;
            gModelTurretTilt = p.tilt;
            gModelTrackScrollRight = p.right;
            gModelTrackScrollLeft = p.left;
            s.renderer.PushMatrix();
            s.renderer.Translate(p.x, p.y, 0.09f);
            s.renderer.RotateZ(p.heading);
            s.renderer.Scale(28.867f, 28.867f, 28.867f);
            BuildVehicleModelById(facts.id, true, 0);
            s.renderer.PopMatrix();
            triangles += facts.triangles;
        }
        s.renderer.EndRenderFrame();
    }
    // Averaged over the iterations, not over time. Each frame draws the same vehicles, so the
    // figure does not depend on speed, and a change in it means that the models or their counts
    // changed. Men and guns are not included.
    state.counters["vehicle triangles/frame"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(VehicleBattleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
