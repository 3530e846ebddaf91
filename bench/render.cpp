// Fill rates of the software 3D device and triangle rates of the whole
// renderer path, single-threaded at 1024 x 768.
#include <benchmark/benchmark.h>

#include <memory>
#include <cmath>
#include <random>
#include <vector>

#include "platform/device3d.h"
#include "render/picture.h"
#include "render/renderer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

platform::Texture MakeTexture(int size)
{
    platform::Texture t;
    t.Resize(size, size);
    std::mt19937 rng(1);
    for (uint16_t& texel : t.texels)
        texel = static_cast<uint16_t>(0x8000 | (rng() & 0x7FFF));
    return t;
}

struct Target {
    platform::Surface16 surface;
    platform::Device3D device;
    Target()
    {
        surface.Resize(kWidth, kHeight);
        device.SetTarget(&surface);
    }
};

// A full-screen quadrilateral in mild perspective, near at the bottom, about
// a texel per pixel of a 256 by 256 texture.
void DrawScreenQuad(platform::Device3D& device)
{
    const platform::TexturedVertex quad[4] = {
        {-0.5f, -0.5f, 0.6f, 1.0f / 3.0f, 0.0f, 0.0f},
        {kWidth - 0.5f, -0.5f, 0.6f, 1.0f / 3.0f, 4.0f, 0.0f},
        {kWidth - 0.5f, kHeight - 0.5f, 0.3f, 1.0f / 2.0f, 4.0f, 3.0f},
        {-0.5f, kHeight - 0.5f, 0.3f, 1.0f / 2.0f, 0.0f, 3.0f},
    };
    device.Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
}

// Depth passing clears the depth buffer before every frame; depth rejection
// fills it with the nearest depth once, so that every pixel fails the test.
enum class Depth { kPass, kReject };

void FillRate(benchmark::State& state, bool bilinear, bool fog, bool translucent, Depth depth)
{
    Target t;
    const platform::Texture texture = MakeTexture(256);
    platform::DeviceState& s = t.device.State();
    s.texture = &texture;
    s.magFilter = bilinear ? platform::TextureFilter::kBilinear : platform::TextureFilter::kPoint;
    s.minFilter = s.magFilter;
    s.fog = fog;
    s.fogColour = 0x808080;
    s.fogStart = 1.0f;
    s.fogEnd = 10.0f;
    s.alphaBlend = translucent;
    s.modulateFactorAlpha = translucent;
    s.textureFactor = 0x80FFFFFF;
    t.device.ClearDepth(depth == Depth::kPass ? 0xFFFF : 0);
    for (auto _ : state) {
        if (depth == Depth::kPass)
            t.device.ClearDepth();
        DrawScreenQuad(t.device);
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void BM_TexturedDepthTestedPoint(benchmark::State& state) { FillRate(state, false, false, false, Depth::kPass); }
void BM_BilinearFog(benchmark::State& state) { FillRate(state, true, true, false, Depth::kPass); }
void BM_TranslucentPoint(benchmark::State& state) { FillRate(state, false, false, true, Depth::kPass); }
void BM_TexturedDepthTestedPointRejected(benchmark::State& state) { FillRate(state, false, false, false, Depth::kReject); }
void BM_BilinearFogRejected(benchmark::State& state) { FillRate(state, true, true, false, Depth::kReject); }
void BM_TranslucentPointRejected(benchmark::State& state) { FillRate(state, false, false, true, Depth::kReject); }

BENCHMARK(BM_TexturedDepthTestedPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearFog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedDepthTestedPointRejected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearFogRejected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentPointRejected)->Unit(benchmark::kMillisecond);

// Triangles of about `area` pixels through transform, facing, clipping and
// rasterising, textured and depth-tested: a mesh of quadrilaterals, each two
// triangles, gently curved in depth as the faces of a model are.
void TriangleRate(benchmark::State& state, float area, int columns, int rows)
{
    Target t;
    const MemoryPicture texture(MakeTexture(64));
    Renderer renderer;
    renderer.Initialise(&t.device);
    renderer.SetPerspective(0, 0, kWidth, kHeight, 90.0f, 1.0f, 1000.0f);
    renderer.LookAt(0, -10, 0, 0, 0, 0, 0, 0, 1);
    renderer.SetBackFaceCulling(false);
    renderer.SetTexture(&texture);
    // At depth 10 one world unit covers 51.2 pixels; a right triangle of legs L has area L^2 / 2.
    const float legPixels = std::sqrt(2.0f * area);
    const float leg = legPixels / 51.2f;
    const float uv = legPixels / 64.0f;  // about a texel per pixel
    auto vertex = [&](int i, int j, std::vector<float>& out) {
        const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(columns)) * leg;
        const float z = (static_cast<float>(j) - 0.5f * static_cast<float>(rows)) * leg;
        out.insert(out.end(), {x, 0.3f * std::sin(x * 2.0f) * std::cos(z * 1.5f), z, static_cast<float>(i) * uv, static_cast<float>(j) * uv});
    };
    std::vector<float> tri;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            vertex(i, j, tri);
            vertex(i + 1, j, tri);
            vertex(i, j + 1, tri);
            vertex(i + 1, j, tri);
            vertex(i + 1, j + 1, tri);
            vertex(i, j + 1, tri);
        }
    }
    const size_t count = tri.size() / 15;
    int64_t drawn = 0;
    for (auto _ : state) {
        t.device.ClearDepth();
        for (size_t i = 0; i < count; ++i) {
            const float* p = &tri[i * 15];
            renderer.DrawTexturedTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14]);
        }
        drawn += static_cast<int64_t>(count);
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
}

void BM_Triangles20Pixels(benchmark::State& state) { TriangleRate(state, 20.0f, 64, 32); }
void BM_Triangles200Pixels(benchmark::State& state) { TriangleRate(state, 200.0f, 32, 32); }

BENCHMARK(BM_Triangles20Pixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangles200Pixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
