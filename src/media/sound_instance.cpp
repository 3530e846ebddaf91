/*
 * Runs the life of a sound from start to end. Starting asks gSoundManager for a voice and gives
 * that voice the samples or the stream. When a sound ends, OnFinished decides what follows:
 * one-shots are done, looping streams queue a restart, and positional loops wait for another
 * voice. Positional sounds need Init, a source and a first position before Start, since their
 * distance helps decide who gets a voice.
 */
#include "media/sound_instance.h"

#include <algorithm>
#include <cmath>

#include "media/sound_manager.h"
#include "media/sound_voice.h"

SoundListener* gSoundListener = nullptr;

int32_t RemapSoundKind(int32_t kind)
{
    switch (kind) {
    case 11:
        return 10;
    case 13:
    case 15:
        return 16;
    default:
        return kind;
    }
}

int32_t MaxVoicesForSoundKind(int32_t kind)
{
    // When voices run short, RankVoices keeps one more than this number: 2 leaves the nearest
    // three of the kind.
    switch (kind) {
    case 1:
    case 3:
        return 0;
    case 10:
    case 16:
    case 23:
    case 24:
        return 2;
    default:
        return 1;
    }
}

// --- SoundInstance

SoundInstance::~SoundInstance()
{
    // The base behaviour only: the derived parts are gone already.
    SoundInstance::Stop();
    // Takes the sound off the manager's lists, which would otherwise keep a dangling pointer.
    if (gSoundManager != nullptr)
        gSoundManager->Unregister(this);
}

void SoundInstance::Init(int32_t number, int32_t kind, int32_t limit)
{
    number_ = number;
    kind_ = kind;
    limit_ = limit;
    if (gSoundManager != nullptr)
        gSoundManager->Register(this);
}

void SoundInstance::Stop()
{
    if (voice_ != nullptr) {
        SoundVoice* voice = voice_;
        // Cleared before the call below, so a nested Stop on this sound would not touch the voice
        // again.
        voice_ = nullptr;
        voice->StopCurrent();
    }
    OnFinished();
}

bool SoundInstance::OnFinished()
{
    ForgetVoice();
    return true;
}

void SoundInstance::Play(uint8_t variant, bool threeD)
{
    if (voice_ != nullptr || gSoundManager == nullptr)
        return;
    voice_ = gSoundManager->AllocateVoice(kind_, limit_, Distance(), threeD, streamed_ != 0);
    if (voice_ != nullptr) {
        data_ = gSoundManager->FindOrLoadSound(number_, variant);
        if (data_ != nullptr && voice_->PlaySound(this)) {
            gSoundManager->StopWaiting(this);
            return;
        }
    }
    // No voice, no data or a refused start all end here as if the sound had finished: a positional
    // loop goes on the waiting list, and an interface sound is deleted by a later Service.
    ForgetVoice();
    OnFinished();
}

// --- StreamedSound

StreamedSound::~StreamedSound()
{
    // Stopped without coming back: deleting a looping stream ends it.
    loop_ = false;
    Stop();
}

void StreamedSound::Init(int32_t number, int32_t kind, bool loop)
{
    SoundInstance::Init(number, kind, 999);
    streamed_ = 1;
    loop_ = loop;
}

void StreamedSound::Start()
{
    if (voice_ != nullptr || gSoundManager == nullptr)
        return;
    voice_ = gSoundManager->AllocateVoice(kind_, limit_, Distance(), false, true);
    if (voice_ != nullptr) {
        if (voice_->StartStream(this, number_))
            gSoundManager->StopWaiting(this);
        else
            ForgetVoice();
    } else if (loop_) {
        gSoundManager->AddWaiting(this);
    }
}

// Unlike the base, this does not call OnFinished, which itself calls Stop for a stream that does
// not loop. A looping stream that held a voice goes on the waiting list, so Service can start it
// again.
void StreamedSound::Stop()
{
    if (voice_ == nullptr)
        return;
    SoundVoice* voice = voice_;
    ForgetVoice();
    voice->StopCurrent();
    if (loop_ && gSoundManager != nullptr)
        gSoundManager->AddWaiting(this);
}

// False tells the voice to keep the sound: a looping stream stays attached until Service calls
// Restart, which starts it anew on the same voice.
bool StreamedSound::OnFinished()
{
    if (loop_) {
        if (gSoundManager != nullptr)
            gSoundManager->QueueRestart(this);
        return false;
    }
    Stop();
    return true;
}

void StreamedSound::Restart()
{
    if (voice_ == nullptr) {
        Start();
        return;
    }
    if (!voice_->StartStream(this, number_)) {
        // Cleared first, or Stop would put the failed stream on the waiting list.
        loop_ = false;
        Stop();
    }
}

