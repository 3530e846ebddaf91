/*
 * Declares a Backend that shows pictures in an SDL window and turns SDL events into game messages.
 * Key state comes from the translator member, which changes only as events are translated, so
 * IsKeyDown agrees with the messages and not with the live keyboard. Sound goes straight to the
 * audio member.
 */
#pragma once
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_event_translator.h"

namespace platform {

// The real machine through SDL: one full-screen window at the desktop size
// showing the front surface scaled, SDL events as messages, SDL audio.
class SdlBackend final : public Backend {
public:
    ~SdlBackend() override;

    Size DesktopSize() override;
    bool OpenWindow(std::string_view title) override;
    void Minimise() override;
    bool RemoveQueuedKeyUp() override;
    bool IsKeyQueued(bool down) override;
    bool IsKeyDown(Key key) override { return translator_.IsKeyDown(key); }
    Point CursorPosition() override;
    void SetCursorPosition(Point position) override;
    void ShowCursor(bool show) override;
    void WaitForInput(uint32_t ms) override;
    int RefreshRate() override;
    AudioDevice& Audio() override { return audio_; }
    [[noreturn]] void FatalExit(std::string_view message) override;

protected:
    bool TakeMessage(bool wait, Message& out) override;
    Size WindowSize() override;
    bool OpenScreen(Size size) override;
    void CloseScreen() override;
    void ShowFrame(const std::vector<uint32_t>& frame, Size size) override;
    uint32_t* LockFrame(Size size, int& pitch) override;
    void ShowLockedFrame(Size size) override;

private:
    bool StartVideo();
    void ShowTexture(Size size);
    // One event can append several messages, as text input does, while TakeMessage fills in one
    // Message per call.
    void Translate(const SDL_Event& event, std::deque<Message>& out);

    bool videoStarted_ = false;
    Size desktop_;
    std::string titleUtf8_;
    // Raw SDL handles: no member destructor frees them. Destroying a renderer also frees its
    // textures, so texture_ must not be used after that.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SdlEventTranslator translator_;
    std::deque<Message> pending_;
    SdlAudioDevice audio_;
};

}  // namespace platform
