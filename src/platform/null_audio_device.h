#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio_device.h"

namespace platform {

// A sound output without a sound card: it plays at the pace of the clock (the
// virtual one in tests), and the mixer runs when Pump catches up with it.
class NullAudioDevice final : public AudioDevice {
public:
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Lock() override { ++lockDepth_; }
    void Unlock() override { --lockDepth_; }
    uint64_t PlayPosition() override;

    // Runs the mixer for every frame played since the last pump, as the sound
    // card's thread would have. Nothing happens while the lock is held.
    void Pump();
    // With false, Open fails as it does on a machine without sound.
    void SetAvailable(bool available) { available_ = available; }
    // Keeps every mixed frame so that tests can listen to them.
    void KeepOutput(bool keep) { keepOutput_ = keep; }
    const std::vector<int16_t>& Output() const { return output_; }
    uint64_t MixedFrames() const { return mixed_; }

private:
    bool available_ = true;
    bool open_ = false;
    bool keepOutput_ = false;
    int lockDepth_ = 0;
    uint32_t lastTick_ = 0;
    uint64_t elapsedMs_ = 0;
    uint64_t mixed_ = 0;
    std::vector<int16_t> output_;
    std::vector<int16_t> buffer_;
};

}  // namespace platform
