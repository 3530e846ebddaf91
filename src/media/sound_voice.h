#pragma once
#include <cstdint>
#include <vector>

#include "foundation/base_object.h"
#include "media/sound_mixer.h"
#include "media/wave_file.h"
#include "platform/stream_notification.h"

class SoundInstance;
class SoundManager;

// Voice sizes in bytes: mono one-shot and 3D voices, and the stereo stream
// voice whose two halves are refilled in turn.
constexpr uint32_t kVoiceBytes = 1048576;
constexpr uint32_t kStreamVoiceBytes = 2097152;
constexpr uint32_t kStreamHalfBytes = kStreamVoiceBytes / 2;

// One voice, made once at start-up, that plays one sound at a time.
class SoundVoice : public BaseObject {
public:
    // A voice plays through a buffer of the mixer; a ranking candidate has none.
    SoundVoice(SoundManager* manager, VoiceBuffer* buffer, bool threeD);
    ~SoundVoice() override;

    // Copies the sound's samples into the buffer and starts it: a looping
    // sound as back-to-back copies, a one-shot at the buffer's end.
    bool PlaySound(SoundInstance* sound);
    bool StartStream(SoundInstance* sound, int32_t number);
    // Called when a notification has fired: the one at offset 0 asks for the
    // second half, the one at the middle for the first.
    void RefillStreamHalf(bool firstHalf);
    // Flag 0 of the pair (offset 0) or flag 1 (the middle) has fired.
    void StreamEventSignalled(int which) { RefillStreamHalf(which == 1); }
    void StopCurrent();
    bool IsFinished();
    void Poll();
    // Listener-relative position; a minimum distance of 0 keeps the old one.
    void SetPosition3D(float x, float y, float z, float minimumDistance);
    // A looping sound is moved back into its first copy.
    void KeepInFirstCopy();

    SoundInstance* Sound() const { return sound_; }
    bool HasThreeD() const { return threeD_; }
    // What the ranking compares: the sound's, or the candidate's own.
    int32_t RankKind() const;
    int32_t RankLimit() const;
    float RankDistance() const;
    bool evictable = false;
    bool ranked = false;

    // --- Read-outs, in bytes of the buffer
    uint32_t BufferBytes() const { return buffer_ != nullptr ? buffer_->Bytes() : 0; }
    uint32_t PlayPosition();
    bool IsPlaying();
    bool IsLooping();
    // The length of one copy of a looping sound, or where a one-shot starts.
    uint32_t LoopLength() const { return loopLength_; }
    float PositionX() const { return x_; }
    float PositionY() const { return y_; }
    float PositionZ() const { return z_; }
    float MinimumDistance() const { return minimumDistance_; }
    platform::StreamNotification* Notification(int index) { return &notifications_[index]; }
    // The buffer as the mixer plays it; read it under the device lock.
    const VoiceBuffer* Buffer() const { return buffer_; }

protected:
    int32_t kind_ = 0;
    int32_t limit_ = 0;
    float distance_ = 100000.0f;

private:
    // Fills the staging block from the file: a looping sound starts the file
    // again at its end, any other is padded with silence. True when a
    // non-looping stream has reached its end.
    bool ReadStreamBlock(bool looping);
    void CopyIntoHalf(bool firstHalf, bool silence);
    void CloseStream();

    SoundManager* manager_;
    VoiceBuffer* buffer_;
    bool threeD_;
    uint32_t loopLength_ = 0;
    platform::StreamNotification notifications_[2];
    bool eventsRegistered_ = false;
    WaveStream stream_;
    // 0 while the file lasts; 1 once a half holds its end; 2 once the other
    // half has been silenced, so that the next notification ends the stream.
    uint8_t streamEnd_ = 0;
    std::vector<int16_t> staging_;
    SoundInstance* sound_ = nullptr;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
    float minimumDistance_ = 1.0f;
};

// Stands for a new request while the voices are ranked.
class VoiceCandidate final : public SoundVoice {
public:
    VoiceCandidate(int32_t kind, int32_t limit, float distance);
};
