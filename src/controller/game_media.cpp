/*
 * Carries calls between the application, its sound manager and the movie player. A voice hands its
 * two stream notifications to the sound service, which wraps the voice in a forwarder and
 * registers that with the application's run loop; a fired flag comes back through the forwarder to
 * the voice. Forwarders are kept by voice, so a new registration replaces the old one. The movie
 * host passes its calls on to the application and the backend, which must exist by then.
 */
#include "controller/game_media.h"

#include "media/sound_voice.h"
#include "platform/backend.h"
#include "shell/application.h"

// Hands a fired flag of the run loop to its voice.
class VoiceStreamOwner final : public StreamEventOwner {
public:
    explicit VoiceStreamOwner(SoundVoice* voice) : voice_(voice) {}
    void StreamEventSignalled(int which) override { voice_->StreamEventSignalled(which); }

private:
    SoundVoice* voice_;
};

GameSoundService::GameSoundService(const std::string& programFolder, int32_t cpuScore) : manager_(new SoundManager)
{
    gSoundManager = manager_;
    // In place before Init, so that a voice registering flags during Init would already find the
    // hook.
    manager_->SetStreamEventHook(this);
    manager_->Init(platform::gBackend->Audio(), programFolder, cpuScore);
}

GameSoundService::~GameSoundService()
{
    // The voices take their flags away as they go, through this hook.
    DeleteAndNull(manager_);
    gSoundManager = nullptr;
    // Left until the manager is gone, because the voices' last calls still look up their
    // forwarders here.
    owners_.clear();
}

bool GameSoundService::IsInitialised() const
{
    return manager_->IsInitialised();
}

void GameSoundService::Service()
{
    manager_->Service();
}

void GameSoundService::KeepLoopsInFirstCopy()
{
    manager_->KeepLoopsInFirstCopy();
}

void GameSoundService::SetStreamEvents(SoundVoice* owner, platform::StreamNotification* first,
                                       platform::StreamNotification* second)
{
    auto it = owners_.find(owner);
    if (it != owners_.end()) {
        // Unregistered before the erase below frees it, since the run loop was given its raw
        // pointer.
        if (gApplication != nullptr)
            gApplication->SetStreamEvents(it->second.get());
        owners_.erase(it);
    }
    // With a null flag the call just removes the old registration.
    if (first == nullptr || second == nullptr || gApplication == nullptr)
        return;
    auto forwarder = std::make_unique<VoiceStreamOwner>(owner);
    gApplication->SetStreamEvents(forwarder.get(), first, second);
    owners_.emplace(owner, std::move(forwarder));
}

int32_t ApplicationMovieHost::ScreenWidth()
{
    return gApplication->ScreenWidth();
}

int32_t ApplicationMovieHost::ScreenHeight()
{
    return gApplication->ScreenHeight();
}

void ApplicationMovieHost::BlankScreen()
{
    gApplication->BlankScreen(false);
}

void ApplicationMovieHost::DrawFrame()
{
    gApplication->AddDirtyPane(gApplication->RootPane());
    gApplication->DrawFrame();
}

void ApplicationMovieHost::ShowSystemCursor(bool show)
{
    platform::gBackend->ShowCursor(show);
}

void ApplicationMovieHost::SetMoviePlaying(bool playing)
{
    gApplication->SetMoviePlaying(playing);
}

bool ApplicationMovieHost::IsMoviePlaying()
{
    return gApplication->IsMoviePlaying();
}

void ApplicationMovieHost::MainLoopStep()
{
    gApplication->MainLoopStep();
}

bool ApplicationMovieHost::IsActive()
{
    return gApplication->IsActive();
}

std::string ApplicationMovieHost::ProgramFolder()
{
    return std::string(gApplication->ProgramFolderPath().View());
}
