/*
 * Shares a fixed set of voices among the sounds that want to play. Init opens the output and makes
 * the plain voices, one stream voice and a score-dependent number of 3D voices; AllocateVoice then
 * hands out a free one or takes the lowest-ranked. Interface sounds belong to managed_, while
 * restart_ and waiting_ only point to sounds owned elsewhere. Service, called regularly, deletes
 * ended interface sounds, restarts looping streams and retries the waiting sounds. Loaded samples
 * stay in loaded_ until the manager goes.
 */
#include "media/sound_manager.h"

#include <algorithm>

#include "foundation/truncate.h"
#include "media/sound_data.h"
#include "media/sound_instance.h"
#include "media/sound_mixer.h"
#include "media/sound_voice.h"

SoundManager* gSoundManager = nullptr;

namespace {

// Higher kinds first, then nearer first.
int CompareKindAndDistance(int32_t kindA, float distanceA, int32_t kindB, float distanceB)
{
    if (kindA != kindB)
        return kindA > kindB ? -1 : 1;
    if (distanceA != distanceB)
        return distanceA < distanceB ? -1 : 1;
    return 0;
}

int CompareVoices(BaseObject* a, BaseObject* b)
{
    auto* va = static_cast<SoundVoice*>(a);
    auto* vb = static_cast<SoundVoice*>(b);
    return CompareKindAndDistance(va->RankKind(), va->RankDistance(), vb->RankKind(), vb->RankDistance());
}

}  // namespace

int32_t VoiceCountForScore(int32_t score)
{
    if (score > 3000)
        return 17;
    double s = score;
    // A score of 1000 gives 0.2037 + 4.567 + 1.464 = 6.23, so 6 voices; a score of 0 gives 1,
    // raised to 3.
    int32_t n = TruncateToInt32(2.037e-07 * s * s + 0.004567 * s + 1.464);
    return std::clamp(n, 3, 17);
}

SoundManager::SoundManager()
{
    loaded_.Init();
    managed_.Init();
    voices2D_.Init();
    voices3D_.Init();
    restart_.Init();
    restart_.SetNotOwning();
    waiting_.Init();
    waiting_.SetNotOwning();
}

SoundManager::~SoundManager()
{
    servicing_ = true;
    waiting_.Clear(false);
    restart_.Clear(false);
    // Sounds go before voices because a dying sound still stops its voice; the samples and the
    // mixer go after the voices that use them.
    managed_.Clear(true);
    DeleteAndNull(streamVoice_);
    voices2D_.Clear(true);
    voices3D_.Clear(true);
    loaded_.Clear(true);
    mixer_.reset();
    if (openedDevice_)
        device_->Close();
}

void SoundManager::Init(platform::AudioDevice& device, const std::string& programFolder, int32_t cpuScore)
{
    // A failed Open leaves mixer_ null, so Init can be tried again.
    if (mixer_)
        return;
    programFolder_ = programFolder;
    int32_t channels = VoiceCountForScore(cpuScore);
    device_ = &device;
    // Only a device opened here is closed by the destructor; one that was already open stays open.
    bool wasOpen = device.IsOpen();
    if (!device.Open())
        return;
    openedDevice_ = !wasOpen;
    mixer_ = std::make_unique<SoundMixer>(device);
    for (int i = 0; i < k2DVoices; ++i)
        voices2D_.Append(new SoundVoice(this, mixer_->AddVoice(1, kVoiceBytes), false));
    streamVoice_ = new SoundVoice(this, mixer_->AddVoice(2, kStreamVoiceBytes), false);
    // Software voices cost no card resources: the score alone sets the count.
    for (int32_t i = 0; i < channels; ++i)
        voices3D_.Append(new SoundVoice(this, mixer_->AddVoice(1, kVoiceBytes), true));
    initialised_ = enabled_ = voices2D_.Count() + voices3D_.Count() > 0;
}

void SoundManager::SetEnabled(bool on)
{
    if (!initialised_ || on == enabled_)
        return;
    if (!on) {
        for (HandleList* list : {&voices2D_, &voices3D_}) {
            for (int32_t i = 0; i < list->Count(); ++i)
                list->GetAs<SoundVoice>(i)->StopCurrent();
        }
        streamVoice_->StopCurrent();
    }
    enabled_ = on;
}

void SoundManager::StopAllSounds()
{
    if (!enabled_)
        return;
    SetEnabled(false);
    // A loop that loses its voice can put itself on the waiting list, so the list is emptied
    // before sound comes back on, or Service would start the loop again.
    waiting_.Clear(false);
    SetEnabled(true);
}

void SoundManager::PlaySound(int32_t number, int32_t kind)
{
    if (!enabled_)
        return;
    auto* sound = new SoundEffect;
    // Init registers the sound in managed_, so Service deletes it even when Start found no voice.
    sound->Init(number, kind, 999);
    sound->Start();
}

