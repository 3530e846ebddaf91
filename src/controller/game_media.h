#pragma once
// The sound manager and the movie player as the application drives them.
#include <map>
#include <memory>

#include "media/movie_player.h"
#include "media/sound_manager.h"
#include "shell/sound_service.h"

class VoiceStreamOwner;

// Owns the sound manager (gSoundManager while it lives) and registers its
// streaming voices' flags with the application's run loop.
class GameSoundService final : public SoundService, public StreamEventHook {
public:
    // Opens the sound output of the backend; sounds come from the program
    // folder's WAV folder.
    GameSoundService(const std::string& programFolder, int32_t cpuScore);
    ~GameSoundService() override;
    GameSoundService(const GameSoundService&) = delete;
    GameSoundService& operator=(const GameSoundService&) = delete;

    bool IsInitialised() const override;
    void Service() override;
    void KeepLoopsInFirstCopy() override;
    void SetStreamEvents(SoundVoice* owner, platform::StreamNotification* first,
                         platform::StreamNotification* second) override;

private:
    SoundManager* manager_;
    std::map<SoundVoice*, std::unique_ptr<VoiceStreamOwner>> owners_;
};

// The movie player's view of the application.
class ApplicationMovieHost final : public MovieHost {
public:
    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;
    void BlankScreen() override;
    void DrawFrame() override;
    void ShowSystemCursor(bool show) override;
    void SetMoviePlaying(bool playing) override;
    bool IsMoviePlaying() override;
    void MainLoopStep() override;
    bool IsActive() override;
    std::string ProgramFolder() override;
};
