// Sound files from the program folder: the reader refuses what is broken
// without crashing, and what it accepts is whole 16-bit frames from inside
// the file, at most the first megabyte of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int channels : {1, 2}) {
        MemoryWaveSource source({data, size});
        WaveLayout layout;
        int32_t parsed = ParseWave(source, channels, layout);
        std::vector<int16_t> samples;
        WaveFormat format;
        int32_t read = ReadWaveSamples(source, channels, samples, format);
        if (read != kWaveOk) {
            if (!samples.empty())
                __builtin_trap();
            continue;
        }
        if (parsed != kWaveOk || samples.empty() || samples.size() % static_cast<size_t>(channels) != 0 ||
            samples.size() * 2 > kMaxWaveBytes || layout.dataStart + layout.dataSize > size || format.channels != channels)
            __builtin_trap();
        for (size_t i = 0; i < samples.size(); ++i) {
            const uint8_t* p = data + layout.dataStart + 2 * i;
            if (samples[i] != static_cast<int16_t>(p[0] | p[1] << 8))
                __builtin_trap();
        }
    }
    return 0;
}
