/*
 * Drives one mixer buffer as a voice, either with a whole sound copied in or with a file streamed
 * through the buffer's two halves. PlaySound and StartStream stop the buffer, fill it and start it
 * again; after that a stream lives on notifications, each of which makes RefillStreamHalf read a
 * block into staging_ and copy it over the half that has just played. Changes to the shared buffer
 * are made under the device lock, but file reads happen outside it. The voice keeps its sound
 * until StopCurrent or Poll lets it go.
 */
#include "media/sound_voice.h"

#include <algorithm>
#include <cstring>

#include "media/sound_data.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"

SoundVoice::SoundVoice(SoundManager* manager, VoiceBuffer* buffer, bool threeD)
    : manager_(manager), buffer_(buffer), threeD_(threeD)
{
}

SoundVoice::~SoundVoice()
{
    // The marks point into this object's notifications, so the mixer must lose them before the
    // members are destroyed. A ranking candidate has neither buffer nor manager and skips this.
    if (buffer_ != nullptr && manager_ != nullptr) {
        platform::AudioLock lock(manager_->Mixer().Device());
        buffer_->playing = false;
        buffer_->marks[0] = buffer_->marks[1] = nullptr;
    }
    CloseStream();
    // A sound that outlives the manager must not reach back into its voice.
    if (sound_ != nullptr)
        sound_->ForgetVoice();
}

int32_t SoundVoice::RankKind() const
{
    return sound_ != nullptr ? sound_->Kind() : kind_;
}

int32_t SoundVoice::RankLimit() const
{
    return sound_ != nullptr ? sound_->Limit() : limit_;
}

float SoundVoice::RankDistance() const
{
    return sound_ != nullptr ? sound_->Distance() : distance_;
}

uint32_t SoundVoice::PlayPosition()
{
    if (buffer_ == nullptr)
        return 0;
    platform::AudioLock lock(manager_->Mixer().Device());
    return buffer_->cursor * buffer_->FrameBytes();
}

bool SoundVoice::IsPlaying()
{
    if (buffer_ == nullptr)
        return false;
    platform::AudioLock lock(manager_->Mixer().Device());
    return buffer_->playing;
}

bool SoundVoice::IsLooping()
{
    if (buffer_ == nullptr)
        return false;
    platform::AudioLock lock(manager_->Mixer().Device());
    return buffer_->playing && buffer_->looping;
}

bool SoundVoice::PlaySound(SoundInstance* sound)
{
    if (buffer_ == nullptr || buffer_->channels != 1 || sound == nullptr || sound->Data() == nullptr)
        return false;
    const std::vector<int16_t>& src = sound->Data()->Samples();
    // The buffer is mono, so samples and frames are the same count here; a sound longer than the
    // buffer is cut off.
    auto n = static_cast<uint32_t>(std::min<size_t>(src.size(), buffer_->frames));
    if (n == 0)
        return false;
    bool looping = sound->IsLooping();
    platform::AudioLock lock(manager_->Mixer().Device());
    VoiceBuffer& b = *buffer_;
    b.playing = false;
    b.marks[0] = b.marks[1] = nullptr;
    if (looping) {
        // The last copy may be partial. In a buffer of 524,288 frames, a sound of 200,000 is
        // copied at 0, 200,000 and 400,000, the last one cut to 124,288; loopEnd becomes 400,000,
        // so the partial copy is not played.
        for (uint32_t at = 0; at < b.frames; at += n)
            std::memcpy(b.samples.data() + at, src.data(), std::min(n, b.frames - at) * sizeof(int16_t));
        loopLength_ = n * 2;
        // Wrapping after the last whole copy keeps the loop seamless even
        // when the run loop is too busy to move the position back.
        b.loopEnd = b.frames / n * n;
        b.cursor = 0;
    } else {
        // Ending the sound at the buffer's end lets the mixer stop it there, with no need to clear
        // old samples: 200,000 frames start at frame 324,288, and what lies before them is not
        // played.
        std::memcpy(b.samples.data() + (b.frames - n), src.data(), n * sizeof(int16_t));
        loopLength_ = (b.frames - n) * 2;
        b.loopEnd = b.frames;
        b.cursor = b.frames - n;
    }
    b.looping = looping;
    // A 3D voice keeps the gains SetPosition3D last gave it.
    if (!threeD_)
        b.gainLeft = b.gainRight = 1.0f;
    b.playing = true;
    sound_ = sound;
    return true;
}

