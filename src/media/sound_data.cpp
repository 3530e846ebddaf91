/*
 * Builds the path of a numbered wave file and loads its samples into a SoundData; a failed read
 * leaves it with no samples and a byte count of 0.
 */
#include "media/sound_data.h"

#include "media/wave_file.h"

std::string SoundFilePath(const std::string& folder, int32_t number)
{
    PString63 name;
    WaveFileName(name, number);
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name.View();
    return path;
}

bool SoundData::Load(const std::string& folder, int32_t number, uint8_t variant)
{
    number_ = static_cast<int16_t>(number);
    variant_ = variant;
    WaveFormat format;
    if (ReadWaveFile(SoundFilePath(folder, number), 1, samples_, format) != kWaveOk) {
        samples_.clear();
        byteCount_ = 0;
        return false;
    }
    // Two bytes a sample: 44,100 samples make 88,200.
    byteCount_ = static_cast<uint32_t>(samples_.size() * 2);
    return true;
}
