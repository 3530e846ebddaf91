// Loading a battle map of 100, 200 and 250 (the largest) cells a side from
// its stream: reading, terrain derivation, heights, the fine grid, features,
// barriers and trees.
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "map/battle_map.h"

namespace {

// Rolling relief with woods, fields, a river with bridges, roads, villages
// and hedges, drawn from a fixed seed.
MapPaint CountrysidePaint(int cells)
{
    SetRandomSeed(1944);
    MapPaint paint;
    paint.MakeBlank(cells, cells);
    for (int x = 0; x < cells; ++x) {
        for (int y = 0; y < cells; ++y) {
            const int level = 4 + (x / 12 + y / 17) % 6 - ((x * y) / 97) % 3;
            paint.SetLevel(x, y, level);
            const size_t k = paint.Index(x, y);
            const int r = RandomInt(100);
            int code = 0;
            if (r < 12)
                code = 13 + r % 3;
            else if (r < 18)
                code = 16;
            else if (r < 20)
                code = 17;
            else if (r < 24)
                code = 131 + r % 15;
            else if (r < 26)
                code = 162 + r % 20;
            else if (r < 28)
                code = 59 + RandomInt(32);
            paint.cellCodes[k] = static_cast<uint8_t>(code);
            if (y % 25 == 7)
                paint.overlayCodes[k] = 46;  // dirt roads along x
        }
    }
    const int river = cells / 2 + 1;
    const int road = cells * 3 / 10;
    for (int y = 0; y < cells; ++y) {
        paint.cellCodes[paint.Index(river, y)] = 25;  // a river along y
        paint.overlayCodes[paint.Index(river, y)] = 0;
        paint.cellCodes[paint.Index(road, y)] = 0;
        paint.overlayCodes[paint.Index(road, y)] = 96;  // a paved road along y
    }
    for (int y = 7; y < cells; y += 25)
        paint.cellCodes[paint.Index(river, y)] = 93;  // bridges where the roads cross it
    return paint;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The map written once per size, to a file of this process's own.
std::string MapFile(int cells)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("bench_map_load_" + std::to_string(getpid()) + "_" + std::to_string(cells) + ".map"))
                                 .string();
    BattleMap source;
    source.LoadPaint(CountrysidePaint(cells));
    FileStream stream;
    stream.Open(platform::File::Create(file), file.c_str(), kFileModeWritePlain);
    source.Write(stream);
    stream.Close();
    return file;
}

void BM_MapLoad(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    const std::string path = MapFile(cells);
    int64_t fineCells = 0;
    for (auto _ : state) {
        SetRandomSeed(7);
        FileStream stream;
        stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPlain);
        auto map = std::make_unique<BattleMap>();
        if (!map->Load(&stream)) {
            state.SkipWithError("the map did not load");
            break;
        }
        fineCells += static_cast<int64_t>(map->FineWidth()) * map->FineHeight();
        benchmark::DoNotOptimize(map.get());
    }
    state.counters["fine_cells_per_s"] = benchmark::Counter(static_cast<double>(fineCells), benchmark::Counter::kIsRate);
    // The process's peak: the maps written once to make the files, then each
    // loaded map, one at a time; the sizes run from small to large.
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKilobytes()) / 1024.0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MapLoad)->Arg(100)->Arg(200)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