void SoundVoice::KeepInFirstCopy()
{
    if (buffer_ == nullptr || sound_ == nullptr || sound_->IsStreamed() || loopLength_ == 0)
        return;
    platform::AudioLock lock(manager_->Mixer().Device());
    VoiceBuffer& b = *buffer_;
    if (!b.playing || !b.looping)
        return;
    // The copies are identical, so stepping back by one whole length does not change what is
    // heard: with copies of 200,000 frames, frame 250,000 becomes 50,000.
    uint32_t loopFrames = loopLength_ / 2;
    if (b.cursor > loopFrames)
        b.cursor -= loopFrames;
}

bool SoundVoice::ReadStreamBlock(bool looping)
{
    // A stereo frame takes 4 bytes, so one block is 262,144 frames.
    uint32_t frames = kStreamHalfBytes / 4;
    staging_.resize(static_cast<size_t>(frames) * 2);
    uint32_t filled = 0;
    bool rewound = false;
    // A looping file shorter than a block is read several times over: 100,000 frames fill it with
    // two full passes and 62,144 frames of a third, where the next block carries on.
    while (filled < frames) {
        uint32_t got = stream_.Read(staging_.data() + 2 * filled, frames - filled);
        filled += got;
        // A file that gives nothing even from its start (it shrank) stops here.
        if (filled == frames || !looping || !stream_.AtEnd() || (rewound && got == 0))
            break;
        stream_.Rewind();
        rewound = true;
    }
    std::fill(staging_.begin() + 2 * filled, staging_.end(), 0);
    // This is also true when the file ends exactly at the end of the block, with no padding added.
    return !looping && stream_.AtEnd();
}

void SoundVoice::CopyIntoHalf(bool firstHalf, bool silence)
{
    platform::AudioLock lock(manager_->Mixer().Device());
    VoiceBuffer& b = *buffer_;
    // The copy takes half the buffer from staging_, so ReadStreamBlock must have run first and the
    // buffer must not be larger than kStreamVoiceBytes.
    size_t halfSamples = b.samples.size() / 2;
    int16_t* dst = b.samples.data() + (firstHalf ? 0 : halfSamples);
    if (silence)
        std::fill_n(dst, halfSamples, 0);
    else
        std::memcpy(dst, staging_.data(), halfSamples * sizeof(int16_t));
}

void SoundVoice::CloseStream()
{
    stream_.Close();
    streamEnd_ = 0;
    // The flag pairs each registration with one removal, so closing twice does no harm.
    if (eventsRegistered_ && manager_ != nullptr) {
        manager_->SetStreamEvents(this, false);
        eventsRegistered_ = false;
    }
}

