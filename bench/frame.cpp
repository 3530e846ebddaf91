// Whole frames at 1024 x 768 through the software device, on one thread and
// on several (the argument: threads drawing bands, 0 for one per core).
//
// BM_MixedFoggedTriangles: a frame of bilinear fogged textured triangles of
// mixed sizes, straight to the device (overdraw about 3).
// BM_ParallelCeiling: the same register-only arithmetic on 1, 2, 4 and one
// thread per core; its rate against one thread is what the machine gives
// several threads at the moment (other programs, shared cores), the most the
// banded frames can gain there.
// BM_BattleFrame: a synthetic battle frame through the renderer: textured
// ground in perspective with fog, a few thousand small textured triangles,
// translucent quads, a 2D panel and text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/rect.h"
#include "platform/band_pool.h"
#include "platform/device3d.h"
#include "render/bitmap_font.h"
#include "render/picture.h"
#include "render/renderer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Smooth enough for bilinear filtering to matter, with a few transparent texels.
platform::Texture MakeTexture(int size, uint32_t seed)
{
    platform::Texture t;
    t.Resize(size, size);
    std::mt19937 rng(seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int r = (x * 31 / size + static_cast<int>(rng() % 3)) & 31;
            const int g = (y * 31 / size + static_cast<int>(rng() % 3)) & 31;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | ((r + g) / 2));
        }
    }
    return t;
}

// A 1024 x 768 target and its device drawing with the benchmark's threads.
struct Target {
    platform::Surface16 surface;
    platform::Device3D device;
    explicit Target(const benchmark::State& state)
    {
        surface.Resize(kWidth, kHeight);
        device.SetTarget(&surface);
        device.SetThreads(static_cast<int>(state.range(0)));
    }
};

void SetThreadsLabel(benchmark::State& state, const platform::Device3D& device)
{
    const int threads = device.Threads() == 0 ? platform::BandPool::MachineThreads() : device.Threads();
    std::string label = std::to_string(threads);
    label += " thread(s)";
    state.SetLabel(label);
}

void BM_MixedFoggedTriangles(benchmark::State& state)
{
    Target target(state);
    platform::Device3D& device = target.device;
    const platform::Texture texture = MakeTexture(128, 3);
    platform::DeviceState& s = device.State();
    s.texture = &texture;
    s.magFilter = platform::TextureFilter::kBilinear;
    s.minFilter = platform::TextureFilter::kBilinear;
    s.fog = true;
    s.fogColour = 0x8090A0;
    s.fogStart = 2.0f;
    s.fogEnd = 40.0f;
    // Triangles of about 20, 200, 2,000 and 20,000 pixels, each size bringing
    // a quarter of the pixels; about three times the frame in all.
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<platform::TexturedVertex> vertices;
    double pixels = 0;
    const double sizes[] = {20, 200, 2000, 20000};
    for (double area : sizes) {
        const int count = static_cast<int>(0.75 * kWidth * kHeight / area);
        const float leg = static_cast<float>(std::sqrt(2.0 * area));
        for (int i = 0; i < count; ++i) {
            const float x = unit(rng) * (kWidth - leg), y = unit(rng) * (kHeight - leg);
            const float w0 = 2.0f + 30.0f * unit(rng), w1 = w0 * (1.0f + 0.3f * unit(rng));
            const float z = unit(rng);
            const float uv = leg / 128.0f;
            vertices.push_back({x, y, z, 1.0f / w0, 0.0f, 0.0f});
            vertices.push_back({x + leg, y, z, 1.0f / w1, uv, 0.0f});
            vertices.push_back({x, y + leg, z, 1.0f / w1, 0.0f, uv});
            pixels += area;
        }
    }
    // Shuffled in whole triangles, so that sizes and depths mix in submission order.
    const size_t triangles = vertices.size() / 3;
    for (size_t i = triangles - 1; i > 0; --i) {
        const size_t j = rng() % (i + 1);
        for (int k = 0; k < 3; ++k)
            std::swap(vertices[3 * i + static_cast<size_t>(k)], vertices[3 * j + static_cast<size_t>(k)]);
    }
    for (auto _ : state) {
        device.ClearDepth();
        device.BeginFrame();
        for (size_t i = 0; i < triangles; ++i)
            device.Draw(platform::PrimitiveType::kTriangleList, &vertices[3 * i], 3);
        device.EndFrame();
        benchmark::ClobberMemory();
    }
    SetThreadsLabel(state, device);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(triangles), benchmark::Counter::kIsRate);
}

void BM_ParallelCeiling(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? platform::BandPool::MachineThreads() : static_cast<int>(state.range(0));
    constexpr long kSteps = 20'000'000;
    auto work = [] {
        double x = 0;
        for (long i = 0; i < kSteps; ++i)
            x += static_cast<double>(i) * 1e-9;
        benchmark::DoNotOptimize(x);
    };
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back(work);
        for (std::thread& t : pool)
            t.join();
    }
    state.SetLabel(std::to_string(threads) + " thread(s)");
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(threads) * kSteps, benchmark::Counter::kIsRate);
}

