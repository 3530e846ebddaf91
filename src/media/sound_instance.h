#pragma once
#include <cstdint>

#include "foundation/base_object.h"

class SoundData;
class SoundVoice;

// Turns a world point into the listener's space: right, up and forward depth.
// The renderer provides it once a 3D device exists.
class SoundListener {
public:
    virtual ~SoundListener() = default;
    virtual void TransformToCamera(float x, float y, float z, float& right, float& up, float& depth) = 0;
};
// Null while there is no 3D view; sounds are then heard from straight ahead.
extern SoundListener* gSoundListener;

// What a positional sound needs of the unit it follows.
class SoundUnit {
public:
    virtual ~SoundUnit() = default;
    // Where the viewing side believes the unit to be.
    virtual void ApparentSoundPosition(float& x, float& y, float& z) = 0;
    // 0 infantry, 1 vehicle, 2 fortification, 3 aircraft.
    virtual int32_t SoundUnitKind() = 0;
};

// Voice limits count these kinds together.
int32_t RemapSoundKind(int32_t kind);
int32_t MaxVoicesForSoundKind(int32_t kind);

// One sound that plays: it asks the manager for a voice when started and
// gives it back when it ends or loses it to a higher-ranked sound.
class SoundInstance : public BaseObject {
public:
    ~SoundInstance() override;

    void Init(int32_t number, int32_t kind, int32_t limit);

    virtual void Start() {}
    virtual void Stop();
    virtual bool IsFinished() { return voice_ == nullptr; }
    // True when the voice may forget the sound.
    virtual bool OnFinished();
    virtual bool IsManaged() { return false; }
    virtual bool IsLooping() { return false; }
    virtual float Distance() { return 0.0f; }

    // The common start: a voice, the data of (number, variant), the samples.
    void Play(uint8_t variant, bool threeD);

    int32_t Number() const { return number_; }
    int32_t Kind() const { return kind_; }
    int32_t Limit() const { return limit_; }
    SoundVoice* Voice() const { return voice_; }
    SoundData* Data() const { return data_; }
    bool IsStreamed() const { return streamed_ != 0; }
    // Drops voice and data without touching them (also when the manager goes).
    void ForgetVoice()
    {
        voice_ = nullptr;
        data_ = nullptr;
    }

protected:
    int32_t number_ = 0;
    int32_t kind_ = 0;
    int32_t limit_ = 0;
    SoundVoice* voice_ = nullptr;
    SoundData* data_ = nullptr;
    int32_t streamed_ = 0;
};

// An interface sound: plain, at once, owned by the manager.
class SoundEffect final : public SoundInstance {
public:
    void Start() override { Play(0, false); }
    bool IsManaged() override { return true; }
};

// Music or ambience streamed from its file through the stream voice; owned
// by the caller. A looping stream keeps coming back until it is deleted.
class StreamedSound final : public SoundInstance {
public:
    ~StreamedSound() override;
    void Init(int32_t number, int32_t kind, bool loop);
    void Start() override;
    void Stop() override;
    bool IsFinished() override { return !loop_ && voice_ == nullptr; }
    bool OnFinished() override;
    bool IsLooping() override { return loop_; }
    void Restart();

private:
    bool loop_ = false;
};

// A sound placed in 3D around the listener, at a point or on a unit.
class PositionalSound : public SoundInstance {
public:
    float Distance() override { return distance_; }
    // Moves the sound to the world point as the listener hears it.
    void UpdateListenerPosition(float x, float y, float z);
    // The unit followed, or none and the world point.
    void SetSource(SoundUnit* unit, float x, float y, float z);

    float Range() const { return range_; }
    SoundUnit* Unit() const { return unit_; }
    float ListenerX() const { return x_; }
    float ListenerY() const { return y_; }
    float ListenerZ() const { return z_; }

protected:
    float range_ = 0.0f;
    float distance_ = 0.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
    SoundUnit* unit_ = nullptr;
    float worldX_ = 0.0f;
    float worldY_ = 0.0f;
    float worldZ_ = 0.0f;
};

class PositionalOneShotBase : public PositionalSound {
public:
    void Init(int32_t number, int32_t kind, float range, int32_t limit);
    void Start() override;
};

class PositionalLoopBase : public PositionalSound {
public:
    void Init(int32_t number, int32_t kind, float range, int32_t limit);
    void Start() override;
    bool IsFinished() override { return false; }
    bool OnFinished() override;
    bool IsLooping() override { return true; }
};

// The battle's sounds: range 200, kinds remapped and limited.
constexpr float kBattleSoundRange = 200.0f;

class PositionalOneShot final : public PositionalOneShotBase {
public:
    void StartAtPoint(int32_t number, int32_t kind, float x, float y, float z);
    void StartOnUnit(int32_t number, int32_t kind, SoundUnit* unit);
    void UpdatePosition();
};

class PositionalLoop final : public PositionalLoopBase {
public:
    void StartAtPoint(int32_t number, int32_t kind, float x, float y, float z);
    void StartOnUnit(int32_t number, int32_t kind, SoundUnit* unit);
    void UpdatePosition();
};
