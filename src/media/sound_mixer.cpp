/*
 * Sums the playing voices as floats and adds the result to the samples already in the device's
 * block, clipping once at the end. The device reaches Mix through the callback set in the
 * constructor, which captures this, so the destructor has to clear it. Mix takes no lock itself,
 * while AddVoice locks the device before changing the list that Mix walks. The gain functions
 * stand apart from this path and only turn a position into left and right factors.
 */
#include "media/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Clipping comes before rounding, so the cast cannot overflow: 40,000 gives 32,767.
int16_t Saturate(float v)
{
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(std::lround(v));
}

void MixVoice(VoiceBuffer& v, float* acc, int frameCount)
{
    const int16_t* s = v.samples.data();
    for (int i = 0; i < frameCount; ++i) {
        uint32_t c = v.cursor;
        if (v.channels == 1) {
            float x = s[c];
            acc[2 * i] += x * v.gainLeft;
            acc[2 * i + 1] += x * v.gainRight;
        } else {
            acc[2 * i] += s[2 * c] * v.gainLeft;
            acc[2 * i + 1] += s[2 * c + 1] * v.gainRight;
        }
        ++c;
        if (v.looping) {
            if (c >= v.loopEnd)
                c = 0;
        } else if (c >= v.frames) {
            // A one-shot stops by itself at the end of its buffer.
            v.playing = false;
            v.cursor = 0;
            return;
        }
        v.cursor = c;
        // Marks are tested after the cursor has moved and wrapped, so a mark at frame 0 fires on
        // the wrap and not when playback starts there.
        for (int k = 0; k < 2; ++k) {
            if (v.marks[k] != nullptr && c == v.markFrames[k])
                v.marks[k]->Signal();
        }
    }
}

}  // namespace

float DistanceGain(float distance, float minimumDistance, float rolloff)
{
    // The negated test also catches NaN.
    if (!(minimumDistance > 0.0f))
        minimumDistance = 1.0f;
    if (distance <= minimumDistance)
        return 1.0f;
    // A minimum of 1, a distance of 6 and a rolloff of 0.4 give 1 / (1 + 0.4 * 5), a third.
    return minimumDistance / (minimumDistance + rolloff * (distance - minimumDistance));
}

StereoGain ThreeDGain(float x, float y, float z, float minimumDistance, float rolloff)
{
    float distance = std::sqrt(x * x + y * y + z * z);
    float gain = DistanceGain(distance, minimumDistance, rolloff);
    float pan = distance > 0.0f ? std::clamp(x / distance, -1.0f, 1.0f) : 0.0f;
    StereoGain g{gain, gain};
    // Fully right, pan is 1 and the left ear keeps a quarter; fully left, pan is -1 and the right
    // ear does.
    if (pan > 0.0f)
        g.left *= 1.0f - kPanDepth * pan;
    else
        g.right *= 1.0f + kPanDepth * pan;
    return g;
}

SoundMixer::SoundMixer(platform::AudioDevice& device) : device_(device)
{
    accumulator_.resize(2 * 8192);
    device_.SetMixer([this](int16_t* frames, int frameCount) { Mix(frames, frameCount); });
}

SoundMixer::~SoundMixer()
{
    device_.SetMixer({});
}

void ZeroedSamples::Allocate(size_t count)
{
    // calloc takes large blocks straight from the system as zero pages.
    samples_.reset(static_cast<int16_t*>(std::calloc(count, sizeof(int16_t))));
    // calloc may return null for a count of zero, which is no failure.
    if (!samples_ && count > 0)
        throw std::bad_alloc();
    count_ = count;
}

VoiceBuffer* SoundMixer::AddVoice(int channels, uint32_t bytes)
{
    auto voice = std::make_unique<VoiceBuffer>();
    voice->channels = channels;
    voice->frames = bytes / voice->FrameBytes();
    voice->samples.Allocate(static_cast<size_t>(voice->frames) * static_cast<size_t>(channels));
    voice->loopEnd = voice->frames;
    // The list holds pointers, so this address stays valid when the vector grows.
    VoiceBuffer* result = voice.get();
    platform::AudioLock lock(device_);
    voices_.push_back(std::move(voice));
    return result;
}

void SoundMixer::Mix(int16_t* frames, int frameCount)
{
    if (frameCount <= 0)
        return;
    auto needed = static_cast<size_t>(frameCount) * 2;
    if (accumulator_.size() < needed)
        accumulator_.resize(needed);
    std::fill_n(accumulator_.begin(), needed, 0.0f);
    for (auto& voice : voices_) {
        if (voice->playing && voice->frames > 0)
            MixVoice(*voice, accumulator_.data(), frameCount);
    }
    for (size_t i = 0; i < needed; ++i)
        frames[i] = Saturate(frames[i] + accumulator_[i]);
}
