// Presenting a 1024 x 768 16-bit frame on one core: the conversion through the
// gamma table, the conversion with the upload into an SDL streaming texture,
// and the SDL backend's whole Present (conversion, upload, scaling into the
// window and the flip) on SDL's dummy video driver unless one is chosen.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/sdl/create_sdl_backend.h"

namespace {

// Three benchmarks share one fixed random frame and one darkening gamma ramp, so their times can
// be set side by side as each adds work to the last. The first converts into plain memory, the
// second into a locked SDL texture, and the third hands frame and ramp to the backend and calls
// only Present. Setup stays outside the timed loops, and each reports frames per second once its
// loop has ended.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Squares each level: 255 gives 65025, which still fits 16 bits, and 128 gives 16384, about a
// quarter of full brightness.
platform::GammaRamp DarkRamp()
{
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * i);
    return ramp;
}

// The fixed seed gives the same pixels on every run; the cast keeps the low 16 bits of each random
// number, so colours are spread over the whole 16-bit range.
platform::Surface16 MakeFrame()
{
    platform::Surface16 s;
    s.Resize(kWidth, kHeight);
    std::mt19937 rng(2);
    for (uint16_t& p : s.pixels)
        p = static_cast<uint16_t>(rng());
    return s;
}

void SetFrameCounters(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConvertWithGamma(benchmark::State& state)
{
    const platform::Surface16 frame = MakeFrame();
    platform::ColourTable table;
    table.Build(platform::PixelFormat::k565, DarkRamp());
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        table.Convert(frame, out.data(), kWidth);
        // Together with the clobber below, this keeps the compiler from dropping writes that
        // nothing reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

void BM_ConvertAndUpload(benchmark::State& state)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    // Each handle is made only if the one before it exists, so a null texture stands for a failure
    // at any of the three steps.
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight) : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::string label = SDL_GetCurrentVideoDriver();
        label += ", ";
        label += info.name;
        state.SetLabel(label);
        const platform::Surface16 frame = MakeFrame();
        platform::ColourTable table;
        table.Build(platform::PixelFormat::k565, DarkRamp());
        for (auto _ : state) {
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
                state.SkipWithError(SDL_GetError());
                // SkipWithError does not leave the loop by itself; breaking out still reaches the
                // clean-up below.
                break;
            }
            // SDL gives the pitch in bytes, while Convert takes its stride in pixels of four
            // bytes: 4096 becomes 1024. The pitch may exceed the width, so kWidth would not do
            // here.
            table.Convert(frame, static_cast<uint32_t*>(pixels), pitch / 4);
            SDL_UnlockTexture(texture);
        }
        SetFrameCounters(state);
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_BackendPresent(benchmark::State& state)
{
    std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend();
    if (!backend->OpenWindow("bench") || !backend->SetDisplayMode({kWidth, kHeight})) {
        state.SkipWithError("no window");
        return;
    }
    backend->SetGammaRamp(DarkRamp());
    backend->FrontSurface() = MakeFrame();
    for (auto _ : state)
        backend->Present();
    SetFrameCounters(state);
}

BENCHMARK(BM_ConvertWithGamma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertAndUpload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackendPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the driver is chosen before any benchmark starts
// SDL video; the final 0 keeps a value already set.
int main(int argc, char** argv)
{
    // A real display is used only when asked for.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