StreamedSound* SoundManager::PlayStreamed(int32_t number, int32_t kind, bool loop)
{
    auto* sound = new StreamedSound;
    sound->Init(number, kind, loop);
    // With sound off, a looping stream is queued for restart and gets its start from the first
    // Service after sound is turned on.
    if (enabled_)
        sound->Start();
    else
        sound->OnFinished();
    return sound;
}

SoundData* SoundManager::FindOrLoadSound(int32_t number, uint8_t variant)
{
    if (!enabled_)
        return nullptr;
    // SoundData keeps its number in 16 bits, so the search has to compare the same narrowed value.
    auto key = static_cast<int16_t>(number);
    for (int32_t i = 0; i < loaded_.Count(); ++i) {
        auto* data = loaded_.GetAs<SoundData>(i);
        if (data->Number() == key && data->Variant() == variant)
            return data;
    }
    auto* data = new SoundData;
    if (!data->Load(programFolder_, number, variant)) {
        delete data;
        return nullptr;
    }
    loaded_.Append(data);
    return data;
}

bool SoundManager::PreloadSound(int32_t number, uint8_t variant)
{
    return FindOrLoadSound(number, variant) != nullptr;
}

bool SoundManager::PreloadSounds(int32_t count, const int32_t* numbers, const uint8_t* variants)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!PreloadSound(numbers[i], variants[i]))
            return false;
    }
    return true;
}

void SoundManager::PollVoices()
{
    for (HandleList* list : {&voices2D_, &voices3D_}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            auto* voice = list->GetAs<SoundVoice>(i);
            if (voice->IsFinished())
                voice->Poll();
        }
    }
}

// Sorts by kind and distance, marks the voices beyond their kind's limit as evictable, then sorts
// those to the end. With none evictable, the last is the farthest of the lowest kind present.
void SoundManager::RankVoices(HandleList& voices)
{
    int32_t n = voices.Count();
    for (int32_t i = 0; i < n; ++i) {
        auto* v = voices.GetAs<SoundVoice>(i);
        v->evictable = false;
        v->ranked = false;
    }
    voices.InsertionSort([](BaseObject* a, BaseObject* b) { return CompareVoices(a, b); });
    // Within a kind, the nearest limit + 1 voices stay; a limit below 1 keeps none.
    for (int32_t i = 0; i + 1 < n; ++i) {
        auto* head = voices.GetAs<SoundVoice>(i);
        // Already counted under the nearest voice of its kind, whose limit holds for the whole
        // kind.
        if (head->ranked)
            continue;
        if (head->RankLimit() < 1)
            head->evictable = true;
        // With limit 2 and distances 10, 20, 30 and 40, the second and third voices bring k to 1
        // and 2 and stay; the fourth makes it 3 and is evictable.
        int32_t k = 0;
        for (int32_t j = i + 1; j < n; ++j) {
            auto* later = voices.GetAs<SoundVoice>(j);
            if (later->RankKind() != head->RankKind())
                continue;
            later->ranked = true;
            if (++k > head->RankLimit())
                later->evictable = true;
        }
    }
    voices.InsertionSort([](BaseObject* a, BaseObject* b) {
        auto* va = static_cast<SoundVoice*>(a);
        auto* vb = static_cast<SoundVoice*>(b);
        if (va->evictable != vb->evictable)
            return va->evictable ? 1 : -1;
        return CompareVoices(a, b);
    });
}

SoundVoice* SoundManager::AllocateVoice(int32_t kind, int32_t limit, float distance, bool threeD, bool streamed)
{
    if (!enabled_)
        return nullptr;
    PollVoices();
    // The one stream voice is not ranked: a new stream takes it from the one playing.
    if (streamed && !threeD) {
        streamVoice_->StopCurrent();
        return streamVoice_;
    }
    HandleList& list = threeD ? voices3D_ : voices2D_;
    auto* voice =
        static_cast<SoundVoice*>(list.FindFirst([](BaseObject* v) { return static_cast<SoundVoice*>(v)->Sound() == nullptr; }));
    if (voice == nullptr) {
        // The new sound is ranked among the voices through a temporary entry. If that entry comes
        // last, the sound gets null; otherwise it takes the last voice. The entry must leave the
        // list again before anything else treats it as a real voice.
        auto* candidate = new VoiceCandidate(kind, limit, distance);
        list.Append(candidate);
        RankVoices(list);
        auto* last = list.GetAs<SoundVoice>(list.Count() - 1);
        voice = last == candidate ? nullptr : last;
        list.Remove(candidate, true);
    }
    if (voice != nullptr)
        voice->StopCurrent();
    return voice;
}

void SoundManager::Register(SoundInstance* sound)
{
    if (sound->IsManaged())
        managed_.Append(sound);
}

