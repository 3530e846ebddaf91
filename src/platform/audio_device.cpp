/*
 * Fills each output buffer in a fixed order: silence, then the installed mixer, then the beep
 * added on top. Changes to the mixer and the beep take the same device lock that is held around
 * rendering, so neither changes partway through a buffer.
 */
#include "platform/audio_device.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

namespace {

int16_t Saturate(int32_t v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

void BeepTone::MixInto(int16_t* frames, int frameCount)
{
    // Short ramps at both ends keep the tone from clicking.
    constexpr int kRamp = kAudioRate * 5 / 1000;
    // A tone may span several buffers: position_ carries over between calls, and -1 means nothing
    // is playing.
    for (int i = 0; i < frameCount && position_ >= 0; ++i) {
        int p = position_;
        double envelope = 1.0;
        // kRamp truncates to 220 frames, so frame 110 plays at half volume, as does frame 6505 of
        // 6615.
        if (p < kRamp)
            envelope = static_cast<double>(p) / kRamp;
        else if (p > kLengthFrames - kRamp)
            envelope = static_cast<double>(kLengthFrames - p) / kRamp;
        double phase = 2.0 * std::numbers::pi * kFrequency * p / kAudioRate;
        auto s = static_cast<int32_t>(std::lround(kAmplitude * envelope * std::sin(phase)));
        // The sum is made in 32 bits and then clamped: 30000 + 6000 gives 32767 instead of
        // wrapping negative.
        frames[2 * i] = Saturate(frames[2 * i] + s);
        frames[2 * i + 1] = Saturate(frames[2 * i + 1] + s);
        if (++position_ >= kLengthFrames)
            position_ = -1;
    }
}

void AudioDevice::SetMixer(MixFunction mixer)
{
    AudioLock lock(*this);
    mixer_ = std::move(mixer);
}

void AudioDevice::StartBeep()
{
    AudioLock lock(*this);
    beep_.Start();
}

void AudioDevice::Render(int16_t* frames, int frameCount)
{
    std::memset(frames, 0, static_cast<size_t>(frameCount) * kAudioChannels * sizeof(int16_t));
    if (mixer_)
        mixer_(frames, frameCount);
    beep_.MixInto(frames, frameCount);
}

}  // namespace platform
