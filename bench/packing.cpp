// Packing and unpacking speed on a game-file-like buffer of several MB.
#include "foundation/splay_pack.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Records of small big-endian numbers, names, runs of zeros and some noise,
// as in a saved battle with its map.
std::vector<uint8_t> GameLikeBuffer(size_t size)
{
    // The fixed seed and the plain remainders of mt19937, whose sequence the standard lays down,
    // give the same bytes on every run, so packing ratios can be compared between builds.
    std::mt19937 rng(1944);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    const std::string names[] = {"Sherman M4A1", "PzKpfw IV H", "Fusiliers", "Grenadiere", "Pak 40"};
    while (bytes.size() < size) {
        // Each kind of record is about equally likely, but their shares of the bytes differ: a
        // name takes 7 to 13, a zero run 4 to 63, terrain 64, the numbers 32 and noise 16.
        switch (rng() % 5) {
        case 0: {
            const std::string& name = names[rng() % 5];
            bytes.push_back(static_cast<uint8_t>(name.size()));
            bytes.insert(bytes.end(), name.begin(), name.end());
            break;
        }
        case 1:
            bytes.insert(bytes.end(), 4 + rng() % 60, 0);
            break;
        case 2:
            // Terrain cells: a type byte and a height.
            for (int i = 0; i < 32; ++i) {
                bytes.push_back(static_cast<uint8_t>(rng() % 6));
                bytes.push_back(static_cast<uint8_t>(100 + rng() % 8));
            }
            break;
        case 3:
            for (int i = 0; i < 8; ++i) {
                // Below 2000 a value fits the two low bytes, so the upper two are plain zeros:
                // 1999 is 0x07CF and goes in as 0, 0, 7, 207.
                uint32_t v = rng() % 2000;
                bytes.push_back(0);
                bytes.push_back(0);
                bytes.push_back(static_cast<uint8_t>(v >> 8));
                bytes.push_back(static_cast<uint8_t>(v));
            }
            break;
        default:
            for (int i = 0; i < 16; ++i)
                bytes.push_back(static_cast<uint8_t>(rng()));
        }
    }
    // The last record may run up to 63 bytes past the size; the cut makes the length exact.
    bytes.resize(size);
    return bytes;
}

const std::vector<uint8_t>& Source()
{
    // Built at the first call and shared by both benchmarks, which fetch it before their loops and
    // so keep its making out of the timing.
    static const std::vector<uint8_t> source = GameLikeBuffer(4 << 20);
    return source;
}

void BM_Pack(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Source();
    size_t packedSize = 0;
    for (auto _ : state) {
        std::vector<uint8_t> packed = SplayPackBytes(source.data(), source.size(), true);
        packedSize = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    // Packed size over source size, so lower is better: 0.25 means a quarter remains.
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(source.size());
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

// Rated by the bytes that come out, like packing by the bytes that go in.
void BM_Unpack(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Source();
    // Packed once, untimed, with the same flag that the unpacking passes.
    std::vector<uint8_t> packed = SplayPackBytes(source.data(), source.size(), true);
    for (auto _ : state) {
        std::vector<uint8_t> out = SplayUnpackBytes(packed.data(), packed.size(), true);
        benchmark::DoNotOptimize(out.data());
        if (out.size() != source.size())
            state.SkipWithError("unpacked size differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
