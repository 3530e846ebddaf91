#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base_object.h"

// The samples of one sound file, loaded once and kept for the whole run. The
// variant (0 one-shot, 1 looping use) is part of the cache key only.
class SoundData : public BaseObject {
public:
    // Reads WAV/<name of number> in the folder; mono 16-bit 44,100 Hz only.
    bool Load(const std::string& folder, int32_t number, uint8_t variant);

    int16_t Number() const { return number_; }
    uint8_t Variant() const { return variant_; }
    const std::vector<int16_t>& Samples() const { return samples_; }
    uint32_t ByteCount() const { return byteCount_; }

private:
    int16_t number_ = 0;
    uint8_t variant_ = 0;
    std::vector<int16_t> samples_;
    uint32_t byteCount_ = 0;
};

// The path of a sound's file in the folder.
std::string SoundFilePath(const std::string& folder, int32_t number);
