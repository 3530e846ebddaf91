#pragma once
#include <SDL.h>

#include <atomic>

#include "platform/audio_device.h"

namespace platform {

// The sound card through SDL: 44,100 Hz, 16-bit stereo, mixed on SDL's audio
// thread. The lock is SDL's device lock, which the callback holds too.
class SdlAudioDevice final : public AudioDevice {
public:
    ~SdlAudioDevice() override;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }
    void Lock() override;
    void Unlock() override;
    uint64_t PlayPosition() override { return played_.load(std::memory_order_acquire); }

private:
    static void Callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::atomic<uint64_t> played_{0};
};

}  // namespace platform
