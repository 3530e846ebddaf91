#pragma once
#include <cstdint>
#include <functional>

namespace platform {

// The one output format: 16-bit signed, interleaved stereo.
constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

// Fills frameCount stereo frames (2 x frameCount samples). The buffer arrives
// silent; the function adds its voices. It runs with the device locked.
using MixFunction = std::function<void(int16_t* frames, int frameCount)>;

// A short tone for the system beep, mixed over whatever plays.
class BeepTone {
public:
    static constexpr int kFrequency = 880;
    static constexpr int kLengthFrames = kAudioRate * 150 / 1000;
    static constexpr int kAmplitude = 6000;

    void Start() { position_ = 0; }
    bool IsPlaying() const { return position_ >= 0; }
    void MixInto(int16_t* frames, int frameCount);

private:
    int position_ = -1;
};

// The sound output. The mixer runs on the device's own thread; the main thread
// takes the lock around every change to what the mixer reads.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual bool Open() = 0;   // true when open (again); false when there is no output
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // Frames the device has taken from the mixer since it was opened.
    virtual uint64_t PlayPosition() = 0;

    void SetMixer(MixFunction mixer);
    void StartBeep();

protected:
    // One buffer of output: silence, the mixer, the beep. Called with the lock held.
    void Render(int16_t* frames, int frameCount);

private:
    MixFunction mixer_;
    BeepTone beep_;
};

// Holds the device lock for a scope.
class AudioLock {
public:
    explicit AudioLock(AudioDevice& device) : device_(device) { device_.Lock(); }
    ~AudioLock() { device_.Unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    AudioDevice& device_;
};

}  // namespace platform
