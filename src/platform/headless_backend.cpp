/*
 * Runs a window, its input and its screen in memory. Scripted messages enter one queue and leave
 * through TakeMessage, where the cursor and the minimised state catch up with them. A presented
 * picture is scaled at once by ShowFrame, or stored by KeepFront and scaled when Screen is next
 * read.
 */
#include "platform/headless_backend.h"

#include <algorithm>

#include "platform/clock.h"

namespace platform {

namespace {

// The clock stays virtual while any headless backend lives, so that a new
// one may be made before the old one goes.
int gLiveBackends = 0;

}  // namespace

HeadlessBackend::HeadlessBackend(Size desktop, uint32_t startTick) : desktop_(desktop)
{
    ++gLiveBackends;
    UseVirtualClock(true, startTick);
}

HeadlessBackend::~HeadlessBackend()
{
    ReleaseDisplay();
    if (--gLiveBackends == 0)
        UseVirtualClock(false);
}

bool HeadlessBackend::OpenWindow(std::string_view title)
{
    if (refuseWindow_)
        return false;
    windowOpen_ = true;
    title_ = title;
    return true;
}

void HeadlessBackend::Minimise()
{
    // A repeated call queues no second loss of focus; the state ends only when an activating
    // message is taken.
    if (!windowOpen_ || minimised_)
        return;
    minimised_ = true;
    Message lost;
    lost.kind = MessageKind::kActivate;
    lost.active = false;
    queue_.push_back(lost);
}

bool HeadlessBackend::RemoveQueuedKeyUp()
{
    auto it = std::find_if(queue_.begin(), queue_.end(), [](const Message& m) { return m.kind == MessageKind::kKeyUp; });
    if (it == queue_.end())
        return false;
    queue_.erase(it);
    return true;
}

bool HeadlessBackend::IsKeyQueued(bool down)
{
    return std::any_of(queue_.begin(), queue_.end(), [down](const Message& m) {
        // Typed text counts as neither: a queue holding only kCharacter gives false for both
        // values of down.
        return down ? IsKeyPressMessage(m.kind) : m.kind == MessageKind::kKeyUp;
    });
}

bool HeadlessBackend::IsKeyDown(Key key)
{
    return key == Key::kShift ? shiftDown_ : controlDown_;
}

void HeadlessBackend::SetKeyDown(Key key, bool down)
{
    (key == Key::kShift ? shiftDown_ : controlDown_) = down;
}

void HeadlessBackend::PostMouse(MessageKind kind, Point window, bool shift, bool control)
{
    Message m;
    m.kind = kind;
    // Mapped when posted, so a later change of desktop size does not move messages already queued.
    m.position = CurrentLetterbox().ToSurface(window);
    m.shift = shift;
    m.control = control;
    queue_.push_back(m);
}

bool HeadlessBackend::TakeMessage(bool wait, Message& out)
{
    if (queue_.empty()) {
        // Nothing could arrive during a real wait here, so it is counted and the call returns at
        // once.
        if (wait)
            ++blockingWaits_;
        return false;
    }
    out = queue_.front();
    queue_.pop_front();
    // The cursor follows messages taken, not posted: with two moves queued, taking one gives the
    // first position.
    if (IsMouseMessage(out.kind))
        cursor_ = out.position;
    if (out.kind == MessageKind::kActivate && out.active)
        minimised_ = false;
    return true;
}

bool HeadlessBackend::OpenScreen(Size size)
{
    return std::find(refusedModes_.begin(), refusedModes_.end(), size) == refusedModes_.end();
}

void HeadlessBackend::ShowFrame(const std::vector<uint32_t>& frame, Size size)
{
    ++presents_;
    screenSize_ = desktop_;
    ScaleFrame(frame, size, Letterbox::Fit(screenSize_, size, ShownArea()), screenSize_, screen_);
}

bool HeadlessBackend::KeepFront(const Surface16& front, Size size)
{
    ++presents_;
    screenSize_ = desktop_;
    // A copy, so that the caller may paint on before the screen is read.
    kept_.width = front.width;
    kept_.height = front.height;
    kept_.pitch = front.pitch;
    kept_.format = front.format;
    kept_.pixels.assign(front.pixels.begin(), front.pixels.end());
    keptSize_ = size;
    // Marks the picture as unconverted; of a thousand kept in a row, only the last is ever scaled.
    keptShown_ = false;
    return true;
}

const std::vector<uint32_t>& HeadlessBackend::Screen() const
{
    if (!keptShown_) {
        keptShown_ = true;
        ConvertFrame(kept_, keptFrame_);
        ScaleFrame(keptFrame_, keptSize_, Letterbox::Fit(screenSize_, keptSize_, ShownArea()), screenSize_, screen_);
    }
    return screen_;
}

uint32_t HeadlessBackend::ScreenPixel(int x, int y) const
{
    const std::vector<uint32_t>& screen = Screen();
    if (x < 0 || y < 0 || x >= screenSize_.width || y >= screenSize_.height)
        return 0;
    // Rows lie end to end: on a screen 1024 wide, (3, 2) is index 2 * 1024 + 3 = 2051.
    return screen[static_cast<size_t>(y) * static_cast<size_t>(screenSize_.width) + static_cast<size_t>(x)];
}

HeadlessBackend& InstallHeadlessBackend(Size desktop, uint32_t startTick)
{
    auto backend = std::make_unique<HeadlessBackend>(desktop, startTick);
    // Taken before the move, which empties the pointer but leaves the object where it is.
    HeadlessBackend& ref = *backend;
    InstallBackend(std::move(backend));
    return ref;
}

}  // namespace platform
