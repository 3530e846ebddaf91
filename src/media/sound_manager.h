#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/handle_list.h"
#include "platform/audio_device.h"
#include "platform/stream_notification.h"

class SoundData;
class SoundInstance;
class SoundMixer;
class SoundVoice;
class StreamedSound;

// Where streaming voices register their pair of notification flags when the
// run loop keeps the list: it hands the flags to the platform's TakeInput and,
// when flag k of a pair fired, calls the owner's StreamEventSignalled (k).
// Null flags take the owner's pair away.
class StreamEventHook {
public:
    virtual void SetStreamEvents(SoundVoice* owner, platform::StreamNotification* first,
                                 platform::StreamNotification* second) = 0;

protected:
    ~StreamEventHook() = default;
};

// 3D voices for a processor score: 3 to 17.
int32_t VoiceCountForScore(int32_t score);

// Plays every sound: interface sounds in two plain voices, battle sounds in
// the 3D voices, music and ambience through the stream voice. Voices are made
// once; when more sounds want one than exist, the lowest-ranked loses its voice.
// The kind of the menus' and dialogs' sounds: never placed in the scene.
constexpr int32_t kSoundKindInterface = 0;

class SoundManager : public BaseObject {
public:
    static constexpr int k2DVoices = 2;

    SoundManager();
    ~SoundManager() override;

    // Opens the sound output and makes the voices; sound stays off when the
    // output cannot be opened. Sound files are read from the program folder.
    // The device outlives the manager.
    void Init(platform::AudioDevice& device, const std::string& programFolder, int32_t cpuScore);
    bool IsInitialised() const { return initialised_; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool on);
    void StopAllSounds();

    // A one-shot interface sound; the manager deletes it when it has ended.
    void PlaySound(int32_t number, int32_t kind);
    // A streamed sound owned by the caller; deleting it stops it.
    StreamedSound* PlayStreamed(int32_t number, int32_t kind, bool loop);

    SoundData* FindOrLoadSound(int32_t number, uint8_t variant);
    bool PreloadSound(int32_t number, uint8_t variant);
    // Loads in order and stops at the first failure.
    bool PreloadSounds(int32_t count, const int32_t* numbers, const uint8_t* variants);

    SoundVoice* AllocateVoice(int32_t kind, int32_t limit, float distance, bool threeD, bool streamed);

    void Register(SoundInstance* sound);
    void Unregister(SoundInstance* sound);
    void QueueRestart(SoundInstance* sound);
    void AddWaiting(SoundInstance* sound);
    void StopWaiting(SoundInstance* sound);

    // Every 333 ms from the run loop: ended sounds go, waiting sounds retry.
    void Service();
    // Every pass of the run loop.
    void KeepLoopsInFirstCopy();
    void EmptyHook(int32_t) {}

    // Added to the distance of every 3D sound.
    float DistanceOffset() const { return distanceOffset_; }
    void SetDistanceOffset(float offset) { distanceOffset_ = offset; }

    // --- The run loop's side of streaming. With a hook, the voices register
    // their flags there. Without one the manager keeps them: the flags to hand
    // to the platform's TakeInput, and the refill when flag i was taken.
    void SetStreamEventHook(StreamEventHook* hook) { hook_ = hook; }
    std::span<platform::StreamNotification* const> StreamNotifications() const { return streamEvents_; }
    void OnStreamNotification(int index);
    // A voice registers its pair of flags (on) or takes them away (off); at
    // most kMaxStreamNotifications flags are kept.
    void SetStreamEvents(SoundVoice* owner, bool on);

    const std::string& ProgramFolder() const { return programFolder_; }
    // Exists once Init has opened the output.
    SoundMixer& Mixer() { return *mixer_; }
    HandleList& Voices2D() { return voices2D_; }
    HandleList& Voices3D() { return voices3D_; }
    SoundVoice* StreamVoice() const { return streamVoice_; }
    HandleList& ManagedSounds() { return managed_; }
    HandleList& WaitingSounds() { return waiting_; }
    HandleList& RestartSounds() { return restart_; }
    HandleList& LoadedSounds() { return loaded_; }

private:
    void PollVoices();
    // Sorts the voices so that the last is the one to take.
    static void RankVoices(HandleList& voices);

    float distanceOffset_ = 0.0f;
    platform::AudioDevice* device_ = nullptr;
    bool openedDevice_ = false;
    std::unique_ptr<SoundMixer> mixer_;
    SoundVoice* streamVoice_ = nullptr;
    bool servicing_ = false;
    HandleList loaded_;
    bool initialised_ = false;
    bool enabled_ = false;
    HandleList managed_;
    HandleList voices2D_;
    HandleList voices3D_;
    HandleList restart_;
    HandleList waiting_;
    std::string programFolder_;
    StreamEventHook* hook_ = nullptr;
    std::vector<platform::StreamNotification*> streamEvents_;
    std::vector<SoundVoice*> streamEventOwners_;
};

extern SoundManager* gSoundManager;
