#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio_device.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/stream_notification.h"
#include "platform/surface.h"

namespace platform {

enum class InputKind : uint8_t { kNothing, kMessage, kStreamNotification };

// What one pass of the run loop took.
struct Input {
    InputKind kind = InputKind::kNothing;
    Message message;   // kMessage
    int stream = -1;   // kStreamNotification: index of the notification that fired
};

// The window, its input, the display surfaces and the sound output. The SDL
// backend drives the real machine; the headless one serves the tests.
class Backend {
public:
    Backend();
    virtual ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // --- Window
    virtual Size DesktopSize() = 0;
    // One full-screen window at the desktop size; the title is Windows-1252.
    virtual bool OpenWindow(std::string_view title) = 0;
    virtual void Minimise() = 0;

    // --- Input
    // Takes at most one thing. While active: the first signalled notification
    // (lowest index, at most kMaxStreamNotifications looked at), else one
    // message if there is one. While inactive: waits for a message and leaves
    // the notifications alone.
    Input TakeInput(bool active, std::span<StreamNotification* const> streams = {});
    // Drops the first queued key release; key state follows it.
    virtual bool RemoveQueuedKeyUp() = 0;
    virtual bool IsKeyQueued(bool down) = 0;
    // Key state as of the last message taken.
    virtual bool IsKeyDown(Key key) = 0;
    // The mouse cursor, in surface coordinates.
    virtual Point CursorPosition() = 0;
    virtual void SetCursorPosition(Point position) = 0;
    virtual void ShowCursor(bool show) = 0;
    // Rests until input may be waiting or ms milliseconds have passed. The
    // virtual clock moves on instead.
    virtual void WaitForInput(uint32_t ms);

    // --- Display: a back and a front 16-bit surface of the mode's size
    std::vector<Size> DisplayModes() { return DisplayModesFor(DesktopSize()); }
    bool SetDisplayMode(Size size, PixelFormat format = PixelFormat::k565);
    void ReleaseDisplay();
    bool HasDisplay() const { return hasDisplay_; }
    Size DisplaySize() const { return {back_.width, back_.height}; }
    // Frames a second the screen shows; 0 when it cannot tell.
    virtual int RefreshRate() { return 0; }
    PixelFormat Format() const { return back_.format; }
    PixelMasks Masks() const { return MasksOf(back_.format); }
    // The same two objects for the life of the mode; Flip exchanges their
    // contents, so fetch pixel pointers again after it. Drawing still queued
    // by 3D devices is finished first.
    Surface16& BackSurface()
    {
        FinishPendingDrawing();
        return back_;
    }
    Surface16& FrontSurface()
    {
        FinishPendingDrawing();
        return front_;
    }
    // Exchanges front and back and shows the new front. The back surface then
    // holds the frame before last, as in a two-buffer flip chain.
    void Flip();
    // Copies a rectangle (clipped to the surface) from back to front and shows the front.
    void CopyToFront(PixelRect rect);
    // Shows the front surface again, after drawing straight into it.
    void Present();
    // Applied to every presented frame, and at once to the one on screen.
    void SetGammaRamp(const GammaRamp& ramp);
    const GammaRamp& CurrentGammaRamp() const { return gamma_; }
    // Only this rectangle of the surface is shown, scaled to the window; an
    // empty one shows the whole surface. The screen is shown again at once.
    void SetShownArea(PixelRect area);
    PixelRect ShownArea() const { return shownArea_; }
    // Where the surface, or its part shown, appears in the window.
    Letterbox CurrentLetterbox() { return Letterbox::Fit(WindowSize(), DisplaySize(), shownArea_); }

    // --- Sound and alarms
    virtual AudioDevice& Audio() = 0;
    // A short tone through the audio device, when it is open.
    void Beep();
    int BeepCount() const { return beeps_; }
    // Shows the Windows-1252 message and ends the program with status 1. The
    // headless backend records it and returns, so callers return right after.
    virtual void FatalExit(std::string_view message) = 0;

protected:
    // Devices that run on the main thread catch up before input is looked at.
    virtual void PollDevices() {}
    // One message: waiting for one when asked, else only if one is there.
    virtual bool TakeMessage(bool wait, Message& out) = 0;
    virtual Size WindowSize() = 0;
    // The backend's own part of a mode change, before the surfaces exist.
    virtual bool OpenScreen(Size size) = 0;
    virtual void CloseScreen() = 0;
    // One converted frame (0xFFRRGGBB, the mode's size) to show scaled.
    virtual void ShowFrame(const std::vector<uint32_t>& frame, Size size) = 0;
    // A backend that can take the converted frame straight into its own
    // memory hands out rows of the mode's size (pitch in pixels) here, then
    // shows them in ShowLockedFrame; null means ShowFrame.
    virtual uint32_t* LockFrame(Size /*size*/, int& /*pitch*/) { return nullptr; }
    virtual void ShowLockedFrame(Size /*size*/) {}
    // A backend that keeps the front surface as it is and converts it only
    // when its picture is looked at takes it here and returns true; false
    // means LockFrame or ShowFrame.
    virtual bool KeepFront(const Surface16& /*front*/, Size /*size*/) { return false; }
    // The kept surface as ShowFrame would have been given it.
    void ConvertFrame(const Surface16& surface, std::vector<uint32_t>& out) const { colours_.Convert(surface, out); }

private:
    Surface16 back_;
    Surface16 front_;
    bool hasDisplay_ = false;
    GammaRamp gamma_ = GammaRamp::Identity();
    PixelRect shownArea_;
    ColourTable colours_;
    std::vector<uint32_t> frame_;
    int beeps_ = 0;
};

// The backend in use; null until one is installed.
extern Backend* gBackend;
// Owns the backend and makes it current; null releases the current one.
void InstallBackend(std::unique_ptr<Backend> backend);

}  // namespace platform