bool SoundVoice::StartStream(SoundInstance* sound, int32_t number)
{
    if (buffer_ == nullptr || buffer_->channels != 2 || sound == nullptr)
        return false;
    {
        // The mixer must stop before the halves are overwritten. The inner scope releases the lock
        // before the file is opened and read.
        platform::AudioLock lock(manager_->Mixer().Device());
        buffer_->playing = false;
        buffer_->marks[0] = buffer_->marks[1] = nullptr;
    }
    CloseStream();
    if (stream_.Open(SoundFilePath(manager_->ProgramFolder(), number), 2) != kWaveOk)
        return false;
    if (stream_.Layout().dataSize == 0) {
        CloseStream();
        return false;
    }
    bool looping = sound->IsLooping();
    // The first two blocks of the file; a file that ends in the first half
    // leaves the second silent, and the stream ends when the first has played.
    if (ReadStreamBlock(looping)) {
        CopyIntoHalf(true, false);
        CopyIntoHalf(false, true);
        streamEnd_ = 2;
    } else {
        CopyIntoHalf(true, false);
        bool ended = ReadStreamBlock(looping);
        CopyIntoHalf(false, false);
        // With 1, the second half holds the file's end: the notification at the middle silences
        // the first half, and the one at the wrap stops the sound.
        streamEnd_ = ended ? 1 : 0;
    }
    // Signals left from an earlier stream must not refill this one.
    notifications_[0].Take();
    notifications_[1].Take();
    manager_->SetStreamEvents(this, true);
    eventsRegistered_ = true;
    platform::AudioLock lock(manager_->Mixer().Device());
    VoiceBuffer& b = *buffer_;
    b.marks[0] = &notifications_[0];
    b.markFrames[0] = 0;
    b.marks[1] = &notifications_[1];
    // The middle is frame 262,144 in a buffer of kStreamVoiceBytes, the length of one block.
    b.markFrames[1] = b.frames / 2;
    b.cursor = 0;
    b.loopEnd = b.frames;
    // The buffer goes round even for a sound that does not loop; streamEnd_ decides when such a
    // stream ends.
    b.looping = true;
    b.gainLeft = b.gainRight = 1.0f;
    b.playing = true;
    loopLength_ = 0;
    sound_ = sound;
    return true;
}

void SoundVoice::RefillStreamHalf(bool firstHalf)
{
    // A notification may still be handled after the stream was closed.
    if (sound_ == nullptr || !stream_.IsOpen())
        return;
    if (streamEnd_ == 2) {
        // The half with the end of the file has played.
        streamEnd_ = 0;
        sound_->Stop();
        return;
    }
    if (streamEnd_ == 1) {
        CopyIntoHalf(firstHalf, true);
        streamEnd_ = 2;
        return;
    }
    // The looping flag is asked for afresh at each block, so a change in it takes effect at the
    // next refill.
    bool ended = ReadStreamBlock(sound_->IsLooping());
    CopyIntoHalf(firstHalf, false);
    if (ended)
        streamEnd_ = 1;
}

void SoundVoice::StopCurrent()
{
    if (buffer_ != nullptr) {
        platform::AudioLock lock(manager_->Mixer().Device());
        buffer_->playing = false;
        buffer_->marks[0] = buffer_->marks[1] = nullptr;
    }
    SoundInstance* sound = sound_;
    if (sound == nullptr)
        return;
    // The voice is emptied before Stop is called, so whatever Stop does finds it already free.
    sound_ = nullptr;
    if (sound->IsStreamed())
        CloseStream();
    sound->Stop();
}

bool SoundVoice::IsFinished()
{
    // This catches a one-shot that the mixer ended by itself. A stream's buffer loops and does not
    // get here by running out.
    return sound_ != nullptr && !IsPlaying();
}

void SoundVoice::Poll()
{
    if (sound_ != nullptr && sound_->OnFinished())
        sound_ = nullptr;
}

void SoundVoice::SetPosition3D(float x, float y, float z, float minimumDistance)
{
    // Sounds behind the listener are pushed a quarter farther away and mirrored to the front: z of
    // -4 becomes 5, which makes them quieter and less panned. PositionZ returns the changed value.
    if (z < 0.0f)
        z = -1.25f * z;
    x_ = x;
    y_ = y;
    z_ = z;
    // The distance is kept at an eighth of what is passed: 16 is stored as 2.
    if (minimumDistance != 0.0f)
        minimumDistance_ = minimumDistance * 0.125f;
    if (buffer_ == nullptr || !threeD_)
        return;
    StereoGain gain = ThreeDGain(x_, y_, z_, minimumDistance_);
    platform::AudioLock lock(manager_->Mixer().Device());
    buffer_->gainLeft = gain.left;
    buffer_->gainRight = gain.right;
}

// With no buffer and no sound, the Rank methods fall back to the three values set here.
VoiceCandidate::VoiceCandidate(int32_t kind, int32_t limit, float distance) : SoundVoice(nullptr, nullptr, false)
{
    kind_ = kind;
    limit_ = limit;
    distance_ = distance;
}
