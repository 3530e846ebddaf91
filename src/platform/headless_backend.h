#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/null_audio_device.h"

namespace platform {

// The backend of the tests: a virtual clock, a scripted message queue,
// surfaces and screen in memory, the null sound device, and beeps and fatal
// exits recorded instead of heard or ending the process.
class HeadlessBackend final : public Backend {
public:
    // Turns the virtual clock on at startTick; it goes off with the last
    // headless backend.
    explicit HeadlessBackend(Size desktop = {1024, 768}, uint32_t startTick = 0);
    ~HeadlessBackend() override;

    Size DesktopSize() override { return desktop_; }
    bool OpenWindow(std::string_view title) override;
    // Like a real window, a minimised one loses the focus.
    void Minimise() override;
    bool RemoveQueuedKeyUp() override;
    bool IsKeyQueued(bool down) override;
    bool IsKeyDown(Key key) override;
    Point CursorPosition() override { return cursor_; }
    void SetCursorPosition(Point position) override { cursor_ = position; }
    void ShowCursor(bool show) override { cursorVisible_ = show; }
    AudioDevice& Audio() override { return audio_; }
    void FatalExit(std::string_view message) override { fatalMessages_.emplace_back(message); }

    // --- Script
    void Post(const Message& message) { queue_.push_back(message); }
    // A mouse message at a window pixel, mapped into the surface as real
    // mouse input is.
    void PostMouse(MessageKind kind, Point window, bool shift = false, bool control = false);
    size_t QueuedMessages() const { return queue_.size(); }
    void SetKeyDown(Key key, bool down);
    void SetDesktopSize(Size desktop) { desktop_ = desktop; }
    void RefuseWindow(bool refuse) { refuseWindow_ = refuse; }
    // SetDisplayMode fails for this size, as a mode the machine cannot set.
    void RefuseMode(Size size) { refusedModes_.push_back(size); }

    // --- Records
    bool IsWindowOpen() const { return windowOpen_; }
    const std::string& WindowTitle() const { return title_; }
    bool IsMinimised() const { return minimised_; }
    bool IsCursorVisible() const { return cursorVisible_; }
    // Waits for a message that found the queue empty; they return at once.
    int BlockingWaits() const { return blockingWaits_; }
    int PresentCount() const { return presents_; }
    const std::vector<std::string>& FatalMessages() const { return fatalMessages_; }
    // For a caller that keeps one backend for many runs.
    void ForgetFatalMessages() { fatalMessages_.clear(); }
    // The window as last presented, 0xFFRRGGBB, the desktop's size then.
    const std::vector<uint32_t>& Screen() const;
    Size ScreenSize() const { return screenSize_; }
    uint32_t ScreenPixel(int x, int y) const;
    NullAudioDevice& NullAudio() { return audio_; }

protected:
    void PollDevices() override { audio_.Pump(); }
    bool TakeMessage(bool wait, Message& out) override;
    Size WindowSize() override { return desktop_; }
    bool OpenScreen(Size size) override;
    void CloseScreen() override {}
    void ShowFrame(const std::vector<uint32_t>& frame, Size size) override;
    // Tools paint thousands of frames nobody looks at: the screen is only
    // converted and scaled when a test reads it.
    bool KeepFront(const Surface16& front, Size size) override;

private:
    Size desktop_;
    std::deque<Message> queue_;
    bool shiftDown_ = false;
    bool controlDown_ = false;
    Point cursor_;
    bool cursorVisible_ = true;
    bool windowOpen_ = false;
    bool refuseWindow_ = false;
    std::string title_;
    bool minimised_ = false;
    int blockingWaits_ = 0;
    int presents_ = 0;
    std::vector<Size> refusedModes_;
    std::vector<std::string> fatalMessages_;
    mutable std::vector<uint32_t> screen_;
    Size screenSize_;
    Surface16 kept_;
    Size keptSize_;
    mutable bool keptShown_ = true;
    mutable std::vector<uint32_t> keptFrame_;
    NullAudioDevice audio_;
};

// Installs a fresh headless backend as the current one.
HeadlessBackend& InstallHeadlessBackend(Size desktop = {1024, 768}, uint32_t startTick = 0);

}  // namespace platform
