/*
 * Opens SDL's default audio output, whose thread pulls sound through Callback; a nonzero device_
 * marks it open, so repeated Open or Close calls do nothing.
 */
#include "platform/sdl/sdl_audio_device.h"

namespace platform {

SdlAudioDevice::~SdlAudioDevice()
{
    // The callback holds a pointer to this object, so it must stop first.
    Close();
}

bool SdlAudioDevice::Open()
{
    if (device_ != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioChannels;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        // Balances the successful init, since Close returns early while device_ is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused, so this reset precedes the first callback.
    played_.store(0, std::memory_order_release);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Close()
{
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Lock()
{
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

void SdlAudioDevice::Unlock()
{
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::Callback(void* self, Uint8* stream, int length)
{
    auto* device = static_cast<SdlAudioDevice*>(self);
    // A stereo 16-bit frame takes 4 bytes: 4096 bytes make 1024 frames.
    int frames = length / static_cast<int>(kAudioChannels * sizeof(int16_t));
    device->Render(reinterpret_cast<int16_t*>(stream), frames);
    // Added after Render, so PlayPosition excludes the block being mixed.
    device->played_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_acq_rel);
}

}  // namespace platform