// Flat square tiles on z = 0, each repeating its texture uvRepeat times.
void DrawGround(Renderer& r, int tiles, float size, float uvRepeat)
{
    for (int j = -tiles; j < tiles; ++j) {
        for (int i = -tiles; i < tiles; ++i) {
            const float x0 = static_cast<float>(i) * size, y0 = static_cast<float>(j) * size;
            r.DrawTexturedQuad(x0, y0, 0, 0, 0, x0, y0 + size, 0, 0, -uvRepeat, x0 + size, y0 + size, 0, uvRepeat, -uvRepeat, x0 + size,
                               y0, 0, uvRepeat, 0);
        }
    }
}

// A box of six textured faces (twelve triangles).
void DrawBox(Renderer& r, float h)
{
    const float faces[6][4][3] = {
        {{-h, -h, -h}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}}, {{h, h, -h}, {h, h, h}, {-h, h, h}, {-h, h, -h}},
        {{h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}},     {{-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h}},
        {{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}},     {{-h, h, -h}, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}},
    };
    for (const auto& q : faces) {
        r.DrawTexturedQuad(q[0][0], q[0][1], q[0][2], 0, 0, q[1][0], q[1][1], q[1][2], 0, -1, q[2][0], q[2][1], q[2][2], 1, -1, q[3][0],
                           q[3][1], q[3][2], 1, 0);
    }
}

void BM_BattleFrame(benchmark::State& state)
{
    Target target(state);
    platform::Device3D& device = target.device;
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    TextureCache cache;
    Renderer renderer;
    renderer.Initialise(&device);
    renderer.SetScreen(&target.surface);
    bool fonts = true;
    for (int n = 0; n < Renderer::kFontCount; ++n) {
        renderer.LoadFont(n);
        fonts = fonts && renderer.Font(n) && renderer.Font(n)->Surface();
    }
    const MemoryPicture ground(MakeTexture(256, 1));
    const MemoryPicture model(MakeTexture(64, 2));
    platform::DeviceState& s = device.State();
    s.magFilter = platform::TextureFilter::kBilinear;
    s.minFilter = platform::TextureFilter::kPoint;
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Placed {
        float x, y, turn, size;
    };
    std::vector<Placed> boxes;
    for (int i = 0; i < 250; ++i)
        boxes.push_back({-60.0f + 120.0f * unit(rng), 5.0f + 90.0f * unit(rng), 360.0f * unit(rng), 0.4f + 0.6f * unit(rng)});
    std::vector<Placed> smoke;
    for (int i = 0; i < 40; ++i)
        smoke.push_back({-40.0f + 80.0f * unit(rng), 10.0f + 60.0f * unit(rng), 0.0f, 2.0f + 4.0f * unit(rng)});
    constexpr int kPanelTop = kHeight - 160;
    for (auto _ : state) {
        renderer.BeginRenderFrame();
        renderer.SetPerspective(0, 0, kWidth, kPanelTop, 70.0f, 1.0f, 400.0f);
        renderer.LookAt(0, -25, 14, 0, 40, 0, 0, 0, 1);
        renderer.SetBackFaceCulling(true);
        renderer.EnableFog(true);
        renderer.SetFogColour(0.55f, 0.6f, 0.65f);
        renderer.SetFogRange(20.0f, 160.0f);
        renderer.SetTexture(&ground);
        DrawGround(renderer, 16, 10.0f, 2.0f);
        renderer.SetTexture(&model);
        for (const Placed& b : boxes) {
            renderer.PushMatrix();
            renderer.Translate(b.x, b.y, b.size);
            renderer.RotateZ(b.turn);
            DrawBox(renderer, b.size);
            renderer.PopMatrix();
        }
        renderer.EnableFog(false);
        renderer.SetBackFaceCulling(false);
        renderer.SetAlpha(0.45f);
        renderer.SetColour(0.3f, 0.3f, 0.28f);
        for (const Placed& q : smoke)
            renderer.DrawFlatQuad(q.x - q.size, q.y, 0, q.x + q.size, q.y, 0, q.x + q.size, q.y, 2 * q.size, q.x - q.size, q.y, 2 * q.size);
        renderer.SetAlpha(1.0f);
        renderer.SetColour(1.0f, 1.0f, 1.0f);
        renderer.SetViewport(0, 0, kWidth, kHeight);
        renderer.FillScreenRect(Rect{0, kPanelTop, kWidth - 1, kHeight - 1}, 0x2945);
        for (int i = 0; i < 6; ++i)
            renderer.FrameScreenRect(Rect{8 + 168 * i, kPanelTop + 8, 168 * i + 168, kHeight - 8}, 0xC618);
        if (fonts) {
            for (int line = 0; line < 8; ++line)
                renderer.DrawText("PANZER IV/H  -  5 HOMMES  -  MUNITIONS 87/87", 16, kPanelTop + 24 + 16 * line, -1, line % 3, 255, 220, 120);
        }
        renderer.EndRenderFrame();
        benchmark::ClobberMemory();
    }
    SetThreadsLabel(state, device);
    if (!fonts)
        state.SetLabel("no fonts in " GAME_PROGRAM_DIR "/BMP: build the pictures target");
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SetPictureFolder("");
}

// The CPU column is the whole process's: against one thread it shows the work
// that banding adds, whatever else the machine is doing.
BENCHMARK(BM_MixedFoggedTriangles)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ParallelCeiling)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BattleFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