// --- PositionalSound

void PositionalSound::UpdateListenerPosition(float wx, float wy, float wz)
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 1000.0f;
    if (gSoundListener != nullptr)
        gSoundListener->TransformToCamera(wx, wy, wz, x, y, z);
    // Nothing is sent for an unmoved point; a voice gained since then gets its place from Start.
    if (x == x_ && y == y_ && z == z_)
        return;
    x_ = x;
    y_ = y;
    z_ = z;
    distance_ = std::sqrt(x * x + y * y + z * z);
    if (voice_ == nullptr)
        return;
    // Only the place given to the voice is pushed out: at distance 100 an offset of 50 makes h
    // 1.5, while distance_ stays 100 for ranking.
    float offset = gSoundManager != nullptr ? gSoundManager->DistanceOffset() : 0.0f;
    if (offset != 0.0f) {
        // The same line, offset farther away.
        float h = distance_ > 0.0f ? (offset + distance_) / distance_ : (offset + 0.1f) * 10.0f;
        x *= h;
        y *= h;
        z *= h;
    }
    voice_->SetPosition3D(x, y, z, 0.0f);
}

void PositionalOneShotBase::Init(int32_t number, int32_t kind, float range, int32_t limit)
{
    SoundInstance::Init(number, kind, limit);
    range_ = std::max(range, 0.01f);
}

void PositionalOneShotBase::Start()
{
    if (voice_ != nullptr)
        return;
    Play(0, true);
    if (voice_ != nullptr)
        voice_->SetPosition3D(x_, y_, z_, range_);
}

void PositionalLoopBase::Init(int32_t number, int32_t kind, float range, int32_t limit)
{
    SoundInstance::Init(number, kind, limit);
    range_ = std::max(range, 0.001f);
}

void PositionalLoopBase::Start()
{
    if (voice_ != nullptr)
        return;
    Play(1, true);
    if (voice_ != nullptr)
        voice_->SetPosition3D(x_, y_, z_, range_);
}

// Also reached through Stop, so stopping a loop only makes it wait; deleting it takes it off the
// list for good.
bool PositionalLoopBase::OnFinished()
{
    // A loop that lost its voice comes back when one frees.
    if (gSoundManager != nullptr)
        gSoundManager->AddWaiting(this);
    ForgetVoice();
    return true;
}

// --- The battle's positional sounds

namespace {

// Battle sounds are remapped to the kinds their voice limits count.
template <class Sound>
void StartBattleSound(Sound& sound, int32_t number, int32_t kind, SoundUnit* unit, float x, float y, float z)
{
    int32_t remapped = RemapSoundKind(kind);
    sound.Init(number, remapped, kBattleSoundRange, MaxVoicesForSoundKind(remapped));
    sound.SetSource(unit, x, y, z);
    // The position must be known before Start: it sets the distance that ranks the sound and the
    // point its voice is given. Kind 13, for example, gets here as kind 16 with limit 2.
    sound.UpdatePosition();
    sound.Start();
}

}  // namespace

void PositionalSound::SetSource(SoundUnit* unit, float x, float y, float z)
{
    unit_ = unit;
    worldX_ = x;
    worldY_ = y;
    worldZ_ = z;
}

void PositionalOneShot::StartAtPoint(int32_t number, int32_t kind, float x, float y, float z)
{
    StartBattleSound(*this, number, kind, nullptr, x, y, z);
}

void PositionalOneShot::StartOnUnit(int32_t number, int32_t kind, SoundUnit* unit)
{
    StartBattleSound(*this, number, kind, unit, 0.0f, 0.0f, 0.0f);
}

void PositionalOneShot::UpdatePosition()
{
    // The unit is read on each update, so the sound must go before its unit does.
    if (unit_ != nullptr) {
        unit_->ApparentSoundPosition(worldX_, worldY_, worldZ_);
        // Aircraft are heard from high above.
        if (unit_->SoundUnitKind() == 3)
            worldZ_ = -500.0f;
    }
    UpdateListenerPosition(worldX_, worldY_, worldZ_);
}

void PositionalLoop::StartAtPoint(int32_t number, int32_t kind, float x, float y, float z)
{
    StartBattleSound(*this, number, kind, nullptr, x, y, z);
}

void PositionalLoop::StartOnUnit(int32_t number, int32_t kind, SoundUnit* unit)
{
    StartBattleSound(*this, number, kind, unit, 0.0f, 0.0f, 0.0f);
}

void PositionalLoop::UpdatePosition()
{
    if (unit_ != nullptr)
        unit_->ApparentSoundPosition(worldX_, worldY_, worldZ_);
    UpdateListenerPosition(worldX_, worldY_, worldZ_);
}
