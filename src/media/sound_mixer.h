#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio_device.h"
#include "platform/stream_notification.h"

// Zeroed samples whose pages are touched only when written or played: a
// voice's megabyte zero-filled up front costs start-up more than anything
// else it does, and most voices never play a long sound.
class ZeroedSamples {
public:
    void Allocate(size_t count);
    int16_t* data() { return samples_.get(); }
    const int16_t* data() const { return samples_.get(); }
    size_t size() const { return count_; }

private:
    struct Free {
        void operator()(int16_t* p) const { std::free(p); }
    };
    std::unique_ptr<int16_t[], Free> samples_;
    size_t count_ = 0;
};

// The voices' buffers as the audio thread plays them. The main thread
// changes a buffer only while it holds the device lock.
struct VoiceBuffer {
    int channels = 1;
    uint32_t frames = 0;
    ZeroedSamples samples;  // frames x channels, interleaved
    uint32_t cursor = 0;           // the next frame to play
    // A looping buffer wraps here; the end of the last whole copy of its sound.
    uint32_t loopEnd = 0;
    bool playing = false;
    bool looping = false;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    // Raised when the cursor reaches the frame (0 is reached by wrapping).
    platform::StreamNotification* marks[2] = {nullptr, nullptr};
    uint32_t markFrames[2] = {0, 0};

    uint32_t Bytes() const { return frames * static_cast<uint32_t>(channels) * 2; }
    uint32_t FrameBytes() const { return static_cast<uint32_t>(channels) * 2; }
};

// The gains of a mono 3D voice heard by a listener at the origin, facing +z
// with +x to the right: inverse-distance attenuation beyond the minimum
// distance, and the far ear damped by how far the sound lies to the side.
struct StereoGain {
    float left;
    float right;
};
constexpr float kRolloffFactor = 0.4f;
// How much of a sound lying fully to one side the far ear loses.
constexpr float kPanDepth = 0.75f;
float DistanceGain(float distance, float minimumDistance, float rolloff = kRolloffFactor);
StereoGain ThreeDGain(float x, float y, float z, float minimumDistance, float rolloff = kRolloffFactor);

// Mixes every playing voice into the device's output on its thread.
class SoundMixer {
public:
    explicit SoundMixer(platform::AudioDevice& device);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    platform::AudioDevice& Device() { return device_; }
    // Voices are made at start-up, before anything plays.
    VoiceBuffer* AddVoice(int channels, uint32_t bytes);
    // Adds the voices into frameCount stereo frames.
    void Mix(int16_t* frames, int frameCount);

private:
    platform::AudioDevice& device_;
    std::vector<std::unique_ptr<VoiceBuffer>> voices_;
    std::vector<float> accumulator_;
};