void SoundManager::Unregister(SoundInstance* sound)
{
    // Only the manager deletes managed sounds, and while servicing it takes
    // them off its list itself.
    if (!servicing_)
        managed_.Remove(sound, false);
    restart_.Remove(sound, false);
    waiting_.Remove(sound, false);
}

// Service casts the entries to StreamedSound, so other sounds must not be queued; a repeated
// request changes nothing.
void SoundManager::QueueRestart(SoundInstance* sound)
{
    if (!restart_.Contains(sound))
        restart_.Append(sound);
}

void SoundManager::AddWaiting(SoundInstance* sound)
{
    if (!waiting_.Contains(sound))
        waiting_.Append(sound);
}

void SoundManager::StopWaiting(SoundInstance* sound)
{
    waiting_.Remove(sound, false);
}

void SoundManager::Service()
{
    if (!enabled_)
        return;
    PollVoices();

    servicing_ = true;
    // Backwards, so a removal does not shift entries still to be checked; servicing_ keeps the
    // dying sound's Unregister off this list.
    for (int32_t i = managed_.Count() - 1; i >= 0; --i) {
        auto* sound = managed_.GetAs<SoundInstance>(i);
        if (sound->IsFinished())
            managed_.RemoveAt(i, true);
    }
    servicing_ = false;

    std::vector<StreamedSound*> restarts;
    for (int32_t i = 0; i < restart_.Count(); ++i)
        restarts.push_back(restart_.GetAs<StreamedSound>(i));
    // Emptied before the calls, so a stream queued again during Restart stays for the next pass.
    restart_.Clear(false);
    for (StreamedSound* sound : restarts)
        sound->Restart();

    if (waiting_.Count() == 0)
        return;
    waiting_.InsertionSort([](BaseObject* a, BaseObject* b) {
        auto* sa = static_cast<SoundInstance*>(a);
        auto* sb = static_cast<SoundInstance*>(b);
        return CompareKindAndDistance(sa->Kind(), sa->Distance(), sb->Kind(), sb->Distance());
    });
    // A copy, because Start changes waiting_: success removes the sound, while a positional loop
    // that fails stays on.
    std::vector<SoundInstance*> waiting;
    for (int32_t i = 0; i < waiting_.Count(); ++i)
        waiting.push_back(waiting_.GetAs<SoundInstance>(i));
    // The sort puts equal kinds side by side, so remembering one failed kind is enough.
    bool skipping = false;
    int32_t failedKind = 0;
    for (SoundInstance* sound : waiting) {
        // Once one sound of a kind found no voice, the rest of the kind would not either.
        if (skipping && sound->Kind() == failedKind)
            continue;
        sound->Start();
        if (sound->Voice() == nullptr) {
            skipping = true;
            failedKind = sound->Kind();
        }
    }
}

void SoundManager::KeepLoopsInFirstCopy()
{
    if (!enabled_)
        return;
    for (HandleList* list : {&voices2D_, &voices3D_}) {
        for (int32_t i = 0; i < list->Count(); ++i)
            list->GetAs<SoundVoice>(i)->KeepInFirstCopy();
    }
}

void SoundManager::OnStreamNotification(int index)
{
    if (index < 0 || index >= static_cast<int>(streamEvents_.size()))
        return;
    // Flags stand in pairs: index 5 is the second flag of the third pair, so its owner gets 1.
    streamEventOwners_[static_cast<size_t>(index)]->StreamEventSignalled(index % 2);
}

void SoundManager::SetStreamEvents(SoundVoice* owner, bool on)
{
    if (hook_ != nullptr) {
        hook_->SetStreamEvents(owner, on ? owner->Notification(0) : nullptr, on ? owner->Notification(1) : nullptr);
        return;
    }
    if (on) {
        if (streamEvents_.size() + 2 > static_cast<size_t>(platform::kMaxStreamNotifications))
            return;
        for (int k = 0; k < 2; ++k) {
            streamEvents_.push_back(owner->Notification(k));
            streamEventOwners_.push_back(owner);
        }
        return;
    }
    for (size_t pair = streamEvents_.size(); pair >= 2; pair -= 2) {
        size_t i = pair - 2;
        if (streamEventOwners_[i] != owner)
            continue;
        // The last pair fills the gap, which keeps pairs on even indexes: removing the first of
        // three moves flags 4 and 5 to 0 and 1. An index from before the call may then belong to
        // another owner.
        size_t last = streamEvents_.size() - 2;
        for (size_t k = 0; k < 2; ++k) {
            streamEvents_[i + k] = streamEvents_[last + k];
            streamEventOwners_[i + k] = streamEventOwners_[last + k];
        }
        streamEvents_.resize(last);
        streamEventOwners_.resize(last);
        return;
    }
}
