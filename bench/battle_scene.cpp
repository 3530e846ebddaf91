// The 3D battle scene of the 100-unit village battle (a generated 2 x 2 km
// map with woods, a town and a river) drawn through the real renderer and
// software device, trees and smoke at their highest options, from fixed
// cameras at every height step, 0 to 7: at 1024 x 768 and at 2560 x 1440 on
// the calling thread alone, and at 1920 x 1080 in bands by two threads.
// Frames per second by processor time (by the wall clock for the two
// threads), triangles and covered pixels per frame. Also the pick pass at a
// unit, a building, open ground and the sky, the 200-unit battle at step 2,
// and the banded device at 1, 2 and all threads, whose frames must be
// identical.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench_once.h"
#include "battle/battle.h"
#include "battle_runner.h"
#include "foundation/haval.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "platform/clock.h"
#include "render/game_textures.h"
#include "render/renderer.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The game's view with the pictures of the build, loaded once and kept.
class BenchView : public GameBattleView {
public:
    MapTexture LoadTexture(int32_t picture) override { return Get(picture); }
    MapTexture LoadDetailedTexture(int32_t picture) override { return Get(picture); }
    MapTexture LoadFullDetailTexture(int32_t picture) override { return Get(picture); }
    void ReleaseTexture(MapTexture) override {}
    // The maps choose their cameras' tables for this screen.
    int32_t ScreenWidth() override { return width; }
    int32_t width = kWidth;

private:
    Picture* Get(int32_t number)
    {
        auto found = pictures_.find(number);
        if (found != pictures_.end())
            return found->second.get();
        return (pictures_[number] = LoadGameTexture(number, true)).get();
    }
    std::map<int32_t, std::unique_ptr<MemoryPicture>> pictures_;
};

// Triangles and the screen area they cover, as the device receives them.
class Counter : public platform::DrawObserver {
public:
    void OnDraw(platform::PrimitiveType type, const platform::TexturedVertex* v, int n) override { Count(type, v, n); }
    void OnDraw(platform::PrimitiveType type, const platform::ColouredVertex* v, int n) override { Count(type, v, n); }
    double triangles = 0.0;
    double pixels = 0.0;

private:
    template <class V>
    void Count(platform::PrimitiveType type, const V* v, int n)
    {
        auto area = [&](int a, int b, int c) {
            return std::fabs((v[b].x - v[a].x) * (v[c].y - v[a].y) - (v[c].x - v[a].x) * (v[b].y - v[a].y)) * 0.5;
        };
        if (type == platform::PrimitiveType::kTriangleList) {
            for (int k = 0; k + 2 < n; k += 3, triangles += 1.0)
                pixels += area(k, k + 1, k + 2);
        } else if (type == platform::PrimitiveType::kTriangleStrip) {
            for (int k = 0; k + 2 < n; ++k, triangles += 1.0)
                pixels += area(k, k + 1, k + 2);
        } else {
            for (int k = 1; k + 1 < n; ++k, triangles += 1.0)
                pixels += area(0, k, k + 1);
        }
    }
};

struct SceneBench {
    BattleRunner runner;
    BenchView view;
    platform::Surface16 target;
    platform::Device3D device;
    Renderer renderer;
    Counter counter;
    BattleMapView* mapView = nullptr;
    std::string failure;
    GameOptions options;

    int width = kWidth;
    int height = kHeight;

    bool Load(const char* name, int w = kWidth, int h = kHeight, int threads = 1)
    {
        width = w;
        height = h;
        view.width = w;
        // Installed before the map loads, which asks it the screen's width.
        SetBattleView(&view);
        if (!runner.Load(std::string(GAME_BATTLE_FIXTURES) + "/" + name, &failure))
            return false;
        Battle* battle = runner.CurrentBattle();
        if (battle == nullptr || battle->map == nullptr) {
            failure = battle == nullptr ? "no battle" : "no map";
            return false;
        }
        SetBattleView(&view);
        target.Resize(width, height);
        target.format = platform::PixelFormat::k565;
        device.SetTarget(&target);
        device.SetThreads(threads);
        renderer.Initialise(&device);
        renderer.SetScreen(&target);
        renderer.SetMaxTextureSize(2048);
        gRenderer = &renderer;
        // The headless battle has no controller: the scene reads these.
        options[kOptionTrees] = 3;
        options[kOptionSmoke] = 2;
        options[kOptionWeather] = 2;
        options[kOptionZoom] = 1;
        options[kOptionVehicles] = 1;
        mapView = view.For(*battle);
        mapView->Scene().UseOptions(&options);
        mapView->SetSceneState(2);
        mapView->Scene().SetFrameArea(Rect{0, 0, width, height});
        mapView->LoadTextures(false);
        for (int32_t i = 0; i < battle->units.Count(); ++i)
            if (Unit* unit = UnitOf(battle->units, i))
                unit->LoadTextures();
        return true;
    }
    ~SceneBench()
    {
        gRenderer = nullptr;
        SetBattleView(nullptr);
    }
    // The camera over the middle of the map looking north-east.
    void Look(int32_t step)
    {
        MapCamera& camera = mapView->Camera();
        camera.x = 700.0f;
        camera.y = 700.0f;
        camera.heading = 0.785f;
        camera.heightStep = step;
        mapView->MarkViewDirty();
    }
    void Frame()
    {
        renderer.BeginRenderFrame();
        mapView->DrawBattleScene();
        renderer.EndRenderFrame();
        device.Finish();
    }
};

