/*
 * Paces a sound output by the clock: PlayPosition turns elapsed milliseconds into frames due, and
 * Pump renders in chunks until mixed_ reaches that count.
 */
#include "platform/null_audio_device.h"

#include <algorithm>

#include "platform/clock.h"

namespace platform {

bool NullAudioDevice::Open()
{
    if (open_)
        return true;
    if (!available_)
        return false;
    open_ = true;
    lastTick_ = TickCount();
    elapsedMs_ = 0;
    mixed_ = 0;
    output_.clear();
    return true;
}

void NullAudioDevice::Close()
{
    open_ = false;
}

uint64_t NullAudioDevice::PlayPosition()
{
    if (!open_)
        return 0;
    uint32_t now = TickCount();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    elapsedMs_ += static_cast<uint32_t>(now - lastTick_);
    lastTick_ = now;
    return elapsedMs_ * kAudioRate / 1000;
}

void NullAudioDevice::Pump()
{
    if (!open_ || lockDepth_ > 0)
        return;
    constexpr uint64_t kChunk = 4096;
    buffer_.resize(kChunk * kAudioChannels);
    uint64_t target = PlayPosition();
    // Held while rendering, so that a Pump reached from inside Render returns at once.
    ++lockDepth_;
    while (mixed_ < target) {
        auto n = static_cast<int>(std::min(target - mixed_, kChunk));
        Render(buffer_.data(), n);
        if (keepOutput_)
            output_.insert(output_.end(), buffer_.begin(), buffer_.begin() + n * kAudioChannels);
        mixed_ += static_cast<uint64_t>(n);
    }
    --lockDepth_;
}

}  // namespace platform
