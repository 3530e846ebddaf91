// Music is streamed from files in the program folder: any bytes must open
// or be refused, and an open stream gives whole frames from inside its data
// chunk, the same again after a rewind, and ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input_file.h"
#include "media/wave_file.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<int16_t> ReadAll(WaveStream& stream, int channels)
{
    std::vector<int16_t> all;
    std::vector<int16_t> block(static_cast<size_t>(1000 * channels));
    for (int guard = 0; guard < 100000 && !stream.AtEnd(); ++guard) {
        const uint32_t frames = stream.Read(block.data(), 1000);
        Check(frames <= 1000);
        if (frames == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(frames) * channels);
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_wave_stream");
    if (!file.Write(data, size))
        return 0;
    for (int channels : {1, 2}) {
        WaveStream stream;
        if (stream.Open(file.Path(), channels) != kWaveOk) {
            Check(!stream.IsOpen());
            continue;
        }
        const WaveLayout& layout = stream.Layout();
        Check(layout.dataStart + layout.dataSize <= size);
        const std::vector<int16_t> first = ReadAll(stream, channels);
        Check(first.size() * 2 <= layout.dataSize);
        for (size_t i = 0; i < first.size(); ++i) {
            const uint8_t* p = data + layout.dataStart + 2 * i;
            Check(first[i] == static_cast<int16_t>(p[0] | p[1] << 8));
        }
        stream.Rewind();
        Check(ReadAll(stream, channels) == first);
        stream.Close();
        Check(!stream.IsOpen());
    }
    return 0;
}