// The argument is the camera step.
void BM_SceneFrame(benchmark::State& state, const char* fixture, int width = kWidth, int height = kHeight, int threads = 1)
{
    SceneBench bench;
    if (!bench.Load(fixture, width, height, threads)) {
        state.SkipWithError(("the village fixture does not load: " + bench.failure).c_str());
        return;
    }
    bench.Look(static_cast<int32_t>(state.range(0)));
    bench.Frame();
    bench.device.SetObserver(&bench.counter);
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bench.Frame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench.device.SetObserver(nullptr);
    if (frames > 0) {
        // fps is by processor time; wall_fps by the clock on the wall, which
        // is what a player sees.
        state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        state.counters["wall_fps"] = seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0;
        state.counters["triangles_per_frame"] = bench.counter.triangles / static_cast<double>(frames);
        state.counters["pixels_per_frame"] = bench.counter.pixels / static_cast<double>(frames);
    }
}
BENCHMARK_CAPTURE(BM_SceneFrame, village_100, "village_100.vhx")
    ->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(30));
BENCHMARK_CAPTURE(BM_SceneFrame, village_100_2560x1440, "village_100.vhx", 2560, 1440, 1)
    ->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(30));
// Two threads: timed by the wall clock, as the calling thread's processor
// time leaves out the other band's.
BENCHMARK_CAPTURE(BM_SceneFrame, village_100_1920x1080_2threads, "village_100.vhx", 1920, 1080, 2)
    ->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(30))->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneFrame, village_200, "village_200.vhx")
    ->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(30));

// The pick pass at four screen points of the step-2 view: a unit, a
// building, open ground and the sky.
void BM_ScenePick(benchmark::State& state)
{
    SceneBench bench;
    if (!bench.Load("village_100.vhx")) {
        state.SkipWithError(("the village fixture does not load: " + bench.failure).c_str());
        return;
    }
    bench.Look(2);
    bench.Frame();
    const float fov = bench.mapView->FieldOfView();
    const float nearPlane = bench.mapView->Scene().NearPlane(), farPlane = bench.mapView->Scene().FarPlane();
    // A building and a unit where the camera puts them, open ground and sky.
    int32_t points[4][2] = {{kWidth / 2, kHeight * 3 / 4}, {kWidth / 2, kHeight / 2}, {kWidth / 4, kHeight * 7 / 8},
                            {kWidth / 2, 20}};
    Battle* battle = bench.runner.CurrentBattle();
    for (int32_t k = 0; k < battle->units.Count(); ++k) {
        Unit* unit = battle->units.GetAs<Unit>(k);
        float x = unit->x, y = unit->y;
        if (bench.renderer.ProjectToScreen(x, y, battle->map->GroundHeightAt(unit->x, unit->y), false) && x > 0 && x < kWidth &&
            y > 0 && y < kHeight) {
            points[0][0] = static_cast<int32_t>(x), points[0][1] = static_cast<int32_t>(y);
            break;
        }
    }
    HandleList& features = battle->map->Features();
    for (int32_t k = 0; k < features.Count(); ++k) {
        const MapFeature* f = features.GetAs<MapFeature>(k);
        float x = f->CentreX(), y = f->CentreY();
        if (bench.renderer.ProjectToScreen(x, y, f->baseHeight + 3.0f, false) && x > 0 && x < kWidth && y > 0 && y < kHeight) {
            points[1][0] = static_cast<int32_t>(x), points[1][1] = static_cast<int32_t>(y);
            break;
        }
    }
    int64_t picks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& p : points) {
            bench.renderer.BeginPicking(p[0], p[1], kWidth, kHeight, fov, nearPlane, farPlane);
            bench.mapView->DrawBattleScene();
            bench.renderer.ReadPickResult();
            bench.renderer.EndPicking();
            ++picks;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (picks > 0)
        state.counters["ms_per_pick"] = ms / static_cast<double>(picks);
}
BENCHMARK(BM_ScenePick)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(50));

// The same frame drawn in bands by 1, 2 and every core: the rate of each and
// whether the three frames are the same pixels.
void BM_SceneThreads(benchmark::State& state)
{
    SceneBench bench;
    if (!bench.Load("village_100.vhx")) {
        state.SkipWithError(("the village fixture does not load: " + bench.failure).c_str());
        return;
    }
    bench.Look(2);
    // The figures' animation follows the clock: held still, every frame
    // drawn from the restarted scene is the same, whatever its timing.
    platform::UseVirtualClock(true, 1000);
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads[3] = {1, 2, all};
    std::string digests[3];
    double fps[3] = {};
    const int frames = static_cast<int>(BenchIterations(20));
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            bench.device.SetThreads(threads[k]);
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < frames; ++n)
                bench.Frame();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            fps[k] = seconds > 0.0 ? frames / seconds : 0.0;
            // The digest of one frame drawn from the same animation state.
            bench.mapView->Scene().RestartAnimation();
            bench.Frame();
            digests[k] = HavalDigestHex(reinterpret_cast<const uint8_t*>(bench.target.pixels.data()),
                                        bench.target.pixels.size() * sizeof(uint16_t));
        }
    }
    platform::UseVirtualClock(false);
    state.counters["fps_1_thread"] = fps[0];
    state.counters["fps_2_threads"] = fps[1];
    state.counters["fps_all_threads"] = fps[2];
    state.counters["cores"] = all;
    const bool same = digests[0] == digests[1] && digests[1] == digests[2];
    state.SetLabel(same ? "identical pixels" : "PIXELS DIFFER");
    if (!same)
        state.SkipWithError("the banded frames differ");
}
BENCHMARK(BM_SceneThreads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
